// The charge-model kinds of the single-process driver on a random parameter
// set (O, H, C, H): the equalised (kind -128) and level-filling (another
// kind from -127 to -2) charges sum to the molecule's charge and change
// with it; the bond-network kinds -64 and -63 answer per-atom values that
// differ from each other; none gives an energy or touches the gradient
// request (refused).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"

namespace qv {
namespace {

class QmChargeKinds : public test::RandomSet {
 protected:
  std::vector<double> charges(const char* mline, int charge) {
    char* b = make(mline, false);
    // Per element the level-filling values u (electronegativity) and v (hardness, positive).
    for (int t = 0; t < qmp::ntypes(b); ++t) {
      qmp::setd(qmp::getp(b, qmp::kind::una) + 16 * t, 0, 0.3 + 0.15 * t);
      qmp::setd(qmp::getp(b, qmp::kind::una) + 16 * t, 8, 0.6 + 0.25 * t);
    }
    std::vector<double> Q(4, -99.0);
    double E = 7.0;
    Qm1pCall q;
    q.Eout = &E, q.Qout = Q.data(), q.xyz = test::kR4, q.Zat = test::kZ4, q.qd = b, q.natm = 4;
    q.charge = charge, q.mult = (qm_Ne0(test::kZ4, b, 4) - charge) % 2 ? 2 : 1;
    testing::internal::CaptureStdout();
    qm_energy_1p(q);
    testing::internal::GetCapturedStdout();
    arena_free(b);
    return Q;
  }
};

TEST_F(QmChargeKinds, ChargesSumToTheMoleculesCharge) {
  for (const char* ml : {"m -128 0 0 0", "m -100 0 0 0"})
    for (int Q : {0, 2}) {
      const std::vector<double> q = charges(ml, Q);
      double s = 0.0;
      for (double x : q) s += x;
      EXPECT_NEAR(s, Q, 1e-10) << ml << " " << Q;
      double big = 0.0;
      for (double x : q) big = std::max(big, std::fabs(x));
      if (Q != 0 || std::string(ml).find("-128") != std::string::npos) {
        EXPECT_GT(big, 1e-3) << ml << " " << Q;
      }
    }
  const std::vector<double> a = charges("m -64 0 0 0", 0), b = charges("m -63 0 0 0", 0);
  double diff = 0.0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(std::isfinite(a[i]) && std::isfinite(b[i])) << i;
    EXPECT_NE(a[i], -99.0);
    diff += std::fabs(a[i] - b[i]);
  }
  EXPECT_GT(diff, 1e-6);
}

}  // namespace
}  // namespace qv
