// Purification and block transformation of the DM density matrix. With
// P = D^2 - D, the McWeeny step is D + P - 2 P D (P commutes with D).
// Tested by tests/models/dm/density_matrix_test.cpp.
#include "models/dm/drivers/dm_dd.hpp"

#include <cstdio>

#include "models/qm/populations/analysis_kernels.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

double dd_get(const double* A, int64_t r, int64_t c) {
  return r >= c ? A[r * (r + 1) / 2 + c] : A[c * (c + 1) / 2 + r];
}

// C = A B for packed symmetric A, B whose product is symmetric (packed).
void dd_product(double* C, const double* A, const double* B, int64_t m) {
  for (int64_t r = 0; r < m; ++r)
    for (int64_t c = 0; c <= r; ++c) {
      double s = 0;
      for (int64_t k = 0; k < m; ++k) s += dd_get(A, r, k) * dd_get(B, k, c);
      C[r * (r + 1) / 2 + c] = s;
    }
}

}  // namespace

void dm_DD(double* D, int norb, int print) {
  const int64_t m = norb, t = m * (m + 1) / 2;
  double* P = arena_alloc<double>(2 * t + 1);
  double* E = P + t;
  if (print != 0) {
    std::printf("D0:\n");
    prmat(D, norb, 0, 6);
  }
  dd_product(P, D, D, m);
  for (int64_t k = 0; k < t; ++k) P[k] -= D[k];
  dd_product(E, P, D, m);
  for (int64_t k = 0; k < t; ++k) E[k] = P[k] - 2 * E[k];
  if (print != 0) {
    std::printf("DD:\n");
    prmat(P, norb, 0, 6);
    std::printf("dD:\n");
    prmat(E, norb, 0, 6);
  }
  for (int64_t k = 0; k < t; ++k) D[k] += E[k];
  arena_free(P);
}

void dm_D3nn(double* D, const int32_t* codes, int n, int flag) {
  int* off = arena_alloc<int>(int64_t{n} + 1);
  off[0] = 0;
  for (int a = 0; a < n; ++a) off[a + 1] = off[a] + (codes[a] != 0 ? 4 : 1);
  qm_D3nn(D, D, off, n, flag);
  arena_free(off);
}

}  // namespace qv
