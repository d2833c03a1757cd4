// The C6 models point by point and pair by pair: point quantities and their
// first and second derivatives (central differences, the weight
// derivative), the pair routines of every kernel against central
// differences of the pair energy and potentials, the closed kernels of two
// points, the self pairs, the large-distance limits, and the printed checks.
#include "dft/c6/c6_models.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dft/c6/c6_frame.hpp"
#include "dft/c6/c6_local_response.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// c6_par of the names: C, b, -, damping length, cap width.
const double kModelPar[5] = {0.0093, 5.9, 0.0, 4.0, 1.3853985113968192};
const double kPd[4] = {0.12, 0.05, -0.08, 0.03};

struct TypeCase {
  int type, variant;
};
const TypeCase kTypes[] = {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {4, 1}, {4, 2}};

std::string name(const TypeCase& c) { return "type " + std::to_string(c.type) + " variant " + std::to_string(c.variant); }

// (1/w) dq/d(point density) against central differences of c6_di, and the
// contracted form against the Jacobian.
TEST(C6PerPoint, FirstDerivativesAreCentralDifferences) {
  const double w = 0.37;
  for (const TypeCase& c : kTypes) {
    const int t = c.type;
    std::vector<double> J(4 * t), v(4);
    c6_vi(J.data(), kPd, nullptr, kModelPar, t, c.variant, w);
    for (int r = 0; r < 4; ++r) {
      const double h = 1e-5 * kPd[0];
      double p[4] = {kPd[0], kPd[1], kPd[2], kPd[3]}, m[4] = {kPd[0], kPd[1], kPd[2], kPd[3]};
      p[r] += h;
      m[r] -= h;
      std::vector<double> qp(t), qm(t);
      c6_di(qp.data(), p, kModelPar, t, c.variant, w);
      c6_di(qm.data(), m, kModelPar, t, c.variant, w);
      for (int k = 0; k < t; ++k) {
        const double num = (qp[k] - qm[k]) / (2 * h) / w;
        EXPECT_NEAR(J[4 * k + r], num, 1e-7 * std::max(1.0, std::fabs(num))) << name(c) << " q" << k << " d" << r;
      }
    }
    const double u[4] = {0.3, -1.1, 0.7, 2.0};
    c6_vi(v.data(), kPd, u, kModelPar, t, c.variant, w);
    for (int r = 0; r < 4; ++r) {
      double s = 0;
      for (int k = 0; k < t; ++k) s += u[k] * J[4 * k + r];
      EXPECT_NEAR(v[r], s, 1e-12 * std::max(1.0, std::fabs(s))) << name(c);
    }
  }
  // Model 3 without a potential: rows (1, 0, 0, 0), (omega0'), (kappa', 0, 0, 0).
  double J[12];
  c6_3_vi(J, kPd, nullptr, kModelPar, 0.5);
  EXPECT_EQ(J[0], 1.0);
  EXPECT_EQ(J[1] + J[2] + J[3], 0.0);
  EXPECT_EQ(J[9], 0.0);
  EXPECT_EQ(J[11], 0.0);
}

