// Local Lagrange interpolation of tables given at the positions 0, 1, ...,
// n - 1 of a coordinate: cnt functions of n values each, value k of function
// c at tab[c n + k].
#pragma once

namespace qv {

// Weights of the 4, 6 and 8 nodes -1 .. 2, -2 .. 3, -3 .. 4 at offset x.
void cpolint4(double* c, double x);
void cpolint6(double* c, double x);
void cpolint8(double* c, double x);
// out[c] = function c at position x (stencil start trunc(x) clamped to
// [1, n - 3], [2, n - 4], [3, n - 4]; beyond the ends the polynomial is
// extrapolated). The 8-node rule takes a zero at position n, one past the end.
void fpolint4(double* out, const double* tab, int n, int cnt, double x);
void fpolint6(double* out, const double* tab, int n, int cnt, double x);
void fpolint8(double* out, const double* tab, int n, int cnt, double x);
// The adjoint of fpolint8: G[c n + node] += coef[c] times the node's weight.
void gpolint8(double* G, const double* coef, int n, int cnt, double x);

}  // namespace qv
