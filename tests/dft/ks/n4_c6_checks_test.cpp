// The finite-difference checks of the C6 dispersion builders on a small grid
// (12 radial shells an atom: both sides are sums over the same points) of a
// tilted hydrogen molecule (VV10 model; the second derivatives for every C6
// model but one): the second-derivative and derivative-matrix checks report a
// discrepancy at the level of the difference error (the former against the
// size of the Hessian) and a large one with a planted fault (the analytic
// side on the other spin density); the potential and gradient checks print the
// quotient and a discrepancy of that level for every element and
// coordinate; the response check one of that level for every first-order
// density. Each leaves the record store and the geometry as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dft/grids/grid_support.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/point_sets.hpp"
#include "runtime/record_store.hpp"
#include "dft/grids/records.hpp"
#include "dft/ks/n4_check_output.hpp"
#include "dft/ks/n4_checks.hpp"
#include "dft/ks/n4_dispersion.hpp"
#include "dft/ks/n4_dispersion_derivatives.hpp"
#include "dft/ks/n4_exchange_correlation.hpp"

namespace qv {
namespace {

const std::vector<test::Atom> kC6CheckAtoms = {{1, 0.1, -0.05, 0.2217}, {1, 0.3, 1.2309, -0.6867}};

class N4C6Checks : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 30, 0);
    char path[] = "";
    disk_open(path, -256);
    test::write_molecule("Molecule", kC6CheckAtoms);
    test::write_bases();
    test::write_default_grid(kC6CheckAtoms, 1e-3, 1e-2, -1, -44);
    MoleculeBlock* mol = rdmol(1, "Molecule");
    BasisBlock* b = rdbas(1, "Basis", mol);
    GridBlock* g = rdgrid(1, rec::kGridRecord);
    nbf_ = b->nbf;
    np_ = nbf_ * (nbf_ + 1) / 2;
    const std::vector<double> Da = test::density_matrix(nbf_, 5, 7, 4.0), Db = test::density_matrix(nbf_, 4, 31, 5.0);
    f_ = test::named_functional("PBEVV");
    testing::internal::CaptureStdout();
    gridKbb(b, g, Da.data(), Da.data(), 1, 1, f_);
    testing::internal::GetCapturedStdout();
    g->cutoff[0] = g->cutoff[1] = 1e-17;
    wrgrid(rec::kGridRecord, g);
    std::vector<double> w(g->ngrid[0]);
    gridWbb(w.data(), nullptr, nullptr, b, g, 1);
    disk_alloc(rec::kGridW, 8 * int64_t(w.size()));
    disk_write(rec::kGridW, 0, w.data(), 8 * int64_t(w.size()));
    arena_free(g);
    arena_free(b);
    arena_free(mol);
    for (const char* r : {"Da", "Db"}) disk_alloc(r, 8 * np_);
    disk_write("Da", 0, Da.data(), 8 * np_);
    disk_write("Db", 0, Db.data(), 8 * np_);
  }
  void TearDown() override { disk_close(); }
  // No scratch record is left and the geometry is back, bit for bit.
  static void expect_restored() {
    for (const char* r : {"Fax_tmp", "Fbx_tmp", "Fa_tmp", "Fb_tmp", "Da_tmp", "Db_tmp", "Dax_tmp", "Dbx_tmp",
                          "wg_tmp"})
      EXPECT_EQ(disk_inquire(r), 0) << r;
    MoleculeBlock* m = rdmol(1, "Molecule");
    for (int a = 0; a < 2; ++a) {
      EXPECT_EQ(m->xyz[3 * a], kC6CheckAtoms[a].x);
      EXPECT_EQ(m->xyz[3 * a + 1], kC6CheckAtoms[a].y);
      EXPECT_EQ(m->xyz[3 * a + 2], kC6CheckAtoms[a].z_);
    }
    arena_free(m);
  }
  // The largest |x| over the values in parentheses of the printed lines.
  static double bracketed(const std::string& text, int* lines) {
    double m = 0.0;
    *lines = 0;
    for (size_t at = text.find('('); at != std::string::npos; at = text.find('(', at + 1)) {
      const size_t close = text.find(')', at);
      const std::string inside = text.substr(at + 1, close - at - 1);
      if (inside.find(',') != std::string::npos || inside.find('.') == std::string::npos) continue;
      m = std::max(m, std::fabs(std::stod(inside)));
      ++*lines;
    }
    return m;
  }
  int64_t nbf_ = 0, np_ = 0;
  FunctionalDescriptor f_{};
};

// The largest discrepancy the second-derivative check prints, against the
// largest element of the analytic Hessian: the differences meet it to 2.2e-7
// of that element; one of its terms (the pair sum, the point-quantity
// product, the basis-function or the weight part) taken 0.1% too large is
// 5e-5 of it off and more. The fixture's model and the two where such an
// error is smallest against the Hessian (RPW86PBEVV2's kernel is checked by
// the dispersion derivative test).
constexpr const char* kC6Models[] = {"PBEVV", "RPW86PBEVV1", "LPBEVV2A4"};
constexpr double kHessianTol = 1e-5;
constexpr int64_t kHessianSize = 21;  // the packed triangle of six coordinates

