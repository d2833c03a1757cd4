// MM0 pair functions: the Slater-cloud potentials in closed form, the cut
// edges, and gradients and Hessians against central differences in Ri.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_pairs.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

using PairFn = std::function<void(double*, double*, double*, const double*, const double*)>;

const double kPairRi[3] = {0.3, -0.2, 0.5};
// 0.2304 + 0.36 + 0.4096 = 1, so the r given to place_pair is the exact distance up to rounding.
const double kPairU[3] = {0.48, 0.6, 0.64};  // unit vector

// Puts Rj at Ri - r u, so Ri - Rj = r u and a potential's gradient in Ri is dV/dr times u. For r =
// 2, Rj is (-0.66, -1.4, -0.78).
void place_pair(double* Rj, double r) {
  for (int c = 0; c < 3; ++c) Rj[c] = kPairRi[c] - r * kPairU[c];
}

TEST(Mm0Pairs, SlaterCloudPotentials) {
  // 1/r - exp(-b r) (1/r + b/2) and its n = 2, 3 twins at b = 1.7, r = 0.9.
  const double want[3] = {0.68646060798583, 0.53124062379814, 0.41772604069787};
  double Rj[3];
  place_pair(Rj, 0.9);
  for (int n = 1; n <= 3; ++n) {
    double E;
    // A cut of 0 means no cut; the final 1 selects the full form, which matters beyond a cut.
    mm0_vij(&E, nullptr, nullptr, kPairRi, Rj, n, 1.7, 0, 1);
    EXPECT_NEAR(E, want[n - 1], 1e-13) << n;
  }
  // Orders outside 1..3 are clamped.
  double E0, E1, E7, E3;
  mm0_vij(&E0, nullptr, nullptr, kPairRi, Rj, 0, 1.7, 0, 1);
  mm0_vij(&E1, nullptr, nullptr, kPairRi, Rj, 1, 1.7, 0, 1);
  mm0_vij(&E7, nullptr, nullptr, kPairRi, Rj, 7, 1.7, 0, 1);
  mm0_vij(&E3, nullptr, nullptr, kPairRi, Rj, 3, 1.7, 0, 1);
  EXPECT_EQ(E0, E1);
  EXPECT_EQ(E7, E3);
  // Beyond the cut: the bare 1/r (full) or nothing, with the bare gradient.
  place_pair(Rj, 5.0);
  double E, G[3];
  mm0_vij(&E, G, nullptr, kPairRi, Rj, 2, 1.7, 4.0, 1);
  EXPECT_DOUBLE_EQ(E, 0.2);
  // The slope of 1/r at r = 5 is -1/25, and times the y component 0.6 this gives -0.024.
  EXPECT_DOUBLE_EQ(G[1], -kPairU[1] / 25.0);
  mm0_vij(&E, G, nullptr, kPairRi, Rj, 2, 1.7, 4.0, 0);
  EXPECT_EQ(E, 0.0);
  // G still held the bare gradient from the call before, so a zero here also shows that the
  // function overwrites its outputs instead of adding to them or leaving them.
  EXPECT_EQ(G[2], 0.0);
}

TEST(Mm0Pairs, ClosedValuesAtTheirCentres) {
  double Rj[3], E, G[3];
  place_pair(Rj, 2.0);
  const double p[3] = {0.3, -0.2, 0.1};
  mm0_fij(&E, G, nullptr, kPairRi, Rj, p, 1.2, 2.0, 0);
  // At r = r0 the value is half of p[0], 0.3 / 2.
  EXPECT_NEAR(E, 0.15, 1e-15);
  EXPECT_NEAR(G[0], 1.2 * -0.2 / 2 * kPairU[0], 1e-15);  // dV/dr = a p1 / 2 along R
  mm0_f1ij(&E, G, nullptr, kPairRi, Rj, 0.4, 1.5, 2.0);
  // r equals the centre 2.0, where the function takes its amplitude 0.4 and is flat.
  EXPECT_NEAR(E, 0.4, 1e-15);
  EXPECT_NEAR(G[1], 0.0, 1e-15);
  mm_f0ij(&E, G, nullptr, kPairRi, Rj, 2.0, -0.1, 0.05, 0.01, 0.3, 0.7);
  EXPECT_NEAR(E, -0.1, 1e-15);
  EXPECT_NEAR(G[2], 0.0, 1e-15);
  mm0_fbr(&E, G, nullptr, kPairRi, Rj, 0.0, 1.5, 3.0, 0.25, 0.5);  // a <= 0: the line c0 + c1 (r - r0)
  // 0.25 + 0.5 * (2.0 - 1.5) = 0.5, with r = 2 still inside the cut of 3.
  EXPECT_NEAR(E, 0.5, 1e-15);
  // Beyond the cut the shaped forms vanish, the dispersion is the bare r^-6.
  place_pair(Rj, 4.5);
  double H[6];
  mm0_fbr(&E, G, H, kPairRi, Rj, 1.5, 2.0, 4.0, 1.0, 0.2);
  EXPECT_EQ(E, 0.0);
  // H is a packed lower triangle, so index 4 is the zy element.
  EXPECT_EQ(H[4], 0.0);
  mm0_fij(&E, G, H, kPairRi, Rj, p, 1.2, 2.0, 4.0);
  EXPECT_EQ(E, 0.0);
  mm0_v6ij(&E, G, nullptr, kPairRi, Rj, 2.0, 4.0);
  EXPECT_DOUBLE_EQ(E, std::pow(4.5, -6));
  EXPECT_DOUBLE_EQ(G[0], -6 * std::pow(4.5, -7) * kPairU[0]);
  // At small a r the damping switches the dispersion off.
  place_pair(Rj, 0.5);
  mm0_v6ij(&E, nullptr, nullptr, kPairRi, Rj, 1.0, 0);
  // The undamped value is 64 at r = 0.5, so the bound is 6.4e-5.
  EXPECT_LT(E, 1e-6 * std::pow(0.5, -6));
}

