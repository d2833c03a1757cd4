// Four- and six-index local-frame blocks. References: the closed cases (one
// value; the identity C(0; 1, 1); R(0, 0) = 1); round trips u(v(values)) =
// values up to degree 3; invariance of the one-centre blocks under rigid
// rotations (rotCll for the frame of a random vector) and of the two-centre
// and axial-field blocks under turns about the axis (closed form); the forms
// that reduce to one another when a pair holds two s shells.
#include "models/am/local_frame/coupled_blocks.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "models/am/local_frame/axial_blocks.hpp"
#include "models/am/local_frame/local_frame_support.hpp"

namespace qv::test {
namespace {

using CoupledBlocks = LocalFrame;

int nh(int l) { return 2 * l + 1; }
int size4(int a, int b, int c, int d) { return nh(a) * nh(b) * nh(c) * nh(d); }

double max_abs(const std::vector<double>& B, double floor = 1.0) {
  double m = 0.0;
  for (double x : B) m = std::max(m, std::abs(x));
  return std::max(m, floor);
}

TEST_F(CoupledBlocks, ClosedCases) {
  const double v[2] = {0.8, -0.3};
  std::vector<double> B(81, 7.0);
  EXPECT_EQ(am_vmmmmi(B.data(), v, 0, 0, 0, 0), 1);
  EXPECT_EQ(B[0], 0.8);
  EXPECT_EQ(am_vmmmmi(B.data(), v, 1, 0, 0, 0), 0);
  EXPECT_EQ(B[0], 0.0);
  EXPECT_EQ(B[2], 0.0);
  // (1, 1 | 0, 0): v_0 on the three entries ((p, p), (0, 0)).
  B.assign(9, 7.0);
  EXPECT_EQ(am_vmmmmi(B.data(), v, 1, 1, 0, 0), 1);
  for (int q = 0; q < 3; ++q)
    for (int p = 0; p < 3; ++p) EXPECT_NEAR(B[p + 3 * q], p == q ? 0.8 : 0.0, 1e-15);
  for (int flag : {0, 1}) {
    B[0] = 7.0;
    EXPECT_EQ(am_vmmimmj(B.data(), v, 0, 0, 0, 0, 0, flag), 1);
    EXPECT_NEAR(B[0], 0.8, 1e-15);
    EXPECT_EQ(am_vmmimmj(B.data(), v, 0, 0, 0, 0, -1, flag), 0);
    EXPECT_EQ(B[0], 0.0);
  }
  B[0] = 7.0;
  EXPECT_EQ(am_vmmmmmmi(B.data(), v, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(B[0], 0.8);
  EXPECT_EQ(am_vmmmmmmi(B.data(), v, 1, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(B[0], 0.0);
}

TEST_F(CoupledBlocks, RoundTripsUpToDegreeThree) {
  std::mt19937 g(41);
  std::vector<double> u(400);
  int printed = 0;
  std::string out;
  for (int a = 0; a <= 3; ++a)
    for (int b = 0; b <= 3; ++b)
      for (int c = 0; c <= 3; ++c)
        for (int d = 0; d <= 3; ++d) {
          std::vector<double> B(size4(a, b, c, d)), B2(B.size());
          const std::vector<double> v = random_values(g, 400);
          int nv = am_vmmmmi(B.data(), v.data(), a, b, c, d);
          testing::internal::CaptureStdout();  // am_ummmmi prints each value
          const int nu = am_ummmmi(u.data(), B.data(), a, b, c, d);
          out += testing::internal::GetCapturedStdout();
          ASSERT_EQ(nu, nv);
          printed += nv;
          for (int i = 0; i < nv; ++i) EXPECT_NEAR(u[i], v[i], 1e-12) << "mmmmi " << a << b << c << d;
          for (int flag : {0, 1})
            for (int Lmax : {a + b + c + d, a + b + c + d - 2}) {
              nv = am_vmmimmj(B.data(), v.data(), a, b, c, d, Lmax, flag);
              ASSERT_EQ(am_ummimmj(u.data(), B.data(), a, b, c, d, Lmax, flag), nv);
              // The axial multipole coefficients span six orders of magnitude: a
              // value is known to the rounding of the block over its own scale,
              // the largest entry of the block of that value alone.
              for (int i = 0; i < nv; ++i) {
                std::vector<double> e(nv, 0.0);
                e[i] = 1.0;
                am_vmmimmj(B2.data(), e.data(), a, b, c, d, Lmax, flag);
                EXPECT_NEAR(u[i], v[i], 1e-14 * max_abs(B) / max_abs(B2, 0.0))
                    << "mmimmj " << a << b << c << d << " flag " << flag;
              }
              am_vmmimmj(B2.data(), u.data(), a, b, c, d, Lmax, flag);
              EXPECT_LT(max_abs_diff(B2, B), 1e-14 * max_abs(B));
            }
          nv = am_vmmijmmjj(B.data(), v.data(), a, b, c, d);
          ASSERT_EQ(am_ummijmmjj(u.data(), B.data(), a, b, c, d), nv);
          for (int i = 0; i < nv; ++i) EXPECT_NEAR(u[i], v[i], 1e-12) << "mmijmmjj " << a << b << c << d;
        }
  EXPECT_EQ(static_cast<int>(std::count(out.begin(), out.end(), '\n')), printed);
  EXPECT_EQ(out.substr(0, 2), "u(");
}

TEST_F(CoupledBlocks, ChecksPrintTheirLines) {
  std::vector<double> B(size4(1, 1, 2, 1)), v(100, 0.25);
  am_vmmimmj(B.data(), v.data(), 1, 1, 2, 1, 5, 1);
  testing::internal::CaptureStdout();
  am_ummimmj_test(B.data(), 1, 1, 2, 1, 5, 1);
  am_vmmijmmjj(B.data(), v.data(), 1, 1, 2, 1);
  am_ummijmmjj_test(B.data(), 1, 1, 2, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  size_t at = 0;
  for (int line = 0; line < 2; ++line) {
    ASSERT_EQ(out.compare(at, 13, "L=1,1,2,1 nu="), 0) << out;
    const size_t r = out.find("rmax=", at);
    ASSERT_NE(r, std::string::npos);
    EXPECT_LT(std::stod(out.substr(r + 5, 17)), 1e-12);
    at = out.find('\n', at) + 1;
  }
}

// One-centre blocks couple to a scalar: the same in every frame.
TEST_F(CoupledBlocks, OneCentreBlocksUnderRigidRotations) {
  std::mt19937 g(7);
  const double r[3] = {-0.6, 1.1, 0.45};
  const auto T = rigid_rotation(r);
  for (int l1 = 0; l1 <= 3; ++l1)
    for (int l2 = 0; l2 <= 2; ++l2)
      for (int l3 = 0; l3 <= 3; ++l3)
        for (int l4 = 0; l4 <= 2; ++l4) {
          const std::vector<double> v = random_values(g, 40);
          std::vector<double> B(size4(l1, l2, l3, l4));
          am_vmmmmi(B.data(), v.data(), l1, l2, l3, l4);
          EXPECT_LT(max_abs_diff(transform(B, {l1, l2, l3, l4}, {&T[l1], &T[l2], &T[l3], &T[l4]}), B), 1e-13)
              << l1 << l2 << l3 << l4;
        }
  const int cases[][6] = {{1, 1, 1, 1, 0, 0}, {1, 0, 1, 0, 1, 1}, {2, 1, 1, 1, 2, 1},
                          {2, 2, 1, 1, 3, 1}, {3, 2, 2, 1, 1, 1}, {1, 1, 2, 2, 2, 2}};
  for (const auto& l : cases) {
    const std::vector<double> v = random_values(g, 200);
    std::vector<double> B(size4(l[0], l[1], l[2], l[3]) * nh(l[4]) * nh(l[5]));
    am_vmmmmmmi(B.data(), v.data(), l[0], l[1], l[2], l[3], l[4], l[5]);
    std::vector<const std::vector<double>*> R;
    for (int k = 0; k < 6; ++k) R.push_back(&T[l[k]]);
    EXPECT_LT(max_abs_diff(transform(B, {l[0], l[1], l[2], l[3], l[4], l[5]}, R), B), 1e-13) << l[0] << l[1] << l[2];
  }
}

// Blocks on the axis, or in an axial field, do not change when every shell
// is turned by a common angle about the axis.
TEST_F(CoupledBlocks, AxialBlocksUnderTurnsAboutTheAxis) {
  std::mt19937 g(13);
  const double alpha = -0.9;
  for (int a = 0; a <= 3; ++a)
    for (int b = 0; b <= 2; ++b)
      for (int c = 0; c <= 3; ++c)
        for (int d = 0; d <= 2; ++d) {
          const std::vector<double> v = random_values(g, 200);
          const std::vector<double> Ra = turn(a, alpha), Rb = turn(b, alpha), Rc = turn(c, alpha), Rd = turn(d, alpha);
          std::vector<double> B(size4(a, b, c, d));
          for (int form = 0; form < 4; ++form) {
            if (form == 0) am_vmmimmj(B.data(), v.data(), a, b, c, d, 99, 1);
            if (form == 1) am_vmmimmj(B.data(), v.data(), a, b, c, d, 99, 0);
            if (form == 2) am_vmmijmmjj(B.data(), v.data(), a, b, c, d);
            if (form == 3) am_vmmiimmiij(B.data(), v.data(), a, b, c, d, 4);
            EXPECT_LT(max_abs_diff(transform(B, {a, b, c, d}, {&Ra, &Rb, &Rc, &Rd}), B), 1e-14 * max_abs(B))
                << form << " " << a << b << c << d;
          }
        }
}

// A pair of two s shells couples only through L = 0: each form then reduces
// to a form with fewer indices.
TEST_F(CoupledBlocks, FormsWithAPairOfSShells) {
  std::mt19937 g(19);
  for (int a = 0; a <= 3; ++a)
    for (int b = 0; b <= 3; ++b)
      for (int Lmax : {a + b, 2}) {
        const std::vector<double> v = random_values(g, 40);
        std::vector<double> A(nh(a) * nh(b)), B(nh(a) * nh(b));
        // Axial field with (c, d) = (0, 0) or (a, b) = (0, 0): the one-atom axial block.
        const int n = am_vmmiij(A.data(), v.data(), a, b, Lmax);
        EXPECT_EQ(am_vmmiimmiij(B.data(), v.data(), a, b, 0, 0, Lmax), n);
        EXPECT_LT(max_abs_diff(A, B), 1e-15) << a << b;
        EXPECT_EQ(am_vmmiimmiij(B.data(), v.data(), 0, 0, a, b, Lmax), n);
        EXPECT_LT(max_abs_diff(A, B), 1e-15) << a << b;
      }
  for (int a = 0; a <= 3; ++a)
    for (int c = 0; c <= 3; ++c)
      for (int d = 0; d <= 3; ++d) {
        const std::vector<double> v = random_values(g, 40);
        std::vector<double> A(size4(a, 0, c, d)), B(A.size());
        // b = 0 on the second centre: the multipole form of (a, 0 | c, d).
        const int n = am_vmmimmj(A.data(), v.data(), a, 0, c, d, 99, 0);
        EXPECT_EQ(am_vmmijmmjj(B.data(), v.data(), a, 0, c, d), n);
        EXPECT_LT(max_abs_diff(A, B), 1e-14) << a << c << d;
        // Six indices with (l5, l6) = (0, 0): the four-index one-centre block.
        std::vector<double> F(size4(a, c, d, a));
        std::vector<double> S(F.size());
        const int m = am_vmmmmi(F.data(), v.data(), a, c, d, a);
        EXPECT_EQ(am_vmmmmmmi(S.data(), v.data(), a, c, d, a, 0, 0), m);
        EXPECT_LT(max_abs_diff(F, S), 1e-14) << a << c << d;
      }
}

TEST_F(CoupledBlocks, SixIndexZeroValuesCountButAddNothing) {
  std::vector<double> v(20, 0.0), B(size4(1, 1, 1, 1) * 9), W(B.size());
  const int n = am_vmmmmmmi(B.data(), v.data(), 1, 1, 1, 1, 1, 1);
  // (L1, L2, L3) over {0, 2}^3 with the triangle rule: (0,0,0), (2,2,0), (2,0,2), (0,2,2), (2,2,2).
  EXPECT_EQ(n, 5);
  EXPECT_EQ(max_abs_diff(B, std::vector<double>(B.size(), 0.0)), 0.0);
  v[4] = 1.0;
  am_vmmmmmmi(B.data(), v.data(), 1, 1, 1, 1, 1, 1);
  EXPECT_GT(max_abs_diff(B, W), 0.1);
}

}  // namespace
}  // namespace qv::test
