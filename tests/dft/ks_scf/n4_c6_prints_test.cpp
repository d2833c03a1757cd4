// The molecular C6 prints on a small grid: the model-1 values of dfn4_C6p
// against the local-response formula written out here (Vydrov and Van
// Voorhis, J. Chem. Phys. 133, 244103 (2010): omega0 = sqrt(C |grad rho|^4 /
// rho^4 + 4 pi rho / 3), q = sqrt(3/4) rho omega0^(-3/2), C6 = -(sum w q)^2),
// the closed form against the open one with equal spins, and the "C6D"
// report's own identities: S is the electron count of the density, D6^2 =
// -C6, and the amplitude sum of the separable models equals D6.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "dft/grids/grid_support.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/point_sets.hpp"
#include "dft/grids/records.hpp"
#include "dft/ks_scf/n4_c6_prints.hpp"

namespace qv::n4_c6_prints_test {
namespace {

const std::vector<test::Atom> kBentWater = {{8, 0.1, -0.05, 0.2217}, {1, 0.2, 1.4309, -0.8867}, {1, -0.1, -1.3, -0.95}};

class C6Prints : public testing::Test {
 protected:
  void SetUp() override {
    test::open_molecule(kBentWater, 1e-4, 1e-3, -1);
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
    wrgrid(rec::kGridRecord, g);
    n_ = g->ngrid[0];
    x_.resize(3 * n_);
    w_.resize(n_);
    gridX(x_.data(), mol, g, 1);
    gridWbb(w_.data(), nullptr, nullptr, b, g, 1);
    disk_alloc(rec::kGridW, 8 * n_);
    disk_write(rec::kGridW, 0, w_.data(), 8 * n_);
    // Density and gradient of Da + Db at every point, for the references.
    std::vector<double> D(np_);
    for (int64_t k = 0; k < np_; ++k) D[k] = Da_[k] + Db_[k];
    pd_.resize(4 * n_);
    gridDbb(pd_.data(), x_.data(), D.data(), b, 1, static_cast<int>(n_), g->cutoff[0]);
    arena_free(g);
    arena_free(b);
    arena_free(mol);
    for (const char* r : {"Da", "Db", "D"}) disk_alloc(r, 8 * np_);
    disk_write("Da", 0, Da_.data(), 8 * np_);
    disk_write("Db", 0, Db_.data(), 8 * np_);
    disk_write("D", 0, D.data(), 8 * np_);
  }
  void TearDown() override { disk_close(); }
  // -(sum_p w_p q(p))^2 of model 1 with gradient coefficient C.
  double model1(double C) const {
    double s = 0.0;
    for (int64_t p = 0; p < n_; ++p) {
      const double rho = pd_[4 * p];
      if (!(rho > std::ldexp(1.0, -64))) continue;
      const double g2 = pd_[4 * p + 1] * pd_[4 * p + 1] + pd_[4 * p + 2] * pd_[4 * p + 2] + pd_[4 * p + 3] * pd_[4 * p + 3];
      const double om = std::sqrt(C * (g2 / (rho * rho)) * (g2 / (rho * rho)) + 4.0 * std::numbers::pi * rho / 3.0);
      s += w_[p] * std::sqrt(0.75) * rho * std::pow(om, -1.5);
    }
    return -s * s;
  }
  int64_t nbf_ = 0, np_ = 0, n_ = 0;
  std::vector<double> Da_, Db_, x_, w_, pd_;
};

TEST_F(C6Prints, ModelOneValuesAreTheWrittenOutSum) {
  // Step 4: only the first element of each set is read.
  const double sets[] = {1.0, 9.0, 9.0, 9.0, 0.0093, -1.0, 2.0, 2.0, 0.0, 5.0, 6.0, 7.0};
  double v[3] = {0.0, 0.0, 0.0};
  dfn4_C6p("Da", "Db", "Molecule", "Basis", rec::kGridRecord, rec::kGridW, v, sets, 4, 3, 0);
  const double C[3] = {1.0, 0.0093, 0.0};
  for (int k = 0; k < 3; ++k) {
    const double ref = model1(C[k]);
    EXPECT_LT(ref, -0.1) << k;
    EXPECT_NEAR(v[k], ref, 1e-12 * std::fabs(ref)) << k;
  }
  EXPECT_GT(v[0], v[1]);  // a larger gradient coefficient raises omega0 and shrinks |C6|
  // Closed: twice "Da", "Db" not read; equals the open form with Db = Da.
  double closed = 0.0, open = 0.0;
  dfn4_C6p("Da", "Db", "Molecule", "Basis", rec::kGridRecord, rec::kGridW, &closed, sets, 4, 1, 1);
  disk_write("Db", 0, Da_.data(), 8 * np_);
  dfn4_C6p("Da", "Db", "Molecule", "Basis", rec::kGridRecord, rec::kGridW, &open, sets, 4, 1, 0);
  EXPECT_NEAR(closed, open, 1e-13 * std::fabs(open));
  EXPECT_GT(std::fabs(closed - v[0]), 1e-3 * std::fabs(v[0]));
  // No sets: nothing written.
  double untouched = 7.0;
  dfn4_C6p("Da", "Db", "Molecule", "Basis", rec::kGridRecord, rec::kGridW, &untouched, sets, 3, 0, 0);
  EXPECT_EQ(untouched, 7.0);
}

// Every number after "key" in the report, in order.
std::vector<double> numbers_after(const std::string& text, const std::string& key) {
  std::vector<double> out;
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
    out.push_back(std::stod(text.substr(at + key.size())));
  return out;
}

TEST_F(C6Prints, ReportHoldsItsIdentities) {
  testing::internal::CaptureStdout();
  dfn4_C6_print("D", "Molecule", "Basis", rec::kGridRecord, rec::kGridW, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" d: Nw = " + std::to_string(n_) + "\n"), std::string::npos) << out;
  double electrons = 0.0;
  for (int64_t p = 0; p < n_; ++p) electrons += w_[p] * pd_[4 * p];
  const std::vector<double> S = numbers_after(out, " S  = ");
  ASSERT_EQ(S.size(), 1u);
  EXPECT_NEAR(S[0], electrons, 1e-9);
  const std::vector<double> c6 = numbers_after(out, " C6 = "), d6 = numbers_after(out, " D6 = ");
  const std::vector<double> sum = numbers_after(out, "    = ");
  ASSERT_EQ(c6.size(), 2u);
  ASSERT_EQ(d6.size(), 2u);
  ASSERT_EQ(sum.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_LT(c6[k], -1.0);
    EXPECT_NEAR(d6[k] * d6[k], -c6[k], 1e-6 * std::fabs(c6[k]));
    // Separable kernel: C6 = -(3/4) S_a^2, and the printed sum is sqrt(3)/2 S_a.
    EXPECT_NEAR(sum[k], d6[k], 2e-8);
  }
  EXPECT_NE(out.find(" C6: np = 2  nd = 1  ne = 1\n"), std::string::npos);
  EXPECT_NE(out.find(" C6: np = 2  nd = 2  ne = 1\n"), std::string::npos);
}

}  // namespace
}  // namespace qv::n4_c6_prints_test
