// r^-6 pair block against its closed form and central differences; the
// point-charge potential matrix against the general two-centre tensor of
// the same moments with the exponential parts switched off (exponent 100).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "models/qm/blocks/dispersion_potential_blocks.hpp"
#include "models/qm/blocks/radial_functions.hpp"
#include "models/qm/blocks/two_centre_tensors.hpp"
#include "runtime/arena.hpp"

namespace qv::dispersion_potential_test {
namespace {

// Tests two pair-block routines. qm_R6ij is held against its scalar form qm_f6ij and, for both
// derivative orders, against central differences; qm_V0ii is held against the general tensor from
// qm_Riijj, whose layout depends on the flag. The potential test calls arena() first, and its
// static flag keeps memm to one call per process.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

TEST(QmDispersionBlock, ValuesDerivativesAndEmptyShells) {
  const double xa[3] = {0.2, -0.3, 0.5}, xb[3] = {-1.6, 1.1, 2.0};
  // Two numbers per shell, a width and then a coefficient: A has s and p, B has s, p and d. The
  // negative width -0.5 marks A's p shell as absent from the pair block.
  const double pa[4] = {1.2, 2.0, -0.5, 3.0}, pb[6] = {0.9, 1.5, 1.1, 0.7, 0.8, 0.4};
  std::vector<double> T(4 * 9), G(3 * 36), H(6 * 36);
  // One block has 4 * 9 = 36 entries with A's function fastest; order 1 gives three such blocks
  // and order 2 six.
  qm_R6ij(T.data(), xa, xb, pa, pb, 1, 30.0, 2, -1, 0);
  qm_R6ij(G.data(), xa, xb, pa, pb, 1, 30.0, 2, -1, 1);
  qm_R6ij(H.data(), xa, xb, pa, pb, 1, 30.0, 2, -1, 2);
  double r = 0;
  for (int k = 0; k < 3; ++k) r += (xa[k] - xb[k]) * (xa[k] - xb[k]);
  r = std::sqrt(r);
  double f;
  // The two widths combine as 2ab / (a + b), here with 1.2 + 1.1 = 2.3 below the line, and the
  // coefficients multiply to -(2.0 * 0.7).
  qm_f6ij(&f, nullptr, nullptr, -1, 0, 2 * 1.2 * 1.1 / 2.3, -(2.0 * 0.7), r, 30.0);
  EXPECT_DOUBLE_EQ(T[0 + 4 * 1], f);  // s of A with the p shell of B
  for (int q = 0; q < 9; ++q)
    for (int p = 1; p < 4; ++p) EXPECT_EQ(T[p + 4 * q], 0.0);  // A's p shell has no width
  // Packed position of each pair of axes: xx 0, xy 1, yy 2, xz 3, yz 4, zz 5.
  const int pairs[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
  for (int c = 0; c < 3; ++c) {
    double ap[3] = {xa[0], xa[1], xa[2]}, am[3] = {xa[0], xa[1], xa[2]};
    ap[c] += 1e-4;
    am[c] -= 1e-4;
    std::vector<double> vp(36), vm(36), gp(108), gm(108);
    qm_R6ij(vp.data(), ap, xb, pa, pb, 1, 30.0, 2, -1, 0);
    qm_R6ij(vm.data(), am, xb, pa, pb, 1, 30.0, 2, -1, 0);
    qm_R6ij(gp.data(), ap, xb, pa, pb, 1, 30.0, 2, -1, 1);
    qm_R6ij(gm.data(), am, xb, pa, pb, 1, 30.0, 2, -1, 1);
    for (int k = 0; k < 36; ++k) {
      EXPECT_NEAR(G[36 * c + k], (vp[k] - vm[k]) / 2e-4, 1e-9);
      for (int e = 0; e < 3; ++e) EXPECT_NEAR(H[36 * pairs[c][e] + k], (gp[36 * e + k] - gm[36 * e + k]) / 2e-4, 1e-8);
    }
  }
  double v[4];
  // The coefficients are repeated per function, and the p functions get their 3.0 although the p
  // width is negative.
  qm_c6i(v, pa, 1);
  EXPECT_EQ(v[0], 2.0);
  EXPECT_EQ(v[1], 3.0);
  EXPECT_EQ(v[3], 3.0);
}

TEST(QmPotentialBlock, EqualsTheTwoCentreTensorOfAPointCharge) {
  arena();
  const double x1[3] = {1.4, -0.8, 2.1}, x2[3] = {-0.3, 0.2, 0.1};
  std::mt19937 g(6);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> q(40);
  for (auto& x : q) x = u(g);
  // 400 records of 48 bytes, zero except for the exponent in the first 8 bytes.
  std::vector<char> recs(48 * 400, 0);
  for (int k = 0; k < 400; ++k) {
    const double e = 100;
    std::memcpy(recs.data() + 48 * k, &e, 8);
  }
  const double one = 1;
  const struct {
    int L1, L2, flag;
  } cases[] = {{1, 1, 0}, {2, 2, 0}, {1, 2, 1}, {2, 1, 1}};
  for (const auto& c : cases) {
    const int N1 = (c.L1 + 1) * (c.L1 + 1), N2 = (c.L2 + 1) * (c.L2 + 1);
    // T has room for either layout: N1 * N2 entries when the flag is set, N2 * (N2 + 1) / 2 when
    // it is not.
    std::vector<double> V(N1 * N2), T(N1 * N2 * (N2 + 1));
    qm_V0ii(V.data(), x1, x2, q.data(), c.L1, c.L2, c.flag);
    // The tensor takes the two centres in the opposite order from qm_V0ii.
    qm_Riijj(T.data(), x2, x1, recs.data(), nullptr, nullptr, 0.0, nullptr, nullptr, q.data(), &one, c.L1, c.L2, 0, 0,
             c.flag, 0, 0, 1, 0);
    for (int b = 0; b < N2; ++b)
      for (int a = 0; a < (c.flag ? N1 : N2); ++a) {
        // With the flag set T is a full N1 by N2 rectangle; without it T is a packed lower
        // triangle, so (2, 1) and (1, 2) both read entry 4.
        const double t = c.flag ? T[a + N1 * b] : T[a >= b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a];
        EXPECT_NEAR(V[a + N1 * b], t, 1e-13) << c.L1 << c.L2 << c.flag << " " << a << "," << b;
      }
  }
  // flag 0, L = 1: the moments 0 and 2 (the k = 0 terms) are never read.
  std::vector<double> V(16), W(16), q2 = q;
  qm_V0ii(V.data(), x1, x2, q.data(), 1, 1, 0);
  q2[0] = q2[2] = 99;
  qm_V0ii(W.data(), x1, x2, q2.data(), 1, 1, 0);
  EXPECT_EQ(V, W);
}

}  // namespace
}  // namespace qv::dispersion_potential_test
