// Stretch, bend and torsion values against hand-computed geometry, and the
// torsion sign against the Z-matrix placement: a chain built with zmrab and
// zmrrb gives back every distance, angle and torsion it was built with.
#include "geometry/coordinates/internal_coordinates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "molecule/molecule_basis/zmatrix.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;
using qv_test::kDeg;

// Difference of two angles reduced to [-pi, pi].
double angle_diff(double a, double b) { return std::remainder(a - b, 2.0 * kPi); }

TEST(Coordinates, StretchIsTheEuclideanDistance) {
  struct Case {
    double a[3], b[3], r;  // r by hand
  } cases[] = {
      {{1, 2, 3}, {4, 6, 3}, 5.0},             // 3-4-5 triangle
      {{0, 0, 0}, {1, 1, 1}, std::sqrt(3.0)},  // cube diagonal
      {{-2, 0.5, 7}, {-2, 0.5, 7}, 0.0},       // coincident
      {{0, 0, -1.5}, {0, 0, 2.5}, 4.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(coord1(c.a, c.b), c.r);
    EXPECT_DOUBLE_EQ(coord1(c.b, c.a), c.r);
  }
}

TEST(Coordinates, BendIsTheAngleAtTheMiddleAtom) {
  struct Case {
    double a[3], b[3], c[3], theta;  // theta by hand
  } cases[] = {
      {{3, 0, 0}, {0, 0, 0}, {0, 2, 0}, kPi / 2},                     // right angle
      {{1, 0, 0}, {0, 0, 0}, {0.5, std::sqrt(3.0) / 2, 0}, kPi / 3},  // equilateral triangle
      {{1, 1, 1}, {0, 0, 0}, {1, -1, -1}, std::acos(-1.0 / 3.0)},     // tetrahedral, cos = -1/3
      {{2, 1, 1}, {1, 1, 1}, {0, 1, 1}, kPi},                         // straight: exactly pi
      {{2, 1, 1}, {1, 1, 1}, {5, 1, 1}, 0.0},                         // folded back: exactly 0
      {{1, 1, 0}, {0, 0, 0}, {-1, 0, 0}, 3 * kPi / 4},                // 135 degrees
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(coord2(c.a, c.b, c.c), c.theta, 4e-15);
    EXPECT_NEAR(coord2(c.c, c.b, c.a), c.theta, 4e-15);
  }
  EXPECT_EQ(coord2(cases[3].a, cases[3].b, cases[3].c), kPi);
  EXPECT_EQ(coord2(cases[4].a, cases[4].b, cases[4].c), 0.0);
}

// i = (1, 0, 0), j = 0, k = (0, 0, 1), l = (cos p, sin p, 1): the IUPAC
// dihedral i-j-k-l is p, so the torsion is -p.
TEST(Coordinates, TorsionIsTheNegativeIupacDihedral) {
  const double i[3] = {1, 0, 0}, j[3] = {0, 0, 0}, k[3] = {0, 0, 1};
  for (double p : {90.0, -90.0, 30.0, 120.0, -150.0, 179.0, -1.0}) {
    const double l[3] = {std::cos(p * kDeg), std::sin(p * kDeg), 1};
    EXPECT_NEAR(coord3(i, j, k, l), -p * kDeg, 1e-14) << p;
    // Reversing the chain keeps the torsion; a mirror image flips it.
    EXPECT_NEAR(coord3(l, k, j, i), -p * kDeg, 1e-14) << p;
    const double lm[3] = {l[0], -l[1], l[2]};
    EXPECT_NEAR(coord3(i, j, k, lm), p * kDeg, 1e-14) << p;
  }
  const double cis[3] = {1, 0, 1}, trans[3] = {-1, 0, 1}, left[3] = {0, 1, 1}, right[3] = {0, -1, 1};
  EXPECT_EQ(coord3(i, j, k, cis), 0.0);
  EXPECT_EQ(coord3(i, j, k, trans), kPi);
  EXPECT_NEAR(coord3(i, j, k, left), -kPi / 2, 1e-15);
  EXPECT_NEAR(coord3(i, j, k, right), kPi / 2, 1e-15);
}

TEST(Coordinates, TorsionIgnoresBondLengthsAndRigidMotion) {
  const double i[3] = {1, 0, 0}, j[3] = {0, 0, 0}, k[3] = {0, 0, 1}, l[3] = {0.5, 0.5 * std::sqrt(3.0), 1};
  const double phi = coord3(i, j, k, l);
  EXPECT_NEAR(phi, -60 * kDeg, 1e-15);
  // Stretching the outer bonds and the middle bond along themselves.
  const double i2[3] = {3, 0, 0.0}, k2[3] = {0, 0, 2.5}, l2[3] = {2 * 0.5, 2 * 0.5 * std::sqrt(3.0), 2.5};
  EXPECT_NEAR(coord3(i2, j, k2, l2), phi, 1e-15);
  // A proper rotation (a quarter turn about x) and a shift.
  auto move = [](const double* p, double* q) {
    q[0] = p[0] + 0.3;
    q[1] = -p[2] - 1.2;
    q[2] = p[1] + 2.0;
  };
  double a[3], b[3], c[3], d[3];
  move(i, a);
  move(j, b);
  move(k, c);
  move(l, d);
  EXPECT_NEAR(coord3(a, b, c, d), phi, 1e-14);
}

TEST(Coordinates, UndefinedValuesAreZeroNotNan) {
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, x2[3] = {2, 0, 0}, y[3] = {0, 1, 0};
  EXPECT_EQ(coord2(o, o, x), 0.0);  // coincident atoms
  EXPECT_EQ(coord2(x, o, o), 0.0);
  EXPECT_EQ(coord3(x, o, x2, y), 0.0);  // i, j, k on one line
  EXPECT_EQ(coord3(y, o, x, x2), 0.0);  // j, k, l on one line
  EXPECT_EQ(coord3(y, o, o, x), 0.0);   // coincident middle atoms
}

// Atoms placed line by line by zmrab (distance, angle, torsion) and zmrrb
// (two distances, torsion) give back their numbers through coord1/2/3.
TEST(Coordinates, ZmatrixPlacementRoundTrip) {
  struct Line {
    int i, j, k;         // 0-based references
    double r, v, phi;    // bohr; v degrees (zmrab) or bohr (zmrrb); degrees
    bool two_distances;  // zmrrb
  } lines[] = {
      {0, 0, 0, 0, 0, 0, false},
      {0, 0, 0, 2.87, 0, 0, false},
      {1, 0, 0, 2.66, 108.3, 0, false},
      {2, 1, 0, 1.83, 104.0, 63.5, false},
      {0, 1, 2, 2.06, 110.1, -121.7, false},
      {0, 1, 2, 2.06, 109.2, 118.4, false},
      {1, 0, 4, 2.08, 111.0, 179.0, false},
      {1, 0, 4, 2.08, 109.5, -179.5, false},
      {3, 2, 1, 1.90, 2.95, -60.0, true},
      {3, 2, 1, 1.95, 3.05, 0.5, true},
      {6, 1, 0, 2.10, 175.0, 90.0, false},
  };
  const int n = static_cast<int>(std::size(lines));
  double xyz[3 * std::size(lines)] = {};
  for (int e = 1; e < n; e++) {
    const Line& l = lines[e];
    double* x = xyz + 3 * e;
    const double *a = xyz + 3 * l.i, *b = xyz + 3 * l.j, *c = xyz + 3 * l.k;
    if (e == 1) {
      x[2] = l.r;
    } else if (l.two_distances) {
      zmrrb(x, a, b, c, l.r, l.v, l.phi * kDeg, e + 1);
    } else {
      zmrab(x, a, b, e == 2 ? nullptr : c, l.r, l.v * kDeg, l.phi * kDeg, e + 1);
    }
    EXPECT_NEAR(coord1(x, a), l.r, 1e-13) << "atom " << e + 1;
    if (e < 2) continue;
    if (l.two_distances)
      EXPECT_NEAR(coord1(x, b), l.v, 1e-13) << "atom " << e + 1;
    else
      EXPECT_NEAR(coord2(x, a, b), l.v * kDeg, 1e-12) << "atom " << e + 1;
    if (e < 3) continue;
    EXPECT_NEAR(angle_diff(coord3(x, a, b, c), l.phi * kDeg), 0.0, 1e-11) << "atom " << e + 1;
  }
}

}  // namespace
}  // namespace qv
