// Three-centre local-frame blocks. References: the closed cases (one value;
// the column (-v0, v1 x, v1 y) of degrees (1, 0)); central differences of the
// blocks and of their first derivatives; the turn of the third centre about
// the axis, which turns the block by the turns of its two shells (closed
// form); round trips at y = 0; the one-atom form at x = y = 0 against the
// axial one-atom block.
#include "models/am/local_frame/three_centre_blocks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "models/am/local_frame/axial_blocks.hpp"
#include "models/am/local_frame/local_frame_support.hpp"

namespace qv::test {
namespace {

using ThreeCentreBlocks = LocalFrame;

int nblock(int a, int b) { return (2 * a + 1) * (2 * b + 1); }

// The form under test: the ijk form (Lmax < 0) or the one-atom form.
struct Form {
  // Lmax also selects the form, so a one-atom form with a negative Lmax cannot be expressed here.
  int a, b, Lmax;
  // The three methods return the number of values used, which must not depend on the order of the
  // derivative.
  int value(double* out, const double* v, double x, double y) const {
    return Lmax < 0 ? am_vmmijk(out, v, a, b, x, y) : am_vmmiijk(out, v, a, b, Lmax, x, y);
  }
  int first(double* ox, double* oy, const double* v, double x, double y) const {
    return Lmax < 0 ? am_vmmijkx(ox, oy, v, a, b, x, y) : am_vmmiijkx(ox, oy, v, a, b, Lmax, x, y);
  }
  int second(double* xx, double* xy, double* yy, const double* v, double x, double y) const {
    return Lmax < 0 ? am_vmmijkxx(xx, xy, yy, v, a, b, x, y) : am_vmmiijkxx(xx, xy, yy, v, a, b, Lmax, x, y);
  }
};

std::vector<Form> forms() {
  std::vector<Form> f;
  for (int a = 0; a <= 3; ++a)
    for (int b = 0; b <= 3; ++b) {
      f.push_back({a, b, -1});
      f.push_back({a, b, a + b});
      // Without this condition a + b - 2 would be negative for the lowest degrees and would
      // silently select the ijk form a second time.
      if (a + b >= 2) f.push_back({a, b, a + b - 2});
    }
  return f;
}

TEST_F(ThreeCentreBlocks, ClosedCases) {
  const double v[2] = {0.6, -1.5};
  double B[3], X[3], Y[3];
  EXPECT_EQ(am_vmmijk(B, v, 0, 0, 0.3, -0.8), 1);
  EXPECT_EQ(B[0], 0.6);
  EXPECT_EQ(am_vmmijkx(X, Y, v, 0, 0, 0.3, -0.8), 1);
  // The block of two s shells does not depend on the position of the third centre, so both
  // derivatives are exactly zero.
  EXPECT_EQ(X[0], 0.0);
  EXPECT_EQ(Y[0], 0.0);
  EXPECT_EQ(am_vmmijk(B, v, 1, 0, 0.3, -0.8), 2);
  EXPECT_EQ(B[0], -0.6);
  EXPECT_DOUBLE_EQ(B[1], -1.5 * 0.3);
  EXPECT_DOUBLE_EQ(B[2], -1.5 * -0.8);
  // The counts equal (a+1)(b+1) + ab, the cos-cos plus the sin-sin pairs: 4 + 1 = 5 for (1, 1) and
  // 9 + 4 = 13 for (2, 2).
  const int counts[3] = {1, 5, 13};
  std::vector<double> W(25);
  for (int a = 0; a <= 2; ++a) EXPECT_EQ(am_vmmijk(W.data(), W.data(), a, a, 0.5, 0.5), counts[a]);
  EXPECT_EQ(am_vmmijk(W.data(), v, -1, 0, 0.5, 0.5), 0);
  // The lowest L of (1, 2) is 1, so Lmax = 0 leaves no value.
  EXPECT_EQ(am_vmmiijk(W.data(), v, 1, 2, 0, 0.5, 0.5), 0);
}

TEST_F(ThreeCentreBlocks, DerivativesAgreeWithCentralDifferences) {
  std::mt19937 g(17);
  // The error of a central difference goes as h^2 = 1e-8, and rounding divided by h is about
  // 1e-12, so the tolerance of 1e-6 leaves room for large higher derivatives.
  const double x = 0.73, y = -0.41, h = 1e-4;
  for (const Form& f : forms()) {
    const int n = nblock(f.a, f.b);
    // Forty values cover the largest case: (3, 3) takes 16 + 9 = 25 in the ijk form and 1 + 3 + 5
    // + 7 = 16 in the one-atom form.
    const std::vector<double> v = random_values(g, 40);
    std::vector<double> gx(n), gy(n), xx(n), xy(n), yy(n), p(n), m(n), px(n), py(n), mx(n), my(n);
    // This call supplies the reference count; p is then reused for the shifted points.
    const int count = f.value(p.data(), v.data(), x, y);
    ASSERT_EQ(f.first(gx.data(), gy.data(), v.data(), x, y), count);
    ASSERT_EQ(f.second(xx.data(), xy.data(), yy.data(), v.data(), x, y), count);
    const auto check = [&](const std::vector<double>& want, const std::vector<double>& plus,
                           const std::vector<double>& minus, const char* name) {
      for (int i = 0; i < n; ++i)
        EXPECT_NEAR((plus[i] - minus[i]) / (2 * h), want[i], 1e-6)
            << name << " a=" << f.a << " b=" << f.b << " Lmax=" << f.Lmax << " entry " << i;
    };
    f.value(p.data(), v.data(), x + h, y), f.value(m.data(), v.data(), x - h, y);
    check(gx, p, m, "x");
    f.value(p.data(), v.data(), x, y + h), f.value(m.data(), v.data(), x, y - h);
    check(gy, p, m, "y");
    // A step in x of the first derivatives gives xx and the mixed derivative; the step in y below
    // gives the mixed one again in the other order, so both are held against the same xy.
    f.first(px.data(), py.data(), v.data(), x + h, y), f.first(mx.data(), my.data(), v.data(), x - h, y);
    check(xx, px, mx, "xx");
    check(xy, py, my, "yx");
    f.first(px.data(), py.data(), v.data(), x, y + h), f.first(mx.data(), my.data(), v.data(), x, y - h);
    check(xy, px, mx, "xy");
    check(yy, py, my, "yy");
    // Each entry is harmonic in (x, y), so xx + yy = 0. The comparison is exact, so computing yy
    // separately with different rounding could fail here.
    for (int i = 0; i < n; ++i) EXPECT_EQ(yy[i], -xx[i]);
  }
}

// Turning the third centre by alpha about the axis turns the block:
// B(x', y') = R_a(alpha) B(x, y) R_b(alpha)^T.
TEST_F(ThreeCentreBlocks, TurnOfTheThirdCentre) {
  std::mt19937 g(3);
  const double x = 0.9, y = 0.35, alpha = 1.2;
  // The sense of the turn must match that of turn(), whose m = 1 pair transforms like (x, y); the
  // opposite sign would compare with a turn by -alpha.
  const double xt = x * std::cos(alpha) - y * std::sin(alpha), yt = x * std::sin(alpha) + y * std::cos(alpha);
  for (const Form& f : forms()) {
    const int n = nblock(f.a, f.b);
    const std::vector<double> v = random_values(g, 40);
    std::vector<double> B(n), Bt(n);
    f.value(B.data(), v.data(), x, y);
    // The same values v serve both positions: they belong to the local frame and do not change
    // with the angle of the third centre.
    f.value(Bt.data(), v.data(), xt, yt);
    const std::vector<double> Ra = turn(f.a, alpha), Rb = turn(f.b, alpha);
    EXPECT_LT(max_abs_diff(transform(B, {f.a, f.b}, {&Ra, &Rb}), Bt), 1e-13)
        << "a=" << f.a << " b=" << f.b << " Lmax=" << f.Lmax;
  }
}

TEST_F(ThreeCentreBlocks, RoundTripsInTheXzPlane) {
  std::mt19937 g(11);
  for (int a = 0; a <= 3; ++a)
    for (int b = 0; b <= 3; ++b) {
      const std::vector<double> v = random_values(g, 40);
      std::vector<double> B(nblock(a, b)), u(40);
      // The u-form takes x alone and assumes y = 0, so the block has to be built there. The
      // negative x also tests the sign of the odd powers.
      const int n = am_vmmijk(B.data(), v.data(), a, b, -0.8, 0.0);
      ASSERT_EQ(am_ummijk(u.data(), B.data(), a, b, -0.8), n);
      for (int i = 0; i < n; ++i) EXPECT_NEAR(u[i], v[i], 1e-13) << a << "," << b << " " << i;
    }
  for (int La = 0; La <= 3; ++La)
    for (int Lb = 0; Lb <= 3; ++Lb) {
      // The number of array entries also bounds the number of values, since (a+1)(b+1) + ab never
      // exceeds (2a+1)(2b+1) for a pair of shells.
      const int size = (La + 1) * (La + 1) * (Lb + 1) * (Lb + 1);
      const std::vector<double> v = random_values(g, size);
      std::vector<double> A(size, 7.0), A2(size, 7.0), u(size);
      std::vector<int> idx(size, -1);
      const int n = am_vllijk(A.data(), v.data(), La, Lb, 1.3);
      ASSERT_EQ(am_ullijk(u.data(), A.data(), idx.data(), La, Lb, 1.3), n);
      for (int i = 0; i < n; ++i) EXPECT_NEAR(u[i], v[i], 1e-13);
      am_vllijk(A2.data(), u.data(), La, Lb, 1.3);
      EXPECT_LT(max_abs_diff(A, A2), 1e-13);
      // The last value belongs to the last shell pair, counted from 0: index 3 for La = Lb = 1.
      EXPECT_EQ(idx[n - 1], (La + 1) * (Lb + 1) - 1);
    }
  std::vector<double> A(16);
  am_vllijk(A.data(), random_values(g, 16).data(), 1, 1, 0.6);
  testing::internal::CaptureStdout();
  am_ullijk_test(A.data(), 1, 1, 0.6);
  // Ten values: 1 for (0, 0), 2 each for (0, 1) and (1, 0), and 5 for (1, 1).
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "L=1,1 nu=10 rmax=0.000000000000000\n");
}

// On the axis only the m = 0 part of each row survives: the axial one-atom
// block with the first value of each L.
TEST_F(ThreeCentreBlocks, OneAtomFormOnTheAxis) {
  std::mt19937 g(23);
  for (int a = 0; a <= 3; ++a)
    for (int b = 0; b <= 3; ++b) {
      const std::vector<double> v = random_values(g, 40);
      std::vector<double> B(nblock(a, b)), A(nblock(a, b)), zonal;
      const int n = am_vmmiijk(B.data(), v.data(), a, b, a + b, 0.0, 0.0);
      int at = 0;
      // Each L owns L + 1 consecutive values, with m = 0 first. For (1, 1), L = 0 takes v[0] and L
      // = 2 takes v[1..3], so zonal is {v[0], v[1]} and at ends at 4.
      for (int L = std::abs(a - b); L <= a + b; L += 2) zonal.push_back(v[at]), at += L + 1;
      EXPECT_EQ(n, at);
      am_vmmiij(A.data(), zonal.data(), a, b, a + b);
      EXPECT_LT(max_abs_diff(A, B), 1e-15) << a << "," << b;
    }
}

TEST_F(ThreeCentreBlocks, DifferenceCheckPrintsSmallMaxima) {
  // Degrees (1, 1) of the ijk form read exactly five values.
  const double v[5] = {0.2, -0.4, 0.9, 0.3, -0.6};
  testing::internal::CaptureStdout();
  am_vmmijkx_test(v, 1, 1, 0.5, 0.7);
  const std::string out = testing::internal::GetCapturedStdout();
  for (const char* name : {"vx", "vy", "vxx", "vyx", "vxy", "vyy"}) {
    const std::string key = std::string(name) + ": max=";
    // The key is searched by name, so the order of the printed lines does not matter; the number
    // is read from the 12 characters after it.
    const size_t at = out.find(key);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_LT(std::stod(out.substr(at + key.size(), 12)), 1e-7) << name;
  }
}

}  // namespace
}  // namespace qv::test
