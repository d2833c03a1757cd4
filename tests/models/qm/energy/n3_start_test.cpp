// The QM_N3 start refuses a mixing pair outside the orbitals, or one
// orbital twice, before it diagonalises anything; so does the drivers'
// check of the mixing keys alone.
#include "models/qm/energy/n3/n3_start.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "models/qm/parameters/records.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

TEST(QmN3Start, RefusesAMixingPairOutsideTheOrbitals) {
  struct Case {
    double amix[2];
    int32_t ijmix[4];
    int restricted;
    const char* line;
  };
  const Case cases[] = {
      {{0.1, 0}, {2, 0, 0, 0}, 1, "scf ijmix 2 0: mixes orbitals -1 and 2, outside 0..3 or the same"},
      {{0.1, 0}, {0, 2, 0, 0}, 1, "scf ijmix 0 2: mixes orbitals 1 and 4, outside 0..3 or the same"},
      {{0, 0.1}, {0, 0, 2, 0}, 0, "scf ijmix 2 0: mixes orbitals -1 and 2, outside 0..3 or the same"},
      {{0, 0.1}, {0, 0, 0, -1}, 0, "scf ijmix 0 -1: mixes orbitals 1 and 1, outside 0..3 or the same"},
  };
  for (const Case& c : cases) {
    qm_rec::QmControl ctrl{};
    std::memcpy(ctrl.amix, c.amix, sizeof ctrl.amix);
    std::memcpy(ctrl.ijmix, c.ijmix, sizeof ctrl.ijmix);
    double A[10] = {}, C[32], e[8];
    QV_EXPECT_STOP(qm_n3_start(C, e, A, ctrl, 4, 2, 2, c.restricted, 0), c.line);
    // The drivers' check before the tensors refuses the same, and given
    // orbitals are not mixed, so nothing is refused for them.
    QV_EXPECT_STOP(qm_n3_mixing(ctrl, 4, 2, 2, c.restricted, 0), c.line);
    qm_n3_mixing(ctrl, 4, 2, 2, c.restricted, 1);
  }
}

}  // namespace
}  // namespace qv
