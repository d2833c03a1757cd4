// The parts of ORIENT: the pair repulsion along z against its closed form and
// central differences, the contact search against the closed-form gap, the
// placement against the frame it is given.
#include "geometry/dynamics/orient.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "geometry/structures/pair_repulsion.hpp"

namespace {

void table_with(double* table, double pH, double pO) {
  for (int k = 0; k < qv::kFrepTable; ++k) table[k] = 0.0;
  table[1] = pH;
  table[8] = pO;
}

TEST(Orient, PairRepulsionClosedFormAndDifferences) {
  double table[qv::kFrepTable];
  table_with(table, 2.0, 3.0);
  // Two H atoms 3 bohr apart along z: E = exp(-2 (3 - 2)), dE/dz_A = 2E, d2E/dz_A^2 = 4E.
  const int32_t q1[1] = {1};
  const double a[3] = {0, 0, -1.5}, b[3] = {0, 0, 1.5};
  double out[3];
  qv::orient_Ez(out, a, b, q1, q1, table, 1, 1);
  EXPECT_NEAR(out[0], std::exp(-2.0), 1e-15);
  EXPECT_NEAR(out[1], 2 * std::exp(-2.0), 1e-14);
  EXPECT_NEAR(out[2], 4 * std::exp(-2.0), 1e-14);
  // A general pair of molecules: G and H against central differences of E
  // for a shift of all of A along z (step 1e-4).
  const int32_t qA[3] = {8, 1, 1}, qB[2] = {1, 8};
  double XA[9] = {0.1, -0.2, -1.0, 1.4, 0.3, -1.9, -1.2, 0.5, -1.6};
  const double XB[6] = {0.3, 0.2, 1.8, -0.4, -0.6, 2.5};
  qv::orient_Ez(out, XA, XB, qA, qB, table, 3, 2);
  const double h = 1e-4;
  double e[3];
  for (int s = -1; s <= 1; ++s) {
    double Y[9];
    for (int k = 0; k < 9; ++k) Y[k] = XA[k] + (k % 3 == 2 ? s * h : 0.0);
    double o[3];
    qv::orient_Ez(o, Y, XB, qA, qB, table, 3, 2);
    e[s + 1] = o[0];
  }
  EXPECT_NEAR(out[1], (e[2] - e[0]) / (2 * h), 1e-8 * std::fabs(out[1]) + 1e-10);
  EXPECT_NEAR(out[2], (e[2] - 2 * e[1] + e[0]) / (h * h), 1e-5 * std::fabs(out[2]));
  qv::orient_Ez(out, XA, XB, qA, qB, table, 0, 2);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0);
}

TEST(Orient, ContactSearchReachesTheClosedFormGap) {
  double table[qv::kFrepTable];
  table_with(table, 2.0, 3.0);
  const int32_t q1[1] = {1};
  // Start 2 bohr apart (E = 1) and far apart (E ~ 0): the gap change is
  // r - r0 with exp(-2 (r - 2)) = e.
  const double e = 0.015625, target = 2.0 + 0.5 * std::log(1.0 / e);
  for (const double r0 : {2.0, 9.0}) {
    double a[3] = {0, 0, -r0 / 2}, b[3] = {0, 0, r0 / 2}, z = 0.0;
    ASSERT_EQ(qv::orient_zopt(&z, a, b, q1, q1, table, e, 1e-10, 0.5, 1e-8, 1, 1, 128, 0), 0) << r0;
    EXPECT_NEAR(b[2] - a[2], target, 1e-9) << r0;
    EXPECT_NEAR(z, target - r0, 1e-9) << r0;
  }
  double a[3] = {0, 0, -1}, b[3] = {0, 0, 1}, z = 5.0;
  EXPECT_EQ(qv::orient_zopt(&z, a, b, q1, q1, table, e, 1e-10, 0.5, 1e-8, 1, 1, 0, 0), -1);
  EXPECT_EQ(z, 0.0);
  // Three steps of at most 0.5 bohr cannot close a 7 bohr gap.
  double c[3] = {0, 0, -4.5}, d[3] = {0, 0, 4.5};
  EXPECT_EQ(qv::orient_zopt(&z, c, d, q1, q1, table, e, 1e-10, 0.5, 1e-8, 1, 1, 3, 0), -1);
  EXPECT_NEAR(z, -1.5, 1e-15);
}

TEST(Orient, PlacementPutsTheSiteAtTheOriginAlongItsAxis) {
  // Frame rows X, Y, Z (orthonormal, right-handed), site point x.
  const double c = std::cos(0.3), s = std::sin(0.3);
  const double F[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
  const double x[3] = {1.0, 2.0, 3.0};
  const double X[6] = {1.0, 2.0, 3.0, 1.5, 2.5, 4.0};
  for (const int flip : {0, 1})
    for (const double phi : {0.0, std::numbers::pi / 2, 1.0}) {
      double out[6];
      qv::orient_tr(out, X, x, F, 2, flip, phi);
      EXPECT_NEAR(std::hypot(out[0], out[1], out[2]), 0.0, 1e-15);
      // z component along Z (negated by the flip), distance kept, turned by phi in the plane.
      EXPECT_NEAR(out[5], flip ? -1.0 : 1.0, 1e-15);
      const double u = c * 0.5 + s * 0.5, v = -s * 0.5 + c * 0.5, w = flip ? -v : v;
      EXPECT_NEAR(out[3], std::cos(phi) * u + std::sin(phi) * w, 1e-15);
      EXPECT_NEAR(out[4], std::cos(phi) * w - std::sin(phi) * u, 1e-15);
    }
}

}  // namespace
