// Parameter derivatives of the single-process QM results on H2 with the
// fixture set: the base results are those of a direct evaluation, every
// column agrees with a four-point difference the test forms itself through
// the bound doubles, the signs and shared doubles of a group act as their
// definition says, and the block is restored bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "models/qm/energy/parameter_derivatives_1p.hpp"
#include "models/qm/parameters/fit_binding.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

constexpr int kAtoms = 2;
constexpr int32_t kZ[kAtoms] = {1, 1};
constexpr double kXyz[3 * kAtoms] = {0.1, -0.05, 0.0, 0.0, 0.2, 1.45};

class QmGpar : public ::testing::Test {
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
    const char* names[] = {"fa:1:0", "fb:1:1:0:0:0:c", "fa:1:0"};
    for (const char* s : names) {
      FitParameter p{};
      std::strncpy(p.name, s, sizeof p.name - 1);
      fp_.push_back(p);
    }
    ASSERT_EQ(qm_ppar(fp_.data(), qd_, 3), 3);
  }
  void TearDown() override {
    arena_free(qd_);
    disk_close();
  }
  double energy() {
    double E = 0.0, G[3 * kAtoms], M[3];
    Qm1pCall q;
    q.Eout = &E, q.Gout = G, q.Mout = M, q.xyz = kXyz, q.Zat = kZ, q.qd = qd_, q.natm = kAtoms;
    qm_energy_1p(q);
    return E;
  }
  // Four-point difference of the energy by a move of double v.
  double stencil(double* v, double h) {
    const double v0 = *v;
    double e[4];
    const double at[4] = {-2, -1, 1, 2};
    for (int k = 0; k < 4; ++k) {
      *v = v0 + at[k] * h;
      e[k] = energy();
    }
    *v = v0;
    return (e[0] - 8 * e[1] + 8 * e[2] - e[3]) / (12 * h);
  }
  QmGparCall call(int n) {
    QmGparCall c;
    c.E = &E_, c.G = G_, c.prop = prop_, c.Zat = kZ, c.xyz = kXyz, c.natm = kAtoms, c.qd = qd_;
    c.fp = fp_.data(), c.sign = sign_, c.lists = lists_, c.groups = groups_, c.n = n, c.status = &status_;
    c.dE = dE_, c.dG = dG_, c.dprop = dprop_;
    return c;
  }
  char* qd_ = nullptr;
  std::vector<FitParameter> fp_;
  // Groups: 0 = {fa}, 1 = {fb}, 2 = {fa, fb with sign -1}, 3 = {fa twice}.
  int32_t members_[7] = {0, 1, 0, 1, 0, 2};
  const int32_t* lists_[5] = {members_, members_ + 1, members_ + 2, members_ + 4, members_ + 6};
  int32_t sign_[3] = {1, -1, 1};
  int32_t groups_[4] = {0, 1, 2, 3};
  double E_ = 0, G_[3 * kAtoms] = {}, prop_[10] = {};
  double dE_[4] = {}, dG_[3 * kAtoms * 4] = {}, dprop_[40] = {};
  int32_t status_ = -1;
};

TEST_F(QmGpar, ColumnsAgreeWithAFourPointDifference) {
  std::vector<char> before(qd_, qd_ + 12536);
  const double a = stencil(fp_[0].value, 1e-3), b = stencil(fp_[1].value, 1e-3);
  QmGparCall c = call(4);
  c.h = 1e-4;
  qm_gpar_1p(c);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(E_, energy());
  // The base gradient of H2 along its axis is not zero, the sum over atoms is.
  EXPECT_NEAR(G_[2] + G_[5], 0.0, 1e-10);
  EXPECT_GT(std::fabs(a), 1e-3);
  EXPECT_GT(std::fabs(b), 1e-3);
  EXPECT_NEAR(dE_[0], a, 1e-6 * std::fabs(a) + 1e-9);
  // Descriptor 1 carries sign -1: alone in group 1 it gives -b, beside
  // descriptor 0 in group 2 it moves against it.
  EXPECT_NEAR(dE_[1], -b, 1e-6 * std::fabs(b) + 1e-9);
  EXPECT_NEAR(dE_[2], a - b, 1e-6 * (std::fabs(a) + std::fabs(b)));
  // Two descriptors of one double move it by h once: the column of group 3
  // is that of group 0, bit for bit.
  EXPECT_EQ(dE_[3], dE_[0]);
  for (int r = 0; r < 3 * kAtoms; ++r) EXPECT_EQ(dG_[4 * r + 3], dG_[4 * r + 0]) << r;
  // Translational invariance holds column by column.
  EXPECT_NEAR(dG_[4 * 2 + 0] + dG_[4 * 5 + 0], 0.0, 1e-7);
  EXPECT_EQ(std::memcmp(before.data(), qd_, before.size()), 0);
}

