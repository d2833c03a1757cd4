// The integral sets of the option S12: a table of integrals by their atom
// classes and the level that drops them; on one atom every level is exact;
// on two atoms the pairwise orthogonalisation is the global one, against
// S^-1/2 from a Newton-Schulz iteration and a brute-force transformation;
// the types against the one-centre filter; the listing of block maxima
// against a brute-force search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "correlation/orbital_optimised/rn_s12.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using I = int64_t;
using Vec = std::vector<double>;

// Gives each test a freshly set up arena and compares the arena figure read before the test with
// the one read after it, so a routine that keeps a block fails the test that called it, even when
// its numbers are right.
class S12Sets : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    memm(&free_at_start, 0, 'm');
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start) << "arena blocks left behind";
  }
  uint64_t free_at_start = 0;
};

// Row-major place in the full array, s running fastest: with N = 5, (10|43) lies at
// ((1*5+0)*5+4)*5+3 = 148.
I at4(I N, I p, I q, I r, I s) { return ((p * N + q) * N + r) * N + s; }
// Packs each pair, then the pair of pairs, so all eight orderings of an integral must reach one
// slot; the tests rely on this by passing p < q as well as p > q. Five functions give 15 pairs and
// 120 slots.
I slot(I p, I q, I r, I s) { return packed_index(packed_index(p, q), packed_index(r, s)); }

// Random (pq|rs) with the eight-fold symmetry, away from zero.
Vec random_integrals(I N, std::mt19937_64& rng) {
  // The lower bound of 0.1 lets the tests read an exact zero as a dropped integral and never as an
  // unlucky draw.
  std::uniform_real_distribution<double> u(0.1, 1.0);
  Vec V(static_cast<size_t>(N * N * N * N));
  for (I p = 0; p < N; ++p)
    for (I q = 0; q <= p; ++q)
      for (I r = 0; r < N; ++r)
        for (I s = 0; s <= r; ++s) {
          // One draw for each unordered pair of pairs; the writes below mirror it into all eight
          // places, which coincide when indices are equal.
          if (packed_index(r, s) > packed_index(p, q)) continue;
          const double x = u(rng);
          for (auto [a, b] : {std::pair{p, q}, std::pair{q, p}})
            for (auto [c, d] : {std::pair{r, s}, std::pair{s, r}}) {
              V[size_t(at4(N, a, b, c, d))] = x;
              V[size_t(at4(N, c, d, a, b))] = x;
            }
        }
  return V;
}

// Each element, diagonal included, is shifted by at most scale, which bounds how far the matrix
// lies from diagonal times the identity.
Vec random_symmetric(I N, double diagonal, double scale, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-scale, scale);
  Vec A(static_cast<size_t>(N * N));
  for (I p = 0; p < N; ++p)
    for (I q = 0; q <= p; ++q) A[size_t(p * N + q)] = A[size_t(q * N + p)] = (p == q ? diagonal : 0.0) + u(rng);
  return A;
}

Vec product(const Vec& A, const Vec& B, I N) {
  Vec C(static_cast<size_t>(N * N), 0.0);
  for (I i = 0; i < N; ++i)
    for (I k = 0; k < N; ++k)
      for (I j = 0; j < N; ++j) C[size_t(i * N + j)] += A[size_t(i * N + k)] * B[size_t(k * N + j)];
  return C;
}

// S^-1/2 by the coupled Newton-Schulz iteration (S near the identity).
Vec inverse_root(const Vec& S, I N) {
  // Y tends to S^1/2 and Z to S^-1/2. For a 1x1 S = 0.64 the first step has T = 1.5 - 0.32 = 1.18,
  // giving Y = 0.7552 and Z = 1.18, on the way to 0.8 and 1.25.
  Vec Y = S, Z(static_cast<size_t>(N * N), 0.0);
  for (I p = 0; p < N; ++p) Z[size_t(p * N + p)] = 1.0;
  // A fixed number of steps with no convergence test, so the caller must supply an S whose
  // distance from the identity is below one.
  for (int it = 0; it < 60; ++it) {
    // T is formed before either factor changes, and both updates use this same T; that keeps Y and
    // Z coupled.
    Vec T = product(Z, Y, N);
    for (I k = 0; k < N * N; ++k) T[size_t(k)] = -0.5 * T[size_t(k)];
    for (I p = 0; p < N; ++p) T[size_t(p * N + p)] += 1.5;
    Y = product(Y, T, N);
    Z = product(T, Z, N);
  }
  return Z;
}

