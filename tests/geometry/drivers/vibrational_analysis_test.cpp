// Pieces of the vibrational analysis: the tensor of inertia of a diatomic
// (mu r^2 about the axes across the bond, independent of the position), the
// Raman invariants of isotropic and uniaxial tensors (depolarisation 0 and
// 1/3: D. A. Long, The Raman Effect (2002), ch. 5), the optical activity of
// a tensor pair with one non-zero element each, and the localisation of two
// mixed modes on two distant atoms, and the straight centre a mode bends.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/drivers/vibrational_analysis.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using V = std::vector<double>;

TEST(Inertia, Diatomic) {
  const double m[2] = {12.0, 15.994915};
  const double mu = m[0] * m[1] / (m[0] + m[1]);
  const V x = {1.0, -2.0, 0.5, 1.0, -2.0, 2.6};  // bond along z, 2.1 bohr
  double I[6];
  inertxx(I, x.data(), m, 2);
  const double want[6] = {mu * 2.1 * 2.1, 0, mu * 2.1 * 2.1, 0, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(I[k], want[k], 1e-12) << k;
  inertxx(I, x.data(), m, 0);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(I[k], 0.0);
}

TEST(Raman, IsotropicAndUniaxial) {
  double activity = 0, depol = 0;
  const double iso[6] = {2.0, 0, 2.0, 0, 0, 2.0};
  rama(&activity, &depol, iso);
  EXPECT_NEAR(activity, 45 * 4.0, 1e-12);
  EXPECT_NEAR(depol, 0.0, 1e-15);
  const double axial[6] = {0, 0, 0, 0, 0, 1.0};  // abar = 1/3, gamma^2 = 1
  rama(&activity, &depol, axial);
  EXPECT_NEAR(activity, 5.0 + 7.0, 1e-12);
  EXPECT_NEAR(depol, 1.0 / 3.0, 1e-15);
  const double zero[6] = {0, 0, 0, 0, 0, 0};
  rama(&activity, &depol, zero);
  EXPECT_EQ(activity, 0.0);
  EXPECT_EQ(depol, 0.0);
}

TEST(Roa, OneElementEach) {
  // alpha'_zz = 1 and G'_zz = 1: aa = 1.5 - 0.5 = 1, ab = 1.5 - 0.5 = 1, aq = 0.
  const double a[6] = {0, 0, 0, 0, 0, 1.0};
  double G[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1.0};
  const double A[18] = {};
  const double c = 137.0359895;
  double d90 = 0, d180 = 0;
  testing::internal::CaptureStdout();
  roa(&d90, &d180, a, G, A, c, 0.05);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(d90, -6.0 / (3.0 * c), 1e-15);
  EXPECT_NEAR(d180, -24.0 / (3.0 * c), 1e-15);
  EXPECT_NE(out.find("aa=  1.0000000000 ab=  1.0000000000 aq=  0.0000000000"), std::string::npos) << out;
}

// Straight O-C-O (2.2 bohr bonds) and ketene H2C=C=O: a bend of the centre
// (the middle atom across the line, the ends against it) is found at that
// centre; a stretch, a turn of the CH2 about the line and the same bend of a
// structure bent by 20 degrees (sine 0.34, outside the window) are not.
TEST(StraightBend, CentreOfTheBendingMode) {
  const int32_t Zco2[3] = {8, 6, 8};
  const V co2 = {0, 0, -2.2, 0, 0, 0, 0, 0, 2.2};
  const V bend = {0, -0.3, 0, 0, 0.6, 0, 0, -0.3, 0};
  const V stretch = {0, 0, -0.5, 0, 0, 0, 0, 0, 0.5};
  EXPECT_EQ(straight_bend_centre(co2.data(), Zco2, bend.data(), 3), 1);
  EXPECT_EQ(straight_bend_centre(co2.data(), Zco2, stretch.data(), 3), -1);
  const double t = 20.0 * std::acos(-1.0) / 180.0;
  const V bent = {0, 2.2 * std::sin(t), -2.2 * std::cos(t), 0, 0, 0, 0, 0, 2.2};
  EXPECT_EQ(straight_bend_centre(bent.data(), Zco2, bend.data(), 3), -1);
  // Ketene: C1 (CH2) at 0, C2 at 2.46, O at 4.65 bohr; H in the xz plane.
  const int32_t Zk[5] = {6, 6, 8, 1, 1};
  const V k = {0, 0, 0, 0, 0, 2.46, 0, 0, 4.65, 1.77, 0, -1.02, -1.77, 0, -1.02};
  const V twist = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.4, 0, 0, -0.4, 0};
  const V kbend = {0, -0.2, 0, 0, 0.5, 0, 0, -0.3, 0, 0, -0.2, 0, 0, -0.2, 0};
  EXPECT_EQ(straight_bend_centre(k.data(), Zk, twist.data(), 5), -1);
  EXPECT_EQ(straight_bend_centre(k.data(), Zk, kbend.data(), 5), 1);
}

TEST(Localisation, TwoDistantAtoms) {
  memm(nullptr, 4u << 20, 0);
  // Two atoms 20 bohr apart; the x displacements of each, mixed at 45 degrees.
  const V xyz = {0, 0, 0, 20.0, 0, 0};
  const double r = std::sqrt(0.5);
  V modes = {r, 0, 0, r, 0, 0, r, 0, 0, -r, 0, 0};
  V lambda = {1.0, 3.0};
  testing::internal::CaptureStdout();
  locmode(modes.data(), xyz.data(), lambda.data(), 2, 2);
  testing::internal::GetCapturedStdout();
  // Each new mode moves one atom only; the eigenvalues become the averages.
  for (int a = 0; a < 2; ++a) {
    const double on0 = std::fabs(modes[6 * a]), on1 = std::fabs(modes[6 * a + 3]);
    EXPECT_NEAR(std::fmin(on0, on1), 0.0, 1e-10) << a;
    EXPECT_NEAR(std::fmax(on0, on1), 1.0, 1e-10) << a;
    EXPECT_NEAR(lambda[a], 2.0, 1e-10) << a;
  }
}

}  // namespace
}  // namespace qv
