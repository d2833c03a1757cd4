// a0 block density against the a1 density at unit rotations, its trace
// targets and scaled pair blocks against their closed forms, and every change
// and gradient against central differences (the element kernels' y and z
// terms included).
#include "models/qm/density_models/a0_block_density.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using dmt::Mat;

// Guarded so that the tests calling it share a single memm request, in whatever order they run.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

// Block b holds functions kOffsets[b] to kOffsets[b + 1] - 1, so there is one entry more than
// blocks and the last must equal kN.
const std::vector<int32_t> kOffsets = {0, 4, 5, 6, 9};  // blocks 4, 1, 1, 3
constexpr int kL = 4, kN = 9, kP = kN * (kN + 1) / 2;
// One trace target per block, so the length has to follow kL.
const std::vector<double> kTargets = {2.1, 0.4, 0.5, 1.3};

// Copies one triangle over the other instead of averaging, which makes the two halves exactly
// equal.
Mat symmetric(std::mt19937& g, int n) {
  Mat A = dmt::random_matrix(g, n, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < j; ++i) A[j * n + i] = A[i * n + j];
  return A;
}

// Identity matrices stored in full, one after another without gaps: 16 + 1 + 1 + 9 = 27 numbers
// for these blocks.
Mat unit_rotations() {
  Mat R;
  for (int b = 0; b < kL; ++b) {
    const int n = kOffsets[b + 1] - kOffsets[b];
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) R.push_back(i == j ? 1.0 : 0.0);
  }
  return R;
}

// Diagonal entry i of the packed triangle sits at i(i + 1)/2 + i, so the last one, i = 8, is entry
// 44 of 45.
double trace_packed(const Mat& D) {
  double t = 0;
  for (int i = 0; i < kN; ++i) t += D[i * (i + 1) / 2 + i];
  return t;
}

// Returns a shifted copy and leaves e alone. The loop runs over the length of e, so de needs at
// least as many entries.
Mat moved(const Mat& e, const Mat& de, double h) {
  Mat x = e;
  for (size_t p = 0; p < x.size(); ++p) x[p] += h * de[p];
  return x;
}

TEST(QmA0Density, IsTheA1DensityAtUnitRotations) {
  arena();
  std::mt19937 g(1);
  // Drawing e from 0.4 to 2.0 keeps the sums e_p + e_q in the denominators well away from zero.
  const Mat F = dmt::random_symmetric_packed(g, kN), e = dmt::random_matrix(g, kN, 1, 0.4, 2.0), R = unit_rotations();
  Mat D0(kP), D1(kP);
  qm_t_Da0N(D0.data(), F.data(), kTargets.data(), e.data(), kOffsets.data(), kL);
  qm_t_Da1N(D1.data(), F.data(), kTargets.data(), R.data(), e.data(), kOffsets.data(), kL);
  EXPECT_LT(dmt::max_diff(D0, D1), 1e-14);
  const Mat Fb = symmetric(g, 3);
  Mat B0(9), B1(9);
  qm_t_Da0ii(B0.data(), Fb.data(), e.data(), 3, 1.3);
  const Mat I3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  qm_t_Da1ii(B1.data(), Fb.data(), I3.data(), e.data(), 3, 1, 1.3, 1);
  EXPECT_LT(dmt::max_diff(B0, B1), 1e-14);
}

TEST(QmA0Density, OneMultiplierTraceAndScaledPairs) {
  arena();
  std::mt19937 g(2);
  const Mat F = dmt::random_symmetric_packed(g, kN), e = dmt::random_matrix(g, kN, 1, 0.4, 2.0);
  Mat s = dmt::random_matrix(g, kL * (kL + 1) / 2, 1, 0.5, 1.5),
      w = dmt::random_matrix(g, kL * (kL + 1) / 2, 1, 0.1, 0.3);
  // Pairs of blocks are packed like matrix entries, so (3, 1) is entry 6 + 1 = 7 of 10.
  s[3 * 4 / 2 + 1] = 0;  // pair (3, 1)
  for (int half : {1, 0, -1}) {
    // Starting from 7.0 makes an entry that the call fails to write stand out.
    Mat D(kP, 7.0);
    qm_t_Da0QN(D.data(), F.data(), e.data(), s.data(), w.data(), kOffsets.data(), kL, 4.2, half);
    EXPECT_NEAR(trace_packed(D), half ? 4.2 : 0.0, 1e-13) << half;
    // Pair (block 3 function 6, block 0 function 2): -s F / ((e_p + e_q) s^2 + w).
    const int pair = 3 * 4 / 2 + 0;
    // Function 6 is the first of block 3 and function 2 lies in block 0, so their packed entry is
    // 21 + 2 = 23 while s and w are taken at block pair 6.
    const double sp = s[pair], wp = w[pair], f = F[6 * 7 / 2 + 2];
    // A half-flag of -1 replaces the factor s by w + s^2; the denominator is the same for all
    // three flags.
    const double want = (half >= 0 ? -sp : -(wp + sp * sp)) * f / ((e[2] + e[6]) * sp * sp + wp);
    EXPECT_NEAR(D[6 * 7 / 2 + 2], want, 1e-14) << half;
    // Function 4 is block 1, the pair with s = 0. The closed form for -1 would give -w F / w = -F
    // here, so a zero pair value is a case of its own and must yield exactly 0.
    EXPECT_EQ(D[6 * 7 / 2 + 4], 0.0) << "zero pair value, half-flag " << half;
  }
}

