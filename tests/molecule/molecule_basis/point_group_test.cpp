// Point-group detection: a table of molecules from standard geometries and a
// table of point sets built as orbits of generic points under generators
// typed here, each given in random orientations, exact and slightly
// perturbed. The group found is checked against the known Schoenflies
// symbol, and the orientation by applying every operation of that group
// (built by symmg/symmm) to the oriented frame. The geometric helpers are
// checked against closed forms.
#include "molecule/molecule_basis/point_group.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "molecule/molecule_basis/symmetry_ops.hpp"
#include "runtime/arena.hpp"
#include "support/random_frames.hpp"
#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace qv {

// Standard geometry number k (to_bohr, centred on the centroid) with atomic
// numbers; returns false beyond the table. Shared with
// symmetry_unique_test.cpp.
bool symtest_molecule(int k, std::vector<double>* xyz, std::vector<int32_t>* z);

namespace {

using qv_test::kPi;
constexpr double kPhi = std::numbers::phi;
constexpr double kTol = 0.01;  // the molecule input's default tolerance, to_bohr
double to_bohr(double angstrom) { return angstrom / 0.529177249; }

struct Atom {
  int z;
  double x, y, w;  // angstrom
};

void centre(std::vector<double>* xyz) {
  const size_t n = xyz->size() / 3;
  double c[3] = {0, 0, 0};
  for (size_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) c[k] += (*xyz)[3 * i + k] / n;
  }
  for (size_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) (*xyz)[3 * i + k] -= c[k];
  }
}

// Truncated icosahedron: the even permutations of (0, +-1, +-3 phi),
// (+-1, +-(2 + phi), +-2 phi) and (+-phi, +-2, +-(2 phi + 1)); edge 2 units,
// scaled to a mean C-C bond of 1.43 angstrom.
std::vector<Atom> c60() {
  std::vector<Atom> atoms;
  const double base[3][3] = {{0, 1, 3 * kPhi}, {1, 2 + kPhi, 2 * kPhi}, {kPhi, 2, 2 * kPhi + 1}};
  const double s = 1.43 / 2.0;
  for (const auto& b : base) {
    for (int signs = 0; signs < 8; ++signs) {
      double v[3];
      bool repeat = false;
      for (int k = 0; k < 3; ++k) {
        const bool neg = (signs >> k) & 1;
        if (neg && b[k] == 0.0) repeat = true;
        v[k] = neg ? -b[k] : b[k];
      }
      if (repeat) continue;
      for (int c = 0; c < 3; ++c) atoms.push_back({6, s * v[c % 3], s * v[(c + 1) % 3], s * v[(c + 2) % 3]});
    }
  }
  return atoms;
}

std::vector<Atom> ring(int z, int n, double r, double h, double phase_deg) {
  std::vector<Atom> atoms;
  for (int k = 0; k < n; ++k) {
    const double f = (phase_deg + 360.0 * k / n) * kPi / 180.0;
    atoms.push_back({z, r * std::cos(f), r * std::sin(f), h});
  }
  return atoms;
}

std::vector<Atom> standard_atoms(int k) {
  std::vector<Atom> a;
  auto append = [&](const std::vector<Atom>& b) { a.insert(a.end(), b.begin(), b.end()); };
  switch (k) {
    case 0:  // water
      return {{8, 0, 0, 0.1173}, {1, 0, 0.7572, -0.4692}, {1, 0, -0.7572, -0.4692}};
    case 1:  // ammonia
      a = {{7, 0, 0, 0}};
      append(ring(1, 3, 0.9397, -0.3816, 90));
      return a;
    case 2: {  // methane
      const double h = 0.6291;
      return {{6, 0, 0, 0}, {1, h, h, h}, {1, h, -h, -h}, {1, -h, h, -h}, {1, -h, -h, h}};
    }
    case 3:  // benzene
      append(ring(6, 6, 1.3915, 0, 0));
      append(ring(1, 6, 2.4715, 0, 0));
      return a;
    case 4:  // staggered ethane
      a = {{6, 0, 0, 0.7651}, {6, 0, 0, -0.7651}};
      append(ring(1, 3, 1.0200, 1.1607, 0));
      append(ring(1, 3, 1.0200, -1.1607, 60));
      return a;
    case 5:  // allene
      return {{6, 0, 0, 0},
              {6, 0, 0, 1.3084},
              {6, 0, 0, -1.3084},
              {1, 0.9290, 0, 1.8760},
              {1, -0.9290, 0, 1.8760},
              {1, 0, 0.9290, -1.8760},
              {1, 0, -0.9290, -1.8760}};
    case 6: {  // sulfur hexafluoride
      const double f = 1.5610;
      return {{16, 0, 0, 0}, {9, f, 0, 0}, {9, -f, 0, 0}, {9, 0, f, 0}, {9, 0, -f, 0}, {9, 0, 0, f}, {9, 0, 0, -f}};
    }
    case 7:
      return c60();
    case 8:  // hydrogen cyanide
      return {{1, 0, 0, 0}, {6, 0, 0, 1.0655}, {7, 0, 0, 2.2187}};
    case 9:  // nitrogen
      return {{7, 0, 0, 0.5488}, {7, 0, 0, -0.5488}};
    case 10:  // a frame in general position (CHFClBr-like)
      return {{6, 0, 0, 0}, {1, 0.3, 0.2, 1.05}, {9, 1.2, -0.3, -0.4}, {17, -0.9, 1.3, -0.5}, {35, -0.8, -1.4, -0.7}};
    case 11:  // inversion centre only
      return {{6, 0.61, 0.17, 0.22},   {6, -0.61, -0.17, -0.22}, {6, 0.11, 0.78, -0.33},
              {6, -0.11, -0.78, 0.33}, {1, 0.28, -0.39, 0.72},   {1, -0.28, 0.39, -0.72}};
    case 12:  // ethylene, planar D2h
      return {{6, 0.6695, 0, 0},       {6, -0.6695, 0, 0},      {1, 1.2321, 0.9289, 0},
              {1, 1.2321, -0.9289, 0}, {1, -1.2321, 0.9289, 0}, {1, -1.2321, -0.9289, 0}};
    default:
      return {};
  }
}

}  // namespace