// The second derivatives (per unit weight, contracted with u) against
// central differences of the first, and z = dv/dw at fixed u.
TEST(C6PerPoint, SecondDerivativesAndWeightDerivative) {
  const double w = 0.37, u[4] = {0.3, -1.1, 0.7, 2.0};
  const int pos[4][4] = {{0, 1, 2, 3}, {1, 4, 5, 7}, {2, 5, 6, 8}, {3, 7, 8, 9}};
  for (const TypeCase& c : kTypes) {
    double v[4], h[10], z[4], v1[4];
    c6_vvi(v, h, z, kPd, u, kModelPar, w, c.type, c.variant);
    c6_vi(v1, kPd, u, kModelPar, c.type, c.variant, w);
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(v[r], v1[r], 1e-13 * std::fabs(v1[r]) + 1e-300) << name(c);
    for (int r = 0; r < 4; ++r) {
      const double st = 1e-5 * kPd[0];
      double p[4] = {kPd[0], kPd[1], kPd[2], kPd[3]}, m[4] = {kPd[0], kPd[1], kPd[2], kPd[3]}, vp[4], vm[4];
      p[r] += st;
      m[r] -= st;
      c6_vi(vp, p, u, kModelPar, c.type, c.variant, w);
      c6_vi(vm, m, u, kModelPar, c.type, c.variant, w);
      for (int k = 0; k < 4; ++k) {
        const double num = (vp[k] - vm[k]) / (2 * st);
        EXPECT_NEAR(h[pos[r][k]], num, 1e-6 * std::max(1.0, std::fabs(num))) << name(c) << " " << r << k;
      }
    }
    double vp[4], vm[4];
    c6_vi(vp, kPd, u, kModelPar, c.type, c.variant, w * (1 + 1e-6));
    c6_vi(vm, kPd, u, kModelPar, c.type, c.variant, w * (1 - 1e-6));
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(z[k], (vp[k] - vm[k]) / (2e-6 * w), 1e-6 * std::max(1.0, std::fabs(z[k]))) << name(c);
  }
}

TEST(C6PerPoint, BelowTheDensityThresholdEverythingIsZero) {
  const double pd[4] = {1e-20, 1e-21, 0, 0}, u[4] = {1, 1, 1, 1};
  for (const TypeCase& c : kTypes) {
    std::vector<double> q(c.type, 7.0), J(4 * c.type, 7.0);
    double v[4], h[10], z[4];
    c6_di(q.data(), pd, kModelPar, c.type, c.variant, 0.01);
    c6_vi(J.data(), pd, nullptr, kModelPar, c.type, c.variant, 0.01);
    c6_vvi(v, h, z, pd, u, kModelPar, 0.01, c.type, c.variant);
    for (double x : q) EXPECT_EQ(x, 0.0) << name(c);
    for (double x : J) EXPECT_EQ(x, 0.0) << name(c);
    for (double x : h) EXPECT_EQ(x, 0.0) << name(c);
  }
}

// ---- Pair routines -----------------------------------------------------------

const double kXi[3] = {0.1, -0.4, 0.3}, kXj[3] = {1.3, 0.5, -0.9};

// Model 2 pair energy q_i0 q_j0 K from fij at pair factor 1, as a function
// of (q_i0, q_i1, q_j0, q_j1, x_i).
double energy2(int kernel, const double* v, const double* xi, double c, const double* xj = kXj) {
  double u[4] = {0, 0, 0, 0};
  const double qi[2] = {v[0], v[1]}, qj[2] = {v[2], v[3]};
  switch (kernel) {
    case 0:
      c6_2_fij(u, u + 2, qi, qj, xi, xj, 1.0, c);
      break;
    case 1:
      c6_2a_fij(u, u + 2, qi, qj, xi, xj, 1.0, c);
      break;
    case 2:
      c6_2a1_fij(u, u + 2, qi, qj, xi, xj, 1.0, c);
      break;
    case 8:
      c6_2e_fij(u, u + 2, qi, qj, xi, xj, 1.0, c);
      break;
    default:
      c6_2a3_fij(u, u + 2, qi, qj, xi, xj, 1.0, c);
      break;
  }
  return u[0] * v[0];
}

