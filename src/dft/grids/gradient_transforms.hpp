// Own-atom entries of point derivatives by translational invariance: a point
// moves with the atom that owns it, so the derivative for the owner is minus
// the sum over the other atoms of its list. Entry of coordinate 3j + d at
// (3j + d) s for stride s (8 addresses one entry of 8-double blocks).
#pragma once

namespace qv {

// Own entries = -sum over j != own of entry j (incoming own values dropped).
void gtr1(double* a, int s, int own, int n);
// gtr1 on count vectors of 3n values one after another.
void gtr1n(double* a, int s, int own, int n, int count);
// Matrix of order 3n by rows (element (r, c) at (3n r + c) s): symmetrised
// from the lower triangle, then the own rows and columns set so that every
// block row sums to zero; the own rows and columns given are not read.
void gtr2(double* m, int s, int own, int n);

}  // namespace qv