bool symtest_molecule(int k, std::vector<double>* xyz, std::vector<int32_t>* z) {
  const std::vector<Atom> atoms = standard_atoms(k);
  if (atoms.empty()) return false;
  xyz->clear();
  z->clear();
  for (const Atom& a : atoms) {
    xyz->insert(xyz->end(), {to_bohr(a.x), to_bohr(a.y), to_bohr(a.w)});
    z->push_back(a.z);
  }
  centre(xyz);
  return true;
}

namespace {

// x'_j = sum_i x_i M_ij.
using qv_test::times3;
using qv_test::dot3;
using qv_test::random_rotation;
using qv_test::rotated;

// Rodrigues' rotation for column vectors, R = c I + s [u]x + (1 - c) u u^T,
// stored by rows; as an operation on row vectors it is its transpose.
void rodrigues(double* R, const double* u, double angle) {
  const double n = std::sqrt(dot3(u, u));
  const double a[3] = {u[0] / n, u[1] / n, u[2] / n};
  const double c = std::cos(angle), s = std::sin(angle);
  const double K[9] = {0, -a[2], a[1], a[2], 0, -a[0], -a[1], a[0], 0};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) R[3 * i + j] = (i == j ? c : 0.0) + s * K[3 * i + j] + (1 - c) * a[i] * a[j];
  }
}
// Rotation for points as row vectors: transpose of rodrigues.
void row_rotation(double* M, const double* u, double angle) {
  double R[9];
  rodrigues(R, u, angle);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) M[3 * i + j] = R[3 * j + i];
  }
}

// Moves every atom by a random vector of length below amplitude, then
// re-centres (the detection expects a centred frame).
void perturb(std::vector<double>* xyz, double amplitude, std::mt19937* rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (size_t i = 0; i < xyz->size() / 3; ++i) {
    double v[3], n2;
    do {
      for (double& c : v) c = u(*rng);
      n2 = dot3(v, v);
    } while (n2 > 1.0);
    for (int k = 0; k < 3; ++k) (*xyz)[3 * i + k] += amplitude * v[k];
  }
  centre(xyz);
}

struct Found {
  int32_t letter, order, suffix;
  int count;
  double orient[9 * kSymMaxOrient];
};

Found detect(const std::vector<double>& xyz, const std::vector<int32_t>& z, double tol, int nmax = 20,
             bool use_types = true) {
  Found f{};
  f.count = symdet(&f.letter, &f.order, &f.suffix, f.orient, use_types ? z.data() : nullptr, xyz.data(), tol,
                   static_cast<int>(z.size()), nmax);
  return f;
}

std::string code_text(int32_t letter, int32_t order, int32_t suffix) { return symstr(letter, order, suffix); }

// Every operation of the group, generated in its standard orientation, maps
// the frame turned by the orienting matrix onto itself; the matrix has
// orthonormal rows.
void expect_standard_frame(const Found& f, int matrix, const std::vector<double>& xyz, const std::vector<int32_t>& z,
                           double tol, const std::string& what) {
  const double* R = f.orient + 9 * matrix;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(dot3(R + 3 * i, R + 3 * j), i == j ? 1.0 : 0.0, 1e-12) << what << " matrix " << matrix;
    }
  }
  const std::vector<double> x = rotated(xyz, R);
  double gens[27], ops[9 * (kSymMaxOps + 1)];
  int32_t nfix, nonpolar;
  const int ng = symmg(gens, &nfix, &nonpolar, f.letter, f.order < 0 ? 2 : f.order, f.suffix);
  ASSERT_GE(ng, 0) << what;
  const int nops = symmm(ops, gens, ng);
  ASSERT_GT(nops, 0) << what;
  for (int op = 0; op < nops; ++op) {
    EXPECT_EQ(symtr(z.data(), x.data(), ops + 9 * op, static_cast<int>(z.size()), tol), 1)
        << what << " matrix " << matrix << " operation " << op;
  }
}

class PointGroup : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 22, 0); }
};

TEST(PointGroupText, SymbolTexts) {
  struct Case {
    int letter, order, suffix;
    const char* text;
  } cases[] = {{'C', 2, 'v', "C2v"}, {'D', -1, 'h', "D*h"},  {'C', 0, 'i', "Ci"},   {'C', 0, 's', "Cs"},
               {'S', 6, 0, "S6"},    {'S', 4, 0, "S4"},      {'T', 0, 'd', "Td"},   {'I', 0, 'h', "Ih"},
               {'C', 1, 0, "C1"},    {'D', 20, 'h', "D20h"}, {'C', -1, 'v', "C*v"}, {-1, 3, 'v', ""}};
  for (const Case& c : cases) EXPECT_STREQ(symstr(c.letter, c.order, c.suffix), c.text);
  // Seven characters at most, however large the order.
  EXPECT_STREQ(symstr('D', 1234567, 'h'), "D123456");
}

