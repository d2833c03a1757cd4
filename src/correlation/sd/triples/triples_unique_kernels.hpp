// Kernels of the closed-shell perturbative triples for one unique occupied
// triple i >= j >= k, through the six-permutation intermediate (layouts in
// triples_unique_kernels.cpp). One process, no records.
#pragma once

namespace qv {

// The slices of the three orbitals of a triple, in the order i, j, k.
struct TripleSlices {
  const double* x[3];
};
struct TripleOutputs {
  double* x[3];
};

// The distinct terms of the triple's six permutations: 6, or 3 with two
// equal orbitals (a term two permutations share is formed once).
int rX32vvv_terms(const int ijk[3]);
// Z = the terms of X_ijk^abc side by side (rX32vvv_terms of Nv^3 doubles),
// X being the sum of each permutation's term with its virtuals permuted;
// RT_x holds R_x and then T_x (one Nv^2 x (Nv + No) matrix).
void rX32vvv(double* Z, TripleSlices S, TripleSlices RT, const int ijk[3], int No, int Nv);
// Adds the energies of every ordered triple (p > q, any r) the triple stands
// for: doubles to e[0] (cyclic) and e[1] (direct), singles (B not null) to
// e[2] and e[3], Eh; dE/d(eo), dE/d(ev) to do, dv. Overwrites Z (the terms
// of rX32vvv) with dE/dZ and, with B, VY with dE31/dY, Y_ijk^abc = t_ai
// (bj|ck) + t_bj (ai|ck) + t_ck (ai|bj) the singles intermediate of X's
// symmetry (B the vvoo slices, t the singles).
void rEX321vvv(double* Z, const TripleSlices* B, const double* t, double* VY, const double* eo, const double* ev,
               double* do_, double* dv, double e[4], const int ijk[3], int Nv);
// Adds dE/dS to Q and the plain derivatives dE/dR, dE/dT to PG (laid out as
// RT), from VZ = dE/dZ of rEX321vvv.
void rPX32vvv(const double* VZ, TripleSlices S, TripleSlices RT, TripleOutputs Q, TripleOutputs PG, const int ijk[3],
              int No, int Nv);
// The singles part (VY = dE31/dY): dE31/dB to PB and half of dE31/dt to Yt.
void rPX31vvv(const double* VY, TripleSlices B, const double* t, TripleOutputs PB, double* Yt, const int ijk[3],
              int Nv);

}  // namespace qv