TEST_F(QmGpar, PopulationsAndBondsAreDifferentiatedToo) {
  double pop[kAtoms], bond[1], dpop[kAtoms * 4], dbond[4], pts[1], dpts[4];
  const double at[3] = {3.0, -1.0, 2.0};
  QmGparCall c = call(4);
  c.pop = pop, c.bond = bond, c.dpop = dpop, c.dbond = dbond;
  c.P = 1, c.pts = pts, c.ptxyz = at, c.dpts = dpts;
  qm_gpar_1p(c);
  ASSERT_EQ(status_, 0);
  EXPECT_NEAR(pop[0] + pop[1], 2.0, 1e-10);
  // The electron count does not move with a parameter; the bond index does.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(dpop[i] + dpop[4 + i], 0.0, 1e-8) << i;
  EXPECT_EQ(dbond[3], dbond[0]);
  EXPECT_EQ(dpts[3], dpts[0]);
  // Group 2 moves fa up and fb down as groups 0 and 1 do: its column is
  // their sum in every block (the SCF's minimum of H2 breaks the symmetry
  // of its atoms, so the density moves with the parameters too).
  EXPECT_NEAR(dpts[2], dpts[0] + dpts[1], 1e-8);
  EXPECT_NEAR(dbond[2], dbond[0] + dbond[1], 1e-8);
  for (int r = 0; r < 3 * kAtoms; ++r) EXPECT_NEAR(dG_[4 * r + 2], dG_[4 * r] + dG_[4 * r + 1], 1e-6) << r;
  EXPECT_GT(std::fabs(dG_[4 * 2]), 1e-4);
  EXPECT_EQ(dE_[0], dE_[3]);
}

TEST_F(QmGpar, WithoutDerivativeOutputsOnlyTheBaseRuns) {
  QmGparCall c = call(4);
  c.dE = nullptr;
  dG_[0] = 42.0;
  qm_gpar_1p(c);
  EXPECT_EQ(E_, energy());
  EXPECT_EQ(dG_[0], 42.0);
  c = call(0);
  dE_[0] = 42.0;
  qm_gpar_1p(c);
  EXPECT_EQ(dE_[0], 42.0);
}

TEST_F(QmGpar, MatrixBlockHoldsTheCopiesAndTheirColumns) {
  // H2 with one function per atom: Fock copy (3 packed), density copy (3).
  double mat[6], dmat[24];
  QmGparCall c = call(4);
  c.mat = mat, c.dmat = dmat, c.V0 = 3, c.second = 1;
  qm_gpar_1p(c);
  ASSERT_EQ(status_, 0);
  double E = 0.0, F[3], D[3];
  Qm1pCall q;
  q.Eout = &E, q.xyz = kXyz, q.Zat = kZ, q.qd = qd_, q.natm = kAtoms, q.Hcopy = F, q.Dcopy = D, q.nHcopy = 3;
  qm_energy_1p(q);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(mat[k], F[k]) << k;
    EXPECT_EQ(mat[3 + k], D[k]) << k;
  }
  EXPECT_NEAR(D[0] + D[2], 1.0, 1e-12);  // one electron of each spin
  // Column 0 of the Fock element (0, 0) against a four-point difference.
  double* v = fp_[0].value;
  const double v0 = *v, h = 1e-3, steps[4] = {-2, -1, 1, 2};
  double f[4];
  for (int k = 0; k < 4; ++k) {
    *v = v0 + steps[k] * h;
    qm_energy_1p(q);
    f[k] = F[0];
  }
  *v = v0;
  qm_energy_1p(q);  // the copies at v0 again
  const double want = (f[0] - 8 * f[1] + 8 * f[2] - f[3]) / (12 * h);
  EXPECT_GT(std::fabs(want), 1e-3);
  EXPECT_NEAR(dmat[0], want, 1e-6 * std::fabs(want) + 1e-9);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(dmat[4 * r + 3], dmat[4 * r]) << r;
  // "d:0" clears the atom-diagonal blocks of the density, values and columns.
  c.dmode = 0;
  qm_gpar_1p(c);
  EXPECT_EQ(mat[3], 0.0);
  EXPECT_EQ(mat[5], 0.0);
  EXPECT_EQ(mat[4], D[1]);
  EXPECT_NE(mat[4], 0.0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(dmat[4 * 3 + i], 0.0);
    EXPECT_EQ(dmat[4 * 5 + i], 0.0);
  }
}

TEST_F(QmGpar, ResultsNoKindGivesAreRefused) {
  double mat[16];
  QmGparCall c = call(1);
  c.mat = mat, c.K = 6;
  QV_EXPECT_STOP(qm_gpar_1p(c), "no QM model kind gives the second four-index block");
  c = call(1);
  c.mat = mat, c.J = 6;
  QV_EXPECT_STOP(qm_gpar_1p(c), "come from model kind 1, not kind 2");
  c = call(1);
  c.V0 = 3;
  QV_EXPECT_STOP(qm_gpar_1p(c), "matrix block of sizes 3, 0, 0, 0 without its array");
  // Parts a kind does not write are refused only when weighed.
  qmp::seti(qd_, qmp::kModelKind, 1);
  c = call(1);
  c.mat = mat, c.V0 = 3, c.second = 1, c.dE = nullptr;
  QV_EXPECT_STOP(qm_gpar_1p(c), "model kind 1 gives no minimal-basis density");
  c.need = 0;
  qm_gpar_1p(c);
  for (int k = 3; k < 6; ++k) EXPECT_EQ(mat[k], 0.0) << k;
  EXPECT_NE(mat[0], 0.0);
  qmp::seti(qd_, qmp::kModelKind, 2);
  c = call(1);
  c.P = 4;
  QV_EXPECT_STOP(qm_gpar_1p(c), "4 sample points for the potential without their arrays");
  c = call(1);
  c.h = 0.0;
  QV_EXPECT_STOP(qm_gpar_1p(c), "optimize d1 = 0");
}

}  // namespace
}  // namespace qv