TEST_F(S12Sets, LevelsDropTheirAtomClasses) {
  // Atoms A, B, C, D with functions 0, 1, 2 and 3 4.
  const int offsets[] = {0, 1, 2, 3, 5};
  const I N = 5;
  std::mt19937_64 rng(3);
  const Vec V = random_integrals(N, rng);
  // One N x N block per nucleus, stored one after another.
  Vec Vq(static_cast<size_t>(4 * N * N));
  for (int A = 0; A < 4; ++A) {
    const Vec v = random_symmetric(N, 0.0, 1.0, rng);
    std::copy(v.begin(), v.end(), Vq.begin() + A * N * N);
  }
  struct Row {
    int p, q, r, s, drops;  // the first level without it, 9: none
  };
  // The levels are cumulative: 1 drops four different atoms, 2 also two mixed pairs sharing one
  // atom, 3 also the same mixed pair on both sides, 4 also a mixed pair with a one-centre pair on
  // a third atom. (AA|AB) survives them all because its one-centre pair sits on an atom of the
  // mixed pair.
  const Row rows[] = {
      {0, 0, 0, 0, 9},  // (AA|AA)
      {0, 0, 1, 1, 9},  // (AA|BB)
      {0, 0, 0, 1, 9},  // (AA|AB)
      {3, 4, 4, 0, 9},  // (DD|DA)
      {0, 1, 2, 3, 1},  // (AB|CD)
      {0, 2, 1, 2, 2},  // (AC|BC)
      {0, 1, 0, 2, 2},  // (AB|AC)
      {0, 1, 1, 0, 3},  // (AB|BA)
      {2, 3, 2, 4, 3},  // (CD|CD)
      {0, 1, 2, 2, 4},  // (AB|CC)
      {3, 4, 0, 1, 4},  // (DD|AB)
  };
  const I lsize = packed_size(packed_size(N));
  Vec A(static_cast<size_t>(packed_size(N))), L(static_cast<size_t>(lsize));
  for (int level = 0; level <= 4; ++level) {
    s12_approx(A.data(), L.data(), Vq.data(), V.data(), offsets, 4, level);
    // Compared exactly, since a kept integral is expected to be copied and a dropped one to be
    // zero, with no arithmetic in between.
    for (const Row& r : rows)
      EXPECT_EQ(L[size_t(slot(r.p, r.q, r.r, r.s))], level >= r.drops ? 0.0 : V[size_t(at4(N, r.p, r.q, r.r, r.s))])
          << "level " << level << " (" << r.p << r.q << "|" << r.r << r.s << ")";
    // Between functions on A and B: every nucleus, then A's and B's only.
    double all = 0.0, own = 0.0;
    for (int C = 0; C < 4; ++C) all += Vq[size_t(C * N * N + 0 * N + 1)];
    own = Vq[size_t(0 * N * N + 1)] + Vq[size_t(1 * N * N + 1)];
    EXPECT_NEAR(A[size_t(packed_index(1, 0))], level < 4 ? all : own, 1e-14);
    double diag = 0.0;
    // Functions 3 and 4 are both on D, so all four nuclei must count even at level 4.
    for (int C = 0; C < 4; ++C) diag += Vq[size_t(C * N * N + 3 * N + 4)];
    EXPECT_NEAR(A[size_t(packed_index(4, 3))], diag, 1e-14) << "one-centre terms stay";
  }
}

TEST_F(S12Sets, OneAtomKeepsEveryIntegral) {
  const int offsets[] = {0, 4};
  const I N = 4;
  std::mt19937_64 rng(5);
  const Vec V = random_integrals(N, rng);
  const Vec Vq = random_symmetric(N, 0.0, 1.0, rng);
  const I lsize = packed_size(packed_size(N));
  Vec A0(static_cast<size_t>(packed_size(N))), L0(static_cast<size_t>(lsize)), A(A0.size()), L(L0.size()), Lv(L0.size());
  // Level 0 serves as the reference for the other levels and for the types below.
  s12_approx(A0.data(), L0.data(), Vq.data(), V.data(), offsets, 1, 0);
  for (int level = 1; level <= 4; ++level) {
    s12_approx(A.data(), L.data(), Vq.data(), V.data(), offsets, 1, level);
    EXPECT_EQ(L, L0) << level;
    EXPECT_EQ(A, A0) << level;
  }
  for (int typ = -2; typ <= 0; ++typ) {
    // V stands in for all three integral arguments, so the result cannot depend on which of them a
    // type reads.
    s12_approx_v(Lv.data(), V.data(), V.data(), V.data(), offsets, 1, typ);
    EXPECT_EQ(Lv, L0) << typ;
  }
}

