// Electric properties by finite differences of energies, dipoles and
// gradients at small uniform fields (tasks DIPOLE, DIPOLE1X, DIPOLE1, DIPOLE2).
#pragma once

namespace qv {

// Collective: 7 energies at level (0, or 1 with gradients), 12 more with
// second_order. Prints the dipole, polarisability (au) and, with second
// order, the hyperpolarisability; with gradients the atomic polar tensors.
// Writes "Polariz" (packed xx, xy, yy, xz, yz, zz), with gradients
// "DipoleX" (9 per atom) and "PolarizX" (6 per coordinate); "field" ends at 0.
void Dipole(int level, int second_order);
// mu0 and norm, mu from energies; A (dipoles) and B (energies) tensors; H or null. Without
// mixed (the energies of fields along single axes only) B has no off-diagonal elements: their
// places say so, and one line says which elements the dipoles alone give.
void print_dip3n(const double* mu0, const double* mu_e, const double* A, const double* B, const double* H,
                 bool mixed);
// The atomic polar tensors: P (3 per coordinate, 3 N coordinates).
void print_apt(const double* P, int natom);
// Averages the off-diagonal pairs of a 3 x 3 tensor; returns the largest pair difference.
double dip_sym2(double* t);
// Averages every index permutation of a 3 x 3 x 3 tensor; returns the largest spread.
double dip_sym3(double* t);

}  // namespace qv
