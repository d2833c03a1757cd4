// Contractions over the AM model's packed four-index tensor against dense
// sums over all n^4 index orders, the closed-form edge cases, and the
// energies of the four-index weights (sum G V = the Coulomb and exchange
// energies of the densities).
#include "models/am/scf/am_four_index_contractions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "models/am/am_elements.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv::test {
namespace {

// The contractions take their scratch from the arena.
using AmFourIndex = AmArena;

// Small enough for dense n^4 sums: 10 pairs and 55 packed elements.
constexpr int n = 4;
constexpr int64_t nh = n * (n + 1) / 2, nr = nh * (nh + 1) / 2;

// Place of (ab|cd) for indices in any order, so the dense sums can run over all of them: (00|11)
// and (11|00) both land on entry 3.
int64_t at4(int a, int b, int c, int d) { return packed_index(packed_index(a, b), packed_index(c, d)); }

// Uniform values in [-1, 1]; a fixed seed for each array keeps runs repeatable and the arrays
// independent.
std::vector<double> random_vec(size_t len, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(len);
  for (auto& x : v) x = u(gen);
  return v;
}

TEST_F(AmFourIndex, FockMatricesEqualDenseSums) {
  const auto V = random_vec(nr, 1), Da = random_vec(nh, 2), Db = random_vec(nh, 3);
  std::vector<double> F(nh), J(nh), Ka(nh), Kb(nh), K1(nh);
  am_FJn4_1p(F.data(), Da.data(), V.data(), n);
  am_FJKn4_1p(J.data(), Ka.data(), Kb.data(), Da.data(), Db.data(), V.data(), n);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b <= a; ++b) {
      // The references follow the definitions: Coulomb pairs ab with cd, exchange pairs ac with
      // bd. Exchange carries its minus sign already, so callers add it to J.
      double f = 0.0, j = 0.0, ka = 0.0, kb = 0.0;
      for (int c = 0; c < n; ++c)
        for (int d = 0; d < n; ++d) {
          const int64_t cd = packed_index(c, d);
          f += V[at4(a, b, c, d)] * Da[cd];
          j += V[at4(a, b, c, d)] * (Da[cd] + Db[cd]);
          ka -= V[at4(a, c, b, d)] * Da[cd];
          kb -= V[at4(a, c, b, d)] * Db[cd];
        }
      const int64_t ab = packed_index(a, b);
      EXPECT_NEAR(F[ab], f, 1e-13);
      EXPECT_NEAR(J[ab], j, 1e-13);
      EXPECT_NEAR(Ka[ab], ka, 1e-13);
      EXPECT_NEAR(Kb[ab], kb, 1e-13);
    }
  // One shared exchange array: -K(Da) only.
  am_FJKn4_1p(J.data(), K1.data(), K1.data(), Da.data(), Db.data(), V.data(), n);
  // Db differs from Da, so any share of K(Db) in the common array would show here.
  for (int64_t i = 0; i < nh; ++i) EXPECT_NEAR(K1[i], Ka[i], 1e-14);
}

// A tensor of one- and two-atom elements over three atoms whose functions
// interleave as in the doubled basis (the o functions of the atoms, then
// their v functions): the sweeps over its packed form give the full
// sweeps' numbers to the last bit, open and closed shell.
TEST_F(AmFourIndex, TwoAtomSweepsEqualFullSweepsExactly) {
  constexpr int m = 9;
  // Functions 0..2 are the o functions of the three atoms and 3..8 their v functions, two per
  // atom, so the functions of one atom are not contiguous.
  const int32_t atom[m] = {0, 1, 2, 0, 0, 1, 1, 2, 2};
  constexpr int64_t mh = m * (m + 1) / 2, mr = mh * (mh + 1) / 2;
  auto V = random_vec(mr, 7);
  for (int a = 0; a < m; ++a)
    for (int b = 0; b <= a; ++b)
      for (int c = 0; c < m; ++c)
        for (int d = 0; d <= c; ++d) {
          const int32_t s[4] = {atom[a], atom[b], atom[c], atom[d]};
          int distinct = 0;
          // Counts first occurrences: atoms 0, 1, 0, 2 give 3 and the element is cleared, while 0,
          // 1, 1, 0 give 2 and it stays. The loops meet most elements twice, as (ab|cd) and
          // (cd|ab), with the same outcome.
          for (int i = 0; i < 4; ++i) distinct += std::find(s, s + i, s[i]) == s + i ? 1 : 0;
          const bool two = distinct <= 2;
          if (!two) V[at4(a, b, c, d)] = 0.0;
        }
  const auto Da = random_vec(mh, 8), Db = random_vec(mh, 9);
  // Counting comes first because it sets the array sizes: four integers per block, then one per
  // element. The returned tensor only points into index and w, so both must outlive it and must
  // not be resized; this is why the second tensor below gets arrays of its own.
  const auto packed_form = [&](const std::vector<double>& T, std::vector<int32_t>& index, std::vector<double>& w) {
    int64_t blocks = 0, elements = 0;
    am_pV4count(&blocks, &elements, m, atom);
    index.assign(4 * blocks + elements, 0);
    w.assign(elements, 0.0);
    am_pV4pack(index.data(), index.data() + 4 * blocks, w.data(), T.data(), m, atom);
    EXPECT_LT(elements, mr);
    return AmPairTensor{m, blocks, index.data(), index.data() + 4 * blocks, w.data()};
  };
  std::vector<int32_t> index;
  std::vector<double> weights;
  const AmPairTensor P = packed_form(V, index, weights);
  std::vector<double> J(mh), Ka(mh), Kb(mh), pJ(mh), pKa(mh), pKb(mh);
  am_FJKn4_1p(J.data(), Ka.data(), Kb.data(), Da.data(), Db.data(), V.data(), m);
  am_pFJKn4_1p(pJ.data(), pKa.data(), pKb.data(), Da.data(), Db.data(), P);
  for (int64_t i = 0; i < mh; ++i) {
    // Exact equality holds only while both sweeps add their terms in an order that rounds alike;
    // reordering the sums in one of them can break it.
    EXPECT_EQ(pJ[i], J[i]) << i;
    EXPECT_EQ(pKa[i], Ka[i]) << i;
    EXPECT_EQ(pKb[i], Kb[i]) << i;
  }
  // Closed shell: one density passed twice and one exchange array for both spins. Kb and pKb are
  // then reused for the Coulomb matrices of Db.
  am_FJKn4_1p(J.data(), Ka.data(), Ka.data(), Da.data(), Da.data(), V.data(), m);
  am_pFJKn4_1p(pJ.data(), pKa.data(), pKa.data(), Da.data(), Da.data(), P);
  am_FJn4_1p(Kb.data(), Db.data(), V.data(), m);
  am_pFJn4_1p(pKb.data(), Db.data(), P);
  for (int64_t i = 0; i < mh; ++i) {
    EXPECT_EQ(pJ[i], J[i]) << i;
    EXPECT_EQ(pKa[i], Ka[i]) << i;
    EXPECT_EQ(pKb[i], Kb[i]) << i;
  }
  // A full tensor is not of that kind: its packed form then differs.
  const auto W = random_vec(mr, 10);
  std::vector<int32_t> index2;
  std::vector<double> weights2;
  const AmPairTensor Q = packed_form(W, index2, weights2);
  am_FJn4_1p(Kb.data(), Db.data(), W.data(), m);
  am_pFJn4_1p(pKb.data(), Db.data(), Q);
  double largest = 0.0;
  // W keeps its three-atom elements, which the packed form has no place for, so the results must
  // part. This shows that the equality above rests on the clearing of V.
  for (int64_t i = 0; i < mh; ++i) largest = std::max(largest, std::abs(pKb[i] - Kb[i]));
  EXPECT_GT(largest, 1e-3);
}

