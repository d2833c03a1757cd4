// Fit errors of one training molecule in the contracted fit functions, with
// their derivatives with respect to the functions, and its blocks carried
// into those functions.
#pragma once
#include <cstdint>

namespace qv {

// For one molecule (atoms by element; element-indexed L, n, c, o; A packed
// metric over the primitive fit functions, V = [v, p1, p2, p3] N_f x 4,
// N electrons): errors = (e0 - e0ref, e1 - e1ref) of the charge-constrained
// fit in the contracted functions (the first c + o functions of the element
// blocks C, function j at j n) plus the fixed functions (function 0 of C0).
// Adds to gC (blocks shaped as C, contracted functions only) and gC0 (per
// element n[Z][0] values) the derivatives of w (e0 + w1 e1); with the
// direction dC, dC0 (function 0; either may be null) and hC, hC0 given, adds
// to hC, hC0 the derivative of those derivatives along the direction.
void mdf_EJ_1p(double* errors, double* const* gC0, double** const* gC, double* const* hC0, double** const* hC,
               const double* const* C0, double w, double w1, double** const* C, const double* const* dC0,
               double** const* dC, double** const* sdf, const double* A, const double* V, const int32_t* elements,
               const int32_t* L, const int32_t* const* n, const int32_t* const* c, const int32_t* const* o,
               int natoms, double N);

// The same errors, and X (K x 4, column after column) the negated
// coefficients over the molecule's contracted functions of the constrained
// density fit (column 0) and of the charge-free polarisation fits.
void mdf_FJ_1p(double* errors, double* X, const double* const* C0, double** const* C, double** const* sdf,
               const double* A, const double* V, const int32_t* elements, const int32_t* L, const int32_t* const* n,
               const int32_t* const* c, const int32_t* const* o, int natoms, double N);
// Electrons carried by the molecule's fixed s functions: the sum of qo over
// its atoms' elements (0 without atoms).
int mdf_nq(const int32_t* qo, const int32_t* elements, int natoms);

// One molecule's blocks in its contracted functions, in place: s <- Co^T s,
// the first K values of V <- Co^T (v - A c0), A <- Co^T A Co and
// W <- Co^T W Co (packed K); mode < 0 first turns W into -A^-1 W A^-1,
// mode > 0 turns the contracted W into -Ao^-1 Wo Ao^-1.
void mdf_Vo_1p(double* A, double* W, double* V, double* s, const double* const* C0, double** const* C,
               const int32_t* elements, const int32_t* L, const int32_t* const* n, const int32_t* const* c,
               const int32_t* const* o, int natoms, int mode);

}  // namespace qv
