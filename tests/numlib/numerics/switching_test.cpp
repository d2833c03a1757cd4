// Smooth switching and damping functions. References: central differences
// of each function's own lower derivative; closed forms (tanh, 1 - e^-x and
// its relatives, arccos, 1/(1 + e^x)); the incomplete gamma function by
// Simpson quadrature of t^n e^-t / n! in long double; limits at the seams and
// far out; the exact words and layouts of the printed listings.
#include "numlib/numerics/switching.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace {

using Fn = std::function<void(double*, int, double)>;
constexpr double kSqrt3 = 1.7320508075688772;
using qv_test::kNaN;

struct FdCase {
  std::string name;
  Fn f;
  int top;                 // highest derivative
  std::vector<double> xs;  // points
};

std::vector<double> grid(double a, double b, int n) {
  std::vector<double> x;
  for (int i = 0; i <= n; ++i) x.push_back(a + (b - a) * i / n);
  return x;
}

// Each derivative k against the central difference of derivative k - 1 with
// step h = 2e-6 max(1, |x|): truncation h^2 f''' / 6 and rounding eps f / h.
TEST(Switching, DerivativesMatchCentralDifferences) {
  const double xm = 6.0;
  const std::vector<FdCase> cases = {
      {"f01exp", [](double* o, int k, double x) { qv::f01exp(o, k, x); }, 3, grid(-0.9, 0.9, 36)},
      {"f01exp_0", [](double* o, int k, double x) { qv::f01exp_0(o, k, x); }, 3, grid(-0.9, 0.9, 12)},
      {"expz narrow", [&](double* o, int k, double x) { qv::expz(o, k, 0, x, xm); }, 3, grid(3.0, 5.99, 40)},
      {"expz wide", [&](double* o, int k, double x) { qv::expz(o, k, 1, x, xm); }, 3, grid(1.0, 5.99, 40)},
      {"exppn 0", [](double* o, int k, double x) { qv::exppn(o, nullptr, 0, k, x); }, 3, grid(0.05, 12.0, 30)},
      {"exppn 1", [](double* o, int k, double x) { qv::exppn(o, nullptr, 1, k, x); }, 3, grid(0.05, 12.0, 30)},
      {"exppn 5", [](double* o, int k, double x) { qv::exppn(o, nullptr, 5, k, x); }, 3, grid(0.05, 12.0, 30)},
      {"exppnz 2 narrow", [&](double* o, int k, double x) { qv::exppnz(o, nullptr, 2, k, 0, x, 2 * xm); }, 2,
       grid(0.1, 11.99, 40)},
      {"exppnz 0 wide", [&](double* o, int k, double x) { qv::exppnz(o, nullptr, 0, k, 1, x, xm); }, 2,
       grid(0.6, 5.99, 30)},
      {"fexp1exp", [](double* o, int k, double x) { qv::fexp1exp(o, k, x); }, 2, grid(-30.0, 30.0, 41)},
      {"f1sqrt", [](double* o, int k, double x) { qv::f1sqrt(o, k, x, 0.3); }, 2, grid(-3.0, 3.0, 41)},
      {"f1acos y", [](double* o, int k, double x) { qv::f1acos(o, k, x, -0.7); }, 2, grid(-3.0, 3.0, 41)},
      {"f1acos 0", [](double* o, int k, double x) { qv::f1acos(o, k, x, 0.0); }, 2, grid(-0.9, 0.9, 20)},
      {"flogexp", [](double* o, int k, double x) { qv::flogexp(o, k, x); }, 2, grid(-20.0, 20.0, 41)},
      {"fmax0", [](double* o, int k, double x) { qv::fmax0(o, k, x); }, 2, grid(0.02, 30.0, 41)},
  };
  for (const FdCase& c : cases)
    for (double x : c.xs) {
      const double h = 2e-6 * std::max(1.0, std::fabs(x));
      double v[4] = {kNaN, kNaN, kNaN, kNaN}, p[4] = {kNaN, kNaN, kNaN, kNaN}, m[4] = {kNaN, kNaN, kNaN, kNaN};
      c.f(v, c.top, x);
      c.f(p, c.top - 1, x + h);
      c.f(m, c.top - 1, x - h);
      for (int k = 1; k <= c.top; ++k) {
        const double fd = (p[k - 1] - m[k - 1]) / (2 * h);
        const double scale = std::max({1.0, std::fabs(v[k]), std::fabs(v[k - 1])});
        EXPECT_NEAR(v[k], fd, 2e-7 * scale) << c.name << " x = " << x << " derivative " << k;
      }
    }
}

