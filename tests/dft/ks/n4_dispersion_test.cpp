// The nonlocal C6 dispersion builders of the DFT_N4 model on a small grid:
// the energy of the VV10 model against the double sum of its published
// kernel written out here (Vydrov and Van Voorhis, J. Chem. Phys. 133,
// 244103 (2010)), the potential matrix against differences of the energy in
// the density, and the gradient against a central difference of the energy
// (step 1e-4 bohr along one direction, the weights rebuilt at each displaced
// geometry), for each of the four models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "dft/grids/grid_support.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/point_sets.hpp"
#include "dft/grids/records.hpp"
#include "dft/ks/n4_dispersion.hpp"

namespace qv {
namespace {

// A bent, asymmetric water: no gradient element vanishes by symmetry.
const std::vector<test::Atom> kAtoms = {{8, 0.1, -0.05, 0.2217}, {1, 0.2, 1.4309, -0.8867}, {1, -0.1, -1.3, -0.95}};

class N4Dispersion : public testing::Test {
 protected:
  void SetUp() override {
    // Fewer radial shells than the default (20 on O, 12 on H) and coarse
    // accuracies: every check is an identity on any grid, and the pair sums
    // grow as the square of the point count.
    memm(nullptr, uint64_t{1} << 30, 0);
    char path[] = "";
    disk_open(path, -256);
    test::write_molecule("Molecule", kAtoms);
    test::write_bases();
    test::write_default_grid(kAtoms, 1e-3, 1e-2, -1, -44);
    MoleculeBlock* mol = rdmol(1, "Molecule");
    BasisBlock* b = rdbas(1, "Basis", mol);
    GridBlock* g = rdgrid(1, rec::kGridRecord);
    nbf_ = b->nbf;
    np_ = nbf_ * (nbf_ + 1) / 2;
    Da_ = test::density_matrix(nbf_, 5, 7, 4.0);
    Db_ = test::density_matrix(nbf_, 4, 31, 5.0);
    testing::internal::CaptureStdout();
    gridKbb(b, g, Da_.data(), Da_.data(), 1, 1, test::named_functional("PBE"));
    testing::internal::GetCapturedStdout();
    // Functions cut off far below what the differences resolve.
    g->cutoff[0] = g->cutoff[1] = 1e-17;
    wrgrid(rec::kGridRecord, g);
    disk_alloc(rec::kGridW, 8 * int64_t{g->ngrid[0]});
    arena_free(g);
    arena_free(b);
    arena_free(mol);
    for (const char* r : {"Da", "Db", "Fa", "Fb", "G"}) disk_alloc(r, 8 * np_);
    disk_alloc("Gradient", 8 * 9);
    put_densities(Da_, Db_);
  }
  void TearDown() override { disk_close(); }
  void put_densities(const std::vector<double>& a, const std::vector<double>& b) {
    disk_write("Da", 0, a.data(), 8 * np_);
    disk_write("Db", 0, b.data(), 8 * np_);
  }
  // Weights of the present geometry into "grid_W".
  void weights() {
    MoleculeBlock* mol = rdmol(1, "Molecule");
    BasisBlock* b = rdbas(1, "Basis", mol);
    GridBlock* g = rdgrid(1, rec::kGridRecord);
    std::vector<double> w(g->ngrid[0]);
    gridWbb(w.data(), nullptr, nullptr, b, g, 1);
    disk_write(rec::kGridW, 0, w.data(), 8 * int64_t(w.size()));
    arena_free(g);
    arena_free(b);
    arena_free(mol);
  }
  double e6(const FunctionalDescriptor& f, int closed, double* c6 = nullptr) {
    weights();
    const std::vector<double> zero(np_, 0.0);
    disk_write("Fa", 0, zero.data(), 8 * np_);
    disk_write("Fb", 0, zero.data(), 8 * np_);
    double e = 0.0;
    dfn4_FC6("Fa", "Fb", "Da", "Db", "Molecule", "Basis", rec::kGridRecord, rec::kGridW, &f, &e, c6, closed);
    return e;
  }
  std::vector<double> get(const char* name, int64_t count) {
    std::vector<double> v(count);
    disk_read(name, 0, v.data(), 8 * count);
    return v;
  }
  int64_t nbf_ = 0, np_ = 0;
  std::vector<double> Da_, Db_;
};

FunctionalDescriptor named(const char* name) {
  bool known = false;
  const FunctionalDescriptor f = test::named_functional(name, &known);
  EXPECT_TRUE(known) << name;
  return f;
}

TEST_F(N4Dispersion, Vv10EnergyIsThePublishedDoubleSum) {
  const FunctionalDescriptor f = named("PBEVV");
  ASSERT_EQ(f.c6_type, 3);
  double c6 = 1.0;
  const double e = e6(f, 0, &c6);
  // The same points, weights and total density, summed over all ordered
  // pairs (a point with itself included) with the kernel written out.
  MoleculeBlock* mol = rdmol(1, "Molecule");
  BasisBlock* b = rdbas(1, "Basis", mol);
  GridBlock* g = rdgrid(1, rec::kGridRecord);
  const int n = g->ngrid[0];
  std::vector<double> x(3 * n), w = get(rec::kGridW, n), u(4 * n), D(np_);
  for (int64_t k = 0; k < np_; ++k) D[k] = Da_[k] + Db_[k];
  gridX(x.data(), mol, g, 1);
  gridDbb(u.data(), x.data(), D.data(), b, 1, n, g->cutoff[0]);
  const double C = 0.0093, bb = 5.9, pi = std::numbers::pi;
  std::vector<double> om(n), ka(n), wr(n);
  for (int i = 0; i < n; ++i) {
    const double rho = u[4 * i], s2 = u[4 * i + 1] * u[4 * i + 1] + u[4 * i + 2] * u[4 * i + 2] + u[4 * i + 3] * u[4 * i + 3];
    wr[i] = rho > 1e-10 ? w[i] * rho : 0.0;
    if (wr[i] == 0.0) continue;
    const double wg2 = C * (s2 / (rho * rho)) * (s2 / (rho * rho)), wp2 = 4.0 * pi * rho;
    om[i] = std::sqrt(wg2 + wp2 / 3.0);
    ka[i] = bb * std::pow(3.0 * pi * pi * rho, 2.0 / 3.0) / std::sqrt(wp2);
  }
  double ref = 0.0;
  for (int i = 0; i < n; ++i) {
    if (wr[i] == 0.0) continue;
    for (int j = 0; j < n; ++j) {
      if (wr[j] == 0.0) continue;
      const double dx = x[3 * i] - x[3 * j], dy = x[3 * i + 1] - x[3 * j + 1], dz = x[3 * i + 2] - x[3 * j + 2];
      const double r2 = dx * dx + dy * dy + dz * dz;
      const double gi = om[i] * r2 + ka[i], gj = om[j] * r2 + ka[j];
      ref += wr[i] * wr[j] * (-1.5 / (gi * gj * (gi + gj)));
    }
  }
  ref *= 0.5;
  arena_free(g);
  arena_free(b);
  arena_free(mol);
  EXPECT_LT(e, -1e-3);
  EXPECT_NEAR(e, ref, 1e-10 * std::fabs(ref));
  // The far-field coefficient of two copies: C6 = -(3/2) sum_ij q_i q_j / (w_i w_j (w_i + w_j)).
  double cref = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (wr[i] != 0.0 && wr[j] != 0.0) cref += -1.5 * wr[i] * wr[j] / (om[i] * om[j] * (om[i] + om[j]));
  // Weighted toward the thinnest points, where the model's own negligible-
  // density cut differs from the one above.
  EXPECT_NEAR(c6, cref, 1e-8 * std::fabs(cref));
}

struct Model {
  const char* name;
  int type;
  // Names the case in test listings (its bytes, pointers and padding too, vary by build).
  friend void PrintTo(const Model& m, std::ostream* os) { *os << m.name; }
};

class N4DispersionModels : public N4Dispersion, public testing::WithParamInterface<Model> {};

TEST_P(N4DispersionModels, MatrixIsTheDensityDerivativeAndAdds) {
  const FunctionalDescriptor f = named(GetParam().name);
  ASSERT_EQ(f.c6_type, GetParam().type);
  e6(f, 0);
  const std::vector<double> Fa = get("Fa", np_), Fb = get("Fb", np_);
  const std::vector<double> X = test::density_matrix(static_cast<int>(nbf_), 3, 99, 6.0);
  // dE/de of E(Da + e X, Db) against the trace of the matrix with X.
  double analytic = 0.0;
  for (int64_t i = 0, k = 0; i < nbf_; ++i)
    for (int64_t j = 0; j <= i; ++j, ++k) analytic += (i == j ? 1.0 : 2.0) * Fa[k] * X[k];
  const double h = 1e-4;
  std::vector<double> P(np_), M(np_);
  for (int64_t k = 0; k < np_; ++k) {
    P[k] = Da_[k] + h * X[k];
    M[k] = Da_[k] - h * X[k];
  }
  put_densities(P, Db_);
  const double ep = e6(f, 0);
  put_densities(M, Db_);
  const double em = e6(f, 0);
  put_densities(Da_, Db_);
  EXPECT_NEAR(analytic, (ep - em) / (2 * h), 1e-7 * std::max(1.0, std::fabs(analytic))) << GetParam().name;
  for (int64_t k = 0; k < np_; ++k) ASSERT_EQ(Fa[k], Fb[k]);
  // Closed: twice the alpha density, the alpha record alone, added to what it holds.
  const std::vector<double> keep(np_, 0.5);
  disk_write("Fa", 0, keep.data(), 8 * np_);
  disk_write("Fb", 0, keep.data(), 8 * np_);
  double ec = 0.0;
  dfn4_FC6("Fa", "Fb", "Da", "Db", "Molecule", "Basis", rec::kGridRecord, rec::kGridW, &f, &ec, nullptr, 1);
  const std::vector<double> Fc = get("Fa", np_), Fbc = get("Fb", np_);
  put_densities(Da_, Da_);
  const double eo = e6(f, 0);
  const std::vector<double> Fo = get("Fa", np_);
  put_densities(Da_, Db_);
  EXPECT_NEAR(ec, eo, 1e-13 * std::fabs(eo));
  for (int64_t k = 0; k < np_; ++k) {
    ASSERT_NEAR(Fc[k], 0.5 + Fo[k], 1e-13);
    ASSERT_EQ(Fbc[k], 0.5);
  }
}

// The response matrices of two first-order densities (alpha and beta parts
// apart) against central differences of the potential matrix (step 1e-5:
// at 1e-4 the curvature of the thin-density points shows at 0.5%), added to
// what the records hold, the same for both spins; m = 0 changes nothing.
TEST_P(N4DispersionModels, ResponseIsTheDerivativeOfThePotential) {
  const FunctionalDescriptor f = named(GetParam().name);
  weights();
  const std::vector<double> X = test::density_matrix(static_cast<int>(nbf_), 3, 99, 6.0);
  const std::vector<double> Y = test::density_matrix(static_cast<int>(nbf_), 2, 17, 3.0);
  std::vector<double> ax(2 * np_), bx(2 * np_);
  for (int64_t k = 0; k < np_; ++k) {
    ax[k] = X[k];
    bx[k] = Y[k];
    ax[np_ + k] = Y[k];
    bx[np_ + k] = -0.5 * X[k];
  }
  for (const char* r : {"Dax", "Dbx", "Fax", "Fbx"}) disk_alloc(r, 8 * 2 * np_);
  disk_write("Dax", 0, ax.data(), 8 * 2 * np_);
  disk_write("Dbx", 0, bx.data(), 8 * 2 * np_);
  const std::vector<double> start(2 * np_, 0.25);
  disk_write("Fax", 0, start.data(), 8 * 2 * np_);
  disk_write("Fbx", 0, start.data(), 8 * 2 * np_);
  dfn4_F1C6("Fax", "Fbx", "Dax", "Dbx", "Da", "Db", "Molecule", "Basis", rec::kGridRecord, rec::kGridW, &f, 2, 0, 1);
  const std::vector<double> Fa1 = get("Fax", 2 * np_), Fb1 = get("Fbx", 2 * np_);
  dfn4_F1C6("Fax", "Fbx", "Dax", "Dbx", "Da", "Db", "Molecule", "Basis", rec::kGridRecord, rec::kGridW, &f, 0, 0, 1);
  EXPECT_EQ(get("Fax", 2 * np_), Fa1);
  const double h = 1e-5;
  // The second matrix against the differences (where the offsets of a
  // stack matter); the first shares every step but the offset.
  for (int64_t k = 0; k < np_; ++k) ASSERT_EQ(Fa1[k], Fb1[k]);
  for (int c = 1; c < 2; ++c) {
    auto potential = [&](double t) {
      std::vector<double> A(np_), B(np_);
      for (int64_t k = 0; k < np_; ++k) {
        A[k] = Da_[k] + t * ax[c * np_ + k];
        B[k] = Db_[k] + t * bx[c * np_ + k];
      }
      put_densities(A, B);
      e6(f, 0);
      return get("Fa", np_);
    };
    const std::vector<double> Fp = potential(h), Fm = potential(-h);
    double big = 0.0, worst = 0.0;
    for (int64_t k = 0; k < np_; ++k) {
      const double an = Fa1[c * np_ + k] - 0.25, fd = (Fp[k] - Fm[k]) / (2 * h);
      big = std::max(big, std::fabs(fd));
      worst = std::max(worst, std::fabs(an - fd));
      ASSERT_EQ(Fa1[c * np_ + k], Fb1[c * np_ + k]);
    }
    EXPECT_GT(big, 5e-5) << GetParam().name;
    EXPECT_LT(worst, 1e-6 * big) << GetParam().name << " " << c;
  }
  put_densities(Da_, Db_);
}

TEST_P(N4DispersionModels, GradientAgainstDifferencesOfTheEnergy) {
  const FunctionalDescriptor f = named(GetParam().name);
  std::vector<double> g(9, 0.25);
  disk_write("Gradient", 0, g.data(), 8 * 9);
  dfn4_ExC6("Gradient", "Da", "Db", "Molecule", "Basis", rec::kGridRecord, &f, 0, 0);
  g = get("Gradient", 9);
  for (double& v : g) v -= 0.25;
  // Along one direction moving every coordinate differently: each element
  // enters with its own factor.
  const double d[9] = {0.3, -0.7, 0.5, 0.9, 0.2, -0.4, -0.6, 0.8, 0.1}, h = 1e-4;
  double analytic = 0.0, sum[3] = {0.0, 0.0, 0.0};
  for (int K = 0; K < 9; ++K) {
    analytic += g[K] * d[K];
    sum[K % 3] += g[K];
  }
  auto moved = [&](double t) {
    std::vector<test::Atom> a = kAtoms;
    for (int A = 0; A < 3; ++A) {
      a[A].x += t * d[3 * A];
      a[A].y += t * d[3 * A + 1];
      a[A].z_ += t * d[3 * A + 2];
    }
    test::write_molecule("Molecule", a);
    return e6(f, 0);
  };
  const double fd = (moved(h) - moved(-h)) / (2 * h);
  test::write_molecule("Molecule", kAtoms);
  EXPECT_GT(std::fabs(analytic), 1e-5) << GetParam().name;
  EXPECT_NEAR(analytic, fd, 2e-7) << GetParam().name;
  for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-8) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Models, N4DispersionModels,
                         testing::Values(Model{"PBEVV", 3}, Model{"RPW86PBEVV2", 2}, Model{"RPW86PBEVV1", 1},
                                         Model{"LPBEVV2A4", 4}),
                         [](const testing::TestParamInfo<Model>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace qv
