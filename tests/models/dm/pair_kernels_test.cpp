// Pair kernels and utilities of the DM classical terms against closed forms
// and central differences: the damped multipole blocks, the radial records,
// the switches, the charge-transfer Laplacian, the core penetration sum, the
// occupation guess and the per-atom multipole layout.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/model_hessian/solid_harmonic_multipoles.hpp"
#include "models/dm/dm_fixture.hpp"
#include "models/dm/drivers/dm_a0.hpp"
#include "models/dm/drivers/dm_charges.hpp"
#include "models/dm/drivers/dm_pair_kernels.hpp"
#include "models/dm/drivers/dm_sites.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "models/dm/electronic/dm_oij.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

class DmKernels : public ::testing::Test {
 protected:
  void SetUp() override { test::dm_arena(); }
};

constexpr double kA[3] = {0.31, -0.52, 1.17}, kB[3] = {-1.05, 0.84, -0.23};
constexpr int kI[6] = {0, 0, 1, 0, 1, 2}, kJ[6] = {0, 1, 1, 2, 2, 2};

// Largest difference between the derivative blocks of f (m values per
// block, derivatives with respect to the first point) and central
// differences of its value and gradient blocks.
template <class F>
double difference(F f, int m) {
  constexpr double h = 1e-4;
  std::vector<double> a(10 * m), p(10 * m), q(10 * m);
  f(a.data(), kA, 2);
  double scale = 1;  // relative to the largest entry
  for (double v : a) scale = std::fmax(scale, std::fabs(v));
  double worst = 0;
  for (int c = 0; c < 3; ++c) {
    double A[3] = {kA[0], kA[1], kA[2]};
    A[c] = kA[c] + h;
    f(p.data(), A, 1);
    A[c] = kA[c] - h;
    f(q.data(), A, 1);
    for (int k = 0; k < m; ++k) worst = std::fmax(worst, std::fabs((p[k] - q[k]) / (2 * h) - a[(1 + c) * m + k]) / scale);
    for (int s = 0; s < 6; ++s) {
      // Second derivative (kI[s], kJ[s]) from the gradient block kJ[s] along kI[s].
      if (kI[s] != c) continue;
      for (int k = 0; k < m; ++k)
        worst = std::fmax(worst, std::fabs((p[(1 + kJ[s]) * m + k] - q[(1 + kJ[s]) * m + k]) / (2 * h) -
                                           a[(4 + s) * m + k]) / scale);
    }
  }
  return worst;
}

TEST_F(DmKernels, DampedMultipoleBlocks) {
  for (int la = 0; la <= 3; ++la)
    for (int lb = 0; lb <= 2; ++lb) {
      const int m = (2 * la + 1) * (2 * lb + 1);
      // Type 0 is the bare kernel itself.
      std::vector<double> t(10 * m), v(10 * m);
      dm_fvll(t.data(), kA, kB, 0, la, lb, 0, 0, 2);
      const double d[3] = {kA[0] - kB[0], kA[1] - kB[1], kA[2] - kB[2]};
      dm_v0ll(v.data(), d, la, lb, 2);
      EXPECT_EQ(t, v);
      for (int type : {1, 3}) {
        auto f = [&](double* out, const double* A, int order) { dm_fvll(out, A, kB, type, la, lb, 1.3, 1.9, order); };
        EXPECT_LT(difference(f, m), 1e-7) << type << " " << la << " " << lb;
      }
    }
  // The type-3 profile g / h^(n+1) is 1 at h = p2 and largest there.
  for (double r : {1.5, 1.9, 2.3}) {
    const double d[3] = {0, 0, r};
    double g[1];
    dm_fpv(g, d, 3, 2, 0, 1.3, 1.9);
    const double profile = g[0] / (r * r * r);
    if (r == 1.9) {
      EXPECT_NEAR(profile, 1.0, 1e-15);
    } else {
      EXPECT_LT(profile, 1.0);
    }
  }
}

