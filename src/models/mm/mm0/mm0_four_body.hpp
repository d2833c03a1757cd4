// The MM0 four-body energy: star tuples (a centre with three partners of its
// neighbour row, et rows, mm0_fijkl) and chain tuples H-F-J-M (a neighbour
// pair J-F with a further partner at each end, ez rows, the torsion factor).
#pragma once
#include <cstdint>

namespace qv {

void mm0_E0r4(double* E, double* g, double* H, const double* xyz, const int32_t* types, const int32_t* partners,
              const int32_t* codes, const unsigned char* block, int W, int N);

}  // namespace qv
