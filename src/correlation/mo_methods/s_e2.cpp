// Spin-orbital and unrestricted MP2 of the benches with the diagonal
// denominators D = F_ii + F_jj - F_aa - F_bb:
//   spin-orbital  E2 = 1/4 sum R^2 / D over antisymmetrised <ab||ij>;
//   unrestricted  E2 = 1/4 Taa.Raa + 1/4 Tbb.Rbb + Tab.Rab, T = R / D.
// They print the energy and store none.
// Tests: tests/correlation/mo_methods/second_order_test.cpp (against r_E2 on
// closed shells).
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/mo_methods/second_order.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

// Both routines read whole blocks from the record store into one arena allocation carved by
// pointer offsets, and release it after printing. The spin-orbital one sums over the integrals
// directly and needs no amplitude array, while the unrestricted one has uci_T2 build amplitudes
// and then contracts them with the same integrals.
void s_E2(const char* Foo, const char* Fvv, const char* Rvvoo, int No, int Nv) {
  const int64_t no = No, nv = Nv, oo = no * no, vv = nv * nv;
  double* w = arena_alloc<double>(oo + vv + oo * vv);
  double* fo = w;
  double* fv = fo + oo;
  double* R = fv + vv;
  disk_read(Foo, 0, fo, 8 * oo);
  disk_read(Fvv, 0, fv, 8 * vv);
  disk_read(Rvvoo, 0, R, 8 * oo * vv);
  double e = 0.0;
  for (int64_t i = 0; i < no; ++i)
    for (int64_t j = 0; j < no; ++j)
      for (int64_t a = 0; a < nv; ++a)
        for (int64_t b = 0; b < nv; ++b) {
          // First index runs fastest: with no = 2 and nv = 3, a=1, b=2, i=0, j=1 is element 1 +
          // 3*(2 + 3*2) = 25.
          const double r = R[a + nv * (b + nv * (i + no * j))];
          // Stride no + 1 walks the diagonal of the full square block. The loops visit each pair
          // in both orders, which the factor 0.25 undoes.
          e += 0.25 * r * r / (fo[i * (no + 1)] + fo[j * (no + 1)] - fv[a * (nv + 1)] - fv[b * (nv + 1)]);
        }
  std::printf(" E2=%12.8lf\n", e);
  std::fflush(stdout);
  arena_free(w);
}

void u_E2(const char* Fooa, const char* Foob, const char* Fvva, const char* Fvvb, const char* Rvvooaa,
          const char* Rvvoobb, const char* Rvvooab, int Noa, int Nob, int Nva, int Nvb) {
  const int64_t ooa = int64_t{Noa} * Noa, oob = int64_t{Nob} * Nob, vva = int64_t{Nva} * Nva,
                vvb = int64_t{Nvb} * Nvb;
  // The leading cast makes the whole product 64-bit.
  const int64_t daa = ooa * vva, dbb = oob * vvb, dab = int64_t{Noa} * Nob * Nva * Nvb;
  // The factor 2 covers R and T, which have equal sizes per spin case.
  double* w = arena_alloc<double>(ooa + oob + vva + vvb + 2 * (daa + dbb + dab));
  double* foa = w;
  double* fob = foa + ooa;
  double* fva = fob + oob;
  double* fvb = fva + vva;
  double* Raa = fvb + vvb;
  double* Rbb = Raa + daa;
  double* Rab = Rbb + dbb;
  double* Taa = Rab + dab;
  double* Tbb = Taa + daa;
  double* Tab = Tbb + dbb;
  disk_read(Fooa, 0, foa, 8 * ooa);
  disk_read(Foob, 0, fob, 8 * oob);
  disk_read(Fvva, 0, fva, 8 * vva);
  disk_read(Fvvb, 0, fvb, 8 * vvb);
  disk_read(Rvvooaa, 0, Raa, 8 * daa);
  disk_read(Rvvoobb, 0, Rbb, 8 * dbb);
  disk_read(Rvvooab, 0, Rab, 8 * dab);
  // Taa, Tbb and Tab lie back to back, so one clear covers all three.
  clear(Taa, daa + dbb + dab, 0.0);
  uci_T2(Taa, Tbb, Tab, Raa, Rbb, Rab, foa, fob, fva, fvb, 0.0, Noa, Nob, Nva, Nvb);
  // The mixed-spin term has no equivalent pairs to overcount, hence its full weight.
  const double e = 0.25 * dot(Taa, Raa, daa) + 0.25 * dot(Tbb, Rbb, dbb) + dot(Tab, Rab, dab);
  std::printf("\n E2=%12.8lf\n\n", e);
  std::fflush(stdout);
  arena_free(w);
}

}  // namespace qv
