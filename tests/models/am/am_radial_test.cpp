// Radial fit records and the bases of the fits. References: closed forms
// (one-term records, the tail of power 1, Legendre and Laguerre polynomials
// of low degree, expn(n, 0) = 1/(n+1)!); Simpson quadrature of expn's
// integral; central differences of every evaluator; the Legendre-Laguerre
// expansions against their conversion to powers.
#include "models/am/integrals/am_radial.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv::test {
namespace {

class AmRadial : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { memm(nullptr, uint64_t{4} << 20, 0); }
};

AmPairFit pair_fit(int n, int m, double q, double a, std::mt19937& g) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  AmPairFit f{};
  f.n = n;
  f.m = m;
  f.q = q;
  f.a = a;
  for (double& c : f.c) c = u(g);
  return f;
}

// (1/n!) integral_0^1 u^n e^(-xu) du by Simpson's rule on 20000 intervals.
double expn_quadrature(int n, double x) {
  const int N = 20000;
  double sum = 0.0;
  for (int i = 0; i <= N; ++i) {
    const double u = double(i) / N, w = (i == 0 || i == N) ? 1.0 : (i % 2 ? 4.0 : 2.0);
    sum += w * std::pow(u, n) * std::exp(-x * u);
  }
  return sum / (3.0 * N) / std::tgamma(n + 1.0);
}

TEST_F(AmRadial, PairRecordsClosedCases) {
  std::mt19937 g(2);
  AmPairFit f = pair_fit(1, 0, 0.0, 1.3, g);
  double v, d;
  am_ufij(&v, &d, f, 0.9);
  EXPECT_DOUBLE_EQ(v, f.c[0] * std::exp(-1.3 * 0.9));
  EXPECT_DOUBLE_EQ(d, -1.3 * f.c[0] * std::exp(-1.3 * 0.9));
  // No polynomial part: zero, or the tail alone, whatever the coefficients hold.
  f = pair_fit(0, 1, 0.7, 1.3, g);
  am_ufij(&v, &d, f, 0.9);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(d, 0.0);
  am_uvij(&v, nullptr, f, 0.9);
  EXPECT_NEAR(v, 0.7 * (1 - std::exp(-1.3 * 0.9)) / 0.9, 1e-15);
  // m = 0: no tail.
  f = pair_fit(6, 0, 0.7, 1.3, g);
  double w, dw;
  am_ufij(&v, &d, f, 2.1);
  am_uvij(&w, &dw, f, 2.1);
  EXPECT_EQ(v, w);
  EXPECT_EQ(d, dw);
  // The tail tends to q / r^m.
  for (int m = 1; m <= 4; ++m) {
    f = pair_fit(0, m, -2.5, 1.3, g);
    am_uvij(&v, nullptr, f, 40.0);
    EXPECT_NEAR(v, -2.5 / std::pow(40.0, m), 1e-14 / std::pow(40.0, m)) << m;
  }
  // The pair energy: the polynomial part plus q/r.
  f = pair_fit(3, 0, 2.0, 0.8, g);
  am_ufij(&v, nullptr, f, 1.5);
  am_ueij(&w, nullptr, f, 1.5);
  EXPECT_NEAR(w, v + std::exp(-0.8 * 1.5) * 2.0 / 1.5, 1e-15);
}

TEST_F(AmRadial, PairDerivativesAreDifferenceQuotients) {
  std::mt19937 g(9);
  const double h = 1e-5;
  for (int m = 0; m <= 4; ++m)
    for (double r : {0.3, 1.7, 4.5}) {
      const AmPairFit f = pair_fit(5, m, 1.7, 1.1, g);
      using Evaluator = void (*)(double*, double*, const AmPairFit&, double);
      for (Evaluator e : {Evaluator(am_ufij), Evaluator(am_ueij), Evaluator(am_uvij)}) {
        double v, d, vp, vm;
        e(&v, &d, f, r);
        e(&vp, nullptr, f, r + h);
        e(&vm, nullptr, f, r - h);
        EXPECT_NEAR(d, (vp - vm) / (2 * h), 1e-8 * std::max(1.0, std::abs(d)) * (r < 1 ? 10 : 1))
            << "m=" << m << " r=" << r;
      }
    }
}

TEST_F(AmRadial, ExpnAgreesWithItsIntegral) {
  for (int n = 1; n <= 6; ++n) EXPECT_NEAR(expn(n, 0.0), 1.0 / std::tgamma(n + 2.0), 1e-17) << n;
  EXPECT_NEAR(expn(0, 0.8), (1 - std::exp(-0.8)) / 0.8, 1e-16);
  EXPECT_NEAR(expn(-1, 0.8), 1 - std::exp(-0.8), 1e-16);
  for (int n = 0; n <= 8; ++n) {
    for (double x : {0.05, 0.4, 0.5 * n, 1.3, 3.0, 7.5, 20.0}) {
      if (x > 0) {
        EXPECT_NEAR(expn(n, x), expn_quadrature(n, x), 1e-14) << "n=" << n << " x=" << x;
      }
    }
    // The two branches meet at x = n/2.
    if (n > 0) {
      EXPECT_NEAR(expn(n, 0.5 * n * (1 - 1e-15)), expn(n, 0.5 * n), 1e-14) << n;
    }
  }
}

