// The DDb1 line terms against exact polynomial fits along the line (the
// blocks are quadratic in t, E_bb without its angle term quartic, so
// symmetric differences of step 1/2 reproduce their derivatives up to
// rounding), and the start values in the two layouts against each other.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dm_fixture.hpp"
#include "models/dm/density_optimisation/dm_f2ddb1.hpp"
#include "models/dm/density_optimisation/dm_fbb1.hpp"
#include "models/dm/density_optimisation/dm_fd0b1.hpp"
#include "models/dm/density_optimisation/dm_fddb1.hpp"
#include "models/dm/electronic/dm_num.hpp"

namespace qv {
namespace {

constexpr double kThird = 1.0471975511965976;

// Atoms (4, 1, 4, 1, 4): every pair kind, the 11 pairs (2,0), (4,0), (4,2).
struct Mol {
  static constexpr int n = 5, n1 = 3, B = 32;
  int32_t o[n] = {1, 0, 1, 0, 1};
  double R[3 * n] = {0.1, -0.2, 0.3, 1.4, 0.5, -0.6, -0.7, 1.1, 0.9, 0.4, -1.3, -0.8, 2.1, 0.3, 1.2};
  // Ten pairs, three of them with four orbitals on both atoms: 7 + 3 * 2 = 13 bond values and 7 +
  // 3 * 3 = 16 weights. The blocks take 3 * 10 + 2 = 32 entries.
  int nt = dm_nt(n, n1, 0), nb = 13, nw = 16;
  std::vector<double> x, d, bd, wb, y;
  Mol() {
    for (int k = 0; k < nt; ++k) {
      x.push_back(0.4 + 0.5 * std::sin(1.3 * k + 0.2));
      // The direction is zero on the angles. Moving them would bring trigonometric functions of t
      // into the blocks, and the polynomial fits would no longer be exact.
      d.push_back(k < n1 ? 0.0 : std::cos(2.1 * k + 0.5));
    }
    for (int k = 0; k < nb; ++k) bd.push_back(0.5 + 0.3 * std::sin(2.7 * k));
    for (int k = 0; k < nw; ++k) wb.push_back(0.3 + 0.2 * std::cos(0.8 * k));
    for (int k = 0; k < B; ++k) y.push_back(0.2 * std::sin(1.7 * k + 0.3));
  }
  std::vector<double> at(double t) const {
    std::vector<double> v = x;
    for (int k = 0; k < nt; ++k) v[k] += t * d[k];
    return v;
  }
};

// f(0), f', f'', f''', f'''' from f at -1, -1/2, 0, 1/2, 1 (exact to degree 4).
void derivatives(double* out, const double* f) {
  const double h = 0.5;
  out[0] = f[2];
  // For f = t the samples -1, -1/2, 0, 1/2, 1 give (8 * 1 - 2) / 6 = 1.
  out[1] = (8 * (f[3] - f[1]) - (f[4] - f[0])) / (12 * h);
  out[2] = (-f[4] + 16 * f[3] - 30 * f[2] + 16 * f[1] - f[0]) / (12 * h * h);
  out[3] = (f[4] - 2 * f[3] + 2 * f[1] - f[0]) / (2 * h * h * h);
  // For f = t^4 the samples are 1, 1/16, 0, 1/16, 1, giving (2 - 0.5) / 0.0625 = 24, the exact
  // fourth derivative.
  out[4] = (f[4] - 4 * f[3] + 6 * f[2] - 4 * f[1] + f[0]) / (h * h * h * h);
}

TEST(DmDDb1LineTerms, BlocksAlongTheLine) {
  test::dm_arena();
  const Mol m;
  const double q[Mol::n] = {4, 1, 4, 1, 4};
  for (int flag : {0, 1}) {
    std::vector<double> D3(3 * Mol::B, 0.0);
    // The state and direction are passed from behind the angles, while the angles go in separately
    // through m.x.data(), since they stay fixed along the line.
    dm_f2DDb1(D3.data(), m.y.data(), m.x.data() + Mol::n1, m.d.data() + Mol::n1, m.x.data(), m.R, m.o, m.n, flag);
    std::vector<std::vector<double>> Dt;
    for (double t : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
      std::vector<double> D(Mol::B);
      const std::vector<double> xt = m.at(t);
      dm_fDDb1(D.data(), xt.data(), m.R, m.o, m.n);
      // With the flag set, the sampled blocks also go through dm_fD0b1 with the same y that
      // dm_f2DDb1 received, so both sides describe the same quantity.
      if (flag) dm_fD0b1(D.data(), m.y.data(), q, m.o, m.n, 3);
      Dt.push_back(D);
    }
    double worst = 0;
    for (int a = 0, off = 0; a < m.n; off += m.o[a] ? 10 : 1, ++a) {
      const int size = m.o[a] ? 10 : 1;
      for (int k = 0; k < size; ++k) {
        const double f[5] = {Dt[0][off + k], Dt[1][off + k], Dt[2][off + k], Dt[3][off + k], Dt[4][off + k]};
        double ref[5];
        derivatives(ref, f);
        for (int r = 0; r < 3; ++r) {
          // Each atom owns three consecutive runs: value, first and second derivative. Atom 1 has
          // off = 10 and size 1 and uses entries 30 to 32; atom 2 starts at 33, and its first
          // derivatives at 43.
          EXPECT_NEAR(D3[3 * off + r * size + k], ref[r], 1e-12) << flag << " atom " << a << " " << r << " " << k;
          worst = std::fmax(worst, std::fabs(ref[r]));
        }
      }
    }
    // Guards against a vacuous pass in which all references are close to zero.
    EXPECT_GT(worst, 0.1);
  }
}

TEST(DmDDb1LineTerms, BondTermAlongTheLine) {
  test::dm_arena();
  const Mol m;
  // dm_f4bb1 takes no angle weights, so the sampled energy must leave the angle term out too;
  // otherwise the value at t = 0 would be shifted.
  const std::vector<double> no_angles(Mol::n1, 0.0);
  double f[5], ref[5], F5[5] = {0, 0, 0, 0, 0};
  for (int k = 0; k < 5; ++k) {
    const std::vector<double> xt = m.at(-1.0 + 0.5 * k);
    f[k] = 0;
    dm_fbb1(&f[k], nullptr, xt.data(), m.bd.data(), m.R, no_angles.data(), m.wb.data(), m.o, m.n);
  }
  derivatives(ref, f);
  dm_f4bb1(F5, m.x.data() + Mol::n1, m.d.data() + Mol::n1, m.bd.data(), m.R, m.wb.data(), m.o, m.n);
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(F5[k], ref[k], 1e-11 * (1 + std::fabs(ref[k]))) << k;
  EXPECT_GT(std::fabs(ref[4]), 0.1);
  // Two one-orbital atoms, c = d = 1, b0 = 0, wb0 = 1: (1 + t)^4.
  const int32_t o2[2] = {0, 0};
  const double R2[6] = {0, 0, 0, 1, 0, 0}, one = 1, zero = 0;
  double G5[5] = {0, 0, 0, 0, 0};
  dm_f4bb1(G5, &one, &one, &zero, R2, &one, o2, 2);
  // These are derivatives at t = 0, not coefficients: 1, 4, 6, 4, 1 times 0!, 1!, 2!, 3!, 4!. The
  // small integers are exact in double, which permits EXPECT_EQ.
  const double binomial[5] = {1, 4, 12, 24, 24};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(G5[k], binomial[k]) << k;
}

// The per-pair-angle layout of a per-atom x: each pair takes its atoms' angles.
std::vector<double> per_pair(const Mol& m, const std::vector<double>& xa) {
  const int ang[Mol::n] = {0, -1, 1, -1, 2};
  std::vector<double> v;
  for (int i = 1, h = Mol::n1; i < m.n; ++i)
    for (int j = 0; j < i; ++j) {
      v.push_back(xa[h]);
      if (m.o[i] && m.o[j]) {
        // Pair (2,0) starts at h = 4 and becomes x[4], x[0], x[1], x[5], x[6], x[7]: the
        // amplitude, the angles of j and i, then the three w entries.
        v.insert(v.end(), {xa[ang[j]], xa[ang[i]], xa[h + 1], xa[h + 2], xa[h + 3]});
        h += 4;
      } else {
        if (m.o[i] || m.o[j]) v.push_back(xa[ang[m.o[i] ? i : j]]);
        h += 1;
      }
    }
  return v;
}

TEST(DmDDb1LineTerms, StartValues) {
  test::dm_arena();
  const Mol m;
  std::vector<double> D(Mol::B);
  dm_fDDb1(D.data(), m.x.data(), m.R, m.o, m.n);
  std::vector<double> xn = m.x;
  dm_t1DDb1(D.data(), xn.data(), m.x.data(), m.bd.data(), m.R, m.o, m.n);
  for (int k = 0; k < Mol::n1; ++k) EXPECT_EQ(xn[k], kThird);
  // Amplitudes sqrt(b0) (b0 at the pair's bond-value position).
  for (int i = 1, h = Mol::n1, l = 0; i < m.n; ++i)
    for (int j = 0; j < i; ++j) {
      // h and l advance differently: a pair of four-orbital atoms takes four variables but two
      // bond values. Pairs (1,0), (2,0), (2,1) sit at h = 3, 4, 8 and l = 0, 1, 3.
      EXPECT_NEAR(xn[h], std::sqrt(m.bd[l]), 1e-15) << i << " " << j;
      const bool eleven = m.o[i] && m.o[j];
      if (eleven) {
        double w2 = 0;
        for (int c = 1; c < 4; ++c) w2 += xn[h + c] * xn[h + c];
        EXPECT_TRUE(std::isfinite(w2));
        // The new entry must differ from the old state's, which shows that the routine really
        // wrote it and did not leave the copy in xn.
        EXPECT_NE(xn[h + 1], m.x[h + 1]);
      }
      h += eleven ? 4 : 1;
      l += eleven ? 2 : 1;
    }
  // The per-pair-angle form gives the same values in its own layout.
  const std::vector<double> xp = per_pair(m, m.x);
  std::vector<double> xpn = xp;
  dm_t1DDba1(D.data(), xpn.data(), xp.data(), m.bd.data(), m.R, m.o, m.n);
  std::vector<double> ref = xn;
  const std::vector<double> expect = per_pair(m, ref);
  // An assertion, not an expectation, because the loop below indexes both vectors by the length of
  // one.
  ASSERT_EQ(xpn.size(), expect.size());
  for (size_t k = 0; k < xpn.size(); ++k) EXPECT_NEAR(xpn[k], expect[k], 1e-15) << k;
  // One-orbital atoms only: amplitudes alone.
  const int32_t o3[3] = {0, 0, 0};
  // With no four-orbital atom there are no angles, so the three variables are the amplitudes
  // themselves and become the roots of 0.25, 0.49 and 0.81.
  const double R3[9] = {0, 0, 0, 1.4, 0, 0, 0.3, 1.2, 0}, b3[3] = {0.25, 0.49, 0.81}, x3[3] = {0.1, 0.2, 0.3};
  double D1[3], xn3[3] = {0.1, 0.2, 0.3};
  dm_fDDb1(D1, x3, R3, o3, 3);
  dm_t1DDb1(D1, xn3, x3, b3, R3, o3, 3);
  EXPECT_DOUBLE_EQ(xn3[0], 0.5);
  EXPECT_DOUBLE_EQ(xn3[1], 0.7);
  EXPECT_DOUBLE_EQ(xn3[2], 0.9);
}

}  // namespace
}  // namespace qv
