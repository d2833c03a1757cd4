// Optimisers and response solvers on the DDb1 functional itself (value,
// gradient and Hessian products of dm_ffddb1.hpp; variant != 0 the
// per-pair-angle layout): conjugate directions with a capped step (the
// update maps' proposal or the gradient as direction), Newton steps with the
// full Hessian in a level-shifted trust radius, and the response equations
// H X = -R by conjugate gradients or by the eigen-decomposition of H. a, b
// the block-variable weights; context arrays of dm_tddb1.hpp. The
// optimisers and dm_ffDDb1_inv1 return 0 when converged and -1 when not
// (also for maxit <= 0); print != 0 prints the iterations.
#pragma once
#include <cstdint>

namespace qv {

int dm_ffDDb1_opt1(double* x, const double* bd, const double* q, const double* R, const double* wa, const double* wb,
                   double a, double b, double tol, double maxstep, const int32_t* o, int n, int variant, int flags,
                   int maxit, int print);
int dm_ffDDb1_opt2(double* x, const double* bd, const double* q, const double* R, const double* wa, const double* wb,
                   double a, double b, double tol, double radius, const int32_t* o, int n, int variant, int flags,
                   int maxit, int print);
// X solves H X = -R (H at weights (0, b), per-atom layout); Rhs unchanged.
int dm_ffDDb1_inv1(double* X, const double* Rhs, const double* x, const double* bd, const double* q, const double* R,
                   double b, double tol, const double* wa, const double* wb, const int32_t* o, int n, int flags,
                   int maxit, int print);
// X = -H^-1 Rhs for m right-hand sides (L x m by rows), eigenvalues raised
// to 2^-24; returns L.
int dm_ffDDb1_inv2(double* X, const double* Rhs, const double* x, const double* bd, const double* q, const double* R,
                   double a, double b, const double* wa, const double* wb, const int32_t* o, int n, int m,
                   int variant, int flags);
// Prints the gradient and the Hessian beside central differences (2^-16).
void dm_ffDDb1_test(const double* x, const double* bd, const double* q, const double* R, const double* wa,
                    const double* wb, double a, double b, const int32_t* o, int n, int variant, int flags);

}  // namespace qv