TEST(PointGroupGeometry, RotationMatchesRodrigues) {
  const double axes[][3] = {{0, 0, 1}, {1, 2, 3}, {-0.3, 0.1, 0.9}};
  const double angles[] = {kPi / 2, 2 * kPi / 5, -1.1};
  for (const auto& u : axes) {
    for (double t : angles) {
      double M[9], E[9];
      a3rot(M, u, 1, t);
      row_rotation(E, u, t);
      for (int k = 0; k < 9; ++k) EXPECT_NEAR(M[k], E[k], 1e-14);
      // Improper: the axis is reversed, the perpendicular plane turned alike.
      a3rot(M, u, -1, t);
      const double n = std::sqrt(dot3(u, u));
      const double a[3] = {u[0] / n, u[1] / n, u[2] / n};
      double img[3];
      times3(img, a, M);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(img[k], -a[k], 1e-14);
      double p[3] = {a[1], -a[0], 0}, q[3], r[3];
      if (dot3(p, p) < 1e-6) p[0] = 1, p[1] = p[2] = 0;
      times3(q, p, M);
      times3(r, p, E);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], r[k], 1e-14);
    }
  }
  // A quarter turn about z takes x to y (right-handed for row vectors).
  double M[9], out[3];
  const double z[3] = {0, 0, 2}, x[3] = {1, 0, 0};
  a3rot(M, z, 1, kPi / 2);
  times3(out, x, M);
  EXPECT_NEAR(out[0], 0, 1e-15);
  EXPECT_NEAR(out[1], 1, 1e-15);
  // A zero axis gives the identity.
  const double zero[3] = {0, 0, 0};
  a3rot(M, zero, -1, 1.0);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(M[k], k % 4 == 0 ? 1.0 : 0.0);
}

TEST(PointGroupGeometry, ReflectionAndFrameCompletion) {
  const double n[3] = {1, -2, 2};
  double M[9], img[3];
  a3ref(M, n);
  times3(img, n, M);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(img[k], -n[k], 1e-14);
  const double inplane[3] = {2, 1, 0};
  times3(img, inplane, M);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(img[k], inplane[k], 1e-14);

  double x[3], y[3];
  const double ez[3] = {0, 0, 1};
  a3vec(x, y, ez);
  EXPECT_EQ(x[0], 1.0);
  EXPECT_EQ(x[1], 0.0);
  EXPECT_EQ(x[2], 0.0);
  EXPECT_EQ(y[0], 0.0);
  EXPECT_EQ(y[1], 1.0);
  EXPECT_EQ(y[2], 0.0);
  const double zs[][3] = {{1, 0, 0}, {0, 1, 0}, {0.3, -0.8, 0.2}, {-2, 5, 1}};
  for (const auto& z : zs) {
    a3vec(x, y, z);
    const double zn = std::sqrt(dot3(z, z));
    // (x, y, z) right-handed and orthonormal: x . (y x z) = 1.
    const double c[3] = {y[1] * z[2] - y[2] * z[1], y[2] * z[0] - y[0] * z[2], y[0] * z[1] - y[1] * z[0]};
    EXPECT_NEAR(dot3(x, c) / zn, 1.0, 1e-14);
    EXPECT_NEAR(dot3(x, x), 1.0, 1e-14);
    EXPECT_NEAR(dot3(y, y), 1.0, 1e-14);
    EXPECT_NEAR(dot3(x, z), 0.0, 1e-14);
    EXPECT_NEAR(dot3(x, y), 0.0, 1e-14);
  }
  const double zero[3] = {0, 0, 0};
  a3vec(x, y, zero);
  EXPECT_EQ(x[0], 1.0);
  EXPECT_EQ(y[1], 1.0);
}

TEST(PointGroupGeometry, LinesAndPlanes) {
  double u[3];
  const double line[] = {0, 0, -2, 0, 0, 1, 0, 0, 0.5};
  EXPECT_EQ(symlin(u, line, 3, kTol), 1);
  EXPECT_EQ(u[2], 1.0);  // the largest component made positive
  const double bent[] = {0, 0, -2, 0, 0, 1, 0.02, 0, 0.5};
  EXPECT_EQ(symlin(u, bent, 3, kTol), 0);
  EXPECT_EQ(symlin(u, bent, 3, 0.05), 1);
  const double origin[] = {0, 0, 0, 0.001, 0, 0};
  EXPECT_EQ(symlin(u, origin, 2, kTol), -1);
  EXPECT_EQ(symlin(u, origin, 0, kTol), -1);

  double n[3];
  const double plane[] = {1, 0, 0, 0, 2, 0, -1, -1, 0};
  EXPECT_EQ(sympln(n, plane, 3, kTol), 1);
  EXPECT_EQ(n[2], 1.0);
  const double tilted[] = {1, 0, -0.5, 0, 2, 0, -1, -1, 0.5};
  EXPECT_EQ(sympln(n, tilted, 3, kTol), 1);
  EXPECT_NEAR(dot3(n, tilted), 0.0, 1e-14);
  EXPECT_NEAR(dot3(n, tilted + 6), 0.0, 1e-14);
  EXPECT_GT(std::fabs(n[2]), 0.0);
  const double solid[] = {1, 0, 0, 0, 2, 0, 0, 0, 1};
  EXPECT_EQ(sympln(n, solid, 3, kTol), 0);
  EXPECT_EQ(sympln(n, line, 3, kTol), -1);
  EXPECT_EQ(sympln(n, origin, 2, kTol), -1);
  EXPECT_EQ(sympln(nullptr, plane, 3, kTol), 1);
}

