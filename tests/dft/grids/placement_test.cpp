// Atom grid placement: the unit rule, a placed 6-point shell, the largest
// shells on turned axes, the axes of isolated, linear and planar neighbour
// sets, the default width, the axes turning with a rigidly moved
// molecule, and the gradient of an integral through the turn of the axes.
#include "dft/grids/placement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dft/grids/lebedev.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

class Placement : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 22, 0); }
};

TEST_F(Placement, UnitRuleAndPlacedShell) {
  std::vector<double> p(3 * 302), w(302), u(3 * 302), v(302);
  angq(p.data(), w.data(), nullptr, kIdentity, 302, 1.0, 1.0);
  sphere(u.data(), v.data(), 302);
  long double s = 0.0L;  // the rule is judged, not the rounding of the sum
  for (int k = 0; k < 302; ++k) {
    EXPECT_EQ(w[k], 12.566370614359172 * v[k]);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(p[3 * k + c], u[3 * k + c]);
    s += w[k];
  }
  EXPECT_NEAR(static_cast<double>(s), 4 * M_PI, 1e-14);
  const double C[3] = {0.5, -1.0, 2.0};
  double q[18], x[6];
  angq(q, x, C, kIdentity, 6, 2.0, 0.75);
  const double expect[6][3] = {{2.5, -1, 2}, {-1.5, -1, 2}, {0.5, 1, 2}, {0.5, -3, 2}, {0.5, -1, 4}, {0.5, -1, 0}};
  for (int k = 0; k < 6; ++k) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(q[3 * k + c], expect[k][c]);
    EXPECT_NEAR(x[k], 4 * M_PI / 6 * 0.75, 1e-15);
  }
}

TEST_F(Placement, RotatedShellKeepsItsRadiusAndIntegral) {
  // Axes: an orthonormal set; the shell's points lie on the sphere and
  // x^2 integrates to r^2/3 of the total weight.
  double A[9];
  const double t = 0.7, c = std::cos(t), s = std::sin(t);
  const double R[9] = {c, s, 0, -s * 0.6, c * 0.6, 0.8, s * 0.8, -c * 0.8, 0.6};
  for (int k = 0; k < 9; ++k) A[k] = R[k];
  std::vector<double> p(3 * 194), w(194);
  angq(p.data(), w.data(), nullptr, A, 194, 1.7, 2.0);
  double sw = 0.0, sx = 0.0;
  for (int k = 0; k < 194; ++k) {
    const double* q = p.data() + 3 * k;
    EXPECT_NEAR(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]), 1.7, 1e-14);
    sw += w[k];
    sx += w[k] * q[0] * q[0];
  }
  EXPECT_NEAR(sw, 8 * M_PI, 1e-13);
  EXPECT_NEAR(sx, 8 * M_PI * 1.7 * 1.7 / 3, 1e-12);
}

TEST_F(Placement, LargestSpheresOnTurnedAxes) {
  // The mean of (n . (x - C)/r)^(d - 1) over a shell of degree d is 1/d.
  const double t = 0.7, c = std::cos(t), s = std::sin(t);
  const double R[9] = {c, s, 0, -s * 0.6, c * 0.6, 0.8, s * 0.8, -c * 0.8, 0.6};
  const double C[3] = {0.5, -1.0, 2.0}, n[3] = {0.36, 0.48, 0.8};
  const struct {
    int size, degree;
  } rules[] = {{4334, 113}, {4802, 119}, {5294, 125}, {5810, 131}};
  std::vector<double> p(3 * kLebedevMaxPoints), w(kLebedevMaxPoints);
  for (const auto& rule : rules) {
    angq(p.data(), w.data(), C, R, rule.size, 1.7, 1.0 / (4 * M_PI));
    long double sum = 0.0L, mean = 0.0L;
    for (int k = 0; k < rule.size; ++k) {
      const double* q = p.data() + 3 * k;
      const double u = (n[0] * (q[0] - C[0]) + n[1] * (q[1] - C[1]) + n[2] * (q[2] - C[2])) / 1.7;
      sum += w[k];
      mean += w[k] * std::pow(u, rule.degree - 1);
    }
    EXPECT_NEAR(static_cast<double>(sum), 1.0, 1e-14) << rule.size;
    EXPECT_NEAR(static_cast<double>(mean), 1.0 / rule.degree, 1e-14) << rule.size;
  }
}

