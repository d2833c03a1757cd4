// Angular level of every sGrid shell from a fitted formula in the scaled
// shell radius rho, the scaled distance D of a neighbour and the accuracy
// L = -log2(eps).
#pragma once

namespace qv {

struct SGrid;

// Building blocks of grid_fl.
double grid_fl_ev(double z);                        // 1/(1 + e^z)
double grid_fl_le(double a, double k);              // ln(1 + e^(k a))/k, a for k a >= 36
double grid_fl_p(double a, double k);               // (e^(a k) - 1)/k, 0 for a <= 0
double grid_fl_ee(double a, double beta, double gamma);  // (b + g)/(b e^(-g a) + g e^(b a))
double grid_fl_r8(double a, double b, double c);    // smooth minimum of b a and c
double grid_fl_b0(double a, double c0, double c1, double c2, double c3, double c4, double h);
double grid_fl_b(double a, double b, double c, double e, double f, double g, double h, double l);
double grid_fl_c(double a, double c0, double c1, double c2, double c3, double c4, double h, double l, double m);
// Level (not yet an integer) demanded on a shell of scaled radius rho by a
// neighbour at scaled distance D, for accuracy L.
double grid_fl(double rho, double D, double L);
// Axes of every atom and sphere size of every shell of an sGrid, and ntotal.
void sgrid_l(SGrid* grid, const double* coords, double eps);

}  // namespace qv
