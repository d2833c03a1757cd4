// Routines of the orbital-coefficient tests: principal submatrices of a
// packed matrix by function or atom lists, eigenpairs of its diagonal
// blocks, offsets of atom groups and of shells, and one diagnostic step
// that builds block orbitals, occupies them by orbital energy and reports
// the largest occupied-virtual coupling of F in that basis. One process;
// packed matrices hold (k, l), k >= l, at k (k + 1) / 2 + l; block
// eigenvector stores hold the g_i x g_i blocks one after another.
#pragma once

#include <cstdint>

namespace qv {

// For every group i of g (G + 1 offsets): the eigenvectors of the diagonal
// block F(g_i, g_i) into block i of C, its eigenvalues (ascending) into
// e[g_i .. g_(i+1) - 1]. F is not changed.
void qm_t_Fmm_diag0(const double* F, double* e, double* C, const int32_t* g, int G);
// S (packed m x m) = F(idx[i], idx[j]).
void qm_t_Fii(double* S, const double* F, const int32_t* idx, int m);
// S = the principal submatrix of F over the functions of the atoms la[0 ..
// m - 1], atom after atom.
void qm_t_Fmm(double* S, const double* F, const int32_t* offsets, const int32_t* la, int m);
// go (G + 1) = function offsets of the atom groups la[ga[g] .. ga[g+1] - 1].
void qm_t_nm(int32_t* go, const int32_t* offsets, const int32_t* la, const int32_t* ga, int G);
// Shell offsets of every atom (shells of 1, 3, 5, ... functions): the
// number of shells, or -1 when a block is not a perfect square (sh then
// partly written).
int qm_t_mn(int32_t* sh, const int32_t* offsets, int L);
// The diagnostic step; Cg and Cm hold at least n^2 doubles, e n; flag
// nonzero builds the group orbitals Cg first. Needs 0 < No < n.
void qm_t_Cm_e(const double* F, double* Cg, double* Cm, double* e, const int32_t* offsets, const int32_t* la,
               const int32_t* ga, const int32_t* lc, const int32_t* mc, int L, int G, int M, int No, int flag);

}  // namespace qv
