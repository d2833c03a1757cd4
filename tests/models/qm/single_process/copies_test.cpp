// The matrix copies of the one-process QM energy on water with the fixture
// set. Kind 1: the lowest levels of the Fock matrix of the minimal
// orthonormal set are levels of its Fock copy over both shell sets (its
// space contains the occupied orbitals), its others lie above theirs; the
// repulsion and spin-coupling supermatrices over the first set are the
// leading part of those over both sets, and wrong lengths are refused. The density transforms of
// the copies, B (B'B) and B (B'B)^(1/2) per atom-pair block, reach both
// spins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/populations/analysis_kernels.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

constexpr int kAtoms = 3;
constexpr int32_t kZ[kAtoms] = {8, 1, 1};
constexpr double kXyz[3 * kAtoms] = {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.0, -1.43, -0.89};

int64_t tri(int64_t n) { return n * (n + 1) / 2; }
int64_t at(int64_t i, int64_t j) { return i >= j ? tri(i) + j : tri(j) + i; }

// Ascending eigenvalues of a packed symmetric matrix of order n.
std::vector<double> eigenvalues(const double* A, int n) {
  std::vector<double> a(A, A + tri(n)), V(static_cast<size_t>(n) * n, 0.0), e(n);
  for (int i = 0; i < n; ++i) V[i + static_cast<size_t>(n) * i] = 1.0;
  jacdiag(a.data(), V.data(), e.data(), n, n);
  std::sort(e.begin(), e.end());
  return e;
}

class QmCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool made = false;
    if (!made) memm(nullptr, uint64_t{64} << 20, 0);
    made = true;
    char store[] = "";
    disk_open(store, -16);
    FILE* f = std::fopen(QV_EXAMPLES_DIR "/qm_fixture.qm", "r");
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStdout();
    qm_input(&qd_, f, "qmdata", 0);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
    int32_t T0 = 0, T1 = 0;
    off_.resize(2 * kAtoms + 1);
    qm_num(off_.data(), nullptr, nullptr, nullptr, &T0, &T1, nullptr, kZ, qd_, kAtoms);
    n_ = T0, N1_ = T0 + T1;
  }
  void TearDown() override {
    arena_free(qd_);
    disk_close();
  }
  Qm1pCall call(double* E, int charge, int mult, int restricted) {
    Qm1pCall q;
    q.Eout = E, q.xyz = kXyz, q.Zat = kZ, q.qd = qd_, q.natm = kAtoms;
    q.charge = charge, q.mult = mult, q.restricted = restricted, q.notconv = &notconv_;
    return q;
  }
  char* qd_ = nullptr;
  int n_ = 0, N1_ = 0, notconv_ = -1;
  std::vector<int32_t> off_;
};

TEST_F(QmCopies, KindOneFockCopiesKeepTheOccupiedLevels) {
  qmp::seti(qd_, qmp::kModelKind, 1);
  struct Case {
    int charge, mult, restricted, nocc[2];
  } cases[] = {{0, 1, 1, {4, 4}}, {1, 2, 0, {4, 3}}};
  for (const Case& k : cases) {
    const int sets = k.restricted ? 1 : 2;
    std::vector<double> whole(sets * tri(N1_)), minimal(sets * tri(n_));
    double E1 = 0, E2 = 0;
    Qm1pCall q = call(&E1, k.charge, k.mult, k.restricted);
    q.Hcopy = whole.data(), q.nHcopy = tri(N1_);
    qm_energy_1p(q);
    ASSERT_EQ(notconv_, 0);
    q = call(&E2, k.charge, k.mult, k.restricted);
    q.Hcopy = minimal.data(), q.nHcopy = tri(n_);
    qm_energy_1p(q);
    EXPECT_EQ(E1, E2);
    for (int s = 0; s < sets; ++s) {
      const std::vector<double> ew = eigenvalues(whole.data() + s * tri(N1_), N1_);
      const std::vector<double> em = eigenvalues(minimal.data() + s * tri(n_), n_);
      const int no = k.nocc[s];
      // The occupied levels (the fixture's beta cation fills one above an
      // empty one) are levels of the whole copy.
      for (int i = 0; i < no; ++i) {
        double nearest = 1e300;
        for (double x : ew) nearest = std::min(nearest, std::fabs(x - em[i]));
        EXPECT_LT(nearest, 1e-9) << s << " " << i;
      }
      // The virtual levels of the smaller space lie at or above the whole
      // model's (interlacing) and are not all equal to them.
      double apart = 0;
      for (int i = no; i < n_; ++i) {
        EXPECT_GE(em[i], ew[i] - 1e-9);
        apart = std::max(apart, em[i] - ew[i]);
      }
      EXPECT_GT(apart, 1e-4);
    }
  }
}

