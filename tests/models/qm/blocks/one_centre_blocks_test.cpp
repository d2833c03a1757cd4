// One-centre blocks: the shapes and placements of the Hamiltonian blocks,
// and the dipole matrices against the rank-1 coupling coefficients placed
// by hand (sqrt(3) times the moment), symmetric for one shell set.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "integrals/auxiliary/coupling.hpp"
#include "models/qm/blocks/one_centre_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::one_centre_blocks_test {
namespace {

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{8} << 20, 0);
  made = true;
}

TEST(QmOneCentre, HamiltonianBlocks) {
  const double v[3] = {-0.5, -0.3, 0.2};
  std::vector<double> h(9 * 4, 7.0);
  qm_Hii(h.data(), v, 2, 1);
  for (int q = 0; q < 4; ++q)
    for (int p = 0; p < 9; ++p) EXPECT_EQ(h[p + 9 * q], p == q ? (p == 0 ? -0.5 : -0.3) : 0.0) << p << q;
  double d[9];
  qm_Hi(d, v, 2);
  const double w[9] = {-0.5, -0.3, -0.3, -0.3, 0.2, 0.2, 0.2, 0.2, 0.2};
  for (int p = 0; p < 9; ++p) EXPECT_EQ(d[p], w[p]);
  double one;
  qm_Hii(&one, v, 0, 0);
  EXPECT_EQ(one, -0.5);
}

TEST(QmOneCentre, DipoleMatricesOfSAndPShells) {
  arena();
  const double q[4] = {9.0, 0.4, 9.0, 9.0};  // "qa" of L = 1: (0,0;0), (0,1;1), (1,1;0), (1,1;2)
  std::vector<double> out(3 * 16);
  qm_Hrii(out.data(), q, 1, 1, 0);
  double c[9];
  C0LLL(c, 0, 1, 1);  // 1 x 3 matrices for z, x, y
  const int from[3] = {1, 2, 0};
  for (int x = 0; x < 3; ++x)
    for (int qq = 0; qq < 4; ++qq)
      for (int p = 0; p < 4; ++p) {
        double want = 0;
        if (p == 0 && qq >= 1) want = std::sqrt(3.0) * 0.4 * c[3 * from[x] + (qq - 1)];
        if (qq == 0 && p >= 1) want = std::sqrt(3.0) * 0.4 * c[3 * from[x] + (p - 1)];
        EXPECT_NEAR(out[16 * x + p + 4 * qq], want, 1e-15) << x << p << qq;
      }
  // The x matrix couples s with the x component of p (position 2 of z, x, y).
  EXPECT_NE(out[0 + 4 * 2], 0.0);
  std::vector<double> s(3);
  qm_Hrii(s.data(), q, 0, 0, 0);
  for (double x : s) EXPECT_EQ(x, 0);
}

TEST(QmOneCentre, CrossDipoleUsesRankOneOfEveryPair) {
  arena();
  // "q1a" rows set 1 (L = 2), columns set 0 (L = 1): lb outer, la inner,
  // min(la, lb) + 1 entries per pair.
  const double q[] = {0, 0.5, 0, 0, 0.7, 0, 0, 0, 0};
  std::vector<double> out(3 * 9 * 4);
  qm_Hrii(out.data(), q, 2, 1, 1);
  // Pair (la, lb) = (1, 0) at entry 1, (0, 1) at entry 3 (value 0), (2, 1) at entry 6 (value 0).
  double c[9];
  C0LLL(c, 1, 0, 1);
  const int from[3] = {1, 2, 0};
  for (int x = 0; x < 3; ++x)
    for (int p = 0; p < 3; ++p) EXPECT_NEAR(out[36 * x + (1 + p)], std::sqrt(3.0) * 0.5 * c[3 * from[x] + p], 1e-15);
  EXPECT_EQ(out[0], 0.0);
}

}  // namespace
}  // namespace qv::one_centre_blocks_test
