// DIIS coefficients and restricted steps. References: the bordered system
// [B 1; 1^T 0] (c, -lambda) = (0, 1) solved directly by Gaussian elimination;
// shifts in closed form (one eigenvalue, or equal eigenvalues: mu = |g|/r - e);
// the step-length condition sum g_i^2 / (e_i + mu)^2 = r^2; the predicted
// change g.s + s^T H s / 2 summed directly; hand-made degenerate cases.
#include "numlib/numerics/diis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "support/test_numbers.hpp"

namespace {

using dvec = std::vector<double>;

class Diis : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, 1 << 20, 0); }
};

using qv_test::tri;

// Packed overlaps B(i, j) = r_i . r_j of n vectors of length len.
dvec overlaps(const std::vector<dvec>& r) {
  const int n = static_cast<int>(r.size());
  dvec B(tri(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0.0;
      for (size_t k = 0; k < r[i].size(); ++k) s += r[i][k] * r[j][k];
      B[tri(i) + j] = s;
    }
  return B;
}

// c from the bordered system, Gaussian elimination with partial pivoting.
dvec bordered_solve(const dvec& B, int n) {
  const int m = n + 1;
  std::vector<dvec> M(m, dvec(m + 1, 0.0));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) M[i][j] = B[i >= j ? tri(i) + j : tri(j) + i];
    M[i][n] = M[n][i] = 1.0;
  }
  M[n][m] = 1.0;
  for (int col = 0; col < m; ++col) {
    int p = col;
    for (int r = col + 1; r < m; ++r)
      if (std::fabs(M[r][col]) > std::fabs(M[p][col])) p = r;
    std::swap(M[p], M[col]);
    for (int r = col + 1; r < m; ++r) {
      const double f = M[r][col] / M[col][col];
      for (int k = col; k <= m; ++k) M[r][k] -= f * M[col][k];
    }
  }
  dvec x(m);
  for (int r = m - 1; r >= 0; --r) {
    double s = M[r][m];
    for (int k = r + 1; k < m; ++k) s -= M[r][k] * x[k];
    x[r] = s / M[r][r];
  }
  x.pop_back();
  return x;
}

TEST_F(Diis, CoefficientsSolveTheBorderedSystem) {
  std::mt19937 gen(3);
  std::normal_distribution<double> nd;
  for (int n : {1, 2, 4, 7}) {
    for (double size : {1.0, 1e-6}) {  // shrinking errors, as in a converging iteration
      std::vector<dvec> r(n, dvec(12));
      for (int i = 0; i < n; ++i)
        for (auto& x : r[i]) x = size * std::pow(0.5, i) * nd(gen);
      const dvec B = overlaps(r), B0 = B;
      dvec c(n + 1, -9.0);
      qv::diiseq(B.data(), c.data(), n);
      const dvec want = bordered_solve(B, n);
      double sum = 0.0;
      for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(c[i], want[i], 1e-11 * (1.0 + std::fabs(want[i]))) << "n = " << n << " i = " << i;
        sum += c[i];
      }
      EXPECT_NEAR(sum, 1.0, 1e-13);
      EXPECT_EQ(c[n], -9.0);
      EXPECT_EQ(B, B0);
    }
  }
}

TEST_F(Diis, DegenerateOverlaps) {
  const struct {
    std::string what;
    int n;
    dvec B, c;
  } cases[] = {
      {"n = 1", 1, {0.3}, {1.0}},
      {"n = 1, zero error", 1, {0.0}, {1.0}},
      {"two identical error vectors", 2, {2.0, 2.0, 2.0}, {0.5, 0.5}},
      {"B = 0", 3, {0, 0, 0, 0, 0, 0}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
      // r0 = (1, 0), r1 = (0, 1), r2 = r0: |sum c r|^2 = (c0 + c2)^2 + c1^2 is
      // least at c0 + c2 = c1 = 1/2; the pseudo-inverse splits the pair evenly.
      {"one repeated vector", 3, {1, 0, 1, 1, 0, 1}, {0.25, 0.5, 0.25}},
  };
  for (const auto& t : cases) {
    dvec c(t.n);
    qv::diiseq(t.B.data(), c.data(), t.n);
    for (int i = 0; i < t.n; ++i) EXPECT_NEAR(c[i], t.c[i], 1e-14) << t.what;
  }
}

TEST(DiisPrint, NewestFirstAroundTheCircle) {
  const double c[4] = {0.1, -0.25, 1.5, 0.125};
  const struct {
    int k;
    const char* want;
  } cases[] = {
      {1, " diis:  -0.25000   0.10000   0.12500   1.50000\n"},
      {3, " diis:   0.12500   1.50000  -0.25000   0.10000\n"},
      {0, " diis:   0.10000   0.12500   1.50000  -0.25000\n"},
  };
  for (const auto& t : cases) {
    testing::internal::CaptureStdout();
    qv::diispr(c, t.k, 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), t.want) << t.k;
  }
}

// ---------------------------------------------------------------------------
// rstep

double length2(const dvec& s) {
  double x = 0.0;
  for (double v : s) x += v * v;
  return x;
}

