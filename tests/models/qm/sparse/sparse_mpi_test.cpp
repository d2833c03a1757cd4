// The collective members of the sparse block matrices inside a real process
// group (1, 2 and 3 processes): every process builds the same random block
// set and keeps the entries an uneven rule gives it (the last process holds
// most, some hold none of some rows), and every result equals the same
// quantity computed here from the whole dense matrix on every process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "models/qm/sparse/block_norms.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/exchange_schedule.hpp"
#include "models/qm/sparse/pattern_ownership.hpp"
#include "models/qm/sparse/redistribution.hpp"
#include "models/qm/sparse/sparse_moves.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "random_blocks.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv::sparse_mpi_test {
namespace {

using test::BlockSet;
using test::Entry;
using dvec = std::vector<double>;

// Sums onto process 0 and then broadcasts from there, so all processes end up with the same total.
// Both steps are collective: a process that skipped the call would leave the others waiting.
void sum_out_for_test(double* x) {
  mpi_message(x, 1, kMsgDouble, 0, '+');
  mpi_message(x, 1, kMsgDouble, 0, 'b');
}

// The arena is requested once per process for the whole suite, before its first test, which is why
// the tests below do not ask for it themselves.
class QmSparseMpi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { memm(nullptr, uint64_t{16} << 20, 0); }
};

// Uneven: process p gets the entries with (i + 2k) mod (Nproc + 2) = p, the
// last process also those beyond.
bool mine(const Entry& e) { return std::min((e.i + 2 * e.k) % (Nproc + 2), Nproc - 1) == Iproc; }
// Whole block rows: row i on process (i mod (Nproc + 1)) clipped.
bool my_row(const Entry& e) { return std::min(e.i % (Nproc + 1), Nproc - 1) == Iproc; }

// The symmetric matrix a lower-stored V stands for (row-major).
dvec symmetric(const BlockSet& s, const dvec& V) {
  // The choice between P and its mirror is made element by element, so inside a diagonal block too
  // only the lower elements count. Elements of pairs that are not stored stay zero in both
  // triangles.
  const int N = s.N();
  dvec P = test::on_pattern(s, V), S(P.size());
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < N; ++b) S[a * N + b] = a >= b ? P[a * N + b] : P[b * N + a];
  return S;
}

TEST_F(QmSparseMpi, GatherAndScatterOverEveryProcess) {
  for (int pair : {0, 1}) {
    const BlockSet s = test::random_set(53, 7, 0.5, pair == 1);
    const int N = s.N(), n = s.n();
    const dvec V = test::random_values(59, N);
    SparseBlockMatrix* M = test::lay_out(s, mine, s.off.data(), pair);
    test::fill(M, s, V);
    // The fill above supplies the first block of an entry; the second starts Ri * Ck doubles later
    // and has Ck rows of Ri elements. With Ri = 4 and Ck = 1 the entry holds 8 doubles, of which 4
    // to 7 are block (k, i). A diagonal entry has no second block and is passed over.
    if (pair)  // the second block of (i, k) is block (k, i) of V
      for (int i = 0; i < n; ++i)
        for (int j = M->row_start[i]; j < M->row_start[i + 1]; ++j) {
          const int k = M->col_list[j], Ri = s.off[i + 1] - s.off[i], Ck = s.off[k + 1] - s.off[k];
          if (k == i) continue;
          for (int r = 0; r < Ck; ++r)
            for (int c = 0; c < Ri; ++c) M->table[j][Ri * Ck + r * Ri + c] = V[(s.off[k] + r) * N + s.off[i] + c];
        }
    // Only the master has a dense matrix; the others pass a null pointer. The start value -7 makes
    // an element the gather does not touch visible, so the comparison also demands zeros outside
    // the pattern.
    dvec A(master ? static_cast<size_t>(N) * N : 0, -7.0);
    mi_movANN(master ? A.data() : nullptr, M->table, s.off.data(), s.off.data(), M->col_list, M->row_start, n, n, -1,
              pair, 0);
    if (master) {
      dvec E = test::on_pattern(s, V);
      if (pair)
        for (const Entry& e : s.entries)
          for (int a = s.off[e.k]; a < s.off[e.k + 1]; ++a)
            for (int b = s.off[e.i]; b < s.off[e.i + 1]; ++b) E[a * N + b] = V[a * N + b];
      EXPECT_EQ(A, E) << "pair " << pair;
      // Changing A before it is scattered makes the values that come back differ from those
      // already in the blocks; a scatter that did nothing would otherwise pass.
      for (double& x : A) x = 2.0 * x + 1.0;
    }
    // A copy of the local blocks, second blocks included, since count covers both. The expectation
    // applies the same 2 x + 1 to the same doubles as the master did, so the results can be
    // compared exactly on each process.
    const dvec before(M->table[0], M->table[0] + M->count);
    mi_movANN(master ? A.data() : nullptr, M->table, s.off.data(), s.off.data(), M->col_list, M->row_start, n, n, -1,
              pair, 1);
    for (int p = 0; p < M->count; ++p) EXPECT_EQ(M->table[0][p], 2.0 * before[p] + 1.0) << p;
    arena_free(M);
  }
}

TEST_F(QmSparseMpi, ScalarsEqualThoseOfTheDenseMatrix) {
  // The last argument leaves block 3 without its diagonal entry, a case the diagonal and the
  // bounds have to survive: the rows of that block then have 0 on the diagonal of S.
  const BlockSet s = test::random_set(61, 8, 0.4, true, 3);
  const int N = s.N(), n = s.n();
  const int32_t* o = s.off.data();
  dvec V = test::random_values(67, N);
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < a; ++b) V[b * N + a] = V[a * N + b];
  const dvec S = symmetric(s, V), P = test::on_pattern(s, V);
  SparseBlockMatrix* M = test::lay_out(s, mine, o, 0);
  test::fill(M, s, V);
  // Finds the block of function a by walking the offsets; a must be below N, or the walk would run
  // past the end.
  auto blk = [&](int a) {
    int i = 0;
    while (s.off[i + 1] <= a) ++i;
    return i;
  };
  // Trace and sum of squares of the symmetric matrix.
  double tr = 0.0, t2 = 0.0, e_tr = 0.0, e_t2 = 0.0;
  for (int a = 0; a < N; ++a) e_tr += S[a * N + a];
  // The sum runs over both triangles of S. A routine that sees the half store has to count a
  // stored block off the diagonal twice and a diagonal block once to reach it.
  for (double x : S) e_t2 += x * x;
  mi_trm(&tr, M->table, o, M->col_list, M->row_start, n);
  mi_trm2(&t2, M->table, o, M->col_list, M->row_start, n);
  EXPECT_NEAR(tr, e_tr, 1e-13);
  EXPECT_NEAR(t2, e_t2, 1e-12);
  // Gershgorin bounds of S.
  double lo = 0.0, hi = 0.0, e_lo = 1e300, e_hi = -1e300;
  // The bounds are the diagonal minus and plus the sum of the other absolute values of the row:
  // 0.5 with neighbours -0.2 and 0.1 gives 0.2 and 0.8. A block stored once adds to the rows of
  // both its atoms, and the parts of a row may lie on several processes, so the sums must be
  // complete before the minimum and maximum are taken.
  for (int a = 0; a < N; ++a) {
    double off = 0.0;
    for (int b = 0; b < N; ++b) off += b == a ? 0.0 : std::fabs(S[a * N + b]);
    e_lo = std::min(e_lo, S[a * N + a] - off);
    e_hi = std::max(e_hi, S[a * N + a] + off);
  }
  mi_elim(&lo, &hi, M->table, o, M->col_list, M->row_start, n);
  EXPECT_NEAR(lo, e_lo, 1e-13);
  EXPECT_NEAR(hi, e_hi, 1e-13);
  // Largest elements: all stored, and without the diagonals of diagonal blocks.
  double am = 0.0, am1 = 0.0, e_am = 0.0, e_am1 = 0.0;
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < N; ++b) {
      // Taking a maximum of absolute values does not round, so these two are compared exactly,
      // unlike the sums above. The second one leaves out elements with a equal to b but still sees
      // the rest of a diagonal block.
      e_am = std::max(e_am, std::fabs(P[a * N + b]));
      if (a != b) e_am1 = std::max(e_am1, std::fabs(P[a * N + b]));
    }
  mi_amaxm(&am, M->table, o, M->col_list, M->row_start, n, 0);
  mi_amaxm(&am1, M->table, o, M->col_list, M->row_start, n, 1);
  EXPECT_EQ(am, e_am);
  EXPECT_EQ(am1, e_am1);
  // Row and block-row norms of S.
  double vs = 0.0, as = 0.0, e_vs = 0.0, e_as = 0.0;
  dvec block_rows(n, 0.0);
  // The squares of one function row give w, and the rows of a block are added up for the block-row
  // norm. The roots are taken only after the maximum, which does not change which row wins.
  for (int a = 0; a < N; ++a) {
    double w = 0.0;
    for (int b = 0; b < N; ++b) w += S[a * N + b] * S[a * N + b];
    e_vs = std::max(e_vs, w);
    block_rows[blk(a)] += w;
  }
  e_as = *std::max_element(block_rows.begin(), block_rows.end());
  mi_vmaxs(&vs, M->table, o, M->col_list, M->row_start, n);
  mi_amaxs(&as, M->table, o, M->col_list, M->row_start, n);
  EXPECT_NEAR(vs, std::sqrt(e_vs), 1e-13);
  EXPECT_NEAR(as, std::sqrt(e_as), 1e-13);
  // The full diagonal on every process, the row of block 3 without its entry zero.
  dvec d(N, 5.0);
  mi_mov1m(d.data(), M->table, o, M->col_list, M->row_start, n);
  for (int a = 0; a < N; ++a) EXPECT_EQ(d[a], blk(a) == 3 ? 0.0 : V[a * N + a]) << a;
  arena_free(M);
  // Largest row norm of a general matrix held by whole block rows.
  const BlockSet g = test::random_set(71, 8, 0.5, false);
  const dvec G = test::random_values(73, g.N()), PG = test::on_pattern(g, G);
  SparseBlockMatrix* R = test::lay_out(g, my_row, g.off.data(), 0);
  test::fill(R, g, G);
  double vm = 0.0, e_vm = 0.0;
  for (int a = 0; a < g.N(); ++a) {
    double w = 0.0;
    for (int b = 0; b < g.N(); ++b) w += PG[a * g.N() + b] * PG[a * g.N() + b];
    e_vm = std::max(e_vm, w);
  }
  mi_vmaxm(&vm, R->table, g.off.data(), g.off.data(), R->col_list, R->row_start, g.n());
  EXPECT_NEAR(vm, std::sqrt(e_vm), 1e-13);
  arena_free(R);
}

