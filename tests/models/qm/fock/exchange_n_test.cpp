// K over the stored tensors of a process's pattern, through the K energy
// (the full dot of the products of qm_DKn with the tensors): it equals the
// traces of the densities with the contributions of qm_FKn, its exact
// derivatives by the densities are those contributions, tensors divided
// over 1, 2 and 3 processes (patterns differing from the matrices') add up
// to the whole, the pair-entry and separate-entry forms of the mixed
// matrices agree, and a missing mirror block stops with its pair.
#include "models/qm/fock/exchange_n.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "models/qm/sparse/pattern_ownership.hpp"
#include "support/stop_expect.hpp"

namespace qv::exchange_n_test {
namespace {

using test::kR4;
using test::kZ4;
using ivec = std::vector<int32_t>;
using dvec = std::vector<double>;

constexpr int kN = 4;
constexpr double kX = 0.7;

int64_t t64(int64_t x) { return x * (x + 1) / 2; }

struct Pattern {
  ivec cols, rs;
};

// Compressed rows: the columns of row i are cols[rs[i]] up to cols[rs[i + 1] - 1], ascending. In
// the lower form rs is 0, 1, 3, 6, 10 and the diagonal closes its row, which density() and TermOne
// use to find the diagonal blocks.
Pattern all(bool lower) {
  Pattern A{{}, {0}};
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k < kN; ++k)
      if (!lower || k <= i) A.cols.push_back(k);
    A.rs.push_back(static_cast<int32_t>(A.cols.size()));
  }
  return A;
}

// The share of process p, cut from the full pattern without a process group. The owners are
// 0,0,1,1 for 2 processes and 0,1,1,2 for 3. cols is given room for the full pattern first and is
// cut afterwards to the length that rs reports.
Pattern lower_share(int nproc, int p) {
  const Pattern A = all(false);
  ivec owner(kN);
  for (int a = 0; a < kN; ++a) owner[a] = (a + 1) * nproc / (kN + 1);
  Pattern P;
  P.rs.resize(kN + 1);
  P.cols.resize(A.cols.size());
  mi_krrp(P.cols.data(), P.rs.data(), A.cols.data(), A.rs.data(), owner.data(), kN, nproc, p, 0);
  P.cols.resize(P.rs[kN]);
  return P;
}

// Blocks over a pattern: sizes by a function of the entry.
struct Sparse {
  Pattern P;
  dvec data;
  std::vector<double*> t;
  template <class Size>
  Sparse(const Pattern& p, Size size) : P(p) {
    // Offsets are collected first and turned into pointers after the last resize, since growing
    // data can move it. A copied Sparse still has pointers into the source's data, so code that
    // copies one has to rebuild t.
    std::vector<int64_t> at;
    for (int i = 0; i < kN; ++i)
      for (int j = P.rs[i]; j < P.rs[i + 1]; ++j) {
        at.push_back(static_cast<int64_t>(data.size()));
        data.resize(data.size() + size(i, P.cols[j]), 0.0);
      }
    for (int64_t o : at) t.push_back(data.data() + o);
  }
  std::vector<const double*> c() const { return {t.begin(), t.end()}; }
  void fill(double phase) {
    for (size_t q = 0; q < data.size(); ++q) data[q] = std::sin(phase + 0.73 * q);
  }
};

