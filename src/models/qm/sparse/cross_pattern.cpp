// Sums and traces across patterns and processes. Two schemes: with B's
// global pattern and owners known, every process requests exactly the
// blocks its A needs from their owners (mi_addmmj, mi_trmmj); otherwise
// each process first matches what it holds, and only if some process has
// entries left does the holder search of the exchange schedule run and
// the remaining blocks travel (mi_addmms, mi_trmms). Mirror lookups use one
// forward-only cursor per row of the other pattern.
// Tests: tests/models/qm/sparse/redistribution_test.cpp (local) and
// tests/models/qm/sparse/sparse_mpi_test.cpp (1, 2 and 3 processes).
#include "models/qm/sparse/cross_pattern.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/qm/sparse/exchange_schedule.hpp"
#include "models/qm/sparse/pattern_ownership.hpp"
#include "models/qm/sparse/pattern_sets.hpp"
#include "models/qm/sparse/redistribution.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// A null offsets array means one row per block. cols has no such fallback, so the column offsets
// must be given.
int rows(const int32_t* o, int b) { return o ? o[b + 1] - o[b] : 1; }
int cols(const int32_t* o, int b) { return o[b + 1] - o[b]; }

// fn(entry of A, entry of B, R, C) over the common entries.
template <class Fn>
void common(const int32_t* clA, const int32_t* clB, const int32_t* rsA, const int32_t* rsB, const int32_t* co,
            const int32_t* ro, int n, Fn fn) {
  // One forward cursor reads B's row, so columns must ascend within a row of either pattern. With
  // A's row {1, 4} and B's {0, 4}, the cursor stops at 4 while A is at 1, finds no match there,
  // and then serves A's 4.
  for (int i = 0; i < n; ++i) {
    int b = rsB[i];
    for (int a = rsA[i]; a < rsA[i + 1]; ++a) {
      while (b < rsB[i + 1] && clB[b] < clA[a]) ++b;
      if (b < rsB[i + 1] && clB[b] == clA[a]) fn(a, b, rows(ro, i), cols(co, clA[a]), i, clA[a]);
    }
  }
}

// The pattern is copied into the matrix, so callers can reuse their index buffers for the next
// partner. Block values are the caller's job: received, copied in, or zeroed and accumulated.
SparseBlockMatrix* matrix_over(const int32_t* co, const int32_t* ro, const int32_t* c, const int32_t* rs, int n) {
  SparseBlockMatrix* M = mi_ma0(n);
  std::memcpy(M->row_start, rs, sizeof(int32_t) * static_cast<size_t>(n + 1));
  M = mi_ma1(M, n);
  std::memcpy(M->col_list, c, sizeof(int32_t) * static_cast<size_t>(rs[n]));
  return mi_ma(M, co, ro, n, 0);
}

// Collective. Each process has filled its own row and left the others zero, so the sum on the
// master is the whole table. The master alone orders the pairs, and the broadcast gives all
// processes the same order, which the walk needs to avoid deadlock.
std::vector<int32_t> schedule_of(std::vector<int32_t>& traffic) {
  const int N = Nproc;
  mpi_message(traffic.data(), int64_t{N} * N, kMsgInt32, 0, '+');
  std::vector<int32_t> schedule(static_cast<size_t>(N) * N, -1);
  if (master) mi_ppord(schedule.data(), traffic.data(), N);
  mpi_message(schedule.data(), int64_t{N} * N, kMsgInt32, 0, 'b');
  return schedule;
}

// Calls fn twice per partner with the roles swapped, true meaning that this process opens the
// exchange. For processes 0 and 2, process 2 opens first while 0 responds, then 0 opens. A pair
// stays scheduled if just one direction has traffic, so fn must cope with an empty half.
template <class Fn>
void walk(const std::vector<int32_t>& schedule, Fn fn) {
  const int N = Nproc;
  for (int t = 0; t < N && schedule[Iproc * N + t] >= 0; ++t) {
    const int q = schedule[Iproc * N + t];
    fn(q, Iproc > q);
    fn(q, Iproc < q);
  }
}

// Collective: the total is formed on process 0 and sent back, so every process ends with the same
// value.
void sum_out(double* out) {
  mpi_message(out, 1, kMsgDouble, 0, '+');
  mpi_message(out, 1, kMsgDouble, 0, 'b');
}

int sum_count(int count) {
  int32_t c = count;
  mpi_message(&c, 1, kMsgInt32, 0, '+');
  mpi_message(&c, 1, kMsgInt32, 0, 'b');
  return c;
}

