// Hybrid transforms and the coupling functional. The optimiser maximises
// the fourth powers of the inter-atom coupling elements: each atom's block
// turns its columns by loc4 over the stack of its coupling blocks with all
// other atoms (every block that involves the atom), so every accepted
// rotation raises sum b^4 and f never rises; Gauss-Seidel over the atoms.
//
// Tests: tests/models/qm/hybrid/hybrid_transforms_test.cpp (the transform
// and its inverse, the change and the gradient against central
// differences, the bound, the optimiser's monotone gap and its edges).
#include "models/qm/hybrid/hybrid_transforms.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "models/qm/hybrid/block_algebra.hpp"
#include "models/qm/rotations/block_localisation.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

// Block (rows of atom j, columns of atom i) of a packed matrix, by columns.
void take(double* B, const double* P, const int32_t* off, int j, int i) {
  const int nj = off[j + 1] - off[j], ni = off[i + 1] - off[i];
  for (int c = 0; c < ni; ++c)
    for (int r = 0; r < nj; ++r) B[r + c * nj] = P[packed_index(off[j] + r, off[i] + c)];
}

// Puts a block back (j <= i; the diagonal block's lower triangle).
void put(double* P, const double* B, const int32_t* off, int j, int i) {
  const int nj = off[j + 1] - off[j], ni = off[i + 1] - off[i];
  for (int c = 0; c < ni; ++c)
    for (int r = 0; r < nj; ++r) {
      const int a = off[j] + r, b = off[i] + c;
      if (j == i && a < b) continue;
      P[packed_index(a, b)] = B[r + c * nj];
    }
}

// c (r x q) = op(a) (r x k) op(b) (k x q), all by columns; plus = accumulate.
void gemm(double* c, const double* a, bool ta, const double* b, bool tb, int r, int k, int q, bool plus) {
  for (int j = 0; j < q; ++j)
    for (int i = 0; i < r; ++i) {
      double s = 0.0;
      for (int l = 0; l < k; ++l) s += (ta ? a[l + i * k] : a[i + l * r]) * (tb ? b[j + l * q] : b[l + j * k]);
      c[i + j * r] = plus ? c[i + j * r] + s : s;
    }
}

int size(const int32_t* off, int i) { return off[i + 1] - off[i]; }

int largest(const int32_t* off, int N) {
  int m = 1;
  for (int i = 0; i < N; ++i) m = std::max(m, size(off, i));
  return m;
}

}  // namespace

void qm_Haa_1p(double* out, const double* in, const double* const* C, const int32_t* offsets, int N, int dir) {
  const int m = largest(offsets, N);
  std::vector<double> B(int64_t{m} * m), T(int64_t{m} * m), R(int64_t{m} * m);
  const bool back = dir < 0;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j <= i; ++j) {
      const int nj = size(offsets, j), ni = size(offsets, i);
      take(B.data(), in, offsets, j, i);
      gemm(T.data(), B.data(), false, C[i], back, nj, ni, ni, false);  // in_ji C_i or in_ji C_i'
      gemm(R.data(), C[j], !back, T.data(), false, nj, nj, ni, false);
      put(out, R.data(), offsets, j, i);
    }
}

void qm_Haax_1p(double* out, const double* H, const double* const* X, const double* const* Y, const int32_t* offsets,
                int N, int dir) {
  const int m = largest(offsets, N);
  std::vector<double> B(int64_t{m} * m), T(int64_t{m} * m), R(int64_t{m} * m);
  const bool back = dir < 0;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j <= i; ++j) {
      const int nj = size(offsets, j), ni = size(offsets, i);
      take(R.data(), out, offsets, j, i);
      take(B.data(), H, offsets, j, i);
      gemm(T.data(), B.data(), false, X[i], back, nj, ni, ni, false);
      gemm(R.data(), Y[j], !back, T.data(), false, nj, nj, ni, true);
      gemm(T.data(), B.data(), false, Y[i], back, nj, ni, ni, false);
      gemm(R.data(), X[j], !back, T.data(), false, nj, nj, ni, true);
      put(out, R.data(), offsets, j, i);
    }
}

void qm_Hgaa_1p(const double* D, const double* H, double* const* G, const double* const* C, const int32_t* offsets,
                int N) {
  const int m = largest(offsets, N);
  std::vector<double> Hb(int64_t{m} * m), Db(int64_t{m} * m), T(int64_t{m} * m);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j <= i; ++j) {
      const int nj = size(offsets, j), ni = size(offsets, i);
      const double w = j == i ? 1.0 : 2.0;
      take(Hb.data(), H, offsets, j, i);
      take(Db.data(), D, offsets, j, i);
      gemm(T.data(), Hb.data(), false, C[i], false, nj, ni, ni, false);  // H_ji C_i
      for (double& x : T) x *= w;
      gemm(G[j], T.data(), false, Db.data(), true, nj, ni, nj, true);   // G_j += w H_ji C_i D_ji'
      gemm(T.data(), Hb.data(), true, C[j], false, ni, nj, nj, false);  // H_ji' C_j
      for (double& x : T) x *= w;
      gemm(G[i], T.data(), false, Db.data(), false, ni, nj, ni, true);  // G_i += w H_ji' C_j D_ji
    }
}

