// Accuracy formulas (closed values for eps = 1e-8) and the atomic partitions:
// shares of a point summing to one over its atoms, the edge cases of a
// point on a nucleus, a single atom, equal distances and distant points, and
// the analytic gradients and Hessians against central differences (1e-6
// relative) in the positions of the atoms that do not own the point; the
// turn's point Hessian finite at a point of vanishing share (xc_back).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dft/grids/basis_values.hpp"
#include "dft/grids/grid_parameters.hpp"
#include "dft/grids/grid_support.hpp"
#include "dft/grids/lane_math.hpp"
#include "dft/grids/partition.hpp"
#include "dft/grids/sgrid.hpp"
#include "dft/grids/xc_walk.hpp"

namespace qv {
namespace {

constexpr double kHPartition = 1e-4;

double relative_partition(double a, double b) { return std::fabs(a - b) / (1e-3 + std::fabs(b)); }

TEST(GridParameters, ClosedValues) {
  double out[2], x;
  const double in[2] = {2.0, 0.5};
  grid_cr(out, in, &x, 2, 1e-8);
  EXPECT_NEAR(x, 10.004196347241235, 1e-13);
  EXPECT_NEAR(out[0], 2.0 / 11.418661408457583, 1e-15);
  EXPECT_NEAR(out[1], 0.5 / 11.418661408457583, 1e-15);
  double only = 3.0;
  grid_cr(&only, &only, nullptr, 1, 1e-8);  // in place, no power
  EXPECT_NEAR(only, 3.0 / 11.418661408457583, 1e-15);
  double x0 = 0.0;
  grid_cr(nullptr, nullptr, &x0, 0, 1e-8);
  EXPECT_EQ(x0, x);
  double q;
  SGrid g{};
  grid_pe(&g, &q, 1e-8);
  EXPECT_EQ(g.apow, x);
  EXPECT_NEAR(q, 1.0 / 11.418661408457583, 1e-16);
  double de;
  for (double eps : {0.5, 0.1, std::pow(2.0, -4.2)}) {
    grid_de(&de, eps);
    EXPECT_EQ(de, 0.91) << eps;
  }
  grid_de(&de, 1e-8);
  EXPECT_NEAR(de, 0.91 + 0.0608 * std::pow(26.5754247590989 - 4.2, 1.59), 1e-12);
  double re;
  EXPECT_NEAR(grid_re(&re, 0.9), 4.38, 1e-4);
  double r1, r2;
  grid_re(&r1, std::pow(2.0, -60.0));
  grid_re(&r2, std::pow(2.0, -61.0));
  EXPECT_NEAR(r2 - r1, 0.123, 1e-12);
}

class Partition : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -32);
    test::write_molecule("Molecule", test::water());
    test::write_bases();
    mol_ = rdmol(1, "Molecule");
    fit_ = rdbas(1, "Basis2", mol_);
    bfsiz(fit_, 1e-16);
    atd_ = test::promolecule(fit_, mol_);
  }
  void TearDown() override { disk_close(); }
  MoleculeBlock* mol_;
  BasisBlock* fit_;
  std::vector<double> atd_;
};

const int32_t kList[3] = {0, 1, 2};
const double kAlpha[3] = {0.06, 0.02, 0.025};

TEST_F(Partition, SharesSumToOne) {
  const double pts[][3] = {{0.3, -0.4, 0.5}, {0.1, 1.2, -0.7}, {2.5, 3.0, -1.0}, {0.0, -1.43, -0.88}};
  std::vector<double> values(fit_->nbf);
  std::vector<int32_t> index(fit_->nbf);
  int32_t offs[4];
  const int32_t all[4] = {0, 1, 2, -1};
  for (const auto& P : pts) {
    double se = 0.0, sa = 0.0;
    bfval0(fit_, P, all, values.data(), index.data(), offs);
    for (int own = 0; own < 3; ++own) {
      double w = 2.0;
      apfe(&w, nullptr, nullptr, kAlpha, P, mol_->xyz, 10.0, kList, own, 3, 0);
      se += w;
      w = 2.0;
      apfa(&w, nullptr, nullptr, atd_.data(), values.data(), index.data(), offs, own, 1, 3, 0);
      sa += w;
    }
    EXPECT_NEAR(se, 2.0, 1e-15);
    EXPECT_NEAR(sa, 2.0, 1e-15);
  }
}

// Units in the last place of the double nearest to the reference e.
double ulps(double y, long double e) {
  const double d = static_cast<double>(e);
  const double ulp = std::nextafter(std::fabs(d), INFINITY) - std::fabs(d);
  return static_cast<double>(std::fabs(static_cast<long double>(y) - e) / ulp);
}