// g.s + s^T H s / 2 with H = diag(e).
double model_change(const dvec& g, const dvec& e, const dvec& s) {
  double x = 0.0;
  for (size_t i = 0; i < s.size(); ++i) x += g[i] * s[i] + 0.5 * e[i] * s[i] * s[i];
  return x;
}

TEST(Rstep, ShortNewtonStepIsTakenWhole) {
  const dvec g = {0.1, -0.2, 0.05}, e = {1.0, 2.0, 4.0};
  dvec s(3);
  double mu = -1.0, dE = 0.0;
  qv::rstep(s.data(), g.data(), e.data(), &mu, &dE, 3, 1.0);
  EXPECT_EQ(mu, 0.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s[i], -g[i] / e[i]);
  double gs = 0.0;
  for (int i = 0; i < 3; ++i) gs += g[i] * s[i];
  EXPECT_NEAR(dE, gs / 2, 1e-17);
}

// Closed-form shifts: one eigenvalue, or all equal: |g| / (e + mu) = r.
TEST(Rstep, ShiftInClosedForm) {
  const struct {
    dvec g, e;
    double r, mu;
  } cases[] = {
      {{10.0}, {2.0}, 1.0, 8.0},
      {{3.0, 4.0}, {1.0, 1.0}, 0.5, 9.0},
      {{3.0, -4.0}, {-2.0, -2.0}, 0.25, 22.0},
      {{0.0, 1e-3}, {1.0, 1.0}, 1e-6, 999.0},
  };
  for (const auto& t : cases) {
    const int n = static_cast<int>(t.g.size());
    dvec s(n);
    double mu = 0.0, dE = 0.0;
    qv::rstep(s.data(), t.g.data(), t.e.data(), &mu, &dE, n, t.r);
    EXPECT_NEAR(mu, t.mu, 1e-11 * t.mu);
    EXPECT_NEAR(std::sqrt(length2(s)), t.r, 1e-11 * t.r);
    EXPECT_NEAR(dE, model_change(t.g, t.e, s), 1e-12 * std::fabs(dE));
  }
}

// Random problems, also indefinite: the returned step lies on the radius
// (sum g^2 / (e + mu)^2 = r^2), e + mu > 0 everywhere, s = -g / (e + mu).
TEST(Rstep, StepLengthConditionOnRandomProblems) {
  std::mt19937 gen(8);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int trial = 0; trial < 50; ++trial) {
    const int n = 1 + trial % 9;
    dvec g(n), e(n), s(n);
    for (int i = 0; i < n; ++i) {
      g[i] = u(gen);
      e[i] = trial % 2 ? u(gen) : 0.05 + std::fabs(u(gen));
    }
    const double r = 0.05 + 0.2 * std::fabs(u(gen));
    double mu = 0.0, dE = 0.0;
    qv::rstep(s.data(), g.data(), e.data(), &mu, &dE, n, r);
    double len2 = 0.0;
    for (int i = 0; i < n; ++i) {
      EXPECT_GT(e[i] + mu, 0.0);
      EXPECT_DOUBLE_EQ(s[i], -g[i] / (e[i] + mu));
      len2 += g[i] * g[i] / ((e[i] + mu) * (e[i] + mu));
    }
    double emin = e[0];
    for (double x : e) emin = std::min(emin, x);
    if (emin > 0.0 && mu == 0.0) {
      EXPECT_LE(len2, r * r);  // Newton step inside the radius
    } else {
      EXPECT_NEAR(std::sqrt(len2), r, 1e-10 * r) << trial;
    }
    EXPECT_NEAR(dE, model_change(g, e, s), 1e-12 * (1.0 + std::fabs(dE)));
    EXPECT_LT(dE, 0.0);
  }
}

// Lower shifts: just above -lambda_min for a negative lowest eigenvalue, 1e-12
// for a zero one (never 0); zero gradient along that eigenvector keeps the
// step short, so the lower shift itself is returned.
TEST(Rstep, LowerShiftRules) {
  const struct {
    dvec g, e;
    double mu;
  } cases[] = {
      {{0.0, 0.1}, {-0.5, 1.0}, 0.5000000000005},
      {{0.0, 0.1}, {0.0, 1.0}, 1e-12},
      {{0.0, 0.0}, {-2.0, -2.0}, 2.000000000002},  // zero gradient: zero step
  };
  for (const auto& t : cases) {
    dvec s(2, 7.0);
    double mu = 0.0, dE = 1.0;
    qv::rstep(s.data(), t.g.data(), t.e.data(), &mu, &dE, 2, 1.0);
    EXPECT_DOUBLE_EQ(mu, t.mu);
    for (int i = 0; i < 2; ++i) {
      EXPECT_GT(t.e[i] + mu, 0.0);
      EXPECT_EQ(s[i], -t.g[i] / (t.e[i] + mu));
    }
  }
  // Null shift and change pointers are allowed.
  const dvec g = {1.0}, e = {1.0};
  dvec s(1);
  qv::rstep(s.data(), g.data(), e.data(), nullptr, nullptr, 1, 0.5);
  EXPECT_NEAR(s[0], -0.5, 1e-12);
}

