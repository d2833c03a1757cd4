// One-electron estimates of excitation energies and transition dipoles
// (print key DIPOLE).
#pragma once

namespace qv {

// Collective. For the no occupied and n - no virtual orbitals of C (n x n)
// with energies e: every pair (o, v) in ascending e_v - e_o (hartree) with
// <v|r|o> (au), printed by the master. four != 0 is not available.
void scf_evo(const char* molecule, const char* basis, const char* C, const char* e, int no, int four, double eps);

}  // namespace qv
