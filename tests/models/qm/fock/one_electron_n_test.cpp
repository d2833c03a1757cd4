// The zeroth-order energy and one-electron Hamiltonian over the patterns of
// 1, 2 and 3 processes (the alternating division of the lower triangle for
// term 0, whole owned rows for terms 1 and 2) against the single-process
// energy and matrices over a random parameter set; their gradients against
// central differences of the summed energies and block traces; the edges
// (no atoms, a process without diagonal entries, an atom without
// neighbours, the zero term-2 diagonal).
#include "models/qm/fock/one_electron_n.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/blocks/zeroth_order_blocks.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/zeroth_order_1p.hpp"
#include "models/qm/sparse/pattern_ownership.hpp"

namespace qv::one_electron_n_test {
namespace {

using test::kR4;
using test::kZ4;
using ivec = std::vector<int32_t>;

constexpr int kN = 4;
// K with factor 1; the "fo" three-centre kind gives every atom its set 2.
constexpr const char* kModel = "m 1 K 0 fo 0";

struct Pattern {
  ivec cols, rs;
};

// Every block of the full pattern, or of its lower triangle.
Pattern full(bool lower) {
  Pattern P;
  P.rs.push_back(0);
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k < kN; ++k)
      if (!lower || k <= i) P.cols.push_back(k);
    P.rs.push_back(static_cast<int32_t>(P.cols.size()));
  }
  return P;
}

// The entries process p handles of nproc: term 0 the alternating division
// of the lower triangle, terms 1 and 2 the whole rows of its atoms.
Pattern share(int term, int nproc, int p) {
  const Pattern A = full(false);
  ivec owner(kN);
  for (int a = 0; a < kN; ++a) owner[a] = a * nproc / kN;
  Pattern P;
  P.rs.resize(kN + 1);
  P.cols.resize(A.cols.size());
  mi_krrp(P.cols.data(), P.rs.data(), A.cols.data(), A.rs.data(), owner.data(), kN, nproc, p, term == 0 ? 0 : 1);
  P.cols.resize(P.rs[kN]);
  return P;
}

int lset_of(const char* b, int a, int s) { return qmp::lset(b, qmp::type_of(b, kZ4[a]), s); }
int nset(const char* b, int a, int s) { return (lset_of(b, a, s) + 1) * (lset_of(b, a, s) + 1); }

// Blocks of a pattern in one array, and their table.
struct Blocks {
  std::vector<double> data;
  std::vector<double*> table;
  Blocks(const char* b, const Pattern& P, int term) {
    const int set = term == 0 ? 0 : term > 0 ? 1 : 2;
    std::vector<size_t> at;
    for (int i = 0; i < kN; ++i)
      for (int j = P.rs[i]; j < P.rs[i + 1]; ++j) {
        at.push_back(data.size());
        data.resize(data.size() + nset(b, i, 0) * nset(b, P.cols[j], set), 0.0);
      }
    for (size_t o : at) table.push_back(data.data() + o);
  }
};

// Near-neighbour list: every atom, itself included (skipped by the routines).
Pattern near_all() {
  Pattern P;
  P.rs.push_back(0);
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k < kN; ++k) P.cols.push_back(k);
    P.rs.push_back(static_cast<int32_t>(P.cols.size()));
  }
  return P;
}

// A fixed density block value for element q of entry (i, k).
double dval(int i, int k, int q) { return 0.3 * std::sin(1.0 + i + 2.1 * k + 0.37 * q); }