TEST_F(Placement, AxesOfSimpleNeighbourSets) {
  double axes[9];
  const double one[3] = {0.3, 0.2, 0.1};
  grid_axes(axes, one, 0, 1, 0.0);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(axes[k], kIdentity[k]);
  // Far neighbours: every Gaussian underflows.
  const double far[6] = {0, 0, 0, 100, 0, 0};
  grid_axes(axes, far, 0, 2, 0.0);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(axes[k], kIdentity[k]);
  // A line along z: the identity; along (1, 2, 2)/3: row 2 is the line.
  const double lz[9] = {0, 0, -1.5, 0, 0, 0, 0, 0, 2.0};
  grid_axes(axes, lz, 1, 3, 0.0);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(axes[k], kIdentity[k], 1e-15);
  const double d[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3};
  const double line[9] = {0, 0, 0, 1.5 * d[0], 1.5 * d[1], 1.5 * d[2], -2 * d[0], -2 * d[1], -2 * d[2]};
  grid_axes(axes, line, 0, 3, 0.0);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(axes[6 + c], d[c], 1e-14);
  for (int r = 0; r < 2; ++r) EXPECT_NEAR(axes[3 * r] * d[0] + axes[3 * r + 1] * d[1] + axes[3 * r + 2] * d[2], 0.0, 1e-14);
  // A plane: row 0 is its normal.
  const double plane[12] = {0, 0, 0, 1.5, 0.5, 0, -0.7, 1.2, 0, 0.2, -1.4, 0};
  grid_axes(axes, plane, 0, 4, 0.0);
  EXPECT_NEAR(std::fabs(axes[2]), 1.0, 1e-14);
  // Widths that are not positive take the default 0.125.
  double a1[9], a2[9];
  grid_axes(a1, plane, 1, 4, 0.0);
  grid_axes(a2, plane, 1, 4, -3.0);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(a1[k], a2[k]);
  grid_axes(a2, plane, 1, 4, 0.125);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(a1[k], a2[k]);
}

TEST_F(Placement, AxesTurnWithTheMolecule) {
  // A non-symmetric arrangement: distinct eigenvalues, so each axis of the
  // moved molecule is the rotated axis up to its sign.
  const double xyz[12] = {0.1, 0.2, -0.3, 1.8, 0.1, 0.4, -0.9, 1.6, 0.2, 0.3, -1.1, 1.3};
  const double t = 1.1, n[3] = {0.48, -0.6, 0.64};
  const double c = std::cos(t), s = std::sin(t), v = 1 - c;
  const double R[9] = {c + n[0] * n[0] * v,        n[0] * n[1] * v - n[2] * s, n[0] * n[2] * v + n[1] * s,
                       n[1] * n[0] * v + n[2] * s, c + n[1] * n[1] * v,        n[1] * n[2] * v - n[0] * s,
                       n[2] * n[0] * v - n[1] * s, n[2] * n[1] * v + n[0] * s, c + n[2] * n[2] * v};
  double moved[12];
  for (int a = 0; a < 4; ++a)
    for (int r = 0; r < 3; ++r)
      moved[3 * a + r] = R[3 * r] * xyz[3 * a] + R[3 * r + 1] * xyz[3 * a + 1] + R[3 * r + 2] * xyz[3 * a + 2] + 5.0;
  for (int atom = 0; atom < 4; ++atom) {
    double a0[9], a1[9];
    grid_axes(a0, xyz, atom, 4, 0.0);
    grid_axes(a1, moved, atom, 4, 0.0);
    for (int row = 0; row < 3; ++row) {
      double turned[3];
      for (int r = 0; r < 3; ++r)
        turned[r] = R[3 * r] * a0[3 * row] + R[3 * r + 1] * a0[3 * row + 1] + R[3 * r + 2] * a0[3 * row + 2];
      const double dotp = turned[0] * a1[3 * row] + turned[1] * a1[3 * row + 1] + turned[2] * a1[3 * row + 2];
      EXPECT_NEAR(std::fabs(dotp), 1.0, 1e-12) << atom << " row " << row;
    }
  }
}

