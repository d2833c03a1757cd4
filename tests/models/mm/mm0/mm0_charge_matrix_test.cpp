// The MM0 charge-charge matrix: the bare 1/r beyond the cut, the bond-kind
// exclusion, and the derivative mode against central differences of the
// assembled matrix (gradient, Hessian, derivative of V q), with translation.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_charge_matrix.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"

namespace qv {
namespace {

// Test values, not physical.
const char* kChargeBlock = R"($mm0data
model eq 8 nv 2
type
@1
@8
atom { a0 r0 }
@1 1.2 3.0
@8 1.8 4.0
bond { kvb }
@8 1 @1 -1
@8 2 @1 5
$end
)";

constexpr int kChargeAtoms = 4;
// The types index the block's type list from zero, so the atoms are O, H, H, O. Pair 0-1 is about
// 1.81 apart and pair 0-3 about 8.37, so one geometry has a pair inside the cut and one beyond it.
const double kChargeR[3 * kChargeAtoms] = {0, 0, 0, 1.8, 0, 0.2, -0.5, 1.7, 0.1, 5.0, 6.0, 3.0};
const int32_t kChargeTypes[kChargeAtoms] = {1, 0, 0, 1};

// Adds each packed entry once, so an off-diagonal pair is not doubled. The gradient is tested
// against this convention; counting both triangles would double the expected value.
double sum(const std::vector<double>& W, const std::vector<double>& V) {
  double s = 0;
  for (size_t k = 0; k < V.size(); ++k) s += W[k] * V[k];
  return s;
}

TEST(Mm0ChargeMatrix, CutAndExclusion) {
  unsigned char* b = mm0_read(kChargeBlock);
  // The fill of 9.0 shows that value mode overwrites the matrix: a diagonal left untouched would
  // read 9 instead of 0.
  std::vector<double> V(kChargeAtoms * (kChargeAtoms + 1) / 2, 9.0);
  mm0_V00(nullptr, nullptr, nullptr, V.data(), nullptr, kChargeR, kChargeTypes, nullptr, nullptr, b, 0, kChargeAtoms, 0);
  for (int i = 0; i < kChargeAtoms; ++i) EXPECT_EQ(V[i * (i + 1) / 2 + i], 0.0);
  const double d = std::sqrt(25.0 + 36.0 + 9.0);
  EXPECT_DOUBLE_EQ(V[3 * 4 / 2 + 0], 1 / d);  // O-O beyond the cut of 4
  EXPECT_LT(V[1], 1 / std::sqrt(1.8 * 1.8 + 0.04));  // screened inside
  // Bond kind 1 (kvb -1) excludes O-H 0-1; kind 2 (kvb 5) and kind 0 do not.
  const int32_t bonds[kChargeAtoms * 2] = {1, -1, 0, -1, -1, -1, -1, -1};
  for (int kind : {0, 1, 2}) {
    // Atoms 0 and 1 list each other in their first slot, so the kind is entered on both rows; -1
    // in the bond table marks an empty slot.
    const int32_t kinds[kChargeAtoms * 2] = {kind, 0, kind, 0, 0, 0, 0, 0};
    std::vector<double> B(V.size());
    mm0_V00(nullptr, nullptr, nullptr, B.data(), nullptr, kChargeR, kChargeTypes, bonds, kinds, b, 2, kChargeAtoms, 0);
    EXPECT_EQ(B[1], kind == 1 ? 0.0 : V[1]) << kind;
    EXPECT_EQ(B[3], V[3]);
    if (kind == 1) {
      // With a gradient buffer the fourth argument carries weights instead of the output. All the
      // weight sits on the excluded pair, so a gradient that ignored the exclusion would show a
      // nonzero entry.
      std::vector<double> W(V.size(), 0.0), G(3 * kChargeAtoms, 0.0);
      W[1] = 1.0;
      mm0_V00(G.data(), nullptr, nullptr, W.data(), nullptr, kChargeR, kChargeTypes, bonds, kinds, b, 2, kChargeAtoms, 0);
      for (double g : G) EXPECT_EQ(g, 0.0);
    }
  }
  double one = 5;
  mm0_V00(nullptr, nullptr, nullptr, &one, nullptr, kChargeR, kChargeTypes, nullptr, nullptr, b, 0, 1, 0);
  EXPECT_EQ(one, 0.0);
  arena_free(b);
}

TEST(Mm0ChargeMatrix, DerivativesMatchCentralDifferences) {
  unsigned char* b = mm0_read(kChargeBlock);
  const int P = kChargeAtoms * (kChargeAtoms + 1) / 2, K = 3 * kChargeAtoms;
  std::vector<double> W(P), q(2 * kChargeAtoms);
  for (int k = 0; k < P; ++k) W[k] = 0.3 + 0.17 * k - 0.02 * k * k;
  for (int k = 0; k < 2 * kChargeAtoms; ++k) q[k] = 0.4 - 0.23 * k;
  std::vector<double> G(K, 0.0), Hs(K * (K + 1) / 2, 0.0), D(2 * K * kChargeAtoms, 0.0);
  // The closing 2 matches the two vectors stored one after the other in q; D holds a block of K *
  // kChargeAtoms values for each.
  mm0_V00(G.data(), Hs.data(), D.data(), W.data(), q.data(), kChargeR, kChargeTypes, nullptr, nullptr, b, 0, kChargeAtoms, 2);
  for (int c = 0; c < 3; ++c) {
    double t = 0;
    for (int a = 0; a < kChargeAtoms; ++a) t += G[3 * a + c];
    EXPECT_NEAR(t, 0.0, 1e-14);
  }
  const double h = 1e-5;
  for (int x = 0; x < K; ++x) {
    std::vector<double> Rp(kChargeR, kChargeR + K), Rm(kChargeR, kChargeR + K), Vp(P), Vm(P), Gp(K, 0.0), Gm(K, 0.0);
    Rp[x] += h;
    Rm[x] -= h;
    mm0_V00(nullptr, nullptr, nullptr, Vp.data(), nullptr, Rp.data(), kChargeTypes, nullptr, nullptr, b, 0, kChargeAtoms, 0);
    mm0_V00(nullptr, nullptr, nullptr, Vm.data(), nullptr, Rm.data(), kChargeTypes, nullptr, nullptr, b, 0, kChargeAtoms, 0);
    EXPECT_NEAR(G[x], (sum(W, Vp) - sum(W, Vm)) / (2 * h), 1e-8) << x;
    // The weights go in through the slot that value mode writes, so the call gets a copy and W
    // keeps its values for the later steps.
    std::vector<double> Wp = W;
    mm0_V00(Gp.data(), nullptr, nullptr, Wp.data(), nullptr, Rp.data(), kChargeTypes, nullptr, nullptr, b, 0, kChargeAtoms, 0);
    mm0_V00(Gm.data(), nullptr, nullptr, Wp.data(), nullptr, Rm.data(), kChargeTypes, nullptr, nullptr, b, 0, kChargeAtoms, 0);
    for (int y = 0; y <= x; ++y) EXPECT_NEAR(Hs[x * (x + 1) / 2 + y], (Gp[y] - Gm[y]) / (2 * h), 1e-7) << x << " " << y;
    // d(V q_l)_m / dR_x from the packed matrix.
    for (int l = 0; l < 2; ++l)
      for (int m = 0; m < kChargeAtoms; ++m) {
        double vp = 0, vm = 0;
        for (int k = 0; k < kChargeAtoms; ++k) {
          // The lower triangle alone is stored, so m = 1, k = 3 reads entry 3 * 4 / 2 + 1 = 7. D
          // runs over l, then x, then m: l = 1, x = 2, m = 3 is 48 + 8 + 3 = 59.
          const int e = m > k ? m * (m + 1) / 2 + k : k * (k + 1) / 2 + m;
          vp += Vp[e] * q[l * kChargeAtoms + k];
          vm += Vm[e] * q[l * kChargeAtoms + k];
        }
        EXPECT_NEAR(D[l * K * kChargeAtoms + x * kChargeAtoms + m], (vp - vm) / (2 * h), 1e-8) << l << " " << x << " " << m;
      }
  }
  arena_free(b);
}

}  // namespace
}  // namespace qv
