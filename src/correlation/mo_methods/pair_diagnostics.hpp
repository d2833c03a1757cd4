// Diagnostics of the MP2 amplitudes: their spectra as matrices over the
// occupied-virtual pairs and over the occupied pairs, with the energies of
// the truncated amplitudes.
#pragma once

namespace qv {

// Restricted: the spectra of T and R over (a,i) x (b,j) and the Hylleraas
// energy of T kept to its eigenvalues below -0.001; *E the MP2 energy.
void r_E2_diag(const char* Foo, const char* Fvv, const char* Rvvoo, double* E, int No, int Nv);
// Restricted: the occupied-pair metric P = T^T T and the energies of T
// projected onto its leading eigenvectors.
void r_Poooo_diag(const char* Foo, const char* Fvv, const char* Rvvoo, int No, int Nv);
// Unrestricted: the spin components of E2 and the spectrum of Taa.
void u_E2_diag(const char* Fooa, const char* Foob, const char* Fvva, const char* Fvvb, const char* Rvvooaa,
               const char* Rvvoobb, const char* Rvvooab, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
