// Container walls. References: the wall function and the harmonic box
// written out here in closed form; gradients, Hessians and volume derivatives
// against central differences of those closed forms; the pressure root of one
// atom on the harmonic wall (beta R^2 + R = r) and, for several atoms, the
// pressure at the returned volume; the best centre by the zero net force.
#include "geometry/dynamics/container_walls.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace {

using Vec = std::vector<double>;
using qv_test::kNaN;
using qv_test::kPi;

// The wall function by cases, independent of fvol.
double wall(double h, double b) {
  if (h <= 0.0) return 0.0;
  if (b > 0.0 && h < b) return b * h * h / (2.0 * (b - h));
  return 0.5 * h * h;
}

double wall_energy(const Vec& x, const double* c, double R, double b, double k) {
  double E = 0.0;
  for (size_t a = 0; a < x.size() / 3; ++a) {
    const double dx = x[3 * a] - c[0], dy = x[3 * a + 1] - c[1], dz = x[3 * a + 2] - c[2];
    E += k * wall(std::sqrt(dx * dx + dy * dy + dz * dz) - R, b);
  }
  return E;
}

double radius(double V) { return std::cbrt(3.0 * V / (4.0 * kPi)); }

// Largest |number in parentheses| of the check lines a _test routine prints.
double largest_difference(const std::string& text) {
  double worst = 0.0;
  for (size_t p = text.find('('); p != std::string::npos; p = text.find('(', p + 1))
    worst = std::max(worst, std::fabs(std::stod(text.substr(p + 1))));
  return worst;
}

Vec cluster(int n, double spread, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-spread, spread);
  Vec x(3 * n);
  for (double& v : x) v = u(gen);
  return x;
}

TEST(ContainerWalls, OneAtomWallByCases) {
  // Dyadic centre and an axis direction: the depths h come out exact, so the
  // case h = b falls on the harmonic side as it must.
  const double c[3] = {0.5, -0.25, 0.125};
  struct Case {
    double r, R, b, f, fp, fpp;
  } cases[] = {
      {2.5, 2.0, 0.0, 0.125, 0.5, 1.0},          // harmonic: h^2/2, h, 1
      {2.5, 2.0, 1.0, 0.25, 1.5, 8.0},           // soft: b h^2/(2(b-h)), b h (b-h/2)/(b-h)^2, (b/(b-h))^3
      {3.0, 2.0, 1.0, 0.5, 1.0, 1.0},            // h = b: the harmonic form
      {3.5, 2.0, 1.0, 1.125, 1.5, 1.0},          // deeper than b: harmonic
      {2.25, 2.0, -1.0, 0.03125, 0.25, 1.0},     // b < 0: harmonic
  };
  for (const Case& t : cases) {
    const double dir[3] = {0.0, 0.0, 1.0};
    const double x[3] = {c[0] + t.r * dir[0], c[1] + t.r * dir[1], c[2] + t.r * dir[2]};
    double v[3], g[3], H[6];
    ASSERT_EQ(qv::fvol(v, g, H, x, c, t.R, t.b), 0);
    EXPECT_NEAR(v[0], t.f, 1e-14) << t.r << " " << t.b;
    EXPECT_NEAR(v[1], -t.fp, 1e-14);
    EXPECT_NEAR(v[2], t.fpp, 1e-13);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(g[i], t.fp * dir[i], 1e-14);
  }
  // On or inside the sphere: -1 and nothing written.
  const double inside[3] = {c[0] + 2.0, c[1], c[2]};
  double v[3] = {7, 7, 7}, g[3] = {7, 7, 7};
  EXPECT_EQ(qv::fvol(v, g, nullptr, inside, c, 2.0, 1.0), -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i] + g[i], 14.0);
}