TEST_F(QmCopies, KindOneSupermatricesOverOneAndBothSets) {
  qmp::seti(qd_, qmp::kModelKind, 1);
  const int64_t p1 = tri(n_), p2 = tri(N1_);
  std::vector<double> R1(tri(p1)), R2(tri(p2)), Z1(tri(p1)), Z2(tri(p2));
  double E = 0;
  Qm1pCall q = call(&E, 0, 1, 1);
  q.Rcopy = R1.data(), q.nRcopy = tri(p1), q.Zcopy = Z1.data(), q.nZcopy = tri(p1);
  qm_energy_1p(q);
  ASSERT_EQ(notconv_, 0);
  q.Rcopy = R2.data(), q.nRcopy = tri(p2), q.Zcopy = Z2.data(), q.nZcopy = tri(p2);
  qm_energy_1p(q);
  double rmax = 0, zmax = 0, beyond = 0;
  for (int64_t a = 0; a < p1; ++a)
    for (int64_t b = 0; b <= a; ++b) {
      EXPECT_EQ(R1[at(a, b)], R2[at(a, b)]);
      EXPECT_EQ(Z1[at(a, b)], Z2[at(a, b)]);
      rmax = std::max(rmax, std::fabs(R1[at(a, b)]));
      zmax = std::max(zmax, std::fabs(Z1[at(a, b)]));
    }
  for (int64_t a = p1; a < p2; ++a)
    for (int64_t b = 0; b <= a; ++b) beyond = std::max(beyond, std::fabs(R2[at(a, b)]));
  EXPECT_GT(rmax, 1e-2);
  EXPECT_GT(zmax, 1e-4);
  EXPECT_GT(beyond, 1e-4);  // the second set's tensors are in the larger copy
  // (mu mu | nu nu) of two atoms is the repulsion of their s functions: like
  // signs, symmetric under the exchange of the two pairs by the packing.
  EXPECT_GT(R1[at(at(0, 0), at(n_ - 1, n_ - 1))], 0.0);
}

TEST_F(QmCopies, WrongLengthsAreRefused) {
  qmp::seti(qd_, qmp::kModelKind, 1);
  std::vector<double> R(10), H(10);
  double E = 0;
  Qm1pCall q = call(&E, 0, 1, 1);
  q.Rcopy = R.data(), q.nRcopy = 10;
  QV_EXPECT_STOP(qm_energy_1p(q), "10 doubles reserved for the repulsion copy");
  q = call(&E, 0, 1, 1);
  q.Hcopy = H.data(), q.nHcopy = 10;
  QV_EXPECT_STOP(qm_energy_1p(q), "10 doubles reserved per Fock or density copy");
}

TEST_F(QmCopies, DensityTransformsReachBothSpins) {
  const int64_t np = tri(n_);
  std::vector<double> plain(2 * np), cube(2 * np), root(2 * np);
  for (int flags : {1, 2, 3}) {
    double E = 0;
    Qm1pCall q = call(&E, 1, 2, 0);
    std::vector<double>& D = flags == 1 ? plain : flags == 2 ? root : cube;
    q.Dcopy = D.data(), q.nHcopy = np, q.dflags = flags;
    qm_energy_1p(q);
    ASSERT_EQ(notconv_, 0);
  }
  // Per atom-pair block B: B (B'B) and B (B'B)^(1/2) of the plain copy.
  for (int s = 0; s < 2; ++s)
    for (int I = 0; I < kAtoms; ++I)
      for (int J = 0; J <= I; ++J) {
        const int a0 = off_[I], na = off_[I + 1] - a0, b0 = off_[J], nb = off_[J + 1] - b0;
        // G = B'B (nb x nb), B rows of I, columns of J.
        std::vector<double> G(tri(nb), 0.0);
        auto B = [&](int r, int c) { return plain[s * np + at(a0 + r, b0 + c)]; };
        for (int c = 0; c < nb; ++c)
          for (int d = 0; d <= c; ++d)
            for (int r = 0; r < na; ++r) G[at(c, d)] += B(r, c) * B(r, d);
        std::vector<double> V(static_cast<size_t>(nb) * nb, 0.0), w(nb);
        for (int c = 0; c < nb; ++c) V[c + static_cast<size_t>(nb) * c] = 1.0;
        std::vector<double> g = G;
        jacdiag(g.data(), V.data(), w.data(), nb, nb);
        for (int r = 0; r < na; ++r)
          for (int c = 0; c < nb; ++c) {
            if (I == J && c > r) continue;
            double x3 = 0, xr = 0;
            for (int d = 0; d < nb; ++d) {
              x3 += B(r, d) * G[at(d, c)];
              double h = 0;  // (B'B)^(1/2) element (d, c)
              for (int k = 0; k < nb; ++k)
                h += V[d + static_cast<size_t>(nb) * k] * std::sqrt(std::max(w[k], 0.0)) *
                     V[c + static_cast<size_t>(nb) * k];
              xr += B(r, d) * h;
            }
            EXPECT_NEAR(cube[s * np + at(a0 + r, b0 + c)], x3, 1e-10) << s << I << J;
            EXPECT_NEAR(root[s * np + at(a0 + r, b0 + c)], xr, 1e-8) << s << I << J;
          }
      }
}

}  // namespace
}  // namespace qv
