// Hole and particle sets of the strings of one block, in storage order, for
// the drivers that visit a block determinant by determinant.
#pragma once
#include <cstdint>
#include <vector>

namespace qv::ci {

// The strings of one spin at level k: holes and particles (both as orbitals) of
// string id = ap + P ah, k of each.
struct LevelSets {
  int k = 0;
  int32_t H = 1, P = 1;
  std::vector<int16_t> holes, particles;  // count x k
};
LevelSets level_sets(int N, int n, int k);

}  // namespace qv::ci
