// The DM parameter block: its size against the section table, relocation of
// a byte copy, the default bond lengths, the lookups and the sizes of the
// model's vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "models/dm/dm_fixture.hpp"
#include "models/dm/electronic/dm_data.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// The arena must be up before a test builds a block, so SetUp runs before each one.
class DmBlock : public ::testing::Test {
 protected:
  void SetUp() override { test::dm_arena(); }
};

// Turns a block into a byte pointer, so that differences taken from it count bytes.
const char* base(const DmData* b) { return reinterpret_cast<const char*>(b); }

TEST_F(DmBlock, SizeIsTheSumOfItsSections) {
  struct Case {
    int N, T, K, L;
  };
  // Empty counts, N alone and T alone come first, so a wrong entry size shows up in a single
  // section before the mixed cases.
  for (const Case c : {Case{0, 0, 0, 0}, Case{1, 0, 0, 0}, Case{0, 1, 0, 0}, Case{2, 3, 4, 5}, Case{4, 5, 13, 42}}) {
    const int64_t N = c.N, T = c.T, P = N * (N + 1) / 2;
    // Entry sizes of the storage order, in bytes.
    const int64_t sections = 16 * T + (32 + 16 + 120 + 56 + 96 + 16 + 96) * N + (40 + 64 + 144) * N * N +
                             (48 + 56) * P + 96 * T * T + 8 * N + 8 * P + 24 * N + 40 * T + 16 * c.K +
                             4 * (c.K + c.L);
    DmData* b = dm_pset(c.N, c.T, c.K, c.L);
    EXPECT_EQ(b->nd, 256 + sections);
    // The same sum with its terms collected, e.g. 432 + 8 + 24 = 464 per N. For N=2, T=3, K=4, L=5
    // (P=3) it is 256 + 168 + 864 + 928 + 992 + 336 + 80 + 20 = 3644.
    EXPECT_EQ(b->nd, 256 + 56 * T + 96 * T * T + 464 * N + 248 * N * N + 112 * P + 20 * c.K + 4 * c.L);
    // The pool closes the block.
    const char* end = reinterpret_cast<const char*>(reinterpret_cast<const int32_t*>(b->k + c.K) + c.K + c.L);
    EXPECT_EQ(end - base(b), b->nd);
    EXPECT_EQ(b->me, 0);
    EXPECT_EQ(b->ndepth, 0);
    EXPECT_EQ(b->nwidth, 0);
    arena_free(b);
  }
  DmData* b = dm_pset(0, 0, 0, 0);
  EXPECT_EQ(b->nd, 256);
  // With all counts zero each section is empty, so these pointers coincide right behind the
  // 256-byte header.
  for (const void* p : {static_cast<const void*>(b->n), static_cast<const void*>(b->t), static_cast<const void*>(b->un),
                        static_cast<const void*>(b->rb), static_cast<const void*>(b->k)})
    EXPECT_EQ(static_cast<const char*>(p) - base(b), 256);
  arena_free(b);
}

TEST_F(DmBlock, ACopyIsRelocatedByTheDistance) {
  DmData* a = dm_pset(2, 1, 2, 3);
  a->k[0].count = 2;  // 3 ints, then pattern 1 with 1 code: 2 ints; K + L = 5
  a->k[1].count = 1;
  // The code pointers depend on the counts, so dm_pmem has to run again once the counts are set.
  dm_pmem(a);
  // The 64 spare bytes leave room for the 8-byte shift below.
  auto* b = static_cast<DmData*>(memm(nullptr, static_cast<uint64_t>(a->nd) + 64, 1));
  b = reinterpret_cast<DmData*>(reinterpret_cast<char*>(b) + 8);  // a distance that is not a block size
  std::memcpy(b, a, static_cast<size_t>(a->nd));
  // After the memcpy the pointers in b still aim into a; dm_pmem recomputes them from b's own
  // address.
  dm_pmem(b);
  const std::ptrdiff_t d = base(b) - base(a);
  const void* pa[] = {a->n, a->t, a->un, a->oa, a->sa, a->ea, a->ua, a->va, a->qa, a->za,
                      a->ob, a->eb, a->zb, a->ub, a->qb, a->vb, a->k,  a->ra, a->rb};
  const void* pb[] = {b->n, b->t, b->un, b->oa, b->sa, b->ea, b->ua, b->va, b->qa, b->za,
                      b->ob, b->eb, b->zb, b->ub, b->qb, b->vb, b->k,  b->ra, b->rb};
  for (int i = 0; i < 19; ++i) EXPECT_EQ(static_cast<const char*>(pb[i]) - static_cast<const char*>(pa[i]), d) << i;
  EXPECT_EQ(reinterpret_cast<const char*>(b->k[0].codes) - reinterpret_cast<const char*>(a->k[0].codes), d);
  EXPECT_EQ(b->k[1].codes - b->k[0].codes, 3);
  // The integer pool starts directly behind the last of the two pattern entries.
  EXPECT_EQ(reinterpret_cast<const int32_t*>(b->k + 2), b->k[0].codes);
  arena_free(a);
}