// Kernel closed forms of the pair energy at pair factor 1, from their definitions.
double kernel2(int kernel, double R2, double a, double b, double c) {
  switch (kernel) {
    case 0: {
      const double hi = 1 + a * R2, hj = 1 + b * R2;
      return -1.5 / (hi * hj * (hi + hj));
    }
    case 1: {
      const double hi = R2 + a, hj = R2 + b;
      return -1.5 / (hi * hj * (hi + hj));
    }
    case 2:
      return -0.75 / std::pow(R2 + 0.5 * (a + b), 3);
    case 8: {
      const double S = std::cbrt(4.5 * M_PI) / (a + b), y = S * R2;
      return -0.75 * S * S * S * (1 - std::exp(-y) * (1 + y + y * y / 2)) / (y * y * y);
    }
    default: {
      const double t = 1 / (R2 + c), m = 0.5 * (a + b), P = a * b;
      return -0.75 * (std::pow(t, 3) + 3 * (c - m) * std::pow(t, 4) +
                      (2.8 * c * std::sqrt(P) + 3.2 * std::pow(c, 3.5) * std::pow(P, -0.75) + 2 * m * c - 8 * c * c) *
                          std::pow(t, 5));
    }
  }
}

// The printed checks: every "g= value ( difference )", the "d=" rows
// against the "h=" rows above them, every "fkl=numerical (difference)" and
// every "u" block, each relative to the values it checks.
std::vector<double> numbers(const std::string& s) {
  std::istringstream in(s);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

void check_printed(const std::string& out, const std::string& what, int gradients) {
  std::smatch m;
  std::string rest = out;
  int count = 0;
  while (std::regex_search(rest, m, std::regex(R"(g= +(\S+) \( +(\S+) \))"))) {
    EXPECT_LT(std::fabs(std::stod(m[2])), 1e-7 * std::max(1.0, std::fabs(std::stod(m[1])))) << what << "\n" << out;
    rest = m.suffix();
    ++count;
  }
  EXPECT_EQ(count, gradients) << out;
  rest = out;
  while (std::regex_search(rest, m, std::regex(R"(h= (.*)\nd= (.*)\n)"))) {
    double big = 0;
    for (double v : numbers(m[1])) big = std::max(big, std::fabs(v));
    for (double v : numbers(m[2])) EXPECT_LT(std::fabs(v), 1e-7 * big) << what << "\n" << out;
    rest = m.suffix();
  }
  rest = out;
  int fl = 0;
  while (std::regex_search(rest, m, std::regex(R"(f..=\s*(\S+) \(\s*(\S+)\))"))) {
    EXPECT_LT(std::fabs(std::stod(m[2])), 1e-7 * std::fabs(std::stod(m[1])) + 1e-6) << what << "\n" << out;
    rest = m.suffix();
    ++fl;
  }
  EXPECT_EQ(fl, 9) << out;
  rest = out;
  while (std::regex_search(rest, m, std::regex(R"(u.=(.*)\n  \((.*)\))"))) {
    double big = 0;
    for (double v : numbers(m[1])) big = std::max(big, std::fabs(v));
    for (double v : numbers(m[2])) EXPECT_LT(std::fabs(v), 1e-7 * big) << what << "\n" << out;
    rest = m.suffix();
  }
}

TEST(C6Pairs, Model2KernelsAgainstTheirClosedFormsAndDifferences) {
  const double q[4] = {0.7, 1.3, 0.4, 2.1};
  double d[3] = {kXi[0] - kXj[0], kXi[1] - kXj[1], kXi[2] - kXj[2]};
  const double R2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2], c = 16.0;
  for (int kernel : {0, 1, 2, 8, 3}) {
    const std::string what = "kernel " + std::to_string(kernel);
    EXPECT_NEAR(energy2(kernel, q, kXi, c), q[0] * q[2] * kernel2(kernel, R2, q[1], q[3], c),
                1e-14 * std::fabs(energy2(kernel, q, kXi, c)))
        << what;
    // fij, fxij against central differences of the pair energy.
    testing::internal::CaptureStdout();
    c6_2_fxij_test(q, q + 2, kXi, kXj, kernel, c);
    c6_2_fij_test(q, q + 2, kXi, kXj, kernel, c);
    c6_2_fxyij_test(q, q + 2, kXi, kXj, kernel, c);
    check_printed(testing::internal::GetCapturedStdout(), what, 7 + 4);
  }
}

