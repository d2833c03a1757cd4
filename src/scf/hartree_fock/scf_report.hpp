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
// The correlated density "D" of the stored-integral driver: electron count
// tr(D S), kinetic energy, potential energy tr(D H) - T and the moments
// printed, "ET", "Ev" and "Dipole" written; closed != 0 then sets "Da" and
// "Db" to D/2. Collective (traces).
void correlated_density_report(const double nuclear[9], int n, int closed);
// Natural orbitals of "D" (in the basis of orbitals X) into the records
// orbitals and occupations, the occupations listed (nc core, no - nc
// occupied, n - no virtual) and both saved to the path of "nosave".
// Collective.
void natural_orbitals(const char* X, const char* orbitals, const char* occupations, int nc, int no, int n);

}  // namespace qv
