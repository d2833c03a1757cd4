// Hole and particle sets of a level in colex order (holes outer).
#include "correlation/determinant_ci/block_walk.hpp"

#include "correlation/determinant_ci/string_lists.hpp"

namespace qv::ci {

// Recovers the k holes and k particles of each string from its row of N occupied orbitals: holes
// are the orbitals below N that the row lacks.
LevelSets level_sets(int N, int n, int k) {
  const StringLevel s = string_level(N, n, k);
  LevelSets l;
  l.k = k;
  l.H = s.H;
  l.P = s.P;
  l.holes.resize(int64_t{s.count} * k);
  l.particles.resize(int64_t{s.count} * k);
  for (int32_t id = 0; id < s.count; ++id) {
    const int16_t* o = s.occ.data() + int64_t{id} * N;
    int nh = 0, at = 0;
    for (int r = 0; r < N && nh < k; ++r) {
      while (at < N && o[at] < r) ++at;
      // The cursor never moves back, so the row must ascend. With N = 4, k = 1 and row 0 2 3 6, r
      // = 1 meets 2 and is the hole; 6 is the particle.
      if (at >= N || o[at] != r) l.holes[int64_t{id} * k + nh++] = static_cast<int16_t>(r);
    }
    int np = 0;
    for (int j = 0; j < N; ++j)
      if (o[j] >= N) l.particles[int64_t{id} * k + np++] = o[j];
  }
  return l;
}

}  // namespace qv::ci
