// Hermite expansion coefficients of a one-dimensional Gaussian pair: the
// defining expansion evaluated at sample points against the product itself
// (Hermite Gaussians from the Hermite polynomial recursion), the closed rows
// of degree <= 2 worked out by hand, the top coefficient h^(i+j), the parity
// at coincident centres, and the extent of what is written.
#include "integrals/auxiliary/hermite_coefficients.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using qv::kHermBlock;
using qv::kHermRow;
using qv::kHermTable;

// Exactly representable, so an untouched element can be recognised with an equality test.
constexpr double kSentinelHermiteCoefficients = 271828.5;

// The Hermite index t runs fastest, then i, then j.
double& at(std::vector<double>& E, int t, int i, int j) { return E[t + kHermRow * i + kHermBlock * j]; }

// L_t(x) = (d/dP)^t exp(-p (x - P)^2) = p^(t/2) H_t(y) exp(-y^2), y = sqrt(p) (x - P).
void hermite_gaussians_hermite_coefficients(double* L, int n, double x, double P, double p) {
  const double y = std::sqrt(p) * (x - P);
  const double g = std::exp(-y * y);
  // With hm = 0 the first step gives H_1 = 2y without a special case; the next gives 2y * 2y - 2 =
  // 4y^2 - 2.
  double hm = 0.0, h = 1.0, s = 1.0;  // H_(t-1), H_t, p^(t/2)
  for (int t = 0; t <= n; ++t) {
    L[t] = s * h * g;
    const double hn = 2.0 * y * h - 2.0 * t * hm;
    hm = h;
    h = hn;
    s *= std::sqrt(p);
  }
}

// Exponents a and b of the two Gaussians and their centres A and B on the line.
struct PairHermiteCoefficients {
  double a, b, A, B;
};

// Exponents and centres from tight to diffuse, near and far.
const PairHermiteCoefficients kPairsHermiteCoefficients[] = {
    {1.3, 0.7, 0.2, -0.5}, {0.25, 4.0, -1.1, 0.9}, {12.0, 0.09, 0.0, 2.5}, {0.6, 0.6, 0.4, 0.4}, {3.0, 2.0, 1.5, -1.5},
};

TEST(Xxcoef, ExpansionReproducesTheProductAtSamplePoints) {
  const int li = 7, lj = 6;
  std::vector<double> E(kHermTable, kSentinelHermiteCoefficients);
  std::vector<double> L(kHermRow);
  for (const PairHermiteCoefficients& c : kPairsHermiteCoefficients) {
    // For the first pair p = 2, P = -0.045 and mu = 0.455, so xxcoef receives the offsets 0.245
    // and -0.455.
    const double p = c.a + c.b, P = (c.a * c.A + c.b * c.B) / p, mu = c.a * c.b / p;
    qv::xxcoef(E.data(), li, lj, c.A - P, c.B - P, p);
    // The coefficients leave out the overlap factor of the two Gaussians, so the test multiplies
    // it in; for the first pair it is exp(-0.455 * 0.49) = 0.800.
    const double pre = std::exp(-mu * (c.A - c.B) * (c.A - c.B));
    for (double x : {-2.3, -0.7, 0.05, 0.6, 1.9}) {
      hermite_gaussians_hermite_coefficients(L.data(), li + lj, x, P, p);
      for (int j = 0; j <= lj; ++j) {
        for (int i = 0; i <= li; ++i) {
          double sum = 0.0, size = 0.0;
          for (int t = 0; t <= i + j; ++t) {
            sum += at(E, t, i, j) * L[t];
            // Terms of opposite sign can cancel, so the error is measured against the sum of their
            // moduli and not against the result. The tiny constant added to the tolerance keeps it
            // above zero if everything underflows.
            size += std::fabs(at(E, t, i, j) * L[t]);
          }
          const double direct = std::pow(x - c.A, i) * std::pow(x - c.B, j) *
                                std::exp(-c.a * (x - c.A) * (x - c.A) - c.b * (x - c.B) * (x - c.B));
          EXPECT_NEAR(pre * sum, direct, 1e-13 * pre * size + 1e-300) << "i " << i << " j " << j << " x " << x;
        }
      }
    }
  }
}

TEST(Xxcoef, DegreeZeroWritesOneRowOnly) {
  std::vector<double> E(kHermTable, kSentinelHermiteCoefficients);
  qv::xxcoef(E.data(), 0, 0, 0.3, -0.4, 1.7);
  // A row holds i + j + 1 coefficients followed by four zeros, hence five elements at degree zero.
  const double row[] = {1, 0, 0, 0, 0};
  for (int t = 0; t < 5; ++t) EXPECT_EQ(at(E, t, 0, 0), row[t]);
  for (int k = 5; k < kHermTable; ++k) ASSERT_EQ(E[k], kSentinelHermiteCoefficients) << k;
}