TEST(C6Pairs, Model3PairRoutines) {
  const double qi[3] = {0.7, 1.3, 2.2}, qj[3] = {0.4, 0.9, 1.7};
  double u[6] = {}, d[3] = {kXi[0] - kXj[0], kXi[1] - kXj[1], kXi[2] - kXj[2]};
  const double R2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  c6_3_fij(u, u + 3, qi, qj, kXi, kXj, -1.5);
  const double gi = qi[1] * R2 + qi[2], gj = qj[1] * R2 + qj[2];
  EXPECT_NEAR(u[0] * qi[0], -1.5 * qi[0] * qj[0] / (gi * gj * (gi + gj)), 1e-15);
  testing::internal::CaptureStdout();
  c6_3_fxij_test(qi, qj, kXi, kXj);
  c6_3_fij_test(qi, qj, kXi, kXj);
  c6_3_fxyij_test(qi, qj, kXi, kXj);
  check_printed(testing::internal::GetCapturedStdout(), "model 3", 9 + 6);
}

TEST(C6Pairs, Model1And4PairRoutines) {
  // Model 1: f = -1/(r^2 + a^2)^3 with its derivatives.
  double f, g[3], h[6];
  c6_1_fxyij(&f, g, h, kXi, kXj, 16.0);
  const double d[3] = {kXi[0] - kXj[0], kXi[1] - kXj[1], kXi[2] - kXj[2]};
  const double D = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + 16.0;
  EXPECT_NEAR(f, -1 / (D * D * D), 1e-18);
  testing::internal::CaptureStdout();
  c6_1_fxyij_test(kXi, kXj, 1.0);
  std::string out = testing::internal::GetCapturedStdout();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(max1=(\S+) max2=(\S+))")));
  EXPECT_LT(std::stod(m[1]), 1e-7) << out;
  EXPECT_LT(std::stod(m[2]), 1e-7) << out;
  // With a = 1 and r = 1: f = -1/8, g = (6/16) d, h = (6/16) delta - (48/32) d d.
  const double xi[3] = {0, 0, 0}, xj[3] = {0.6, 0.8, 0};
  c6_1_fxyij(&f, g, h, xi, xj, 1.0);
  EXPECT_DOUBLE_EQ(f, -0.125);
  EXPECT_DOUBLE_EQ(g[0], 6.0 / 16 * -0.6);
  EXPECT_DOUBLE_EQ(h[2], 6.0 / 16 - 1.5 * 0.64);
  // Model 4: the kernel block, its gradient and second derivatives by central differences.
  const double qi[4] = {0.7, 0.3, 0.5, 1.1}, qj[4] = {0.4, 0.9, 0.6, 0.8};
  auto e4 = [&](const double* x) {
    double ui[4] = {}, uj[4] = {};
    c6_4_fij(ui, uj, qi, qj, x, kXj, 1.0, 16.0);
    double s = 0;
    for (int k = 0; k < 4; ++k) s += ui[k] * qi[k];
    return s;
  };
  double ui[4] = {}, uj[4] = {}, gr[3], dui[12], duj[12], hh[6];
  c6_4_fxij(ui, uj, gr, qi, qj, kXi, 1.0, 16.0, kXj);
  c6_4_fxyij(dui, duj, hh, qi, qj, kXi, 1.0, 16.0, kXj);
  for (int k = 0; k < 3; ++k) {
    const double hs = 1e-4;
    double p[3] = {kXi[0], kXi[1], kXi[2]}, q[3] = {kXi[0], kXi[1], kXi[2]};
    p[k] += hs;
    q[k] -= hs;
    EXPECT_NEAR(gr[k], (e4(p) - e4(q)) / (2 * hs), 1e-10);
    double up[4] = {}, vp[4] = {}, um[4] = {}, vm[4] = {}, gp[3], gm[3];
    c6_4_fxij(up, vp, gp, qi, qj, p, 1.0, 16.0, kXj);
    c6_4_fxij(um, vm, gm, qi, qj, q, 1.0, 16.0, kXj);
    for (int l = 0; l < 3; ++l)
      EXPECT_NEAR(hh[k >= l ? k * (k + 1) / 2 + l : l * (l + 1) / 2 + k], (gp[l] - gm[l]) / (2 * hs), 1e-10);
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(dui[4 * k + c], (up[c] - um[c]) / (2 * hs), 1e-10);
      EXPECT_NEAR(duj[4 * k + c], (vp[c] - vm[c]) / (2 * hs), 1e-10);
    }
  }
}

