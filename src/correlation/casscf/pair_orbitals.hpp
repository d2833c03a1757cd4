// The empty active orbitals of a one-determinant CASSCF point replaced by the
// natural orbitals of the first-order pair functions of its occupied ones,
// and the fixed turn of a one-determinant point's empty active orbitals into
// the external ones (CASSCF and MCSCF).
#pragma once

#include <cstdint>

namespace qv {

// Master only, no messages (CASSCF and MCSCF). When the averaged active density D (packed no x no) has natural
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

// Every process, no messages. The fixed turn of the empty active orbitals t (empty[t] != 0, t < no)
// into the nv external ones: the active -> virtual block of a rotation vector (element a + t nv, the
// last no nv of its length elements; radians), the same on every process and process count.
void empty_active_turn(double* x, int64_t length, const int32_t* empty, int no, int nv);

}  // namespace qv
