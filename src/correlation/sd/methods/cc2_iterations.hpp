// Closed-shell CC2: singles and doubles iterated together with DIIS.
// Energies in Eh; *E the total energy, master only.
#pragma once

namespace qv {

// The linked CC2 residuals G1, G2 at (T1, T2); *Ec (master) the energy of
// those amplitudes, 2 sum T1 Fvo + <T2|Rvvoo>, taken on entry. A, the Q
// records, Z1, Z2 and the AO pair records are work space, as for r_E_CC2.
void r_HT_CC2(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo, const char* Rvvoo,
              const char* Rvovo, const char* Rvvvo, const char* T1, const char* T2, const char* G1, const char* G2,
              const char* A, const char* Qoo, const char* Qvv, const char* Qvo, const char* Z1, const char* Z2,
              const char* Tnnoo, const char* Gnnoo, const char* V, const char* C, double* Ec, int N, int Nc, int No,
              int Nv);

// CC2 (5 DIIS slots). G1, G2, A and the Q records are allocated and freed
// here; Z1, Z2 are the caller's work records (vo, vvoo). The t1 t1 part of
// the four-virtual term goes through the AO integrals V with C (Tnnoo,
// Gnnoo the caller's AO pair records).
void r_E_CC2(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo, const char* Rvvoo,
             double thr, const char* Rvovo, const char* Rvvvo, const char* T1, const char* T2, const char* G1,
             const char* G2, const char* A, const char* Qoo, const char* Qvv, const char* Qvo, const char* Z1,
             const char* Z2, const char* Tnnoo, const char* Gnnoo, const char* V, const char* C, const double* Eref,
             double* E, int N, int Nc, int No, int Nv, int maxit);

}  // namespace qv
