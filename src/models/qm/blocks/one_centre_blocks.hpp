// One-centre blocks of the QM model: the atom's diagonal Hamiltonian block
// and its per-function diagonal, and the one-centre dipole matrices. Blocks
// are stored with the first index fastest (element (p, q) at p + R q).
#pragma once

namespace qv {

// (L + 1)^2 x (n + 1)^2 block, zero but out(p, p) = values[l] on the shells
// l <= min(L, n).
void qm_Hii(double* out, const double* values, int L, int n);
// out[p] = values[l] over the (L + 1)^2 functions.
void qm_Hi(double* out, const double* values, int L);
// Three (LA + 1)^2 x (LB + 1)^2 matrices x, y, z from the rank-1 entries of
// a multipole list ("q1a" with cross 1; "qa", "q2a" with cross 0, LA = LB,
// symmetric).
void qm_Hrii(double* out, const double* values, int LA, int LB, int cross);

}  // namespace qv