TEST(Mm0Pairs, DispersionInsideTheSwitchBelowItsSeriesStops) {
  double Rj[3], E;
  place_pair(Rj, 1.166);
  mm0_v6ij(&E, nullptr, nullptr, kPairRi, Rj, 5.0, 1.3);  // x = 5.83: switched, fine
  EXPECT_GT(E, 0.0);
  EXPECT_LT(E, std::pow(1.166, -6));
  // Here x = 2.0 * 1.166 = 2.332 with the cut active, and the call must stop with this message.
  // Small x alone is not the cause: the uncut call at x = 0.5 in the test above returns a value.
  QV_EXPECT_STOP(mm0_v6ij(&E, nullptr, nullptr, kPairRi, Rj, 2.0, 1.2), "exppnz!");
}

// Binds a pair function's parameters so that one loop can drive them all; name labels failures and
// r is the distance tested.
struct PairCase {
  const char* name;
  PairFn fn;
  double r;
};

TEST(Mm0Pairs, DerivativesMatchCentralDifferences) {
  const double p[3] = {0.3, -0.2, 0.1};
  // The cut cases sit inside their cuts, such as 3.7 of 4.0, because beyond them the shaped forms
  // are zero and would test nothing. The lambdas hold p by reference, so p must outlive this
  // table.
  const PairCase cases[] = {
      {"vij n1", [](double* E, double* G, double* H, const double* a, const double* b) { mm0_vij(E, G, H, a, b, 1, 1.7, 0, 1); }, 0.9},
      {"vij n2 cut", [](double* E, double* G, double* H, const double* a, const double* b) { mm0_vij(E, G, H, a, b, 2, 1.3, 6, 0); }, 5.0},
      {"vij n3", [](double* E, double* G, double* H, const double* a, const double* b) { mm0_vij(E, G, H, a, b, 3, 1.3, 0, 1); }, 1.4},
      {"v0ij", [](double* E, double* G, double* H, const double* a, const double* b) { mm0_v0ij(E, G, H, a, b); }, 1.8},
      {"v6ij", [](double* E, double* G, double* H, const double* a, const double* b) { mm0_v6ij(E, G, H, a, b, 2.0, 0); }, 2.2},
      {"v6ij cut", [](double* E, double* G, double* H, const double* a, const double* b) { mm0_v6ij(E, G, H, a, b, 5.0, 1.3); }, 1.166},
      {"fbr", [](double* E, double* G, double* H, const double* a, const double* b) { mm0_fbr(E, G, H, a, b, 1.5, 2.0, 0, 1.0, 0.3); }, 2.5},
      {"fbr cut", [](double* E, double* G, double* H, const double* a, const double* b) { mm0_fbr(E, G, H, a, b, 1.5, 2.0, 4.0, 1.0, 0.3); }, 3.6},
      {"fij", [&p](double* E, double* G, double* H, const double* a, const double* b) { mm0_fij(E, G, H, a, b, p, 1.2, 2.0, 0); }, 2.7},
      {"fij cut", [&p](double* E, double* G, double* H, const double* a, const double* b) { mm0_fij(E, G, H, a, b, p, 1.2, 2.0, 4.0); }, 3.7},
      {"f1ij", [](double* E, double* G, double* H, const double* a, const double* b) { mm0_f1ij(E, G, H, a, b, 0.4, 1.5, 2.0); }, 2.6},
      {"f0ij", [](double* E, double* G, double* H, const double* a, const double* b) { mm_f0ij(E, G, H, a, b, 2.0, -0.1, 0.05, 0.01, 0.3, 0.7); }, 2.9},
  };
  const double h = 1e-5;
  for (const PairCase& k : cases) {
    double Rj[3], E, G[3], H[6];
    place_pair(Rj, k.r);
    k.fn(&E, G, H, kPairRi, Rj);
    double E2;
    k.fn(&E2, nullptr, nullptr, kPairRi, Rj);
    // Exact equality: asking for derivatives must not alter the energy by even a rounding error.
    EXPECT_EQ(E, E2) << k.name;
    for (int c = 0; c < 3; ++c) {
      double x[3] = {kPairRi[0], kPairRi[1], kPairRi[2]}, Ep, Em, Gp[3], Gm[3];
      x[c] += h;
      k.fn(&Ep, Gp, nullptr, x, Rj);
      // Goes from +h to -h in one step, since x[c] was already raised by h.
      x[c] -= 2 * h;
      k.fn(&Em, Gm, nullptr, x, Rj);
      // The tolerance grows with the size of the derivative, so steep cases are judged relatively
      // and flat ones absolutely.
      EXPECT_NEAR(G[c], (Ep - Em) / (2 * h), 1e-8 * (1 + std::fabs(G[c]))) << k.name << " " << c;
      // Only d <= c is stored: row c starts at c * (c + 1) / 2, so c = 2, d = 1 is element 4.
      // Differencing the analytic gradients, not energies, keeps rounding error small; the
      // gradient check above backs them.
      for (int d = 0; d <= c; ++d)
        EXPECT_NEAR(H[c * (c + 1) / 2 + d], (Gp[d] - Gm[d]) / (2 * h), 1e-7 * (1 + std::fabs(H[c * (c + 1) / 2 + d])))
            << k.name << " " << c << d;
    }
  }
}

}  // namespace
}  // namespace qv
