// The core Fock matrix of the QM_N2 SCF and the core energy.
#pragma once

#include <cstdint>

namespace qv {

struct QmN2Setup;
struct SparseBlockMatrix;

// H (h lower): the set-0 one-electron blocks with the neighbour potentials;
// C (h full, set-0 rows, set-2 columns): the set-0 x set-2 coupling, Cs
// the same with its columns scaled by the set-2 values; F0 (d lower) =
// C Cs^T without its on-site blocks, plus H, plus on the diagonal the r^-6
// response g to the reference occupations (from the r^-6 blocks R6v on v,
// R6u on u when direct is 0, else by the per-atom coefficients over u, and
// over v too for direct 2 or more). E0: the core energy less g . nref / 2,
// on the master. Collective.
void qm_n2_core(SparseBlockMatrix* F0, double* E0, SparseBlockMatrix* H, SparseBlockMatrix* C, SparseBlockMatrix* Cs,
                double* const* R6v, double* const* R6u, const double* xyz, const int32_t* Z, const char* qmdata,
                const QmN2Setup& s);

}  // namespace qv
