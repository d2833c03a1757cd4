// CIS on the bench's blocks: H(ai,bj) = d_ij Fvv(b,a) - d_ab Foo(j,i) + the
// integral couplings of the spin case (spin orbitals -<bi||aj>; restricted
// singlets 2<ba|ji> - <bi|aj>; spin flip -<bi|aj> over alpha holes and beta
// particles), diagonalised in full. The restricted state densities are
// those of X = c / sqrt(2) per spin: Doo = -c c^T over the virtual index,
// Dvv = c^T c, Pvvoo = 2 c c, Pvovo = -c c, the derivatives of the
// eigenvalue by the blocks.
// Tests: tests/correlation/in_core/cis_drivers_test.cpp,
// tests/decks/correlation/r_bench_*.in.
#include "correlation/in_core/cis_drivers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "correlation/amplitude_terms/density_terms.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

void read(const char* name, double* x, int64_t n) { disk_read(name, 0, x, 8 * n); }

void eigenvalues(const double* e, int m) {
  std::printf(" E(CIS):\n");
  std::fflush(stdout);
  prmat(e, m, 1, 0);
}

}  // namespace

void s_ECIS(const char* Foo, const char* Fvv, const char* Rvovo, double* E, int No, int Nv, int /*NE*/, int IE) {
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv, n = int64_t{No} * Nv;
  double* w = arena_alloc<double>(2 * oo + 2 * vv + n * n + packed_size(n) + n * n + n);
  double* fo = w;
  double* Doo = fo + oo;
  double* fv = Doo + oo;
  double* Dvv = fv + vv;
  double* R = Dvv + vv;
  double* H = R + n * n;
  double* V = H + packed_size(n);
  double* e = V + n * n;
  read(Foo, fo, oo);
  read(Fvv, fv, vv);
  read(Rvovo, R, n * n);
  sci_H11(H, fo, fv, R, No, Nv);
  diagm(H, V, e, static_cast<int>(n));
  eigenvalues(e, static_cast<int>(n));
  *E = e[IE];
  clear(Doo, oo, 0.0);
  clear(Dvv, vv, 0.0);
  sci_D1T1(V + n * IE, V + n * IE, Doo, Dvv, nullptr, No, Nv);
  std::printf("Doo:\n");
  prmat(Doo, No, No, 0);
  std::printf("Dvv:\n");
  prmat(Dvv, Nv, Nv, 0);
  arena_free(w);
}

void u_ECIS(const char* Fooa, const char* Foob, const char* Fvva, const char* Fvvb, const char* Rvovoaa,
            const char* Rvovobb, const char* /*Rvvooba*/, const char* Rvvooab, int Noa, int Nob, int Nva, int Nvb,
            int NE) {
  const int64_t na = int64_t{Noa} * Nva, nb = int64_t{Nob} * Nvb, n = na + nb;
  const int64_t sizes[] = {int64_t{Noa} * Noa, int64_t{Nob} * Nob, int64_t{Nva} * Nva, int64_t{Nvb} * Nvb,
                           na * na,            nb * nb,            na * nb,            packed_size(n),
                           n * n,              n};
  double* p[10];
  double* w = arena_carve(p, 10, [&](int k) { return sizes[k]; });
  const char* names[] = {Fooa, Foob, Fvva, Fvvb, Rvovoaa, Rvovobb, Rvvooab};
  for (int k = 0; k < 7; ++k) read(names[k], p[k], sizes[k]);
  uci_H11(p[7], p[0], p[1], p[2], p[3], p[4], p[5], p[6], Noa, Nob, Nva, Nvb);
  diagm(p[7], p[8], p[9], static_cast<int>(n));
  eigenvalues(p[9], NE);
  arena_free(w);
}

void u_ECISM(const char* Fooa, const char* Fvvb, const char* Rvovoba, const char* /*Dooa*/, const char* /*Dvvb*/,
             const char* /*Pvovoba*/, double* E, int Noa, int Nvb, int NE, int IE) {
  const int64_t n = int64_t{Noa} * Nvb;
  const int64_t sizes[] = {int64_t{Noa} * Noa, int64_t{Nvb} * Nvb, n * n, packed_size(n), n * n, n};
  double* p[6];
  double* w = arena_carve(p, 6, [&](int k) { return sizes[k]; });
  read(Fooa, p[0], sizes[0]);
  read(Fvvb, p[1], sizes[1]);
  read(Rvovoba, p[2], sizes[2]);
  uci_Hm11(p[3], p[0], p[1], p[2], Noa, Nvb);
  diagm(p[3], p[4], p[5], static_cast<int>(n));
  eigenvalues(p[5], NE);
  *E = p[5][IE];
  arena_free(w);
}

void r_ECIS(const char* Foo, const char* Fvv, const char* Rvovo, const char* Rvvoo, const char* Doo, const char* Dvv,
            const char* Pvovo, const char* Pvvoo, double* E, int No, int Nv, int k) {
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv, n = int64_t{No} * Nv;
  const int64_t sizes[] = {oo, vv, n * n, n * n, packed_size(n), n * n, n};
  double* p[7];
  double* w = arena_carve(p, 7, [&](int q) { return sizes[q]; });
  read(Foo, p[0], oo);
  read(Fvv, p[1], vv);
  read(Rvovo, p[2], n * n);
  read(Rvvoo, p[3], n * n);
  rci_H11(p[4], p[0], p[1], p[2], p[3], No, Nv, 0);
  jacdiag(p[4], p[5], p[6], static_cast<int>(n), 0);
  eigenvalues(p[6], static_cast<int>(n));
  *E = p[6][k];
  // The input arrays become the density blocks of the state.
  for (int q = 0; q < 4; ++q) clear(p[q], sizes[q], 0.0);
  double* X = p[5];
  copy(X, p[5] + n * k, n);
  scale(X, n, 1.0 / std::sqrt(2.0));
  rci_D11(X, X, p[0], p[1], p[2], p[3], No, Nv);
  disk_write(Doo, 0, p[0], 8 * oo);
  disk_write(Dvv, 0, p[1], 8 * vv);
  disk_write(Pvovo, 0, p[2], 8 * n * n);
  disk_write(Pvvoo, 0, p[3], 8 * n * n);
  arena_free(w);
}

}  // namespace qv
