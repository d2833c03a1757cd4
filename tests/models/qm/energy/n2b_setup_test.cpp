// Refusals of the hybrid-orbital set-up, before any work: one line naming
// the theory word and the multiplicity (closed shell only), or the "mc"
// value.
#include "models/qm/energy/n2b/n2b_setup.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/parameters/records.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

class QmN2bSetupRefusals : public test::RandomSet {};

TEST_F(QmN2bSetupRefusals, OpenShellAndDomainSize) {
  char* qd = make("m 1 0 0 0", false);
  const int32_t Z[2] = {1, 1};
  const double xyz[6] = {0, 0, 0, 0, 0, 1.4};
  qm_rec::QmControl ctrl{};
  ctrl.mc = 4;
  struct Case {
    const char* word;
    int mult;
    const char* line;
  };
  for (const Case& c : {Case{"QM_N2B", 3, " theory QM_N2B: closed shell only; multiplicity 3"},
                        Case{"QM_N2C", 2, " theory QM_N2C: closed shell only; multiplicity 2"},
                        Case{"QM_N2D", 0, " theory QM_N2D: closed shell only; multiplicity 0"}}) {
    QmN2bSetup s;
    QV_EXPECT_STOP(qm_n2b_setup(&s, c.word, xyz, Z, qd, ctrl, 2, 0, c.mult), c.line);
  }
  ctrl.mc = 0;
  QmN2bSetup s;
  QV_EXPECT_STOP(qm_n2b_setup(&s, "QM_N2B3", xyz, Z, qd, ctrl, 2, 0, 1),
                 " theory QM_N2B3: scf key \"mc\" = 0; it must be at least 1");
  arena_free(qd);
}

}  // namespace
}  // namespace qv
