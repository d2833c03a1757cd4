// Four-atom electronegativity shifts: u, D = du/dx, and the q-weighted
// gradient and Hessian against central differences; the star weights at
// cut = 0 and 1/4; chains unchanged by renumbering; empty blocks.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/model_hessian/neighbour_lists.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_four_body_charges.hpp"

namespace qv {
namespace {

// Test values, not physical.
const char* kU4Block = R"($mm0data
type
C
H
O
atom { r0 }
C 6.0
H 5.0
O 6.0
bond { roo aoo }
C 0 C 2.9 0.7
C 0 H 2.0 0.9
H 0 H 3.0 0.5
C 0 O 2.7 0.8
O 0 H 1.8 1.0
ut { u0t u2t cut }
H 0 H 0 H 0 C 0.05 0.3 0.07
uz { u0z u1z u2z u3z u0rz u1rz u2rz u3rz buz cuz duz }
H 0 C 0 C 0 H 0.02 -0.03 0.04 0.01 0.005 0.002 -0.001 0.003 0.1 0.06 -0.03
H 0 C 0 O 0 H 0.03 0.02 -0.01 0.02 0.001 0 0.002 0 0.12 0.05 0.08
$end
)";

constexpr int kN5 = 6;
// Atoms 0 and 1 are carbons about 2.9 apart; hydrogens 2 and 3 sit near the first, 4 and 5 near
// the second. kT5 numbers the types in the order of the type section (C 0, H 1, O 2), so O does
// not occur in this geometry.
const double kX5[3 * kN5] = {0.02, -0.01, 0.03, 2.91, 0.04, -0.02, -0.70, 1.95, 0.08,
                             -0.66, -0.93, 1.71, 3.63, 1.01, 1.64, 3.58, 0.90, -1.73};
const int32_t kT5[kN5] = {0, 0, 1, 1, 1, 1};

TEST(Mm0FourBodyCharges, DerivativesMatchCentralDifferences) {
  unsigned char* b = mm0_read(kU4Block);
  Mm0View v;
  mm0_view(&v, b);
  // With null arrays and width 0 the call only returns the row width needed. The second call fills
  // p and c, which must hold W entries for each atom.
  const int W = mm0_Krr(nullptr, nullptr, nullptr, nullptr, kX5, kT5, &v.data, 0, 0, kN5);
  std::vector<int32_t> p(W * kN5), c(W * kN5);
  mm0_Krr(p.data(), c.data(), nullptr, nullptr, kX5, kT5, &v.data, W, 0, kN5);
  constexpr int K = 3 * kN5;
  const double q[kN5] = {0.3, -0.4, 0.1, 0.2, -0.15, 0.05};
  // The lists stay those of kX5 at displaced geometries too, so no neighbour comes or goes between
  // the two sides of a difference. u starts at zero because the call does not clear it.
  auto shifts = [&](const double* x) {
    std::vector<double> u(kN5, 0.0);
    mm0_U0r4(nullptr, nullptr, nullptr, u.data(), nullptr, x, kT5, p.data(), c.data(), b, W, kN5);
    return u;
  };
  // For 18 coordinates H is a packed lower triangle of 171 entries, (x, y) with y <= x at x * (x +
  // 1) / 2 + y. D holds a row of kN5 atoms per coordinate.
  std::vector<double> G(K, 0.0), H(K * (K + 1) / 2, 0.0), D(K * kN5, 0.0);
  mm0_U0r4(G.data(), H.data(), q, nullptr, D.data(), kX5, kT5, p.data(), c.data(), b, W, kN5);
  const double h = 1e-5;
  for (int x = 0; x < K; ++x) {
    std::vector<double> xp(kX5, kX5 + K), xm(kX5, kX5 + K), Gp(K, 0.0), Gm(K, 0.0);
    xp[x] += h;
    xm[x] -= h;
    const std::vector<double> up = shifts(xp.data()), um = shifts(xm.data());
    double fromD = 0;
    for (int a = 0; a < kN5; ++a) {
      EXPECT_NEAR(D[x * kN5 + a], (up[a] - um[a]) / (2 * h), 1e-8) << x << " " << a;
      fromD += q[a] * D[x * kN5 + a];
    }
    // q is held constant, so G[x] must be the sum of q[a] du[a]/dx. Both sides are analytic, with
    // no step error, hence the tight tolerance.
    EXPECT_NEAR(G[x], fromD, 1e-14) << x;
    // The Hessian is compared with differences of the gradient, already tied to D above; second
    // differences of u would lose more digits to rounding.
    mm0_U0r4(Gp.data(), nullptr, q, nullptr, nullptr, xp.data(), kT5, p.data(), c.data(), b, W, kN5);
    mm0_U0r4(Gm.data(), nullptr, q, nullptr, nullptr, xm.data(), kT5, p.data(), c.data(), b, W, kN5);
    for (int y = 0; y <= x; ++y) EXPECT_NEAR(H[x * (x + 1) / 2 + y], (Gp[y] - Gm[y]) / (2 * h), 1e-7) << x << " " << y;
  }
  arena_free(b);
}

TEST(Mm0FourBodyCharges, WeightsAndNumbering) {
  // Star of a carbon with three hydrogens: cut 0 to the centre, 1/4 to the
  // partners, each the full value.
  const double y[12] = {0, 0, 0, 2.0, 0.1, 0.2, -0.9, 1.8, 0.1, -0.8, -1.0, 1.6};
  // Rows are three wide and -1 marks an empty place. Only atom 0 lists partners, so only it can be
  // the centre of a star.
  const int32_t ts[4] = {0, 1, 1, 1}, star[12] = {1, 2, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1}, k0[12] = {};
  double u0[4] = {}, u1[4] = {};
  std::string t0 = kU4Block, t1 = kU4Block;
  // Only the last number of the ut row, cut, changes. The searched text must match the block
  // exactly: if it is missing, replace throws.
  t0.replace(t0.find("0.05 0.3 0.07"), 13, "0.05 0.3 0");
  t1.replace(t1.find("0.05 0.3 0.07"), 13, "0.05 0.3 0.25");
  unsigned char* b0 = mm0_read(t0);
  mm0_U0r4(nullptr, nullptr, nullptr, u0, nullptr, y, ts, star, k0, b0, 3, 4);
  unsigned char* b1 = mm0_read(t1);
  mm0_U0r4(nullptr, nullptr, nullptr, u1, nullptr, y, ts, star, k0, b1, 3, 4);
  EXPECT_NE(u0[0], 0.0);
  for (int a = 1; a < 4; ++a) {
    EXPECT_EQ(u0[a], 0.0);
    EXPECT_NEAR(u1[a], u0[0], 1e-15);
  }
  EXPECT_NEAR(u1[0], 0.0, 1e-16);
  arena_free(b1);
  arena_free(b0);
  // A chain H-C-O-H of two different sides: numbered either way, each atom
  // keeps its share.
  unsigned char* b = mm0_read(kU4Block);
  const double x[12] = {-0.7, 1.9, 0.1, 0, 0, 0, 2.7, 0, 0.1, 3.3, -1.2, 1.0};
  // Two entries per atom: 0 has 1, 1 has 0 and 2, 2 has 1 and 3, 3 has 2. Reversing the numbers
  // gives the same neighbour sets, so these rows serve both runs.
  const int32_t t[4] = {1, 0, 2, 1}, rows[8] = {1, -1, 0, 2, 1, 3, 2, -1};
  double u[4] = {}, w[4] = {};
  mm0_U0r4(nullptr, nullptr, nullptr, u, nullptr, x, t, rows, k0, b, 2, 4);
  double xr[12];
  int32_t tr[4];
  for (int a = 0; a < 4; ++a) {
    for (int k = 0; k < 3; ++k) xr[3 * a + k] = x[3 * (3 - a) + k];
    tr[a] = t[3 - a];
  }
  // The types now read H, O, C, H while the block gives the row as H C O H, so its unequal end
  // values (buz 0.12, duz 0.08) must follow their atoms.
  mm0_U0r4(nullptr, nullptr, nullptr, w, nullptr, xr, tr, rows, k0, b, 2, 4);
  for (int a = 0; a < 4; ++a) EXPECT_NEAR(u[a], w[3 - a], 1e-15) << a;
  EXPECT_NE(u[0], 0.0);
  arena_free(b);
  // No ut and uz rows: nothing.
  unsigned char* e = mm0_read("$mm0data\ntype\nC\nH\natom { r0 }\nC 6\nH 5\nbond { roo aoo }\nC 0 H 2 0.9\n$end\n");
  // Nonzero starting values show that the call leaves the buffer alone; zeros could not tell that
  // from clearing it.
  double z[4] = {1, 2, 3, 4};
  mm0_U0r4(nullptr, nullptr, nullptr, z, nullptr, y, ts, star, k0, e, 3, 4);
  EXPECT_EQ(z[0], 1.0);
  EXPECT_EQ(z[3], 4.0);
  arena_free(e);
}

}  // namespace
}  // namespace qv
