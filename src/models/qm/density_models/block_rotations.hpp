// Block rotations of the a1 model: R holds one orthogonal n_b x n_b block per
// atom block (column k the k-th rotated function), blocks one after another;
// the angles of a block are n_b (n_b - 1) / 2 values, the pair (k, i), k < i,
// at i (i - 1) / 2 + k, the antisymmetric K_b with K_b(k, i) = theta. To
// first order in the angles R_b becomes R_b (I + K_b).
#pragma once

#include <cstdint>

namespace qv {

// R_b := R_b times the plane rotations of its angles, pair order (1, 0),
// (2, 0), (2, 1), ..: v_k <- c v_k - s v_i, v_i <- c v_i + s v_k.
void qm_t_carot(double* R, const double* angles, const int32_t* offsets, int nblocks);
// gX_b = the angle gradient at zero of a function whose gradient by the
// elements of R is G: (R_b^T G_b)(k, i) - (R_b^T G_b)(i, k).
void qm_t_gca(double* gX, const double* G, const double* R, const int32_t* offsets, int nblocks);
// dR_b = R_b K_b.
void qm_t_xca(double* dR, const double* R, const double* angles, const int32_t* offsets, int nblocks);
// hX = the angle Hessian at zero (R exp(K)) times the step given as angles,
// from the gradient G, its change dG along dR = R K (qm_t_xca).
void qm_t_gxca(double* hX, const double* G, const double* dG, const double* R, const double* dR, const double* angles,
               const int32_t* offsets, int nblocks);
// A_b = R_b diag(w_b) R_b^T, packed symmetric per block (offset the sum of
// n_c (n_c + 1) / 2).
void qm_cac(double* A, const double* R, const double* w, const int32_t* offsets, int nblocks);

}  // namespace qv
