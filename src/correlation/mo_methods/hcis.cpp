// r_HCIS: the normal equations N z = b of the fit (rci_H11vo) solved by the
// pseudo-inverse without the lowest eigen-direction of N, the exact null
// space (X = Y = c 1 leaves the fitted form unchanged). rci_xH11 rotates the
// blocks one index at a time: the block as a matrix over its slowest index
// times U, stored transposed, brings the next index to the slowest place, so
// that after as many steps as indices every index is transformed and back
// in its place.
// Tests: tests/correlation/mo_methods/second_order_test.cpp (an exactly
// representable coupling is recovered, orthogonal to the null direction;
// the rotated blocks of products of matrices are the products of the
// rotated matrices, zero angles change nothing).
#include "correlation/mo_methods/hcis.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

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

namespace {

// U of order n from its n(n-1)/2 plane-rotation angles, the unit matrix rotated.
void rotation_matrix(double* U, double* sc, const double* t, int n) {
  const int64_t nn = int64_t{n} * n, pairs = int64_t{n} * (n - 1) / 2;
  clear(U, nn, 0.0);
  for (int64_t p = 0; p < n; ++p) U[p + n * p] = 1.0;
  for (int64_t k = 0; k < pairs; ++k) {
    sc[2 * k] = std::sin(t[k]);
    sc[2 * k + 1] = std::cos(t[k]);
  }
  rot2x2n(U, U, sc, n, n, 1);
}

// X (size rest x n, slowest index n) <- (X U)^T: the slowest index
// transformed and made the fastest. S: scratch of the block's size.
void rotate_slowest(double* X, double* S, const double* U, int64_t rest, int n) {
  mulmm(X, U, S, static_cast<int>(rest), n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  for (int64_t r = 0; r < n; ++r)
    for (int64_t q = 0; q < rest; ++q) X[r + n * q] = S[q + rest * r];
}

}  // namespace

void rci_xH11(double* P, double* Q, double* A, double* B, const double* t1, const double* t2, int m, int o) {
  const int64_t mm = int64_t{m} * m, ooo = int64_t{o} * o, big = mm * ooo;
  const int64_t pairs = (m > o ? mm : ooo);
  double* U1 = arena_alloc<double>(mm + ooo + pairs + big);
  double* U2 = U1 + mm;
  double* sc = U2 + ooo;
  double* S = sc + pairs;
  rotation_matrix(U1, sc, t1, m);
  rotation_matrix(U2, sc, t2, o);
  for (int k = 0; k < 2; ++k) rotate_slowest(P, S, U1, m, m);
  for (int k = 0; k < 2; ++k) rotate_slowest(Q, S, U2, o, o);
  // A: sizes o, m, o, m from the fastest; B: o, o, m, m.
  const double* UA[4] = {U1, U2, U1, U2};
  const int nA[4] = {m, o, m, o};
  for (int k = 0; k < 4; ++k) rotate_slowest(A, S, UA[k], big / nA[k], nA[k]);
  const double* UB[4] = {U1, U1, U2, U2};
  const int nB[4] = {m, m, o, o};
  for (int k = 0; k < 4; ++k) rotate_slowest(B, S, UB[k], big / nB[k], nB[k]);
  arena_free(U1);
}

}  // namespace qv
