// Pair weights: every derivative entry of the pair-weight record against
// central differences of the entry below it, the three-block identity, the
// default radius and the switch without the coordination correction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "models/bm/bm_data.hpp"
#include "models/bm/bm_fixture.hpp"
#include "models/bm/bm_pair_weights.hpp"
#include "models/bm/bm_text.hpp"

namespace qv {
namespace {

class PairWeights : public ::testing::Test {
 protected:
  void SetUp() override {
    test::bm_arena();
    FILE* f = test::bm_stream(test::kBmSmall);
    testing::internal::CaptureStdout();
    b = bm_input(f, "bmdata", 0);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
    ASSERT_NE(b, nullptr);
  }
  void TearDown() override { arena_free(b); }
  BmData* b = nullptr;

  // The record of elements (ei, ej) at d = R_i - R_j and sums (si, sj).
  void record(double* out, int ei, int ej, const double* d, double si, double sj, int a, int bo) const {
    const double Rj[3] = {0.1, -0.2, 0.3};
    const double Ri[3] = {Rj[0] + d[0], Rj[1] + d[1], Rj[2] + d[2]};
    bm_bwij(out, Ri, Rj, bm_ob(b, ei, ej), bm_oa(b, ei), bm_oa(b, ej), si, sj, bm_nrow(b, ei), bm_nrow(b, ej), a, bo);
  }
};

struct PairCase {
  int Zi, Zj;
  double d[3], si, sj;
};
// H-H and C-H one-component; C-C with the coordination correction; O-C with
// default radii; O-O three components without the correction.
constexpr PairCase kPairs[] = {
    {1, 1, {1.1, 0.4, -0.3}, 0.8, 1.3}, {6, 1, {1.3, -0.9, 0.6}, 3.4, 0.9}, {6, 6, {2.2, 0.7, -0.9}, 3.6, 4.3},
    {8, 6, {-1.5, 1.2, 0.8}, 1.7, 3.1}, {8, 8, {0.9, -1.9, 1.0}, 2.4, 1.6},
};

TEST_F(PairWeights, DerivativesAreThoseOfTheValues) {
  const double h = 1e-5;
  for (const PairCase& c : kPairs) {
    const int ei = bm_iq(b, c.Zi), ej = bm_iq(b, c.Zj);
    const int blocks = bm_nrow(b, ei)[1] != 0 && bm_nrow(b, ej)[1] != 0 ? 3 : 1;
    double r[63];
    record(r, ei, ej, c.d, c.si, c.sj, 2, 2);
    // Index of the derivative of first-order entry e (value, d/ds, d/dd) by
    // variable v (0, 1, 2 the vector; 3, 4 the sums), or -1.
    auto second = [](int e, int v) {
      static constexpr int dd[3][3] = {{15, 16, 18}, {16, 17, 19}, {18, 19, 20}};
      if (e == 0) return v < 3 ? bw::kD + v : bw::kSi + v - 3;
      if (e == 1 || e == 2) return v < 3 ? (e == 1 ? bw::kDSi : bw::kDSj) + v : bw::kSS + (e - 1) + (v - 3);
      return v < 3 ? dd[e - 3][v] : (v == 3 ? bw::kDSi : bw::kDSj) + e - 3;
    };
    for (int v = 0; v < 5; ++v) {
      double d[2][3];
      double s[2][2];
      for (int side = 0; side < 2; ++side) {
        const double step = side == 0 ? h : -h;
        std::memcpy(d[side], c.d, sizeof c.d);
        s[side][0] = c.si;
        s[side][1] = c.sj;
        if (v < 3)
          d[side][v] += step;
        else
          s[side][v - 3] += step;
      }
      double up[63], down[63];
      record(up, ei, ej, d[0], s[0][0], s[0][1], 2, 2);
      record(down, ei, ej, d[1], s[1][0], s[1][1], 2, 2);
      for (int k = 0; k < blocks; ++k)
        for (int e = 0; e < 6; ++e) {
          const int at = k * bw::kBlock;
          const double numeric = (up[at + e] - down[at + e]) / (2 * h);
          EXPECT_NEAR(r[at + second(e, v)], numeric, 1e-8)
              << c.Zi << "-" << c.Zj << " block " << k << " entry " << e << " variable " << v;
        }
    }
  }
}

TEST_F(PairWeights, BlocksAddUpToTheWeightedOrder) {
  for (const PairCase& c : kPairs) {
    const int ei = bm_iq(b, c.Zi), ej = bm_iq(b, c.Zj);
    const double Rj[3] = {0, 0, 0};
    double comp[3], P[1], Q[1], r[63];
    const int count = bm_nrow(b, ei)[1] != 0 && bm_nrow(b, ej)[1] != 0 ? 3 : 1;
    bm_oij(comp, c.d, Rj, bm_ob(b, ei, ej), bm_oa(b, ei), bm_oa(b, ej), count, 0);
    const double o = comp[0] + (count == 3 ? comp[1] + comp[2] : 0);
    bm_wbij(P, Q, bm_oa(b, ei), bm_oa(b, ej), bm_nrow(b, ei)[3], bm_nrow(b, ej)[3], o, c.si, c.sj, bm_ob_k(b, ei, ej),
            0);
    record(r, ei, ej, c.d, c.si, c.sj, 0, 0);
    const double total = r[0] + (count == 3 ? r[21] + r[42] : 0);
    EXPECT_NEAR(total, o * P[0], 1e-15) << c.Zi << "-" << c.Zj;
    if (count == 3) {
      EXPECT_NEAR(r[21], comp[1] * Q[0], 1e-15);
    }
    EXPECT_GT(r[0], 1e-3);
  }
}

TEST_F(PairWeights, ClosedFormsOfTheParts) {
  const int C = bm_iq(b, 6), O = bm_iq(b, 8);
  const double d[3] = {1.2, -0.8, 1.1}, zero[3] = {0, 0, 0};
  const double r = std::sqrt(1.44 + 0.64 + 1.21);
  // O-C gives no radii of its own: the mean of the two elements' oa[m].
  double comp[3];
  bm_oij(comp, d, zero, bm_ob(b, O, C), bm_oa(b, O), bm_oa(b, C), 3, 0);
  for (int m = 0; m < 3; ++m) {
    const double R = (bm_oa(b, O)[m] + bm_oa(b, C)[m]) / 2;
    EXPECT_DOUBLE_EQ(comp[m], std::exp(-bm_ob(b, O, C)[3 + m] * std::pow(r / R, bm_ob(b, O, C)[6 + m])));
  }
  // O-O has k = 0: P = Q = w_i w_j with the logistic switch.
  const double* oa = bm_oa(b, O);
  double P[1], Q[1];
  bm_wbij(P, Q, oa, oa, 2, 2, 0.7, 2.1, 1.4, bm_ob_k(b, O, O), 0);
  auto w = [oa](double x, double y) { return 1 / (1 + std::exp(oa[6] * (y - oa[7] * x * x) + oa[5])); };
  EXPECT_DOUBLE_EQ(P[0], w(0.7, 2.1 - oa[3]) * w(0.7, 1.4 - oa[3]));
  EXPECT_EQ(P[0], Q[0]);
  // C-C has k = 1: Q/P = W, which is 1 at the reference valence.
  const double* oc = bm_oa(b, C);
  bm_wbij(P, Q, oc, oc, 4, 4, 0.7, 4.0, 4.0, 1, 0);
  EXPECT_NEAR(Q[0] / P[0], 1.0, 1e-15);
  bm_wbij(P, Q, oc, oc, 4, 4, 0.7, 3.0, 4.5, 1, 0);
  EXPECT_GT(std::fabs(Q[0] / P[0] - 1), 1e-3);
  // Order b = 0: the sum slopes are zero and the mixed entries untouched.
  double rec[63];
  for (double& x : rec) x = 99;
  bm_bwij(rec, d, zero, bm_ob(b, C, C), oc, oc, 3.0, 4.5, bm_nrow(b, C), bm_nrow(b, C), 2, 0);
  EXPECT_EQ(rec[1], 0.0);
  for (int e = bw::kSS; e < bw::kDD; ++e) EXPECT_EQ(rec[e], 99.0) << e;
  EXPECT_NE(rec[bw::kDD], 99.0);
}

}  // namespace
}  // namespace qv
