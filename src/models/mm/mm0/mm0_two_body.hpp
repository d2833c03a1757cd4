// The MM0 two-body term: per atom pair a bond potential (rows with keb = 1)
// or screened charge, pair function and C6 dispersion.
#pragma once
#include <cstdint>

namespace qv {

// Adds the pair terms of all pairs to E, g (3N) and, when given, the packed
// Hessian. A pair bonded with order k != 0 takes its kind-specific bond row
// (from i's side) when there is one, else the plain row of its types.
void mm0_E0r2(double* E, double* g, double* H, const double* xyz, const int32_t* types, const int32_t* bonds,
              const int32_t* orders, const unsigned char* block, int width, int N);
// The molecule's C6: the sum of the atoms' c6.
void mm0_c6(double* total, const int32_t* types, const unsigned char* block, int N);

}  // namespace qv
