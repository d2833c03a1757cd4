// Block-local members of the sparse block matrices against the same
// operation written element by element on the dense matrix the blocks stand
// for (random uneven blocks, a row without its diagonal entry), and the
// moves between dense matrices in every storage code and the blocks,
// checked against the dense elements they must reach.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "models/qm/sparse/block_norms.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/sparse_moves.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "random_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::block_arithmetic_test {
namespace {

using test::BlockSet;
using test::Entry;
using dvec = std::vector<double>;

// Calls memm on the first call only. Each test starts with this, so a test can run alone or in any
// order and still find the arena set up.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

// Filter for test::lay_out that accepts each entry, so the matrix gets the full pattern of the
// BlockSet.
bool all(const Entry&) { return true; }

// Row-major dense copy of M (code -1 holds the transpose column by column,
// i.e. the matrix row by row).
dvec to_dense(SparseBlockMatrix* M, const BlockSet& s) {
  // Starts at zero because the move writes only where blocks exist; the final 0 selects blocks to
  // dense. Elements without a block therefore read as 0.0, which the comparisons with on_pattern
  // rely on.
  dvec D(static_cast<size_t>(s.N()) * s.N(), 0.0);
  mi_movAnn(D.data(), M->table, s.off.data(), s.off.data(), M->col_list, M->row_start, s.n(), s.n(), -1, 0, 0);
  return D;
}

// Block index of global row a.
int block_of(const BlockSet& s, int a) {
  // Finds the last block starting at or before a. With offsets 0, 3, 5, row 3 passes off[1] = 3,
  // stops at off[2] = 5 and gives block 1. Needs 0 <= a < N, otherwise the scan runs past the
  // offsets.
  int i = 0;
  while (s.off[i + 1] <= a) ++i;
  return i;
}

// Tells whether the diagonal block (i, i) is stored. Members that work on diagonal blocks must
// leave a row alone when this is false.
bool has_diagonal(const BlockSet& s, int i) {
  for (const Entry& e : s.entries)
    if (e.i == i && e.k == i) return true;
  return false;
}

TEST(QmSparseMoves, EveryStorageCodeReachesTheRightElements) {
  arena();
  for (int code : {1, -1, 0}) {
    const BlockSet s = test::random_set(7 + code, 6, 0.5, code == 0);
    const int N = s.N();
    dvec V = test::random_values(3, N);
    // Packed storage has one slot for (a, b) and (b, a), so V must be symmetric here. Otherwise
    // the second write to a slot would replace the first with a different value.
    if (code == 0)
      for (int a = 0; a < N; ++a)
        for (int b = a + 1; b < N; ++b) V[a * N + b] = V[b * N + a];
    // Position of element (a, b) in each storage code: 1 is column by column, -1 row by row, 0
    // packed. With N = 10, element (1, 2) is at 21 for code 1 and at 12 for code -1.
    auto index = [&](int a, int b) -> int64_t {
      if (code == 1) return a + int64_t{N} * b;
      if (code == -1) return int64_t{a} * N + b;
      return packed_index(a, b);
    };
    dvec A(static_cast<size_t>(N) * N, 0.0);
    for (int a = 0; a < N; ++a)
      for (int b = 0; b < N; ++b) A[index(a, b)] = V[a * N + b];
    SparseBlockMatrix* M = test::lay_out(s, all, s.off.data(), 0);
    // The last argument gives the direction: 1 fills the blocks from the dense matrix, 0 writes
    // the blocks out to it.
    mi_movAnn(A.data(), M->table, s.off.data(), s.off.data(), M->col_list, M->row_start, s.n(), s.n(), code, 0, 1);
    EXPECT_EQ(to_dense(M, s), test::on_pattern(s, V)) << "code " << code;
    dvec B(A.size(), 0.0);
    mi_movAnn(B.data(), M->table, s.off.data(), s.off.data(), M->col_list, M->row_start, s.n(), s.n(), code, 0, 0);
    const dvec P = test::on_pattern(s, V);
    // For code 0 only b <= a is compared, because (b, a) shares the slot of (a, b) while its own
    // block may be absent from the pattern.
    for (int a = 0; a < N; ++a)
      for (int b = 0; b <= (code == 0 ? a : N - 1); ++b)
        EXPECT_EQ(B[index(a, b)], P[a * N + b]) << "code " << code << " " << a << "," << b;
    arena_free(M);
  }
}

TEST(QmSparseMoves, PairFlagAndOneRowPerBlockRow) {
  arena();
  const BlockSet s = test::random_set(11, 5, 0.6, true);
  const int N = s.N();
  const dvec V = test::random_values(5, N);
  // The final 1 lays out room for the pair form, in which an off-diagonal entry also holds the
  // mirrored block. It has to agree with the pair flag given to mi_movAnn below.
  SparseBlockMatrix* M = test::lay_out(s, all, s.off.data(), 1);
  dvec A(V);  // row-major: code -1
  mi_movAnn(A.data(), M->table, s.off.data(), s.off.data(), M->col_list, M->row_start, s.n(), s.n(), -1, 1, 1);
  for (int i = 0; i < s.n(); ++i)
    for (int j = M->row_start[i]; j < M->row_start[i + 1]; ++j) {
      const int k = M->col_list[j], Ri = s.off[i + 1] - s.off[i], Ck = s.off[k + 1] - s.off[k];
      // A diagonal block is its own mirror, so there is no second block to look at.
      if (k == i) continue;
      // The mirrored block follows directly after the Ri x Ck elements of the first. With Ri = 2
      // and Ck = 3 it starts at element 6, and its element (1, 0) is at 6 + 1 * 2 = 8. V is not
      // made symmetric here, so a transposed copy would show.
      const double* second = M->table[j] + Ri * Ck;  // block (k, i), Ck x Ri
      for (int r = 0; r < Ck; ++r)
        for (int c = 0; c < Ri; ++c) EXPECT_EQ(second[r * Ri + c], V[(s.off[k] + r) * N + s.off[i] + c]);
    }
  arena_free(M);
  // Orbitals as block rows of one row each over atom columns: row i of A.
  const int rows_n = 4;
  // The matrix is built in stages: row_start is filled before mi_ma1, col_list before mi_ma. C is
  // replaced by each returned pointer, so later accesses must go through the newest one.
  SparseBlockMatrix* C = mi_ma0(rows_n);
  // Row 0 has columns 0 and 3, row 1 has column 2, row 2 is empty, and row 3 has columns 1 and 4.
  // The empty row checks that equal row starts are handled.
  const int32_t rs[5] = {0, 2, 3, 3, 5}, cl[5] = {0, 3, 2, 1, 4};
  std::memcpy(C->row_start, rs, sizeof rs);
  C = mi_ma1(C, rows_n);
  std::memcpy(C->col_list, cl, sizeof cl);
  C = mi_ma(C, s.off.data(), nullptr, rows_n, 0);
  dvec R(static_cast<size_t>(rows_n) * N);
  for (size_t p = 0; p < R.size(); ++p) R[p] = 0.25 * static_cast<double>(p) - 3.0;  // row-major rows_n x N
  // A null row offset array means that each block row is a single row, so block j is just a run of
  // column values.
  mi_movAnn(R.data(), C->table, s.off.data(), nullptr, C->col_list, C->row_start, s.n(), rows_n, -1, 0, 1);
  for (int i = 0; i < rows_n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j)
      for (int b = 0; b < s.off[cl[j] + 1] - s.off[cl[j]]; ++b)
        EXPECT_EQ(C->table[j][b], R[i * N + s.off[cl[j]] + b]) << i << " " << cl[j];
  arena_free(C);
}

TEST(QmSparseMoves, StoresAndPackedDiagonalBlocks) {
  arena();
  const BlockSet s = test::random_set(13, 5, 0.0, true);
  const int N = s.N(), n = s.n();
  // The values 1, 2, 3 and so on are distinct and nonzero, so both a misplaced element and a
  // wrongly cleared one are seen.
  dvec P(packed_size(N));
  for (size_t p = 0; p < P.size(); ++p) P[p] = 1.0 + static_cast<double>(p);
  std::vector<double*> store(n);
  // With a null store, mi_a0n only returns the number of elements needed. The second call takes
  // store[0] as the start of that buffer and sets the remaining block pointers, so store[0] must
  // be assigned first.
  dvec data(mi_a0n(nullptr, s.off.data(), s.off.data(), n));
  store[0] = data.data();
  mi_a0n(store.data(), s.off.data(), s.off.data(), n);
  mi_movA0n(P.data(), store.data(), s.off.data(), s.off.data(), n, 0, 1);
  for (int i = 0; i < n; ++i) {
    const int c = s.off[i + 1] - s.off[i];
    // The store holds full c x c squares although the source is packed, so both halves of each
    // block are checked against the same packed slots.
    for (int r = 0; r < c; ++r)
      for (int q = 0; q < c; ++q) EXPECT_EQ(store[i][r * c + q], P[packed_index(s.off[i] + r, s.off[i] + q)]);
  }
  dvec Z = P;
  // Clears the packed elements inside the diagonal blocks and leaves the others. The move back
  // from the store must then restore P exactly, which shows that the store kept each cleared
  // value.
  mi_A0nn(Z.data(), s.off.data(), n);
  for (int a = 0; a < N; ++a)
    for (int b = 0; b <= a; ++b)
      EXPECT_EQ(Z[packed_index(a, b)], block_of(s, a) == block_of(s, b) ? 0.0 : P[packed_index(a, b)]);
  mi_movA0n(Z.data(), store.data(), s.off.data(), s.off.data(), n, 0, 0);
  EXPECT_EQ(Z, P);
}

// One case: the member on the blocks and the same on the dense matrix D
// (row-major), restricted to what the member may touch.
struct Case {
  // Printed when an element differs, to tell which member failed.
  const char* name;
  std::function<void(SparseBlockMatrix*, const BlockSet&)> sparse;
  std::function<void(dvec&, const BlockSet&)> dense;
};

TEST(QmSparseUpdates, EveryMemberEqualsItsDenseForm) {
  arena();
  const BlockSet s = test::random_set(17, 6, 0.45, false, 2);
  const int N = s.N(), n = s.n();
  const int32_t* o = s.off.data();
  const dvec V = test::random_values(19, N), x = test::random_values(23, N), y = test::random_values(29, N);
  dvec ecol(N), erow(N);
  for (int a = 0; a < N; ++a) {
    // These ranges keep the divisors away from zero: ecol is at least 2 and erow at most -1, so
    // ecol[b] - erow[a] is at least 3 and ecol[b] + ecol[a] at least 4.
    ecol[a] = 2.0 + 0.3 * a;
    erow[a] = -1.0 - 0.2 * a;
  }
  auto in_diagonal = [&](int a, int b) {
    const int i = block_of(s, a);
    return block_of(s, b) == i && has_diagonal(s, i);
  };
  // True when element (a, b) lies in a stored block.
  auto on = [&](int a, int b) {
    for (const Entry& e : s.entries)
      if (block_of(s, a) == e.i && block_of(s, b) == e.k) return true;
    return false;
  };
  // Applies fn to stored elements only. Without this test, updates such as mulvm would fill dense
  // elements that have no block, and these read as zero from the sparse side.
  auto each = [&](dvec& D, auto fn) {
    for (int a = 0; a < N; ++a)
      for (int b = 0; b < N; ++b)
        if (on(a, b)) fn(D[a * N + b], a, b);
  };
  const double t = 0.7;
  const std::vector<Case> cases = {
      {"addm1", [&](auto* M, auto&) { mi_addm1(M->table, o, M->col_list, M->row_start, n, t); },
       [&](dvec& D, auto&) { each(D, [&](double& d, int a, int b) { d += a == b && in_diagonal(a, b) ? t : 0; }); }},
      {"zerm0", [&](auto* M, auto&) { mi_zerm0(M->table, o, o, M->col_list, M->row_start, n); },
       [&](dvec& D, auto&) { each(D, [&](double& d, int a, int b) { d = in_diagonal(a, b) ? 0.0 : d; }); }},
      {"scalm0", [&](auto* M, auto&) { mi_scalm0(M->table, o, o, M->col_list, M->row_start, n, -1.5); },
       [&](dvec& D, auto&) { each(D, [&](double& d, int a, int b) { d *= in_diagonal(a, b) ? -1.5 : 1.0; }); }},
      {"sym1", [&](auto* M, auto&) { mi_sym1(M->table, o, M->col_list, M->row_start, n); },
       [&](dvec& D, auto&) {
         // Reads V rather than D because D changes during the sweep. With the elements 2 and 4,
         // the first becomes 3; taking the second from D would give 0.5 * (4 + 3) = 3.5 instead of
         // 3.
         each(D, [&](double& d, int a, int b) { d = in_diagonal(a, b) ? 0.5 * (V[a * N + b] + V[b * N + a]) : d; });
       }},
      {"addmv", [&](auto* M, auto&) { mi_addmv(M->table, x.data(), o, M->col_list, M->row_start, n, t); },
       [&](dvec& D, auto&) {
         each(D, [&](double& d, int a, int b) { d += a == b && in_diagonal(a, b) ? t * x[a] : 0; });
       }},
      {"mulvm", [&](auto* M, auto&) { mi_mulvm(M->table, x.data(), y.data(), o, M->col_list, M->row_start, t, n); },
       [&](dvec& D, auto&) { each(D, [&](double& d, int a, int b) { d += t * y[a] * x[b]; }); }},
      {"addvv", [&](auto* M, auto&) { mi_addvv(M->table, x.data(), o, M->col_list, M->row_start, n, t); },
       [&](dvec& D, auto&) { each(D, [&](double& d, int a, int b) { d += t * (x[b] + x[a]); }); }},
      {"divvo",
       [&](auto* M, auto&) {
         // The same table is passed twice, so the division is done in place. Element (0, 0) is
         // divided by 2 + 1 + 0.5 = 3.5.
         mi_divvo(M->table, M->table, ecol.data(), erow.data(), o, o, 0.5, M->col_list, M->row_start, n);
       },
       [&](dvec& D, auto&) { each(D, [&](double& d, int a, int b) { d /= ecol[b] - erow[a] + 0.5; }); }},
      {"evo", [&](auto* M, auto&) { mi_evo(M->table, ecol.data(), erow.data(), o, o, M->col_list, M->row_start, n); },
       [&](dvec& D, auto&) { each(D, [&](double& d, int a, int b) { d /= ecol[b] - erow[a]; }); }},
      {"divoo", [&](auto* M, auto&) { mi_divoo(M->table, M->table, ecol.data(), o, M->col_list, M->row_start, n); },
       [&](dvec& D, auto&) { each(D, [&](double& d, int a, int b) { d /= ecol[b] + ecol[a]; }); }},
      {"mulmn", [&](auto* M, auto&) { mi_mulmn(M->table, x.data(), o, o, M->col_list, M->row_start, n); },
       [&](dvec& D, auto&) { each(D, [&](double& d, int a, int) { d *= x[a]; }); }},
      {"mulnm", [&](auto* M, auto&) { mi_mulnm(M->table, x.data(), o, o, M->col_list, M->row_start, n); },
       [&](dvec& D, auto&) { each(D, [&](double& d, int, int b) { d *= x[b]; }); }},
      {"vnorm", [&](auto* M, auto&) { mi_vnorm(M->table, o, o, M->col_list, M->row_start, n); },
       [&](dvec& D, auto&) {
         // The norm runs over the whole matrix row, across all its blocks: a row holding 3 and 4
         // has w = 25 and becomes 0.6 and 0.8. A row of zeros is divided by 1 and stays zero.
         for (int a = 0; a < N; ++a) {
           double w = 0.0;
           for (int b = 0; b < N; ++b) w += D[a * N + b] * D[a * N + b];
           for (int b = 0; b < N; ++b) D[a * N + b] /= w > 0 ? std::sqrt(w) : 1.0;
         }
       }},
  };
  for (const Case& c : cases) {
    // Blocks and dense copy are set up afresh for each case, so no member sees the result of
    // another.
    SparseBlockMatrix* M = test::lay_out(s, all, o, 0);
    test::fill(M, s, V);
    dvec D = test::on_pattern(s, V);
    c.sparse(M, s);
    c.dense(D, s);
    const dvec got = to_dense(M, s);
    for (size_t p = 0; p < D.size(); ++p) EXPECT_NEAR(got[p], D[p], 1e-14) << c.name << " element " << p;
    arena_free(M);
  }
}

TEST(QmSparseUpdates, DiagonalsStoresDotsAndSquares) {
  arena();
  const BlockSet s = test::random_set(31, 6, 0.45, false, 4), t = test::random_set(37, 6, 0.45, false, 1);
  const int N = s.N(), n = s.n();
  const int32_t* o = s.off.data();
  BlockSet t2 = t;
  // Keeps the pattern of t but takes the block sizes of s, so that block (i, k) has the same shape
  // in A and B. From here on B goes with t2, not t.
  t2.off = s.off;
  const dvec V = test::random_values(41, N), W = test::random_values(43, N);
  SparseBlockMatrix* A = test::lay_out(s, all, o, 0);
  test::fill(A, s, V);
  SparseBlockMatrix* B = test::lay_out(t2, all, o, 0);
  test::fill(B, t2, W);
  // Diagonal out: rows without a diagonal entry keep their values.
  dvec d(N, 99.0);
  mi_movmv(A->table, d.data(), o, A->col_list, A->row_start, n);
  for (int a = 0; a < N; ++a) EXPECT_EQ(d[a], has_diagonal(s, block_of(s, a)) ? V[a * N + a] : 99.0) << a;
  // Row dots: one pattern, and the entries two patterns share.
  dvec r1(N, 1.0), r2(N, 1.0);
  mi_dotnm(r1.data(), A->table, A->table, o, o, A->col_list, A->row_start, n);
  mi_dotnm2(r2.data(), A->table, B->table, o, o, A->col_list, B->col_list, A->row_start, B->row_start, n);
  const dvec PA = test::on_pattern(s, V), PB = test::on_pattern(t2, W);
  for (int a = 0; a < N; ++a) {
    // Both sums start at 1.0 like r1 and r2, which checks that the row dots are added to the
    // vector instead of replacing it.
    double e1 = 1.0, e2 = 1.0;
    for (int b = 0; b < N; ++b) {
      e1 += PA[a * N + b] * PA[a * N + b];
      // PB is zero where B has no block, so only entries present in both patterns contribute.
      e2 += PA[a * N + b] * PB[a * N + b];
    }
    EXPECT_NEAR(r1[a], e1, 1e-13);
    EXPECT_NEAR(r2[a], e2, 1e-13);
  }
  // Squares per block.
  dvec sq(s.entries.size());
  mi_a2m(sq.data(), A->table, o, o, A->col_list, A->row_start, n);
  // Entry j of the set is matched with sq[j], so s.entries must be in the order of the stored
  // blocks.
  for (size_t j = 0; j < s.entries.size(); ++j) {
    double e = 0.0;
    for (int a = s.off[s.entries[j].i]; a < s.off[s.entries[j].i + 1]; ++a)
      for (int b = s.off[s.entries[j].k]; b < s.off[s.entries[j].k + 1]; ++b) e += V[a * N + b] * V[a * N + b];
    EXPECT_NEAR(sq[j], e, 1e-13);
  }
  // Stores: M_ii += x store_i, back again, and the store's diagonal into a vector.
  std::vector<double*> store(n);
  dvec data(mi_a0n(nullptr, o, o, n), 0.5);
  store[0] = data.data();
  mi_a0n(store.data(), o, o, n);
  // The last argument 0 adds the store to the matrix, 1 the matrix to the store. Here each element
  // of a stored diagonal block grows by 2.0 * 0.5 = 1.0, not just those on the diagonal.
  mi_addm0m(A->table, store.data(), o, o, A->col_list, A->row_start, 2.0, n, 0);
  const dvec D1 = to_dense(A, s);
  mi_addm0m(A->table, store.data(), o, o, A->col_list, A->row_start, 1.0, n, 1);
  dvec v(N);
  mi_addm0v(store.data(), v.data(), o, n, 1, 1.0);
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < N; ++b) {
      const bool diag = block_of(s, a) == block_of(s, b) && has_diagonal(s, block_of(s, a));
      EXPECT_NEAR(D1[a * N + b], PA[a * N + b] + (diag ? 1.0 : 0.0), 1e-15);
      if (a == b) {
        // The store began at 0.5 and then received the updated block. For V_aa = 0.2, D1 is 1.2
        // and v is 1.7; without a diagonal entry v stays 0.5.
        EXPECT_NEAR(v[a], diag ? 0.5 + D1[a * N + a] : 0.5, 1e-15) << a;
      }
    }
  // A_ii += x B_ii only where both hold the diagonal entry.
  SparseBlockMatrix* C = test::lay_out(s, all, o, 0);
  // Starts again from V because the blocks of A were changed above.
  test::fill(C, s, V);
  mi_addmm0(C->table, B->table, o, o, C->col_list, B->col_list, C->row_start, B->row_start, n, -2.0);
  const dvec D2 = to_dense(C, s);
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < N; ++b) {
      const int i = block_of(s, a);
      // Both patterns must hold the entry; one alone leaves the block of C as it was. With V = 0.3
      // and W = 0.1 a shared element becomes 0.3 - 0.2 = 0.1.
      const bool both = block_of(s, b) == i && has_diagonal(s, i) && has_diagonal(t2, i);
      EXPECT_NEAR(D2[a * N + b], PA[a * N + b] - (both ? 2.0 * W[a * N + b] : 0.0), 1e-15);
    }
  arena_free(A);
}

}  // namespace
}  // namespace qv::block_arithmetic_test