TEST(ContainerWalls, AtomGradientAndHessianMatchDifferences) {
  const double c[3] = {0.0, 0.5, -0.5};
  const double h = 1e-5;
  for (double b : {0.0, 0.8}) {
    const double x[3] = {1.9, 1.2, -0.9};  // depth ~0.33 beyond R = 2
    double v[3], g[3], H[6];
    ASSERT_EQ(qv::fvol(v, g, H, x, c, 2.0, b), 0);
    for (int i = 0; i < 3; ++i) {
      double xp[3] = {x[0], x[1], x[2]}, xm[3] = {x[0], x[1], x[2]};
      xp[i] += h;
      xm[i] -= h;
      double vp[3], gp[3], vm[3], gm[3];
      qv::fvol(vp, gp, nullptr, xp, c, 2.0, b);
      qv::fvol(vm, gm, nullptr, xm, c, 2.0, b);
      EXPECT_NEAR(g[i], (vp[0] - vm[0]) / (2 * h), 1e-8) << "b=" << b;
      for (int j = 0; j < 3; ++j) {
        const int ij = i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i;
        EXPECT_NEAR(H[ij], (gp[j] - gm[j]) / (2 * h), 1e-8) << "b=" << b << " " << i << j;
      }
    }
    // The uncalled check prints the same comparison.
    testing::internal::CaptureStdout();
    qv::fvol_test(x, c, 2.0, b);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("gx="), std::string::npos);
    EXPECT_NE(text.find("gzy="), std::string::npos);
    EXPECT_LT(largest_difference(text), 1e-7) << text;
  }
}

TEST(ContainerWalls, SumsGradientAndCentreDerivatives) {
  const Vec x = cluster(9, 3.0, 7);
  const double c[3] = {0.2, -0.1, 0.3};
  const double R = 2.2, b = 0.6, k = 0.7;
  double out[3];
  Vec grad(x.size(), 99.0);
  qv::fxvoln(out, grad.data(), x.data(), c, 9, R, b, k);
  EXPECT_NEAR(out[0], wall_energy(x, c, R, b, k), 1e-13);
  const double h = 1e-5;
  for (size_t i = 0; i < x.size(); ++i) {
    Vec xp = x, xm = x;
    xp[i] += h;
    xm[i] -= h;
    EXPECT_NEAR(grad[i], (wall_energy(xp, c, R, b, k) - wall_energy(xm, c, R, b, k)) / (2 * h), 1e-7) << i;
  }
  // Derivatives by the centre: the gradient by differences of the energy, the
  // Hessian by differences of that gradient.
  double E, gc[3], Hc[6];
  const int outside = qv::fvoln(&E, gc, Hc, x.data(), c, 9, R, b, k);
  int expect_outside = 0;
  for (int a = 0; a < 9; ++a) expect_outside += grad[3 * a] != 0.0 || grad[3 * a + 1] != 0.0;
  EXPECT_EQ(outside, expect_outside);
  EXPECT_GT(outside, 2);
  EXPECT_NEAR(E, out[0], 1e-14);
  for (int i = 0; i < 3; ++i) {
    double cp[3] = {c[0], c[1], c[2]}, cm[3] = {c[0], c[1], c[2]};
    cp[i] += h;
    cm[i] -= h;
    EXPECT_NEAR(gc[i], (wall_energy(x, cp, R, b, k) - wall_energy(x, cm, R, b, k)) / (2 * h), 1e-7);
    double Ep, gp[3], Hp[6], Em, gm[3], Hm[6];
    qv::fvoln(&Ep, gp, Hp, x.data(), cp, 9, R, b, k);
    qv::fvoln(&Em, gm, Hm, x.data(), cm, 9, R, b, k);
    for (int j = 0; j < 3; ++j) {
      const int ij = i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i;
      EXPECT_NEAR(Hc[ij], (gp[j] - gm[j]) / (2 * h), 1e-6);
    }
  }
}

