// The second-order pair energy over the stored blocks of a sparse block
// matrix F (one pointer per entry, column list, row starts over n blocks;
// entry (i, k) the n_i x n_k block row by row; each pair stored at most
// once, diagonal entries allowed). Block i carries orbitals C_i (n_i x n_i
// row by row, one orbital per row, occ_i occupied first) with energies
// e_i: E2 = -sum |X|^2 / (e_virtual - e_occupied) over the couplings
// X = C_i,occ F_ik C_k,virt' and, for k != i, C_k,occ F_ik' C_i,virt'.
#pragma once

#include <cstdint>

namespace qv {

// E2 set; W (dE2/dF_ik per entry), Y (dE2/dC_i, rows like C_i) and D
// (packed n_i: the occupied block -= T T', the virtual block += T' T)
// accumulate, each may be null. A coupling of equal energies has no
// amplitude: it is skipped, and the count returned.
int64_t qm_n1_E2mm(double* E2, double* const* W, double* const* Y, double* const* D, const double* const* F,
                   const double* const* C, const double* const* e, const int32_t* offsets, const int32_t* occ,
                   const int32_t* cols, const int32_t* rows, int n);

}  // namespace qv
