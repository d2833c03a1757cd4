// The H0 kernels: translational sums of their blocks; the bend and torsion
// blocks as outer products of the angle and dihedral gradients of the
// coordinate kernels (independent code); the out-of-plane gradient against
// central differences of q; weights, cut-offs and the degenerate shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/coordinates/internal_coordinates.hpp"
#include "geometry/model_hessian/h0_kernels.hpp"
#include "numlib/numerics/switching.hpp"

namespace qv {
namespace {

// Dense block (p, q) of a kernel's packed block list over m atoms.
double element(double* const* B, int p, int a, int q, int b) {
  if (p < q) return element(B, q, b, p, a);
  const int index = p * (p + 1) / 2 + q;
  if (p == q) {
    const int hi = a > b ? a : b, lo = a > b ? b : a;
    return B[index][hi * (hi + 1) / 2 + lo];
  }
  return B[index][3 * a + b];
}

void expect_translation_free(double* const* B, int m) {
  for (int p = 0; p < m; ++p)
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        double s = 0, scale = 1e-300;
        for (int q = 0; q < m; ++q) {
          s += element(B, p, a, q, b);
          scale = std::fmax(scale, std::fabs(element(B, p, a, q, b)));
        }
        EXPECT_NEAR(s, 0.0, 1e-13 * scale) << p << a << b;
      }
}

struct Blocks {
  double b[10][9] = {};
  double* p[10];
  Blocks() {
    for (int k = 0; k < 10; ++k) p[k] = b[k];
  }
};

const double x1[3] = {1.3, 0.2, -0.1}, x2[3] = {-0.4, 1.9, 0.5}, x3[3] = {0.0, 0.0, 0.0}, x4[3] = {0.3, 0.1, 2.4};

TEST(H0Kernels, StretchIsTheBondOuterProduct) {
  double S[6];
  mm_h0ij(S, x1, x4, 0.7, 0.0);
  const double d[3] = {x1[0] - x4[0], x1[1] - x4[1], x1[2] - x4[2]};
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double want[6] = {d[0] * d[0], d[1] * d[0], d[1] * d[1], d[2] * d[0], d[2] * d[1], d[2] * d[2]};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(S[k], std::exp(-0.7 * r) * want[k], 1e-15);
  // Beyond the cut-off and exactly at it: nothing.
  mm_h0ij(S, x1, x4, 0.7, r - 1e-9);
  for (double v : S) EXPECT_EQ(v, 0.0);
  mm_h0ij(S, x1, x4, 0.7, r);
  for (double v : S) EXPECT_EQ(v, 0.0);
  // Inside it, the switched exponential.
  double f[4];
  expz(f, 0, 0, 0.7 * r, 0.7 * (r + 1.0));
  mm_h0ij(S, x1, x4, 0.7, r + 1.0);
  EXPECT_NEAR(S[0], f[0] * want[0], 1e-15);
}

// w g g^T with g the angle gradient of coord2x, apex x3.
TEST(H0Kernels, BendIsTheAngleGradientOuterProduct) {
  Blocks k;
  mm_h0ijk(k.p[0], k.p[1], k.p[2], k.p[3], k.p[4], k.p[5], 0.6, 0.8, 0, 0, x1, x2, x3);
  expect_translation_free(k.p, 3);
  double g[9];
  coord2x(x1, x3, x2, g, g + 3, g + 6);  // order i (x1), apex, k (x2)
  const double* gg[3] = {g, g + 6, g + 3};  // x1, x2, x3
  const double w = std::exp(-0.6 * coord1(x1, x3)) * std::exp(-0.8 * coord1(x2, x3));
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q)
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) EXPECT_NEAR(element(k.p, p, a, q, b), w * gg[p][a] * gg[q][b], 1e-14);
}

