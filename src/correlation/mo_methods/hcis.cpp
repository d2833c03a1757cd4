// r_HCIS: the normal equations N z = b of the fit (rci_H11vo) solved by the
// pseudo-inverse without the lowest eigen-direction of N, the exact null
// space (X = Y = c 1 leaves the fitted form unchanged).
// Tests: tests/correlation/mo_methods/second_order_test.cpp (an exactly
// representable coupling is recovered, orthogonal to the null direction).
#include "correlation/mo_methods/hcis.hpp"

#include <cstdint>
#include <cstdio>

#include "control/runtime/arena.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

void r_HCIS(const char* Foo, const char* Fvv, const char* Rvovo, const char* Rvvoo, int No, int Nv) {
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv, g = int64_t{No} * Nv;
  const int64_t e = packed_size(No) + packed_size(Nv);
  const int64_t sizes[9] = {oo, vv, g * g, g * g, packed_size(e), e, e, e, e * e};
  double* p[9];
  double* w = arena_carve(p, 9, [&](int k) { return sizes[k]; });
  disk_read(Foo, 0, p[0], 8 * oo);
  disk_read(Fvv, 0, p[1], 8 * vv);
  disk_read(Rvovo, 0, p[2], 8 * g * g);
  disk_read(Rvvoo, 0, p[3], 8 * g * g);
  double *N = p[4], *b = p[5], *z = p[6], *lambda = p[7], *V = p[8];
  double squares = 0.0;
  rci_H11vo(&squares, b, N, p[0], p[1], p[2], p[3], No, Nv);
  const int n = static_cast<int>(e);
  diagm(N, V, lambda, n);
  // w = V^T b without the lowest direction, divided by the eigenvalues; z = V w.
  mulmm(V, b, z, n, n, 1, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  z[0] = 0.0;
  for (int m = 1; m < n; ++m) z[m] /= lambda[m];
  copy(b, z, e);
  mulmm(V, b, z, n, n, 1, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  std::printf("Foo:\n");
  prmat(z, No, 0, 0);
  std::printf("Fvv:\n");
  prmat(z + packed_size(No), Nv, 0, 0);
  std::fflush(stdout);
  arena_free(w);
}

}  // namespace qv
