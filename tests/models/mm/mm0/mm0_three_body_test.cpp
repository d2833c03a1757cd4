// The MM0 three-body term over neighbour rows: gradient and Hessian against
// central differences, the order of partners in a row, unusable arms and
// vertices with a single partner.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/model_hessian/neighbour_lists.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_three_body.hpp"

namespace qv {
namespace {

// Test values, not physical.
const char* kThreeBodyBlock = R"($mm0data
type
O
H
atom { r0 }
O 5.0
H 4.0
bond { roo aoo }
O 0 O 2.4 0.8
O 0 H 1.8 1.1
H 0 H 2.6 0.9
ec { h0s h1s h2s h3s h0rrs h1rrs h2rrs h3rrs }
H 0 O 0 H 0.1 0.2 0.3 0.05 0.02 -0.01 0.03 0.01
O 0 H 0 H -0.05 0.1 0.04 0.02 0 0.01 0 0
$end
)";

constexpr int kN3 = 4;
const double kX3[3 * kN3] = {0, -0.14, 0, 1.64, 1.14, 0, -1.64, 1.14, 0.1, 0.3, -1.7, 0.9};
const int32_t kT3[kN3] = {0, 1, 1, 1};

struct Rows {
  std::vector<int32_t> partners, codes;
  int W = 0;
};

Rows rows_of(const unsigned char* b, const double* x) {
  Mm0View v;
  mm0_view(&v, b);
  Rows r;
  r.W = mm0_Krr(nullptr, nullptr, nullptr, nullptr, x, kT3, &v.data, 0, 0, kN3);
  r.partners.resize(r.W * kN3);
  r.codes.resize(r.W * kN3);
  mm0_Krr(r.partners.data(), r.codes.data(), nullptr, nullptr, x, kT3, &v.data, r.W, 0, kN3);
  return r;
}

double energy(const unsigned char* b, const double* x, const Rows& r, double* g = nullptr, double* H = nullptr) {
  double E = 0;
  mm0_E0r3(&E, g, H, x, kT3, r.partners.data(), r.codes.data(), b, r.W, kN3);
  return E;
}

TEST(Mm0ThreeBody, DerivativesMatchCentralDifferences) {
  unsigned char* b = mm0_read(kThreeBodyBlock);
  const Rows r = rows_of(b, kX3);
  ASSERT_EQ(r.W, 3);
  constexpr int K = 3 * kN3;
  std::vector<double> g(K, 0.0), H(K * (K + 1) / 2, 0.0);
  const double E = energy(b, kX3, r, g.data(), H.data());
  EXPECT_NE(E, 0.0);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(g[c] + g[3 + c] + g[6 + c] + g[9 + c], 0.0, 1e-13);
  const double h = 1e-5;
  for (int x = 0; x < K; ++x) {
    std::vector<double> xp(kX3, kX3 + K), xm(kX3, kX3 + K), gp(K, 0.0), gm(K, 0.0);
    xp[x] += h;
    xm[x] -= h;
    const double Ep = energy(b, xp.data(), r, gp.data()), Em = energy(b, xm.data(), r, gm.data());
    EXPECT_NEAR(g[x], (Ep - Em) / (2 * h), 1e-8) << x;
    for (int y = 0; y <= x; ++y) EXPECT_NEAR(H[x * (x + 1) / 2 + y], (gp[y] - gm[y]) / (2 * h), 1e-7) << x << " " << y;
  }
  arena_free(b);
}

TEST(Mm0ThreeBody, TuplesAndArms) {
  unsigned char* b = mm0_read(kThreeBodyBlock);
  Rows r = rows_of(b, kX3);
  const double E = energy(b, kX3, r);
  // Reversing every row gives the same energy.
  Rows s = r;
  for (int a = 0; a < kN3; ++a) {
    int n = 0;
    while (n < s.W && s.partners[a * s.W + n] >= 0) ++n;
    for (int k = 0; k < n / 2; ++k) std::swap(s.partners[a * s.W + k], s.partners[a * s.W + n - 1 - k]);
  }
  EXPECT_NEAR(energy(b, kX3, s), E, 1e-15);
  // A partner listed with a code that has no arm slot takes part in nothing:
  // with every partner of the oxygen so coded only the hydrogen vertices stay.
  Rows t = r;
  for (int k = 0; k < t.W; ++k) t.codes[k] = 5;
  Rows only_h = r;
  for (int k = 0; k < only_h.W; ++k) only_h.partners[k] = -1;
  EXPECT_NEAR(energy(b, kX3, t), energy(b, kX3, only_h), 1e-15);
  // One partner per vertex: nothing.
  Rows one = r;
  for (int a = 0; a < kN3; ++a)
    for (int k = 1; k < one.W; ++k) one.partners[a * one.W + k] = -1;
  EXPECT_EQ(energy(b, kX3, one), 0.0);
  arena_free(b);
}

}  // namespace
}  // namespace qv