TEST_F(QmSparseMpi, AProcessWithoutEntriesStillTakesPart) {
  const BlockSet s = test::random_set(79, 4, 0.6, true);
  const dvec V = test::random_values(83, s.N());
  // Every process but the last lays out an empty matrix. They still have to call mi_trm, which is
  // collective, and they must receive the same trace as the process that holds the blocks.
  SparseBlockMatrix* M = test::lay_out(
      s, [](const Entry&) { return Iproc == Nproc - 1; }, s.off.data(), 0);
  test::fill(M, s, V);
  double tr = 0.0, e = 0.0;
  for (int a = 0; a < s.N(); ++a) e += V[a * s.N() + a];
  mi_trm(&tr, M->table, s.off.data(), M->col_list, M->row_start, s.n());
  EXPECT_NEAR(tr, e, 1e-13);
  arena_free(M);
}

using ivec = std::vector<int32_t>;
using Set = std::set<std::pair<int, int>>;

// This process's part of a block set's pattern.
void local_pattern(const BlockSet& s, const std::function<bool(const Entry&)>& keep, ivec& cols, ivec& rs) {
  // Entries are counted one slot after their row and then summed into starts: rows 0, 0, 2 of
  // three give counts 0, 2, 0, 1 and starts 0, 2, 2, 3. The columns are appended in list order, so
  // s.entries has to be sorted by row for starts and columns to fit together.
  rs.assign(s.n() + 1, 0);
  cols.clear();
  for (const Entry& e : s.entries)
    if (keep(e)) {
      ++rs[e.i + 1];
      cols.push_back(e.k);
    }
  for (int i = 0; i < s.n(); ++i) rs[i + 1] += rs[i];
}

Set to_set(const ivec& cols, const ivec& rs, int n) {
  Set s;
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) s.insert({i, cols[j]});
  return s;
}

TEST_F(QmSparseMpi, GlobalPatternsFromEveryProcess) {
  const BlockSet s = test::random_set(89, 10, 0.3, true);
  const int n = s.n();
  ivec cols, rs;
  local_pattern(s, mine, cols, rs);
  // Assembled with mirrors: the whole symmetric pattern, holders the owners.
  for (int no_mirror : {0, 1}) {
    ivec gs(n + 1);
    // The first call fills the global row starts and returns the total, which sizes the two
    // arrays; the second fills them. Leaving out the columns in the first call goes with no_mirror
    // = 1 in the second, and both must agree or the starts would not match what is written.
    const int total = mi_lmp1(gs.data(), no_mirror ? nullptr : cols.data(), rs.data(), n);
    ivec global(total), holder(total);
    mi_kmp1(global.data(), holder.data(), gs.data(), cols.data(), rs.data(), n, no_mirror);
    Set e;
    for (const Entry& x : s.entries) {
      e.insert({x.i, x.k});
      if (!no_mirror) e.insert({x.k, x.i});
    }
    EXPECT_EQ(to_set(global, gs, n), e);
    for (int i = 0; i < n; ++i)
      for (int j = gs[i]; j < gs[i + 1]; ++j) {
        // Strictly rising columns inside a row mean sorted and without duplicates, which the set
        // comparison above could not tell.
        if (j > gs[i]) {
          EXPECT_LT(global[j - 1], global[j]);
        }
        // A mirrored entry has to name the process that really stores the block. With 3 processes
        // (4, 2) gives (4 + 4) mod 5 = 3, clipped to 2, so both (4, 2) and (2, 4) must show holder
        // 2.
        const Entry x = global[j] <= i ? Entry{i, global[j]} : Entry{global[j], i};
        EXPECT_EQ(holder[j], std::min((x.i + 2 * x.k) % (Nproc + 2), Nproc - 1));
      }
  }
  // Who touches which atom, by index lists and by the dense sum.
  ivec t1(static_cast<size_t>(Nproc) * n, -1), t2(t1.size(), -1);
  mi_ok(t1.data(), cols.data(), rs.data(), n);
  mi_ok_0(t2.data(), cols.data(), rs.data(), n);
  EXPECT_EQ(t1, t2);
  for (int p = 0; p < Nproc; ++p)
    for (int a = 0; a < n; ++a) {
      // An atom counts as touched when it is the row or the column of an entry the process holds;
      // the rule for the owner is evaluated here for all processes, so the whole table is checked
      // everywhere.
      bool touched = false;
      for (const Entry& x : s.entries)
        if (std::min((x.i + 2 * x.k) % (Nproc + 2), Nproc - 1) == p && (x.i == a || x.k == a)) touched = true;
      EXPECT_EQ(t1[p * n + a], touched ? 1 : 0) << p << " " << a;
    }
}

TEST_F(QmSparseMpi, ProductPatternBuiltByRowOwners) {
  const BlockSet l = test::random_set(97, 9, 0.3, false), r = test::random_set(101, 9, 0.3, false),
                 x = test::random_set(103, 9, 0.15, false);
  const int n = l.n();
  ivec lc, lr, rc, rr, xc, xr;
  // All processes start from the complete patterns of the operands; only the work is divided. The
  // owner list says who builds which row of the result, and the result still has to be complete on
  // every process.
  local_pattern(
      l, [](const Entry&) { return true; }, lc, lr);
  local_pattern(
      r, [](const Entry&) { return true; }, rc, rr);
  local_pattern(
      x, [](const Entry&) { return true; }, xc, xr);
  ivec owner(n);
  for (int i = 0; i < n; ++i) owner[i] = std::min(i % (Nproc + 1), Nproc - 1);
  ivec os(n + 1);
  // Without an output array the call only fills the row starts and returns the total. Both calls
  // are made by all processes, and the second must return the same total as the first.
  const int total =
      mi_kmmp(nullptr, os.data(), rc.data(), rr.data(), lc.data(), lr.data(), xc.data(), xr.data(), owner.data(), n, n);
  ivec out(total);
  EXPECT_EQ(mi_kmmp(out.data(), os.data(), rc.data(), rr.data(), lc.data(), lr.data(), xc.data(), xr.data(),
                    owner.data(), n, n),
            total);
  Set e;
  // The expected pattern is the union of the extra pattern x with the pairs (i, k) for which some
  // m has (i, m) in l and (m, k) in r. So (2, 5) in l and (5, 1) in r ask for (2, 1).
  for (const Entry& a : x.entries) e.insert({a.i, a.k});
  for (const Entry& a : l.entries)
    for (const Entry& b : r.entries)
      if (a.k == b.i) e.insert({a.i, b.k});
  EXPECT_EQ(to_set(out, os, n), e);
}

