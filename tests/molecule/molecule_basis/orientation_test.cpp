// Orientation and structure utilities. References: molecules of known point
// group placed in general orientations (Rodrigues rotations written here),
// inertia tensors formed here from the points, boxes and regular polygons in
// closed form, mirror images and renumbered copies made here, and hand sums
// for the pair lists.
#include "molecule/molecule_basis/orientation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"

namespace {

using Vec = std::vector<double>;
using Ints = std::vector<int32_t>;
using std::numbers::pi;

class Orientation : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, uint64_t{1} << 22, 0); }
};

// Active rotation by theta about the unit direction of axis, then a shift.
Vec moved(const Vec& X, const double* axis, double theta, const double* shift) {
  double n[3], s = 0;
  for (int a = 0; a < 3; a++) s += axis[a] * axis[a];
  for (int a = 0; a < 3; a++) n[a] = axis[a] / std::sqrt(s);
  const double c = std::cos(theta), sn = std::sin(theta);
  Vec Y(X.size());
  for (size_t i = 0; i < X.size() / 3; i++) {
    const double* x = &X[3 * i];
    const double nx = n[0] * x[0] + n[1] * x[1] + n[2] * x[2];
    const double cr[3] = {n[1] * x[2] - n[2] * x[1], n[2] * x[0] - n[0] * x[2], n[0] * x[1] - n[1] * x[0]};
    for (int a = 0; a < 3; a++) Y[3 * i + a] = c * x[a] + sn * cr[a] + (1 - c) * nx * n[a] + shift[a];
  }
  return Y;
}

// Unit-mass inertia tensor about the centroid, full 3 x 3.
void inertia(double* T, const Vec& X) {
  const size_t n = X.size() / 3;
  double c[3] = {0, 0, 0};
  for (size_t i = 0; i < n; i++)
    for (int a = 0; a < 3; a++) c[a] += X[3 * i + a] / n;
  for (int k = 0; k < 9; k++) T[k] = 0;
  for (size_t i = 0; i < n; i++) {
    double d[3];
    for (int a = 0; a < 3; a++) d[a] = X[3 * i + a] - c[a];
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    for (int a = 0; a < 3; a++)
      for (int b = 0; b < 3; b++) T[3 * a + b] += (a == b ? dd : 0) - d[a] * d[b];
  }
}

double det3(const double* A) {
  return A[0] * (A[4] * A[8] - A[5] * A[7]) - A[1] * (A[3] * A[8] - A[5] * A[6]) + A[2] * (A[3] * A[7] - A[4] * A[6]);
}

void expect_orthonormal_rows(const double* V) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      const double d = V[3 * i] * V[3 * j] + V[3 * i + 1] * V[3 * j + 1] + V[3 * i + 2] * V[3 * j + 2];
      EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-12) << i << j;
    }
}

