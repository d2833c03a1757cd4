// The SCF result block: energy, kinetic energy, moments printed (master)
// and the result records "ESCF", "Energy", "ET", "Ev", "EJ", "Ex", "Dipole".
#pragma once

namespace qv {

// nuclear: the nine nuclear moments; fitted != 0 prints the lines of the
// density-fitted driver (no potential-energy line). Collective (traces).
void scf_report(double escf, double e1, double ej, double ex, const double nuclear[9], int n, int fitted);
// The kinetic-energy, dipole and quadrupole lines of the density "D" (a
// correlated one) and its records "ET" and "Dipole". Collective (traces).
void density_report(const double nuclear[9], int n);

}  // namespace qv