TEST_F(QmSparseMpi, HoldersOfMissingBlocks) {
  // Held: the lower entries of one global set by the uneven rule; wanted: a
  // random set of each process's own, in both triangles.
  const BlockSet s = test::random_set(107, 11, 0.35, true);
  const int n = s.n();
  auto holder = [&](const Entry& e) { return std::min((e.i + 2 * e.k) % (Nproc + 2), Nproc - 1); };
  ivec hc, hr;
  local_pattern(s, mine, hc, hr);
  // The seed depends on the process, so the processes want different blocks and the requests
  // between two of them are not alike in both directions.
  const BlockSet w = test::random_set(200 + Iproc, n, 0.3, false);
  ivec wc, wr;
  local_pattern(
      w, [](const Entry&) { return true; }, wc, wr);
  std::vector<int32_t*> answers(Nproc);
  mi_ippmms(answers.data(), wc.data(), hc.data(), wr.data(), hr.data(), n);
  Set held_by_all;
  for (const Entry& e : s.entries) held_by_all.insert({e.i, e.k});
  for (int q = 0; q < Nproc; ++q) {
    Set e;
    for (const Entry& x : w.entries) {
      // Wanted blocks above the diagonal are looked up through their mirror, since only lower
      // entries are held. The answer keeps the orientation that was asked for: a request for (1,
      // 4) is answered as (1, 4), not as (4, 1).
      const Entry lower = x.k <= x.i ? x : Entry{x.k, x.i};
      if (!held_by_all.count({lower.i, lower.k})) continue;
      const int h = holder(lower);
      // Blocks the process holds itself are not missing and must not appear in any answer, its own
      // included; blocks held by no process were already skipped.
      if (h != Iproc && h == q) e.insert({x.i, x.k});
    }
    ivec rs(n + 1);
    // An answer is a packed list whose first integer gives the number of runs m. The row starts
    // are unpacked by mi_run_starts, and the columns begin after 2 + 2 m integers, so at position
    // 8 when m is 3.
    mi_run_starts(rs.data(), answers[q], n);
    const int32_t* cols = answers[q] + 2 + 2 * answers[q][0];
    EXPECT_EQ(to_set(ivec(cols, cols + rs[n]), rs, n), e) << "from " << q;
  }
  arena_free(answers[0]);
}

// Owner of a lower entry under the uneven rule.
int owner_of(int i, int k) { return std::min((i + 2 * k) % (Nproc + 2), Nproc - 1); }

// Random blocks in both triangles of which the half store `s` holds the mirror,
// and for each the process that owns it.
BlockSet asked_of(const BlockSet& s, unsigned seed, double density) {
  std::set<std::pair<int, int>> stored;
  for (const Entry& e : s.entries) stored.insert({e.i, e.k});
  // The wanted set is drawn with its own seed and then given the offsets of s, because its blocks
  // are filled from a matrix with that division. Entries whose folded pair (max, min) is not
  // stored are left out, so the remaining ones all have an owner.
  BlockSet w = test::random_set(seed, s.n(), density, false);
  w.off = s.off;
  std::vector<Entry> asked;
  for (const Entry& e : w.entries)
    if (stored.count({std::max(e.i, e.k), std::min(e.i, e.k)})) asked.push_back(e);
  w.entries = asked;
  return w;
}

// Elements of the gathered blocks T of w that differ from the dense V of s
// (zero where no owner was asked).
int64_t wrong_gathered(const SparseBlockMatrix* T, const BlockSet& w, const BlockSet& s, const dvec& V,
                       const std::vector<int32_t>& owner) {
  const int N = s.N();
  int64_t wrong = 0;
  // Entry j of w is block j of T only because T was laid out with all entries of w in their order.
  // Counting the differences instead of checking each element lets the callers expect a single
  // zero.
  for (size_t j = 0; j < w.entries.size(); ++j) {
    const Entry e = w.entries[j];
    const int C = s.off[e.k + 1] - s.off[e.k];
    for (int r = 0; r < s.off[e.i + 1] - s.off[e.i]; ++r)
      for (int c = 0; c < C; ++c) {
        const int a = s.off[e.i] + r, b = s.off[e.k] + c;
        // Three cases: nothing was asked (zero), the block lies in the stored triangle (read as it
        // is), or it lies above it and element (a, b) comes from (b, a). A diagonal block is read
        // whole, so it need not be symmetric.
        const double v = owner[j] < 0 ? 0.0 : (e.k <= e.i ? V[a * N + b] : V[b * N + a]);
        wrong += T->table[j][r * C + c] != v;
      }
  }
  return wrong;
}

std::vector<int32_t> owners_of(const BlockSet& w) {
  std::vector<int32_t> owner(w.entries.size());
  // Owners are found from the folded pair, so a request for (2, 4) goes to the process that holds
  // (4, 2).
  for (size_t j = 0; j < owner.size(); ++j)
    owner[j] = owner_of(std::max(w.entries[j].i, w.entries[j].k), std::min(w.entries[j].i, w.entries[j].k));
  return owner;
}

TEST_F(QmSparseMpi, GatherByOwnerFromASymmetricStore) {
  // Source: a symmetric matrix by half, distributed; target: each process
  // asks for its own random blocks in both triangles (mode 0).
  const BlockSet s = test::random_set(131, 9, 0.45, true);
  const int N = s.N(), n = s.n();
  const int32_t* o = s.off.data();
  dvec V = test::random_values(137, N);
  SparseBlockMatrix* S = test::lay_out(s, mine, o, 0);
  test::fill(S, s, V);
  const BlockSet w = asked_of(s, 300 + Iproc, 0.4);
  SparseBlockMatrix* T = test::lay_out(
      w, [](const Entry&) { return true; }, o, 0);
  std::vector<int32_t> owner = owners_of(w);
  // A negative owner means that the block is not fetched, and its elements are then expected to be
  // zero. The check for an empty list comes first because a process may have drawn no blocks, and
  // back() needs at least one.
  if (!owner.empty()) owner.back() = -1;  // not asked: left zero
  mi_movmm(T->table, S->table, o, o, T->col_list, S->col_list, owner.data(), T->row_start, S->row_start, n, 0);
  EXPECT_EQ(wrong_gathered(T, w, s, V, owner), 0);
  arena_free(S);
}

TEST_F(QmSparseMpi, RedistributionToTheHoldersOfAtoms) {
  const BlockSet s = test::random_set(139, 10, 0.4, false);
  const int N = s.N(), n = s.n();
  const int32_t* o = s.off.data();
  const dvec V = test::random_values(149, N);
  SparseBlockMatrix* S = test::lay_out(s, mine, o, 0);
  test::fill(S, s, V);
  // Process p holds the atoms a with a mod Nproc = p, and every process atom 0.
  std::vector<int32_t> holders, hs(1, 0);
  // The atom lists of the processes are joined into one array with starts in hs. For 2 processes
  // and 10 atoms process 0 has 0, 2, 4, 6, 8 and process 1 has 0, 1, 3, 5, 7, 9, so hs is 0, 5,
  // 11. Atom 0 is held everywhere on purpose.
  auto holds = [&](int p, int a) { return a % Nproc == p || a == 0; };
  for (int p = 0; p < Nproc; ++p) {
    for (int a = 0; a < n; ++a)
      if (holds(p, a)) holders.push_back(a);
    hs.push_back(static_cast<int32_t>(holders.size()));
  }
  SparseBlockMatrix* R = mi_movmmnsa(S->table, o, S->col_list, S->row_start, holders.data(), hs.data(), n);
  std::vector<Entry> expect;
  // One atom of the pair is enough, so a block can be due on several processes at once; blocks in
  // row or column 0 have to arrive on all of them.
  for (const Entry& e : s.entries)
    if (holds(Iproc, e.i) || holds(Iproc, e.k)) expect.push_back(e);
  // The length is asserted first, since the loop below reads columns and blocks of R by the index
  // of the expected list. That list keeps the order of s.entries, so it also fixes the order of
  // entries in R.
  ASSERT_EQ(R->row_start[n], static_cast<int>(expect.size()));
  for (size_t j = 0; j < expect.size(); ++j) {
    const Entry e = expect[j];
    EXPECT_EQ(R->col_list[j], e.k);
    EXPECT_GE(j, static_cast<size_t>(R->row_start[e.i]));
    EXPECT_LT(j, static_cast<size_t>(R->row_start[e.i + 1]));
    const int C = s.off[e.k + 1] - s.off[e.k];
    for (int r = 0; r < s.off[e.i + 1] - s.off[e.i]; ++r)
      for (int c = 0; c < C; ++c)
        EXPECT_EQ(R->table[j][r * C + c], V[(s.off[e.i] + r) * N + s.off[e.k] + c]) << e.i << "," << e.k;
  }
  arena_free(S);
}

// A symmetric matrix stored by half: the lower entries of a random set, a
// third of them flipped to (k, i); every process keeps those of rule shift.
BlockSet by_half(unsigned seed, int n, double density, bool flip) {
  // After the swap a pair is still stored once, but (3, 0) now stands as (0, 3). The sort puts the
  // entries back in row order, which the layout by row starts relies on.
  BlockSet s = test::random_set(seed, n, density, true);
  for (Entry& e : s.entries)
    if (flip && (e.i + e.k) % 3 == 0) std::swap(e.i, e.k);
  std::sort(s.entries.begin(), s.entries.end(),
            [](const Entry& a, const Entry& b) { return a.i != b.i ? a.i < b.i : a.k < b.k; });
  return s;
}

// The sum i + k does not change when an entry is flipped, so the orientation has no effect on who
// holds it. Two different shifts put the same pair on different processes when there are 2 or 3 of
// them, which forces blocks to travel.
bool mine_shifted(const Entry& e, int shift) { return (e.i + e.k + shift) % Nproc == Iproc; }

