// Second derivatives of E = <H, -K>, K = (R_a^T Q R_b) / (e_a(i) + e_b(j)),
// by all parameters of a block pair at once, at angle zero (R -> R exp(theta
// K_(ik)), the angles of qm_t_Xa1ijn). A block XY holds one column per
// parameter of group X with the values for all parameters of Y (groups Ka,
// Kb: c = n (n - 1) / 2 angles; ea, eb: n values). Outputs are added into.
#pragma once

namespace qv {

// d = 1 / (e_a(i) + e_b(j)), da = db = -d^2 (and daa = dab = dbb = 2 d^3).
void qm_t_u1aaij(double* d, double* da, double* db, const double* ea, const double* eb, int na, int nb);
void qm_t_u2aaij(double* d, double* da, double* db, double* daa, double* dab, double* dbb, const double* ea,
                 const double* eb, int na, int nb);
// out (c x c) += -<S, K_p K_q> for every pair of angles of a block of n.
void qm_t_fikkj(double* out, const double* S, int n);
// For every column J of a group, the gradient of <J, -K> by the parameters of
// the row groups listed (KaKa; KbKa, KbKb; eaKa, eaKb; ebKa, ebKb; eaea;
// ebea, ebeb). Null column arrays are skipped.
void qm_t_Ga1ijn(double* KaKa, double* KbKa, double* KbKb, double* eaKa, double* eaKb, double* ebKa, double* ebKb,
                 double* eaea, double* ebea, double* ebeb, const double* JKa, const double* JKb, const double* Jea,
                 const double* Jeb, const double* Q, const double* Ra, const double* Rb, const double* ea,
                 const double* eb, int na, int nb);
// ee column c += 2 sum_j M(i, j) V_c(i, j) d(i, j)^2 (V: n columns of n^2).
void qm_t_Ga1iim(double* ee, const double* M, const double* V, const double* e, int n);
// Second derivatives of <H, -K> with H fixed, except same-block angle pairs
// (eaea and ebeb: diagonals only).
void qm_t_Ya1ijn(double* KbKa, double* eaKa, double* eaKb, double* ebKa, double* ebKb, double* eaea, double* ebea,
                 double* ebeb, const double* H, const double* Q, const double* Ra, const double* Rb, const double* ea,
                 const double* eb, int na, int nb);
// The same-block angle pairs: FaKK (c_a x c_a) and FbKK (c_b x c_b).
void qm_t_Fa1ijn(double* FaKK, double* FbKK, const double* H, const double* Q, const double* Ra, const double* Rb,
                 const double* ea, const double* eb, int na, int nb);
// Diagonal block with target t (F in the functions' basis, H in the block's
// eigenbasis): with mu fixing the trace, lambda = -<W_I, H> / tr W_I, F' = F
// + mu I, H' = H + lambda I, one set of angles and values for both sides,
// these add the second derivatives of <H', -K> at fixed mu and lambda: Y the
// terms between an angle and a value and of the values (KK by angle pairs
// of the two sides), F those of two angles of one side.
void qm_t_Ya1iin(double* KK, double* eK, double* ee, const double* H, const double* F, const double* R, const double* e,
                 int n, double t);
void qm_t_Fa1iin(double* KK, const double* H, const double* F, const double* R, const double* e, int n, double t);
// The terms of the diagonal block's Hessian in which the weight H moves
// along its Jacobian columns JH_K (angles) and JH_e (values): with H' =
// H + lambda I moving with H and W_I and F' = F + mu I, the gradients of
// <H'_x, -K(F')> by the block's parameters at fixed mu, and the change of
// mu against the change of W_I by the values (KK, eK, ee as above).
void qm_t_Ga1iin(double* KK, double* eK, double* ee, const double* H, const double* JHK, const double* JHe,
                 const double* F, const double* R, const double* e, int n, double t);
// Derivatives of u = <W_I, H> / tr W_I (W_I the identity response in the
// eigenbasis) with H moving along its Jacobian columns JH_K, JH_e.
void qm_t_UXa1iin(double* uK, double* ue, const double* H, const double* JHK, const double* JHe, const double* R,
                  const double* e, int n);

}  // namespace qv
