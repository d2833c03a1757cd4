// The two forms a triangle of the fit-metric record takes after riVinv:
// the (regularised) inverse W, positive semidefinite, so its first element
// is at least 0; or, with "$integral invert=0", the L D L^T factor of -V
// (unit L below the diagonal, -D on it), whose first element -V(0, 0) is
// below 0. The factor is never multiplied out: V^-1 x is the solve, and
// x^T V^-1 x the square of the half solve, whose errors follow |V^-1 x|
// where those of a formed inverse follow |V^-1| |x| (1e-9 .. 3e-8 Eh at
// vmin/vmax 1e-7). Packed triangles of order n as in fit_metric.hpp.
#pragma once

#include <cstdint>
#include <vector>

namespace qv::fit {

// A triangle as riVinv left it, read on the master (and broadcast when
// shared). factor: t holds L D L^T of V, pivots made positive again.
struct MetricTriangle {
  std::vector<double> t;
  int64_t n = 0;
  bool factor = false;
};
bool holds_factor(const double* triangle);
// Flips the sign of every pivot: the factor of V <-> that of -V.
void flip_pivots(double* F, int64_t n);
// Triangle `slot` of record; shared: on every process (collective), else
// on the master only (the others get n and an empty t).
MetricTriangle read_metric(const char* record, int64_t n, int slot, bool shared);
// Y (n x cols) = V^-1 X (Y may be X): the product with the inverse, each sum
// as accurate as in twice the working precision, or the solve. Local.
void inverse_times(const MetricTriangle& V, const double* X, double* Y, int64_t cols);
// The same with the plain product by the packed inverse (the bits of mulmm;
// Y must not overlap X), or the solve. Local.
void inverse_product(const MetricTriangle& V, const double* X, double* Y, int64_t cols);
// The factor form only: Y = D^-1/2 L^-1 X, so that Y_i . Y_j = X_i^T V^-1 X_j. Local.
void half_solve(const MetricTriangle& V, const double* X, double* Y, int64_t cols);
// The packed inverse from either form: the factor's inverse as riVinv
// formed it (triinv, the same bits). Collective; the result on the master,
// on every process when shared.
std::vector<double> packed_inverse(const MetricTriangle& V, bool shared);

}  // namespace qv::fit