// A radius <= 0 (or NaN) admits only the zero step; a curvature and gradient
// a denormal apart end the bisection once the interval cannot be halved.
TEST(Rstep, DegenerateRadiusAndDenormalInterval) {
  const dvec g = {1.0, 2.0}, e = {1.0, 3.0};
  for (double r : {0.0, -1.0, std::nan("")}) {
    dvec s(2, 5.0);
    double mu = 0.0, dE = 1.0;
    qv::rstep(s.data(), g.data(), e.data(), &mu, &dE, 2, r);
    EXPECT_EQ(s, dvec({0.0, 0.0})) << r;
    EXPECT_EQ(mu, HUGE_VAL);
    EXPECT_EQ(dE, 0.0);
  }
  // A denormal curvature e = 1e-315: s(0) = g/e is too long by 2.5e-9, the
  // shift that fits (2.5e-324) lies below the least denormal 4.9e-324, and
  // the relative width test never holds on [0, 4.9e-324].
  const dvec gd = {1e-161}, ed = {1e-315};
  const double rd = gd[0] / ed[0] * (1.0 - 2.5e-9);
  dvec s(1);
  double mu = -1.0;
  qv::rstep(s.data(), gd.data(), ed.data(), &mu, nullptr, 1, rd);
  EXPECT_NEAR(std::fabs(s[0]), rd, 1e-8 * rd);
  EXPECT_GE(mu, 0.0);
  EXPECT_LE(mu, 5e-324);
}

// ---------------------------------------------------------------------------
// rmstep

// Largest Euclidean norm of the complete m-pieces (m <= 1: largest |x|).
double piece_max(const dvec& x, int m) {
  double best = 0.0;
  if (m <= 1) {
    for (double v : x) best = std::max(best, std::fabs(v));
    return best;
  }
  for (size_t k = 0; k + m <= x.size(); k += m) {
    double s = 0.0;
    for (int i = 0; i < m; ++i) s += x[k + i] * x[k + i];
    best = std::max(best, std::sqrt(s));
  }
  return best;
}

// m = 3 and T null: the largest three-component piece ends on the radius
// while the other pieces stay shorter.
TEST(Rmstep, LargestAtomDisplacementOnTheRadius) {
  const dvec g = {0.3, -0.4, 0.0, 0.01, 0.02, 0.0, 0.1, 0.0, 0.0}, e = {1, 1, 1, 2, 2, 2, 0.5, 0.5, 0.5};
  dvec x(9), s(9);
  double mu = -1.0;
  qv::rmstep(x.data(), s.data(), g.data(), e.data(), nullptr, &mu, 0.1, 9, 9, 3);
  EXPECT_EQ(x, s);
  EXPECT_NEAR(piece_max(x, 3), 0.1, 1e-11);
  // The first piece is the longest: |g| / (1 + mu) = 0.5 / (1 + mu) = 0.1.
  EXPECT_NEAR(mu, 4.0, 1e-10);
  EXPECT_LT(std::hypot(x[3], x[4]), 0.1);
  EXPECT_LT(std::fabs(x[6]), 0.1);
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(s[i], -g[i] / (e[i] + mu));
}

// x = T s in working coordinates: T a rotation (lengths kept) and T = 10 I
// (lengths enlarged tenfold, beyond the initial upper shift n max|g| / r).
TEST(Rmstep, TransformedStepMeasuredInWorkingCoordinates) {
  const double c = std::cos(0.3), sn = std::sin(0.3);
  const struct {
    std::string what;
    dvec T;
    int m;
    double r;
  } cases[] = {
      {"rotation, largest component", {c, sn, -sn, c}, 1, 0.2},
      {"rotation, whole vector", {c, sn, -sn, c}, 2, 0.2},
      {"tenfold", {10, 0, 0, 10}, 1, 0.5},
  };
  const dvec g = {1.0, -0.5}, e = {2.0, 1.0};
  for (const auto& t : cases) {
    dvec x(2), s(2);
    double mu = -1.0;
    qv::rmstep(x.data(), s.data(), g.data(), e.data(), t.T.data(), &mu, t.r, 2, 2, t.m);
    for (int i = 0; i < 2; ++i) {
      EXPECT_DOUBLE_EQ(s[i], -g[i] / (e[i] + mu)) << t.what;
      EXPECT_NEAR(x[i], t.T[i] * s[0] + t.T[i + 2] * s[1], 1e-15) << t.what;
    }
    EXPECT_NEAR(piece_max(x, t.m), t.r, 1e-11 * t.r) << t.what;
  }
  // A short step is the Newton step, mu = 0.
  dvec x(2), s(2);
  double mu = -1.0;
  qv::rmstep(x.data(), s.data(), g.data(), e.data(), nullptr, &mu, 10.0, 2, 2, 0);
  EXPECT_EQ(mu, 0.0);
  EXPECT_EQ(s, dvec({-0.5, 0.5}));
}

}  // namespace