// Orders: order <= 0 writes the value only, order k writes out[0 .. k], and
// orders above the highest stop there.
TEST(Switching, WritesOnlyTheRequestedOrders) {
  const struct {
    std::string name;
    Fn f;
    int top;
  } cases[] = {
      {"f01exp", [](double* o, int k, double x) { qv::f01exp(o, k, 0.3 * x); }, 3},
      {"expz", [](double* o, int k, double x) { qv::expz(o, k, 0, x + 1.2, 2.0); }, 3},
      {"exppn", [](double* o, int k, double x) { qv::exppn(o, nullptr, 2, k, x); }, 3},
      {"exppnz", [](double* o, int k, double x) { qv::exppnz(o, nullptr, 2, k, 0, x, 9.0); }, 2},
      {"fexp1exp", [](double* o, int k, double x) { qv::fexp1exp(o, k, x); }, 2},
      {"f1sqrt", [](double* o, int k, double x) { qv::f1sqrt(o, k, x, 1.0); }, 2},
      {"f1acos", [](double* o, int k, double x) { qv::f1acos(o, k, x, 1.0); }, 2},
      {"flogexp", [](double* o, int k, double x) { qv::flogexp(o, k, x); }, 2},
      {"fmax0", [](double* o, int k, double x) { qv::fmax0(o, k, x); }, 2},
  };
  for (const auto& c : cases)
    for (int order : {-1, 0, 1, 2, 3, 5}) {
      double out[6] = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
      c.f(out, order, 1.5);
      const int last = std::min(std::max(order, 0), c.top);
      for (int k = 0; k < 6; ++k) EXPECT_EQ(std::isnan(out[k]), k > last) << c.name << " order " << order << " " << k;
    }
}

TEST(Switching, F01expClosedFormsAndEnds) {
  double v[4];
  qv::f01exp(v, 3, 0.0);
  EXPECT_EQ(v[0], 0.0);
  EXPECT_DOUBLE_EQ(v[1], kSqrt3);
  EXPECT_EQ(v[2], 0.0);
  EXPECT_NEAR(v[3], 0.0, 1e-14);  // tanh(sqrt3 (x + x^3 + ...)) has no x^3 term
  for (double x : {-1.0, 1.0, -3.0, 2.0}) {
    qv::f01exp(v, 3, x);
    EXPECT_EQ(v[0], x < 0 ? -1.0 : 1.0);
    EXPECT_EQ(v[1], 0.0);
    EXPECT_EQ(v[2], 0.0);
    EXPECT_EQ(v[3], 0.0);
  }
  for (double x : {-0.97, -0.5, -0.01, 1e-9, 0.25, 0.8, 0.9999, 1.0 - 1e-15}) {
    double a[4], b[4];
    qv::f01exp(a, 3, x);
    qv::f01exp_0(b, 3, x);
    EXPECT_NEAR(a[0], std::tanh(kSqrt3 * x / (1 - x * x)), 1e-15) << x;
    for (int k = 0; k < 4; ++k) {
      EXPECT_TRUE(std::isfinite(a[k]) && std::isfinite(b[k])) << x;
      EXPECT_NEAR(a[k], b[k], 1e-13 * std::max(1.0, std::fabs(a[k]))) << x << " " << k;
    }
  }
}

