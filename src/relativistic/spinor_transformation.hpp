// The first-quarter transformation of the stored spinor integrals to the
// active occupied spinors and its adjoint (the back-transformation of the
// amplitude slices into the record), one N^3 slice per spinor spread over the
// processes, through a shell-blocked batch array (the batch spinor
// innermost).
#pragma once
#include <cstdint>

namespace qv {

// Shell sizes n_s = off[s + 1] - off[s] and the block offset table T (S^3 + 1
// ints): exclusive prefix sums of n_x n_y n_z, x fastest, then y, then z.
void rel4_nnnind(int32_t* T, int32_t* sizes, const int32_t* off, int S);
// dir 1: the N x nb column-major matrix M (complex) to function-major order
// (element (p, m) at nb p + m) in scratch; dir 0: the reverse.
void rel4_nomat(double* M, double* scratch, const int32_t* off, int S, int nb, int dir);
// dir 0: plain(x, y) = W_m(j, x, y); dir 1: W_m(j, x, y) = plain(x, y); plain
// is N x N complex, W the batch array of nb spinors in the layout of T.
void rel4_nnnmat(double* plain, double* W, const int32_t* off, const int32_t* T, int j, int m, int S, int nb,
                 int dir);
// One integral block (I, J, K, L): adds its eight placements into the batch
// blocks W[0..7] = (I K L), (J K L), (I L K), (J L K), (K I J), (L I J),
// (K J I), (L J I), with the function-major coefficient rows Co[0..3] of
// the four shells, so that over the whole record W_m(p, q, r) =
// sum_w (pw|qr) C(w, m).
void rel4_mVCo(const double* v, const double* const* Co, double* const* W, int nI, int nJ, int nK, int nL,
               int nb);
// Creates the slice record (this process's share, slot i div Nproc for
// active spinor i owned by i mod Nproc) and fills R_i(x, y, z) =
// sum_w (xy|zw) C(w, Nc + i), at x + N y + N^2 z. Collective.
void rel4_Rnnno(const char* slices, const char* integrals, const char* C, int Nc, int No);
// One block (in/out): adds the adjoint of rel4_mVCo's placements, the
// value behind each placement gaining W_m C(w, m) (conjugated where the
// placement conjugated it), summed over the batch.
void rel4_mDCo(double* v, const double* const* Co, const double* const* W, int nI, int nJ, int nK, int nL, int nb);
// Adds to every block of this process's integral record the adjoint
// transformation of the slices: W_i(j, x, y) = slice_i(x, y, j). Collective.
void rel4_Pnnno(const char* slices, const char* integrals, const char* C, int Nc, int No);

}  // namespace qv
