// The analysis outputs of the one-process energy on water with the fixture
// set, against identities between them: the populations sum to the valence
// electrons, the density copy is half the density they are the diagonal
// sums of, the bond indices are the squared blocks of that density, and the
// Fock copy has the returned orbitals as eigenvectors with their energies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

constexpr int kAtoms = 3;
constexpr int32_t kZ[kAtoms] = {8, 1, 1};
// Oxygen comes first, and the hydrogens are mirror images in y. The tests rely on this: the two
// O-H bonds must be equal, and the dipole lies along z.
constexpr double kXyz[3 * kAtoms] = {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.0, -1.43, -0.89};

// Packed index of a symmetric matrix, the same for both orders: at(1, 2) = at(2, 1) = 4. Widening
// i before the product keeps large indices from overflowing an int.
int64_t at(int i, int j) { return i >= j ? int64_t{i} * (i + 1) / 2 + j : int64_t{j} * (j + 1) / 2 + i; }

class QmAnalysisOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool made = false;
    if (!made) memm(nullptr, uint64_t{64} << 20, 0);
    made = true;
    char store[] = "";
    disk_open(store, -16);
    FILE* f = std::fopen(QV_EXAMPLES_DIR "/qm_fixture.qm", "r");
    // A fatal failure here makes googletest skip the test body, so no test runs without its
    // parameters; TearDown is still called.
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStdout();
    qm_input(&qd_, f, "qmdata", 0);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
    n_ = qm_num0(kZ, qd_, kAtoms);
    // Atom A owns the functions off_[A] to off_[A + 1] - 1 of set 0; the tests read only these
    // first kAtoms + 1 entries.
    off_.resize(2 * kAtoms + 1);  // set 1 numbered after set 0
    qm_num(off_.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kZ, qd_, kAtoms);
  }
  void TearDown() override {
    arena_free(qd_);
    disk_close();
  }
  char* qd_ = nullptr;
  int n_ = 0;
  std::vector<int32_t> off_;
};

TEST_F(QmAnalysisOutputs, RestrictedCopiesPopulationsAndBonds) {
  const int64_t np = int64_t{n_} * (n_ + 1) / 2;
  double E = 0, G[9], M[3];
  std::vector<double> H(np), D(np), B(3), Q(3), C(n_ * n_), e(n_);
  Qm1pCall q;
  q.Eout = &E, q.Gout = G, q.Mout = M, q.xyz = kXyz, q.Zat = kZ, q.qd = qd_, q.natm = kAtoms;
  q.Hcopy = H.data(), q.Dcopy = D.data(), q.nHcopy = np, q.Bout = B.data(), q.Qout = Q.data();
  q.Cout = C.data(), q.eout = e.data();
  double c6sum = 0.0;
  q.c6out = &c6sum;
  qm_energy_1p(q);
  std::vector<double> c6(n_);
  qm_c6n_1p(c6.data(), kZ, qd_, kAtoms);
  double want = 0.0;
  // D holds half the density, so each diagonal element counts twice.
  for (int i = 0; i < n_; ++i) want += c6[i] * 2.0 * D[at(i, i)];
  EXPECT_NEAR(c6sum, want, 1e-12);
  EXPECT_NE(c6sum, 0.0);
  // Six valence electrons of oxygen and one of each hydrogen.
  EXPECT_NEAR(Q[0] + Q[1] + Q[2], 8.0, 1e-10);
  for (int A = 0; A < kAtoms; ++A) {
    double d = 0;
    for (int mu = off_[A]; mu < off_[A + 1]; ++mu) d += 2.0 * D[at(mu, mu)];
    EXPECT_NEAR(Q[A], d, 1e-13) << A;
  }
  auto bond = [&](int I, int J) {
    double b = 0;
    for (int mu = off_[I]; mu < off_[I + 1]; ++mu)
      for (int nu = off_[J]; nu < off_[J + 1]; ++nu) b += 4.0 * D[at(mu, nu)] * D[at(mu, nu)];
    return b;
  };
  EXPECT_NEAR(B[0], bond(1, 0), 1e-12);
  EXPECT_NEAR(B[1], bond(2, 0), 1e-12);
  EXPECT_NEAR(B[2], bond(2, 1), 1e-12);
  EXPECT_NEAR(B[0], B[1], 1e-8);  // the two O-H bonds are images
  EXPECT_GT(B[0], 10 * B[2]);
  for (int k = 0; k < n_; ++k)
    for (int i = 0; i < n_; ++i) {
      double x = 0;
      // Orbital k is column k of C, stored at j + n * k. The product must give the orbital back
      // times its energy; no overlap matrix enters.
      for (int j = 0; j < n_; ++j) x += H[at(i, j)] * C[j + n_ * k];
      EXPECT_NEAR(x, e[k] * C[i + n_ * k], 1e-10) << k << " " << i;
    }
}

