// The parametrised potential's density response and nuclear derivative
// against five-point differences of gridV0bb on the stored grid: along a
// density change, and along one direction that moves every coordinate (the
// points with their atoms, the stored weights kept).
#include "scf/ri/model_potential_derivatives.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dft/grids/grid_support.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/orbital_xc_terms.hpp"

namespace qv {
namespace {

FunctionalDescriptor parametrised(const char* name) {
  FunctionalDescriptor f{};
  f.zero[0] = 7.62939453125e-06;
  f.rho_floor = kRhoFloor;
  f.n[0] = 2;
  f.n[1] = 2;
  f.n[2] = 3;
  EXPECT_EQ(xcname(&f, name), 0) << name;
  for (int k = 0; k < f.nvgga; ++k) f.p[k] = 0.3 + 0.1 * k;
  return f;
}

double trace(const double* F, const double* X, int nbf) {
  double t = 0.0;
  for (int i = 0, k = 0; i < nbf; ++i)
    for (int j = 0; j <= i; ++j, ++k) t += (i == j ? 1.0 : 2.0) * F[k] * X[k];
  return t;
}

// Five-point derivative of f at 0 with step h.
template <class F>
double five_point(F f, double h) {
  return (8.0 * (f(h) - f(-h)) - (f(2 * h) - f(-2 * h))) / (12.0 * h);
}

class ModelPotentialDerivatives : public testing::Test {
 protected:
  void SetUp() override {
    // A coarse grid: the checks hold on any grid, its own quadrature.
    test::open_molecule(test::water(), 1e-4, 1e-4, -1);
    mol_ = rdmol(1, "Molecule");
    basis_ = rdbas(1, "Basis", mol_);
    grid_ = rdgrid(1, rec::kGridRecord);
    // No basis function dropped at the points: the differences see no steps.
    grid_->cutoff[0] = 1e-30;
    nbf_ = basis_->nbf;
    h_ = nbf_ * (nbf_ + 1) / 2;
    D_ = test::density_matrix(nbf_, 5, 7, 4.0);
    P_ = test::density_matrix(nbf_, 3, 11, 40.0);
    FunctionalDescriptor s{};
    s.dft_frac = 1.0;
    s.xcode = 1;
    testing::internal::CaptureStdout();
    gridKbb(basis_, grid_, D_.data(), D_.data(), 1, 2, s);
    testing::internal::GetCapturedStdout();
    W_.resize(grid_->ngrid[0]);
    gridWbb(W_.data(), nullptr, nullptr, basis_, grid_, 1);
  }
  void TearDown() override { disk_close(); }
  std::vector<double> V(const std::vector<double>& D, const FunctionalDescriptor& f) {
    std::vector<double> Fa(h_), Fb(h_);
    gridV0bb(mol_, basis_, grid_, W_.data(), D.data(), nullptr, Fa.data(), Fb.data(), f, 1, 1);
    return Fa;
  }
  MoleculeBlock* mol_;
  BasisBlock* basis_;
  GridBlock* grid_;
  int nbf_ = 0, h_ = 0;
  std::vector<double> D_, P_, W_;
};

TEST_F(ModelPotentialDerivatives, DensityResponseAgainstDifferences) {
  for (const char* name : {"VGGA", "VGGA#1", "VT2"}) {
    const FunctionalDescriptor f = parametrised(name);
    std::vector<double> F1(h_);
    gridV0bb_k(basis_, grid_, W_.data(), D_.data(), P_.data(), F1.data(), f, 0);
    const double step = 1e-3;
    std::vector<std::vector<double>> at;
    for (double t : {step, -step, 2 * step, -2 * step}) {
      std::vector<double> D = D_;
      for (int m = 0; m < h_; ++m) D[m] += t * P_[m];
      at.push_back(V(D, f));
    }
    double big = 0.0, worst = 0.0;
    for (int k = 0; k < h_; ++k) {
      const double fd = (8.0 * (at[0][k] - at[1][k]) - (at[2][k] - at[3][k])) / (12.0 * step);
      big = std::max(big, std::fabs(fd));
      worst = std::max(worst, std::fabs(F1[k] - fd));
    }
    EXPECT_GT(big, 1e-3) << name;
    EXPECT_LT(worst, 1e-8 * big) << name;
    // The adjoint: tr(X V'*[Q]) = tr(Q V'[X]) for two unrelated matrices.
    const std::vector<double> Q = test::density_matrix(nbf_, 2, 19, 30.0);
    std::vector<double> A(h_), B(h_);
    gridV0bb_k(basis_, grid_, W_.data(), D_.data(), Q.data(), A.data(), f, 1);
    gridV0bb_k(basis_, grid_, W_.data(), D_.data(), P_.data(), B.data(), f, 0);
    const double left = trace(A.data(), P_.data(), nbf_), right = trace(B.data(), Q.data(), nbf_);
    EXPECT_GT(std::fabs(right), 1e-4) << name;
    EXPECT_NEAR(left, right, 1e-12 * std::fabs(right)) << name;
  }
}

TEST_F(ModelPotentialDerivatives, NuclearDerivativeAlongOneDirection) {
  const int natom = grid_->natom;
  std::vector<double> dir(3 * natom);
  for (int k = 0; k < 3 * natom; ++k) dir[k] = 0.3 + 0.17 * k - 0.05 * k * k;
  const std::vector<double> xyz(basis_->xyz, basis_->xyz + 3 * natom), W = W_;
  // Kept weights, then the partition's weights moving with the atoms.
  for (int moving : {0, 1})
    for (const char* name : {"VGGA", "VGGA#1", "VT2"}) {
      const FunctionalDescriptor f = parametrised(name);
      std::vector<double> g(3 * natom, 0.0);
      gridV0bb_x(basis_, grid_, W_.data(), D_.data(), P_.data(), g.data(), f, moving);
      double analytic = 0.0, total[3] = {0.0, 0.0, 0.0};
      for (int k = 0; k < 3 * natom; ++k) {
        analytic += g[k] * dir[k];
        total[k % 3] += g[k];
      }
      const double fd = five_point(
          [&](double t) {
            for (int k = 0; k < 3 * natom; ++k) basis_->xyz[k] = xyz[k] + t * dir[k];
            if (moving != 0) gridWbb(W_.data(), nullptr, nullptr, basis_, grid_, 1);
            const double e = trace(V(D_, f).data(), P_.data(), nbf_);
            for (int k = 0; k < 3 * natom; ++k) basis_->xyz[k] = xyz[k];
            W_ = W;
            return e;
          },
          3e-4);
      EXPECT_GT(std::fabs(fd), 1e-4) << name;
      EXPECT_NEAR(analytic, fd, 1e-8 * std::fabs(fd)) << name << " moving " << moving;
      // The whole molecule's shift leaves the integral unchanged.
      for (double x : total) EXPECT_NEAR(x, 0.0, 1e-10 * std::fabs(fd)) << name;
    }
}

}  // namespace
}  // namespace qv
