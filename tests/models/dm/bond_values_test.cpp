// Bond values, coordination sums and one-centre parameter terms: values at
// the switch centres, the derivative forms against central differences, the
// one-centre energies in closed form, and the neighbour field of a diatomic
// (a single neighbour has no cross terms).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/dm/dm_fixture.hpp"
#include "models/dm/drivers/dm_smb.hpp"
#include "models/dm/electronic/dm_b1.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

class DmBondValues : public ::testing::Test {
 protected:
  void SetUp() override {
    test::dm_arena();
    b_ = test::dm_fixture_block();
    ASSERT_NE(b_, nullptr);
  }
  void TearDown() override {
    if (b_ != nullptr) arena_free(b_);
  }
  DmData* b_ = nullptr;
};

TEST_F(DmBondValues, ValuesAtTheSwitchCentres) {
  // C-C, an 11 pair: ob o = (3.2, 2.8); at each centre its value is 1/2.
  const int32_t Z[2] = {6, 6}, codes[2] = {1, 1};
  int32_t el[2];
  ASSERT_EQ(dm_num(el, nullptr, nullptr, Z, b_, 2), 0);
  const double* ob = dm_ob(b_, 1, 1);
  b_->ob[kDmOb * dm_pair(1, 1) + 3] = ob[2];  // both centres at 3.2
  const double X[6] = {0, 0, 0, 0, 0, 3.2};
  double bv[2];
  dm_b1(bv, X, codes, el, b_, 2);
  EXPECT_NEAR(bv[0], 0.5, 1e-15);
  EXPECT_NEAR(bv[1], 1.0, 1e-15);  // the second value doubled
  double s[2] = {0, 0};
  dm_sb(s, nullptr, X, el, b_, 2);
  EXPECT_NEAR(s[0], 0.5, 1e-15);
  EXPECT_NEAR(s[1], 0.5, 1e-15);
}

TEST_F(DmBondValues, DerivativeFormsAgreeWithDifferences) {
  // Water-like O, H, C: one 01 pair kind, an 11 pair (O-C) and a 00-free set.
  std::vector<double> X = {0.1, -0.2, 0.05, 1.7, 0.9, -0.3, -2.1, 1.4, 0.6};
  const int32_t Z[3] = {8, 1, 6};
  int32_t el[3], codes[3];
  ASSERT_EQ(dm_num(el, nullptr, nullptr, Z, b_, 3), 0);
  dm_Lo(codes, nullptr, el, b_, 3);
  const int c = 3 + 1;  // three pairs, one of them 11
  const std::vector<double> w = {0.7, -0.4, 1.3, 0.9}, ws = {0.3, -1.1, 0.8};
  auto value = [&](const std::vector<double>& x) {
    double bv[4], s[3] = {0, 0, 0};
    dm_b1(bv, x.data(), codes, el, b_, 3);
    dm_sb(s, nullptr, x.data(), el, b_, 3);
    double e = 0;
    for (int k = 0; k < c; ++k) e += w[k] * bv[k];
    for (int k = 0; k < 3; ++k) e += ws[k] * s[k];
    return e;
  };
  std::vector<double> G(9, 0), H(45, 0), B(9 * c), D(27, 0);
  dm_eb1x(G.data(), w.data(), X.data(), codes, el, b_, 3);
  dm_sbx(G.data(), ws.data(), X.data(), el, b_, 3);
  dm_eb1xx(H.data(), w.data(), X.data(), codes, el, b_, 3);
  dm_sbxx(H.data(), ws.data(), X.data(), el, b_, 3);
  dm_b1x(B.data(), X.data(), codes, el, b_, 3);
  std::vector<double> s0(3, 0);
  dm_sb(s0.data(), D.data(), X.data(), el, b_, 3);
  constexpr double h = 1e-5;
  for (int k = 0; k < 9; ++k) {
    std::vector<double> p = X, m = X;
    p[k] += h;
    m[k] -= h;
    EXPECT_NEAR((value(p) - value(m)) / (2 * h), G[k], 1e-8) << k;
    // The Jacobians of b and s.
    double bp[4], bm[4], sp[3] = {0, 0, 0}, sm[3] = {0, 0, 0};
    dm_b1(bp, p.data(), codes, el, b_, 3);
    dm_b1(bm, m.data(), codes, el, b_, 3);
    for (int v = 0; v < c; ++v) EXPECT_NEAR((bp[v] - bm[v]) / (2 * h), B[k * c + v], 1e-8);
    dm_sb(sp, nullptr, p.data(), el, b_, 3);
    dm_sb(sm, nullptr, m.data(), el, b_, 3);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR((sp[a] - sm[a]) / (2 * h), D[k * 3 + a], 1e-8);
    // Hessian rows from the gradient.
    std::vector<double> gp(9, 0), gm(9, 0);
    dm_eb1x(gp.data(), w.data(), p.data(), codes, el, b_, 3);
    dm_sbx(gp.data(), ws.data(), p.data(), el, b_, 3);
    dm_eb1x(gm.data(), w.data(), m.data(), codes, el, b_, 3);
    dm_sbx(gm.data(), ws.data(), m.data(), el, b_, 3);
    for (int j = 0; j <= k; ++j) EXPECT_NEAR((gp[j] - gm[j]) / (2 * h), H[k * (k + 1) / 2 + j], 1e-7);
  }
}

