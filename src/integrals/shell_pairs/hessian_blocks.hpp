// Second derivatives of two- and three-centre terms spread over the packed
// Hessian (lower triangle over the coordinates 3 atom + direction, element
// (i, j), i >= j, at i(i+1)/2 + j) by translational invariance. Both add.
#pragma once

namespace qv {

// A term E(B - A): h6 = d2E/dA dA as xx, yx, yy, zx, zy, zz; added to the
// diagonal blocks of both atoms, subtracted from their cross block. ia, ib
// are first coordinate indices (3 x atom) in either order; ia == ib adds
// nothing (the contributions cancel).
void ijhxy(double* hess, const double* h6, int ia, int ib);

// A term of centres A, B (pair density) and C: h21[0..5] d2E/dA dA and
// [6..11] d2E/dB dB packed as above, [12 + 3r + c] d2E/dB_r dA_c; the C
// blocks follow from d/dC = -(d/dA + d/dB). Any indices, equal ones included.
void ijkhxy(double* hess, const double* h21, int ia, int ib, int ic);

}  // namespace qv
