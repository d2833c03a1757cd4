// The sGrid: record round trip, the two radial constructions (one outer
// radius for all atoms, the ends of the scans, appended shells, missing
// angular momenta), the printout of an empty sGrid, the angular-level
// formula's building blocks and sgrid_l, points and weights with both
// partitions, and the sphere test sgrid_KSbb.
#include "dft/grids/sgrid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "dft/grids/angular_level.hpp"
#include "dft/grids/cell_weights.hpp"
#include "dft/grids/grid_parameters.hpp"
#include "dft/grids/grid_support.hpp"
#include "dft/grids/lebedev.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/sgrid_points.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "support/atomic_support.hpp"

namespace qv {
namespace {

// sum over the points of W sum_A exp(-|r - R_A|^2) for the three atoms of water.
double sgrid_gaussian_sum(const std::vector<double>& W, const std::vector<double>& X, const double* xyz) {
  double s = 0.0;
  for (size_t k = 0; k < W.size(); ++k) {
    double e = 0.0;
    for (int a = 0; a < 3; ++a) {
      const double* R = xyz + 3 * a;
      const double* P = X.data() + 3 * k;
      e += std::exp(-((P[0] - R[0]) * (P[0] - R[0]) + (P[1] - R[1]) * (P[1] - R[1]) + (P[2] - R[2]) * (P[2] - R[2])));
    }
    s += W[k] * e;
  }
  return s;
}

class SGrids : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 27, 0);
    char path[] = "";
    disk_open(path, -64);
    test::write_molecule("Molecule", test::water());
    test::write_bases();
    mol_ = rdmol(1, "Molecule");
    basis_ = rdbas(1, "Basis", mol_);
  }
  void TearDown() override { disk_close(); }
  MoleculeBlock* mol_;
  BasisBlock* basis_;
};

TEST_F(SGrids, RecordRoundTrip) {
  SGrid* g = sgrid_b(basis_, 1e-6, 1e-10);
  sgrid_w(rec::kSGrid, g);
  EXPECT_EQ(sgrid_bytes(2, 50), 1264);
  SGrid* h = sgrid_r(rec::kSGrid);
  EXPECT_EQ(h->natom, g->natom);
  EXPECT_EQ(h->nshell, g->nshell);
  EXPECT_EQ(h->ntotal, g->ntotal);
  EXPECT_EQ(h->apow, g->apow);
  EXPECT_EQ(h->afac, g->afac);
  EXPECT_EQ(h->hlog, g->hlog);
  EXPECT_EQ(h->acc, 1e-6);
  EXPECT_EQ(h->rthr, 1e-10);
  for (int a = 0; a <= g->natom; ++a) EXPECT_EQ(h->ishell[a], g->ishell[a]);
  for (int a = 0; a < g->natom; ++a) {
    EXPECT_EQ(h->lbase[a], g->lbase[a]);
    EXPECT_EQ(h->escale[a], g->escale[a]);
    EXPECT_EQ(h->alpha[a], g->alpha[a]);
    EXPECT_EQ(h->rcut2[a], g->rcut2[a]);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(h->axes[9 * a + k], g->axes[9 * a + k]);
  }
  for (int s = 0; s < g->nshell; ++s) {
    EXPECT_EQ(h->nang[s], g->nang[s]);
    EXPECT_EQ(h->rad[s], g->rad[s]);
    EXPECT_EQ(h->wrad[s], g->wrad[s]);
  }
  arena_free(g);
}

