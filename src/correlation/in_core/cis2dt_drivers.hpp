// CIS(DT): CIS excitation energies corrected at second order by the doubles
// and triples one application of H reaches from the CIS state, the CIS
// energy w in every denominator: E2 = sum |<D|H|CIS>|^2 / (w - Delta_D) over
// distinct doubles and triples, hartree.
#pragma once

namespace qv {

// The lowest NE - 1 CIS states of the spin-orbital records (s_ECISD's order).
void s_ECIS2DT(const char* const in[9], int No, int Nv, int NE);
// The same over the unrestricted blocks (u_ECISD's 27, in its order).
void u_ECIS2DT(const char* const in[27], int Noa, int Nob, int Nva, int Nvb, int NE);
// The closed-shell singlet CIS state k (from 0): *E = w + E2.
void r_ECIS2DT(const char* const in[9], double* E, int No, int Nv, int k);

}  // namespace qv