// The pair of a point with itself (s = 1/2, both updates landing on it).
TEST(C6Pairs, SelfPairs) {
  memm(nullptr, 1u << 20, 0);  // model 3's sums take their work area from the arena
  const double x[3] = {0.2, 0.1, -0.3};
  const double q2[2] = {0.6, 1.7};
  const double v = q2[1] / 16.0, S = 2.4179879310247046 / (2 * q2[1]);
  const struct {
    int kernel;
    double K;  // at s = 1/2
  } cases[] = {{0, -0.375}, {1, -0.375 / std::pow(q2[1], 3)}, {2, -0.375 / std::pow(q2[1], 3)},
               {8, -0.0625 * S * S * S}, {3, -0.375 * (-4 + 1.8 * v + 3.2 * std::pow(v, -1.5)) / std::pow(16.0, 3)}};
  for (const auto& c : cases) {
    double u[2] = {0, 0}, g[3] = {};
    std::vector<double> grad(3, 0.0);
    const int atom = 0;
    c6_2_Ex_n2(u, grad.data(), q2, x, &atom, c.kernel, 4.0, 0, 0, 1, 1);
    EXPECT_NEAR(u[0], 2 * c.K * q2[0], 1e-14) << c.kernel;
    EXPECT_EQ(grad[0] + grad[1] + grad[2], 0.0);
    (void)g;
    if (c.kernel == 0) {
      EXPECT_EQ(u[1], 0.0);
    } else {
      EXPECT_NE(u[1], 0.0);
    }
  }
  // Model 3: u0 += -0.75 q0 / kappa^3, u2 += 1.125 q0^2 / kappa^4, u1 nothing.
  const double q3[3] = {0.6, 1.1, 2.5};
  double u3[3] = {0, 0, 0};
  c6_3_E_n2(u3, q3, x, 0, 0, 1, 1);
  EXPECT_NEAR(u3[0], -0.75 * 0.6 / std::pow(2.5, 3), 1e-15);
  EXPECT_EQ(u3[1], 0.0);
  EXPECT_NEAR(u3[2], 1.125 * 0.36 / std::pow(2.5, 4), 1e-15);
  // Model 4 at r = 0: K00 = -4b, K01 = -0.5b, K22 = 2.8b, K33 = 3.2b, b = -0.75 s / a^6.
  double K[16];
  c6_4_fuij(K, x, x, 0.5, 16.0);
  const double b = -0.375 / std::pow(16.0, 3);
  EXPECT_NEAR(K[0], -4 * b, 1e-18);
  EXPECT_NEAR(K[1], -0.5 * b, 1e-18);
  EXPECT_NEAR(K[10], 2.8 * b, 1e-18);
  EXPECT_NEAR(K[15], 3.2 * b, 1e-18);
  EXPECT_EQ(K[5], 0.0);
  // a = 0: only K00 = -0.75 s / r^6.
  c6_4_fuij(K, kXi, kXj, 1.0, 0.0);
  const double r2 = std::pow(kXi[0] - kXj[0], 2) + std::pow(kXi[1] - kXj[1], 2) + std::pow(kXi[2] - kXj[2], 2);
  EXPECT_NEAR(K[0], -0.75 / (r2 * r2 * r2), 1e-15);
  EXPECT_EQ(K[1], 0.0);
  // Model 1: two points at one position give f = -1/a^6 and no gradient.
  double f1, g1[3];
  c6_1_fxij(&f1, g1, x, x, 16.0);
  EXPECT_EQ(f1, -1.0 / 4096.0);
  EXPECT_EQ(g1[0], 0.0);
}