TEST(ContainerWalls, VolumeFormPressureAndCurvature) {
  const Vec x = cluster(8, 2.5, 11);
  const double c[3] = {0.0, 0.0, 0.0};
  const double V = 30.0, k = 1.3;
  for (double b : {0.0, 0.5}) {
    double out[3];
    qv::Evol(out, nullptr, x.data(), c, 8, V, b, k);
    auto energy = [&](double v) { return wall_energy(x, c, radius(v), b, k); };
    const double dV = 1e-4, dV2 = 2e-3;  // the second difference loses more to rounding
    const double P = -(energy(V + dV) - energy(V - dV)) / (2 * dV);
    const double E2 = (energy(V + dV2) - 2 * energy(V) + energy(V - dV2)) / (dV2 * dV2);
    EXPECT_NEAR(out[0], energy(V), 1e-13);
    EXPECT_NEAR(out[1], P, 1e-8 * std::fabs(P) + 1e-10) << "b=" << b;
    EXPECT_NEAR(out[2], E2, 1e-5 * std::fabs(E2) + 1e-8) << "b=" << b;
    testing::internal::CaptureStdout();
    qv::Evol_test(x.data(), c, 8, V, b, k);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("E1="), std::string::npos);
    EXPECT_LT(largest_difference(text), 1e-7) << text;
  }
  // Harmonic wall: P = k sum h / (4 pi R^2).
  double out[3];
  qv::Evol(out, nullptr, x.data(), c, 8, V, 0.0, k);
  const double R = radius(V);
  double sum_h = 0.0;
  for (int a = 0; a < 8; ++a) sum_h += std::max(0.0, std::sqrt(x[3 * a] * x[3 * a] + x[3 * a + 1] * x[3 * a + 1] +
                                                               x[3 * a + 2] * x[3 * a + 2]) - R);
  EXPECT_NEAR(out[1], k * sum_h / (4 * kPi * R * R), 1e-14);
}

TEST(ContainerWalls, AllAtomsInsideGiveZeros) {
  const Vec x = cluster(5, 1.0, 3);
  const double c[3] = {0.0, 0.0, 0.0};
  double out[3];
  Vec grad(x.size(), 5.0);
  qv::Evol(out, grad.data(), x.data(), c, 5, 4.0 / 3.0 * kPi * 27.0, 0.5, 2.0);
  for (double v : out) EXPECT_EQ(v, 0.0);
  for (double v : grad) EXPECT_EQ(v, 0.0);
}

TEST(ContainerWalls, PressureTargetFindsItsRadius) {
  const double c[3] = {0.0, 0.0, 0.0};
  // One atom on the harmonic wall: P0 = k (r - R) / (4 pi R^2).
  {
    const Vec x = {1.2, -2.0, 2.4};
    const double r = std::sqrt(1.44 + 4.0 + 5.76), k = 0.5, P0 = 1e-3;
    double out[2];
    qv::Epres(out, nullptr, x.data(), c, 1, P0, 0.0, k);
    const double beta = 4 * kPi * P0 / k;
    const double R = (std::sqrt(1 + 4 * beta * r) - 1) / (2 * beta);
    EXPECT_NEAR(radius(out[1]), R, 1e-9);
    EXPECT_NEAR(out[0], 0.5 * k * (r - R) * (r - R), 1e-12);
  }
  // A cluster on the soft wall: the pressure at the returned volume is P0.
  const Vec x = cluster(12, 3.0, 5);
  for (double b : {0.0, 0.7}) {
    for (double P0 : {1e-4, 3e-3}) {
      double out[2], ev[3];
      Vec grad(x.size());
      qv::Epres(out, grad.data(), x.data(), c, 12, P0, b, 1.1);
      qv::Evol(ev, nullptr, x.data(), c, 12, out[1], b, 1.1);
      EXPECT_NEAR(ev[1], P0, 1e-9 * P0) << "b=" << b;
      EXPECT_NEAR(out[0], ev[0], 1e-10);
      double rmax = 0.0;
      for (int a = 0; a < 12; ++a)
        rmax = std::max(rmax, std::sqrt(x[3 * a] * x[3 * a] + x[3 * a + 1] * x[3 * a + 1] + x[3 * a + 2] * x[3 * a + 2]));
      EXPECT_LT(radius(out[1]), rmax);
    }
  }
}