TEST(QmA0Density, ChangesAgainstCentralDifferences) {
  arena();
  std::mt19937 g(3);
  const Mat F = dmt::random_symmetric_packed(g, kN), e = dmt::random_matrix(g, kN, 1, 0.4, 2.0);
  const Mat de = dmt::random_matrix(g, kN, 1);
  const Mat s = dmt::random_matrix(g, kL * (kL + 1) / 2, 1, 0.5, 1.5),
            w = dmt::random_matrix(g, kL * (kL + 1) / 2, 1, 0.1, 0.3);
  const double h = 1e-5;
  for (bool pairs : {false, true}) {
    // A null s runs the routines without pair values; the second pass supplies them.
    const double* sp = pairs ? s.data() : nullptr;
    Mat dD(kP, 0.0), Dp(kP), Dm(kP);
    qm_t_Xa0QN(dD.data(), F.data(), e.data(), de.data(), sp, w.data(), kOffsets.data(), kL, 4.2);
    // Both displaced densities are built for the same trace 4.2, so their difference includes the
    // shift of the multiplier that dD has to account for.
    qm_t_Da0QN(Dp.data(), F.data(), moved(e, de, h).data(), sp, w.data(), kOffsets.data(), kL, 4.2, 1);
    qm_t_Da0QN(Dm.data(), F.data(), moved(e, de, -h).data(), sp, w.data(), kOffsets.data(), kL, 4.2, 1);
    double worst = 0;
    for (int p = 0; p < kP; ++p) worst = std::fmax(worst, std::fabs(dD[p] - (Dp[p] - Dm[p]) / (2 * h)));
    EXPECT_LT(worst, 1e-8) << pairs;
  }
  // Diagonal block: change at fixed trace, and the gradient of <H, D_bb>.
  const int n = 4;
  const Mat Fb = symmetric(g, n), H = symmetric(g, n);
  Mat D(16), dD(16), Dp(16), Dm(16);
  qm_t_Xa0ii(D.data(), dD.data(), Fb.data(), e.data(), de.data(), n, 2.1);
  qm_t_Da0ii(Dp.data(), Fb.data(), moved(e, de, h).data(), n, 2.1);
  qm_t_Da0ii(Dm.data(), Fb.data(), moved(e, de, -h).data(), n, 2.1);
  double worst = 0, tr = 0;
  for (int p = 0; p < 16; ++p) worst = std::fmax(worst, std::fabs(dD[p] - (Dp[p] - Dm[p]) / (2 * h)));
  // In full 4 by 4 storage the diagonal is every fifth entry. With the trace held at 2.1, the
  // change must sum to zero there.
  for (int i = 0; i < n; ++i) tr += dD[i * 5];
  EXPECT_LT(worst, 1e-8);
  EXPECT_NEAR(tr, 0.0, 1e-14);
  // The gradient call overwrites its H and F arguments, so it gets copies; the differences below
  // still need the originals.
  Mat G(n, 0.0), Hc = H, Fc = Fb;
  qm_t_Ga0ii(G.data(), Hc.data(), Fc.data(), e.data(), n, 2.1);
  for (int k = 0; k < n; ++k) {
    // kN entries rather than n, because moved() walks the whole of e.
    Mat ek(kN, 0.0);
    ek[k] = 1;
    qm_t_Da0ii(Dp.data(), Fb.data(), moved(e, ek, h).data(), n, 2.1);
    qm_t_Da0ii(Dm.data(), Fb.data(), moved(e, ek, -h).data(), n, 2.1);
    double fd = 0;
    for (int p = 0; p < 16; ++p) fd += H[p] * (Dp[p] - Dm[p]) / (2 * h);
    EXPECT_NEAR(G[k], fd, 1e-8) << k;
  }
  // What the gradient leaves in its arguments: F + mu I and H projected off X(I).
  qm_t_Da0ii(D.data(), Fb.data(), e.data(), n, 2.1);
  double sHW = 0, sW = 0;
  for (int i = 0; i < n; ++i) {
    // Raising mu moves the diagonal of D by -1/(2 e_i). At fixed trace H must have no part left
    // along that direction, so this sum has to vanish.
    sHW += Hc[i * 5] * -0.5 / e[i];
    sW -= 0.5 / e[i];
  }
  EXPECT_NEAR(sHW, 0.0, 1e-13);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (i != j) {
        EXPECT_EQ(Fc[j * n + i], Fb[j * n + i]);
      }
      // D = -(F + mu I) / (e_i + e_j) + 1/2 I.
      EXPECT_NEAR(D[j * n + i], -Fc[j * n + i] / (e[i] + e[j]) + (i == j ? 0.5 : 0.0), 1e-13);
    }
}