TEST(PointGroupGeometry, CandidatesFromPairs) {
  double c[6];
  // Neighbouring corners of a square at height 0.5 about z, radius 1.
  const double h = 0.5, r = 1.0;
  const double a[3] = {r, 0, h}, b[3] = {0, r, h};
  ASSERT_EQ(symax2(c, a, b, 4, kTol), 2);
  bool found = false;
  for (int k = 0; k < 2; ++k) found = found || std::fabs(std::fabs(c[3 * k + 2]) - 1.0) < 1e-12;
  EXPECT_TRUE(found);
  for (int k = 0; k < 2; ++k) EXPECT_NEAR(dot3(c + 3 * k, c + 3 * k), 1.0, 1e-14);
  // The same corners as neighbours of a triangle: the axis through the
  // origin about which they are 120 degrees apart.
  ASSERT_EQ(symax2(c, a, b, 3, kTol), 2);
  for (int k = 0; k < 2; ++k) {
    double M[9], img[3];
    a3rot(M, c + 3 * k, 1, 2 * kPi / 3);
    times3(img, a, M);
    double M2[9], img2[3];
    a3rot(M2, c + 3 * k, 1, -2 * kPi / 3);
    times3(img2, a, M2);
    const double d1 =
        (img[0] - b[0]) * (img[0] - b[0]) + (img[1] - b[1]) * (img[1] - b[1]) + (img[2] - b[2]) * (img[2] - b[2]);
    const double d2 =
        (img2[0] - b[0]) * (img2[0] - b[0]) + (img2[1] - b[1]) * (img2[1] - b[1]) + (img2[2] - b[2]) * (img2[2] - b[2]);
    EXPECT_LT(std::min(d1, d2), 1e-20);
  }
  // Corners in a plane through the origin: the normal alone.
  const double p[3] = {r, 0, 0}, q[3] = {0, r, 0};
  ASSERT_EQ(symax2(c, p, q, 4, kTol), 1);
  EXPECT_NEAR(std::fabs(c[2]), 1.0, 1e-14);
  // Two-fold: the midpoint direction.
  ASSERT_EQ(symax2(c, a, b, 2, kTol), 1);
  EXPECT_NEAR(c[0], c[1], 1e-14);
  // A pair across the origin, unequal distances, coinciding atoms.
  const double ma[3] = {-r, 0, -h};
  EXPECT_EQ(symax2(c, a, ma, 2, kTol), -1);
  const double far[3] = {2, 0, 0};
  EXPECT_EQ(symax2(c, a, far, 3, kTol), 0);
  EXPECT_EQ(symax2(c, a, a, 3, kTol), 0);
  // A side too long for the distance from the origin.
  EXPECT_EQ(symax2(c, p, q, 6, kTol), 0);

  ASSERT_EQ(symax23(c, p, q, kTol), 2);  // perpendicular: normal and the second atom
  EXPECT_NEAR(c[2], 1.0, 1e-14);
  EXPECT_NEAR(c[4], 1.0, 1e-14);
  ASSERT_EQ(symax23(c, p, a, kTol), 1);
  EXPECT_EQ(symax23(c, p, far, kTol), 0);

  ASSERT_EQ(sympl2(c, p, q, kTol), 1);
  EXPECT_NEAR(c[0], 1 / std::sqrt(2.0), 1e-14);
  EXPECT_NEAR(c[1], -1 / std::sqrt(2.0), 1e-14);
  EXPECT_EQ(sympl2(c, p, far, kTol), 0);
  EXPECT_EQ(sympl2(c, p, p, kTol), 0);
}

TEST(PointGroupGeometry, FrameFromCandidates) {
  const double list[] = {0.6, 0.0, -0.8, 0.0, 1.0, 0.0, 0.8, 0.0, 0.6};
  double z[3], x[3];
  symu2(z, x, list, 2, 0, 3);
  // z: largest |z component| (the first), signed non-negative in z.
  EXPECT_NEAR(z[0], -0.6, 1e-15);
  EXPECT_NEAR(z[2], 0.8, 1e-15);
  // x: the third (largest |x| among the others), made orthogonal to z.
  EXPECT_NEAR(x[0], 0.8, 1e-15);
  EXPECT_NEAR(x[2], 0.6, 1e-15);
  // With zc < 0 z is kept and every vector competes for x.
  const double zz[3] = {0, 0, 1};
  double xx[3];
  for (int k = 0; k < 3; ++k) z[k] = zz[k];
  symu2(z, xx, list, -1, 1, 3);
  EXPECT_EQ(z[2], 1.0);
  EXPECT_NEAR(xx[1], 1.0, 1e-15);
  // A list vector along z leaves x to the frame completion.
  const double along[] = {0, 0, 1};
  symu2(z, xx, along, -1, 0, 1);
  EXPECT_NEAR(dot3(xx, z), 0.0, 1e-15);
  EXPECT_NEAR(dot3(xx, xx), 1.0, 1e-15);
}

TEST(PointGroupGeometry, ConfirmationAndCounts) {
  std::vector<double> xyz;
  std::vector<int32_t> z;
  ASSERT_TRUE(symtest_molecule(2, &xyz, &z));  // methane
  const int n = static_cast<int>(z.size());
  EXPECT_EQ(syminv(z.data(), xyz.data(), n, kTol), 0);
  double axes[3 * 16];
  EXPECT_EQ(symrot(axes, z.data(), xyz.data(), nullptr, 3, n, kTol, 11), 4);
  EXPECT_EQ(symrot(axes, z.data(), xyz.data(), nullptr, 2, n, kTol, 16), 3);
  EXPECT_EQ(symrot(axes, z.data(), xyz.data(), nullptr, 4, n, kTol, 16), 0);
  EXPECT_EQ(symrot(axes, z.data(), xyz.data(), nullptr, 2, n, kTol, 2), 2);  // capped
  EXPECT_EQ(symref(axes, z.data(), xyz.data(), nullptr, n, 16, kTol), 6);
  // The two-fold axes are the coordinate axes.
  symrot(axes, z.data(), xyz.data(), nullptr, 2, n, kTol, 16);
  for (int k = 0; k < 3; ++k) {
    const double* a = axes + 3 * k;
    EXPECT_NEAR(std::max({std::fabs(a[0]), std::fabs(a[1]), std::fabs(a[2])}), 1.0, 1e-12);
  }

  ASSERT_TRUE(symtest_molecule(3, &xyz, &z));  // benzene
  const int nb = static_cast<int>(z.size());
  EXPECT_EQ(syminv(z.data(), xyz.data(), nb, kTol), 1);
  const double ez[3] = {0, 0, 1};
  EXPECT_EQ(symrot(axes, z.data(), xyz.data(), nullptr, 6, nb, kTol, 2), 1);
  EXPECT_EQ(symrot(axes, z.data(), xyz.data(), ez, 2, nb, kTol, 16), 6);
  EXPECT_EQ(symref(axes, z.data(), xyz.data(), ez, nb, 16, kTol), 6);
  EXPECT_EQ(symref(axes, z.data(), xyz.data(), nullptr, nb, 16, kTol), 6);  // the molecular plane is no pair's
  // Types that differ for equivalent atoms remove the elements.
  std::vector<int32_t> t = z;
  t[0] = 99;
  EXPECT_EQ(symrot(axes, t.data(), xyz.data(), nullptr, 6, nb, kTol, 2), 0);
  double M[9];
  a3rot(M, ez, 1, kPi / 3);
  EXPECT_EQ(symtr(z.data(), xyz.data(), M, nb, kTol), 1);
  EXPECT_EQ(symtr(t.data(), xyz.data(), M, nb, kTol), 0);
  EXPECT_EQ(symtr(nullptr, xyz.data(), M, 0, kTol), 1);
}

