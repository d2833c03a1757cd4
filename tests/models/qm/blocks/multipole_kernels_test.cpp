// Per-atom kernels: the Fock block of a potential is the adjoint of the
// moments (sum F(V) D = moments(D) . V, both terms); the bond-frame
// interaction matrix against the model Hessian's solid-harmonic multipole
// blocks; -1/r^6 and its gradient; the charge-model pair value against
// central differences and its cut-off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "geometry/model_hessian/solid_harmonic_multipoles.hpp"
#include "models/qm/blocks/multipole_kernels.hpp"
#include "runtime/arena.hpp"

namespace qv::multipole_kernels_test {
namespace {

// Exercises the per-atom and per-pair kernels through relations between them: moments against the
// Fock block, the bond-frame matrix against mm_v0ll, and derivatives against central differences.
// Small hand-worked cases cover the s-only atom, the dispersion sum and the cut-off. The first two
// tests call arena() before the kernels, with memm run once per process.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

TEST(QmMultipoleKernels, FockBlockIsTheAdjointOfTheMoments) {
  arena();
  std::mt19937 g(8);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> list(60), V(20);
  for (auto& x : list) x = u(g);
  for (auto& x : V) x = u(g);
  for (int term = 0; term < 2; ++term) {
    // Term 0 pairs a shell set with itself, 9 by 9 and symmetric; term 1 pairs two sets, 9 by 4
    // with no symmetry.
    const int L0 = 2, Lc = term == 0 ? 2 : 1;
    const int R = (L0 + 1) * (L0 + 1), C = (Lc + 1) * (Lc + 1);
    std::vector<double> D(R * C), F(R * C, 0.0), m(20, 0.0);
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) D[r * C + c] = term == 0 ? (r >= c ? u(g) : D[c * C + r]) : u(g);
    // The second pass is needed because the first one reads entries above the diagonal before
    // their partners below it are drawn: entry (0, 1) is set while (1, 0) is still zero.
    if (term == 0)  // symmetric
      for (int r = 0; r < R; ++r)
        for (int c = r + 1; c < C; ++c) D[r * C + c] = D[c * C + r];
    qm_dLii(m.data(), D.data(), list.data(), Lc, L0, 3, term);
    qm_vLii(F.data(), V.data(), list.data(), Lc, L0, 3, term);
    double lhs = 0, rhs = 0;
    for (int k = 0; k < R * C; ++k) lhs += F[k] * D[k];
    for (int k = 0; k < 20; ++k) rhs += m[k] * V[k];
    // Both routines are linear and use the same list, so the two sums must agree for any D and V;
    // the check after it rules out agreement because everything is zero.
    EXPECT_NEAR(lhs, rhs, 1e-12) << term;
    EXPECT_NE(rhs, 0.0);
  }
  // An s-only atom: the monopole is the s population (C(0; 0, 0) = 1).
  const double one = 9.0, d = 1.7;
  double q[1] = {0};
  // The list entry is 9.0, yet the monopole stays at the population 1.7, so that entry does not
  // enter it.
  qm_dLii(q, &d, &one, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(q[0], 1.7);
  EXPECT_EQ(qm_Ldii(&one, 0, 0, 0), 0);
  const double l1[4] = {9, 0.0, 9, 0.3};  // L0 = 1, term 0: (0,0;0) (0,1;1) (1,1;0) (1,1;2)
  // The rank 1 entry is zero and the rank 2 entry is 0.3, so the highest rank in use is 2; a
  // degree of -1 gives -1.
  EXPECT_EQ(qm_Ldii(l1, 1, 1, 0), 2);
  EXPECT_EQ(qm_Ldii(l1, 1, -1, 0), -1);
}

TEST(QmMultipoleKernels, BondFrameMatrixEqualsTheMultipoleBlocks) {
  arena();
  const double xi[3] = {0.4, -0.3, 1.2}, xj[3] = {-0.9, 0.8, -0.5};
  const int La = 2, Lb = 3, rows = 16;
  std::vector<double> U(16 * 9);
  qm_Uij_cl(U.data(), xi, xj, La, Lb);
  // The vector runs from the second atom to the first; reversing it would flip the sign of blocks
  // with odd i + h.
  const double R[3] = {xi[0] - xj[0], xi[1] - xj[1], xi[2] - xj[2]};
  for (int i = 0; i <= La; ++i)
    for (int h = 0; h <= Lb; ++h) {
      std::vector<double> B((2 * i + 1) * (2 * h + 1));
      mm_v0ll(B.data(), R, i, h, 0);
      for (int p = 0; p < 2 * h + 1; ++p)
        for (int q = 0; q < 2 * i + 1; ++q)
          EXPECT_NEAR(U[(h * h + p) + rows * (i * i + q)], B[q + (2 * i + 1) * p], 1e-13) << i << h << p << q;
    }
}

TEST(QmMultipoleKernels, DispersionAndChargeModel) {
  const double a[3] = {1, 0, 0}, o[3] = {0, 0, 0};
  double u, g[3];
  // At distance 1 the value is -1, and the derivative of -x^-6 at x = 1 is 6.
  qm_u6ij(&u, a, o);
  qm_u6xij(g, a, o);
  EXPECT_EQ(u, -1.0);
  EXPECT_EQ(g[0], 6.0);
  EXPECT_EQ(g[1], 0.0);
  const double ag6[4] = {1, 0.5, 1, 0.25};
  double blk[16] = {};
  for (int k = 0; k < 4; ++k) blk[5 * k] = 1 + k;
  double c6 = 0.1;
  // The sum is added to c6 from the diagonal populations, 1 for s and 2 + 3 + 4 for p: 0.1 + 0.5 +
  // 2.25 = 2.85.
  qm_d6ii(&c6, blk, ag6, 1);
  EXPECT_DOUBLE_EQ(c6, 0.1 + 1 * 0.5 + (2 + 3 + 4) * 0.25);
  // The record holds five doubles in bytes 0 to 39 and an integer at byte 44; the bytes between
  // stay zero.
  alignas(8) char p[48] = {};
  const double d[5] = {1.1, 0.8, 0, 0, 0.3};
  std::memcpy(p, d, sizeof d);
  const int stars = 1;
  std::memcpy(p + 44, &stars, 4);
  const double Ai[2] = {0.9, 1.2}, Aj[2] = {1.3, 0.7};
  const double xi[3] = {0.2, 0.1, -0.4}, xj[3] = {1.1, -0.7, 0.6};
  double v, g1[3], h[6];
  qm_Aij(&v, xi, xj, p, Ai, Aj, 9.0, 0);
  qm_Aij(g1, xi, xj, p, Ai, Aj, 9.0, 1);
  qm_Aij(h, xi, xj, p, Ai, Aj, 9.0, 2);
  for (int c = 0; c < 3; ++c) {
    double xp[3] = {xi[0], xi[1], xi[2]}, xm[3] = {xi[0], xi[1], xi[2]};
    xp[c] += 1e-4;
    xm[c] -= 1e-4;
    double vp, vm, gp[3], gm[3];
    qm_Aij(&vp, xp, xj, p, Ai, Aj, 9.0, 0);
    qm_Aij(&vm, xm, xj, p, Ai, Aj, 9.0, 0);
    qm_Aij(gp, xp, xj, p, Ai, Aj, 9.0, 1);
    qm_Aij(gm, xm, xj, p, Ai, Aj, 9.0, 1);
    EXPECT_NEAR(g1[c], (vp - vm) / 2e-4, 1e-9);
    for (int e = 0; e < 3; ++e)
      EXPECT_NEAR(h[c >= e ? c * (c + 1) / 2 + e : e * (e + 1) / 2 + c], (gp[e] - gm[e]) / 2e-4, 1e-8);
  }
  double z;
  // The atoms are about 1.57 apart, inside the range used above but outside this one.
  qm_Aij(&z, xi, xj, p, Ai, Aj, 1.0, 0);  // beyond the cut-off the switch vanishes
  EXPECT_EQ(z, 0.0);
  qm_Udij(&z, xi, xj, p, Ai, Aj, 9.0);
  EXPECT_EQ(z, v);
}

}  // namespace
}  // namespace qv::multipole_kernels_test
