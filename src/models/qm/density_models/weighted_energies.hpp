// Weighted energies of the density models: a matrix A stands in for the
// Fock matrix F, the model's parameters are solved for A (in place, each
// evaluation restarting from the last values), and E(A) is the true energy
// tr(F D) of the model density plus weighted penalties; the gradient G by
// A (full-matrix convention: an off-diagonal packed element moves A_kl and
// A_lk, its derivative is 2 G_kl) follows by the chain rule through the
// solved model. Called by every process together; E, G and the lines are
// the master's.
#pragma once

#include <cstdint>

namespace qv {

// a model (packed per-atom blocks d): E = tr(F D) + w0 <Y, z0 Y> [flag:
// - <F, {z0 Y, D} - z0 Y>] + w2 sum_I |d_I - I/2|^2 + w1 |A - F|^2, Y = D^2
// - D, z0 the atom-pair weights z (packed L x L) on the off-diagonal blocks,
// zero on the diagonal ones.
void qm_t_EDDaw(double* E, double* G, const double* A, const double* F, double* d, const double* z,
                const int32_t* offsets, int flag, int L, double N, double w0, double w1, double w2, double tol);
// Nonlinear conjugate gradients on A (maxdir directions, maxls line steps
// each); ends when the largest |G| reaches gtol.
void qm_t_EDDaw_opt1(double* A, const double* F, double* d, const double* z, const int32_t* offsets, int flag,
                     double N, double w0, double w1, double w2, double tol, double gtol, int L, int maxdir, int maxls);
// Newton steps on A with the Hessian from central differences of G (step
// 2^-12), a restricted step of largest component 1/32.
void qm_t_EDDaw_opt2n(double* A, const double* F, double* d, const double* z, const int32_t* offsets, int flag,
                      double N, double w0, double w1, double w2, double tol, double gtol, int L, int maxit);
// Prints E, G and their central-difference checks ("G(j,i) = value (diff)").
void qm_t_EDDaw_test(double* A, const double* F, double* d, const double* z, const int32_t* offsets, int flag, int L,
                     double N, double w0, double w1, double w2, double tol);

// a1 model (blocks c, values a; one total N): E = tr(F D) + w0 |D^2 - D|^2
// + w2 sum_k (a_k - 1/2)^2 + w1 |A - F|^2; flag is the mode of the a1 solve
// and of its derivative.
void qm_t_EDDa1w(double* E, double* G, const double* A, const double* F, double* c, double* a, const int32_t* offsets,
                 int L, int flag, double N, double w0, double w1, double w2, double tol);
void qm_t_EDDa1w_opt2n(double* A, const double* F, double* c, double* a, const int32_t* offsets, int L, double N,
                       double w0, double w1, double w2, double tol, double gtol, int flag, int maxit);
void qm_t_EDDa1w_test(double* A, const double* F, double* c, double* a, const int32_t* offsets, int L, int flag,
                      double N, double w0, double w1, double w2, double tol);

// a0 model (values a, masks: Z o X the atom-pair blocks times z, diagonal
// blocks times z_ii; zc o X the same with zc): D' = Z o D, Y = D'^2 - D',
// Zq = Z o for odd levels, the identity for even ones: E = <F, D'> + [level
// >= 1] w0 <Y, Zq Y> - [level >= 3] <F, {Zq Y, D'} - Zq Y> + w2 sum_k (a_k -
// 1/2)^2 + <zc o D, D> / 2 + (w1 / n) (N + tr A)^2. mode and maxit go to
// the a0 solve; print 1 prints the pieces, 2 also the defect. Dout (when
// not null) receives D' less the first-order correction of level >= 3.
void qm_t_EDDa0w(double* Dout, double* E, double* G, const double* A, const double* F, double* a, const double* z,
                 const double* zc, const int32_t* offsets, int L, int mode, int level, int maxit, int print, double N,
                 double w0, double w1, double w2, double tol);
// HX = the change of G along X (the values solved for A).
void qm_t_ExDDa0w(double* HX, const double* A, const double* X, const double* F, double* a, const double* z,
                  const double* zc, const int32_t* offsets, int L, int mode, int level, double N, double w0, double w1,
                  double w2);
// Conjugate gradients on A (first trial steps with curvature 1); one more
// evaluation at the end prints the pieces and leaves Dout.
void qm_t_EDDa0w_opt1(double* Dout, double* A, const double* F, double* a, const double* z, const double* zc,
                      const int32_t* offsets, int L, int mode, int level, int maxdir, int maxls, double N, double w0,
                      double w1, double w2, double tol, double gtol);
// Prints E, G and their central-difference checks; htest 1 also the
// Hessian of the differences, htest >= 2 that of qm_t_ExDDa0w compared with
// them ("dH(MAX) = ").
void qm_t_EDDa0w_test(double* A, const double* F, double* a, const double* z, const double* zc, const int32_t* offsets,
                      int L, int mode, int level, int htest, double N, double w0, double w1, double w2, double tol);

}  // namespace qv
