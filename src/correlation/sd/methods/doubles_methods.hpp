// Closed-shell doubles methods: CCD and CID amplitude iterations with DIIS.
// Energies in Eh; *E the total energy (reference included), master only.
#pragma once

namespace qv {

// CCD. Rvvvv null with direct != 0: the ladder goes through the AO basis
// (r_H22Tnn with V, C, Tnnoo, Gnnoo). K DIIS slots, 1 to 8.
void r_E_CCD(const char* eo, const char* ev, const char* Roooo, const char* Rvvoo, const char* Rvovo,
             const char* Rvvvv, double thr, const char* T, const char* G, const char* Qoooo, const char* Qvvoo,
             const char* Qoo, const char* Qvv, const char* Tnnoo, const char* Gnnoo, const char* V, const char* C,
             const double* Eref, double* E, int N, int Nc, int No, int Nv, int direct, int maxit, int K);
// CID over the stored four-virtual integrals.
void r_E_CID(const char* eo, const char* ev, const char* Roooo, const char* Rvvoo, const char* Rvovo,
             const char* Rvvvv, double thr, const char* T, const double* Eref, double* E, int No, int Nv, int maxit,
             int K);
// CID with the AO-basis ladder; afterwards Z = T / (1 + <T|T>) and Znnoo its
// AO back-transformation.
void r_E_CID_v3(const char* eo, const char* ev, const char* Roooo, const char* Rvvoo, const char* Rvovo, const char* T,
                double thr, const char* Z, const char* G, const char* Tnnoo, const char* Znnoo, const char* Gnnoo,
                const char* V, const char* C, const double* Eref, double* E, int N, int Nc, int No, int Nv, int maxit,
                int K);
// The fourth-order singles of converged CCD doubles T2: T1 = -G1 / d, *E4 =
// <T1|G1> (master, Eh), Y the doubles they feed back (pair symmetrised). G1
// is created and freed here.
void r_E_4S(const char* eo, const char* ev, const char* Rvooo, const char* Rvvvo, const char* T1, const char* T2,
            const char* Y, const char* G1, double* E4, int No, int Nv);

}  // namespace qv
