// Hartree-Fock with density fitting over localised occupied orbitals: in
// every iteration the occupied orbitals are localised, the exchange is
// built from sparse per-orbital three-index blocks (entries below the
// threshold tau of the local transforms dropped) and the orbitals take a
// quasi-Newton step; the first and the last iteration diagonalise, the last
// with the full exchange matrix. ri_EHF: Coulomb from the stored integrals,
// plain fitted exchange; closed shells, restricted open shells (the beta
// exchange over the doubly occupied local orbitals) and unrestricted; with
// gradient != 0 (closed shell) it leaves dE/d(m|mu nu) in the stored value
// record and dE/dV in PMM. le2_EHF: robust-fitted Coulomb and exchange over
// the stored integrals and the pair-fit coefficients, closed shells only.
// Collective; energies (hartree) on the master.
#pragma once

namespace qv {

// Record names and counts of one local SCF (records.hpp and the
// density-fitted road's names).
struct LocalScf {
  const char *S, *H, *Sxyz, *index, *values, *pair_index, *pair_blocks, *metric, *PMM, *estimates;
  const char *Ca, *Cb, *ea, *eb, *Da, *Db, *D, *W, *Fa, *Fb, *FJ;
  double* e;  // e[0] the total energy (master)
  double *e1, *ej, *ex;
  const double* enn;
  double threshold, tau;
  int na, nb, n, nfit, restricted, iterations, gradient;
};

// Both return the reading of timer "SCF Equations".
double ri_EHF(const LocalScf& s);
double le2_EHF(const LocalScf& s);

}  // namespace qv
