// Orientation-free distances between minimal-basis density blocks: an atom's
// one-centre block against another's over all rotations (with or without
// inversion), a bond's two-centre block, turned into its bond frame, against
// another's over the turns about the bond axis (with inversion, with the ends
// exchanged). Functions of an atom of degree L are the (L+1)^2 real solid
// harmonics of degrees 0..L in the order of rotCll; L lies in 0..3.
#pragma once

#include "integrals/auxiliary/bond_frame.hpp"

namespace qv {

constexpr int kDmtMaxDegree = 3;
constexpr int kDmtMaxFunctions = 16;  // (kDmtMaxDegree + 1)^2

// One-centre blocks are packed lower triangles of n = (L+1)^2; U holds four
// orthonormal 4-vectors (row 0 the reference quaternion), x the tangent step.
// out: the rotated block R P R^T, then (order >= 1) its 3 first and (order 2)
// its 6 second derivatives in x, packed (1,1), (2,1), (2,2), (3,1), (3,2),
// (3,3). mode != 0: the rotation combined with the inversion.
void dmt_diiu(double* out, const double* P, const double* U, const double* x, int mode, int L, int order);
// f = |Q - P2|^2 of the rotated P1 and, as order asks, its gradient (3) and
// packed Hessian (6) after it in res (10 doubles); returns f.
double dmt_fdiiu(double* res, const double* P1, const double* P2, const double* U, const double* x, int mode, int L,
                 int order);
// Restricted Newton steps on the rotation from the unit quaternion q: 0 when
// the gradient falls to gtol (f and q written), 1 after maxit steps without
// (nothing written); maxit <= 0 evaluates f at q and returns 0.
int dmt_fdiio(double* f, double* q, const double* P1, const double* P2, int mode, int L, double gtol, double emin,
              double radius, int maxit);
// The smallest converged f over the (6L+6) turns of every point of the
// Lebedev rule of degree 6L+5; -1 when no start converged.
void dmt_ddii(double* d, const double* P1, const double* P2, int mode, int L);
// Prints f and the gradient and Hessian against central differences (step 1e-4).
void dmt_fdiiu_test(const double* P1, const double* P2, const double* q, int mode, int L);

// Two-centre blocks X: na x nb, na = (La+1)^2 rows of the first atom, the row
// index fastest; dmt_dijz (bond_frame.hpp) turns them into the bond frame.
// X turned about z by phi, then (order >= 1) its first and (order 2) second
// angle derivative, each na x nb. Mode bit 1: with the inversion; bit 2: X^T
// in place of X (na = nb only).
void dmt_dijx(double* out, const double* X, int mode, int La, int Lb, int order, double phi);
// res = f, f', f'' (as order asks) of f(phi) = |T(phi) - X2|^2; returns f.
double dmt_fdijx(double* res, const double* X1, const double* X2, int mode, int La, int Lb, double phi, int order);
// Newton steps in phi, each at most hmax: 0 converged (|f'| <= tol; f, phi
// written), -1 a second derivative <= 0 met, 1 maxit steps without (or maxit <= 0).
int dmt_fdijo(double* f, double* phi, const double* X1, const double* X2, int mode, int La, int Lb, int maxit,
              double tol, double hmax);
// The smallest value over a grid of 16(La+Lb)+1 angles refined from each grid
// minimum; negated when no refinement converged.
void dmt_ddij(double* d, const double* X1, const double* X2, int mode, int La, int Lb);
// Prints f, f', f'' against central differences (step 1e-4) at phi.
void dmt_fdijx_test(const double* X1, const double* X2, int mode, int La, int Lb, double phi);

}  // namespace qv
