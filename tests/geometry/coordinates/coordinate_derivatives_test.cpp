// First and second derivatives of the five coordinate types against central
// differences (five-point stencil) of the values and of the analytic first
// derivatives, at general, near-linear and planar geometries; translational
// sums; the singular-geometry values; the reference-axis linear bends
// against a separate fixed atom; the value-only and first-derivative members.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/internal_coordinates.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;
using qv_test::kDeg;

// First double of block (a, b), a >= b, of a CoordB2 row.
constexpr int kBlock[4][4] = {{0, -1, -1, -1}, {6, 15, -1, -1}, {21, 30, 39, -1}, {45, 54, 63, 72}};

// Dense 12 x 12 second-derivative matrix of a CoordB2 row.
std::vector<double> dense(const double* row) {
  std::vector<double> H(144);
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b <= a; ++b)
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) {
          double v;
          if (a > b) {
            v = row[kBlock[a][b] + 3 * p + q];
          } else {
            const int hi = p > q ? p : q, lo = p > q ? q : p;
            v = row[kBlock[a][a] + hi * (hi + 1) / 2 + lo];
          }
          H[12 * (3 * a + p) + 3 * b + q] = v;
          H[12 * (3 * b + q) + 3 * a + p] = v;
        }
  return H;
}

// One coordinate over atoms 0 .. 3 of a four-atom structure.
struct One {
  int type;
  int atoms[4];
  double value(const double* x) const {
    const int32_t list[10] = {type, atoms[0], atoms[1], atoms[2], atoms[3], 0, 0, 0, 0, 0};
    double q = 0;
    CoordVal(&q, nullptr, nullptr, x, list);
    return q;
  }
  // Gradient over the 12 Cartesian components of the four atoms.
  std::vector<double> gradient(const double* x) const {
    const int32_t list[10] = {type, atoms[0], atoms[1], atoms[2], atoms[3], 0, 0, 0, 0, 0};
    double q = 0, B[12];
    CoordVal(&q, B, nullptr, x, list);
    std::vector<double> g(12, 0.0);
    for (int s = 0; s < CoordAtoms(type); ++s)
      for (int p = 0; p < 3; ++p) g[3 * atoms[s] + p] += B[3 * s + p];
    return g;
  }
  std::vector<double> hessian(const double* x) const {
    const int32_t list[10] = {type, atoms[0], atoms[1], atoms[2], atoms[3], 0, 0, 0, 0, 0};
    double q = 0, B[12], B2[78];
    CoordVal(&q, B, B2, x, list);
    const std::vector<double> slots = dense(B2);
    std::vector<double> H(144, 0.0);
    const int used = CoordAtoms(type);
    for (int s = 0; s < used; ++s)
      for (int t = 0; t < used; ++t)
        for (int p = 0; p < 3; ++p)
          for (int q2 = 0; q2 < 3; ++q2)
            H[12 * (3 * atoms[s] + p) + 3 * atoms[t] + q2] += slots[12 * (3 * s + p) + 3 * t + q2];
    return H;
  }
};

void check_derivatives(const One& c, const double* x, const char* what) {
  const double h = 1e-4;
  const std::vector<double> g = c.gradient(x);
  const std::vector<double> H = c.hessian(x);
  double gscale = 1.0, hscale = 1.0;
  for (double v : g) gscale = std::fmax(gscale, std::fabs(v));
  for (double v : H) hscale = std::fmax(hscale, std::fabs(v));
  for (int k = 0; k < 12; ++k) {
    std::vector<double> y(x, x + 12);
    auto f = [&](double s) {
      y[k] = x[k] + s * h;
      return c.value(y.data());
    };
    // Torsion values may cross +-pi: differences are taken on the circle.
    auto d = [&](double a, double b) { return std::remainder(a - b, 2 * kPi); };
    const double fd = (8 * d(f(1), f(-1)) - d(f(2), f(-2))) / (12 * h);
    EXPECT_NEAR(g[k], fd, 1e-7 * gscale) << what << " dq/dx" << k;
    auto gf = [&](double s) {
      y[k] = x[k] + s * h;
      return c.gradient(y.data());
    };
    const std::vector<double> gm2 = gf(-2), gm1 = gf(-1), gp1 = gf(1), gp2 = gf(2);
    for (int l = 0; l < 12; ++l) {
      const double fd2 = (8 * (gp1[l] - gm1[l]) - (gp2[l] - gm2[l])) / (12 * h);
      EXPECT_NEAR(H[12 * k + l], fd2, 1e-7 * hscale) << what << " d2q/dx" << k << "dx" << l;
    }
  }
  // Translations change nothing: gradient and every Hessian column sum to zero over the atoms.
  for (int p = 0; p < 3; ++p) {
    double s = 0;
    for (int a = 0; a < 4; ++a) s += g[3 * a + p];
    EXPECT_NEAR(s, 0.0, 1e-12 * gscale) << what;
    for (int l = 0; l < 12; ++l) {
      double t = 0;
      for (int a = 0; a < 4; ++a) t += H[12 * (3 * a + p) + l];
      EXPECT_NEAR(t, 0.0, 1e-11 * hscale) << what;
    }
  }
}