// The symmetric (sign +1) or antisymmetric (-1) dense matrix of a by-half
// store of the lower-triangle values V.
dvec dense_by_half(const BlockSet& s, const dvec& V, double sign) {
  const int N = s.N();
  dvec D(V.size(), 0.0);
  // The mirror of a block is written with the sign; a diagonal block is copied as it stands, also
  // for sign -1, because both its triangles are already stored.
  for (const Entry& e : s.entries)
    for (int a = s.off[e.i]; a < s.off[e.i + 1]; ++a)
      for (int b = s.off[e.k]; b < s.off[e.k + 1]; ++b) {
        D[a * N + b] = V[a * N + b];
        if (e.i != e.k) D[b * N + a] = sign * V[a * N + b];
      }
  return D;
}

TEST_F(QmSparseMpi, TracesAndSumsAcrossPatternsAndProcesses) {
  const int n = 9;
  const BlockSet a = by_half(151, n, 0.5, false), b = by_half(157, n, 0.5, true);
  const int N = a.N();
  BlockSet bb = b;
  bb.off = a.off;
  const int32_t* o = a.off.data();
  dvec VA = test::random_values(163, N), VB = test::random_values(167, N);
  for (int p = 0; p < N; ++p)
    for (int q = 0; q < p; ++q) {
      VA[q * N + p] = VA[p * N + q];
      VB[q * N + p] = VB[p * N + q];
    }
  for (int i = 0; i < n; ++i)  // diagonal blocks symmetric: VB holds them as both
    for (int p = a.off[i]; p < a.off[i + 1]; ++p)
      for (int q = a.off[i]; q < a.off[i + 1]; ++q)
        VB[q * N + p] = VB[p * N + q] = VB[std::max(p, q) * N + std::min(p, q)];
  const dvec SA = dense_by_half(a, VA, 1.0), SB = dense_by_half(bb, VB, 1.0);
  auto keepA = [](const Entry& e) { return mine_shifted(e, 0); };
  auto keepB = [](const Entry& e) { return mine_shifted(e, 1); };
  // A and B differ in pattern, in the orientation of some pairs and, with more than one process,
  // in who holds a shared pair. A block of B may thus have to be fetched and transposed before it
  // can meet its partner in A.
  SparseBlockMatrix* A = test::lay_out(a, keepA, o, 0);
  test::fill(A, a, VA);
  SparseBlockMatrix* B = test::lay_out(bb, keepB, o, 0);
  test::fill(B, bb, VB);
  // tr(A B) of the dense symmetric matrices.
  double e_tr = 0.0;
  // Both dense matrices have all stored pairs in both triangles, so pairs off the diagonal enter
  // twice, and pairs that only one of the matrices stores add nothing.
  for (int p = 0; p < N; ++p)
    for (int q = 0; q < N; ++q) e_tr += SA[p * N + q] * SB[q * N + p];
  double tr = 0.0;
  mi_trmms(&tr, A->table, B->table, o, A->col_list, B->col_list, A->row_start, B->row_start, n);
  EXPECT_NEAR(tr, e_tr, 1e-12);
  // A += x B on A's entries, pulled (walking A) and pushed (walking B).
  const double x = 0.75;
  for (int direction : {0, 1}) {
    SparseBlockMatrix* C = test::lay_out(a, keepA, o, 0);
    test::fill(C, a, VA);
    // C is laid out on A's entries and stays that way: blocks of B outside them are dropped, and
    // entries of A that B lacks keep their value, since SB is zero there. Both directions must
    // give the same sums.
    mi_addmms(C->table, B->table, o, C->col_list, B->col_list, C->row_start, x, B->row_start, 0, n, direction);
    for (int i = 0; i < n; ++i)
      for (int j = C->row_start[i]; j < C->row_start[i + 1]; ++j) {
        const int k = C->col_list[j], Cc = a.off[k + 1] - a.off[k];
        for (int r = 0; r < a.off[i + 1] - a.off[i]; ++r)
          for (int c = 0; c < Cc; ++c) {
            const int p = a.off[i] + r, q = a.off[k] + c;
            EXPECT_NEAR(C->table[j][r * Cc + c], VA[p * N + q] + x * SB[p * N + q], 1e-14) << direction;
          }
      }
    arena_free(C);
  }
  // Antisymmetric B: a block reached through its mirror enters negated.
  {
    // Take (3, 0) in C while B stores the pair as (0, 3). The block is reached through its mirror,
    // so C gets VA - 0.75 VB there, whereas a pair stored the same way round in both gets VA +
    // 0.75 VB.
    const dvec AB = dense_by_half(bb, VB, -1.0);
    SparseBlockMatrix* C = test::lay_out(a, keepA, o, 0);
    test::fill(C, a, VA);
    mi_addmms(C->table, B->table, o, C->col_list, B->col_list, C->row_start, x, B->row_start, 1, n, 0);
    for (int i = 0; i < n; ++i)
      for (int j = C->row_start[i]; j < C->row_start[i + 1]; ++j) {
        const int k = C->col_list[j], Cc = a.off[k + 1] - a.off[k];
        if (k == i) continue;
        for (int r = 0; r < a.off[i + 1] - a.off[i]; ++r)
          for (int c = 0; c < Cc; ++c) {
            const int p = a.off[i] + r, q = a.off[k] + c;
            EXPECT_NEAR(C->table[j][r * Cc + c], VA[p * N + q] + x * AB[p * N + q], 1e-14);
          }
      }
    arena_free(C);
  }
  arena_free(A);
}

TEST_F(QmSparseMpi, SumsAndTracesThroughTheOwnersOfB) {
  const int n = 8;
  const BlockSet a = by_half(171, n, 0.5, false), b = by_half(173, n, 0.5, false);
  const int N = a.N();
  BlockSet bb = b;
  bb.off = a.off;
  const int32_t* o = a.off.data();
  dvec V = test::random_values(179, N), W = test::random_values(181, N);
  // Only W is made symmetric, because B is read as a symmetric matrix by half. V keeps different
  // values above and below the diagonal, which A's lower entries never bring into play outside the
  // diagonal blocks.
  for (int p = 0; p < N; ++p)
    for (int q = 0; q < p; ++q) W[q * N + p] = W[p * N + q];
  const dvec SB = dense_by_half(bb, W, 1.0);
  auto keepA = [](const Entry& e) { return mine_shifted(e, 2); };
  SparseBlockMatrix* A = test::lay_out(a, keepA, o, 0);
  test::fill(A, a, V);
  SparseBlockMatrix* B = test::lay_out(bb, mine, o, 0);
  test::fill(B, bb, W);
  // B's global pattern with mirrors and its holders.
  std::vector<int32_t> gs(n + 1);
  // The owners of B are found through this global pattern, so it has to be built, with mirrors,
  // before the trace and the sum that receive it.
  const int total = mi_lmp1(gs.data(), B->col_list, B->row_start, n);
  std::vector<int32_t> gcl(total), gown(total);
  mi_kmp1(gcl.data(), gown.data(), gs.data(), B->col_list, B->row_start, n, 0);
  double tr = 0.0, e_tr = 0.0;
  mi_trmmj(&tr, A->table, B->table, o, o, A->col_list, B->col_list, A->row_start, B->row_start, gcl.data(), gown.data(),
           gs.data(), n, 0);
  // A stored pair off the diagonal stands for two equal contributions and gets weight 2; a
  // diagonal block is summed over all its elements already and gets weight 1.
  for (const Entry& e : a.entries)
    for (int p = a.off[e.i]; p < a.off[e.i + 1]; ++p)
      for (int q = a.off[e.k]; q < a.off[e.k + 1]; ++q) e_tr += (e.i == e.k ? 1.0 : 2.0) * V[p * N + q] * SB[p * N + q];
  EXPECT_NEAR(tr, e_tr, 1e-12);
  // This changes A in place, so it must come after the trace, whose expected value was formed from
  // the untouched V. The trace over one shared pattern further down then works with the new
  // values.
  mi_addmmj(A->table, B->table, o, o, A->col_list, B->col_list, -2.0, A->row_start, B->row_start, gcl.data(),
            gown.data(), gs.data(), n, 0);
  for (int i = 0; i < n; ++i)
    for (int j = A->row_start[i]; j < A->row_start[i + 1]; ++j) {
      const int k = A->col_list[j], Cc = a.off[k + 1] - a.off[k];
      for (int r = 0; r < a.off[i + 1] - a.off[i]; ++r)
        for (int c = 0; c < Cc; ++c) {
          const int p = a.off[i] + r, q = a.off[k] + c;
          EXPECT_NEAR(A->table[j][r * Cc + c], V[p * N + q] - 2.0 * SB[p * N + q], 1e-14);
        }
    }
  // One shared pattern.
  double t1 = 0.0, e1 = 0.0;
  // With the same matrix as both operands the result is the weighted sum of squares of A. The
  // expectation is formed from the local blocks only and therefore has to be summed over the
  // processes before it is compared.
  mi_trmm1(&t1, A->table, A->table, o, o, A->col_list, A->row_start, n);
  for (int i = 0; i < n; ++i)
    for (int j = A->row_start[i]; j < A->row_start[i + 1]; ++j) {
      const int k = A->col_list[j];
      const int64_t size = int64_t{a.off[i + 1] - a.off[i]} * (a.off[k + 1] - a.off[k]);
      for (int64_t p = 0; p < size; ++p) e1 += (k == i ? 1.0 : 2.0) * A->table[j][p] * A->table[j][p];
    }
  sum_out_for_test(&e1);
  EXPECT_NEAR(t1, e1, 1e-12);
  arena_free(A);
}

