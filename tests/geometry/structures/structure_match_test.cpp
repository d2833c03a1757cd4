// Structure matching. References: copies made here by known renumberings,
// rotations (Rodrigues), shifts and mirror images, so that the expected map
// and the distance 0 are known; for perturbed copies the root of the
// closed-form distance of the known correspondence.
#include "geometry/structures/structure_match.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/structures/structure_distance.hpp"
#include "runtime/arena.hpp"

namespace {

using Vec = std::vector<double>;
using Ints = std::vector<int32_t>;

class StructureMatch : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, 1 << 20, 0); }
};

// Active rotation by theta about the unit n (Rodrigues), applied to every
// point, then a shift.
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

// Y[l] = X[perm[l]] (and the elements with them).
Vec renumbered(const Vec& X, const Ints& perm) {
  Vec Y(X.size());
  for (size_t l = 0; l < perm.size(); l++)
    for (int a = 0; a < 3; a++) Y[3 * l + a] = X[3 * perm[l] + a];
  return Y;
}

// A chiral molecule: C with four different neighbours (bohr), plus two H.
const Vec kChiral = {0.0,  0.0,  0.0,  2.05, 0.0, 0.0, -0.68, 1.93, 0.0, -0.68, -0.97,
                     1.67, -0.7, -0.9, -1.8, 2.9, 1.5, 0.3,   -1.2, 2.9, 0.8};
const Ints kChiralZ = {6, 9, 17, 35, 1, 1, 1};

// Ethane-like: two C and six H in a staggered arrangement (several equal atoms).
Vec ethane() {
  Vec X = {0, 0, 1.45, 0, 0, -1.45};
  for (int k = 0; k < 3; k++) {
    const double a = 2 * std::numbers::pi * k / 3;
    X.insert(X.end(), {1.94 * std::cos(a), 1.94 * std::sin(a), 2.13});
  }
  for (int k = 0; k < 3; k++) {
    const double a = 2 * std::numbers::pi * k / 3 + std::numbers::pi / 3;
    X.insert(X.end(), {1.94 * std::cos(a), 1.94 * std::sin(a), -2.13});
  }
  return X;
}
const Ints kEthaneZ = {6, 6, 1, 1, 1, 1, 1, 1};

TEST_F(StructureMatch, StructureWithItselfGivesZeroAndIdentity) {
  const int n = static_cast<int>(kChiralZ.size());
  Ints map(n, -5);
  const double v = qv::molcmp(map.data(), kChiral.data(), kChiral.data(), kChiralZ.data(), kChiralZ.data(), n, 0.01, 0);
  EXPECT_NEAR(v, 0.0, 1e-7);
  for (int m = 0; m < n; m++) EXPECT_EQ(map[m], m);
}

TEST_F(StructureMatch, RenumberedRotatedShiftedCopyIsFoundWithItsMap) {
  struct Case {
    Vec X;
    Ints Z, perm;
  };
  const Case cases[] = {
      {kChiral, kChiralZ, {0, 1, 2, 3, 6, 4, 5}},
      {ethane(), kEthaneZ, {1, 0, 5, 7, 6, 3, 2, 4}},
      {ethane(), kEthaneZ, {0, 1, 4, 3, 2, 6, 5, 7}},
  };
  const double axis[3] = {0.3, -1.0, 0.5}, shift[3] = {1.0, -2.0, 0.5};
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.Z.size());
    const Vec X2 = renumbered(moved(c.X, axis, 1.1, shift), c.perm);
    Ints Z2(n);
    for (int l = 0; l < n; l++) Z2[l] = c.Z[c.perm[l]];
    Ints map(n);
    const double v = qv::molcmp(map.data(), c.X.data(), X2.data(), c.Z.data(), Z2.data(), n, 0.01, 0);
    EXPECT_NEAR(v, 0.0, 1e-6);
    // Atom perm[l] of X1 sits at place l of X2. Equivalent atoms of a
    // symmetric molecule may be matched otherwise; then the map must still
    // superpose the structures.
    Vec back(3 * n);
    for (int m = 0; m < n; m++) {
      ASSERT_GE(map[m], 0);
      ASSERT_LT(map[m], n);
      EXPECT_EQ(c.Z[m], Z2[map[m]]);
      for (int a = 0; a < 3; a++) back[3 * map[m] + a] = c.X[3 * m + a];
    }
    double E;
    qv::rotdist(&E, nullptr, nullptr, back.data(), X2.data(), nullptr, n, 0);
    EXPECT_NEAR(E, 0.0, 1e-12);
    if (&c == &cases[0]) {
      for (int l = 0; l < n; l++) EXPECT_EQ(map[c.perm[l]], l);
    }
  }
}

TEST_F(StructureMatch, MirrorImageIsFoundOnlyWithInversion) {
  const int n = static_cast<int>(kChiralZ.size());
  Vec mirror = kChiral;
  for (int i = 0; i < n; i++) mirror[3 * i] = -mirror[3 * i];
  const double axis[3] = {1, 1, 0}, shift[3] = {0.2, 0.3, -4};
  const Ints perm = {0, 1, 2, 3, 5, 6, 4};
  const Vec X2 = renumbered(moved(mirror, axis, -0.8, shift), perm);
  Ints Z2(n);
  for (int l = 0; l < n; l++) Z2[l] = kChiralZ[perm[l]];
  const double d = 0.01;
  const double plain = qv::molcmp(nullptr, kChiral.data(), X2.data(), kChiralZ.data(), Z2.data(), n, d, 0);
  EXPECT_GT(plain, d);
  Ints map(n);
  const double inverted = qv::molcmp(map.data(), kChiral.data(), X2.data(), kChiralZ.data(), Z2.data(), n, d, 1);
  EXPECT_NEAR(inverted, 0.0, 1e-6);
  for (int l = 0; l < n; l++) EXPECT_EQ(map[perm[l]], l);
}

