// Primitive-pair lists: record order, the distance and coefficient screens
// at their boundaries, storage sizes, the empty list and the exemptions of
// class lists and general contractions.
#include "integrals/shell_pairs/pair_lists.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "molecule/molecule_basis/basis_block.hpp"
#include "runtime/arena.hpp"
#include "support/atomic_support.hpp"

namespace qv {
namespace {

class PairLists : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 26, 0); }
  AtomicBasisBlock* block(const std::vector<StagedShell>& shells, bool norm = true) {
    AtomicBasisBlock* b = atbset(shells.data(), static_cast<int>(shells.size()), 0);
    if (norm) atbnorm(b, 0);
    return b;
  }
};

TEST_F(PairLists, OrderScreensAndStorage) {
  AtomicBasisBlock* A = block({staged_shell(0, {2.0, 0.5}, {0.6, 0.5})});
  AtomicBasisBlock* B = block({staged_shell(1, {1.5, 0.3}, {0.7, 0.4})});
  const double RA[3] = {0.0, 0.0, 0.0}, RB[3] = {0.1, 0.2, 0.3};
  PrimitivePair* list;
  int32_t n;
  ijbbset(&list, &n, RA, RB, A, B, 1e-30, 0, 2, 0, 1);
  ASSERT_EQ(n, 4);
  const int order[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(list[k].prim_a, order[k][0]);
    EXPECT_EQ(list[k].prim_b, order[k][1]);
    EXPECT_EQ(list[k].L, 1);
    EXPECT_EQ(list[k].density_max, 1.0);
    EXPECT_EQ(list[k].kind, kPrefactorBare);
    EXPECT_EQ(list[k].potential, list[k].density);  // one array when nsecond = 0
    EXPECT_EQ(list[k + 1].density, list[k].density + 2 * 4);
    for (int t = 0; t < 8; ++t) EXPECT_EQ(list[k].density[t], 0.0);
  }
  // Two arrays: potential right after density.
  arena_free(list);
  ijbbset(&list, &n, RA, RB, A, B, 1e-30, 1, 3, 2, 1);
  EXPECT_EQ(list[0].potential, list[0].density + 3 * 10);
  EXPECT_EQ(list[1].density, list[0].density + 5 * 10);
  arena_free(list);
}

