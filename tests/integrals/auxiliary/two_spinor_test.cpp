// Two-spinor coefficients and complex products. References: the degree-0 and
// degree-1 coefficients by hand (Clebsch-Gordan factors over the complex
// harmonics), unitarity of the stacked alpha/beta matrices, and naive
// std::complex triple loops for the products.
#include "integrals/auxiliary/two_spinor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

#include "support/test_numbers.hpp"

namespace {

using cd = std::complex<double>;
using qv_test::kNaN;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Element (i, j) of a column-major complex matrix kept as interleaved real and imaginary doubles.
// With rows = 3, element (1, 2) occupies M[14] and M[15].
cd at(const double* M, int rows, int i, int j) { return {M[2 * (i + rows * j)], M[2 * (i + rows * j) + 1]}; }

TEST(C_spinor, DegreesZeroAndOne) {
  const double *a, *b;
  qv::C_spinor(&a, &b, 0);
  EXPECT_EQ(at(a, 1, 0, 0), cd(1, 0));
  EXPECT_EQ(at(a, 1, 0, 1), cd(0, 0));
  EXPECT_EQ(at(b, 1, 0, 0), cd(0, 0));
  EXPECT_EQ(at(b, 1, 0, 1), cd(1, 0));

  const double w = 1 / std::sqrt(3.0), v = 1 / std::sqrt(6.0), r = 1 / std::sqrt(2.0), s = std::sqrt(2.0) * w;
  const cd i(0, 1);
  // Indexed [column][harmonic], the reverse of at(row, column). Harmonics run m = 0, +1, -1;
  // columns 0 and 1 are the j = 1/2 pair, columns 2 to 5 the j = 3/2 quartet. Each column has unit
  // norm over both spins: column 0 has 1/3 in alpha and 1/3 + 1/3 in beta.
  const cd alpha[6][3] = {{-w, 0, 0}, {0, w, -i * w}, {s, 0, 0}, {0, -v, i * v}, {0, r, i * r}, {0, 0, 0}};
  const cd beta[6][3] = {{0, w, i * w}, {w, 0, 0}, {0, v, i * v}, {s, 0, 0}, {0, 0, 0}, {0, r, -i * r}};
  qv::C_spinor(&a, &b, 1);
  for (int col = 0; col < 6; ++col)
    for (int h = 0; h < 3; ++h) {
      EXPECT_NEAR(std::abs(at(a, 3, h, col) - alpha[col][h]), 0.0, 1e-15) << col << " " << h;
      EXPECT_NEAR(std::abs(at(b, 3, h, col) - beta[col][h]), 0.0, 1e-15) << col << " " << h;
    }
}

TEST(C_spinor, StackedMatricesAreUnitaryForEveryDegree) {
  for (int l = 0; l <= 9; ++l) {
    const double *a, *b;
    qv::C_spinor(&a, &b, l);
    const int nh = 2 * l + 1, ns = 2 * nh;
    for (int p = 0; p < ns; ++p)
      for (int q = 0; q < ns; ++q) {
        // The overlap of columns p and q adds the alpha and beta rows, so the stacked matrix has 2
        // nh = ns rows and is square; orthonormal columns therefore prove it unitary, to rounding.
        cd s = 0;
        for (int h = 0; h < nh; ++h)
          s += std::conj(at(a, nh, h, p)) * at(a, nh, h, q) + std::conj(at(b, nh, h, p)) * at(b, nh, h, q);
        EXPECT_NEAR(std::abs(s - cd(p == q ? 1.0 : 0.0)), 0.0, 1e-14) << l << " " << p << " " << q;
      }
    // Largest m_j: alpha (S_+l + i S_-l)/sqrt(2) only; its partner the conjugate in beta.
    if (l > 0) {
      const double r = 1 / std::sqrt(2.0);
      for (int h = 0; h < nh; ++h) {
        // Harmonics +l and -l sit at rows 2l - 1 and 2l. For l = 1 these are rows 1 and 2, and
        // column ns - 2 = 4 repeats the entry {0, r, i r} of the hand-written alpha table.
        const cd y = h == 2 * l - 1 ? cd(r, 0) : h == 2 * l ? cd(0, r) : cd(0, 0);
        EXPECT_NEAR(std::abs(at(a, nh, h, ns - 2) - y), 0.0, 1e-15);
        EXPECT_EQ(at(b, nh, h, ns - 2), cd(0, 0));
        EXPECT_EQ(at(a, nh, h, ns - 1), cd(0, 0));
        EXPECT_NEAR(std::abs(at(b, nh, h, ns - 1) - std::conj(y)), 0.0, 1e-15);
      }
    }
  }
}

TEST(C_spinor, SecondCallReturnsTheSameTable) {
  const double *a1, *b1, *a2, *b2;
  qv::C_spinor(&a1, &b1, 4);
  // For l = 4 alpha has 9 rows and 18 columns of two doubles, 324 in all. The values are copied
  // before the second call because both calls hand out the same storage, where comparing a1 with
  // a2 could not reveal a rewrite.
  const std::vector<double> copy(a1, a1 + 4 * 9 * 18);
  qv::C_spinor(&a2, &b2, 4);
  EXPECT_EQ(a1, a2);
  EXPECT_EQ(b1, b2);
  EXPECT_EQ(b1, a1 + 2 * 9 * 18);
  for (size_t i = 0; i < copy.size(); ++i) ASSERT_EQ(a2[i], copy[i]);
}

// kRcNn reads A as real; kCcTn takes the conjugate transpose of A, kCcNt and kCcrNt that of B;
// kCcrNt keeps a real C. A new kind needs a case in call and matching operands in naive and in the
// buffer sizes.
enum Kind { kRcNn, kCcNn, kCcTn, kCcNt, kCcrNt };

void call(Kind kind, const double* A, const double* B, double* C, int m, int k, int n, cd alpha, double beta) {
  switch (kind) {
    case kRcNn: qv::mulmm_rc_nn(A, B, C, m, k, n, alpha.real(), alpha.imag(), beta); break;
    case kCcNn: qv::mulmm_cc_nn(A, B, C, m, k, n, alpha.real(), alpha.imag(), beta); break;
    case kCcTn: qv::mulmm_cc_tn(A, B, C, m, k, n, alpha.real(), alpha.imag(), beta); break;
    case kCcNt: qv::mulmm_cc_nt(A, B, C, m, k, n, alpha.real(), alpha.imag(), beta); break;
    case kCcrNt: qv::mulmm_ccr_nt(A, B, C, m, k, n, alpha.real(), alpha.imag(), beta); break;
  }
}

// Naive reference: C as complex values (real part only for kCcrNt).
std::vector<cd> naive(Kind kind, const std::vector<double>& A, const std::vector<double>& B,
                      const std::vector<double>& C, int m, int k, int n, cd alpha, double beta) {
  std::vector<cd> out(m * n);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      cd s = 0;
      for (int q = 0; q < k; ++q) {
        cd a, b;
        if (kind == kRcNn) a = A[i + m * q];
        else if (kind == kCcTn) a = std::conj(at(A.data(), k, q, i));
        else a = at(A.data(), m, i, q);
        if (kind == kCcNt || kind == kCcrNt) b = std::conj(at(B.data(), n, j, q));
        else b = at(B.data(), k, q, j);
        s += a * b;
      }
      // For kCcrNt C holds plain reals. The real part is taken only after the complex
      // multiplication by alpha, since an imaginary alpha moves the imaginary part of s into the
      // result.
      const cd old = kind == kCcrNt ? cd(C[i + m * j]) : at(C.data(), m, i, j);
      out[i + m * j] = beta * old + alpha * s;
      if (kind == kCcrNt) out[i + m * j] = out[i + m * j].real();
    }
  return out;
}

