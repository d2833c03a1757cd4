// Electrostatic potential and fitted charges against closed forms: the
// nuclear terms and their derivatives, the potential of a hydrogen atom's
// Gaussian density (erf(sqrt(p) r)/r per primitive pair), Gauss's law on a
// sphere about a point charge, the fit of potentials that known charges make,
// and the fits the points cannot determine.
#include "properties/analysis/electrostatic_potential.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "dft/grids/lebedev.hpp"
#include "properties/analysis/isodensity.hpp"
#include "property_fixture.hpp"

namespace qv {
namespace {

constexpr double kPiTest = 3.14159265358979323846;

// Value, first and second derivatives of -Z/r against central differences.
TEST(Esp, NuclearTermsAndDerivatives) {
  const double xyz[6] = {0.1, -0.2, 0.3, -1.0, 0.5, 0.0};
  const double Z[2] = {8.0, 1.0};
  const double P[3] = {0.7, 1.1, -0.4};
  double b[10] = {};
  espnuc(b, P, xyz, Z, 2, 1, 2);
  const auto value = [&](const double* q) {
    double v = 0.0;
    espnuc(&v, q, xyz, Z, 0, 1, 2);
    return v;
  };
  const auto grad = [&](const double* q, int k) {
    double g[4] = {};
    espnuc(g, q, xyz, Z, 1, 1, 2);
    return g[1 + k];
  };
  const double h = 1e-4;
  EXPECT_NEAR(b[0], -8.0 / std::sqrt(0.36 + 1.69 + 0.49) - 1.0 / std::sqrt(2.89 + 0.36 + 0.16), 1e-14);
  for (int k = 0; k < 3; ++k) {
    double p[3] = {P[0], P[1], P[2]}, m[3] = {P[0], P[1], P[2]};
    p[k] += h;
    m[k] -= h;
    EXPECT_NEAR(b[1 + k], (value(p) - value(m)) / (2 * h), 1e-7) << k;
  }
  // Second derivatives in the order xx, yy, zz, xy, xz, yz.
  const int pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
  for (int s = 0; s < 6; ++s) {
    double p[3] = {P[0], P[1], P[2]}, m[3] = {P[0], P[1], P[2]};
    p[pairs[s][1]] += h;
    m[pairs[s][1]] -= h;
    EXPECT_NEAR(b[4 + s], (grad(p, pairs[s][0]) - grad(m, pairs[s][0])) / (2 * h), 1e-6) << s;
  }
  // A point on a nucleus takes no term from it.
  double on[4] = {};
  espnuc(on, xyz, xyz, Z, 1, 1, 1);
  EXPECT_EQ(on[0], 0.0);
  EXPECT_EQ(on[1], 0.0);
}

// One electron in the s function of a hydrogen atom: V = 1/r - Phi(r), with
// Phi(r) = K sum_pq c_p c_q (pi/p)^(3/2) erf(sqrt(p) r)/r, p = a_p + a_q and
// K normalising the density to one electron; its gradient in closed form too.
TEST_F(PropertyRecords, PotentialOfHydrogenDensity) {
  BasisBlock* b = load({{1, 0.0, 0.0, 0.0, "STO-3G"}});
  const AtomicBasisBlock* at = b->atoms[0];
  ASSERT_EQ(b->nbf, 1);
  const double one = 1.0;
  disk_write("D", 0, &one, 8);
  const double pts[9] = {0.0, 0.0, 0.5, 1.0, 1.0, 0.0, -2.0, 1.5, 3.0};
  disk_write("pts", 0, pts, sizeof pts);
  testing::internal::CaptureStdout();
  esp_v("Molecule", "Basis", "D", "pts", "out", 3, 1e-15, 1, 0);
  testing::internal::GetCapturedStdout();
  const auto out = record("out", 12);
  const auto phi = [&](double r) {
    double norm = 0.0, s = 0.0;
    for (int p = 0; p < at->np; ++p)
      for (int q = 0; q < at->np; ++q) {
        const double e = at->exps[p] + at->exps[q];
        const double w = at->c1[p * at->ns] * at->c1[q * at->ns] * std::pow(kPiTest / e, 1.5);
        norm += w;
        s += w * std::erf(std::sqrt(e) * r) / r;
      }
    return s / norm;
  };
  // dPhi/dr per pair: (2 sqrt(p/pi) exp(-p r^2) - erf(sqrt(p) r)/r) / r.
  const auto dphi = [&](double r) {
    double norm = 0.0, s = 0.0;
    for (int p = 0; p < at->np; ++p)
      for (int q = 0; q < at->np; ++q) {
        const double e = at->exps[p] + at->exps[q];
        const double w = at->c1[p * at->ns] * at->c1[q * at->ns] * std::pow(kPiTest / e, 1.5);
        norm += w;
        s += w * (2.0 * std::sqrt(e / kPiTest) * std::exp(-e * r * r) - std::erf(std::sqrt(e) * r) / r) / r;
      }
    return s / norm;
  };
  for (int i = 0; i < 3; ++i) {
    const double* p = pts + 3 * i;
    const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    EXPECT_NEAR(out[i], 1.0 / r - phi(r), 1e-12) << i;
    const double dV = -1.0 / (r * r) - dphi(r);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[3 + 3 * i + k], dV * p[k] / r, 1e-11) << i << " " << k;
  }
}

// A charge q at the origin seen on a Lebedev sphere of radius 2: the flux of
// -grad V through it is 4 pi q, whatever the rule.
TEST(Esp, GaussLawOnASphere) {
  for (const int n : {6, 110, 590}) {
    std::vector<double> u(3 * n), w(n), g(3 * n), area(n);
    ASSERT_EQ(sphere(u.data(), w.data(), n), n);
    const double q = 0.75, r = 2.0;
    for (int i = 0; i < n; ++i) {
      area[i] = 4 * kPiTest * r * r * w[i];
      for (int k = 0; k < 3; ++k) g[3 * i + k] = -q * u[3 * i + k] / (r * r);
    }
    EXPECT_NEAR(esptest(g.data(), u.data(), area.data(), n), q, 1e-13) << n;
  }
  EXPECT_EQ(esptest(nullptr, nullptr, nullptr, 0), 0.0);
}

// A surface R = c0 + (a + b F20(u)) u holds harmonics of degree 3 at most, so
// the fit to degree 3 on a 110-point rule (exact to degree 17) leaves no
// residual and its constant term is the centre; to degree 1 it cannot be
// exact. With fewer points than harmonics nothing is divided by zero.
TEST_F(PropertyRecords, SurfaceFitBySphericalHarmonics) {
  const int n = 110;
  std::vector<double> u(3 * n), w(n), R(3 * n);
  ASSERT_EQ(sphere(u.data(), w.data(), n), n);
  const double c0[3] = {0.3, -0.7, 1.1};
  for (int i = 0; i < n; ++i) {
    const double* x = &u[3 * i];
    const double r = 2.5 + 0.4 * (1.5 * x[2] * x[2] - 0.5);
    for (int k = 0; k < 3; ++k) R[3 * i + k] = c0[k] + r * x[k];
  }
  auto block = [](const std::string& out, const std::string& label, const std::string& next) {
    const size_t a = out.find(label) + label.size(), b = out.find(next, a);
    std::vector<double> v;
    std::istringstream in(out.substr(a, b - a));
    for (double x; in >> x;) v.push_back(x);
    return v;
  };
  for (int L : {3, 1}) {
    testing::internal::CaptureStdout();
    testssurf(R.data(), u.data(), w.data(), n, L);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<double> c = block(out, "c:\n", "r:\n"), d = block(out, "d:\n", "\n\n");
    const int K = (L + 1) * (L + 1);
    ASSERT_EQ(c.size(), 3u * K);
    ASSERT_EQ(d.size(), 3u * n);
    double worst = 0.0;
    for (double v : d) worst = std::fmax(worst, std::fabs(v));
    if (L == 3) {
      EXPECT_LT(worst, 1e-7);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[3 * 0 + k], c0[k], 1e-7) << "constant term " << k;
    } else {
      EXPECT_GT(worst, 1e-2);
    }
  }
  testing::internal::CaptureStdout();
  testssurf(R.data(), u.data(), w.data(), 6, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("nan"), std::string::npos);
  EXPECT_EQ(out.find("inf"), std::string::npos);
}

