// The transition graph of a class sequence on hand-counted cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "geometry/drivers/drivers.hpp"

namespace qv {
namespace {

using I = std::vector<int32_t>;

struct Graph {
  I occ, row, succ, cnt;
};

Graph graph(const I& seq, int K) {
  const int L = static_cast<int>(seq.size());
  Graph g{I(K), I(K + 1), I(L > 1 ? L - 1 : 1), I(L > 1 ? L - 1 : 1)};
  trajgraph(g.cnt.data(), g.succ.data(), g.row.data(), g.occ.data(), seq.data(), K, L);
  return g;
}

TEST(TransitionGraph, HandCountedCases) {
  struct Case {
    I seq;
    int K;
    I occ, row, succ, cnt;  // succ and cnt: the first row[K] entries
  };
  const Case cases[] = {
      // Alternating: class 0 -> 1 twice, class 1 -> 0 once.
      {{0, 1, 0, 1}, 2, {2, 2}, {0, 1, 2}, {1, 0}, {2, 1}},
      // A class seen only last has no successors; a repeat is a transition to itself;
      // class 2 never occurs and leaves the rows after it alone.
      {{1, 1, 0, 3, 1, 0, 0}, 4, {3, 3, 0, 1}, {0, 2, 4, 4, 5}, {0, 3, 0, 1, 1}, {1, 1, 2, 1, 1}},
      // Successors listed ascending whatever their order in the sequence.
      {{0, 2, 0, 1, 0, 2}, 3, {3, 1, 2}, {0, 2, 3, 4}, {1, 2, 0, 0}, {1, 2, 1, 1}},
      // One element: no transitions, all rows empty.
      {{2}, 3, {0, 0, 1}, {0, 0, 0, 0}, {}, {}},
  };
  for (const Case& c : cases) {
    const Graph g = graph(c.seq, c.K);
    EXPECT_EQ(g.occ, c.occ);
    EXPECT_EQ(g.row, c.row);
    const int m = g.row[c.K];
    EXPECT_EQ(I(g.succ.begin(), g.succ.begin() + m), c.succ);
    EXPECT_EQ(I(g.cnt.begin(), g.cnt.begin() + m), c.cnt);
  }
}

}  // namespace
}  // namespace qv
