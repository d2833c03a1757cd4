// Descriptors, counts and block layout of the atomic function sets, worked by
// hand for small atoms: the core rule for more than one valence shell, an atom
// without functions, counts over atom lists.
#include "molbf/atomic_sets.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "molecule/molecule_basis/basis_block.hpp"
#include "runtime/arena.hpp"
#include "support/atomic_support.hpp"

namespace qv {
namespace {

class AtomicSets : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
  // A block with shells[l] single-primitive shells of l and the occupation
  // counts of the atomic guess.
  static AtomicBasisBlock* block(const std::vector<int>& shells, const std::vector<int>& occupied,
                                 const std::vector<int>& core, const std::vector<int>& electrons) {
    std::vector<StagedShell> s;
    for (int l = 0; l < static_cast<int>(shells.size()); ++l)
      for (int k = 0; k < shells[l]; ++k) s.push_back(staged_shell(l, {0.5 * (k + 1)}, {1.0}));
    AtomicBasisBlock* b = atbset(s.data(), static_cast<int>(s.size()), 0);
    for (int l = 0; l < static_cast<int>(shells.size()); ++l) {
      b->nminl[l] = occupied[l];
      b->ncorel[l] = core[l];
      b->nell[l] = electrons[l];
    }
    return b;
  }
};

TEST_F(AtomicSets, CountsByHand) {
  // Atom 0: s 4 shells, 3 occupied, 1 core (c = 2, o = 1); p 3 shells, 1
  // occupied (c = 0, o = 1), 4 electrons; d 1 shell, none occupied.
  // Atom 1: no functions. Atom 2: hydrogen-like, s 2 shells, 1 occupied.
  const AtomicBasisBlock* blocks[3] = {block({4, 3, 1}, {3, 1, 0}, {1, 0, 0}, {6, 4, 0}), nullptr,
                                       block({2}, {1}, {0}, {1})};
  int32_t *n[3], *c[3], *o[3], *v[3], *e[3];
  MbfAtomSets sets;
  sets.n = n, sets.c = c, sets.o = o, sets.v = v, sets.e = e;
  mbf_nbas(sets, blocks, 3);
  ASSERT_EQ(sets.L[0], 2);
  EXPECT_EQ(sets.L[1], -1);
  ASSERT_EQ(sets.L[2], 0);
  const int32_t want[5][3] = {{4, 3, 1}, {2, 0, 0}, {1, 1, 0}, {1, 2, 1}, {6 - 2 * 2, 4, 0}};
  for (int t = 0; t < 5; ++t)
    for (int l = 0; l < 3; ++l) EXPECT_EQ((std::vector<int32_t**>{n, c, o, v, e})[t][0][l], want[t][l]) << t << l;
  EXPECT_EQ(n[2][0], 2);
  EXPECT_EQ(c[2][0], 0);
  EXPECT_EQ(o[2][0], 1);
  EXPECT_EQ(v[2][0], 1);
  EXPECT_EQ(e[2][0], 1);
  // The empty atom's arrays start where atom 2's do: nothing was taken for it.
  EXPECT_EQ(n[1], n[2]);
  // N = 4 + 3*3 + 5 + 2, Nc = 2, No = 1 + 3 + 1, Nv = 1 + 6 + 5 + 1.
  EXPECT_EQ(mbf_nf(nullptr, n, sets.L, nullptr, 3), 20);
  EXPECT_EQ(mbf_nf(nullptr, c, sets.L, nullptr, 3), 2);
  EXPECT_EQ(mbf_nf(nullptr, o, sets.L, nullptr, 3), 5);
  EXPECT_EQ(mbf_nf(nullptr, v, sets.L, nullptr, 3), 13);
  const int32_t list[2] = {2, 1};
  int64_t per[2] = {-1, -1};
  EXPECT_EQ(mbf_nf(per, n, sets.L, list, 2), 2);
  EXPECT_EQ(per[0], 2);
  EXPECT_EQ(per[1], 0);
  EXPECT_EQ(mbf_nf(nullptr, nullptr, sets.L, nullptr, 3), 0);
  EXPECT_EQ(mbf_nf(nullptr, n, sets.L, nullptr, 0), 0);
  EXPECT_EQ(mbf_nf1(n[0], 2), 18);
  EXPECT_EQ(mbf_nf1(n[1], -1), 0);
  // Without e: four arrays, the same counts.
  int32_t *n4[3], *c4[3], *o4[3], *v4[3];
  MbfAtomSets four;
  four.n = n4, four.c = c4, four.o = o4, four.v = v4;
  mbf_nbas(four, blocks, 3);
  EXPECT_EQ(v4[0][1], 2);
  EXPECT_EQ(c4[0][0], 2);
}

TEST_F(AtomicSets, BlockLayout) {
  const int32_t L[3] = {1, -1, 0};
  const int32_t n0[2] = {3, 2}, n2[1] = {4};
  const int32_t* n[3] = {n0, nullptr, n2};
  const struct {
    int kind;
    int64_t sizes[3];
  } cases[] = {{kMbfSquare, {9, 4, 16}}, {kMbfPacked, {6, 3, 10}}, {kMbfVector, {3, 2, 4}}};
  for (const auto& k : cases) {
    double** table[3];
    double** pointers = nullptr;
    const int64_t total = mbf_clmem(table, &pointers, n, L, 3, k.kind);
    EXPECT_EQ(total, k.sizes[0] + k.sizes[1] + k.sizes[2]);
    EXPECT_EQ(table[0], pointers);
    EXPECT_EQ(table[0][1] - table[0][0], k.sizes[0]);
    EXPECT_EQ(table[2][0] - table[0][1], k.sizes[1]);
    if (k.kind == kMbfSquare) {
      mbf_c10(table, n, L, 3);
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(table[2][0][i * 4 + j], i == j ? 1.0 : 0.0);
    }
    arena_free(pointers);
  }
}

}  // namespace
}  // namespace qv
