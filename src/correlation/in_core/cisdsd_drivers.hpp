// CISDSD: states (x0 + X1 + X2)(1 + T1 + T2)|0> on the CISD ground state
// T, reaching triples (and with Q = 1 quadruples) without their variables;
// Rayleigh-Ritz over the non-orthogonal functions (1 + T) times the
// reference, singles and doubles, or (the _p form) state by state the
// equations projected on singles and doubles. Energies relative to the
// reference determinant, hartree; printed only.
#pragma once

namespace qv {

// NE states (the ground state counted; NE <= No Nv + 1), the triples and
// quadruples of the products through factorised kernels (no quadruples
// array); Q = 0 truncates the products after triples.
void s_ECISDSD(const char* const in[9], int No, int Nv, int Q, int NE);
// The same states with the products formed explicitly.
void s_ECISDSD_n10(const char* const in[9], int No, int Nv, int Q, int NE);
// The NE - 1 excited states one by one from the CIS roots (NE - 1 <= No Nv).
void s_ECISDSD_p(const char* const in[9], int No, int Nv, int Q, int NE);

// Closed shell, products cut after triples: the lowest NE singlets over
// spatial orbitals (NE <= No Nv + 1); in[9] = Foo, Fvo, Fvv, Roooo, Rvooo,
// Rvovo, Rvvoo, Rvvvo, Rvvvv (vovo before vvoo); D names accepted, not
// read; *E = state IE (0 <= IE < NE).
void r_ECISDSD_T(const char* const in[9], const char* const D[9], double* E, int No, int Nv, int IE, int NE);

}  // namespace qv
