// The finite-difference checks of the Coulomb and exchange derivative
// builders on a tilted hydrogen molecule (cc-pVDZ): on the true builders
// each reports a discrepancy at the level of the difference error (~1e-8),
// with the printed blocks in their order and the record store as it was.
// With a planted fault on the analytic side the same skeletons report a
// large one: the second-derivative skeleton on the pair sum of 1/r
// (closed-form gradient and Hessian, the Hessian 10% off), the matrix
// skeleton on the one-electron matrices (the overlap derivatives in place of
// the Hamiltonian's). Each check routine runs once: the skeletons visit
// every coordinate, and the builders themselves are checked on water along
// one direction in n4_terms_test.cpp (N4Derivatives), closed and open.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dft/ks/n4_check_output.hpp"
#include "dft/ks/n4_checks.hpp"
#include "integrals/two_electron/three_index_support.hpp"
#include "integrals/two_electron/two_electron_fixture.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/one_electron_gradient.hpp"

namespace qv {
namespace {

constexpr double kCheckCut = 1e-14;

// A tilted hydrogen molecule: no derivative vanishes by symmetry, and the
// checks step each of its six coordinates (the builders' d shells are
// checked on water along one direction in n4_terms_test.cpp).
std::vector<TestAtom> tilted_hydrogen() {
  const char* set = "cc-pVDZ&cc-pVDZ-JKFIT";
  return {{1, 0.1, -0.05, 0.2217, set}, {1, 0.3, 1.2309, -0.6867, set}};
}

class N4Checks : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 28, 0);
    char path[] = "";
    disk_open(path, -64);
    b_ = fit_bases(tilted_hydrogen());
    n_ = b_.basis->nbf;
    np_ = n_ * (n_ + 1) / 2;
    n3_ = 3 * b_.molecule->natom;
    for (const char* r : {"Da", "Db", "Ka", "Kb"}) disk_alloc(r, 8 * np_);
    disk_alloc("QNNd", 8 * np_);
    disk_alloc("Kll", 4 * np_);
    put("Da", density(n_, 0.0));
    put("Db", density(n_, 1.0));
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
}

// E = sum over pairs of 1/r at the geometry of the "Molecule" record: its
// gradient (added to record g) and packed Hessian times scale (added to
// record h) in closed form.
double pair_offset(const MoleculeBlock* m, int a, int b, double d[3]) {
  double r2 = 0.0;
  for (int i = 0; i < 3; ++i) {
    d[i] = m->xyz[3 * a + i] - m->xyz[3 * b + i];
    r2 += d[i] * d[i];
  }
  return r2;
}
void pair_gradient(const char* g) {
  MoleculeBlock* m = rdmol(1, "Molecule");
  const int n3 = 3 * m->natom;
  std::vector<double> v(n3);
  disk_read(g, 0, v.data(), 8 * n3);
  for (int a = 0; a < m->natom; ++a)
    for (int b = 0; b < m->natom; ++b) {
      if (a == b) continue;
      double d[3];
      const double r2 = pair_offset(m, a, b, d);
      for (int i = 0; i < 3; ++i) v[3 * a + i] -= d[i] / (r2 * std::sqrt(r2));
    }
  disk_write(g, 0, v.data(), 8 * n3);
  arena_free(m);
}
void pair_hessian(const char* h, double scale) {
  MoleculeBlock* m = rdmol(1, "Molecule");
  const int n3 = 3 * m->natom;
  std::vector<double> H(n3 * (n3 + 1) / 2);
  disk_read(h, 0, H.data(), 8 * int64_t(H.size()));
  auto add = [&](int r, int c, double x) {
    if (r >= c) H[r * (r + 1) / 2 + c] += scale * x;
  };
  for (int a = 0; a < m->natom; ++a)
    for (int b = 0; b < a; ++b) {
      double d[3];
      const double r2 = pair_offset(m, a, b, d);
      const double r3 = r2 * std::sqrt(r2), r5 = r3 * r2;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          const double x = 3.0 * d[i] * d[j] / r5 - (i == j ? 1.0 / r3 : 0.0);
          add(3 * a + i, 3 * a + j, x);
          add(3 * b + i, 3 * b + j, x);
          add(3 * a + i, 3 * b + j, -x);
          add(3 * b + i, 3 * a + j, -x);
        }
    }
  disk_write(h, 0, H.data(), 8 * int64_t(H.size()));
  arena_free(m);
}

// The second-derivative skeleton on a closed form: quiet on the true
// Hessian, loud on one 10% off.
TEST_F(N4Checks, SecondDerivativeSkeletonTellsAWrongHessian) {
  testing::internal::CaptureStdout();
  const double good = n4_second_derivative_check(
      "Molecule", [](const char* h) { pair_hessian(h, 1.0); }, pair_gradient);
  const double bad = n4_second_derivative_check(
      "Molecule", [](const char* h) { pair_hessian(h, 1.1); }, pair_gradient);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(test::count_of(out, "max="), 2 * n3_);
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

// Closed shell; the two-spin form of the matrix skeleton is run by the
// exchange-correlation checks (n4_xc_checks_test.cpp), the open builders
// along one direction by N4Derivatives. The factor 0.7 applies to both
// sides.
TEST_F(N4Checks, ExchangeSecondDerivativesAndMatrices) {
  constexpr double kFactor = 0.7;
  constexpr int kClosed = 1;
  dfn4_FK("Ka", "Kb", "Da", "Db", "QNNd", "Kll", 1.0, kCheckCut, "Molecule", "Basis", nullptr, 1, 1, kClosed, 0);
  testing::internal::CaptureStdout();
  dfn4_ExyK_test("Da", "Db", "Kll", "Molecule", "Basis", kFactor, kCheckCut, nullptr, kClosed);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(test::count_of(out, "max="), n3_);
  EXPECT_LT(test::printed_max(out), kCheckSmall);
  EXPECT_GE(test::printed_max(out), 0.0);
  testing::internal::CaptureStdout();
  dfn4_FxK_test("Da", "Db", "QNNd", "Kll", "Molecule", "Basis", nullptr, kFactor, kCheckCut, kClosed, n_);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(test::count_of(out, "max="), n3_);
  EXPECT_EQ(test::count_of(out, "Fa(1):\n"), 1);
  EXPECT_EQ(test::count_of(out, "Fb(1):\n"), 0);
  EXPECT_LT(test::printed_max(out), kCheckSmall);
  expect_geometry();
}

}  // namespace
}  // namespace qv
