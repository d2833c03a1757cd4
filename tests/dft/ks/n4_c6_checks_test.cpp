// The finite-difference checks of the C6 dispersion builders on a small grid
// of a tilted hydrogen molecule (VV10 model): the second-derivative check reports a
// discrepancy at the level of the difference error and a large one with a
// planted fault (the analytic side on the other spin density); the
// potential and gradient checks print the quotient and a discrepancy of
// that level for every element and coordinate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dft/grids/grid_support.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/point_sets.hpp"
#include "dft/grids/records.hpp"
#include "dft/ks/n4_checks.hpp"
#include "dft/ks/n4_dispersion.hpp"
#include "dft/ks/n4_dispersion_derivatives.hpp"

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
    test::write_default_grid(kC6CheckAtoms, 1e-4, 1e-3, -1, -36);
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

TEST_F(N4C6Checks, SecondDerivatives) {
  testing::internal::CaptureStdout();
  dfn4_ExyC6_test("Da", "Db", "Molecule", "Basis", rec::kGridRecord, &f_, 0);
  const double good = n4_second_derivative_check(
      "Molecule", [this](const char* h) { dfn4_ExyC6(h, "Da", "Db", "Molecule", "Basis", rec::kGridRecord, &f_, 0, 1); },
      [this](const char* g) { dfn4_ExC6(g, "Da", "Db", "Molecule", "Basis", rec::kGridRecord, &f_, 0); });
  const double bad = n4_second_derivative_check(
      "Molecule", [this](const char* h) { dfn4_ExyC6(h, "Db", "Db", "Molecule", "Basis", rec::kGridRecord, &f_, 0, 1); },
      [this](const char* g) { dfn4_ExC6(g, "Da", "Db", "Molecule", "Basis", rec::kGridRecord, &f_, 0); });
  const std::string out = testing::internal::GetCapturedStdout();
  int runs = 0;
  for (size_t at = out.find("max="); at != std::string::npos; at = out.find("max=", at + 1)) ++runs;
  EXPECT_EQ(runs, 3 * 6);  // one per coordinate and run
  EXPECT_LT(good, 1e-6);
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

}  // namespace
}  // namespace qv