TEST_F(DmBlock, ASizeThatDisagreesWithTheCountsStops) {
  DmData* b = dm_pset(1, 1, 0, 0);
  const int nd = b->nd;
  b->nd = nd + 8;
  // The message gives the stored size first, then the one computed from the counts.
  QV_EXPECT_STOP(dm_pmem(b), "nd=" + std::to_string(nd + 8) + "!=" + std::to_string(nd));
  b->nd = nd;
  // Pattern counts beyond the pool.
  DmData* c = dm_pset(0, 0, 1, 2);
  // The pool has K + L = 3 ints, but a pattern of 3 codes takes 4, one more than its count.
  c->k[0].count = 3;
  QV_EXPECT_STOP(dm_pmem(c), "does not fit the pool");
  arena_free(b);
}

TEST_F(DmBlock, DefaultBondLengthsAreTheMeanOfPositiveRadii) {
  const double ra[2] = {1.0, 0.0};
  // Negative entries count as unset and are replaced, unlike the stored 0 in the second half. Pair
  // (1,0) becomes 0 and not 0.5, because one of its radii is 0.
  double rb[3] = {-1, -1, -1};
  dm_rba(rb, ra, 2);
  EXPECT_EQ(rb[dm_pair(0, 0)], 1.0);
  EXPECT_EQ(rb[dm_pair(1, 0)], 0.0);
  EXPECT_EQ(rb[dm_pair(1, 1)], 0.0);
  const double rc[2] = {2.0, 3.0};
  double rd[3] = {0.0, NAN, 1.5};  // a stored 0 and 1.5 stay, NaN takes the default
  dm_rba(rd, rc, 2);
  EXPECT_EQ(rd[0], 0.0);
  // The mean of the two radii, (2 + 3) / 2.
  EXPECT_EQ(rd[1], 2.5);
  EXPECT_EQ(rd[2], 1.5);
  EXPECT_EQ(dm_pair(1, 0), dm_pair(0, 1));
}

TEST_F(DmBlock, LookupsByAtomicNumberAndName) {
  DmData* b = test::dm_fixture_block();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(dm_iq(b, 1), 0);
  EXPECT_EQ(dm_iq(b, 8), 3);
  EXPECT_EQ(dm_iq(b, 9), -1);
  // This index is into another table than dm_iq's: Hp is 1 here, while dm_num gives carbon 1. An
  // atomic number of 0 matches on the name alone; a non-zero one must agree too, so Hp with 6 is
  // not found.
  EXPECT_EQ(dm_iqs(b, "Hp", 0), 1);
  EXPECT_EQ(dm_iqs(b, "Hp", 1), 1);
  EXPECT_EQ(dm_iqs(b, "Hp", 6), -1);
  EXPECT_EQ(dm_iqs(b, "H", 0), 0);  // the whole name is compared
  EXPECT_EQ(dm_iqs(b, "X", 0), -1);
  arena_free(b);
}

