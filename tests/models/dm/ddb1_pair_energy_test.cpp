// The DDb1 pair energy: its derivative over the variables, its coordinate
// gradient, Hessian and mixed block (with and without a response) against
// central differences, on ethane (a pair of two four-orbital atoms beside
// one-orbital pairs), and the check routine's own differences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "models/dm/density_optimisation/dm_efb.hpp"
#include "models/dm/dm_fixture.hpp"
#include "models/dm/electronic/dm_num.hpp"

namespace qv {
namespace {

// One ethane geometry with its element indices, orbital codes and variables, set up once so that E
// and G can be evaluated at shifted variables or coordinates. N is 3 n, the number of coordinates.
// If the fixture block is null, Nt stays 0 and Y empty, so a test must check b before using the
// rest.
struct Pair {
  static constexpr int n = 8, N = 24;
  int32_t Z[n] = {6, 6, 1, 1, 1, 1, 1, 1};
  std::vector<double> R = {0.02,  -0.01, 1.46, -0.01, 0.03, -1.44, 1.95, 0.04,  2.17,  -0.99, 1.68,  2.19,
                           -0.96, -1.71, 2.18, 0.97,  1.70, -2.18, 0.98, -1.66, -2.16, -1.93, -0.02, -2.20};
  int32_t el[n] = {}, codes[n] = {};
  int Nt = 0;
  std::vector<double> Y;
  DmData* b = nullptr;
  Pair() {
    b = test::dm_dd1_fixture_block();
    if (b == nullptr) return;
    // The order matters: dm_num fills el, dm_Lo turns el into codes, and the count of variables is
    // taken from codes.
    dm_num(el, nullptr, nullptr, Z, b, n);
    dm_Lo(codes, nullptr, el, b, n);
    Nt = dm_nt(n, dm_n1(codes, n), 0);
    // Uneven values between 0.1 and 0.7, so that a mixed-up index changes the result.
    for (int k = 0; k < Nt; ++k) Y.push_back(0.4 + 0.3 * std::sin(1.7 * k + 0.3));
  }
  double E(const std::vector<double>& y, const std::vector<double>& x, std::vector<double>* g = nullptr) const {
    double e = 0;
    std::vector<double> d(static_cast<size_t>(Nt), 0.0);
    dm_efb(&e, d.data(), y.data(), x.data(), codes, el, b, n);
    if (g != nullptr) *g = d;
    return e;
  }
  std::vector<double> G(const std::vector<double>& x) const {
    std::vector<double> g(N, 0.0);
    dm_efbx(g.data(), Y.data(), x.data(), codes, el, b, n);
    return g;
  }
};

// Reads a symmetric matrix stored as its lower triangle, row by row. An element above the diagonal
// is swapped: at(H, 1, 2) reads row 2, column 1, which is H[2 * 3 / 2 + 1] = H[4].
double at(const std::vector<double>& H, int r, int c) { return r >= c ? H[r * (r + 1) / 2 + c] : H[c * (c + 1) / 2 + r]; }

TEST(DmDDb1PairEnergy, DerivativesMatchCentralDifferences) {
  test::dm_arena();
  Pair p;
  ASSERT_NE(p.b, nullptr);
  // Two angles, one variable for each of the 8 * 7 / 2 = 28 atom pairs, and three more for the pi
  // vector of the C-C pair: 33.
  ASSERT_EQ(p.Nt, 2 + 28 + 3);
  const int N = Pair::N, Nt = p.Nt;
  std::vector<double> dE;
  const double E0 = p.E(p.Y, p.R, &dE);
  EXPECT_GT(std::fabs(E0), 1e-3);
  constexpr double h = 1e-5;
  // Over the variables: the angles carry no energy.
  for (int k = 0; k < Nt; ++k) {
    std::vector<double> y = p.Y;
    y[k] += h;
    const double Ep = p.E(y, p.R);
    // y already stands at +h, so taking off 2 h lands at -h.
    y[k] -= 2 * h;
    const double Em = p.E(y, p.R);
    EXPECT_NEAR(dE[k], (Ep - Em) / (2 * h), 1e-8) << k;
  }
  EXPECT_EQ(dE[0], 0.0);
  EXPECT_EQ(dE[1], 0.0);
  // The C-C pair (first after the angles) has its pi vector in the energy.
  EXPECT_GT(std::fabs(dE[3]) + std::fabs(dE[4]) + std::fabs(dE[5]), 1e-3);
  // Over the coordinates, with a response dYdR.
  const std::vector<double> g = p.G(p.R);
  // H is a packed triangle of 24 * 25 / 2 = 300 elements; Q, Qr and dY hold one row of Nt
  // variables per coordinate.
  std::vector<double> H(N * (N + 1) / 2, 0.0), Q(N * Nt, 0.0), Qr(N * Nt, 0.0), dY(N * Nt);
  for (int e = 0; e < N * Nt; ++e) dY[e] = std::cos(0.37 * e + 0.1);
  dm_efbxx(H.data(), Q.data(), p.Y.data(), nullptr, p.R.data(), p.codes, p.el, p.b, Nt, Pair::n);
  std::vector<double> H2(N * (N + 1) / 2, 0.0);
  dm_efbxx(H2.data(), Qr.data(), p.Y.data(), dY.data(), p.R.data(), p.codes, p.el, p.b, Nt, Pair::n);
  // Exact equality: passing a response may change the mixed block but not the Hessian.
  EXPECT_EQ(H2, H);
  double big = 0;
  for (int r = 0; r < N; ++r) {
    std::vector<double> x = p.R, dp, dm;
    x[r] += h;
    const double Ep = p.E(p.Y, x, &dp);
    const std::vector<double> gp = p.G(x);
    x[r] -= 2 * h;
    const double Em = p.E(p.Y, x, &dm);
    const std::vector<double> gm = p.G(x);
    EXPECT_NEAR(g[r], (Ep - Em) / (2 * h), 1e-8) << r;
    big = std::fmax(big, std::fabs(g[r]));
    for (int c = 0; c < N; ++c) EXPECT_NEAR(at(H, r, c), (gp[c] - gm[c]) / (2 * h), 1e-7) << r << " " << c;
    // dp and dm are the variable derivatives at the two shifted geometries with Y held fixed, so
    // their difference is the mixed block without a response.
    for (int k = 0; k < Nt; ++k) EXPECT_NEAR(Q[r * Nt + k], (dp[k] - dm[k]) / (2 * h), 1e-7) << r << " " << k;
    // The response adds half of d2E/dY2 along row r of dYdR.
    std::vector<double> y = p.Y, up, um;
    // Stepping along the whole row gives d2E/dY2 times that row as (up - um) / (2 h) without
    // building the matrix. Half of it is 0.25 (up - um) / h, the factor used below.
    for (int k = 0; k < Nt; ++k) y[k] += h * dY[r * Nt + k];
    p.E(y, p.R, &up);
    for (int k = 0; k < Nt; ++k) y[k] -= 2 * h * dY[r * Nt + k];
    p.E(y, p.R, &um);
    for (int k = 0; k < Nt; ++k)
      EXPECT_NEAR(Qr[r * Nt + k] - Q[r * Nt + k], 0.25 * (up[k] - um[k]) / h, 1e-7) << r << " " << k;
  }
  // Guards against a gradient that is zero throughout, which would match its differences
  // trivially.
  EXPECT_GT(big, 1e-3);
}

TEST(DmDDb1PairEnergy, CheckRoutineAgrees) {
  test::dm_arena();
  Pair p;
  ASSERT_NE(p.b, nullptr);
  testing::internal::CaptureStdout();
  dm_efbxx_test(p.Y.data(), p.R.data(), p.codes, p.el, p.b, Pair::n);
  const std::string out = testing::internal::GetCapturedStdout();
  int count = 0;
  for (size_t at = out.find("max="); at != std::string::npos; at = out.find("max=", at + 1), ++count)
    EXPECT_LT(std::strtod(out.c_str() + at + 4, nullptr), 1e-6) << out.substr(at, 20);
  // The loop above passes on empty output, so the count makes sure that the 48 maxima were
  // printed, two per coordinate.
  EXPECT_EQ(count, 2 * Pair::N);
  for (size_t at = out.find(" ("); at != std::string::npos; at = out.find(" (", at + 1))
    EXPECT_LT(std::fabs(std::strtod(out.c_str() + at + 2, nullptr)), 1e-6);
}

TEST(DmDDb1PairEnergy, OneAtomAddsNothing) {
  test::dm_arena();
  Pair p;
  ASSERT_NE(p.b, nullptr);
  const int32_t codes[1] = {1}, el[1] = {p.el[0]};
  const double Y[1] = {0.7}, R[3] = {0, 0, 0};
  // E starts at 0.5 rather than 0, so overwriting it would show as well as adding to it.
  double E = 0.5, dE[1] = {0}, G[3] = {0, 0, 0};
  dm_efb(&E, dE, Y, R, codes, el, p.b, 1);
  dm_efbx(G, Y, R, codes, el, p.b, 1);
  EXPECT_EQ(E, 0.5);
  EXPECT_EQ(dE[0], 0.0);
  EXPECT_EQ(G[2], 0.0);
}

}  // namespace
}  // namespace qv
