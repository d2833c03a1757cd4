// C6 local response functions: closed forms (omega0 without gradient, kappa
// at unit density), the tanh cap at its centre, far from it and with width
// 0 (a constant ratio, no 0/0), the check routines, and central
// differences of every first and second derivative.
#include "dft/c6/c6_local_response.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;

// A six-slot function of (rho, s).
using Six = std::function<void(double*, int, double, double)>;

void check_six(const Six& f, double rho, double s, const std::string& what) {
  double a[6], a1[6];
  f(a, 2, rho, s);
  f(a1, 1, rho, s);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(a1[k], a[k]) << what << " order 1 and 2 agree";
  // The s step stays where C s^2 / rho^4 changes little across the stencil.
  const double hr = 1e-4 * rho, hs = 1e-4 * std::max(s, std::pow(rho, 2.5));
  auto d = [&](int slot, int var) {
    auto at = [&](double t) {
      double o[6];
      f(o, 2, rho + (var == 0 ? t : 0), s + (var == 1 ? t : 0));
      return o[slot];
    };
    const double h = var == 0 ? hr : hs;
    return (at(-2 * h) - 8 * at(-h) + 8 * at(h) - at(2 * h)) / (12 * h);
  };
  double big = 0;
  for (double v : a) big = std::max(big, std::fabs(v));
  const int chain[5][3] = {{0, 0, 1}, {0, 1, 2}, {1, 0, 3}, {1, 1, 4}, {2, 1, 5}};
  // Rounding of the differenced slot, divided by the step, on top.
  for (const auto& c : chain)
    EXPECT_NEAR(a[c[2]], d(c[0], c[1]), 1e-8 * big + 1e-15 * std::fabs(a[c[0]]) / (c[1] == 0 ? hr : hs))
        << what << " slot " << c[2];
}

const double kPar[5] = {0.0093, 5.9, 0.0, 4.0, 1.3853985113968192};

TEST(C6LocalResponse, ClosedForms) {
  double w[6];
  fc6a(w, 2, 0.3, 0.0, 0.0093);
  EXPECT_NEAR(w[0], std::sqrt(4 * kPi * 0.3 / 3), 1e-15);
  EXPECT_EQ(w[2], 0.0);
  EXPECT_EQ(w[4], 0.0);
  EXPECT_NEAR(w[5], 0.0093 / (std::pow(0.3, 4) * w[0]), 1e-13);
  double k[3];
  fc6b(k, 0, 1.0, 1.0);
  EXPECT_EQ(k[0], 2.6998671913905574);
  EXPECT_NEAR(2.6998671913905574, std::pow(3 * kPi * kPi, 2.0 / 3) / (2 * std::sqrt(kPi)), 1e-15);
  double e[6], a[6], b[6];
  fc6e(e, 0, 0.2, 0.01, 0.0093);
  fc6d(a, b, 0, 0.2, 0.01, 0.0093, 5.9);
  EXPECT_NEAR(e[0], std::sqrt(0.75) * a[0], 1e-15);
  fc6c(a, b, 0, 0.2, 0.01, 0.0093, 5.9);
  fc6a(w, 0, 0.2, 0.01, 0.0093);
  fc6b(k, 0, 0.2, 5.9);
  EXPECT_NEAR(a[0], 0.2 * std::pow(k[0], -1.5), 1e-15);
  EXPECT_NEAR(b[0], w[0] / k[0], 1e-15);
}