// y is the change of g along de; d2K the second change; c = 0 takes c0 alone.
TEST(QmA0Density, ElementKernelsAgainstDifferences) {
  std::mt19937 g(4);
  const int na = 3, nb = 2, m = 6;
  const Mat M = dmt::random_matrix(g, na, nb), H = dmt::random_matrix(g, na, nb);
  const Mat ea = dmt::random_matrix(g, na, 1, 0.4, 2), eb = dmt::random_matrix(g, nb, 1, 0.4, 2);
  const Mat d1a = dmt::random_matrix(g, na, 1), d1b = dmt::random_matrix(g, nb, 1);
  const Mat d2a = dmt::random_matrix(g, na, 1), d2b = dmt::random_matrix(g, nb, 1);
  // The step is larger than in the tests above because the mixed difference divides by 4 h^2 =
  // 4e-8, which magnifies rounding error.
  const double c = 0.7, c0 = 0.2, h = 1e-4;
  Mat Ya(na, 0.0), Yb(nb, 0.0);
  qm_t_y0aaij(H.data(), M.data(), Ya.data(), Yb.data(), ea.data(), eb.data(), d1a.data(), d1b.data(), na, nb, c, c0);
  // One array holds both gradients, the na entries for ea first and those for eb from offset na.
  Mat Gp[2] = {Mat(na + nb, 0.0), Mat(na + nb, 0.0)};
  for (int k = 0; k < 2; ++k) {
    const double t = k ? -h : h;
    qm_t_g0aaij(H.data(), M.data(), Gp[k].data(), Gp[k].data() + na, moved(ea, d1a, t).data(), moved(eb, d1b, t).data(),
                na, nb, c, c0);
  }
  for (int i = 0; i < na; ++i) EXPECT_NEAR(Ya[i], (Gp[0][i] - Gp[1][i]) / (2 * h), 1e-8);
  for (int j = 0; j < nb; ++j) EXPECT_NEAR(Yb[j], (Gp[0][na + j] - Gp[1][na + j]) / (2 * h), 1e-8);
  Mat K(m), dK1(m), dK2(m), d2K(m), Kpp(m), Kpm(m), Kmp(m), Kmm(m);
  qm_t_z0aaij(K.data(), dK1.data(), dK2.data(), d2K.data(), M.data(), ea.data(), eb.data(), d1a.data(), d1b.data(),
              d2a.data(), d2b.data(), na, nb, c, c0);
  // Evaluates K with ea and eb moved together, by s1 along the first direction and s2 along the
  // second.
  auto Kat = [&](Mat& out, double s1, double s2) {
    qm_t_d0aaij(out.data(), M.data(), moved(moved(ea, d1a, s1), d2a, s2).data(),
                moved(moved(eb, d1b, s1), d2b, s2).data(), na, nb, c, c0);
  };
  Kat(Kpp, h, h);
  Kat(Kpm, h, -h);
  Kat(Kmp, -h, h);
  Kat(Kmm, -h, -h);
  Mat K1p(m), K1m(m);
  Kat(K1p, h, 0);
  Kat(K1m, -h, 0);
  for (int p = 0; p < m; ++p) {
    // The four corners cancel the value and the pure second changes, leaving the mixed change
    // along both directions.
    EXPECT_NEAR(d2K[p], (Kpp[p] - Kpm[p] - Kmp[p] + Kmm[p]) / (4 * h * h), 1e-6);
    EXPECT_NEAR(dK1[p], (K1p[p] - K1m[p]) / (2 * h), 1e-8);
  }
  // With c = 0 the values of ea and eb drop out, leaving M / 0.2, five times M.
  qm_t_d0aaij(K.data(), M.data(), ea.data(), eb.data(), na, nb, 0.0, c0);
  for (int p = 0; p < m; ++p) EXPECT_DOUBLE_EQ(K[p], M[p] / c0);
}

}  // namespace
}  // namespace qv