// The integral of a smooth function over one shell per atom, the shells at
// fixed centres on the axes of structure X: its derivative in X (the turn of
// the axes alone) against central differences; a grid whose axes are another
// structure's does not turn.
double turned_shells(const double* centres, const double* X, double* M) {
  const double c[6] = {0.4, -0.2, 0.9, -0.7, 1.1, 0.3};
  auto F = [&](const double* p, double* g) {
    double f = 0.0;
    for (int d = 0; d < 3; ++d) g[d] = 0.0;
    for (int b = 0; b < 2; ++b) {
      const double q[3] = {p[0] - c[3 * b], p[1] - c[3 * b + 1], p[2] - c[3 * b + 2]};
      const double e = std::exp(-0.7 * (q[0] * q[0] + q[1] * q[1] + q[2] * q[2]));
      f += e * (1.0 + 0.3 * p[0]);
      for (int d = 0; d < 3; ++d) g[d] += e * (-1.4 * q[d] * (1.0 + 0.3 * p[0]) + (d == 0 ? 0.3 : 0.0));
    }
    return f;
  };
  std::vector<double> p(3 * 6), w(6);  // a low rule, which turning changes
  double sum = 0.0;
  for (int i = 0; i < 4; ++i) {
    double A[9];
    grid_axes(A, X, i, 4, 0.0);
    angq(p.data(), w.data(), centres + 3 * i, A, 6, 0.9, 1.0);
    for (int k = 0; k < 6; ++k) {
      double g[3];
      sum += w[k] * F(p.data() + 3 * k, g);
      if (M != nullptr)
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) M[9 * i + 3 * a + b] += w[k] * g[a] * (p[3 * k + b] - centres[3 * i + b]);
    }
  }
  return sum;
}

TEST_F(Placement, AxesGradientAgainstDifferencesOfTurnedShells) {
  const double xyz[12] = {0.1, 0.2, -0.3, 1.8, 0.1, 0.4, -0.9, 1.6, 0.2, 0.3, -1.1, 1.3};
  double M[36] = {}, axes[36], grad[12] = {};
  turned_shells(xyz, xyz, M);
  for (int i = 0; i < 4; ++i) grid_axes(axes + 9 * i, xyz, i, 4, 0.0);
  grid_axes_gradient(grad, M, axes, xyz, 4, 0.0);
  const double h = 1e-5;
  double largest = 0.0;
  for (int k = 0; k < 12; ++k) {
    double x[12];
    std::copy(xyz, xyz + 12, x);
    x[k] = xyz[k] + h;
    const double ep = turned_shells(xyz, x, nullptr);
    x[k] = xyz[k] - h;
    const double em = turned_shells(xyz, x, nullptr);
    const double fd = (ep - em) / (2 * h);
    EXPECT_NEAR(grad[k], fd, 1e-8) << k;
    largest = std::fmax(largest, std::fabs(fd));
  }
  EXPECT_GT(largest, 1e-3);  // the turn is not vanishingly small here
  double sum[3] = {};
  for (int a = 0; a < 4; ++a)
    for (int d = 0; d < 3; ++d) sum[d] += grad[3 * a + d];
  for (double v : sum) EXPECT_NEAR(v, 0.0, 1e-12);
  // Axes of another structure: kept spheres, no turn.
  double other[12], kept[12] = {};
  std::copy(xyz, xyz + 12, other);
  other[4] += 0.2;
  for (int i = 0; i < 4; ++i) grid_axes(axes + 9 * i, other, i, 4, 0.0);
  grid_axes_gradient(kept, M, axes, xyz, 4, 0.0);
  for (double v : kept) EXPECT_EQ(v, 0.0);
}

TEST_F(Placement, AxesHessianAgainstDifferencesOfTheAxesGradient) {
  // The turn term's derivative with M held, against central differences of
  // grid_axes_gradient on the axes of each moved structure; a generic M.
  const double xyz[12] = {0.1, 0.2, -0.3, 1.8, 0.1, 0.4, -0.9, 1.6, 0.2, 0.3, -1.1, 1.3};
  double M[36], axes[36], H[144] = {};
  for (int k = 0; k < 36; ++k) M[k] = std::sin(1.7 * k + 0.3);
  for (int i = 0; i < 4; ++i) grid_axes(axes + 9 * i, xyz, i, 4, 0.0);
  grid_axes_hessian(H, M, axes, xyz, 4, 0.0);
  const double h = 2e-6;  // entries up to 9.4: the step's h^2 error 1.3e-7 at 1e-5
  double largest = 0.0;
  for (int c = 0; c < 12; ++c) {
    double x[12], gp[12] = {}, gm[12] = {}, ax[36];
    std::copy(xyz, xyz + 12, x);
    x[c] = xyz[c] + h;
    for (int i = 0; i < 4; ++i) grid_axes(ax + 9 * i, x, i, 4, 0.0);
    grid_axes_gradient(gp, M, ax, x, 4, 0.0);
    x[c] = xyz[c] - h;
    for (int i = 0; i < 4; ++i) grid_axes(ax + 9 * i, x, i, 4, 0.0);
    grid_axes_gradient(gm, M, ax, x, 4, 0.0);
    for (int r = 0; r < 12; ++r) {
      const double fd = (gp[r] - gm[r]) / (2 * h);
      EXPECT_NEAR(H[12 * r + c], fd, 1e-7) << r << " " << c;
      largest = std::fmax(largest, std::fabs(fd));
    }
  }
  EXPECT_GT(largest, 1e-2);
  // Axes of another structure: nothing.
  double other[12], kept[144] = {};
  std::copy(xyz, xyz + 12, other);
  other[4] += 0.2;
  for (int i = 0; i < 4; ++i) grid_axes(axes + 9 * i, other, i, 4, 0.0);
  grid_axes_hessian(kept, M, axes, xyz, 4, 0.0);
  for (double v : kept) EXPECT_EQ(v, 0.0);
}

