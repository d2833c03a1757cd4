// Per-atom MM0 bond sums: each listed pair counted once, from its
// higher-numbered atom.
//
// Tests: tests/models/mm/mm0/mm0_model2_test.cpp.
#include "models/mm/mm0/mm0_bond_sums.hpp"

#include <cstring>

#include "models/mm/mm0/mm0_block.hpp"

namespace qv {

void mm_coK(double* sums, const int32_t* types, const int32_t* bonds, const int32_t* orders,
            const unsigned char* block, int width, int N) {
  std::memset(sums, 0, sizeof(double) * (N > 0 ? N : 0));
  // The sums are already zero here, so a molecule without bond lists gets a defined result.
  if (bonds == nullptr) return;
  for (int i = 0; i < N; ++i)
    for (int s = 0; s < width; ++s) {
      const int j = bonds[int64_t{i} * width + s];
      if (j < 0) break;
      // The lower-numbered atom's entry is skipped, and the sums of both atoms are updated from
      // the other one.
      if (j >= i) continue;
      // Without an orders array each bond takes the plain row, as multiplicity 0 does.
      const int m = orders != nullptr ? orders[int64_t{i} * width + s] : 0;
      const double* row = m == 0 ? mm0_plain_bond(block, types[i], types[j])
                                 : reinterpret_cast<const double*>(mm0_bond_row(block, types[i], types[j], m));
      if (row == nullptr) continue;
      sums[i] += row[mm0bond::kBn];
      sums[j] += row[mm0bond::kBn];
    }
}

}  // namespace qv
