// Contractions of the AM model's pair-packed four-index tensor V (one
// element per distinct (ab|cd), at packed_index(P(a,b), P(c,d))) with packed
// symmetric densities, and the four-index weights built from two densities
// (full-sum: E = sum over all ordered a, b, c, d of G (ab|cd)).
#pragma once

namespace qv {

// F_ab = sum_cd (ab|cd) D_cd (overwritten).
void am_FJn4_1p(double* F, const double* D, const double* V, int n);
// J = J(Da + Db); Ka = -K(Da), Kb = -K(Db) with K_ab = sum_cd (ac|bd) D_cd;
// when Ka and Kb are one array only Ka = -K(Da) is formed.
void am_FJKn4_1p(double* J, double* Ka, double* Kb, const double* Da, const double* Db, const double* V, int n);
// G_PQ = (D1_P D2_Q + D2_P D1_Q)/4 (G may be the tensor's own storage).
void am_DJn4_1p(double* G, const double* D1, const double* D2, int n);
// The Coulomb-minus-exchange weight of the density sets (A, B) and (C, E)
// (first and second spin of each).
void am_DJKn4_1p(double* G, const double* A, const double* B, const double* C, const double* E, int n);

}  // namespace qv
