// Diagonalisation of the per-atom (or per-element row), per-l blocks.
#pragma once
#include <cstdint>

namespace qv {

// Per row with L >= 0 and per l (A and S of row r divided by W[r] when W is
// given). With S and no group arrays: A x = e S x in the packed blocks, the
// eigenvectors as the rows of C's square block, e into eps; order 0
// ascending; order 1 A replaced by S A S first and descending (natural
// functions of a density block, most occupied first, each function's largest
// coefficient positive). With the group arrays (c, o, optionally v) and no S:
// the reference A expressed in the row's current functions (rows of C) and
// the rows turned within each group until it is diagonal there (ascending):
// core 0: the first c + o rows, the next v (when given), the rest; core 1:
// the first c, the next o, then as before; eps (when given) the diagonal.
void mbf_cdiag(double** const* C, double** const* eps, double** const* A, double** const* S,
               const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, const int32_t* const* v,
               const int32_t* L, const double* W, int rows, int core, int order);
// The atoms' natural functions: the diagonal blocks of the packed basis
// density D and overlap S averaged over the components (mbf_addln), then
// mbf_cdiag with order 1; eps the occupations, most occupied first.
void mbf_c1d(double** const* C, double** const* eps, const double* D, const double* S, const int32_t* const* n,
             const int32_t* L, int natoms);

}  // namespace qv
