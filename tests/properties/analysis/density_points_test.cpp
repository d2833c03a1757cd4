// Density at points: the gradient and Hessian of the electron and the probe
// density, and phi = |grad rho|^2/2, against central differences for a
// random density over water in cc-pVDZ; the level-surface search and the
// curvatures on the spherical density of one atom (radius where rho = f,
// curvatures -1/r), and a search cut short.
#include "properties/analysis/density_points.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "property_fixture.hpp"

namespace qv {
namespace {

std::vector<TestAtom> water() {
  return {{8, 0.0, -0.143225816552, 0.0, "cc-pVDZ"},
          {1, 1.638036840407, 1.136548822547, 0.0, "cc-pVDZ"},
          {1, -1.638036840407, 1.136548822547, 0.0, "cc-pVDZ"}};
}

std::vector<double> random_density(int n) {
  std::mt19937 rng(12);
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  std::vector<double> D(n * (n + 1) / 2);
  for (double& x : D) x = u(rng);
  return D;
}

TEST_F(PropertyRecords, DerivativesAgainstDifferences) {
  BasisBlock* b = load(water());
  const auto D = random_density(b->nbf);
  const double P[3] = {0.4, 0.3, -0.25};
  const double h = 1e-4;
  const int pairs[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}};  // xx, xy, yy, xz, yz, zz
  for (const double a : {0.0, 0.8}) {
    double v, g[3], H[6];
    densfunc(&v, g, H, P, b, D.data(), a);
    for (int k = 0; k < 3; ++k) {
      double p[3] = {P[0], P[1], P[2]}, m[3] = {P[0], P[1], P[2]}, vp, vm, gp[3], gm[3];
      p[k] += h;
      m[k] -= h;
      densfunc(&vp, gp, nullptr, p, b, D.data(), a);
      densfunc(&vm, gm, nullptr, m, b, D.data(), a);
      EXPECT_NEAR(g[k], (vp - vm) / (2 * h), 1e-7 * (1 + std::fabs(g[k]))) << a << " " << k;
      for (int s = 0; s < 6; ++s) {
        if (pairs[s][1] != k) continue;
        EXPECT_NEAR(H[s], (gp[pairs[s][0]] - gm[pairs[s][0]]) / (2 * h), 1e-6 * (1 + std::fabs(H[s]))) << a << " " << s;
      }
    }
  }
  // phi and its gradient and Hessian.
  double rho, g[3], H[6], t[10], phi, pg[3], pH[6];
  dens1func(&rho, g, H, t, &phi, pg, pH, P, b, D.data());
  EXPECT_NEAR(phi, 0.5 * (g[0] * g[0] + g[1] * g[1] + g[2] * g[2]), 1e-14 * (1 + phi));
  for (int k = 0; k < 3; ++k) {
    double p[3] = {P[0], P[1], P[2]}, m[3] = {P[0], P[1], P[2]};
    p[k] += h;
    m[k] -= h;
    double r1, g1[3], H1[6], t1[10], f1, pg1[3], pH1[6], r2, g2[3], H2[6], t2[10], f2, pg2[3], pH2[6];
    dens1func(&r1, g1, H1, t1, &f1, pg1, pH1, p, b, D.data());
    dens1func(&r2, g2, H2, t2, &f2, pg2, pH2, m, b, D.data());
    EXPECT_NEAR(pg[k], (f1 - f2) / (2 * h), 1e-6 * (1 + std::fabs(pg[k]))) << k;
    for (int s = 0; s < 6; ++s) {
      if (pairs[s][1] != k) continue;
      EXPECT_NEAR(pH[s], (pg1[pairs[s][0]] - pg2[pairs[s][0]]) / (2 * h), 1e-5 * (1 + std::fabs(pH[s]))) << s;
    }
  }
}

// Neon's closed-shell density is spherical: the search from far outside
// along any direction ends at the radius where rho = f, and both
// curvatures there are -1/r.
TEST_F(PropertyRecords, SurfaceOfASphericalDensity) {
  BasisBlock* b = load({{10, 0.0, 0.0, 0.0, "STO-3G"}});
  // Unit weights on the five functions: the three p functions equally
  // filled, so the density is spherical.
  const int n = b->nbf;
  std::vector<double> D(n * (n + 1) / 2, 0.0);
  for (int p = 0; p < n; ++p) D[p * (p + 1) / 2 + p] = 1.0;
  const double f = 1e-3;
  const double dirs[3][3] = {{0.0, 0.0, 1.0}, {0.6, 0.8, 0.0}, {-0.48, 0.6, 0.64}};
  double radius = -1.0;
  for (const auto& u : dirs) {
    double P[3] = {9.0 * u[0], 9.0 * u[1], 9.0 * u[2]}, g[3];
    testing::internal::CaptureStdout();
    EXPECT_EQ(densval(P, u, g, b, D.data(), 2, f, 0.0, 1e-10, 512, 1), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" *"), std::string::npos) << out;
    double rho, gg[3];
    densfunc(&rho, gg, nullptr, P, b, D.data(), 0.0);
    EXPECT_NEAR(rho, f, 1e-12);
    const double r = std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]);
    if (radius < 0.0) radius = r;
    EXPECT_NEAR(r, radius, 1e-8);
    double frame[9], k[2];
    denscurv(frame, k, P, b, D.data(), 0.0);
    EXPECT_NEAR(k[0], -1.0 / r, 1e-6);
    EXPECT_NEAR(k[1], -1.0 / r, 1e-6);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(frame[6 + c], P[c] / r, 1e-10);  // outward normal
  }
  // The gradient mode reaches the same sphere; one iteration does not.
  double P[3] = {0.0, 7.0, 0.0};
  EXPECT_EQ(densval(P, nullptr, nullptr, b, D.data(), 0, f, 0.0, 1e-10, 512, 0), 1);
  EXPECT_NEAR(P[1], radius, 1e-8);
  double Q[3] = {0.0, 7.0, 0.0};
  EXPECT_EQ(densval(Q, nullptr, nullptr, b, D.data(), 0, f, 0.0, 1e-10, 1, 0), 0);
  EXPECT_NEAR(Q[1], 6.9, 1e-12);  // one fixed step of 0.1 bohr inward
  EXPECT_EQ(densval(Q, nullptr, nullptr, b, D.data(), 0, f, 0.0, 1e-10, 0, 0), 0);
}

}  // namespace
}  // namespace qv
