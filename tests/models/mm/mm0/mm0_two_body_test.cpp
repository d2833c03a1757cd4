// The MM0 two-body term: gradient and Hessian against central differences,
// the bond rows (keb = 1) and the fall-back rows of bonded pairs, no
// dispersion without c6, and the molecule's C6.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_pairs.hpp"
#include "models/mm/mm0/mm0_two_body.hpp"

namespace qv {
namespace {

// Test values, not physical. a0 r0 keep a r of the dispersion out of its
// switching zone below 5.
const char* kTwoBodyBlock = R"($mm0data
model eq 2 nv 2
type
O
H
atom { a0 cq c6 r0 }
O 3.0 0.6 1.2 9.0
H 2.6 0.3 0 8.0
bond { ro ar b0 b1 b2 keb }
O 0 O 2.6 1.1 0.05 -0.02 0.01 0
O 0 H 1.9 1.3 0.1 0.03 -0.02 0
H 0 H 1.5 1.0 0.02 0 0 0
O 1 H 1.8 0 -0.2 0.4 0 1
$end
)";

constexpr int kNa = 4;
const double kX[3 * kNa] = {0, 0, 0, 1.7, 0.2, -0.1, -0.5, 1.6, 0.3, 2.8, 2.2, 1.0};
const int32_t kTy[kNa] = {0, 1, 1, 0};

double energy(const double* x, const unsigned char* b, const int32_t* bonds, const int32_t* orders, int width,
              double* g = nullptr, double* H = nullptr) {
  double E = 0;
  mm0_E0r2(&E, g, H, x, kTy, bonds, orders, b, width, kNa);
  return E;
}

TEST(Mm0TwoBody, DerivativesMatchCentralDifferences) {
  unsigned char* b = mm0_read(kTwoBodyBlock);
  constexpr int K = 3 * kNa;
  const int32_t bonds[kNa * 2] = {1, 2, 0, -1, 0, -1, -1, -1}, orders[kNa * 2] = {1, 0, 1, 0, 0, 0, 0, 0};
  for (int with_bonds = 0; with_bonds < 2; ++with_bonds) {
    const int32_t* bl = with_bonds ? bonds : nullptr;
    std::vector<double> g(K, 0.0), H(K * (K + 1) / 2, 0.0);
    energy(kX, b, bl, orders, 2, g.data(), H.data());
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(g[c] + g[3 + c] + g[6 + c] + g[9 + c], 0.0, 1e-13);
    const double h = 1e-5;
    for (int x = 0; x < K; ++x) {
      std::vector<double> xp(kX, kX + K), xm(kX, kX + K), gp(K, 0.0), gm(K, 0.0);
      xp[x] += h;
      xm[x] -= h;
      const double Ep = energy(xp.data(), b, bl, orders, 2, gp.data()), Em = energy(xm.data(), b, bl, orders, 2, gm.data());
      EXPECT_NEAR(g[x], (Ep - Em) / (2 * h), 1e-8) << x;
      for (int y = 0; y <= x; ++y) EXPECT_NEAR(H[x * (x + 1) / 2 + y], (gp[y] - gm[y]) / (2 * h), 1e-7) << x << y;
    }
  }
  arena_free(b);
}

TEST(Mm0TwoBody, RowsOfBondedPairs) {
  unsigned char* b = mm0_read(kTwoBodyBlock);
  // Atom 1 (H) bonded to atom 0 (O) with order 1: the keb = 1 row, a bond
  // potential alone; order 0, or no bond list, the plain O-H row; an order
  // without a row (2) falls back to the plain row.
  const double two[6] = {kX[0], kX[1], kX[2], kX[3], kX[4], kX[5]};
  auto pair_energy = [&](int order) {
    const int32_t bonds[4] = {-1, -1, 0, -1}, orders[4] = {0, 0, order, 0};
    double E = 0;
    mm0_E0r2(&E, nullptr, nullptr, two, kTy, bonds, orders, b, 2, 2);
    return E;
  };
  double bond;
  mm0_f1ij(&bond, nullptr, nullptr, two, two + 3, -0.2, 0.4, 1.8);
  EXPECT_DOUBLE_EQ(pair_energy(1), bond);
  double plain = 0;
  mm0_E0r2(&plain, nullptr, nullptr, two, kTy, nullptr, nullptr, b, 0, 2);
  EXPECT_EQ(pair_energy(0), plain);
  EXPECT_EQ(pair_energy(2), plain);
  // The O-H pair has no dispersion (c6 of H is 0): charge and pair terms only.
  double v, f;
  const double p[3] = {0.1, 0.03, -0.02};
  mm0_vij(&v, nullptr, nullptr, two, two + 3, 2, 2 * 3.0 * 2.6 / 5.6, 8.5, 0);
  mm0_fij(&f, nullptr, nullptr, two, two + 3, p, 1.3, 1.9, 8.5);
  EXPECT_NEAR(plain, -0.18 * v + f, 1e-15);
  double c6;
  mm0_c6(&c6, kTy, b, kNa);
  EXPECT_DOUBLE_EQ(c6, 2.4);
  arena_free(b);
}

}  // namespace
}  // namespace qv