TEST_F(S12Sets, TypesAreTheOneCentreFilters) {
  const int offsets[] = {0, 2, 3, 5};
  const I N = 5;
  std::mt19937_64 rng(9);
  // Two unrelated sets, so that equality with one of them shows which argument a type took its
  // values from.
  const Vec V = random_integrals(N, rng), Vo = random_integrals(N, rng);
  const I lsize = packed_size(packed_size(N));
  Vec full(static_cast<size_t>(lsize)), ao(static_cast<size_t>(lsize)), L(static_cast<size_t>(lsize));
  Vec none(static_cast<size_t>(N * N * N * N), 0.0);
  // The zero array is both the nuclear input and the one-electron output here; the sums written to
  // it are zero, so it can still serve as zero integrals below.
  s12_approx(none.data(), full.data(), none.data(), Vo.data(), offsets, 3, 0);  // every Vo value
  s12_approx(none.data(), ao.data(), none.data(), V.data(), offsets, 3, 0);
  s12_approx_v(L.data(), V.data(), none.data(), Vo.data(), offsets, 3, 0);
  EXPECT_EQ(L, full);
  // Filters in place, so type 0 has to be compared with the unfiltered list before this call.
  clear_v_rrrr(full.data(), offsets, 3);
  s12_approx_v(L.data(), V.data(), none.data(), Vo.data(), offsets, 3, -2);
  EXPECT_EQ(L, full);
  clear_v_rrrr(ao.data(), offsets, 3);
  s12_approx_v(L.data(), V.data(), none.data(), Vo.data(), offsets, 3, 1);
  EXPECT_EQ(L, ao);
  // Type 2 with Vh = V: the AO values on one-centre pairs.
  s12_approx_v(L.data(), V.data(), V.data(), Vo.data(), offsets, 3, 2);
  EXPECT_EQ(L[size_t(slot(1, 0, 4, 3))], V[size_t(at4(N, 1, 0, 4, 3))]);   // (AA|CC)
  EXPECT_EQ(L[size_t(slot(1, 0, 4, 2))], V[size_t(at4(N, 1, 0, 4, 2))]);   // (AA|BC)
  EXPECT_EQ(L[size_t(slot(0, 2, 1, 3))], 0.0);                             // (AB|AC)
  // The leading 15 values of Vo serve merely as a nonzero packed matrix for the pair filter.
  Vec P = Vo;
  P.resize(size_t(packed_size(N)));
  clear_v_rr(P.data(), offsets, 3);
  for (I p = 0; p < N; ++p)
    for (I q = 0; q <= p; ++q) {
      // The first test separates A, the second B; a pair passing both without being on either is
      // on C. For p = 3, q = 2 the first holds but the second fails, so the element must be
      // cleared.
      const bool same = (p < 2) == (q < 2) && (p == 2) == (q == 2);
      EXPECT_EQ(P[size_t(packed_size(p) + q)], same ? Vo[size_t(packed_size(p) + q)] : 0.0) << p << " " << q;
    }
}

