// Ideal-gas, rigid-rotor, harmonic-oscillator thermochemistry at the standard
// pressure (D. A. McQuarrie, Statistical Mechanics (1976), chapters 8 and 9;
// J. W. Ochterski, "Thermochemistry in Gaussian" (2000)), in atomic units
// with theta = kT in hartree (hbar = 1, masses in electron masses):
//   translation  q_t = (kT / p) / bohr^3 * (M theta / 2 pi)^(3/2),
//                S_t = R (ln q_t + 5/2), U_t = 3/2 theta, H_t = 5/2 theta
//   rotation     linear: q_r = 2 theta I_3 / sigma, U_r = theta, S_r = R (ln q_r + 1)
//                non-linear: q_r = sqrt(8 pi theta^3 I_1 I_2 I_3) / sigma,
//                U_r = 3/2 theta, S_r = R (ln q_r + 3/2); an atom: q_r = 1
//   vibration    over the modes with nu / theta >= 1e-7 (imaginary and
//                near-zero ones left out): q_v = prod 1 / (1 - exp(-nu/theta)),
//                E_v = sum nu exp(-nu/theta) / (1 - exp(-nu/theta)),
//                S_v = R (E_v / theta + ln q_v), U_v = H_v = E_v + ZPVE
//   totals       ln Q = sum ln q; S, U summed; H = H_t + U_r + U_v; G = H - T S.
// Tested by tests/geometry/drivers/thermochemistry_test.cpp (against the SI
// forms of the same formulas).
#include <cmath>

#include "geometry/drivers/units.hpp"
#include "geometry/drivers/vibrational_analysis.hpp"

namespace qv {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kEightPi = 25.132741228718345;
constexpr double kSmallMode = 1e-7;  // nu / theta below this: no vibrational term

}  // namespace

void thermo(ThermoRows* rows, double T, double mass, const double* moments, int rotor, double sigma, const double* nu,
            int nvib, double zpve) {
  const double kT = kBoltzmannJoule * T;
  const double theta = kT / kHartreeJoule;
  const double R = kGasConstantKcal;
  const double E = kHartreeKcalMol;
  ThermoRows& r = *rows;

  r.lnq[0] = std::log(kT / kStandardPressure / kCubicBohr * std::pow(mass * theta / kTwoPi, 1.5));
  r.S[0] = R * (r.lnq[0] + 2.5);
  r.U[0] = 1.5 * theta * E;
  r.H[0] = 2.5 * theta * E;

  if (rotor == kRotorLinear) {
    r.lnq[1] = std::log(2.0 * theta * moments[2] / sigma);
    r.S[1] = R * (r.lnq[1] + 1.0);
    r.U[1] = theta * E;
  } else if (rotor == kRotorNonLinear) {
    r.lnq[1] = std::log(std::sqrt(kEightPi * theta * theta * theta * moments[0] * moments[1] * moments[2]) / sigma);
    r.S[1] = R * (r.lnq[1] + 1.5);
    r.U[1] = 1.5 * theta * E;
  } else {
    r.lnq[1] = 0.0;
    r.S[1] = 0.0;
    r.U[1] = 0.0;
  }
  r.H[1] = r.U[1];

  double lnqv = 0.0;
  double Ev = 0.0;
  for (int i = 0; i < nvib; ++i) {
    const double y = nu[i] / theta;
    if (!(y >= kSmallMode)) continue;
    const double e = std::exp(-y);
    lnqv -= std::log1p(-e);
    Ev += nu[i] * e / (1.0 - e);
  }
  r.lnq[2] = lnqv;
  r.S[2] = R * (Ev / theta + lnqv);
  r.U[2] = (Ev + zpve) * E;
  r.H[2] = r.U[2];

  r.lnq[3] = r.lnq[0] + r.lnq[1] + r.lnq[2];
  r.S[3] = r.S[0] + r.S[1] + r.S[2];
  r.U[3] = r.U[0] + r.U[1] + r.U[2];
  r.H[3] = r.H[0] + r.U[1] + r.U[2];
  for (int k = 0; k < 4; ++k) r.G[k] = r.H[k] - T * r.S[k];
}

}  // namespace qv
