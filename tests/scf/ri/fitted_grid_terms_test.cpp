// The grid terms of fitted densities through their records: the potential
// vectors as central differences of the energy in the coefficients, the
// first-order potentials as differences of the potentials along the
// first-order density, the restricted call as the unrestricted one with
// equal spins, and the exchange-correlation gradient as central differences
// of the energy in a nuclear coordinate (grid weights moving with the atoms).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dft/grids/c6_fitted.hpp"
#include "dft/grids/grid_support.hpp"
#include "scf/ri/fit_metric.hpp"
#include "scf/ri/fitted_grid_terms.hpp"

namespace qv {
namespace {

class FittedGridTerms : public testing::Test {
 protected:
  void SetUp() override { open(test::water()); }
  void TearDown() override { disk_close(); }
  void open(const std::vector<test::Atom>& atoms) {
    test::open_molecule(atoms, 1e-7, 1e-4, -1);
    MoleculeBlock* mol = rdmol(1, "Molecule");
    BasisBlock* fit = rdbas(1, "Basis2", mol);
    m_ = fit->nbf;
    atd_ = test::promolecule(fit, mol);
    arena_free(mol);
    put("atd", atd_);
    ca_ = atd_;
    cb_ = atd_;
    for (int k = 0; k < m_; ++k) {
      ca_[k] *= 0.5 + 0.03 * std::sin(k + 1.0);
      cb_[k] *= 0.5 - 0.02 * std::cos(k + 2.0);
    }
    put("da", ca_);
    put("db", cb_);
    f_ = test::named_functional("PBE");
    // A grid for these densities, with its weights.
    testing::internal::CaptureStdout();
    double ee[3];
    riVm_df("Molecule", "Basis2", "Grid", "grid_W", "da", "db", "va", "vb", "atd", f_, ee, 0, 1, 1);
    testing::internal::GetCapturedStdout();
  }
  static void put(const char* name, const std::vector<double>& v) {
    disk_write(name, 0, v.data(), 8 * int64_t(v.size()));
  }
  static std::vector<double> get(const char* name, int64_t n) {
    std::vector<double> v(n);
    disk_read(name, 0, v.data(), 8 * n);
    return v;
  }
  // Energy and potentials of (a, b) on the stored grid and weights.
  double energy(const std::vector<double>& a, const std::vector<double>& b, int restricted) {
    put("da", a);
    put("db", b);
    double ee[3] = {0.0, 0.0, 0.0};
    riVm_df("Molecule", "Basis2", "Grid", "grid_W", "da", "db", "va", "vb", "atd", f_, ee, restricted, 0, 0);
    return ee[0] + ee[1] + ee[2];
  }
  int m_ = 0;
  std::vector<double> atd_, ca_, cb_;
  FunctionalDescriptor f_{};
};

TEST_F(FittedGridTerms, PotentialsAreEnergyDerivatives) {
  energy(ca_, cb_, 0);
  const std::vector<double> va = get("va", m_), vb = get("vb", m_);
  // Along one direction that moves every coefficient of both spins, each by
  // 0.3 to 0.9: an error in any one element shows at 0.3 of its size.
  const double h = 1e-5;
  std::vector<double> pa = ca_, qa = ca_, pb = cb_, qb = cb_;
  double slope = 0.0;
  for (int f = 0; f < m_; ++f) {
    const double ua = 0.6 + 0.3 * std::sin(0.37 * f + 0.2), ub = -0.6 + 0.3 * std::cos(0.53 * f + 0.4);
    pa[f] += h * ua;
    qa[f] -= h * ua;
    pb[f] += h * ub;
    qb[f] -= h * ub;
    slope += ua * va[f] + ub * vb[f];
  }
  const double fd = (energy(pa, pb, 0) - energy(qa, qb, 0)) / (2 * h);
  // The difference is good to 1e-8: one element 4e-7 off fails.
  EXPECT_NEAR(fd, slope, 1e-7);
  // Restricted: alpha for both spins, as the unrestricted call with equal spins.
  const double open = energy(ca_, ca_, 0);
  const std::vector<double> v_open = get("va", m_);
  EXPECT_NEAR(energy(ca_, cb_, 1), open, 1e-12);
  const std::vector<double> v_closed = get("va", m_), w_closed = get("vb", m_);
  for (int f = 0; f < m_; ++f) {
    EXPECT_NEAR(v_closed[f], v_open[f], 1e-12) << f;
    EXPECT_EQ(w_closed[f], v_closed[f]) << f;
  }
}

TEST_F(FittedGridTerms, FirstOrderPotentialsAreDifferencesOfPotentials) {
  std::vector<double> xa(m_), xb(m_);
  for (int k = 0; k < m_; ++k) {
    xa[k] = 0.01 * atd_[k] * std::sin(0.7 * k);
    xb[k] = 0.01 * atd_[k] * std::cos(0.3 * k);
  }
  put("xa", xa);
  put("xb", xb);
  put("da", ca_);
  put("db", cb_);
  riVm1_df("Molecule", "Basis2", "Grid", "grid_W", "v1a", "v1b", "da", "db", "xa", "xb", f_, 1, 0);
  const std::vector<double> v1a = get("v1a", m_), v1b = get("v1b", m_);
  const double h = 1e-4;
  std::vector<double> pa = ca_, pb = cb_, qa = ca_, qb = cb_;
  for (int k = 0; k < m_; ++k) {
    pa[k] += h * xa[k];
    pb[k] += h * xb[k];
    qa[k] -= h * xa[k];
    qb[k] -= h * xb[k];
  }
  energy(pa, pb, 0);
  const std::vector<double> ap = get("va", m_), bp = get("vb", m_);
  energy(qa, qb, 0);
  const std::vector<double> am = get("va", m_), bm = get("vb", m_);
  for (int f = 0; f < m_; ++f) {
    EXPECT_NEAR((ap[f] - am[f]) / (2 * h), v1a[f], 1e-6 * (1 + std::fabs(v1a[f]))) << f;
    EXPECT_NEAR((bp[f] - bm[f]) / (2 * h), v1b[f], 1e-6 * (1 + std::fabs(v1b[f]))) << f;
  }
}

TEST_F(FittedGridTerms, GradientIsTheEnergyDerivative) {
  put("da", ca_);
  put("db", cb_);
  const std::vector<double> zero(9, 0.0);
  put("G", zero);
  riEx_df("Molecule", "Basis2", "Grid", "G", "da", "db", "atd", f_, 0);
  const std::vector<double> G = get("G", 9);
  // The oxygen's z: the fit functions, densities and grid move with it.
  auto at = [&](double dz) {
    std::vector<test::Atom> atoms = test::water();
    atoms[0].z_ += dz;
    disk_close();
    open(atoms);
    return energy(ca_, cb_, 0);
  };
  const double h = 1e-4;
  const double fd = (at(h) - at(-h)) / (2 * h);
  EXPECT_NEAR(G[2], fd, 1e-6);
  EXPECT_GT(std::fabs(G[2]), 1e-3);
}

// The C6 energy of the fitted density with symmetric kernels from the
// metric code (any symmetric A2 .. A4 give a quadratic form): its potential
// as central differences of E6, the finite-difference check agreeing, and
// the two-index densities reproducing E6 as sum_s tr(A_s T_s).
TEST_F(FittedGridTerms, DispersionPotentialAndDensities) {
  const FunctionalDescriptor c6 = test::named_functional("LPBEVVV0");
  ASSERT_EQ(c6.c6_type, 4);
  const int64_t e = int64_t{m_} * (m_ + 1) / 2;
  disk_alloc("M", 8 * 2 * e);
  disk_alloc("K", 8 * 5 * e);
  testing::internal::CaptureStdout();
  riVmm("M", nullptr, nullptr, "Molecule", "Basis2", 1, -1.0, 0);
  riVinv("M", "M", 1, m_, 0, 0.0);
  for (int kind = 2; kind <= 4; ++kind) riVmm("K", nullptr, nullptr, "Molecule", "Basis2", kind, 1.5, kind);
  testing::internal::GetCapturedStdout();
  const std::vector<double> zero(m_, 0.0);
  auto e6 = [&](const std::vector<double>& a, const char* d6) {
    put("da", a);
    put("db", cb_);
    put("va", zero);
    put("vb", zero);
    double r[2] = {0.0, 0.0};
    riVm_df6("Molecule", "Basis2", "Grid", "grid_W", d6, "da", "db", "va", "vb", "M", "K", c6, r, 0);
    return r[0];
  };
  disk_alloc("d6", 8 * 8 * int64_t{m_});
  const double E = e6(ca_, "d6");
  const std::vector<double> v = get("va", m_), w = get("vb", m_);
  EXPECT_LT(E, 0.0);
  const double h = 1e-5;
  for (int f : {0, 5, m_ / 3, m_ - 2}) {
    std::vector<double> p = ca_, q = ca_;
    p[f] += h;
    q[f] -= h;
    EXPECT_NEAR((e6(p, nullptr) - e6(q, nullptr)) / (2 * h), v[f], 1e-7 * (1 + std::fabs(v[f]))) << f;
    EXPECT_EQ(v[f], w[f]) << f;
  }
  // E6 = sum over the kernel slots of tr(A_s T_s).
  disk_alloc("T1", 8 * 2 * e);
  disk_alloc("T2", 8 * 5 * e);
  riDm_df6("T1", "T2", "d6", m_);
  double sum = 0.0;
  for (int s = 2; s <= 4; ++s) {
    std::vector<double> A(e), T(e);
    disk_read("K", 8 * s * e, A.data(), 8 * e);
    disk_read("T2", 8 * s * e, T.data(), 8 * e);
    for (int64_t i = 0; i < m_; ++i)
      for (int64_t j = 0; j <= i; ++j) sum += (i == j ? 1.0 : 2.0) * A[i * (i + 1) / 2 + j] * T[i * (i + 1) / 2 + j];
  }
  EXPECT_NEAR(sum, E, 1e-10 * std::fabs(E));

  // The finite-difference check prints one line per fit function.
  // Restricted calls tie the spins, the difference moving both.
  for (int restricted : {0, 1}) {
    testing::internal::CaptureStdout();
    riVm_df6_test("Molecule", "Basis2", "Grid", "grid_W", "da", "M", "K", c6, m_, restricted);
    const std::string lines = testing::internal::GetCapturedStdout();
    int count = 0;
    double largest = 0.0;
    for (size_t at = lines.find("v("); at != std::string::npos; at = lines.find("v(", at + 1)) {
      ++count;
      const size_t open = lines.find('(', lines.find('=', at));
      largest = std::max(largest, std::fabs(std::stod(lines.substr(open + 1))));
    }
    EXPECT_EQ(count, m_) << restricted;
    EXPECT_LT(largest, 1e-6) << restricted;
  }
}

// The C6 gradient with the coefficients and u held fixed: central
// differences of sum_k u_k . q_k (the projected local functions on the grid
// of the displaced structure, weights moving with the atoms).
TEST_F(FittedGridTerms, DispersionGradientIsTheGridDerivative) {
  const FunctionalDescriptor c6 = test::named_functional("LPBEVVV0");
  std::vector<double> d(m_), u(4 * int64_t{m_});
  for (int k = 0; k < m_; ++k) d[k] = ca_[k] + cb_[k];
  for (int64_t k = 0; k < 4 * int64_t{m_}; ++k) u[k] = 1e-3 * std::sin(0.37 * k + 0.2);
  std::vector<double> block(8 * int64_t{m_}, 0.0);
  std::copy(u.begin(), u.end(), block.begin() + 4 * int64_t{m_});
  put("d6", block);
  put("G", std::vector<double>(9, 0.0));
  riEx_df6("Molecule", "Basis2", "Grid", "G", "d6", "da", "db", c6, 0);
  const std::vector<double> G = get("G", 9);
  auto at = [&](double dz) {
    std::vector<test::Atom> atoms = test::water();
    atoms[1].z_ += dz;
    disk_close();
    open(atoms);
    MoleculeBlock* mol = rdmol(1, "Molecule");
    BasisBlock* fit = rdbas(1, "Basis2", mol);
    GridBlock* grid = rdgrid(1, "Grid");
    std::vector<double> W = get("grid_W", grid->ngrid[0]), q(4 * int64_t{m_});
    gridD6a(mol, fit, grid, W.data(), q.data(), d.data(), c6);
    arena_free(mol);
    double s = 0.0;
    for (int64_t k = 0; k < 4 * int64_t{m_}; ++k) s += u[k] * q[k];
    return s;
  };
  const double h = 1e-4;
  const double fd = (at(h) - at(-h)) / (2 * h);
  EXPECT_NEAR(G[5], fd, 1e-7 + 1e-4 * std::fabs(fd));
  EXPECT_GT(std::fabs(fd), 1e-7);
}

}  // namespace
}  // namespace qv
