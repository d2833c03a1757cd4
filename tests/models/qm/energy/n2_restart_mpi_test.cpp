// The QM_N2 density kept between evaluations, over 1, 2 and 3 processes,
// on neutral water and a hydrogen molecule below it with the fixture
// parameters: a second evaluation at the same geometry starts from the
// converged density and ends after one evaluation with the same energy;
// after a move (one that takes the nearest pair of the two molecules out of
// the density range, so its block vanishes, and one that keeps every list)
// the restart converges to the energy of a fresh start in fewer
// evaluations; a record marked empty or kept for another
// molecule starts afresh; a record that no longer fits and that others
// follow (so it cannot grow) is marked empty.
#include "models/qm/energy/n2/n2_driver.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "models/qm/energy/n2/records.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/records.hpp"
#include "n2_dense.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

class QmN2RestartMpi : public test::QmN2Dense {
 protected:
  qm_rec::QmControl ctrl{};
  struct Run {
    double E;
    int evaluations, fresh;
  };
  void SetUp() override {
    QmN2Dense::SetUp();
    FILE* f = std::fopen(QV_EXAMPLES_DIR "/qm_fixture.qm", "r");
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStdout();
    qm_input(&qd, f, "qmdata", 0);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
    Z = {8, 1, 1, 1, 1};
    // One hydrogen off the mirror image: the symmetric structure is a saddle
    // of the fixture's values on the dication. Neutral, the SCF ends in some
    // hundred conjugate-gradient steps where the dication's takes thousands.
    // The hydrogen molecule 4.69 bohr below the nearer hydrogen, inside the
    // 4.7 bohr density range; the blocks between the molecules that the
    // range leaves out hold too little density to spoil the count of a
    // physical density (a range through the water's own pairs would).
    xyz = {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.0, -1.43, -0.95, 0.0, -1.43, -5.64, 0.0, -1.43, -7.04};
    set(4.7, 0.5);
  }
  void set(double rd, double w) {
    ctrl.distance[0] = rd, ctrl.distance[1] = w;
    const double pen[5] = {8, 1, 1, 0, 0};
    std::memcpy(ctrl.penalty, pen, sizeof pen);
    ctrl.convergence[0] = 1e-10, ctrl.convergence[1] = 1e-6;
    ctrl.iterations[0] = 100, ctrl.iterations[1] = 24;
    ctrl.direct = 0, ctrl.mc = 32;
  }
  // Where only the start and the record's size are looked at, not the
  // energy: the SCF to a gradient of 1e-5.
  void loose() { ctrl.convergence[0] = 1e-5, ctrl.convergence[1] = 1e-6; }
  // Formaldehyde: more atoms and functions than water.
  void other() {
    Z = {6, 8, 1, 1};
    xyz = {0.0, 0.1, 0.0, 0.0, 0.0, 2.28, 1.77, 0.0, -1.02, -1.72, 0.2, -1.05};
  }
  Run run(int restart) {
    const int n = static_cast<int>(Z.size());
    std::vector<double> G(3 * Z.size(), 0.0);
    double E = 0.0, M[3] = {};
    if (master) testing::internal::CaptureStdout();
    qm_n2_energy(&E, G.data(), M, xyz.data(), Z.data(), qd, ctrl, n, 0, 1, 0, restart);
    const std::string out = master ? testing::internal::GetCapturedStdout() : std::string();
    Run r{E, 0, 0};
    for (size_t at = 0; (at = out.find("\nE =", at)) != std::string::npos; ++at) ++r.evaluations;
    r.fresh = out.find("fmin=") != std::string::npos ? 1 : 0;
    mpi_message(&r.E, 1, kMsgDouble, 0, 'b');
    mpi_message(&r.evaluations, 1, kMsgInt32, 0, 'b');
    mpi_message(&r.fresh, 1, kMsgInt32, 0, 'b');
    return r;
  }
};

TEST_F(QmN2RestartMpi, AConvergedDensityEndsAfterOneEvaluation) {
  const Run first = run(0), again = run(1);
  EXPECT_EQ(first.fresh, 1);
  EXPECT_GT(first.evaluations, 2);
  EXPECT_EQ(again.fresh, 0);
  EXPECT_EQ(again.evaluations, 1);
  EXPECT_NEAR(again.E, first.E, 1e-10);
}

TEST_F(QmN2RestartMpi, AfterAMoveTheKeptBlocksStartTheScf) {
  run(0);
  // The hydrogen molecule 4.69 bohr below, then 4.71: beyond the 4.7 bohr
  // density range.
  for (int k : {11, 14}) xyz[k] -= 0.02;
  const Run moved = run(1), fresh = run(0);
  EXPECT_EQ(moved.fresh, 0);
  EXPECT_EQ(fresh.fresh, 1);
  EXPECT_NEAR(moved.E, fresh.E, 1e-9);
  EXPECT_LT(moved.evaluations, fresh.evaluations);
  // A small move of the water inside every range.
  for (int k : {2, 5, 8}) xyz[k] += 0.01;
  const Run near = run(1), anew = run(0);
  EXPECT_NEAR(near.E, anew.E, 1e-9);
  EXPECT_LT(near.evaluations, anew.evaluations);
}

TEST_F(QmN2RestartMpi, ARecordMarkedEmptyOrOfAnotherMoleculeStartsAfresh) {
  loose();
  run(0);
  const int32_t none = -1;
  disk_write(qm_n2_rec::kDensity, sizeof(int64_t), &none, sizeof none);
  EXPECT_EQ(run(1).fresh, 1);
  // Formaldehyde after water (two waters apart would end in a lower state
  // of one ion pair, after thousands of steps).
  other();
  const Run two = run(1);
  EXPECT_EQ(two.fresh, 1);
  // The newest record grows to hold it.
  EXPECT_EQ(run(1).evaluations, 1);
}

TEST_F(QmN2RestartMpi, ARecordOthersFollowKeepsItsSize) {
  loose();
  run(0);
  const double later = 1.0;
  disk_write("later", 0, &later, sizeof later);
  other();
  EXPECT_EQ(run(1).fresh, 1);
  // Formaldehyde's density does not fit the record of water's: marked empty.
  const Run again = run(1);
  EXPECT_EQ(again.fresh, 1);
  EXPECT_GT(again.evaluations, 1);
}

}  // namespace
}  // namespace qv