struct QmPatternTerms : test::RandomSet {
  // Energy and summed block traces over all processes' shares.
  double energy(const char* b, const double* X, int nproc) {
    const Pattern Nb = near_all();
    double E = 0;
    for (int p = 0; p < nproc; ++p) {
      const Pattern P = share(0, nproc, p);
      double e = -1;
      qm_E0n(&e, X, kZ4, b, P.cols.data(), P.rs.data(), Nb.cols.data(), Nb.rs.data(), kN);
      E += e;
    }
    return E;
  }
  double trace(const char* b, const double* X, int term, int nproc) {
    const Pattern Nb = near_all();
    double t = 0;
    for (int p = 0; p < nproc; ++p) {
      const Pattern P = share(term, nproc, p);
      Blocks H(b, P, term);
      qm_Hn(H.table.data(), X, kZ4, b, P.cols.data(), P.rs.data(), term, kN);
      if (term >= 0)
        qm_Vn(H.table.data(), X, kZ4, b, P.cols.data(), P.rs.data(), Nb.cols.data(), Nb.rs.data(), term, kN);
      for (int i = 0; i < kN; ++i)
        for (int j = P.rs[i]; j < P.rs[i + 1]; ++j) {
          const int k = P.cols[j], m = nset(b, i, 0) * nset(b, k, term == 0 ? 0 : term > 0 ? 1 : 2);
          for (int q = 0; q < m; ++q) t += (term == 0 && k != i ? 2.0 : 1.0) * H.table[j][q] * dval(i, k, q);
        }
    }
    return t;
  }
  std::vector<double> trace_gradient(const char* b, const double* X, int term, int nproc) {
    const Pattern Nb = near_all();
    std::vector<double> g(3 * kN, 0.0);
    for (int p = 0; p < nproc; ++p) {
      const Pattern P = share(term, nproc, p);
      Blocks D(b, P, term);
      for (int i = 0; i < kN; ++i)
        for (int j = P.rs[i]; j < P.rs[i + 1]; ++j) {
          const int m = nset(b, i, 0) * nset(b, P.cols[j], term == 0 ? 0 : term > 0 ? 1 : 2);
          for (int q = 0; q < m; ++q) D.table[j][q] = dval(i, P.cols[j], q);
        }
      qm_Hxn(g.data(), D.table.data(), X, kZ4, b, P.cols.data(), P.rs.data(), term, kN);
      if (term >= 0)
        qm_Vxn(g.data(), D.table.data(), X, kZ4, b, P.cols.data(), P.rs.data(), Nb.cols.data(), Nb.rs.data(), term, kN);
    }
    return g;
  }
};

// Single-process reference: all one-centre, pair and neighbour terms, less
// the six-index one-centre term the distributed energy leaves out.
TEST_F(QmPatternTerms, EnergyOnOneTwoThreeProcesses) {
  char* b = make(kModel, true);
  double ref;
  qm_E0_1p(&ref, kR4, kZ4, b, kN, 0);
  for (int a = 0; a < kN; ++a) {
    const int t = qmp::type_of(b, kZ4[a]);
    double e;
    ref -= qm_v0iiiiii(&e, reinterpret_cast<const double*>(qmp::row(b, qmp::kind::ha, t)),
                       reinterpret_cast<const int32_t*>(b + qmp::kElectrons + 16 * t), lset_of(b, a, 0));
  }
  for (int nproc = 1; nproc <= 3; ++nproc) EXPECT_NEAR(energy(b, kR4, nproc), ref, 1e-12 * std::fabs(ref)) << nproc;
  arena_free(b);
}

// Term 0 against the packed single-process matrix without its three-centre
// corrections, term 1 against its full
// N0 x N1 form, block by block over the shares of 1, 2 and 3 processes.
TEST_F(QmPatternTerms, BlocksEqualSingleProcessMatrices) {
  char* b = make(kModel, true);
  ivec off0(kN + 1, 0), off1(kN + 1, 0);
  for (int a = 0; a < kN; ++a) {
    off0[a + 1] = off0[a] + nset(b, a, 0);
    off1[a + 1] = off1[a] + nset(b, a, 1);
  }
  const int N0 = off0[kN], N1 = off1[kN];
  std::vector<double> H0(N0 * (N0 + 1) / 2, 0.0), H1(N0 * N1, 0.0);
  qm_H0n_1p(H0.data(), kR4, kZ4, b, kN, 0);
  std::vector<double> H3(H0.size(), 0.0);  // its three-centre corrections alone
  qm_H0n_1p(H3.data(), kR4, kZ4, b, kN, -2);
  for (size_t q = 0; q < H0.size(); ++q) H0[q] -= H3[q];
  qm_H1n_1p(H1.data(), kR4, kZ4, b, kN, 1, 0);
  const Pattern Nb = near_all();
  for (int term : {0, 1, -1})
    for (int nproc = 1; nproc <= 3; ++nproc) {
      std::vector<int> seen(kN * kN, 0);
      for (int p = 0; p < nproc; ++p) {
        const Pattern P = share(term, nproc, p);
        Blocks H(b, P, term);
        qm_Hn(H.table.data(), kR4, kZ4, b, P.cols.data(), P.rs.data(), term, kN);
        if (term >= 0)
          qm_Vn(H.table.data(), kR4, kZ4, b, P.cols.data(), P.rs.data(), Nb.cols.data(), Nb.rs.data(), term, kN);
        for (int i = 0; i < kN; ++i)
          for (int j = P.rs[i]; j < P.rs[i + 1]; ++j) {
            const int k = P.cols[j];
            ++seen[kN * i + k];
            const int nr = nset(b, i, 0), nc = nset(b, k, term == 0 ? 0 : term > 0 ? 1 : 2);
            for (int r = 0; r < nr; ++r)
              for (int c = 0; c < nc; ++c) {
                const double v = H.table[j][r * nc + c];
                if (term == 0) {
                  const int R = off0[i] + r, C = off0[k] + c;
                  EXPECT_NEAR(v, H0[R >= C ? R * (R + 1) / 2 + C : C * (C + 1) / 2 + R], 1e-13) << i << k;
                } else if (term > 0) {
                  EXPECT_NEAR(v, H1[(off0[i] + r) * N1 + off1[k] + c], 1e-13) << i << k;
                } else if (k == i) {
                  EXPECT_EQ(v, 0.0);
                }
              }
          }
      }
      for (int i = 0; i < kN; ++i)
        for (int k = 0; k < kN; ++k) EXPECT_EQ(seen[kN * i + k], term == 0 && k > i ? 0 : 1) << term << nproc;
    }
  arena_free(b);
}

