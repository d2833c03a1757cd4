// The direct two-electron gradient (ExJKnn) on water in cc-pVDZ, off its
// symmetric geometry. References: the stored road (the integral writer's
// record overwritten by the separable density, then contracted with the
// derivative integrals; itself checked against differences), and identities
// of the excited-state slots: zero difference and transition densities give
// the ground state; a difference density B beside A gives G(A + B) - G(B)
// (the density is quadratic); a symmetric transition density S per spin
// gives twice the ground-state term of S, the same for both spin forms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "correlation/kernels/separable_density.hpp"
#include "correlation/kernels/two_electron_gradient.hpp"
#include "scf/kernels/direct_gradient.hpp"
#include "hf_fixture.hpp"

namespace qv {
namespace {

constexpr double kCut = 1e-12;
using Matrix = std::vector<double>;  // n x n, row-major

class DirectGradient : public HfRecords {
 protected:
  void SetUp() override {
    HfRecords::SetUp();
    std::vector<TestAtom> atoms = water("cc-pVDZ");
    atoms[1].x += 0.11;
    atoms[2].y -= 0.07;
    load(atoms);
    if (master) testing::internal::CaptureStdout();
    intVI(kCut, "Molecule", "Basis", "QNN", "VNNNN", nullptr, 0, 0, 1);
    if (master) testing::internal::GetCapturedStdout();
    counts_.assign(2 * (Nproc + 1), 0);
  }
  Matrix density(double phase, bool symmetric = true) const {
    Matrix D(int64_t{n_} * n_);
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j < n_; ++j) {
        const int a = symmetric && j > i ? j : i, b = symmetric && j > i ? i : j;
        D[int64_t{i} * n_ + j] = 0.2 * std::sin(1.3 * a + 0.7 * b * b + phase) + (i == j ? 0.4 : 0.0);
      }
    return D;
  }
  static Matrix combine(const Matrix& A, double a, const Matrix& B, double b) {
    Matrix C(A.size());
    for (size_t k = 0; k < A.size(); ++k) C[k] = a * A[k] + b * B[k];
    return C;
  }
  // Packed records (state blocks one after another), full records as they are.
  void packed(const char* name, const std::vector<Matrix>& states) {
    std::vector<double> p;
    for (const Matrix& D : states)
      for (int k = 0; k < n_; ++k)
        for (int l = 0; l <= k; ++l) p.push_back(D[int64_t{k} * n_ + l]);
    if (master) disk_write(name, 0, p.data(), 8 * static_cast<int64_t>(p.size()));
  }
  void full(const char* name, const std::vector<Matrix>& states) {
    std::vector<double> p;
    for (const Matrix& D : states) p.insert(p.end(), D.begin(), D.end());
    if (master) disk_write(name, 0, p.data(), 8 * static_cast<int64_t>(p.size()));
  }
  std::vector<double> run(int closed, int state, int c = 1) {
    std::vector<double> g(3 * 3, 0.0);
    if (master) disk_write("Gradient", 0, g.data(), 72);
    ExJKnn("Molecule", "Basis", "Gradient", "Da", "Db", "DaN", kCut, "DbN", "DaT", "DbT", "QNN", counts_.data(),
           counts_.data() + Nproc + 1, c, closed, state);
    return record("Gradient", 9);
  }
  std::vector<double> ground(const Matrix& Da, const Matrix* Db = nullptr) {
    packed("Da", {Da});
    if (Db != nullptr) packed("Db", {*Db});
    return run(Db == nullptr ? 1 : 0, 0);
  }
  static void expect_near(const std::vector<double>& got, const std::vector<double>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], tol) << "component " << k;
  }
  std::vector<int64_t> counts_;
};

TEST_F(DirectGradient, EqualsTheStoredRoad) {
  const Matrix A = density(0.3), B = density(1.1);
  const std::vector<double> direct_closed = ground(A), direct_open = ground(A, &B);
  EXPECT_GT(counts_[Nproc], 0);
  for (int closed : {1, 0}) {
    if (master) testing::internal::CaptureStdout();
    intVI(kCut, "Molecule", "Basis", "QNN", "VNNNN", nullptr, 0, 0, 1);
    if (master) testing::internal::GetCapturedStdout();
    packed("Da", {A});
    packed("Db", {B});
    if (closed != 0)
      DJKrI("VNNNN", "Da", "Da", n_);
    else
      DJKuI("VNNNN", "Da", "Db", "Da", "Db", n_);
    std::vector<double> zero(9, 0.0);
    if (master) disk_write("Gradient", 0, zero.data(), 72);
    intVxDI(kCut, "Molecule", "Basis", "VNNNN", "Gradient", 0, 1);
    const std::vector<double> stored = record("Gradient", 9);
    expect_near(closed != 0 ? direct_closed : direct_open, stored, 1e-10);
    double sum[3] = {0, 0, 0};
    for (int k = 0; k < 9; ++k) sum[k % 3] += stored[k];
    for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-9);
  }
}

