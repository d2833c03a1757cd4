// The start spaces of whole levels (start_spaces) on orbital energies made by hand, against
// the spaces counted by hand: an empty side that cuts a pair (SiS's pi*), an occupied side
// that cuts one (SiS cc-pVDZ's pi), three places past a pair that a second pair cuts (C3's
// CAS(6,6)), no empty side at all; and the cases that move nothing (no cut, the frontier
// inside a level, whole levels that cannot fill a side).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "correlation/casscf/start_levels.hpp"

namespace qv {
namespace {

// N distinct energies, 0.01 apart, then each run {first, width} made one level.
std::vector<double> levels(int N, const std::vector<std::pair<int, int>>& runs) {
  std::vector<double> e(N);
  for (int k = 0; k < N; ++k) e[k] = -1.0 + 0.01 * k;
  for (const auto& [i, w] : runs)
    for (int k = i; k < i + w; ++k) e[k] = e[i];
  return e;
}

struct Case {
  const char* what;
  int N, nc, no, frontier;
  std::vector<std::pair<int, int>> runs;
  std::vector<std::vector<int>> active;  // each space's active orbitals, from 0, in order
};

TEST(StartSpaces, WholeLevelsCountedByHand) {
  const Case cases[] = {
      {"empty side cuts a pair", 24, 14, 2, 15, {{15, 2}, {18, 2}, {22, 2}}, {{14, 17}, {14, 20}, {14, 21}}},
      {"occupied side cuts a pair", 20, 14, 2, 15, {{13, 2}, {17, 2}}, {{12, 15}, {11, 15}, {10, 15}}},
      {"both sides cut", 24, 14, 2, 15, {{13, 2}, {15, 2}}, {{12, 17}, {12, 18}, {12, 19}, {11, 17}, {11, 18},
                                                            {11, 19}, {10, 17}, {10, 18}, {10, 19}}},
      {"three places past a pair", 20, 6, 6, 9, {{7, 2}, {9, 2}, {11, 2}},
       {{6, 7, 8, 9, 10, 13}, {6, 7, 8, 9, 10, 14}, {6, 7, 8, 9, 10, 15}}},
      {"no empty side", 20, 13, 2, 15, {{12, 2}}, {{11, 14}, {10, 14}, {9, 14}}},
      {"nothing cut", 20, 14, 2, 15, {{16, 2}}, {}},
      {"the frontier inside a level", 20, 13, 4, 15, {{14, 2}, {12, 2}}, {}},
      {"whole levels cannot fill a side", 19, 14, 2, 15, {{15, 2}, {17, 2}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::vector<int>> orders = start_spaces(levels(c.N, c.runs), c.nc, c.no, c.frontier);
    ASSERT_EQ(orders.size(), c.active.size());
    for (size_t s = 0; s < orders.size(); ++s) {
      const std::vector<int>& o = orders[s];
      ASSERT_EQ(static_cast<int>(o.size()), c.N);
      EXPECT_EQ(std::vector<int>(o.begin() + c.nc, o.begin() + c.nc + c.no), c.active[s]);
      // A permutation: the inactive orbitals below the frontier, the virtual ones above, each in order.
      std::vector<int> sorted = o;
      std::sort(sorted.begin(), sorted.end());
      for (int k = 0; k < c.N; ++k) EXPECT_EQ(sorted[k], k);
      EXPECT_TRUE(std::is_sorted(o.begin(), o.begin() + c.nc));
      EXPECT_TRUE(std::is_sorted(o.begin() + c.nc + c.no, o.end()));
      for (int k = 0; k < c.nc; ++k) EXPECT_LT(o[k], c.frontier);
      for (int k = c.nc + c.no; k < c.N; ++k) EXPECT_GE(o[k], c.frontier);
    }
  }
}

}  // namespace
}  // namespace qv
