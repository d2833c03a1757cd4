// The MM0 charge-transfer matrix: every derivative output against central
// differences of the values, A 1 = 0, the total of the reference charges,
// the oriented transfer and its bond-total switch, null bond totals.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_charge_transfer.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"

namespace qv {
namespace {

// Test values, not physical.
const char* kTransferBlock = R"($mm0data
model eq 2 nv 1
type
O
H
C
atom { q0 uq vq a0 r0 }
O -0.4 0.3 0.9 1.8 6.0
H 0.2 -0.1 1.1 1.4 5.0
C 0.1 0.05 0.8 1.6 6.0
bond { rq0 aq0 q0r hq0r biqr bjqr qb }
O 0 H 1.9 1.1 0.12 0.4 3 3 0
O 0 C 2.5 0.9 -0.08 0.3 3 3 0
H 0 C 2.1 1.0 0.05 0.35 3 3 0
H 0 H 2.8 0.8 0.2 0.25 3 3 0
O 1 H 1.8 1.2 0.15 0.5 3 3 0.1
pair { aru arv ur vr }
O 0 H 1.0 0.9 0.05 -0.03
H 0 O 1.1 1.2 -0.04 0.02
C 0 O 0.8 1.0 0.03 0.01
H 0 H 0.9 0.7 0.02 0.02
O 1 H 1.2 1.1 0.06 -0.02
$end
)";

constexpr int kNt = 4;
const double kXt[3 * kNt] = {0, -0.14, 0, 1.64, 1.14, 0, -1.64, 1.14, 0.1, 0.3, -1.9, 1.4};
const int32_t kTt[kNt] = {0, 1, 1, 2};
// Atom 1 (H) bonded to atom 0 (O) with order 1.
const int32_t kBonds[2 * kNt] = {1, -1, 0, -1, -1, -1, -1, -1}, kOrders[2 * kNt] = {1, 0, 1, 0, 0, 0, 0, 0};
const double kBk[kNt] = {1, 1, 0, 2};

struct Values {
  std::vector<double> A = std::vector<double>(kNt * (kNt + 1) / 2), Q = std::vector<double>(kNt, 0.0),
                      U = std::vector<double>(kNt, 0.0), Hd = std::vector<double>(kNt, 0.0);
};

// Without derivative buffers the matrix and the three vectors are outputs; the derivative calls
// below pass weights in the same four slots.
Values values(const unsigned char* b, const double* x, const double* bk = kBk) {
  Values v;
  mm0_A00(nullptr, nullptr, v.A.data(), v.Q.data(), v.U.data(), v.Hd.data(), nullptr, nullptr, nullptr, nullptr, x,
          kTt, kBonds, kOrders, bk, b, 2, kNt, 0, 0);
  return v;
}

// Reads the symmetric matrix from its packed lower triangle: (1, 3) and (3, 1) both give entry 3 *
// 4 / 2 + 1 = 7.
double full(const std::vector<double>& P, int r, int c) { return r >= c ? P[r * (r + 1) / 2 + c] : P[c * (c + 1) / 2 + r]; }

TEST(Mm0ChargeTransfer, DerivativesMatchCentralDifferences) {
  unsigned char* b = mm0_read(kTransferBlock);
  constexpr int K = 3 * kNt, P = kNt * (kNt + 1) / 2;
  // wQ and wU each hold two vectors of four. The first four values are the weights of the scalar
  // objective, and both vectors feed the products in DH and DA.
  std::vector<double> wQ = {0.3, -0.2, 0.5, 0.1, 1.0, 0.4, -0.6, 0.2}, wU = {0.7, 0.1, -0.3, 0.2, 0.5, -1, 0.3, 0.8},
                      wH(kNt), M(P);
  for (int k = 0; k < kNt; ++k) wH[k] = 0.2 - 0.3 * k;
  for (int k = 0; k < P; ++k) M[k] = 0.1 + 0.05 * k;
  // M is summed over the full square, so an off-diagonal element of A counts twice and a diagonal
  // one once. The lambda reads the same arrays that the derivative call receives, so the
  // comparison also relies on that call leaving the weights unchanged.
  auto objective = [&](const Values& v) {
    double s = 0;
    for (int a = 0; a < kNt; ++a) s += wQ[a] * v.Q[a] + wU[a] * v.U[a] + wH[a] * v.Hd[a];
    for (int r = 0; r < kNt; ++r)
      for (int c = 0; c < kNt; ++c) s += full(M, r, c) * full(v.A, r, c);
    return s;
  };
  std::vector<double> G(K, 0.0), H(K * (K + 1) / 2, 0.0), dQ(K * kNt, 0.0), dU(K * kNt, 0.0), DA(2 * K * kNt, 0.0),
      DH(2 * K * kNt, 0.0);
  mm0_A00(G.data(), H.data(), M.data(), wQ.data(), wU.data(), wH.data(), DA.data(), dQ.data(), dU.data(), DH.data(), kXt,
          kTt, kBonds, kOrders, kBk, b, 2, kNt, 2, 2);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(G[c] + G[3 + c] + G[6 + c] + G[9 + c], 0.0, 1e-13);
  const double h = 1e-5;
  for (int x = 0; x < K; ++x) {
    std::vector<double> xp(kXt, kXt + K), xm(kXt, kXt + K), Gp(K, 0.0), Gm(K, 0.0);
    xp[x] += h;
    xm[x] -= h;
    const Values vp = values(b, xp.data()), vm = values(b, xm.data());
    EXPECT_NEAR(G[x], (objective(vp) - objective(vm)) / (2 * h), 1e-8) << x;
    for (int a = 0; a < kNt; ++a) {
      // dQ and dU are plain derivatives, free of the weights, with the atom index running fastest:
      // x = 5, a = 2 is entry 22.
      EXPECT_NEAR(dQ[x * kNt + a], (vp.Q[a] - vm.Q[a]) / (2 * h), 1e-8) << x << " " << a;
      EXPECT_NEAR(dU[x * kNt + a], (vp.U[a] - vm.U[a]) / (2 * h), 1e-8) << x << " " << a;
      for (int k = 0; k < 2; ++k) {
        // DH scales the derivative of Hd atom by atom with vector k of wQ and sums nothing, while
        // DA below is a matrix-vector product with vector k of wU.
        EXPECT_NEAR(DH[k * K * kNt + x * kNt + a], wQ[k * kNt + a] * (vp.Hd[a] - vm.Hd[a]) / (2 * h), 1e-8);
        double ap = 0, am = 0;
        for (int c = 0; c < kNt; ++c) {
          ap += full(vp.A, a, c) * wU[k * kNt + c];
          am += full(vm.A, a, c) * wU[k * kNt + c];
        }
        EXPECT_NEAR(DA[k * K * kNt + x * kNt + a], (ap - am) / (2 * h), 1e-8) << k << " " << x << " " << a;
      }
    }
    // Differences of the gradient check the Hessian, which needs the weights held fixed between
    // the two geometries. The loop over y stops at x because the packed triangle has no entries
    // beyond the diagonal.
    mm0_A00(Gp.data(), nullptr, M.data(), wQ.data(), wU.data(), wH.data(), nullptr, nullptr, nullptr, nullptr,
            xp.data(), kTt, kBonds, kOrders, kBk, b, 2, kNt, 0, 0);
    mm0_A00(Gm.data(), nullptr, M.data(), wQ.data(), wU.data(), wH.data(), nullptr, nullptr, nullptr, nullptr,
            xm.data(), kTt, kBonds, kOrders, kBk, b, 2, kNt, 0, 0);
    for (int y = 0; y <= x; ++y) EXPECT_NEAR(H[x * (x + 1) / 2 + y], (Gp[y] - Gm[y]) / (2 * h), 1e-7) << x << " " << y;
  }
  arena_free(b);
}

TEST(Mm0ChargeTransfer, ConservationAndSwitches) {
  unsigned char* b = mm0_read(kTransferBlock);
  const Values v = values(b, kXt);
  for (int r = 0; r < kNt; ++r) {
    double s = 0;
    for (int c = 0; c < kNt; ++c) s += full(v.A, r, c);
    EXPECT_NEAR(s, 0.0, 1e-15) << r;
  }
  // The bonded O-H pair adds 2 qb to the total.
  EXPECT_NEAR(v.Q[0] + v.Q[1] + v.Q[2] + v.Q[3], 0.2, 1e-15);
  // Null bond totals: the same A, U and Hd.
  const Values w = values(b, kXt, nullptr);
  // Q is not compared here, as the totals may change it. The other three must agree exactly, not
  // within a tolerance.
  EXPECT_EQ(w.A, v.A);
  EXPECT_EQ(w.U, v.U);
  EXPECT_EQ(w.Hd, v.Hd);
  // A bond total above the limit switches the oriented transfer off: the
  // O-C pair's t moves by T0/D alone.
  double t[6], tl[6];
  const double* rows = mm0_atom_rows(b);
  const double* pair = mm0_plain_bond(b, 0, 2);
  // The two sets differ just in atom 3, the carbon: its total of 2 lies under the 3 given for biqr
  // and bjqr in the O 0 C row, and 4 lies above it.
  const double bk_in[4] = {1, 1, 1, 2}, bk_out[4] = {1, 1, 1, 4};
  // Carbon goes first and oxygen second, so the coordinates, the atom rows, the two pair rows and
  // the indices 3 and 0 must all follow that order; swapping one of them alone would mix the
  // parameters of the two atoms.
  mm_sij(t, nullptr, nullptr, bk_in, kXt + 9, kXt, rows + 2 * mm0col::kColumns, rows, pair, mm0_pair_row(b, 2, 0),
         mm0_pair_row(b, 0, 2), 1, 1, 3, 0, 0);
  mm_sij(tl, nullptr, nullptr, bk_out, kXt + 9, kXt, rows + 2 * mm0col::kColumns, rows, pair, mm0_pair_row(b, 2, 0),
         mm0_pair_row(b, 0, 2), 1, 1, 3, 0, 0);
  EXPECT_NE(t[0], tl[0]);
  EXPECT_EQ(t[5], tl[5]);
  // Equal types: no oriented transfer, whatever the totals.
  const double* hh = mm0_plain_bond(b, 1, 1);
  // Atoms 1 and 2 are both H, and their row has a nonzero q0r of 0.2, so equal results come from
  // the equal types and not from a zero parameter. The second call passes null totals in place of
  // bk_in.
  mm_sij(t, nullptr, nullptr, bk_in, kXt + 3, kXt + 6, rows + mm0col::kColumns, rows + mm0col::kColumns, hh,
         mm0_pair_row(b, 1, 1), mm0_pair_row(b, 1, 1), 1, 0, 1, 2, 0);
  mm_sij(tl, nullptr, nullptr, nullptr, kXt + 3, kXt + 6, rows + mm0col::kColumns, rows + mm0col::kColumns, hh,
         mm0_pair_row(b, 1, 1), mm0_pair_row(b, 1, 1), 1, 0, 1, 2, 0);
  EXPECT_EQ(t[0], tl[0]);
  arena_free(b);
}

}  // namespace
}  // namespace qv