[[noreturn]] void unmatched(int entries, int left) { stopf("mm2s!\n l = %8d\n l = %8d\n", entries, left); }

}  // namespace

// A's pattern never grows here: entries of B outside it are dropped, and entries of A without a
// partner stay as they are.
void mi_addmm2(double** tA, double** tB, const int32_t* co, const int32_t* ro, const int32_t* clA, const int32_t* clB,
               double x, const int32_t* rsA, const int32_t* rsB, int n) {
  common(clA, clB, rsA, rsB, co, ro, n, [&](int a, int b, int R, int C, int, int) {
    for (int64_t p = 0; p < int64_t{R} * C; ++p) tA[a][p] += x * tB[b][p];
  });
}

void mi_trmm2(double* out, double** tA, double** tB, const int32_t* co, const int32_t* ro, const int32_t* clA,
              const int32_t* clB, const int32_t* rsA, const int32_t* rsB, int n, int all_once) {
  // The result is added to out, not stored, so callers zero it once and can then add one fetched
  // part after another. A diagonal dot of 3 and an off-diagonal dot of 5 give 3 + 2 * 5 = 13.
  double s = 0.0;
  common(clA, clB, rsA, rsB, co, ro, n, [&](int a, int b, int R, int C, int i, int k) {
    s += (all_once || k == i ? 1.0 : 2.0) * dotseq(tA[a], tB[b], int64_t{R} * C);
  });
  *out += s;
}

int mi_addmm2sd(double** tA, double** tB, const int32_t* o, const int32_t* clA, const int32_t* clB, const int32_t* rsA,
                double x, const int32_t* rsB, int anti, int n, int reverse) {
  // cursor[c] remembers how far row c of B has been searched for mirrors. Rows j are visited in
  // ascending order, so the column wanted in row c only rises and the cursor need not go back.
  std::vector<int32_t> cursor(rsB, rsB + n);
  int left = 0;
  for (int j = 0; j < n; ++j) {
    int b = rsB[j];
    for (int a = rsA[j]; a < rsA[j + 1]; ++a) {
      const int c = clA[a], R = rows(o, j), C = cols(o, c);
      while (b < rsB[j + 1] && clB[b] < c) ++b;
      // A direct match wins and ends the search, so an entry stored both ways in B is not counted
      // twice.
      if (b < rsB[j + 1] && clB[b] == c) {
        double* to = reverse ? tB[b] : tA[a];
        const double* from = reverse ? tA[a] : tB[b];
        for (int64_t p = 0; p < int64_t{R} * C; ++p) to[p] += x * from[p];
        continue;
      }
      int& m = cursor[c];
      while (m < rsB[c + 1] && clB[m] < j) ++m;
      if (m < rsB[c + 1] && clB[m] == j) {
        // Only the mirror changes sign; a direct match above uses x unchanged.
        const double f = anti ? -x : x;
        if (reverse) {  // B_cj (C x R) += f A_jc^T
          for (int r = 0; r < R; ++r)
            for (int q = 0; q < C; ++q) tB[m][q * R + r] += f * tA[a][r * C + q];
        } else {  // A_jc (R x C) += f B_cj^T
          // The two blocks have swapped shapes. With R = 2 and C = 3, element (0, 2) of A_jc is at
          // index 2 and its partner (2, 0) of B_cj at 2 * 2 + 0 = 4.
          for (int r = 0; r < R; ++r)
            for (int q = 0; q < C; ++q) tA[a][r * C + q] += f * tB[m][q * R + r];
        }
        ++m;
        continue;
      }
      ++left;
    }
  }
  return left;
}

int mi_addmm2s(double** tA, double** tB, const int32_t* o, const int32_t* clA, const int32_t* clB, const int32_t* rsA,
               double x, const int32_t* rsB, int anti, int n, int direction) {
  if (direction == 0) return mi_addmm2sd(tA, tB, o, clA, clB, rsA, x, rsB, anti, n, 0);
  // Swapping the arguments makes B the walked matrix, and reverse 1 keeps A as the one written.
  // The count returned is then of B's entries that have no place in A.
  return mi_addmm2sd(tB, tA, o, clB, clA, rsB, x, rsA, anti, n, 1);
}