TEST_F(N4C6Checks, SecondDerivatives) {
  for (const char* model : kC6Models) {
    SCOPED_TRACE(model);
    bool known = false;
    const FunctionalDescriptor f = test::named_functional(model, &known);
    ASSERT_TRUE(known);
    std::vector<double> H(kHessianSize, 0.0);
    disk_alloc("Hessian", 8 * kHessianSize);
    disk_write("Hessian", 0, H.data(), 8 * kHessianSize);
    dfn4_ExyC6("Hessian", "Da", "Db", "Molecule", "Basis", rec::kGridRecord, &f, 0, 1, 0);
    disk_read("Hessian", 0, H.data(), 8 * kHessianSize);
    disk_free("Hessian");
    double size = 0.0;
    for (const double h : H) size = std::max(size, std::fabs(h));
    EXPECT_GT(size, 1e-4);
    testing::internal::CaptureStdout();
    dfn4_ExyC6_test("Da", "Db", "Molecule", "Basis", rec::kGridRecord, &f, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(test::count_of(out, "max="), 6);  // one per coordinate
    EXPECT_LT(test::printed_max(out), kHessianTol * size);
    EXPECT_GE(test::printed_max(out), 0.0);
    expect_restored();
  }
  testing::internal::CaptureStdout();
  const double bad = n4_second_derivative_check(
      "Molecule",
      [this](const char* h) { dfn4_ExyC6(h, "Db", "Db", "Molecule", "Basis", rec::kGridRecord, &f_, 0, 1, 0); },
      [this](const char* g) { dfn4_ExC6(g, "Da", "Db", "Molecule", "Basis", rec::kGridRecord, &f_, 0, 0); });
  testing::internal::GetCapturedStdout();
  EXPECT_GT(bad, 1e-4);
}

TEST_F(N4C6Checks, PotentialAndGradient) {
  testing::internal::CaptureStdout();
  dfn4_FC6_test("Da", "Molecule", "Basis", rec::kGridRecord, rec::kGridW, &f_, nbf_);
  const std::string potential = testing::internal::GetCapturedStdout();
  int lines = 0;
  EXPECT_LT(bracketed(potential, &lines), 1e-7);
  EXPECT_EQ(lines, np_);
  testing::internal::CaptureStdout();
  dfn4_ExC6_test("Da", "Db", "Molecule", "Basis", rec::kGridRecord, &f_, 0, nbf_);
  const std::string gradient = testing::internal::GetCapturedStdout();
  EXPECT_LT(bracketed(gradient, &lines), 1e-7);
  EXPECT_EQ(lines, 6);
}

// Open shell: only the alpha blocks are compared and printed. Planted: the
// analytic side on the beta density.
TEST_F(N4C6Checks, DerivativeMatrices) {
  testing::internal::CaptureStdout();
  dfn4_FxC6_test("Da", "Db", "Molecule", "Basis", rec::kGridRecord, &f_, 0, nbf_);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(test::count_of(out, "max="), 6);
  EXPECT_EQ(test::count_of(out, "Fa(1):\n"), 1);
  EXPECT_EQ(test::count_of(out, "Fb("), 0);
  EXPECT_LT(test::printed_max(out), 1e-9);
  EXPECT_GE(test::printed_max(out), 0.0);
  expect_restored();
  MatrixCheckNames names{"Fax_tmp", "Fbx_tmp", "Fa_tmp", "Fb_tmp", "Fa", "Fa"};
  names.scratch = "wg_tmp";
  double energies[3] = {}, e6 = 0.0;
  const auto weights = [&] {
    dfn4_FXC("Fa_tmp", "Fb_tmp", "Da", "Db", "Molecule", "Basis", rec::kGridRecord, "wg_tmp", nullptr, &f_, energies,
             0, 0, 1);
  };
  testing::internal::CaptureStdout();
  const double bad = n4_matrix_check(
      "Molecule", nbf_, 1, 1.0, names,
      [this](const char* a, const char* b) {
        dfn4_FxC6(a, b, "Db", "Db", "Molecule", "Basis", rec::kGridRecord, &f_, 0, 1, 0);
      },
      [&](const char* a, const char* b) {
        weights();
        const std::vector<double> zero(np_, 0.0);
        disk_write(a, 0, zero.data(), 8 * np_);
        disk_write(b, 0, zero.data(), 8 * np_);
        dfn4_FC6(a, b, "Da", "Db", "Molecule", "Basis", rec::kGridRecord, "wg_tmp", &f_, &e6, nullptr, 0);
      },
      weights);
  testing::internal::GetCapturedStdout();
  EXPECT_GT(bad, 1e-6);
  expect_restored();
}

// Two first-order densities, one of them the density itself (the response
// to a scaled density); the check prints its analytic matrices first.
TEST_F(N4C6Checks, ResponseMatrices) {
  std::vector<double> D1 = test::density_matrix(static_cast<int>(nbf_), 3, 11, 3.0);
  for (size_t k = 0; k < D1.size(); ++k) D1[k] -= 0.1 * std::cos(0.7 * static_cast<double>(k));
  std::vector<double> Da(np_);
  disk_read("Da", 0, Da.data(), 8 * np_);
  D1.insert(D1.end(), Da.begin(), Da.end());
  disk_alloc("D1", 8 * 2 * np_);
  disk_write("D1", 0, D1.data(), 8 * 2 * np_);
  testing::internal::CaptureStdout();
  dfn4_F1C6_test("Da", "D1", "Molecule", "Basis", rec::kGridRecord, rec::kGridW, &f_, nbf_, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(test::count_of(out, "F1(1):\n"), 1);
  EXPECT_EQ(test::count_of(out, "F1(2):\n"), 1);
  EXPECT_EQ(test::count_of(out, "max="), 2);
  EXPECT_LT(test::printed_max(out), 1e-9);
  EXPECT_GE(test::printed_max(out), 0.0);
  expect_restored();
}

}  // namespace
}  // namespace qv
