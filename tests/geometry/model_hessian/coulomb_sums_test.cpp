// Coulomb sums: direct sums against their definition and gradients against
// differences, expansions against direct sums, the accuracy bound, the
// box-pair lists.
#include "geometry/model_hessian/coulomb_sums.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/model_hessian/multipole_moments.hpp"
#include "geometry/model_hessian/multipole_tensors.hpp"
#include "integrals/shell_pairs/monomial_tables.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// Tests routines for the energy of point charges by playing them against one another. The direct
// sum within one set is first tied to its formula and to differences of the energy. Direct sums
// then serve as the reference for the variant with potentials, the expansions about box centres
// and the lists of box pairs. Moments pass through three stages in fixed order: nlxyz fills the
// component table for an order, mm_qnxyz turns charges into moments with it, and the pair routines
// combine moments of two centres.
class Coulomb : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, 16u << 20, 0); }
};

// n charges within radius s of the centre c.
void charges(int n, const double* c, double s, uint64_t seed, std::vector<double>& X, std::vector<double>& q) {
  X.resize(3 * n);
  q.resize(n);
  // A 64-bit linear congruential sequence, so a seed gives the same charges on each run. The shift
  // by 11 keeps the upper 53 bits, and division by 2^53 puts the value in [0, 1).
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  for (int i = 0; i < n; ++i) {
    // A coordinate is off the centre by at most s / sqrt(3), so the corners of this cube touch the
    // sphere of radius s: for s = 3 that is 1.732 per axis and sqrt(3 * 1.732^2) = 3.
    for (int k = 0; k < 3; ++k) X[3 * i + k] = c[k] + s * (2 * next() - 1) / std::sqrt(3.0);
    q[i] = 2 * next() - 1;
  }
}

TEST_F(Coulomb, DirectSums) {
  const double c[3] = {0, 0, 0};
  std::vector<double> X, q;
  charges(7, c, 2.0, 1, X, q);
  double E = 0, want = 0;
  std::vector<double> G(21, 0.0), V(7, 0.0), G2(21, 0.0);
  mm_v00nnii(&E, G.data(), X.data(), q.data(), 7);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < i; ++j)
      want += q[i] * q[j] /
              std::sqrt(std::pow(X[3 * i] - X[3 * j], 2) + std::pow(X[3 * i + 1] - X[3 * j + 1], 2) +
                        std::pow(X[3 * i + 2] - X[3 * j + 2], 2));
  EXPECT_NEAR(E, want, 1e-14);
  // Stepping both ways cancels the even terms of the energy, which leaves a truncation error of
  // second order in the 1e-6 step; 1e-7 leaves room for that and for rounding.
  for (int k = 0; k < 21; ++k) {
    std::vector<double> Xp = X, Xm = X;
    Xp[k] += 1e-6;
    Xm[k] -= 1e-6;
    double ep = 0, em = 0;
    mm_v00nnii(&ep, nullptr, Xp.data(), q.data(), 7);
    mm_v00nnii(&em, nullptr, Xm.data(), q.data(), 7);
    EXPECT_NEAR(G[k], (ep - em) / 2e-6, 1e-7);
  }
  double E2 = 0;
  mm_v00xnnii(&E2, G2.data(), V.data(), X.data(), q.data(), 7);
  // Equality is exact here: asking for potentials as well must not change the energy or gradient
  // by even a rounding, so the two routines have to sum in matching order.
  EXPECT_EQ(E2, E);
  EXPECT_EQ(G2, G);
  double sum = 0;
  // A pair enters through both of its charges: q0 (q1 / r) + q1 (q0 / r) = 2 q0 q1 / r, hence
  // twice the energy.
  for (int i = 0; i < 7; ++i) sum += q[i] * V[i];
  EXPECT_NEAR(sum, 2 * E, 1e-13);
  // Between two sets: gradients sum to zero; G1 null adds the energy only.
  const double c2[3] = {5, 1, 0};
  std::vector<double> Y, p;
  charges(5, c2, 1.0, 2, Y, p);
  double e = 0, e0 = 0;
  // The 3.0 filling shows that a null first gradient switches off the second one too, although a
  // valid array is passed for it.
  std::vector<double> g1(21, 0.0), g2(15, 0.0), untouched(15, 3.0);
  mm_v00nnij(&e, g1.data(), g2.data(), X.data(), Y.data(), q.data(), p.data(), 7, 5);
  mm_v00nnij(&e0, nullptr, untouched.data(), X.data(), Y.data(), q.data(), p.data(), 7, 5);
  EXPECT_EQ(e, e0);
  for (double v : untouched) EXPECT_EQ(v, 3.0);
  for (int s = 0; s < 3; ++s) {
    double t = 0;
    for (int i = 0; i < 7; ++i) t += g1[3 * i + s];
    for (int j = 0; j < 5; ++j) t += g2[3 * j + s];
    EXPECT_NEAR(t, 0.0, 1e-14);
  }
  // One charge has no pair and an empty first set has no partner. Both calls share the variable,
  // so a stray term from either would show.
  double one = 0;
  mm_v00nnii(&one, nullptr, X.data(), q.data(), 1);
  mm_v00nnij(&one, nullptr, nullptr, X.data(), Y.data(), q.data(), p.data(), 0, 5);
  EXPECT_EQ(one, 0.0);
}