double distance(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Water (bohr): O on the two-fold axis, the two H mirror images.
const Vec kWater = {0, 0, 0.12, 1.43, 0, -0.98, -1.43, 0, -0.98};
const Ints kWaterZ = {8, 1, 1};

// A chiral set (C with F, Cl, Br and H): no symmetry at all.
const Vec kChiral = {0.0, 0.0, 0.0, 2.05, 0.0, 0.0, -0.68, 1.93, 0.0, -0.68, -0.97, 1.67, -0.7, -0.9, -1.8};
const Ints kChiralZ = {6, 9, 17, 35, 1};

struct SymmCase {
  std::string name;
  Vec xyz;
  Ints z;
  double noise;  // random displacement of every coordinate
  int32_t pgroup[3];
  int order, orbits;
  const char* symbol;
};

TEST_F(Orientation, SymmetryAnalysisOfKnownMolecules) {
  const double h = 1.18;  // methane C-H along the cube diagonals, bohr
  const SymmCase cases[] = {
      {"water", kWater, kWaterZ, 1e-5, {'C', 2, 'v'}, 4, 2, "C2v"},
      {"atom", {0.3, -0.2, 5.0}, {10}, 0.0, {'D', -1, 'h'}, 8, 1, "D*h"},
      {"methane",
       {0, 0, 0, h, h, h, -h, -h, h, -h, h, -h, h, -h, -h},
       {6, 1, 1, 1, 1},
       2e-5,
       {'T', 0, 'd'},
       24,
       2,
       "Td"},
      {"chiral", kChiral, kChiralZ, 0.0, {'C', 1, 0}, 1, 5, "C1"},
  };
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const double axis[3] = {0.4, -0.7, 0.2}, shift[3] = {2.0, -1.0, 3.0};
  const double tol = 1e-3;
  for (const SymmCase& c : cases) {
    const int n = static_cast<int>(c.z.size());
    Vec X = moved(c.xyz, axis, 2.3, shift);
    for (double& x : X) x += c.noise * u(gen);
    const Vec input = X;
    qv::MoleculeBlock block{};
    double displacement = -1;
    int32_t pgroup[3], order = 0;
    Ints map(n, -1);
    char symbol[8] = "xxxxxxx";
    const int orbits =
        qv::mol_symm(&block, &displacement, map.data(), pgroup, &order, symbol, tol, c.z.data(), X.data(), n);
    EXPECT_EQ(orbits, c.orbits) << c.name;
    for (int k = 0; k < 3; k++) EXPECT_EQ(pgroup[k], c.pgroup[k]) << c.name;
    EXPECT_EQ(order, c.order) << c.name;
    EXPECT_STREQ(symbol, c.symbol) << c.name;
    EXPECT_GE(displacement, 0.0) << c.name;
    EXPECT_LT(displacement, tol) << c.name;
    // The recorded rotation takes the centred input to the result, up to the
    // symmetrisation.
    expect_orthonormal_rows(block.orient);
    EXPECT_NEAR(det3(block.orient), 1.0, 1e-12);
    double cen[3] = {0, 0, 0};
    for (int i = 0; i < n; i++)
      for (int a = 0; a < 3; a++) cen[a] += input[3 * i + a] / n;
    for (int i = 0; i < n; i++)
      for (int a = 0; a < 3; a++) {
        double y = 0;
        for (int b = 0; b < 3; b++) y += block.orient[3 * a + b] * (input[3 * i + b] - cen[b]);
        EXPECT_NEAR(X[3 * i + a], y, displacement + 1e-12) << c.name;
      }
    // Orbits: equal atoms of one kind share an orbit, numbered by first atom.
    EXPECT_EQ(map[0], 0) << c.name;
  }
}

TEST_F(Orientation, SymmetrisedWaterIsExactInItsStandardFrame) {
  const double axis[3] = {1, 1, 1}, shift[3] = {0, 0, 0};
  Vec X = moved(kWater, axis, 0.9, shift);
  X[3] += 4e-5;  // one hydrogen slightly off
  qv::MoleculeBlock block{};
  double displacement;
  int32_t pgroup[3], order;
  Ints map(3);
  char symbol[8];
  ASSERT_EQ(qv::mol_symm(&block, &displacement, map.data(), pgroup, &order, symbol, 1e-3, kWaterZ.data(), X.data(), 3),
            2);
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[1], 1);
  EXPECT_EQ(map[2], 1);
  EXPECT_GT(displacement, 1e-6);
  // Standard C2v frame: the axis along z, the O on it, the H mirror images.
  EXPECT_NEAR(X[0], 0.0, 1e-12);
  EXPECT_NEAR(X[1], 0.0, 1e-12);
  EXPECT_NEAR(distance(&X[0], &X[3]), distance(&X[0], &X[6]), 1e-12);
  EXPECT_NEAR(X[5], X[8], 1e-12);
  EXPECT_NEAR(X[3] + X[6], 0.0, 1e-12);
  EXPECT_NEAR(X[4] + X[7], 0.0, 1e-12);
}

