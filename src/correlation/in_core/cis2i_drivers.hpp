// CIS2(I): the second-order effective Hamiltonian of the single holes, the
// 2h1p configurations folded in over their hole-minus-particle diagonal (no
// state energy) and the holes' products with the MP1 doubles; its roots are
// ionisation energies, hartree above the reference determinant. Printed only.
#pragma once

namespace qv {

// The spin-orbital records (s_ECISD's order); Roooo, Rvovo, Rvvvo and Rvvvv
// enter no term.
void s_ECIS2I(const char* const in[9], int No, int Nv);

}  // namespace qv
