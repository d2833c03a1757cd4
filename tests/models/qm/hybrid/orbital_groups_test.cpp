// Orbital groups: the coupling table and its thresholds on a hand-made
// hybrid Hamiltonian; the table from sparse atom blocks (one process owning
// every row) equal to the one-process table, and its order but for ties,
// with every pair stored and with one pair left out (its couplings then
// count as zero); clusters of a chain in both orders and of a mutual
// pair; the order and merging of atom lists; the builder on a random
// molecule (every hybrid in one group, the occupied counts summing to the
// electrons, groups mixed or on one atom).
#include "models/qm/hybrid/orbital_groups.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "models/qm/hybrid/hybrid_transforms.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

TEST(QmOrbitalGroups, TableAndThresholds) {
  // Three atoms of one hybrid each; couplings 0-1: 0.5, 0-2: 0.2, 1-2: 0.01.
  const std::vector<int32_t> off{0, 1, 2, 3};
  std::vector<double> Ht(6, 0.0);
  Ht[1] = 0.5, Ht[3] = 0.2, Ht[4] = 0.01;
  std::vector<int32_t> table(3 * 4), order(3);
  qm_iHaa_1p(Ht.data(), table.data(), order.data(), off.data(), 0, 4, 0.3, 0.05, 3);
  // Hybrid 0: 1 (0.5), 2 (0.2 >= 0.3 * 0.5); hybrid 1: 0 only (0.01 < b);
  // hybrid 2: 0 (0.2), not 1 (0.01 < 0.3 * 0.2).
  EXPECT_EQ(std::vector<int32_t>(table.begin(), table.begin() + 3), (std::vector<int32_t>{1, 2, -1}));
  EXPECT_EQ(std::vector<int32_t>(table.begin() + 4, table.begin() + 6), (std::vector<int32_t>{0, -1}));
  EXPECT_EQ(std::vector<int32_t>(table.begin() + 8, table.begin() + 10), (std::vector<int32_t>{0, -1}));
  EXPECT_EQ(order[2], 2);  // the weakest strongest coupling last
  // Everything below b: empty rows.
  qm_iHaa_1p(Ht.data(), table.data(), order.data(), off.data(), 0, 4, 0.3, 0.9, 3);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(table[j * 4], -1);
}

TEST(QmOrbitalGroups, TableFromSparseBlocks) {
  const std::vector<int32_t> off{0, 4, 5, 6, 10};
  constexpr int N = 4, n = 10, Nc = 6;
  std::mt19937 g(5);
  std::uniform_real_distribution<double> u(-0.4, 0.4);
  std::vector<double> Ht(n * (n + 1) / 2);
  for (double& x : Ht) x = u(g);
  for (int q = 0; q < n; ++q) Ht[q * (q + 1) / 2 + q] = -1.0 + 0.25 * q;
  auto at = [](int r, int c) { return r >= c ? r * (r + 1) / 2 + c : c * (c + 1) / 2 + r; };
  for (bool drop : {false, true}) {
    // Rows of every atom with the stored atoms (both orders of each pair); dropped: the pair (0, 3).
    std::vector<int32_t> cols, rows{0};
    std::vector<std::vector<double>> blocks;
    std::vector<double> H1(Ht);
    for (int i = 0; i < N; ++i) {
      for (int k = 0; k < N; ++k) {
        if (drop && ((i == 0 && k == 3) || (i == 3 && k == 0))) continue;
        cols.push_back(k);
        std::vector<double> b;
        for (int p = off[i]; p < off[i + 1]; ++p)
          for (int q = off[k]; q < off[k + 1]; ++q) b.push_back(Ht[at(p, q)]);
        blocks.push_back(b);
      }
      rows.push_back(static_cast<int32_t>(cols.size()));
    }
    if (drop)
      for (int p = off[0]; p < off[1]; ++p)
        for (int q = off[3]; q < off[4]; ++q) H1[at(p, q)] = 0.0;
    std::vector<const double*> ptr;
    for (const auto& b : blocks) ptr.push_back(b.data());
    const std::vector<int32_t> owner(N, 0);
    for (int flag : {0, 1}) {
      std::vector<int32_t> t1(n * Nc), o1(n), t2(n * Nc), o2(n);
      qm_iHaa_1p(H1.data(), t1.data(), o1.data(), off.data(), flag, Nc, 0.3, 0.02, N);
      qm_n1_iHaa(ptr.data(), t2.data(), o2.data(), off.data(), cols.data(), rows.data(), 0.3, 0.02, owner.data(), flag,
                 Nc, N);
      EXPECT_EQ(t2, t1) << drop << " " << flag;
      // The order agrees but for neighbours of equal strength (a mutual
      // strongest pair), which the two sorts may place either way.
      for (int k = 0; k < n; ++k) {
        const bool same = o2[k] == o1[k], up = k + 1 < n && o2[k] == o1[k + 1] && o2[k + 1] == o1[k],
                   down = k > 0 && o2[k] == o1[k - 1] && o2[k - 1] == o1[k];
        EXPECT_TRUE(same || up || down) << drop << " " << flag << " " << k;
      }
      int entries = 0;
      for (int32_t x : t2) entries += x > 0;
      EXPECT_GT(entries, n) << drop << " " << flag;
    }
  }
}

