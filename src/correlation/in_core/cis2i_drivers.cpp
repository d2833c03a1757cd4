// CIS2(I): U the eigenvectors of the hole block -Foo; for each column m of U
// the second-order sigma vector
//   s = -Foo m + H12 D2^-1 H21 m + 1/2 HI1T21(T2, m, Rvvoo) + 1/2 HI1T21(Rvvoo, m, T2),
// D2 = Foo(i,i) + Foo(j,j) - Fvv(a,a), T2 the MP1 doubles; then U^T Heff U
// (its antisymmetric part printed as a check) diagonalised from its lower
// triangle.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (the matrix over the
// cation's determinants), tests/decks/correlation/s_bench_water_cis2i.in.
#include "correlation/in_core/cis2i_drivers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/in_core/cis2_drivers.hpp"
#include "correlation/ionised/ionised.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void s_ECIS2I(const char* const in[9], int No, int Nv) {
  const int64_t o = No, v = Nv, n2 = v * o * o, Nd = n2 * v;
  // Foo, Fvo, Fvv, Rvooo, Rvvoo; T2, X, Y, the hole vector and its sigma
  // vector, the hole block, U, Q, the eigenvalues.
  const int used[5] = {0, 1, 2, 4, 5};
  const int64_t size[14] = {o * o, v * o, v * v, n2 * o, Nd, Nd, n2, n2, o, o, o * (o + 1) / 2, o * o, o * o, o};
  double* p[14];
  double* wb = arena_carve(p, 14, [&](int k) { return size[k]; });
  for (int k = 0; k < 5; ++k) disk_read(in[used[k]], 0, p[k], 8 * size[k]);
  const double *Foo = p[0], *Fvo = p[1], *Fvv = p[2], *Rvooo = p[3], *Rvvoo = p[4];
  double *T2 = p[5], *X = p[6], *Y = p[7], *m = p[8], *s = p[9], *H = p[10], *U = p[11], *Q = p[12], *E = p[13];
  sci_HI11(H, Foo, No);
  jacdiag(H, U, E, No, 0);
  std::printf("E0:\n");
  prmat(E, 1, No, 0);
  clear(T2, Nd, 0.0);
  sci_T2(T2, Rvvoo, Foo, Fvv, 0.0, No, Nv);
  for (int64_t j = 0; j < o; ++j) {
    copy(m, U + o * j, o);
    clear(s, o, 0.0);
    sci_HI1T1(s, m, Foo, No);
    clear(X, n2, 0.0);
    sci_HI2T1(X, m, Fvo, Rvooo, No, Nv);
    clear(Y, n2, 0.0);
    sci_TI2(Y, X, Foo, Fvv, No, Nv, 0.0);
    sci_HI1T2(s, Y, Fvo, Rvooo, No, Nv);
    sci_HI1T21(s, T2, m, Rvvoo, No, Nv, 0.5);
    sci_HI1T21(s, Rvvoo, m, T2, No, Nv, 0.5);
    copy(Q + o * j, s, o);
    std::printf(".");
    std::fflush(stdout);
  }
  std::printf("\n");
  // How far U^T Heff U is from symmetric; its lower triangle is diagonalised.
  double a = 0.0;
  for (int64_t k = 0; k < o; ++k)
    for (int64_t l = 0; l < o; ++l)
      a = std::max(a, std::fabs(0.5 * dot(U + o * k, Q + o * l, o) - 0.5 * dot(U + o * l, Q + o * k, o)));
  std::printf("a=%17.15lf\n", a);
  cis_subspace_matrix(H, U, Q, o);
  std::printf("H:\n");
  prmat(H, No, 0, 0);
  jacdiag(H, U, E, No, 0);
  std::printf("E:\n");
  prmat(E, 1, No, 0);
  std::printf("C:\n");
  prmat(U, No, No, 0);
  std::fflush(stdout);
  arena_free(wb);
}

}  // namespace qv