TEST_F(DmKernels, RadialRecordsAndClosedForms) {
  const double sa1[2] = {3.0, 2.6}, sa2[2] = {2.5, 3.4};
  const double ua1[7] = {0, 0, 0, 0, 2.0, 1.5, 2.1}, ua2[7] = {0, 0, 0, 0, 2.5, 1.7, 2.4};
  auto check = [&](auto f) { EXPECT_LT(difference(f, 1), 1e-7); };
  check([&](double* o, const double* A, int k) { dm_fv0(o, A, kB, 1, k, -0.5, 1.7); });
  check([&](double* o, const double* A, int k) { dm_fv0(o, A, kB, 0, k, -0.5, 1.7); });
  check([&](double* o, const double* A, int k) { dm_v0(o, A, kB, k); });
  check([&](double* o, const double* A, int k) { dm_Aij(o, A, kB, sa1, sa2, k); });
  check([&](double* o, const double* A, int k) { dm_uij(o, A, kB, ua1, ua2, k); });
  check([&](double* o, const double* A, int k) { dm_u0ij(o, A, kB, ua1, ua2, k); });
  const double ob[4] = {2.5, 3.5, 1.8, 2.2}, eb[6] = {-0.3, 0.7, 2.0, 1.5, 1.6, 2.4};
  auto two = [&](auto f) { EXPECT_LT(difference(f, 1), 1e-7); };
  two([&](double* o, const double* A, int k) {
    double r[20];
    dm_oij(r, A, kB, ob, 2, k);
    const int m = k <= 0 ? 1 : k == 1 ? 4 : 10;
    for (int i = 0; i < m; ++i) o[i] = r[m + i];  // the second function
  });
  two([&](double* o, const double* A, int k) { dm_eij(o, A, kB, eb, 1, k); });
  const double d[3] = {kA[0] - kB[0], kA[1] - kB[1], kA[2] - kB[2]};
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  double f[20];
  dm_fv0(f, kA, kB, 1, 0, -0.5, 1.7);
  EXPECT_NEAR(f[0], (1 - std::exp(-1.7 * r)) / r - 0.85 * std::exp(-1.7 * r), 1e-15);
  dm_fv0(f, kA, kB, 0, 0, -0.5, 1.7);
  EXPECT_NEAR(f[0], -std::exp(-1.7 * r) * (1 / r + 0.85), 1e-15);
  // Switches: 1/2 at the midpoint with gradient -c e d / (4 r); a constant
  // amplitude for a steepness <= 0; the Hessian trace 3h + g r^2.
  const double mid[6] = {-0.4, 0, 1.3, -2.0, r, 0};
  dm_eij(f, kA, kB, mid, 2, 2);
  EXPECT_NEAR(f[0], -0.2, 1e-15);
  for (int c = 0; c < 3; ++c) {
    const double want = 1.3 * -0.4 * -0.25 * d[c] / r;  // c e F'(0) d / r
    EXPECT_NEAR(f[1 + c], want, 1e-15) << c;
  }
  EXPECT_EQ(f[10], 0.0);
  for (int k = 11; k < 20; ++k) EXPECT_EQ(f[k], 0.0);
  const double sw[4] = {1.3, 0, r, 0};
  dm_oij(f, kA, kB, sw, 1, 2);
  const double hh = 1.3 * -0.25 / r, g = (1.3 * 1.3 * 0 - hh) / (r * r);
  EXPECT_NEAR(f[4] + f[6] + f[9], 3 * hh + g * r * r, 1e-14);
  double s1[10], s2[10];
  dm_oij(s1, kA, kB, ob, 1, 2);
  dm_oij(s2, kB, kA, ob, 1, 2);
  EXPECT_EQ(s1[0], s2[0]);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(s1[1 + c], -s2[1 + c], 1e-16);
  for (int c = 4; c < 10; ++c) EXPECT_NEAR(s1[c], s2[c], 1e-15);
}

