// The four-component Kohn-Sham SCF in the basis of complex two-spinor
// functions with kinetic balance ("four"=3; records: records.hpp). Packed
// Hermitian matrices of order N2 keep (i, j), i <= j, at complex index
// j(j+1)/2 + i; complex numbers are (real, imaginary) doubles.
#pragma once

#include "dft/xc/functional_names.hpp"

namespace qv {

// The SCF from the start spinors in C (N2 x N2 complex, e their energies):
// DIIS on the commutator C0^H (S P F - F P S) C0 in the start spinors C0,
// convergence when its norm <= conv, followed by one more build from the
// final spinors. Leaves D, W (gradient densities), the density fit dfit, the
// potential fit pfit, "invA", "Grid", "grid_W" and "Energy", and saves C and e
// under the orbital save path of "scfsave". nel occupied spinors, maxit
// iterations at most. Collective; returns true when converged.
bool df4_scf(const char* molecule, const char* basis, const char* fitbasis, const char* C, const char* e,
             const char* D, double cut, double conv, const char* W, const char* dfit, const char* pfit,
             const FunctionalDescriptor& functional, int nel, int N2, int maxit);
// One Fock build. With S: S, T and H = T + attraction are computed and
// written; else H is read. With metric: the fit metric is factorised and
// written. With D: energy[0..5] (total, Re tr(D H), fitted Coulomb,
// exchange, correlation, nuclear repulsion), the grid rebuilt on the fitted
// density, dfit and pfit written; else pfit is read. F = H + the Coulomb-
// type matrix of pfit. Collective.
void df4_Fnn(const char* F, const char* H, const char* T, const char* S, const char* D, const char* metric,
             double cut, const char* dfit, const char* pfit, const char* atomic, const char* molecule,
             const char* basis, const char* fitbasis, const char* grid, const char* weights,
             const FunctionalDescriptor* functional, double* energy);
// D = C_occ C_occ^H of the first nel spinors (master).
void df4_Dnn(const char* D, const char* C, int nel, int N2);
// W = -C_occ diag(e_occ) C_occ^H (master).
void df4_Wnn(const char* W, const char* C, const char* e, int nel, int N2);
// Diagonalises C^H F C and rotates the spinors C; writes e (master).
void df4_diag1(const char* F, const char* C, const char* e, int N2);
// The DIIS error G = C0^H (S P F - F P S) C0 (packed) into slot of the error
// record; *gnorm its norm (master).
void df4_gdiis(const char* G, const char* F, const char* S, const char* C, const char* C0, double* gnorm, int nel,
               int N2, int slot);
// F = sum_k w_k F_k over the first m slots, w from the error overlaps (master).
void df4_fdiis(const char* G, const char* FI, const char* F, int N2, int m);

}  // namespace qv