TEST_F(PairLists, DistanceAndThresholdBoundaries) {
  AtomicBasisBlock* A = block({staged_shell(0, {1.0}, {1.0})});
  const double RA[3] = {0.0, 0.0, 0.0};
  const double at40[3] = {4.0, 8.0, 0.0};  // u = ab R^2/p = 80/2 = 40 exactly
  const double above[3] = {4.0, 8.0000001, 0.0};
  PrimitivePair* list;
  int32_t n;
  void* top = memm(nullptr, 8, 1);
  arena_free(top);
  ijbbset(&list, &n, RA, at40, A, A, 1e300, 0, 1, 0, 0);
  EXPECT_EQ(n, 1);
  arena_free(list);
  ijbbset(&list, &n, RA, above, A, A, 0.0, 0, 1, 0, 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(list, nullptr);
  void* again = memm(nullptr, 8, 1);
  EXPECT_EQ(again, top);  // the empty list left the arena as it was
  arena_free(again);
  // |cA cB K| equal to the threshold is kept; just above it, dropped.
  const double c = A->c1[0];
  const double K = 2.0 * 17.493418327624862 * std::exp(-0.0) / (2.0 * std::sqrt(2.0));
  const double t = std::fabs(c * c * K);
  ijbbset(&list, &n, RA, RA, A, A, t, 0, 1, 0, 1);
  EXPECT_EQ(n, 1);
  arena_free(list);
  ijbbset(&list, &n, RA, RA, A, A, std::nextafter(t, 1.0e300), 0, 1, 0, 1);
  EXPECT_EQ(n, 0);
  ijbbset(&list, &n, RA, RA, A, A, 1e300, 0, 1, 0, 0);  // screen off: kept
  EXPECT_EQ(n, 1);
  arena_free(list);

  // setdLL: eps <= 0 cuts at 50 (ab R^2/p = 40 kept, 60 dropped), and keeps
  // a zero coefficient product.
  PrimitivePair* cls;
  const double at60[3] = {std::sqrt(120.0), 0.0, 0.0};
  setdLL(&cls, &n, A, A, RA, at40, 0.0, 0, 0, 0, 1);
  EXPECT_EQ(n, 1);
  arena_free(cls);
  setdLL(&cls, &n, A, A, RA, at60, -1.0, 0, 0, 0, 1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(cls, nullptr);
}

TEST_F(PairLists, GeneralContractionAndClasses) {
  // Two s shells over two primitives, the second without the tight one.
  AtomicBasisBlock* A = block({staged_shell(0, {3.0, 0.4}, {0.7, 0.3}), staged_shell(0, {0.4}, {1.0}),
                               staged_shell(1, {0.9}, {1.0})});
  AtomicBasisBlock* B = block({staged_shell(2, {1.1}, {1.0})});
  const double RA[3] = {0.0, 0.0, 0.0}, RB[3] = {0.0, 0.5, 1.0};
  PrimitivePair** table;
  int32_t* counts;
  setdbbij(&table, &counts, A, B, RA, RB, 1e-14, 0, 1);
  // Lists i nA + j for shell i of B and shell j of A: (s1, d), (s2, d), (p, d).
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 1);  // the zero coefficient drops the tight primitive
  EXPECT_EQ(counts[2], 1);
  EXPECT_EQ(table[1] - table[0], 2);
  EXPECT_EQ(table[3] - table[0], 4);
  EXPECT_EQ(A->exps[table[1][0].prim_a], 0.4);
  arena_free(table);
  PrimitivePair* cls;
  int32_t n;
  setdLL(&cls, &n, A, B, RA, RB, 1e-14, 0, 2, 0, 1);
  EXPECT_EQ(n, 2);  // both s primitives: some shell of the class uses each
  arena_free(cls);
  setdLL(&cls, &n, A, B, RA, RB, 1e-14, 1, 2, 1, 7);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(cls[1].density - cls[0].density, 3675);  // 7 x 15 x h3(4)
  arena_free(cls);
  setdLL(&cls, &n, A, B, RA, RB, 1e-14, 2, 2, 0, 1);  // no d shell on A
  EXPECT_EQ(n, 0);
  PrimitivePair* tab[100];
  int32_t cnt[100];
  setdbbLL(tab, cnt, A, B, RA, RB, 1e-14, 0, 1);
  EXPECT_EQ(cnt[20], 2);
  EXPECT_EQ(cnt[21], 1);
  EXPECT_EQ(cnt[0], 0);
  EXPECT_NE(tab[0], nullptr);
  EXPECT_EQ(tab[20], tab[0]);
  arena_free(tab[0]);
  // Two atoms at one point: the coefficient screen is off for class lists
  // (|cA cB K| = 1.2e-5 here, below eps).
  AtomicBasisBlock* small = block({staged_shell(0, {1.0}, {1e-3})}, false);
  const double near[3] = {0.0, 0.0, 1e-3};
  setdbbLL(tab, cnt, small, small, RA, RA, 0.5, 0, 1);
  EXPECT_EQ(cnt[0], 1);
  arena_free(tab[0]);
  setdbbLL(tab, cnt, small, small, RA, near, 0.5, 0, 1);
  EXPECT_EQ(cnt[0], 0);
  EXPECT_EQ(tab[0], nullptr);
}

TEST_F(PairLists, OneCentreLists) {
  AtomicBasisBlock* A = block({staged_shell(0, {3.0, 0.4}, {0.7, 0.3}), staged_shell(1, {0.9, 0.4}, {0.5, 0.6})});
  const double C[3] = {0.1, 0.2, 0.3};
  PrimitivePair* table[3];
  int32_t counts[2];
  setdbL(table, counts, A, C, 1);
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 2);
  EXPECT_EQ(table[2] - table[0], 4);
  EXPECT_NEAR(table[0][0].prefactor, 2.0 * std::pow(M_PI, 2.5) / std::pow(table[0][0].p, 1.5), 1e-12);
  EXPECT_EQ(table[1][0].density - table[0][1].density, 1);
  EXPECT_EQ(table[1][1].density - table[1][0].density, 3 * 4);
  arena_free(table[0]);
  PrimitivePair** tk;
  int32_t* ck;
  setdbk(&tk, &ck, A, C, 1, 1);
  EXPECT_EQ(ck[0], 2);
  EXPECT_EQ(tk[0][0].L, 1);
  EXPECT_EQ(tk[1][0].L, 2);
  arena_free(tk);
}

}  // namespace
}  // namespace qv
