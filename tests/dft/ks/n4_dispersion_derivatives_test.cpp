// The fixed-density nuclear derivatives of the DFT_N4 C6 dispersion term on
// a coarse grid (16 and 8 radial shells: both sides are derivatives of the
// same grid sum, so its size does not enter), for each of the four models:
// dfn4_ExyC6 against central differences of the gradient dfn4_ExC6, dfn4_FxC6 against central
// differences of the potential matrix dfn4_FC6 (weights rebuilt at every
// displaced geometry, the grid following its atoms with its axes kept: the
// builders with turn = 0 leave out the turn of the spheres; step 1e-4 bohr). Both
// add to what the records hold and leave what follows the nuclear part; the
// closed shell uses the alpha records alone. A lost weight or pair term is
// far off; the differences agree to 1e-7 of it, and the derivatives taken
// 0.1% too large already fail. The gradient dfn4_ExC6 with the turn on is
// checked against differences of the energy with each atom's axes rebuilt
// at every structure, as a fresh grid takes them: on this coarse grid the
// turn is about a tenth of the gradient; dfn4_ExyC6 and dfn4_FxC6 with the
// turn on against differences of that gradient and of the potential matrix
// on rebuilt axes.
#include "dft/ks/n4_dispersion_derivatives.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "dft/grids/grid_support.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/records.hpp"
#include "dft/ks/n4_dispersion.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {
namespace {

const std::vector<test::Atom> kMovingWater = {
    {8, 0.1, -0.05, 0.2217}, {1, 0.2, 1.4309, -0.8867}, {1, -0.1, -1.3, -0.95}};
constexpr int kN3 = 9;
constexpr double kDirection[kN3] = {0.3, -0.7, 0.5, 0.9, 0.2, -0.4, -0.6, 0.8, 0.1};

using Vec = std::vector<double>;

struct C6Model {
  const char* name;
  int type;
  // Names the case in test listings (its bytes, pointers and padding too, vary by build).
  friend void PrintTo(const C6Model& m, std::ostream* os) { *os << m.name; }
};

class N4DispersionDerivatives : public testing::TestWithParam<C6Model> {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 30, 0);
    char path[] = "";
    disk_open(path, -256);
    test::write_molecule("Molecule", kMovingWater);
    test::write_bases();
    test::write_default_grid(kMovingWater, 1e-3, 1e-2, -1, -48);
    MoleculeBlock* mol = rdmol(1, "Molecule");
    BasisBlock* b = rdbas(1, "Basis", mol);
    GridBlock* g = rdgrid(1, rec::kGridRecord);
    np_ = packed_size(b->nbf);
    const Vec Da = test::density_matrix(b->nbf, 5, 7, 4.0), Db = test::density_matrix(b->nbf, 4, 31, 5.0);
    testing::internal::CaptureStdout();
    gridKbb(b, g, Da.data(), Da.data(), 1, 1, test::named_functional("PBE"));
    testing::internal::GetCapturedStdout();
    g->cutoff[0] = g->cutoff[1] = 1e-17;
    wrgrid(rec::kGridRecord, g);
    disk_alloc(rec::kGridW, 8 * int64_t{g->ngrid[0]});
    arena_free(g);
    arena_free(b);
    arena_free(mol);
    for (const char* r : {"Da", "Db", "Fa", "Fb"}) disk_alloc(r, 8 * np_);
    for (const char* r : {"Fax", "Fbx"}) disk_alloc(r, 8 * (kN3 + 3) * np_);
    disk_alloc("Gradient", 8 * kN3);
    disk_alloc("Hessian", 8 * packed_size(kN3 + 3));
    disk_write("Da", 0, Da.data(), 8 * np_);
    disk_write("Db", 0, Db.data(), 8 * np_);
    bool known = false;
    f_ = test::named_functional(GetParam().name, &known);
    ASSERT_TRUE(known);
    ASSERT_EQ(f_.c6_type, GetParam().type);
  }
  void TearDown() override { disk_close(); }
  Vec get(const char* name, int64_t count, int64_t first = 0) {
    Vec v(count);
    disk_read(name, 8 * first, v.data(), 8 * count);
    return v;
  }
  void put(const char* name, const Vec& v) { disk_write(name, 0, v.data(), 8 * int64_t(v.size())); }
  // Central difference of at() along kDirection (every coordinate moving
  // by its own factor, so each column enters the contraction differently).
  Vec difference(const std::function<Vec()>& at) {
    constexpr double h = 1e-4;
    auto moved = [&](double t) {
      std::vector<test::Atom> a = kMovingWater;
      for (int A = 0; A < 3; ++A) {
        a[A].x += t * kDirection[3 * A];
        a[A].y += t * kDirection[3 * A + 1];
        a[A].z_ += t * kDirection[3 * A + 2];
      }
      test::write_molecule("Molecule", a);
      return at();
    };
    const Vec up = moved(h), down = moved(-h);
    test::write_molecule("Molecule", kMovingWater);
    Vec q(up.size());
    for (size_t k = 0; k < q.size(); ++k) q[k] = (up[k] - down[k]) / (2 * h);
    return q;
  }
  // Each atom's axes those of the structure in the record.
  static void axes_here() {
    MoleculeBlock* m = rdmol(1, "Molecule");
    GridBlock* gr = rdgrid(1, rec::kGridRecord);
    for (int i = 0; i < m->natom; ++i) grid_axes(gr->axes + 9 * i, m->xyz, i, m->natom, 0.0);
    wrgrid(rec::kGridRecord, gr);
    arena_free(gr);
    arena_free(m);
  }
  // Potential matrices (alpha, then beta) at the present geometry, and the
  // energy E6 (energy, when given).
  Vec matrices(int closed, double* energy = nullptr) {
    MoleculeBlock* mol = rdmol(1, "Molecule");
    BasisBlock* b = rdbas(1, "Basis", mol);
    GridBlock* g = rdgrid(1, rec::kGridRecord);
    Vec w(g->ngrid[0]);
    gridWbb(w.data(), nullptr, nullptr, b, g, 1);
    disk_write(rec::kGridW, 0, w.data(), 8 * int64_t(w.size()));
    arena_free(g);
    arena_free(b);
    arena_free(mol);
    put("Fa", Vec(np_, 0.0));
    put("Fb", Vec(np_, 0.0));
    double e = 0.0;
    dfn4_FC6("Fa", "Fb", "Da", "Db", "Molecule", "Basis", rec::kGridRecord, rec::kGridW, &f_, &e, nullptr, closed);
    if (energy != nullptr) *energy = e;
    Vec ab = get("Fa", np_);
    const Vec bb = get("Fb", np_);
    ab.insert(ab.end(), bb.begin(), bb.end());
    return ab;
  }
  int64_t np_ = 0;
  FunctionalDescriptor f_{};
};

