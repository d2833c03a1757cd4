// Eigenvalues of general real matrices. References: matrices S diag-blocks
// S^-1 built from prescribed real roots and complex pairs (a 2x2 block
// [[a, b], [-b, a]] holds a +- ib), so the spectrum is known exactly; and
// a companion matrix, whose eigenvalues are the roots of its polynomial.
#include "numlib/numerics/general_eigen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace {

using Spectrum = std::vector<std::complex<double>>;

Spectrum sorted(const std::vector<double>& wr, const std::vector<double>& wi) {
  Spectrum s;
  for (size_t k = 0; k < wr.size(); ++k) s.emplace_back(wr[k], wi[k]);
  std::sort(s.begin(), s.end(), [](auto a, auto b) { return a.real() < b.real() || (a.real() == b.real() && a.imag() < b.imag()); });
  return s;
}

// S B S^-1 with S = 1 + an upper and a lower band (unit diagonal: S^-1 by
// solving), column-major.
std::vector<double> similar(const std::vector<double>& B, int m) {
  std::vector<double> S(m * m, 0.0);
  for (int i = 0; i < m; ++i) {
    S[i + m * i] = 1.0;
    if (i + 1 < m) S[i + m * (i + 1)] = 0.3 + 0.1 * i;
    if (i > 0) S[i + m * (i - 1)] = -0.2;
  }
  // SB, then solve X S = SB column by column through S^T X^T = (SB)^T.
  std::vector<double> SB(m * m, 0.0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      for (int k = 0; k < m; ++k) SB[i + m * j] += S[i + m * k] * B[k + m * j];
  // Gaussian elimination on S^T with the rows of SB as right-hand sides.
  std::vector<double> A(m * m), X(m * m);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) A[i + m * j] = S[j + m * i];
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < m; ++c) X[c + m * r] = SB[r + m * c];  // column r of X^T = row r of SB
  for (int k = 0; k < m; ++k) {
    int p = k;
    for (int r = k + 1; r < m; ++r)
      if (std::abs(A[r + m * k]) > std::abs(A[p + m * k])) p = r;
    for (int c = 0; c < m; ++c) std::swap(A[k + m * c], A[p + m * c]);
    for (int c = 0; c < m; ++c) std::swap(X[k + m * c], X[p + m * c]);
    for (int r = k + 1; r < m; ++r) {
      const double f = A[r + m * k] / A[k + m * k];
      for (int c = k; c < m; ++c) A[r + m * c] -= f * A[k + m * c];
      for (int c = 0; c < m; ++c) X[r + m * c] -= f * X[k + m * c];
    }
  }
  for (int k = m - 1; k >= 0; --k)
    for (int c = 0; c < m; ++c) {
      double v = X[k + m * c];
      for (int j = k + 1; j < m; ++j) v -= A[k + m * j] * X[j + m * c];
      X[k + m * c] = v / A[k + m * k];
    }
  std::vector<double> M(m * m);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) M[i + m * j] = X[j + m * i];
  return M;
}

TEST(GeneralEigen, PrescribedRealRootsAndComplexPairs) {
  // Block diagonal: reals -2, 0.5, 3 and pairs 1 +- 2i, -1 +- 0.25i.
  const int m = 7;
  std::vector<double> B(m * m, 0.0);
  const double reals[3] = {-2.0, 0.5, 3.0};
  for (int k = 0; k < 3; ++k) B[k + m * k] = reals[k];
  const double pairs[2][2] = {{1.0, 2.0}, {-1.0, 0.25}};
  for (int p = 0; p < 2; ++p) {
    const int o = 3 + 2 * p;
    B[o + m * o] = B[o + 1 + m * (o + 1)] = pairs[p][0];
    B[o + m * (o + 1)] = pairs[p][1];
    B[o + 1 + m * o] = -pairs[p][1];
  }
  std::vector<double> wr, wi;
  qv::general_eigenvalues(similar(B, m), m, wr, wi);
  ASSERT_EQ(wr.size(), static_cast<size_t>(m));
  const Spectrum want = sorted({-2.0, -1.0, -1.0, 0.5, 1.0, 1.0, 3.0}, {0.0, -0.25, 0.25, 0.0, -2.0, 2.0, 0.0});
  const Spectrum got = sorted(wr, wi);
  for (int k = 0; k < m; ++k) EXPECT_LT(std::abs(got[k] - want[k]), 1e-12) << k;
}

TEST(GeneralEigen, CompanionMatrixGivesThePolynomialRoots) {
  // (x - 1)(x - 2)(x - 3)(x^2 + 1) = x^5 - 6x^4 + 12x^3 - 12x^2 + 11x - 6.
  const double c[5] = {-6.0, 11.0, -12.0, 12.0, -6.0};  // a0 .. a4
  const int m = 5;
  std::vector<double> A(m * m, 0.0);
  for (int i = 1; i < m; ++i) A[i + m * (i - 1)] = 1.0;
  for (int i = 0; i < m; ++i) A[i + m * (m - 1)] = -c[i];
  std::vector<double> wr, wi;
  qv::general_eigenvalues(A, m, wr, wi);
  const Spectrum got = sorted(wr, wi);
  const Spectrum want = sorted({0.0, 0.0, 1.0, 2.0, 3.0}, {-1.0, 1.0, 0.0, 0.0, 0.0});
  for (int k = 0; k < m; ++k) EXPECT_LT(std::abs(got[k] - want[k]), 1e-10) << k;
}

}  // namespace
