// Becke's cell function of an ordered atom pair (A, B) at a point P,
// s = 1/2 - f(mu)/2 with mu = (|P - A| - |P - B|)/|A - B|, and its exact first
// and second derivatives in the positions of A and B (P held fixed).
#pragma once

namespace qv {

// Step order k: k > 0 Becke's polynomial p(t) = 1.5 t - 0.5 t^3 applied k
// times, k = 0 the linear step, k < 0 the smooth step f01exp.
void wpoly(double* s, const double* P, const double* A, const double* B, int k);
// gA, gB: 3 each.
void wxpoly(double* s, double* gA, double* gB, const double* P, const double* A, const double* B, int k);
// hAA, hBB: packed lower triangles (xx, yx, yy, zx, zy, zz); hBA: 9, element
// d2s/dB_i dA_j at 3 i + j.
void wxypoly(double* s, double* gA, double* gB, double* hAA, double* hBA, double* hBB, const double* P,
             const double* A, const double* B, int k);
// Print the analytic derivatives beside central differences.
void wxpoly_test(const double* P, const double* A, const double* B, int k);
void wxypoly_test(const double* P, const double* A, const double* B, int k);

}  // namespace qv
