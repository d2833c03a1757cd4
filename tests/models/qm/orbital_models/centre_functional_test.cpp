// The orbital-centre functional against central differences: the gradient
// by every coefficient and centre coordinate, and the Hessian product along
// a mixed direction of coefficients and centres; the value unchanged by the
// scale of an orbital; an orbital outside every window named before any
// division by its zero norm.
#include "models/qm/orbital_models/centre_functional.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "bench_fixture.hpp"

namespace qv::centre_functional_test {
namespace {

// Atoms of 1, 2 and 2 functions; windows of radius 3 and width 2 bohr.
constexpr int32_t kOffsets[4] = {0, 1, 3, 5};
constexpr int kAtoms = 3, kN = 5, kOrb = 3;
constexpr double kR[9] = {0.0, 0.0, 0.0, 1.6, 0.4, 0.0, -0.5, 1.7, 0.9};
constexpr double kA = 3.0, kB = 2.0;
constexpr double kW[6] = {1.0, 0.7, 0.6, 0.5, 0.4, 0.3};  // w_e, wf, ws, wc, wr, wq

struct Point {
  std::vector<double> F, C, r;
};

// Coefficient mu of orbital i sits at kN * i + mu, so k = 0, 6 and 12 pick function 0 of orbital
// 0, 1 of orbital 1 and 2 of orbital 2. The added 1.0 gives each orbital its own leading function
// and keeps the three distinct. The orbitals are left unnormalised.
Point point() {
  Point p;
  p.F = bench_test::model_fock(kN, 0.6);
  p.C.resize(kN * kOrb);
  for (int k = 0; k < kN * kOrb; ++k) p.C[k] = std::sin(0.7 + 1.3 * k) + (k % (kN + 1) == 0 ? 1.0 : 0.0);
  p.r = {0.3, 0.1, 0.0, 1.2, 0.5, 0.2, -0.2, 1.1, 0.6};
  return p;
}

// C and r are separate arguments so that displaced points can be evaluated; p supplies only F. The
// coefficient gradient lands in a scratch array and is dropped, and a null pointer stands in for
// the centre gradient.
double value(const Point& p, const std::vector<double>& C, const std::vector<double>& r) {
  double E = 0.0;
  std::vector<double> G(kN * kOrb);
  qm_t_fCn(&E, G.data(), nullptr, p.F.data(), C.data(), r.data(), kA, kB, kW[0], kW[1], kW[2], kW[3], kW[4], kW[5], kR,
           kOffsets, kAtoms, kOrb);
  return E;
}

// Sizes and clears both outputs first, so callers may pass empty vectors.
void gradient(const Point& p, const std::vector<double>& C, const std::vector<double>& r, std::vector<double>& G,
              std::vector<double>& gr) {
  double E = 0.0;
  G.assign(kN * kOrb, 0.0);
  gr.assign(3 * kOrb, 0.0);
  qm_t_fCn(&E, G.data(), gr.data(), p.F.data(), C.data(), r.data(), kA, kB, kW[0], kW[1], kW[2], kW[3], kW[4], kW[5],
           kR, kOffsets, kAtoms, kOrb);
}

TEST(QmCentreFunctional, GradientAgreesWithDifferences) {
  bench_test::arena();
  const Point p = point();
  std::vector<double> G, gr;
  gradient(p, p.C, p.r, G, gr);
  // The error of a central difference falls as h squared, about 1e-10 here, and rounding adds
  // about 1e-16 / h = 1e-11, so both stay below the 1e-8 tolerance for values of order one.
  const double h = 1e-5;
  for (int k = 0; k < kN * kOrb; ++k) {
    std::vector<double> Cp = p.C, Cm = p.C;
    Cp[k] += h;
    Cm[k] -= h;
    EXPECT_NEAR(G[k], (value(p, Cp, p.r) - value(p, Cm, p.r)) / (2 * h), 1e-8) << k;
  }
  for (int k = 0; k < 3 * kOrb; ++k) {
    std::vector<double> rp = p.r, rm = p.r;
    rp[k] += h;
    rm[k] -= h;
    EXPECT_NEAR(gr[k], (value(p, p.C, rp) - value(p, p.C, rm)) / (2 * h), 1e-8) << k;
  }
}

TEST(QmCentreFunctional, HessianProductAgreesWithDifferences) {
  bench_test::arena();
  const Point p = point();
  std::vector<double> D(kN * kOrb), dr(3 * kOrb), HC(kN * kOrb), Hr(3 * kOrb);
  for (int k = 0; k < kN * kOrb; ++k) D[k] = std::cos(0.3 + 2.1 * k);
  for (int k = 0; k < 3 * kOrb; ++k) dr[k] = 0.5 * std::sin(1.1 + 0.9 * k);
  // The second pass hands over a null centre direction. Hr is still compared then, which tests the
  // mixed block alone: the change of the centre gradient caused by the coefficients.
  for (bool centres : {true, false}) {
    qm_t_fxCn(HC.data(), Hr.data(), p.F.data(), p.C.data(), D.data(), p.r.data(), kA, kB, kW[0], kW[1], kW[2], kW[3],
              kW[4], kW[5], centres ? dr.data() : nullptr, kR, kOffsets, kAtoms, kOrb);
    const double h = 1e-5;
    std::vector<double> Cp = p.C, Cm = p.C, rp = p.r, rm = p.r, Gp, gp, Gm, gm;
    for (int k = 0; k < kN * kOrb; ++k) {
      Cp[k] += h * D[k];
      Cm[k] -= h * D[k];
    }
    // Without a centre direction rp and rm stay at p.r, so a null dr has to act as a zero
    // displacement.
    if (centres)
      for (int k = 0; k < 3 * kOrb; ++k) {
        rp[k] += h * dr[k];
        rm[k] -= h * dr[k];
      }
    gradient(p, Cp, rp, Gp, gp);
    gradient(p, Cm, rm, Gm, gm);
    for (int k = 0; k < kN * kOrb; ++k) EXPECT_NEAR(HC[k], (Gp[k] - Gm[k]) / (2 * h), 1e-7) << centres << " " << k;
    for (int k = 0; k < 3 * kOrb; ++k) EXPECT_NEAR(Hr[k], (gp[k] - gm[k]) / (2 * h), 1e-7) << centres << " " << k;
  }
}

TEST(QmCentreFunctional, ValueIndependentOfTheScaleOfAnOrbital) {
  bench_test::arena();
  const Point p = point();
  std::vector<double> C = p.C;
  // Scales the second orbital only. The factor is negative, so the sign is covered as well as the
  // norm, whose square grows 12.25 times.
  for (int mu = 0; mu < kN; ++mu) C[kN + mu] *= -3.5;
  EXPECT_NEAR(value(p, C, p.r), value(p, p.C, p.r), 1e-13);
}

TEST(QmCentreFunctionalDeathTest, OrbitalOutsideEveryWindowIsNamed) {
  bench_test::arena();
  Point p = point();
  // Element 3 is the x coordinate of the centre with index 1, which the message counts from 1. Its
  // nearest atom is then more than 38 bohr away, against a window radius of 3.
  p.r[3] = 40.0;  // orbital 2 far from every atom
  // The statement runs in a child process, so neither the exit nor the redirection reaches the
  // other tests. The matcher reads only standard error, hence the dup2 that sends standard output
  // there.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        value(p, p.C, p.r);
      },
      testing::ExitedWithCode(1), "orbital 2 has no weight inside its window");
}

}  // namespace
}  // namespace qv::centre_functional_test
