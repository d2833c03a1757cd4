// Coulomb-like (J) Fock contributions and density products of the
// distributed QM model from the stored tensors of a process's pattern
// (hartree). Diagonal-block tables indexed by atom: set-0 blocks n_i x n_i,
// mixed blocks n_i x m_i (set-0 rows, set-1 columns), row-major. mode 0
// term 0; mode < 0 term 1 into set-0 blocks from the mixed density (factor
// 2); mode > 0 term 1 into mixed blocks from the set-0 density. Partial
// sums: the caller adds them over the processes.
#pragma once

#include <cstdint>

namespace qv {

void qm_FJn(double* const* F, const double* const* D, const double* const* R, const int32_t* off0, const int32_t* off1,
            const int32_t* cols, const int32_t* rs, int mode, int n);
// Overwrites every entry of P with the products whose dot with the full
// tensors is the J energy (one-centre 1/2, pairs 1); mode 0 with D2 (or
// null) the symmetrised two-density form, mode != 0 with the mixed M.
void qm_DJn(const double* const* D, const double* const* second, double* const* P, const int32_t* off0,
            const int32_t* off1, const int32_t* cols, const int32_t* rs, int mode, int n);

}  // namespace qv
