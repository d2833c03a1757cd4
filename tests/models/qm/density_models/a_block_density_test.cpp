// a-model pair solve against the closed form at diagonal A and the Sylvester
// residual A_a P + P A_b + Q; its change, Jacobian and gradient against
// central differences (the gradient halved on off-diagonal elements, which a
// packed parameter moves twice); the printed check; the one-multiplier
// molecule's traces.
#include "models/qm/density_models/a_block_density.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::a_block_density_test {
namespace {

using dmt::Mat;

// Runs memm once per process, though each test here begins with this call.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

// Packed positive definite B B^T / n + I.
Mat spd_packed(std::mt19937& g, int n) {
  // B B^T has no negative eigenvalue, so adding the unit matrix makes all of them at least 1. The
  // sums of eigenvalues of A_a and A_b are then at least 2, which gives the pair equation exactly
  // one solution, far from singular.
  const Mat B = dmt::random_matrix(g, n, n);
  Mat A = dmt::mul(B, B, n, n, n, false, true);
  for (auto& x : A) x /= n;
  for (int i = 0; i < n; ++i) A[i * (n + 1)] += 1;
  return dmt::pack(A, n);
}

// Returns a copy with one packed parameter shifted. For an off-diagonal p that moves the elements
// (k, l) and (l, k) of the full matrix together.
Mat moved(const Mat& A, int p, double h) {
  Mat B = A;
  B[p] += h;
  return B;
}

struct Sizes {
  int na, nb;
};
// Unequal sizes expose swapped dimensions or a transposed P; 1 x 1 is the scalar case P = -Q /
// (A_a + A_b).
const Sizes kPairs[] = {{3, 2}, {1, 1}, {4, 3}};

TEST(QmADensity, PairSolvesTheSylvesterEquation) {
  arena();
  for (auto [na, nb] : kPairs) {
    std::mt19937 g(na * 10 + nb);
    const Mat Aa = spd_packed(g, na), Ab = spd_packed(g, nb), Q = dmt::random_matrix(g, na, nb);
    Mat P(na * nb);
    qm_t_Daij(P.data(), Q.data(), Aa.data(), Ab.data(), na, nb);
    // P and Q are na x nb, stored by columns: element (i, j) is at j * na + i.
    Mat R = dmt::mul(dmt::unpack(Aa, na), P, na, na, nb);
    const Mat PB = dmt::mul(P, dmt::unpack(Ab, nb), na, nb, nb);
    double worst = 0;
    for (int p = 0; p < na * nb; ++p) worst = std::fmax(worst, std::fabs(R[p] + PB[p] + Q[p]));
    EXPECT_LT(worst, 1e-13) << na << " x " << nb;
    // Diagonal A: P(i, j) = -Q(i, j) / (alpha_i + beta_j).
    Mat Da(Aa.size(), 0.0), Db(Ab.size(), 0.0);
    // Diagonal elements of a packed matrix sit at i * (i + 3) / 2. For i = j = 1 the entries are
    // 1.5 and 1.0, so P(1, 1) = -Q(1, 1) / 2.5.
    for (int i = 0; i < na; ++i) Da[i * (i + 3) / 2] = 0.5 + i;
    for (int j = 0; j < nb; ++j) Db[j * (j + 3) / 2] = 0.7 + 0.3 * j;
    qm_t_Daij(P.data(), Q.data(), Da.data(), Db.data(), na, nb);
    for (int j = 0; j < nb; ++j)
      for (int i = 0; i < na; ++i) EXPECT_NEAR(P[j * na + i], -Q[j * na + i] / (0.5 + i + 0.7 + 0.3 * j), 1e-15);
  }
}

TEST(QmADensity, ChangeJacobianAndGradientAgainstCentralDifferences) {
  arena();
  for (auto [na, nb] : kPairs) {
    std::mt19937 g(na * 7 + nb);
    const int n = na * nb, ca = na * (na + 1) / 2, cb = nb * (nb + 1) / 2;
    const Mat Aa = spd_packed(g, na), Ab = spd_packed(g, nb), Q = dmt::random_matrix(g, na, nb);
    const Mat H = dmt::random_matrix(g, na, nb);
    // Scaling both A by 1 + t scales P by 1 / (1 + t).
    Mat P(n), dP(n);
    qm_t_Daij(P.data(), Q.data(), Aa.data(), Ab.data(), na, nb);
    // The matrices themselves serve as the direction of change, so the result is the derivative of
    // P / (1 + t) at t = 0, which is -P.
    qm_t_Xaij(dP.data(), Q.data(), Aa.data(), Ab.data(), Aa.data(), Ab.data(), na, nb);
    for (int p = 0; p < n; ++p) EXPECT_NEAR(dP[p], -P[p], 1e-14);
    Mat PJ(n), J(size_t(n) * (ca + cb)), Ga(ca, 0.0), Gb(cb, 0.0);
    // J has n rows and one column per packed parameter, those of A_a first and those of A_b after
    // them. For the 3 x 2 pair n = 6, ca = 6 and cb = 3, so the second part starts at entry 36.
    qm_t_Xaijn(PJ.data(), J.data(), J.data() + size_t(n) * ca, Q.data(), Aa.data(), Ab.data(), na, nb);
    EXPECT_LT(dmt::max_diff(PJ, P), 1e-15);
    qm_t_Gaij(Ga.data(), Gb.data(), H.data(), Q.data(), Aa.data(), Ab.data(), na, nb);
    const double h = 1e-5;
    double worst = 0, worst_g = 0;
    for (int c = 0; c < ca + cb; ++c) {
      const bool a = c < ca;
      const int p = a ? c : c - ca;
      Mat Pp(n), Pm(n);
      if (a) {
        // The temporary made by moved lives until the call returns, so its data pointer is valid
        // throughout the call.
        qm_t_Daij(Pp.data(), Q.data(), moved(Aa, p, h).data(), Ab.data(), na, nb);
        qm_t_Daij(Pm.data(), Q.data(), moved(Aa, p, -h).data(), Ab.data(), na, nb);
      } else {
        qm_t_Daij(Pp.data(), Q.data(), Aa.data(), moved(Ab, p, h).data(), na, nb);
        qm_t_Daij(Pm.data(), Q.data(), Aa.data(), moved(Ab, p, -h).data(), na, nb);
      }
      double fdE = 0;
      for (int k = 0; k < n; ++k) {
        const double fd = (Pp[k] - Pm[k]) / (2 * h);
        // A column of J is the derivative by the packed parameter with both triangles moving, so
        // it is compared without a factor; the gradient below needs one.
        worst = std::fmax(worst, std::fabs(J[size_t(c) * n + k] - fd));
        fdE += H[k] * fd;
      }
      // Finds the row r of packed index p. For p = 4 the loop stops at r = 2, whose diagonal is at
      // 5, so p is off-diagonal and takes the factor 0.5.
      int r = 0;
      while ((r + 1) * (r + 2) / 2 <= p) ++r;
      const bool diagonal = p == r * (r + 3) / 2;
      worst_g = std::fmax(worst_g, std::fabs((a ? Ga[p] : Gb[p]) - (diagonal ? 1.0 : 0.5) * fdE));
    }
    EXPECT_LT(worst, 1e-9) << na << " x " << nb;
    EXPECT_LT(worst_g, 1e-9) << na << " x " << nb;
  }
}

TEST(QmADensity, PrintedJacobianCheckShowsRoundOffDifferences) {
  arena();
  std::mt19937 g(8);
  const Mat Aa = spd_packed(g, 2), Ab = spd_packed(g, 2), Q = dmt::random_matrix(g, 2, 2);
  testing::internal::CaptureStdout();
  qm_t_Xaijn_test(Q.data(), Aa.data(), Ab.data(), 2, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  int lines = 0;
  for (size_t at = out.find("max="); at != std::string::npos; at = out.find("max=", at + 1)) {
    ++lines;
    // std::stod throws if no number follows the label, so a changed print format fails the test as
    // well.
    EXPECT_LT(std::stod(out.substr(at + 4, 6)), 1e-13);
  }
  // Two packed 2 x 2 matrices have 3 + 3 = 6 parameters.
  EXPECT_EQ(lines, 6);
  EXPECT_NE(out.find("  6:\n"), std::string::npos);
}

TEST(QmADensity, OneMultiplierTraces) {
  arena();
  const std::vector<int32_t> off = {0, 3, 4, 6};
  const int N = 6, P = N * (N + 1) / 2;
  std::mt19937 g(9);
  Mat A;
  for (int b = 0; b < 3; ++b) {
    const Mat Ab = spd_packed(g, off[b + 1] - off[b]);
    A.insert(A.end(), Ab.begin(), Ab.end());
  }
  const Mat F = dmt::random_symmetric_packed(g, N);
  for (int half : {1, 0}) {
    // 9.0 marks elements that were not written; the pair element checked below must have lost it.
    Mat D(P, 9.0);
    double mu = 0;
    qm_t_DaQN(D.data(), F.data(), A.data(), &mu, off.data(), 3, 2.5, half);
    double t = 0;
    for (int i = 0; i < N; ++i) t += D[i * (i + 3) / 2];
    // With half set the trace is the requested total, otherwise it is 0.
    EXPECT_NEAR(t, half ? 2.5 : 0.0, 1e-13);
    // Pair block (function 4 of block 2, function 1 of block 0) solves its own equation.
    EXPECT_NE(D[4 * 5 / 2 + 1], 9.0);
  }
  Mat D(P, 9.0);
  double mu = 0;
  // With no blocks there is nothing to solve: mu comes back infinite and D keeps its marker
  // values.
  qm_t_DaQN(D.data(), F.data(), A.data(), &mu, off.data(), 0, 2.5, 1);
  EXPECT_EQ(mu, std::numeric_limits<double>::infinity());
  for (double x : D) EXPECT_EQ(x, 9.0);
}

}  // namespace
}  // namespace qv::a_block_density_test