// Potentials made by three charges are fitted back exactly, with zero
// residuals, whatever the weights; the sum printed is that of the charges.
TEST_F(PropertyRecords, EspFitRecoversKnownCharges) {
  const double centres[9] = {0.0, 0.0, 0.0, 1.8, 0.0, 0.0, -0.6, 1.7, 0.0};
  const double q[3] = {-0.8, 0.45, 0.35};
  const int n = 110;
  std::vector<double> u(3 * n), w(n), P(3 * n), V(n), res(n);
  sphere(u.data(), w.data(), n);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) P[3 * i + k] = 0.4 + 4.0 * u[3 * i + k];
    V[i] = 0.0;
    for (int j = 0; j < 3; ++j) {
      const double* c = centres + 3 * j;
      V[i] += q[j] / std::sqrt((P[3 * i] - c[0]) * (P[3 * i] - c[0]) + (P[3 * i + 1] - c[1]) * (P[3 * i + 1] - c[1]) +
                               (P[3 * i + 2] - c[2]) * (P[3 * i + 2] - c[2]));
    }
    w[i] *= 1.0 + 0.5 * u[3 * i];  // any positive weights
  }
  double fitted[3];
  testing::internal::CaptureStdout();
  EXPECT_EQ(espfit(res.data(), V.data(), P.data(), w.data(), centres, fitted, n, 3), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(fitted[j], q[j], 1e-9) << j;
  for (int i = 0; i < n; ++i) EXPECT_NEAR(res[i], 0.0, 1e-12) << i;
  EXPECT_NE(out.find("sum= 0.0000000\n"), std::string::npos) << out;
}

// Fewer points than centres, two centres in one place, or no points: one
// line, no fit, zero (finite) charges.
TEST_F(PropertyRecords, EspUndeterminedFitsAreSkipped) {
  const double P[6] = {3.0, 0.0, 0.0, 0.0, 3.0, 0.0};
  const double V[2] = {0.1, 0.2}, w[2] = {1.0, 1.0};
  const double three[9] = {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
  const double twice[6] = {0.0, 0.0, 0.5, 0.0, 0.0, 0.5};
  struct Case {
    const double* centres;
    int n, m;
  };
  for (const Case& c : {Case{three, 2, 3}, Case{twice, 2, 2}, Case{three, 0, 3}}) {
    double q[3] = {9.0, 9.0, 9.0}, res[2] = {9.0, 9.0};
    testing::internal::CaptureStdout();
    EXPECT_EQ(espfit(res, V, P, w, c.centres, q, c.n, c.m), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ESP fit skipped:"), std::string::npos) << out;
    EXPECT_EQ(out.find("q:"), std::string::npos) << out;
    for (int j = 0; j < c.m; ++j) EXPECT_EQ(q[j], 0.0);
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(res[i], 0.0);
  }
}

TEST_F(PropertyRecords, EspBlockWithoutPoints) {
  testing::internal::CaptureStdout();
  print_esp("none", "none", nullptr, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nesp>$esp\nesp> N=0\nesp> r=\nesp> w=\nesp> v=\nesp>$end\n");
}

}  // namespace
}  // namespace qv
