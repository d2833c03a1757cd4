// C6 dispersion on a fitted density (model type 4): the projection d6 and
// the potential vector as the two sides of E = u6 . d6 = sum w p.q (the
// potential against central differences in the coefficients), the nuclear
// gradient against differences of E with the weights rebuilt, the density
// records against the point-set expansion, and the refusal of partitions
// without weight derivatives here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "dft/xc/functional_names.hpp"
#include "dft/grids/c6_fitted.hpp"
#include "dft/grids/fitted_grid.hpp"
#include "dft/grids/grid_support.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/point_sets.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Zero-initialised and rebuilt on each call, so a callee that changes its copy cannot affect the
// next call. A nonzero return from xcname is recorded as a failure of the calling test.
FunctionalDescriptor vv() {
  FunctionalDescriptor f{};
  f.zero[0] = 7.62939453125e-06;
  f.rho_floor = kRhoFloor;
  EXPECT_EQ(xcname(&f, "LPBEVV2A4"), 0);
  return f;
}

// W_ belongs to the geometry and axes at which gridWa last ran. energy() reads both W_ and the
// current coordinates, so a test that moves an atom or turns its axes has to call gridWa again
// first.
class C6Fitted : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 29, 0);
    char path[] = "";
    disk_open(path, -128);
    // The atoms lie in no coordinate plane and the two O-H distances differ, so no gradient
    // component is zero merely because of the orientation.
    const std::vector<test::Atom> atoms = {{8, 0.1, -0.05, 0.2217}, {1, 0.2, 1.4309, -0.8867}, {1, -0.1, -1.3, -0.95}};
    test::write_molecule("Molecule", atoms);
    test::write_bases();
    test::write_default_grid(atoms, 1e-5, 1e-4, -1, 0);
    mol_ = rdmol(1, "Molecule");
    fit_ = rdbas(1, "Basis2", mol_);
    grid_ = rdgrid(1, rec::kGridRecord);
    nfit_ = fit_->nbf;
    c_ = test::promolecule(fit_, mol_);
    // The capture only keeps gridKa's printout out of the test log; the text is dropped.
    testing::internal::CaptureStdout();
    gridKa(mol_, fit_, grid_, c_.data(), c_.data(), c_.data(), vv(), 1, 1);
    testing::internal::GetCapturedStdout();
    // Tightened after gridKa and before the weights. Terms that cross the screen between two
    // displaced energies then stay tiny even after division by the step: 1e-17 / 2e-4 is 5e-14.
    grid_->cutoff[0] = grid_->cutoff[1] = 1e-17;
    W_.resize(grid_->ngrid[0]);
    gridWa(mol_, fit_, grid_, W_.data(), nullptr, c_.data(), 1);
    u6_.resize(4 * nfit_);
    // Fixed numbers of mixed sign, at most 0.1 in size, four per fitting function. They do not
    // depend on c, so E varies with the coefficients through d6 alone.
    for (int k = 0; k < 4 * nfit_; ++k) u6_[k] = 0.1 * std::sin(1.3 * k + 0.2);
  }
  void TearDown() override { disk_close(); }
  // Evaluates E = u6 . d6(c) with the stored weights. d6 is rebuilt on each call, but W_ is taken
  // as it stands.
  double energy(const std::vector<double>& c) {
    std::vector<double> d6(4 * nfit_);
    gridD6a(mol_, fit_, grid_, W_.data(), d6.data(), c.data(), vv());
    double e = 0.0;
    for (int k = 0; k < 4 * nfit_; ++k) e += u6_[k] * d6[k];
    return e;
  }
  MoleculeBlock* mol_;
  BasisBlock* fit_;
  GridBlock* grid_;
  int nfit_ = 0;
  std::vector<double> c_, W_, u6_;
};

TEST_F(C6Fitted, PotentialAndGradientAgainstDifferences) {
  std::vector<double> v(nfit_);
  gridV6a(mol_, fit_, grid_, W_.data(), u6_.data(), c_.data(), v.data(), vv());
  // Guards against a vacuous pass: if E or all potentials were zero, the comparisons below would
  // hold trivially.
  ASSERT_GT(std::fabs(energy(c_)), 1e-6);
  double vmax = 0.0;
  for (double x : v) vmax = std::max(vmax, std::fabs(x));
  ASSERT_GT(vmax, 1e-6);
  for (int mu = 0; mu < nfit_; ++mu) {
    // The step grows with the coefficient, so large ones are not lost in rounding: c = 3 gives h =
    // 4e-5, c = 0 gives 1e-5.
    const double h = 1e-5 * (1.0 + std::fabs(c_[mu]));
    std::vector<double> p = c_, m = c_;
    p[mu] += h;
    m[mu] -= h;
    const double fd = (energy(p) - energy(m)) / (2 * h);
    EXPECT_NEAR(v[mu], fd, 1e-6 * (1.0 + std::fabs(fd))) << mu;
  }
  // Nuclear gradient, weights rebuilt at each displaced geometry.
  const int N3 = 3 * mol_->natom;
  // The nonzero start shows that gridEx6a adds to G instead of overwriting it; the comparison
  // below subtracts the 0.5 again.
  std::vector<double> G(N3, 0.5);
  // The last argument 0 leaves out the turn of the axes. That matches the loop below, which
  // rebuilds the weights but never touches grid_->axes.
  gridEx6a(mol_, fit_, grid_, u6_.data(), c_.data(), G.data(), vv(), 0);
  for (int K = 0; K < N3; ++K) {
    const double x = mol_->xyz[K];
    mol_->xyz[K] = x + 1e-4;
    gridWa(mol_, fit_, grid_, W_.data(), nullptr, c_.data(), 1);
    const double ep = energy(c_);
    mol_->xyz[K] = x - 1e-4;
    gridWa(mol_, fit_, grid_, W_.data(), nullptr, c_.data(), 1);
    const double em = energy(c_);
    // Only the coordinate is restored here. W_ still belongs to the minus displacement until the
    // next pass, or the gridWa call after the loop, rebuilds it.
    mol_->xyz[K] = x;
    EXPECT_NEAR(G[K] - 0.5, (ep - em) / 2e-4, 1e-6 * (1.0 + std::fabs(G[K]))) << K;
  }
  // Moving all three atoms together leaves E unchanged, so each Cartesian sum of the gradient is
  // zero and only the starting values remain: 3 * 0.5 = 1.5.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(G[c] + G[3 + c] + G[6 + c], 1.5, 1e-11);
  EXPECT_GT(std::fabs(G[1] - 0.5) + std::fabs(G[2] - 0.5), 1e-6);
  // No point potentials: nothing.
  gridWa(mol_, fit_, grid_, W_.data(), nullptr, c_.data(), 1);
  const std::vector<double> zero(4 * nfit_, 0.0);
  std::vector<double> G0(N3, 0.25);
  gridV6a(mol_, fit_, grid_, W_.data(), zero.data(), c_.data(), v.data(), vv());
  gridEx6a(mol_, fit_, grid_, zero.data(), c_.data(), G0.data(), vv(), 0);
  // v still held the potentials of the first call, so exact zeros show that gridV6a overwrites its
  // output, while G0 keeping 0.25 shows that nothing was added.
  for (double x : v) EXPECT_EQ(x, 0.0);
  for (double x : G0) EXPECT_EQ(x, 0.25);
}