struct QmStoredK : test::RandomSet {
  ivec off0, off1;
  char* b = nullptr;
  void set_up() {
    b = make("m 1 0 0 0", false);
    ivec comb(2 * kN + 1);
    qm_num(comb.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kZ4, b, kN);
    off0.assign(comb.begin(), comb.begin() + kN + 1);
    off1.resize(kN + 1);
    // comb[kN] is both the end of set 0 and the start of set 1; subtracting it makes the set-1
    // offsets start at zero.
    for (int a = 0; a <= kN; ++a) off1[a] = comb[kN + a] - comb[kN];
  }
  int n(int a) const { return off0[a + 1] - off0[a]; }
  int m(int a) const { return off1[a + 1] - off1[a]; }
  // With n = 4 and m = 3 on both atoms, term 0 takes 55 values on the diagonal and 10 * 10 = 100
  // for a pair; term 1 takes 120 and 240. The two parts of a term-1 pair stand in the order that
  // weights() repeats, mixed functions on k first.
  int64_t tsize(int i, int k, int term) const {
    if (term == 0) return k == i ? t64(t64(n(i))) : t64(n(i)) * t64(n(k));
    if (k == i) return int64_t{m(i)} * n(i) * t64(n(i));
    return int64_t{m(k)} * n(k) * t64(n(i)) + int64_t{m(i)} * n(i) * t64(n(k));
  }
  Sparse tensors(const Pattern& P, int term) {
    Sparse R(P, [&](int i, int k) { return tsize(i, k, term); });
    ivec near_cols, near_rs(kN + 1, 0);
    qm_Rn(R.t.data(), kR4, kZ4, b, P.cols.data(), P.rs.data(), near_cols.data(), near_rs.data(), term, kN, 1);
    return R;
  }
  // How often each packed element stands in the full tensor.
  dvec weights(const Pattern& P, int term) const {
    // Finds the row a with t64(a) <= pair < t64(a + 1); the rest is the column. Pair 4 is row 2,
    // column 1 and counts twice, pair 5 is row 2, column 2 and counts once.
    auto w = [](int64_t pair) {
      int64_t a = 0;
      while (t64(a + 1) <= pair) ++a;
      return pair - t64(a) == a ? 1.0 : 2.0;
    };
    dvec v;
    for (int i = 0; i < kN; ++i)
      for (int j = P.rs[i]; j < P.rs[i + 1]; ++j) {
        const int k = P.cols[j];
        if (term == 0 && k == i) {
          // A diagonal block is also packed over p >= q, which doubles everything with p != q: p =
          // 1, q = 0 has weight 2 * 1 * 2 = 4.
          for (int64_t p = 0; p < t64(n(i)); ++p)
            for (int64_t q = 0; q <= p; ++q) v.push_back(w(p) * w(q) * (p == q ? 1.0 : 2.0));
        } else if (term == 0) {
          for (int64_t q = 0; q < t64(n(i)); ++q)
            for (int64_t p = 0; p < t64(n(k)); ++p) v.push_back(w(p) * w(q));
        } else {
          // Every combination of a set-1 and a set-0 function on x has its own value, so just the
          // set-0 pair q carries a weight, the same one for a run of m(x) * n(x) values.
          auto part = [&](int x, int y) {
            for (int64_t q = 0; q < t64(n(y)); ++q) v.insert(v.end(), int64_t{m(x)} * n(x), w(q));
          };
          part(k, i);
          if (k != i) part(i, k);
        }
      }
    return v;
  }
  double full_dot(const Sparse& A, const Sparse& B, const dvec& w) const {
    double e = 0;
    for (size_t q = 0; q < A.data.size(); ++q) e += A.data[q] * B.data[q] * w[q];
    return e;
  }
  // Symmetric set-0 density over the lower triangle.
  Sparse density() {
    Sparse D(all(true), [&](int i, int k) { return n(i) * n(k); });
    D.fill(0.3);
    for (int i = 0; i < kN; ++i) {
      double* B = D.t[D.P.rs[i + 1] - 1];
      for (int r = 0; r < n(i); ++r)
        for (int c = 0; c < r; ++c) B[c * n(i) + r] = B[r * n(i) + c];
    }
    return D;
  }
  // x/2 (sum over diagonal blocks + 2 sum over pairs) of A . B.
  static double trace(const Sparse& A, const Sparse& B) {
    // The bare sum is returned; callers multiply by 0.5 * kX or kX. Both matrices have to share
    // one pattern, as j indexes both.
    double s = 0;
    for (int i = 0; i < kN; ++i)
      for (int j = A.P.rs[i]; j < A.P.rs[i + 1]; ++j) {
        // A block ends where the next begins, the last one at the end of data, so t has to point
        // into the same object's data in storage order.
        const int64_t len =
            (j + 1 < static_cast<int>(A.t.size()) ? A.t[j + 1] - A.t[j] : A.data.data() + A.data.size() - A.t[j]);
        double v = 0;
        for (int64_t q = 0; q < len; ++q) v += A.t[j][q] * B.t[j][q];
        s += (A.P.cols[j] == i ? 1.0 : 2.0) * v;
      }
    return s;
  }
  void TearDown() override {
    if (b) arena_free(b);
    test::RandomSet::TearDown();
  }
};

