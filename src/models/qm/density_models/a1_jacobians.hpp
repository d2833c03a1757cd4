// Derivatives of the a1 block density by every parameter of a block pair or
// a diagonal block at once, in the blocks' eigenbasis (transform back
// omitted): the density block is -K = -(R_a^T Q R_b) / (e_a(i) + e_b(j)).
// Parameters are the angles of R_b -> R_b exp(theta K_(ik)) at zero (K(k, i)
// = 1, K(i, k) = -1, angle index i (i - 1) / 2 + k) and the values e. A
// Jacobian holds one column of n_a n_b doubles per parameter.
#pragma once

namespace qv {

// d(i, j) = 1 / (e_a(i) + e_b(j)).
void qm_t_uaaij(double* d, const double* ea, const double* eb, int na, int nb);
// d; Dea column i: -d^2 on row i; Deb column j: -d^2 on column j.
void qm_t_u1aaijn(double* d, double* Dea, double* Deb, const double* ea, const double* eb, int na, int nb);
// Column p = K_p^T M (angles of block a) / column q = M K_q (of block b).
void qm_t_fijxi(double* J, const double* M, int na, int nb);
void qm_t_fijxj(double* J, const double* M, int na, int nb);
// P = -K and its columns by the angles of a, of b, the values of a, of b.
void qm_t_Xa1ijn(double* P, double* JKa, double* JKb, double* Jea, double* Jeb, const double* Q, const double* Ra,
                 const double* Rb, const double* ea, const double* eb, int na, int nb);
// The qm_t_Da1ii block with trace t in the eigenbasis and its columns by the
// block's angles and values, at that trace.
void qm_t_Xa1iin(double* D, double* JK, double* Je, const double* F, const double* R, const double* e, int n, double t);

}  // namespace qv