// Nearly straight (1 - cos^2 below 1e-6): w times the Hessian of the cosine.
TEST(H0Kernels, NearlyStraightBendUsesTheCosineHessian) {
  const double a[3] = {-1.1, 0.0005, 0.0}, o[3] = {0, 0, 0}, b[3] = {1.4, 0.0, 0.0003};
  Blocks k;
  mm_h0ijk(k.p[0], k.p[1], k.p[2], k.p[3], k.p[4], k.p[5], 0.5, 0.5, 0, 0, a, b, o);
  expect_translation_free(k.p, 3);
  auto cosine = [](const double* u, const double* v) {
    const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2], vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    return (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / std::sqrt(uu * vv);
  };
  const double w = std::exp(-0.5 * coord1(a, o)) * std::exp(-0.5 * coord1(b, o));
  const double h = 1e-4;
  // d2 c / d x1_a d x1_b and d2 c / d x2_a d x1_b by differences.
  for (int s = 0; s < 3; ++s)
    for (int t = 0; t < 3; ++t) {
      auto c = [&](double ds, double dt, bool second) {
        double u[3] = {a[0], a[1], a[2]}, v[3] = {b[0], b[1], b[2]};
        u[t] += dt;
        (second ? v : u)[s] += ds;
        return cosine(u, v);
      };
      for (bool second : {false, true}) {
        const double fd = (c(h, h, second) - c(h, -h, second) - c(-h, h, second) + c(-h, -h, second)) / (4 * h * h);
        EXPECT_NEAR(element(k.p, second ? 1 : 0, s, 0, t), w * fd, 2e-6) << s << t << second;
      }
    }
}

TEST(H0Kernels, OutOfPlaneGradientAndWeights) {
  Blocks k;
  mm_h0ijkl(k.p[0], k.p[1], k.p[2], k.p[3], k.p[4], k.p[5], 0.4, 0.5, 0.6, 0, 0, 0, k.p[6], k.p[7], k.p[8], k.p[9],
            x1, x2, x4, x3);
  expect_translation_free(k.p, 4);
  const double* x[4] = {x1, x2, x4, x3};
  auto q = [&](const double* const* y) {
    double d[3][3];
    for (int p = 0; p < 3; ++p)
      for (int c = 0; c < 3; ++c) d[p][c] = y[p][c] - y[3][c];
    const double c23[3] = {d[1][1] * d[2][2] - d[1][2] * d[2][1], d[1][2] * d[2][0] - d[1][0] * d[2][2],
                           d[1][0] * d[2][1] - d[1][1] * d[2][0]};
    double n = 1;
    for (int p = 0; p < 3; ++p) n *= std::sqrt(d[p][0] * d[p][0] + d[p][1] * d[p][1] + d[p][2] * d[p][2]);
    return (d[0][0] * c23[0] + d[0][1] * c23[1] + d[0][2] * c23[2]) / n;
  };
  const double q0 = q(x);
  double g[4][3];
  for (int p = 0; p < 4; ++p)
    for (int c = 0; c < 3; ++c) {
      double y[4][3];
      const double* yp[4] = {y[0], y[1], y[2], y[3]};
      auto at = [&](double s) {
        for (int r = 0; r < 4; ++r)
          for (int t = 0; t < 3; ++t) y[r][t] = x[r][t];
        y[p][c] += s;
        return q(yp);
      };
      g[p][c] = (at(1e-6) - at(-1e-6)) / 2e-6;
    }
  const double w = std::exp(-0.4 * coord1(x1, x3)) * std::exp(-0.5 * coord1(x2, x3)) * std::exp(-0.6 * coord1(x4, x3));
  const double f = w * (1 - q0 * q0) * (1 - q0 * q0);
  for (int p = 0; p < 4; ++p)
    for (int r = 0; r < 4; ++r)
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) EXPECT_NEAR(element(k.p, p, a, r, b), f * g[p][a] * g[r][b], 1e-8);
  // Mutually perpendicular bonds (q = 1): zero; a planar centre: the full weight.
  const double o[3] = {0, 0, 0}, ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, ez[3] = {0, 0, 1}, ew[3] = {-1, -1, 0};
  mm_h0ijkl(k.p[0], k.p[1], k.p[2], k.p[3], k.p[4], k.p[5], 0.4, 0.5, 0.6, 0, 0, 0, k.p[6], k.p[7], k.p[8], k.p[9],
            ex, ey, ez, o);
  for (int b = 0; b < 10; ++b)
    for (int s = 0; s < (b == 0 || b == 2 || b == 5 || b == 9 ? 6 : 9); ++s) EXPECT_EQ(k.b[b][s], 0.0);
  mm_h0ijkl(k.p[0], k.p[1], k.p[2], k.p[3], k.p[4], k.p[5], 0.0, 0.0, 0.0, 0, 0, 0, k.p[6], k.p[7], k.p[8], k.p[9],
            ex, ey, ew, o);
  EXPECT_NEAR(k.b[0][5], 0.5, 1e-15);  // g1 = (d2 x d3) V = (0, 0, 1/sqrt 2), q = 0
}