TEST(QmOrbitalGroups, ClustersFollowTheOrder) {
  // Rows (Nc = 2): 0 -> 1, 1 -> 2, 2 -> 3, 3 -> 2; 4 <-> 5.
  const std::vector<int32_t> table{1, -1, 2, -1, 3, -1, 2, -1, 5, -1, 4, -1};
  std::vector<int32_t> members(6), offsets(7);
  const std::vector<int32_t> from0{0, 4, 1, 2, 3, 5};
  EXPECT_EQ(qm_nHaa(members.data(), offsets.data(), table.data(), from0.data(), 2, 6), 2);
  EXPECT_EQ(members, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(std::vector<int32_t>(offsets.begin(), offsets.begin() + 3), (std::vector<int32_t>{0, 4, 6}));
  const std::vector<int32_t> from2{2, 0, 1, 3, 4, 5};
  EXPECT_EQ(qm_nHaa(members.data(), offsets.data(), table.data(), from2.data(), 2, 6), 3);
  EXPECT_EQ(members, (std::vector<int32_t>{2, 3, 0, 1, 4, 5}));  // 1's partner 2 is taken
}

TEST(QmOrbitalGroups, ListOrderAndMerging) {
  // Atom lists {1, 2}, {0}, {1, 2, 3}, {1, 2}; their members.
  std::vector<int32_t> atoms{1, 2, 0, 1, 2, 3, 1, 2}, aoff{0, 2, 3, 6, 8};
  std::vector<int32_t> members{2, 3, 0, 4, 5, 6, 7, 8}, moff{0, 2, 3, 6, 8};
  const int32_t* s[5] = {atoms.data(), atoms.data() + 2, atoms.data() + 3, atoms.data() + 6, atoms.data() + 8};
  EXPECT_EQ(qm_nr_cmp(&s[1], &s[0]), -1);  // shorter first
  EXPECT_EQ(qm_nr_cmp(&s[0], &s[3]), 0);
  std::vector<int32_t> perm(4);
  qm_nr_sort(perm.data(), atoms.data(), aoff.data(), 4);
  EXPECT_EQ(perm, (std::vector<int32_t>{1, 0, 3, 2}));
  qm_nr_ord(atoms.data(), aoff.data(), perm.data(), 4);
  qm_nr_ord(members.data(), moff.data(), perm.data(), 4);
  EXPECT_EQ(qm_nr_u(atoms.data(), aoff.data(), members.data(), moff.data(), 4), 3);
  EXPECT_EQ(std::vector<int32_t>(moff.begin(), moff.begin() + 4), (std::vector<int32_t>{0, 1, 5, 8}));
  EXPECT_EQ(members, (std::vector<int32_t>{0, 2, 3, 7, 8, 4, 5, 6}));  // {1, 2} twice: one group
  EXPECT_EQ(std::vector<int32_t>(aoff.begin(), aoff.begin() + 4), (std::vector<int32_t>{0, 1, 3, 6}));
}

TEST(QmOrbitalGroups, BuilderOnARandomMolecule) {
  arena();
  // Atoms of 4, 1, 1, 4, 1 functions; a symmetric H with a strong diagonal.
  const std::vector<int32_t> off{0, 4, 5, 6, 10, 11};
  const int N = 5, n = 11;
  std::mt19937 g(6);
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  std::vector<double> H(n * (n + 1) / 2);
  for (double& x : H) x = u(g);
  for (int i = 0; i < n; ++i) H[i * (i + 1) / 2 + i] = -1.0 + 0.2 * i;
  std::vector<std::vector<double>> blocks(N);
  std::vector<double*> C(N);
  for (int i = 0; i < N; ++i)
    blocks[i].assign((off[i + 1] - off[i]) * (off[i + 1] - off[i]), 0.0), C[i] = blocks[i].data();
  testing::internal::CaptureStdout();
  qm_cHaa_1p(C.data(), H.data(), off.data(), N, 4, 128, 0x1p-20, 0);
  std::vector<int32_t> members(n), groups(n + 1), counts(n + 1);
  const int G = qm_kca_1p(members.data(), groups.data(), counts.data(), off.data(), H.data(), C.data(), 0.5, 0.015625,
                          1, 16, N, 5, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_GT(G, 0);
  std::vector<int32_t> sorted(members);
  std::sort(sorted.begin(), sorted.end());
  for (int h = 0; h < n; ++h) EXPECT_EQ(sorted[h], h);
  int occ = 0;
  for (int k = 0; k < G; ++k) {
    const int m = groups[k + 1] - groups[k];
    occ += counts[k];
    EXPECT_TRUE(std::is_sorted(members.begin() + groups[k], members.begin() + groups[k + 1]));
    // Mixed, or on one atom.
    if (counts[k] == 0 || counts[k] == m) {
      auto atom = [&](int h) { return std::upper_bound(off.begin(), off.end(), h) - off.begin() - 1; };
      EXPECT_EQ(atom(members[groups[k]]), atom(members[groups[k + 1] - 1])) << k;
    }
  }
  EXPECT_EQ(occ, 5);
  EXPECT_NE(out.find(" Eo = "), std::string::npos) << out;
}

}  // namespace
}  // namespace qv
