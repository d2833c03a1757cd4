// Ideal-gas thermochemistry against the SI forms of the textbook formulas
// (D. A. McQuarrie, Statistical Mechanics (1976), chapters 8 and 9): the
// Sackur-Tetrode translational entropy, the rigid rotor q_r = 8 pi^2 I kT /
// (sigma h^2) (linear) and sqrt(pi I1 I2 I3) (8 pi^2 kT / h^2)^(3/2) / sigma
// (non-linear), harmonic oscillators, evaluated with the CODATA 2018
// constants. The program's constants (units.hpp) are older by up to 7e-6
// relative, which sets the tolerances; the vibrational entropy of a stiff
// mode (nu/kT = x near 10) magnifies that by about x.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/drivers/units.hpp"
#include "geometry/drivers/vibrational_analysis.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;
// CODATA 2018.
constexpr double kH = 6.62607015e-34;
constexpr double kB = 1.380649e-23;
constexpr double kMe = 9.1093837015e-31;
constexpr double kA0 = 5.29177210903e-11;
constexpr double kEh = 4.3597447222071e-18;
constexpr double kNA = 6.02214076e23;
constexpr double kCal = 4.184;
constexpr double kP = 101325.0;

struct Si {
  double lnq[3], S[3], U[3], H[3];  // kcal units as the program prints (S in kcal/(mol K))
};

Si reference(double T, double mass, const double* I, int rotor, double sigma, const std::vector<double>& nu) {
  const double R = kB * kNA / kCal / 1000.0;
  const double kcal = kEh * kNA / kCal / 1000.0;  // hartree in kcal/mol
  Si r{};
  const double M = mass * kMe;
  r.lnq[0] = std::log(std::pow(2 * kPi * M * kB * T / (kH * kH), 1.5) * kB * T / kP);
  r.S[0] = R * (r.lnq[0] + 2.5);
  r.U[0] = 1.5 * R * T;
  r.H[0] = 2.5 * R * T;
  const double si = kMe * kA0 * kA0;
  if (rotor == kRotorLinear) {
    r.lnq[1] = std::log(8 * kPi * kPi * I[2] * si * kB * T / (sigma * kH * kH));
    r.S[1] = R * (r.lnq[1] + 1.0);
    r.U[1] = R * T;
  } else if (rotor == kRotorNonLinear) {
    r.lnq[1] = std::log(std::sqrt(kPi * I[0] * I[1] * I[2] * si * si * si) *
                        std::pow(8 * kPi * kPi * kB * T / (kH * kH), 1.5) / sigma);
    r.S[1] = R * (r.lnq[1] + 1.5);
    r.U[1] = 1.5 * R * T;
  }
  r.H[1] = r.U[1];
  double zpve = 0.0;
  for (double v : nu) {
    if (v <= 0.0) continue;
    zpve += 0.5 * v;
    const double x = v * kEh / (kB * T);
    if (x < 1e-7) continue;
    r.lnq[2] -= std::log(1 - std::exp(-x));
    r.S[2] += R * (x / (std::exp(x) - 1) - std::log(1 - std::exp(-x)));
    r.U[2] += R * T * x / (std::exp(x) - 1);
  }
  r.U[2] += zpve * kcal;
  r.H[2] = r.U[2];
  return r;
}

struct Case {
  const char* name;
  double T, mass, I[3];
  int rotor;
  double sigma;
  std::vector<double> nu;
};

TEST(Thermo, AgainstSiFormulas) {
  const double amu = kElectronMassesPerAmu;
  const std::vector<Case> cases = {
      {"bent triatomic", 298.15, 18.010565 * amu, {2.1847 * amu, 4.0707 * amu, 6.2554 * amu}, kRotorNonLinear, 2.0,
       {0.0075994, 0.0181286, 0.0183891}},
      {"linear, hot", 1500.0, 27.994915 * amu, {0.0, 27.43 * amu, 27.43 * amu}, kRotorLinear, 1.0, {0.0053892}},
      {"atom", 50.0, 39.962383 * amu, {0, 0, 0}, kRotorAtom, 1.0, {}},
      {"imaginary and soft modes left out", 298.15, 50.0 * amu, {10 * amu, 20 * amu, 25 * amu}, kRotorNonLinear, 3.0,
       {-0.002, 1e-14, 0.001, 0.004}},
  };
  for (const Case& c : cases) {
    ThermoRows r;
    double zpve = 0.0;
    for (double v : c.nu)
      if (v > 0.0) zpve += 0.5 * v;
    thermo(&r, c.T, c.mass, c.I, c.rotor, c.sigma, c.nu.data(), static_cast<int>(c.nu.size()), zpve);
    const Si s = reference(c.T, c.mass, c.I, c.rotor, c.sigma, c.nu);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(r.lnq[k], s.lnq[k], 1e-4) << c.name << " row " << k;
      EXPECT_NEAR(r.S[k], s.S[k], (k == 2 ? 1e-4 : 1e-5) * std::fabs(s.S[k]) + 1e-12) << c.name << " row " << k;
      EXPECT_NEAR(r.U[k], s.U[k], 1e-5 * std::fabs(s.U[k]) + 1e-12) << c.name << " row " << k;
      EXPECT_NEAR(r.H[k], s.H[k], 1e-5 * std::fabs(s.H[k]) + 1e-12) << c.name << " row " << k;
    }
    // Totals: sums, H from the translational enthalpy, G = H - T S per row.
    EXPECT_DOUBLE_EQ(r.lnq[3], r.lnq[0] + r.lnq[1] + r.lnq[2]);
    EXPECT_DOUBLE_EQ(r.S[3], r.S[0] + r.S[1] + r.S[2]);
    EXPECT_DOUBLE_EQ(r.H[3], r.H[0] + r.U[1] + r.U[2]);
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(r.G[k], r.H[k] - c.T * r.S[k]);
  }
}

}  // namespace
}  // namespace qv