TEST(ComplexProducts, MatchNaiveProducts) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1, 1);
  struct Shape {
    int m, k, n;
  };
  // Unequal m, k and n expose swapped dimensions; k = 0 leaves an empty sum, so C must become beta
  // C.
  const Shape shapes[] = {{3, 4, 5}, {1, 1, 1}, {6, 2, 3}, {2, 0, 3}};
  const cd alphas[] = {{1, 0}, {0.3, -0.7}, {0, 1}};
  const double betas[] = {0.0, 1.0, -0.5};
  for (Kind kind : {kRcNn, kCcNn, kCcTn, kCcNt, kCcrNt})
    for (const Shape& sh : shapes)
      for (cd alpha : alphas)
        for (double beta : betas) {
          const int m = sh.m, k = sh.k, n = sh.n;
          std::vector<double> A((kind == kRcNn ? 1 : 2) * m * k), B(2 * k * n), C((kind == kCcrNt ? 1 : 2) * m * n);
          // About 30% of the entries become exact zeros: the first draw falls below -0.4 with
          // probability 0.6/2, otherwise a second draw supplies the value.
          for (auto& x : A) x = u(gen) < -0.4 ? 0.0 : u(gen);  // exact zeros are skipped
          for (auto& x : B) x = u(gen) < -0.4 ? 0.0 : u(gen);
          for (auto& x : C) x = u(gen);
          // The reference comes first because the call overwrites C, whose old values enter
          // through beta.
          const std::vector<cd> ref = naive(kind, A, B, C, m, k, n, alpha, beta);
          call(kind, A.data(), B.data(), C.data(), m, k, n, alpha, beta);
          for (int e = 0; e < m * n; ++e) {
            const cd got = kind == kCcrNt ? cd(C[e]) : cd(C[2 * e], C[2 * e + 1]);
            ASSERT_NEAR(std::abs(got - ref[e]), 0.0, 1e-14) << kind << " " << m << k << n << " " << e;
          }
        }
}