TEST_P(N4DispersionDerivatives, SecondDerivativesAreDifferencesOfTheGradient) {
  constexpr double kFill = 0.5;
  const int64_t nh = packed_size(kN3), nx = packed_size(kN3 + 3);
  put("Hessian", Vec(nx, kFill));
  dfn4_ExyC6("Hessian", "Da", "Db", "Molecule", "Basis", rec::kGridRecord, &f_, 0, 1, 0);
  const Vec H = get("Hessian", nx);
  const Vec d = difference([&] {
    put("Gradient", Vec(kN3, 0.0));
    dfn4_ExC6("Gradient", "Da", "Db", "Molecule", "Basis", rec::kGridRecord, &f_, 0, 0);
    return get("Gradient", kN3);
  });
  double largest = 0.0, worst = 0.0;
  for (int r = 0; r < kN3; ++r) {
    double hd = 0.0;
    for (int c = 0; c < kN3; ++c) hd += (H[packed_index(r, c)] - kFill) * kDirection[c];
    largest = std::max(largest, std::fabs(d[r]));
    worst = std::max(worst, std::fabs(hd - d[r]));
  }
  EXPECT_GT(largest, 1e-4) << GetParam().name;
  EXPECT_LT(worst, 1e-6 * largest) << GetParam().name;
  for (int64_t k = nh; k < nx; ++k) ASSERT_EQ(H[k], kFill) << k;
}

TEST_P(N4DispersionDerivatives, DerivativeMatricesAreDifferencesOfThePotential) {
  constexpr double kFill = 0.25;
  const int64_t nx = (kN3 + 3) * np_;
  // The closed shell once: it differs only in the records it reads and writes.
  const int last = f_.c6_type == 3 ? 1 : 0;
  for (int closed = 0; closed <= last; ++closed) {
    SCOPED_TRACE(closed != 0 ? "closed" : "open");
    put("Fax", Vec(nx, kFill));
    put("Fbx", Vec(nx, kFill));
    dfn4_FxC6("Fax", "Fbx", "Da", "Db", "Molecule", "Basis", rec::kGridRecord, &f_, closed, 1, 0);
    const Vec Fa = get("Fax", nx), Fb = get("Fbx", nx);
    const Vec d = difference([&] { return matrices(closed); });
    double big = 0.0, worst = 0.0;
    for (int64_t k = 0; k < np_; ++k) {
      double fd = 0.0;
      for (int c = 0; c < kN3; ++c) {
        fd += (Fa[c * np_ + k] - kFill) * kDirection[c];
        ASSERT_EQ(Fb[c * np_ + k], closed != 0 ? kFill : Fa[c * np_ + k]);
      }
      big = std::max(big, std::fabs(d[k]));
      worst = std::max(worst, std::fabs(fd - d[k]));
    }
    EXPECT_GT(big, 1e-4) << GetParam().name;
    EXPECT_LT(worst, 1e-6 * big) << GetParam().name;
    for (int64_t k = kN3 * np_; k < nx; ++k) ASSERT_EQ(Fa[k], kFill);
  }
}

