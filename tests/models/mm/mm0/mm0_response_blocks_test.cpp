// MM0 response blocks: the charge shape at its ends, the derivative mode
// against central differences of the assembled blocks (gradient, Hessian,
// charge-mixed traces, derivatives of H mu), and the block products.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_response_blocks.hpp"

namespace qv {
namespace {

// Test values, not physical: A of order 2, B of order 1, C of order 0.
const char* kResponseBlock = R"($mm0data
type
A
B
C
atom { h11 h22 vh11 vh22 cq avh ovh a0 a1 a2 r0 }
A 0.9 0.6 0.3 -0.2 1.5 2.0 0.4 1.3 1.6 1.8 6.0
B 1.1 0 0.5 0 1.2 0 0 1.1 1.4 0 5.0
C 0 0 0 0 1.0 0 0 1.0 0 0 4.0
bond { roo aoo }
A 0 A 2.2 1.3
A 0 B 2.0 1.1
A 0 C 1.9 0.9
B 0 C 2.4 1.0
pair { bh1 bh2 ch1 ch2 cvh1 cvh2 dh1 dh2 }
A 0 A 0.2 0.1 0.3 0.15 0.1 -0.05 2.1 2.3
A 0 B 0.25 0.12 -0.2 0.1 0.05 0.02 2.0 2.2
B 0 A 0.1 0 0.4 0 -0.1 0 1.9 0
A 0 C 0.3 0.2 0.1 0.1 0 0 2.2 2.4
B 0 C 0 0 0 0 0 0 0 0
$end
)";

constexpr int kAtoms = 4;
const double kXyz[3 * kAtoms] = {0, 0, 0, 2.1, 0.3, -0.4, -0.8, 1.9, 0.6, 1.0, -1.5, 1.2};
const int32_t kTyp[kAtoms] = {0, 1, 0, 2}, kOrd[kAtoms] = {2, 1, 2, 0};
const double kCharge[kAtoms] = {0.3, -0.2, 0.1, -0.2};
constexpr int kM = 8 + 3 + 8, kP = 36 + 6 + 36;

TEST(Mm0ResponseBlocks, ChargeShape) {
  double S[3];
  mm0_fhq(S, 1, 2, 0.7, 0.9, 0.0, 1.5, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(S[0], 0.3);
  EXPECT_EQ(S[1], 0.0);
  mm0_fhq(S, 1, 1, 1.5, 0.9, 0.3, 1.5, 0.0, 0.0);
  EXPECT_NEAR(S[0], 0.0, 1e-16);
  for (int l = 1; l <= 3; ++l) {
    mm0_fhq(S, l, 0, 0.0, 0.9, 0.4, 1.5, 2.0, 0.4);
    EXPECT_NEAR(S[0], 0.9 * (l == 1 ? 1 / 3.0 : l == 2 ? 1 / 15.0 : 1 / 105.0), 1e-15) << l;
    mm0_fhq(S, l, 0, 1.5, 0.9, 0.4, 1.5, 2.0, 0.4);
    EXPECT_NEAR(S[0], 0.0, 1e-15) << l;
  }
  const double h = 1e-5;
  double P[3], M[3];
  mm0_fhq(S, 2, 2, 0.3, 0.9, 0.4, 1.5, 2.0, 0.4);
  mm0_fhq(P, 2, 1, 0.3 + h, 0.9, 0.4, 1.5, 2.0, 0.4);
  mm0_fhq(M, 2, 1, 0.3 - h, 0.9, 0.4, 1.5, 2.0, 0.4);
  EXPECT_NEAR(S[1], (P[0] - M[0]) / (2 * h), 1e-10);
  EXPECT_NEAR(S[2], (P[1] - M[1]) / (2 * h), 1e-9);
}

double weighted(const std::vector<double>& W, const std::vector<double>& H) {
  // sum_i tr(W_i H_i) over the packed blocks of orders kOrd.
  double t = 0;
  int64_t p = 0;
  for (int i = 0; i < kAtoms; ++i) {
    const int m = (kOrd[i] + 1) * (kOrd[i] + 1) - 1;
    for (int r = 0; r < m; ++r)
      for (int c = 0; c <= r; ++c) t += (r == c ? 1 : 2) * W[p + r * (r + 1) / 2 + c] * H[p + r * (r + 1) / 2 + c];
    p += m * (m + 1) / 2;
  }
  return t;
}

void assemble(std::vector<double>& H, std::vector<double>& Hx, const double* R, const unsigned char* b) {
  mm0_hmm(nullptr, nullptr, nullptr, nullptr, H.data(), Hx.data(), nullptr, kCharge, nullptr, R, kTyp, kOrd, b, kAtoms,
          0);
}

TEST(Mm0ResponseBlocks, DerivativesMatchCentralDifferences) {
  unsigned char* b = mm0_read(kResponseBlock);
  constexpr int K = 3 * kAtoms;
  std::vector<double> W(kP), mu(2 * kM);
  for (int k = 0; k < kP; ++k) W[k] = 0.2 + 0.07 * k - 0.001 * k * k;
  for (int k = 0; k < 2 * kM; ++k) mu[k] = 0.3 - 0.05 * k;
  std::vector<double> G(K, 0.0), Hs(K * (K + 1) / 2, 0.0), X(K * kAtoms, 0.0), D(2 * K * kM, 0.0);
  mm0_hmm(G.data(), Hs.data(), X.data(), D.data(), W.data(), nullptr, nullptr, kCharge, mu.data(), kXyz, kTyp, kOrd, b,
          kAtoms, 2);
  for (int c = 0; c < 3; ++c) {
    double t = 0;
    for (int a = 0; a < kAtoms; ++a) t += G[3 * a + c];
    EXPECT_NEAR(t, 0.0, 1e-13);
  }
  const double h = 1e-5;
  for (int x = 0; x < K; ++x) {
    std::vector<double> Rp(kXyz, kXyz + K), Rm(kXyz, kXyz + K);
    Rp[x] += h;
    Rm[x] -= h;
    std::vector<double> Hp(kP), Hm(kP), Xp(kP), Xm(kP), Gp(K, 0.0), Gm(K, 0.0);
    assemble(Hp, Xp, Rp.data(), b);
    assemble(Hm, Xm, Rm.data(), b);
    EXPECT_NEAR(G[x], (weighted(W, Hp) - weighted(W, Hm)) / (2 * h), 1e-8) << x;
    mm0_hmm(Gp.data(), nullptr, nullptr, nullptr, W.data(), nullptr, nullptr, kCharge, nullptr, Rp.data(), kTyp, kOrd,
            b, kAtoms, 0);
    mm0_hmm(Gm.data(), nullptr, nullptr, nullptr, W.data(), nullptr, nullptr, kCharge, nullptr, Rm.data(), kTyp, kOrd,
            b, kAtoms, 0);
    for (int y = 0; y <= x; ++y) EXPECT_NEAR(Hs[x * (x + 1) / 2 + y], (Gp[y] - Gm[y]) / (2 * h), 1e-7) << x << " " << y;
    // X: per atom i the derivative of tr(W_i Hx_i).
    int64_t p = 0;
    for (int i = 0; i < kAtoms; ++i) {
      const int m = (kOrd[i] + 1) * (kOrd[i] + 1) - 1;
      double tp = 0, tm = 0;
      for (int r = 0; r < m; ++r)
        for (int c = 0; c <= r; ++c) {
          const int64_t e = p + r * (r + 1) / 2 + c;
          tp += (r == c ? 1 : 2) * W[e] * Xp[e];
          tm += (r == c ? 1 : 2) * W[e] * Xm[e];
        }
      EXPECT_NEAR(X[x * kAtoms + i], (tp - tm) / (2 * h), 1e-8) << x << " " << i;
      p += m * (m + 1) / 2;
    }
    // D: the derivatives of H mu for both vectors.
    std::vector<double> Zp(2 * kM), Zm(2 * kM);
    mm0_hmmul(Hp.data(), mu.data(), nullptr, Zp.data(), kOrd, kAtoms, 1.0, 0.0, 2, 1);
    mm0_hmmul(Hm.data(), mu.data(), nullptr, Zm.data(), kOrd, kAtoms, 1.0, 0.0, 2, 1);
    for (int v = 0; v < 2; ++v)
      for (int a = 0; a < kM; ++a)
        EXPECT_NEAR(D[v * K * kM + x * kM + a], (Zp[v * kM + a] - Zm[v * kM + a]) / (2 * h), 1e-8) << v << x << a;
  }
  arena_free(b);
}

TEST(Mm0ResponseBlocks, BlockProducts) {
  unsigned char* b = mm0_read(kResponseBlock);
  std::vector<double> H(kP), Hx(kP);
  assemble(H, Hx, kXyz, b);
  // Order 0 atom: empty; the order-1 atom B with its own self part alone
  // when its neighbours' rows add nothing: B-C's row is zero.
  std::vector<double> x(kM), y(kM), Z(kM, 7.0);
  for (int k = 0; k < kM; ++k) {
    x[k] = std::sin(1.0 + k);
    y[k] = std::cos(0.5 * k);
  }
  mm0_hmmul(H.data(), x.data(), nullptr, Z.data(), kOrd, kAtoms, 2.0, 0.0, 1, 1);
  // Per atom: z . y = 2 x^T H y (per-atom dot products of mode < 0).
  std::vector<double> dots(kAtoms, 99.0);
  mm0_hmmul(H.data(), x.data(), y.data(), dots.data(), kOrd, kAtoms, 2.0, 0.0, 1, -1);
  int o = 0;
  for (int i = 0; i < kAtoms; ++i) {
    const int m = (kOrd[i] + 1) * (kOrd[i] + 1) - 1;
    double s = 0;
    for (int a = 0; a < m; ++a) s += Z[o + a] * y[o + a];
    EXPECT_NEAR(dots[i], s, 1e-13) << i;
    o += m;
  }
  EXPECT_EQ(dots[3], 0.0);
  // Traces with garbage in Z and beta 0; an outer-product update x y^T + y x^T
  // traced against H gives 2 x^T H y.
  std::vector<double> O(kP, 0.0), T(kAtoms, std::nan(""));
  mm0_hmmul(O.data(), x.data(), y.data(), nullptr, kOrd, kAtoms, 2.0, 0.0, -1, -1);
  mm0_hmmul(H.data(), O.data(), nullptr, T.data(), kOrd, kAtoms, 1.0, 0.0, 0, 0);
  for (int i = 0; i < kAtoms; ++i) EXPECT_NEAR(T[i], dots[i], 1e-13) << i;
  arena_free(b);
}

}  // namespace
}  // namespace qv