TEST_F(AmFourIndex, EdgeCasesInClosedForm) {
  const double v = 0.7;
  double V1[1] = {v}, D1[1] = {1.3}, F1[1];
  am_FJn4_1p(F1, D1, V1, 1);
  EXPECT_NEAR(F1[0], v * 1.3, 1e-15);
  // n = 2, only (00|11) = v: pairs 0 = (0,0), 1 = (1,0), 2 = (1,1).
  std::vector<double> V(6, 0.0), D = {0.5, 0.25, 2.0}, J(3), K(3), Kb(3);
  // Entry 3 of the packed tensor, which also stands for (11|00).
  V[packed_index(2, 0)] = v;
  am_FJn4_1p(J.data(), D.data(), V.data(), 2);
  // Each diagonal pair sees the density of the other: 0.7 * 2.0 = 1.4 here and 0.7 * 0.5 = 0.35
  // for the pair (1,1).
  EXPECT_NEAR(J[0], v * 2.0, 1e-15);
  EXPECT_NEAR(J[2], v * 0.5, 1e-15);
  EXPECT_EQ(J[1], 0.0);
  am_FJKn4_1p(J.data(), K.data(), Kb.data(), D.data(), D.data(), V.data(), 2);
  // Only c = 1, d = 0 reaches the element, as (11|00) D(1,0), which gives -0.7 * 0.25 = -0.175.
  // The diagonal exchange entries would need (00|00), (11|11) or elements with a mixed pair, all
  // zero.
  EXPECT_NEAR(K[1], -v * 0.25, 1e-15);
  EXPECT_EQ(K[0], 0.0);
  EXPECT_EQ(K[2], 0.0);
}

TEST_F(AmFourIndex, WeightsGiveTheEnergiesBack) {
  const auto V = random_vec(nr, 4), Da = random_vec(nh, 5), Db = random_vec(nh, 6);
  std::vector<double> G(nr), J(nh), Ka(nh), Kb(nh), D(nh);
  for (int64_t i = 0; i < nh; ++i) D[i] = Da[i] + Db[i];
  // The weights are defined for the sum over all n^4 index orders. A sum over the packed entries
  // alone would need the multiplicity of each.
  auto full = [&](const std::vector<double>& W) {
    double e = 0.0;
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b)
        for (int c = 0; c < n; ++c)
          for (int d = 0; d < n; ++d) e += W[at4(a, b, c, d)] * V[at4(a, b, c, d)];
    return e;
  };
  // Full trace over both triangles, so an off-diagonal packed entry counts twice.
  auto trace = [&](const std::vector<double>& A, const std::vector<double>& B) {
    double e = 0.0;
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) e += A[packed_index(a, b)] * B[packed_index(a, b)];
    return e;
  };
  am_FJKn4_1p(J.data(), Ka.data(), Kb.data(), Da.data(), Db.data(), V.data(), n);
  // The same total density on both sides gives the Coulomb energy, with the factor 1/2 already
  // inside the weights.
  am_DJn4_1p(G.data(), D.data(), D.data(), n);
  EXPECT_NEAR(full(G), 0.5 * trace(D, J), 1e-12);
  am_DJKn4_1p(G.data(), Da.data(), Db.data(), Da.data(), Db.data(), n);
  // The exchange terms are added, not subtracted, because Ka and Kb already hold -K.
  EXPECT_NEAR(full(G), 0.5 * trace(D, J) + 0.5 * (trace(Da, Ka) + trace(Db, Kb)), 1e-12);
}

}  // namespace
}  // namespace qv::test
