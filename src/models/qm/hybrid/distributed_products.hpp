// The hybrid-block transforms and group products over the atom-pair blocks
// a process stores. Sparse arguments are the three arrays of a block
// matrix: one pointer per stored entry, the column blocks cols and the row
// offsets rows (B + 1); entry e of row i, k = cols[e], holds the logical
// n_i x n_k block M_ik row by row. Per-block stores C, G (n_i x n_i by
// columns, hybrid k column k) as in the single-process forms; map: the
// OrbitalGroupMap (position, group) per hybrid; packed group matrices over
// GroupOffsets. The group products fill only the groups this process owns
// where an owner array is given, so the sum over the processes is the
// whole result; every routine adds into its output but qm_n1_Haa, which
// overwrites. Each unordered atom pair must be stored once over all
// processes.
#pragma once

#include <cstdint>

namespace qv {

// out_ik = C_i' in_ik C_k (dir >= 0) or C_i in_ik C_k' (dir < 0); out may be in.
void qm_n1_Haa(double* const* out, const double* const* in, const double* const* C, const int32_t* offsets,
               const int32_t* cols, const int32_t* rows, int B, int dir);
// G_i += w X2_ik C_k X1_ik', G_k += w X2_ik' C_i X1_ik; w = 2 off the diagonal.
void qm_n1_Hgaa(const double* const* X1, const double* const* X2, double* const* G, const double* const* C,
                const int32_t* offsets, const int32_t* cols, const int32_t* rows, int B);
// F_g(pos_k, pos_l) += c_k' H_ij c_l (owner may be null: every group).
void qm_n1_HBm(double* const* F, const double* const* H, const double* const* C, const int32_t* offsets,
               const int32_t* map, const int32_t* cols, const int32_t* rows, const int32_t* owner, int N);
// F_g(pos_k, pos_l) += cx_k' H_ij c_l + c_k' H_ij cx_l.
void qm_n1_HBxm(double* const* F, const double* const* H, const double* const* C, const double* const* Cx,
                const int32_t* offsets, const int32_t* map, const int32_t* cols, const int32_t* rows,
                const int32_t* owner, int N);
// G += dE/dC of E = sum_g tr(D_g F_g) at fixed D.
void qm_n1_HBgm(const double* const* D, const double* const* H, double* const* G, const double* const* C,
                const int32_t* offsets, const int32_t* map, const int32_t* cols, const int32_t* rows,
                const int32_t* owner, int N);
// X_ij += sum c_k Bg(pos_k, pos_l) c_l' (no owner test).
void qm_n1_DBm(double* const* X, const double* const* Bg, const double* const* C, const int32_t* offsets,
               const int32_t* map, const int32_t* cols, const int32_t* rows, int N);
// X_ij += sum (a3_k Bg(pos_k, pos_l) a4_l' + a4_k Bg(pos_k, pos_l) a3_l').
void qm_n1_DBxm(double* const* X, const double* const* Bg, const double* const* A3, const double* const* A4,
                const int32_t* offsets, const int32_t* map, const int32_t* cols, const int32_t* rows, int N);

}  // namespace qv