TEST_F(DmBondValues, OneCentreEnergies) {
  const int32_t codes[2] = {1, 0};
  const double hk[1] = {0.8};
  // Block of the four-orbital atom, then the one-orbital atom's value.
  double I4[11] = {1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0.3};
  double G[11] = {};
  double E = 0;
  dm_eha(&E, G, I4, hk, codes, 2);
  EXPECT_NEAR(E, 0, 1e-16);  // tr I / 4 - 1
  double S[11] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  E = 0;
  dm_eha(&E, G, S, hk, codes, 2);
  EXPECT_NEAR(E, -0.75 * 0.8, 1e-16);
  // E_da vanishes with its gradient at D = -y I.
  const double wd[4] = {0.6, 0.25, 0.9, -0.4};
  double Dm[11] = {-0.25, 0, -0.25, 0, 0, -0.25, 0, 0, 0, -0.25, 0.4};
  double Gd[11] = {};
  E = 0;
  dm_eda(&E, Gd, Dm, wd, codes, 2);
  EXPECT_NEAR(E, 0, 1e-16);
  for (double g : Gd) EXPECT_NEAR(g, 0, 1e-16);
  // Its gradient is a weight block: <G, dD> over all sixteen elements.
  double Dr[11] = {0.3, 0.1, -0.2, 0.05, 0.4, 0.7, -0.3, 0.2, 0.15, -0.1, 0.25};
  double Gr[11] = {};
  double E0 = 0;
  dm_eda(&E0, Gr, Dr, wd, codes, 2);
  constexpr double h = 1e-6;
  for (int p = 0; p < 11; ++p) {
    double Dp[11], Gs[11] = {}, Ep = 0;
    for (int k = 0; k < 11; ++k) Dp[k] = Dr[k];
    Dp[p] += h;
    dm_eda(&Ep, Gs, Dp, wd, codes, 2);
    const bool diagonal = p == 0 || p == 2 || p == 5 || p == 9 || p == 10;
    EXPECT_NEAR((Ep - E0) / h, (diagonal ? 1 : 2) * Gr[p], 1e-5) << p;
  }
  double HV[11] = {}, V[11];
  for (int k = 0; k < 11; ++k) V[k] = 1;
  dm_edaxx(HV, V, wd, codes, 2, 1);
  EXPECT_EQ(HV[0], 1.2);
  EXPECT_EQ(HV[10], 1.8);
  // Gathers.
  const int32_t el[2] = {3, 0};
  double v[8];
  dm_wa(v, codes, el, b_, 2);
  EXPECT_EQ(v[0], dm_oa(b_, 3)[dm_slot::oa_wa]);
  EXPECT_EQ(v[2], dm_oa(b_, 3)[dm_slot::oa_wc]);
  EXPECT_EQ(v[3], -0.4999999999999998);
  double o[10];
  EXPECT_EQ(dm_woa(o, codes, el, b_, 2), 1);
  EXPECT_EQ(o[8], dm_ea(b_, 0)[dm_slot::ea_o0]);
}

TEST_F(DmBondValues, ADiatomicFieldHasNoCrossTerms) {
  const int32_t Z[2] = {8, 1};
  int32_t el[2], lsh[2], ns = 0, nl = 0;
  ASSERT_EQ(dm_num(el, nullptr, nullptr, Z, b_, 2), 0);
  dm_Ls(lsh, &ns, &nl, el, b_, 2);
  const int32_t ty[2] = {dm_iqs(b_, "O", 0), dm_iqs(b_, "Hp", 0)};
  const double X[6] = {0.1, 0.2, 0.3, 1.2, -0.9, 1.1};
  std::vector<double> S(ns, 0), U(nl, 0), w(nl);
  dm_smb(S.data(), U.data(), nullptr, nullptr, X, el, ty, b_, 2);
  dm_ssm(w.data(), nullptr, S.data(), nullptr, lsh, 2, 0);
  double largest = 0;
  for (int k = 0; k < nl; ++k) {
    EXPECT_NEAR(w[k] + U[k], 0, 1e-15) << k;
    largest = std::fmax(largest, w[k]);
  }
  EXPECT_GT(largest, 1e-3);  // the field is there, its cross terms are not
}

}  // namespace
}  // namespace qv
