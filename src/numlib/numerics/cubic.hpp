// Real roots of cubic equations in closed form.
#pragma once

namespace qv {

// Real roots of a3 x^3 + a2 x^2 + a1 x + a0 = 0 (a3 != 0); returns 1 or 3,
// three roots in descending order.
int rcubic(double* roots, double a0, double a1, double a2, double a3);
// Real roots of x^3 + p x + q = 0; returns 1 or 3.
int r0cubic(double* roots, double p, double q);
// Accuracy listing of r0cubic over powers of two.
void cubic_test(int elo, int qlo, int ehi, int qhi, int mode);

}  // namespace qv