TEST_F(QmAnalysisOutputs, UnrestrictedDensityCopiesCountTheSpins) {
  const int64_t np = int64_t{n_} * (n_ + 1) / 2;
  double E = 0, G[9], M[3];
  // Room for two triangles, the second spin starting at np; nHcopy stays the size of one copy.
  std::vector<double> H(2 * np), D(2 * np), B(3), Q(3);
  Qm1pCall q;
  q.Eout = &E, q.Gout = G, q.Mout = M, q.xyz = kXyz, q.Zat = kZ, q.qd = qd_, q.natm = kAtoms;
  q.charge = 1, q.mult = 2, q.restricted = 0;
  q.Hcopy = H.data(), q.Dcopy = D.data(), q.nHcopy = np, q.Bout = B.data(), q.Qout = Q.data();
  qm_energy_1p(q);
  double na = 0, nb = 0;
  for (int i = 0; i < n_; ++i) na += D[at(i, i)], nb += D[np + at(i, i)];
  // Charge 1 leaves 7 valence electrons, and multiplicity 2 asks for one unpaired: 4 of one spin
  // and 3 of the other. Each copy here is a whole spin density, so nothing is doubled.
  EXPECT_NEAR(na, 4.0, 1e-10);
  EXPECT_NEAR(nb, 3.0, 1e-10);
  EXPECT_NEAR(Q[0] + Q[1] + Q[2], 7.0, 1e-10);
  // P = Da + Db, Ds = Da - Db: P^2 + Ds^2 = 2 (Da^2 + Db^2).
  double b = 0;
  for (int mu = off_[1]; mu < off_[2]; ++mu)
    for (int nu = off_[0]; nu < off_[1]; ++nu)
      b += 2.0 * (D[at(mu, nu)] * D[at(mu, nu)] + D[np + at(mu, nu)] * D[np + at(mu, nu)]);
  EXPECT_NEAR(B[0], b, 1e-12);
}

TEST_F(QmAnalysisOutputs, FarPotentialIsThatOfTheDipole) {
  // V(R e) - V(-R e) = 2 mu . e / R^2 + O(R^-4) for a neutral molecule.
  constexpr double R = 400.0;
  double pts[18] = {};
  // Each axis gets a pair of points, +R then -R: for k = 1 these are points 2 and 3, set through
  // pts[7] and pts[10].
  for (int k = 0; k < 3; ++k) pts[6 * k + k] = R, pts[6 * k + 3 + k] = -R;
  double E = 0, G[9], M[3], V[6];
  Qm1pCall q;
  q.Eout = &E, q.Gout = G, q.Mout = M, q.xyz = kXyz, q.Zat = kZ, q.qd = qd_, q.natm = kAtoms;
  q.Vout = V, q.ptxyz = pts, q.npt = 6;
  qm_energy_1p(q);
  ASSERT_GT(std::fabs(M[2]), 1e-3);
  // The difference within a pair cancels the terms even in R, and the factor R * R / 2 leaves the
  // dipole component. The absolute part of the tolerance serves the components that vanish by
  // symmetry.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR((V[2 * k] - V[2 * k + 1]) * R * R / 2.0, M[k], 1e-4 + 1e-3 * std::fabs(M[k]));
}

TEST_F(QmAnalysisOutputs, OrbitalPrintAtLevelTwo) {
  double E = 0, G[9], M[3];
  Qm1pCall q;
  q.Eout = &E, q.Gout = G, q.Mout = M, q.xyz = kXyz, q.Zat = kZ, q.qd = qd_, q.natm = kAtoms;
  // Level 1 is the counter-check: the orbital table must be absent there and appear only at level
  // 2.
  for (int level : {1, 2}) {
    q.iprint = level;
    testing::internal::CaptureStdout();
    qm_energy_1p(q);
    const std::string out = testing::internal::GetCapturedStdout();
    // Four doubly occupied orbitals: the fourth is the highest closed one.
    const bool printed = out.find("   i at l  m      1        2        3        4 o      5 v") != std::string::npos;
    EXPECT_EQ(printed, level == 2) << out;
  }
}

TEST_F(QmAnalysisOutputs, AWrongCopySizeIsRefused) {
  double E = 0, G[9], M[3];
  std::vector<double> D(4);
  Qm1pCall q;
  q.Eout = &E, q.Gout = G, q.Mout = M, q.xyz = kXyz, q.Zat = kZ, q.qd = qd_, q.natm = kAtoms;
  // Everything else is set as in a valid call, so the copy size is the only reason to stop, and a
  // density copy alone must be enough to trigger it.
  q.Dcopy = D.data(), q.nHcopy = 4;
  QV_EXPECT_STOP(qm_energy_1p(q), "4 doubles reserved per Fock or density copy");
}

}  // namespace
}  // namespace qv
