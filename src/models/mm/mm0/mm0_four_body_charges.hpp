// Four-atom electronegativity shifts of MM0 sub-model 2: star (ut) and chain
// (uz) tuples of the neighbour rows, each value shared out over its four
// atoms with weights from its row.
#pragma once
#include <cstdint>

namespace qv {

// u += w E; D (3n x n) += w dE/dx; with q: G, H += (sum w q) dE.
void mm0_U0r4(double* G, double* H, const double* q, double* u, double* D, const double* x, const int32_t* types,
              const int32_t* partners, const int32_t* kinds, const unsigned char* block, int width, int n);
// The pair row of a link from type tA to tB with bond order k (the type-pair
// row for k = 0, the slot's bond row otherwise), or null.
const double* mm_pij(const unsigned char* block, int tB, int k, int tA);
// D[3Y + c][X] += w g[c] in a 3n x n matrix.
void mm_addV0x(double* D, const double* g, int X, int Y, int n, double w);

}  // namespace qv