TEST_F(Orientation, SymmetryFailuresKeepTheCoordinatesUsable) {
  // Water with a tolerance so loose that the confirmed elements fit no group:
  // C1, "?", the coordinates only centred.
  Vec X = kWater;
  qv::MoleculeBlock block{};
  double displacement = -7;
  int32_t pgroup[3], order = 0;
  Ints map(4, -1);
  char symbol[8];
  EXPECT_EQ(qv::mol_symm(&block, &displacement, map.data(), pgroup, &order, symbol, 0.5, kWaterZ.data(), X.data(), 3),
            -1);
  EXPECT_EQ(pgroup[0], 'C');
  EXPECT_EQ(pgroup[1], 1);
  EXPECT_EQ(pgroup[2], 0);
  EXPECT_STREQ(symbol, "?");
  EXPECT_EQ(displacement, -7.0);
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int k = 0; k < 9; k++) EXPECT_EQ(block.orient[k], I[k]);
  for (int a = 0; a < 3; a++) EXPECT_NEAR(X[a] + X[3 + a] + X[6 + a], 0.0, 1e-15);

  // A group found with a loose tolerance whose orbits do not fit: the
  // diagnostic, the coordinates left rotated into the group's frame.
  Vec Y = {0, 0, 0.12, 1.43, 0, -0.98, -1.43, 0, -0.98, 0.3, 1.1, 0.4};
  const Vec input = Y;
  const Ints z4 = {8, 1, 1, 1};
  testing::internal::CaptureStdout();
  const int r = qv::mol_symm(&block, &displacement, map.data(), pgroup, &order, symbol, 2.0, z4.data(), Y.data(), 4);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(r, 0);
  EXPECT_NE(out.find(" symmetry error!\n"), std::string::npos);
  double cen[3] = {0, 0, 0};
  for (int i = 0; i < 4; i++)
    for (int a = 0; a < 3; a++) cen[a] += input[3 * i + a] / 4;
  for (int i = 0; i < 4; i++)
    for (int a = 0; a < 3; a++) {
      double y = 0;
      for (int b = 0; b < 3; b++) y += block.orient[3 * a + b] * (input[3 * i + b] - cen[b]);
      EXPECT_NEAR(Y[3 * i + a], y, 1e-12);
    }
}

TEST_F(Orientation, PrincipalAxesOfPointSets) {
  // Points on the x axis: the first axis (smallest moment, 0) is x, frame right-handed.
  const Vec line = {-1, 0, 0, 0.5, 0, 0, 3, 0, 0};
  double centre[3], axes[9], first[3], radius;
  qv::mol_axes(line.data(), nullptr, centre, axes, first, &radius, 3);
  EXPECT_NEAR(std::fabs(axes[0]), 1.0, 1e-14);
  EXPECT_NEAR(det3(axes), 1.0, 1e-14);
  EXPECT_NEAR(centre[0], 2.5 / 3, 1e-15);
  EXPECT_NEAR(radius, 3 - 2.5 / 3, 1e-14);
  EXPECT_EQ(first[0], -1.0);

  // A general set: in place (local = xyz) it becomes oriented: its inertia
  // tensor is diagonal, ascending along x, y, z.
  std::mt19937_64 gen(3);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  Vec X(3 * 7);
  for (double& x : X) x = u(gen);
  const Vec input = X;
  double T[9];
  inertia(T, input);
  qv::mol_axes(X.data(), X.data(), centre, axes, first, &radius, 7);
  expect_orthonormal_rows(axes);
  EXPECT_NEAR(det3(axes), 1.0, 1e-12);
  for (int a = 0; a < 3; a++) EXPECT_EQ(first[a], input[a]);
  double L[9], m[3];
  inertia(L, X);
  for (int a = 0; a < 3; a++) {
    // Rows of axes are eigenvectors of the input tensor with the moments of L.
    double Tv[3];
    for (int b = 0; b < 3; b++)
      Tv[b] = T[3 * b] * axes[3 * a] + T[3 * b + 1] * axes[3 * a + 1] + T[3 * b + 2] * axes[3 * a + 2];
    m[a] = L[4 * a];
    for (int b = 0; b < 3; b++) EXPECT_NEAR(Tv[b], m[a] * axes[3 * a + b], 1e-10);
    for (int b = 0; b < 3; b++) {
      if (a != b) {
        EXPECT_NEAR(L[3 * a + b], 0.0, 1e-10);
      }
    }
  }
  EXPECT_LT(m[0], m[1]);
  EXPECT_LT(m[1], m[2]);
  double rmax = 0;
  for (int i = 0; i < 7; i++) {
    const double o[3] = {0, 0, 0};
    rmax = std::fmax(rmax, distance(&X[3 * i], o));  // the local frame keeps distances
  }
  EXPECT_NEAR(radius, rmax, 1e-12);

  // No points: centre 0, identity, radius 0. One point: identity frame at the point.
  qv::mol_axes(nullptr, nullptr, centre, axes, nullptr, &radius, 0);
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int k = 0; k < 9; k++) EXPECT_EQ(axes[k], I[k]);
  for (int a = 0; a < 3; a++) EXPECT_EQ(centre[a], 0.0);
  EXPECT_EQ(radius, 0.0);
  const double p[3] = {1, 2, 3};
  double loc[3];
  qv::mol_axes(p, loc, centre, axes, nullptr, &radius, 1);
  for (int a = 0; a < 3; a++) {
    EXPECT_EQ(centre[a], p[a]);
    EXPECT_EQ(loc[a], 0.0);
  }
  EXPECT_NEAR(det3(axes), 1.0, 1e-15);
}

