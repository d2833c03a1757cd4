// The two-centre block: the s-p block against u f(0) written out, its
// first and second derivatives against central differences in every mode
// (with per-shell mixing factors), the transposed store, the mirror of the
// symmetric one-centre mode and the cut-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "models/qm/blocks/radial_functions.hpp"
#include "models/qm/blocks/two_centre_block.hpp"
#include "runtime/arena.hpp"

namespace qv::two_centre_block_test {
namespace {

// The flag makes the repeated calls from the four tests harmless: memm runs on the first one only.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{8} << 20, 0);
  made = true;
}

// Pair records with distinct values, mixing rule stars.
std::vector<char> records(int n, int stars) {
  // Five doubles from 0, the form at 40 and the mixing rule at 44 make up 48 bytes. The form
  // alternates with k, so neighbouring records differ in form as well as in their coefficients.
  std::vector<char> p(48 * n, 0);
  for (int k = 0; k < n; ++k) {
    const double v[5] = {0.6 + 0.1 * k, 0.3 - 0.05 * k, 0.1 + 0.02 * k, -0.03 * k, 0.0};
    std::memcpy(p.data() + 48 * k, v, sizeof v);
    const int form = k % 2;
    std::memcpy(p.data() + 48 * k + 40, &form, 4);
    std::memcpy(p.data() + 48 * k + 44, &stars, 4);
  }
  return p;
}

TEST(QmTwoCentre, SAndPAlongTheAxes) {
  arena();
  const std::vector<char> p = records(2, 0);
  const double ri[3] = {0.2, -0.1, 0.4};
  double f0, f1;  // the (s, s) record and the (s, p) record
  qm_fbij(&f0, nullptr, nullptr, p.data(), 1.0, 1.0, 1.5, 20.0);
  qm_fbij(&f1, nullptr, nullptr, p.data() + 48, 1.0, 1.0, 1.5, 20.0);
  // The unit vector points from rj to ri and the p functions are stored in the order z, x, y.
  // Moving rj up by 1.5 along z gives (0, 0, -1) and so -f1 in B[1]; moving it down along x gives
  // (1, 0, 0) and +f1 in B[2].
  for (int axis = 0; axis < 2; ++axis) {
    double rj[3] = {ri[0], ri[1], ri[2]};
    if (axis == 0)
      rj[2] += 1.5;  // rj = ri + (0, 0, d): (-f, 0, 0)
    else
      rj[0] -= 1.5;  // rj = ri - (d, 0, 0): (0, f, 0)
    double B[4];
    qm_Hij(B, ri, rj, p.data(), nullptr, nullptr, 20.0, nullptr, 0, 1, 1, 1, 0);
    EXPECT_NEAR(B[0], f0, 1e-14);
    EXPECT_NEAR(B[1], axis == 0 ? -f1 : 0.0, 1e-14);
    EXPECT_NEAR(B[2], axis == 0 ? 0.0 : f1, 1e-14);
    EXPECT_NEAR(B[3], 0.0, 1e-14);
  }
}

// The s-d block of a general direction is f times the degree-2 harmonics of
// u (Racah normalisation, axial component 1 on the axis), order 0, 1, -1, 2, -2.
TEST(QmTwoCentre, SAndDFollowTheHarmonicsOfTheAxis) {
  arena();
  const double ri[3] = {0.3, -0.4, 0.5}, rj[3] = {-0.9, 0.6, 1.4};
  double R[3], r = 0;
  for (int k = 0; k < 3; ++k) {
    // The sign is ri minus rj, as in the block. The even s-d harmonics would not notice a
    // reversal, but the s-p block would change sign.
    R[k] = ri[k] - rj[k];
    r += R[k] * R[k];
  }
  r = std::sqrt(r);
  const double x = R[0] / r, y = R[1] / r, z = R[2] / r, s3 = std::sqrt(3.0);
  // The squares of these five sum to 1 for any unit vector, so the radial value f alone sets the
  // size of the block.
  const double Y[5] = {(3 * z * z - 1) / 2, s3 * x * z, s3 * y * z, s3 / 2 * (x * x - y * y), s3 * x * y};
  double f;  // one record per degree pair (0, 0), (0, 1), (0, 2)
  const std::vector<char> q = records(3, 0);
  qm_fbij(&f, nullptr, nullptr, q.data() + 48 * 2, 1.0, 1.0, r, 20.0);
  double B[9];
  qm_Hij(B, ri, rj, q.data(), nullptr, nullptr, 20.0, nullptr, 0, 2, 1, 1, 0);  // (0,0), (0,1), (0,2)
  // Columns 0 and 1 to 3 hold s and p, so d starts at 4; with a single s row the column number is
  // the offset.
  for (int m = 0; m < 5; ++m) EXPECT_NEAR(B[4 + m], f * Y[m], 1e-14) << m;
}

struct Case {
  int LA, LB, mode, stars;
};

TEST(QmTwoCentre, DerivativesAgainstDifferences) {
  arena();
  // The mode 0 case is square, while modes 1 and -1 also run with unequal sides. The mixing rules
  // 0, 1 and 2 each occur at least once.
  const Case cases[] = {{1, 2, 1, 0}, {2, 1, 1, 1}, {2, 2, 0, 1}, {1, 2, -1, 2}, {3, 3, 1, 0}};
  const double ri[3] = {0.3, -0.4, 0.5}, rj[3] = {-0.9, 0.6, 1.4};
  const double si[8] = {0.9, 1.1, 0.8, 0.7, 1.2, 0.9, 1.0, 1.3}, sj[8] = {1.1, 0.6, 0.7, 1.2, 0.8, 1.0, 1.4, 0.9};
  const double extra[2] = {0.95, 0.85};
  for (const Case& c : cases) {
    const std::vector<char> p = records(40, c.stars);
    const int n = (c.LA + 1) * (c.LA + 1) * (c.LB + 1) * (c.LB + 1);
    // Only mode 1 gets a second per-shell list; the cases in modes 0 and -1 pass null for it.
    const double* sjj = c.mode > 0 ? sj : nullptr;
    std::vector<double> g(3 * n), h(6 * n);
    qm_Hij(g.data(), ri, rj, p.data(), si, sjj, 30.0, extra, c.LA, c.LB, c.mode, 1, 1);
    qm_Hij(h.data(), ri, rj, p.data(), si, sjj, 30.0, extra, c.LA, c.LB, c.mode, 1, 2);
    // Packed lower triangle in the order xx, xy, yy, xz, yz, zz; x with z is element 3 from either
    // side. The mirrored entries make each mixed element be checked twice, once per displaced
    // coordinate.
    const int pairs[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
    for (int k = 0; k < 3; ++k) {
      double xp[3] = {ri[0], ri[1], ri[2]}, xm[3] = {ri[0], ri[1], ri[2]};
      xp[k] += 1e-4;
      xm[k] -= 1e-4;
      std::vector<double> vp(n), vm(n), gp(3 * n), gm(3 * n);
      // Only ri is displaced, so the gradient has 3 components here, not the 6 of a kernel that
      // differentiates by two atoms.
      qm_Hij(vp.data(), xp, rj, p.data(), si, sjj, 30.0, extra, c.LA, c.LB, c.mode, 1, 0);
      qm_Hij(vm.data(), xm, rj, p.data(), si, sjj, 30.0, extra, c.LA, c.LB, c.mode, 1, 0);
      qm_Hij(gp.data(), xp, rj, p.data(), si, sjj, 30.0, extra, c.LA, c.LB, c.mode, 1, 1);
      qm_Hij(gm.data(), xm, rj, p.data(), si, sjj, 30.0, extra, c.LA, c.LB, c.mode, 1, 1);
      for (int e = 0; e < n; ++e) {
        const double d1 = (vp[e] - vm[e]) / 2e-4;
        EXPECT_NEAR(g[k * n + e], d1, 1e-7 * std::max(1.0, std::fabs(d1))) << c.LA << c.LB << c.mode << " " << k;
        for (int j = 0; j < 3; ++j) {
          const double d2 = (gp[j * n + e] - gm[j * n + e]) / 2e-4;
          EXPECT_NEAR(h[pairs[k][j] * n + e], d2, 1e-6 * std::max(1.0, std::fabs(d2))) << c.mode << k << j;
        }
      }
    }
  }
}

TEST(QmTwoCentre, StoresMirrorAndCutOff) {
  arena();
  const std::vector<char> p = records(40, 0);
  const double ri[3] = {0.3, -0.4, 0.5}, rj[3] = {-0.9, 0.6, 1.4};
  std::vector<double> a(9 * 16), t(9 * 16);
  qm_Hij(a.data(), ri, rj, p.data(), nullptr, nullptr, 30.0, nullptr, 2, 3, 1, 1, 0);
  // Store -1 writes the same numbers with the second index fastest: r = 2, q = 5 is a[2 + 45] =
  // a[47] and t[5 + 32] = t[37]. The comparison is exact, so the two stores may differ in position
  // only.
  qm_Hij(t.data(), ri, rj, p.data(), nullptr, nullptr, 30.0, nullptr, 2, 3, 1, -1, 0);
  for (int q = 0; q < 16; ++q)
    for (int r = 0; r < 9; ++r) EXPECT_EQ(a[r + 9 * q], t[q + 16 * r]);
  for (int order = 0; order < 3; ++order) {
    const int m = order == 0 ? 1 : order == 1 ? 3 : 6;
    std::vector<double> s(16 * m);
    // In mode 0 the value and each derivative component must be a symmetric 4 x 4 matrix by
    // itself.
    qm_Hij(s.data(), ri, rj, p.data(), nullptr, nullptr, 30.0, nullptr, 1, 1, 0, 1, order);
    for (int k = 0; k < m; ++k)
      for (int q = 0; q < 4; ++q)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(s[16 * k + r + 4 * q], s[16 * k + q + 4 * r], 1e-15);
    std::vector<double> z(16 * m, 7.0);
    // Here r is sqrt(3.25), about 1.80, above the cut-off of 1.0. Starting from 7.0 shows that
    // zeros are really written for each order.
    qm_Hij(z.data(), ri, rj, p.data(), nullptr, nullptr, 1.0, nullptr, 1, 1, 1, 1, order);  // r > cut-off
    for (double x : z) EXPECT_EQ(x, 0.0);
  }
  // Mixing rule 0 with per-shell factors: as without them.
  const double si[4] = {3, 3, 3, 3};
  std::vector<double> b(9 * 16);
  // The records carry rule 0, so factors of 3 must leave the block exactly as it is with null
  // lists. Only the first 16 elements are compared: a still holds parts of the earlier 9 x 16
  // block behind them.
  qm_Hij(b.data(), ri, rj, p.data(), si, si, 30.0, nullptr, 1, 1, 1, 1, 0);
  qm_Hij(a.data(), ri, rj, p.data(), nullptr, nullptr, 30.0, nullptr, 1, 1, 1, 1, 0);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(a[k], b[k]);
}

}  // namespace
}  // namespace qv::two_centre_block_test