// Two carbons and two oxygens: a pair of one element takes distinct records
// for its two orders, so the upper half of the pattern must give the blocks
// and pair energies of the lower half (the single-process matrix).
TEST_F(QmPatternTerms, UpperHalfOfOneElementPairsEqualsLowerHalf) {
  char* b = make(kModel, true);
  const int32_t Z[kN] = {6, 8, 6, 8};
  const double X[3 * kN] = {0.0, 0.0, 0.0, 0.4, 1.9, -0.7, 1.3, 1.1, 2.2, -1.5, 0.6, 2.4};
  auto n0 = [&](int a) {
    const int L = qmp::lset(b, qmp::type_of(b, Z[a]), 0);
    return (L + 1) * (L + 1);
  };
  ivec off(kN + 1, 0);
  for (int a = 0; a < kN; ++a) off[a + 1] = off[a] + n0(a);
  const int N = off[kN];
  std::vector<double> H0(N * (N + 1) / 2, 0.0), H3(H0.size(), 0.0);
  qm_H0n_1p(H0.data(), X, Z, b, kN, 0);
  qm_H0n_1p(H3.data(), X, Z, b, kN, -2);
  double E[2];
  for (const bool lower : {true, false}) {
    Pattern P;
    P.rs.push_back(0);
    for (int i = 0; i < kN; ++i) {
      for (int k = 0; k < kN; ++k)
        if (lower ? k < i : k > i) P.cols.push_back(k);
      P.rs.push_back(static_cast<int32_t>(P.cols.size()));
    }
    std::vector<double> data;
    std::vector<size_t> at;
    for (int i = 0; i < kN; ++i)
      for (int j = P.rs[i]; j < P.rs[i + 1]; ++j) {
        at.push_back(data.size());
        data.resize(data.size() + n0(i) * n0(P.cols[j]), 0.0);
      }
    std::vector<double*> table;
    for (size_t o : at) table.push_back(data.data() + o);
    qm_Hn(table.data(), X, Z, b, P.cols.data(), P.rs.data(), 0, kN);
    for (int i = 0; i < kN; ++i)
      for (int j = P.rs[i]; j < P.rs[i + 1]; ++j) {
        const int k = P.cols[j];
        for (int r = 0; r < n0(i); ++r)
          for (int c = 0; c < n0(k); ++c) {
            const int R = off[i] + r, C = off[k] + c, q = R >= C ? R * (R + 1) / 2 + C : C * (C + 1) / 2 + R;
            EXPECT_NEAR(table[j][r * n0(k) + c], H0[q] - H3[q], 1e-13) << (lower ? "lower " : "upper ") << i << k;
          }
      }
    qm_E0n(&E[lower ? 0 : 1], X, Z, b, P.cols.data(), P.rs.data(), nullptr, nullptr, kN);
  }
  EXPECT_NEAR(E[1], E[0], 1e-13);
  arena_free(b);
}

