// The one-centre block function of the DM model: for a symmetric 4x4 block
// Q (packed, s z x y), a trace target c and a trace weight b, the block D
// commuting with Q that minimises Tr((D^2 + Q)^2) at Tr D = c (b = 0), or
// that plus (2/b)(Tr D - c)^2 (b > 0), the negative eigenvalues of Q taken
// as zero; with the derivative family of b = 0 in the reduced coordinates
// v of D = E v + c E00 (E the embedding of dm_m4444.hpp, R = D^2 + Q,
// {X, Y} = XY + YX, B = E y for a reduced vector y, A = E u for a direction u).
#pragma once

namespace qv {

// D (10) of Q (10); tol > 0: an eigenvalue of Q below -tol stops the run.
void dm_qwdd11(double* D, const double* Q, double c, double b, double tol);
// x (4) with x_k^3 + e_k x_k = mu, sum x_k + b mu = c, within maxit Newton
// steps with a quartic line search; 0 on convergence, -1 otherwise.
int dm_qw4d(double* x, const double* e, int maxit, double c, double b, double tol);
// The one-orbital form: the root of d^3 + (q + 1/b) d = c/b, d = c for
// b = 0; q below -2^-32 stops the run naming the atom (when atom >= 0).
void dm_qwdd00(double* d, const double* q, double c, double b, int atom = -1);

// f = Tr(R^2) and its gradient g (9) = E^T(2 {R, D}) at D = E v + c E00;
// either output may be null.
void dm_fdd11(double* f, double* g, const double* v, const double* Q, double c);
// Along u, T = {A, D}: f' = 2 Tr(R T), g' = E^T(2 {T, D} + 2 {R, A}).
void dm_fzdd11(double* fu, double* gu, const double* u, const double* v, const double* Q, double c);
// Half the second-derivative matrix of f (45, packed 9x9).
void dm_Hdd11(double* H, const double* D, const double* Q);
// The inverse of dm_Hdd11 with its eigenvalues taken by absolute value; a
// zero or non-finite eigenvalue stops the run naming the atom (atom >= 0).
void dm_Add11(double* A, const double* D, const double* Q, int atom = -1);
// Column i (9 x 10, column-stored) = E^T {D, e_i}.
void dm_Ydd11(double* Y, const double* D);
// E^T({E00, R} + {D, {E00, D}}): half the derivative of g with respect to c.
void dm_udd11(double* u, const double* D, const double* Q);
// X (110): block j (j < 10) the derivative of D with respect to element j of
// Q (both mirror entries of an off-diagonal one), block 10 that along c.
void dm_Xdd11(double* X, const double* D, const double* Q, int atom = -1);
// For L = Tr(U D(Q, c)): z (11) = the trace-convention gradient block of L
// over Q, then half of dL/dc.
void dm_zdd11(double* z, const double* U, const double* D, const double* Q, int atom = -1);

// Pieces of the second-order adjoint form, B = E y:
// 4 {E00, B} with its s-s element halved (10): 2 d2L/dQ_k dc from the multiplier.
void dm_zYudd11(double* out, const double* y);
// 16 (BD)_00 + 8 B_00 D_00: 2 d2L/dc2 from the multiplier.
double dm_zuudd11(const double* y, const double* D);
// The derivative of 2H along y (45, packed 9x9).
void dm_zHdd11(double* G, const double* y, const double* D);
// Column i (9 x 10, column-stored) = 2 E^T {B, e_i}.
void dm_zhYdd11(double* C, const double* y);
// 2 E^T({E00, {B, D}} + {D, {E00, B}} + {B, {E00, D}}) (9).
void dm_zhudd11(double* out, const double* y, const double* D);
// ZZ (66, packed 11x11) = twice the second derivatives of L = Tr(U D(Q, c))
// over (Q_0, ..., Q_9, c), an off-diagonal Q_k moving both mirror entries.
void dm_zzdd11(double* ZZ, const double* U, const double* D, const double* Q, int atom = -1);

}  // namespace qv
