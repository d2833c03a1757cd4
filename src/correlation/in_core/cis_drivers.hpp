// CIS drivers over the bench's MO records: the full CIS matrix, its
// eigenvalues (excitation energies, hartree) and, for the chosen state,
// density blocks. Records are names of the record store, read whole.
#pragma once

namespace qv {

// Spin orbitals: prints " E(CIS):" and all eigenvalues, *E = eigenvalue IE
// (from 0), prints the state's Doo and Dvv. NE is not read.
void s_ECIS(const char* Foo, const char* Fvv, const char* Rvovo, double* E, int No, int Nv, int NE, int IE);
// Unrestricted, spin-conserving (alpha singles first): prints " E(CIS):" and
// the lowest NE eigenvalues; stores nothing. Rvvooba is not read.
void u_ECIS(const char* Fooa, const char* Foob, const char* Fvva, const char* Fvvb, const char* Rvovoaa,
            const char* Rvovobb, const char* Rvvooba, const char* Rvvooab, int Noa, int Nob, int Nva, int Nvb,
            int NE);
// Spin flip (alpha occupied to beta virtual): prints the lowest NE
// eigenvalues, *E = eigenvalue IE. The three density names are not used.
void u_ECISM(const char* Fooa, const char* Fvvb, const char* Rvovoba, const char* Dooa, const char* Dvvb,
             const char* Pvovoba, double* E, int Noa, int Nvb, int NE, int IE);
// Restricted singlets: prints every eigenvalue, *E = eigenvalue k (from 0),
// writes the state's Doo, Dvv, Pvovo, Pvvoo.
void r_ECIS(const char* Foo, const char* Fvv, const char* Rvovo, const char* Rvvoo, const char* Doo, const char* Dvv,
            const char* Pvovo, const char* Pvvoo, double* E, int No, int Nv, int k);

}  // namespace qv
