// CCSDT over the spin-orbital bench records: the ground state with singles,
// doubles and triples amplitudes, printed one line a pass.
#pragma once

namespace qv {

// in: the nine spin-orbital records (s_ECISD's order). s_ECCSDT converges
// CCSD first, then CCSDT from it, the quadruples and quintuples of e^T
// through factorised kernels; s_ECCSDT_n9 forms the quadruples (No Nv)^4
// long (refused past 2^31 before any allocation) and runs CCSDT alone.
// Noa, Nva: the alpha spin orbitals, first in each class (the factorised
// triples terms then run over the spin blocks that can be nonzero); the
// default -1 takes all as one spin.
void s_ECCSDT(const char* const in[9], int No, int Nv, int Noa = -1, int Nva = -1);
void s_ECCSDT_n9(const char* const in[9], int No, int Nv);

}  // namespace qv