TEST_F(StructureMatch, PerturbedCopyGivesTheDistanceOfTheRightCorrespondence) {
  const int n = static_cast<int>(kChiralZ.size());
  std::mt19937_64 gen(5);
  std::uniform_real_distribution<double> u(-0.002, 0.002);
  const double axis[3] = {0, 0.2, 1}, shift[3] = {3, 3, 3};
  const Ints perm = {0, 2, 1, 3, 4, 6, 5};
  Vec X2 = renumbered(moved(kChiral, axis, 2.5, shift), perm);
  for (double& x : X2) x += u(gen);
  Ints Z2(n);
  for (int l = 0; l < n; l++) Z2[l] = kChiralZ[perm[l]];
  // Reference: the known correspondence, superposed in closed form.
  Vec R = renumbered(kChiral, perm);
  double E;
  qv::rotdist(&E, nullptr, nullptr, R.data(), X2.data(), nullptr, n, 0);
  const double v = qv::molcmp(nullptr, kChiral.data(), X2.data(), kChiralZ.data(), Z2.data(), n, 0.05, 0);
  EXPECT_NEAR(v, std::sqrt(E), 1e-12);
  EXPECT_LE(v, 0.05);
  // A tolerance below the noise rejects the match: the value exceeds it.
  const double tight = qv::molcmp(nullptr, kChiral.data(), X2.data(), kChiralZ.data(), Z2.data(), n, 1e-6, 0);
  EXPECT_GT(tight, 1e-6);
}

TEST_F(StructureMatch, ElementCountsAndSmallCases) {
  const Vec X = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const Ints Z1 = {8, 1, 1}, Z2 = {8, 8, 1};
  EXPECT_EQ(qv::molcmp(nullptr, X.data(), X.data(), Z1.data(), Z2.data(), 3, 0.01, 0), -1.0);
  Ints map = {7, 7, 7};
  EXPECT_EQ(qv::molcmp(map.data(), X.data(), X.data(), Z1.data(), Z1.data(), 0, 0.01, 0), -1.0);
  // One atom: 0 for any two, identity map.
  const double a[3] = {1, 2, 3}, b[3] = {-5, 0, 9};
  const int32_t za = 3, zb = 4;
  map = {9};
  EXPECT_EQ(qv::molcmp(map.data(), a, b, &za, &zb, 1, 0.01, 0), 0.0);
  EXPECT_EQ(map[0], 0);
}

TEST_F(StructureMatch, LinearAndCoincidentStructures) {
  // A linear molecule O=C=S with unequal bonds, rotated so its axis is general.
  const Vec L = {0, 0, -2.2, 0, 0, 0, 0, 0, 2.95};
  const Ints Z = {8, 6, 16};
  const double axis[3] = {1, 2, 3}, shift[3] = {1, 1, 1};
  const Ints perm = {2, 0, 1};
  const Vec L2 = renumbered(moved(L, axis, 0.9, shift), perm);
  Ints Z2 = {16, 8, 6}, map(3);
  EXPECT_NEAR(qv::molcmp(map.data(), L.data(), L2.data(), Z.data(), Z2.data(), 3, 0.01, 0), 0.0, 1e-7);
  for (int l = 0; l < 3; l++) EXPECT_EQ(map[perm[l]], l);
  // A tolerance wide enough for atoms on the axis to pass the signature test.
  const Vec H2 = {0, 0, -0.7, 0, 0, 0.7}, H2b = moved(H2, axis, 0.4, shift);
  const Ints ZH = {1, 1};
  for (const double tol : {0.01, 2.0})
    EXPECT_NEAR(qv::molcmp(nullptr, H2.data(), H2b.data(), ZH.data(), ZH.data(), 2, tol, 0), 0.0, 1e-7);
  // All atoms at one point.
  const Vec P = {1, 1, 1, 1, 1, 1, 1, 1, 1}, Q = {5, 0, 2, 5, 0, 2, 5, 0, 2};
  const Ints ZP = {1, 1, 1};
  for (const double tol : {0.01, 3.0}) {
    const double v = qv::molcmp(map.data(), P.data(), Q.data(), ZP.data(), ZP.data(), 3, tol, 1);
    EXPECT_EQ(v, 0.0);
  }
}

TEST_F(StructureMatch, DifferentStructuresStayApart) {
  // Two conformations with the same atoms: the value exceeds the tolerance.
  Vec A = ethane();
  Vec B = A;
  for (int k = 5; k < 8; k++) {  // eclipse the lower methyl group
    const double x = B[3 * k], y = B[3 * k + 1], c = std::cos(std::numbers::pi / 3), s = std::sin(std::numbers::pi / 3);
    B[3 * k] = c * x + s * y;
    B[3 * k + 1] = -s * x + c * y;
  }
  const int n = 8;
  const double v0 = qv::molcmp(nullptr, A.data(), B.data(), kEthaneZ.data(), kEthaneZ.data(), n, 0.01, 0);
  const double v1 = qv::molcmp(nullptr, A.data(), B.data(), kEthaneZ.data(), kEthaneZ.data(), n, 0.01, 1);
  EXPECT_GT(v0, 0.01);
  EXPECT_GT(v1, 0.01);
}

}  // namespace