// Codes 1, 0, -1 in the three regions; value and derivatives continuous at
// x = xm - c (plain exp(-x) below) and at x = xm (zero above).
TEST(Switching, ExpzRegionsAndSeams) {
  const double xm = 4.0;
  for (int flag : {0, 1}) {
    const double c = flag ? 3.158310080245582 : 1.4825738233405736;
    double v[4];
    EXPECT_EQ(qv::expz(v, 3, flag, xm - c - 0.5, xm), 1);
    EXPECT_EQ(v[0], std::exp(-(xm - c - 0.5)));
    EXPECT_EQ(v[1], -v[0]);
    EXPECT_EQ(v[2], v[0]);
    EXPECT_EQ(v[3], -v[0]);
    EXPECT_EQ(qv::expz(v, 3, flag, xm - 0.5 * c, xm), 0);
    EXPECT_GT(v[0], 0.0);
    EXPECT_LT(v[0], std::exp(-(xm - 0.5 * c)));
    EXPECT_EQ(qv::expz(v, 3, flag, xm, xm), -1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v[k], 0.0);
    EXPECT_EQ(qv::expz(v, 3, flag, xm + 7, xm), -1);
    // Lower seam: just inside, the switched form equals exp(-x) with its derivatives.
    const double x0 = xm - c + 1e-3;
    EXPECT_EQ(qv::expz(v, 3, flag, x0, xm), 0);
    const double e = std::exp(-x0);
    const double want[4] = {e, -e, e, -e};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(v[k], want[k], 1e-12) << flag << " " << k;
    // Upper seam: value and derivatives vanish.
    EXPECT_EQ(qv::expz(v, 3, flag, xm - 1e-3, xm), 0);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(v[k], 0.0, 1e-12) << flag << " " << k;
  }
}

// P(n+1, x) = int_0^x t^n e^-t / n! dt by Simpson's rule in long double,
// steps and half as many steps combined by Richardson's rule (error h^6).
double gamma_quadrature(int n, double x) {
  long double fact = 1.0L;
  for (int k = 2; k <= n; ++k) fact *= k;
  auto f = [&](long double t) { return std::pow(t, static_cast<long double>(n)) * std::exp(-t) / fact; };
  auto simpson = [&](int steps) {
    const long double h = static_cast<long double>(x) / steps;
    long double s = f(0.0L) + f(x);
    for (int i = 1; i < steps; ++i) s += (i % 2 ? 4.0L : 2.0L) * f(i * h);
    return s * h / 3.0L;
  };
  const int steps = 6000;
  return static_cast<double>((16.0L * simpson(steps) - simpson(steps / 2)) / 15.0L);
}

TEST(Switching, ExppnIncompleteGamma) {
  for (double x : {0.01, 0.3, 1.0, 2.5, 7.0, 20.0}) {
    double v[4], e0 = 0.0;
    qv::exppn(v, &e0, 0, 3, x);
    const double e = std::exp(-x);
    EXPECT_EQ(e0, e);
    EXPECT_NEAR(v[0], -std::expm1(-x), 4e-16 * v[0]);
    EXPECT_DOUBLE_EQ(v[1], e);
    EXPECT_DOUBLE_EQ(v[2], -e);
    EXPECT_DOUBLE_EQ(v[3], e);
    for (int n : {1, 2, 4, 9}) {
      qv::exppn(v, nullptr, n, 3, x);
      const double ref = gamma_quadrature(n, x);
      EXPECT_NEAR(v[0], ref, 1e-14 * std::max(ref, 1e-300) + 1e-16) << "n = " << n << " x = " << x;
      EXPECT_NEAR(qv::expp(n, x), v[0], 0.0);
      double tn = e;
      for (int j = 1; j <= n; ++j) tn *= x / j;
      EXPECT_NEAR(v[1], tn, 1e-15 * tn) << n;
    }
  }
  // Small x: the tail keeps full relative accuracy, P(3, x) ~ x^3 / 6.
  double v[1];
  qv::exppn(v, nullptr, 2, 0, 1e-5);
  EXPECT_NEAR(v[0], 1e-15 / 6 * (1 - 0.75e-5 + 0.3e-10), 1e-14 * 1e-15);
  // The two forms meet at x = (n+1)/2.
  for (int n : {0, 1, 3, 10, 30}) {
    const double x0 = 0.5 * (n + 1);
    EXPECT_NEAR(qv::expp(n, x0), qv::expp(n, std::nextafter(x0, 1e9)), 2e-15) << n;
  }
  // Beyond k = 1023 terms from k = n + 1 on for large orders.
  const double x = 500.0;
  EXPECT_GT(qv::expp(1100, x), 0.0);
  EXPECT_LT(qv::expp(1100, x), 1e-100);
}