int mi_trmm2s(double* out, double** tA, double** tB, const int32_t* o, const int32_t* clA, const int32_t* clB,
              const int32_t* rsA, const int32_t* rsB, int n) {
  std::vector<int32_t> cursor(rsB, rsB + n);
  int left = 0;
  double s = 0.0;
  for (int j = 0; j < n; ++j) {
    int b = rsB[j];
    for (int a = rsA[j]; a < rsA[j + 1]; ++a) {
      const int c = clA[a], R = rows(o, j), C = cols(o, c);
      while (b < rsB[j + 1] && clB[b] < c) ++b;
      if (b < rsB[j + 1] && clB[b] == c) {
        s += (c == j ? 1.0 : 2.0) * dotseq(tA[a], tB[b], int64_t{R} * C);
        continue;
      }
      int& m = cursor[c];
      while (m < rsB[c + 1] && clB[m] < j) ++m;
      // A mirror found here is off the diagonal, since a diagonal entry would already have matched
      // directly. The weight is therefore 2 without a test.
      if (m < rsB[c + 1] && clB[m] == j) {
        double t = 0.0;
        for (int r = 0; r < R; ++r)
          for (int q = 0; q < C; ++q) t += tA[a][r * C + q] * tB[m][q * R + r];
        s += 2.0 * t;
        ++m;
        continue;
      }
      ++left;
    }
  }
  *out += s;
  return left;
}

void mi_trmm1(double* out, double** tA, double** tB, const int32_t* co, const int32_t* ro, const int32_t* cl,
              const int32_t* rs, int n) {
  *out = 0.0;
  mi_trmm2(out, tA, tB, co, ro, cl, cl, rs, rs, n, 0);
  sum_out(out);
}

