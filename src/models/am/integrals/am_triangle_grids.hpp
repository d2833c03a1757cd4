// Quadrature grids over the shapes of an atom triple (A, B, C): a point is
// a whole triangle (the positions of A, B and C, 9 doubles, in the xz
// plane), its weight integrates over the positions of B and C relative to
// A with the overall rotations left out.
#pragma once

namespace qv {

// In the triangle variables: for r (outer), s, u (inner), A = (0, 0, r/2),
// B = -A, C = (sqrt((r + s) s (1 - u^2)), 0, (r/2 + s) u), weight ((r/2 +
// s)^2 - (r u/2)^2) r^2 w_u w_s w_r; u from the nt-point Gauss-Legendre rule
// (nt even, at most 60), s and r from radial rules of power m and the scale.
void grid3tsr(double* points, double* weights, double* u, double* wu, double* s, double* ws, double scale, double* r,
              double* wr, int m, int nt, int ns, int nr);
// In two distances from A and their angle: for d1 (outer), d2, u (inner), A
// at the origin, B = (0, 0, d1), C = (d2 sqrt(1 - u^2), 0, d2 u), weight
// d1^2 d2^2 w_u w_d1 w_d2, one radial rule for both distances.
void grid3trr(double* points, double* weights, double* u, double* wu, double* d, double* wd, double scale, int m,
              int nt, int nr);
// The radial rule of power 5 and scale 25 in values and weights (the two
// leading arguments are not read).
void grid3rrr(double*, double*, double* r, double* w, int n);
// e^-(0.5 |AB| + 0.75 |AC| + |BC|).
double fgrid3test(const double* A, const double* B, const double* C);
// Prints the integral of fgrid3test over both grids, for the three labellings.
void grid3test(int nt, int ns, int nr);

}  // namespace qv
