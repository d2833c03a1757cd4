// CISD(I) over the bench records: the lowest NE states with one electron
// removed, by subspace iteration over the hole (1h) and 2h1p configurations;
// energies are ionisation energies above the reference determinant, hartree.
#pragma once

namespace qv {

// in: the nine spin-orbital records (s_ECISD's order; Rvvoo, Rvvvo and
// Rvvvv enter no term). 1 <= NE <= No. Prints the states only.
void s_ECISDI(const char* const in[9], int No, int Nv, int NE);
// The closed shell: in Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo; *E the
// energy of state S (0 to NE - 1); its densities (the state vector's own)
// written to D: Doo, Dvo, Dvv, Poooo, Pvooo, Pvvoo, Pvovo.
void r_ECISDI(const char* const in[7], const char* const D[7], double* E, int No, int Nv, int NE, int S);
// Unrestricted: the first 20 of u_ECISD's 27 blocks; the states that lose
// an alpha and those that lose a beta electron in one vector; *E the energy
// of state IE (0 to NE - 1); 1 <= NE <= Noa + Nob.
void u_ECISDI(const char* const in[27], double* E, int Noa, int Nob, int Nva, int Nvb, int NE, int IE);
// The same over spin orbitals with the 3h2p block (CISDT(I)), and with the
// 3h2p and 4h3p blocks (CISDTQ(I), Nv^3 No^4 doubles); the nine records of
// s_ECISD, 1 <= NE <= No. Prints the states only.
void s_ECISDTI(const char* const in[9], int No, int Nv, int NE);
void s_ECISDTQI(const char* const in[9], int No, int Nv, int NE);

}  // namespace qv