TEST_F(SGrids, AccuracyConstruction) {
  SGrid* g = sgrid_b(basis_, 1e-6, 1e-10);
  double re;
  grid_re(&re, 1e-6);
  const double c = 2.0 * std::min(0.5, 0.2);  // smallest exponent of the basis: 0.2 (hydrogen)
  const double R = re / std::sqrt(c);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(g->escale[a], c);
    EXPECT_EQ(g->rcut2[a], R * R);
    EXPECT_EQ(g->lbase[a], 4 * basis_->atoms[a]->lmax);
    const int last = g->ishell[a + 1] - 1;
    // The outer scan starts at ln R + 1/2 and ends before the first radius
    // beyond R, so the last shell may lie up to a factor e^(1/2) outside R.
    EXPECT_LE(g->rad[last], R * std::exp(0.5));
    EXPECT_GT(g->rad[last] * std::exp(g->hlog), R);
    for (int s = g->ishell[a]; s <= last; ++s) {
      EXPECT_EQ(g->nang[s], msphere(g->lbase[a]));
      if (s > g->ishell[a]) {
        EXPECT_GT(g->rad[s], g->rad[s - 1]);
      }
    }
    for (int k = 0; k < 9; ++k) EXPECT_EQ(g->axes[9 * a + k], k % 4 == 0 ? 1.0 : 0.0);
  }
  // The two hydrogens share one shell list.
  ASSERT_EQ(g->ishell[2] - g->ishell[1], g->ishell[3] - g->ishell[2]);
  for (int s = 0; s < g->ishell[2] - g->ishell[1]; ++s) EXPECT_EQ(g->rad[g->ishell[1] + s], g->rad[g->ishell[2] + s]);
  // A spherical Gaussian integrates on an atom's radial shells (weights
  // include 4 pi r^2): sum wrad exp(-r^2) = pi^(3/2).
  double s = 0.0;
  for (int k = g->ishell[0]; k < g->ishell[1]; ++k) s += g->wrad[k] * std::exp(-g->rad[k] * g->rad[k]);
  EXPECT_NEAR(s, std::pow(test::kPi, 1.5), 1e-6);
  arena_free(g);
  // A threshold that never stops the inner scan starts 127 steps in (zero
  // would stop it where the radii underflow to 0).
  const double h = 0.6931471805599453 / 0.91;
  const int all = rw_b(nullptr, nullptr, 0.3, 20.0, h, -1.0);
  const int i0 = static_cast<int>((std::log(0.3) - 0.5) / h);
  int j = static_cast<int>((std::log(20.0) + 0.5) / h);
  while (std::exp(j * h - 0.125 * std::exp(-2.0 * (j * h - std::log(0.3)))) <= 20.0) ++j;
  EXPECT_EQ(all, j - (i0 - 127));
}

TEST_F(SGrids, DensityConstruction) {
  SGrid* g0 = sgrid_b0(basis_, 0, 0.25, 1e-10);
  const int n0 = g0->ishell[1];
  std::vector<double> r0(g0->rad, g0->rad + n0);
  SGrid* g3 = sgrid_b0(basis_, 3, 0.25, 1e-10);
  EXPECT_EQ(g3->ishell[1], n0 + 3);
  for (int k = 0; k < n0; ++k) EXPECT_EQ(g3->rad[k], r0[k]);
  EXPECT_NEAR(std::log(g3->rad[n0 + 2] / g3->rad[n0 - 1]), 0.75, 1e-3);  // three steps of h outside
  EXPECT_EQ(g3->nshell, g0->nshell + 9);
  EXPECT_EQ(g0->apow, 0.0);
  sgrid_a(g0, basis_, 1e-10);
  EXPECT_EQ(g0->escale[1], 2 * 0.2);
  EXPECT_NEAR(g0->rcut2[1], -std::log(1e-10) / 0.4, 1e-12);
  // An atom with s and d shells but no p: the missing momentum is skipped.
  const StagedShell shells[2] = {staged_shell(0, {4.0, 0.5}, {0.6, 0.5}), staged_shell(2, {1.2}, {1.0})};
  AtomicBasisBlock* b = atbset(shells, 2, 0);
  // The map evaluated by hand (i0 = -6, j0 = 2): the scans keep shells -13 to 6.
  const int n = rw_b0(nullptr, nullptr, b, 0, 0.25, 1e-10);
  EXPECT_EQ(n, 20);
  std::vector<double> rad(n), wrad(n);
  EXPECT_EQ(rw_b0(rad.data(), wrad.data(), b, 0, 0.25, 1e-10), n);
  for (int k = 0; k < n; ++k) EXPECT_TRUE(std::isfinite(rad[k]) && std::isfinite(wrad[k]));
}

TEST_F(SGrids, PrintoutOfAnEmptySGrid) {
  SGrid* g = sgrid_m(0, 0);
  testing::internal::CaptureStdout();
  sgrid_pl(g);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n grid\n atom  * :           np =     0\n");
  SGrid* h = sgrid_b(basis_, 1e-6, 1e-10);
  testing::internal::CaptureStdout();
  sgrid_pl(h);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find(" atom   1: nr = "), std::string::npos);
  EXPECT_NE(text.find(" atom  * :           np = "), std::string::npos);
}

