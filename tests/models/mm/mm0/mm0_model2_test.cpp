// MM0 sub-model 2 on a fixture that exercises every term (test values, not
// physical): the gradient and the dipole against central differences of the
// energy in the coordinates and the field, the Hessian, dipole derivatives
// and polarisability against central differences of the gradient and the
// dipole, vmm 0 and 2, the zero field, the bond sums, and the potential
// response matrix.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_bond_sums.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_request.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

const char* kModel2Block = R"($mm0data
# test values, not physical
model eq 2 nv 1 vmm 2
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

constexpr int kN2 = 5;
// A water and an OH group.
const double kX2[3 * kN2] = {0, -0.14, 0, 1.64, 1.14, 0, -1.64, 1.14, 0.1, 0.4, -2.2, 4.6, 1.3, -1.0, 5.6};
const int32_t kZ2[kN2] = {8, 1, 1, 8, 1};
const int32_t kB2[2 * kN2] = {1, 2, 0, -1, 0, -1, 4, -1, 3, -1};
const int32_t kO2[2 * kN2] = {1, 1, 1, 0, 1, 0, 1, 0, 1, 0};

double run2(const unsigned char* b, const double* x, const double* F, double* g = nullptr, double* mu = nullptr) {
  double E = 0;
  Mm0Request q;
  q.energy = &E;
  q.gradient = g;
  q.dipole = mu;
  q.field = F;
  q.xyz = x;
  q.z = kZ2;
  q.bonds = kB2;
  q.bond_orders = kO2;
  q.block = b;
  q.width = 2;
  q.n = kN2;
  mm0_energy_1p(q);
  return E;
}

void check_derivatives(const unsigned char* b) {
  constexpr int K = 3 * kN2;
  const double F[3] = {0.004, -0.01, 0.006};
  std::vector<double> g(K);
  double mu[3];
  run2(b, kX2, F, g.data(), mu);
  const double h = 1e-4;
  for (int x = 0; x < K; ++x) {
    std::vector<double> xp(kX2, kX2 + K), xm(kX2, kX2 + K);
    xp[x] += h;
    xm[x] -= h;
    EXPECT_NEAR(g[x], (run2(b, xp.data(), F) - run2(b, xm.data(), F)) / (2 * h), 1e-7) << x;
  }
  for (int k = 0; k < 3; ++k) {
    double Fp[3] = {F[0], F[1], F[2]}, Fm[3] = {F[0], F[1], F[2]};
    Fp[k] += h;
    Fm[k] -= h;
    EXPECT_NEAR(mu[k], (run2(b, kX2, Fp) - run2(b, kX2, Fm)) / (2 * h), 1e-7) << k;
  }
}

TEST(Mm0Model2, GradientAndDipoleMatchCentralDifferences) {
  unsigned char* b = mm0_read(kModel2Block);
  check_derivatives(b);
  arena_free(b);
  std::string t = kModel2Block;
  t.replace(t.find("vmm 2"), 5, "vmm 0");
  b = mm0_read(t);
  check_derivatives(b);
  arena_free(b);
}

TEST(Mm0Model2, PolarisabilityIsTheFieldDerivativeOfTheDipole) {
  for (const char* vmm : {"vmm 2", "vmm 0"}) {
    std::string t = kModel2Block;
    t.replace(t.find("vmm 2"), 5, vmm);
    unsigned char* b = mm0_read(t);
    const double F[3] = {0.004, -0.01, 0.006}, h = 1e-4;
    double E, mu[3], pol[6], g[3 * kN2];
    Mm0Request q;
    q.energy = &E;
    q.dipole = mu;
    q.gradient = g;
    q.polarisability = pol;
    q.field = F;
    q.xyz = kX2;
    q.z = kZ2;
    q.bonds = kB2;
    q.bond_orders = kO2;
    q.block = b;
    q.width = 2;
    q.n = kN2;
    mm0_energy_1p(q);
    for (int k = 0; k < 3; ++k) {
      double Fp[3] = {F[0], F[1], F[2]}, Fm[3] = {F[0], F[1], F[2]}, mp[3], mm[3];
      Fp[k] += h;
      Fm[k] -= h;
      run2(b, kX2, Fp, nullptr, mp);
      run2(b, kX2, Fm, nullptr, mm);
      for (int m = 0; m <= k; ++m)
        EXPECT_NEAR(pol[k * (k + 1) / 2 + m], (mp[m] - mm[m]) / (2 * h), 1e-7) << vmm << " " << k << m;
    }
    arena_free(b);
  }
}

