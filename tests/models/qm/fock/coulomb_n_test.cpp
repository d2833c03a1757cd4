// J over the stored tensors of a process's pattern: term 0 against the
// single-process J and its density products over the same stream; term 1
// through its energy (the full dot of products and tensors) and the
// derivatives of that energy by the set-0 density (factor 2 built in) and
// the mixed density (half of it); the shares of 1, 2 and 3 processes add
// up to the whole.
#include "models/qm/fock/coulomb_n.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "models/qm/sparse/pattern_ownership.hpp"

namespace qv {
namespace {

using test::kR4;
using test::kZ4;
using ivec = std::vector<int32_t>;
using dvec = std::vector<double>;

// Number of atoms; the geometry and elements in kR4 and kZ4 are read up to this count.
constexpr int kN = 4;

// Length of a packed lower triangle, which is also where row x starts: t64(4) = 10.
int64_t t64(int64_t x) { return x * (x + 1) / 2; }
// Takes the indices in either order: pk(1, 3) and pk(3, 1) are both 6 + 1 = 7.
int64_t pk(int r, int c) { return r >= c ? t64(r) + c : t64(c) + r; }

// Compressed rows: the columns of row i are cols[rs[i]] up to, but not including, cols[rs[i + 1]].
struct Pattern {
  ivec cols, rs;
};

Pattern lower_share(int nproc, int p) {
  // A is the full 4 x 4 pattern, from which mi_krrp picks the share of process p.
  Pattern A{{}, {0}};
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k < kN; ++k) A.cols.push_back(k);
    A.rs.push_back(static_cast<int32_t>(A.cols.size()));
  }
  ivec owner(kN);
  // The integer division deals out atoms in consecutive runs: owners 0 0 1 1 for two processes, 0
  // 0 1 2 for three.
  for (int a = 0; a < kN; ++a) owner[a] = a * nproc / kN;
  Pattern P;
  P.rs.resize(kN + 1);
  // The length of the share is known only from rs[kN] after the call, so there is room for all 16
  // entries first and the list is cut afterwards.
  P.cols.resize(A.cols.size());
  mi_krrp(P.cols.data(), P.rs.data(), A.cols.data(), A.rs.data(), owner.data(), kN, nproc, p, 0);
  P.cols.resize(P.rs[kN]);
  return P;
}

struct QmStoredJ : test::RandomSet {
  ivec off0, off1, comb;  // per-set offsets; the combined form
  void offsets(const char* b) {
    comb.assign(2 * kN + 1, 0);
    qm_num(comb.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kZ4, b, kN);
    off0.assign(comb.begin(), comb.begin() + kN + 1);
    off1.resize(kN + 1);
    // comb numbers the set-1 functions after all set-0 ones; subtracting comb[kN] makes off1 start
    // at 0, as a separate offset list has to.
    for (int a = 0; a <= kN; ++a) off1[a] = comb[kN + a] - comb[kN];
  }
  int n(int a) const { return off0[a + 1] - off0[a]; }
  int m(int a) const { return off1[a + 1] - off1[a]; }
  // Stream and table of a pattern for term 0 or 1.
  int64_t size(int i, int k, int term) const {
    // A diagonal block is symmetric in its two pairs and is packed once more: 4 functions give 10
    // pairs and 55 entries. Against an atom with one function the block has 10 * 1 entries.
    if (term == 0) return k == i ? t64(t64(n(i))) : t64(n(i)) * t64(n(k));
    if (k == i) return int64_t{m(i)} * n(i) * t64(n(i));
    // Two parts lie one after the other: the mixed products of k with the pairs of i, then those
    // of i with the pairs of k. The energy sum in the term-1 test walks them in this order.
    return int64_t{m(k)} * n(k) * t64(n(i)) + int64_t{m(i)} * n(i) * t64(n(k));
  }
  std::vector<double*> table(dvec& data, const Pattern& P, int term) const {
    int64_t total = 0;
    for (int i = 0; i < kN; ++i)
      for (int j = P.rs[i]; j < P.rs[i + 1]; ++j) total += size(i, P.cols[j], term);
    // The storage gets its full size before any pointer is taken, since growing it later could
    // move it. The pointers last only until data is next assigned, and each call starts from
    // zeros.
    data.assign(total, 0.0);
    std::vector<double*> t;
    int64_t at = 0;
    for (int i = 0; i < kN; ++i)
      for (int j = P.rs[i]; j < P.rs[i + 1]; ++j) {
        t.push_back(data.data() + at);
        at += size(i, P.cols[j], term);
      }
    return t;
  }
  // Blocks per atom: rows x cols each.
  static std::vector<dvec> blocks(const ivec& rows, const ivec& cols, double phase, bool symmetric) {
    std::vector<dvec> B(kN);
    for (int a = 0; a < kN; ++a) {
      B[a].resize(rows[a] * cols[a]);
      for (int r = 0; r < rows[a]; ++r)
        for (int c = 0; c < cols[a]; ++c) {
          // Ordering the indices gives (r, c) and (c, r) the same value, which the densities need;
          // mixed blocks are rectangular and keep row and column apart.
          const int lo = symmetric ? std::min(r, c) : r, hi = symmetric ? std::max(r, c) : c;
          B[a][r * cols[a] + c] = std::sin(phase + 0.9 * lo + 0.37 * hi + a);
        }
    }
    return B;
  }
  // V is double for outputs and const double for inputs. The pointers refer to B's own storage, so
  // B must outlive them and its blocks must not be resized.
  template <class V>
  static std::vector<V*> ptrs(std::vector<dvec>& B) {
    std::vector<V*> p;
    for (auto& x : B) p.push_back(x.data());
    return p;
  }
};

