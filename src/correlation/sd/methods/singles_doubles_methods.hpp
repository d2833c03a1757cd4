// Closed-shell singles-doubles methods: CISD and CCSD amplitude iterations
// with DIIS. Energies in Eh; *E the total energy, master only.
#pragma once

namespace qv {

// CISD (5 DIIS slots). Rvvvv null with direct != 0: the AO-basis ladder;
// then Z = T2 / (1 + <T|T>) and Znnoo its AO form are written too.
void r_E_CISD(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo, const char* Rvvoo,
              double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* T1, const char* T2,
              const char* Z, const char* Tnnoo, const char* Znnoo, const char* Gnnoo, const char* V, const char* C,
              const double* Eref, double* E, int N, int Nc, int No, int Nv, int direct, int maxit);
// CCSD with K DIIS slots (1 to 8); G1, G2, A, B and the Q records are
// allocated and freed here.
void r_E_CCSD(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo, const char* Rvvoo,
              double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* T1, const char* T2,
              const char* G1, const char* G2, const char* A, const char* B, const char* Qoooo, const char* Qvooo,
              const char* Qvvoo, const char* Qoo, const char* Qvo, const char* Qvv, const char* Tnnoo,
              const char* Gnnoo, const char* V, const char* C, const double* Eref, double* E, int N, int Nc, int No,
              int Nv, int direct, int maxit, int K);

}  // namespace qv
