// The four-component value density transform ijD4bb: dual to the potential
// transform ijV4bb (sum over records of <density, potential> = <D, V>, the
// large and small blocks against the two kinds of matrix), one component
// gives ijDbb's arrays, five with zero spin-orbit blocks give two, and the
// charge is the integral of the density.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "integrals/shell_pairs/density_transforms.hpp"
#include "integrals/shell_pairs/four_component_one_electron.hpp"
#include "integrals/shell_pairs/overlap_kinetic.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/potential_transforms.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "support/atomic_support.hpp"

namespace qv {
namespace {

class FourTransforms : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 27, 0); }
  static AtomicBasisBlock* block(const std::vector<StagedShell>& shells, double small) {
    AtomicBasisBlock* b = atbset(shells.data(), static_cast<int>(shells.size()), 0);
    atbnorm(b, 0);
    // A primitive serves a shell where its first coefficient is not zero.
    for (int64_t k = 0; k < int64_t{b->np} * b->ns; ++k)
      b->c2[k] = b->c1[k] != 0.0 ? small * (b->c1[k] + 0.05 * (k % 4)) : 0.0;
    return b;
  }
};

const double kFourTA[3] = {0.0, 0.1, 0.2}, kFourTB[3] = {-0.3, 0.6, 1.1};

TEST_F(FourTransforms, DualToThePotentialTransform) {
  AtomicBasisBlock* A = block(
      {staged_shell(0, {3.0, 0.5}, {0.5, 0.6}), staged_shell(1, {1.1, 0.5}, {0.6, 0.5}), staged_shell(2, {0.8}, {1.0})},
      0.3);
  AtomicBasisBlock* B = block({staged_shell(0, {2.0}, {1.0}), staged_shell(3, {0.7}, {1.0})}, -0.2);
  const int64_t nAB = int64_t{A->nf} * B->nf;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  // Two densities, each a large and a small block.
  std::vector<double> D(4 * nAB);
  for (double& v : D) v = u(rng);
  PrimitivePair* list;
  int32_t n;
  ijbbset(&list, &n, kFourTA, kFourTB, A, B, 1e-14, 2, 2, 2, 1);
  ASSERT_GT(n, 0);
  for (int k = 0; k < n; ++k)
    for (int t = 0; t < 2 * h3(list[k].L); ++t) list[k].potential[t] = u(rng);
  std::vector<double> V(4 * nAB), charge(2, 0.0);
  ijD4bb(list, charge.data(), kFourTA, kFourTB, A, B, D.data(), n, 2, 2);
  ijV4bb(list, nullptr, kFourTA, kFourTB, A, B, V.data(), n, 2, 2, 1);
  for (int d = 0; d < 2; ++d) {
    const double lhs = dot(D.data() + 2 * d * nAB, V.data() + 2 * d * nAB, 2 * nAB);
    double rhs = 0.0, q = 0.0;
    for (int k = 0; k < n; ++k) {
      const int h = h3(list[k].L);
      rhs += dot(list[k].density + d * h, list[k].potential + d * h, h);
      q += list[k].prefactor * 0.15915494309189535 * list[k].density[d * h];
    }
    EXPECT_NEAR(lhs, rhs, 1e-11 * (1.0 + std::fabs(lhs)));
    EXPECT_NEAR(charge[d], q, 1e-13 * (1.0 + std::fabs(q)));
  }
  arena_free(list);
}

// Five components: the spin-dependent blocks of ijV4bb are dual to those of
// ijD4bb, and vanish for a constant potential (the integral of grad a x
// grad b is zero) while the scalar ones do not.
TEST_F(FourTransforms, SpinDependentBlocks) {
  AtomicBasisBlock* A = block({staged_shell(1, {1.1, 0.5}, {0.6, 0.5}), staged_shell(2, {0.8}, {1.0})}, 0.3);
  AtomicBasisBlock* B = block({staged_shell(0, {2.0}, {1.0}), staged_shell(1, {0.7}, {1.0})}, -0.2);
  const int64_t nAB = int64_t{A->nf} * B->nf;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> D(5 * nAB), V(5 * nAB), W(5 * nAB);
  for (double& v : D) v = u(rng);
  PrimitivePair* ab;
  int32_t n;
  ijbbset(&ab, &n, kFourTA, kFourTB, A, B, 1e-14, 2, 1, 1, 1);
  for (int k = 0; k < n; ++k)
    for (int t = 0; t < h3(ab[k].L); ++t) ab[k].potential[t] = u(rng);
  ijD4bb(ab, nullptr, kFourTA, kFourTB, A, B, D.data(), n, 5, 1);
  ijV4bb(ab, nullptr, kFourTA, kFourTB, A, B, V.data(), n, 5, 1, 1);
  double rhs = 0.0;
  for (int k = 0; k < n; ++k) rhs += dot(ab[k].density, ab[k].potential, h3(ab[k].L));
  const double lhs = dot(D.data(), V.data(), 5 * nAB);
  EXPECT_NEAR(lhs, rhs, 1e-11 * (1.0 + std::fabs(lhs)));
  for (int k = 0; k < n; ++k)
    for (int t = 0; t < h3(ab[k].L); ++t) ab[k].potential[t] = 0.0;
  const double c[1] = {0.7};
  ijV4bb(ab, c, kFourTA, kFourTB, A, B, W.data(), n, 5, 1, 1);
  double so = 0.0, scalar = 0.0;
  for (int64_t k = 0; k < nAB; ++k) {
    scalar = std::max(scalar, std::fabs(W[nAB + k]));
    for (int q = 2; q < 5; ++q) {
      EXPECT_NEAR(W[q * nAB + k], 0.0, 1e-12);
      so = std::max(so, std::fabs(V[q * nAB + k]));
    }
  }
  EXPECT_GT(so, 1e-4);
  EXPECT_GT(scalar, 1e-4);
  arena_free(ab);
}