TEST(C6LocalResponse, DerivativesAreCentralDifferences) {
  const double C = 0.0093, b = 5.9;
  const Six parts[] = {
      [&](double* o, int n, double r, double s) { fc6a(o, n, r, s, C); },
      [&](double* o, int n, double r, double s) {
        double t[6], k[3];
        fc6c(k, t, n, r, s, C, b);
        // rho kappa^(-3/2) in six slots (no s dependence).
        o[0] = k[0];
        if (n >= 1) o[1] = k[1], o[2] = 0.0;
        if (n >= 2) o[3] = k[2], o[4] = o[5] = 0.0;
      },
      [&](double* o, int n, double r, double s) { double t[3]; fc6c(t, o, n, r, s, C, b); },
      [&](double* o, int n, double r, double s) { double t[6]; fc6d(o, t, n, r, s, C, b); },
      [&](double* o, int n, double r, double s) { double t[6]; fc6d(t, o, n, r, s, C, b); },
      [&](double* o, int n, double r, double s) { fc6e(o, n, r, s, C); },
      [&](double* o, int n, double r, double s) { double t[6]; fc6n2(t, o, kPar, 2, n, r, s); },
      [&](double* o, int n, double r, double s) { double t[6]; fc6n2_six(o, t, kPar, 0, n, r, s); },
      [&](double* o, int n, double r, double s) { double t[6]; fc6d1(t, o, n, r, s, C, b, 9.0, 0.5); },
  };
  for (double rho : {1e-4, 0.05, 0.7})
    for (double s : {0.0, 1e-4, 0.02}) {
      int k = 0;
      for (const Six& f : parts) check_six(f, rho, s, "part " + std::to_string(k++) + " rho " + std::to_string(rho));
    }
  for (double rho : {1e-4, 0.05, 0.7}) {
    double k2[3], p[3], m[3];
    fc6b(k2, 2, rho, b);
    const double h = 1e-5 * rho;
    fc6b(p, 1, rho + h, b);
    fc6b(m, 1, rho - h, b);
    EXPECT_NEAR(k2[1], (p[0] - m[0]) / (2 * h), 1e-8 * k2[1]);
    EXPECT_NEAR(k2[2], (p[1] - m[1]) / (2 * h), 1e-7 * std::fabs(k2[2]));
  }
}

TEST(C6LocalResponse, TanhCap) {
  double h[2];
  fc6t1(h, 1, 16.0, 16.0, 0.3);
  EXPECT_EQ(h[0], 16.0);
  EXPECT_EQ(h[1], 1.0);
  fc6t1(h, 1, 1e4, 16.0, 0.3);
  EXPECT_NEAR(h[0], 16.0 * 1.3, 1e-12);
  fc6t1(h, 1, -1e4, 16.0, 0.3);
  EXPECT_NEAR(h[0], 16.0 * 0.7, 1e-12);
  // The second derivative vanishes at the centre: fc6d1 at the point where
  // the ratio is the centre.
  double a[6], x[6], c[6];
  fc6d(a, x, 2, 0.1, 0.001, 0.0093, 5.9);
  fc6d1(a, c, 2, 0.1, 0.001, 0.0093, 5.9, x[0], 0.4);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(c[k], x[k], 1e-14 * std::fabs(x[k])) << k;
}

// Width 0, what the name LPBEVV2AC leaves in c6_par[4]: the ratio is the
// constant f = c6_par[3]^2 with zero derivatives, never 0/0.
TEST(C6LocalResponse, ZeroWidthIsAConstantRatio) {
  const double par[5] = {0.0093, 5.9, 0.0, 4.0, 0.0};
  for (double rho : {1e-3, 0.2})
    for (double s : {0.0, 0.01}) {
      double a[6], b[6];
      fc6n2(a, b, par, 2, 2, rho, s);
      EXPECT_EQ(b[0], 16.0);
      for (int k = 1; k < 6; ++k) EXPECT_EQ(b[k], 0.0) << k;
      for (int k = 0; k < 6; ++k) EXPECT_TRUE(std::isfinite(a[k]));
    }
  double h[2];
  fc6t1(h, 1, 16.0, 16.0, 0.0);
  EXPECT_EQ(h[0], 16.0);
  EXPECT_EQ(h[1], 0.0);
}

TEST(C6LocalResponse, CheckRoutinesPrintSmallDifferences) {
  testing::internal::CaptureStdout();
  fc6a_test(0.05, 0.003, 0.0093);
  fc6b_test(0.05, 5.9);
  const std::string out = testing::internal::GetCapturedStdout();
  int lines = 0;
  for (size_t p = out.find('('); p != std::string::npos; p = out.find('(', p + 1)) {
    EXPECT_LT(std::fabs(std::stod(out.substr(p + 1))), 1e-6) << out;
    ++lines;
  }
  EXPECT_EQ(lines, 7) << out;
}

}  // namespace
}  // namespace qv
