// Response contractions: every routine equals the plain product of the full
// derivative tensors (read from the blocks by the layout table) with the
// change vectors; flag 0 writes only the density entries; the closed-shell
// forms against the unrestricted ones at a point with equal spins.
#include "dft/xc/response_contractions.hpp"

#include <gtest/gtest.h>

#include <random>

#include "dft/xc/point_evaluator.hpp"
#include "xc_blocks.hpp"

namespace qv {
namespace {

using xc_test::Blocks;

// Blocks of random entries (the contractions are pure index arithmetic).
Blocks random_blocks(unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Blocks b;
  for (double& v : b.v1[0]) v = u(g);
  for (double& v : b.v1[1]) v = u(g);
  for (double* blk : {b.v2aa, b.v2bb}) for (int k = 0; k < 10; ++k) blk[k] = u(g);
  for (double& v : b.v2ab) v = u(g);
  for (double* blk : {b.v3aaa, b.v3bbb}) for (int k = 0; k < 20; ++k) blk[k] = u(g);
  for (double* blk : {b.v3aab, b.v3abb}) for (int k = 0; k < 40; ++k) blk[k] = u(g);
  return b;
}

void random_change(double* x, int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int k = 0; k < n; ++k) x[k] = u(g);
}

TEST(ResponseContractions, EqualThePlainProducts) {
  const Blocks b = random_blocks(7);
  double x[8];
  random_change(x, 8, 11);
  double ref1 = 0;
  for (int p = 0; p < 8; ++p) ref1 += b.d1(p) * x[p];
  EXPECT_NEAR(gga_V1d1(b.v1[0], b.v1[1], x, x + 4, 1), ref1, 1e-14);
  double y[8];
  gga_V2d1(y, y + 4, b.v2aa, b.v2ab, b.v2bb, x, x + 4, 1);
  for (int p = 0; p < 8; ++p) {
    double s = 0;
    for (int q = 0; q < 8; ++q) s += b.d2(p, q) * x[q];
    EXPECT_NEAR(y[p], s, 1e-14) << p;
  }
  // Third derivatives applied to x give a second-order block set.
  Blocks z;
  gga_V3d1(z.v2aa, z.v2ab, z.v2bb, b.v3aaa, b.v3aab, b.v3abb, b.v3bbb, x, x + 4, 1);
  for (int p = 0; p < 8; ++p)
    for (int q = 0; q < 8; ++q) {
      double s = 0;
      for (int r = 0; r < 8; ++r) s += b.d3(p, q, r) * x[r];
      EXPECT_NEAR(z.d2(p, q), s, 1e-14) << p << " " << q;
    }
  // Closed-shell forms.
  double X[16], y16[16], y4[4];
  random_change(X, 16, 13);
  gga_V3d2o(y4, b.v3aaa, b.v3aab, X, 1);
  for (int i = 0; i < 4; ++i) {
    double s = 0;
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k)
        s += (b.d3(i, j, k) + b.d3(i, j, 4 + k) + b.d3(i, k, 4 + j) + b.d3(j, k, 4 + i)) * X[4 * j + k];
    EXPECT_NEAR(y4[i], s, 1e-13) << i;
  }
  gga_V2o(y16, b.v2aa, b.v2ab, 1);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(y16[4 * i + j], b.d2(i, j) + 0.5 * (b.d2(i, 4 + j) + b.d2(j, 4 + i)), 1e-15);
      EXPECT_EQ(y16[4 * i + j], y16[4 * j + i]) << "symmetric although v2ab is not";
    }
  // V3d2o sees only the symmetric part of X.
  double Xs[16], ys[4];
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k) Xs[4 * j + k] = 0.5 * (X[4 * j + k] + X[4 * k + j]);
  gga_V3d2o(ys, b.v3aaa, b.v3aab, Xs, 1);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(ys[i], y4[i], 1e-13);
}