TEST(AngularLevel, BuildingBlocks) {
  for (double z : {-40.0, -2.0, 0.0, 1.5, 40.0}) EXPECT_NEAR(grid_fl_ev(z), 1.0 / (1.0 + std::exp(z)), 1e-16);
  EXPECT_NEAR(grid_fl_le(0.3, 2.0), std::log(1 + std::exp(0.6)) / 2.0, 1e-16);
  EXPECT_EQ(grid_fl_le(20.0, 2.0), 20.0);
  EXPECT_EQ(grid_fl_p(-1.0, 2.0), 0.0);
  EXPECT_EQ(grid_fl_p(1e-9, 2.0), 1e-9);
  // The compiler may fold expm1(1) correctly rounded where the library is one
  // unit in the last place off.
  EXPECT_DOUBLE_EQ(grid_fl_p(0.5, 2.0), std::expm1(1.0) / 2.0);
  EXPECT_EQ(grid_fl_ee(0.0, 3.0, 5.0), 1.0);
  for (double a : {-0.7, 0.4})
    EXPECT_NEAR(grid_fl_ee(a, 3.0, 5.0), 8.0 / (3.0 * std::exp(-5.0 * a) + 5.0 * std::exp(3.0 * a)), 1e-15);
  EXPECT_NEAR(grid_fl_r8(0.01, 2.0, 5.0), 0.02, 1e-12);
  EXPECT_NEAR(grid_fl_r8(100.0, 2.0, 5.0), 5.0, 1e-12);
  // Denominator (h + a) a + 1 = 1.5.
  EXPECT_NEAR(grid_fl_b0(0.5, 1, 2, 3, 4, 5, 0.5), ((((5 * 0.5 + 4) * 0.5 + 3) * 0.5 + 2) * 0.5 + 1) / 1.5, 1e-15);
  // A neighbour far away demands nothing: its threshold exceeds any accuracy.
  EXPECT_EQ(grid_fl(2.0, 60.0, 30.0), 0.0);
  EXPECT_GE(grid_fl(1.5, 3.0, 40.0), 0.0);
}

TEST_F(SGrids, AngularLevels) {
  SGrid* g = sgrid_b(basis_, 1e-6, 1e-10);
  // One atom alone keeps its base level on every shell.
  const double far[9] = {0, 0, 0, 500, 0, 0, 0, 500, 0};
  sgrid_l(g, far, 1e-6);
  for (int a = 0; a < 3; ++a)
    for (int s = g->ishell[a]; s < g->ishell[a + 1]; ++s) EXPECT_EQ(g->nang[s], msphere(g->lbase[a]));
  // Neighbours raise levels, never lower them; caps at 5810 points.
  sgrid_l(g, mol_->xyz, 1e-6);
  int64_t total = 0;
  bool raised = false;
  for (int a = 0; a < 3; ++a)
    for (int s = g->ishell[a]; s < g->ishell[a + 1]; ++s) {
      EXPECT_GE(g->nang[s], msphere(g->lbase[a]));
      EXPECT_GT(lsphere(g->nang[s]), 0);
      raised = raised || g->nang[s] > msphere(g->lbase[a]);
      total += g->nang[s];
    }
  EXPECT_TRUE(raised);
  EXPECT_EQ(g->ntotal, total);
}

