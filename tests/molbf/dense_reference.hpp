// Dense references of the molecular-basis tests, written out independently
// of the library: cyclic Jacobi eigenpairs, matrix functions from them, and
// random symmetric positive definite matrices.
#pragma once
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace qv_test {

using Matrix = std::vector<double>;  // n x n, element (i, j) at i + n j

// Eigenpairs of a symmetric full matrix by cyclic Jacobi rotations: w[k] and
// the k-th column of V.
inline void jacobi_eigen(Matrix A, int n, std::vector<double>& w, Matrix& V) {
  V.assign(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) V[i + n * i] = 1.0;
  auto at = [n](Matrix& M, int i, int j) -> double& { return M[static_cast<size_t>(i) + static_cast<size_t>(n) * j]; };
  for (int sweep = 0; sweep < 60; ++sweep) {
    double off = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) off += at(A, i, j) * at(A, i, j);
    if (off < 1e-30) break;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        if (std::fabs(at(A, p, q)) < 1e-300) continue;
        const double theta = (at(A, q, q) - at(A, p, p)) / (2.0 * at(A, p, q));
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int k = 0; k < n; ++k) {
          const double akp = at(A, k, p), akq = at(A, k, q);
          at(A, k, p) = c * akp - s * akq;
          at(A, k, q) = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {
          const double apk = at(A, p, k), aqk = at(A, q, k);
          at(A, p, k) = c * apk - s * aqk;
          at(A, q, k) = s * apk + c * aqk;
        }
        for (int k = 0; k < n; ++k) {
          const double vkp = at(V, k, p), vkq = at(V, k, q);
          at(V, k, p) = c * vkp - s * vkq;
          at(V, k, q) = s * vkp + c * vkq;
        }
      }
  }
  w.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) w[static_cast<size_t>(i)] = at(A, i, i);
}

// f(A) = V diag(w^power) V^T.
inline Matrix matrix_power(const Matrix& A, int n, double power) {
  std::vector<double> w;
  Matrix V;
  jacobi_eigen(A, n, w, V);
  Matrix F(static_cast<size_t>(n) * n, 0.0);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        F[i + static_cast<size_t>(n) * j] += std::pow(w[static_cast<size_t>(k)], power) * V[i + static_cast<size_t>(n) * k] * V[j + static_cast<size_t>(n) * k];
  return F;
}

// C = A^T B, A n x p, B n x q.
inline Matrix tmul(const Matrix& A, const Matrix& B, int n, int p, int q) {
  Matrix C(static_cast<size_t>(p) * q, 0.0);
  for (int j = 0; j < q; ++j)
    for (int i = 0; i < p; ++i)
      for (int k = 0; k < n; ++k) C[i + static_cast<size_t>(p) * j] += A[k + static_cast<size_t>(n) * i] * B[k + static_cast<size_t>(n) * j];
  return C;
}

// C = A B, A n x p, B p x q.
inline Matrix mul(const Matrix& A, const Matrix& B, int n, int p, int q) {
  Matrix C(static_cast<size_t>(n) * q, 0.0);
  for (int j = 0; j < q; ++j)
    for (int k = 0; k < p; ++k)
      for (int i = 0; i < n; ++i) C[i + static_cast<size_t>(n) * j] += A[i + static_cast<size_t>(n) * k] * B[k + static_cast<size_t>(p) * j];
  return C;
}

inline Matrix random_matrix(int n, int m, std::mt19937& g) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix A(static_cast<size_t>(n) * m);
  for (auto& x : A) x = u(g);
  return A;
}

// A^T A + n/2: well conditioned, positive definite.
inline Matrix random_spd(int n, std::mt19937& g) {
  Matrix R = random_matrix(n, n, g);
  Matrix A = tmul(R, R, n, n, n);
  for (int i = 0; i < n; ++i) A[i + static_cast<size_t>(n) * i] += 0.5 * n;
  return A;
}

inline std::vector<double> pack(const Matrix& A, int n) {
  std::vector<double> P;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) P.push_back(A[i + static_cast<size_t>(n) * j]);
  return P;
}

inline Matrix unpack(const double* P, int n) {
  Matrix A(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) A[i + static_cast<size_t>(n) * j] = A[j + static_cast<size_t>(n) * i] = P[i * (i + 1) / 2 + j];
  return A;
}

inline double max_diff(const Matrix& A, const Matrix& B) {
  double d = 0.0;
  for (size_t i = 0; i < A.size(); ++i) d = std::max(d, std::fabs(A[i] - B[i]));
  return d;
}

}  // namespace qv_test
