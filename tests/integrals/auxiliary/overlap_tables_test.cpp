// One-dimensional overlap, kinetic and moment tables: the overlap recursion
// against the Hermite expansion (two independent recursions: S(i, j) =
// E(0, i, j) when S(0, 0) = 1) and against quadrature of the defining
// integral; s and p closed forms; kinetic tables against quadrature of
// (d phi_i/dx)(d phi_j/dx) with hand-differentiated functions; derivative
// blocks against finite differences in A; symmetry, coincident centres and
// the extent of what is written.
#include "integrals/auxiliary/overlap_tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "integrals/auxiliary/hermite_coefficients.hpp"
#include "support/test_numbers.hpp"

namespace {

using qv::kPairBlock;
using qv::kPairSide;

// Fill value for table entries before a call. It is exactly representable as a double, so a plain
// equality test tells whether a routine has written the entry.
constexpr double kSentinelOverlapTables = -314159.5;
using qv_test::kPi;

// Exponents a, b and centres A, B of two Gaussians on a line. The routines under test receive the
// centres through the difference A - B, while the quadrature references use both positions.
struct PairOverlapTables {
  double a, b, A, B;
};

// The pairs mix similar and very unequal exponents (12.0 with 0.09) with both signs of A - B. The
// fourth has A = B, where the odd moments cancel, so a tolerance relative to the entry itself
// would be zero there.
const PairOverlapTables kPairsOverlapTables[] = {
    {1.3, 0.7, 0.2, -0.5}, {0.25, 4.0, -1.1, 0.9}, {12.0, 0.09, 0.0, 2.5}, {0.8, 0.8, 0.4, 0.4}, {3.0, 2.0, 1.5, -1.5},
};

// Reads entry (i, j) of block blk: i runs fastest and j has stride kPairSide, so (1, 1) sits at
// kPairSide + 1. Block 0 holds the values, blocks 1 and 2 the first and second derivatives in A.
double S_at(const std::vector<double>& S, int blk, int i, int j) { return S[blk * kPairBlock + i + kPairSide * j]; }

// Integral of f over the whole line by the trapezoidal rule, which converges
// geometrically for these smooth, rapidly decaying integrands.
double integrate(const std::function<double(double)>& f, double centre, double width) {
  // The callers pass width = 14 / sqrt(exponent), so the Gaussian has fallen to exp(-196) at both
  // ends and cutting the line there costs nothing at double precision. The step is then 0.0035 /
  // sqrt(exponent).
  const int n = 8000;
  const double lo = centre - width, step = 2 * width / n;
  // The two end points carry half weight; the loop below adds the n - 1 interior points with full
  // weight.
  double s = 0.5 * (f(lo) + f(lo + 2 * width));
  for (int k = 1; k < n; ++k) s += f(lo + k * step);
  return s * step;
}

// phi(y) = y^i exp(-a y^2) and its derivative in y.
double phi(double y, int i, double a) { return std::pow(y, i) * std::exp(-a * y * y); }
// The test on i matters at y = 0: for i = 0, pow(0, -1) is infinite and 0 times it would be NaN,
// which would spoil the whole quadrature sum. For i = 0 what remains is -2 a y exp(-a y^2).
double dphi(double y, int i, double a) {
  return ((i > 0 ? i * std::pow(y, i - 1) : 0.0) - 2 * a * std::pow(y, i + 1)) * std::exp(-a * y * y);
}

// Q(i, j): the unscaled overlap integral.
double Q(const PairOverlapTables& c, int i, int j) {
  // The product of the two Gaussians decays as exp(-p (x - P)^2) about P, so the quadrature is
  // centred there and its width is set by p, not by a or b alone.
  const double p = c.a + c.b, P = (c.a * c.A + c.b * c.B) / p;
  return integrate([&](double x) { return phi(x - c.A, i, c.a) * phi(x - c.B, j, c.b); }, P, 14 / std::sqrt(p));
}

// Integral of |(x - A)^i (x - B)^j| exp(...): the size against which the
// rounding of an entry is judged (entries may cancel to far below it).
double absQ(const PairOverlapTables& c, int i, int j) {
  // With A = B, entry (1, 0) of Q is zero by symmetry while this integral stays positive, so a
  // tolerance built on it still allows for the rounding of the cancelling halves.
  const double p = c.a + c.b, P = (c.a * c.A + c.b * c.B) / p;
  return integrate([&](double x) { return std::fabs(phi(x - c.A, i, c.a) * phi(x - c.B, j, c.b)); }, P,
                   14 / std::sqrt(p));
}

// Closed form of the (0, 0) overlap, used as the seed of the recursion and as the scale of
// tolerances. For the first pair p = 2 and X = 0.7, giving sqrt(pi / 2) exp(-0.455 * 0.49), about
// 1.003.
double Q00(const PairOverlapTables& c) {
  const double p = c.a + c.b, X = c.A - c.B;
  return std::sqrt(kPi / p) * std::exp(-c.a * c.b / p * X * X);
}

// Overlap stack with scale c = 1 (S(0, 0) = Q(0, 0)).
std::vector<double> overlap(const PairOverlapTables& c, int la, int lb, int nd) {
  // Three blocks are allocated whatever nd is, so that a test can look at blocks that should have
  // stayed untouched. The seed must be in S[0] before the call, because sxint builds the other
  // entries from it and they scale with it.
  std::vector<double> S(3 * kPairBlock, kSentinelOverlapTables);
  S[0] = Q00(c);
  qv::sxint(S.data(), la, lb, nd, c.a, c.b, c.A - c.B);
  return S;
}

TEST(Sxint, AgreesWithTheHermiteExpansion) {
  std::vector<double> E(qv::kHermTable);
  for (const PairOverlapTables& c : kPairsOverlapTables) {
    const double p = c.a + c.b, P = (c.a * c.A + c.b * c.B) / p;
    const int la = 9, lb = 8;
    // xxcoef takes the centres relative to P, whereas sxint below takes the separation A - B; both
    // describe the same pair.
    qv::xxcoef(E.data(), la, lb, c.A - P, c.B - P, p);
    std::vector<double> S(kPairBlock, kSentinelOverlapTables);
    S[0] = 1.0;
    qv::sxint(S.data(), la, lb, 0, c.a, c.b, c.A - c.B);
    for (int j = 0; j <= lb; ++j)
      for (int i = 0; i <= la; ++i) {
        // The t index runs fastest in E, so leaving it out of the offset selects t = 0; i steps by
        // a row and j by a block.
        const double e = E[i * qv::kHermRow + j * qv::kHermBlock];
        // The table was seeded with 1 instead of Q(0, 0), so the size of the integral is divided
        // by Q(0, 0) to bring the tolerance to the same scale.
        EXPECT_NEAR(S_at(S, 0, i, j), e, 1e-13 * absQ(c, i, j) / Q00(c)) << i << " " << j;
      }
  }
}

TEST(Sxint, AgreesWithQuadrature) {
  for (const PairOverlapTables& c : kPairsOverlapTables) {
    const std::vector<double> S = overlap(c, 4, 4, 0);
    for (int j = 0; j <= 4; ++j)
      for (int i = 0; i <= 4; ++i) EXPECT_NEAR(S_at(S, 0, i, j), Q(c, i, j), 1e-13 * absQ(c, i, j)) << i << " " << j;
  }
}

// s and p closed forms (X_PA = P - A, X_PB = P - B, h = 1/(2p)).
TEST(Sxint, SAndPClosedForms) {
  // Since X = A - B, P - A is -b X / p and P - B is a X / p. Here p = 2.5, xpa = -0.448 and xpb =
  // 0.252, so S(1, 0) = -1.12, S(0, 1) = 0.63 and S(1, 1) = (-0.112896 + 0.2) * 2.5 = 0.21776.
  const double a = 0.9, b = 1.6, X = 0.7, p = a + b, xpa = -b * X / p, xpb = a * X / p, s00 = 2.5;
  std::vector<double> S(kPairBlock, kSentinelOverlapTables);
  S[0] = s00;
  qv::sxint(S.data(), 1, 1, 0, a, b, X);
  EXPECT_EQ(S_at(S, 0, 0, 0), s00);
  EXPECT_NEAR(S_at(S, 0, 1, 0), xpa * s00, 1e-15);
  EXPECT_NEAR(S_at(S, 0, 0, 1), xpb * s00, 1e-15);
  EXPECT_NEAR(S_at(S, 0, 1, 1), (xpa * xpb + 1 / (2 * p)) * s00, 1e-15);
  // Exactly the entries i <= 1, j <= 1 are written.
  for (int k = 0; k < kPairBlock; ++k)
    if (k != 0 && k != 1 && k != kPairSide && k != kPairSide + 1) {
      ASSERT_EQ(S[k], kSentinelOverlapTables) << k;
    }
}

// With la = lb = nd = 0 the seed is already the whole result, so the call must neither rescale it
// nor touch the derivative blocks.
TEST(Sxint, DegreeZeroLeavesTheTableAlone) {
  std::vector<double> S(3 * kPairBlock, kSentinelOverlapTables);
  S[0] = 0.75;
  qv::sxint(S.data(), 0, 0, 0, 1.0, 2.0, 0.3);
  EXPECT_EQ(S[0], 0.75);
  for (int k = 1; k < 3 * kPairBlock; ++k) ASSERT_EQ(S[k], kSentinelOverlapTables) << k;
}

// Derivative blocks: five-point central differences of Q(i, j) in A.
TEST(Sxint, DerivativeBlocksMatchFiniteDifferences) {
  const int la = 3, lb = 3, nd = 2;
  // The step balances two errors: truncation falls as d^4, but rounding grows as 1/d in the first
  // difference and 1/d^2 in the second. That is why the second derivative gets the looser bound,
  // 1e-6 against 1e-9.
  const double d = 1e-3;
  for (const PairOverlapTables& c : kPairsOverlapTables) {
    const std::vector<double> S = overlap(c, la, lb, nd);
    std::vector<std::vector<double>> shifted;
    // Tables for A shifted by -2d to 2d, stored at index s + 2. Each is reseeded with Q(0, 0) of
    // the shifted pair; keeping the unshifted seed would lose the part of the derivative that
    // comes from the exponential prefactor.
    for (int s = -2; s <= 2; ++s) shifted.push_back(overlap({c.a, c.b, c.A + s * d, c.B}, la + 2, lb, 0));
    for (int j = 0; j <= lb; ++j) {
      // Block 1 is filled one row beyond la when nd = 2, as the second derivative needs it, so i
      // runs to la + 1 here. Block 2 ends at la, hence the condition further down.
      for (int i = 0; i <= la + 1; ++i) {
        auto f = [&](int s) { return S_at(shifted[s + 2], 0, i, j); };
        const double d1 = (f(-2) - 8 * f(-1) + 8 * f(1) - f(2)) / (12 * d);
        EXPECT_NEAR(S_at(S, 1, i, j), d1, 1e-9 * Q00(c)) << i << " " << j;
        if (i <= la) {
          const double d2 = (-f(-2) + 16 * f(-1) - 30 * f(0) + 16 * f(1) - f(2)) / (12 * d * d);
          EXPECT_NEAR(S_at(S, 2, i, j), d2, 1e-6 * Q00(c)) << i << " " << j;
        }
      }
    }
  }
}

TEST(Sxint, DerivativeEdgeRows) {
  const PairOverlapTables c = kPairsOverlapTables[0];
  const std::vector<double> S1 = overlap(c, 0, 4, 1);
  // Differentiating (x - A)^i exp(-a (x - A)^2) in A gives 2a S(i + 1, j) - i S(i - 1, j). At i =
  // 0 the second term drops out, so the row is a single product and can be compared exactly.
  for (int j = 0; j <= 4; ++j) EXPECT_EQ(S_at(S1, 1, 0, j), 2 * c.a * S_at(S1, 0, 1, j));
  // Applying the same rule twice at i = 0 gives 4a^2 S(2, j) - 2a S(0, j); with a = 1.3 the
  // factors are 6.76 and 2.6.
  const std::vector<double> S2 = overlap(c, 0, 4, 2);
  for (int j = 0; j <= 4; ++j)
    EXPECT_NEAR(S_at(S2, 2, 0, j), 4 * c.a * c.a * S_at(S2, 0, 2, j) - 2 * c.a * S_at(S2, 0, 0, j), 1e-15);
  // Block 1 stops at i = la + nd - 1, block 2 at la + nd - 2.
  EXPECT_EQ(S_at(S2, 1, 2, 0), kSentinelOverlapTables);
  // Here la = 0 and nd = 2, so block 1 must reach i = 1 but not 2, and block 2 holds just i = 0.
  EXPECT_NE(S_at(S2, 1, 1, 0), kSentinelOverlapTables);
  EXPECT_EQ(S_at(S2, 2, 1, 0), kSentinelOverlapTables);
}

TEST(Sxint, CoincidentCentres) {
  const double a = 0.7, b = 1.1, p = a + b;
  std::vector<double> S(kPairBlock, kSentinelOverlapTables);
  S[0] = 1.0;
  qv::sxint(S.data(), 10, 0, 0, a, b, 0.0);
  double dfact = 1.0;  // (2k - 1)!!
  for (int k = 0; 2 * k <= 10; ++k) {
    // The running product is 1, 1, 3, 15, 105, 945 for k = 0 to 5. With 2p = 3.6, k = 2 gives S(4,
    // 0) = 3 / 12.96, about 0.2315.
    if (k > 0) dfact *= 2 * k - 1;
    EXPECT_NEAR(S_at(S, 0, 2 * k, 0), dfact / std::pow(2 * p, k), 1e-14 * dfact / std::pow(2 * p, k));
    if (2 * k + 1 <= 10) {
      // With X = 0 the product centre lies on A, so an odd power links back to nothing but other
      // odd powers and the result is an exact zero, with no tolerance.
      EXPECT_EQ(S_at(S, 0, 2 * k + 1, 0), 0.0);
    }
  }
}

TEST(Sxint, SwappingTheCentresTransposes) {
  for (const PairOverlapTables& c : kPairsOverlapTables) {
    const std::vector<double> S = overlap(c, 6, 6, 0);
    // Exchanging both exponents and centres leaves the integrand the same with i and j exchanged.
    // It also flips the sign of A - B, so a sign slip in either shift of the recursion would show
    // up.
    const std::vector<double> T = overlap({c.b, c.a, c.B, c.A}, 6, 6, 0);
    for (int j = 0; j <= 6; ++j)
      for (int i = 0; i <= 6; ++i) EXPECT_NEAR(S_at(T, 0, j, i), S_at(S, 0, i, j), 1e-14 * absQ(c, i, j));
  }
}

// Kinetic tables against quadrature of 1/2 (x - A)^o phi_i' phi_j'.
TEST(Txint, AgreesWithQuadrature) {
  const int la = 3, lb = 3;
  for (const PairOverlapTables& c : kPairsOverlapTables) {
    for (int o = 0; o <= 1; ++o) {
      // Each derivative raises a power by one and the factor (x - A)^o raises the first by o, so
      // the overlap table has to reach la + 1 + o and lb + 1 before txint reads it.
      const std::vector<double> S = overlap(c, la + 1 + o, lb + 1, 0);
      std::vector<double> T(kPairBlock, kSentinelOverlapTables);
      qv::txint(T.data(), S.data(), o, la, lb, 0, c.a, c.b);
      const double p = c.a + c.b, P = (c.a * c.A + c.b * c.B) / p;
      for (int j = 0; j <= lb; ++j)
        for (int i = 0; i <= la; ++i) {
          const double q = integrate(
              [&](double x) { return 0.5 * std::pow(x - c.A, o) * dphi(x - c.A, i, c.a) * dphi(x - c.B, j, c.b); }, P,
              14 / std::sqrt(p));
          EXPECT_NEAR(S_at(T, 0, i, j), q, 1e-12 * Q00(c) * (1 + c.a * c.b)) << i << " " << j << " o " << o;
        }
      // These are entries (la + 1, 0) and (0, lb + 1), the first ones past the requested range in
      // each direction.
      EXPECT_EQ(T[la + 1], kSentinelOverlapTables);
      EXPECT_EQ(T[kPairSide * (lb + 1)], kSentinelOverlapTables);
    }
  }
}

// s-s kinetic integral in one direction: (mu - 2 mu^2 X^2) Q(0, 0).
TEST(Txint, SFunctionClosedForm) {
  for (const PairOverlapTables& c : kPairsOverlapTables) {
    const double p = c.a + c.b, mu = c.a * c.b / p, X = c.A - c.B;
    const std::vector<double> S = overlap(c, 1, 1, 0);
    std::vector<double> T(kPairBlock, kSentinelOverlapTables);
    qv::txint(T.data(), S.data(), 0, 0, 0, 0, c.a, c.b);
    // The derivative of exp(-a y^2) is -2a y exp(-a y^2), so half the product of two such
    // derivatives is 2ab times the (1, 1) overlap. The comparison is exact because no other term
    // enters.
    EXPECT_EQ(T[0], 2 * c.a * c.b * S_at(S, 0, 1, 1));
    EXPECT_NEAR(T[0], (mu - 2 * mu * mu * X * X) * Q00(c), 1e-14 * Q00(c));
  }
  // With equal centres the X^2 term vanishes and mu S(0, 0) remains; here mu = 0.6 * 1.4 / 2 =
  // 0.42.
  const PairOverlapTables same{0.6, 1.4, 0.3, 0.3};
  const std::vector<double> S = overlap(same, 1, 1, 0);
  std::vector<double> T(kPairBlock);
  qv::txint(T.data(), S.data(), 0, 0, 0, 0, same.a, same.b);
  EXPECT_NEAR(T[0], same.a * same.b / (same.a + same.b) * S[0], 1e-15);
}

TEST(Txint, DerivativeBlocksMatchFiniteDifferences) {
  const int la = 2, lb = 2, nd = 2;
  const double d = 1e-3;
  auto kinetic = [&](const PairOverlapTables& c, int l, int n) {
    // Each derivative in A raises i by one more, so the overlap reaches l + n + 1. It is built
    // with nd = 0, which leaves its derivative blocks at the sentinel: txint has to form its own
    // derivatives from block 0.
    const std::vector<double> S = overlap(c, l + n + 1, lb + 1, 0);
    std::vector<double> T(3 * kPairBlock, kSentinelOverlapTables);
    qv::txint(T.data(), S.data(), 0, l, lb, n, c.a, c.b);
    return T;
  };
  for (const PairOverlapTables& c : kPairsOverlapTables) {
    const std::vector<double> T = kinetic(c, la, nd);
    std::vector<std::vector<double>> shifted;
    for (int s = -2; s <= 2; ++s) shifted.push_back(kinetic({c.a, c.b, c.A + s * d, c.B}, la + 2, 0));
    for (int j = 0; j <= lb; ++j)
      for (int i = 0; i <= la; ++i) {
        auto f = [&](int s) { return S_at(shifted[s + 2], 0, i, j); };
        const double d1 = (f(-2) - 8 * f(-1) + 8 * f(1) - f(2)) / (12 * d);
        const double d2 = (-f(-2) + 16 * f(-1) - 30 * f(0) + 16 * f(1) - f(2)) / (12 * d * d);
        // Derivatives in A bring factors of a, and the kinetic integrand a factor a b, so the
        // allowed error grows with the exponents. For a = 12, b = 0.09 the scale is 145 * 2.08,
        // about 302 times Q(0, 0).
        const double scale = Q00(c) * (1 + c.a * c.a) * (1 + c.a * c.b);
        EXPECT_NEAR(S_at(T, 1, i, j), d1, 1e-9 * scale) << i << " " << j;
        EXPECT_NEAR(S_at(T, 2, i, j), d2, 1e-6 * scale) << i << " " << j;
      }
  }
}

TEST(S0xint, MomentsOfOneGaussian) {
  const double a = 0.8;
  // Entries 0 to 10 are requested, so index 11 is a guard. As with sxint, m[0] is the seed, here
  // the full integral of exp(-a x^2).
  std::vector<double> m(12, kSentinelOverlapTables);
  m[0] = std::sqrt(kPi / a);
  qv::s0xint(m.data(), 10, a);
  for (int k = 1; k <= 10; ++k) {
    const double q = integrate([&](double x) { return std::pow(x, k) * std::exp(-a * x * x); }, 0.0, 14 / std::sqrt(a));
    // The odd moments integrate to zero, so their tolerance comes from the integral of the
    // magnitude.
    const double size =
        integrate([&](double x) { return std::fabs(std::pow(x, k)) * std::exp(-a * x * x); }, 0.0, 14 / std::sqrt(a));
    EXPECT_NEAR(m[k], q, 1e-13 * size) << k;
    if (k % 2) {
      EXPECT_EQ(m[k], 0.0);
    }
  }
  EXPECT_EQ(m[11], kSentinelOverlapTables);
  // Both n = 0 and n = 1 set m[1] to zero and stop there. A caller asking for n = 0 therefore
  // still needs room for two entries.
  for (int n : {0, 1}) {
    std::vector<double> w(4, kSentinelOverlapTables);
    w[0] = 1.0;
    qv::s0xint(w.data(), n, a);
    EXPECT_EQ(w[1], 0.0);
    EXPECT_EQ(w[2], kSentinelOverlapTables);
  }
}

#ifndef NDEBUG
// Each call needs power 23: la + nd = 21 + 2, lb = 23, la + 1 + o = 21 + 1 + 1, and lb + 1 = 22 +
// 1. The checks are plain assertions, which vanish when NDEBUG is defined, so the test is compiled
// under the same condition.
TEST(SxintDeathTest, PowersPastTheTableAreCaught) {
  std::vector<double> S(3 * kPairBlock, 1.0);
  EXPECT_DEATH(qv::sxint(S.data(), 21, 0, 2, 1.0, 1.0, 0.1), "Assertion");
  EXPECT_DEATH(qv::sxint(S.data(), 0, 23, 0, 1.0, 1.0, 0.1), "Assertion");
  EXPECT_DEATH(qv::txint(S.data(), S.data() + kPairBlock, 1, 21, 0, 0, 1.0, 1.0), "Assertion");
  EXPECT_DEATH(qv::txint(S.data(), S.data() + kPairBlock, 0, 0, 22, 0, 1.0, 1.0), "Assertion");
}
#endif

}  // namespace
