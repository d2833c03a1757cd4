// MM0 sub-model 1 (test values, not physical): the gradient and the dipole
// against central differences of the energy, the polarisability, Hessian and
// dipole derivatives against central differences of the dipole and gradient, the total charge of the reported
// charges (the dipole moves by Q T when the molecule moves by T), and a
// singular matrix refused.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_request.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// The types carry "@" numbers because the requests below pass atomic numbers, not type indices.
// The pair table gives @8 0 @1 and @1 0 @8 separate rows with different values, so the order of
// the two types matters there.
const char* kModel1Block = R"($mm0data
# test values, not physical
model eq 1 nv 1 vmm 2
type
@8
@1
atom { e cq c6 q0 uq vq v3q v4q avq a0 a1 a2 h11 h22 vh11 cq avh ovh r0 }
@8 -75 0.5 1.1 -0.6 0.25 0.9 0.1 0 0 2.2 1.6 1.8 0.9 0.4 0.2 1.5 0 0 7.0
@1 -0.5 0.3 0 0.3 -0.1 1.1 0 0.05 0.5 1.9 1.4 0 0.6 0 0.1 1.2 0 0 6.0
bond { bn ro ar b0 b1 b2 roo aoo rq0 aq0 q0r hq0r biqr bjqr qb }
@8 0 @8 0.1 5.2 0.6 0.02 0.01 0.003 2.6 0.8 3.0 0.7 0 0.2 9 9 0
@8 0 @1 1.0 1.8 1.3 0.1 0.03 -0.02 1.8 1.1 1.9 1.1 0.12 0.4 9 9 0
@1 0 @1 0.05 2.8 1.0 0.02 0 0 2.6 0.9 2.8 0.8 0 0.25 9 9 0
pair { aru arv ur vr c1 c2 d1 d2 bh1 ch1 ch2 cvh1 dh1 dh2 }
@8 0 @1 1.0 0.9 0.05 -0.03 0.2 0.1 2.0 2.2 0.1 0.2 0.05 0.03 1.9 2.1
@1 0 @8 1.1 1.2 -0.04 0.02 0.15 0 -1 0 0.05 0.1 0 0 2.0 0
@1 0 @1 0.9 0.7 0.02 0.02 0.1 0 1.5 0 0 0 0 0 0 0
ec { h0s h1s h2s h0rrs }
@1 0 @8 0 @1 0.02 0.01 0.03 0.005
uc { u0s u1s dus cus }
@1 0 @8 0 @1 0.03 0.01 0.05 0.1
vc { v0s v1s }
@1 0 @8 0 @1 0.02 -0.01
qc { q0s q1s dqs biqc bkqc bjqc }
@1 0 @8 0 @1 0.04 0.02 0.1 9 9 9
$end
)";


constexpr int kN1 = 5;
// Atoms 0 to 2 are a water and 3 and 4 an OH group, with no bond between the two.
const double kX1[3 * kN1] = {0, -0.14, 0, 1.64, 1.14, 0, -1.64, 1.14, 0.1, 0.4, -2.2, 4.6, 1.3, -1.0, 5.6};
const int32_t kZ1[kN1] = {8, 1, 1, 8, 1};
// Two places per atom, -1 where there is no second partner; each bond is listed from both ends.
// kO1 runs parallel to it, with 0 in the empty places.
const int32_t kB1[2 * kN1] = {1, 2, 0, -1, 0, -1, 4, -1, 3, -1};
const int32_t kO1[2 * kN1] = {1, 1, 1, 0, 1, 0, 1, 0, 1, 0};

// Evaluates one geometry. Outputs left null are not requested, and a null F means no field. The
// width set below must equal the row length of kB1 and kO1.
double run1(const unsigned char* b, const double* x, const double* F, int charge, double* g = nullptr,
            double* mu = nullptr, double* pol = nullptr) {
  double E = 0;
  Mm0Request q;
  q.energy = &E;
  q.gradient = g;
  q.dipole = mu;
  q.polarisability = pol;
  q.field = F;
  q.xyz = x;
  q.z = kZ1;
  q.bonds = kB1;
  q.bond_orders = kO1;
  q.block = b;
  q.charge = charge;
  q.width = 2;
  q.n = kN1;
  mm0_energy_1p(q);
  return E;
}

