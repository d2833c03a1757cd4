// Damped multipole pair interaction: closed forms of the charge-charge block,
// the bare block at full damping, type 5's two branches and its cut, and the
// derivative blocks against central differences of the lower ones.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/model_hessian/solid_harmonic_multipoles.hpp"
#include "models/mm/mm0/mm0_multipole_pair.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Centre B lies off the origin, so a block built from RA alone instead of RA - RB would not pass.
const double kMultipoleRB[3] = {0.1, 0.2, -0.3};

// u has unit length, 0.2304 + 0.36 + 0.4096 = 1, so A lands at distance r from B, along a
// direction with no zero component.
void place_multipole(double* RA, double r) {
  const double u[3] = {0.48, 0.6, 0.64};
  for (int c = 0; c < 3; ++c) RA[c] = kMultipoleRB[c] + r * u[c];
}

TEST(Mm0MultipolePair, ClosedForms) {
  double RA[3], V[10];
  const double par1[3] = {1.0, 0, 0};
  for (double r : {0.7, 1.0, 2.3}) {
    place_multipole(RA, r);
    mm0_vpll(V, RA, kMultipoleRB, par1, 1, 0, 0, 0, 0);
    EXPECT_NEAR(V[0], std::exp(1 - r), 1e-15) << r;  // r e^(1-r) times 1/r
  }
  // Full damping (alpha r = 60): the bare block.
  place_multipole(RA, 3.0);
  // e^-60 is about 1e-26, far below double precision next to 1, so the damping leaves no visible
  // trace.
  const double par0[3] = {20.0, 0, 0};
  // Ten blocks: the value, 3 first and 6 second derivatives. Orders 2 and 3 fill 5 * 7 = 35
  // entries in each, so the first 350 are compared.
  std::vector<double> W(10 * 49), T(10 * 49);
  mm0_vpll(W.data(), RA, kMultipoleRB, par0, 0, 2, 0, 3, 2);
  const double R[3] = {RA[0] - kMultipoleRB[0], RA[1] - kMultipoleRB[1], RA[2] - kMultipoleRB[2]};
  mm_v0ll(T.data(), R, 2, 3, 2);
  for (int i = 0; i < 10 * 35; ++i) EXPECT_NEAR(W[i], T[i], 1e-12 * (1 + std::fabs(T[i]))) << i;
  // Type 5 with beta <= 0 is type 1; with beta > 0 and a cut, 0 beyond it.
  const double p5[3] = {1.3, 0, 0}, p1[3] = {1.3, 7, 9};
  std::vector<double> A(10 * 15), B(10 * 15);
  mm0_vpll(A.data(), RA, kMultipoleRB, p5, 5, 1, 2.0, 2, 2);
  mm0_vpll(B.data(), RA, kMultipoleRB, p1, 1, 1, 0, 2, 2);
  for (int i = 0; i < 10 * 15; ++i) EXPECT_EQ(A[i], B[i]) << i;
  // A still holds the type 1 values from above, so the zeros prove that the cut branch clears all
  // ten blocks.
  const double p5c[3] = {1.3, 2.0, 0};
  mm0_vpll(A.data(), RA, kMultipoleRB, p5c, 5, 1, 2.9, 2, 2);
  for (double v : A) EXPECT_EQ(v, 0.0);
}

TEST(Mm0MultipolePair, OtherTypesStop) {
  double RA[3], V[1];
  place_multipole(RA, 1.0);
  const double p[3] = {1, 1, 1};
  QV_EXPECT_STOP(mm0_vpll(V, RA, kMultipoleRB, p, 4, 0, 0, 0, 0), "radial type 4 is none of 0, 1, 2, 3 and 5");
  QV_EXPECT_STOP(mm0_vpll(V, RA, kMultipoleRB, p, 6, 0, 0, 0, 0), "radial type 6");
}

struct MultipoleCase {
  int type;
  double par[3];
  double cut, r;
  int la, lb;
};

TEST(Mm0MultipolePair, DerivativeBlocksMatchCentralDifferences) {
  // Where a cut is given, r stays inside it by far more than h. Beyond it a type 5 case would only
  // compare zeros with zeros.
  const MultipoleCase cases[] = {
      {0, {1.1, 0, 0}, 0, 1.9, 1, 1}, {0, {2.0, 0, 0}, 3.0, 2.6, 0, 2},  {1, {1.2, 0, 0}, 0, 2.1, 2, 1},
      {2, {1.4, 0.3, 0}, 5, 1.7, 3, 0}, {3, {0.9, 0.4, -0.2}, 0, 2.4, 1, 2}, {5, {1.5, 2.0, 0}, 3.5, 2.8, 2, 2},
      {5, {1.5, 2.0, 0}, 0, 1.6, 0, 1},
  };
  const double h = 1e-5;
  for (const MultipoleCase& k : cases) {
    const int n = (2 * k.la + 1) * (2 * k.lb + 1);
    std::vector<double> V(10 * n), P(4 * n), M(4 * n);
    double RA[3];
    place_multipole(RA, k.r);
    mm0_vpll(V.data(), RA, kMultipoleRB, k.par, k.type, k.la, k.cut, k.lb, 2);
    for (int c = 0; c < 3; ++c) {
      double x[3] = {RA[0], RA[1], RA[2]};
      x[c] += h;
      mm0_vpll(P.data(), x, kMultipoleRB, k.par, k.type, k.la, k.cut, k.lb, 1);
      x[c] -= 2 * h;
      mm0_vpll(M.data(), x, kMultipoleRB, k.par, k.type, k.la, k.cut, k.lb, 1);
      for (int i = 0; i < n; ++i) {
        const double g = V[(1 + c) * n + i];
        EXPECT_NEAR(g, (P[i] - M[i]) / (2 * h), 1e-8 * (1 + std::fabs(g))) << k.type << " " << c << " " << i;
        for (int e = 0; e < 3; ++e) {
          // Second derivatives are packed with the larger index first: c = 2, e = 1 reads block 4
          // + 3 + 1 = 8. The pair c = 1, e = 2 reads the same block, so a mixed derivative is
          // checked in both orders.
          const int hi = c > e ? c : e, lo = c > e ? e : c;
          const double H = V[(4 + hi * (hi + 1) / 2 + lo) * n + i];
          EXPECT_NEAR(H, (P[(1 + e) * n + i] - M[(1 + e) * n + i]) / (2 * h), 1e-7 * (1 + std::fabs(H)))
              << k.type << " " << c << e << " " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qv
