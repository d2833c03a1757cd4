// Expansion terms of the exchange-correlation energy in the orbital basis:
// energies and potentials against gridFbb, the kernel and third-derivative
// matrices against central differences along the change, the kinetic-energy
// exchange form against its closed form and differences, and the
// parametrised potential's parameter derivatives against matrices with unit
// coefficients (the form is linear in them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dft/xc/functional_names.hpp"
#include "dft/grids/grid_support.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/orbital_xc.hpp"
#include "dft/grids/orbital_xc_terms.hpp"

namespace qv {
namespace {

// Checks energy, potential and response matrices by climbing one order at a time: gridU0bb is held
// to gridFbb, gridU1bb to differences of gridU0bb, and gridU2bb to differences of gridU1bb.
// gridV0bb_g is held to traces of the matrices from gridV0bb in the same way. The fixture builds
// the molecule, grid, weights and densities once per test, so both sides of a comparison use the
// same points and weights. The exT test stands apart and needs no fixture. Matrices are symmetric
// and stored as packed lower triangles of length h_.
FunctionalDescriptor functional_orbital_xc_terms(const char* name) {
  FunctionalDescriptor f{};
  f.zero[0] = 7.62939453125e-06;
  f.rho_floor = kRhoFloor;
  f.n[0] = 2;
  f.n[1] = 3;
  f.n[2] = 1;
  EXPECT_EQ(xcname(&f, name), 0) << name;
  return f;
}

// Packed tr(F X): each off-diagonal element is stored once but occurs twice in the full product.
// For nbf = 2 the sum is F[0]X[0] + 2 F[1]X[1] + F[2]X[2].
double trace(const double* F, const double* X, int nbf) {
  double t = 0.0;
  for (int i = 0, k = 0; i < nbf; ++i)
    for (int j = 0; j <= i; ++j, ++k) t += (i == j ? 1.0 : 2.0) * F[k] * X[k];
  return t;
}

// Da_ and Db_ are the spin densities at which the functionals are evaluated; X_ and Y_ are the
// directions in which alpha and beta change. The block pointers are valid only after SetUp has
// read the records.
class OrbitalXcTerms : public testing::Test {
 protected:
  void SetUp() override {
    test::open_molecule(test::water(), 1e-6, 1e-4, -1);
    mol_ = rdmol(1, "Molecule");
    basis_ = rdbas(1, "Basis", mol_);
    grid_ = rdgrid(1, rec::kGridRecord);
    nbf_ = basis_->nbf;
    h_ = nbf_ * (nbf_ + 1) / 2;
    Da_ = test::density_matrix(nbf_, 5, 7, 4.0);
    Db_ = test::density_matrix(nbf_, 4, 31, 5.0);
    X_ = test::density_matrix(nbf_, 3, 11, 40.0);
    Y_ = test::density_matrix(nbf_, 3, 13, 40.0);
    testing::internal::CaptureStdout();
    // Must precede the read of ngrid[0] and the gridWbb call: it settles the sphere sizes, and
    // with them the number of points that W_ has to cover. Its printout is captured to keep the
    // test log short.
    gridKbb(basis_, grid_, Da_.data(), Da_.data(), 1, 2, functional_orbital_xc_terms("S"));
    testing::internal::GetCapturedStdout();
    W_.resize(grid_->ngrid[0]);
    gridWbb(W_.data(), nullptr, nullptr, basis_, grid_, 1);
  }
  void TearDown() override { disk_close(); }
  // Returns D + t X as a new matrix; D is untouched, so one reference density serves both the +eps
  // and the -eps side.
  std::vector<double> shifted(const std::vector<double>& D, const std::vector<double>& X, double t) const {
    std::vector<double> r = D;
    for (int k = 0; k < h_; ++k) r[k] += t * X[k];
    return r;
  }
  MoleculeBlock* mol_;
  BasisBlock* basis_;
  GridBlock* grid_;
  int nbf_ = 0, h_ = 0;
  std::vector<double> Da_, Db_, X_, Y_, W_;
};

TEST_F(OrbitalXcTerms, EnergiesAndKernelTermsAgainstDifferences) {
  // The truncation error of a central difference falls as eps squared, here 1e-8, while rounding
  // is amplified by only about 1 / eps = 1e4.
  const double eps = 1e-4;
  for (const char* name : {"VWN", "PBE"}) {
    const FunctionalDescriptor f = functional_orbital_xc_terms(name);
    // Energies and potentials: those of gridFbb.
    std::vector<double> Fa(h_), Fb(h_), Ga(h_), Gb(h_);
    double Ex, Ec, e[3];
    gridU0bb(mol_, basis_, grid_, W_.data(), Da_.data(), Db_.data(), Fa.data(), Fb.data(), &Ex, &Ec, f, 0, 1);
    gridFbb(e, Ga.data(), Gb.data(), Da_.data(), Db_.data(), basis_, grid_, W_.data(), f, 0, 1);
    EXPECT_NEAR(Ex, e[0], 1e-13 * std::fabs(e[0]));
    // gridFbb returns correlation in two parts, e[1] and e[2]; gridU0bb returns their sum.
    EXPECT_NEAR(Ec, e[1] + e[2], 1e-12 * std::fabs(e[1]));
    for (int k = 0; k < h_; ++k) EXPECT_NEAR(Fb[k], Gb[k], 1e-13 * (1.0 + std::fabs(Gb[k])));
    // Closed: beta cleared, alpha as the open call with equal spins.
    std::vector<double> Ca(h_), Cb(h_, 5.0), Oa(h_), Ob(h_);
    double cx, cc, ox, oc;
    gridU0bb(mol_, basis_, grid_, W_.data(), Da_.data(), nullptr, Ca.data(), Cb.data(), &cx, &cc, f, 1, 1);
    gridU0bb(mol_, basis_, grid_, W_.data(), Da_.data(), Da_.data(), Oa.data(), Ob.data(), &ox, &oc, f, 0, 1);
    EXPECT_NEAR(cx, ox, 1e-13 * std::fabs(ox));
    EXPECT_NEAR(cc, oc, 1e-12 * std::fabs(oc));
    for (int k = 0; k < h_; ++k) {
      // Cb started at 5, so an exact zero shows that the closed call wrote the beta matrix
      // although its beta density is null.
      EXPECT_EQ(Cb[k], 0.0);
      EXPECT_NEAR(Ca[k], Oa[k], 1e-13 * (1.0 + std::fabs(Oa[k])));
    }
    // Kernel: the change of the potentials along (X, Y); third derivatives:
    // the change of the kernel matrices along the same change.
    const int n = 1;
    std::vector<double> K1a(h_), K1b(h_), K2a(h_), K2b(h_);
    gridU1bb(mol_, basis_, grid_, W_.data(), Da_.data(), Db_.data(), X_.data(), Y_.data(), K1a.data(), K1b.data(), f,
             n, 0, 1);
    gridU2bb(mol_, basis_, grid_, W_.data(), Da_.data(), Db_.data(), X_.data(), Y_.data(), K2a.data(), K2b.data(), f,
             n, 0, 1);
    std::vector<double> pa(h_), pb(h_), ma(h_), mb(h_), qa(h_), qb(h_), na(h_), nb(h_);
    // Alpha moves along X and beta along Y in the same step, so the differences also contain the
    // cross-spin terms of the kernel.
    const std::vector<double> ap = shifted(Da_, X_, eps), bp = shifted(Db_, Y_, eps), am = shifted(Da_, X_, -eps),
                              bm = shifted(Db_, Y_, -eps);
    // ox and oc are scratch from here on; only the matrices of the shifted densities are used.
    gridU0bb(mol_, basis_, grid_, W_.data(), ap.data(), bp.data(), pa.data(), pb.data(), &ox, &oc, f, 0, 1);
    gridU0bb(mol_, basis_, grid_, W_.data(), am.data(), bm.data(), ma.data(), mb.data(), &ox, &oc, f, 0, 1);
    // The directions stay X and Y while the density moves, so the difference is the second
    // derivative of the potential along (X, Y). gridU2bb is compared with it directly, hence
    // carries no Taylor factor 1/2.
    gridU1bb(mol_, basis_, grid_, W_.data(), ap.data(), bp.data(), X_.data(), Y_.data(), qa.data(), qb.data(), f, n,
             0, 1);
    gridU1bb(mol_, basis_, grid_, W_.data(), am.data(), bm.data(), X_.data(), Y_.data(), na.data(), nb.data(), f, n,
             0, 1);
    double b1 = 0.0, b2 = 0.0;
    for (int k = 0; k < h_; ++k) {
      // The largest alpha element sets the tolerance for both spins; a relative test of each
      // element would fail on those close to zero.
      b1 = std::max(b1, std::fabs(K1a[k]));
      b2 = std::max(b2, std::fabs(K2a[k]));
    }
    for (int k = 0; k < h_; ++k) {
      EXPECT_NEAR(K1a[k], (pa[k] - ma[k]) / (2 * eps), 1e-6 * b1) << name << k;
      EXPECT_NEAR(K1b[k], (pb[k] - mb[k]) / (2 * eps), 1e-6 * b1) << name << k;
      EXPECT_NEAR(K2a[k], (qa[k] - na[k]) / (2 * eps), 3e-6 * b2) << name << k;
      EXPECT_NEAR(K2b[k], (qb[k] - nb[k]) / (2 * eps), 3e-6 * b2) << name << k;
    }
    // No changes: cleared outputs.
    std::vector<double> keep(h_, 2.0);
    // With a count of 0 changes the call must leave its output alone: keep is filled with 2 and
    // has to hold 2 afterwards.
    gridU2bb(mol_, basis_, grid_, W_.data(), Da_.data(), Db_.data(), X_.data(), Y_.data(), keep.data(), keep.data(), f,
             0, 0, 1);
    for (double x : keep) EXPECT_EQ(x, 2.0);
  }
}

TEST(ExchangeOfTheKineticEnergyDensity, ClosedFormDerivativesAndGuards) {
  // Order of the arguments: density, three gradient components, kinetic-energy density. out
  // receives the derivatives in the same order.
  const double x[5] = {0.3, 0.05, -0.11, 0.07, 0.4};
  double out[5];
  const double e = exT(x, out);
  const double s = 0.05 * 0.05 + 0.11 * 0.11 + 0.07 * 0.07;
  // Slater exchange of a single spin density, hence the factor cbrt(2). It is scaled by s / (4 rho
  // tau), here 0.0195 / 0.48 = 0.040625, a ratio that is 1 when tau is |grad phi|^2 of a single
  // orbital.
  const double slater = -std::cbrt(2.0) * 0.75 * std::cbrt(3.0 / M_PI) * std::pow(0.3, 4.0 / 3.0);
  EXPECT_NEAR(e, slater * s / (4.0 * 0.3 * 0.4), 1e-15);
  for (int c = 0; c < 5; ++c) {
    double p[5], m[5], o[5];
    std::copy(x, x + 5, p);
    std::copy(x, x + 5, m);
    p[c] += 1e-6;
    m[c] -= 1e-6;
    EXPECT_NEAR(out[c], (exT(p, o) - exT(m, o)) / 2e-6, 1e-8) << c;
  }
  // Below the density threshold and without a kinetic-energy density: nothing.
  for (const double r : {0.0, 9.9e-11}) {
    // Gradient and tau are ordinary values, so only the density can cause the zero. On the first
    // pass out still holds the derivatives from above, which shows that the guard clears it.
    const double y[5] = {r, 0.1, 0.1, 0.1, 0.4};
    EXPECT_EQ(exT(y, out), 0.0);
    for (double v : out) EXPECT_EQ(v, 0.0);
  }
  // The threshold itself still counts as density. The gradient must be nonzero here, since the
  // energy is proportional to its square.
  const double at[5] = {1e-10, 1e-6, 0.0, 0.0, 0.4};
  EXPECT_NE(exT(at, out), 0.0);
  const double notau[5] = {0.3, 0.05, -0.11, 0.07, 0.0};
  EXPECT_EQ(exT(notau, out), 0.0);
  for (double v : out) EXPECT_EQ(v, 0.0);
  const double negative[5] = {0.3, 0.05, -0.11, 0.07, -1e-3};
  EXPECT_EQ(exT(negative, out), 0.0);
}

TEST_F(OrbitalXcTerms, ParametrisedPotentialAndItsParameterDerivatives) {
  for (const char* name : {"VT2", "VGGA"}) {
    FunctionalDescriptor f = functional_orbital_xc_terms(name);
    const int npar = f.nvgga;
    // Without parameters the loops below would pass without testing anything.
    ASSERT_GT(npar, 0);
    // Nonzero, distinct values, so that each parameter enters with its own weight.
    for (int k = 0; k < npar; ++k) f.p[k] = 0.3 + 0.1 * k;
    std::vector<double> Fa(h_), Fb(h_), Ca(h_), Cb(h_, 3.0), dp(npar), dq(npar);
    gridV0bb(mol_, basis_, grid_, W_.data(), Da_.data(), Db_.data(), Fa.data(), Fb.data(), f, 0, 1);
    gridV0bb(mol_, basis_, grid_, W_.data(), Da_.data(), nullptr, Ca.data(), Cb.data(), f, 1, 1);
    // dp[k] is the derivative of tr(Fa X) + tr(Fb Y) with respect to p[k], the scalar that traced
    // computes below.
    gridV0bb_g(mol_, basis_, grid_, W_.data(), Da_.data(), Db_.data(), X_.data(), Y_.data(), dp.data(), f, 0, 1);
    // Closed equals open with equal spins (factor 2 in the derivatives).
    std::vector<double> Oa(h_), Ob(h_);
    gridV0bb(mol_, basis_, grid_, W_.data(), Da_.data(), Da_.data(), Oa.data(), Ob.data(), f, 0, 1);
    for (int k = 0; k < h_; ++k) {
      EXPECT_EQ(Cb[k], 0.0);
      EXPECT_NEAR(Ca[k], Oa[k], 1e-13 * (1.0 + std::fabs(Oa[k])));
    }
    // The closed call gets X alone and must already include the beta half: it is compared with an
    // open call that passes X for both spins.
    gridV0bb_g(mol_, basis_, grid_, W_.data(), Da_.data(), nullptr, X_.data(), nullptr, dq.data(), f, 1, 1);
    std::vector<double> dr(npar);
    gridV0bb_g(mol_, basis_, grid_, W_.data(), Da_.data(), Da_.data(), X_.data(), X_.data(), dr.data(), f, 0, 1);
    for (int k = 0; k < npar; ++k) EXPECT_NEAR(dq[k], dr[k], 1e-12 * (1.0 + std::fabs(dr[k])));
    // The derivatives along one direction in the parameters (each moved by
    // a different amount) against the difference of the traces: central for
    // the two scales of VGGA (c0, c1), forward from the matrices above for
    // the linear coefficients, where both are exact (and a nonlinear
    // dependence would show at once).
    const double base = trace(Fa.data(), X_.data(), nbf_) + trace(Fb.data(), Y_.data(), nbf_);
    // Rebuilds both matrices with the parameters of g at fixed densities and contracts them as
    // base does.
    auto traced = [&](const FunctionalDescriptor& g) {
      std::vector<double> ga(h_), gb(h_);
      gridV0bb(mol_, basis_, grid_, W_.data(), Da_.data(), Db_.data(), ga.data(), gb.data(), g, 0, 1);
      return trace(ga.data(), X_.data(), nbf_) + trace(gb.data(), Y_.data(), nbf_);
    };
    const int nscale = std::string(name) == "VGGA" ? 2 : 0;
    const double step = 1e-5;
    for (const bool scales : {false, true}) {
      if (scales && nscale == 0) continue;
      FunctionalDescriptor p = f, m = f;
      double along = 0.0;
      for (int k = 0; k < npar; ++k) {
        // Keeps the two groups apart: the scales pass moves k < nscale, the other pass the rest,
        // which for VT2 is every parameter.
        if ((k < nscale) != scales) continue;
        // Alternating signs and growing sizes (1, -1.37, 1.74, -2.11, ...) keep swapped or
        // mis-signed derivatives from cancelling in the single sum.
        const double u = (k % 2 ? -1.0 : 1.0) * (1.0 + 0.37 * k);
        p.p[k] += step * u;
        m.p[k] -= step * u;
        along += u * dp[k];
      }
      const double fd = scales ? (traced(p) - traced(m)) / (2 * step) : (traced(p) - base) / step;
      EXPECT_NEAR(along, fd, 1e-7 * (1.0 + std::fabs(fd))) << name << (scales ? " scales" : " linear coefficients");
    }
    // Nothing to contract with: zero derivatives.
    const std::vector<double> zero(h_, 0.0);
    // dq still holds the closed-shell derivatives, so exact zeros also show that the call
    // overwrites its output instead of adding to it.
    gridV0bb_g(mol_, basis_, grid_, W_.data(), Da_.data(), Db_.data(), zero.data(), zero.data(), dq.data(), f, 0, 1);
    for (double x : dq) EXPECT_EQ(x, 0.0);
  }
}

}  // namespace
}  // namespace qv