TEST_F(FourTransforms, OneAndFiveComponents) {
  AtomicBasisBlock* A = block(
      {staged_shell(0, {3.0, 0.5}, {0.5, 0.6}), staged_shell(1, {1.1, 0.5}, {0.6, 0.5}), staged_shell(2, {0.8}, {1.0})},
      0.3);
  AtomicBasisBlock* B = block({staged_shell(1, {2.0}, {1.0}), staged_shell(2, {0.7}, {1.0})}, 0.4);
  const int64_t nAB = int64_t{A->nf} * B->nf;
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> D2(2 * nAB), D5(5 * nAB, 0.0);
  for (double& v : D2) v = u(rng);
  std::copy(D2.begin(), D2.end(), D5.begin());
  PrimitivePair *l1, *l2, *l5, *lp;
  int32_t n1, n2, n5, np;
  ijbbset(&l1, &n1, kFourTA, kFourTB, A, B, 1e-14, 2, 1, 0, 1);
  ijbbset(&l2, &n2, kFourTA, kFourTB, A, B, 1e-14, 2, 1, 0, 1);
  ijbbset(&l5, &n5, kFourTA, kFourTB, A, B, 1e-14, 2, 1, 0, 1);
  ijbbset(&lp, &np, kFourTA, kFourTB, A, B, 1e-14, 0, 1, 0, 1);
  ASSERT_EQ(n1, np);
  ijD4bb(l1, nullptr, kFourTA, kFourTB, A, B, D2.data(), n1, 1, 1);
  ijD4bb(l2, nullptr, kFourTA, kFourTB, A, B, D2.data(), n2, 2, 1);
  ijD4bb(l5, nullptr, kFourTA, kFourTB, A, B, D5.data(), n5, 5, 1);
  ijDbb(lp, nullptr, kFourTA, kFourTB, A, B, D2.data(), np, 1);
  double small_part = 0.0;
  for (int k = 0; k < n1; ++k) {
    const int h = h3(l1[k].L), hp = h3(lp[k].L);
    for (int t = 0; t < h; ++t) {
      EXPECT_NEAR(l1[k].density[t], t < hp ? lp[k].density[t] : 0.0, 1e-13);
      EXPECT_NEAR(l5[k].density[t], l2[k].density[t], 1e-13);
      small_part = std::max(small_part, std::fabs(l2[k].density[t] - l1[k].density[t]));
    }
  }
  EXPECT_GT(small_part, 1e-3);
  arena_free(l1);
}

// A shell of explicit large and small coefficients (c1, c2), no j+ sets.
StagedShell two_set_shell(int l, const std::vector<double>& exps, const std::vector<double>& c1,
                          const std::vector<double>& c2) {
  StagedShell s;
  std::memset(&s, 0, sizeof s);
  s.l = l;
  s.n = static_cast<int32_t>(exps.size());
  for (size_t i = 0; i < exps.size(); ++i) {
    s.exponent[i] = exps[i];
    s.c[0][i] = c1[i];
    s.c[1][i] = c2[i];
  }
  return s;
}

