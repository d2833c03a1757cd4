// The densities of a determinant-CI state split as the closed-shell
// reference, its Fock-weighted correction and a two-particle rest, the form
// the Hartree-Fock orbital response takes.
#pragma once

namespace qv {

// Master only. D: the state's packed active density (a orbitals, the first
// No doubly occupied in the reference); P: its two-particle density in the
// CI engine's averaged pairs-of-pairs form (E = sum h D + sum over every
// index order of (tu|vw) P). With Dhf = 2 over the occupied diagonal and
// d = D - Dhf: Doo (No x No) and Dvv (a - No square) receive the oo and vv
// blocks of d; P loses the reference's own part and the part separable in
// (Dhf, d), so that E = E_hf + sum F d + sum (tu|vw) P (the vo block of d
// meets F_vo = 0 and is dropped).
void r_D_CIn(const char* D, const char* P, const char* Doo, const char* Dvv, int No, int a);

}  // namespace qv
