// The packed stores of the QM model spread over all functions as one
// packed pair supermatrix ((mu nu|lambda sigma) at T(T(mu, nu), T(lambda,
// sigma))), and the electronic potential of the density at points.
#pragma once

#include <cstdint>

namespace qv {

// over N0 functions, or N0 + N1 with set1 (the term-1 store follows the
// term-0 store); bits: the store's hybrid (4) and (ij|ij) (8) blocks.
void qm_movRn_1p(double* S, const double* R, const int32_t* off, int n, int bits, int level, int set1);
void qm_movR6n_1p(double* S, const double* R6, int N0);
void qm_movZn_1p(double* S, const double* Z, const int32_t* off, int n, int set1);
// Adds the six-index tensor contracted with each atom's own set-0 density block.
void qm_movR3Dn_1p(double* S, const double* D, const double* R3, const int32_t* off, int n);
// Potential of the set-0 density (packed) and of the mixed set-0 x set-1
// density (layout > 0 full N0 x N1, 0 packed combined, < 0 per atom) at
// points, added to values.
void qm_Vr0Dn_1p(double* values, const double* D, const double* points, const double* X, const int32_t* Z,
                 const char* qmdata, int np, int n);
void qm_Vr1Dn_1p(double* values, const double* D, const double* points, const double* X, const int32_t* Z,
                 const char* qmdata, int np, int n, int layout);
[[noreturn]] void qm_VrDn_1p();

}  // namespace qv