TEST(Switching, ExppnzForms) {
  const double xm = 8.0;
  double v[3], z[3];
  // From xm on: exactly 1, 0, 0.
  qv::exppnz(v, z, 3, 2, 0, xm, xm);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[1], 0.0);
  EXPECT_EQ(v[2], 0.0);
  EXPECT_EQ(z[0], 0.0);
  // Below the zone: the plain exppn, and zout holds exp(-x) and its derivatives.
  for (double x : {0.5, 2.0, 6.0}) {
    double w[4];
    qv::exppnz(v, z, 3, 2, 0, x, xm);
    qv::exppn(w, nullptr, 3, 2, x);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], w[k], 1e-15) << x;
    EXPECT_EQ(z[0], std::exp(-x));
    EXPECT_EQ(z[1], -z[0]);
    EXPECT_EQ(z[2], z[0]);
  }
  // Inside the zone above (n+1)/2: 1 - z S_n with the switched z.
  const double x = 7.5;
  qv::exppnz(v, z, 1, 2, 0, x, xm);
  double zz[3];
  EXPECT_EQ(qv::expz(zz, 2, 0, x, xm), 0);
  EXPECT_EQ(z[0], zz[0]);
  EXPECT_DOUBLE_EQ(v[0], 1.0 - zz[0] * (1.0 + x));
  EXPECT_DOUBLE_EQ(v[1], -(zz[1] * (1.0 + x) + zz[0]));
  EXPECT_DOUBLE_EQ(v[2], -(zz[2] * (1.0 + x) + 2.0 * zz[1]));
}

TEST(SwitchingDeathTest, ExppnzInsideZoneBelowHalfOrderStops) {
  double v[3];
  // Zone (1.52, 3) for flag 0 and xm = 3; x = 2 <= (10 + 1)/2.
  QV_EXPECT_STOP(qv::exppnz(v, nullptr, 10, 2, 0, 2.0, 3.0), "exppnz!");
}

TEST(Switching, ClosedFormsAndLimits) {
  double v[3];
  qv::fexp1exp(v, 2, 0.0);
  EXPECT_EQ(v[0], 0.5);
  EXPECT_EQ(v[1], -0.25);
  EXPECT_EQ(v[2], 0.0);
  for (double x : {-800.0, -3.0, 0.7, 40.0, 800.0}) {
    qv::fexp1exp(v, 2, x);
    const double F = 1.0 / (1.0 + std::exp(x));
    EXPECT_NEAR(v[0], F, 1e-15 * F + 1e-300);
    EXPECT_NEAR(v[1], -F * (1 - F), 1e-15 * F + 1e-300);
    EXPECT_TRUE(std::isfinite(v[2]));
  }
  // f1sqrt with y = 0: x inside (-1, 1), +-1 outside.
  for (double x : {-0.75, 0.0, 0.5}) {
    qv::f1sqrt(v, 2, x, 0.0);
    EXPECT_DOUBLE_EQ(v[0], x);
    EXPECT_DOUBLE_EQ(v[1], 1.0);
    EXPECT_EQ(v[2], 0.0);
  }
  for (double x : {-4.0, 1.5}) {
    qv::f1sqrt(v, 2, x, 0.0);
    EXPECT_DOUBLE_EQ(v[0], x < 0 ? -1.0 : 1.0);
    EXPECT_NEAR(v[1], 0.0, 1e-16);
    EXPECT_EQ(v[2], 0.0);
  }
  // f1acos: arccos of the independent Q, and arccos x in closed form for y = 0.
  for (double x : {-2.0, 0.3, 1.0, 5.0}) {
    const double y = 0.4;
    const double Q = (std::hypot(x + 1, y) - std::hypot(1 - x, y)) / 2;
    qv::f1acos(v, 0, x, y);
    EXPECT_NEAR(v[0], std::acos(Q), 1e-14) << x;
  }
  qv::f1acos(v, 2, 0.6, 0.0);
  EXPECT_DOUBLE_EQ(v[0], std::acos(0.6));
  EXPECT_DOUBLE_EQ(v[1], -1.0 / 0.8);
  EXPECT_DOUBLE_EQ(v[2], -0.6 / (0.8 * 0.8 * 0.8));
  // flogexp: 0, 0, 2 at 0; ln(2 cosh x - 1) elsewhere, |x| far out.
  qv::flogexp(v, 2, 0.0);
  EXPECT_EQ(v[0], 0.0);
  EXPECT_EQ(v[1], 0.0);
  EXPECT_EQ(v[2], 2.0);
  for (double x : {-3.0, 0.2, 5.0}) {
    qv::flogexp(v, 2, x);
    EXPECT_NEAR(v[0], std::log(2 * std::cosh(x) - 1), 1e-14) << x;
  }
  qv::flogexp(v, 2, -1000.0);
  EXPECT_EQ(v[0], 1000.0);
  EXPECT_EQ(v[1], -1.0);
  EXPECT_EQ(v[2], 0.0);
  // fmax0: x - e^-x far out, zero with zero derivatives for x <= 0 and where
  // exp(-e^-x / x) underflows.
  for (double x : {20.0, 30.0}) {
    qv::fmax0(v, 2, x);
    EXPECT_NEAR(v[0], x - std::exp(-x), 1e-14 * x);
    EXPECT_NEAR(v[1], 1.0, 1e-8);
  }
  for (double x : {-2.0, 0.0, 1e-310, 1e-3}) {
    qv::fmax0(v, 2, x);
    EXPECT_EQ(v[0], 0.0) << x;
    EXPECT_EQ(v[1], 0.0) << x;
    EXPECT_EQ(v[2], 0.0) << x;
  }
}