TEST_F(Orientation, BoundingBoxes) {
  // Corners of a 2 x 4 x 6 box centred at (1, 1, 1): moments 40, 80, 104 put the axes in order z, y, x.
  Vec X;
  for (int i = 0; i < 8; i++)
    X.insert(X.end(), {1 + (i & 1 ? 1.0 : -1.0), 1 + (i & 2 ? 2.0 : -2.0), 1 + (i & 4 ? 3.0 : -3.0)});
  double centre[3], axes[9], half[3];
  qv::molbox(X.data(), centre, axes, half, 8);
  const double want_half[3] = {3, 2, 1};
  for (int a = 0; a < 3; a++) {
    EXPECT_NEAR(centre[a], 1.0, 1e-14);
    EXPECT_NEAR(half[a], want_half[a], 1e-14);
    EXPECT_NEAR(std::fabs(axes[3 * a + 2 - a]), 1.0, 1e-14);  // rows along z, y, x
  }
  // The centre is the middle of the projections, not the centroid.
  const Vec Y = {0, 0, 0, 1, 0, 0, 4, 0, 0};
  qv::molbox(Y.data(), centre, axes, half, 3);
  EXPECT_NEAR(centre[0], 2.0, 1e-14);
  EXPECT_NEAR(half[0], 2.0, 1e-14);
  EXPECT_EQ(half[1], 0.0);
  EXPECT_EQ(half[2], 0.0);
  qv::molbox(nullptr, centre, axes, half, 0);
  for (int k = 0; k < 9; k++) EXPECT_EQ(axes[k], 0.0);
  for (int a = 0; a < 3; a++) EXPECT_EQ(centre[a] + half[a], 0.0);
}

TEST_F(Orientation, AzimuthalMomentsAndSiteFrames) {
  // zaxmom: a point at u gives 1 for every order, a point at v gives i^k.
  const double frame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
  const double P[6] = {1, 0, 5, 0, 1, -2};
  double mom[8];
  qv::zaxmom(mom, frame, origin, P, 2, 4);
  const double want[8] = {1 + 0, 0 + 1, 1 - 1, 0 + 0, 1 + 0, 0 - 1, 1 + 1, 0 + 0};
  for (int k = 0; k < 8; k++) EXPECT_NEAR(mom[k], want[k], 1e-15);

  // Three points at 120 degrees about a general axis: orders 1 and 2 vanish, 3 does not.
  const double axis[3] = {0.48, 0.6, 0.64};  // unit
  const double o[3] = {1, 2, 3};
  double a[3], b[3];  // a perpendicular pair
  a[0] = 0.6, a[1] = -0.48, a[2] = 0;
  const double an = std::hypot(a[0], a[1]);
  a[0] /= an, a[1] /= an;
  b[0] = axis[1] * a[2] - axis[2] * a[1], b[1] = axis[2] * a[0] - axis[0] * a[2],
  b[2] = axis[0] * a[1] - axis[1] * a[0];
  Vec X;
  for (int k = 0; k < 3; k++) {
    const double phi = 0.3 + 2 * pi * k / 3;
    for (int c = 0; c < 3; c++) X.push_back(o[c] + 1.5 * (std::cos(phi) * a[c] + std::sin(phi) * b[c]) + 0.7 * axis[c]);
  }
  double moduli[4], F[9];
  EXPECT_EQ(qv::zmaxis(moduli, F, axis, o, X.data(), 3, 1e-8, 4), 3);
  EXPECT_NEAR(moduli[0], 0.0, 1e-12);
  EXPECT_NEAR(moduli[1], 0.0, 1e-12);
  EXPECT_NEAR(moduli[2], 3 * 1.5 * 1.5 * 1.5, 1e-12);
  expect_orthonormal_rows(F);
  for (int c = 0; c < 3; c++) EXPECT_EQ(F[6 + c], axis[c]);
  // In the returned frame the order-3 moment is real and positive.
  qv::zaxmom(mom, F, o, X.data(), 3, 3);
  EXPECT_NEAR(mom[4], 3 * 1.5 * 1.5 * 1.5, 1e-12);
  EXPECT_NEAR(mom[5], 0.0, 1e-12);
  // No significant moment: order 0; the frame stays orthonormal.
  EXPECT_EQ(qv::zmaxis(nullptr, F, axis, o, X.data(), 3, 1e3, 4), 0);
  expect_orthonormal_rows(F);
  // A zero axis stays finite.
  const double zero[3] = {0, 0, 0};
  qv::zmaxis(moduli, F, zero, o, X.data(), 3, 1e-8, 2);
  for (double f : F) EXPECT_TRUE(std::isfinite(f));
}

