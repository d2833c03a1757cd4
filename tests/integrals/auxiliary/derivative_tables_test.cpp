// Centre-derivative Hermite tables: every member expanded at sample points
// against the derivatives of the Gaussian product (polynomial times Gaussian,
// differentiated term by term here; first orders also by finite differences
// of the product), translational invariance C_I + C_J = E(t-1), the closed
// rows of the lowest degree, parity at coincident centres, the trailing
// zeros, and that only the entries t <= i + j of the input are read.
#include "integrals/auxiliary/derivative_tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "integrals/auxiliary/hermite_coefficients.hpp"

namespace {

using qv::kHermBlock;
using qv::kHermRow;
using qv::kHermTable;

// Marks entries that a routine did not write. Unlike NaN it compares equal to itself, so EXPECT_EQ
// can test for it.
constexpr double kSentinelDerivativeTables = 161803.25;

// t runs fastest, then i in steps of kHermRow, then j in steps of kHermBlock; E and the derivative
// tables share this layout.
double at(const std::vector<double>& E, int t, int i, int j) { return E[t + kHermRow * i + kHermBlock * j]; }

// Fills L[0..n] with L_t = (d/dP)^t exp(-p (x - P)^2) = p^(t/2) H_t(y) exp(-y^2). The Hermite
// polynomials come from H_(t+1) = 2y H_t - 2t H_(t-1), and s carries the power of sqrt(p). At t =
// 1 this gives 2p (x - P) times the Gaussian.
void hermite_gaussians_derivative_tables(double* L, int n, double x, double P, double p) {
  const double y = std::sqrt(p) * (x - P);
  const double g = std::exp(-y * y);
  double hm = 0.0, h = 1.0, s = 1.0;
  for (int t = 0; t <= n; ++t) {
    L[t] = s * h * g;
    const double hn = 2.0 * y * h - 2.0 * t * hm;
    hm = h;
    h = hn;
    s *= std::sqrt(p);
  }
}

// (d/dC)^n of (x - C)^i exp(-e (x - C)^2) at y = x - C: (-1)^n times the
// n-th y-derivative, formed as P(y) exp(-e y^2) with P -> P' - 2e y P.
double centre_derivative(double y, int i, int n, double e) {
  // Each differentiation raises the degree by at most one, so i + n + 1 coefficients hold the
  // final polynomial and the bound test below drops no nonzero term. For i = 1, n = 1 the
  // polynomial y becomes 1 - 2e y^2, and the sign at the end turns it into 2e y^2 - 1.
  std::vector<double> P(i + n + 1, 0.0);
  P[i] = 1.0;
  for (int k = 0; k < n; ++k) {
    std::vector<double> Q(P.size(), 0.0);
    for (size_t m = 0; m < P.size(); ++m) {
      if (m >= 1) Q[m - 1] += m * P[m];
      if (m + 1 < P.size()) Q[m + 1] -= 2 * e * P[m];
    }
    P = Q;
  }
  double s = 0.0;
  // Horner evaluation from the highest power; testing before the decrement lets the unsigned index
  // reach 0 without wrapping.
  for (size_t m = P.size(); m-- > 0;) s = s * y + P[m];
  return (n % 2 ? -s : s) * std::exp(-e * y * y);
}

using Member = void (*)(double*, const double*, int, int, double, double);

// nI and nJ are the derivative orders at the two centres. They also say how many rows beyond li
// and lj the input table E must have.
struct CaseDerivativeTables {
  const char* name;
  int nI, nJ;
  Member f;
};

// Members that take a single exponent are wrapped in lambdas without captures, which convert to
// the common function pointer type and ignore the other exponent.
const CaseDerivativeTables kMembers[] = {
    {"CxxI", 1, 0, [](double* C, const double* E, int li, int lj, double a, double) { qv::CxxI(C, E, li, lj, a); }},
    {"CxxJ", 0, 1, [](double* C, const double* E, int li, int lj, double, double b) { qv::CxxJ(C, E, li, lj, b); }},
    {"CxxII", 2, 0, [](double* C, const double* E, int li, int lj, double a, double) { qv::CxxII(C, E, li, lj, a); }},
    {"CxxIJ", 1, 1, qv::CxxIJ},
    {"CxxJJ", 0, 2, [](double* C, const double* E, int li, int lj, double, double b) { qv::CxxJJ(C, E, li, lj, b); }},
    {"CxxIIJ", 2, 1, qv::CxxIIJ},
    {"CxxIJJ", 1, 2, qv::CxxIJJ},
    {"CxxIIIJ", 3, 1, qv::CxxIIIJ},
    {"CxxIIJJ", 2, 2, qv::CxxIIJJ},
    {"CxxIJJJ", 1, 3, qv::CxxIJJJ},
};

struct Pair {
  double a, b, A, B;
};

// The last pair has equal exponents and A = B, so P falls on both centres and the overlap
// prefactor is 1.
const Pair kPairs[] = {{1.3, 0.7, 0.2, -0.5}, {0.25, 4.0, -1.1, 0.9}, {2.0, 0.3, 0.0, 1.2}, {0.6, 0.6, 0.4, 0.4}};

// E from xxcoef for the rows a member needs, padded past the rows with
// sentinels and with its zeros overwritten, so that reading either shows.
std::vector<double> hermite_table(const Pair& c, int li, int lj, bool poison_zeros) {
  std::vector<double> E(kHermTable, std::numeric_limits<double>::quiet_NaN());
  const double p = c.a + c.b, P = (c.a * c.A + c.b * c.B) / p;
  qv::xxcoef(E.data(), li, lj, c.A - P, c.B - P, p);
  // Row (i, j) of E ends at t = i + j, and the four entries after it are overwritten: for i = 2, j
  // = 1 these are t = 4 to 7. A member that reads one of them gets a result far outside the
  // tolerance.
  if (poison_zeros)
    for (int j = 0; j <= lj; ++j)
      for (int i = 0; i <= li; ++i)
        for (int t = i + j + 1; t <= i + j + 4; ++t) E[t + kHermRow * i + kHermBlock * j] = 1e30;
  return E;
}

TEST(CentreDerivatives, EveryMemberExpandsTheDifferentiatedProduct) {
  const int li = 4, lj = 3;
  std::vector<double> L(kHermRow);
  for (const CaseDerivativeTables& m : kMembers) {
    for (const Pair& c : kPairs) {
      const std::vector<double> E = hermite_table(c, li + m.nI, lj + m.nJ, true);
      std::vector<double> C(kHermTable, kSentinelDerivativeTables);
      m.f(C.data(), E.data(), li, lj, c.a, c.b);
      const double p = c.a + c.b, P = (c.a * c.A + c.b * c.B) / p;
      // The tables leave out this constant factor of the Gaussian product, so the Hermite sum is
      // multiplied by it before the comparison.
      const double pre = std::exp(-c.a * c.b / p * (c.A - c.B) * (c.A - c.B));
      for (double x : {-1.7, -0.3, 0.45, 1.6}) {
        hermite_gaussians_derivative_tables(L.data(), li + lj + 4, x, P, p);
        for (int j = 0; j <= lj; ++j)
          for (int i = 0; i <= li; ++i) {
            // size adds the magnitudes of the terms, so the tolerance follows the rounding error
            // of the sum even when the terms nearly cancel.
            double sum = 0.0, size = 0.0;
            for (int t = 0; t <= i + j + 4; ++t) {
              sum += at(C, t, i, j) * L[t];
              size += std::fabs(at(C, t, i, j) * L[t]);
            }
            const double direct = centre_derivative(x - c.A, i, m.nI, c.a) * centre_derivative(x - c.B, j, m.nJ, c.b);
            EXPECT_NEAR(pre * sum, direct, 1e-13 * pre * size + 1e-300)
                << m.name << " i " << i << " j " << j << " x " << x;
          }
      }
    }
  }
}

// Independent calculus for the first orders: five-point differences of the
// product in A and in B.
TEST(CentreDerivatives, FirstOrdersMatchFiniteDifferences) {
  const int li = 3, lj = 3;
  const double d = 1e-3;
  std::vector<double> L(kHermRow);
  for (const Pair& c : kPairs) {
    const std::vector<double> E = hermite_table(c, li + 1, lj + 1, false);
    std::vector<double> CI(kHermTable), CJ(kHermTable);
    qv::CxxI(CI.data(), E.data(), li, lj, c.a);
    qv::CxxJ(CJ.data(), E.data(), li, lj, c.b);
    const double p = c.a + c.b, P = (c.a * c.A + c.b * c.B) / p;
    const double pre = std::exp(-c.a * c.b / p * (c.A - c.B) * (c.A - c.B));
    const double x = 0.37;
    hermite_gaussians_derivative_tables(L.data(), li + lj + 4, x, P, p);
    for (int j = 0; j <= lj; ++j)
      for (int i = 0; i <= li; ++i) {
        auto f = [&](double A, double B) {
          return std::pow(x - A, i) * std::pow(x - B, j) * std::exp(-c.a * (x - A) * (x - A) - c.b * (x - B) * (x - B));
        };
        // The error of the five-point formula is of order d^4 = 1e-12 times a fifth derivative,
        // and rounding adds roughly 1e-16 / d = 1e-13, so the bound of 1e-9 leaves room for both.
        const double dA =
            (f(c.A - 2 * d, c.B) - 8 * f(c.A - d, c.B) + 8 * f(c.A + d, c.B) - f(c.A + 2 * d, c.B)) / (12 * d);
        const double dB =
            (f(c.A, c.B - 2 * d) - 8 * f(c.A, c.B - d) + 8 * f(c.A, c.B + d) - f(c.A, c.B + 2 * d)) / (12 * d);
        double sI = 0.0, sJ = 0.0;
        for (int t = 0; t <= i + j + 4; ++t) {
          sI += at(CI, t, i, j) * L[t];
          sJ += at(CJ, t, i, j) * L[t];
        }
        EXPECT_NEAR(pre * sI, dA, 1e-9) << i << " " << j;
        EXPECT_NEAR(pre * sJ, dB, 1e-9) << i << " " << j;
      }
  }
}

// Moving both centres together moves the product: (d/dA + d/dB) of the
// product is -d/dx, whose Hermite coefficients are E(t-1) (L_t = (d/dP)^t).
TEST(CentreDerivatives, TranslationalInvariance) {
  const int li = 8, lj = 7;
  for (const Pair& c : kPairs) {
    const std::vector<double> E = hermite_table(c, li + 1, lj + 1, false);
    std::vector<double> CI(kHermTable), CJ(kHermTable);
    qv::CxxI(CI.data(), E.data(), li, lj, c.a);
    qv::CxxJ(CJ.data(), E.data(), li, lj, c.b);
    for (int j = 0; j <= lj; ++j)
      for (int i = 0; i <= li; ++i) {
        // The two derivatives can cancel almost completely, so the tolerance is scaled by their
        // largest magnitudes in the row and not by the small sum.
        double size = 0.0;
        for (int t = 0; t <= i + j + 1; ++t)
          size = std::max(size, std::fabs(at(CI, t, i, j)) + std::fabs(at(CJ, t, i, j)));
        // t = 0 is checked apart from the loop because there is no E(t-1) for it: the sum has to
        // vanish.
        EXPECT_NEAR(at(CI, 0, i, j) + at(CJ, 0, i, j), 0.0, 1e-14 * size);
        for (int t = 1; t <= i + j + 1; ++t)
          EXPECT_NEAR(at(CI, t, i, j) + at(CJ, t, i, j), at(E, t - 1, i, j), 1e-14 * size) << t << i << j;
      }
  }
}

TEST(CentreDerivatives, LowestRowsInClosedForm) {
  const Pair c = kPairs[0];
  const std::vector<double> E = hermite_table(c, 1, 1, false);
  std::vector<double> C(kHermTable, kSentinelDerivativeTables);
  qv::CxxI(C.data(), E.data(), 0, 0, c.a);
  // With i = 0 the term that lowers i drops out, and the derivative is just 2a times the raised
  // row (1, 0), which ends at t = 1. The comparison is exact.
  EXPECT_EQ(at(C, 0, 0, 0), 2 * c.a * at(E, 0, 1, 0));
  EXPECT_EQ(at(C, 1, 0, 0), 2 * c.a * at(E, 1, 1, 0));
  for (int t = 2; t <= 4; ++t) EXPECT_EQ(at(C, t, 0, 0), 0.0);
  EXPECT_EQ(at(C, 5, 0, 0), kSentinelDerivativeTables);

  std::vector<double> D(kHermTable, kSentinelDerivativeTables);
  qv::CxxIJ(D.data(), E.data(), 0, 0, c.a, c.b);
  // Both lowering terms are absent for i = j = 0, leaving (2a)(2b) times row (1, 1) with t up to
  // 2.
  for (int t = 0; t <= 2; ++t) EXPECT_EQ(at(D, t, 0, 0), 4 * c.a * c.b * at(E, t, 1, 1));
  for (int t = 3; t <= 4; ++t) EXPECT_EQ(at(D, t, 0, 0), 0.0);
  EXPECT_EQ(at(D, 5, 0, 0), kSentinelDerivativeTables);
}

// Each written row ends with 4 - nI - nJ zeros at t = i + j + 4, and nothing
// else of the table is touched; the largest rows stay inside their 46 entries.
TEST(CentreDerivatives, TrailingZerosAndExtent) {
  for (const CaseDerivativeTables& m : kMembers) {
    // The two large sizes raise one index to 22 and the other to 19 in E. For CxxI with li = 21,
    // lj = 19 the last zero lands at t = 44, still inside the row.
    for (auto [li, lj] : {std::pair{2, 3}, std::pair{22 - m.nI, 19 - m.nJ}, std::pair{19 - m.nI, 22 - m.nJ}}) {
      const std::vector<double> E = hermite_table(kPairs[1], li + m.nI, lj + m.nJ, true);
      std::vector<double> C(kHermTable, kSentinelDerivativeTables);
      // These exponents differ from those of kPairs[1] because the values are not compared here,
      // only which entries are zero, finite or untouched.
      m.f(C.data(), E.data(), li, lj, 0.9, 1.1);
      std::vector<char> written(kHermTable, 0);
      for (int j = 0; j <= lj; ++j)
        for (int i = 0; i <= li; ++i) {
          // The highest coefficient comes from the fully raised row alone and cannot cancel. For
          // CxxIJ with i = 2, j = 3 it is t = 7, followed by zeros at 8 and 9.
          const int top = i + j + m.nI + m.nJ;
          EXPECT_NE(at(C, top, i, j), 0.0) << m.name;
          for (int t = top + 1; t <= i + j + 4; ++t) EXPECT_EQ(at(C, t, i, j), 0.0) << m.name;
          for (int t = 0; t <= i + j + 4; ++t) {
            EXPECT_TRUE(std::isfinite(at(C, t, i, j))) << m.name;
            written[t + kHermRow * i + kHermBlock * j] = 1;
          }
        }
      for (int k = 0; k < kHermTable; ++k)
        if (!written[k]) {
          ASSERT_EQ(C[k], kSentinelDerivativeTables) << m.name << " " << k;
        }
    }
  }
}

TEST(CentreDerivatives, CoincidentCentresParity) {
  const Pair c{0.7, 1.2, 0.5, 0.5};
  const std::vector<double> E = hermite_table(c, 7, 6, false);
  std::vector<double> C(kHermTable);
  qv::CxxI(C.data(), E.data(), 6, 6, c.a);
  for (int j = 0; j <= 6; ++j)
    for (int i = 0; i <= 6; ++i)
      for (int t = 0; t <= i + j + 1; ++t)
        if ((t + i + j + 1) % 2) {
          EXPECT_EQ(at(C, t, i, j), 0.0) << t << i << j;
        }
}

#ifndef NDEBUG
// The bounds are enforced by assertions, so this test exists only when NDEBUG is not defined. CxxI
// at li = 22 would need row 23 of E, and CxxIJJJ at lj = 20 likewise. For CxxIJ at (21, 21) the
// raised indices are 22 each, but the trailing zeros would reach t = 46, past the last entry 45.
// The final call passes an output that overlaps its input.
TEST(CentreDerivativesDeathTest, RowsPastTheTableAreCaught) {
  std::vector<double> E(kHermTable, 0.0), C(kHermTable);
  EXPECT_DEATH(qv::CxxI(C.data(), E.data(), 22, 0, 1.0), "Assertion");
  EXPECT_DEATH(qv::CxxIJJJ(C.data(), E.data(), 0, 20, 1.0, 1.0), "Assertion");
  EXPECT_DEATH(qv::CxxIJ(C.data(), E.data(), 21, 21, 1.0, 1.0), "Assertion");
  EXPECT_DEATH(qv::CxxJ(E.data() + 100, E.data(), 1, 1, 1.0), "Assertion");
}
#endif

}  // namespace
