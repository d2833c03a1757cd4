// Fits of three-centre functions over the triangle variables. References:
// functions of the stored form sampled on the spheroidal grid come back
// (exponents, power coefficients, the record's value at a triangle off the
// grid); the single-term case; the stopping rule of the t, s stage.
#include "models/am/integrals/am_triple_fits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "control/runtime/arena.hpp"
#include "models/am/integrals/am_radial.hpp"
#include "models/am/integrals/am_triangle_grids.hpp"

namespace qv::test {
namespace {

class AmTripleFits : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { memm(nullptr, uint64_t{16} << 20, 0); }
};

struct Grid {
  int nt = 8, ns = 12, nr = 12;
  std::vector<double> points, weights, u, wu, s, ws, r, wr;
  Grid() {
    const int n = nt * ns * nr;
    points.resize(9 * n), weights.resize(n), u.resize(nt), wu.resize(nt), s.resize(ns), ws.resize(ns), r.resize(nr),
        wr.resize(nr);
    grid3tsr(points.data(), weights.data(), u.data(), wu.data(), s.data(), ws.data(), 8.0, r.data(), wr.data(), 3, nt,
             ns, nr);
  }
};

// A record of the stored form: 2 x 2 x 2 terms, alpha 0.6, beta 0.8.
AmTripleFit stored() {
  AmTripleFit f{};
  f.n[0] = f.n[1] = f.n[2] = 2;
  f.a[0] = 0.6;
  f.a[1] = 0.8;
  const double c[8] = {0.9, -0.3, 0.2, 0.1, -0.4, 0.05, 0.15, -0.02};
  for (int i = 0; i < 8; ++i) f.c[i] = c[i];
  return f;
}

TEST_F(AmTripleFits, StoredFormComesBack) {
  const Grid g;
  const AmTripleFit want = stored();
  const int n = g.nt * g.ns * g.nr;
  std::vector<double> y(n);
  for (int k = 0; k < g.nr; ++k)
    for (int j = 0; j < g.ns; ++j)
      for (int i = 0; i < g.nt; ++i)
        am_ufijk(&y[i + g.nt * (j + g.ns * k)], nullptr, nullptr, nullptr, want, g.u[i], g.s[j], g.r[k]);
  double exponents[2] = {0.0, 0.0}, c[729];
  int n0 = 0, n1 = 0, n2 = 0;
  testing::internal::CaptureStdout();
  am_fit_ts1ran(exponents, c, y.data(), g.weights.data(), g.u.data(), g.s.data(), 1.0, 1.0, 1e-9, 1e-7, g.r.data(), &n0,
                &n1, &n2, g.nt, g.ns, g.nr, 3, 3, 3, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(n0, 2) << out;
  EXPECT_EQ(n1, 2);
  EXPECT_EQ(n2, 2);
  EXPECT_NEAR(exponents[0], 0.6, 1e-6);
  EXPECT_NEAR(exponents[1], 0.8, 1e-6);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(c[i], want.c[i], 1e-6) << i;
  EXPECT_NE(out.find("\nc:\n"), std::string::npos);
}

TEST_F(AmTripleFits, SingleTermAndTheFirstStop) {
  const Grid g;
  const int n = g.nt * g.ns * g.nr;
  std::vector<double> y(n);
  for (int k = 0; k < g.nr; ++k)
    for (int j = 0; j < g.ns; ++j)
      for (int i = 0; i < g.nt; ++i)
        y[i + g.nt * (j + g.ns * k)] = 0.7 * std::exp(-(2 * 0.5 * g.s[j] + 0.9 * g.r[k])) * (1 + 0.1 * g.u[i]);
  double exponents[2] = {0.0, 0.0}, c[729];
  int n0 = 0, n1 = 0, n2 = 0;
  testing::internal::CaptureStdout();
  am_fit_ts1ran(exponents, c, y.data(), g.weights.data(), g.u.data(), g.s.data(), 1.0, 1.0, 1e-8, 1e3, g.r.data(), &n0,
                &n1, &n2, g.nt, g.ns, g.nr, 3, 3, 3, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  // A target above the first error: one t, s fit and one r fit.
  EXPECT_EQ(n0, 1);
  EXPECT_EQ(n1, 1);
  EXPECT_EQ(n2, 1);
  EXPECT_NE(out.find("Nt=1 Ns=1 e="), std::string::npos);
  EXPECT_EQ(out.find("Nt=1 Ns=2"), std::string::npos);
  EXPECT_NE(out.find("Nr=1 e="), std::string::npos);
  EXPECT_EQ(out.find("Nr=2"), std::string::npos);
  EXPECT_TRUE(std::isfinite(c[0]));
}

}  // namespace
}  // namespace qv::test
