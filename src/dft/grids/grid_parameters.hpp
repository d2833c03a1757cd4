// Fitted formulas that turn an integration accuracy eps (0 < eps < 1) into
// grid parameters; L = -log2(eps) throughout.
#pragma once

namespace qv {

struct SGrid;

// Partition parameters of apfe: x = 0.748 (L + 12)^0.71 (when x is not null)
// and out[i] = in[i]/(0.38 L + 1.32), i < n (in and out may coincide).
void grid_cr(double* out, const double* in, double* x, int n, double eps);
// The same two numbers into an sGrid (its apow) and/or q = 1/(0.38 L + 1.32).
void grid_pe(SGrid* sgrid, double* q, double eps);
// Dimensionless outer radius 4.38 + 0.205 ln(1 + exp(0.6 (L - 15))); also returned.
double grid_re(double* out, double eps);
// Radial density 0.91, plus 0.0608 (L - 4.2)^1.59 above L = 4.2.
void grid_de(double* out, double eps);

}  // namespace qv
