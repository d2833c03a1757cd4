// Equations of one chain point in internal coordinates against central
// differences: the Jacobians of the residual with respect to the point (its
// gradient moving with the Hessian) and to both neighbours, and the gradients
// of the two segment lengths, for a non-planar four-atom point with unequal
// masses, in the middle of a chain, at either end and as a free point; the
// rigid-motion term against differences of I(x) u; a free point returns its
// gradient and Hessian; a projected point's residual is orthogonal to the
// tangent (checked through the Jacobian identity at fixed neighbours).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/drivers/drivers.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
constexpr int kN = 12;

// Stretches 0-1, 1-2, 2-3, 0-2, bends 0-1-2, 1-2-3, torsion 0-1-2-3.
const std::vector<int32_t> kList = {1, 0, 1, -1, -1, 1, 1, 2, -1, -1, 1, 2, 3, -1, -1, 1, 0, 2, -1, -1,
                                    2, 0, 1, 2,  -1, 2, 1, 2, 3,  -1, 3, 0, 1, 2,  3,  0, 0, 0, 0,  0};
const Vec kX = {0.1, -0.2, 0.05, 2.0, 0.1, -0.1, 2.6, 2.1, 0.3, 4.4, 2.4, 1.6};
const Vec kXp = {0.0, -0.1, 0.0, 1.9, 0.2, 0.0, 2.7, 2.0, 0.1, 4.2, 2.6, 1.1};
const Vec kXf = {0.2, -0.3, 0.1, 2.1, 0.0, -0.2, 2.5, 2.3, 0.4, 4.5, 2.1, 2.1};
const Vec kG = {0.03, -0.01, 0.02, -0.05, 0.04, 0.01, 0.015, -0.02, -0.035, 0.005, -0.01, 0.004};
const double kMass[4] = {1.0, 12.0, 16.0, 14.0};

struct Eq {
  Vec F = Vec(kN), Jx = Vec(kN * kN), Jp = Vec(kN * kN), Jf = Vec(kN * kN);
  Vec dspx = Vec(kN), dsfx = Vec(kN), dspp = Vec(kN), dsff = Vec(kN);
  double sp = 0.0, sf = 0.0;
};

struct Fixture {
  Vec m = Vec(kN), w = Vec(7), H = Vec(kN * (kN + 1) / 2);
  Fixture() {
    memm(nullptr, 16u << 20, 0);
    for (int i = 0; i < kN; ++i) m[i] = kMass[i / 3];
    CoordW(kList.data(), w.data(), 1.0, 0.25, 0.125);
    // A symmetric, not definite Hessian.
    for (int i = 0; i < kN; ++i)
      for (int j = 0; j <= i; ++j) H[i * (i + 1) / 2 + j] = i == j ? 0.3 + 0.05 * i : 0.02 * std::sin(1.0 + i * j);
  }
  double h(int i, int j) const { return i >= j ? H[i * (i + 1) / 2 + j] : H[j * (j + 1) / 2 + i]; }
  Eq eval(const Vec& x, const Vec& g, const Vec& xp, const Vec& xf, int a, int b, int proj, bool jac) const {
    Eq e;
    PathEqR(e.F.data(), jac ? e.Jx.data() : nullptr, e.Jp.data(), e.Jf.data(), &e.sp, &e.sf, e.dspx.data(),
            e.dsfx.data(), e.dspp.data(), e.dsff.data(), x.data(), g.data(), H.data(), xp.data(), xf.data(),
            m.data(), w.data(), kList.data(), kN, 7, a, b, proj);
    return e;
  }
};

struct PathCase {
  int prev, next, projected;
};

