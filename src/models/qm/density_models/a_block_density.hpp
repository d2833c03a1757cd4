// Block density of the a model: every atom block b carries a symmetric A_b
// (packed, element (i, k), i >= k, at i (i + 1) / 2 + k, the blocks one after
// another), and the block (a, b) of the density solves A_a X + X A_b = -F_ab
// through the Kronecker sum K = I (x) A_a + A_b (x) I of the pair (packed, of
// order n_a n_b, row and column of the element (i, j) at j n_a + i). Dense
// blocks column-major; F and D packed symmetric. K must be positive definite.
#pragma once

#include <cstdint>

namespace qv {

// K += the Kronecker sum of A_a and A_b (stored triangle).
void qm_t_Aaij(double* K, const double* Aa, const double* Ab, int na, int nb);
// Its adjoint over the stored triangle: G_a(i, k) += sum_j S(j n_a + i, j
// n_a + k), G_b(j, l) += sum_i S(j n_a + i, l n_a + i).
void qm_t_aAij(const double* S, double* Ga, double* Gb, int na, int nb);
// Column of every packed parameter (moving both mirror elements) += dK y.
void qm_t_Aaijn(double* Ja, double* Jb, const double* y, int na, int nb);
// P = -K^-1 Q.
void qm_t_Daij(double* P, const double* Q, const double* Aa, const double* Ab, int na, int nb);
// dP = K^-1 dK K^-1 Q, dK the Kronecker sum of dA_a and dA_b.
void qm_t_Xaij(double* dP, const double* Q, const double* Aa, const double* Ab, const double* dAa, const double* dAb,
               int na, int nb);
// P and its columns by every packed parameter of A_a (J_a) and A_b (J_b).
void qm_t_Xaijn(double* P, double* Ja, double* Jb, const double* Q, const double* Aa, const double* Ab, int na, int nb);
// G += the symmetrised gradient of <H, P> by the stored elements (an
// off-diagonal element half the derivative by its packed parameter).
void qm_t_Gaij(double* Ga, double* Gb, const double* H, const double* Q, const double* Aa, const double* Ab, int na,
               int nb);
// Prints each Jacobian column of qm_t_Xaijn and its difference from qm_t_Xaij.
void qm_t_Xaijn_test(const double* Q, const double* Aa, const double* Ab, int na, int nb);
// Whole molecule with one multiplier (stored through mu when not null): tr D
// = x with the half-flag set (the 1/2 I included), 0 with it clear.
void qm_t_DaQN(double* D, const double* F, const double* A, double* mu, const int32_t* offsets, int nblocks, double x,
               int half_flag);

}  // namespace qv