// The global pattern of a distributed matrix with its holders (mirrored
// for a symmetric store).
void global_of(SparseBlockMatrix* M, int n, bool mirror, std::vector<int32_t>& gc, std::vector<int32_t>& gh,
               std::vector<int32_t>& grs) {
  // The null column list in the counting call and the flag 1 in the filling call both mean no
  // mirrors and have to be chosen together, or the arrays would be sized for another pattern. At
  // least one slot is kept so that data() stays usable for an empty matrix.
  grs.assign(n + 1, 0);
  const int total = mi_lmp1(grs.data(), mirror ? M->col_list : nullptr, M->row_start, n);
  gc.assign(total > 0 ? total : 1, 0);
  gh.assign(total > 0 ? total : 1, 0);
  mi_kmp1(gc.data(), gh.data(), grs.data(), M->col_list, M->row_start, n, mirror ? 0 : 1);
}

TEST_F(QmSparseMpi, ProductsEqualTheDenseProductOnTheStoredBlocks) {
  const int n = 8;
  const BlockSet xg = test::random_set(191, n, 0.4, false), y = test::random_set(193, n, 0.4, false),
                 xs = test::random_set(197, n, 0.5, true), c = test::random_set(199, n, 0.5, false);
  BlockSet ys = y, cs = c, xss = xs;
  // The four sets come from different seeds but take part in one product, so they all get the
  // division of xg; N and the offsets o are then valid for X, Y and C.
  ys.off = cs.off = xss.off = xg.off;
  const int N = xg.N();
  const int32_t* o = xg.off.data();
  dvec VX = test::random_values(211, N), VY = test::random_values(223, N), VC = test::random_values(227, N);
  dvec VS = VX;
  for (int p = 0; p < N; ++p)
    for (int q = 0; q < p; ++q) VS[q * N + p] = VS[p * N + q];
  const double alpha = -0.6;
  struct Row {
    const BlockSet* x;
    const dvec* vx;
    int mode;
    double screen;
  };
  // The first two rows cover a general X and a symmetric X stored by half. The third repeats the
  // first with a screening limit of 1e6, far above what these blocks can reach, so that no product
  // may be added and C has to keep its start values.
  for (const Row& row : {Row{&xg, &VX, 1, 0.0}, Row{&xss, &VS, 0, 0.0}, Row{&xg, &VX, 1, 1e6}}) {
    SparseBlockMatrix* X = test::lay_out(*row.x, mine, o, 0);
    test::fill(X, *row.x, *row.vx);
    SparseBlockMatrix* Y = test::lay_out(
        ys, [](const Entry& e) { return mine_shifted(e, 1); }, o, 0);
    test::fill(Y, ys, VY);
    // X and Y are scattered by two different rules while C is held by whole rows. Factors of a
    // product generally have to be fetched, whereas the result is formed where its row lies.
    SparseBlockMatrix* C = test::lay_out(cs, my_row, o, 0);
    test::fill(C, cs, VC);
    std::vector<int32_t> xgc, xgh, xgrs, ygc, ygh, ygrs;
    global_of(X, n, row.mode == 0, xgc, xgh, xgrs);
    global_of(Y, n, false, ygc, ygh, ygrs);
    mi_mulmm(X->table, Y->table, C->table, o, o, o, alpha, row.screen, X->col_list, Y->col_list, C->col_list,
             X->row_start, Y->row_start, C->row_start, xgc.data(), ygc.data(), xgh.data(), ygh.data(), xgrs.data(),
             ygrs.data(), n, row.mode, 1);
    const dvec DX = row.mode == 0 ? dense_by_half(*row.x, *row.vx, 1.0) : test::on_pattern(*row.x, *row.vx);
    const dvec DY = test::on_pattern(ys, VY);
    for (int i = 0; i < n; ++i)
      for (int j = C->row_start[i]; j < C->row_start[i + 1]; ++j) {
        const int k = C->col_list[j], Cc = xg.off[k + 1] - xg.off[k];
        for (int r = 0; r < xg.off[i + 1] - xg.off[i]; ++r)
          for (int q = 0; q < Cc; ++q) {
            const int a = xg.off[i] + r, b = xg.off[k] + q;
            double e = 0.0;
            // Y is the left factor: the call adds alpha Y X, although X comes first in the
            // argument list. Only the blocks in C's pattern are compared, because the product is
            // not stored elsewhere.
            for (int m = 0; m < N; ++m) e += DY[a * N + m] * DX[m * N + b];
            const double expect = VC[a * N + b] + (row.screen > 0 ? 0.0 : alpha * e);
            EXPECT_NEAR(C->table[j][r * Cc + q], expect, 1e-13) << row.mode << " " << row.screen;
          }
      }
    arena_free(X);
  }
}

TEST_F(QmSparseMpi, ProductsOverDomainsIntoNewMatrices) {
  const int n = 10, nd = 4;
  std::vector<int32_t> domain(n), owner(nd);
  // The atoms of a domain are scattered over the index range: 0, 4, 8 are in domain 0, 1, 5, 9 in
  // domain 3, 2, 6 in domain 2 and 3, 7 in domain 1. With 2 processes the domains 0 and 3 belong
  // to process 0, the other two to process 1.
  for (int a = 0; a < n; ++a) domain[a] = (a * 3) % nd;
  for (int d = 0; d < nd; ++d) owner[d] = std::min(d % (Nproc + 1), Nproc - 1);
  const BlockSet ag = test::random_set(239, n, 0.3, false), as = test::random_set(241, n, 0.35, true);
  BlockSet b = test::random_set(251, n, 0.3, false), r = test::random_set(257, n, 0.4, false), a2 = as;
  b.off = r.off = a2.off = ag.off;
  const int N = ag.N();
  const int32_t* o = ag.off.data();
  dvec VA = test::random_values(263, N), VB = test::random_values(269, N), VR = test::random_values(271, N);
  dvec VS = VA;
  for (int p = 0; p < N; ++p)
    for (int q = 0; q < p; ++q) VS[q * N + p] = VS[p * N + q];
  struct Row {
    const BlockSet* a;
    const dvec* va;
    int word;
    bool with_r;
  };
  for (const Row& row : {Row{&ag, &VA, 1, false}, Row{&a2, &VS, 0, false}, Row{&ag, &VA, 1, true}}) {
    // Every domain pair (unordered) on one process, as the drivers divide them.
    auto by_domain_pair = [&](const Entry& e) { return (domain[e.i] + domain[e.k]) % Nproc == Iproc; };
    SparseBlockMatrix* A = test::lay_out(*row.a, by_domain_pair, o, 0);
    test::fill(A, *row.a, *row.va);
    SparseBlockMatrix* B = test::lay_out(b, by_domain_pair, o, 0);
    test::fill(B, b, VB);
    // R held with the result's rows: whole rows of the owned domains.
    SparseBlockMatrix* R = test::lay_out(
        r, [&](const Entry& e) { return owner[domain[e.i]] == Iproc; }, o, 0);
    test::fill(R, r, VR);
    // The result is 0.5 B A, plus -1.5 R when R is given; without R the factor -1.5 has nothing to
    // act on. The new matrix is laid out by the call, with the rows of a domain on the owner of
    // that domain.
    SparseBlockMatrix* C = mi_mulmma(A->table, B->table, row.with_r ? R->table : nullptr, A->col_list, B->col_list, 0.5,
                                     -1.5, -1.0, 0.0, R->col_list, A->row_start, B->row_start, R->row_start, o, o, o,
                                     domain.data(), owner.data(), n, nd, row.word, 1, 1, 0);
    const dvec DA = row.word == 0 ? dense_by_half(*row.a, *row.va, 1.0) : test::on_pattern(*row.a, *row.va);
    const dvec DB = test::on_pattern(b, VB), DR = test::on_pattern(r, VR);
    // The domain pairs the product reaches.
    std::set<std::pair<int, int>> da, db, dcp;
    for (const Entry& e : row.a->entries) {
      da.insert({domain[e.i], domain[e.k]});
      if (row.word == 0) da.insert({domain[e.k], domain[e.i]});
    }
    for (const Entry& e : b.entries) db.insert({domain[e.i], domain[e.k]});
    // A product block (g, h) exists when some domain l links B's pair (g, l) with A's pair (l, h).
    // For word 0 the pairs of A were entered both ways round because its mirrored blocks take part
    // too.
    for (auto [g, l] : db)
      for (auto [l2, h] : da)
        if (l == l2) dcp.insert({g, h});
    if (row.with_r)
      for (const Entry& e : r.entries) dcp.insert({domain[e.i], domain[e.k]});
    int expect_entries = 0;
    // The result stores whole domain pairs: once one is reached, all its atom pairs get an entry,
    // also those whose block is zero. Domains 0 and 3 have 3 atoms each, so the pair (0, 3) counts
    // 9 entries.
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k) expect_entries += dcp.count({domain[i], domain[k]}) ? 1 : 0;
    int32_t entries = C->row_start[n];
    mpi_message(&entries, 1, kMsgInt32, 0, '+');
    mpi_message(&entries, 1, kMsgInt32, 0, 'b');
    EXPECT_EQ(entries, expect_entries) << row.word;
    for (int i = 0; i < n; ++i)
      for (int j = C->row_start[i]; j < C->row_start[i + 1]; ++j) {
        const int k = C->col_list[j], Cc = o[k + 1] - o[k];
        EXPECT_EQ(owner[domain[i]], Iproc);
        for (int rr = 0; rr < o[i + 1] - o[i]; ++rr)
          for (int q = 0; q < Cc; ++q) {
            const int p = o[i] + rr, s = o[k] + q;
            double e = 0.0;
            for (int m = 0; m < N; ++m) e += DB[p * N + m] * DA[m * N + s];
            const double expect = 0.5 * e + (row.with_r ? -1.5 * DR[p * N + s] : 0.0);
            EXPECT_NEAR(C->table[j][rr * Cc + q], expect, 1e-13) << row.word << " " << row.with_r;
          }
      }
    if (row.word == 1 && !row.with_r) {
      // Into the same pattern again: the product part doubles.
      mi_mulmmo(A->table, B->table, C->table, A->col_list, B->col_list, C->col_list, 0.5, 0.0, A->row_start,
                B->row_start, C->row_start, o, o, o, domain.data(), owner.data(), n, nd, 1, 1, 1);
      // The sum alpha A + beta B over the union, then B added once more.
      SparseBlockMatrix* S = mi_addmma(A->table, B->table, A->col_list, B->col_list, A->row_start, 2.0, -1.0, -1.0,
                                       B->row_start, o, o, domain.data(), owner.data(), n, nd, 1, 1, 1, 0);
      mi_addmmo(S->table, B->table, S->col_list, B->col_list, S->row_start, B->row_start, 3.0, o, o, domain.data(),
                owner.data(), n, nd, 1, 1);
      for (int i = 0; i < n; ++i) {
        for (int j = C->row_start[i]; j < C->row_start[i + 1]; ++j) {
          const int k = C->col_list[j], Cc = o[k + 1] - o[k];
          for (int rr = 0; rr < o[i + 1] - o[i]; ++rr)
            for (int q = 0; q < Cc; ++q) {
              const int p = o[i] + rr, s = o[k] + q;
              // C already held 0.5 B A and the second call adds the same again, so the plain
              // product without a factor is expected.
              double e = 0.0;
              for (int m = 0; m < N; ++m) e += DB[p * N + m] * DA[m * N + s];
              EXPECT_NEAR(C->table[j][rr * Cc + q], e, 1e-13) << "mulmmo";
            }
        }
        for (int j = S->row_start[i]; j < S->row_start[i + 1]; ++j) {
          const int k = S->col_list[j], Cc = o[k + 1] - o[k];
          for (int rr = 0; rr < o[i + 1] - o[i]; ++rr)
            for (int q = 0; q < Cc; ++q) {
              const int p = o[i] + rr, s = o[k] + q;
              // S was made as 2 A - B over the union of both patterns and then got 3 B added,
              // which gives 2 A + 2 B. The second step needs no new entries because the union
              // already contains the pairs of B.
              EXPECT_NEAR(S->table[j][rr * Cc + q], 2.0 * DA[p * N + s] + 2.0 * DB[p * N + s], 1e-14) << "addmma";
            }
        }
      }
      int32_t se = S->row_start[n], expect_se = 0;
      std::set<std::pair<int, int>> du;
      for (const Entry& e : row.a->entries) du.insert({domain[e.i], domain[e.k]});
      for (const Entry& e : b.entries) du.insert({domain[e.i], domain[e.k]});
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) expect_se += du.count({domain[i], domain[k]}) ? 1 : 0;
      mpi_message(&se, 1, kMsgInt32, 0, '+');
      mpi_message(&se, 1, kMsgInt32, 0, 'b');
      EXPECT_EQ(se, expect_se);
    }
    arena_free(A);
  }
}

