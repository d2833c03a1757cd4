// The MM0 four-body term: gradient and Hessian against central differences
// over a small ethane-like fixture, one chain term for a linear chain equal
// to the torsion factor itself, no term for a three-membered ring, and one
// star term for a centre with three partners.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/model_hessian/neighbour_lists.hpp"
#include "geometry/model_hessian/torsion_term.hpp"
#include "models/mm/mm0/mm0_angular.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_four_body.hpp"

namespace qv {
namespace {

// Test values, not physical.
const char* kFourBodyBlock = R"($mm0data
type
C
H
atom { r0 }
C 6.0
H 5.0
bond { roo aoo }
C 0 C 2.9 0.7
C 0 H 2.0 0.9
H 0 H 3.0 0.5
et { h0t h2t }
H 0 H 0 H 0 C 0.05 0.3
ez { h0z h1z h2z h3z h0rz h1rz h2rz h3rz }
H 0 C 0 C 0 H 0.02 -0.03 0.04 0.01 0.005 0.002 -0.001 0.003
$end
)";

constexpr int kN4 = 6;
const double kX4[3 * kN4] = {0.02, -0.01, 0.03, 2.91, 0.04, -0.02, -0.70, 1.95, 0.08,
                             -0.66, -0.93, 1.71, 3.63, 1.01, 1.64, 3.58, 0.90, -1.73};
const int32_t kT4[kN4] = {0, 0, 1, 1, 1, 1};

TEST(Mm0FourBody, DerivativesMatchCentralDifferences) {
  unsigned char* b = mm0_read(kFourBodyBlock);
  Mm0View v;
  mm0_view(&v, b);
  const int W = mm0_Krr(nullptr, nullptr, nullptr, nullptr, kX4, kT4, &v.data, 0, 0, kN4);
  std::vector<int32_t> p(W * kN4), c(W * kN4);
  mm0_Krr(p.data(), c.data(), nullptr, nullptr, kX4, kT4, &v.data, W, 0, kN4);
  constexpr int K = 3 * kN4;
  auto energy = [&](const double* x, double* g, double* H) {
    double E = 0;
    mm0_E0r4(&E, g, H, x, kT4, p.data(), c.data(), b, W, kN4);
    return E;
  };
  std::vector<double> g(K, 0.0), H(K * (K + 1) / 2, 0.0);
  EXPECT_NE(energy(kX4, g.data(), H.data()), 0.0);
  for (int k = 0; k < 3; ++k) {
    double s = 0;
    for (int a = 0; a < kN4; ++a) s += g[3 * a + k];
    EXPECT_NEAR(s, 0.0, 1e-13);
  }
  const double h = 1e-5;
  for (int x = 0; x < K; ++x) {
    std::vector<double> xp(kX4, kX4 + K), xm(kX4, kX4 + K), gp(K, 0.0), gm(K, 0.0);
    xp[x] += h;
    xm[x] -= h;
    const double Ep = energy(xp.data(), gp.data(), nullptr), Em = energy(xm.data(), gm.data(), nullptr);
    EXPECT_NEAR(g[x], (Ep - Em) / (2 * h), 1e-8) << x;
    for (int y = 0; y <= x; ++y) EXPECT_NEAR(H[x * (x + 1) / 2 + y], (gp[y] - gm[y]) / (2 * h), 1e-7) << x << " " << y;
  }
  arena_free(b);
}

TEST(Mm0FourBody, ChainsRingsAndStars) {
  unsigned char* b = mm0_read(kFourBodyBlock);
  // A linear chain H0-C1-C2-H3, each the neighbour of the next only.
  const double x[12] = {-0.7, 1.9, 0.1, 0, 0, 0, 2.9, 0, 0.1, 3.6, -1.0, 1.5};
  const int32_t t[4] = {1, 0, 0, 1};
  const int32_t rows[8] = {1, -1, 0, 2, 1, 3, 2, -1}, codes[8] = {};
  double E = 0;
  mm0_E0r4(&E, nullptr, nullptr, x, t, rows, codes, b, 2, 4);
  const double u[8] = {0.02, -0.03, 0.04, 0.01, 0.005, 0.002, -0.001, 0.003};
  double want;
  // Visited from the higher atom of the central pair: J = C2, F = C1, H = H0, M = H3.
  mm_fiklj(&want, nullptr, nullptr, nullptr, nullptr, nullptr, 0.9, 0.9, 0.7, 2.0, 2.0, 2.9, 5.5, 5.5, nullptr,
           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, x, x + 9, x + 3, x + 6, u, 6.0);
  EXPECT_NEAR(E, want, 1e-15);
  EXPECT_NE(E, 0.0);
  // A three-membered ring C0-C1-H2 (with H2 in both carbons' rows): no chain
  // H-C-C-H closes, so nothing.
  const int32_t t3[3] = {0, 0, 1};
  const int32_t ring[6] = {1, 2, 0, 2, 0, 1};
  E = 0;
  mm0_E0r4(&E, nullptr, nullptr, x, t3, ring, codes, b, 2, 3);
  EXPECT_EQ(E, 0.0);
  // A carbon with three hydrogens: one star term.
  const double y[12] = {0, 0, 0, 2.0, 0.1, 0.2, -0.9, 1.8, 0.1, -0.8, -1.0, 1.6};
  const int32_t ts[4] = {0, 1, 1, 1};
  const int32_t star[12] = {1, 2, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  E = 0;
  mm0_E0r4(&E, nullptr, nullptr, y, ts, star, codes, b, 3, 4);
  const double pp[2] = {0.05, 0.3};
  mm0_fijkl(&want, nullptr, nullptr, nullptr, nullptr, nullptr, 0.9, 0.9, 0.9, 2.0, 2.0, 2.0, 5.5, 5.5, nullptr, nullptr,
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, y + 3, y + 6, y + 9, y, pp, 5.5);
  EXPECT_NEAR(E, want, 1e-15);
  arena_free(b);
}

}  // namespace
}  // namespace qv