TEST(ComplexProducts, BetaZeroDiscardsNaNAndAlphaZeroKeepsC) {
  const double A[4] = {1, 2, 3, 4}, B[4] = {0.5, -1, 2, 0.25};
  for (Kind kind : {kRcNn, kCcNn, kCcTn, kCcNt, kCcrNt}) {
    const int size = kind == kCcrNt ? 1 : 2;
    // With beta = 0 the old C must be ignored, not multiplied, since 0 * NaN is still NaN. For
    // kCcrNt only C[0] belongs to the result, hence the smaller size.
    double C[2] = {kNaN, kNaN};
    call(kind, A, B, C, 1, 1, 1, cd(0, 0), 0.0);
    for (int i = 0; i < size; ++i) EXPECT_EQ(C[i], 0.0) << kind;
    double D[2] = {1.5, -2.5};
    call(kind, A, B, D, 1, 1, 1, cd(0, 0), 1.0);
    EXPECT_EQ(D[0], 1.5);
    if (size == 2) {
      EXPECT_EQ(D[1], -2.5);
    }
  }
}

TEST(ComplexProducts, RealPartWithImaginaryAlpha) {
  // A B^H real (A = (1 + i), B = (2 + 2i): A conj(B) = 4): Re(i 4) = 0, so C = beta C.
  const double A[2] = {1, 1}, B[2] = {2, 2};
  double C[1] = {3.0};
  qv::mulmm_ccr_nt(A, B, C, 1, 1, 1, 0.0, 1.0, 2.0);
  EXPECT_EQ(C[0], 6.0);
}

TEST(ComplexProducts, InfiniteOperandsFollowComplexRules) {
  // (inf + i inf)(1 + 0i): the plain formula gives inf - NaN.
  const double A[2] = {kInf, kInf}, B[2] = {1, 0};
  double C[2];
  qv::mulmm_cc_nn(A, B, C, 1, 1, 1, 1.0, 0.0, 0.0);
  // By the plain formula both parts are NaN, as each contains inf * 0. The std::complex product
  // then treats the operand as inf (1 + i) and recovers inf + i inf, which the tested routine has
  // to match.
  const cd ref = cd(kInf, kInf) * cd(1, 0);
  EXPECT_EQ(C[0], ref.real());
  EXPECT_EQ(C[1], ref.imag());
  EXPECT_TRUE(std::isinf(C[0]) && std::isinf(C[1]));
}

}  // namespace