TEST_F(C6Fitted, GradientTakesTheTurnOfTheSpheres) {
  // Differences whose every atom's axes are rebuilt at the moved structure
  // (grid_axes), the shells kept, as a fresh grid takes them: the turned
  // gradient meets them, the kept-axes one misses by the turn's part.
  auto axes_here = [&] {
    // Nine axis entries per atom, taken from the current coordinates. The weights follow
    // afterwards because they have to match the new axes.
    for (int i = 0; i < mol_->natom; ++i) grid_axes(grid_->axes + 9 * i, mol_->xyz, i, mol_->natom, 0.0);
    gridWa(mol_, fit_, grid_, W_.data(), nullptr, c_.data(), 1);
  };
  // The analytic gradients must start from the same state as the differences, with axes built from
  // the undisplaced structure.
  axes_here();
  const int N3 = 3 * mol_->natom;
  std::vector<double> G(N3, 0.0), K(N3, 0.0);
  gridEx6a(mol_, fit_, grid_, u6_.data(), c_.data(), G.data(), vv(), 1);
  gridEx6a(mol_, fit_, grid_, u6_.data(), c_.data(), K.data(), vv(), 0);
  double miss = 0.0, off = 0.0;
  for (int k = 0; k < N3; ++k) {
    const double x = mol_->xyz[k];
    mol_->xyz[k] = x + 1e-4;
    axes_here();
    const double ep = energy(c_);
    mol_->xyz[k] = x - 1e-4;
    axes_here();
    const double em = energy(c_);
    mol_->xyz[k] = x;
    // Restores axes and weights along with the coordinate, so the next component starts from the
    // reference state.
    axes_here();
    const double fd = (ep - em) / 2e-4;
    EXPECT_NEAR(G[k], fd, 1e-8 * (1.0 + std::fabs(fd))) << k;
    miss = std::max(miss, std::fabs(K[k] - fd));
    off = std::max(off, std::fabs(G[k] - fd));
  }
  // The turned gradient has to agree to about 1e-8, while the kept-axes one must miss by more than
  // 1e-6 somewhere. Without this gap the test could not tell the two apart.
  EXPECT_GT(miss, 1e-6);
  std::printf("turned gradient off by %.2e, kept axes off by %.2e\n", off, miss);
}

TEST_F(C6Fitted, DensityRecordsAtEveryPoint) {
  for (int fine : {1, 0}) {
    // Entry 0 of ngrid and cutoff belongs to the fine grid, entry 1 to the other one.
    const int64_t npt = grid_->ngrid[fine ? 0 : 1];
    // Four values per point, the density first, plus one extra element that must still be -1
    // afterwards, which shows that gridDra stays within 4 * npt.
    std::vector<double> out(4 * npt + 1, -1.0), W(npt), X(3 * npt), rho(npt);
    gridDra(mol_, fit_, grid_, out.data(), c_.data(), fine);
    EXPECT_EQ(out[4 * npt], -1.0);
    gridWa(mol_, fit_, grid_, W.data(), X.data(), c_.data(), fine);
    gridDa(rho.data(), c_.data(), X.data(), fit_, static_cast<int>(npt), grid_->cutoff[fine ? 0 : 1]);
    // Every 13th point is compared, which keeps the number of checks down while still sampling the
    // whole range.
    for (int64_t p = 0; p < npt; p += 13) EXPECT_NEAR(out[4 * p], rho[p], 1e-13 * (1.0 + rho[p])) << p;
  }
}

TEST_F(C6Fitted, GradientRefusesOtherPartitions) {
  grid_->type = 4;
  std::vector<double> G(9, 0.0);
  QV_EXPECT_STOP(gridEx6a(mol_, fit_, grid_, u6_.data(), c_.data(), G.data(), vv(), 1),
                 "gridEx6a: the C6 gradient needs the analytic partition \\(grid type 4\\)");
}

}  // namespace
}  // namespace qv