using PlacementDeath = Placement;

TEST_F(Placement, AxesTurnsAgainstDifferencesOfTheAxes) {
  // Omega v_m against central differences of each axis v_m (signs matched),
  // and sum M : Omega against grid_axes_gradient for a generic M.
  const double xyz[12] = {0.1, 0.2, -0.3, 1.8, 0.1, 0.4, -0.9, 1.6, 0.2, 0.3, -1.1, 1.3};
  double axes[36], M[36], omega[432], g[12] = {};
  for (int i = 0; i < 4; ++i) grid_axes(axes + 9 * i, xyz, i, 4, 0.0);
  for (int k = 0; k < 36; ++k) M[k] = std::sin(1.7 * k + 0.3);
  grid_axes_turns(omega, axes, xyz, 4, 0.0);
  grid_axes_gradient(g, M, axes, xyz, 4, 0.0);
  const double h = 1e-6;
  double largest = 0.0;
  for (int c = 0; c < 12; ++c) {
    double x[12], ap[36], am[36];
    std::copy(xyz, xyz + 12, x);
    x[c] = xyz[c] + h;
    for (int i = 0; i < 4; ++i) grid_axes(ap + 9 * i, x, i, 4, 0.0);
    x[c] = xyz[c] - h;
    for (int i = 0; i < 4; ++i) grid_axes(am + 9 * i, x, i, 4, 0.0);
    double turn = 0.0;
    for (int i = 0; i < 4; ++i) {
      const double* O = omega + 9 * (4 * c + i);
      for (int k = 0; k < 9; ++k) turn += M[9 * i + k] * O[k];
      for (int m = 0; m < 3; ++m) {
        const double* v = axes + 9 * i + 3 * m;
        double sp = 0.0, sm = 0.0;
        for (int a = 0; a < 3; ++a) {
          sp += v[a] * ap[9 * i + 3 * m + a];
          sm += v[a] * am[9 * i + 3 * m + a];
        }
        for (int a = 0; a < 3; ++a) {
          const double fd =
              ((sp < 0.0 ? -1.0 : 1.0) * ap[9 * i + 3 * m + a] - (sm < 0.0 ? -1.0 : 1.0) * am[9 * i + 3 * m + a]) /
              (2 * h);
          const double an = O[3 * a] * v[0] + O[3 * a + 1] * v[1] + O[3 * a + 2] * v[2];
          EXPECT_NEAR(an, fd, 1e-7) << c << " " << i << " " << m << " " << a;
          largest = std::fmax(largest, std::fabs(fd));
        }
      }
    }
    EXPECT_NEAR(turn, g[c], 1e-12 * (1.0 + std::fabs(g[c]))) << c;
  }
  EXPECT_GT(largest, 1e-2);
  // Axes of another structure: no turn.
  double other[12];
  std::copy(xyz, xyz + 12, other);
  other[4] += 0.2;
  for (int i = 0; i < 4; ++i) grid_axes(axes + 9 * i, other, i, 4, 0.0);
  grid_axes_turns(omega, axes, xyz, 4, 0.0);
  for (double v : omega) EXPECT_EQ(v, 0.0);
}

TEST_F(PlacementDeath, SizeWithoutARule) {
  double p[300], w[100];
  QV_EXPECT_STOP(angq(p, w, nullptr, kIdentity, 75, 1.0, 1.0), "angq: no Lebedev sphere of 75 points");
  QV_EXPECT_STOP(angq(p, w, nullptr, kIdentity, 0, 1.0, 1.0), "angq: no Lebedev sphere of 0 points");
}

}  // namespace
}  // namespace qv
