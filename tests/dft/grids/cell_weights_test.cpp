// Becke's cell functions and cell weights: closed values, symmetry, sums to
// one, and the analytic gradients and Hessians against central differences
// (to 1e-6 relative) for the step orders 0, 3, 4 and the smooth step; the
// finite-difference printers report small differences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dft/grids/cell_functions.hpp"
#include "dft/grids/cell_weights.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// With this step the truncation error is of order h^2 = 1e-8 and the rounding error about 1e-16 /
// 1e-4 = 1e-12, both below the 1e-6 demanded of the differences.
constexpr double kH = 1e-4;
// Order 0 is the linear step and -1 selects the smooth step.
constexpr int kOrders[] = {3, 4, 0, -1};

class Cells : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
};

// b is the reference. The 1e-3 floor turns the test into an absolute one near zero: for b = 0, a
// bound of 1e-6 allows a deviation of 1e-9.
double relative(double a, double b) { return std::fabs(a - b) / (1e-3 + std::fabs(b)); }

TEST_F(Cells, CellFunctionValues) {
  const double A[3] = {0.1, -0.2, 0.3}, B[3] = {1.9, 0.6, -0.5};
  const double mid[3] = {(A[0] + B[0]) / 2, (A[1] + B[1]) / 2, (A[2] + B[2]) / 2};
  for (int k : kOrders) {
    double s;
    wpoly(&s, A, A, B, k);
    // The function is exactly 1 at its own atom and exactly 0 at the other. At the midpoint mu =
    // 0, which gives one half for each order.
    EXPECT_EQ(s, 1.0) << k;
    wpoly(&s, B, A, B, k);
    EXPECT_EQ(s, 0.0) << k;
    wpoly(&s, mid, A, B, k);
    EXPECT_NEAR(s, 0.5, 1e-15) << k;
  }
  // k = 3 at mu = 1/2: P on the line through A and B with r_A - r_B = R/2.
  const double a0[3] = {0, 0, 0}, b0[3] = {2, 0, 0}, P[3] = {1.5, 0, 0};
  double s;
  wpoly(&s, P, a0, b0, 3);
  // Here r_A = 1.5, r_B = 0.5 and R = 2, so mu = 0.5. Applying p(x) = 1.5 x - 0.5 x^3 three times
  // gives 0.6875, 0.86877 and 0.97530, and s = (1 - 0.97530) / 2 = 0.01235.
  EXPECT_NEAR(s, 0.012350184590559365, 1e-16);
  wpoly(&s, P, a0, b0, 0);
  EXPECT_EQ(s, 0.25);  // 0.5 - 0.5 mu
  // Smooth step beyond the segment: |mu| = 1, s in {0, 1}, no slope.
  const double out[3] = {-1.0, 0, 0};
  double gA[3], gB[3];
  wxpoly(&s, gA, gB, out, a0, b0, -1);
  EXPECT_EQ(s, 1.0);
  // s depends only on relative positions, so gA + gB is minus the slope with respect to the point.
  // Its vanishing means that s is flat there.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(gA[c] + gB[c], 0.0);
  EXPECT_EQ(gA[0], 0.0);
}