TEST(PathEqR, DerivativesAgainstCentralDifferences) {
  Fixture f;
  const double h = 1e-5;
  for (PathCase c : {PathCase{1, 1, 1}, PathCase{0, 1, 1}, PathCase{1, 0, 1}, PathCase{1, 1, 0}}) {
    const Eq e = f.eval(kX, kG, kXp, kXf, c.prev, c.next, c.projected, true);
    double worst = 0.0, scale = 0.0;
    auto check = [&](double analytic, double numeric) {
      worst = std::fmax(worst, std::fabs(analytic - numeric));
      scale = std::fmax(scale, std::fabs(numeric));
    };
    for (int which = 0; which < 3; ++which) {
      if ((which == 1 && !c.prev) || (which == 2 && !c.next)) continue;
      for (int k = 0; k < kN; ++k) {
        Vec x = kX, g = kG, xp = kXp, xf = kXf, x2 = kX, g2 = kG, xp2 = kXp, xf2 = kXf;
        Vec& a = which == 0 ? x : (which == 1 ? xp : xf);
        Vec& b = which == 0 ? x2 : (which == 1 ? xp2 : xf2);
        a[k] += h, b[k] -= h;
        if (which == 0)
          for (int r = 0; r < kN; ++r) g[r] += h * f.h(r, k), g2[r] -= h * f.h(r, k);
        const Eq p = f.eval(x, g, xp, xf, c.prev, c.next, c.projected, false);
        const Eq q = f.eval(x2, g2, xp2, xf2, c.prev, c.next, c.projected, false);
        const Vec& J = which == 0 ? e.Jx : (which == 1 ? e.Jp : e.Jf);
        for (int r = 0; r < kN; ++r) check(J[r * kN + k], (p.F[r] - q.F[r]) / (2 * h));
        if (c.prev && which != 2) check(which == 0 ? e.dspx[k] : e.dspp[k], (p.sp - q.sp) / (2 * h));
        if (c.next && which != 1) check(which == 0 ? e.dsfx[k] : e.dsff[k], (p.sf - q.sf) / (2 * h));
      }
    }
    EXPECT_LT(worst, 1e-7 * scale) << c.prev << c.next << c.projected;
  }
}

TEST(PathEqR, FreePointKeepsGradientAndHessian) {
  Fixture f;
  const Eq e = f.eval(kX, kG, kXp, kXf, 1, 1, 0, true);
  for (int r = 0; r < kN; ++r) {
    EXPECT_EQ(e.F[r], kG[r]);
    for (int c = 0; c < kN; ++c) {
      EXPECT_EQ(e.Jx[r * kN + c], f.h(r, c));
      EXPECT_EQ(e.Jp[r * kN + c], 0.0);
      EXPECT_EQ(e.Jf[r * kN + c], 0.0);
    }
  }
  EXPECT_GT(e.sp, 0.0);
  EXPECT_GT(e.sf, 0.0);
}

TEST(PathEqR, NoNeighbourKeepsWholeGradient) {
  // No tangent at all: nothing to project out, and nothing non-finite.
  Fixture f;
  const Eq e = f.eval(kX, kG, kXp, kXf, 0, 0, 1, true);
  for (int r = 0; r < kN; ++r) EXPECT_EQ(e.F[r], kG[r]);
  EXPECT_EQ(e.sp, 0.0);
  EXPECT_EQ(e.sf, 0.0);
}

TEST(Inertx, JacobianOfRigidMotionTerm) {
  Fixture f;
  const Vec u = {0.3, -0.1, 0.2, 0.05, 0.4, -0.3, -0.2, 0.1, 0.25, 0.15, -0.05, 0.1};
  Vec J(kN * kN, 0.0);
  inertx(J.data(), kX.data(), f.m.data(), u.data(), kN);
  auto Iu = [&](const Vec& x) {
    Vec A(kN * (kN + 1) / 2, 0.0), y(kN, 0.0);
    inert(A.data(), x.data(), f.m.data(), kN);
    for (int i = 0; i < kN; ++i)
      for (int j = 0; j < kN; ++j) y[i] += A[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i] * u[j];
    return y;
  };
  const double h = 1e-5;
  for (int k = 0; k < kN; ++k) {
    Vec a = kX, b = kX;
    a[k] += h, b[k] -= h;
    const Vec ya = Iu(a), yb = Iu(b);
    for (int r = 0; r < kN; ++r) EXPECT_NEAR(J[k * kN + r], (ya[r] - yb[r]) / (2 * h), 1e-6 * 256) << r << " " << k;
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The printed check: every "max(...)" difference small, every length line's
// difference small, for a middle point.
TEST(PathTestR, PrintedDifferencesSmall) {
  Fixture f;
  testing::internal::CaptureStdout();
  PathTestR(kX.data(), kG.data(), f.H.data(), kXp.data(), kXf.data(), f.m.data(), f.w.data(), kList.data(), kN, 7, 1,
            1, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("ka=1,kb=1,kp=1\n", 0), 0u);
  int maxima = 0, lengths = 0;
  for (std::size_t at = out.find("max("); at != std::string::npos; at = out.find("max(", at + 1)) {
    EXPECT_LT(std::stod(out.substr(out.find('=', at) + 1)), 1e-4) << out.substr(at, 20);
    ++maxima;
  }
  for (const char* tag : {" sax(", " sxa(", " sbx(", " sxb("})
    for (std::size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at + 1)) {
      EXPECT_LT(std::fabs(std::stod(out.substr(out.find('(', at + 5) + 1))), 1e-5) << out.substr(at, 48);
      ++lengths;
    }
  EXPECT_EQ(maxima, 3);
  EXPECT_EQ(lengths, 4 * kN);
}

}  // namespace
}  // namespace qv