TEST_F(S12Sets, TwoAtomPairwiseOrthogonalisationIsTheGlobalOne) {
  const int offsets[] = {0, 2, 5};
  const I N = 5;
  std::mt19937_64 rng(13);
  // Row sums of |S - 1| stay within 5 * 0.15 = 0.75, so S is positive definite and the iteration
  // in inverse_root converges.
  const Vec S = random_symmetric(N, 1.0, 0.15, rng);
  const Vec V = random_integrals(N, rng);
  Vec Vq(static_cast<size_t>(2 * N * N));
  for (int A = 0; A < 2; ++A) {
    const Vec v = random_symmetric(N, 0.0, 1.0, rng);
    std::copy(v.begin(), v.end(), Vq.begin() + A * N * N);
  }
  const Vec X = inverse_root(S, N);
  Vec Vs(static_cast<size_t>(N * N));
  for (I k = 0; k < N * N; ++k) Vs[size_t(k)] = Vq[size_t(k)] + Vq[size_t(N * N + k)];
  // X is symmetric, so it needs no transpose on either side.
  const Vec Ao = product(product(X, Vs, N), X, N);
  // (p~q~|r~s~) one index at a time.
  Vec W = V;
  // Four passes of N^5 = 3125 terms replace one sum of N^8 = 390625; each pass must start from the
  // previous result, hence the copy into W at its end.
  for (int index = 0; index < 4; ++index) {
    Vec out(W.size(), 0.0);
    for (I p = 0; p < N; ++p)
      for (I q = 0; q < N; ++q)
        for (I r = 0; r < N; ++r)
          for (I s = 0; s < N; ++s)
            for (I m = 0; m < N; ++m) {
              const I to = at4(N, p, q, r, s);
              const I from = index == 0   ? at4(N, m, q, r, s)
                             : index == 1 ? at4(N, p, m, r, s)
                             : index == 2 ? at4(N, p, q, m, s)
                                          : at4(N, p, q, r, m);
              const I x = index == 0 ? p : index == 1 ? q : index == 2 ? r : s;
              // x is the new value of the index being transformed and m the old one it is summed
              // over.
              out[size_t(to)] += X[size_t(m * N + x)] * W[size_t(from)];
            }
    W = out;
  }
  const I lsize = packed_size(packed_size(N));
  Vec A(static_cast<size_t>(packed_size(N))), L(static_cast<size_t>(lsize));
  s12_approx2c(A.data(), L.data(), Vq.data(), V.data(), S.data(), offsets, 2);
  for (I p = 0; p < N; ++p)
    for (I q = 0; q <= p; ++q) EXPECT_NEAR(A[size_t(packed_size(p) + q)], Ao[size_t(p * N + q)], 1e-12) << p << q;
  double worst = 0.0;
  for (I p = 0; p < N; ++p)
    for (I q = 0; q <= p; ++q)
      for (I r = 0; r < N; ++r)
        for (I s = 0; s <= r; ++s)
          worst = std::max(worst, std::fabs(L[size_t(slot(p, q, r, s))] - W[size_t(at4(N, p, q, r, s))]));
  EXPECT_LT(worst, 1e-12);
}

TEST_F(S12Sets, BlockMaximaListEveryAtomQuadruple) {
  // Atoms of one, two and one functions; signed integrals, so the listing
  // must take moduli. Each block's largest |(pq|rs)| over all its function
  // quadruples, found here by brute force over the full array.
  const int offsets[] = {0, 1, 3, 4};
  const I N = 4, Nat = 3;
  // The inverse of offsets, written out by hand so that the search does not depend on the offset
  // logic under test.
  const int atom[] = {0, 1, 1, 2};
  std::mt19937_64 rng(5);
  Vec V = random_integrals(N, rng);
  std::uniform_int_distribution<int> sign(0, 1);
  Vec L(size_t(packed_size(packed_size(N))), 0.0);
  for (I p = 0; p < N; ++p)
    for (I q = 0; q <= p; ++q)
      for (I r = 0; r < N; ++r)
        for (I s = 0; s <= r; ++s)
          if (packed_index(r, s) <= packed_index(p, q))
            L[size_t(slot(p, q, r, s))] = (sign(rng) != 0 ? -1.0 : 1.0) * V[size_t(at4(N, p, q, r, s))];
  // Spreads the signed values back over every ordering, so the search and the listing work from
  // the same numbers.
  for (I p = 0; p < N; ++p)
    for (I q = 0; q < N; ++q)
      for (I r = 0; r < N; ++r)
        for (I s = 0; s < N; ++s) V[size_t(at4(N, p, q, r, s))] = L[size_t(slot(p, q, r, s))];
  std::string want;
  char line[64];
  // The second pair is not limited by the first: three atoms give 6 pairs and 36 lines, with
  // (ij|kl) and (kl|ij) both listed.
  for (I i = 0; i < Nat; ++i)
    for (I j = 0; j <= i; ++j)
      for (I k = 0; k < Nat; ++k)
        for (I l = 0; l <= k; ++l) {
          double top = 0.0;
          for (I p = 0; p < N; ++p)
            for (I q = 0; q < N; ++q)
              for (I r = 0; r < N; ++r)
                for (I s = 0; s < N; ++s)
                  if (atom[p] == i && atom[q] == j && atom[r] == k && atom[s] == l)
                    top = std::max(top, std::fabs(V[size_t(at4(N, p, q, r, s))]));
          // The atoms are printed in reverse, l first and i last, and the casts match the 64-bit
          // indices to %d.
          std::snprintf(line, sizeof line, " %2d %2d %2d %2d %10.6lf\n", int(l), int(k), int(j), int(i), top);
          want += line;
        }
  // Capture begins only now, so the text compared holds nothing but the listing; the match is
  // character by character, covering order and spacing too.
  testing::internal::CaptureStdout();
  print_vmax_rrrr(L.data(), offsets, int(Nat));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), want);
}

}  // namespace
}  // namespace qv
