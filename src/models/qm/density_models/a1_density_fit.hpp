// The fit of the a1 parameters to a given density D0: f = 1/2 |P(c, a) -
// D0|^2 over the whole symmetric matrix, P the a1 density of F with every
// diagonal block's trace that of D0 (atom basis). Gradients by the elements
// of c and by a (Gc, Ga), or by the angles at zero (Gr); Hessian products.
#pragma once

#include <cstdint>

namespace qv {

void qm_t_fDa1D0(double* f, double* Gc, double* Ga, const double* D0, const double* F, const double* c,
                 const double* a, const int32_t* offsets, int L);
void qm_t_fDa1D0o(double* f, double* Gr, double* Ga, const double* D0, const double* F, const double* c,
                  const double* a, const int32_t* offsets, int L);
// (Xc, Xa) = the Hessian by (c, a) times (dc, da).
void qm_t_fxDa1D0(double* Xc, double* Xa, const double* D0, const double* F, const double* c, const double* a,
                  const double* dc, const double* da, const int32_t* offsets, int L);
// (Xr, Xa) = the Hessian by (angles, a) at zero angles times (dr, da).
void qm_t_fxDa1D0o(double* Xr, double* Xa, const double* D0, const double* F, const double* c, const double* a,
                   const double* dr, const double* da, const int32_t* offsets, int L);
// Newton steps over the angles and a (eigenvalues of the Hessian floored at
// 2^-24 max(1, |h_max|), largest step component 1/16, quartered after a
// step that raised f, which is taken back, and doubled again after each one
// that did not) on every process (the master's arrays) until the largest
// gradient reaches tol or after maxit steps. Returns 0 when converged, 1 at
// the limit (c and a then the best point met).
int qm_t_fDa1D0_opt2(const double* D0, const double* F, double* c, double* a, const int32_t* offsets, int L,
                     double tol, int maxit);
// Prints the gradient and the Hessian products beside central differences
// (step 2^-16) by every element of c and a, then "gmax =", "hmax =".
void qm_t_fDa1D0_test(const double* D0, const double* F, const double* c, const double* a, const int32_t* offsets,
                      int L);

}  // namespace qv
