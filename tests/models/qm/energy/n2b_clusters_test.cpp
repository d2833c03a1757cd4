// Refusal of the hybrid-orbital clusters: a cluster larger than the "scf"
// key "nmax" stops the run right after the " nmax = " line with one line
// naming the key and both sizes; with nmax at that size the run goes on.
#include "models/qm/energy/n2b/n2b_clusters.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/parameters/records.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

class QmN2bClusterRefusals : public test::RandomSet {};

void run(const char* qd, int32_t nmax) {
  qm_rec::QmControl ctrl{};
  ctrl.cut[0] = 0x1p-20, ctrl.cut[1] = 0.0;
  ctrl.bond[0] = 0.5, ctrl.bond[1] = 0.015625;
  ctrl.nb = 16, ctrl.nmax = nmax, ctrl.option[0] = -1, ctrl.mc = 2;
  const int32_t Z[4] = {8, 1, 6, 1};
  const double xyz[12] = {0.0, 0.0, 0.0, 0.0, 1.43, 1.1, 0.3, -2.1, 0.4, -1.2, -0.5, 2.6};
  const double none[3] = {0.0, 0.0, 0.0};
  QmN2bSetup s;
  QmN2bFixed f;
  QmN2bClusters c;
  qm_n2b_setup(&s, "QM_N2B", xyz, Z, qd, ctrl, 4, 0, 1);
  qm_n2b_fixed_terms(&f, s, none, xyz, Z, qd);
  qm_n2b_clusters(&c, s, &f, "QM_N2B");
  arena_free(f.H00);
}

TEST_F(QmN2bClusterRefusals, LargestClusterAboveNmax) {
  char* qd = make("m 1 K 0 fo 0", true);
  QV_EXPECT_STOP(run(qd, 1), " nmax = 2\n scf nmax = 1: a cluster of 2 functions is larger\n");
  testing::internal::CaptureStdout();
  run(qd, 2);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(" Nt = "), std::string::npos);
  arena_free(qd);
}

}  // namespace
}  // namespace qv