// The construction's exponentials and logarithms against long double expl
// and logl (64-bit significands, so exact to far below a double ulp): at most
// two ulps over the whole range, exp(0) = 1 and log(1) = 0 exactly, the
// limits, and a group's tail lanes unaffected by the others.
TEST(LaneMath, AgainstLongDouble) {
  constexpr int kGroups = 4000;
  std::vector<double> x(8 * kGroups), y(8 * kGroups);
  double worst = 0.0;
  for (int k = 0; k < 8 * kGroups; ++k) x[k] = -708.0 + 1417.0 * k / (8.0 * kGroups - 1) + 1e-3 * std::sin(k);
  x[1] = 0.0;
  x[2] = 1.0;
  x[3] = -1e-300;
  x[4] = 1e-17;
  lane_exp(y.data(), x.data(), kGroups);
  for (int k = 0; k < 8 * kGroups; ++k) worst = std::max(worst, ulps(y[k], std::exp(static_cast<long double>(x[k]))));
  EXPECT_LE(worst, 2.0) << "exp";
  EXPECT_EQ(y[1], 1.0);
  // Subnormal results and the ends of the range.
  double lim[8] = {-720.0, -745.0, -745.3, -1000.0, 709.7, 709.8, 1000.0, -2.5}, out[8];
  lane_exp(out, lim, 1);
  EXPECT_NEAR(out[0], std::exp(-720.0), 1e-15 * std::exp(-720.0) + 1e-323);
  EXPECT_GT(out[1], 0.0);
  EXPECT_EQ(out[2], 0.0);
  EXPECT_EQ(out[3], 0.0);
  EXPECT_LE(ulps(out[4], std::exp(static_cast<long double>(lim[4]))), 2.0);
  EXPECT_EQ(out[5], INFINITY);
  EXPECT_EQ(out[6], INFINITY);
  EXPECT_LE(ulps(out[7], std::exp(static_cast<long double>(lim[7]))), 2.0);
  // Logarithms from the smallest normal number to the largest, and near 1.
  worst = 0.0;
  for (int k = 0; k < 8 * kGroups; ++k) {
    const double t = -1.0 + 2.0 * k / (8.0 * kGroups - 1);
    x[k] = k % 2 == 0 ? std::pow(2.0, 1020.0 * t) * (1.0 + 0.3 * std::sin(k)) : 1.0 + 1e-3 * t;
  }
  x[0] = 1.0;
  x[2] = 2.2250738585072014e-308;
  x[4] = 1.7976931348623157e308;
  lane_log(y.data(), x.data(), kGroups);
  for (int k = 1; k < 8 * kGroups; ++k) worst = std::max(worst, ulps(y[k], std::log(static_cast<long double>(x[k]))));
  EXPECT_LE(worst, 2.0) << "log";
  EXPECT_EQ(y[0], 0.0);
}

// The construction's analytic partition equals apfe's to a few ulps, on and
// off the atoms' own shells, and its shares sum to the factor.
TEST_F(Partition, LanesAgainstApfe) {
  const double pts[][3] = {{0.3, -0.4, 0.5}, {0.1, 1.2, -0.7}, {2.5, 3.0, -1.0}, {0.0, -1.43, -0.88}, {9.0, -7.0, 4.0}};
  for (const auto& P : pts) {
    double sum = 0.0;
    for (int own = 0; own < 3; ++own) {
      double w = 2.0, v = 2.0;
      apfe(&w, nullptr, nullptr, kAlpha, P, mol_->xyz, 10.0, kList, own, 3, 0);
      apfe_lanes(&v, kAlpha, P, mol_->xyz, 10.0, kList, own, 3);
      EXPECT_NEAR(v, w, 1e-15 * (1.0 + w)) << own;
      sum += v;
    }
    EXPECT_NEAR(sum, 2.0, 1e-15);
  }
  // On another atom's nucleus the share is 0, on its own 1.
  double w = 3.0;
  apfe_lanes(&w, kAlpha, mol_->xyz + 3, mol_->xyz, 10.0, kList, 0, 3);
  EXPECT_EQ(w, 0.0);
  w = 3.0;
  apfe_lanes(&w, kAlpha, mol_->xyz + 3, mol_->xyz, 10.0, kList, 1, 3);
  EXPECT_EQ(w, 3.0);
}

