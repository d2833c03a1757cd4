// CC0D and CC02: doubles methods with the orbitals rotated until the
// singles residual vanishes (Brueckner orbitals). Hartree.
#pragma once

namespace qv {

// V the AO integral record, H the core Hamiltonian, F the AO Fock matrix,
// C the orbitals and eps their energies (the last three rewritten: on return
// the semicanonical Brueckner orbitals), e0 the nuclear repulsion. Every
// iteration rebuilds the reference and transforms the integrals into the
// "ci." blocks of the singles-doubles records ("ci.Tvo" the vo rotations,
// "ci.Tvvoo" the doubles, both allocated by the caller). *Eref the last
// reference energy, *E the total energy (master). maxit >= 1 iterations, K
// DIIS slots; an unconverged run prints one line. Collective.
void r_E_CC0D(const char* V, const char* H, const char* F, const char* C, const char* eps, double thr,
              const double* e0, double* Eref, double* E, int N, int Nc, int No, int Nv, int maxit, int K);

// CC02: the same rotation with the doubles kept at first order (-K/D of the
// current orbitals, canonical within each block in every iteration): the
// orbitals whose MP2 singles residual vanishes. Arguments as r_E_CC0D.
void r_E_CC02(const char* V, const char* H, const char* F, const char* C, const char* eps, double thr,
              const double* e0, double* Eref, double* E, int N, int Nc, int No, int Nv, int maxit, int K);

}  // namespace qv
