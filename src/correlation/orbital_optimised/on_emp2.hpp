// Second-order energy of the restricted open-shell determinant (the method
// word "MP2" of the restricted AO-basis bench with singly occupied orbitals,
// after the open-shell Hartree-Fock): unrestricted-type MP2 over
// semicanonical orbitals of each spin, with the singles term of the
// occupied-virtual Fock blocks. Core orbitals (the first Nc) are frozen.
#pragma once

namespace qv {

// Reads H (N^2), V (N^4) and the open-shell orbitals (core, No doubly, Ns
// singly occupied, virtual); adds E1 + E2 (hartree) to *E and prints the
// semicanonical orbital energies and the parts of the energy.
void on_EMP2(const char* H, const char* V, const char* orbitals, double* E, int N, int Nc, int No, int Ns);

}  // namespace qv
