// The fragment energy test of the QM bench: fragment orbitals from the
// diagonal fragment blocks of F, filled together by energy, and the
// second-order energy of the couplings between fragments.
#pragma once

#include <cstdint>

namespace qv {

// Collective. F packed over offsets[natoms] functions, frag the 0-based,
// non-decreasing fragment of each atom, No occupied orbitals; mode unused.
// Prints M, E0 (the occupied fragment energies), the occupations, E2 and
// E = E0 + E2 with the E2 table (row: unoccupied fragment, column: occupied).
void qm_t_Emm(const double* F, const int32_t* offsets, const int32_t* frag, int No, int natoms, int mode);

}  // namespace qv
