// The finite-difference checks of the Coulomb and exchange derivative
// builders on water (small basis): on the true builders each reports a
// discrepancy at the level of the difference error (~1e-8), with the
// printed blocks in their order and the record store as it was; with a
// planted fault on the analytic side (a density or a factor 10% off) the
// same skeleton reports a large one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/record_store.hpp"
#include "dft/ks/n4_check_output.hpp"
#include "dft/ks/n4_checks.hpp"
#include "integrals/two_electron/three_index_support.hpp"
#include "integrals/two_electron/two_electron_fixture.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/one_electron_gradient.hpp"

namespace qv {
namespace {

constexpr double kCheckCut = 1e-14;

class N4Checks : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 28, 0);
    char path[] = "";
    disk_open(path, -64);
    b_ = fit_bases(jk_water());
    n_ = b_.basis->nbf;
    np_ = n_ * (n_ + 1) / 2;
    n3_ = 3 * b_.molecule->natom;
    for (const char* r : {"Da", "Db", "Dq", "Ka", "Kb"}) disk_alloc(r, 8 * np_);
    disk_alloc("QNNd", 8 * np_);
    disk_alloc("Kll", 4 * np_);
    put("Da", density(n_, 0.0));
    put("Db", density(n_, 1.0));
    std::vector<double> q = density(n_, 0.0);
    for (double& x : q) x *= 1.1;
    put("Dq", q);
    MoleculeBlock* m = rdmol(1, "Molecule");
    start_.assign(m->xyz, m->xyz + n3_);
    arena_free(m);
  }
  void TearDown() override { disk_close(); }
  std::vector<double> density(int64_t n, double shift) const {
    const std::vector<double> D = test_density(n);
    std::vector<double> P(np_);
    for (int64_t i = 0; i < n; ++i)
      for (int64_t j = 0; j <= i; ++j) P[i * (i + 1) / 2 + j] = D[i * n + j] + shift * 0.1 * std::sin(i + 2.0 * j);
    return P;
  }
  void put(const char* name, const std::vector<double>& P) const { disk_write(name, 0, P.data(), 8 * np_); }
  // The geometry is back where it was, bit for bit.
  void expect_geometry() const {
    MoleculeBlock* m = rdmol(1, "Molecule");
    for (int c = 0; c < n3_; ++c) EXPECT_EQ(m->xyz[c], start_[c]) << c;
    arena_free(m);
  }
  FitBases b_{};
  int64_t n_ = 0, np_ = 0;
  int n3_ = 0;
  std::vector<double> start_;
};

constexpr double kCheckSmall = 1e-6, kCheckLarge = 1e-3;

TEST_F(N4Checks, CoulombSecondDerivatives) {
  testing::internal::CaptureStdout();
  dfn4_ExyJ_test("Da", "Molecule", "Basis", kCheckCut);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(test::count_of(out, "max="), n3_);
  EXPECT_EQ(test::count_of(out, "H:\n"), 2);
  EXPECT_EQ(test::count_of(out, "d:\n"), 1);
  EXPECT_LT(test::printed_max(out), kCheckSmall);
  EXPECT_GE(test::printed_max(out), 0.0);
  expect_geometry();
  testing::internal::CaptureStdout();
  const double good = n4_second_derivative_check(
      "Molecule", [](const char* h) { dfn4_ExyJ(h, "Da", "Molecule", "Basis", kCheckCut); },
      [](const char* g) { dfn4_ExJ(g, "Da", "Molecule", "Basis", kCheckCut); });
  const double bad = n4_second_derivative_check(
      "Molecule", [](const char* h) { dfn4_ExyJ(h, "Dq", "Molecule", "Basis", kCheckCut); },
      [](const char* g) { dfn4_ExJ(g, "Da", "Molecule", "Basis", kCheckCut); });
  testing::internal::GetCapturedStdout();
  EXPECT_LT(good, kCheckSmall);
  EXPECT_GT(bad, kCheckLarge);
  expect_geometry();
}

TEST_F(N4Checks, CoulombDerivativeMatrices) {
  testing::internal::CaptureStdout();
  dfn4_FxJ_test("Da", "Molecule", "Basis", n_, kCheckCut);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(test::count_of(out, "max="), n3_);
  EXPECT_EQ(test::count_of(out, "H(1):\n"), 1);
  EXPECT_LT(test::printed_max(out), kCheckSmall);
  expect_geometry();
  const MatrixCheckNames names{"Hx_tmp", nullptr, "H_tmp", nullptr, "H", "H"};
  testing::internal::CaptureStdout();
  const double bad = n4_matrix_check(
      "Molecule", n_, 1, 1.0, names,
      [](const char* a, const char*) { dfn4_FxJ(a, "Dq", "Molecule", "Basis", kCheckCut); },
      [](const char* a, const char*) { dfn4_FJ(a, "Da", "Molecule", "Basis", 1, kCheckCut); });
  testing::internal::GetCapturedStdout();
  EXPECT_GT(bad, kCheckLarge);
  expect_geometry();
}