void qm_f0Haa_1p(double* f, const double* const* C, const double* H, const int32_t* offsets, int N) {
  const int m = largest(offsets, N);
  std::vector<double> B(int64_t{m} * m), T(int64_t{m} * m), R(int64_t{m} * m);
  *f = 0.0;
  for (int i = 1; i < N; ++i)
    for (int j = 0; j < i; ++j) {
      const int nj = size(offsets, j), ni = size(offsets, i);
      take(B.data(), H, offsets, j, i);
      gemm(T.data(), B.data(), false, C[i], false, nj, ni, ni, false);
      gemm(R.data(), C[j], true, T.data(), false, nj, nj, ni, false);
      *f -= sum4n(R.data(), nj * ni);
    }
}

void qm_fmHaa_1p(double* f, const double* H, const int32_t* offsets, int N) {
  const int m = largest(offsets, N);
  std::vector<double> B(int64_t{m} * m), S(int64_t{m} * m), A(packed_size(m)), V(int64_t{m} * m), e(m);
  *f = 0.0;
  for (int i = 1; i < N; ++i)
    for (int j = 0; j < i; ++j) {
      const int nj = size(offsets, j), ni = size(offsets, i), k = std::min(nj, ni);
      take(B.data(), H, offsets, j, i);
      if (nj < ni)
        gemm(S.data(), B.data(), false, B.data(), true, nj, ni, nj, false);  // H H'
      else
        gemm(S.data(), B.data(), true, B.data(), false, ni, nj, ni, false);  // H' H
      for (int r = 0; r < k; ++r)
        for (int c = 0; c <= r; ++c) A[packed_size(r) + c] = S[r + c * k];
      jacdiag(A.data(), V.data(), e.data(), k, 0);
      for (int q = 0; q < k; ++q) *f += e[q] * e[q];
    }
}

void qm_c0Haa_1p(double* const* C, const double* H, const int32_t* offsets, int N, int sweeps, double threshold) {
  const int n = offsets[N];
  for (int i = 0; i < N; ++i) {
    const int ni = size(offsets, i);
    std::fill_n(C[i], ni * ni, 0.0);
    for (int k = 0; k < ni; ++k) C[i][k + k * ni] = 1.0;
    if (ni < 2) continue;
    // The n x n_i slab of H, the atom's own rows cleared.
    std::vector<double> A(int64_t{n} * ni);
    for (int c = 0; c < ni; ++c)
      for (int r = 0; r < n; ++r)
        A[r + int64_t{c} * n] = r >= offsets[i] && r < offsets[i + 1] ? 0.0 : H[packed_index(r, offsets[i] + c)];
    loc4(A.data(), C[i], offsets, N, ni, sweeps, threshold);
  }
}

int qm_c1Haa_1p(double* const* C, const double* H, const int32_t* offsets, int N, int sweeps, double threshold) {
  const int n = offsets[N], m = largest(offsets, N);
  std::vector<double> B(int64_t{m} * m), T(int64_t{m} * m), R(int64_t{m} * m);
  int nt = 0;
  for (int i = 0; i < N; ++i) {
    const int ni = size(offsets, i), rows = n - ni;
    if (ni < 2) continue;
    // The stack of C_j' H_ji C_i over j != i, (n - n_i) x n_i by columns.
    std::vector<double> A(int64_t{rows} * ni);
    int at = 0;
    for (int j = 0; j < N; ++j) {
      if (j == i) continue;
      const int nj = size(offsets, j);
      take(B.data(), H, offsets, j, i);
      gemm(T.data(), B.data(), false, C[i], false, nj, ni, ni, false);
      gemm(R.data(), C[j], true, T.data(), false, nj, nj, ni, false);
      for (int c = 0; c < ni; ++c)
        for (int r = 0; r < nj; ++r) A[at + r + int64_t{c} * rows] = R[r + c * nj];
      at += nj;
    }
    nt += std::abs(loc4(A.data(), C[i], nullptr, rows, ni, sweeps, threshold));
  }
  return nt;
}

int qm_cHaa_1p(double* const* C, const double* H, const int32_t* offsets, int N, int sweeps, int passes,
               double threshold, int print) {
  constexpr int kStartSweeps = 8;
  double fm = 0.0, f = 0.0;
  if (print) {
    qm_fmHaa_1p(&fm, H, offsets, N);
    std::printf(" fm = %16.12lf\n", fm);
  }
  qm_c0Haa_1p(C, H, offsets, N, kStartSweeps, threshold);
  if (print) {
    qm_f0Haa_1p(&f, C, H, offsets, N);
    std::printf(" f0 = %16.12lf\n", fm + f);
  }
  for (int p = 0; p < passes; ++p) {
    const int nt = qm_c1Haa_1p(C, H, offsets, N, sweeps, threshold);
    if (print) {
      qm_f0Haa_1p(&f, C, H, offsets, N);
      std::printf(" f  = %16.12lf %3d nt = %4d\n", fm + f, p, nt);
    }
    if (nt == 0) return 0;
  }
  return passes <= 0 ? 0 : -1;
}

}  // namespace qv