TEST(Xxcoef, RowsOfDegreeOneAndTwoInClosedForm) {
  const double XA = 0.37, XB = -0.81, p = 2.2, h = 1 / (2 * p);
  std::vector<double> E(kHermTable, kSentinelHermiteCoefficients);
  qv::xxcoef(E.data(), 1, 1, XA, XB, p);
  struct Row {
    int i, j;
    std::vector<double> t;
  };
  // With u = x - P, the factors are u - XA and u - XB. Since u g = h L_1 and u^2 g = h^2 L_2 + h
  // L_0, the product u^2 - (XA + XB) u + XA XB gives the third row.
  const Row rows[] = {
      {1, 0, {-XA, h}},
      {0, 1, {-XB, h}},
      {1, 1, {XA * XB + h, -h * (XA + XB), h * h}},
  };
  for (const Row& r : rows) {
    const int n = static_cast<int>(r.t.size());
    for (int t = 0; t < n; ++t) EXPECT_NEAR(at(E, t, r.i, r.j), r.t[t], 1e-15) << r.i << r.j << t;
    // The four padding zeros must be exact, and the element after them must still hold the
    // sentinel.
    for (int t = n; t < n + 4; ++t) EXPECT_EQ(at(E, t, r.i, r.j), 0.0);
    EXPECT_EQ(at(E, n + 4, r.i, r.j), kSentinelHermiteCoefficients);
  }
}

// Every row of the largest tables: top coefficient h^(i+j), four zeros, and
// nothing written past them or outside the rows asked for.
TEST(Xxcoef, TopCoefficientZerosAndExtent) {
  struct Case {
    int li, lj;
  };
  // The first two cases reach the largest degree sum used here, 41, from either side; the last two
  // have a single row or column.
  for (Case c : {Case{22, 19}, Case{19, 22}, Case{20, 20}, Case{3, 0}, Case{0, 5}}) {
    std::vector<double> E(kHermTable, kSentinelHermiteCoefficients);
    const double p = 0.9, h = 1 / (2 * p);
    qv::xxcoef(E.data(), c.li, c.lj, -0.12, 0.21, p);
    // Marks each element that the call may write, padding included; the final loop requires the
    // sentinel everywhere else.
    std::vector<char> written(kHermTable, 0);
    for (int j = 0; j <= c.lj; ++j) {
      for (int i = 0; i <= c.li; ++i) {
        // Only the leading power of x contributes to the top coefficient, one factor h per degree.
        // At degree 41 it is about 3e-11, so the tolerance is relative.
        EXPECT_NEAR(at(E, i + j, i, j), std::pow(h, i + j), 1e-14 * std::pow(h, i + j)) << i << " " << j;
        for (int t = i + j + 1; t <= i + j + 4; ++t) EXPECT_EQ(at(E, t, i, j), 0.0);
        for (int t = 0; t <= i + j + 4; ++t) written[t + kHermRow * i + kHermBlock * j] = 1;
      }
    }
    for (int k = 0; k < kHermTable; ++k)
      if (!written[k]) {
        ASSERT_EQ(E[k], kSentinelHermiteCoefficients) << "li " << c.li << " lj " << c.lj << " index " << k;
      }
  }
}

TEST(Xxcoef, CoincidentCentresKeepParity) {
  std::vector<double> E(kHermTable, kSentinelHermiteCoefficients);
  // With both offsets zero the product is a pure power of degree i + j, which has only Hermite
  // terms of the same parity. For i = j = 1 the row is h, 0, h^2.
  qv::xxcoef(E.data(), 8, 8, 0.0, 0.0, 1.4);
  for (int j = 0; j <= 8; ++j)
    for (int i = 0; i <= 8; ++i)
      for (int t = 0; t <= i + j; ++t)
        if ((t + i + j) % 2) {
          // Demands an exact zero, not a small number: no rounding residue may leak into the wrong
          // parity.
          EXPECT_EQ(at(E, t, i, j), 0.0) << t << i << j;
        } else {
          EXPECT_NE(at(E, t, i, j), 0.0) << t << i << j;
        }
}

#ifndef NDEBUG
// Built only when assertions are enabled, because the death is the assert itself.
TEST(XxcoefDeathTest, RowPastItsTableIsCaught) {
  std::vector<double> E(kHermTable);
  // Each index is within its own limit, but the sum 42 is one more than the largest case above.
  EXPECT_DEATH(qv::xxcoef(E.data(), 22, 20, 0.1, 0.1, 1.0), "Assertion");
  // Here the sum is small and i alone is out of range.
  EXPECT_DEATH(qv::xxcoef(E.data(), 23, 0, 0.1, 0.1, 1.0), "Assertion");
  // A zero total exponent would make h = 1 / (2p) infinite.
  EXPECT_DEATH(qv::xxcoef(E.data(), 1, 1, 0.1, 0.1, 0.0), "Assertion");
}
#endif

}  // namespace
