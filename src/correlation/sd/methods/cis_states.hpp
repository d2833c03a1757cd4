// Closed-shell CIS singlet states by subspace iteration over the sliced
// integral blocks. Hartree.
#pragma once

namespace qv {

// The n lowest CIS singlet excitation energies (relative to the reference)
// into energies[0 .. n-1] (master) and their vectors, normalised to
// 2 sum_ai T_ai^2 = 1, into the n vo vectors of U (master). eo, ev the
// orbital energies, Rvvoo/Rvovo the (ai|bj) and (ab|ij) blocks, thr the
// residual norm of convergence. An unconverged subspace prints one line and
// its last roots stand. Collective.
void r_E_CIS(const char* eo, const char* ev, const char* Rvvoo, const char* Rvovo, const char* U, double* energies,
             double thr, int No, int Nv, int n);

}  // namespace qv
