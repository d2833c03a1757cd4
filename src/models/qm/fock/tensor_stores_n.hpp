// The stored two-electron and r^-6 tensors of the distributed QM model over
// a process's pattern (one unordered pair per entry, lower triangle, blocks
// one after another in entry order) or over the atoms it owns, and the
// gradients of their contraction with density-product blocks of the same
// layouts (hartree, bohr). sign +1 the full tensors, -1 without their bare
// long-range part. Gradients are only added to.
#pragma once

#include <cstdint>

namespace qv {

// Term 0: iiii diagonal blocks (with the near-neighbour corrections), iijj
// pairs (column atom's pair index fastest); term != 0: ijjj diagonal
// blocks, pairs as the (k1 k0|i0 i0) then the (i1 i0|k0 k0) block.
void qm_Rn(double* const* table, const double* X, const int32_t* Z, const char* qmdata, const int32_t* cols,
           const int32_t* rs, const int32_t* near_cols, const int32_t* near_rs, int term, int n, int sign);
// r^-6 pair blocks (n_i rows of n_k, row-major); diagonal blocks zero.
void qm_R6n(double* const* table, const double* X, const int32_t* Z, const char* qmdata, const int32_t* cols,
            const int32_t* rs, int n, int sign);
// One-centre tensors of the atoms with owner[i] = Iproc (term 0, term 1).
int qm_R0a(double* const* table, const double* X, const int32_t* Z, const char* qmdata, const int32_t* owner,
           const int32_t* near_cols, const int32_t* near_rs, int n);
void qm_R1a(double* const* table, const double* X, const int32_t* Z, const char* qmdata, const int32_t* owner, int n);
void qm_Rxn(double* G, const double* const* product, const double* X, const int32_t* Z, const char* qmdata,
            const int32_t* cols, const int32_t* rs, const int32_t* near_cols, const int32_t* near_rs, int term, int n,
            int sign);
void qm_R6xn(double* G, const double* const* weight, const double* X, const int32_t* Z, const char* qmdata,
             const int32_t* cols, const int32_t* rs, int n, int sign);
void qm_Rx0a(double* G, const double* const* product, const double* X, const int32_t* Z, const char* qmdata,
             const int32_t* owner, const int32_t* near_cols, const int32_t* near_rs, int n);

}  // namespace qv