// Eight points to a lane must give each point apfe_lanes' own bits: 13 points
// (a part group), one of them on a hydrogen nucleus (the own atom's or not).
TEST_F(Partition, PointLanesEqualApfeLanes) {
  std::vector<double> pts(3 * 13);
  for (int k = 0; k < 13; ++k) {
    pts[3 * k] = 0.7 * std::sin(1.3 * k) + 0.1 * k;
    pts[3 * k + 1] = -1.5 + 0.35 * k;
    pts[3 * k + 2] = 0.9 * std::cos(0.8 * k);
  }
  for (int c = 0; c < 3; ++c) pts[3 * 9 + c] = mol_->xyz[3 + c];
  const int32_t ids[13] = {12, 0, 5, 9, 1, 2, 3, 4, 6, 7, 8, 10, 11};
  for (int own = 0; own < 3; ++own) {
    std::vector<double> w(13), expect(13);
    for (int k = 0; k < 13; ++k) {
      w[k] = expect[k] = 0.5 + k;
      apfe_lanes(&expect[k], kAlpha, &pts[3 * ids[k]], mol_->xyz, 10.0, kList, own, 3);
    }
    apfe_points(w.data(), kAlpha, pts.data(), ids, 13, mol_->xyz, 10.0, kList, own, 3);
    for (int k = 0; k < 13; ++k) EXPECT_EQ(w[k], expect[k]) << "own " << own << " point " << k;
    EXPECT_EQ(w[3], own == 1 ? 3.5 : 0.0);
  }
}