// Atoms moved by at most this (to_bohr) in the perturbed trials: a hundredth of
// the tolerance. The n-gon axis candidates compare tol^2 with a length
// (|R - l|), so noise much above tol^2 can hide an in-plane polygon's axis.
constexpr double kPerturb = 1e-4;

struct Expected {
  int k;
  const char* name;
  const char* symbol;
  int count;
};
const Expected kMolecules[] = {{0, "water", "C2v", 2},    {1, "ammonia", "C3v", 1}, {2, "methane", "Td", 1},
                               {3, "benzene", "D6h", 2},  {4, "ethane", "D3d", 1},  {5, "allene", "D2d", 1},
                               {6, "SF6", "Oh", 1},       {7, "C60", "Ih", 1},      {8, "HCN", "C*v", 1},
                               {9, "N2", "D*h", 1},       {10, "general", "C1", 1}, {11, "inversion", "Ci", 1},
                               {12, "ethylene", "D2h", 6}};

TEST_F(PointGroup, StandardMoleculesInAnyOrientation) {
  std::mt19937 rng(20240611);
  for (const Expected& e : kMolecules) {
    std::vector<double> xyz;
    std::vector<int32_t> z;
    ASSERT_TRUE(symtest_molecule(e.k, &xyz, &z));
    for (int trial = 0; trial < 4; ++trial) {
      std::vector<double> x = xyz;
      if (trial > 0) {
        double R[9];
        random_rotation(R, rng);
        x = rotated(xyz, R);
      }
      if (trial > 1) perturb(&x, kPerturb, &rng);
      const std::string what = std::string(e.name) + " trial " + std::to_string(trial);
      const Found f = detect(x, z, kTol);
      EXPECT_EQ(code_text(f.letter, f.order, f.suffix), e.symbol) << what;
      EXPECT_EQ(f.count, e.count) << what;
      for (int m = 0; m < f.count; ++m) expect_standard_frame(f, m, x, z, kTol, what);
    }
  }
}

// Generators typed here, for points as row vectors.
using Op = std::vector<double>;
Op cz(int n, double zz = 1.0) {
  const double c = std::cos(2 * kPi / n), s = std::sin(2 * kPi / n);
  return {c, s, 0, -s, c, 0, 0, 0, zz};
}
Op dg(double a, double b, double c) { return {a, 0, 0, 0, b, 0, 0, 0, c}; }
const Op kC3d = {0, 1, 0, 0, 0, 1, 1, 0, 0};     // (x, y, z) -> (z, x, y): C3 about (1, 1, 1)
const Op kSwapXY = {0, 1, 0, 1, 0, 0, 0, 0, 1};  // mirror x = y
Op c5_vertex() {
  const double u[3] = {0, 1, kPhi};  // a vertex of the icosahedron (0, +-1, +-phi)
  Op M(9);
  row_rotation(M.data(), u, 2 * kPi / 5);
  return M;
}

// Orbit of a point under the group generated by gens (closure by images).
std::vector<double> orbit(const double* p, const std::vector<Op>& gens) {
  std::vector<double> pts(p, p + 3);
  for (size_t i = 0; i < pts.size() / 3; ++i) {
    for (const Op& g : gens) {
      double q[3];
      times3(q, &pts[3 * i], g.data());
      bool known = false;
      for (size_t j = 0; j < pts.size() / 3 && !known; ++j) {
        known =
            std::fabs(q[0] - pts[3 * j]) + std::fabs(q[1] - pts[3 * j + 1]) + std::fabs(q[2] - pts[3 * j + 2]) < 1e-9;
      }
      if (!known) pts.insert(pts.end(), q, q + 3);
    }
  }
  return pts;
}

struct GroupCase {
  const char* symbol;
  int count;
  int order;
  std::vector<Op> gens;
};

