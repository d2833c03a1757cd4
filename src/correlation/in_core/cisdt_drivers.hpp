// CISDT over the spin-orbital bench records: the ground state in
// intermediate normalisation (s_ECISDT1) or the lowest NE states by
// subspace iteration (s_ECISDT), printed only; the closed-shell states
// (r_ECISDT) hand one energy back. Triples
// T3(a,b,c,i,j,k) stored for all 36 signed orders, weight 1/36.
#pragma once

namespace qv {

// The nine records in the order Foo, Fvo, Fvv, Roooo, Rvooo, Rvvoo, Rvovo,
// Rvvvo, Rvvvv; refused with one line when (No Nv)^3 reaches 2^31.
void s_ECISDT1(const char* const in[9], int No, int Nv);
// NE >= 1 with NE - 1 at most No Nv (the CIS guess vectors); refused with
// one line when the triples or the scratch records reach 2^31 elements.
void s_ECISDT(const char* const in[9], int No, int Nv, int NE);
// The closed shell over spatial orbitals, triples (a,i), (b,j) of one spin
// and (c,k) of the other; *E the energy of state IE (0 <= IE < NE) after
// every diagonalisation; at the pass limit one line and no energy. The
// density names D are taken and not written.
void r_ECISDT(const char* const in[9], const char* const D[9], double* E, int No, int Nv, int NE, int IE);
// The unrestricted states, u_ECISD's records and results (its densities from
// c0, the singles and the doubles); defined beside u_ECISD in cisd_drivers.cpp.
void u_ECISDT(const char* const in[27], const char* const D[27], double* E, int Noa, int Nob, int Nva, int Nvb,
              int NE, int IE);

}  // namespace qv