// The two-set sum with potentials takes the first set four atoms at a time,
// in columns of 128: sizes across both boundaries, against the plain sum and
// the potentials summed directly.
TEST_F(Coulomb, TwoSetSumsWithPotentials) {
  const double c1[3] = {0, 0, 0}, c2[3] = {3, -1, 2};
  // 1 and 3 stay below a group of four, 4 fills one, 7 leaves three over; 130 = 128 + 2 and 261 =
  // 2 * 128 + 5 spill past one and two columns.
  for (int n1 : {1, 3, 4, 7, 130, 261})
    for (int n2 : {1, 6}) {
      std::vector<double> X, q, Y, p;
      charges(n1, c1, 4.0, 5, X, q);
      charges(n2, c2, 1.0, 6, Y, p);
      double e = 0.5, want = 0.5;
      // Nonzero starting values matter: the potentials must be added to the 0.25 already there,
      // and w1 and w2 copy the same start so that both routines can be compared directly.
      std::vector<double> g1(3 * n1, 1.0), g2(3 * n2, -1.0), w1 = g1, w2 = g2, v1(n1, 0.25), v2(n2, 0.0);
      mm_v00xnnij(&e, g1.data(), g2.data(), v1.data(), v2.data(), X.data(), Y.data(), q.data(), p.data(), n1, n2);
      mm_v00nnij(&want, w1.data(), w2.data(), X.data(), Y.data(), q.data(), p.data(), n1, n2);
      EXPECT_NEAR(e, want, 1e-13 * (1 + std::fabs(want))) << n1 << " " << n2;
      for (int k = 0; k < 3 * n1; ++k) EXPECT_NEAR(g1[k], w1[k], 1e-13) << n1 << " " << n2 << " " << k;
      // An atom of the second set collects up to 261 terms, one of the first at most 6, so more
      // rounding is allowed here.
      for (int k = 0; k < 3 * n2; ++k) EXPECT_NEAR(g2[k], w2[k], 1e-12) << n1 << " " << n2 << " " << k;
      auto r = [&](int i, int j) {
        return std::sqrt(std::pow(X[3 * i] - Y[3 * j], 2) + std::pow(X[3 * i + 1] - Y[3 * j + 1], 2) +
                         std::pow(X[3 * i + 2] - Y[3 * j + 2], 2));
      };
      for (int i = 0; i < n1; ++i) {
        double v = 0.25;
        for (int j = 0; j < n2; ++j) v += p[j] / r(i, j);
        EXPECT_NEAR(v1[i], v, 1e-13) << n1 << " " << n2 << " " << i;
      }
      for (int j = 0; j < n2; ++j) {
        double v = 0;
        for (int i = 0; i < n1; ++i) v += q[i] / r(i, j);
        EXPECT_NEAR(v2[j], v, 1e-12) << n1 << " " << n2 << " " << j;
      }
    }
}