namespace {

// The owner-map scheme; add(temporary) combines the fetched blocks into A.
template <class Add>
void by_owner(double** tB, const int32_t* co, const int32_t* ro, const int32_t* clA, const int32_t* clB,
              const int32_t* rsA, const int32_t* rsB, const int32_t* gcl, const int32_t* gowner, const int32_t* grs,
              int n, int mode, Add add) {
  const int N = Nproc;
  std::vector<int32_t> tag(rsA[n] > 0 ? rsA[n] : 1), split(rsA[n] > 0 ? rsA[n] : 1),
      per(static_cast<size_t>(N) * (n + 1)), ls(N);
  // Each entry of A is tagged with its owner in B's global pattern, then A's pattern is split by
  // tag into one request pattern per process: row starts in per, columns in split from ls[q].
  mi_pkm2(tag.data(), clA, rsA, gowner, gcl, grs, n);
  mi_ipmm(split.data(), per.data(), ls.data(), clA, tag.data(), rsA, n, N);
  auto req_rs = [&](int q) { return per.data() + static_cast<int64_t>(q) * (n + 1); };
  auto req_cols = [&](int q) { return split.data() + ls[q]; };
  std::vector<int32_t> traffic(static_cast<size_t>(N) * N, 0);
  // Traffic is weighed in matrix elements, not entries. This process's own share is left out
  // because it needs no message.
  for (int q = 0; q < N; ++q)
    if (q != Iproc) traffic[Iproc * N + q] = mi_ann(nullptr, co, ro, req_cols(q), req_rs(q), n, 0);
  const std::vector<int32_t> schedule = schedule_of(traffic);
  std::vector<int32_t> prs(n + 1), pc;
  walk(schedule, [&](int q, bool asking) {
    if (asking) {
      mpi_message(req_rs(q), n + 1, kMsgInt32, q, 's');
      mpi_message(req_cols(q), req_rs(q)[n], kMsgInt32, q, 's');
      SparseBlockMatrix* T = matrix_over(co, ro, req_cols(q), req_rs(q), n);
      // Both sides build T from the same pattern and so agree on count; an empty request skips the
      // block message on both. Otherwise one message starting at table[0] carries all blocks.
      if (T->count > 0) {
        mpi_message(T->table[0], T->count, kMsgDouble, q, 'r');
        add(T);
      }
      arena_free(T);
    } else {
      // The row starts must come first, because prs[n] gives the length of the column message.
      mpi_message(prs.data(), n + 1, kMsgInt32, q, 'r');
      pc.resize(prs[n] > 0 ? prs[n] : 1);
      mpi_message(pc.data(), prs[n], kMsgInt32, q, 'r');
      SparseBlockMatrix* T = matrix_over(co, ro, pc.data(), prs.data(), n);
      if (T->count > 0) {
        // The copy mode is applied here by the owner, so the asker receives op(B) and combines it
        // directly.
        mi_movmm2(tB, T->table, co, ro, clB, T->col_list, rsB, T->row_start, n, mode, 1);
        mpi_message(T->table[0], T->count, kMsgDouble, q, 's');
      }
      arena_free(T);
    }
  });
  // The share this process owns itself is served from tB without messages. With one process the
  // walk is empty and this is the whole job.
  SparseBlockMatrix* T = matrix_over(co, ro, req_cols(Iproc), req_rs(Iproc), n);
  mi_movmm2(tB, T->table, co, ro, clB, T->col_list, rsB, T->row_start, n, mode, 1);
  add(T);
  arena_free(T);
}

// The discovery scheme after the local step: pull (D = 0, answers over A's
// entries) or push (D = 1, over B's); fetched(T) and serve(T) combine.
template <class Fetched, class Serve>
void by_discovery(const int32_t* o, const int32_t* wanted_cols, const int32_t* held_cols, const int32_t* wanted_rs,
                  const int32_t* held_rs, int n, bool push, Fetched fetched, Serve serve) {
  const int N = Nproc;
  std::vector<int32_t*> answers(N);
  // answers[q] lists the wanted entries missing here that q holds directly or as mirrors. An entry
  // that no process holds appears in no list and contributes nothing.
  mi_ippmms(answers.data(), wanted_cols, held_cols, wanted_rs, held_rs, n);
  std::vector<int32_t> traffic(static_cast<size_t>(N) * N, 0), rs(n + 1);
  for (int q = 0; q < N; ++q) {
    // The list {2, 0, 0, 1, 3, 4, ...} has two nonempty rows, row 0 ending at 1 and row 3 at 4.
    // For n = 5 the starts become 0, 1, 1, 1, 4, 4, and the columns begin at index 2 + 2 * 2 = 6.
    mi_run_starts(rs.data(), answers[q], n);
    traffic[Iproc * N + q] = mi_ann(nullptr, o, o, answers[q] + 2 + 2 * answers[q][0], rs.data(), n, 0);
  }
  const std::vector<int32_t> schedule = schedule_of(traffic);
  std::vector<int32_t> msg;
  walk(schedule, [&](int q, bool sending) {
    if (sending) {
      int32_t* list = answers[q];
      // The second number of the last pair is the total of columns. In the example above it is 4,
      // so the length is 2 + 4 + 4 = 10.
      const int32_t len = 2 + 2 * list[0] + (list[0] > 0 ? list[1 + 2 * list[0]] : 0);
      int32_t l = len;
      mpi_message(&l, 1, kMsgInt32, q, 's');
      // Length 2 is the empty list. The partner returns on the same test, so no further message is
      // pending in this half.
      if (len == 2) return;
      mpi_message(list, len, kMsgInt32, q, 's');
      mi_run_starts(rs.data(), list, n);
      SparseBlockMatrix* T = matrix_over(o, o, list + 2 + 2 * list[0], rs.data(), n);
      if (push) {
        // serve adds into T, so its blocks must start at zero.
        std::memset(T->table[0], 0, sizeof(double) * static_cast<size_t>(T->count));
        serve(T);
        if (T->count > 0) mpi_message(T->table[0], T->count, kMsgDouble, q, 's');
      } else {
        // When pulling, the process that sent the list waits here for the blocks; when pushing,
        // the blocks follow the list in the same direction.
        if (T->count > 0) mpi_message(T->table[0], T->count, kMsgDouble, q, 'r');
        fetched(T);
      }
      arena_free(T);
    } else {
      int32_t len = 0;
      mpi_message(&len, 1, kMsgInt32, q, 'r');
      if (len == 2) return;
      msg.resize(len);
      mpi_message(msg.data(), len, kMsgInt32, q, 'r');
      mi_run_starts(rs.data(), msg.data(), n);
      SparseBlockMatrix* T = matrix_over(o, o, msg.data() + 2 + 2 * msg[0], rs.data(), n);
      if (push) {
        if (T->count > 0) mpi_message(T->table[0], T->count, kMsgDouble, q, 'r');
        fetched(T);
      } else {
        std::memset(T->table[0], 0, sizeof(double) * static_cast<size_t>(T->count));
        serve(T);
        if (T->count > 0) mpi_message(T->table[0], T->count, kMsgDouble, q, 's');
      }
      arena_free(T);
    }
  });
  // All answer lists share the block that starts at answers[0], so one free releases them, after
  // the walk has finished reading them.
  arena_free(answers[0]);
}

}  // namespace

