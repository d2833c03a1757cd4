// CISD over the bench records: the lowest NE states by subspace iteration
// (s_ECISD, spin orbitals), or the ground state alone in intermediate
// normalisation with its densities (s_ECISD1, r_ECISD1). Energies relative
// to the reference determinant, hartree.
#pragma once

namespace qv {

// The state vector (c0, c1(a,i), c2(a,b,i,j) in all four orders) and its
// inner product x0 y0 + sum x1 y1 + 1/4 sum x2 y2; NE >= 1 with NE - 1 at
// most No Nv (the CIS guess vectors). Prints the states and hands nothing back.
void s_ECISD(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
             const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, int No, int Nv, int NE);
// The ground state: the nine records above in that order in `in`, its
// energy through E, the nine density blocks of the normalised state
// written whole to D (Doo, Dvo, Dvv, Poooo, Pvooo, Pvvoo, Pvovo, Pvvvo,
// Pvvvv); spin orbitals, or the closed shell over spatial orbitals.
void s_ECISD1(const char* const in[9], const char* const D[9], double* E, int No, int Nv);
void r_ECISD1(const char* const in[9], const char* const D[9], double* E, int No, int Nv);
// The lowest NE unrestricted states: in the six Fock and 21 integral blocks
// (u_ECCSD's order), *E the energy of state IE (0 the ground state), its
// densities written whole to the 27 records D named after in.
void u_ECISD(const char* const in[27], const char* const D[27], double* E, int Noa, int Nob, int Nva, int Nvb,
             int NE, int IE);

}  // namespace qv
