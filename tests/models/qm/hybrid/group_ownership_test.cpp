// Group owners and patterns on one process: the majority rule, its ties
// settled by load, the static balance, and the Hamiltonian pattern against
// the group-sharing relation of the atoms (lower triangle with diagonal).
#include "models/qm/hybrid/group_ownership.hpp"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace qv {
namespace {

using Ints = std::vector<int32_t>;

TEST(QmGroupOwnership, MajorityThenLoad) {
  // Atoms 0..5 on processes 2 2 0 0 1 1.
  const Ints atomOwner{2, 2, 0, 0, 1, 1};
  struct Case {
    Ints lists, listOff, groups, expect;
    const char* reference;
  };
  const std::vector<Case> cases{
      {{0, 1}, {0, 2}, {0, 5}, {2}, "all atoms on process 2: its group whatever the load"},
      // Group 0 (size 3, atoms on 0 and 1) is a tie; equal loads: the lower process.
      {{2, 3, 4, 5}, {0, 4}, {0, 3}, {0}, "tie on equal loads: first candidate"},
      // Group 0 (size 2) decided for process 0 puts load there; the tie of
      // group 1 then goes to process 1.
      {{2, 3, 2, 3, 4, 5}, {0, 2, 6}, {0, 2, 5}, {0, 1}, "tie: the smaller load wins"},
      // Undecided groups settle in group order, each adding its load.
      {{2, 4, 3, 5, 2, 5}, {0, 2, 4, 6}, {0, 2, 4, 6}, {0, 1, 0}, "ties in order, loads growing"},
  };
  for (const Case& c : cases) {
    const int G = static_cast<int>(c.groups.size()) - 1;
    Ints owner(G);
    qm_pHm(owner.data(), atomOwner.data(), c.lists.data(), c.listOff.data(), c.groups.data(), G, 3);
    EXPECT_EQ(owner, c.expect) << c.reference;
  }
}

TEST(QmGroupOwnership, StaticBalance) {
  const std::vector<std::pair<Ints, Ints>> cases{
      {{0, 3, 5, 7}, {0, 1, 1}},        // sizes 3, 2, 2 on two processes
      {{0, 1, 2, 6, 8}, {1, 1, 0, 1}},  // 1, 1, 4, 2: the largest first
  };
  for (const auto& [groups, expect] : cases) {
    const int G = static_cast<int>(groups.size()) - 1;
    Ints owner(G);
    qm_p0Hm(owner.data(), groups.data(), 2, G);
    EXPECT_EQ(owner, expect);
  }
}

TEST(QmGroupOwnership, PatternsOnOneProcess) {
  // Groups over 5 atoms: {0, 2}, {1, 2, 4}, {3}.
  const Ints lists{0, 2, 1, 2, 4, 3}, listOff{0, 2, 5, 6}, owner{0, 0, 0};
  constexpr int N = 5, G = 3;
  std::set<std::pair<int, int>> expect;
  for (int g = 0; g < G; ++g)
    for (int a = listOff[g]; a < listOff[g + 1]; ++a)
      for (int b = listOff[g]; b < listOff[g + 1]; ++b)
        if (lists[b] <= lists[a]) expect.emplace(lists[a], lists[b]);
  // One domain per atom, all on this process: the same relation.
  const Ints domainOf{0, 1, 2, 3, 4}, domainOwner{0, 0, 0, 0, 0};
  for (int which = 0; which < 2; ++which) {
    Ints rows(N + 1);
    auto build = [&](int32_t* cols) {
      if (which == 0)
        qm_n1_kHm(cols, rows.data(), lists.data(), listOff.data(), owner.data(), N, G);
      else
        qm_n1_kDm(cols, rows.data(), lists.data(), listOff.data(), domainOf.data(), domainOwner.data(), N, G);
    };
    build(nullptr);
    Ints cols(rows[N]);
    build(cols.data());
    std::set<std::pair<int, int>> got;
    for (int i = 0; i < N; ++i)
      for (int e = rows[i]; e < rows[i + 1]; ++e) {
        got.emplace(i, cols[e]);
        if (e > rows[i]) {
          EXPECT_LT(cols[e - 1], cols[e]);
        }
      }
    EXPECT_EQ(got, expect) << which;
    EXPECT_EQ(static_cast<size_t>(rows[N]), expect.size()) << which;
  }
  // No owned group: empty rows.
  const Ints other{1, 1, 1};
  Ints rows(N + 1);
  qm_n1_kHm(nullptr, rows.data(), lists.data(), listOff.data(), other.data(), N, G);
  EXPECT_EQ(rows[N], 0);
}

}  // namespace
}  // namespace qv