TEST(ResponseContractions, FlagZeroUsesOnlyDensities) {
  const Blocks b = random_blocks(3);
  double x[8];
  random_change(x, 8, 5);
  EXPECT_EQ(gga_V1d1(b.v1[0], b.v1[1], x, x + 4, 0), b.v1[0][0] * x[0] + b.v1[1][0] * x[4]);
  double y[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  gga_V2d1(y, y + 4, b.v2aa, b.v2ab, b.v2bb, x, x + 4, 0);
  EXPECT_DOUBLE_EQ(y[0], b.d2(0, 0) * x[0] + b.d2(0, 4) * x[4]);
  EXPECT_DOUBLE_EQ(y[4], b.d2(4, 0) * x[0] + b.d2(4, 4) * x[4]);
  for (int k : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(y[k], 9.0);
  Blocks z;
  z.v2aa[1] = z.v2ab[1] = z.v2bb[1] = 9;
  gga_V3d1(z.v2aa, z.v2ab, z.v2bb, b.v3aaa, b.v3aab, b.v3abb, b.v3bbb, x, x + 4, 0);
  EXPECT_DOUBLE_EQ(z.v2ab[0], b.d3(0, 4, 0) * x[0] + b.d3(0, 4, 4) * x[4]);
  EXPECT_EQ(z.v2aa[1] + z.v2ab[1] + z.v2bb[1], 27.0);
  double X[16], y4[4] = {9, 9, 9, 9}, y16[16];
  random_change(X, 16, 1);
  gga_V3d2o(y4, b.v3aaa, b.v3aab, X, 0);
  EXPECT_DOUBLE_EQ(y4[0], (b.d3(0, 0, 0) + 3 * b.d3(0, 0, 4)) * X[0]);
  EXPECT_EQ(y4[1], 9.0);
  y16[1] = 9;
  gga_V2o(y16, b.v2aa, b.v2ab, 0);
  EXPECT_DOUBLE_EQ(y16[0], b.d2(0, 0) + b.d2(0, 4));
  EXPECT_EQ(y16[1], 9.0);
}

// At a point with equal spins, V2d1 of a change xa = xb gives ya = yb =
// V2o applied to the change, and V3d2o of X = x x^T is the alpha part of the
// third derivatives applied twice to (x, x).
TEST(ResponseContractions, ClosedShellFormsAtEqualSpins) {
  FunctionalDescriptor f{};
  const char* name = "BLYP";
  f.rho_floor = kRhoFloor;
  ASSERT_EQ(xcname(&f, name), 0);
  f.zero[0] = 1.52587890625e-05;
  f.zero[1] = 0.0001220703125;
  const double d[4] = {0.2, 0.05, -0.04, 0.03};
  Blocks b;
  double* higher[kGgaHigherCount] = {b.v2aa, b.v2ab, b.v2bb, b.v3aaa, b.v3aab, b.v3abb, b.v3bbb};
  GGA(b.e, b.v1[0], b.v1[1], higher, d, d, &f, 3);
  double x[4] = {0.3, -0.2, 0.5, 0.1}, ya[4], yb[4], y16[16];
  gga_V2d1(ya, yb, b.v2aa, b.v2ab, b.v2bb, x, x, 1);
  gga_V2o(y16, b.v2aa, b.v2ab, 1);
  for (int i = 0; i < 4; ++i) {
    double s = 0;
    for (int j = 0; j < 4; ++j) s += y16[4 * i + j] * x[j];
    EXPECT_NEAR(ya[i], yb[i], 1e-12 * std::fabs(ya[i]));
    EXPECT_NEAR(ya[i], s, 1e-12 * std::fabs(ya[i]));
  }
  double X[16], y4[4];
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k) X[4 * j + k] = x[j] * x[k];
  gga_V3d2o(y4, b.v3aaa, b.v3aab, X, 1);
  Blocks z;
  gga_V3d1(z.v2aa, z.v2ab, z.v2bb, b.v3aaa, b.v3aab, b.v3abb, b.v3bbb, x, x, 1);
  double y2a[4], y2b[4];
  gga_V2d1(y2a, y2b, z.v2aa, z.v2ab, z.v2bb, x, x, 1);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(y2a[i], y4[i], 1e-12 * std::fabs(y2a[i]));
}

}  // namespace
}  // namespace qv