TEST_F(Coulomb, ExpansionsConvergeToTheDirectSum) {
  const double A[3] = {0, 0, 0}, B[3] = {4.0, 2.5, -1.5};
  std::vector<double> XA, qA, XB, qB;
  charges(9, A, 1.0, 3, XA, qA);
  charges(8, B, 1.0, 4, XB, qB);
  double direct = 0;
  mm_v00nnij(&direct, nullptr, nullptr, XA.data(), XB.data(), qA.data(), qB.data(), 9, 8);
  double last = 1e9;
  // The centres are sqrt(24.5) = 4.95 apart and both radii are 1, so the sets stay well separated
  // and raising the order brings the expansion towards the direct sum.
  for (int p = 0; p <= 10; p += 2) {
    const int nc = mm_ncomp(p);
    std::vector<int32_t> T(3 * nc);
    nlxyz(T.data(), p);
    std::vector<double> MA(nc), MB(nc);
    mm_qnxyz(MA.data(), T.data(), qA.data(), XA.data(), A, p, 9);
    mm_qnxyz(MB.data(), T.data(), qB.data(), XB.data(), B, p, 8);
    const std::vector<double> keep = MB;
    double E = 0, Eswap = 0;
    mm_u00mmij(&E, MA.data(), MB.data(), A, B, p);
    // The pair routine must leave the moments as they were, because the same arrays are used again
    // below.
    EXPECT_EQ(MB, keep);
    mm_u00mmij(&Eswap, MB.data(), MA.data(), B, A, p);
    EXPECT_NEAR(E, Eswap, 1e-13);
    if (p == 0) {
      double QA = 0, QB = 0;
      for (double v : qA) QA += v;
      for (double v : qB) QB += v;
      EXPECT_NEAR(E, QA * QB / std::sqrt(16 + 6.25 + 2.25), 1e-15);
    }
    const double err = std::fabs(E - direct);
    // The error may stall between two orders by chance cancellation, so one percent of growth is
    // let through; the 1e9 start makes order 0 pass.
    EXPECT_LT(err, last * 1.01 + 1e-15) << p;
    last = err;
    // Charges of A in the moments of B; potentials of the paired form.
    double En = 0;
    mm_u00nmij(&En, qA.data(), MB.data(), XA.data(), B, 9, p);
    EXPECT_NEAR(En, direct, 50 * err + 1e-12);
    std::vector<double> VA(nc, 0.0), VB(nc, 0.0);
    mm_v00mmij(VA.data(), VB.data(), MA.data(), MB.data(), A, B, p);
    double dotA = 0, dotB = 0;
    // The potentials are derivatives of an energy linear in either set of moments, so each
    // contraction gives the whole energy, not half of it.
    for (int c = 0; c < nc; ++c) dotA += VA[c] * MA[c], dotB += VB[c] * MB[c];
    EXPECT_NEAR(dotA, E, 1e-12);
    EXPECT_NEAR(dotB, E, 1e-12);
  }
  EXPECT_LT(last, 1e-6);
}

TEST_F(Coulomb, AccuracyBound) {
  EXPECT_NEAR(rmmmax(0, 3.7), 1 / 3.7, 1e-16);
  double prev = 0;
  for (int L = 0; L <= 30; ++L) {
    const double s = rmmmax(L, 5.0);
    EXPECT_GE(s, prev);
    // Points on two unit spheres with centres 5 apart can come as near as 5 - 2 = 3, so the sums
    // rise towards 1/3 without reaching it.
    EXPECT_LT(s, 1 / 3.0);
    prev = s;
  }
  EXPECT_NEAR(prev, 1 / 3.0, 1e-5);
  testing::internal::CaptureStdout();
  rmmmaxtab(1, 40, 3.0, 5.0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("    r    L =    0         1         2", 0), 0u) << out;
  // r = 8: the row ends where 2 (r - 1)^-(L+1) < 1e-12 first (L = 14): 14 entries.
  const size_t row = out.find("\n  8.00000000");
  ASSERT_NE(row, std::string::npos);
  const std::string line = out.substr(row + 1, out.find('\n', row + 1) - row - 1);
  // The distance takes 12 characters and an entry 10. At L = 13 the limit is 2 / 7^14 = 2.9e-12,
  // at L = 14 it is 2 / 7^15 = 4.2e-13, so the entries run from L = 0 to 13.
  EXPECT_EQ(line.size(), 12u + 10u * 14u) << line;
  EXPECT_EQ(out.substr(out.size() - 2), "\n#");
}

