// The DDb1 update maps: the pair sweep against the transforms of reduced
// blocks formed independently (the blocks of the variables with the pair
// taken out), the angle maps against the rotation condition they solve, the
// joint block and angle map, the sign fix and the refined start.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dm_fixture.hpp"
#include "models/dm/density_optimisation/dm_caddb1.hpp"
#include "models/dm/density_optimisation/dm_ddb11.hpp"
#include "models/dm/density_optimisation/dm_f2ddb1.hpp"
#include "models/dm/density_optimisation/dm_fddb1.hpp"
#include "models/dm/density_optimisation/dm_tdb11.hpp"
#include "models/dm/density_optimisation/dm_tddb1.hpp"
#include "models/dm/electronic/dm_mm4.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "models/dm/electronic/dm_qcdd11.hpp"

namespace qv {
namespace {

// Atoms (4, 1, 4, 1, 4): every pair kind, the 11 pairs (2,0), (4,0), (4,2).
struct Mol {
  // Atoms flagged 1 in o own ten block values and one angle; the others own one value and no
  // angle. Hence B = 10 + 1 + 10 + 1 + 10 = 32 and n1 = 3.
  static constexpr int n = 5, n1 = 3, B = 32;
  int32_t o[n] = {1, 0, 1, 0, 1};
  double R[3 * n] = {0.1, -0.2, 0.3, 2.4, 0.5, -0.6, -0.7, 2.1, 0.9, 0.4, -2.3, -0.8, 2.6, 0.3, 2.2};
  double q[n] = {4.1, 0.9, 3.8, 1.1, 4.0};
  int nt = dm_nt(n, n1, 0);
  std::vector<double> x, bd, wb, wa;
  Mol() {
    // The angles come first (0.9, 1.0, 1.1), then the pair section, whose values stay between 0.1
    // and 0.5. The sign test relies on these being positive.
    for (int k = 0; k < nt; ++k) x.push_back(k < n1 ? 0.9 + 0.1 * k : 0.3 + 0.2 * std::sin(1.3 * k + 0.2));
    // The ten pairs take one bd value each, or two where both atoms have four orbitals: 7 + 3 * 2
    // = 13. In wb such a pair takes three, which gives 7 + 3 * 3 = 16.
    for (int k = 0; k < 13; ++k) bd.push_back(0.6 + 0.2 * std::sin(2.7 * k));
    for (int k = 0; k < 16; ++k) wb.push_back(2.0 + 0.5 * std::cos(0.8 * k));
    // One weight per atom, then one per angle: entry n + j belongs to angle j.
    for (int k = 0; k < n + n1; ++k) wa.push_back(0.3 + 0.05 * k);
  }
};

TEST(DmDDb1UpdateMaps, PairSweepFitsTheReducedBlocks) {
  test::dm_arena();
  const Mol m;
  for (const double p : {0.0, 2.0}) {
    const double par[3] = {p, 0.75 * p, 1.5 * p};
    std::vector<double> D(Mol::B), y = m.x;
    dm_fDDb1(D.data(), m.x.data(), m.R, m.o, m.n);
    // The amplitudes are read from m.x while the results go to y, so each pair is expected to see
    // the old values of the others, as the reference below assumes.
    dm_tDDb1(D.data(), y.data() + Mol::n1, m.x.data(), m.bd.data(), m.R, m.wa.data(), m.wb.data(), par, m.o, m.n);
    std::vector<double> cs(2 * Mol::n1);
    for (int k = 0; k < Mol::n1; ++k) cs[2 * k] = std::cos(m.x[k]), cs[2 * k + 1] = std::sin(m.x[k]);
    // off is the running sum of the block lengths 10 and 1. The -1 in ang is never used as an
    // index, since cs is read only for atoms with o set.
    const int ang[Mol::n] = {0, -1, 1, -1, 2}, off[Mol::n] = {0, 10, 11, 21, 22};
    int pair = 0, nonzero = 0;
    // h, l and w are cursors into the values, bd and wb, and must advance together. Pair (1,0)
    // uses 3, 0, 0; pair (2,0) starts at 4, 1, 1 and leaves them at 8, 3, 4.
    for (int i = 1, h = Mol::n1, l = 0, w = 0; i < m.n; ++i)
      for (int j = 0; j < i; ++j, ++pair) {
        const bool eleven = m.o[i] && m.o[j];
        // The blocks without this pair.
        std::vector<double> x0 = m.x, D0(Mol::B);
        // A pair of two four-orbital atoms is taken out with its amplitude and its three vector
        // components.
        for (int c = 0; c < (eleven ? 4 : 1); ++c) x0[h + c] = 0;
        dm_fDDb1(D0.data(), x0.data(), m.R, m.o, m.n);
        double ref[4];
        if (eleven) {
          dm_tdb11(ref, &D0[off[j]], &D0[off[i]], &cs[2 * ang[j]], &cs[2 * ang[i]], m.R + 3 * j, m.bd[l], m.bd[l + 1],
                   m.wb[w], m.wb[w + 1], m.wb[w + 2], m.wa[j], m.wa[i], par[0], m.R + 3 * i, par[1], par[2]);
        } else if (m.o[i] || m.o[j]) {
          // dm_tdb01 takes the one-orbital atom first whatever the numbering: pair (1,0) gives a1
          // = 1 and a4 = 0.
          const int a1 = m.o[i] ? j : i, a4 = m.o[i] ? i : j;
          dm_tdb01(ref, D0[off[a1]], &D0[off[a4]], &cs[2 * ang[a4]], m.R + 3 * a1, m.R + 3 * a4, m.bd[l], m.wb[w],
                   m.wa[a1], m.wa[a4], par[0]);
        } else {
          dm_tdb00(ref, D0[off[j]], D0[off[i]], m.bd[l], m.wb[w], m.wa[j], m.wa[i], par[0]);
        }
        for (int c = 0; c < (eleven ? 4 : 1); ++c) EXPECT_NEAR(y[h + c], ref[c], 1e-14) << p << " pair " << pair;
        // Counts leading values clearly above zero, so that a sweep returning zeros throughout
        // cannot pass by agreeing with zero references.
        nonzero += y[h] > 0.1;
        h += eleven ? 4 : 1, l += eleven ? 2 : 1, w += eleven ? 3 : 1;
      }
    EXPECT_GE(nonzero, 8) << p;
    // The angles and the rest are untouched.
    for (int k = 0; k < Mol::n1; ++k) EXPECT_EQ(y[k], m.x[k]);
    // dm_tbDDb1 without a block part is the same sweep.
    std::vector<double> z = m.x;
    dm_tbDDb1(z.data(), m.bd.data(), m.q, m.R, m.wa.data(), m.wb.data(), par, m.o, m.n, 0);
    for (int k = 0; k < m.nt; ++k) EXPECT_EQ(z[k], y[k]) << k;
  }
}

// f(t) = A sin t - B cos t - (C/2) sin 2t of the rotation condition.
double condition(const double* M, const double* P, double w, double phi, double t) {
  double abc[3];
  dm_pa4(abc, M, P);
  // The weight pulls towards phi: with abc all zero, f(t) = w sin(t - phi), which vanishes at t =
  // phi.
  const double A = abc[0] + w * std::cos(phi), B = abc[1] + w * std::sin(phi), C = abc[2];
  return A * std::sin(t) - B * std::cos(t) - 0.5 * C * std::sin(2 * t);
}

TEST(DmDDb1UpdateMaps, AngleMaps) {
  test::dm_arena();
  const Mol m;
  const double* pairs = m.x.data() + Mol::n1;
  const double third = 1.0471975511965976;
  // S has two blocks per atom, one after the other, so atom a starts at 2 * off[a]. For a
  // four-orbital atom the second block follows ten values later.
  std::vector<double> S(2 * Mol::B, 0.0), Bk(Mol::B);
  dm_caDDb1(S.data(), pairs, m.R, m.o, m.n);
  for (int k = 0; k < Mol::B; ++k) Bk[k] = 0.4 + 0.1 * std::sin(0.9 * k);
  const int off[Mol::n] = {0, 10, 11, 21, 22};
  for (int flags : {0, 1}) {
    double h[3], h2[3];
    dm_taDDb1(h, Bk.data(), pairs, m.R, m.wa.data(), m.o, third, m.n, flags);
    dm_taDDb1(h2, Bk.data(), pairs, m.R, m.wa.data(), m.o, third, m.n, flags);
    for (int a = 0, j = 0; a < m.n; ++a) {
      if (!m.o[a]) continue;
      double M[10];
      for (int e = 0; e < 10; ++e) M[e] = S[2 * off[a] + e];
      if (flags) {
        double IB[10];
        for (int e = 0; e < 10; ++e) IB[e] = -Bk[off[a] + e];
        // In a packed lower triangle of a 4x4 matrix the diagonal sits at 0, 2, 5 and 9, so IB
        // becomes the identity minus the block.
        for (int e : {0, 2, 5, 9}) IB[e] += 1;
        double sq[10];
        dm_mm4ss0(sq, IB);
        for (int e = 0; e < 10; ++e) M[e] += sq[e];
      }
      // j counts the four-orbital atoms only. Atom 2 has j = 1 and w = wa[6] / wa[2] = 0.6 / 0.4 =
      // 1.5. The condition is written in the doubled angle, hence 2 * third and 2 * h[j].
      const double w = m.wa[m.n + j] / m.wa[a];
      EXPECT_NEAR(condition(M, &S[2 * off[a] + 10], w, 2 * third, 2 * h[j]), 0.0, 1e-12) << flags << " atom " << a;
      EXPECT_EQ(h[j], h2[j]);
      ++j;
    }
  }
  // One-orbital atoms only: no angle is written; the joint map still sets the
  // blocks (with no block weight, the charges).
  const int32_t o3[3] = {0, 0, 0};
  const double R3[9] = {0, 0, 0, 1.4, 0, 0, 0.3, 1.2, 0}, p3[3] = {0.5, 0.6, 0.7}, q3[3] = {0.9, 1.2, 1.0};
  const double wa3[3] = {0.4, 0.5, 0.6};
  // The 7 is a marker: it must survive both calls, as no atom here has an angle.
  double hh = 7, B3[3] = {0, 0, 0};
  dm_taDDb1(&hh, nullptr, p3, R3, wa3, o3, third, 3, 0);
  dm_tdDDb1(&hh, B3, p3, q3, R3, wa3, third, 0.0, o3, 3);
  EXPECT_EQ(hh, 7);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(B3[k], q3[k], 1e-15) << k;
  // With a block weight each value solves its cubic.
  const double u = 0.8;
  dm_tdDDb1(&hh, B3, p3, q3, R3, wa3, third, u, o3, 3);
  double S3[6] = {0, 0, 0, 0, 0, 0};
  dm_caDDb1(S3, p3, R3, o3, 3);
  for (int k = 0; k < 3; ++k) {
    // Multiplied by b, the cubic reads b d^3 + (b S + 1) d = q - 1. As b goes to zero this gives B
    // = q, the result of the call without block weight. For k = 1, b = 2 * 0.8 * 0.5 = 0.8.
    const double b = 2 * u * wa3[k], d = B3[k] - 1;
    EXPECT_NEAR(d * d * d + (S3[2 * k] + 1 / b) * d - (q3[k] - 1) / b, 0.0, 1e-12) << k;
  }
}

TEST(DmDDb1UpdateMaps, JointMapContinuesFromTheStoredAngles) {
  test::dm_arena();
  const Mol m;
  const double* pairs = m.x.data() + Mol::n1;
  const double third = 1.0471975511965976;
  std::vector<double> B1(Mol::B), B2(Mol::B);
  double h[3] = {third, third, third};
  dm_tdDDb1(h, B1.data(), pairs, m.q, m.R, m.wa.data(), third, 0.5, m.o, m.n);
  // h is both start and result. The second solve begins at the angles found by the first, again
  // with zeroed blocks, and must stay there to within the tolerance of an iteration.
  double h2[3] = {h[0], h[1], h[2]};
  dm_tdDDb1(h2, B2.data(), pairs, m.q, m.R, m.wa.data(), third, 0.5, m.o, m.n);
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(h2[j], h[j], 1e-8) << j;
  for (int k = 0; k < Mol::B; ++k) EXPECT_NEAR(B2[k], B1[k], 1e-8) << k;
  // The solve moved the angles from their start.
  for (int j = 0; j < 3; ++j) EXPECT_GT(std::fabs(h[j] - third), 1e-3) << j;
}

TEST(DmDDb1UpdateMaps, SignFixAndRefinedStart) {
  test::dm_arena();
  const Mol m;
  // Pair section: amplitudes at 0, 1, 5, 6, 7, 8, 9, 13, 14, 18; the pi
  // vectors of (2,0), (4,0), (4,2) after their amplitudes at 1, 9, 14.
  const std::vector<double> ref(m.x.begin() + Mol::n1, m.x.end());
  const int amp[10] = {0, 1, 5, 6, 7, 8, 9, 13, 14, 18}, eleven[3] = {1, 9, 14}, at[3][2] = {{0, 2}, {0, 4}, {2, 4}};
  std::vector<double> p = ref;
  for (double& v : p) v = -v;
  std::vector<double> q = p;
  // Without a reference only the amplitudes lose their sign; the vectors stay negated and are left
  // for the next call.
  dm_sDDb1(q.data(), nullptr, m.R, m.o, m.n);
  std::vector<bool> is_amp(p.size(), false);
  for (int k : amp) is_amp[k] = true;
  for (size_t k = 0; k < p.size(); ++k) EXPECT_EQ(q[k], is_amp[k] ? std::fabs(p[k]) : p[k]) << k;
  dm_sDDb1(q.data(), ref.data(), m.R, m.o, m.n);
  for (int c = 0; c < 3; ++c) {
    const int h = eleven[c];
    const double *Rj = m.R + 3 * at[c][0], *Ri = m.R + 3 * at[c][1], cs[2] = {1, 0};
    double Bq1[10], Bq2[10], Br1[10], Br2[10];
    dm_ddb11(Bq1, Bq2, &q[h], cs, cs, &q[h + 1], Rj, Ri);
    dm_ddb11(Br1, Br2, &ref[h], cs, cs, &ref[h + 1], Rj, Ri);
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(Bq1[k], Br1[k], 1e-14) << c << " " << k;
    double dot = 0;
    // The vectors went in as minus the reference, so the product would be negative had the second
    // call left them alone.
    for (int k = 1; k < 4; ++k) dot += q[h + k] * ref[h + k];
    EXPECT_GT(dot, 0) << c;
  }
  // The refined start is the one-pass update of the blocks of x.
  std::vector<double> x = m.x, xn = m.x, D(Mol::B);
  dm_fDDb1(D.data(), m.x.data(), m.R, m.o, m.n);
  // D must be formed from m.x first. This call writes the update to xn, while dm_t0DDb1 does both
  // steps in place on x.
  dm_t1DDb1(D.data(), xn.data(), m.x.data(), m.bd.data(), m.R, m.o, m.n);
  dm_t0DDb1(x.data(), m.bd.data(), m.R, m.o, m.n, 0);
  for (int k = 0; k < m.nt; ++k) EXPECT_EQ(x[k], xn[k]) << k;
}

}  // namespace
}  // namespace qv