// At large distance every model tends to its R^-6 form.
TEST(C6Pairs, LargeDistanceLimits) {
  const double R = 2000.0, xi[3] = {0, 0, 0}, xj[3] = {0, 0, R}, r6 = std::pow(R, 6);
  const double q[4] = {0.7, 1.3, 0.4, 2.1};
  for (int kernel : {0, 1, 2, 8, 3}) {
    const double e = energy2(kernel, q, xi, 16.0, xj) * r6;
    const double ref = kernel == 0 ? -1.5 * q[0] * q[2] / (q[1] * q[3] * (q[1] + q[3])) : -0.75 * q[0] * q[2];
    EXPECT_NEAR(e, ref, 1e-4 * std::fabs(ref)) << kernel;
  }
  const double qi[3] = {0.7, 1.3, 2.2}, qj[3] = {0.4, 0.9, 1.7};
  double u[6] = {};
  c6_3_fij(u, u + 3, qi, qj, xi, xj, -1.5);
  EXPECT_NEAR(u[0] * r6, -1.5 * qj[0] / (qi[1] * qj[1] * (qi[1] + qj[1])), 1e-5);
  double K[16];
  c6_4_fuij(K, xi, xj, 1.0, 16.0);
  EXPECT_NEAR(K[0] * r6, -0.75, 1e-4);
  double f;
  c6_1_fij(&f, xi, xj, 16.0);
  EXPECT_NEAR(f * r6, -1.0, 1e-4);
}

// F(y) = (1 - e^-y (1 + y + y^2/2)) / y^3: its values at 0, the two branches
// at the switch, and the check routines.
TEST(C6Pairs, RadialFunctionOfKernel8) {
  double F[3];
  c6_fe3(F, 2, 0.0);
  EXPECT_DOUBLE_EQ(F[0], 1.0 / 6);
  EXPECT_DOUBLE_EQ(F[1], -1.0 / 8);
  EXPECT_DOUBLE_EQ(F[2], 1.0 / 10);
  double a[3], b[3];
  c6_fe3_1(a, 2, 1.0);
  const int stop = c6_fe3_0(b, 2, 1.0);
  EXPECT_EQ(stop, 20);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-14) << k;
  // The closed form loses digits near 0; the series does not.
  c6_fe3_1(a, 0, 1e-3);
  c6_fe3_0(b, 0, 1e-3);
  EXPECT_GT(std::fabs(a[0] - b[0]), 1e-9);
  const double y = 1e-3;
  EXPECT_NEAR(b[0], std::exp(-y) * (1.0 / 6 + y / 24 + y * y / 120 + y * y * y / 720), 5e-16);
  testing::internal::CaptureStdout();
  c6_fe3_test0(2, 10);
  const std::string out = testing::internal::GetCapturedStdout();
  std::smatch m;
  std::string rest = out;
  int lines = 0;
  while (std::regex_search(rest, m, std::regex(R"(g=\s*\S+ \(\s*(\S+)\) h=\s*\S+ \(\s*(\S+)\))"))) {
    EXPECT_LT(std::fabs(std::stod(m[1])), 1e-8) << out;
    EXPECT_LT(std::fabs(std::stod(m[2])), 1e-8) << out;
    rest = m.suffix();
    ++lines;
  }
  EXPECT_EQ(lines, 5);
  testing::internal::CaptureStdout();
  c6_2e_fij_test(4, 8.0);
  const std::string table = testing::internal::GetCapturedStdout();
  EXPECT_EQ(table.find("  0.00000000  -0.75000000"), 0u) << table;  // kernel 1 at r = 0: -1.5/(2^3)
  EXPECT_NE(table.find("# "), std::string::npos) << table;
}

}  // namespace
}  // namespace qv
