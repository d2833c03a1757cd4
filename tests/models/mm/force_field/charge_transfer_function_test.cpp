// Three-body charge-transfer functions and the per-degree multipole matrix:
// derivatives against central differences, closed forms, symmetry.
#include "models/mm/force_field/charge_transfer_function.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "models/mm/force_field/derivative_checks.hpp"
#include "models/mm/force_field/electrostatic_functions.hpp"
#include "models/mm/force_field/energy_functions.hpp"

namespace qv {
namespace {

// The tests hold the three-body functions and the multipole matrix against difference quotients,
// simpler functions of the same library and symmetry. A triple is two arm ends a and b about a
// vertex c, and one call returns two functions, f1 and f2, in separate arrays. Each array has a
// value, six first derivatives and 21 packed second derivatives, 28 entries, and the order
// argument says how far they are filled.
const double kA[3] = {0.3, -0.4, 1.1};
const double kB[3] = {-1.2, 0.5, 0.2};
const double kC[3] = {0.1, 0.2, -0.3};
const double kRow[4] = {0.4, -0.7, 0.9, 0.5};
const double kM[4] = {-0.3, 0.6, 0.2, -0.8};

void fqc(double* f1, double* f2, const double* a, const double* b, const double* c, int order) {
  mm_fqc(f1, f2, a, b, c, kRow, 0.8, 1.3, 0.9, 1.1, 1.4, 4.0, 3.5, kM, order);
}

TEST(ChargeTransferFunction, DerivativesMatchDifferences) {
  test::check_triple([](double* o, const double* a, const double* b, int n) {
    double other[28];
    fqc(o, other, a, b, kC, n);
  }, kA, kB, 1e-6);
  // The output arrays trade places, so the same check now sees f2.
  test::check_triple([](double* o, const double* a, const double* b, int n) {
    double other[28];
    fqc(other, o, a, b, kC, n);
  }, kA, kB, 1e-6);
}

TEST(ChargeTransferFunction, ClosedFormsAndSymmetry) {
  // Only c2 at a right angle: -phiA phiB / 2.
  const double xa[3] = {1.2, 0, 0}, xb[3] = {0, 1.5, 0}, xc[3] = {0, 0, 0};
  const double c2[4] = {0, 0, 1, 0};
  double f1[28], f2[28], pa[3], pb[3];
  mm_fqc(f1, f2, xa, xb, xc, c2, 0.8, 1.3, 0.9, 1.1, 1.4, 4.0, 3.5, c2, 0);
  mm_fpe(pa, 0, 1.2, 1.3, 1.1, 4.0);
  mm_fpe(pb, 0, 1.5, 0.9, 1.4, 3.5);
  EXPECT_NEAR(f1[0], -0.5 * pa[0] * pb[0], 1e-15);
  // Exchanging the arms with their parameters: f1 stays, f2 changes sign.
  double g1[28], g2[28];
  fqc(f1, f2, kA, kB, kC, 0);
  // Each parameter pair is swapped along with the positions; the series kRow and kM belong to the
  // triple and stay.
  mm_fqc(g1, g2, kB, kA, kC, kRow, 0.8, 0.9, 1.3, 1.4, 1.1, 3.5, 4.0, kM, 0);
  EXPECT_NEAR(g1[0], f1[0], 1e-15);
  EXPECT_NEAR(g2[0], -f2[0], 1e-15);
  // Equal arms: f2 = 0 with gradient ar S(m) u/ra by xa.
  const double ya[3] = {1.0, 0, 0}, yb[3] = {0.6, 0.8, 0};
  mm_fqc(f1, f2, ya, yb, xc, kRow, 0.8, 1.3, 0.9, 1.1, 1.4, 4.0, 3.5, kM, 1);
  double s[28];
  // Order 0 is enough: f2 vanishes at equal arms, so the derivative of S drops out of its
  // gradient.
  mm_fec(s, ya, yb, xc, kM, 2, 1.3, 0.9, 1.1, 1.4, 4.0, 3.5, 2, 0);
  EXPECT_EQ(f2[0], 0.0);
  EXPECT_NEAR(f2[1], 0.8 * s[0], 1e-15);
  // Entry 5 is the y derivative at the second end. The first 0.8 is the ar parameter, the last the
  // y component of the unit arm.
  EXPECT_NEAR(f2[5], -0.8 * s[0] * 0.8, 1e-15);
  // An arm beyond its cut-off: everything 0.
  const double far[3] = {5.0, 0, 0};
  // The first arm is 5.0 long against a cut-off of 4.0.
  mm_fqc(f1, f2, far, xb, xc, kRow, 0.8, 1.3, 0.9, 1.1, 1.4, 4.0, 3.5, kM, 2);
  for (int k = 0; k < 28; ++k) {
    EXPECT_EQ(f1[k], 0.0);
    EXPECT_EQ(f2[k], 0.0);
  }
}

TEST(MultipoleFunction, RowsByDegreeScalesAndDirections) {
  // Ten rows, for the value, three first and six second derivatives, by 3 + 5 + 7 = 15 columns.
  double out[10 * 15];
  const double c[3] = {0.5, 2.0, -1.5};
  mm_fqmb(out, kA, kB, c, 3, 3, 1.7, 1.2, 5.0, 2);
  for (int l = 1; l <= 3; ++l) {
    // Large enough for degree 3, 10 rows of 7. In the full matrix degree l starts at column l * l
    // - 1, that is 0, 3 and 8.
    double block[70];
    mm_fvll(block, kA, kB, 3, l, 0, 1.7, 1.2, 5.0, 2);
    for (int k = 0; k < 10; ++k)
      for (int m = 0; m < 2 * l + 1; ++m) EXPECT_EQ(out[k * 15 + l * l - 1 + m], c[l - 1] * block[k * (2 * l + 1) + m]);
  }
  // Kind 4: a direction function alone.
  double near[15], farther[15];
  // The same direction from kB at twice the distance.
  const double x2[3] = {kB[0] + 2 * (kA[0] - kB[0]), kB[1] + 2 * (kA[1] - kB[1]), kB[2] + 2 * (kA[2] - kB[2])};
  mm_fqmb(near, kA, kB, nullptr, 4, 3, 0, 0, 0, 0);
  mm_fqmb(farther, x2, kB, nullptr, 4, 3, 0, 0, 0, 0);
  for (int k = 0; k < 15; ++k) EXPECT_NEAR(near[k], farther[k], 1e-14) << k;
  // L = 0 writes nothing.
  out[0] = -7;
  // The -7 is a marker that must stay.
  mm_fqmb(out, kA, kB, nullptr, 4, 0, 0, 0, 0, 2);
  EXPECT_EQ(out[0], -7.0);
}

}  // namespace
}  // namespace qv
