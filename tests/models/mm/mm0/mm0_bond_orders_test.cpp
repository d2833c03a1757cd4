// Model-3 bond orders: the saturation at its centre, its derivatives against
// central differences, the cut, zero rows, the coordination sums, and
// sub-model 3's zero energy surface with the pair output.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_bond_orders.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_request.hpp"

namespace qv {
namespace {

// Test values, not physical.
const char* kBondOrderBlock = R"($mm0data
model eq 3
type
@6
@1
atom { r0 }
@6 6.0
@1 5.0
bo { rbo0 abo0 rbo1 abo1 }
@6 0 @6 2.9 2.0 2.5 3.0
@6 0 @1 2.05 2.5 0 0
$end
)";

TEST(Mm0BondOrders, Saturation) {
  const double A[3] = {0.3, -0.2, 0.1}, B[3] = {0.3, -0.2, 2.1};
  double f, g[3], H[6];
  mm0_foij(&f, g, H, A, B, 2.0, 1.7, 0);
  EXPECT_NEAR(f, 0.6321205588285577, 1e-15);
  mm0_foij(&f, g, H, A, B, 0.0, 1.7, 0);
  EXPECT_EQ(f, 0.0);
  EXPECT_EQ(g[2], 0.0);
  EXPECT_EQ(H[5], 0.0);
  mm0_foij(&f, g, H, A, B, 1.5, 1.7, 1.9);
  EXPECT_EQ(f, 0.0);  // beyond the cut
  const double Bq[3] = {1.1, 0.5, 1.6}, h = 1e-5;
  for (double cut : {0.0, 3.0}) {
    mm0_foij(&f, g, H, A, Bq, 1.6, 1.7, cut);
    for (int c = 0; c < 3; ++c) {
      double x[3] = {A[0], A[1], A[2]}, fp, fm, gp[3], gm[3];
      x[c] += h;
      mm0_foij(&fp, gp, nullptr, x, Bq, 1.6, 1.7, cut);
      x[c] -= 2 * h;
      mm0_foij(&fm, gm, nullptr, x, Bq, 1.6, 1.7, cut);
      EXPECT_NEAR(g[c], (fp - fm) / (2 * h), 1e-9) << cut << c;
      for (int d = 0; d <= c; ++d) EXPECT_NEAR(H[c * (c + 1) / 2 + d], (gp[d] - gm[d]) / (2 * h), 1e-8) << cut << c << d;
    }
  }
}

TEST(Mm0BondOrders, CoordinationAndSubModel3) {
  unsigned char* b = mm0_read(kBondOrderBlock);
  // Ethylene-like C2H2 fragment: C0-C1, H2 on C0, H3 far away.
  const double x[12] = {0, 0, 0, 2.5, 0, 0, -1.0, 1.8, 0, 20, 0, 0};
  const int32_t t[4] = {0, 0, 1, 1}, z[4] = {6, 6, 1, 1};
  std::vector<double> B(6);
  mm0_borr(B.data(), nullptr, x, t, b, 4);
  double o0, o1;
  mm0_foij(&o0, nullptr, nullptr, x + 3, x, 2.9, 2.0, 6.0);
  mm0_foij(&o1, nullptr, nullptr, x + 3, x, 2.5, 3.0, 6.0);
  EXPECT_NEAR(B[0], o0 + 2 * o1, 1e-15);
  EXPECT_EQ(B[3 * 2 / 2 + 2], 0.0);  // H-H: no bo row
  EXPECT_EQ(B[3 * 2 / 2 + 0], 0.0);  // C0-H3 beyond the cut
  // A bond listed on both rows counts once; an atom without bonds stays 0.
  const int32_t bonds[8] = {1, 2, 0, -1, 0, -1, -1, -1};
  double C[4];
  mm0_co(C, x, t, bonds, b, 2, 4);
  EXPECT_NEAR(C[0], B[0] + B[1], 1e-15);  // C0-C1 and C0-H2 (at 2 (2 - 1)/2 + 0)
  EXPECT_NEAR(C[2], B[1], 1e-15);
  EXPECT_NEAR(C[1], B[0], 1e-15);
  EXPECT_EQ(C[3], 0.0);
  // Sub-model 3: zero energy and forces, the bond orders as pair output.
  double E = 5, g[12], mu[3], pairs[6];
  for (double& v : g) v = 1;
  Mm0Request q;
  q.energy = &E;
  q.gradient = g;
  q.dipole = mu;
  q.pair_values = pairs;
  q.xyz = x;
  q.z = z;
  q.block = b;
  q.n = 4;
  mm0_energy_1p(q);
  EXPECT_EQ(E, 0.0);
  for (double v : g) EXPECT_EQ(v, 0.0);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(pairs[k], B[k]);
  arena_free(b);
}

}  // namespace
}  // namespace qv
