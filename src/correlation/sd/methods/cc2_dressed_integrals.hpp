// The T1-dressed integrals of the CC2 doubles through the AO integrals.
#pragma once

namespace qv {

// G_abij = (a~ i~|b~ j~) with holes C_o + C_v t1 and particles
// C_v - C_o t1^T: I the per-process AO integral record, C the N x N
// orbitals (core, occupied, virtual columns; master), T1 the vo singles
// (master), G a vvoo record (overwritten). False, with nothing written,
// when the work arrays do not fit the arena of every process. Collective.
bool r_HK_CC2(const char* I, const char* C, const char* T1, const char* G, int N, int Nc, int No, int Nv);

}  // namespace qv
