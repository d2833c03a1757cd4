// The relaxed difference density, the right-hand side of the response
// (Z-vector) equations and the energy-weighted density of one TDDFT state,
// assembled over the molecular orbitals and turned into matrices over the
// basis. Orbital-space matrices are packed N(N+1)/2 with the occupied
// orbitals first (oo block leading, vo block rows n .. N-1, columns
// 0 .. n-1). x is the spin block of the state vector (nv x n, column i for
// occupied orbital i), already divided by sqrt(w) (and by sqrt 2 for a
// closed shell); X+Y = D^(1/2) x, X-Y = w D^(-1/2) x. The routines run in
// the order listed, each continuing the records the earlier ones filled;
// all but tddfDvo are collective (the master reads and writes).
#pragma once

#include "dft/tddft/tddft_vectors.hpp"

namespace qv {

// Unrelaxed difference density T (vv: 1/2 (XpY XpY^T + XmY XmY^T), oo:
// -1/2 (XpY^T XpY + XmY^T XmY)) into slot 0 of Da (Db); its energy-weighted
// part into Wa (Wb): 1/4 (XpY Gm^T + Gm XpY^T) on vv, the transposed form on
// oo, Gm = d XpY - w XmY, minus 1/2 (e_p + e_q) T_pq on both.
void tddfDoo(const char* Da, const char* Db, const char* Wa, const char* Wb, const TdOrbitals& o, const char* XI,
             int N, int Na, int Nb, int closed, double w);
// G2 (the exchange-correlation matrix second order in the transition
// density, in Ya/Yb): W_oo -= 1/4 Co^T G2 Co; starts R = 1/2 Cv^T G2 Co in Y.
void tddfF3(const char* Ya, const char* Yb, const TdOrbitals& o, const char* Wa, const char* Wb, const char* Y, int N,
            int Na, int Nb, int closed);
// K1 (the response of the transition density, in Ya/Yb): R += Kvv XpY -
// XpY Koo; the vo block of W is set to -1/2 XpY Koo.
void tddfF2(const char* Ya, const char* Yb, const TdOrbitals& o, const char* Wa, const char* Wb, const char* Y,
            const char* XI, int N, int Na, int Nb, int closed);
// K[T] (the response of the unrelaxed difference density): R += 2 Cv^T K Co.
void tddfF1(const char* Ya, const char* Yb, const TdOrbitals& o, const char* Y, int N, int Na, int Nb, int closed);
// Master only: the vo block of slot 0 of Da (Db) becomes Z/2 (Z the
// response solution in X), which relaxes T to P; W_vo -= 1/2 Z_ai e_i.
void tddfDvo(const char* Da, const char* Db, const char* Wa, const char* Wb, const TdOrbitals& o, const char* X,
             int N, int Na, int Nb, int closed);
// K[P] (the response of the relaxed difference density): W_oo -= Co^T K Co.
void tddfWoo(const char* Ya, const char* Yb, const TdOrbitals& o, const char* Wa, const char* Wb, int N, int Na,
             int Nb, int closed);
// W_ii -= e_i (the ground-state part), W_AO = C W C^T per spin; "W" receives
// 2 W_AO (closed shell) or the sum of both spins.
void tddfWnn(const char* W, const TdOrbitals& o, const char* Wa, const char* Wb, int N, int Na, int Nb, int closed);
// Slot 0 of inA (inB) plus 1 on its first na (nb) diagonal elements, C M C^T
// into slot 0 of outA (outB); total, when named, receives 2 P_AO (closed
// shell) or the sum of both spins.
void tddfDnn(const char* total, const char* outA, const char* outB, const TdOrbitals& o, const char* inA,
             const char* inB, int N, int na, int nb, int closed);

}  // namespace qv