TEST_F(QmSparseMpi, CopiesIntoANewDivision) {
  // A symmetric matrix by half, held by domain pairs, copied to a general
  // layout (whole rows of the owned domains) and back to a store by half.
  const int n = 9, nd = 3;
  std::vector<int32_t> domain(n), owner(nd);
  for (int a = 0; a < n; ++a) domain[a] = (a * 2) % nd;
  for (int d = 0; d < nd; ++d) owner[d] = (d + 1) % Nproc;
  const BlockSet s = test::random_set(283, n, 0.4, true);
  const int N = s.N();
  const int32_t* o = s.off.data();
  dvec V = test::random_values(293, N);
  for (int p = 0; p < N; ++p)
    for (int q = 0; q < p; ++q) V[q * N + p] = V[p * N + q];
  const dvec S = dense_by_half(s, V, 1.0);
  SparseBlockMatrix* P = test::lay_out(
      s, [&](const Entry& e) { return (domain[e.i] + domain[e.k]) % Nproc == Iproc; }, o, 0);
  test::fill(P, s, V);
  // The last two arguments give the form of the target and of the source: 1 is the general form
  // and 0 the store by half. This call therefore unfolds the half store, and the next one folds it
  // back.
  SparseBlockMatrix* G = mi_movmma(P->table, P->col_list, P->row_start, o, o, domain.data(), owner.data(), n, nd, 1, 0);
  for (int i = 0; i < n; ++i)
    for (int j = G->row_start[i]; j < G->row_start[i + 1]; ++j) {
      EXPECT_EQ(owner[domain[i]], Iproc);
      const int k = G->col_list[j], C = o[k + 1] - o[k];
      for (int r = 0; r < o[i + 1] - o[i]; ++r)
        for (int c = 0; c < C; ++c) EXPECT_EQ(G->table[j][r * C + c], S[(o[i] + r) * N + o[k] + c]);
    }
  SparseBlockMatrix* H = mi_movmma(G->table, G->col_list, G->row_start, o, o, domain.data(), owner.data(), n, nd, 0, 1);
  // The check of single blocks below sees only what H contains. Equal sums of squares show in
  // addition that no block was lost on the way and none was stored twice.
  double t1 = 0.0, t2 = 0.0;
  mi_trm2(&t1, P->table, o, P->col_list, P->row_start, n);
  mi_trm2(&t2, H->table, o, H->col_list, H->row_start, n);
  EXPECT_NEAR(t1, t2, 1e-12);
  for (int i = 0; i < n; ++i)
    for (int j = H->row_start[i]; j < H->row_start[i + 1]; ++j) {
      const int k = H->col_list[j], C = o[k + 1] - o[k];
      // The half that is kept is chosen by domain first and by atom only within a domain. Atom 1
      // is in domain 2 and atom 2 in domain 1, so their pair is stored as (1, 2), above the
      // diagonal in atom order.
      EXPECT_TRUE(domain[k] < domain[i] || (domain[k] == domain[i] && k <= i));
      for (int r = 0; r < o[i + 1] - o[i]; ++r)
        for (int c = 0; c < C; ++c) EXPECT_EQ(H->table[j][r * C + c], S[(o[i] + r) * N + o[k] + c]);
    }
  arena_free(P);
}

// Every stored block of M (second blocks too for the pair form) against the
// dense matrix D (row-major, order N).
void expect_blocks(SparseBlockMatrix* M, const std::vector<int32_t>& off, const dvec& D, bool pair, const char* what) {
  // Only blocks that are present are compared, so a missing one goes unnoticed here; callers count
  // the entries separately where that matters. For a pair entry with R = 4 and C = 1 the second
  // block starts at 4, and its element for c = 0, r = 2 is number 6.
  const int n = static_cast<int>(off.size()) - 1, N = off.back();
  for (int i = 0; i < n; ++i)
    for (int j = M->row_start[i]; j < M->row_start[i + 1]; ++j) {
      const int k = M->col_list[j], R = off[i + 1] - off[i], C = off[k + 1] - off[k];
      for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
          EXPECT_NEAR(M->table[j][r * C + c], D[(off[i] + r) * N + off[k] + c], 1e-13) << what << " " << i << "," << k;
          if (pair && k != i) {
            EXPECT_NEAR(M->table[j][R * C + c * R + r], D[(off[k] + c) * N + off[i] + r], 1e-13)
                << what << " second " << i << "," << k;
          }
        }
    }
}

// Each process contributes its own number of entries, zero included, and all get the total. It has
// to be called on all processes, so it must not stand inside a condition that depends on local
// data.
int32_t entries_everywhere(SparseBlockMatrix* M, int n) {
  int32_t e = M->row_start[n];
  mpi_message(&e, 1, kMsgInt32, 0, '+');
  mpi_message(&e, 1, kMsgInt32, 0, 'b');
  return e;
}