TEST_F(QmStoredK, TermZero) {
  set_up();
  const Pattern L = all(true);
  Sparse D = density();
  const dvec w = weights(L, 0);
  auto energy = [&](const Sparse& Dm) {
    Sparse P(L, [&](int i, int k) { return tsize(i, k, 0); });
    auto Dc = Dm.c();
    qm_DKn(Dc.data(), nullptr, P.t.data(), off0.data(), off1.data(), L.cols.data(), kX, nullptr, L.cols.data(),
           L.rs.data(), nullptr, L.rs.data(), 0, kN);
    return full_dot(P, tensors(L, 0), w);
  };
  // The two-density form with D2 = D: the same products.
  {
    // P2 = P1 copies the pointers too, so they are rebased onto P2's own data; otherwise the
    // second call would write into P1.
    Sparse P1(L, [&](int i, int k) { return tsize(i, k, 0); }), P2 = P1;
    P2.t.clear();
    for (double* p : P1.t) P2.t.push_back(P2.data.data() + (p - P1.data.data()));
    auto Dc = D.c();
    qm_DKn(Dc.data(), nullptr, P1.t.data(), off0.data(), off1.data(), L.cols.data(), kX, nullptr, L.cols.data(),
           L.rs.data(), nullptr, L.rs.data(), 0, kN);
    qm_DKn(Dc.data(), Dc.data(), P2.t.data(), off0.data(), off1.data(), L.cols.data(), kX, nullptr, L.cols.data(),
           L.rs.data(), nullptr, L.rs.data(), 0, kN);
    for (size_t q = 0; q < P1.data.size(); ++q) EXPECT_NEAR(P1.data[q], P2.data[q], 1e-14);
  }
  // F over the tensors of 1, 2, 3 processes: the partial sums add up.
  Sparse F(L, [&](int i, int k) { return n(i) * n(k); });
  for (int nproc = 1; nproc <= 3; ++nproc) {
    // Fs gathers the contributions of every share in turn. The shares are cut from the full
    // pattern while F and D stay on L, so matching entries between differing patterns is exercised
    // too.
    Sparse Fs(L, [&](int i, int k) { return n(i) * n(k); });
    for (int p = 0; p < nproc; ++p) {
      const Pattern S = lower_share(nproc, p);
      const Sparse R = tensors(S, 0);
      auto Rc = R.c();
      auto Dc = D.c();
      qm_FKn(Fs.t.data(), Dc.data(), Rc.data(), off0.data(), off1.data(), L.cols.data(), L.cols.data(), S.cols.data(),
             L.rs.data(), L.rs.data(), S.rs.data(), 0, kN);
    }
    if (nproc == 1) F.data = Fs.data;
    for (size_t q = 0; q < F.data.size(); ++q) EXPECT_NEAR(Fs.data[q], F.data[q], 1e-13) << nproc;
  }
  const double e = energy(D);
  EXPECT_GT(std::fabs(e), 1e-3);
  EXPECT_NEAR(e, 0.5 * kX * trace(D, F), 1e-12 * std::fabs(e));
  for (int i = 0; i < kN; ++i)
    for (int j = L.rs[i]; j < L.rs[i + 1]; ++j) {
      const int k = L.cols[j];
      for (int r = 0; r < n(i); ++r)
        for (int c = 0; c < n(k); ++c) {
          if (k == i && c > r) continue;
          // A diagonal block holds both (r, c) and (c, r), and the two move together to keep D
          // symmetric.
          auto step = [&](double h) {
            D.t[j][r * n(k) + c] += h;
            if (k == i && c != r) D.t[j][c * n(k) + r] += h;
          };
          // E is quadratic in D, so the central difference is exact up to rounding even with a
          // step of 1: for E = a d^2 + b d, (E(d + 1) - E(d - 1)) / 2 = 2 a d + b. The last step
          // puts D back.
          step(1.0);
          const double ep = energy(D);
          step(-2.0);
          const double em = energy(D);
          step(1.0);
          const double f = F.t[j][r * n(k) + c];
          // From dE = kX * trace(dD, F): an off-diagonal block counts twice in the trace, a
          // symmetric pair inside a diagonal block moves two elements, and a diagonal element
          // moves one.
          const double want = k != i ? 2 * kX * f : c != r ? kX * (f + F.t[j][c * n(k) + r]) : kX * f;
          EXPECT_NEAR((ep - em) / 2, want, 1e-11 * std::max(1.0, std::fabs(want))) << i << k << r << c;
        }
    }
}