// Three generic points of different types: their orbits, centred, have the
// symmetry of the generated group and no more (two orbits can be coplanar or
// related by an extra two-fold axis).
TEST_F(PointGroup, OrbitsOfEveryGroupFamily) {
  const Op sx = dg(-1, 1, 1), sy = dg(1, -1, 1), sz = dg(1, 1, -1), inv = dg(-1, -1, -1), c2x = dg(1, -1, -1);
  const std::vector<GroupCase> cases = {
      {"C2", 1, 2, {cz(2)}},
      {"Cs", 1, 2, {sz}},
      {"Ci", 1, 2, {inv}},
      {"C2h", 1, 4, {cz(2), sz}},
      {"C2v", 2, 4, {cz(2), sy}},
      {"D2", 6, 4, {cz(2), c2x}},
      {"D2h", 6, 8, {cz(2), c2x, inv}},
      {"D2d", 1, 8, {cz(4, -1), kSwapXY}},
      {"S4", 1, 4, {cz(4, -1)}},
      {"C3", 1, 3, {cz(3)}},
      {"C3v", 1, 6, {cz(3), sy}},
      {"C3h", 1, 6, {cz(3), sz}},
      {"D3", 1, 6, {cz(3), c2x}},
      {"D3h", 1, 12, {cz(3), c2x, sz}},
      {"D3d", 1, 12, {cz(3), c2x, inv}},
      {"S6", 1, 6, {cz(6, -1)}},
      {"C4", 1, 4, {cz(4)}},
      {"C4v", 2, 8, {cz(4), sx}},
      {"C4h", 1, 8, {cz(4), sz}},
      {"D4", 2, 8, {cz(4), c2x}},
      {"D4h", 2, 16, {cz(4), c2x, sz}},
      {"D4d", 1, 16, {cz(8, -1), sy}},
      {"S8", 1, 8, {cz(8, -1)}},
      {"C5v", 1, 10, {cz(5), sy}},
      {"D5h", 1, 20, {cz(5), c2x, sz}},
      {"C6v", 2, 12, {cz(6), sy}},
      {"D6h", 2, 24, {cz(6), c2x, sz}},
      {"T", 1, 12, {kC3d, dg(-1, -1, 1)}},
      {"Th", 1, 24, {kC3d, dg(-1, -1, 1), inv}},
      {"Td", 1, 24, {kC3d, dg(-1, -1, 1), kSwapXY}},
      {"O", 1, 24, {kC3d, cz(4)}},
      {"Oh", 1, 48, {kC3d, cz(4), inv}},
      {"I", 1, 60, {kC3d, dg(-1, -1, 1), c5_vertex()}},
      {"Ih", 1, 120, {kC3d, dg(-1, -1, 1), c5_vertex(), inv}},
  };
  const double points[3][3] = {{1.3, 0.5, 0.9}, {-0.45, 1.15, 0.35}, {0.25, -0.7, 1.45}};
  std::mt19937 rng(7);
  for (const GroupCase& g : cases) {
    std::vector<double> xyz;
    std::vector<int32_t> z;
    for (int t = 0; t < 3; ++t) {
      const std::vector<double> a = orbit(points[t], g.gens);
      ASSERT_EQ(a.size(), 3u * g.order) << g.symbol;
      xyz.insert(xyz.end(), a.begin(), a.end());
      z.insert(z.end(), a.size() / 3, t + 1);
    }
    centre(&xyz);
    for (int trial = 0; trial < 3; ++trial) {
      std::vector<double> x = xyz;
      if (trial > 0) {
        double R[9];
        random_rotation(R, rng);
        x = rotated(xyz, R);
      }
      if (trial > 1) perturb(&x, kPerturb, &rng);
      const std::string what = std::string(g.symbol) + " trial " + std::to_string(trial);
      const Found f = detect(x, z, kTol);
      EXPECT_EQ(code_text(f.letter, f.order, f.suffix), g.symbol) << what;
      EXPECT_EQ(f.count, g.count) << what;
      for (int m = 0; m < f.count; ++m) expect_standard_frame(f, m, x, z, kTol, what);
    }
  }
}

TEST_F(PointGroup, WaterFrameAndItsAlternative) {
  std::vector<double> xyz;
  std::vector<int32_t> z;
  ASSERT_TRUE(symtest_molecule(0, &xyz, &z));
  // Input in the yz plane: x is the molecular plane's normal (larger |x|),
  // y the normal of the plane exchanging the hydrogens, z the two-fold axis.
  Found f = detect(xyz, z, kTol);
  ASSERT_EQ(f.count, 2);
  const double first[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, second[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
  for (int k = 0; k < 9; ++k) {
    EXPECT_NEAR(f.orient[k], first[k], 1e-12);
    EXPECT_NEAR(f.orient[9 + k], second[k], 1e-12);
  }
  std::mt19937 rng(3);
  for (int trial = 0; trial < 5; ++trial) {
    double R[9];
    random_rotation(R, rng);
    const std::vector<double> x = rotated(xyz, R);
    f = detect(x, z, kTol);
    ASSERT_EQ(f.count, 2);
    // Independent normals: of the molecular plane and of the plane between the hydrogens.
    const double* o = &x[0];
    const double* h1 = &x[3];
    const double* h2 = &x[6];
    const double u[3] = {h1[0] - o[0], h1[1] - o[1], h1[2] - o[2]}, v[3] = {h2[0] - o[0], h2[1] - o[1], h2[2] - o[2]};
    double n1[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    double n2[3] = {h1[0] - h2[0], h1[1] - h2[1], h1[2] - h2[2]};
    double axis[3] = {o[0] - (h1[0] + h2[0]) / 2, o[1] - (h1[1] + h2[1]) / 2, o[2] - (h1[2] + h2[2]) / 2};
    for (double* w : {n1, n2, axis}) {
      const double l = std::sqrt(dot3(w, w));
      for (int k = 0; k < 3; ++k) w[k] /= l;
    }
    const double* xn = std::fabs(n1[0]) > std::fabs(n2[0]) ? n1 : n2;
    const double* yn = xn == n1 ? n2 : n1;
    EXPECT_NEAR(std::fabs(dot3(f.orient, xn)), 1.0, 1e-12);
    EXPECT_NEAR(std::fabs(dot3(f.orient + 3, yn)), 1.0, 1e-12);
    EXPECT_NEAR(std::fabs(dot3(f.orient + 6, axis)), 1.0, 1e-12);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(f.orient[9 + k], f.orient[3 + k]);
      EXPECT_EQ(f.orient[12 + k], f.orient[k]);
      EXPECT_EQ(f.orient[15 + k], f.orient[6 + k]);
    }
  }
}

TEST_F(PointGroup, BenzeneAlternativeTurnedBySixthOfPi) {
  std::vector<double> xyz;
  std::vector<int32_t> z;
  ASSERT_TRUE(symtest_molecule(3, &xyz, &z));
  std::mt19937 rng(11);
  double R[9];
  random_rotation(R, rng);
  const Found f = detect(rotated(xyz, R), z, kTol);
  ASSERT_EQ(f.count, 2);
  const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(f.orient[9 + k], c * f.orient[k] + s * f.orient[3 + k], 1e-14);
    EXPECT_NEAR(f.orient[12 + k], c * f.orient[3 + k] - s * f.orient[k], 1e-14);
    EXPECT_EQ(f.orient[15 + k], f.orient[6 + k]);
  }
  // The principal axis is the ring normal: R turned the input z into R's third column.
  const double normal[3] = {R[2], R[5], R[8]};
  EXPECT_NEAR(dot3(f.orient + 6, normal), normal[2] < 0 ? -1.0 : 1.0, 1e-12);
}

TEST_F(PointGroup, PlanarD2hOffersSixFrames) {
  std::vector<double> xyz;
  std::vector<int32_t> z;
  ASSERT_TRUE(symtest_molecule(12, &xyz, &z));
  const Found f = detect(xyz, z, kTol);
  ASSERT_EQ(f.count, 6);
  const int order[6][3] = {{0, 1, 2}, {1, 0, 2}, {1, 2, 0}, {2, 1, 0}, {2, 0, 1}, {0, 2, 1}};
  for (int m = 0; m < 6; ++m) {
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(f.orient[9 * m + 3 * r + k], f.orient[3 * order[m][r] + k]);
    }
  }
}

