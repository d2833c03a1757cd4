// A packed symmetric matrix transformed atom block by atom block.
#pragma once

#include <cstdint>

namespace qv {

// out_ij = Cb_i^T A_ij Cb_j for every pair of blocks (offs of nb + 1
// entries; Cb the n_b x n_b matrices one after another, column by column);
// out may be A. One process.
void qm_t_CnmFnnCnm(double* out, const double* A, const double* Cb, const int32_t* offs, int nb);

}  // namespace qv