void mi_addmmj(double** tA, double** tB, const int32_t* co, const int32_t* ro, const int32_t* clA, const int32_t* clB,
               double x, const int32_t* rsA, const int32_t* rsB, const int32_t* gcl, const int32_t* gowner,
               const int32_t* grs, int n, int mode) {
  by_owner(tB, co, ro, clA, clB, rsA, rsB, gcl, gowner, grs, n, mode,
           [&](SparseBlockMatrix* T) { mi_addmm2(tA, T->table, co, ro, clA, T->col_list, x, rsA, T->row_start, n); });
}

void mi_trmmj(double* out, double** tA, double** tB, const int32_t* co, const int32_t* ro, const int32_t* clA,
              const int32_t* clB, const int32_t* rsA, const int32_t* rsB, const int32_t* gcl, const int32_t* gowner,
              const int32_t* grs, int n, int mode) {
  *out = 0.0;
  by_owner(tB, co, ro, clA, clB, rsA, rsB, gcl, gowner, grs, n, mode, [&](SparseBlockMatrix* T) {
    // Called once per partner and once for the local share, so out gathers this process's part
    // before the sum over processes.
    mi_trmm2(out, tA, T->table, co, ro, clA, T->col_list, rsA, T->row_start, n, 0);
  });
  sum_out(out);
}

int mi_addmms(double** tA, double** tB, const int32_t* o, const int32_t* clA, const int32_t* clB, const int32_t* rsA,
              double x, const int32_t* rsB, int anti, int n, int direction) {
  const int left = mi_addmm2s(tA, tB, o, clA, clB, rsA, x, rsB, anti, n, direction);
  // The decision must be common to all: a process with nothing left still has to join the exchange
  // to answer others. Entries matched locally are not requested again, since the holder search
  // uses the same direct or mirror test.
  if (sum_count(left) == 0) return 0;
  const bool push = direction == 1;
  // The lists name only entries the serving or receiving side reported as held, so a leftover
  // means the patterns disagree and the run stops.
  auto check = [](SparseBlockMatrix* T, int l, int n_rows) {
    if (l != 0) unmatched(T->row_start[n_rows], l);
  };
  if (!push) {
    by_discovery(
        o, clA, clB, rsA, rsB, n, false,
        [&](SparseBlockMatrix* T) { mi_addmm2(tA, T->table, o, o, clA, T->col_list, 1.0, rsA, T->row_start, n); },
        [&](SparseBlockMatrix* T) {
          // The holder applies x, the transpose and the sign while filling T in A's orientation;
          // the asker therefore adds with factor 1.0, and x enters once.
          check(T, mi_addmm2s(T->table, tB, o, T->col_list, clB, T->row_start, x, rsB, anti, n, 0), n);
        });
  } else {
    by_discovery(
        o, clB, clA, rsB, rsA, n, true,
        [&](SparseBlockMatrix* T) {
          // In the push case B's blocks travel as stored, and the receiver applies x and the
          // mirror rule while writing into its own A.
          check(T, mi_addmm2s(tA, T->table, o, clA, T->col_list, rsA, x, T->row_start, anti, n, 1), n);
        },
        [&](SparseBlockMatrix* T) { mi_addmm2(T->table, tB, o, o, T->col_list, clB, 1.0, T->row_start, rsB, n); });
  }
  return 0;
}

int mi_trmms(double* out, double** tA, double** tB, const int32_t* o, const int32_t* clA, const int32_t* clB,
             const int32_t* rsA, const int32_t* rsB, int n) {
  *out = 0.0;
  const int left = mi_trmm2s(out, tA, tB, o, clA, clB, rsA, rsB, n);
  if (sum_count(left) > 0)
    by_discovery(
        o, clA, clB, rsA, rsB, n, false,
        [&](SparseBlockMatrix* T) { mi_trmm2(out, tA, T->table, o, o, clA, T->col_list, rsA, T->row_start, n, 0); },
        [&](SparseBlockMatrix* T) {
          // T receives B in the orientation of A's entries, mirrors already transposed, so the
          // asker can use the plain trace with its weights 1 and 2.
          const int l = mi_addmm2s(T->table, tB, o, T->col_list, clB, T->row_start, 1.0, rsB, 0, n, 0);
          if (l != 0) unmatched(T->row_start[n], l);
        });
  // Outside the condition, because the local parts must be summed even when no exchange was
  // needed.
  sum_out(out);
  return 0;
}

}  // namespace qv