struct Geometry {
  const char* name;
  double x[12];
};

// General structures, near-linear and planar ones (bohr).
const Geometry kGeometries[] = {
    {"general", {0.1, 0.2, -0.3, 1.4, 0.1, 0.25, 1.9, 1.5, 0.1, 3.2, 1.7, 0.9}},
    {"general 2", {-0.7, 1.1, 0.4, 0.2, 0.3, -0.2, 1.6, 0.5, 0.3, 2.1, -0.6, 1.3}},
    {"bend near 179", {-1.5, 0.0, 0.0, 0.0, 0.0, 0.0, 1.7 * std::cos(1 * kDeg), 1.7 * std::sin(1 * kDeg), 0.0, 2.9, 1.4, 0.8}},
    {"cis planar", {1.2, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.5, 1.1, 0.0, 2.2}},
    {"trans planar", {1.2, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.5, -1.1, 0.0, 2.2}},
    {"near-linear torsion", {0.3, 1.9, 0.1, 0.0, 0.0, 0.0, 0.02, 0.35, 1.6, 1.2, 0.9, 2.8}},
};

TEST(CoordinateDerivatives, StretchBendTorsionMatchCentralDifferences) {
  const One kinds[] = {{1, {0, 1, 0, 0}}, {1, {3, 1, 0, 0}}, {2, {0, 1, 2, 0}}, {2, {3, 0, 1, 0}},
                       {3, {0, 1, 2, 3}}, {3, {3, 0, 1, 2}}};
  for (const Geometry& g : kGeometries)
    for (const One& c : kinds) check_derivatives(c, g.x, g.name);
}

// Chains j-k-l that are straight, nearly straight and clearly bent.
const Geometry kChains[] = {
    {"straight", {0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 2.0, 0.0, 0.0}},
    {"nearly straight", {0.1, 1.3, 0.2, 0.0, 0.0, 0.0, 1.5, 0.05, -0.03, 3.0, 0.12, 0.05}},
    {"bent", {-0.3, 1.2, 0.5, 0.1, -0.1, 0.2, 1.6, 0.3, -0.4, 2.4, 1.1, 0.6}},
    {"general", {0.1, 0.2, -0.3, 1.4, 0.1, 0.25, 1.9, 1.5, 0.1, 3.2, 1.7, 0.9}},
};

TEST(CoordinateDerivatives, LinearBendsMatchCentralDifferences) {
  for (const Geometry& g : kChains) {
    check_derivatives({4, {0, 1, 2, 3}}, g.x, g.name);
    check_derivatives({5, {0, 1, 2, 3}}, g.x, g.name);
  }
}

// Values against the definitions, formed here with plain vector algebra.
TEST(CoordinateDerivatives, LinearBendValuesAreTheDefinedAngles) {
  auto sub = [](const double* a, const double* b, double* c) {
    for (int k = 0; k < 3; ++k) c[k] = a[k] - b[k];
  };
  auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  auto angle = [&](const double* a, const double* b) { return std::acos(dot(a, b) / std::sqrt(dot(a, a) * dot(b, b))); };
  for (const Geometry& g : kChains) {
    const double *i = g.x, *j = g.x + 3, *k = g.x + 6, *l = g.x + 9;
    double a[3], b[3], kl[3], n[3], perp[3];
    sub(i, j, a);
    sub(j, k, b);
    sub(l, k, kl);
    n[0] = a[1] * b[2] - a[2] * b[1], n[1] = a[2] * b[0] - a[0] * b[2], n[2] = a[0] * b[1] - a[1] * b[0];
    const double f = dot(a, b) / dot(b, b);
    for (int s = 0; s < 3; ++s) perp[s] = a[s] - f * b[s];
    EXPECT_NEAR(coord4(i, j, k, l), angle(n, kl), 1e-13) << g.name;
    EXPECT_NEAR(coord5(i, j, k, l), angle(kl, perp), 1e-13) << g.name;
  }
}

