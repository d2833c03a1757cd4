// The SCF result block: energy, kinetic energy, moments printed (master)
// and the result records "ESCF", "Energy", "ET", "Ev", "EJ", "Ex", "Dipole".
#pragma once

namespace qv {

// nuclear: the nine nuclear moments; fitted != 0 prints the lines of the
// density-fitted driver (no potential-energy line). Collective (traces).
void scf_report(double escf, double e1, double ej, double ex, const double nuclear[9], int n, int fitted);

}  // namespace qv