TEST_F(SGrids, PointsAndWeights) {
  SGrid* g = sgrid_b(basis_, 1e-8, 1e-12);
  sgrid_l(g, mol_->xyz, 1e-8);
  std::vector<double> W(g->ntotal), X(3 * g->ntotal), W1(g->ntotal), X1(3 * g->ntotal);
  std::vector<int32_t> owner(g->nshell, 0);
  sgridW(W.data(), X.data(), mol_->xyz, g, 1);
  sgrid_W(W1.data(), X1.data(), mol_->xyz, g, owner.data(), 0);
  EXPECT_EQ(W, W1);
  EXPECT_EQ(X, X1);
  // Becke weights: quadrature weight times w1polyn of order 4.
  const double s = sgrid_gaussian_sum(W, X, mol_->xyz);
  EXPECT_NEAR(s, 3 * std::pow(test::kPi, 1.5), 1e-4);
  const int shell = g->ishell[1] + 5;
  int64_t base = 0;
  for (int t = 0; t < shell; ++t) base += g->nang[t];
  std::vector<double> q(3 * g->nang[shell]), v(g->nang[shell]);
  angq(q.data(), v.data(), mol_->xyz + 3, g->axes + 9, g->nang[shell], g->rad[shell], g->wrad[shell] / (4 * test::kPi));
  for (int k = 0; k < g->nang[shell]; ++k) {
    double b;
    w1polyn(&b, q.data() + 3 * k, mol_->xyz, 4, 1, 3);
    EXPECT_NEAR(W[base + k], v[k] * b, 1e-15 * v[k]);
  }
  // The analytic partition needs widths: sgrid_b has them.
  sgridW(W.data(), nullptr, mol_->xyz, g, 0);
  double t = 0.0;
  for (double w : W) t += w;
  EXPECT_GT(t, 0.0);
  // Owners: shells of other processes are left out.
  for (int k = 0; k < g->nshell; ++k) owner[k] = k % 2;
  std::vector<double> half(g->ntotal, -1.0);
  sgrid_W(half.data(), nullptr, mol_->xyz, g, owner.data(), 1);
  int64_t count = 0;
  for (int k = 0; k < g->nshell; ++k) count += k % 2 ? g->nang[k] : 0;
  EXPECT_NE(half[count - 1], -1.0);
  EXPECT_EQ(half[count], -1.0);
}

// A tight accuracy gives the shells near the other nuclei the largest
// spheres (4334 to 5810 points); their Becke-weighted points integrate the
// Gaussians on the three atoms to 3 pi^(3/2) (measured 3e-11 off; 1.5e-10
// with the smaller spheres of PointsAndWeights: the radial rule's limit).
TEST_F(SGrids, LargestSpheres) {
  SGrid* g = sgrid_b(basis_, 1e-8, 1e-12);
  sgrid_l(g, mol_->xyz, 1e-12);
  std::set<int> large;
  for (int s = 0; s < g->nshell; ++s)
    if (g->nang[s] >= 4334) large.insert(g->nang[s]);
  EXPECT_EQ(large, std::set<int>({4334, 4802, 5294, 5810}));
  std::vector<double> W(g->ntotal), X(3 * g->ntotal);
  sgridW(W.data(), X.data(), mol_->xyz, g, 1);
  const double s = sgrid_gaussian_sum(W, X, mol_->xyz);
  EXPECT_NEAR(s, 3 * std::pow(test::kPi, 1.5), 1e-9);
  arena_free(g);
}

TEST_F(SGrids, SphereTest) {
  SGrid* g = sgrid_b(basis_, 1e-6, 1e-10);
  // Accuracy so loose that every shell stops at its first degree.
  sgrid_KSbb(g, basis_, 1, 1e6, 0.0);
  for (int a = 0; a < 3; ++a)
    for (int s = g->ishell[a]; s < g->ishell[a + 1]; ++s) EXPECT_EQ(g->nang[s], msphere(g->lbase[a]));
  sgrid_KSbb(g, basis_, 1, 1e-7, 0.5);
  int64_t total = 0;
  for (int s = 0; s < g->nshell; ++s) {
    EXPECT_GT(lsphere(g->nang[s]), 0);
    total += g->nang[s];
  }
  EXPECT_EQ(g->ntotal, total);
  // Potential factor and inverse distance.
  const int32_t list[2] = {0, 2};
  double u;
  grid_ua(&u, mol_->xyz, mol_->xyz, list, 2, 0.5, 0.01);
  const double* H2 = mol_->xyz + 6;
  const double r2 = H2[1] * H2[1] + (H2[2] - mol_->xyz[2]) * (H2[2] - mol_->xyz[2]);
  EXPECT_NEAR(u, 1.0 + 1.0 / 0.1 + std::exp(-0.5 * r2) / std::sqrt(r2 + 0.01), 1e-14);
  EXPECT_EQ(sgrid_umax(H2, mol_->xyz, 3), 4294967296.0);
  EXPECT_EQ(sgrid_umax(H2, mol_->xyz, 0), 4294967296.0);
}

}  // namespace
}  // namespace qv
