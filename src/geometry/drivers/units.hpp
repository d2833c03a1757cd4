// Units and physical constants of the geometry drivers, each defined once.
//
// Lengths bohr, angles radians, energies hartree inside; structures are
// printed in angstrom and degrees. Masses are given in unified atomic mass
// units (u) and weight coordinates in electron masses.
#pragma once

namespace qv {

// One unified atomic mass unit in electron masses, m_u / m_e (CODATA 2018,
// 1822.888486209(53)). Every driver that weights coordinates by masses uses
// this value.
inline constexpr double kElectronMassesPerAmu = 1822.888486209;

inline constexpr double kHartreeInverseCm = 219474.6;           // hartree in cm^-1
inline constexpr double kHartreeKcalMol = 627.5095515769344;    // hartree in kcal/mol
inline constexpr double kAngstromPerBohr = 0.529177249;
inline constexpr double kBohrPerAngstrom = 1.8897259885789233;
inline constexpr double kDegreesPerRadian = 57.29577951308232;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;

// Ideal-gas thermochemistry: Boltzmann constant (J/K), hartree (J), gas
// constant (kcal/(mol K), equal to the first over the second times
// kHartreeKcalMol), the standard pressure (Pa) and the cubic bohr (m^3).
inline constexpr double kBoltzmannJoule = 1.380658e-23;
inline constexpr double kHartreeJoule = 4.3597482e-18;
inline constexpr double kGasConstantKcal = 0.0019872158728366637;
inline constexpr double kStandardPressure = 101325.0;
inline constexpr double kCubicBohr = 1.4818474347690475e-31;

// Infrared intensity in km/mol per atomic unit and electron mass per u, and
// the Raman activity in angstrom^4/u per bohr^4 and electron mass per u:
// both are multiplied by kElectronMassesPerAmu.
inline constexpr double kInfraredKmMol = 974.8939;
inline constexpr double kRamanAngstrom4 = 0.07841599489687914;

}  // namespace qv