TEST_P(N4DispersionDerivatives, GradientTakesTheTurnOfTheSpheres) {
  axes_here();
  const auto gradient = [&](int turn) {
    put("Gradient", Vec(kN3, 0.0));
    dfn4_ExC6("Gradient", "Da", "Db", "Molecule", "Basis", rec::kGridRecord, &f_, 0, turn);
    const Vec G = get("Gradient", kN3);
    double gd = 0.0;
    for (int c = 0; c < kN3; ++c) gd += G[c] * kDirection[c];
    return gd;
  };
  const double turned = gradient(1), kept = gradient(0);
  const Vec d = difference([&] {
    axes_here();
    double e = 0.0;
    matrices(0, &e);
    return Vec{e};
  });
  axes_here();
  // The kept axes miss the turn (5e-5 of 4e-4 for PBEVV); with it the
  // differences agree to their own error.
  EXPECT_GT(std::fabs(kept - d[0]), 1e-2 * std::fabs(d[0])) << GetParam().name;
  EXPECT_LT(std::fabs(turned - d[0]), 1e-6 * std::fabs(d[0])) << GetParam().name;
}

// The turned Hessian and matrices, for the models whose point functions
// differ: one quantity (model 1), the weight in the first of three (model
// 3, as model 2's two) and in all four (model 4); the pair sums of every
// model over the turned columns are checked in C6Frame.
class N4DispersionTurns : public N4DispersionDerivatives {};

// The Hessian with the turn on against differences of the turned gradient
// with each atom's axes rebuilt at every structure: the gap is 3e-9 to 5e-9
// of 1.1e-3 to 1.5e-3 (the differences' own error), against 7e-4 to 1e-3
// with the axes kept (turn = 0, not run here).
TEST_P(N4DispersionTurns, HessianTakesTheTurnOfTheSpheres) {
  axes_here();
  const int64_t nh = packed_size(kN3);
  put("Hessian", Vec(nh, 0.0));
  dfn4_ExyC6("Hessian", "Da", "Db", "Molecule", "Basis", rec::kGridRecord, &f_, 0, 1, 1);
  const Vec H = get("Hessian", nh);
  Vec turned(kN3, 0.0);
  for (int r = 0; r < kN3; ++r)
    for (int c = 0; c < kN3; ++c) turned[r] += H[packed_index(r, c)] * kDirection[c];
  const Vec d = difference([&] {
    axes_here();
    put("Gradient", Vec(kN3, 0.0));
    dfn4_ExC6("Gradient", "Da", "Db", "Molecule", "Basis", rec::kGridRecord, &f_, 0, 1);
    return get("Gradient", kN3);
  });
  axes_here();
  double largest = 0.0, worst = 0.0;
  for (int r = 0; r < kN3; ++r) {
    largest = std::max(largest, std::fabs(d[r]));
    worst = std::max(worst, std::fabs(turned[r] - d[r]));
  }
  EXPECT_GT(largest, 1e-4) << GetParam().name;
  EXPECT_LT(worst, 1e-5 * largest) << GetParam().name;
}

// The derivative matrices with the turn on against differences of the
// potential matrix with each atom's axes rebuilt at every structure (open
// shell, alpha): the gap is 6e-10 to 4e-9 of 1e-3, against 2e-4 to 1e-3
// with the axes kept (turn = 0, not run here).
TEST_P(N4DispersionTurns, MatricesTakeTheTurnOfTheSpheres) {
  axes_here();
  const int64_t nx = kN3 * np_;
  put("Fax", Vec(nx, 0.0));
  put("Fbx", Vec(nx, 0.0));
  dfn4_FxC6("Fax", "Fbx", "Da", "Db", "Molecule", "Basis", rec::kGridRecord, &f_, 0, 1, 1);
  const Vec F = get("Fax", nx);
  Vec turned(np_, 0.0);
  for (int64_t k = 0; k < np_; ++k)
    for (int c = 0; c < kN3; ++c) turned[k] += F[c * np_ + k] * kDirection[c];
  const Vec d = difference([&] {
    axes_here();
    return matrices(0);
  });
  axes_here();
  double big = 0.0, worst = 0.0;
  for (int64_t k = 0; k < np_; ++k) {
    big = std::max(big, std::fabs(d[k]));
    worst = std::max(worst, std::fabs(turned[k] - d[k]));
  }
  EXPECT_GT(big, 1e-4) << GetParam().name;
  EXPECT_LT(worst, 1e-5 * big) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Models, N4DispersionDerivatives,
                         testing::Values(C6Model{"PBEVV", 3}, C6Model{"RPW86PBEVV2", 2}, C6Model{"RPW86PBEVV1", 1},
                                         C6Model{"LPBEVV2A4", 4}),
                         [](const testing::TestParamInfo<C6Model>& i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(Models, N4DispersionTurns,
                         testing::Values(C6Model{"PBEVV", 3}, C6Model{"RPW86PBEVV1", 1}, C6Model{"LPBEVV2A4", 4}),
                         [](const testing::TestParamInfo<C6Model>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace qv
