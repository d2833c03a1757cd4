// Start data of single-excitation eigenproblems on the master: the
// orbital-energy differences of all single excitations and unit start
// vectors at the smallest of them. Excitation (i, a) of a spin block sits at
// i nv + a (virtual index fastest); the beta block follows the alpha block.
// Energies in hartree. Master only; nothing is broadcast.
#pragma once

namespace qv {

// The differences e_a - e_i over the orbitals after the nc core ones (orbital
// energies eps_a, eps_b, n' = N - nc). openshell 0 (unrestricted): the alpha
// block na (n' - na), then the beta block nb (n' - nb) from eps_b. Otherwise
// (restricted, na >= nb, eps_a only): nb (na - nb) differences from the doubly
// to the singly occupied orbitals, then na (n' - na) to the virtual ones.
void E0CIS(const char* diagonal, const char* eps_a, const char* eps_b, int nc, int na, int nb, int N, int openshell);
// count unit vectors of length n into slots 0 .. count - 1 of vectors: slot r
// has its 1 at the position of the r-th smallest diagonal value (ties keep
// their order). count <= n.
void T0CI(const char* vectors, const char* diagonal, int n, int count);

}  // namespace qv
