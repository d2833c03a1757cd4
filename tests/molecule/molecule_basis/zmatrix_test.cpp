// Z-matrix placement: positions checked against distances, angles and
// torsions measured with plain vector algebra, and every stop message.
#include "molecule/molecule_basis/zmatrix.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kDeg;

struct V {
  double x, y, z;
};
V sub(const V& a, const V& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dotv(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V crossv(const V& a, const V& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norm(const V& a) { return std::sqrt(dotv(a, a)); }
V at(const std::vector<double>& xyz, int i) { return {xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]}; }

double distance(const V& x, const V& a) { return norm(sub(x, a)); }
// Angle x-a-b at a.
double angle(const V& x, const V& a, const V& b) {
  V p = sub(x, a), q = sub(b, a);
  return std::atan2(norm(crossv(p, q)), dotv(p, q));
}
// Torsion of x about the axis a -> b measured from c: the angle that turns
// the part of c - b perpendicular to the axis into that of x - a,
// right-handed about b - a.
double torsion(const V& x, const V& a, const V& b, const V& c) {
  V u = sub(b, a);
  double uu = dotv(u, u);
  V px = sub(x, a), pc = sub(c, b);
  double fx = dotv(px, u) / uu, fc = dotv(pc, u) / uu;
  px = {px.x - fx * u.x, px.y - fx * u.y, px.z - fx * u.z};
  pc = {pc.x - fc * u.x, pc.y - fc * u.y, pc.z - fc * u.z};
  return std::atan2(dotv(crossv(pc, px), u) / std::sqrt(uu), dotv(pc, px));
}
// Dihedral a-b-c-d in the IUPAC convention (positive clockwise seen along b -> c).
double iupac_dihedral(const V& a, const V& b, const V& c, const V& d) {
  V b1 = sub(b, a), b2 = sub(c, b), b3 = sub(d, c);
  V n1 = crossv(b1, b2), n2 = crossv(b2, b3);
  return std::atan2(dotv(crossv(n1, n2), b2) / norm(b2), dotv(n1, n2));
}
// Difference of two angles reduced to [-pi, pi].
double angle_diff(double a, double b) { return std::remainder(a - b, 2.0 * std::numbers::pi); }

void expect_at(const double* x, double ex, double ey, double ez) {
  EXPECT_NEAR(x[0], ex, 1e-14);
  EXPECT_NEAR(x[1], ey, 1e-14);
  EXPECT_NEAR(x[2], ez, 1e-14);
}

TEST(Zmatrix, ThirdAtomGoesIntoTheXzPlane) {
  double a[3] = {0, 0, 0}, up[3] = {0, 0, 1}, down[3] = {0, 0, -1}, x[3];
  zmrab(x, a, up, nullptr, 1.0, 90 * kDeg, 0.0, 3);
  expect_at(x, 1, 0, 0);
  zmrab(x, a, down, nullptr, 1.0, 60 * kDeg, 0.0, 3);
  expect_at(x, std::sin(60 * kDeg), 0, -std::cos(60 * kDeg));
  // Seen from A the angle to B is 60 degrees in both cases.
  double b2[3] = {0, 0, 2};
  zmrab(x, a, b2, nullptr, 1.5, 60 * kDeg, 0.0, 3);
  EXPECT_NEAR(angle({x[0], x[1], x[2]}, {0, 0, 0}, {0, 0, 2}), 60 * kDeg, 1e-14);
  EXPECT_GT(x[0], 0);
}

TEST(Zmatrix, StraightAngleIgnoresTheTorsionReference) {
  double a[3] = {1, 2, 3}, b[3] = {1, 2, 5}, x[3];
  for (double cz : {0.0, 5.0, 9.0}) {
    double c[3] = {1, 2, cz};  // even on the axis
    zmrab(x, a, b, c, 2.0, std::numbers::pi, 1.0, 5);
    expect_at(x, 1, 2, 1);
  }
}

// Reference: the torsion sign fixed by the placement rule (phi = 0 on the
// side of C, phi = 90 degrees right-handed about B - A).
TEST(Zmatrix, TorsionSignConvention) {
  double a[3] = {0, 0, 0}, b[3] = {0, 0, 1}, c[3] = {1, 0, 1}, x[3];
  zmrab(x, a, b, c, 1.0, 90 * kDeg, 0.0, 4);
  expect_at(x, 1, 0, 0);
  zmrab(x, a, b, c, 1.0, 90 * kDeg, 90 * kDeg, 4);
  expect_at(x, 0, 1, 0);
  // In the IUPAC convention the same chain X-A-B-C has the opposite sign.
  EXPECT_NEAR(iupac_dihedral({x[0], x[1], x[2]}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}), -90 * kDeg, 1e-14);
}

// A chain built line by line gives back every distance, angle and torsion.
TEST(Zmatrix, BuiltMoleculeGivesBackItsCoordinates) {
  struct Line {
    int i, j, k;           // 0-based references
    double r, theta, phi;  // angstrom, degrees
  } lines[] = {
      {0, 0, 0, 0, 0, 0},
      {0, 0, 0, 1.52, 0, 0},
      {1, 0, 0, 1.41, 108.3, 0},
      {2, 1, 0, 0.97, 104.0, 63.5},
      {0, 1, 2, 1.09, 110.1, -121.7},
      {0, 1, 2, 1.09, 109.2, 118.4},
      {1, 0, 4, 1.10, 111.0, 179.0},
      {6, 1, 0, 2.05, 37.0, -3.0},
      {7, 6, 1, 1.33, 150.0, 90.0},
      {8, 7, 6, 1.20, 95.0, -179.5},
      {3, 2, 1, 1.80, 12.0, 45.0},
  };
  int n = sizeof lines / sizeof lines[0];
  std::vector<double> xyz(3 * n, 0.0);
  xyz[5] = lines[1].r;
  zmrab(&xyz[6], &xyz[3 * lines[2].i], &xyz[3 * lines[2].j], nullptr, lines[2].r, lines[2].theta * kDeg, 0.0, 3);
  for (int e = 3; e < n; e++) {
    const Line& l = lines[e];
    zmrab(&xyz[3 * e], &xyz[3 * l.i], &xyz[3 * l.j], &xyz[3 * l.k], l.r, l.theta * kDeg, l.phi * kDeg, e + 1);
  }
  for (int e = 1; e < n; e++) {
    const Line& l = lines[e];
    V x = at(xyz, e), a = at(xyz, l.i), b = at(xyz, l.j), c = at(xyz, l.k);
    EXPECT_NEAR(distance(x, a), l.r, 1e-12) << "atom " << e + 1;
    if (e >= 2) {
      EXPECT_NEAR(angle(x, a, b), l.theta * kDeg, 1e-12) << "atom " << e + 1;
    }
    if (e >= 3) {
      EXPECT_NEAR(angle_diff(torsion(x, a, b, c), l.phi * kDeg), 0.0, 1e-11) << "atom " << e + 1;
      EXPECT_NEAR(angle_diff(iupac_dihedral(x, a, b, c), -l.phi * kDeg), 0.0, 1e-11) << "atom " << e + 1;
    }
  }
}

// Reference tetrahedron: A at the origin, B and C on the x and y axes.
const double kA[3] = {0.2, -0.1, 0.3};
const double kB[3] = {1.7, -0.1, 0.3};
const double kC[3] = {0.2, 1.9, 0.3};

TEST(Zmatrix, TwoAnglesGiveBackTheirAnglesOnTheSideOfTheNormal) {
  struct Case {
    double r, alpha, beta;  // degrees
  } cases[] = {{1.0, 60, 60}, {1.3, 109.47, 109.47}, {0.9, 120, 45}, {2.0, 30, 60}, {1.1, 135, 135}};
  V a{kA[0], kA[1], kA[2]}, b{kB[0], kB[1], kB[2]}, c{kC[0], kC[1], kC[2]};
  V normal = crossv(sub(b, a), sub(c, a));
  for (const Case& k : cases) {
    double x[3];
    zmraa(x, kA, kB, kC, k.r, k.alpha * kDeg, k.beta * kDeg, 7);
    V p{x[0], x[1], x[2]};
    EXPECT_NEAR(distance(p, a), k.r, 1e-12);
    EXPECT_NEAR(angle(p, a, b), k.alpha * kDeg, 1e-12);
    EXPECT_NEAR(angle(p, a, c), k.beta * kDeg, 1e-12);
    EXPECT_GE(dotv(sub(p, a), normal), 0.0);
  }
}

TEST(Zmatrix, TwoAnglesInThePlaneOfTheReferences) {
  double x[3];
  // 30 + 60 degrees is the angle B-A-C: X lies in the plane, between B and C.
  zmraa(x, kA, kB, kC, 1.0, 30 * kDeg, 60 * kDeg, 7);
  EXPECT_NEAR(x[0], kA[0] + std::cos(30 * kDeg), 1e-12);
  EXPECT_NEAR(x[1], kA[1] + std::sin(30 * kDeg), 1e-12);
  EXPECT_NEAR(x[2], kA[2], 1e-12);
  // Angles printed to 1e-6 degrees and read back still find the plane.
  zmraa(x, kA, kB, kC, 1.0, 29.999999 * kDeg, 59.999999 * kDeg, 7);
  EXPECT_NEAR(x[2], kA[2], 1e-15);
}

TEST(Zmatrix, DistanceAndTorsionGiveBackTheirValues) {
  struct Case {
    double r1, r2, phi;  // phi in degrees
  } cases[] = {{1.0, 1.5, 0}, {1.2, 2.0, 90}, {0.97, 1.9, -60}, {1.4, 1.1, 175}};
  V a{kA[0], kA[1], kA[2]}, b{kB[0], kB[1], kB[2]}, c{kC[0], kC[1], kC[2]};
  for (const Case& k : cases) {
    double x[3];
    zmrrb(x, kA, kB, kC, k.r1, k.r2, k.phi * kDeg, 9);
    V p{x[0], x[1], x[2]};
    EXPECT_NEAR(distance(p, a), k.r1, 1e-12);
    EXPECT_NEAR(distance(p, b), k.r2, 1e-12);
    EXPECT_NEAR(angle_diff(torsion(p, a, b, c), k.phi * kDeg), 0.0, 1e-10);
  }
  // Third atom (no torsion reference): two distances fix it in the xz plane.
  double a3[3] = {0, 0, 0}, b3[3] = {0, 0, 1.2}, x[3];
  zmrrb(x, a3, b3, nullptr, 1.0, 1.5, 0.0, 3);
  EXPECT_NEAR(std::hypot(x[0], x[1], x[2]), 1.0, 1e-12);
  EXPECT_NEAR(std::hypot(x[0], x[1], x[2] - 1.2), 1.5, 1e-12);
  EXPECT_NEAR(x[1], 0.0, 1e-15);
  EXPECT_GT(x[0], 0.0);
}

TEST(Zmatrix, DistancesThatFormNoTriangleAreClamped) {
  // r2 > r1 + d: X goes to the far side of A on the line B-A.
  double a[3] = {0, 0, 0}, b[3] = {0, 0, 1}, x[3];
  zmrrb(x, a, b, nullptr, 1.0, 5.0, 0.0, 3);
  EXPECT_NEAR(x[0], 0.0, 1e-15);
  EXPECT_NEAR(x[2], -1.0, 1e-15);
}

TEST(Zmatrix, ThreeDistancesGiveBackTheirValues) {
  struct Case {
    double r1, r2, r3;
  } cases[] = {{1.0, 1.5, 1.8}, {0.96, 1.52, 2.1}, {std::sqrt(1.1), std::sqrt(1.85), std::sqrt(2.7)}};
  V a{kA[0], kA[1], kA[2]}, b{kB[0], kB[1], kB[2]}, c{kC[0], kC[1], kC[2]};
  V normal = crossv(sub(b, a), sub(c, a));
  for (const Case& k : cases) {
    double x[3];
    zmrrr(x, kA, kB, kC, k.r1, k.r2, k.r3, 11);
    V p{x[0], x[1], x[2]};
    EXPECT_NEAR(distance(p, a), k.r1, 1e-12);
    EXPECT_NEAR(distance(p, b), k.r2, 1e-10);
    EXPECT_NEAR(distance(p, c), k.r3, 1e-10);
    EXPECT_GE(dotv(sub(p, a), normal), 0.0);
  }
  // The last case measured from the point A + (0.5, 0.6, 0.7).
  double x[3];
  zmrrr(x, kA, kB, kC, std::sqrt(1.1), std::sqrt(1.85), std::sqrt(2.7), 11);
  EXPECT_NEAR(x[0], kA[0] + 0.5, 1e-12);
  EXPECT_NEAR(x[1], kA[1] + 0.6, 1e-12);
  EXPECT_NEAR(x[2], kA[2] + 0.7, 1e-12);
}

TEST(ZmatrixDeath, DistancesMustBePositiveAndFinite) {
  double a[3] = {0, 0, 0}, b[3] = {0, 0, 1}, c[3] = {1, 0, 1}, x[3];
  QV_EXPECT_STOP(zmrab(x, a, b, c, 0.0, 1.0, 0.0, 4), "Z-matrix atom 4: distance 0 is not positive");
  QV_EXPECT_STOP(zmraa(x, a, b, c, -1.0, 1.0, 1.0, 5), "Z-matrix atom 5: distance -1 is not positive");
  QV_EXPECT_STOP(zmrrb(x, a, b, c, 1.0, 0.0, 0.0, 6), "Z-matrix atom 6: distance 0 is not positive");
  QV_EXPECT_STOP(zmrrr(x, a, b, c, 1.0, 1.0, -2.5, 7), "Z-matrix atom 7: distance -2.5 is not positive");
  QV_EXPECT_STOP(zmrab(x, a, b, nullptr, NAN, 1.0, 0.0, 3), "Z-matrix atom 3: distance nan is not a finite number");
}

TEST(ZmatrixDeath, AnglesMustBeFinite) {
  double a[3] = {0, 0, 0}, b[3] = {0, 0, 1}, c[3] = {1, 0, 1}, x[3];
  QV_EXPECT_STOP(zmrab(x, a, b, c, 1.0, INFINITY, 0.0, 8), "Z-matrix atom 8: angle inf is not a finite number");
  QV_EXPECT_STOP(zmrab(x, a, b, c, 1.0, 1.0, NAN, 8), "Z-matrix atom 8: angle nan is not a finite number");
  QV_EXPECT_STOP(zmraa(x, a, b, c, 1.0, 1.0, NAN, 9), "Z-matrix atom 9: angle nan is not a finite number");
}

TEST(ZmatrixDeath, CoincidingReferenceAtoms) {
  double a[3] = {0, 0, 0}, c[3] = {1, 0, 1}, x[3];
  QV_EXPECT_STOP(zmrab(x, a, a, c, 1.0, 1.0, 0.0, 4),
                 "Z-matrix atom 4: its second reference atom coincides with the first");
  QV_EXPECT_STOP(zmrab(x, a, a, nullptr, 1.0, 1.0, 0.0, 3),
                 "Z-matrix atom 3: its second reference atom coincides with the first");
  QV_EXPECT_STOP(zmrrb(x, a, a, c, 1.0, 1.0, 0.0, 5),
                 "Z-matrix atom 5: its second reference atom coincides with the first");
  QV_EXPECT_STOP(zmraa(x, a, c, a, 1.0, 1.0, 1.0, 6),
                 "Z-matrix atom 6: its third reference atom coincides with the first");
  QV_EXPECT_STOP(zmrrr(x, a, c, a, 1.0, 1.0, 1.0, 7),
                 "Z-matrix atom 7: its third reference atom coincides with the first");
}

TEST(ZmatrixDeath, TorsionAboutAnAxisThroughItsReference) {
  double a[3] = {0, 0, 0}, b[3] = {0, 0, 1}, x[3];
  const char* why = "Z-matrix atom 12: torsion undefined, its third reference atom lies on the line of the first two";
  double on_axis[3] = {0, 0, 2.5};
  QV_EXPECT_STOP(zmrab(x, a, b, on_axis, 1.0, 1.0, 0.3, 12), why);
  QV_EXPECT_STOP(zmrab(x, a, b, b, 1.0, 1.0, 0.3, 12), why);
  // A linear chain placed with a straight angle: off the axis only by rounding.
  double c[3];
  zmrab(c, b, a, nullptr, 1.0, std::numbers::pi, 0.0, 3);
  QV_EXPECT_STOP(zmrab(x, a, b, c, 1.0, 1.0, 0.3, 12), why);
  QV_EXPECT_STOP(zmrrb(x, a, b, c, 1.0, 1.5, 0.3, 12), why);
}

TEST(ZmatrixDeath, CollinearReferencesForTwoAngles) {
  double a[3] = {0, 0, 0}, b[3] = {0, 0, 1}, c[3] = {0, 0, -2}, x[3];
  QV_EXPECT_STOP(zmraa(x, a, b, c, 1.0, 1.0, 1.0, 13), "Z-matrix atom 13: its three reference atoms lie on one line");
  QV_EXPECT_STOP(zmrrr(x, a, b, c, 1.0, 1.0, 1.0, 13), "Z-matrix atom 13: its three reference atoms lie on one line");
}

TEST(ZmatrixDeath, NoPositionSatisfiesTheData) {
  double x[3];
  // B-A-C is 90 degrees: no direction makes 30 degrees with both.
  QV_EXPECT_STOP(zmraa(x, kA, kB, kC, 1.0, 30 * kDeg, 30 * kDeg, 14),
                 "Z-matrix atom 14: no position has these two angles");
  // |AB| = 1.5, |AC| = 2: distances 1, 0.6, 1.1 give angles of about 16 and 19 degrees.
  QV_EXPECT_STOP(zmrrr(x, kA, kB, kC, 1.0, 0.6, 1.1, 15), "Z-matrix atom 15: no position has these three distances");
}

}  // namespace
}  // namespace qv