TEST_F(QmStoredK, TermOne) {
  set_up();
  const Pattern L = all(true), A = all(false);
  const Sparse D = density();
  const Sparse R = tensors(L, 1);
  const dvec w = weights(L, 1);
  auto Rc = R.c();
  // Mixed density with separate entries, and the same in pair entries.
  Sparse M(A, [&](int i, int k) { return n(i) * m(k); });
  M.fill(1.1);
  auto mixed_at = [&](const Sparse& X, int i, int k) {
    for (int j = X.P.rs[i]; j < X.P.rs[i + 1]; ++j)
      if (X.P.cols[j] == k) return X.t[j];
    return static_cast<double*>(nullptr);
  };
  // A pair entry (i, k) holds the n(i) x m(k) block and behind it the n(k) x m(i) block of (k, i);
  // a diagonal entry has just one block.
  Sparse Mp(L, [&](int i, int k) { return n(i) * m(k) + (k == i ? 0 : n(k) * m(i)); });
  auto to_pairs = [&](const Sparse& X, Sparse& Y) {
    for (int i = 0; i < kN; ++i)
      for (int j = Y.P.rs[i]; j < Y.P.rs[i + 1]; ++j) {
        const int k = Y.P.cols[j];
        std::copy(mixed_at(X, i, k), mixed_at(X, i, k) + n(i) * m(k), Y.t[j]);
        if (k != i) std::copy(mixed_at(X, k, i), mixed_at(X, k, i) + n(k) * m(i), Y.t[j] + n(i) * m(k));
      }
  };
  to_pairs(M, Mp);
  // Mode 2 reads the mixed density as separate entries, mode 1 as pair entries. In qm_FKn the same
  // numbers with a minus sign take the mixed matrix as input and give set-0 blocks; with a plus
  // sign they take D and give mixed blocks.
  auto energy = [&](const Sparse& Mx, int mode) {
    Sparse P(L, [&](int i, int k) { return tsize(i, k, 1); });
    auto Dc = D.c();
    auto Mc = Mx.c();
    qm_DKn(Dc.data(), Mc.data(), P.t.data(), off0.data(), off1.data(), L.cols.data(), kX, Mx.P.cols.data(),
           L.cols.data(), L.rs.data(), Mx.P.rs.data(), L.rs.data(), mode, kN);
    return full_dot(P, R, w);
  };
  const double e = energy(M, 2);
  EXPECT_GT(std::fabs(e), 1e-3);
  EXPECT_NEAR(energy(Mp, 1), e, 1e-13 * std::fabs(e));
  // Set-0 contributions from M, both forms.
  Sparse F(L, [&](int i, int k) { return n(i) * n(k); }), F1 = F;
  F1.t.clear();
  for (double* p : F.t) F1.t.push_back(F1.data.data() + (p - F.data.data()));
  {
    auto Mc = M.c(), Mpc = Mp.c();
    qm_FKn(F.t.data(), Mc.data(), Rc.data(), off0.data(), off1.data(), L.cols.data(), A.cols.data(), L.cols.data(),
           L.rs.data(), A.rs.data(), L.rs.data(), -2, kN);
    qm_FKn(F1.t.data(), Mpc.data(), Rc.data(), off0.data(), off1.data(), L.cols.data(), L.cols.data(), L.cols.data(),
           L.rs.data(), L.rs.data(), L.rs.data(), -1, kN);
  }
  for (size_t q = 0; q < F.data.size(); ++q) EXPECT_NEAR(F1.data[q], F.data[q], 1e-13);
  // No 1/2 here, unlike term 0: E is linear in D and in M, and F is formed from M alone.
  EXPECT_NEAR(e, kX * trace(D, F), 1e-12 * std::fabs(e));
  for (int i = 0; i < kN; ++i) {  // the diagonal blocks of a symmetric matrix
    const double* B = F.t[L.rs[i + 1] - 1];
    for (int r = 0; r < n(i); ++r)
      for (int c = 0; c < r; ++c) EXPECT_NEAR(B[r * n(i) + c], B[c * n(i) + r], 1e-14) << i;
  }
  // Mixed contributions from D, both forms: E = 2 x sum M . G.
  Sparse G(A, [&](int i, int k) { return n(i) * m(k); });
  Sparse Gp(L, [&](int i, int k) { return n(i) * m(k) + (k == i ? 0 : n(k) * m(i)); });
  {
    auto Dc = D.c();
    qm_FKn(G.t.data(), Dc.data(), Rc.data(), off0.data(), off1.data(), A.cols.data(), L.cols.data(), L.cols.data(),
           A.rs.data(), L.rs.data(), L.rs.data(), 2, kN);
    qm_FKn(Gp.t.data(), Dc.data(), Rc.data(), off0.data(), off1.data(), L.cols.data(), L.cols.data(), L.cols.data(),
           L.rs.data(), L.rs.data(), L.rs.data(), 1, kN);
  }
  Sparse Gq(L, [&](int i, int k) { return n(i) * m(k) + (k == i ? 0 : n(k) * m(i)); });
  to_pairs(G, Gq);
  for (size_t q = 0; q < Gp.data.size(); ++q) EXPECT_NEAR(Gp.data[q], Gq.data[q], 1e-13);
  double mg = 0;
  for (size_t q = 0; q < M.data.size(); ++q) mg += M.data[q] * G.data[q];
  EXPECT_NEAR(e, 2 * kX * mg, 1e-12 * std::fabs(e));
  for (size_t q = 0; q < M.data.size(); ++q) {  // exact: E is linear in M
    M.data[q] += 1.0;
    const double ep = energy(M, 2);
    M.data[q] -= 1.0;
    EXPECT_NEAR(ep - e, 2 * kX * G.data[q], 1e-11 * std::max(1.0, std::fabs(G.data[q]))) << q;
  }
  // A mixed pattern without the mirror of a matched pair.
  Pattern half = L;
  Sparse Mh(half, [&](int i, int k) { return n(i) * m(k); });
  auto Mhc = Mh.c();
  auto Dc = D.c();
  QV_EXPECT_STOP(qm_FKn(F.t.data(), Mhc.data(), Rc.data(), off0.data(), off1.data(), L.cols.data(), half.cols.data(),
                        L.cols.data(), L.rs.data(), half.rs.data(), L.rs.data(), -2, kN),
                 "qm_FKn: no mixed block j,i=0,1");
}

}  // namespace
}  // namespace qv::exchange_n_test
