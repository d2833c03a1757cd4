// Orbital selections of the projections: how much of each orbital a set of
// functions captures, and the reordering that puts the best captured first.
#pragma once
#include <cstdint>

namespace qv {

// sc_i = c_i^T S B (B^T S B)^-1 B^T S c_i for the first n orbitals of C
// (N x N, orbital after orbital) and the k functions B (N x k): the squared
// S-norm of each orbital's projection onto the span of B. The inverse is
// taken over the non-null directions of B^T S B, so a dependent set still
// projects onto its span. Collective; sc on the master.
void mbf_Sco(double* sc, const double* S, const double* B, const double* C, int N, int k, int n);
// w_j for each of the k vectors V (N each, vector after vector, over the
// basis of the natoms atoms): the sum over atoms and l of the squared dot
// products of V_j with the first r[a][l] radial combinations of X's square
// block (a function's n coefficients on each of its 2l+1 components).
void mbf_sco(double* w, const double* V, double** const* X, const int32_t* const* n, const int32_t* const* r,
             const int32_t* L, int natoms, int k);
// Over the first k + n_extra orbitals, the k of largest sc (earlier first on
// ties) moved before the others, both groups keeping their order; C's
// vectors (N each), e and sc permuted alike.
void mbf_ordc(double* C, double* e, double* sc, int N, int k, int n_extra);

}  // namespace qv
