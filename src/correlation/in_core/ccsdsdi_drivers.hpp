// CCSDSD(I): ionised states on a CCSD ground state, each a hole and 2h1p
// vector x whose sigma vector is H on x dressed by T1 and T2 (the 3h2p and
// 4h3p products through factorised terms), projected back; every state by
// itself from a hole-block root, by a direct iteration with DIIS. Energies
// relative to the reference determinant, hartree; printed only.
#pragma once

namespace qv {

// The spin-orbital records (s_ECISD's nine) and the CCSD amplitudes Tvo,
// Tvvoo; states 1 to NE - 1 (NE - 1 <= No).
void s_ECCSDSDI(const char* const in[9], const char* Tvo, const char* Tvvoo, int No, int Nv, int NE);
// The same states through the dressed vector's 3h2p and 4h3p blocks
// (Nv^2 No^3 and Nv^3 No^4 doubles), formed every pass.
void s_ECCSDSDI_n7(const char* const in[9], const char* Tvo, const char* Tvvoo, int No, int Nv, int NE);

// The unrestricted blocks (u_ECISD's 27 inputs; T: Tvoa, Tvob, Tvvooaa,
// Tvvoobb, Tvvooab); E and IE accepted, not used.
void u_ECCSDSDI(const char* const in[27], const char* const T[5], double* E, int Noa, int Nob, int Nva, int Nvb,
                int NE, int IE);

// The closed shell (r_ECCSD's nine records and amplitudes): state IE
// (1 <= IE <= No) alone, converged to thr on its residual norm; *E its
// energy. NE - 1 hole-block roots are printed.
void r_ECCSDSDI(const char* const in[9], double thr, const char* Tvo, const char* Tvvoo, double* E, int No, int Nv,
                int NE, int IE);

}  // namespace qv
