// Becke's fuzzy-cell weights of a point among n atoms, w_a = P_a / sum_b P_b
// with P_a the product of the cell functions s_ab over b != a (step order k),
// and their exact first and second derivatives in the atom positions.
#pragma once

namespace qv {

// w[a] for every atom (summing to 1); nothing for n < 1.
void wnpolyn(double* w, const double* P, const double* atoms, int k, int n);
// The weight of atom iat alone.
void w1polyn(double* w, const double* P, const double* atoms, int k, int iat, int n);
// With its gradient g (3n: x, y, z of atom 0, then atom 1, ...) and, when gP
// is not null, its gradient in the point (minus the sum of the blocks).
void wx1polyn(double* w, double* gP, double* g, const double* P, const double* atoms, int k, int iat, int n);
// With gradient g (3n) and Hessian H (packed lower triangle of order 3n).
void wxy1polyn(double* w, double* g, double* H, const double* P, const double* atoms, int k, int iat, int n);
// Print the analytic derivatives beside central differences.
void wx1polyn_test(const double* P, const double* atoms, int k, int iat, int n);
void wxy1polyn_test(const double* P, const double* atoms, int k, int iat, int n);

}  // namespace qv
