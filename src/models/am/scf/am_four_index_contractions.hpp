// Contractions of the AM model's pair-packed four-index tensor V (one
// element per distinct (ab|cd), at packed_index(P(a,b), P(c,d))) with packed
// symmetric densities, and the four-index weights built from two densities
// (full-sum: E = sum over all ordered a, b, c, d of G (ab|cd)).
#pragma once
#include <cstdint>

namespace qv {

// F_ab = sum_cd (ab|cd) D_cd (overwritten).
void am_FJn4_1p(double* F, const double* D, const double* V, int n);
// J = J(Da + Db); Ka = -K(Da), Kb = -K(Db) with K_ab = sum_cd (ac|bd) D_cd;
// when Ka and Kb are one array only Ka = -K(Da) is formed.
void am_FJKn4_1p(double* J, double* Ka, double* Kb, const double* Da, const double* Db, const double* V, int n);
// A tensor whose non-zero elements lie on one or two atoms (the fitted
// tensor) in packed form: the blocks (a, b, c) of the sweeps above that can
// hold such elements, in sweep order, each with the d and the weights of
// its elements, so that the contractions over it give the full sweeps'
// numbers to the last bit while they read a small fraction of the tensor.
struct AmPairTensor {
  int n;                 // functions
  int64_t blocks;        // blocks (a, b, c)
  const int32_t* block;  // a, b, c and the element count of each block
  const int32_t* d;      // the d of each element
  const double* w;       // its weight in the sweep
};
// The counts of a packed form over n functions, atom[f] the atom (0, 1, ...)
// of function f.
void am_pV4count(int64_t* blocks, int64_t* elements, int n, const int32_t* atom);
// The packed form of V: block 4 x blocks, d and w one per element.
void am_pV4pack(int32_t* block, int32_t* d, double* w, const double* V, int n, const int32_t* atom);
// am_FJn4_1p and am_FJKn4_1p over the packed form.
void am_pFJn4_1p(double* F, const double* D, const AmPairTensor& T);
void am_pFJKn4_1p(double* J, double* Ka, double* Kb, const double* Da, const double* Db, const AmPairTensor& T);
// G_PQ = (D1_P D2_Q + D2_P D1_Q)/4 (G may be the tensor's own storage).
void am_DJn4_1p(double* G, const double* D1, const double* D2, int n);
// The Coulomb-minus-exchange weight of the density sets (A, B) and (C, E)
// (first and second spin of each).
void am_DJKn4_1p(double* G, const double* A, const double* B, const double* C, const double* E, int n);

}  // namespace qv
