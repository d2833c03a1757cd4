// The per-atom hybrid transforms of the QM model on one process: packed
// symmetric matrices over all basis functions moved between the atomic and
// the hybrid basis block by block (B_ji = C_j' H_ji C_i), their first-order
// change and the gradient of a contraction with respect to the blocks; the
// coupling functional f(C) = -sum_{i>j} sum b^4 over the elements of B_ji
// with its bound fm = sum_{i>j} sum sigma^4 (the singular values of H_ji,
// fm + f >= 0), and its optimiser: a start localising each atom's couplings
// on few neighbour atoms, then Jacobi passes atom by atom. Blocks C_i are
// n_i x n_i by columns (hybrid k column k) over the AtomOffsets.
#pragma once

#include <cstdint>

namespace qv {

// out_ji = C_j' in_ji C_i (dir >= 0) or C_j in_ji C_i' (dir < 0); out may be in.
void qm_Haa_1p(double* out, const double* in, const double* const* C, const int32_t* offsets, int N, int dir);
// Adds Y_j' H_ji X_i + X_j' H_ji Y_i (dir >= 0; the transposes on the right for dir < 0).
void qm_Haax_1p(double* out, const double* H, const double* const* X, const double* const* Y, const int32_t* offsets,
                int N, int dir);
// Adds to G the gradient of E = sum over the full matrices of D o (C' H C).
void qm_Hgaa_1p(const double* D, const double* H, double* const* G, const double* const* C, const int32_t* offsets,
                int N);
void qm_f0Haa_1p(double* f, const double* const* C, const double* H, const int32_t* offsets, int N);
void qm_fmHaa_1p(double* f, const double* H, const int32_t* offsets, int N);
// The start blocks (overwritten); one Jacobi pass (C in place), returning
// the sum of |loc4| over the atoms (0: no atom's first sweep rotated).
void qm_c0Haa_1p(double* const* C, const double* H, const int32_t* offsets, int N, int sweeps, double threshold);
int qm_c1Haa_1p(double* const* C, const double* H, const int32_t* offsets, int N, int sweeps, double threshold);
// Start and passes: 0 when a pass rotated nothing, -1 at the pass limit.
int qm_cHaa_1p(double* const* C, const double* H, const int32_t* offsets, int N, int sweeps, int passes,
               double threshold, int print);

}  // namespace qv