TEST_F(AmRadial, LegendreAndLaguerreBases) {
  const double x = 0.37;
  double P[9], C[45];
  p0val(P, 8, x);
  EXPECT_NEAR(P[2], (3 * x * x - 1) / 2, 1e-15);
  EXPECT_NEAR(P[3], (5 * x * x * x - 3 * x) / 2, 1e-15);
  p0coef(C, 8);
  for (int k = 0; k <= 8; ++k) {
    double v = 0;
    for (int p = k; p >= 0; --p) v = v * x + C[packed_size(k) + p];
    EXPECT_NEAR(v, P[k], 1e-14) << k;
  }
  // L_2^(alpha)(x) = (x^2 - 2 (alpha+2) x + (alpha+1)(alpha+2)) / 2.
  for (int alpha : {0, 2}) {
    double L[9];
    p1val(L, alpha, 8, x);
    const double e = std::exp(-x / 2);
    EXPECT_NEAR(L[1], (alpha + 1 - x) * e, 1e-15);
    EXPECT_NEAR(L[2], (x * x - 2 * (alpha + 2) * x + (alpha + 1) * (alpha + 2)) / 2 * e, 1e-15);
    p1coef(C, alpha, 8, 0.0, 1.0);
    EXPECT_EQ(C[1], alpha + 1);
    EXPECT_EQ(C[2], -1);
    // Rows of L_k(c (y - b)) in powers of y.
    const double b = 0.4, c = 2.6, y = 1.1;
    p1coef(C, alpha, 8, b, c);
    p1val(L, alpha, 8, c * (y - b));
    for (int k = 0; k <= 8; ++k) {
      double v = 0;
      for (int p = k; p >= 0; --p) v = v * y + C[packed_size(k) + p];
      EXPECT_NEAR(v * std::exp(-c * (y - b) / 2), L[k], 1e-11 * std::max(1.0, std::abs(L[k]))) << alpha << " " << k;
    }
    // At many points at once: each value as p1val gives it, to the last bit.
    constexpr int np = 7;
    const double xs[np] = {0.0, 1e-3, 0.37, 1.9, 7.25, 31.0, 88.5};
    double Ls[np * 9];
    p1vals(Ls, alpha, 8, xs, np);
    for (int p = 0; p < np; ++p) {
      p1val(L, alpha, 8, xs[p]);
      for (int k = 0; k <= 8; ++k) EXPECT_EQ(Ls[p + np * k], L[k]) << alpha << " " << p << " " << k;
    }
  }
}

// A random expansion over the Legendre-Laguerre basis, converted to powers,
// is the same function at any triangle; its derivatives are difference
// quotients.
TEST_F(AmRadial, TripleExpansionsAndDerivatives) {
  std::mt19937 g(31);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int nt = 4, ns = 3, nr = 5, n = nt * ns * nr;
  const double a = 0.9;
  std::vector<double> d(n);
  for (double& x : d) x = u(g);
  AmTripleFit fit{};
  fit.n[0] = nt, fit.n[1] = ns, fit.n[2] = nr;
  fit.a[0] = fit.a[1] = a;
  for (int i = 0; i < n; ++i) fit.c[i] = d[i];
  p011coef(fit.c, nt, ns, nr, a, a);
  for (int trial = 0; trial < 5; ++trial) {
    const double A[3] = {0, 0, 0}, B[3] = {0.3 * u(g), 0.2 * u(g), 1.5 + u(g)}, C[3] = {2 * u(g), 2 * u(g), 2 * u(g)};
    std::vector<double> basis(n), basis2(n);
    p011val(basis.data(), basis2.data(), A, B, C, nt, a, ns, nr);
    double want = 0;
    for (int i = 0; i < n; ++i) want += d[i] * basis[i];
    const auto dist = [](const double* x, const double* y) {
      return std::sqrt((x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) + (x[2] - y[2]) * (x[2] - y[2]));
    };
    const double r = dist(A, B), s = (dist(A, C) + dist(B, C) - r) / 2, t = (dist(B, C) - dist(A, C)) / r;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(basis2[i], basis[i] * (2 * s + r), 1e-15);
    double f, ft, fs, fr;
    am_ufijk(&f, &ft, &fs, &fr, fit, t, s, r);
    EXPECT_NEAR(f, want, 1e-12) << trial;
    const double h = 1e-5, x[3] = {t, s, r}, got[3] = {ft, fs, fr};
    for (int v = 0; v < 3; ++v) {
      double p[3] = {x[0], x[1], x[2]}, fp, fm;
      p[v] += h;
      am_ufijk(&fp, nullptr, nullptr, nullptr, fit, p[0], p[1], p[2]);
      p[v] -= 2 * h;
      am_ufijk(&fm, nullptr, nullptr, nullptr, fit, p[0], p[1], p[2]);
      EXPECT_NEAR(got[v], (fp - fm) / (2 * h), 1e-8) << "variable " << v;
    }
  }
  std::vector<double> ts(nt * ns), ts2(nt * ns);
  p01val(ts.data(), ts2.data(), nt, ns, 0.3, 0.7, a);
  for (int i = 0; i < nt * ns; ++i) EXPECT_NEAR(ts2[i], ts[i] * 1.4, 1e-15);
  testing::internal::CaptureStdout();
  am_ufijk_test(fit, 0.2, 0.5, 1.8);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("t,s,r= 0.200000000000, 0.500000000000, 1.800000000000\nft=", 0), 0u) << out;
  for (const char* key : {"ft=", "fs=", "fr="}) {
    const size_t at = out.find('(', out.find(key));
    EXPECT_LT(std::abs(std::stod(out.substr(at + 1, 15))), 1e-7) << key;
  }
}

}  // namespace
}  // namespace qv::test