TEST_F(QmStoredJ, TermZeroEqualsSingleProcess) {
  char* b = make("m 1 0 0 0", false);
  offsets(b);
  ivec ns(kN);
  for (int a = 0; a < kN; ++a) ns[a] = n(a);
  std::vector<dvec> D = blocks(ns, ns, 0.2, true), D2 = blocks(ns, ns, 1.3, true);
  const int N0 = off0[kN];
  // The single-process routines take one packed matrix over all atoms. Elements between different
  // atoms stay zero, as the per-atom blocks have no place for them.
  dvec Dp(t64(N0), 0.0), D2p(t64(N0), 0.0);
  for (int a = 0; a < kN; ++a)
    for (int r = 0; r < n(a); ++r)
      for (int c = 0; c <= r; ++c) {
        Dp[pk(off0[a] + r, off0[a] + c)] = D[a][r * n(a) + c];
        D2p[pk(off0[a] + r, off0[a] + c)] = D2[a][r * n(a) + c];
      }
  // Fixed room of 16384 entries for the whole stream; the length returned then sizes the reference
  // products.
  dvec R(1 << 14, 0.0);
  const int len = qm_R0n_1p(R.data(), nullptr, kR4, kZ4, b, kN, 0);
  dvec Fref(t64(comb[2 * kN]), 0.0), Pref(len, 0.0), Qref(len, 0.0);
  qm_FJ0_1p(Fref.data(), Dp.data(), R.data(), comb.data(), kN, 0);
  qm_DJ0_1p(Dp.data(), nullptr, Pref.data(), comb.data(), kN, 0);
  qm_DJ0_1p(Dp.data(), D2p.data(), Qref.data(), comb.data(), kN, 0);
  ivec near_cols, near_rs{0};
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k < kN; ++k) near_cols.push_back(k);
    near_rs.push_back(static_cast<int32_t>(near_cols.size()));
  }
  for (int nproc = 1; nproc <= 3; ++nproc) {
    std::vector<dvec> F = blocks(ns, ns, 0.0, true);
    // Cleared once per process count, outside the loop over p, because the shares of all processes
    // add into the same blocks.
    for (auto& f : F) std::fill(f.begin(), f.end(), 0.0);
    auto Fp = ptrs<double>(F);
    auto Dc = ptrs<const double>(D), D2c = ptrs<const double>(D2);
    dvec P, Q, T;
    for (int p = 0; p < nproc; ++p) {
      const Pattern S = lower_share(nproc, p);
      auto tt = table(T, S, 0);
      auto tp = table(P, S, 0);
      auto tq = table(Q, S, 0);
      for (double& x : P) x = 9.0;  // overwritten
      qm_Rn(tt.data(), kR4, kZ4, b, S.cols.data(), S.rs.data(), near_cols.data(), near_rs.data(), 0, kN, 1);
      std::vector<const double*> tc(tt.begin(), tt.end());
      qm_FJn(Fp.data(), Dc.data(), tc.data(), off0.data(), nullptr, S.cols.data(), S.rs.data(), 0, kN);
      qm_DJn(Dc.data(), nullptr, tp.data(), off0.data(), nullptr, S.cols.data(), S.rs.data(), 0, kN);
      qm_DJn(Dc.data(), D2c.data(), tq.data(), off0.data(), nullptr, S.cols.data(), S.rs.data(), 0, kN);
      // Entry by entry against the single-process stream (row i: pairs, then (i, i)).
      for (int i = 0; i < kN; ++i)
        for (int j = S.rs[i]; j < S.rs[i + 1]; ++j) {
          const int k = S.cols[j];
          // Finds where block (i, k) starts in the single-process stream: all earlier rows, then
          // the earlier columns of row i. Block (1, 0) follows the diagonal block of atom 0, so it
          // starts at 55 if that atom has 4 functions. For k = i the count passes all pairs and
          // lands on the diagonal block.
          int64_t at = 0;
          for (int r = 0; r < i; ++r)
            at += t64(t64(n(r))) + [&] {
              int64_t s = 0;
              for (int c = 0; c < r; ++c) s += t64(n(r)) * t64(n(c));
              return s;
            }();
          for (int c = 0; c < k; ++c) at += t64(n(i)) * t64(n(c));
          for (int64_t q = 0; q < size(i, k, 0); ++q) {
            EXPECT_NEAR(tp[j - S.rs[0]][q], Pref[at + q], 1e-13);
            EXPECT_NEAR(tq[j - S.rs[0]][q], Qref[at + q], 1e-13);
          }
        }
    }
    // Compared only after the last process, when the shares are complete. Both triangles are
    // checked, so F must come out as full symmetric blocks.
    for (int a = 0; a < kN; ++a)
      for (int r = 0; r < n(a); ++r)
        for (int c = 0; c < n(a); ++c)
          EXPECT_NEAR(F[a][r * n(a) + c], Fref[pk(off0[a] + r, off0[a] + c)], 1e-12) << nproc << " " << a;
  }
  arena_free(b);
}