// Gradients of the summed energy and of every term's block trace against
// central differences (1e-4 bohr), and their translation sum.
TEST_F(QmPatternTerms, GradientsAgainstDifferences) {
  char* b = make(kModel, true);
  const double h = 1e-4;
  for (int nproc : {1, 3})
    for (int what : {2, 0, 1, -1}) {  // 2: the energy
      std::vector<double> g(3 * kN, 0.0);
      if (what == 2) {
        const Pattern Nb = near_all();
        for (int p = 0; p < nproc; ++p) {
          const Pattern P = share(0, nproc, p);
          qm_E0xn(g.data(), kR4, kZ4, b, P.cols.data(), P.rs.data(), Nb.cols.data(), Nb.rs.data(), kN);
        }
      } else {
        g = trace_gradient(b, kR4, what, nproc);
      }
      double sum[3] = {0, 0, 0};
      for (int q = 0; q < 3 * kN; ++q) {
        sum[q % 3] += g[q];
        double xp[3 * kN], xm[3 * kN];
        for (int r = 0; r < 3 * kN; ++r) xp[r] = xm[r] = kR4[r];
        xp[q] += h;
        xm[q] -= h;
        const double d = what == 2 ? (energy(b, xp, nproc) - energy(b, xm, nproc)) / (2 * h)
                                   : (trace(b, xp, what, nproc) - trace(b, xm, what, nproc)) / (2 * h);
        EXPECT_NEAR(g[q], d, 1e-7 * std::max(1.0, std::fabs(d))) << what << " " << nproc << " " << q;
      }
      for (double v : sum) EXPECT_NEAR(v, 0.0, 1e-11) << what;
    }
  arena_free(b);
}

TEST_F(QmPatternTerms, Edges) {
  char* b = make(kModel, true);
  const Pattern Nb = near_all();
  double e = 7;
  qm_E0n(&e, kR4, kZ4, b, nullptr, Nb.rs.data(), Nb.cols.data(), Nb.rs.data(), 0);
  EXPECT_EQ(e, 0.0);
  // Pairs only: no atomic constants, no neighbour terms.
  Pattern P = full(true);
  Pattern off;
  off.rs.push_back(0);
  for (int i = 0; i < kN; ++i) {
    for (int j = P.rs[i]; j < P.rs[i + 1]; ++j)
      if (P.cols[j] != i) off.cols.push_back(P.cols[j]);
    off.rs.push_back(static_cast<int32_t>(off.cols.size()));
  }
  double pairs, with_near;
  qm_E0n(&pairs, kR4, kZ4, b, off.cols.data(), off.rs.data(), Nb.cols.data(), Nb.rs.data(), kN);
  double ref;
  qm_E0_1p(&ref, kR4, kZ4, b, kN, -1);  // pairs and neighbour terms
  double nb = 0;
  const Pattern diag = [] {
    Pattern d;
    for (int i = 0; i <= kN; ++i) d.rs.push_back(i);
    for (int i = 0; i < kN; ++i) d.cols.push_back(i);
    return d;
  }();
  Pattern lonely;  // every atom its own only neighbour
  lonely.cols = diag.cols;
  lonely.rs = diag.rs;
  double alone;
  qm_E0n(&with_near, kR4, kZ4, b, diag.cols.data(), diag.rs.data(), Nb.cols.data(), Nb.rs.data(), kN);
  qm_E0n(&alone, kR4, kZ4, b, diag.cols.data(), diag.rs.data(), lonely.cols.data(), lonely.rs.data(), kN);
  nb = with_near - alone;
  EXPECT_NEAR(pairs + nb, ref, 1e-12 * std::fabs(ref));
  std::vector<double> g(3 * kN, 0.0);
  qm_E0xn(g.data(), kR4, kZ4, b, diag.cols.data(), diag.rs.data(), lonely.cols.data(), lonely.rs.data(), kN);
  for (double v : g) EXPECT_EQ(v, 0.0);
  // Without neighbours qm_Vn leaves the diagonal blocks as qm_Hn wrote them.
  Blocks H(b, diag, 0), V(b, diag, 0);
  qm_Hn(H.table.data(), kR4, kZ4, b, diag.cols.data(), diag.rs.data(), 0, kN);
  qm_Hn(V.table.data(), kR4, kZ4, b, diag.cols.data(), diag.rs.data(), 0, kN);
  qm_Vn(V.table.data(), kR4, kZ4, b, diag.cols.data(), diag.rs.data(), lonely.cols.data(), lonely.rs.data(), 0, kN);
  EXPECT_EQ(H.data, V.data);
  arena_free(b);
}

}  // namespace
}  // namespace qv::one_electron_n_test