// Unit charges anywhere on two unit spheres: every order keeps the error
// under the bound 1/(r - 2) - S_L(r), and the error falls with the order.
TEST_F(Coulomb, ExpansionErrorOnSpheresStaysUnderTheBound) {
  for (const double r : {3.0, 4.5}) {
    testing::internal::CaptureStdout();
    multip_test(8, 11, r);
    std::istringstream out(testing::internal::GetCapturedStdout());
    std::string head;
    std::getline(out, head);
    EXPECT_EQ(head, "  L  e");
    double last = 1e300;
    for (int L = 0; L <= 8; ++L) {
      int l = -1;
      double e = 0, bound = 0, tail = 0;
      ASSERT_TRUE(out >> l >> e >> bound >> tail) << "r " << r << " L " << L;
      EXPECT_EQ(l, L);
      // For r = 3 and L = 0 the bound is 1/1 - 1/3 = 0.667, and the tail column is 2 / 2^1 = 1.
      EXPECT_NEAR(bound, 1 / (r - 2) - rmmmax(L, r), 1e-12);
      EXPECT_NEAR(tail, 2 * std::pow(r - 1, -(L + 1)), 1e-12);
      EXPECT_LE(e, bound + 1e-12) << "r " << r << " L " << L;
      // The fall is required from order 2 on, measured against order 1; the first two orders have
      // to meet the bound alone.
      if (L >= 2) {
        EXPECT_LT(e, last) << "r " << r << " L " << L;
      }
      last = e;
    }
  }
  // A degree without a rule says so.
  testing::internal::CaptureStdout();
  multip_test(4, 200, 3.0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " multip_test: no sphere of degree 200\n");
}

TEST_F(Coulomb, BoxPairLists) {
  const double c[3] = {0, 0, 0};
  std::vector<double> X, q;
  charges(10, c, 3.0, 5, X, q);
  // Box b holds charges S[b] to S[b + 1] - 1, here 4, 3 and 3 of them; the last entry closes the
  // last box.
  const int32_t S[4] = {0, 4, 7, 10};
  const int32_t pairs[12] = {0, 0, 1, 1, 2, 2, 0, 1, 0, 2, 1, 2};
  double E = 0, want = 0;
  // A box paired with itself counts its inner pairs once: 6 + 3 + 3 inside and 12 + 12 + 9 between
  // boxes make the 45 pairs of ten charges.
  mm_Enn_p2(&E, q.data(), X.data(), S, pairs, 6);
  mm_v00nnii(&want, nullptr, X.data(), q.data(), 10);
  EXPECT_NEAR(E, want, 1e-13);
  // Moments of two boxes as the far form of one pair.
  std::vector<int32_t> T(3 * mm_ncomp(8));
  nlxyz(T.data(), 8);
  const int nc = mm_ncomp(8);
  const double C[6] = {0, 0, 0, 20, 0, 0};
  std::vector<double> M(2 * nc), Y = X;
  for (int i = 4; i < 10; ++i) Y[3 * i] += 20;
  mm_qnxyz(M.data(), T.data(), q.data(), Y.data(), C, 8, 4);
  // Moments lie box after box, nc per box, and centres three numbers per box. Charge 4 starts at
  // coordinate 12, and the second box is moved by 20 along x together with its centre.
  mm_qnxyz(M.data() + nc, T.data(), q.data() + 4, Y.data() + 12, C + 3, 8, 6);
  const int32_t one[2] = {0, 1};
  double Em = 0, Ed = 0;
  mm_Emm_p2(&Em, M.data(), C, one, 1, 8);
  mm_v00nnij(&Ed, nullptr, nullptr, Y.data(), Y.data() + 12, q.data(), q.data() + 4, 4, 6);
  EXPECT_NEAR(Em, Ed, 1e-9);
}

}  // namespace
}  // namespace qv
