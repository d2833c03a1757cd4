// Gauss-Legendre rules of 2n points on [-1, 1] from a fixed table.
#pragma once

namespace qv {

// The n positive nodes (ascending) and their weights (summing to 1) of the
// 2n-point rule, 1 <= n <= 30; returns n, or 0 with nothing written.
int gquad(double* x, double* w, int n);

}  // namespace qv