TEST(Mm0Model2, HessianAndDipoleDerivativesMatchCentralDifferences) {
  for (const char* vmm : {"vmm 2", "vmm 0"}) {
    std::string t = kModel2Block;
    t.replace(t.find("vmm 2"), 5, vmm);
    unsigned char* b = mm0_read(t);
    constexpr int K = 3 * kN2;
    const double F[3] = {0.004, -0.01, 0.006}, h = 1e-4;
    double E, mu[3];
    std::vector<double> g(K), H(K * (K + 1) / 2), X(3 * K);
    Mm0Request q;
    q.energy = &E;
    q.dipole = mu;
    q.gradient = g.data();
    q.hessian = H.data();
    q.dipole_x = X.data();
    q.field = F;
    q.xyz = kX2;
    q.z = kZ2;
    q.bonds = kB2;
    q.bond_orders = kO2;
    q.block = b;
    q.width = 2;
    q.n = kN2;
    mm0_energy_1p(q);
    double worst = 0, worstx = 0;
    for (int xi = 0; xi < K; ++xi) {
      std::vector<double> xp(kX2, kX2 + K), xm(kX2, kX2 + K), gp(K), gm(K);
      double mp[3], mm[3];
      xp[xi] += h;
      xm[xi] -= h;
      run2(b, xp.data(), F, gp.data(), mp);
      run2(b, xm.data(), F, gm.data(), mm);
      for (int y = 0; y <= xi; ++y) {
        const double fd = (gp[y] - gm[y]) / (2 * h);
        worst = std::fmax(worst, std::fabs(H[xi * (xi + 1) / 2 + y] - fd));
        EXPECT_NEAR(H[xi * (xi + 1) / 2 + y], fd, 1e-6) << vmm << " " << xi << " " << y;
      }
      for (int k = 0; k < 3; ++k) {
        worstx = std::fmax(worstx, std::fabs(X[3 * xi + k] - (mp[k] - mm[k]) / (2 * h)));
        EXPECT_NEAR(X[3 * xi + k], (mp[k] - mm[k]) / (2 * h), 1e-6) << vmm << " " << xi << " " << k;
      }
    }
    EXPECT_GT(worst + worstx, 0.0);  // the differences are differences, not a copy
    arena_free(b);
  }
}

TEST(Mm0Model2, FieldBondSumsAndPotentialResponse) {
  unsigned char* b = mm0_read(kModel2Block);
  const double zero[3] = {0, 0, 0};
  EXPECT_EQ(run2(b, kX2, zero), run2(b, kX2, nullptr));
  // Bond sums of bn, each pair counted from its higher atom: with order 0
  // the plain rows (O 2 x 1.0, each H 1.0, the OH 1.0 each); order 1 has no
  // variant row here and is skipped.
  const int32_t t[kN2] = {0, 1, 1, 0, 1}, plain[2 * kN2] = {};
  double K[kN2];
  mm_coK(K, t, kB2, plain, b, 2, kN2);
  const double want[kN2] = {2, 1, 1, 1, 1};
  for (int a = 0; a < kN2; ++a) EXPECT_EQ(K[a], want[a]) << a;
  mm_coK(K, t, kB2, kO2, b, 2, kN2);
  for (int a = 0; a < kN2; ++a) EXPECT_EQ(K[a], 0.0) << a;
  // The potential response over two points: the first point's entry is the
  // response of a request with that point alone; the polarisation at the
  // points responds to their charges (entries not zero).
  double E, P2[3], V2[2], P1[1], V1[1];
  const double points[6] = {0.5, 0.3, 3.0, -2.0, 1.0, 6.5};
  Mm0Request q;
  q.energy = &E;
  q.potential_matrix = P2;
  q.potentials = V2;
  q.points = points;
  q.npts = 2;
  q.xyz = kX2;
  q.z = kZ2;
  q.bonds = kB2;
  q.bond_orders = kO2;
  q.block = b;
  q.width = 2;
  q.n = kN2;
  mm0_energy_1p(q);
  q.potential_matrix = P1;
  q.potentials = V1;
  q.npts = 1;
  mm0_energy_1p(q);
  EXPECT_NEAR(P2[0], P1[0], 1e-15);
  EXPECT_EQ(V2[0], V1[0]);
  EXPECT_NE(P2[1], 0.0);
  EXPECT_LT(P2[0], 0.0);  // a response lowers the energy
  arena_free(b);
}

}  // namespace
}  // namespace qv