TEST_F(QmSparseMpi, TransposedOperandsOfProductsAndSums) {
  const int n = 9, nd = 3;
  std::vector<int32_t> domain(n), owner(nd);
  for (int a = 0; a < n; ++a) domain[a] = (a * 2) % nd;
  for (int d = 0; d < nd; ++d) owner[d] = std::min((d + 1) % (Nproc + 1), Nproc - 1);
  const BlockSet a = test::random_set(307, n, 0.3, false);
  BlockSet b = test::random_set(311, n, 0.35, false);
  b.off = a.off;
  const int N = a.N();
  const int32_t* o = a.off.data();
  const dvec VA = test::random_values(313, N), VB = test::random_values(317, N);
  const dvec DA = test::on_pattern(a, VA), DB = test::on_pattern(b, VB);
  // The factor 2 makes the rule unsymmetric: with 3 processes the domain pair (0, 1) goes to
  // process 2 and (1, 0) to process 1. A transposed operand is thus not simply found where the
  // plain one would be.
  auto by_domain_pair = [&](const Entry& e) { return (domain[e.i] + 2 * domain[e.k]) % Nproc == Iproc; };
  SparseBlockMatrix* A = test::lay_out(a, by_domain_pair, o, 0);
  test::fill(A, a, VA);
  SparseBlockMatrix* B = test::lay_out(b, by_domain_pair, o, 0);
  test::fill(B, b, VB);
  // Element (p, q) of the operand as the product sees it: with t set the indices are exchanged, so
  // the dense reference needs no transposed copies.
  auto at = [&](const dvec& D, int p, int q, bool t) { return t ? D[q * N + p] : D[p * N + q]; };
  struct Row {
    int wordA, wordB;
  };
  for (const Row& row : {Row{-1, 1}, Row{1, -1}, Row{-1, -1}}) {
    const bool ta = row.wordA < 0, tb = row.wordB < 0;
    SparseBlockMatrix* C = mi_mulmma(A->table, B->table, nullptr, A->col_list, B->col_list, 0.75, 0.0, -1.0, 0.0,
                                     nullptr, A->row_start, B->row_start, nullptr, o, o, o, domain.data(),
                                     owner.data(), n, nd, row.wordA, row.wordB, 1, 0);
    dvec P(static_cast<size_t>(N) * N, 0.0);
    for (int p = 0; p < N; ++p)
      for (int q = 0; q < N; ++q)
        for (int m = 0; m < N; ++m) P[p * N + q] += 0.75 * at(DB, p, m, tb) * at(DA, m, q, ta);
    expect_blocks(C, a.off, P, false, "mulmma");
    // The domain pairs the product reaches.
    std::set<std::pair<int, int>> da, db, dc;
    // A transposed operand also offers its domain pairs the other way round, so the pairs are
    // turned before they are linked; otherwise the expected number of entries would belong to
    // another product.
    for (const Entry& e : a.entries) da.insert(ta ? std::pair{domain[e.k], domain[e.i]} : std::pair{domain[e.i], domain[e.k]});
    for (const Entry& e : b.entries) db.insert(tb ? std::pair{domain[e.k], domain[e.i]} : std::pair{domain[e.i], domain[e.k]});
    for (auto [g, l] : db)
      for (auto [l2, h] : da)
        if (l == l2) dc.insert({g, h});
    int expect = 0;
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k) expect += dc.count({domain[i], domain[k]}) ? 1 : 0;
    EXPECT_EQ(entries_everywhere(C, n), expect) << row.wordA << " " << row.wordB;
    // Into the same pattern again: twice the product.
    mi_mulmmo(A->table, B->table, C->table, A->col_list, B->col_list, C->col_list, 0.75, 0.0, A->row_start,
              B->row_start, C->row_start, o, o, o, domain.data(), owner.data(), n, nd, row.wordA, row.wordB, 1);
    for (double& x : P) x *= 2.0;
    expect_blocks(C, a.off, P, false, "mulmmo");
  }
  // A + 2 B^T over the union, and A^T copied into a new layout.
  SparseBlockMatrix* S = mi_addmma(A->table, B->table, A->col_list, B->col_list, A->row_start, 1.0, 2.0, -1.0,
                                   B->row_start, o, o, domain.data(), owner.data(), n, nd, 1, -1, 1, 0);
  dvec E(static_cast<size_t>(N) * N), T(E.size());
  for (int p = 0; p < N; ++p)
    for (int q = 0; q < N; ++q) {
      E[p * N + q] = DA[p * N + q] + 2.0 * DB[q * N + p];
      T[p * N + q] = DA[q * N + p];
    }
  expect_blocks(S, a.off, E, false, "addmma");
  // The word 1 asks for a general target and -1 reads the source transposed, so G is A^T. Its
  // entries are counted from A's domain pairs with row and column exchanged.
  SparseBlockMatrix* G = mi_movmma(A->table, A->col_list, A->row_start, o, o, domain.data(), owner.data(), n, nd, 1, -1);
  expect_blocks(G, a.off, T, false, "movmma");
  std::set<std::pair<int, int>> dt;
  for (const Entry& e : a.entries) dt.insert({domain[e.k], domain[e.i]});
  int expect = 0;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) expect += dt.count({domain[i], domain[k]}) ? 1 : 0;
  EXPECT_EQ(entries_everywhere(G, n), expect);
  arena_free(A);
}

TEST_F(QmSparseMpi, PairFormCopiesAndSums) {
  // A general matrix in pair form: each unordered atom pair once, the entry
  // (i, k), k <= i, holding blocks (i, k) and (k, i).
  const int n = 10, nd = 4;
  std::vector<int32_t> domain(n), owner(nd);
  for (int a = 0; a < n; ++a) domain[a] = (a * 3) % nd;
  for (int d = 0; d < nd; ++d) owner[d] = std::min(d % (Nproc + 1), Nproc - 1);
  const BlockSet s = test::random_set(331, n, 0.4, true);
  const int N = s.N();
  const int32_t* o = s.off.data();
  // V is not made symmetric: the two blocks of a pair entry then carry different numbers, and a
  // copy that mixed them up or transposed one of them would be seen.
  const dvec V = test::random_values(337, N);
  // V on the pairs of the pattern, both orientations.
  dvec D(V.size(), 0.0);
  for (const Entry& e : s.entries)
    for (int p = o[e.i]; p < o[e.i + 1]; ++p)
      for (int q = o[e.k]; q < o[e.k + 1]; ++q) {
        D[p * N + q] = V[p * N + q];
        D[q * N + p] = V[q * N + p];
      }
  SparseBlockMatrix* P = test::lay_out(
      s, [&](const Entry& e) { return (domain[e.i] + domain[e.k]) % Nproc == Iproc; }, o, 1);
  for (int i = 0; i < n; ++i)
    for (int j = P->row_start[i]; j < P->row_start[i + 1]; ++j) {
      const int k = P->col_list[j], R = o[i + 1] - o[i], C = o[k + 1] - o[k];
      for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
          P->table[j][r * C + c] = V[(o[i] + r) * N + o[k] + c];
          if (k != i) P->table[j][R * C + c * R + r] = V[(o[k] + c) * N + o[i] + r];
        }
    }
  std::set<std::pair<int, int>> du;
  for (const Entry& e : s.entries) {
    du.insert({domain[e.i], domain[e.k]});
    du.insert({domain[e.k], domain[e.i]});
  }
  // Within one domain the flag leaves only pairs with k <= i, while pairs between different
  // domains are counted in both orders. For the 3 atoms of domain 0 paired with themselves that
  // makes 6 entries instead of 9.
  auto count_in = [&](bool lower_within_domain) {
    int c = 0;
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k)
        if (du.count({domain[i], domain[k]}) && (!lower_within_domain || domain[i] != domain[k] || k <= i)) ++c;
    return c;
  };
  // To a general layout: whole rows of the owned domains.
  SparseBlockMatrix* G = mi_movmma(P->table, P->col_list, P->row_start, o, o, domain.data(), owner.data(), n, nd, 1, 8);
  expect_blocks(G, s.off, D, false, "to general");
  for (int i = 0; i < n; ++i)
    if (G->row_start[i + 1] > G->row_start[i]) {
      EXPECT_EQ(owner[domain[i]], Iproc);
    }
  EXPECT_EQ(entries_everywhere(G, n), count_in(false));
  // Back to the pair form: both blocks of every entry.
  SparseBlockMatrix* Q = mi_movmma(G->table, G->col_list, G->row_start, o, o, domain.data(), owner.data(), n, nd, 8, 1);
  expect_blocks(Q, s.off, D, true, "to pair form");
  EXPECT_EQ(entries_everywhere(Q, n), count_in(true));
  // Sums: P (pair form) + 3 G into a general result, then P once more.
  SparseBlockMatrix* S = mi_addmma(P->table, G->table, P->col_list, G->col_list, P->row_start, 1.0, 3.0, -1.0,
                                   G->row_start, o, o, domain.data(), owner.data(), n, nd, 8, 1, 1, 0);
  mi_addmmo(S->table, P->table, S->col_list, P->col_list, S->row_start, P->row_start, -2.0, o, o, domain.data(),
            owner.data(), n, nd, 1, 8);
  dvec E = D;
  for (double& x : E) x *= 2.0;
  expect_blocks(S, s.off, E, false, "sums");
  arena_free(P);
}

}  // namespace
}  // namespace qv::sparse_mpi_test