// The core Hamiltonian's derivatives; planted: the overlap derivatives in
// their place.
TEST_F(N4Checks, OneElectronDerivativeMatrices) {
  testing::internal::CaptureStdout();
  dfn4_FxSTV_test("Molecule", "Basis", nullptr, n_, kCheckCut);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(test::count_of(out, "max="), n3_);
  EXPECT_EQ(test::count_of(out, "H(1):\n"), 1);
  EXPECT_LT(test::printed_max(out), kCheckSmall);
  expect_geometry();
  const MatrixCheckNames names{"Hx_tmp", "Sx_tmp", "H_tmp", "S_tmp", "H", "H"};
  testing::internal::CaptureStdout();
  const double bad = n4_matrix_check(
      "Molecule", n_, 1, 1.0, names,
      [](const char* h, const char* s) { FxSTV("Molecule", "Basis", nullptr, h, s, 0, kCheckCut, 0); },
      [](const char* h, const char* s) {
        double enn = 0.0, nuclear[9] = {};
        const double no_field[3] = {0.0, 0.0, 0.0};
        intSTV(kCheckCut, "Molecule", nullptr, "Basis", s, h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               &enn, no_field, nuclear, 0);
      });
  testing::internal::GetCapturedStdout();
  EXPECT_GT(bad, kCheckLarge);
  expect_geometry();
}

// Closed shell and separate spins (two densities); the factor 0.7 applies
// to both sides.
TEST_F(N4Checks, ExchangeSecondDerivativesAndMatrices) {
  constexpr double kFactor = 0.7;
  for (int closed : {1, 0}) {
    SCOPED_TRACE(closed != 0 ? "closed" : "open");
    dfn4_FK("Ka", "Kb", "Da", "Db", "QNNd", "Kll", 1.0, kCheckCut, "Molecule", "Basis", nullptr, 1, 1, closed, 0);
    testing::internal::CaptureStdout();
    dfn4_ExyK_test("Da", "Db", "Kll", "Molecule", "Basis", kFactor, kCheckCut, nullptr, closed);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(test::count_of(out, "max="), n3_);
    EXPECT_LT(test::printed_max(out), kCheckSmall);
    testing::internal::CaptureStdout();
    dfn4_FxK_test("Da", "Db", "QNNd", "Kll", "Molecule", "Basis", nullptr, kFactor, kCheckCut, closed, n_);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(test::count_of(out, "max="), n3_);
    EXPECT_EQ(test::count_of(out, "Fa(1):\n"), 1);
    EXPECT_EQ(test::count_of(out, "Fb(1):\n"), closed != 0 ? 0 : 1);
    EXPECT_LT(test::printed_max(out), kCheckSmall);
    expect_geometry();
    if (closed != 0) continue;  // the planted runs once (CI time), on both spins
    // Planted: the analytic side with the factor 10% off.
    testing::internal::CaptureStdout();
    const double bad = n4_second_derivative_check(
        "Molecule",
        [closed](const char* h) {
          dfn4_ExyK(h, "Da", "Db", "Kll", "Molecule", "Basis", 1.1 * kFactor, kCheckCut, nullptr, closed);
        },
        [closed](const char* g) {
          dfn4_ExK(g, "Da", "Db", "Kll", "Molecule", "Basis", kFactor, kCheckCut, nullptr, closed);
        });
    EXPECT_GT(bad, kCheckLarge);
    const MatrixCheckNames names{"Fax_tmp", "Fbx_tmp", "Fa_tmp", "Fb_tmp", "Fa", "Fb"};
    const double bad_matrices = n4_matrix_check(
        "Molecule", n_, closed, kFactor, names,
        [closed](const char* a, const char* b) {
          dfn4_FxK(a, b, "Da", "Db", "Kll", "Molecule", 1.1 * kFactor, kCheckCut, "Basis", nullptr, closed);
        },
        [closed](const char* a, const char* b) {
          dfn4_FK(a, b, "Da", "Db", "QNNd", "Kll", 1.0, kCheckCut, "Molecule", "Basis", nullptr, 0, 1, closed, 0);
        });
    testing::internal::GetCapturedStdout();
    EXPECT_GT(bad_matrices, kCheckLarge);
    expect_geometry();
  }
}

}  // namespace
}  // namespace qv
