// MM0 per-atom multipole response blocks: H = diag(H_0 .. H_(n-1)), atom i's
// block the packed m_i x m_i matrix over its components (orders 1 .. l_i),
// blocks one after another. H_i depends on the atom's charge x_i (a diagonal
// part per order) and on its neighbours (an isotropic bond-distance part and
// an anisotropic part through the direction to each neighbour). Modes of
// the assembler as for the interaction matrices (mm0_charge_matrix.hpp).
#pragma once
#include <cstdint>

namespace qv {

// S(x) of order l (scale 1/(2l+1)!!) with S', S'' as d asks: a line from c'
// at x = 0 to 0 at x = f (g <= 0; flat c' when e = 0), or with g > 0 the
// same ends with a Fermi step of height e k_l centred at x = h.
void mm0_fhq(double* out, int l, int d, double x, double c, double e, double f, double g, double h);
// The self part of one block with its charge derivatives (Ax, Axx optional).
void mm0_hmmi(double* A, double* Ax, double* Axx, const double* row, int l, double x);
// Neighbour j's part of atom i's block: A, charge derivatives, R_i gradient
// (3 blocks X, Y, Z), mixed (3) and Hessian (6 blocks XX .. ZZ); all but A
// optional, all cleared first.
void mm0_hmmij(double* A, double* Ax, double* Axx, double* AR, double* AxR, double* ARR, double x, const double* Ri,
               const double* Rj, const double* row_i, const double* row_j, const double* bond_row,
               const double* pair_row, int l);
// Assembly: H (and Hx, Hxx) block-diagonal. Derivative mode (G, Hs or D
// given; H the weights): G += tr(W_i dA/dR), Hs likewise, X (3n x n) the
// charge-mixed traces, D (c matrices 3n x M) the derivatives of H mu.
void mm0_hmm(double* G, double* Hs, double* X, double* D, double* H, double* Hx, double* Hxx, const double* x,
             const double* mu, const double* R, const int32_t* types, const int32_t* orders, const unsigned char* block,
             int n, int c);
// Products with a block-diagonal H (mode > 0: Z = alpha H X + beta Z for k
// vectors, k < 0 into n rows of M), traces (mode 0: Z_i = alpha tr(H_i X_i)
// + beta Z_i), outer-product updates (mode < 0, k < 0) and the per-atom dot
// products Z[l n + i] = X_l,i . (alpha H_i Y_i) + beta Z (mode < 0, k >= 0).
void mm0_hmmul(double* H, const double* Xv, const double* Yv, double* Z, const int32_t* orders, int n, double alpha,
               double beta, int k, int mode);

}  // namespace qv
