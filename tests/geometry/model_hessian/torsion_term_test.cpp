// The MM0 torsion term: the published reference point, first and second
// derivatives against central differences, rigid translation, a straight
// bond angle, cut-offs, and the forms without derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/model_hessian/torsion_term.hpp"

namespace qv {
namespace {

// Checks a four-atom torsion energy and its derivatives at fixed geometries. Chain holds the
// coordinates and parameters and calls one kernel at three depths: energy alone, energy with
// gradient, and both with ten Hessian blocks that it unpacks into a dense matrix. The check
// function differences the energy to test the gradient, then the gradient to test the Hessian.
// Tests edit a Chain in place, so a later check within a test keeps the earlier settings.
struct Chain {
  double x[12] = {0.1, 1.9, 0.3, 3.1, -1.5, 1.2, 0, 0, 0, 2.8, 0.2, -0.1};  // i, j, k, l
  double b[3] = {0.7, 0.9, 0.5};                                            // b1, b2, b0
  double c[3] = {2.0, 2.2, 2.7};
  double e[3] = {0, 0, 0};
  double u[8] = {0.3, -0.7, 0.45, 0.2, 0.05, -0.02, 0.03, 0.011};
  double value(const double* y) const {
    double E;
    mm_fiklj(&E, nullptr, nullptr, nullptr, nullptr, nullptr, b[0], b[1], b[2], c[0], c[1], c[2], e[0], e[1], nullptr,
             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, y, y + 3, y + 6, y + 9, u, e[2]);
    return E;
  }
  double gradient(const double* y, double* g) const {
    double E;
    mm_fiklj(&E, g, g + 3, g + 6, g + 9, nullptr, b[0], b[1], b[2], c[0], c[1], c[2], e[0], e[1], nullptr, nullptr,
             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, y, y + 3, y + 6, y + 9, u, e[2]);
    return E;
  }
  // Dense 12 x 12 second derivatives.
  std::vector<double> hessian(const double* y) const {
    double E, g[12], h[10][9];
    // The ten blocks run through the lower triangle of atom pairs: (i,i), (j,i), (j,j), (k,i) and
    // so on to (l,l). The first sits right after the gradients in the argument list, the other
    // nine after the cuts.
    mm_fiklj(&E, g, g + 3, g + 6, g + 9, h[0], b[0], b[1], b[2], c[0], c[1], c[2], e[0], e[1], h[1], h[2], h[3], h[4],
             h[5], h[6], h[7], h[8], h[9], y, y + 3, y + 6, y + 9, u, e[2]);
    std::vector<double> H(144);
    int index = 0;
    for (int bb = 0; bb < 4; ++bb) {
      for (int a = 0; a < bb; ++a, ++index)
        for (int r = 0; r < 3; ++r)
          for (int s = 0; s < 3; ++s) H[12 * (3 * bb + r) + 3 * a + s] = H[12 * (3 * a + s) + 3 * bb + r] = h[index][3 * r + s];
      // Diagonal blocks are symmetric and hold only six packed values, while off-diagonal ones
      // hold nine, with the later atom as the row.
      int k = 0;
      for (int r = 0; r < 3; ++r)
        for (int s = 0; s <= r; ++s, ++k) H[12 * (3 * bb + r) + 3 * bb + s] = H[12 * (3 * bb + s) + 3 * bb + r] = h[index][k];
      ++index;
    }
    return H;
  }
};

TEST(TorsionTerm, ReferencePoint) {
  Chain s;
  EXPECT_NEAR(s.value(s.x), 0.998688365457751, 1e-14);
  double g[12];
  EXPECT_NEAR(s.gradient(s.x, g), 0.998688365457751, 1e-14);
  // With every b at 0 the radial factors (r/c)^(bc) exp(-b(r-c)) become 1, which leaves the
  // angular part alone.
  s.b[0] = s.b[1] = s.b[2] = 0;
  EXPECT_NEAR(s.value(s.x), 1.099698459948357, 1e-14);
}

void check(const Chain& s) {
  double g[12];
  s.gradient(s.x, g);
  const std::vector<double> H = s.hessian(s.x);
  const double h = 1e-4;
  for (int k = 0; k < 12; ++k) {
    double y[12];
    // Each call rebuilds y from s.x, so displacements never add up between evaluations.
    auto at = [&](double t, double* gg) {
      for (int m = 0; m < 12; ++m) y[m] = s.x[m];
      y[k] += t * h;
      return gg == nullptr ? s.value(y) : s.gradient(y, gg);
    };
    // The five-point formula cancels the cubic error term: for t^3 at 0 it gives 8 * 2h^3 - 16h^3
    // = 0. This is what makes the tight tolerances reachable with h = 1e-4.
    const double fd = (8 * (at(1, nullptr) - at(-1, nullptr)) - (at(2, nullptr) - at(-2, nullptr))) / (12 * h);
    EXPECT_NEAR(g[k], fd, 1e-9) << k;
    double gp1[12], gm1[12], gp2[12], gm2[12];
    at(1, gp1);
    at(-1, gm1);
    at(2, gp2);
    at(-2, gm2);
    for (int m = 0; m < 12; ++m)
      EXPECT_NEAR(H[12 * k + m], (8 * (gp1[m] - gm1[m]) - (gp2[m] - gm2[m])) / (12 * h), 1e-8) << k << "," << m;
  }
  // Moving all four atoms together leaves the energy unchanged, so gradients and Hessian rows must
  // sum to zero over the atoms.
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(g[r] + g[3 + r] + g[6 + r] + g[9 + r], 0.0, 1e-13);
    for (int m = 0; m < 12; ++m)
      EXPECT_NEAR(H[12 * r + m] + H[12 * (3 + r) + m] + H[12 * (6 + r) + m] + H[12 * (9 + r) + m], 0.0, 1e-12);
  }
}

TEST(TorsionTerm, DerivativesMatchCentralDifferences) {
  Chain s;
  check(s);
  s.e[0] = 4.0, s.e[1] = 5.0, s.e[2] = 4.5;  // inside the cuts, in the switching zones
  check(s);
  s.b[2] = 0;  // central bond without radial factor
  check(s);
}

TEST(TorsionTerm, StraightAngleAndCuts) {
  Chain s;
  // i on the line k-l: only C0 remains, E = f0 f1 f2 (u0 + b0 u4 r0).
  const double l[3] = {2.8, 0.2, -0.1};
  // With k at the origin this puts i opposite l, at an angle of 180 degrees. The torsion angle is
  // then undefined, so the derivatives are checked for being finite.
  for (int m = 0; m < 3; ++m) s.x[m] = -0.5 * l[m];
  double g[12];
  const double E = s.gradient(s.x, g);
  for (double v : g) EXPECT_TRUE(std::isfinite(v));
  // The radial factor written out independently; it peaks at 1 when r = c.
  auto R = [](double r, double b, double c) { return std::pow(r / c, b * c) * std::exp(-b * (r - c)); };
  const double r1 = 0.5 * std::sqrt(2.8 * 2.8 + 0.04 + 0.01), r0 = 2 * r1;
  const double r2 = std::sqrt(0.3 * 0.3 + 1.7 * 1.7 + 1.3 * 1.3);
  EXPECT_NEAR(E, R(r1, 0.7, 2.0) * R(r2, 0.9, 2.2) * R(r0, 0.5, 2.7) * (0.3 + 0.5 * 0.05 * r0), 1e-14);
  // A bond beyond its positive cut: nothing at all.
  Chain t;
  t.e[1] = 2.0;  // |xj - xl| = 2.27 > 2
  double h[10][9];
  // Et starts nonzero and g still holds the previous gradient, so zeros here show that the early
  // exit writes its outputs.
  double Et = 7;
  mm_fiklj(&Et, g, g + 3, g + 6, g + 9, h[0], t.b[0], t.b[1], t.b[2], t.c[0], t.c[1], t.c[2], t.e[0], t.e[1], h[1],
           h[2], h[3], h[4], h[5], h[6], h[7], h[8], h[9], t.x, t.x + 3, t.x + 6, t.x + 9, t.u, t.e[2]);
  EXPECT_EQ(Et, 0.0);
  for (double v : g) EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace qv