TEST(ContainerWallsDeathTest, PressureThatNeverSettlesStops) {
  // An undefined coordinate leaves every step undefined.
  const Vec x = {1.0, kNaN, 2.0};
  const double c[3] = {0.0, 0.0, 0.0};
  double out[2];
  QV_EXPECT_STOP(qv::Epres(out, nullptr, x.data(), c, 1, 1e-3, 0.0, 1.0), "itp=33");
}

TEST(ContainerWalls, BestCentreHasNoNetForce) {
  Vec x = cluster(10, 2.0, 17);
  for (int i = 0; i < 3; ++i) x[i] += 4.0;  // one atom far out pulls the centre
  const double par[3] = {2.5, 0.4, 0.9};
  double out[3];
  Vec grad(x.size());
  testing::internal::CaptureStdout();
  qv::Evol1(out, grad.data(), x.data(), par, 10);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("01: f="), std::string::npos);
  // The wall energy at the centroid is higher than at the optimum, whose
  // atom forces sum to zero (they are minus the gradient by the centre).
  double centroid[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < 10; ++a)
    for (int i = 0; i < 3; ++i) centroid[i] += x[3 * a + i] / 10;
  EXPECT_GT(wall_energy(x, centroid, par[0], par[1], par[2]), out[0]);
  EXPECT_GT(out[0], 0.0);
  for (int i = 0; i < 3; ++i) {
    double net = 0.0;
    for (int a = 0; a < 10; ++a) net += grad[3 * a + i];
    EXPECT_NEAR(net, 0.0, 1e-9);
  }
  // No wall: everything cleared.
  const double off[3] = {2.5, 0.4, 0.0};
  qv::Evol1(out, grad.data(), x.data(), off, 10);
  for (double v : out) EXPECT_EQ(v, 0.0);
  for (double v : grad) EXPECT_EQ(v, 0.0);
}

TEST(ContainerWalls, HarmonicBox) {
  const Vec x = {0.0, 0.0, 3.0, 0.5, 0.5, 0.5, -4.0, 0.0, 0.0};
  const double box[5] = {0.0, 0.0, 1.0, 1.5, 2.0};
  double E = 1.0, fsum = 7.0;
  Vec grad(9, 0.25);
  qv::Ebox(&E, grad.data(), &fsum, x.data(), box, 3);
  // Atom 0: r = 2, h = 0.5; atom 2: r = sqrt(17), h = sqrt(17) - 1.5.
  const double r2 = std::sqrt(17.0), h2 = r2 - 1.5;
  EXPECT_NEAR(E, 1.0 + 0.5 * 2.0 * (0.25 + h2 * h2), 1e-14);
  EXPECT_NEAR(fsum, -2.0 * (0.5 + h2), 1e-14);
  EXPECT_NEAR(grad[2], 0.25 + 2.0 * 0.5, 1e-14);
  EXPECT_EQ(grad[3], 0.25);
  EXPECT_NEAR(grad[6], 0.25 + 2.0 * (h2 / r2) * -4.0, 1e-14);
  EXPECT_EQ(grad[7], 0.25);
  EXPECT_NEAR(grad[8], 0.25 + 2.0 * (h2 / r2) * -1.0, 1e-14);
  // Off for k <= 0: unchanged, no force.
  const double off[5] = {0.0, 0.0, 1.0, 1.5, 0.0};
  const Vec before = grad;
  const double E0 = E;
  qv::Ebox(&E, grad.data(), &fsum, x.data(), off, 3);
  EXPECT_EQ(E, E0);
  EXPECT_EQ(grad, before);
  EXPECT_EQ(fsum, 0.0);
  // The one-atom form.
  double e1 = 0.0, g1[3] = {0.0, 0.0, 0.0}, f1 = 3.0;
  EXPECT_EQ(qv::vbox(&e1, g1, &f1, x.data(), box, 1.5, 2.0), 1);
  EXPECT_NEAR(e1, 0.25, 1e-15);
  EXPECT_NEAR(f1, -1.0, 1e-15);
  EXPECT_EQ(qv::vbox(&e1, g1, &f1, x.data() + 3, box, 1.5, 2.0), 0);
  EXPECT_EQ(f1, 0.0);
}

}  // namespace