TEST_F(Partition, EdgeCases) {
  const double P[3] = {0.3, -0.4, 0.5};
  double w = 0.7;
  apfe(&w, nullptr, nullptr, kAlpha, P, mol_->xyz, 10.0, kList, 0, 1, 0);
  EXPECT_EQ(w, 0.7);  // one atom keeps the whole weight
  // Two atoms of equal width at equal distance.
  const double two[6] = {-1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
  const double mid[3] = {0.0, 0.7, -0.2};
  const double alpha2[2] = {0.05, 0.05};
  const int32_t list2[2] = {0, 1};
  for (int own = 0; own < 2; ++own) {
    w = 1.0;
    apfe(&w, nullptr, nullptr, alpha2, mid, two, 9.0, list2, own, 2, 0);
    EXPECT_NEAR(w, 0.5, 1e-15);
  }
  // On a nucleus (within 2^-20 bohr): the nucleus's atom owns the point.
  const double near_h[3] = {mol_->xyz[3] + 5e-7, mol_->xyz[4], mol_->xyz[5]};
  std::vector<double> g(9, 1.0), H(81, 1.0);
  w = 0.9;
  apfe(&w, g.data(), H.data(), kAlpha, near_h, mol_->xyz, 10.0, kList, 0, 3, 2);
  EXPECT_EQ(w, 0.0);
  for (double x : g) EXPECT_EQ(x, 0.0);
  for (double x : H) EXPECT_EQ(x, 0.0);
  w = 0.9;
  apfe(&w, g.data(), nullptr, kAlpha, near_h, mol_->xyz, 10.0, kList, 1, 3, 1);
  EXPECT_EQ(w, 0.9);
  // Far from every atom, where each exp(-a^2) alone would underflow.
  const double far[3] = {60.0, -45.0, 30.0};
  double sum = 0.0;
  for (int own = 0; own < 3; ++own) {
    w = 1.0;
    apfe(&w, nullptr, nullptr, kAlpha, far, mol_->xyz, 10.0, kList, own, 3, 0);
    EXPECT_TRUE(std::isfinite(w));
    sum += w;
  }
  EXPECT_NEAR(sum, 1.0, 1e-14);
  // A negative fitted atomic density: a tiny but positive share.
  std::vector<double> neg = atd_;
  for (int f = fit_->fatom[1]; f < fit_->fatom[2]; ++f) neg[f] = -1.0;
  std::vector<double> values(fit_->nbf);
  std::vector<int32_t> index(fit_->nbf);
  int32_t offs[4];
  const int32_t all[4] = {0, 1, 2, -1};
  bfval0(fit_, P, all, values.data(), index.data(), offs);
  w = 1.0;
  apfa(&w, nullptr, nullptr, neg.data(), values.data(), index.data(), offs, 1, 1, 3, 0);
  EXPECT_GT(w, 0.0);
  EXPECT_LT(w, 1e-12);
}

TEST_F(Partition, AnalyticDerivatives) {
  const double P[3] = {0.35, 0.9, -0.3};
  const int c = 3, n = 9;
  for (int own = 0; own < 3; ++own)
    for (int which = 0; which < 2; ++which) {
      // which 0: apfe; 1: apfa on the fit functions at the fixed point.
      auto eval = [&](double* w, double* g, double* H, int order) {
        *w = 1.0;
        if (which == 0) {
          apfe(w, g, H, kAlpha, P, mol_->xyz, 10.004196347241235, kList, own, c, order);
        } else {
          std::vector<double> values(10 * fit_->nbf);
          std::vector<int32_t> index(fit_->nbf);
          int32_t offs[4];
          const int32_t all[4] = {0, 1, 2, -1};
          bfval2(fit_, P, all, values.data(), index.data(), offs);
          apfa(w, g, H, atd_.data(), values.data(), index.data(), offs, own, 10, c, order);
        }
      };
      double w, g[n], H[n * n];
      eval(&w, g, H, 2);
      for (int col = 0; col < n; ++col) {
        if (col / 3 == own) continue;
        double wp, wm, gp[n], gm[n];
        mol_->xyz[col] += kHPartition;
        eval(&wp, gp, nullptr, 1);
        mol_->xyz[col] -= 2 * kHPartition;
        eval(&wm, gm, nullptr, 1);
        mol_->xyz[col] += kHPartition;
        EXPECT_LT(relative_partition(g[col], (wp - wm) / (2 * kHPartition)), 1e-6) << which << " own " << own << " " << col;
        for (int row = col; row < n; ++row) {
          if (row / 3 == own) continue;
          EXPECT_LT(relative_partition(H[row * n + col], (gp[row] - gm[row]) / (2 * kHPartition)), 1e-6)
              << which << " own " << own << " H(" << row << "," << col << ")";
        }
      }
    }
}

// A point of the oxygen's sphere far beyond a hydrogen, where 1e-218 of its
// weight is the oxygen's (coarse grids reach such points): the own-entry
// share q/w would make xc_point_hessian's q/w^2 overflow; xc_back gives 0
// there and the point's Hessian is finite, while an ordinary point keeps q/w
// to the bit, Becke's cells and w = 0 none.
TEST_F(Partition, VanishingShareTurnTerms) {
  const double q = 5.0;
  const int L = 3, m = 3 * L;
  auto weight = [&](const double* P, int own, double* g, double* H) {
    double w = q;
    std::fill(g, g + m, 0.0);
    std::fill(H, H + m * m, 0.0);
    apfe(&w, g, H, kAlpha, P, mol_->xyz, 10.0, kList, own, L, 2);
    return w;
  };
  double g[m], H[m * m], de[m], d2e[m * m], dI[m], d2I[m * m];
  for (int k = 0; k < m; ++k) de[k] = 0.1 * (k + 1);
  for (int k = 0; k < m * m; ++k) d2e[k] = 0.01 * (k % 7 - 3);
  auto finite = [&] {
    bool ok = true;
    for (double v : dI) ok = ok && std::isfinite(v);
    for (double v : d2I) ok = ok && std::isfinite(v);
    return ok;
  };
  const double far[3] = {0.0, -20.0, 0.0};
  const double w = weight(far, 0, g, H);
  ASSERT_GT(w, 0.0);
  ASSERT_LT(w / q, 1e-200);
  EXPECT_EQ(xc_back(q, w, false), 0.0);
  xc_point_hessian(dI, d2I, g, H, de, d2e, kList, L, 0, L, false, w, 1.0, q / w);
  EXPECT_FALSE(finite());  // the share as it was: the point's terms overflow
  xc_point_hessian(dI, d2I, g, H, de, d2e, kList, L, 0, L, false, w, 1.0, xc_back(q, w, false));
  EXPECT_TRUE(finite());
  const double near[3] = {0.0, 6.0, 4.0};
  const double wn = weight(near, 1, g, H);
  EXPECT_EQ(xc_back(q, wn, false), q / wn);
  EXPECT_EQ(xc_back(q, wn, true), 0.0);
  EXPECT_EQ(xc_back(q, 0.0, false), 0.0);
}

TEST_F(Partition, FiniteDifferencePrinter) {
  const double P[3] = {0.35, 0.9, -0.3};
  testing::internal::CaptureStdout();
  apfe_test(kAlpha, P, mol_->xyz, kList, 1, 3, 10.0);
  const std::string text = testing::internal::GetCapturedStdout();
  const size_t at = text.find("gmax=");
  ASSERT_NE(at, std::string::npos);
  double gmax = 0.0, hmax = 0.0;
  ASSERT_EQ(std::sscanf(text.c_str() + at, "gmax=%lf hmax=%lf", &gmax, &hmax), 2);
  EXPECT_LT(gmax, 1e-7);
  EXPECT_LT(hmax, 1e-6);
}

}  // namespace
}  // namespace qv