TEST_F(Cells, CellFunctionDerivatives) {
  const double pts[][3] = {{0.7, 0.4, -0.1}, {1.2, -0.3, 0.2}, {-0.4, 0.8, 0.9}};
  for (int k : kOrders)
    for (const auto& P : pts) {
      double A[3] = {0.1, -0.2, 0.3}, B[3] = {1.9, 0.6, -0.5};
      double s, gA[3], gB[3], hAA[6], hBA[9], hBB[6];
      // hAA and hBB are packed lower triangles of six entries. hBA is a full 3 x 3 block with rows
      // for B and columns for A.
      wxypoly(&s, gA, gB, hAA, hBA, hBB, P, A, B, k);
      // Symmetry of the pair.
      double t, hA[3], hB[3];
      // With the atoms swapped the function becomes 1 - s. hB is then the derivative with respect
      // to A, hence the sign change against gA.
      wxpoly(&t, hA, hB, P, B, A, k);
      EXPECT_NEAR(s + t, 1.0, 1e-15);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(gA[c], -hB[c], 1e-14);
      for (int c = 0; c < 6; ++c) {
        // Coordinates 0 to 2 move A and 3 to 5 move B. The array is changed in place and must be
        // restored before the next coordinate.
        double* x = c < 3 ? A + c : B + c - 3;
        const double keep = *x;
        double sp, sm, gp[6], gm[6];
        *x = keep + kH;
        wxpoly(&sp, gp, gp + 3, P, A, B, k);
        *x = keep - kH;
        wxpoly(&sm, gm, gm + 3, P, A, B, k);
        *x = keep;
        const double g = c < 3 ? gA[c] : gB[c - 3];
        EXPECT_LT(relative(g, (sp - sm) / (2 * kH)), 1e-6) << k << " coordinate " << c;
        // Differences of the analytic gradient give column c of the Hessian, so second derivatives
        // need no double differencing of s.
        for (int r = 0; r < 6; ++r) {
          // d2s/dx_r dx_c from the blocks.
          double h;
          // Packed index of the lower triangle, with the larger index as row: r = 2, c = 1 gives 2
          // * 3 / 2 + 1 = 4. The BB block uses the same formula with both indices reduced by 3.
          if (r < 3 && c < 3) h = r >= c ? hAA[r * (r + 1) / 2 + c] : hAA[c * (c + 1) / 2 + r];
          else if (r >= 3 && c >= 3) h = r >= c ? hBB[(r - 3) * (r - 2) / 2 + c - 3] : hBB[(c - 3) * (c - 2) / 2 + r - 3];
          else if (r >= 3) h = hBA[3 * (r - 3) + c];
          else h = hBA[3 * (c - 3) + r];
          EXPECT_LT(relative(h, (gp[r] - gm[r]) / (2 * kH)), 1e-6) << k << " " << r << "," << c;
        }
      }
    }
}

std::vector<double> atoms5() { return {0.0, 0.0, 0.0, 1.8, 0.3, -0.2, -0.6, 1.7, 0.4, 0.5, -1.1, 1.5, -1.4, -0.9, -0.8}; }

TEST_F(Cells, WeightsOfAPoint) {
  std::vector<double> at = atoms5();
  const double P[3] = {0.4, 0.35, 0.2};
  for (int k : kOrders) {
    double w[5], sum = 0.0;
    // wnpolyn returns the weights of all atoms at once. The single-atom routines below must
    // reproduce each of them.
    wnpolyn(w, P, at.data(), k, 5);
    for (double x : w) sum += x;
    EXPECT_NEAR(sum, 1.0, 1e-15) << k;
    for (int i = 0; i < 5; ++i) {
      double one, onex, gP[3], g[15];
      w1polyn(&one, P, at.data(), k, i, 5);
      wx1polyn(&onex, gP, g, P, at.data(), k, i, 5);
      EXPECT_NEAR(one, w[i], 1e-15);
      EXPECT_NEAR(onex, w[i], 1e-15);
      // Moving the point has the same effect as moving all atoms the opposite way, so the point
      // gradient is minus the sum of the atomic ones.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(gP[c], -(g[c] + g[3 + c] + g[6 + c] + g[9 + c] + g[12 + c]), 1e-15);
    }
  }
  // A single atom has no partner to share the point with, so its weight is exactly 1 and its
  // derivatives are exactly 0.
  double w1[1];
  wnpolyn(w1, P, at.data(), 3, 1);
  EXPECT_EQ(w1[0], 1.0);
  double one, gP[3], g[3], H[6];
  wx1polyn(&one, gP, g, P, at.data(), 4, 0, 1);
  EXPECT_EQ(one, 1.0);
  EXPECT_EQ(g[0], 0.0);
  EXPECT_EQ(gP[2], 0.0);
  wxy1polyn(&one, g, H, P, at.data(), 4, 0, 1);
  EXPECT_EQ(one, 1.0);
  for (double h : H) EXPECT_EQ(h, 0.0);
  // Translating atoms and point together changes nothing.
  std::vector<double> moved = at;
  for (size_t k = 0; k < moved.size(); ++k) moved[k] += (k % 3 == 0 ? 0.7 : -0.3);
  const double Q[3] = {P[0] + 0.7, P[1] - 0.3, P[2] - 0.3};
  double a, b;
  w1polyn(&a, P, at.data(), 4, 2, 5);
  w1polyn(&b, Q, moved.data(), 4, 2, 5);
  // The tolerance is looser than above because the shifted coordinates, and hence the distances,
  // are rounded differently.
  EXPECT_NEAR(a, b, 1e-13);
}

