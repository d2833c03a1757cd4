// Small dense helpers of the density-model tests: column-major products,
// random orthogonal blocks (products of plane rotations, checked by R^T R =
// I), packed <-> full conversions and the block-diagonal store of R.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace qv::dmt {

using Mat = std::vector<double>;

inline Mat mul(const Mat& A, const Mat& B, int n, int k, int m, bool ta = false, bool tb = false) {
  Mat C(size_t(n) * m, 0.0);
  for (int j = 0; j < m; ++j)
    for (int l = 0; l < k; ++l) {
      const double b = tb ? B[l * m + j] : B[j * k + l];
      for (int i = 0; i < n; ++i) C[j * n + i] += (ta ? A[i * k + l] : A[l * n + i]) * b;
    }
  return C;
}

inline Mat random_matrix(std::mt19937& g, int n, int m, double lo = -1, double hi = 1) {
  std::uniform_real_distribution<double> u(lo, hi);
  Mat A(size_t(n) * m);
  for (auto& x : A) x = u(g);
  return A;
}

inline Mat random_orthogonal(std::mt19937& g, int n) {
  std::uniform_real_distribution<double> u(-3, 3);
  Mat R(size_t(n) * n, 0.0);
  for (int i = 0; i < n; ++i) R[i * (n + 1)] = 1;
  for (int pass = 0; pass < 3; ++pass)
    for (int i = 1; i < n; ++i)
      for (int k = 0; k < i; ++k) {
        const double t = u(g), c = std::cos(t), s = std::sin(t);
        for (int r = 0; r < n; ++r) {
          const double a = R[k * n + r], b = R[i * n + r];
          R[k * n + r] = c * a - s * b;
          R[i * n + r] = c * b + s * a;
        }
      }
  return R;
}

inline Mat unpack(const Mat& P, int N) {
  Mat A(size_t(N) * N);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) A[j * N + i] = P[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i];
  return A;
}

inline Mat pack(const Mat& A, int N) {
  Mat P(size_t(N) * (N + 1) / 2);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j <= i; ++j) P[i * (i + 1) / 2 + j] = 0.5 * (A[j * N + i] + A[i * N + j]);
  return P;
}

inline Mat random_symmetric_packed(std::mt19937& g, int N) {
  Mat A = random_matrix(g, N, N);
  return pack(A, N);
}

// Block-diagonal store of random orthogonal blocks and its full N x N form.
inline Mat random_block_rotations(std::mt19937& g, const std::vector<int32_t>& off) {
  Mat R;
  for (size_t b = 0; b + 1 < off.size(); ++b) {
    const Mat Rb = random_orthogonal(g, off[b + 1] - off[b]);
    R.insert(R.end(), Rb.begin(), Rb.end());
  }
  return R;
}

inline Mat block_diagonal(const Mat& R, const std::vector<int32_t>& off) {
  const int N = off.back();
  Mat U(size_t(N) * N, 0.0);
  size_t r = 0;
  for (size_t b = 0; b + 1 < off.size(); ++b) {
    const int o = off[b], n = off[b + 1] - off[b];
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) U[(o + j) * N + o + i] = R[r + j * n + i];
    r += size_t(n) * n;
  }
  return U;
}

// exp(sum theta_p K_p) of order n, K_(ik)(k, i) = 1, K_(ik)(i, k) = -1 (the
// angles of qm_t_carot), by its series.
inline Mat exp_angles(const double* t, int n) {
  Mat A(size_t(n) * n, 0.0), E(size_t(n) * n, 0.0), T(size_t(n) * n, 0.0);
  for (int i = 1; i < n; ++i)
    for (int k = 0; k < i; ++k) {
      A[i * n + k] += t[i * (i - 1) / 2 + k];
      A[k * n + i] -= t[i * (i - 1) / 2 + k];
    }
  for (int i = 0; i < n; ++i) E[i * (n + 1)] = T[i * (n + 1)] = 1;
  for (int term = 1; term < 30; ++term) {
    T = mul(T, A, n, n, n);
    for (auto& x : T) x /= term;
    for (size_t p = 0; p < E.size(); ++p) E[p] += T[p];
  }
  return E;
}

// Every block of R moved to R_b exp(K(theta_b)), angles block after block.
inline Mat rotate_blocks(const Mat& R, const double* theta, const std::vector<int32_t>& off) {
  Mat out;
  size_t r = 0, t = 0;
  for (size_t b = 0; b + 1 < off.size(); ++b) {
    const int n = off[b + 1] - off[b];
    const Mat Rb(R.begin() + r, R.begin() + r + size_t(n) * n);
    const Mat Rn = mul(Rb, exp_angles(theta + t, n), n, n, n);
    out.insert(out.end(), Rn.begin(), Rn.end());
    r += size_t(n) * n;
    t += size_t(n) * (n - 1) / 2;
  }
  return out;
}

inline double max_diff(const Mat& A, const Mat& B) {
  double m = 0;
  for (size_t i = 0; i < A.size(); ++i) m = std::fmax(m, std::fabs(A[i] - B[i]));
  return m;
}

}  // namespace qv::dmt