TEST(CoordinateDerivatives, SingularGeometries) {
  const double o[3] = {0, 0, 0};
  // Straight and folded bends.
  const double left[3] = {-1.3, 0, 0}, right[3] = {2.1, 0, 0}, far[3] = {3.3, 0, 0};
  EXPECT_EQ(coord2(left, o, right), kPi);
  EXPECT_EQ(coord2(right, o, far), 0.0);
  // Planar torsions: finite derivatives at cis and trans.
  const double i[3] = {1, 0, 0}, k[3] = {0, 0, 1}, cis[3] = {1, 0, 1}, trans[3] = {-1, 0, 1};
  double g[12], h[78];
  EXPECT_EQ(coord3xx(i, o, k, cis, g, g + 3, g + 6, g + 9, h, h + 6, h + 15, h + 21, h + 30, h + 39, h + 45, h + 54,
                     h + 63, h + 72),
            0.0);
  for (double v : g) EXPECT_TRUE(std::isfinite(v));
  for (double v : h) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(coord3(i, o, k, trans), kPi);
  const double up[3] = {0, 1, 1}, down[3] = {0, -1, 1};
  EXPECT_NEAR(coord3(i, o, k, up), -kPi / 2, 1e-15);
  EXPECT_NEAR(coord3(i, o, k, down), kPi / 2, 1e-15);
  // Linear bends of a straight chain and their zeros.
  const double li[3] = {0, 1, 0}, lk[3] = {1, 0, 0}, ll[3] = {2, 0, 0}, l0[3] = {1, 0, 1}, l2[3] = {1, 1, 0};
  EXPECT_NEAR(coord4x(li, o, lk, ll, g, g + 3, g + 6, g + 9), kPi / 2, 1e-15);
  for (int c = 0; c < 12; ++c) EXPECT_TRUE(std::isfinite(g[c]));
  EXPECT_NEAR(coord5x(li, o, lk, ll, g, g + 3, g + 6, g + 9), kPi / 2, 1e-15);
  for (int c = 0; c < 12; ++c) EXPECT_TRUE(std::isfinite(g[c]));
  EXPECT_NEAR(coord4(li, o, lk, l0), 0.0, 1e-15);
  EXPECT_NEAR(coord5(li, o, lk, l2), 0.0, 1e-7);  // acos near 1: sqrt of the rounding
  // Undefined derivatives come out as zeros, never NaN.
  EXPECT_EQ(coord2x(left, o, right, g, g + 3, g + 6), kPi);
  for (int c = 0; c < 9; ++c) EXPECT_EQ(g[c], 0.0);
}