// Primitives that serve a shell through the small set alone (and the reverse)
// in a scalar-relativistic block: on A the exponent 3.0 is a large s and a
// small-only p primitive, 0.5 a large-only s and a two-set p primitive; on B
// 1.5 is a small-only d primitive. The value density of (DL, DS) must hold
// everything: its charge is tr DL S(c1) + 2 tr DS T(c2) by the independent
// overlap and kinetic kernels of one-set blocks, the large part is ijDbb's
// with the first sets, and the small part equals that of blocks whose first
// sets are their second (so no primitive is used by its small set alone).
TEST_F(FourTransforms, SmallOnlyPrimitivesReachTheSmallComponent) {
  const std::vector<StagedShell> sa = {
      two_set_shell(0, {3.0, 0.5}, {0.5, 0.6}, {0.15, 0.0}),
      two_set_shell(1, {1.1, 0.5, 3.0}, {0.6, 0.5, 0.0}, {0.2, 0.1, 0.15})};
  const std::vector<StagedShell> sb = {two_set_shell(0, {2.0}, {1.0}, {0.3}),
                                       two_set_shell(2, {0.7, 1.5}, {1.0, 0.0}, {0.3, 0.2})};
  // Blocks of one mode from shells whose set `from` becomes sets 1 and 2.
  auto build = [](std::vector<StagedShell> shells, int mode, int from) {
    for (StagedShell& s : shells)
      for (int i = 0; i < s.n; ++i) s.c[0][i] = s.c[1][i] = s.c[from][i];
    return atbset(shells.data(), static_cast<int>(shells.size()), mode);
  };
  AtomicBasisBlock* A = atbset(sa.data(), static_cast<int>(sa.size()), 1);
  AtomicBasisBlock* B = atbset(sb.data(), static_cast<int>(sb.size()), 1);
  ASSERT_EQ(A->lhigh[2], 1);  // exponent 3.0 serves the p shell by its small coefficient
  AtomicBasisBlock* AL = build(sa, 0, 0);
  AtomicBasisBlock* BL = build(sb, 0, 0);
  AtomicBasisBlock* AS = build(sa, 1, 1);
  AtomicBasisBlock* BS = build(sb, 1, 1);
  AtomicBasisBlock* AS0 = build(sa, 0, 1);
  AtomicBasisBlock* BS0 = build(sb, 0, 1);
  const int64_t nAB = int64_t{A->nf} * B->nf;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> D(2 * nAB), DS(2 * nAB, 0.0);
  for (double& v : D) v = u(rng);
  std::copy(D.begin() + nAB, D.end(), DS.begin() + nAB);
  PrimitivePair *list, *small, *large;
  int32_t n, ns, nl;
  ijbbset(&list, &n, kFourTA, kFourTB, A, B, 1e-14, 2, 1, 0, 1);
  ijbbset(&small, &ns, kFourTA, kFourTB, AS, BS, 1e-14, 2, 1, 0, 1);
  ijbbset(&large, &nl, kFourTA, kFourTB, AL, BL, 1e-14, 0, 1, 0, 1);
  ASSERT_EQ(n, A->np * B->np);
  ASSERT_EQ(ns, n);
  double charge = 0.0;
  ijD4bb(list, &charge, kFourTA, kFourTB, A, B, D.data(), n, 2, 1);
  ijD4bb(small, nullptr, kFourTA, kFourTB, AS, BS, DS.data(), ns, 2, 1);
  ijDbb(large, nullptr, kFourTA, kFourTB, AL, BL, D.data(), nl, 1);
  std::vector<double> S(nAB), T(nAB);
  Sbbij(S.data(), AL, BL, kFourTA, kFourTB, 0.0);
  Tbbij(kFourTA, kFourTB, AS0, BS0, T.data(), 0.0);
  const double q = dot(D.data(), S.data(), nAB) + 2.0 * dot(D.data() + nAB, T.data(), nAB);
  EXPECT_NEAR(charge, q, 1e-12 * (1.0 + std::fabs(q)));
  // Record by record (the same primitive pairs in the same order): total =
  // large part (ijDbb, zero above its degree) + small part.
  int at = 0;
  double reach = 0.0;
  for (int k = 0; k < n; ++k) {
    ASSERT_EQ(list[k].prim_a, small[k].prim_a);
    ASSERT_EQ(list[k].prim_b, small[k].prim_b);
    ASSERT_EQ(list[k].L, small[k].L);
    const bool has_large = at < nl && large[at].prim_a == list[k].prim_a && large[at].prim_b == list[k].prim_b;
    const int hl = has_large ? h3(large[at].L) : 0;
    for (int t = 0; t < h3(list[k].L); ++t) {
      const double ref = small[k].density[t] + (t < hl ? large[at].density[t] : 0.0);
      EXPECT_NEAR(list[k].density[t], ref, 1e-13 * (1.0 + std::fabs(ref)));
    }
    if (!has_large) reach = std::max(reach, std::fabs(list[k].density[0]));
    if (has_large) ++at;
  }
  EXPECT_EQ(at, nl);
  EXPECT_GT(reach, 1e-6);  // a small-only pair carries density
  arena_free(large);
  arena_free(small);
  arena_free(list);
}

}  // namespace
}  // namespace qv
