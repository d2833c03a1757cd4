// Two-index local-frame blocks. References: the closed cases of the forms
// (signs of the first degree, the axial multipole coefficients (-6, 3) of
// degrees (1, 1), the identity C(1, 1, 0)); round trips u(v(values)) = values
// up to degree 3; the projection of any block leaves a residual orthogonal to
// the family; invariance of every block under turns about the axis (closed
// form) and of the one-centre blocks under rigid rotations (rotCll).
#include "models/am/local_frame/axial_blocks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "integrals/auxiliary/coupling.hpp"
#include "models/am/local_frame/local_frame_support.hpp"

namespace qv::test {
namespace {

using AxialBlocks = LocalFrame;

// The largest axial multipole coefficient of degrees (a, b), the scale of
// the blocks of am_vmimj.
double R0max(int a, int b) {
  // R has seven places, so degrees (a, b) may go up to min(a, b) = 6; the tests here stop at 3.
  double R[7], m = 0.0;
  R0MLL(R, a, b);
  for (int k = 0; k <= std::min(a, b); ++k) m = std::max(m, std::abs(R[k]));
  return m;
}

// Filled with 7 rather than 0, so an entry that a v-form leaves unwritten fails the comparison
// instead of passing as a zero. Entry (p, q) sits at p + (2a+1) q.
std::vector<double> block(int a, int b, double fill = 7.0) {
  return std::vector<double>((2 * a + 1) * (2 * b + 1), fill);
}

TEST_F(AxialBlocks, ClosedCases) {
  const double v[3] = {0.3, -0.7, 1.1};
  std::vector<double> B = block(0, 0);
  EXPECT_EQ(am_vmmij(B.data(), v, 0, 0), 1);
  EXPECT_EQ(B[0], 0.3);
  B = block(1, 1);
  EXPECT_EQ(am_vmmij(B.data(), v, 1, 1), 2);
  // The sign is (-1)^(1+m): -0.3 for m = 0, and -0.7 unchanged for both components of m = 1, at
  // places 0, 4 and 8.
  EXPECT_EQ(B, (std::vector<double>{-0.3, 0, 0, 0, -0.7, 0, 0, 0, -0.7}));
  // Degrees (2, 1): only the diagonal of the 5 x 3 block, signs (-1)^(2+m).
  B = block(2, 1);
  EXPECT_EQ(am_vmmij(B.data(), v, 2, 1), 2);
  for (int q = 0; q < 3; ++q)
    for (int p = 0; p < 5; ++p) {
      // For m = 0 the sign is +1 and 0.3 stays; for m = 1 it is -1 and -0.7 becomes 0.7. Rows 3
      // and 4 (m = 2) have no partner in a shell of degree 1 and must be zero.
      const double want = p != q ? 0.0 : (p == 0 ? 0.3 : 0.7);
      EXPECT_EQ(B[p + 5 * q], want) << p << "," << q;
    }
  B = block(1, 1);
  EXPECT_EQ(am_vmimj(B.data(), v, 1, 1), 2);
  EXPECT_NEAR(B[0], -6 * 0.3, 1e-14);
  EXPECT_NEAR(B[4], 3 * -0.7, 1e-14);
  EXPECT_NEAR(B[8], 3 * -0.7, 1e-14);
  // C(1, 1, 0) is the identity; Lmax = 0 leaves nothing for a != b.
  B = block(1, 1);
  EXPECT_EQ(am_vmmiij(B.data(), v, 1, 1, 0), 1);
  EXPECT_EQ(B, (std::vector<double>{0.3, 0, 0, 0, 0.3, 0, 0, 0, 0.3}));
  // The lowest L of (1, 2) is 1, above Lmax = 0, so both directions return no values. The v-form
  // must still clear the block, turning every 7 into 0.
  B = block(1, 2);
  double u[4];
  EXPECT_EQ(am_ummiij(u, B.data(), 1, 2, 0), 0);
  EXPECT_EQ(am_vmmiij(B.data(), v, 1, 2, 0), 0);
  EXPECT_EQ(B, block(1, 2, 0.0));
  // Negative degrees: no values.
  EXPECT_EQ(am_vmmij(B.data(), v, -1, 1), 0);
  EXPECT_EQ(am_vllij(B.data(), v, 1, -1, -1, 1), 0);
}

TEST_F(AxialBlocks, ContainerCountsAndIndices) {
  std::vector<double> A(256, 0.0), values(256, 0.0);
  const int want[3] = {1, 5, 14};
  // Only the return value matters here, so one array serves as input and output and the index
  // array may be null. Each pair of shells gives min(a, b) + 1 values: for L = 1 that is 1 + 1 + 1
  // + 2 = 5.
  for (int L = 0; L <= 2; ++L) EXPECT_EQ(am_ullij(A.data(), A.data(), nullptr, L, L, -1, 1), want[L]);
  int idx[5];
  ASSERT_EQ(am_ullij(values.data(), A.data(), idx, 1, 1, -1, 1), 5);
  // Each value carries the number of its shell pair, so the two values of (1, 1) share the index
  // 3.
  EXPECT_EQ(std::vector<int>(idx, idx + 5), (std::vector<int>{0, 1, 2, 3, 3}));
}

TEST_F(AxialBlocks, RoundTripsUpToDegreeThree) {
  std::mt19937 g(83);
  for (int a = 0; a <= 3; ++a)
    for (int b = 0; b <= 3; ++b) {
      // B is not refilled between forms, so each v-form has to overwrite what the previous one
      // left.
      std::vector<double> B = block(a, b), u(8);
      for (int form = 0; form < 3; ++form)
        for (int Lmax : {a + b, a + b - 2, std::abs(a - b)}) {
          const std::vector<double> v = random_values(g, 8);
          int n = 0, m = 0;
          if (form == 0) n = am_vmmij(B.data(), v.data(), a, b), m = am_ummij(u.data(), B.data(), a, b);
          if (form == 1) n = am_vmimj(B.data(), v.data(), a, b), m = am_umimj(u.data(), B.data(), a, b);
          if (form == 2) n = am_vmmiij(B.data(), v.data(), a, b, Lmax), m = am_ummiij(u.data(), B.data(), a, b, Lmax);
          ASSERT_EQ(n, m);
          // The third form takes L in steps of 2 from |a-b| to min(a+b, Lmax). For (2, 3) with
          // Lmax = 3 these are L = 1, 3, and (3 - 1) / 2 + 1 = 2. For (0, 0) with Lmax = -2 the
          // formula gives 0.
          EXPECT_EQ(n, form < 2 ? std::min(a, b) + 1 : std::max(0, (std::min(a + b, Lmax) - std::abs(a - b)) / 2 + 1));
          for (int i = 0; i < n; ++i) EXPECT_NEAR(u[i], v[i], 1e-13) << form << " " << a << "," << b << " " << i;
        }
    }
  for (int La = 0; La <= 3; ++La)
    for (int Lb = 0; Lb <= 3; ++Lb)
      for (int Lmax : {-1, La + Lb})
        for (int all : {0, 1}) {
          // With all = 0 the array is filled by symmetry, which needs the same shells on both
          // sides.
          if (all == 0 && La != Lb) continue;
          const int size = (La + 1) * (La + 1) * (Lb + 1) * (Lb + 1);
          std::vector<double> A(size, 7.0), A2(size, 7.0), u(size);
          const std::vector<double> v = random_values(g, size);
          const int n = am_vllij(A.data(), v.data(), La, Lb, Lmax, all);
          ASSERT_EQ(am_ullij(u.data(), A.data(), nullptr, La, Lb, Lmax, all), n);
          for (int i = 0; i < n; ++i) EXPECT_NEAR(u[i], v[i], 1e-13);
          am_vllij(A2.data(), u.data(), La, Lb, Lmax, all);
          EXPECT_LT(max_abs_diff(A, A2), 1e-13);
          if (all == 0) {
            const int na = (La + 1) * (La + 1);
            // The mirrored entries are compared exactly, not to a tolerance.
            for (int P = 0; P < na; ++P)
              for (int Q = 0; Q < na; ++Q) EXPECT_EQ(A[P + na * Q], A[Q + na * P]);
          }
        }
}

// The u-form is an orthogonal projection: B - v(u(B)) is orthogonal to every
// block of the family, for a block of no particular shape.
TEST_F(AxialBlocks, ProjectionLeavesAnOrthogonalResidual) {
  std::mt19937 g(29);
  for (int a = 0; a <= 3; ++a)
    for (int b = 0; b <= 3; ++b) {
      // Random entries lie outside the family in general, so u followed by v does not give B back
      // and the residual is not trivially zero.
      const std::vector<double> B = random_values(g, (2 * a + 1) * (2 * b + 1));
      std::vector<double> u(8), P = block(a, b), E = block(a, b);
      const int n = am_ummiij(u.data(), B.data(), a, b, a + b);
      am_vmmiij(P.data(), u.data(), a, b, a + b);
      for (int t = 0; t < n; ++t) {
        std::vector<double> e(8, 0.0);
        // A unit value vector yields the basis block of one L. The form is linear in its values,
        // so being orthogonal to each of these blocks means being orthogonal to the whole family.
        e[t] = 1.0;
        am_vmmiij(E.data(), e.data(), a, b, a + b);
        double dot = 0.0;
        for (size_t i = 0; i < B.size(); ++i) dot += (B[i] - P[i]) * E[i];
        EXPECT_NEAR(dot, 0.0, 1e-13) << a << "," << b << " L" << t;
      }
    }
}

TEST_F(AxialBlocks, InvariantUnderTurnsAboutTheAxis) {
  std::mt19937 g(5);
  for (int a = 0; a <= 3; ++a)
    for (int b = 0; b <= 3; ++b) {
      const std::vector<double> v = random_values(g, 8);
      const std::vector<double> Ra = turn(a, 0.7), Rb = turn(b, 0.7);
      for (int form = 0; form < 3; ++form) {
        std::vector<double> B = block(a, b);
        if (form == 0) am_vmmij(B.data(), v.data(), a, b);
        if (form == 1) am_vmimj(B.data(), v.data(), a, b);
        if (form == 2) am_vmmiij(B.data(), v.data(), a, b, a + b);
        // Rounding grows with the size of the entries, so the bound follows the largest
        // coefficient: for (1, 1) it is 6 and the limit becomes 6e-15. The floor of 1 serves the
        // forms without these coefficients.
        EXPECT_LT(max_abs_diff(transform(B, {a, b}, {&Ra, &Rb}), B), 1e-15 * std::max(1.0, R0max(a, b)))
            << form << " " << a << "," << b;
      }
    }
}

TEST_F(AxialBlocks, OneCentreDiagonal) {
  std::vector<double> A(16 * 9, 7.0), values = {0.5, -0.2, 0.9}, back(3);
  ASSERT_EQ(am_vlli(A.data(), values.data(), 3, 2), 3);
  for (int Q = 0; Q < 9; ++Q)
    for (int P = 0; P < 16; ++P) {
      // Shell l occupies the places l^2 to (l+1)^2 - 1: P = 4..8 is l = 2. values[l] is read only
      // on the diagonal, where P = Q < 9 keeps l within the three values.
      const int l = P < 1 ? 0 : (P < 4 ? 1 : (P < 9 ? 2 : 3));
      EXPECT_EQ(A[P + 16 * Q], P == Q ? values[l] : 0.0);
    }
  std::vector<double> S(256);
  values.push_back(1.4);
  back.resize(4);
  am_vlli(S.data(), values.data(), 3, 3);
  ASSERT_EQ(am_ulli(back.data(), S.data(), 3, 3), 4);
  for (int l = 0; l < 4; ++l) EXPECT_NEAR(back[l], values[l], 1e-15);
}

TEST_F(AxialBlocks, ReconstructionCheckPrintsItsLine) {
  // Five values are what the pairs up to (1, 1) take. The array is built from them, so the
  // reconstruction has to agree to all fifteen printed digits.
  std::vector<double> A(16, 0.0), v = {0.1, 0.2, 0.3, 0.4, 0.5};
  am_vllij(A.data(), v.data(), 1, 1, -1, 1);
  testing::internal::CaptureStdout();
  am_ullij_test(A.data(), 1, 1, -1, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "L=1,1 nu=5 rmax=0.000000000000000\n");
}

}  // namespace
}  // namespace qv::test