TEST_F(Cells, WeightDerivatives) {
  const double P[3] = {0.4, 0.35, 0.2};
  // m = 3n coordinates; the packed Hessian has 15 * 16 / 2 = 120 entries.
  const int n = 5, m = 15;
  for (int k : {3, 4, -1})
    for (int iat : {0, 2}) {
      std::vector<double> at = atoms5();
      double w, g[m], H[m * (m + 1) / 2], gx[m], gP[3];
      wxy1polyn(&w, g, H, P, at.data(), k, iat, n);
      wx1polyn(&w, gP, gx, P, at.data(), k, iat, n);
      // The Hessian routine and the gradient routine each compute the gradient, and the two
      // results must agree.
      for (int i = 0; i < m; ++i) EXPECT_NEAR(g[i], gx[i], 1e-13 * (1 + std::fabs(g[i])));
      for (int c = 0; c < m; ++c) {
        const double keep = at[c];
        double wp, wm, gp[m], gm[m];
        at[c] = keep + kH;
        // A null pointer for the point gradient is allowed when only the atomic part is wanted.
        wx1polyn(&wp, nullptr, gp, P, at.data(), k, iat, n);
        at[c] = keep - kH;
        wx1polyn(&wm, nullptr, gm, P, at.data(), k, iat, n);
        at[c] = keep;
        EXPECT_LT(relative(g[c], (wp - wm) / (2 * kH)), 1e-6) << k << " " << iat << " " << c;
        for (int r = 0; r < m; ++r) {
          // r runs over the full range, so each off-diagonal entry is checked twice, once from
          // either coordinate's displacement.
          const double h = r >= c ? H[r * (r + 1) / 2 + c] : H[c * (c + 1) / 2 + r];
          EXPECT_LT(relative(h, (gp[r] - gm[r]) / (2 * kH)), 1e-6) << k << " " << iat << " " << r << "," << c;
        }
      }
    }
}

// The largest number after `key` in the text.
double largest_after(const std::string& text, const std::string& key) {
  // The result is the largest magnitude, so signs do not matter: values 2e-9 and -5e-8 after the
  // key give 5e-8. A text without the key gives 0.
  double worst = 0.0;
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
    worst = std::max(worst, std::fabs(std::strtod(text.c_str() + at + key.size(), nullptr)));
  return worst;
}

TEST_F(Cells, FiniteDifferencePrinters) {
  const double A[3] = {0.1, -0.2, 0.3}, B[3] = {1.9, 0.6, -0.5}, P[3] = {0.7, 0.4, -0.1};
  testing::internal::CaptureStdout();
  wxypoly_test(P, A, B, 4);
  std::string text = testing::internal::GetCapturedStdout();
  EXPECT_LT(largest_after(text, "dg: max="), 1e-6);
  EXPECT_LT(largest_after(text, "dh: max="), 1e-6);
  testing::internal::CaptureStdout();
  wxpoly_test(P, A, B, 3);
  text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("d:"), std::string::npos);
  std::vector<double> at = atoms5();
  testing::internal::CaptureStdout();
  wx1polyn_test(P, at.data(), 3, 1, 5);
  text = testing::internal::GetCapturedStdout();
  // The number checked is the one right after the first opening parenthesis; the assertion keeps
  // an npos from being used as an offset.
  const size_t open = text.find('(');
  ASSERT_NE(open, std::string::npos);
  EXPECT_LT(std::strtod(text.c_str() + open + 1, nullptr), 1e-5);
  testing::internal::CaptureStdout();
  wxy1polyn_test(P, at.data(), 4, 1, 5);
  text = testing::internal::GetCapturedStdout();
  EXPECT_LT(largest_after(text, "dg="), 1e-7);
}

}  // namespace
}  // namespace qv