TEST_F(DirectGradient, ExcitedSlotIdentities) {
  const Matrix A = density(0.3), B = density(1.1), S = density(2.0), T = density(0.5, false);
  const Matrix zero(A.size(), 0.0);
  // Zero difference and transition densities of state 1 (state 0 holds
  // something else) give the ground state, closed and open.
  packed("DaN", {S, zero});
  packed("DbN", {A, zero});
  full("DaT", {T, zero});
  full("DbT", {S, zero});
  const std::vector<double> closed_ground = ground(A), open_ground = ground(A, &B);
  packed("Da", {A});
  expect_near(run(1, 1), closed_ground, 1e-12);
  packed("Db", {B});
  expect_near(run(0, 1), open_ground, 1e-12);

  // The difference slot: G(A + B) - G(B).
  const std::vector<double> ab = ground(combine(A, 1.0, B, 1.0)), b = ground(B);
  packed("Da", {A});
  packed("DaN", {zero, B});
  full("DaT", {zero, zero});
  const std::vector<double> got = run(1, 1);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(got[k], ab[k] - b[k], 1e-9) << k;

  // The transition slot: sqrt 2 S per closed shell, S per spin, 2 G(S).
  const std::vector<double> s = ground(S);
  packed("Da", {zero});
  packed("Db", {zero});
  packed("DaN", {zero, zero});
  packed("DbN", {zero, zero});
  full("DaT", {zero, combine(S, std::sqrt(2.0), S, 0.0)});
  const std::vector<double> closed_s = run(1, 1);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(closed_s[k], 2.0 * s[k], 1e-9) << k;
  full("DaT", {zero, S});
  full("DbT", {zero, S});
  expect_near(run(0, 1), closed_s, 1e-9);
  // A transition density without symmetry: both spin forms agree.
  full("DaT", {zero, combine(T, std::sqrt(2.0), T, 0.0)});
  const std::vector<double> closed_t = run(1, 1);
  full("DaT", {zero, T});
  full("DbT", {zero, T});
  expect_near(run(0, 1), closed_t, 1e-9);
}

// The class lists kept for the whole pass (all, some, none) change nothing.
TEST_F(DirectGradient, KeptListsDoNotChangeTheGradient) {
  const Matrix A = density(0.3), B = density(1.1);
  const std::vector<double> closed = ground(A), open = ground(A, &B);
  const int64_t visited = counts_[Nproc];
  for (double share : {0.0, 2e-5, 1.0}) {
    set_direct_gradient_list_share(share);
    counts_.assign(counts_.size(), 0);
    EXPECT_EQ(ground(A), closed) << share;
    EXPECT_EQ(counts_[Nproc], visited) << share;
    EXPECT_EQ(ground(A, &B), open) << share;
  }
  set_direct_gradient_list_share(-1.0);
}

// Every list kept, tiles of other sizes (one pair a tile, which is walk
// order; some of two pairs; all pairs in one) give the gradient of the
// default tiles to the bit: the same sums, added in walk order.
TEST_F(DirectGradient, TilesDoNotChangeTheGradient) {
  const Matrix A = density(0.3), B = density(1.1);
  const std::vector<double> closed = ground(A), open = ground(A, &B);
  const int64_t visited = counts_[Nproc];
  for (int64_t bytes : {int64_t{0}, int64_t{100000}, int64_t{1} << 40}) {
    set_direct_gradient_tile_bytes(bytes);
    counts_.assign(counts_.size(), 0);
    EXPECT_EQ(ground(A), closed) << bytes;
    EXPECT_EQ(counts_[Nproc], visited) << bytes;
    EXPECT_EQ(ground(A, &B), open) << bytes;
  }
  set_direct_gradient_tile_bytes(-1);
}

TEST_F(DirectGradient, ZeroDensityComputesNothing) {
  const Matrix zero(int64_t{n_} * n_, 0.0);
  const std::vector<double> g = ground(zero);
  EXPECT_EQ(g, std::vector<double>(9, 0.0));
  EXPECT_EQ(counts_[Nproc], 0);
  EXPECT_EQ(counts_[2 * Nproc + 1], 0);
}

}  // namespace
}  // namespace qv
