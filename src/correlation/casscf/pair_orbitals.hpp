// The empty active orbitals of a one-determinant CASSCF point replaced by the
// natural orbitals of the first-order pair functions of its occupied ones.
#pragma once

namespace qv {

// Master only, no messages. When the averaged active density D (packed no x no) has natural
// occupations all within 1e-6 of 0, 1 or 2 (one determinant: the doubly and the na - nb
// singly occupied ones alpha) with at least one empty, the orbitals C (N x N, orbital k at
// k N; nc inactive, no active) become: the occupied natural orbitals first, then the natural
// orbitals of the first-order pair functions (virtual density of the doubles from the
// occupied active spin orbitals into the empty active and external orbitals, orbital energies
// the diagonal of the Fock matrix F, packed AO) in descending occupation, the largest ones
// active. Kt: (mu|nt) over the active pairs (Y N N, AO m, n). Returns the largest pair
// occupation, or a negative value (C untouched) when the point is not of that kind.
double pair_natural_start(const char* C, const char* D, const char* Kt, const char* F, int N, int nc, int no, int na,
                          int nb);

}  // namespace qv
