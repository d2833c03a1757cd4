// Boys function. References: values to 30+ digits from two independent
// series in decimal arithmetic (gen/boys_reference.inc, made by
// python3 tools/gen/generate.py), five published-style values typed in
// here, the closed form F_0(T) = sqrt(pi/T) erf(sqrt T)/2, F_n(0) = 1/(2n+1),
// and the series Fsum (itself checked against the stored values) on a dense
// scan of T for every order.
//
// Tolerances of Fint are relative and set by the degree-12 fit of the top
// order m of the call: the downward recursion carries that error unchanged
// to every lower order when T is large. Measured worst cases over a scan
// with step 0.0137: 4e-15 (m <= 4), 3e-14 (8), 3e-13 (12), 7e-12 (20),
// 2.4e-11 (24), 4.2e-10 (36), 9.0e-10 (40, at T = 52.84, near the end of
// the interval [48.4, 52.9]); each bound below is about twice that.
#include "integrals/auxiliary/boys.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "integrals/auxiliary/gen/boys_reference.inc"

namespace {

using boys_reference::kOrders;
using boys_reference::kPoints;
using boys_reference::kTable;

constexpr double kSentinelBoys = 12345.678;

// Largest relative error of Fint with top order m.
double fint_tolerance(int m) {
  struct Bound {
    int m;
    double tol;
  };
  constexpr Bound kBounds[] = {{4, 1e-14},  {8, 6e-14},    {12, 6e-13}, {16, 4e-12}, {20, 1.5e-11},
                               {24, 5e-11}, {30, 2.5e-10}, {36, 9e-10}, {40, 1.8e-9}};
  for (const Bound& b : kBounds)
    if (m <= b.m) return b.tol;
  return 0.0;
}

constexpr double kFsumTolerance = 5e-15;  // measured 2.9e-15 at the stored points

double rel(double x, double ref) { return std::fabs(x - ref) / std::fabs(ref); }

// F_n(T) from Fint with c = 1, e = 1: F[n] / (-2)^n.
std::vector<double> fint_unscaled(int m, double T) {
  std::vector<double> F(kOrders, kSentinelBoys);
  qv::Fint(F.data(), m, T, 1.0, 1.0);
  for (int n = 0; n <= m; ++n) F[n] /= std::ldexp(n % 2 ? -1.0 : 1.0, n);
  return F;
}

TEST(Boys, FsumMatchesStoredValuesForAllOrders) {
  for (int p = 0; p < kPoints; ++p) {
    const double T = kTable[p][0];
    double F[kOrders];
    qv::Fsum(F, kOrders - 1, T);
    for (int n = 0; n < kOrders; ++n)
      EXPECT_LE(rel(F[n], kTable[p][1 + n]), kFsumTolerance) << "T = " << T << ", n = " << n;
  }
}

TEST(Boys, FintMatchesStoredValuesForEveryTopOrder) {
  for (int p = 0; p < kPoints; ++p) {
    const double T = kTable[p][0];
    for (int m = 0; m < kOrders; ++m) {
      const std::vector<double> F = fint_unscaled(m, T);
      for (int n = 0; n <= m; ++n)
        ASSERT_LE(rel(F[n], kTable[p][1 + n]), fint_tolerance(m)) << "T = " << T << ", m = " << m << ", n = " << n;
    }
  }
}

TEST(Boys, TypedInValues) {
  // Each row: order, T, F_n(T) (17 digits).
  struct Case {
    int n;
    double T, F;
  };
  const Case cases[] = {
      {0, 1.0, 0.74682413281242703},     {0, 10.0, 0.28024739050664274},      {2, 0.5, 0.14075053682591272},
      {8, 16.86, 2.5935495968575103e-7}, {40, 57.34, 3.8646680574557668e-25},
  };
  for (const Case& c : cases) {
    double S[kOrders];
    qv::Fsum(S, c.n, c.T);
    // The last two typed values differ from 250-digit sums in the 16th digit.
    EXPECT_LE(rel(S[c.n], c.F), 5e-15) << "n = " << c.n << ", T = " << c.T;
    EXPECT_LE(rel(fint_unscaled(c.n, c.T)[c.n], c.F), fint_tolerance(c.n)) << "n = " << c.n << ", T = " << c.T;
  }
}

TEST(Boys, ZerothOrderMatchesErrorFunctionOnAScan) {
  for (double T = 1e-3; T < 140.0; T *= 1.013) {
    const double exact = 0.5 * std::sqrt(std::numbers::pi / T) * std::erf(std::sqrt(T));
    double S[1];
    qv::Fsum(S, 0, T);
    EXPECT_LE(rel(S[0], exact), 4e-15) << "T = " << T;
    EXPECT_LE(rel(fint_unscaled(0, T)[0], exact), fint_tolerance(0)) << "T = " << T;
  }
}

TEST(Boys, FintMatchesFsumOnADenseScanOfEveryOrder) {
  for (double T = 0.0; T < 130.0; T += 0.0437) {
    double S[kOrders];
    qv::Fsum(S, kOrders - 1, T);
    for (int m = 0; m < kOrders; ++m) {
      const std::vector<double> F = fint_unscaled(m, T);
      for (int n = 0; n <= m; ++n)
        ASSERT_LE(rel(F[n], S[n]), fint_tolerance(m) + kFsumTolerance) << "T = " << T << ", m = " << m << ", n = " << n;
    }
  }
}

TEST(Boys, ScalingAndCoincidentCentres) {
  // G_n = e sqrt(c) (-2c)^n F_n(b c): T = b c = 7.3 with c = 2.5.
  const double c = 2.5, e = 0.7, b = 7.3 / c;
  int row = 0;
  while (kTable[row][0] != 7.3) ++row;
  double F[kOrders];
  qv::Fint(F, 40, b, c, e);
  for (int n = 0; n < kOrders; ++n) {
    const double expected = e * std::sqrt(c) * std::pow(-2.0 * c, n) * kTable[row][1 + n];
    EXPECT_LE(rel(F[n], expected), fint_tolerance(40) + 1e-14) << "n = " << n;
  }
  // b = 0: F_n(0) = 1/(2n + 1), from interval 0.
  qv::Fint(F, 40, 0.0, c, e);
  for (int n = 0; n < kOrders; ++n)
    EXPECT_LE(rel(F[n], e * std::sqrt(c) * std::pow(-2.0 * c, n) / (2 * n + 1)), 1e-14) << "n = " << n;
}

TEST(Boys, WritesOnlyTheRequestedOrders) {
  for (const double T : {0.3, 50.0, 200.0}) {
    for (const int m : {0, 7, 40}) {
      std::vector<double> F(kOrders + 2, kSentinelBoys);
      qv::Fint(F.data(), m, T, 1.0, 1.0);
      for (int n = m + 1; n < kOrders + 2; ++n) EXPECT_EQ(F[n], kSentinelBoys) << "T = " << T << ", m = " << m;
    }
  }
}

TEST(Boys, BranchEnds) {
  double F[kOrders];
  // T = 2m + 36 exactly takes the asymptotic form: m = 0, T = 36 gives sqrt(pi)/12.
  qv::Fint(F, 0, 36.0, 1.0, 1.0);
  EXPECT_EQ(F[0], std::sqrt((std::numbers::pi / 4) / 36.0));
  EXPECT_LE(rel(F[0], std::sqrt(std::numbers::pi) / 12), 2e-16);
  // m = 40: the table covers T < 116 (inside its range 122.5); 116 and 122 are asymptotic.
  for (const double T : {115.999, 116.0, 122.0}) {
    const std::vector<double> G = fint_unscaled(40, T);
    double S[kOrders];
    qv::Fsum(S, 40, T);
    for (int n = 0; n < kOrders; ++n) EXPECT_LE(rel(G[n], S[n]), fint_tolerance(40)) << "T = " << T;
  }
  // The asymptotic branch: F_0 = sqrt(pi/T)/2, F_(i+1) = F_i (i + 1/2)/T.
  qv::Fint(F, 40, 116.0, 1.0, 1.0);
  double a = std::sqrt((std::numbers::pi / 4) / 116.0);
  for (int i = 0; i < 40; ++i) a = a * (i + 0.5) * (1.0 / 116.0);
  EXPECT_EQ(F[40], std::ldexp(a, 40));  // scaled by (-2)^40, exact
}

TEST(Boys, FsumSwitchesToTheAsymptoticFormAt200) {
  double F[kOrders];
  qv::Fsum(F, 40, 200.0);
  double a = std::sqrt((std::numbers::pi / 4) / 200.0);
  EXPECT_EQ(F[0], a);
  for (int i = 0; i < 40; ++i) a = a * (i + 0.5) / 200.0;
  EXPECT_EQ(F[40], a);
  // 199.9 by the series: still within the series tolerance of the stored values.
  int row = 0;
  while (kTable[row][0] != 199.9) ++row;
  qv::Fsum(F, 40, 199.9);
  for (int n = 0; n < kOrders; ++n) EXPECT_LE(rel(F[n], kTable[row][1 + n]), kFsumTolerance);
}

TEST(Boys, TableOfFintIsThatOfFtab) {
  constexpr int kN = qv::kBoysIntervals, kD = qv::kBoysDegree, kC = kD + 1;
  std::vector<double> xo(kN), C(kN * qv::kBoysOrders * kC);
  std::vector<int32_t> isqrt(kN * kN);
  qv::Ftab(xo.data(), C.data(), isqrt.data(), kN, kD, qv::kBoysScale);
  // Midpoints (k^2 + (k+1)^2)/20 and the truncated square roots.
  EXPECT_DOUBLE_EQ(xo[0], 0.05);
  EXPECT_DOUBLE_EQ(xo[1], 0.25);
  EXPECT_DOUBLE_EQ(xo[2], 0.65);
  EXPECT_DOUBLE_EQ(xo[3], 1.25);
  EXPECT_DOUBLE_EQ(xo[34], 0.1 * (34 * 34 + 35 * 35) / 2);
  for (int i = 0; i < kN * kN; ++i) ASSERT_EQ(isqrt[i], static_cast<int>(std::floor(std::sqrt(i + 0.5))));
  // Fint with m = 0, c = e = 1 is the bare polynomial of the interval
  // isqrt[trunc(10 T)]: T = 0.39 in interval 1, T = 0.4 in interval 2,
  // T = 115.9 in interval 34.
  struct Case {
    double T;
    int k;
  };
  for (const Case& c : {Case{0.39, 1}, Case{0.4, 2}, Case{3.0, 5}, Case{115.9, 34}}) {
    for (const int m : {0, 13, 40}) {
      if (2 * m + 36 <= c.T) continue;
      const double* p = C.data() + c.k * qv::kBoysOrders * kC + m * kC;
      const double d = c.T - xo[c.k];
      double f = p[kD];
      for (int i = kD - 1; i >= 0; --i) f = f * d + p[i];
      double F[kOrders];
      qv::Fint(F, m, c.T, 1.0, 1.0);
      double s = 1.0;
      for (int n = 1; n <= m; ++n) s = s * -2.0;
      EXPECT_EQ(std::bit_cast<uint64_t>(F[m]), std::bit_cast<uint64_t>(s * f)) << "T = " << c.T << ", m = " << m;
    }
  }
  // A second build is identical: the table depends on nothing but its arguments.
  std::vector<double> xo2(kN), C2(C.size());
  std::vector<int32_t> isqrt2(kN * kN);
  qv::Ftab(xo2.data(), C2.data(), isqrt2.data(), kN, kD, qv::kBoysScale);
  EXPECT_EQ(C, C2);
}

TEST(Boys, LanesGiveFintsBits) {
  // Arguments on both branches side by side, lane counts not a multiple of
  // four, every order a class kernel meets and the highest.
  std::vector<double> b, c, e;
  for (int i = 0; i < 23; ++i) {
    b.push_back(i % 3 == 0 ? 0.0 : 0.37 * i * i);
    c.push_back(0.2 + 0.45 * (i % 5));
    e.push_back(i % 2 == 0 ? 1.7 : -0.3);
  }
  for (const int m : {0, 1, 4, 8, 13, 40})
    for (const int n : {1, 3, 4, 7, 23}) {
      const int64_t ld = m + 2;
      std::vector<double> F(n * ld, kSentinelBoys);
      qv::Fint_lanes(F.data(), ld, m, b.data(), c.data(), e.data(), n);
      for (int i = 0; i < n; ++i) {
        double G[kOrders];
        qv::Fint(G, m, b[i], c[i], e[i]);
        for (int k = 0; k <= m; ++k)
          ASSERT_EQ(std::bit_cast<uint64_t>(F[i * ld + k]), std::bit_cast<uint64_t>(G[k]))
              << "m = " << m << ", n = " << n << ", lane " << i << ", order " << k;
        ASSERT_EQ(F[i * ld + m + 1], kSentinelBoys);
      }
    }
}

TEST(Boys, RepeatedCallsAreIdentical) {
  double F1[kOrders], F2[kOrders];
  for (const double T : {0.0, 2.2, 47.0, 130.0}) {
    qv::Fint(F1, 40, T, 1.3, 0.9);
    qv::Fint(F2, 40, T, 1.3, 0.9);
    for (int n = 0; n < kOrders; ++n) EXPECT_EQ(std::bit_cast<uint64_t>(F1[n]), std::bit_cast<uint64_t>(F2[n]));
  }
}

TEST(Boys, FtabWithOtherParameters) {
  // 50 intervals of scale 0.05 (0 <= T <= 125), degree 14: narrower
  // intervals and a higher degree than the fixed table, checked at points
  // between the nodes.
  constexpr int kN = 50, kD = 14, kC = kD + 1;
  const double dx = 0.05;
  std::vector<double> xo(kN), C(kN * qv::kBoysOrders * kC);
  std::vector<int32_t> isqrt(kN * kN);
  qv::Ftab(xo.data(), C.data(), isqrt.data(), kN, kD, dx);
  for (double T = 0.01; T < kN * kN * dx; T += 0.731) {
    const int k = isqrt[static_cast<int>(T / dx)];
    ASSERT_LE(dx * k * k, T);
    ASSERT_GE(dx * (k + 1) * (k + 1), T);
    double S[kOrders];
    qv::Fsum(S, 40, T);
    for (const int n : {0, 10, 40}) {
      const double* p = C.data() + k * qv::kBoysOrders * kC + n * kC;
      double f = p[kD];
      for (int i = kD - 1; i >= 0; --i) f = f * (T - xo[k]) + p[i];
      EXPECT_LE(rel(f, S[n]), 1e-13) << "T = " << T << ", n = " << n;
    }
  }
}

#ifndef NDEBUG
TEST(BoysDeathTest, OrderBeyondTheTableIsCaught) {
  double F[kOrders + 1];
  EXPECT_DEATH(qv::Fint(F, 41, 1.0, 1.0, 1.0), "Assertion");
  EXPECT_DEATH(qv::Fint(F, -1, 1.0, 1.0, 1.0), "Assertion");
  EXPECT_DEATH(qv::Fint(F, 4, -1.0, 1.0, 1.0), "Assertion");
}
#endif

}  // namespace