namespace qv::sparse_mpi_test {
namespace {

// A gather repeated over new blocks with its exchange kept (no requests, no
// counts) fetches the new blocks: checked against the dense matrices.
TEST_F(QmSparseMpi, AKeptExchangeFetchesTheNewBlocks) {
  const BlockSet s = test::random_set(139, 10, 0.45, true);
  const int N = s.N(), n = s.n();
  const int32_t* o = s.off.data();
  SparseBlockMatrix* S = test::lay_out(s, mine, o, 0);
  const BlockSet w = asked_of(s, 310 + Iproc, 0.5);
  SparseBlockMatrix* T = test::lay_out(
      w, [](const Entry&) { return true; }, o, 0);
  const std::vector<int32_t> owner = owners_of(w);
  // The description holds pointers to the tables, patterns and owners and no values. It can be
  // used again after S is refilled, as long as the matrices stay where they are and keep their
  // patterns.
  const BlockMove move{T->table, S->table, o, o, T->col_list, S->col_list, owner.data(), T->row_start, S->row_start, 0};
  MoveExchange x;
  for (unsigned seed : {149u, 151u, 157u}) {
    const dvec V = test::random_values(seed, N);
    test::fill(S, s, V);
    // Resetting T before each round keeps the blocks of the round before from passing as newly
    // fetched ones; -3 marks whatever the exchange does not write.
    std::fill_n(T->table[0], T->count, -3.0);
    mi_movmmk(&move, 1, n, &x);
    // The flag is in the caller's hands: it is expected unset after the first call and set after
    // the later two, and the line below raises it. Only the first round then has to work out the
    // exchange, and the others reuse what x holds.
    EXPECT_EQ(x.kept, seed != 149u);
    x.kept = true;
    EXPECT_EQ(wrong_gathered(T, w, s, V, owner), 0) << seed;
  }
  arena_free(S);
}

// The five products of a model operator (Q = P Y; H += A1 Q^T, Q A1, A2 Y,
// Y A2: symmetric P, Y, A1, A2 and H stored by half, Q general) with their
// operands kept on domain blocks give, to the bit, the numbers of the same
// products by mi_mulmmo one after the other (the reference route).
TEST_F(QmSparseMpi, KeptDomainProductsEqualProductByProduct) {
  const int n = 11, nd = 4;
  std::vector<int32_t> domain(n);
  for (int a = 0; a < n; ++a) domain[a] = (a * 3 + a / 4) % nd;
  const BlockSet d = test::random_set(401, n, 0.45, true);
  BlockSet ddl = test::random_set(409, n, 0.6, true), ddf = test::random_set(419, n, 0.55, false);
  ddl.off = ddf.off = d.off;
  const int N = d.N();
  const int32_t* o = d.off.data();
  auto by_domain_pair = [&](const Entry& e) { return (domain[e.i] + domain[e.k]) % Nproc == Iproc; };
  // The same seed gives the same numbers, so Q and Qk, and likewise H and Hk, start out identical.
  // The first of each goes through the reference route and the second through the kept one.
  auto matrix = [&](const BlockSet& s, unsigned seed) {
    SparseBlockMatrix* M = test::lay_out(s, by_domain_pair, o, 0);
    test::fill(M, s, test::random_values(seed, N));
    return M;
  };
  SparseBlockMatrix *Y = matrix(d, 421), *P = matrix(d, 431), *A1 = matrix(d, 433), *A2 = matrix(ddl, 439);
  SparseBlockMatrix *Q = matrix(ddf, 443), *H = matrix(d, 449), *Qk = matrix(ddf, 443), *Hk = matrix(d, 449);
  const double alpha[5] = {1.0, 0.5, -1.5, 2.0, 0.25};
  // The reference: one mi_mulmmo per product.
  auto mul = [&](SparseBlockMatrix* A, SparseBlockMatrix* B, SparseBlockMatrix* C, double x, int wa, int wb, int wc) {
    mi_mulmmo(A->table, B->table, C->table, A->col_list, B->col_list, C->col_list, x, 0.0, A->row_start,
              B->row_start, C->row_start, o, o, o, domain.data(), nullptr, n, nd, wa, wb, wc);
  };
  // The second matrix passed is the left factor, so this is Q += P Y. It has to come first: the
  // two products after it read the finished Q, once transposed and once as it is.
  mul(Y, P, Q, alpha[0], 0, 0, 1);
  mul(Q, A1, H, alpha[1], -1, 0, 0);
  mul(A1, Q, H, alpha[2], 0, 1, 0);
  mul(Y, A2, H, alpha[3], 0, 0, 0);
  mul(A2, Y, H, alpha[4], 0, 0, 0);
  // Prepared once, operands moved once, the results accumulated on domain
  // blocks (Q and H start from their values, not from zero).
  DomainFrame f;
  mi_kdomain(&f, o, o, o, domain.data(), n, nd);
  DomainProduct p[5];
  // Each row lists the two operands and the result of one product, in the order of the reference
  // calls, and words gives the form of each in the same order: 0 for a store by half, 1 for a
  // general matrix and -1 for a transposed one.
  const SparseBlockMatrix* ops[5][3] = {{Y, P, Q}, {Q, A1, H}, {A1, Q, H}, {Y, A2, H}, {A2, Y, H}};
  const int words[5][3] = {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}};
  for (int k = 0; k < 5; ++k)
    mi_kmulmmd(&p[k], f, ops[k][0]->col_list, ops[k][0]->row_start, ops[k][1]->col_list, ops[k][1]->row_start,
               ops[k][2]->col_list, ops[k][2]->row_start, words[k][0], words[k][1], words[k][2]);
  auto put = [&](int k, SparseBlockMatrix* M, int role) {
    return mi_movmmd(p[k], f, M->table, M->col_list, M->row_start, role);
  };
  // The last argument is the role in the product, 0 and 1 for the operands and 2 for the result.
  // Y, P, A1 and A2 are moved to domain blocks once each, although A1 and A2 serve two products
  // and Y three.
  SparseBlockMatrix *tp = put(0, P, 1), *ta1 = put(1, A1, 1), *ta2 = put(3, A2, 1), *ty = put(0, Y, 0);
  SparseBlockMatrix* g[8];
  // The moved operands are handed out to the products that use them: A1 as operand 1 of the second
  // product and operand 0 of the third, Y to the first, fourth and fifth. The position in this
  // list is the index in g by which the multiplications below pick them up.
  const DomainGather first[8] = {{&p[0], 1, tp}, {&p[1], 1, ta1}, {&p[2], 0, ta1}, {&p[3], 1, ta2},
                                 {&p[4], 0, ta2}, {&p[0], 0, ty}, {&p[3], 0, ty}, {&p[4], 1, ty}};
  mi_movmmdk(g, first, 8, f);
  SparseBlockMatrix* tq = put(0, Qk, 2);
  mi_mulmmd(p[0], f, g[5], g[0], tq, alpha[0]);
  // The result goes back to the atom blocks of Qk before Qk is moved again as an operand. In the
  // other order the products for H would work with the Q from before the first product.
  mi_movdmm(p[0], f, tq, Qk->table, Qk->col_list, Qk->row_start);
  SparseBlockMatrix* tqa = put(1, Qk, 0);
  SparseBlockMatrix* x[2];
  const DomainGather second[2] = {{&p[1], 0, tqa}, {&p[2], 1, tqa}};
  mi_movmmdk(x, second, 2, f);
  // H is moved once with its start values and collects four products on the domain blocks. They
  // are added in the order of the reference, because sums of doubles depend on their order and the
  // results have to agree in all bits.
  SparseBlockMatrix* th = put(1, Hk, 2);
  mi_mulmmd(p[1], f, x[0], g[1], th, alpha[1]);
  mi_mulmmd(p[2], f, g[2], x[1], th, alpha[2]);
  mi_mulmmd(p[3], f, g[6], g[3], th, alpha[3]);
  mi_mulmmd(p[4], f, g[4], g[7], th, alpha[4]);
  mi_movdmm(p[1], f, th, Hk->table, Hk->col_list, Hk->row_start);
  // Differences are counted with an exact comparison over all local doubles, not against a
  // tolerance. Since Q and Qk have the same pattern and layout, position q means the same element
  // in both.
  int64_t differ = 0;
  for (int q = 0; q < Q->count; ++q) differ += Q->table[0][q] != Qk->table[0][q];
  for (int q = 0; q < H->count; ++q) differ += H->table[0][q] != Hk->table[0][q];
  EXPECT_EQ(differ, 0);
  // The products reached every process's blocks: H and Q moved.
  double moved = 0.0;
  const dvec H0 = test::random_values(449, N);
  for (int i = 0; i < n; ++i)
    for (int j = H->row_start[i]; j < H->row_start[i + 1]; ++j) {
      const int k = H->col_list[j], C = o[k + 1] - o[k];
      for (int r = 0; r < o[i + 1] - o[i]; ++r)
        for (int c = 0; c < C; ++c) moved += std::fabs(H->table[j][r * C + c] - H0[(o[i] + r) * N + o[k] + c]);
    }
  sum_out_for_test(&moved);
  EXPECT_GT(moved, 1.0);
  arena_free(Y);
}

}  // namespace
}  // namespace qv::sparse_mpi_test
