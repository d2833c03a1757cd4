// Monomial tables and the 1/r derivative cube: table positions from the
// order's closed forms, the cube against the general Hermite recurrence of
// integrals/auxiliary (Wint) at the point (0, 0, 1), where the scaled
// sequence of 1/r is (-1)^n (2n-1)!!.
#include "integrals/shell_pairs/monomial_tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "integrals/auxiliary/hermite_coulomb.hpp"

namespace qv {
namespace {

TEST(MonomialTables, PositionsAndOffsets) {
  MonomialDegrees Lx = nullptr;
  const int32_t* Ixyz = nullptr;
  const int32_t* Kx = nullptr;
  initLxyz(&Lx, &Ixyz, &Kx);
  EXPECT_EQ(Kx[0], 0);
  EXPECT_EQ(Ixyz[0], 0);
  EXPECT_EQ(Lx[22] - Lx[0], 3 * 2024);
  EXPECT_EQ(Ixyz[22], 2024);
  EXPECT_EQ(Ixyz[529 * 22], 2026);
  EXPECT_EQ(Ixyz[22 + 23 * 22 + 529 * 22], -1);
  std::vector<int32_t> list(3 * 2300), k(2300), inv(23 * 23 * 23);
  nlxyz(list.data(), 22);
  klxyz(k.data(), list.data(), 41, 22);
  ilxyz(inv.data(), list.data(), 23, 22);
  for (int i = 0; i < 2300; ++i) EXPECT_EQ(k[i], Kx[i]);
  for (int i = 0; i < 23 * 23 * 23; ++i) EXPECT_EQ(inv[i], Ixyz[i]);
  // Degree 2 in order: xx, yy, zz, xy, xz, yz.
  const int8_t d2[18] = {2, 0, 0, 0, 2, 0, 0, 0, 2, 1, 1, 0, 1, 0, 1, 0, 1, 1};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(Lx[2][i], d2[i]);
  testing::internal::CaptureStdout();
  initLxyz(nullptr, nullptr, nullptr);  // not the first call: prints nothing
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(MonomialTables, InverseDistanceCube) {
  std::vector<double> W(kCubeSize, NAN), R(kCubeSize, 0.0), f(41);
  Wxyz001(W.data(), f.data(), 2);
  EXPECT_EQ(W[0], 1.0);
  EXPECT_EQ(W[1681], -1.0);
  EXPECT_EQ(W[2 * 1681], 2.0);
  EXPECT_EQ(W[2], -1.0);
  EXPECT_EQ(W[2 * 41], -1.0);
  for (int k : {1, 41, 1 + 41, 1 + 1681, 41 + 1681}) EXPECT_EQ(W[k], 0.0) << k;
  EXPECT_TRUE(std::isnan(W[3]));  // nothing above degree L
  const int L = 14;
  Wxyz001(W.data(), f.data(), L);
  const double expected_f[4] = {1.0, -1.0, 3.0, -15.0};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(f[k], expected_f[k]);
  const double point[3] = {0.0, 0.0, 1.0};
  Wint(R.data(), f.data(), point, L);
  for (int v = 0; v <= L; ++v)
    for (int u = 0; u + v <= L; ++u)
      for (int t = 0; t + u + v <= L; ++t) {
        const int k = t + 41 * u + 1681 * v;
        EXPECT_NEAR(W[k], R[k], 1e-12 * (1.0 + std::fabs(R[k]))) << t << u << v;
      }
  f[0] = 7.0;
  Wxyz001(W.data(), f.data(), -1);
  EXPECT_EQ(f[0], 1.0);
  double out[3] = {5.0, 5.0, 5.0};
  mulWkk(out, W.data(), nullptr, nullptr, nullptr, 3, 0);
  for (double v : out) EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace qv
