// CISDTQ over the spin-orbital bench records: the lowest NE states in the
// space of the reference and its single to quadruple excitations, by the
// several-state subspace iteration over full antisymmetric arrays.
#pragma once

namespace qv {

// in: the nine spin-orbital records (s_ECISD's order); 1 <= NE <= No Nv + 1.
// Refuses, before any allocation, a case of 2^31 quadruples or more.
void s_ECISDTQ(const char* const in[9], int No, int Nv, int NE);
// The same vectors with a quintuples block ((No Nv)^5 doubles, under 2^31)
// that stays zero: CISDTQ's states in the longer vector.
void s_ECI12345(const char* const in[9], int No, int Nv, int NE);

}  // namespace qv