// w g g^T with g = the dihedral gradient times sin^2 t1 sin^2 t2 (up to sign).
TEST(H0Kernels, TorsionIsTheScaledDihedralGradient) {
  Blocks k;
  mm_h0iklj(k.p[0], k.p[1], k.p[2], k.p[3], k.p[4], k.p[5], 0.3, 0.4, 0.5, 0, 0, 0, k.p[6], k.p[7], k.p[8], k.p[9], x1,
            x2, x3, x4);
  expect_translation_free(k.p, 4);
  double g[12];
  coord3x(x1, x3, x4, x2, g, g + 3, g + 6, g + 9);  // chain x1-x3-x4-x2
  const double* gg[4] = {g, g + 9, g + 3, g + 6};   // x1, x2, x3, x4
  const double t1 = coord2(x1, x3, x4), t2 = coord2(x3, x4, x2);
  const double s = std::pow(std::sin(t1), 2) * std::pow(std::sin(t2), 2);
  const double w = std::exp(-0.3 * coord1(x1, x3)) * std::exp(-0.4 * coord1(x2, x4)) * std::exp(-0.5 * coord1(x3, x4));
  for (int p = 0; p < 4; ++p)
    for (int q = 0; q < 4; ++q)
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) EXPECT_NEAR(element(k.p, p, a, q, b), w * s * s * gg[p][a] * gg[q][b], 1e-14);
  // A straight bond angle: nothing.
  const double a1[3] = {-1, 0, 0}, o[3] = {0, 0, 0}, b1[3] = {1.5, 0, 0}, c1[3] = {2.0, 1.0, 0.3};
  mm_h0iklj(k.p[0], k.p[1], k.p[2], k.p[3], k.p[4], k.p[5], 0.3, 0.4, 0.5, 0, 0, 0, k.p[6], k.p[7], k.p[8], k.p[9], a1,
            c1, o, b1);
  for (int b = 0; b < 10; ++b)
    for (int s2 = 0; s2 < (b == 0 || b == 2 || b == 5 || b == 9 ? 6 : 9); ++s2) EXPECT_EQ(k.b[b][s2], 0.0);
}

TEST(H0Kernels, TableRowsAndPairRules) {
  const int32_t Z[6] = {0, -3, 1, 6, 110, 118};
  const double* rows[6];
  double radii[18];
  mm_H0p(rows, radii, Z, 6);
  EXPECT_EQ(rows[0], rows[2]);  // Z <= 0: hydrogen
  EXPECT_EQ(rows[1], rows[2]);
  const int32_t z78[2] = {78, 54};
  const double* r78[2];
  double rr[6];
  mm_H0p(r78, rr, z78, 2);
  EXPECT_EQ(rows[4], r78[0]);  // 110 -> row 78
  EXPECT_EQ(rows[5], r78[1]);  // 118 -> row 54
  const double* c = rows[3];
  EXPECT_EQ(c[1], 1.975145);
  EXPECT_EQ(c[2], 0.441817);
  EXPECT_DOUBLE_EQ(c[3], 0.99503125);
  EXPECT_DOUBLE_EQ(c[4], 1.403427);
  EXPECT_DOUBLE_EQ(c[5], 1.0954635);
  EXPECT_DOUBLE_EQ(radii[3], (1.975145 + 8) / 2);
  EXPECT_DOUBLE_EQ(radii[6 + 3], (1.975145 + 4) / 2);
  EXPECT_DOUBLE_EQ(radii[12 + 3], (1.975145 + 3) / 2);
  // C-H pair: alpha 2.019009, r0 = m(1.975145, 1.5).
  const double a = 1.975145, b = 1.5, m = ((a + b) - (a - b) * (a - b) / (2 * (a + b))) / 2;
  EXPECT_DOUBLE_EQ(h0_alpha(c, rows[2]), 2.019009);
  EXPECT_NEAR(h0_strength(c, rows[2], 0), 0.441817 * 0.296421 * std::exp(2.019009 * m), 1e-15);
  EXPECT_DOUBLE_EQ(h0_cutoff(c, rows[2], 2), (a + 3 + b + 3) / 2);
  EXPECT_EQ(h0_weight(2.0, 0.5, 0.0), std::exp(-1.0));
  EXPECT_EQ(h0_weight(2.5, 0.5, 2.0), 0.0);
}

}  // namespace
}  // namespace qv