TEST_F(DmBlock, VectorSizes) {
  struct Case {
    // For n=3, n1=1 there are 3 pairs. Form 0 adds 1 atom, giving 4; form 1 adds 2 mixed pairs,
    // giving 5. With one four-orbital atom there is no pair of two.
    int n, n1, form, nt;
  };
  // One value per pair, then per four-orbital atom (form 0) or per mixed
  // pair (form 1), then 3 (form 0) or 5 (form 1) per four-orbital pair.
  for (const Case c : {Case{1, 1, 0, 1}, Case{1, 1, 1, 0}, Case{2, 2, 0, 6}, Case{2, 2, 1, 6}, Case{3, 1, 1, 5},
                       Case{3, 1, 0, 4}, Case{5, 3, 0, 10 + 3 + 9}, Case{5, 3, 1, 10 + 6 + 15}, Case{0, 0, 0, 0}})
    EXPECT_EQ(dm_nt(c.n, c.n1, c.form), c.nt) << c.n << " " << c.n1 << " " << c.form;
  const int32_t codes[4] = {0, 1, 2, 0};
  EXPECT_EQ(dm_n1(codes, 4), 2);  // any non-zero code
  EXPECT_EQ(dm_n1(codes, 0), 0);
  const int32_t lmul[3] = {0, 1, 2};
  // Each l contributes (l + 1)^2 - 1 components.
  EXPECT_EQ(dm_nm(lmul, 3), 0 + 3 + 8);
  EXPECT_EQ(dm_nm(lmul, 0), 0);
}

TEST_F(DmBlock, NumberingOfAMolecule) {
  DmData* b = test::dm_fixture_block();
  ASSERT_NE(b, nullptr);
  const int32_t Z[4] = {8, 1, 1, 6};
  // The -5 and -1 are marks that a correct result cannot equal, so an unwritten entry is noticed.
  int32_t elem[4] = {-5, -5, -5, -5}, slots[8], electrons = -1;
  EXPECT_EQ(dm_num(elem, slots, &electrons, Z, b, 4), 0);
  EXPECT_EQ(elem[0], 3);
  EXPECT_EQ(elem[3], 1);
  EXPECT_EQ(electrons, 6 + 1 + 1 + 4);
  // Two ints per atom: oxygen has 8 and 6, and hydrogen's start at slots[2].
  EXPECT_EQ(slots[0], 8);
  EXPECT_EQ(slots[1], 6);
  EXPECT_EQ(slots[2], 2);
  int32_t codes[4], norb = 0;
  dm_Lo(codes, &norb, elem, b, 4);
  EXPECT_EQ(norb, 4 + 1 + 1 + 4);
  int32_t lmul[4], ncomp = 0, npair = 0;
  dm_L(lmul, &ncomp, &npair, elem, b, 4);
  // Oxygen and carbon have l = 2 and so 8 components, hydrogen l = 1 and 3. The pair count is m(m
  // + 1)/2 for each atom: 36 and 6.
  EXPECT_EQ(ncomp, 8 + 3 + 3 + 8);
  EXPECT_EQ(npair, 36 + 6 + 6 + 36);
  int32_t lsh[4], nsq = 0, nsum = 0;
  dm_Ls(lsh, &nsq, &nsum, elem, b, 4);
  // Here each atom gives (l + 1)^2 and l + 1.
  EXPECT_EQ(nsq, 9 + 4 + 4 + 9);
  EXPECT_EQ(nsum, 3 + 2 + 2 + 3);
  // An element the block lacks: -1, the atoms after it unwritten.
  const int32_t Y[3] = {1, 9, 8};
  int32_t e2[3] = {-5, -5, -5};
  EXPECT_EQ(dm_num(e2, nullptr, nullptr, Y, b, 3), -1);
  EXPECT_EQ(e2[0], 0);
  EXPECT_EQ(e2[2], -5);
  // Each output may be null; the call then only tells whether the block has all the elements.
  EXPECT_EQ(dm_num(nullptr, nullptr, nullptr, Z, b, 4), 0);
  arena_free(b);
}

}  // namespace
}  // namespace qv
