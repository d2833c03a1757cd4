// Orbital blocks by atom membership. A block collects, in order of discovery,
// the orbitals whose membership row equals that of its first orbital; mixing
// takes candidates by decreasing |c_j^T F c_i| and merges disjoint pairs.
// Tests: tests/models/qm/orbital_models/orbital_blocks_test.cpp,
// tests/decks/model_energies/orbital_bench_rows.py (print 2001).
#include "models/qm/orbital_models/orbital_blocks.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/sorting.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Packed P = C^T F C (collective; P on the master).
void transformed(std::vector<double>& P, const double* F, const double* C, int N) {
  // Processes other than the master hold empty arrays but must still enter both multiplications.
  std::vector<double> W(master ? int64_t{N} * N : 0);
  P.assign(master ? packed_size(N) : 0, 0.0);
  multiply(F, C, W.data(), N, N, N, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(C, W.data(), P.data(), N, N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
}

void print_sets(const double* C, const int32_t* membership, int natoms, int N) {
  std::printf("K:\n");
  primat(membership, natoms, N, 0);
  std::printf("C:\n");
  prmat(C, N, N, 0);
  std::fflush(stdout);
}

// Orbital k (and its membership row) becomes the old one at perm[k].
void reorder(double* C, int32_t* membership, const std::vector<int32_t>& perm, int natoms, int N) {
  // The sources are copied first because columns are overwritten while later ones still need them.
  // With perm = {2, 0, 1}, column 0 receives old column 2.
  const std::vector<double> C0(C, C + int64_t{N} * N);
  const std::vector<int32_t> M0(membership, membership + int64_t{N} * natoms);
  for (int k = 0; k < N; ++k) {
    copy(C + int64_t{N} * k, C0.data() + int64_t{N} * perm[k], N);
    for (int a = 0; a < natoms; ++a) membership[int64_t{k} * natoms + a] = M0[int64_t{perm[k]} * natoms + a];
  }
}

}  // namespace

int qm_t_neq_ni(const int32_t* a, const int32_t* b, int n) {
  for (int k = 0; k < n; ++k)
    if (a[k] != b[k]) return 1;
  return 0;
}

int qm_t_Ck_m(int32_t* perm, int32_t* offs, const int32_t* membership, int natoms, int N) {
  // With no orbitals offs is left untouched. Otherwise offs needs room for N + 1 entries, as each
  // orbital may form its own block.
  if (N <= 0) return 0;
  for (int k = 0; k < N; ++k) perm[k] = k;
  offs[0] = 0;
  int nb = 0;
  // Positions before i are settled, and the search looks for a later orbital with the row of the
  // one at i - 1. For rows A, B, A, i = 1 finds orbital 2 and perm becomes {0, 2, 1}; i = 2 finds
  // no match, so offs becomes {0, 2, 3} with two blocks.
  for (int i = 1; i < N; ++i) {
    const int32_t* prev = membership + int64_t{perm[i - 1]} * natoms;
    int j = i;
    while (j < N && qm_t_neq_ni(membership + int64_t{perm[j]} * natoms, prev, natoms)) ++j;
    if (j < N) {
      std::swap(perm[i], perm[j]);
    } else {
      // No orbital of the current block remains, so whichever stands at i opens the next one.
      offs[++nb] = i;
    }
  }
  offs[++nb] = N;
  return nb;
}

int qm_t_Ck_o(double* C, int32_t* membership, int32_t* offs, int natoms, int N) {
  std::vector<int32_t> perm(N);
  const int nb = qm_t_Ck_m(perm.data(), offs, membership, natoms, N);
  reorder(C, membership, perm, natoms, N);
  print_sets(C, membership, natoms, N);
  return nb;
}

void qm_t_Ck_e(const double* F, double* C, double* e, const int32_t* offs, int nb) {
  // offs is read before the master test, so each process needs a valid copy of it.
  const int N = offs[nb];
  std::vector<double> P;
  transformed(P, F, C, N);
  if (!master) return;
  std::printf("F:\n");
  prmat(P.data(), N, 0, 0);
  for (int b = 0; b < nb; ++b) {
    const int o = offs[b], n = offs[b + 1] - offs[b];
    std::vector<double> A(packed_size(n)), V(int64_t{n} * n), X(int64_t{N} * n);
    // Just the diagonal block enters A; couplings to other blocks are ignored here and are what
    // qm_t_Ck_mix looks at.
    for (int j = 0; j < n; ++j)
      for (int i = 0; i <= j; ++i) A[packed_index(i, j)] = P[packed_index(o + i, o + j)];
    jacdiag(A.data(), V.data(), e + o, n, 0);
    // The product goes through X because C supplies its input. Columns mix within one block, whose
    // membership rows are equal, so those rows still fit the new orbitals.
    mulmm(C + int64_t{N} * o, V.data(), X.data(), N, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    copy(C + int64_t{N} * o, X.data(), int64_t{N} * n);
  }
  std::printf("e:\n");
  prmat(e, 1, N, 0);
  std::printf("C:\n");
  prmat(C, N, N, 0);
  std::fflush(stdout);
}

void qm_t_Ck_oe(double* out, int32_t* counts, const double* e, const int32_t* offs, int nb, int No) {
  const int N = offs[nb];
  std::vector<int32_t> idx(N), tmp(N), rank(N);
  ivsort(e, idx.data(), tmp.data(), N);
  // rank inverts idx. For e = {-0.5, 0.2, -0.3} and No = 2, idx and rank are {0, 2, 1}, out =
  // (-0.8, -0.3, 0.2), and blocks {0, 2, 3} give counts {1, 1}.
  for (int r = 0; r < N; ++r) rank[idx[r]] = r;
  out[0] = 0.0;
  for (int r = 0; r < No && r < N; ++r) out[0] += e[idx[r]];
  // Without an occupied (or a virtual) orbital there is no such level: 0.
  out[1] = No > 0 && No <= N ? e[idx[No - 1]] : 0.0;
  out[2] = No >= 0 && No < N ? e[idx[No]] : 0.0;
  // The later steps take the first counts[b] orbitals of a block as its occupied ones, which
  // agrees with these ranks when the energies ascend within each block.
  for (int b = 0; b < nb; ++b) {
    counts[b] = 0;
    for (int p = offs[b]; p < offs[b + 1]; ++p) counts[b] += rank[p] < No;
  }
  std::printf("no:\n");
  primat(counts, nb, 1, 0);
  std::fflush(stdout);
}

int qm_t_Ck_mix(double x, const double* F, const double* C, int32_t* membership, const int32_t* counts,
                const int32_t* offs, int natoms, int nb) {
  const int N = offs[nb];
  std::vector<double> P;
  transformed(P, F, C, N);
  int32_t merged = 0;
  if (master) {
    std::printf("F:\n");
    prmat(P.data(), N, 0, 0);
    std::vector<int32_t> cj, ci;
    std::vector<double> key;
    // The key is negated so that an ascending sort puts the strongest coupling first.
    auto candidate = [&](int j, int i) {
      cj.push_back(j);
      ci.push_back(i);
      key.push_back(-std::fabs(P[packed_index(i, j)]));
    };
    // Both directions are collected for each pair of blocks: occupied in b with virtual in a, then
    // virtual in b with occupied in a. Pairs within one block are left out, since qm_t_Ck_e has
    // already diagonalised it.
    for (int b = 1; b < nb; ++b)
      for (int a = 0; a < b; ++a) {
        for (int i = offs[b]; i < offs[b] + counts[b]; ++i)
          for (int j = offs[a] + counts[a]; j < offs[a + 1]; ++j) candidate(j, i);
        for (int i = offs[b] + counts[b]; i < offs[b + 1]; ++i)
          for (int j = offs[a]; j < offs[a] + counts[a]; ++j) candidate(j, i);
      }
    const int L = static_cast<int>(key.size());
    std::vector<int32_t> order(L), tmp(L), mark(N, 0);
    ivsort(key.data(), order.data(), tmp.data(), L);
    for (int t = 0; t < L; ++t) std::printf(" %4d %4d %12.8lf\n", cj[order[t]] + 1, ci[order[t]] + 1, key[order[t]]);
    for (int t = 0; t < L; ++t) {
      const int j = cj[order[t]], i = ci[order[t]];
      const double p = P[packed_index(i, j)];
      // The candidates are sorted, so the rest are at most this strong and the loop can end.
      if (std::fabs(p) < x) break;
      // An orbital merges at most once per call. If 1-5, 1-6 and 2-6 pass the threshold in that
      // order, 1-5 merges, 1-6 is skipped and 2-6 still merges.
      if (mark[j] || mark[i]) continue;
      std::printf(" ij = %4d,%4d F = %12.8lf\n", j + 1, i + 1, p);
      for (int a = 0; a < natoms; ++a) {
        int32_t& mj = membership[int64_t{j} * natoms + a];
        int32_t& mi = membership[int64_t{i} * natoms + a];
        // Both rows become the same union in 0/1 form, so the next grouping puts the two orbitals
        // in one block. offs and counts still describe the old blocks until then.
        mj = mi = (mj | mi) != 0;
      }
      mark[j] = mark[i] = 1;
      ++merged;
    }
    std::fflush(stdout);
  }
  // The pairs are counted on the master alone, so the count is sent out for all processes to
  // return the same value.
  mpi_message(&merged, 1, kMsgInt32, 0, 'b');
  return merged;
}

void qm_t_Ck_ov(double* C, int32_t* membership, const int32_t* counts, const int32_t* offs, int natoms, int N,
                int nb) {
  // For offs {0, 3, 5} and counts {2, 1} the order is 0, 1, 3, 2, 4. Afterwards offs no longer
  // describes the columns.
  std::vector<int32_t> perm;
  perm.reserve(N);
  for (int b = 0; b < nb; ++b)
    for (int p = offs[b]; p < offs[b] + counts[b]; ++p) perm.push_back(p);
  for (int b = 0; b < nb; ++b)
    for (int p = offs[b] + counts[b]; p < offs[b + 1]; ++p) perm.push_back(p);
  reorder(C, membership, perm, natoms, N);
  print_sets(C, membership, natoms, N);
}

}  // namespace qv