TEST(Mm0Model1, DerivativesMatchCentralDifferences) {
  unsigned char* b = mm0_read(kModel1Block);
  constexpr int K = 3 * kN1;
  const double F[3] = {0.004, -0.01, 0.006}, h = 1e-4;
  // The charged case runs the same checks with a nonzero total, which the charges must keep while
  // atoms or field are displaced.
  for (int charge : {0, 1}) {
    std::vector<double> g(K);
    double mu[3], pol[6];
    // One request at the undisplaced point gives all three analytic results; the displaced runs
    // below ask only for what they difference.
    run1(b, kX1, F, charge, g.data(), mu, pol);
    for (int x = 0; x < K; ++x) {
      std::vector<double> xp(kX1, kX1 + K), xm(kX1, kX1 + K);
      xp[x] += h;
      xm[x] -= h;
      EXPECT_NEAR(g[x], (run1(b, xp.data(), F, charge) - run1(b, xm.data(), F, charge)) / (2 * h), 1e-7) << x;
    }
    for (int k = 0; k < 3; ++k) {
      double Fp[3] = {F[0], F[1], F[2]}, Fm[3] = {F[0], F[1], F[2]}, mp[3], mm[3];
      Fp[k] += h;
      Fm[k] -= h;
      const double Ep = run1(b, kX1, Fp, charge, nullptr, mp), Em = run1(b, kX1, Fm, charge, nullptr, mm);
      // This fixes the sign convention: the reported dipole is plus dE/dF, and the polarisability
      // below is plus the derivative of that dipole.
      EXPECT_NEAR(mu[k], (Ep - Em) / (2 * h), 1e-7) << k;
      // pol is a packed lower triangle of six entries; k = 2, m = 1 is entry 3 + 1 = 4.
      for (int m = 0; m <= k; ++m) EXPECT_NEAR(pol[k * (k + 1) / 2 + m], (mp[m] - mm[m]) / (2 * h), 1e-7) << k << m;
    }
  }
  arena_free(b);
}

TEST(Mm0Model1, HessianAndDipoleDerivativesMatchCentralDifferences) {
  unsigned char* b = mm0_read(kModel1Block);
  constexpr int K = 3 * kN1;
  const double F[3] = {0.004, -0.01, 0.006}, h = 1e-4;
  for (int charge : {0, 1}) {
    double E, mu[3];
    // With 15 coordinates H has 120 packed entries and X has 45, three dipole components for each
    // coordinate.
    std::vector<double> g(K), H(K * (K + 1) / 2), X(3 * K);
    Mm0Request q;
    q.energy = &E;
    q.dipole = mu;
    q.gradient = g.data();
    q.hessian = H.data();
    q.dipole_x = X.data();
    q.field = F;
    q.xyz = kX1;
    q.z = kZ1;
    q.bonds = kB1;
    q.bond_orders = kO1;
    q.block = b;
    q.charge = charge;
    q.width = 2;
    q.n = kN1;
    mm0_energy_1p(q);
    // Each displaced pair gives one row of H from the gradients and one row of X from the dipoles.
    // The field stays on throughout, so its share of both derivatives is tested as well.
    for (int xi = 0; xi < K; ++xi) {
      std::vector<double> xp(kX1, kX1 + K), xm(kX1, kX1 + K), gp(K), gm(K);
      double mp[3], mm[3];
      xp[xi] += h;
      xm[xi] -= h;
      run1(b, xp.data(), F, charge, gp.data(), mp);
      run1(b, xm.data(), F, charge, gm.data(), mm);
      for (int y = 0; y <= xi; ++y)
        EXPECT_NEAR(H[xi * (xi + 1) / 2 + y], (gp[y] - gm[y]) / (2 * h), 1e-6) << charge << " " << xi << " " << y;
      // The dipole component runs fastest: xi = 4 (y of atom 1) with k = 2 is X[14].
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(X[3 * xi + k], (mp[k] - mm[k]) / (2 * h), 1e-6) << charge << " " << xi << " " << k;
    }
  }
  arena_free(b);
}

TEST(Mm0Model1, ReportedChargesKeepTheTotal) {
  unsigned char* b = mm0_read(kModel1Block);
  const double T[3] = {0.7, -1.1, 2.3};
  std::vector<double> moved(kX1, kX1 + 3 * kN1);
  for (int a = 0; a < kN1; ++a)
    for (int k = 0; k < 3; ++k) moved[3 * a + k] += T[k];
  // The dipole must move by charge times T: not at all for 0, and by (-1.4, 2.2, -4.6) for -2.
  for (int charge : {0, 1, -2}) {
    double mu[3], mv[3];
    // No field is given, because in a field the energy of a charged molecule would itself change
    // with the shift, and E1 could not equal E0.
    const double E0 = run1(b, kX1, nullptr, charge, nullptr, mu);
    const double E1 = run1(b, moved.data(), nullptr, charge, nullptr, mv);
    EXPECT_NEAR(E1, E0, 1e-10);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(mv[k] - mu[k], charge * T[k], 1e-10) << charge << " " << k;
  }
  arena_free(b);
  // The block says eq 0, yet the expected message is that of sub-model 1, so this value reaches
  // the same solver. The lone atom has vq 0 and no partner to couple to, which leaves the matrix
  // singular.
  unsigned char* s = mm0_read("$mm0data\nmodel eq 0\ntype\n@1\natom { vq }\n@1 0\n$end\n");
  const double x[3] = {0, 0, 0};
  const int32_t z[1] = {1};
  double E;
  Mm0Request q;
  q.energy = &E;
  q.xyz = x;
  q.z = z;
  q.block = s;
  // Bonds, bond orders and width keep their defaults: a single atom has none to give.
  q.n = 1;
  QV_EXPECT_STOP(mm0_energy_1p(q), "MM0 sub-model 1: the hardness and interaction matrix is singular");
  arena_free(s);
}

}  // namespace
}  // namespace qv
