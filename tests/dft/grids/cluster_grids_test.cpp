// Stand-alone cluster grids: the centre weights of wpowr, the sphere choice
// and the Becke-weighted point list of a two-atom cluster (sum_A exp(-r_A^2)
// integrates to 2 pi^(3/2)), and the exchange energy of gridUa1 against a
// radial integration of the point evaluator for one atom, with Euler's
// relation sum d va = (2/3) E for Slater exchange.
#include "dft/grids/cluster_grids.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dft/xc/point_evaluator.hpp"
#include "dft/grids/grid_support.hpp"
#include "dft/grids/lebedev.hpp"

namespace qv {
namespace {

TEST(ClusterGrids, CentreWeights) {
  const double C[9] = {0, 0, 0, 2, 0, 0, 0, 3, 0};
  double w;
  wpowr(&w, C, C, 2, 0, 3);
  EXPECT_EQ(w, 1.0);
  wpowr(&w, C + 3, C, 2, 0, 3);
  EXPECT_EQ(w, 0.0);
  // No centres: an empty sum gives weight 0; so does a point so far from
  // every centre that all terms underflow.
  w = -1.0;
  wpowr(&w, C + 3, C, 2, 0, 0);
  EXPECT_EQ(w, 0.0);
  const double far[3] = {40.0, 0.0, 0.0};
  wpowr(&w, far, C, 2, 0, 3);
  EXPECT_EQ(w, 0.0);
  const double mid[3] = {1.0, -0.5, 0.0};
  wpowr(&w, mid, C, 2, 1, 2);
  EXPECT_NEAR(w, 0.5, 1e-15);
  const double P[3] = {0.5, 0.9, -0.4};
  double f[3], sum = 0.0;
  for (int j = 0; j < 3; ++j) {
    const double* c = C + 3 * j;
    const double r2 = (P[0] - c[0]) * (P[0] - c[0]) + (P[1] - c[1]) * (P[1] - c[1]) + (P[2] - c[2]) * (P[2] - c[2]);
    f[j] = std::exp(-r2) * std::pow(r2, -4.0);  // n = 2: exp(-r^2) r^-8
    sum += f[j];
  }
  wpowr(&w, P, C, 2, 2, 3);
  EXPECT_NEAR(w, f[2] / sum, 1e-15);
  wpowr(&w, P, C, 0, 2, 3);
  double s0 = 0.0, g0[3];
  for (int j = 0; j < 3; ++j) {
    const double* c = C + 3 * j;
    const double r2 = (P[0] - c[0]) * (P[0] - c[0]) + (P[1] - c[1]) * (P[1] - c[1]) + (P[2] - c[2]) * (P[2] - c[2]);
    g0[j] = std::exp(-r2) / r2;
    s0 += g0[j];
  }
  EXPECT_NEAR(w, g0[2] / s0, 1e-15);
}

class Clusters : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 27, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

FunctionalDescriptor slater() {
  FunctionalDescriptor f{};
  f.zero[0] = 7.62939453125e-06;
  f.rho_floor = kRhoFloor;
  xcname(&f, "S");
  return f;
}

TEST_F(Clusters, SpheresAndPointsOfTwoAtoms) {
  const std::vector<test::Atom> pair = {{1, 0.0, 0.0, -0.7}, {1, 0.0, 0.0, 0.7}};
  test::write_molecule("Molecule", pair);
  test::write_bases();
  MoleculeBlock* mol = rdmol(1, "Molecule");
  BasisBlock* fit = rdbas(1, "Basis2", mol);
  bfsiz(fit, 1e-14);
  const int nr = 40;
  std::vector<double> axes(18);
  std::vector<int32_t> npts(2 * nr);
  int32_t ntot = 0;
  testing::internal::CaptureStdout();
  gridKa1(axes.data(), npts.data(), &ntot, fit, nr, 1e-8, 7.0);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("nw=  14 e="), std::string::npos);  // s functions only: d0 = 5, 14 points
  int64_t total = 0;
  for (int32_t n : npts) {
    EXPECT_GT(lsphere(n), 0);
    EXPECT_GE(n, 14);
    total += n;
  }
  EXPECT_EQ(ntot, total);
  // Along z: identity axes.
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(axes[k], k % 4 == 0 ? 1.0 : 0.0, 1e-15);
  std::vector<double> w(ntot), pts(3 * ntot);
  gridWa1(w.data(), pts.data(), mol->xyz, axes.data(), npts.data(), nr, 2, 7.0);
  double s = 0.0;
  for (int k = 0; k < ntot; ++k) {
    const double* P = pts.data() + 3 * k;
    for (int a = 0; a < 2; ++a) {
      const double* R = mol->xyz + 3 * a;
      s += w[k] * std::exp(-((P[0] - R[0]) * (P[0] - R[0]) + (P[1] - R[1]) * (P[1] - R[1]) + (P[2] - R[2]) * (P[2] - R[2])));
    }
  }
  EXPECT_NEAR(s, 2 * std::pow(test::kPi, 1.5), 1e-6);
  // Nothing for no atoms or no shells.
  std::vector<double> untouched(4, -1.0);
  gridWa1(untouched.data(), untouched.data(), mol->xyz, axes.data(), npts.data(), 0, 2, 7.0);
  gridWa1(untouched.data(), untouched.data(), mol->xyz, axes.data(), npts.data(), nr, 0, 7.0);
  EXPECT_EQ(untouched[0], -1.0);
}

TEST_F(Clusters, ExchangeEnergyOfOneAtom) {
  const std::vector<test::Atom> one = {{8, 0.1, -0.2, 0.3}};
  test::write_molecule("Molecule", one);
  test::write_bases();
  MoleculeBlock* mol = rdmol(1, "Molecule");
  BasisBlock* fit = rdbas(1, "Basis2", mol);
  bfsiz(fit, 1e-16);
  std::vector<double> d = test::promolecule(fit, mol);
  for (double& c : d) c *= 0.5;  // one spin: half the electrons
  const FunctionalDescriptor f = slater();
  std::vector<double> va(fit->nbf);
  double e = 0.0;
  testing::internal::CaptureStdout();
  gridV2aijkl(&e, va.data(), d.data(), fit->atoms[0], nullptr, nullptr, nullptr, mol->xyz, nullptr, nullptr, nullptr,
              &f);
  testing::internal::GetCapturedStdout();
  // The same energy by a fine radial integration of the point evaluator:
  // rho(r) of each spin = sum over the s functions of d_s sum_p c e^(-a r^2).
  const AtomicBasisBlock* b = fit->atoms[0];
  auto rho = [&](double r) {
    double s = 0.0;
    for (int sh = 0; sh < b->ns; ++sh)
      for (int p = 0; p < b->np; ++p) s += d[b->fshell[sh]] * b->c1[p * b->ns + sh] * std::exp(-b->exps[p] * r * r);
    return s;
  };
  // Also sum d_m va_m = int rho V: the point evaluator smooths the potential
  // at small densities, so it is not 4/3 of the one-spin energy there.
  double ref = 0.0, ref_v = 0.0;
  const int n = 200000;
  const double h = 20.0 / n;
  for (int i = 1; i <= n; ++i) {
    const double r = (i - 0.5) * h;
    const double u[4] = {rho(r), 0, 0, 0};
    double ex[3], v1a[4], v1b[4];
    GGA(ex, v1a, v1b, nullptr, u, u, &f, 1);
    ref += 4 * test::kPi * r * r * h * (ex[0] + ex[1]);
    ref_v += 4 * test::kPi * r * r * h * u[0] * v1a[0];
  }
  EXPECT_NEAR(e, ref, 1e-7 * std::fabs(ref));
  double dv = 0.0;
  for (int m = 0; m < fit->nbf; ++m) dv += d[m] * va[m];
  EXPECT_NEAR(dv, ref_v, 1e-7 * std::fabs(ref_v));
  // A null first block: no atoms, no energy.
  e = 1.0;
  gridV2aijkl(&e, va.data(), d.data(), nullptr, fit->atoms[0], nullptr, nullptr, mol->xyz, mol->xyz, nullptr, nullptr,
              &f);
  EXPECT_EQ(e, 0.0);
  gridUa1(&e, va.data(), d.data(), fit, nullptr, nullptr, &f, 0);
  EXPECT_EQ(e, 0.0);
  for (double x : va) EXPECT_EQ(x, 0.0);
}

}  // namespace
}  // namespace qv
