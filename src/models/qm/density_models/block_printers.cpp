// Printers and pair energies of the block densities. Bond indices are those
// of the total density (twice the one-spin D). Tests:
// tests/models/qm/density_models/block_printers_test.cpp.
#include "models/qm/density_models/block_printers.hpp"

#include <cmath>
#include <cstdio>

#include "models/qm/populations/analysis_kernels.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/splines.hpp"
#include "runtime/arena.hpp"

namespace qv {

void qm_t_qD(double* q, const double* D, const int32_t* offsets, int nblocks) { qm_dpop(q, D, offsets, nblocks); }

void qm_t_da_print(const double* A, const int32_t* offsets, int nblocks) {
  int64_t at = 0;
  for (int b = 0; b < nblocks; ++b) {
    const int n = offsets[b + 1] - offsets[b];
    std::printf("d(%2d):\n", b + 1);
    prmat(A + at, n, 0, 0);
    at += int64_t{n} * (n + 1) / 2;
  }
}

void qm_t_dq_print(const double* D, const double* D0, const int32_t* offsets, int nblocks) {
  // q, q0 and dq lie one after another because prmat prints them as one array of three columns.
  // The extra double keeps the request nonzero for nblocks = 0.
  double* q = arena_alloc<double>(3 * int64_t{nblocks} + 1);
  double *q0 = q + nblocks, *dq = q0 + nblocks;
  qm_t_qD(q, D, offsets, nblocks);
  qm_t_qD(q0, D0, offsets, nblocks);
  double sum = 0;
  for (int b = 0; b < nblocks; ++b) dq[b] = q[b] - q0[b], sum += dq[b];
  std::printf("dq: %13.10lf\n", sum);
  prmat(q, nblocks, 3, 0);
  arena_free(q);
}

void qm_t_db_print(const double* D, const double* D0, const int32_t* offsets, int nblocks) {
  const int N = offsets[nblocks];
  // P counts the block pairs i > j. It is also the size of a packed triangle of order nblocks - 1,
  // the order given to prmat for the bond arrays: 4 blocks have 6 pairs, a triangle of order 3.
  const int64_t np = int64_t{N} * (N + 1) / 2, P = int64_t{nblocks} * (nblocks - 1) / 2;
  double* W = arena_alloc<double>(np + 2 * P + 1);
  double *b0 = W + np, *b = b0 + P;
  // W is reused for 2 D0, 2 D and D - D0 in turn, so each qm_bond call must finish before the next
  // fill.
  for (int64_t k = 0; k < np; ++k) W[k] = 2 * D0[k];
  qm_bond(b0, W, nullptr, offsets, nblocks);
  for (int64_t k = 0; k < np; ++k) W[k] = 2 * D[k];
  qm_bond(b, W, nullptr, offsets, nblocks);
  std::printf("D:\n");
  prmat(D, N, 0, 6);
  for (int64_t k = 0; k < np; ++k) W[k] = D[k] - D0[k];
  std::printf("dD: max=%5.0e\n", absmax(W, static_cast<int>(np)));
  prmat(W, N, 0, 6);
  std::printf("bond0:\n");
  prmat(b0, nblocks - 1, 0, 6);
  std::printf("bond:\n");
  prmat(b, nblocks - 1, 0, 6);
  for (int64_t k = 0; k < P; ++k) b[k] -= b0[k];
  // With fewer than two blocks there are no pairs, and absmax is not called on an empty array.
  std::printf("db: max=%5.0e\n", P > 0 ? absmax(b, static_cast<int>(P)) : 0.0);
  prmat(b, nblocks - 1, 0, 6);
  arena_free(W);
}

void qm_t_eaa(double* E, const double* A, int n) {
  if (n < 1) return;
  auto a = [A](int i, int j) { return A[i >= j ? int64_t{i} * (i + 1) / 2 + j : int64_t{j} * (j + 1) / 2 + i]; };
  E[0] = a(0, 0);
  for (int i = 1; i < n; ++i) {
    for (int k = 0; k < i; ++k) {
      double p = a(k, k), q = a(i, i), s, c;
      // p and q enter as the diagonal elements and return as the eigenvalues. They are compared
      // afterwards, so no order from diag2 is assumed. Diagonals 0 and 0 with coupling 1 give -1
      // and 1.
      diag2(&s, &c, &p, &q, a(i, k));
      E[int64_t{i} * n + k] = p < q ? p : q;
      E[int64_t{k} * n + i] = p < q ? q : p;
    }
    E[int64_t{i} * n + i] = a(i, i);
  }
}

// Writes only elements between different functions of the same block; the diagonal and the
// elements between blocks keep their values.
void qm_t_e0aa(double* E, const int32_t* offsets, int nblocks, double x) {
  const int N = offsets[nblocks];
  for (int b = 0; b < nblocks; ++b)
    for (int j = offsets[b]; j < offsets[b + 1]; ++j)
      for (int k = offsets[b]; k < offsets[b + 1]; ++k)
        if (j != k) E[int64_t{j} * N + k] = x;
}

// The sequence in order decides the pairing; E is only printed. If order names each element at
// most once, a pair i != j is appended twice, by its element and by the mirror, and a function
// paired with itself once. That makes at most n entries, so pairs needs room for 2 n integers.
void qm_t_oeaa(const double* E, int32_t* pairs, const int32_t* order, int n) {
  if (n == 0) return;
  int32_t* partner = arena_alloc<int32_t>(n);
  for (int k = 0; k < n; ++k) partner[k] = -1;
  int64_t taken = 0;
  for (int64_t e = 0; e < int64_t{n} * n; ++e) {
    // For n = 4, v = 6 gives j = 1 and i = 2, printed from one as 3, 2.
    const int v = order[e], j = v / n, i = v % n;
    const bool fresh = partner[i] < 0 && partner[j] < 0;
    const bool mirror = i != j && partner[i] == j && partner[j] == i;
    if (!fresh && !mirror) continue;
    std::printf(" ij = %3d,%3d  e = %9.6lf\n", i + 1, j + 1, E[v]);
    partner[i] = j;
    partner[j] = i;
    pairs[2 * taken] = i;
    pairs[2 * taken + 1] = j;
    ++taken;
  }
  arena_free(partner);
}

}  // namespace qv