// With i and j the same atom the reference direction is an axis t: the value
// is that of a separate atom at rj + t, and the derivatives those of such an
// atom moving with j (the direction d1 = t is fixed). The axis is x
// unless the chain lies within 53 degrees of it, then y, then z: nearby
// chains keep one axis (cases 4 and 5).
TEST(CoordinateDerivatives, ReferenceAxisLinearBends) {
  struct Case {
    double j[3], t[3];
  } cases[] = {
      {{0.0, 0.0, 0.0}, {0, 1, 0}},      // w = rj - rk = (-1, -0.1, -0.2): within 53 degrees of x
      {{0.0, 0.1, 0.2}, {0, 1, 0}},      // w = (-1, 0, 0): y
      {{0.5, -0.4, -0.3}, {1, 0, 0}},    // w = (-0.5, -0.5, -0.5): |cos| 0.577 to x, below 0.6
      {{1.0, 0.1, 2.2}, {1, 0, 0}},      // w = (0, 0, 2): a chain along z keeps x
      {{1.02, 0.09, 2.2}, {1, 0, 0}},    // w = (0.02, -0.01, 2), smallest component y: still x
      {{0.0, -0.9, 0.3}, {0, 0, 1}},     // w = (-1, -1, 0.1): within 53 degrees of x and of y
  };
  const double k[3] = {1.0, 0.1, 0.2};
  const double l[3] = {2.3, 0.25, 0.1};
  using Kernel = double (*)(const double*, const double*, const double*, const double*, double*, double*, double*,
                            double*, double*, double*, double*, double*, double*, double*, double*, double*, double*,
                            double*);
  for (Kernel f : {static_cast<Kernel>(coord4xx), static_cast<Kernel>(coord5xx)}) {
    for (const Case& c : cases) {
      const double p[3] = {c.j[0] + c.t[0], c.j[1] + c.t[1], c.j[2] + c.t[2]};
      double g1[12], h1[78], g2[12], h2[78];
      for (double& v : g1) v = 7.0;  // gi must stay untouched
      for (double& v : h1) v = 7.0;
      auto call = [&](const double* ri, double* g, double* h) {
        return f(ri, c.j, k, l, g, g + 3, g + 6, g + 9, h, h + 6, h + 15, h + 21, h + 30, h + 39, h + 45, h + 54,
                 h + 63, h + 72);
      };
      const double v1 = call(c.j, g1, h1);
      const double v2 = call(p, g2, h2);
      EXPECT_NEAR(v1, v2, 1e-15);
      for (int s = 0; s < 3; ++s) EXPECT_EQ(g1[s], 7.0);
      // The point rj + t moves with j: d/dxj is d/dxi + d/dxj of the separate atom.
      for (int s = 0; s < 3; ++s) EXPECT_NEAR(g1[3 + s], g2[s] + g2[3 + s], 1e-14);
      for (int s = 6; s < 12; ++s) EXPECT_NEAR(g1[s], g2[s], 1e-14);
      for (int b : {0, 6, 21, 45})  // blocks (i,i), (j,i), (k,i), (l,i)
        for (int s = 0; s < (b == 0 ? 6 : 9); ++s) EXPECT_EQ(h1[b + s], 0.0);
      for (int pr = 0; pr < 3; ++pr)
        for (int qc = 0; qc <= pr; ++qc) {
          const int at = pr * (pr + 1) / 2 + qc;  // (j,j) = (i,i) + (j,i) + (j,i)^T + (j,j)
          EXPECT_NEAR(h1[15 + at], h2[at] + h2[6 + 3 * pr + qc] + h2[6 + 3 * qc + pr] + h2[15 + at], 1e-13);
        }
      for (int s = 0; s < 9; ++s) {  // (k,j) = (k,i) + (k,j), (l,j) = (l,i) + (l,j)
        EXPECT_NEAR(h1[30 + s], h2[21 + s] + h2[30 + s], 1e-13);
        EXPECT_NEAR(h1[54 + s], h2[45 + s] + h2[54 + s], 1e-13);
      }
      for (int b : {39, 63, 72})
        for (int s = 0; s < (b == 63 ? 9 : 6); ++s) EXPECT_NEAR(h1[b + s], h2[b + s], 1e-13);
    }
  }
}

TEST(CoordinateDerivatives, LighterMembersWriteOnlyWhatTheyReturn) {
  const double* x = kGeometries[0].x;
  double g[12], h[78];
  for (double& v : g) v = 3.0;
  for (double& v : h) v = 3.0;
  // A null gi: value only, nothing written.
  coord3xx(x, x + 3, x + 6, x + 9, nullptr, g + 3, g + 6, g + 9, h, h + 6, h + 15, h + 21, h + 30, h + 39, h + 45,
           h + 54, h + 63, h + 72);
  coord2xx(x, x + 3, x + 6, nullptr, g + 3, g + 6, h, h + 6, h + 15, h + 21, h + 30, h + 39);
  for (double v : g) EXPECT_EQ(v, 3.0);
  for (double v : h) EXPECT_EQ(v, 3.0);
  // A null hii: first derivatives only.
  const double q = coord4xx(x, x + 3, x + 6, x + 9, g, g + 3, g + 6, g + 9, nullptr, h + 6, h + 15, h + 21, h + 30,
                            h + 39, h + 45, h + 54, h + 63, h + 72);
  EXPECT_EQ(q, coord4(x, x + 3, x + 6, x + 9));
  for (double v : h) EXPECT_EQ(v, 3.0);
  double gx[12];
  EXPECT_EQ(coord4x(x, x + 3, x + 6, x + 9, gx, gx + 3, gx + 6, gx + 9), q);
  for (int s = 0; s < 12; ++s) EXPECT_EQ(gx[s], g[s]);
}

}  // namespace
}  // namespace qv
