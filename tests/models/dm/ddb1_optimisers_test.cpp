// The DDb1 line models against exact polynomial fits of the functional along
// the line and central differences, the quartic step against a scan of its
// model, and the update-map optimisers converging to a fixed point of the
// maps from the start values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "dm_fixture.hpp"
#include "models/dm/density_optimisation/dm_ff4ddb1.hpp"
#include "models/dm/density_optimisation/dm_ffddb1.hpp"
#include "models/dm/density_optimisation/dm_ffddb1_opt.hpp"
#include "models/dm/density_optimisation/dm_ffddb1_opt1.hpp"
#include "models/dm/density_optimisation/dm_tcddb1.hpp"
#include "models/dm/density_optimisation/dm_tddb1.hpp"
#include "models/dm/electronic/dm_num.hpp"

namespace qv {
namespace {

constexpr double kThird = 1.0471975511965976;

// Atoms (4, 1, 4, 1, 4) near a bonded arrangement: every pair kind.
struct Mol {
  // B counts the block variables: 32 = 3 * 10 + 2 * 1, a packed symmetric 4x4 block for a
  // four-orbital atom and one number for a one-orbital atom. n1 must equal the number of ones in
  // o.
  static constexpr int n = 5, n1 = 3, B = 32;
  int32_t o[n] = {1, 0, 1, 0, 1};
  double R[3 * n] = {0.1, -0.2, 0.3, 2.4, 0.5, -0.6, -0.7, 2.1, 0.9, 0.4, -2.3, -0.8, 2.6, 0.3, 2.2};
  double q[n] = {4.1, 0.9, 3.8, 1.1, 4.0};
  int nt = dm_nt(n, n1, 0);
  std::vector<double> x, bd, wb, wa;
  Mol() {
    // x holds the n1 angles first, then the pair amplitudes up to nt, then the B block variables.
    // The tests index by this layout: x + n1 is the first amplitude and x + nt the first block
    // variable.
    for (int k = 0; k < nt; ++k) x.push_back(k < n1 ? kThird : 0.3 + 0.2 * std::sin(1.3 * k + 0.2));
    for (int k = 0; k < B; ++k) x.push_back(0.0);
    for (int k = 0; k < 13; ++k) bd.push_back(0.6 + 0.2 * std::sin(2.7 * k));
    for (int k = 0; k < 16; ++k) wb.push_back(2.0 + 0.5 * std::cos(0.8 * k));
    // The first n weights belong to the atoms and the last n1 to the angles; the quartic test
    // clears only the latter.
    for (int k = 0; k < n + n1; ++k) wa.push_back(0.3 + 0.05 * k);
  }
};

// f(0) .. f'''' from f at -1, -1/2, 0, 1/2, 1 (exact to degree 4).
void derivatives(double* out, const double* f) {
  // h has to equal the spacing at which the caller samples f, 0.5 here.
  const double h = 0.5;
  out[0] = f[2];
  out[1] = (8 * (f[3] - f[1]) - (f[4] - f[0])) / (12 * h);
  out[2] = (-f[4] + 16 * f[3] - 30 * f[2] + 16 * f[1] - f[0]) / (12 * h * h);
  out[3] = (f[4] - 2 * f[3] + 2 * f[1] - f[0]) / (2 * h * h * h);
  // For f = t^4 the samples are 1, 1/16, 0, 1/16, 1, so this gives (1 - 0.25 + 0 - 0.25 + 1) /
  // 0.0625 = 24 = 4!. The entries are therefore plain derivatives, not Taylor coefficients.
  out[4] = (f[4] - 4 * f[3] + 6 * f[2] - 4 * f[1] + f[0]) / (h * h * h * h);
}

TEST(DmDDb1Optimisers, QuarticModelIsTheFunctionalAlongTheLine) {
  test::dm_arena();
  Mol m;
  // The constructor leaves the block variables at zero; nonzero values make their coupling to the
  // blocks take part in the comparison.
  for (int k = 0; k < Mol::B; ++k) m.x[m.nt + k] = 0.3 + 0.2 * std::sin(0.7 * k);
  // No angle weights and no block-variable energy: F is the quartic's sum.
  std::vector<double> wa = m.wa;
  for (int k = m.n; k < m.n + Mol::n1; ++k) wa[k] = 0;
  // The direction has the full length of x but stays zero on the angles and block variables, so
  // only the amplitudes move along the line.
  std::vector<double> hdir(m.x.size(), 0.0);
  for (int k = Mol::n1; k < m.nt; ++k) hdir[k] = std::cos(0.9 * k + 0.4);
  double f[5], ref[5], c5[5];
  for (int s = 0; s < 5; ++s) {
    std::vector<double> xt = m.x, g(xt.size());
    // The steps are t = -1, -0.5, 0, 0.5, 1, in the order that derivatives() expects.
    for (int k = 0; k < m.nt; ++k) xt[k] += (-1.0 + 0.5 * s) * hdir[k];
    dm_ffDDb1(&f[s], g.data(), xt.data(), m.bd.data(), m.q, m.R, 0, 0, wa.data(), m.wb.data(), m.o, m.n, 3);
  }
  derivatives(ref, f);
  // Amplitudes and their direction are passed from offset n1, while the angles and the block
  // variables go in as separate pointers into the same x.
  dm_ff4DDb1(c5, m.x.data() + Mol::n1, hdir.data() + Mol::n1, m.x.data(), m.x.data() + m.nt, m.bd.data(), m.R,
             wa.data(), m.wb.data(), m.o, m.n, 3);
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(c5[k], ref[k], 1e-10 * (1 + std::fabs(ref[k]))) << k;
  // A fourth derivative near zero would let a model without its quartic term pass the loop above.
  EXPECT_GT(std::fabs(ref[4]), 0.1);
  // The check routine's differences of the coefficients.
  testing::internal::CaptureStdout();
  dm_ff4DDb1_test(m.x.data(), hdir.data(), m.bd.data(), m.R, wa.data(), m.wb.data(), m.o, m.n, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  int count = 0;
  // Each number that follows " (" in the printed text is parsed as a difference. The count checked
  // afterwards keeps the loop from passing on output that holds none.
  for (size_t at = out.find(" ("); at != std::string::npos; at = out.find(" (", at + 1), ++count)
    EXPECT_LT(std::fabs(std::strtod(out.c_str() + at + 2, nullptr)), 1e-6) << out;
  EXPECT_EQ(count, 4);
  // No direction, no slope.
  std::vector<double> zero(m.x.size(), 0.0);
  dm_ff4DDb1(c5, m.x.data() + Mol::n1, zero.data(), m.x.data(), m.x.data() + m.nt, m.bd.data(), m.R, wa.data(),
             m.wb.data(), m.o, m.n, 3);
  // c5[0] is left out because it is the value at t = 0, which need not vanish.
  for (int k = 1; k < 5; ++k) EXPECT_EQ(c5[k], 0.0) << k;
}

TEST(DmDDb1Optimisers, GaussNewtonModel) {
  test::dm_arena();
  Mol m;
  for (int k = 0; k < Mol::B; ++k) m.x[m.nt + k] = 0.3 + 0.2 * std::sin(0.7 * k);
  const double par[3] = {2.0, 1.5, 3.0};
  std::vector<double> hdir(m.x.size(), 0.0);
  for (int k = Mol::n1; k < m.nt; ++k) hdir[k] = std::cos(0.9 * k + 0.4);
  // Evaluates the model with the amplitudes shifted by t along hdir. The angles, block variables
  // and direction stay fixed, so differences of c3[0] in t give the slope c3[1].
  auto c3_at = [&](double t, double* c3) {
    std::vector<double> xp(m.x.begin() + Mol::n1, m.x.begin() + m.nt);
    for (size_t k = 0; k < xp.size(); ++k) xp[k] += t * hdir[Mol::n1 + k];
    dm_ffo2DDb1(c3, xp.data(), hdir.data() + Mol::n1, m.x.data(), m.x.data() + m.nt, m.bd.data(), m.R, m.wa.data(),
                m.wb.data(), par, m.o, m.n);
  };
  double c3[3], cp[3], cm[3];
  const double h = 1e-5;
  c3_at(0, c3);
  c3_at(h, cp);
  c3_at(-h, cm);
  EXPECT_GT(c3[0], 1e-3);
  EXPECT_NEAR(c3[1], (cp[0] - cm[0]) / (2 * h), 1e-7 * (1 + std::fabs(c3[1])));
  // Only the sign of the curvature is checked. A Gauss-Newton curvature leaves out the second
  // derivatives of the residuals, so it need not match a second difference of c3[0].
  EXPECT_GT(c3[2], 0);
  std::vector<double> zero(m.x.size(), 0.0);
  dm_ffo2DDb1(c3, m.x.data() + Mol::n1, zero.data(), m.x.data(), m.x.data() + m.nt, m.bd.data(), m.R, m.wa.data(),
              m.wb.data(), par, m.o, m.n);
  EXPECT_EQ(c3[1], 0.0);
  EXPECT_EQ(c3[2], 0.0);
}

TEST(DmDDb1Optimisers, QuarticStep) {
  // Three stationary points: the lowest minimum, not the nearest point.
  const double a[4] = {0.3, -2, 0, 1};
  double t[3], dm[3];
  int count, chosen;
  // a[k] multiplies t^(k+1), so the model is 0.3 t - 2 t^2 + t^4. Its stationary points lie near
  // -1.036, 0.075 and 0.960, with values of about -1.305 at the first and -0.706 at the last. The
  // step must be the first, although the maximum at 0.075 is closest to zero.
  const double s = dm_q4step(a, t, dm, &count, &chosen);
  EXPECT_EQ(count, 3);
  double best = 0, low = 1e300;
  for (double z = -3; z <= 3; z += 1e-4) {
    const double v = z * (a[0] + z * (a[1] + z * (a[2] + z * a[3])));
    if (v < low) low = v, best = z;
  }
  // The scan finds the minimum only to its grid spacing of 1e-4. The value is flat there, so the
  // next check can be tighter.
  EXPECT_NEAR(s, best, 2e-4);
  EXPECT_NEAR(dm[chosen], low, 1e-7);
  // Without a quartic term: the cubic's minimum inside |t| <= 1, the
  // quadratic's, or the better end of the interval.
  struct Case {
    // First case: -0.5 + 0.8 t + 0.9 t^2 = 0 gives t = 0.423. The third is concave, and its value
    // at 1 is -1.5 against -0.5 at -1. The fourth has its minimum at -2.5 and the fifth near 1.43,
    // both outside the interval, so the better ends -1 and 1 are taken.
    double a[4], step;
  } cases[] = {{{-0.5, 0.4, 0.3, 0}, (-0.4 + std::sqrt(0.16 + 0.45)) / 0.9},
               {{-0.5, 1.0, 0, 0}, 0.25},
               {{-0.5, -1.0, 0, 0}, 1.0},
               {{0.5, 0.1, 0, 0}, -1.0},
               {{-3.0, 0.4, 0.3, 0}, 1.0}};
  for (const Case& c : cases) EXPECT_NEAR(dm_q4step(c.a, t, dm, &count, &chosen), c.step, 1e-15) << c.a[0];
}

TEST(DmDDb1Optimisers, UpdateMapOptimisersReachAFixedPoint) {
  test::dm_arena();
  struct Run {
    int flags;
    double W, tol;
  } runs[] = {{0, 0, 0x1p-36}, {11, 0, 0x1p-36}, {3, 2, 0x1p-32}};
  for (const Run& r : runs) {
    Mol m;
    dm_t0DDb1(m.x.data(), m.bd.data(), m.R, m.o, m.n, 0);
    testing::internal::CaptureStdout();
    const int rc = dm_ffDDb1_opt(m.x.data(), m.bd.data(), m.q, m.R, m.wa.data(), m.wb.data(), r.W, r.tol, m.o, m.n,
                                 r.flags, 512, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    // The second pass below starts from this x, so the run stops here if the first did not
    // converge. Long logs are cut to their last 2000 characters.
    ASSERT_EQ(rc, 0) << r.flags << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
    EXPECT_NE(out.find("it=  0: f="), std::string::npos);
    // A further pass proposes no change beyond the tolerance.
    testing::internal::CaptureStdout();
    // With a limit of one iteration, a return of 0 means that the x left by the first call already
    // meets the tolerance.
    EXPECT_EQ(dm_ffDDb1_opt(m.x.data(), m.bd.data(), m.q, m.R, m.wa.data(), m.wb.data(), r.W, r.tol, m.o, m.n,
                            r.flags, 1, 1),
              0)
        << r.flags;
    const std::string again = testing::internal::GetCapturedStdout();
    EXPECT_EQ(again.find("it=  1"), std::string::npos) << again;
  }
  // The Gauss-Newton optimiser after the quartic one, with smooth transforms.
  Mol m;
  const double par[3] = {2.0, 1.5, 3.0};
  dm_t0DDb1(m.x.data(), m.bd.data(), m.R, m.o, m.n, 0);
  testing::internal::CaptureStdout();
  // This coarse run leaves its result in m.x, which is the start of the Gauss-Newton run below.
  const int rc0 = dm_ffDDb1_opt(m.x.data(), m.bd.data(), m.q, m.R, m.wa.data(), m.wb.data(), 0, 0x1p-12, m.o, m.n, 11,
                                128, 0);
  const int rc = dm_ffoDDb1_opt(m.x.data(), m.bd.data(), m.q, m.R, m.wa.data(), m.wb.data(), 0x1p-36, par, m.o, m.n,
                                128, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc0, 0);
  EXPECT_EQ(rc, 0) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
  // maxit <= 0: no iteration, not converged.
  EXPECT_EQ(dm_ffDDb1_opt(m.x.data(), m.bd.data(), m.q, m.R, m.wa.data(), m.wb.data(), 0, 0x1p-36, m.o, m.n, 11, 0, 0),
            -1);
}

// The gradient's largest element of F at x (flags 11, a = 0, weight b).
double gmax(const Mol& m, const std::vector<double>& x, double b, double* f) {
  // g needs the length of the whole x, since the maximum covers angles, amplitudes and block
  // variables.
  std::vector<double> g(x.size());
  dm_ffDDb1(f, g.data(), x.data(), m.bd.data(), m.q, m.R, 0, b, m.wa.data(), m.wb.data(), m.o, m.n, 11);
  double s = 0;
  for (double v : g) s = std::fmax(s, std::fabs(v));
  return s;
}

// The chain of the energy variants: a coarse update-map pass, conjugate
// directions, Newton; from the start values and from a perturbed start.
std::vector<double> minimise(Mol& m, double perturb, std::string* log) {
  // Works on m.x in place and returns a copy; with perturb = 0 the start values are used
  // unchanged.
  dm_t0DDb1(m.x.data(), m.bd.data(), m.R, m.o, m.n, 0);
  for (size_t k = 0; k < m.x.size(); ++k) m.x[k] += perturb * std::sin(3.1 * double(k) + 0.5);
  testing::internal::CaptureStdout();
  // The stages tighten from 2^-12 through 2^-16 to 2^-24, each starting from the x of the one
  // before. Newton comes last because it converges reliably only near a solution.
  const int r0 = dm_ffDDb1_opt(m.x.data(), m.bd.data(), m.q, m.R, m.wa.data(), m.wb.data(), 1, 0x1p-12, m.o, m.n, 11,
                               128, 0);
  const int r1 = dm_ffDDb1_opt1(m.x.data(), m.bd.data(), m.q, m.R, m.wa.data(), m.wb.data(), 0, 1, 0x1p-16, 0x1p-6,
                                m.o, m.n, 0, 11, 512, 1);
  const int r2 = dm_ffDDb1_opt2(m.x.data(), m.bd.data(), m.q, m.R, m.wa.data(), m.wb.data(), 0, 1, 0x1p-24, 0x1p-6,
                                m.o, m.n, 0, 11, 256, 1);
  *log = testing::internal::GetCapturedStdout();
  // The return codes are checked after the capture ends, so that failure messages reach the
  // console instead of the log.
  EXPECT_EQ(r0, 0);
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(r2, 0);
  return m.x;
}

TEST(DmDDb1Optimisers, DescentAndNewtonReachTheSameMinimum) {
  test::dm_arena();
  Mol m0, m1;
  std::string log0, log1;
  const std::vector<double> x0 = minimise(m0, 0, &log0), x1 = minimise(m1, 0.02, &log1);
  double f0, f1;
  EXPECT_LT(gmax(m0, x0, 1, &f0), 1e-7) << log0.substr(log0.size() > 3000 ? log0.size() - 3000 : 0);
  EXPECT_LT(gmax(m1, x1, 1, &f1), 1e-7);
  // Near a minimum the error of the value is of second order in the gradient, so gradients below
  // 1e-7 allow this tight comparison. The points themselves are not compared: pi vectors w and -w,
  // for instance, give the same blocks.
  EXPECT_NEAR(f0, f1, 1e-10);
}

TEST(DmDDb1Optimisers, ResponseSolversAgree) {
  test::dm_arena();
  Mol m;
  std::string log;
  const std::vector<double> x = minimise(m, 0, &log);
  const int L = static_cast<int>(x.size());
  std::vector<double> Rhs(L), X1(L), X2(L), HX(L);
  for (int k = 0; k < L; ++k) Rhs[k] = std::cos(1.7 * k + 0.3);
  testing::internal::CaptureStdout();
  const int rc = dm_ffDDb1_inv1(X1.data(), Rhs.data(), x.data(), m.bd.data(), m.q, m.R, 1, 0x1p-36, m.wa.data(),
                                m.wb.data(), m.o, m.n, 11, 1024, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(rc, 0) << out;
  // Success is reported differently by the two solvers: this one returns the number of unknowns L,
  // inv1 returns 0.
  EXPECT_EQ(dm_ffDDb1_inv2(X2.data(), Rhs.data(), x.data(), m.bd.data(), m.q, m.R, 0, 1, m.wa.data(), m.wb.data(),
                           m.o, m.n, 1, 0, 11),
            L);
  // Applies the Hessian at x to X1. The solvers use the convention H X = -Rhs, so the product must
  // give back the right-hand side with its sign changed.
  dm_fgDDb1(HX.data(), x.data(), X1.data(), m.bd.data(), m.q, m.R, 0, 1, m.wa.data(), m.wb.data(), m.o, m.n, 11);
  double xmax = 0;
  for (int k = 0; k < L; ++k) {
    EXPECT_NEAR(X1[k], X2[k], 1e-10 * (1 + std::fabs(X2[k]))) << k;
    EXPECT_NEAR(HX[k], -Rhs[k], 1e-9) << k;
    xmax = std::fmax(xmax, std::fabs(X1[k]));
  }
  EXPECT_GT(xmax, 1e-2);
  // No right-hand side: converged at once with X = 0.
  std::vector<double> Z(L, 0.0);
  // X1 still holds the previous solution, so the zeros checked below must have been written by
  // this call.
  EXPECT_EQ(dm_ffDDb1_inv1(X1.data(), Z.data(), x.data(), m.bd.data(), m.q, m.R, 1, 0x1p-36, m.wa.data(),
                           m.wb.data(), m.o, m.n, 11, 1024, 0),
            0);
  for (double v : X1) EXPECT_EQ(v, 0.0);
  // The check routine: gradient and Hessian against differences.
  testing::internal::CaptureStdout();
  dm_ffDDb1_test(x.data(), m.bd.data(), m.q, m.R, m.wa.data(), m.wb.data(), 0, 1, m.o, m.n, 0, 11);
  const std::string t = testing::internal::GetCapturedStdout();
  const size_t at = t.find("d: max=");
  ASSERT_NE(at, std::string::npos);
  // The offset 7 skips the length of "d: max=", so that parsing starts at the number.
  EXPECT_LT(std::strtod(t.c_str() + at + 7, nullptr), 1e-6);
  int count = 0;
  for (size_t p = t.find(" ("); p != std::string::npos; p = t.find(" (", p + 1), ++count)
    EXPECT_LT(std::fabs(std::strtod(t.c_str() + p + 2, nullptr)), 1e-6);
  // One difference is printed for each variable, so a shorter or empty listing fails.
  EXPECT_EQ(count, L);
}

TEST(DmDDb1Optimisers, ProjectedBlocksOfOneOrbitalAtoms) {
  test::dm_arena();
  const int32_t o3[3] = {0, 0, 0};
  const double R3[9] = {0, 0, 0, 1.4, 0, 0, 0.3, 1.2, 0}, x3[3] = {0.5, 0.6, 0.7}, q3[3] = {0.9, 1.2, 1.0};
  double B[3], f;
  dm_tcDDb1(B, x3, q3, R3, nullptr, o3, 0, 3);
  // Each one-orbital atom has a single block element, and its projected value equals the target
  // q3, whatever x3 holds.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(B[k], q3[k], 1e-15) << k;
  dm_fdDDb1(&f, B, x3, o3, 3);
  // The value is the sum of block elements times x3: 0.45 + 0.72 + 0.7 = 1.87.
  EXPECT_NEAR(f, 0.9 * 0.5 + 1.2 * 0.6 + 0.7, 1e-15);
}

}  // namespace
}  // namespace qv