// ---------------------------------------------------------------------------
// Listings

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(SwitchingListing, F01expTest) {
  testing::internal::CaptureStdout();
  qv::f01exp_test();
  const auto lines = lines_of(testing::internal::GetCapturedStdout());
  ASSERT_EQ(lines.size(), 1001u);
  EXPECT_EQ(lines[0].substr(0, 9), "-1.000000");
  EXPECT_EQ(lines[500].substr(0, 28), " 0.000000  0.000000000000000");
  EXPECT_EQ(lines[1000].substr(0, 9), " 1.000000");
  for (const auto& l : lines) {
    double x, s, d1, e1, d2, e2, d3, e3;
    ASSERT_EQ(std::sscanf(l.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf", &x, &s, &d1, &e1, &d2, &e2, &d3, &e3), 8);
    EXPECT_LT(std::fabs(e1), 1e-7) << l;
    EXPECT_LT(std::fabs(e2), 1e-7) << l;
    EXPECT_LT(std::fabs(e3), 1e-5) << l;
  }
}

TEST(SwitchingListing, ExppnAndExppnzTests) {
  testing::internal::CaptureStdout();
  qv::exppn_test(2, 1.5);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.substr(0, 20), "x=  1.5000000000 v= ");
  double x, v, d[3], e[3];
  ASSERT_EQ(std::sscanf(out.c_str(), "x=%lf v=%lf, %lf (%lf), %lf (%lf), %lf (%lf)", &x, &v, &d[0], &e[0], &d[1], &e[1],
                        &d[2], &e[2]),
            8);
  EXPECT_NEAR(v, 1 - std::exp(-1.5) * (1 + 1.5 + 1.125), 1e-10);
  for (double err : e) EXPECT_LT(std::fabs(err), 1e-7);

  testing::internal::CaptureStdout();
  qv::exppnz_tn(1, 0, 3, 0.5, 4.0, 30.0);
  out = testing::internal::GetCapturedStdout();
  const auto lines = lines_of(out);
  ASSERT_EQ(lines.size(), 2u * (1 + 1 + 4));
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "n = 0");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], "n = 1");
  EXPECT_EQ(lines[2].substr(0, 18), "x=  0.0000000000 v");
  EXPECT_EQ(lines[5].substr(0, 18), "x=  4.0000000000 v");
  for (int i : {2, 3, 4, 5, 8, 9, 10, 11}) {
    double p, p1, q1, p2, q2;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "x=%lf v=%lf, %lf (%lf), %lf (%lf)", &x, &p, &p1, &q1, &p2, &q2), 6);
    EXPECT_LT(std::fabs(q1), 1e-8) << lines[i];
    EXPECT_LT(std::fabs(q2), 1e-8) << lines[i];
  }
}

TEST(SwitchingListing, Fexp1expTest) {
  testing::internal::CaptureStdout();
  qv::fexp1exp_test(4, 2.0, 1e-4);
  const auto lines = lines_of(testing::internal::GetCapturedStdout());
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[4].substr(0, 60), "   0.000000000000000  0.500000000000000  -0.250000000000000 ");
  for (const auto& l : lines) {
    double x, f, d1, e1, d2, e2;
    ASSERT_EQ(std::sscanf(l.c_str(), "%lf %lf %lf %lf %lf %lf", &x, &f, &d1, &e1, &d2, &e2), 6);
    EXPECT_LT(std::fabs(e1), 1e-8) << l;
    EXPECT_LT(std::fabs(e2), 1e-8) << l;
  }
}

}  // namespace
