// Block density of the a1 model: each atom block b carries A_b = R_b
// diag(e_b) R_b^T (R_b orthogonal, n_b vectors of n_b doubles one block after
// another; e one value per function, block b's part at offsets[b]); the
// block (a, b) of the one-spin density solves A_a X + X A_b = -F_ab, the
// diagonal blocks add 1/2 I and a multiple of X_bb(I) fixing their trace.
// Dense blocks are column-major (element (i, j) at j n_a + i); F and D are
// packed symmetric over all N = offsets[nblocks] functions. Flags: in-flag
// set transforms the input into the blocks' eigenbasis, out-flag set
// transforms the result back. No state, scratch from the arena.
#pragma once

#include <cstdint>

namespace qv {

// K(i, j) = M(i, j) / (e_a(i) + e_b(j)); K may be M.
void qm_t_daaij(double* K, const double* M, const double* ea, const double* eb, int na, int nb);
// P = X_ab(Q) = -R_a [(R_a^T Q R_b) / (e_a(i) + e_b(j))] R_b^T (flags as
// above); P may be Q.
void qm_t_Da1ij(double* P, const double* Q, const double* Ra, const double* Rb, const double* ea, const double* eb,
                int na, int nb, int in_flag, int out_flag);
// D_bb = X_bb(F_bb) + 1/2 I + mu X_bb(I) with tr D_bb = t.
void qm_t_Da1ii(double* D, const double* F, const double* R, const double* e, int n, int in_flag, double t,
                int out_flag);
// Traceless Z_bb = X_bb(F_bb) - (tr X_bb(F_bb) / tr X_bb(I)) X_bb(I).
void qm_t_Za1ii(double* Z, const double* F, const double* R, const double* e, int n, int out_flag);
// Q_bb = X_bb(I) / tr X_bb(I): the change of D_bb per unit of its target.
void qm_t_Qa1ii(double* Q, const double* R, const double* e, int n, int out_flag);
// <X_bb(I), H_bb> / tr X_bb(I): the target derivative of <H_bb, D_bb>.
double qm_t_Ua1ii(const double* H, const double* R, const double* e, int n, int out_flag);
// Adjoint of the traceless map: the derivative of <H_bb, Z_bb> by F_bb.
void qm_t_Pa1ii(double* P, const double* H, const double* R, const double* e, int n, int out_flag);
// Whole molecule with one trace target per block (targets null: every
// diagonal block traceless, the first-order response of the target form).
void qm_t_Da1N(double* D, const double* F, const double* targets, const double* R, const double* e,
               const int32_t* offsets, int nblocks);
// Whole molecule with one common multiplier: tr D = x with the half-flag
// set (the 1/2 I included), 0 with it clear.
void qm_t_Da1QN(double* D, const double* F, const double* R, const double* e, const int32_t* offsets, int nblocks,
                double x, int half_flag);

}  // namespace qv
