// Harmonic vibrational analysis and ideal-gas thermochemistry: the pieces of
// vibran that stand on their own. Atomic units inside (hartree, bohr,
// electron masses) unless a line says otherwise.
#pragma once
#include <cstdint>

namespace qv {

// Tensor of inertia about the centre of mass of N atoms (coordinates 3N,
// masses N), packed xx, xy, yy, xz, yz, zz, in the units of the masses times
// bohr^2; N = 0 gives zeros.
void inertxx(double* tensor, const double* xyz, const double* mass, int N);

// Raman activity 45 abar^2 + 7 gamma^2 and depolarisation ratio
// 3 gamma^2 / (45 abar^2 + 4 gamma^2) (0 when that is 0) of one mode from the
// polarisability derivative a (packed xx, xy, yy, xz, yz, zz).
void rama(double* activity, double* depolarisation, const double* a);

// Raman optical activity of one mode at 90 and 180 degrees from the
// derivatives of the polarisability a (6 packed), of the dipole-magnetic
// dipole tensor G (9, element 3b + a) and of the dipole-quadrupole tensor A
// (18, element 3q + d), with the speed of light c and the photon energy w;
// prints the three invariants "aa=... ab=... aq=...".
void roa(double* d90, double* d180, const double* a, const double* G, const double* A, double c, double w);

// The Molden-format block of nmodes vibrations behind "freq>": frequencies
// (hartree, negative for imaginary), atoms (Z, coordinates in bohr) and the
// Cartesian displacements (3N per mode), each scaled to unit length.
void prnfreq(const int32_t* Z, const double* xyz, const double* displacements, const double* frequencies, int N,
             int nmodes);

// The atom (from 0) a Cartesian displacement u (3N) bends at a straight
// centre, else -1: an atom with exactly two covalent neighbours (the set
// builder's cut) within sine 0.1 of straight, whose first-order bend
// |perpendicular part of (u_i - u_j)/r_ij + (u_k - u_j)/r_kj| times r_ij is at
// least 0.1 of the largest atom move; the first such atom.
int straight_bend_centre(const double* xyz, const int32_t* Z, const double* u, int N);

// Localises m modes (3N doubles each, one after the other) in space by the
// centroid criterion; replaces them and, when given, their eigenvalues.
void locmode(double* modes, const double* xyz, double* eigenvalues, int N, int m);

// Thermochemistry rows at one temperature: translational, rotational,
// vibrational, total. ln q, entropy (kcal/(mol K)), internal energy, enthalpy
// and free energy (kcal/mol; the vibrational and total rows include the
// zero-point energy).
struct ThermoRows {
  double lnq[4];
  double S[4];
  double U[4];
  double H[4];
  double G[4];
};

// Rotor kinds: an atom, a linear and a non-linear molecule.
constexpr int kRotorAtom = 0;
constexpr int kRotorLinear = 1;
constexpr int kRotorNonLinear = 2;

// Ideal gas at the standard pressure, rigid rotor, harmonic oscillators:
// temperature T (K, above 0), total mass (electron masses), principal moments
// (electron mass bohr^2, ascending), symmetry number sigma, nvib frequencies
// nu (hartree; negative or near-zero ones are left out of the vibrational
// partition function) and the zero-point energy zpve (hartree).
void thermo(ThermoRows* rows, double T, double mass, const double* moments, int rotor, double sigma, const double* nu,
            int nvib, double zpve);

}  // namespace qv