TEST_F(DmKernels, ChargeTransferAndCorePenetration) {
  DmData* b = test::dm_fixture_block();
  ASSERT_NE(b, nullptr);
  const std::vector<double> R = {0.1, 0.2, -0.3, 1.9, 0.4, 0.1, -1.2, 1.5, 0.6, 0.7, -2.1, 0.9};
  const int32_t Z[4] = {8, 1, 6, 7};
  int32_t e[4];
  ASSERT_EQ(dm_num(e, nullptr, nullptr, Z, b, 4), 0);
  double A[10];
  dm_A0(A, R.data(), e, b, 4);
  for (int i = 0; i < 4; ++i) {
    double row = 0;
    for (int j = 0; j < 4; ++j) row += i >= j ? A[i * (i + 1) / 2 + j] : A[j * (j + 1) / 2 + i];
    EXPECT_NEAR(row, 0, 1e-15) << i;  // A (1, ..., 1) = 0
  }
  // At the mean sa radius the edge weight is 1/2.
  const double* sO = dm_sa(b, 3);
  const double* sH = dm_sa(b, 0);
  const double rr = (sO[1] + sH[1]) / 2;
  const double P[6] = {0, 0, 0, rr, 0, 0};
  double A2[3];
  dm_A0(A2, P, e, b, 2);
  EXPECT_NEAR(A2[1], 0.5, 1e-15);
  // The core penetration sum of Z_i Z_j e^(-cr)(1/r + c/2).
  double E = 0, ref = 0;
  dm_v0b(&E, R.data(), e, b, 4);
  for (int i = 1; i < 4; ++i)
    for (int j = 0; j < i; ++j) {
      const double yi = dm_ua(b, e[i])[4], yj = dm_ua(b, e[j])[4], c = 2 * yi * yj / (yi + yj);
      const double dx = R[3 * i] - R[3 * j], dy = R[3 * i + 1] - R[3 * j + 1], dz = R[3 * i + 2] - R[3 * j + 2];
      const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
      ref += b->n[e[i]].zcore * b->n[e[j]].zcore * std::exp(-c * r) * (1 / r + c / 2);
    }
  EXPECT_NEAR(E, ref, 1e-13);
  arena_free(b);
}

TEST_F(DmKernels, OccupationGuessAndLayouts) {
  // Two atoms z = 1, s = 2, (l, h) = (0, 1): energies (-1, 0) each, both -1 filled.
  const double lh[4] = {0, 1, 0, 1};
  const int32_t slots[4] = {2, 1, 2, 1};
  double dq[2];
  dm_qn(dq, lh, slots, 2, 0);
  EXPECT_EQ(dq[0], 0.0);
  EXPECT_EQ(dq[1], 0.0);
  dm_qn(dq, lh, slots, 2, 2);  // no electron left
  EXPECT_EQ(dq[0], -1.0);
  EXPECT_EQ(dq[1], -1.0);
  const double lh2[4] = {0.5, 1, 0, 1};  // the first atom binds more
  dm_qn(dq, lh2, slots, 2, -1);
  EXPECT_EQ(dq[0] + dq[1], 1.0);
  // Layouts: order l times (2l+1)!!; orders the source lacks are 0.
  const int32_t S[2] = {1, 2}, T[2] = {2, 1};
  const double q[2] = {0.5, -0.5};
  std::vector<double> mu(3 + 8);
  for (size_t k = 0; k < mu.size(); ++k) mu[k] = 0.1 * (k + 1);
  std::vector<double> out(9 + 4);
  dm_cm(out.data(), q, mu.data(), T, S, 2);
  EXPECT_EQ(out[0], 0.5);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[1 + k], 3 * mu[k], 1e-15);
  for (int k = 4; k < 9; ++k) EXPECT_EQ(out[k], 0.0);  // order 2 of atom 0: not in the source
  EXPECT_EQ(out[9], -0.5);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[10 + k], 3 * mu[3 + k], 1e-15);  // order 2 of atom 1 dropped
  // A unit z component of order 1 gives the dipole (0, 0, -sqrt 3).
  const int32_t L[1] = {1};
  double Dm[9];
  dm_um1(Dm, L, 1);
  EXPECT_EQ(Dm[0 * 3 + 0], 0.0);
  EXPECT_EQ(Dm[2 * 3 + 0], -std::sqrt(3.0));
  EXPECT_EQ(Dm[0 * 3 + 1], -std::sqrt(3.0));
  // The potential of charges alone.
  const double X[6] = {0, 0, 0, 2, 0, 0}, pts[3] = {0, 1, 0};
  const int32_t L0[2] = {0, 0};
  double Vp[1];
  dm_vrn(Vp, pts, X, q, nullptr, L0, 2, 1);
  EXPECT_NEAR(Vp[0], -(0.5 / 1 - 0.5 / std::sqrt(5.0)), 1e-15);
}

}  // namespace
}  // namespace qv
