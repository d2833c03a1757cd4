// One-centre rotation solvers of the four-orbital atoms: the angle theta
// that mixes s with the p combination of the pair weights P makes
// f = A sin theta - B cos theta - (C/2) sin 2 theta vanish, with (A, B, C)
// from the atom's block (dm_pa4); block and angle are iterated to
// self-consistency. Packed 4x4 blocks (dm_m4444.hpp). Every solver returns 0
// when converged and -1 when not (the last iterate kept).
#pragma once

namespace qv {

// (A, B, C) of the angle condition from the block M and the weights P.
void dm_pa4(double* out, const double* M, const double* P);
// Newton on f in the angle theta (in/out); steps cut to 0.25.
int dm_as4(double* theta, double A, double B, double C);
// The same on the pair cs = (cos theta, sin theta), rotated by arctan of the step.
int dm_cs4(double* cs, double A, double B, double C);
// One solve for a fixed M with the pull w (cos phi, sin phi) added to (A, B).
int dm_acdd11(double* theta, const double* M, const double* P, double phi, double w);
// Block and angle to self-consistency (angle form): the block
// dm_qwdd11(S + s(theta) P, q - 4, 2 v, 0) + I, the angle from S + (B - I)^2.
int dm_aqcdd11(double* theta, double* B, const double* S, const double* P, int maxit, double q, double phi, double w,
               double v, double tol);
// The same on the pair cs with the block at b = 0 and e (2) added to (A, B);
// converged when the sine of the angle moved is at most tol.
int dm_qcdd11(double* cs, double* B, const double* S, const double* P, const double* e, int maxit, double q,
              double tol);

}  // namespace qv
