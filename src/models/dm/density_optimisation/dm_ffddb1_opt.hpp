// Update-map optimisers of the DDb1 variables x (angles, pair part, block
// part when flags != 0, always for dm_ffoDDb1_opt): each iteration the maps
// propose angles, blocks and pair values; angles and blocks take the
// proposal whole and the pair part moves along its proposed change by the
// step of a line model (the exact quartic, or the Gauss-Newton quadratic with
// the pair-update parameters par). Context arrays of dm_tddb1.hpp; W the
// block weight (u = 1/W unless flag bit 8). 0 when converged (the largest
// proposed or taken change at most tol), -1 after maxit iterations (x the
// last iterate). print != 0 prints the iterations.
#pragma once
#include <cstdint>

namespace qv {

int dm_ffDDb1_opt(double* x, const double* bd, const double* q, const double* R, const double* wa, const double* wb,
                  double W, double tol, const int32_t* o, int n, int flags, int maxit, int print);
int dm_ffoDDb1_opt(double* x, const double* bd, const double* q, const double* R, const double* wa, const double* wb,
                   double tol, const double* par, const int32_t* o, int n, int maxit, int print);
// The step of the quartic model m(t) = a1 t + a2 t^2 + a3 t^3 + a4 t^4 (a =
// a1..a4): the stationary point of lowest m (the first of equal ones); with
// a4 = 0 the lowest point of the remaining cubic or quadratic on |t| <= 1.
// Writes the candidate steps and model changes (at most 3 each) and the
// chosen index; returns the step.
double dm_q4step(const double* a, double* t, double* dm, int* count, int* chosen);

}  // namespace qv
