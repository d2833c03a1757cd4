// The three-body charge-transfer functions of a "qc" triple.
#pragma once

namespace qv {

// f1 = phiA(ra) phiB(rb) sum c_n P_n(cos t) with the row's c0..c3, and f2 =
// tanh(ar (ra - rb)) times the same series with the coefficients m; arms
// xa - xc, xb - xc with peaked factors (aA, r0A, rcA) and (aB, r0B, rcB).
// Both in the triple-block layout of energy_functions.hpp (28 doubles), set.
void mm_fqc(double* f1, double* f2, const double* xa, const double* xb, const double* xc, const double* row,
            double ar, double aA, double aB, double r0A, double r0B, double rcA, double rcB, const double* m,
            int order);

}  // namespace qv
