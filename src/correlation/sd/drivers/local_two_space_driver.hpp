// The driver of theory "LCCD+MP2": localised orbitals ranked by their
// population on a leading set of basis functions, CCD over the leading ones,
// MP2 over all.
#pragma once

namespace qv {

// Collective. V the AO integrals ("VNNNN"), S the packed overlap, Sxyz the
// packed dipole integrals, F "Fa", C "Ca"; NO, NV all correlated occupied and
// virtual orbitals, No, Nv the inner counts (1 .. NO, 1 .. NV: the caller
// checks), M the leading basis functions on which the orbitals are ranked,
// natoms and the record "n_basis" for the population print; eref[0] the SCF
// energy, E[0] receives the total energy (master, Eh); conv[1] the amplitude
// threshold. Then D and W receive the relaxed AO density and energy-weighted
// density (packed; e "ea"; the response equations to conv[0], at most 64
// iterations) and Wxyz the localisation weights (three packed matrices; not
// kept when null); with gradient set the AO two-particle density replaces
// V. With checks set the master prints the analytic Lagrangian of the
// localised orbitals ("Y:"), the AO correlation density ("D:"), the
// Lagrangian of the canonical orbitals ("Y0:") and the localisation weights
// ("Wx:"), and the four finite-difference checks follow them last. H, X, K,
// Y and Z are taken for the caller's uniformity and not read.
void rsdl2_Energy(const char* V, const char* H, const char* S, const char* Sxyz, const char* F, const char* D,
                  const char* W, const char* Wxyz, const char* C, const char* e, const char* X, const double* eref,
                  double* E, const char* word, int natoms, int Nc, int NO, int NV, int N, int No, int Nv, int M, int K,
                  int Y, int gradient, int Z, const double* conv, int checks);

}  // namespace qv
