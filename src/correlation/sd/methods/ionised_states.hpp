// Ionised states of a closed-shell reference in the space of one-hole and
// two-hole-one-particle configurations. Hartree.
#pragma once

namespace qv {

// CISDI: the n lowest roots of (H - E_ref) by a block subspace iteration
// (basis orthonormal in the spin-adapted metric, at most n (maxit + 1)
// vectors) from the n highest holes, then checked with the next holes and
// the lowest 2h1p configurations (a lower root found replaces them, and
// the run prints one line and the n), reporting state g (from 0, g < n),
// the g-th lowest: its vector into X1 (No, master) and X2 (voo), its total
// energy *Eref + lambda_g into *E (master).
// Integrals as r_HT_CISDI; thr the residual norm of convergence. A
// subspace that fills first prints one line; the last roots stand. At least
// one pass runs. Collective.
void r_E_CISDI(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo,
               const char* Rvvoo, double thr, const char* Rvovo, const char* X1, const char* X2, const double* Eref,
               double* E, int No, int Nv, int g, int n, int maxit);

}  // namespace qv