TEST_F(PointGroup, DegenerateFrames) {
  const std::vector<int32_t> one = {6};
  // A single atom, also away from the origin, and no atoms at all.
  for (const std::vector<double>& x : {std::vector<double>{0, 0, 0}, std::vector<double>{1, 2, 3}}) {
    const Found f = detect(x, one, kTol);
    EXPECT_EQ(code_text(f.letter, f.order, f.suffix), "D*h");
    EXPECT_EQ(f.count, 1);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(f.orient[k], k % 4 == 0 ? 1.0 : 0.0);
  }
  Found f = detect({}, {}, kTol);
  EXPECT_EQ(code_text(f.letter, f.order, f.suffix), "D*h");
  // Two like atoms on the x axis: z along x.
  f = detect({-1, 0, 0, 1, 0, 0}, {7, 7}, kTol);
  EXPECT_EQ(code_text(f.letter, f.order, f.suffix), "D*h");
  EXPECT_NEAR(f.orient[6], 1.0, 1e-15);
  for (int k = 0; k < 9; ++k) EXPECT_TRUE(std::isfinite(f.orient[k]));
  // Unlike atoms: no inversion.
  f = detect({-1, 0, 0, 1, 0, 0}, {7, 8}, kTol);
  EXPECT_EQ(code_text(f.letter, f.order, f.suffix), "C*v");
  // Atoms all at the origin within tol define no line: D*h with the input axes.
  f = detect({0, 0, 0, 0.001, 0, 0, 0, -0.002, 0.003}, {6, 6, 1}, kTol);
  EXPECT_EQ(code_text(f.letter, f.order, f.suffix), "D*h");
  for (int k = 0; k < 9; ++k) EXPECT_EQ(f.orient[k], k % 4 == 0 ? 1.0 : 0.0);
  // A frame in general position and an inversion-only frame keep the input axes.
  std::vector<double> xyz;
  std::vector<int32_t> z;
  for (int k : {10, 11}) {
    ASSERT_TRUE(symtest_molecule(k, &xyz, &z));
    f = detect(xyz, z, kTol);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(f.orient[i], i % 4 == 0 ? 1.0 : 0.0);
  }
  EXPECT_EQ(f.order, 0);
  EXPECT_EQ(f.suffix, 'i');
  // Zero tolerance: only exact images count. The half turn of water is off
  // by the rounding of sin(pi); the plane exchanging the hydrogens is exact.
  ASSERT_TRUE(symtest_molecule(0, &xyz, &z));
  f = detect(xyz, z, 0.0);
  EXPECT_EQ(code_text(f.letter, f.order, f.suffix), "Cs");
}

// Every atom doubled onto itself: pairs of coinciding atoms span no polygon
// side and no mirror, and must not spoil the candidates of the others.
TEST_F(PointGroup, CoincidingAtoms) {
  for (int k : {3, 2, 6}) {
    std::vector<double> xyz;
    std::vector<int32_t> z;
    ASSERT_TRUE(symtest_molecule(k, &xyz, &z));
    const Found single = detect(xyz, z, kTol);
    std::vector<double> x2 = xyz;
    x2.insert(x2.end(), xyz.begin(), xyz.end());
    std::vector<int32_t> z2 = z;
    z2.insert(z2.end(), z.begin(), z.end());
    const Found f = detect(x2, z2, kTol);
    EXPECT_EQ(code_text(f.letter, f.order, f.suffix), code_text(single.letter, single.order, single.suffix));
    EXPECT_EQ(f.count, single.count);
    for (double v : f.orient) EXPECT_TRUE(std::isfinite(v));
  }
}

TEST_F(PointGroup, TypesLowerTheGroup) {
  std::vector<double> xyz;
  std::vector<int32_t> z;
  ASSERT_TRUE(symtest_molecule(0, &xyz, &z));
  std::vector<int32_t> t = {8, 1, 2};
  Found f = detect(xyz, t, kTol);
  EXPECT_EQ(code_text(f.letter, f.order, f.suffix), "Cs");
  // Without types water is still C2v; with types absent benzene's C and H
  // rings, at different radii, are told apart by geometry alone.
  f = detect(xyz, z, kTol, 20, false);
  EXPECT_EQ(code_text(f.letter, f.order, f.suffix), "C2v");
  ASSERT_TRUE(symtest_molecule(3, &xyz, &z));
  f = detect(xyz, z, kTol, 20, false);
  EXPECT_EQ(code_text(f.letter, f.order, f.suffix), "D6h");
  t = z;
  t[0] = 7;  // one ring carbon made a nitrogen: pyridine-like
  f = detect(xyz, t, kTol);
  EXPECT_EQ(code_text(f.letter, f.order, f.suffix), "C2v");
  t = z;
  t[0] = t[3] = 7;  // para positions: D2h
  f = detect(xyz, t, kTol);
  EXPECT_EQ(code_text(f.letter, f.order, f.suffix), "D2h");
}

