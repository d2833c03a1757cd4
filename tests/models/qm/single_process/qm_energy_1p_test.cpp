// The frame of the single-process QM driver: the SCF limits from the "scf"
// controls (their clamps and the defaults without controls) and the
// electron counts, against the values the model's definition fixes.
#include <gtest/gtest.h>

#include <cstring>

#include "models/qm/parameters/records.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"

namespace qv {
namespace {

TEST(QmLimits, WithoutControlsTheDefaultsLieBeyondTheClamps) {
  const Qm1pLimits l = qm_limits_1p(nullptr);
  EXPECT_EQ(l.convthr, 0x1p-40);
  EXPECT_EQ(l.convthr2, 0x1p-20);
  EXPECT_EQ(l.maxit, 80);  // a given control reaches at most 64
  EXPECT_EQ(l.nsub, 12);
}

TEST(QmLimits, ControlsAreClamped) {
  struct Case {
    double c1, c2;
    int i1, i2;
    double want1, want2;
    int wantit, wantsub;
  } cases[] = {
      {0.0, 0.0, 1, 1, 0x1p-40, 0x1p-40, 4, 4},            // below every lower bound
      {1.0, 1.0, 1000, 1000, 0x1p-16, 0x1p-10, 64, 25},    // above every upper bound
      {1e-8, 1e-5, 30, 10, 1e-8, 1e-5, 30, 10},            // inside: unchanged
  };
  for (const Case& k : cases) {
    qm_rec::QmControl ctrl{};
    ctrl.convergence[0] = k.c1, ctrl.convergence[1] = k.c2;
    ctrl.iterations[0] = k.i1, ctrl.iterations[1] = k.i2;
    const Qm1pLimits l = qm_limits_1p(&ctrl);
    EXPECT_EQ(l.convthr, k.want1);
    EXPECT_EQ(l.convthr2, k.want2);
    EXPECT_EQ(l.maxit, k.wantit);
    EXPECT_EQ(l.nsub, k.wantsub);
  }
}

TEST(QmOccupations, BetaTruncatesTowardsZero) {
  struct Case {
    int Ne, charge, mult, alpha, beta;
  } cases[] = {
      {9, 0, 2, 5, 4},   // a doublet radical
      {10, 1, 2, 5, 4},  // the cation of a closed shell
      {8, 0, 1, 4, 4},   // water's valence electrons
      {8, 0, 3, 5, 3},   // a triplet
      {1, 0, 3, 2, 0},   // -1 / 2 truncates to 0 (the floor would give -1)
  };
  for (const Case& k : cases) {
    int a = 0, b = 0;
    qm_occupations(&a, &b, k.Ne, k.charge, k.mult);
    EXPECT_EQ(a, k.alpha);
    EXPECT_EQ(b, k.beta);
  }
}

}  // namespace
}  // namespace qv
