// The one-centre blocks D(x, R) of the DDb1 state (a DmBlockVector) as the
// sum of every pair's contribution, and their derivative forms. x holds the
// n1 atom angles, then per pair j < i in row order one amplitude, or (h, w)
// for a pair of two four-orbital atoms (length dm_nt(n, n1, 0)); a block part
// after it is not read. W . D is the full-matrix inner product over the
// blocks; W is held fixed. Coordinate matrices are 3n rows (3 atom + x, y, z)
// of N = n + 9 n1 (the x forms of D) or m >= nt (the forms in the space of x)
// columns; Hessians packed 3n x 3n. Forms named "adds" add; the others
// overwrite (the matrices are cleared first).
#pragma once
#include <cstdint>

namespace qv {

void dm_fDDb1(double* D, const double* x, const double* R, const int32_t* o, int n);
void dm_fDDb1x(double* Dx, const double* x, const double* R, const int32_t* o, int n);
// Adds the coordinate gradient and Hessian of W . D.
void dm_fDDb1g(double* G, const double* W, const double* x, const double* R, const int32_t* o, int n);
void dm_fDDb1h(double* H, const double* W, const double* x, const double* R, const int32_t* o, int n);
// (dD/dx) v and its coordinate derivative; the second derivative along u, v.
void dm_fxDDb1(double* Dv, const double* x, const double* v, const double* R, const int32_t* o, int n);
void dm_fxDDb1x(double* Dvx, const double* x, const double* v, const double* R, const int32_t* o, int n);
void dm_fxxDDb1(double* Duv, const double* x, const double* u, const double* v, const double* R, const int32_t* o,
                int n);
// Adds (dD/dx)^T W, its coordinate derivative, and the coordinate gradient
// and Hessian of lambda . (dD/dx)^T W.
void dm_gDDb1(const double* W, double* g, const double* x, const double* R, const int32_t* o, int n);
void dm_gDDb1x(const double* W, double* Gx, const double* x, const double* R, const int32_t* o, int m, int n);
void dm_gDDb1g(double* G, const double* W, const double* lambda, const double* x, const double* R, const int32_t* o,
               int n);
void dm_gDDb1h(double* H, const double* W, const double* lambda, const double* x, const double* R, const int32_t* o,
               int n);
// Adds the Hessian of W . D over x applied to v, its coordinate derivative,
// and the third derivative contracted with u and v.
void dm_yDDb1(const double* W, double* g, const double* x, const double* v, const double* R, const int32_t* o, int n);
void dm_yDDb1x(const double* W, double* Gx, const double* x, const double* v, const double* R, const int32_t* o, int m,
               int n);
void dm_yxDDb1(const double* W, double* g, const double* x, const double* u, const double* v, const double* R,
               const int32_t* o, int n);

// Checks against central differences (step 2^-12; R and x restored), print
// only: dm_fDDb1x against dm_fDDb1, dm_gDDb1x against dm_gDDb1 (W = D), and
// dm_yxDDb1 against dm_yDDb1 along v (W = D; test1: every unit vector v).
void dm_fDDb1x_test(const double* x, double* R, const int32_t* o, int n);
void dm_gDDb1x_test(const double* x, double* R, const int32_t* o, int n);
void dm_yxDDb1_test(const double* x, const double* u, const double* v, const double* R, const int32_t* o, int n);
void dm_yxDDb1_test1(const double* x, const double* u, const double* R, const int32_t* o, int n);

}  // namespace qv
