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

// X[a,b,c] = X_ijk^abc, symmetric under the simultaneous permutations of
// (i a), (j b), (k c). Z is scratch of Nv^3 doubles.
void rX32vvv(double* X, double* Z, TripleSlices S, TripleSlices R, TripleSlices T, const int ijk[3], int No, int Nv);
// Y[a,b,c], the singles intermediate of the same symmetry.
void rX31vvv(double* Y, TripleSlices B, const double* t, const int ijk[3], int Nv);
// Adds the energies of every ordered triple (p > q, any r) the triple stands
// for: doubles to e[0] (cyclic) and e[1] (direct), singles (Y not null) to
// e[2] and e[3], Eh; dE/d(eo), dE/d(ev) to do, dv. Overwrites VX = dE/dX
// and, with Y, VY = dE31/dY.
void rEX321vvv(const double* X, const double* Y, double* VX, double* VY, const double* eo, const double* ev,
               double* do_, double* dv, double e[4], const int ijk[3], int Nv);
// Adds dE/dS to Q, dE/dR to P and (2 g + g~)/3 to G, g = dE/dT, g~ its two
// virtuals exchanged (VX from rEX321vvv). Z is scratch of Nv^3 doubles.
void rPX32vvv(const double* VX, double* Z, TripleSlices S, TripleSlices R, TripleSlices T, TripleOutputs Q,
              TripleOutputs P, TripleOutputs G, const int ijk[3], int No, int Nv);
// The singles part (VY = dE31/dY): dE31/dB to PB and half of dE31/dt to Yt.
void rPX31vvv(const double* VY, TripleSlices B, const double* t, TripleOutputs PB, double* Yt, const int ijk[3],
              int Nv);

}  // namespace qv