TEST_F(PointGroup, HighestAxisOrder) {
  std::vector<double> xyz;
  std::vector<int32_t> z;
  ASSERT_TRUE(symtest_molecule(3, &xyz, &z));
  // Below the true order the search settles for the largest subgroup axis.
  Found f = detect(xyz, z, kTol, 5);
  EXPECT_EQ(code_text(f.letter, f.order, f.suffix), "D3h");
  // Without axes of order 3 or more, benzene's seven two-fold axes fit no
  // group (at most three): a failure.
  f = detect(xyz, z, kTol, 2);
  EXPECT_EQ(f.count, -1);
  // A huge nmax is capped and ends quickly.
  f = detect(xyz, z, kTol, INT_MAX);
  EXPECT_EQ(code_text(f.letter, f.order, f.suffix), "D6h");
}

// symdet confirms elements through atoms sorted by their distance from the
// origin; the public symtr, symrot and symref search every atom. A ball of
// rock salt about one ion (Oh, 179 ions of two kinds), turned and shaken by
// 0.3 tol, gives the plain search's counts of the elements that make Oh, and
// symdet finds Oh with a frame that every operation maps onto itself.
TEST_F(PointGroup, LargeClusterAgreesWithThePlainSearch) {
  std::vector<double> ball;
  std::vector<int32_t> z;
  const double a = 5.3;  // to_bohr between neighbouring ions
  for (int i = -4; i <= 4; ++i)
    for (int j = -4; j <= 4; ++j)
      for (int k = -4; k <= 4; ++k) {
        if (i * i + j * j + k * k > 12) continue;
        ball.insert(ball.end(), {i * a, j * a, k * a});
        z.push_back((i + j + k) % 2 == 0 ? 11 : 17);
      }
  ASSERT_EQ(z.size(), 179u);
  std::mt19937 rng(5);
  double R[9];
  random_rotation(R, rng);
  std::vector<double> x = rotated(ball, R);
  perturb(&x, 0.3 * kTol, &rng);
  const int n = static_cast<int>(z.size());
  double found[3 * 16];
  EXPECT_EQ(symrot(found, z.data(), x.data(), nullptr, 3, n, kTol, 11), 4);
  EXPECT_EQ(symrot(found, z.data(), x.data(), nullptr, 2, n, kTol, 16), 9);
  EXPECT_EQ(symrot(found, z.data(), x.data(), nullptr, 4, n, kTol, 4), 3);
  EXPECT_EQ(symref(found, z.data(), x.data(), nullptr, n, 16, kTol), 9);
  const Found f = detect(x, z, kTol);
  EXPECT_EQ(code_text(f.letter, f.order, f.suffix), "Oh");
  EXPECT_EQ(f.count, 1);
  // Shaken by 0.3 tol, images under the composed operations may be off by
  // more than tol: the frame is checked within 2 tol.
  expect_standard_frame(f, 0, x, z, 2 * kTol, "rock salt");
  // One chloride of the outer shell made bromide: only the elements through
  // that ion remain (C4v about its axis), as the plain search finds too.
  std::vector<int32_t> t = z;
  int far = 0;
  for (int i = 0; i < n; ++i)
    if (ball[3 * i] == 3 * a && ball[3 * i + 1] == 0 && ball[3 * i + 2] == 0) far = i;
  t[far] = 35;
  EXPECT_EQ(symrot(found, t.data(), x.data(), nullptr, 4, n, kTol, 4), 1);
  EXPECT_EQ(symref(found, t.data(), x.data(), nullptr, n, 16, kTol), 4);
  const Found g = detect(x, t, kTol);
  EXPECT_EQ(code_text(g.letter, g.order, g.suffix), "C4v");
  for (int m = 0; m < g.count; ++m) expect_standard_frame(g, m, x, t, 2 * kTol, "rock salt with one bromide");
}

// The window of distances from the origin holds an atom that lies just
// within tol of an image even when all of that lies along the radius. The
// carbons give the mirror x = 0 exactly; the hydrogen B is the mirror image
// of A moved outward by 0.99 tol (Cs, as the plain search finds) or by
// 1.01 tol (C1).
TEST_F(PointGroup, ImagesJustWithinTheToleranceAlongTheRadius) {
  const double ax = 1.5, ay = 1.0, r = std::hypot(ax, ay);
  const std::vector<int32_t> z = {6, 6, 1, 1};
  for (const double move : {0.99, 1.01}) {
    const double s = 1.0 + move * kTol / r;
    const std::vector<double> x = {1.2, 0, 0.3, -1.2, 0, 0.3, ax, ay, 0, -ax * s, ay * s, 0};
    double normals[3 * 4];
    EXPECT_EQ(symref(normals, z.data(), x.data(), nullptr, 4, 4, kTol), move < 1.0 ? 1 : 0) << move;
    const Found f = detect(x, z, kTol);
    EXPECT_EQ(code_text(f.letter, f.order, f.suffix), move < 1.0 ? "Cs" : "C1") << move;
  }
}

TEST_F(PointGroup, ReleasesItsWorkingRoom) {
  std::vector<double> xyz;
  std::vector<int32_t> z;
  ASSERT_TRUE(symtest_molecule(3, &xyz, &z));
  void* before = memm(nullptr, 64, 1);
  arena_free(before);
  detect(xyz, z, kTol);
  void* after = memm(nullptr, 64, 1);
  EXPECT_EQ(before, after);
  arena_free(after);
}

TEST_F(PointGroup, BadInputStops) {
  const std::vector<double> xyz = {0, 0, 1, 0, 0, -1};
  const std::vector<int32_t> z = {1, 1};
  QV_EXPECT_STOP(detect(xyz, z, -0.01), "symdet: bad tolerance -0.01");
  QV_EXPECT_STOP(detect(xyz, z, std::numeric_limits<double>::quiet_NaN()), "symdet: bad tolerance nan");
  const std::vector<double> bad = {0, 0, 1, 0, std::numeric_limits<double>::infinity(), -1};
  QV_EXPECT_STOP(detect(bad, z, kTol), "symdet: coordinate 1 of atom 2 is not finite");
}

}  // namespace
}  // namespace qv
