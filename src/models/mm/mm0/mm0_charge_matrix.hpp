// The MM0 charge-charge interaction matrix and its coordinate derivatives.
//
// Conventions of the MM0 interaction assemblers: with no derivative output
// given (assembly mode) the matrix is written; otherwise (derivative mode) it
// holds the weights W of its entries and the derivative outputs are added
// to: G (3n) += W dV/dR, Hs (packed over 3n) += W d2V, D (3n rows of K per
// vector) += d(V x)/dR. Atoms do not interact with themselves.
#pragma once
#include <cstdint>

namespace qv {

// V: packed over the n atoms. Pair value: mm0_vij(R_j, R_i; nv, alpha_ij =
// 2 a0_i a0_j/(a0_i + a0_j), rc = (r0_i + r0_j)/2, bare 1/r included); a
// bonded pair whose kind-specific bond row has kvb < 0 is left out. D holds
// count matrices of 3n x n for the count charge vectors at Q.
void mm0_V00(double* G, double* Hs, double* D, double* V, const double* Q, const double* R, const int32_t* types,
             const int32_t* bonds, const int32_t* kinds, const unsigned char* block, int width, int n, int count);

}  // namespace qv
