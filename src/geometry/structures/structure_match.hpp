// Matching of two structures of the same atoms numbered differently.
#pragma once
#include <cstdint>

namespace qv {

// Match value of X1 and X2 (n atoms, 3n doubles each, any length unit) with
// element lists Z1, Z2: the smallest root-sum-square distance after the best
// rotation (rotdist, unit weights) over the atom correspondences tried, or the
// smallest signature mismatch above tol met on the way; it is at most tol
// exactly when a correspondence within tol was found. -1 when n < 1 or the
// elements cannot be matched atom for atom; 0 for n = 1. map (n ints, may be
// null): map[m] = the atom of X2 matched to atom m of X1. invert: the mirror
// image of X1 through its centroid is compared.
double molcmp(int32_t* map, const double* X1, const double* X2, const int32_t* Z1, const int32_t* Z2, int n, double tol,
              int invert);

}  // namespace qv
