// First-order changes of the a1 density against central differences of the
// densities along the same direction (general dR, not only rotations, since
// the maps are polynomial in R), the angle forms against dR = R K, and the
// traces the constraints keep.
#include "models/qm/density_models/a1_first_order.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/block_rotations.hpp"
#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::a1_first_order_test {
namespace {

using dmt::Mat;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

const std::vector<int32_t> kOffsets = {0, 1, 5, 6, 9, 10};  // blocks 1, 4, 1, 3, 1

struct Case {
  Mat R, e, F, dR, de;
};

// Draws follow one generator in a fixed order, so a new draw must go last to leave the present
// cases unchanged. dR has the shape of R, 1 + 16 + 1 + 9 + 1 = 28 elements, and is not tied to any
// rotation.
Case random_case(unsigned seed) {
  std::mt19937 g(seed);
  Case c;
  c.R = dmt::random_block_rotations(g, kOffsets);
  c.e = dmt::random_matrix(g, kOffsets.back(), 1, 0.4, 2.0);
  c.F = dmt::random_symmetric_packed(g, kOffsets.back());
  c.dR = dmt::random_matrix(g, c.R.size(), 1);
  c.de = dmt::random_matrix(g, c.e.size(), 1);
  return c;
}

// The order follows kOffsets of this file, where the block of 4 comes second, so 2.1 is its
// target.
const std::vector<double> kTargets = {0.4, 2.1, 0.5, 1.3, 0.7};
constexpr double kStep = 1e-5;

template <class Density>
Mat central_difference(const Case& c, Density density) {
  // Displaces R and e together along (dR, de), so the result contains both contributions at once,
  // as the kernels' output does. The density callable must hold everything else fixed; Dp is
  // reused for the quotient.
  Mat Rp = c.R, Rm = c.R, ep = c.e, em = c.e;
  for (size_t i = 0; i < Rp.size(); ++i) Rp[i] += kStep * c.dR[i], Rm[i] -= kStep * c.dR[i];
  for (size_t i = 0; i < ep.size(); ++i) ep[i] += kStep * c.de[i], em[i] -= kStep * c.de[i];
  Mat Dp = density(Rp, ep), Dm = density(Rm, em);
  for (size_t i = 0; i < Dp.size(); ++i) Dp[i] = (Dp[i] - Dm[i]) / (2 * kStep);
  return Dp;
}

TEST(QmA1FirstOrder, ChangesOfTheDensitiesAgainstCentralDifferences) {
  arena();
  const Case c = random_case(3);
  const int N = kOffsets.back(), P = N * (N + 1) / 2;
  Mat dD(P), dQ(P);
  qm_t_Xa1N(dD.data(), c.F.data(), kTargets.data(), c.R.data(), c.e.data(), c.dR.data(), c.de.data(), kOffsets.data(),
            5);
  // F and the targets are captured unchanged, so the difference sees the movement of R and e
  // alone.
  const Mat num = central_difference(c, [&](const Mat& R, const Mat& e) {
    Mat D(P);
    qm_t_Da1N(D.data(), c.F.data(), kTargets.data(), R.data(), e.data(), kOffsets.data(), 5);
    return D;
  });
  EXPECT_LT(dmt::max_diff(dD, num), 1e-8);
  // The total 3.0 has to equal the one in the reference density below: it sets the multiplier of
  // the trace constraint, and through it the size of the change, not just a constant part of the
  // density.
  qm_t_Xa1QN(dQ.data(), c.F.data(), c.R.data(), c.e.data(), c.dR.data(), c.de.data(), kOffsets.data(), 5, 3.0);
  const Mat numQ = central_difference(c, [&](const Mat& R, const Mat& e) {
    Mat D(P);
    qm_t_Da1QN(D.data(), c.F.data(), R.data(), e.data(), kOffsets.data(), 5, 3.0, 1);
    return D;
  });
  EXPECT_LT(dmt::max_diff(dQ, numQ), 1e-8);
  // Unpacked to full N x N storage, where the diagonal element i sits at i(N + 1), for example 33
  // for i = 3.
  const Mat dDf = dmt::unpack(dD, N), dQf = dmt::unpack(dQ, N);
  double whole = 0;
  for (int b = 0; b < 5; ++b) {
    double tr = 0;
    // With per-block targets the trace of every block is held, so its change must vanish. With one
    // total the blocks may exchange weight, so for dQ just the sum over all blocks is tested.
    for (int i = kOffsets[b]; i < kOffsets[b + 1]; ++i) tr += dDf[i * (N + 1)], whole += dQf[i * (N + 1)];
    EXPECT_NEAR(tr, 0.0, 1e-13) << "block " << b;
  }
  EXPECT_NEAR(whole, 0.0, 1e-13);
}

TEST(QmA1FirstOrder, AngleFormsEqualTheRotationDirection) {
  arena();
  // Not const, because qm_t_xca replaces the random dR by the direction that belongs to the
  // angles.
  Case c = random_case(5);
  std::mt19937 g(6);
  // The blocks of 1 have no angles, the block of 4 has 6 and the block of 3 has 3.
  const Mat angles = dmt::random_matrix(g, 0 + 6 + 3, 1);
  qm_t_xca(c.dR.data(), c.R.data(), angles.data(), kOffsets.data(), 5);
  const int N = kOffsets.back(), P = N * (N + 1) / 2;
  Mat a(P), b(P), qa(P), qb(P);
  qm_t_Xa1N(a.data(), c.F.data(), kTargets.data(), c.R.data(), c.e.data(), c.dR.data(), c.de.data(), kOffsets.data(),
            5);
  qm_t_Xa1No(b.data(), c.F.data(), kTargets.data(), c.R.data(), c.e.data(), angles.data(), c.de.data(), kOffsets.data(),
             5);
  // Exact equality: the angle form must end in the same doubles as the route through dR, so a
  // change in the order of its arithmetic can fail here although the result is right to rounding.
  EXPECT_EQ(a, b);
  qm_t_Xa1QN(qa.data(), c.F.data(), c.R.data(), c.e.data(), c.dR.data(), c.de.data(), kOffsets.data(), 5, 2.0);
  // The total stands before the offsets in this form but after the block count in qm_t_Xa1QN.
  qm_t_Xa1QNo(qb.data(), c.F.data(), c.R.data(), c.e.data(), angles.data(), c.de.data(), 2.0, kOffsets.data(), 5);
  EXPECT_EQ(qa, qb);
}

TEST(QmA1FirstOrder, PairAndTargetDerivativeKernels) {
  arena();
  std::mt19937 g(9);
  // The generator is shared by both passes, so the second flag value is tested on different
  // numbers. Ra and Rb are general matrices here, not rotations.
  for (int flag : {1, 0}) {
    const int na = 3, nb = 4;
    const Mat Ra = dmt::random_matrix(g, na, na), Rb = dmt::random_matrix(g, nb, nb);
    const Mat ea = dmt::random_matrix(g, na, 1, 0.4, 2), eb = dmt::random_matrix(g, nb, 1, 0.4, 2);
    const Mat dRa = dmt::random_matrix(g, na, na), dRb = dmt::random_matrix(g, nb, nb);
    const Mat dea = dmt::random_matrix(g, na, 1), deb = dmt::random_matrix(g, nb, 1);
    const Mat Q = dmt::random_matrix(g, na, nb);
    Mat dP(na * nb), Pp(na * nb), Pm(na * nb);
    qm_t_Xa1ij(dP.data(), Q.data(), Ra.data(), Rb.data(), ea.data(), eb.data(), dRa.data(), dRb.data(), dea.data(),
               deb.data(), na, nb, flag);
    // Returns a displaced copy, so the unmoved inputs remain available to both kernels under test;
    // s carries the sign of the step.
    auto moved = [&](const Mat& x, const Mat& dx, double s) {
      Mat y = x;
      for (size_t i = 0; i < y.size(); ++i) y[i] += s * dx[i];
      return y;
    };
    const Mat Rap = moved(Ra, dRa, kStep), Rbp = moved(Rb, dRb, kStep), eap = moved(ea, dea, kStep),
              ebp = moved(eb, deb, kStep);
    const Mat Ram = moved(Ra, dRa, -kStep), Rbm = moved(Rb, dRb, -kStep), eam = moved(ea, dea, -kStep),
              ebm = moved(eb, deb, -kStep);
    // The reference must get the same flag as the kernel above, or the two results would follow
    // different conventions. Pp then takes the quotient in place.
    qm_t_Da1ij(Pp.data(), Q.data(), Rap.data(), Rbp.data(), eap.data(), ebp.data(), na, nb, 1, flag);
    qm_t_Da1ij(Pm.data(), Q.data(), Ram.data(), Rbm.data(), eam.data(), ebm.data(), na, nb, 1, flag);
    for (int i = 0; i < na * nb; ++i) Pp[i] = (Pp[i] - Pm[i]) / (2 * kStep);
    EXPECT_LT(dmt::max_diff(dP, Pp), 1e-8) << "out-flag " << flag;
    // Target derivative of a square block.
    const Mat H = dmt::random_matrix(g, nb, nb);
    // A single block is enough here, so the displaced Rb and eb of the pair test are used again,
    // and H is square of order nb = 4.
    const double u = qm_t_UXa1ii(H.data(), Rb.data(), eb.data(), dRb.data(), deb.data(), nb, flag);
    const double up = qm_t_Ua1ii(H.data(), Rbp.data(), ebp.data(), nb, flag);
    const double um = qm_t_Ua1ii(H.data(), Rbm.data(), ebm.data(), nb, flag);
    EXPECT_NEAR(u, (up - um) / (2 * kStep), 1e-7 * std::fmax(1, std::fabs(u))) << "out-flag " << flag;
  }
}

}  // namespace
}  // namespace qv::a1_first_order_test
