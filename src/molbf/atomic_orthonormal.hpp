// Per-atom orthonormalisation and alignment of function sets, and the
// symmetric inverse square root they are built from.
#pragma once
#include <cstdint>

namespace qv {

// X = A^(-1/2) (packed, order n) from the eigen-decomposition of the packed
// symmetric A: eigenvectors scaled by eigenvalue^(-1/4), outer products
// summed. collective: every process calls it (diagonalize), else the calling
// process alone (diagm). A metric that is not positive definite stops with
// one line naming who. X and A may not overlap; A is kept.
void mbf_invsqrt(double* X, const double* A, int n, bool collective, const char* who);
// T (e x e, full, column after column; e = sum nA + sum nB) for the packed
// overlap S ordered A functions of all atoms, then B functions of all atoms:
// per atom, the A functions symmetrically orthonormalised, the B functions
// made orthogonal to the atom's A space and symmetrically orthonormalised;
// atoms never mixed. nA may be absent (all zero).
void mbf_atco(double* T, const double* S, const int32_t* nA, const int32_t* nB, int natoms);
// T (square, dimension sum n, full) block-diagonal with the atom's block
// P X_a^T, P = (X_a^T X_a)^(-1/2), X_a the atom's diagonal block of C: the
// rotation that turns X_a into a symmetric positive matrix. T may be C.
void mbf_atoo(double* T, const double* C, const int32_t* n, int natoms);

}  // namespace qv
