// Fits of three-centre functions over the triangle variables. References:
// functions of the stored form sampled on the spheroidal grid come back
// (exponents, power coefficients, the record's value at a triangle off the
// grid); the single-term case; the stopping rule of the t, s stage.
#include "models/am/integrals/am_triple_fits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "models/am/integrals/am_radial.hpp"
#include "models/am/integrals/am_triangle_grids.hpp"
#include "runtime/arena.hpp"

namespace qv::test {
namespace {

// Samples known functions on a spheroidal grid, fits them, and compares the exponents, term counts
// and coefficients with the ones put in. Grid supplies the points, weights and axis values; stored
// and direct supply the reference records, which am_ufijk evaluates. Two routes are covered:
// am_fit_ts1ran takes the values along the axes u, s and r, while am_fit_tsr and am_fit_tsran take
// the atom positions of each point. Growth of the expansion is followed through the returned
// counts and the printed progress lines.
class AmTripleFits : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite; the Grid objects are built inside the tests and
  // so come after it.
  static void SetUpTestSuite() { memm(nullptr, uint64_t{16} << 20, 0); }
};

// One grid has 8*12*12 = 1152 points with nine coordinates each, three per atom. The vectors get
// their sizes before grid3tsr receives their raw pointers.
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
  // Value-initialisation clears the record, so whatever is not assigned below stays zero.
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
  // The limits of 3 terms per variable need at most 27 coefficients, so the array has ample room.
  double exponents[2] = {0.0, 0.0}, c[729];
  int n0 = 0, n1 = 0, n2 = 0;
  testing::internal::CaptureStdout();
  am_fit_ts1ran(exponents, c, y.data(), g.weights.data(), g.u.data(), g.s.data(), 1.0, 1.0, 1e-9, 1e-7, g.r.data(), &n0,
                &n1, &n2, g.nt, g.ns, g.nr, 3, 3, 3, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  // Growth may go to 3 in each variable, so a count of 2 shows that the fit stopped by itself once
  // the data were reproduced.
  EXPECT_EQ(n0, 2) << out;
  EXPECT_EQ(n1, 2);
  EXPECT_EQ(n2, 2);
  EXPECT_NEAR(exponents[0], 0.6, 1e-6);
  EXPECT_NEAR(exponents[1], 0.8, 1e-6);
  // The direct comparison of the first eight entries works because the coefficients come back
  // packed by the counts found, 2 x 2 x 2, and not by the limit of 3.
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
  // The factor 1 + 0.1 u leaves an error that one term does not remove, so it is the large target
  // 1e3 in the next call that ends the growth at one term.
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

// The triangle variables of the grid's point p.
void tsr_of(const double* T, double* t, double* s, double* r) {
  auto dist = [](const double* x, const double* y) {
    return std::sqrt((x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) + (x[2] - y[2]) * (x[2] - y[2]));
  };
  // Example: ab = 5, ac = 3, bc = 4 gives r = 5, s = (3 + 4 - 5)/2 = 1 and t = (4 - 3)/5 = 0.2.
  // The triangle inequality keeps s >= 0 and t within -1 to 1; ab must not be zero.
  const double ab = dist(T, T + 3), ac = dist(T, T + 6), bc = dist(T + 3, T + 6);
  *r = ab;
  *s = (ac + bc - ab) / 2;
  *t = (bc - ac) / ab;
}

// Two records of the stored form, 2 x 2 x 2 terms, one exponent 0.7.
AmTripleFit direct(int which) {
  AmTripleFit f = stored();
  f.a[0] = f.a[1] = 0.7;
  // Works in place, so the upper half reads values already replaced: c[0] becomes 0.5*(-0.02) =
  // -0.01, and c[7] then becomes 0.5*(-0.01) + 0.7 = 0.695. Data and reference both take their
  // coefficients from this function, so they agree.
  if (which == 1)
    for (int i = 0; i < 8; ++i) f.c[i] = 0.5 * f.c[7 - i] + 0.1 * i;
  return f;
}

// y[p + np j] of the records at every point of the grid.
std::vector<double> direct_data(const Grid& g, int nf) {
  const int np = g.nt * g.ns * g.nr;
  std::vector<double> y(int64_t{np} * nf);
  for (int j = 0; j < nf; ++j) {
    const AmTripleFit f = direct(j);
    // The variables are recomputed from the coordinates because the direct fits receive only the
    // points, not the axis values.
    for (int p = 0; p < np; ++p) {
      double t, s, r;
      tsr_of(&g.points[9 * p], &t, &s, &r);
      am_ufijk(&y[p + np * j], nullptr, nullptr, nullptr, f, t, s, r);
    }
  }
  return y;
}

TEST_F(AmTripleFits, DirectStoredFormExactAtItsExponent) {
  const Grid g;
  const int np = g.nt * g.ns * g.nr;
  const std::vector<double> y = direct_data(g, 2);
  double S[2], half[2], c[16];
  // Both records are fitted in one call at a given exponent; S and half get one value per record,
  // and c holds eight coefficients for each, record after record.
  am_fit_tsr(S, half, c, y.data(), g.points.data(), g.weights.data(), 0.7, np, 2, 2, 2, 2);
  double norm = 0.0;
  for (int p = 0; p < np; ++p) norm += g.weights[p] * y[p] * y[p];
  for (int j = 0; j < 2; ++j) {
    const AmTripleFit want = direct(j);
    EXPECT_LT(S[j], 1e-20 * norm) << j;
    // S is a weighted sum of squares that reaches its minimum, zero, at the true exponent, so its
    // slope must vanish there too. The norm of the first record sets the scale for both.
    EXPECT_LT(std::abs(half[j]), 1e-9 * norm) << j;
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(c[i + 8 * j], want.c[i], 1e-9) << j << " " << i;
    // The converted coefficients fill a record that evaluates anywhere.
    AmTripleFit got = want;
    for (int i = 0; i < 8; ++i) got.c[i] = c[i + 8 * j];
    double fw, fg;
    am_ufijk(&fw, nullptr, nullptr, nullptr, want, 0.3, 1.7, 2.9);
    am_ufijk(&fg, nullptr, nullptr, nullptr, got, 0.3, 1.7, 2.9);
    EXPECT_NEAR(fg, fw, 1e-11);
  }
}

TEST_F(AmTripleFits, DirectHalfGradientIsHalfTheSlope) {
  const Grid g;
  const int np = g.nt * g.ns * g.nr;
  // Not of the stored form, so S and its slope are not zero.
  std::vector<double> y(np);
  for (int p = 0; p < np; ++p) {
    double t, s, r;
    tsr_of(&g.points[9 * p], &t, &s, &r);
    y[p] = std::exp(-0.8 * (2 * s + r)) / (1 + 0.3 * s + 0.2 * r * r) * (1 + 0.4 * t);
  }
  const double a = 0.9, h = 1e-4;
  double S, half, Sp, Sm, c[12];
  am_fit_tsr(&S, &half, c, y.data(), g.points.data(), g.weights.data(), a, np, 2, 3, 2, 1);
  // The null pointer skips the half gradient, as only S is needed here. These calls overwrite c,
  // which this test does not read.
  am_fit_tsr(&Sp, nullptr, c, y.data(), g.points.data(), g.weights.data(), a + h, np, 2, 3, 2, 1);
  am_fit_tsr(&Sm, nullptr, c, y.data(), g.points.data(), g.weights.data(), a - h, np, 2, 3, 2, 1);
  const double slope = (Sp - Sm) / (2 * h);
  // Ensures that the slope stands well above the rounding noise of the difference; otherwise the
  // relative comparison below would mean little.
  ASSERT_GT(std::abs(slope), 1e-6 * S);
  EXPECT_NEAR(half, 0.5 * slope, 1e-6 * std::abs(slope));
}

TEST_F(AmTripleFits, DirectGrowthFindsTheStoredForm) {
  const Grid g;
  const int np = g.nt * g.ns * g.nr;
  const std::vector<double> y = direct_data(g, 1);
  double S, a = 0.0, c[27];
  int nt = 0, ns = 0, nr = 0;
  testing::internal::CaptureStdout();
  // The three pairs 1, 3 give the smallest and largest number of terms for t, s and r, so c needs
  // 3*3*3 = 27 places.
  am_fit_tsran(&S, &a, c, y.data(), g.points.data(), g.weights.data(), 1.0, 1.0, 1e-9, 1e-7, &nt, &ns, &nr, np, 1, 1,
               3, 1, 3, 1, 3, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(nt, 2) << out;
  EXPECT_EQ(ns, 2);
  EXPECT_EQ(nr, 2);
  EXPECT_NEAR(a, 0.7, 1e-6);
  const AmTripleFit want = direct(0);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(c[i], want.c[i], 1e-6) << i;
  // Equal positions mean that the first progress line is the 1, 1, 1 fit. Two failed searches
  // would compare equal as well, but the check for the 2, 2, 2 line below rules out empty output.
  EXPECT_EQ(out.find("Nt="), out.find("Nt=1 Ns=1 Nr=1 e=")) << out;
  EXPECT_NE(out.find("\na=0.7000000000 f="), std::string::npos);
  EXPECT_NE(out.find("Nt=2 Ns=2 Nr=2 e="), std::string::npos);
  EXPECT_EQ(out.find("Nt=3"), std::string::npos);
}

}  // namespace
}  // namespace qv::test