TEST_F(Orientation, RepeatedStructuresAreRecognised) {
  const int n = static_cast<int>(kChiralZ.size());
  const double ax1[3] = {1, 0, 1}, ax2[3] = {0, 1, -2}, s1[3] = {1, 2, 3}, s2[3] = {-4, 0, 1};
  Vec mirror = kChiral;
  for (int i = 0; i < n; i++) mirror[3 * i + 1] = -mirror[3 * i + 1];
  Vec other = kChiral;
  other[3 * 4 + 2] += 0.5;  // the H moved: a different structure
  Vec all;
  for (const Vec& s :
       {kChiral, moved(kChiral, ax1, 1.3, s1), moved(mirror, ax2, -0.4, s2), other, moved(other, ax2, 3, s1)})
    all.insert(all.end(), s.begin(), s.end());
  Ints list(5, -1);
  EXPECT_EQ(qv::mol_uniq(all.data(), kChiralZ.data(), list.data(), n, 5, 1e-4), 2);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 3);
  // Two identical structures and a mirror image keep only the first.
  EXPECT_EQ(qv::mol_uniq(all.data(), kChiralZ.data(), list.data(), n, 3, 1e-4), 1);
  EXPECT_EQ(qv::mol_uniq(all.data(), kChiralZ.data(), list.data(), n, 0, 1e-4), 0);
}

TEST_F(Orientation, PointClassesAroundAStructure) {
  // Around water (in the xz plane, axis z): a point and its images in the two
  // mirror planes are equivalent; a point on the axis is not.
  const double P[] = {0.5, 0.8, 2.0, -0.5, 0.8, 2.0, 0.0, 0.0, 3.0, 0.5, -0.8, 2.0, 0.0, 0.0, -3.0, 0.0, 0.0, 3.0};
  Ints cls(6, -1);
  qv::molpos(cls.data(), kWaterZ.data(), kWater.data(), P, 3, 6, 1e-5);
  const Ints want = {0, 0, 1, 0, 2, 1};
  EXPECT_EQ(cls, want);
}

TEST_F(Orientation, PairDistancesAndTypes) {
  const double X[9] = {0, 0, 0, 3, 4, 0, 0, 0, 2};
  const int32_t t[3] = {2, 5, 5};
  double r[3];
  int32_t pair[3];
  qv::mol_rqq(r, pair, X, t, 3);
  EXPECT_EQ(r[0], 5.0);
  EXPECT_EQ(r[1], 2.0);
  EXPECT_NEAR(r[2], std::sqrt(9 + 16 + 4), 1e-15);
  EXPECT_EQ(pair[0], 17);
  EXPECT_EQ(pair[1], 17);
  EXPECT_EQ(pair[2], 20);
  qv::mol_rqq(r, pair, X, t, 1);  // nothing for n < 2
}

}  // namespace
