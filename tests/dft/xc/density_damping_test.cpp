// Small-density damping: closed forms, cut-offs, the series of G, central
// differences of every partial derivative, and the untouched blocks of the
// chain-rule transforms (their values are checked through GGA).
#include "dft/xc/density_damping.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace qv {
namespace {

constexpr double kEps = 8.881784197001252e-16;  // 2^-50

// Position of the (m, n) partial in the two-variable layouts.
int tidx(int m, int n) { return (m + n) * (m + n + 1) / 2 + n; }

template <class G>
double central(double x, double h, G g) {
  return (g(x - 2 * h) - 8 * g(x - h) + 8 * g(x + h) - g(x + 2 * h)) / (12 * h);
}

// G from its power series summed in long double to convergence.
double g_reference(double x) {
  long double term = 1.0L, sum = 0.0L;  // term = x^k / k!
  for (int k = 1; k < 60; ++k) {
    term *= x / (long double)k;
    if (k >= 2) sum += ((k % 2) ? -1.0L : 1.0L) * (k - 1) * term;
  }
  return (double)sum;
}

TEST(DensityDamping, EdgesOfTheOneSpinFunctions) {
  const double T = 7.62939453125e-06;
  double D[5], G[4];
  f_d0(D, 0.0, T, kEps);
  f_g0(G, 0.0, T);
  EXPECT_EQ(D[0], kEps);
  EXPECT_EQ(D[1], 0.0);
  EXPECT_EQ(G[0], 0.0);
  EXPECT_EQ(G[1], 0.0);
  f_d0(D, -1e-20, T, kEps);
  f_g0(G, -1e-20, T);
  EXPECT_EQ(D[0], kEps);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(D[i], 0.0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(G[i], 0.0);
  // At x = 64 the closed form is within e^-64 of the large-density branch.
  f_d0(D, 64 * T, T, kEps);
  f_g0(G, 64 * T, T);
  EXPECT_NEAR(D[0], 64 * T, 64 * T * 1e-15);
  EXPECT_NEAR(D[1], 1.0, 1e-15);
  EXPECT_NEAR(G[0], 1.0, 1e-15);
  f_d0(D, 64.0001 * T, T, kEps);
  f_g0(G, 64.0001 * T, T);
  EXPECT_EQ(D[0], 64.0001 * T);
  EXPECT_EQ(D[1], 1.0);
  EXPECT_EQ(D[2], 0.0);
  EXPECT_EQ(G[0], 1.0);
  EXPECT_EQ(G[1], 0.0);
  double P[15];
  f_db(P, 3, 64.0001 * T, T, kEps);
  EXPECT_EQ(P[0], 64.0001 * T);
  EXPECT_EQ(P[1], 1.0);
  for (int i = 2; i < 10; ++i) EXPECT_EQ(P[i], 0.0);
  f_gb(P, 3, -1e-30, T);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(P[i], 0.0);
}

// Below and above x = 1/32 the series and the closed form both give G to rounding.
TEST(DensityDamping, SeriesOfGMeetsClosedForm) {
  const double T = 1e-5;
  for (double x : {0.03125 * (1 - 1e-12), 0.03125 * (1 + 1e-12), 0.001, 0.02, 0.05, 0.5}) {
    double G[4];
    f_g0(G, x * T, T);
    EXPECT_NEAR(G[0], g_reference(x), 2e-14 * g_reference(x)) << x;
  }
}

// D', D'', D''', D'''' and G', G'', G''' against central differences.
TEST(DensityDamping, OneSpinDerivativesAreCentralDifferences) {
  for (double T : {7.62939453125e-06, 0.05})
    for (double x : {0.01, 0.3, 1.0, 4.0, 20.0}) {
      const double rho = x * T, h = 1e-3 * rho;
      double D[5], G[4];
      f_d0(D, rho, T, kEps);
      f_g0(G, rho, T);
      for (int k = 0; k < 4; ++k) {
        const double d = central(rho, h, [&](double r) {
          double o[5];
          f_d0(o, r, T, kEps);
          return o[k];
        });
        EXPECT_NEAR(D[k + 1], d, 1e-8 * std::fabs(D[k + 1]) + 1e-9 / std::pow(T, k)) << x << " D " << k;
      }
      for (int k = 0; k < 3; ++k) {
        const double d = central(rho, h, [&](double r) {
          double o[4];
          f_g0(o, r, T);
          return o[k];
        });
        EXPECT_NEAR(G[k + 1], d, 1e-8 * std::fabs(G[k + 1]) + 1e-9 / std::pow(T, k + 1)) << x << " G " << k;
      }
    }
}

// Every partial of order N is the central difference of the partial of order
// N - 1 it comes from (in the first variable when it has one, else the second).
using Bivariate = std::function<void(double*, int, double, double)>;
void check_partials(const Bivariate& f, double x, double y, int top, const char* what) {
  double full[15];
  f(full, top, x, y);
  const double hx = 1e-4 * std::fabs(x), hy = 1e-4 * std::fabs(y);
  for (int N = 1; N <= top; ++N) {
    double big = 0.0;
    for (int n = 0; n <= N; ++n) big = std::max(big, std::fabs(full[tidx(N - n, n)]));
    for (int n = 0; n <= N; ++n) {
      const int m = N - n;
      const int src = m > 0 ? tidx(m - 1, n) : tidx(m, n - 1);
      double d;
      if (m > 0)
        d = central(x, hx, [&](double t) {
          double o[15];
          f(o, N - 1, t, y);
          return o[src];
        });
      else
        d = central(y, hy, [&](double t) {
          double o[15];
          f(o, N - 1, x, t);
          return o[src];
        });
      EXPECT_NEAR(full[tidx(m, n)], d, 1e-7 * big + 1e-300) << what << " (" << m << ", " << n << ")";
    }
  }
}

TEST(DensityDamping, PartialsInDensityAndThreshold) {
  const double T = 0.05, eps = 1e-3;  // a large floor so that its terms show
  for (double x : {0.02, 0.4, 1.5, 7.0}) {
    const double rho = x * T;
    check_partials([&](double* o, int k, double r, double t) { f_db(o, k, r, t, eps); }, rho, T, 4, "f_db");
    check_partials([&](double* o, int k, double r, double t) { f_gb(o, k, r, t); }, rho, T, 4, "f_gb");
    // The same functions as the one-spin routines, with the stated dD/dT and dG/dT.
    double P[15], Q[15], D[5], G[4];
    f_db(P, 3, rho, T, eps);
    f_gb(Q, 3, rho, T);
    f_d0(D, rho, T, eps);
    f_g0(G, rho, T);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(P[tidx(k, 0)], D[k], 1e-14 * std::fabs(D[k]) + 1e-300);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(Q[tidx(k, 0)], G[k], 1e-14 * std::fabs(G[k]) + 1e-300);
    const double e = std::exp(-x);
    // e^-x is formed as expm1(-x) + 1: absolute accuracy only.
    EXPECT_NEAR(P[2], -x * x * (1 - eps / T) * e, 1e-15 * x * x);
    EXPECT_NEAR(Q[2], -x * x * e / T, 1e-13);
  }
}

TEST(DensityDamping, PolarisationMeasure) {
  const double e2 = 1e-4;
  double z[15];
  f_dd1(z, 0, 0.3, 0.3, e2);
  EXPECT_EQ(z[0], 0.0);
  f_dd1(z, 0, 0.3, 0.0, e2);
  EXPECT_NEAR(z[0], 0.09 / (0.09 + e2), 1e-16);
  f_dd1(z, 0, 0.3, 0.1, e2);
  EXPECT_NEAR(z[0], 0.04 / (0.1 + e2), 1e-16);
  check_partials([&](double* o, int k, double a, double b) { f_dd1(o, k, a, b, e2); }, 0.3, 0.1, 4, "f_dd1");
  // s(z) = T1 z^4 composed with z.
  check_partials(
      [&](double* o, int k, double a, double b) {
        double zz[15], s[5];
        f_dd1(zz, k, a, b, e2);
        f_sd(s, k, zz[0], 0.7);
        f_12(o, s, zz, k);
      },
      0.3, 0.1, 4, "f_12");
}

// Two-spin damping: partials in (own, other) by central differences, and
// the values at equal and unequal densities.
TEST(DensityDamping, TwoSpinDamping) {
  const double T0 = 0.05, T1 = 0.08, eps = 1e-3;
  for (double ra : {0.03, 0.11})
    for (double rb : {0.02, 0.004})
      for (int w = 0; w < 4; ++w) {  // Da, Db, Ga, Gb
        // Beta arrays take (own, other) = (beta, alpha).
        auto f = [&](double* o, int k, double own, double other) {
          double a[4][15];
          const bool beta = w % 2;
          f_dg2(a[0], a[1], a[2], a[3], k, beta ? other : own, beta ? own : other, T0, T1, eps);
          std::copy(a[w], a[w] + 15, o);
        };
        check_partials(f, w % 2 ? rb : ra, w % 2 ? ra : rb, 3, "f_dg2");
        double a[4][15];
        f_dg2(a[0], a[1], a[2], a[3], 0, ra, rb, T0, T1, eps);
        const double z = (ra - rb) * (ra - rb) / (ra * ra + rb * rb + eps * eps), T = T0 + T1 * z * z * z * z;
        double D[5], G[4];
        f_d0(D, w % 2 ? rb : ra, T, eps);
        f_g0(G, w % 2 ? rb : ra, T);
        EXPECT_NEAR(a[w][0], w < 2 ? D[0] : G[0], 1e-15);
      }
  // Equal densities: T = T0 exactly, so the one-spin values.
  double a[4][15], D[5], G[4];
  f_dg2(a[0], a[1], a[2], a[3], 3, 0.04, 0.04, T0, T1, eps);
  f_d0(D, 0.04, T0, eps);
  f_g0(G, 0.04, T0);
  EXPECT_EQ(a[0][0], D[0]);
  EXPECT_EQ(a[1][0], D[0]);
  EXPECT_EQ(a[2][0], G[0]);
  EXPECT_EQ(a[3][0], G[0]);
  EXPECT_NEAR(a[0][1], D[1], 1e-15);
}

// Order 0 touches no block; order 1 only the first-derivative blocks.
TEST(DensityDamping, TransformsTouchOnlyBlocksUpToTheOrder) {
  const double da[4] = {0.1, 0.02, 0.03, -0.01}, db[4] = {0.05, 0.01, 0.0, 0.02};
  double D1[5], D2[5], G1[4], G2[4], Da[15], Db[15], Ga[10], Gb[10];
  f_d0(D1, da[0], 0.05, kEps);
  f_d0(D2, db[0], 0.05, kEps);
  f_g0(G1, da[0], 0.05);
  f_g0(G2, db[0], 0.05);
  f_dg2(Da, Db, Ga, Gb, 3, da[0], db[0], 0.05, 0.08, kEps);
  for (int mode = 0; mode < 2; ++mode) {
    double v1a[4] = {1, 2, 3, 4}, v1b[4] = {5, 6, 7, 8}, v2[10], v2ab[16];
    std::fill(v2, v2 + 10, 9.0);
    std::fill(v2ab, v2ab + 16, 9.0);
    auto run = [&](int order) {
      if (mode == 0)
        g_v1(v1a, v1b, v2, v2ab, v2, nullptr, nullptr, nullptr, nullptr, da, db, D1, D2, G1, G2, order);
      else
        g_v2(v1a, v1b, v2, v2ab, v2, nullptr, nullptr, nullptr, nullptr, da, db, Da, Db, Ga, Gb, order);
    };
    run(0);
    EXPECT_EQ(v1a[0], 1.0);
    EXPECT_EQ(v1b[3], 8.0);
    run(1);
    EXPECT_NE(v1a[0], 1.0);
    for (double x : v2) EXPECT_EQ(x, 9.0);
    for (double x : v2ab) EXPECT_EQ(x, 9.0);
    // The gradient derivatives are G times the form ones.
    EXPECT_NEAR(v1a[1], (mode ? Ga[0] : G1[0]) * 2.0, 1e-15);
  }
}

}  // namespace
}  // namespace qv
