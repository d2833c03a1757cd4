// Density plot: the point functions against the density kernels and central
// differences, and the lattice of a single atom and of a linear molecule.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "dft/grids/basis_values.hpp"
#include "dft/grids/density_analysis.hpp"
#include "dft/grids/density_kernels.hpp"
#include "dft/grids/fitted_kernels.hpp"
#include "dft/grids/grid_support.hpp"

namespace qv {
namespace {

class DensityPlot : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 27, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
  void load(const std::vector<test::Atom>& atoms) {
    test::write_molecule("Molecule", atoms);
    test::write_bases();
    mol_ = rdmol(1, "Molecule");
    basis_ = rdbas(1, "Basis", mol_);
    fit_ = rdbas(1, "Basis2", mol_);
    const int n = basis_->nbf;
    D_.assign(n * (n + 1) / 2, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) D_[i * (i + 1) / 2 + j] = i == j ? 0.6 : 0.05 * std::cos(i + j);
    disk_write("D", 0, D_.data(), 8 * static_cast<int64_t>(D_.size()));
    c_ = test::promolecule(fit_, mol_);
    std::vector<double> half(c_);
    for (double& x : half) x *= 0.5;
    disk_write("da", 0, half.data(), 8 * static_cast<int64_t>(half.size()));
    disk_write("db", 0, half.data(), 8 * static_cast<int64_t>(half.size()));
  }
  MoleculeBlock* mol_;
  BasisBlock* basis_;
  BasisBlock* fit_;
  std::vector<double> D_, c_;
};

TEST_F(DensityPlot, PointFunctions) {
  load(test::water());
  bfsiz(basis_, 1e-20);
  bfsiz(fit_, 1e-20);
  const double P[3] = {0.3, 0.8, -0.2};
  double out[11];
  plotval2(basis_, D_.data(), P, out);
  std::vector<double> values(10 * basis_->nbf);
  std::vector<int32_t> index(basis_->nbf), offs(4);
  const int32_t all[4] = {0, 1, 2, -1};
  int n = bfval2(basis_, P, all, values.data(), index.data(), offs.data());
  double rho, g[3], h[6], t[5];
  dens2bb(&rho, g, h, D_.data(), values.data(), index.data(), 10, n);
  grid_DtbbNN(t, D_.data(), values.data(), index.data(), 10, n);
  EXPECT_NEAR(out[0], rho, 1e-14);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(out[1 + a], g[a], 1e-13);
  for (int q = 0; q < 6; ++q) EXPECT_NEAR(out[4 + q], h[q], 1e-12);
  EXPECT_NEAR(out[10], t[4], 1e-13);
  double tnull[4];
  rho2_xy(&rho, g, h, nullptr, D_.data(), values.data(), index.data(), n);
  (void)tnull;
  // Fitted density: derivatives against central differences.
  double f[10], fp[10], fm[10];
  plotval1(fit_, c_.data(), P, f);
  const int hpos[3][3] = {{4, 5, 7}, {5, 6, 8}, {7, 8, 9}};  // xx, xy, yy, xz, yz, zz
  for (int a = 0; a < 3; ++a) {
    double Pp[3] = {P[0], P[1], P[2]}, Pm[3] = {P[0], P[1], P[2]};
    Pp[a] += 1e-4;
    Pm[a] -= 1e-4;
    plotval1(fit_, c_.data(), Pp, fp);
    plotval1(fit_, c_.data(), Pm, fm);
    EXPECT_NEAR(f[1 + a], (fp[0] - fm[0]) / 2e-4, 1e-6 * (1 + std::fabs(f[1 + a])));
    for (int b = 0; b < 3; ++b)
      EXPECT_NEAR(f[hpos[a][b]], (fp[1 + b] - fm[1 + b]) / 2e-4, 1e-5 * (1 + std::fabs(f[hpos[a][b]])));
  }
  n = bfval0(fit_, P, all, values.data(), index.data(), offs.data());
  double d4[4];
  grid_d0a(d4, c_.data(), values.data(), index.data(), 1, n, 0);
  EXPECT_NEAR(f[0], d4[0], 1e-13);
}

std::vector<std::string> plot_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("f> ", 0) == 0) lines.push_back(line);
  return lines;
}

TEST_F(DensityPlot, SingleAtomLattice) {
  load({{8, 0.0, 0.0, 0.0}});
  testing::internal::CaptureStdout();
  Plot("Molecule", "Basis", "D", nullptr, 2);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("\n DeNSiTy PLoT:\nf># nx=1600 ny=0 nz=0 nf=5\n"), std::string::npos);
  const std::vector<std::string> lines = plot_lines(text);
  ASSERT_EQ(lines.size(), 1601u);
  // The first printed point is the nucleus; the values go down along x.
  double first[5], last[5];
  std::sscanf(lines.front().c_str(), "f> %lf %lf %lf %lf %lf", first, first + 1, first + 2, first + 3, first + 4);
  std::sscanf(lines.back().c_str(), "f> %lf %lf %lf %lf %lf", last, last + 1, last + 2, last + 3, last + 4);
  EXPECT_GT(first[0], last[0]);
  bfsiz(basis_, 1e-20);
  double out[11];
  const double origin[3] = {0, 0, 0};
  plotval2(basis_, D_.data(), origin, out);
  EXPECT_NEAR(first[0], out[0], 1e-6 * out[0]);
}

TEST_F(DensityPlot, LinearMoleculeIsOneLine) {
  load({{1, 0.0, 0.0, -0.7}, {1, 0.0, 0.0, 0.7}});
  testing::internal::CaptureStdout();
  Plot("Molecule", "Basis2", "da", "db", 1);
  const std::string text = testing::internal::GetCapturedStdout();
  // Half-extent along the molecule 0.7 + 2 = 2.7: 540 steps each side.
  EXPECT_NE(text.find("f># nx=540 ny=0 nz=0 nf=5\n"), std::string::npos) << text.substr(0, 200);
  const std::vector<std::string> lines = plot_lines(text);
  EXPECT_EQ(lines.size(), 1081u);
  // A fitted density has no orbital term: column 5 is |g|^2 / 1e-30.
  double v[5];
  std::sscanf(lines[100].c_str(), "f> %lf %lf %lf %lf %lf", v, v + 1, v + 2, v + 3, v + 4);
  EXPECT_GT(v[4], 1e20);
}

}  // namespace
}  // namespace qv
