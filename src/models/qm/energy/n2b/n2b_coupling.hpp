// The second-order coupling kernels of the distributed drivers: a coupling
// V between a row space and a column space (row-by-column blocks; shell set
// 0 and shell set 1 of every atom in the drivers), with diagonal energies
// e_row and e_col, folded into the correction F = -1/2 (T V' + V T') of the
// row space, T = V / (e_col - e_row) (weighted: T = w V / De, w_r = 1 /
// (1 + the mean over r's group of sum_c (V/De)^2)); G = 1/2 d tr(R F)/dV
// of a symmetric R; H the unweighted first part of G. F and R symmetric by
// half, V, G, H as stored; rowOff and colOff the functions of each atom;
// groups: lengths of consecutive row-function groups ended by 0. Every
// member overwrites its outputs in their given patterns and is collective.
#pragma once

#include <cstdint>

#include "models/qm/sparse/sparse_layout.hpp"

namespace qv {

// Plain: F, and G (or null).
void qm_n1_F2(SparseBlockMatrix* F, SparseBlockMatrix* G, SparseBlockMatrix* V, SparseBlockMatrix* R,
              const double* e_row, const double* e_col, const int32_t* rowOff, const int32_t* colOff,
              const int32_t* domain, const int32_t* domainOwner, int n, int ndomains, double screen);
// Weighted: F, G and H (each of G, H may be null).
void qm_n1_F2w(SparseBlockMatrix* F, SparseBlockMatrix* G, SparseBlockMatrix* H, SparseBlockMatrix* V,
               SparseBlockMatrix* R, const double* e_row, const double* e_col, const int32_t* groups,
               const int32_t* rowOff, const int32_t* colOff, const int32_t* domain, const int32_t* domainOwner, int n,
               int ndomains, double screen);
// The first-order change of qm_n1_F2w's F and G along (V1, R1) at fixed
// energies; H: what qm_n1_F2w returned at (V, R).
void qm_n1_F2wx(SparseBlockMatrix* F1, SparseBlockMatrix* G1, SparseBlockMatrix* V1, SparseBlockMatrix* V,
                SparseBlockMatrix* H, SparseBlockMatrix* R1, SparseBlockMatrix* R, const double* e_row,
                const double* e_col, const int32_t* groups, const int32_t* rowOff, const int32_t* colOff,
                const int32_t* domain, const int32_t* domainOwner, int n, int ndomains, double screen);

// Built patterns: the outputs are new matrices on the arena, in the order
// F, G, H (F1, G1), the caller releasing them; blocks whose Frobenius norm
// does not exceed drop are left out (drop < 0: none; the diagonal blocks
// of F always kept); G or H null: not made.
void qm_n1_F2a(SparseBlockMatrix** F, SparseBlockMatrix** G, SparseBlockMatrix* V, SparseBlockMatrix* R,
               const double* e_row, const double* e_col, const int32_t* rowOff, const int32_t* colOff,
               const int32_t* domain, const int32_t* domainOwner, int n, int ndomains, double drop, double screen);
void qm_n1_F2wa(SparseBlockMatrix** F, SparseBlockMatrix** G, SparseBlockMatrix** H, SparseBlockMatrix* V,
                SparseBlockMatrix* R, const double* e_row, const double* e_col, const int32_t* groups,
                const int32_t* rowOff, const int32_t* colOff, const int32_t* domain, const int32_t* domainOwner, int n,
                int ndomains, double drop, double screen);
void qm_n1_F2wxa(SparseBlockMatrix** F1, SparseBlockMatrix** G1, SparseBlockMatrix* V1, SparseBlockMatrix* V,
                 SparseBlockMatrix* H, SparseBlockMatrix* R1, SparseBlockMatrix* R, const double* e_row,
                 const double* e_col, const int32_t* groups, const int32_t* rowOff, const int32_t* colOff,
                 const int32_t* domain, const int32_t* domainOwner, int n, int ndomains, double drop, double screen);
// Central differences (step 2^-16 on V and R) of qm_n1_F2wa against
// qm_n1_F2wxa, printed on process 0.
void qm_n1_F2xa_test(SparseBlockMatrix* V1, SparseBlockMatrix* V, SparseBlockMatrix* R1, SparseBlockMatrix* R,
                     const double* e_row, const double* e_col, const int32_t* groups, const int32_t* rowOff,
                     const int32_t* colOff, const int32_t* domain, const int32_t* domainOwner, int n, int ndomains,
                     double drop, double screen);

}  // namespace qv
