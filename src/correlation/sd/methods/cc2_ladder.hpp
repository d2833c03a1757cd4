// The four-virtual term of the CC2 doubles, the ladder on tau = t1 t1, with
// the singles folded into the AO integrals one occupied index at a time.
#pragma once

namespace qv {

// G_abij += sum_cd (ac|bd) t_ci t_dj: I the per-process AO integral record,
// C the N x N orbitals (core, occupied, virtual columns), T1 the vo
// singles (master), Gnn the AO pair work record (N, N, No, No; overwritten),
// G a vvoo record (added to). False, with nothing written, when the work
// arrays do not fit the arena of every process (the caller then takes the
// pair route, r_H22Tnn). Collective.
bool r_H22T1T1(const char* I, const char* C, const char* T1, const char* Gnn, const char* G, int N, int Nc, int No,
               int Nv);

}  // namespace qv