// Term 1: E = full dot of products and tensors = sum_i D_i . F01_i, and the
// derivatives dE/dD = F01 (mode -1), dE/dM = 2 G (mode 1), exactly
// (E is bilinear: symmetric differences of unit steps).
TEST_F(QmStoredJ, TermOneEnergyAndDerivatives) {
  char* b = make("m 1 0 0 0", false);
  offsets(b);
  ivec ns(kN), ms(kN);
  for (int a = 0; a < kN; ++a) {
    ns[a] = n(a);
    ms[a] = m(a);
  }
  ivec near_cols, near_rs{0};
  // Every row of the near pattern is empty here, whereas the term-0 test lists all pairs.
  for (int i = 0; i < kN; ++i) near_rs.push_back(0);
  const Pattern S = lower_share(1, 0);
  dvec T, P;
  auto tt = table(T, S, 1);
  qm_Rn(tt.data(), kR4, kZ4, b, S.cols.data(), S.rs.data(), near_cols.data(), near_rs.data(), 1, kN, 1);
  std::vector<const double*> tc(tt.begin(), tt.end());
  // Rebuilds the products from zero on each call, so it can be called again after any change to D
  // or M; the tensors in T stay fixed.
  auto energy = [&](std::vector<dvec>& D, std::vector<dvec>& M) {
    auto tp = table(P, S, 1);
    auto Dc = ptrs<const double>(D), Mc = ptrs<const double>(M);
    qm_DJn(Dc.data(), Mc.data(), tp.data(), off0.data(), off1.data(), S.cols.data(), S.rs.data(), 1, kN);
    // Full dot: a packed (c, d) pair of two functions stands twice.
    double e = 0;
    int64_t at = 0;
    for (int i = 0; i < kN; ++i)
      for (int j = S.rs[i]; j < S.rs[i + 1]; ++j) {
        const int k = S.cols[j];
        auto part = [&](int x, int y) {
          for (int cd = 0; cd < t64(n(y)); ++cd) {
            // Recovers the row of a packed pair: cd = 4 gives c = 2, as t64(2) = 3 and t64(3) = 6,
            // and the column is 4 - 3 = 1. That is off the diagonal, so the weight is 2.
            int c = 0;
            while (t64(c + 1) <= cd) ++c;
            const double w = cd - t64(c) == c ? 1.0 : 2.0;
            // at is never reset: it runs through T and P in the order in which table laid out the
            // blocks, with the mixed index fastest.
            for (int q = 0; q < m(x) * n(x); ++q, ++at) e += w * T[at] * P[at];
          }
        };
        // The same order of parts as in size(); a diagonal block has just one.
        part(k, i);
        if (k != i) part(i, k);
      }
    return e;
  };
  std::vector<dvec> D = blocks(ns, ns, 0.4, true), M = blocks(ns, ms, 1.7, false);
  std::vector<dvec> F = blocks(ns, ns, 0, true), G = blocks(ns, ms, 0, false);
  for (auto& f : F) std::fill(f.begin(), f.end(), 0.0);
  for (auto& g : G) std::fill(g.begin(), g.end(), 0.0);
  {
    auto Fp = ptrs<double>(F), Gp = ptrs<double>(G);
    auto Dc = ptrs<const double>(D), Mc = ptrs<const double>(M);
    qm_FJn(Fp.data(), Mc.data(), tc.data(), off0.data(), off1.data(), S.cols.data(), S.rs.data(), -1, kN);
    qm_FJn(Gp.data(), Dc.data(), tc.data(), off0.data(), off1.data(), S.cols.data(), S.rs.data(), 1, kN);
  }
  const double e = energy(D, M);
  double df = 0, gm = 0;
  for (int a = 0; a < kN; ++a) {
    for (size_t q = 0; q < D[a].size(); ++q) df += D[a][q] * F[a][q];
    for (size_t q = 0; q < M[a].size(); ++q) gm += M[a][q] * G[a][q];
  }
  // Guards the relative tolerances below, which would say little if the energy were close to zero.
  EXPECT_GT(std::fabs(e), 1e-3);
  EXPECT_NEAR(df, e, 1e-12 * std::fabs(e));
  EXPECT_NEAR(2 * gm, e, 1e-12 * std::fabs(e));
  for (int a = 0; a < kN; ++a) {
    for (int r = 0; r < n(a); ++r)
      for (int c = 0; c <= r; ++c) {  // a symmetric step of D_a(r, c)
        // Moves both mirror elements together so that D stays symmetric; a diagonal element is
        // moved once.
        auto step = [&](double h) {
          D[a][r * n(a) + c] += h;
          if (c != r) D[a][c * n(a) + r] += h;
        };
        step(1.0);
        const double ep = energy(D, M);
        step(-2.0);
        const double em = energy(D, M);
        step(1.0);
        // An off-diagonal step changes two elements of D, so the slope is the sum of both elements
        // of F.
        const double want = F[a][r * n(a) + c] + (c != r ? F[a][c * n(a) + r] : 0.0);
        EXPECT_NEAR((ep - em) / 2, want, 1e-11 * std::max(1.0, std::fabs(want))) << a << " " << r << c;
      }
    // M has no mirror element, so each entry is stepped alone; the last step puts it back before
    // the next one. An atom without set-1 functions has an empty block and is passed over.
    for (size_t q = 0; q < M[a].size(); ++q) {
      M[a][q] += 1.0;
      const double ep = energy(D, M);
      M[a][q] -= 2.0;
      const double em = energy(D, M);
      M[a][q] += 1.0;
      EXPECT_NEAR((ep - em) / 2, 2 * G[a][q], 1e-11 * std::max(1.0, std::fabs(G[a][q]))) << a << " " << q;
    }
  }
  arena_free(b);
}

}  // namespace
}  // namespace qv
