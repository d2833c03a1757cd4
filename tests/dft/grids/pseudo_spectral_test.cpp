// Pseudo-spectral transfers on water against dense products of the table of
// all basis values at the points (gridfn), and the empty cases.
#include "dft/grids/pseudo_spectral.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "dft/grids/grid_support.hpp"

namespace qv {
namespace {

class PseudoSpectral : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -32);
    test::write_molecule("Molecule", test::water());
    test::write_bases();
    mol_ = rdmol(1, "Molecule");
    basis_ = rdbas(1, "Basis", mol_);
    n_ = basis_->nbf;
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(-1.5, 1.5);
    for (int i = 0; i < kCount; ++i)
      for (int c = 0; c < 3; ++c) pts_.push_back(u(gen));
    for (int c = 0; c < 3; ++c) pts_.push_back(c == 0 ? 80.0 : 0.0);  // far from every atom
    for (int i = 0; i <= kCount; ++i) v_.push_back(0.1 * (i % 5) - 0.15);
    bfsiz(basis_, 1e-16);
    table_.resize((kCount + 1) * n_);
    gridfn(table_.data(), pts_.data(), basis_, kCount + 1);
  }
  void TearDown() override { disk_close(); }
  static constexpr int kCount = 9;
  MoleculeBlock* mol_;
  BasisBlock* basis_;
  int n_ = 0;
  std::vector<double> pts_, v_, table_;
};

TEST_F(PseudoSpectral, AgainstDenseProducts) {
  const int m = kCount + 1;
  for (int k = 0; k < n_; ++k) EXPECT_EQ(table_[kCount * n_ + k], 0.0);  // the far point
  std::vector<double> F(n_ * (n_ + 1) / 2, 0.0);
  grid_Fnn(F.data(), pts_.data(), v_.data(), basis_, m, 1e-16);
  for (int a = 0; a < n_; ++a)
    for (int b = 0; b <= a; ++b) {
      double s = 0.0;
      for (int i = 0; i < m; ++i) s += v_[i] * table_[i * n_ + a] * table_[i * n_ + b];
      EXPECT_NEAR(F[a * (a + 1) / 2 + b], s, 1e-14);
    }
  // D symmetric by columns; X(i, nu) = sum_mu phi_mu(r_i) D(mu, nu).
  std::vector<double> D(n_ * n_), X(m * n_, 7.0);
  for (int a = 0; a < n_; ++a)
    for (int b = 0; b <= a; ++b) D[a + n_ * b] = D[b + n_ * a] = std::sin(a + 2.0 * b);
  grid_Drn(X.data(), D.data(), pts_.data(), basis_, m, 1e-16);
  for (int i = 0; i < m; ++i)
    for (int nu = 0; nu < n_; ++nu) {
      double s = 0.0;
      for (int mu = 0; mu < n_; ++mu) s += table_[i * n_ + mu] * D[mu + n_ * nu];
      EXPECT_NEAR(X[i + m * nu], s, 1e-13);
    }
  // The identity gives the values themselves.
  std::vector<double> I(n_ * n_, 0.0);
  for (int a = 0; a < n_; ++a) I[a + n_ * a] = 1.0;
  grid_Drn(X.data(), I.data(), pts_.data(), basis_, m, 1e-16);
  for (int i = 0; i < m; ++i)
    for (int nu = 0; nu < n_; ++nu) EXPECT_EQ(X[i + m * nu], table_[i * n_ + nu]);
  // Back transfer: column mu of F += w_i phi_mu(r_i) Q(i, .).
  std::vector<double> Q(m * n_), G(n_ * n_, 0.0);
  for (int k = 0; k < m * n_; ++k) Q[k] = std::cos(0.3 * k);
  grid_Frn(G.data(), Q.data(), pts_.data(), v_.data(), basis_, m, 1e-16);
  for (int mu = 0; mu < n_; ++mu)
    for (int nu = 0; nu < n_; ++nu) {
      double s = 0.0;
      for (int i = 0; i < m; ++i) s += v_[i] * table_[i * n_ + mu] * Q[i + m * nu];
      EXPECT_NEAR(G[nu + n_ * mu], s, 1e-13);
    }
  // Zero potentials change nothing.
  std::vector<double> zero(m, 0.0), F0(n_ * (n_ + 1) / 2, 0.0);
  grid_Fnn(F0.data(), pts_.data(), zero.data(), basis_, m, 1e-16);
  for (double x : F0) EXPECT_EQ(x, 0.0);
}

}  // namespace
}  // namespace qv
