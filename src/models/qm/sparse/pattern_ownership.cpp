// Ownership of pattern entries and the collective pattern builders. A pair
// shared by two processes goes alternately to the higher- and the
// lower-numbered one (a counter per process pair), so shared work splits
// evenly and each pair has exactly one owner. The symbolic product builds
// each row on its owner and shares the rows by a sum (every row is non-zero
// on one process only).
// Tests: tests/models/qm/sparse/patterns_test.cpp (local rules over every
// process) and tests/models/qm/sparse/sparse_mpi_test.cpp (collectives).
#include "models/qm/sparse/pattern_ownership.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Combines the values at process 0 and then broadcasts them, so every process has to make this
// call in the same order and with the same count.
void share(int32_t* v, int64_t count, int op) {
  mpi_message(v, count, kMsgInt32, 0, op);
  mpi_message(v, count, kMsgInt32, 0, 'b');
}

}  // namespace

// Needs no messages: processes that pass the same pattern and owners walk the lower triangle in
// the same order and reach the same counters. The first pair shared by processes 1 and 2 uses
// counter 2 * 3 / 2 + 1 = 4 and goes to 2, the next one to 1. Diagonal entries have hi equal to
// lo, so the parity does not matter there.
void mi_p2m(int32_t* owner_out, const int32_t* cols, const int32_t* rs, const int32_t* owner, int nproc, int n) {
  std::vector<int32_t> counter(static_cast<size_t>(nproc) * (nproc + 1) / 2, 0);
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      if (cols[j] > i) continue;
      const int P = owner[i], Q = owner[cols[j]], hi = std::max(P, Q), lo = std::min(P, Q);
      int32_t& c = counter[static_cast<size_t>(hi) * (hi + 1) / 2 + lo];
      owner_out[j] = c % 2 == 0 ? hi : lo;
      ++c;
    }
  // Upper entries copy the owner of their mirror image. As j ascends, the cursor of row c steps
  // through its lower entries, which works only for a symmetric pattern with ascending columns; a
  // mismatch ends in stopf.
  std::vector<int32_t> cursor(rs, rs + n);
  for (int j = 0; j < n; ++j)
    for (int e = rs[j]; e < rs[j + 1]; ++e) {
      const int c = cols[e];
      if (c <= j) continue;
      const int at = cursor[c];
      if (at >= rs[c + 1] || cols[at] != j) stopf("i,j=%d,%d\n", c, j);
      owner_out[e] = owner_out[at];
      ++cursor[c];
    }
}

// Selects entries by an owner per entry, such as mi_p2m writes. Column order is kept, and the
// offsets are complete even when a null out asks only for the count.
int mi_km1p(int32_t* out, int32_t* out_start, const int32_t* cols, const int32_t* owner, const int32_t* rs, int n,
            int process, int full) {
  int total = 0;
  out_start[0] = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = rs[i]; j < rs[i + 1]; ++j)
      if (owner[j] == process && (full || cols[j] <= i)) {
        if (out) out[total] = cols[j];
        ++total;
      }
    out_start[i + 1] = total;
  }
  return total;
}

// Here owner is per row, so a row is taken whole or left empty, with no triangle cut.
int mi_km1np(int32_t* out, int32_t* out_start, const int32_t* cols, const int32_t* rs, const int32_t* owner, int n,
             int process) {
  int total = 0;
  out_start[0] = 0;
  for (int i = 0; i < n; ++i) {
    if (owner[i] == process)
      for (int j = rs[i]; j < rs[i + 1]; ++j) {
        if (out) out[total] = cols[j];
        ++total;
      }
    out_start[i + 1] = total;
  }
  return total;
}

// Reaches the split of mi_p2m from one process's view, keeping one counter per partner instead of
// a full owner table.
int mi_krrp(int32_t* out, int32_t* out_start, const int32_t* cols, const int32_t* rs, const int32_t* owner, int n,
            int nproc, int process, int whole_rows) {
  if (whole_rows) return mi_km1np(out, out_start, cols, rs, owner, n, process);
  std::vector<int32_t> shared(nproc > 0 ? nproc : 1, 0);
  int total = 0;
  out_start[0] = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int c = cols[j];
      if (c > i) continue;
      const int P = owner[i], Q = owner[c];
      bool keep = P == process && Q == process;
      if (!keep && (P == process || Q == process)) {
        const int R = P == process ? Q : P;
        // The higher-numbered process takes even counts and the lower one odd counts. For
        // processes 0 and 2 the first shared pair is kept by 2 and refused by 0, the second the
        // other way round.
        keep = shared[R] % 2 == (process < R ? 1 : 0);
        // Advances for refused pairs too; otherwise the two partners would lose step and a pair
        // could be kept twice or not at all.
        ++shared[R];
      }
      if (keep) {
        if (out) out[total] = c;
        ++total;
      }
    }
    out_start[i + 1] = total;
  }
  return total;
}

// Filters in place: total never passes j, and the old row end is read before its slot is
// overwritten. Entries where this process owns neither side are dropped.
void mi_kmpp1(int32_t* cols, int32_t* rs, const int32_t* owner, const int32_t* map, int n, int process) {
  int total = 0, begin = rs[0];
  for (int i = 0; i < n; ++i) {
    const int end = rs[i + 1];
    rs[i] = total;
    for (int j = begin; j < end; ++j) {
      const int c = cols[j], ii = map ? map[i] : i, cc = map ? map[c] : c;
      const int P = owner[ii], Q = owner[cc];
      bool keep = P == process && Q == process;
      if (!keep && (P == process) != (Q == process)) {
        // Parity of the index sum replaces a counter, so the choice does not depend on which other
        // entries exist and is the same for (i, c) and (c, i). Mapped indices 2 and 5 sum to 7,
        // which is odd, so the higher-numbered process keeps the pair.
        const bool lower = process == std::min(P, Q), even = (ii + cc) % 2 == 0;
        keep = lower ? even : !even;
      }
      if (keep) cols[total++] = c;
    }
    begin = end;
  }
  rs[n] = total;
}

// Gives each process the entries whose row or column atom it holds. A first call with a null out
// leaves every list's length in the last slot of its table row, and the filling call needs those
// values intact.
void mi_kmnp(int32_t* out, int32_t* per_start, const int32_t* cols, const int32_t* rs, const int32_t* holders,
             const int32_t* holder_start, int n, int nproc) {
  // Holders of each atom.
  std::vector<int32_t> hs(n + 1, 0), hl(holder_start[nproc]);
  for (int p = 0; p < nproc; ++p)
    for (int q = holder_start[p]; q < holder_start[p + 1]; ++q) ++hs[holders[q] + 1];
  for (int a = 0; a < n; ++a) hs[a + 1] += hs[a];
  std::vector<int32_t> cur(hs.begin(), hs.end() - 1);
  for (int p = 0; p < nproc; ++p)
    for (int q = holder_start[p]; q < holder_start[p + 1]; ++q) hl[cur[holders[q]]++] = p;
  // Where each process's list starts (fill pass: from the counts left in the table).
  std::vector<int32_t> base(nproc, 0), fill(nproc, 0);
  // Has to run before per_start is rewritten below, since the lengths of the first pass live
  // there.
  if (out)
    for (int p = 1; p < nproc; ++p) base[p] = base[p - 1] + per_start[static_cast<int64_t>(p - 1) * (n + 1) + n];
  std::vector<int32_t> mark(nproc, -1);
  for (int p = 0; p < nproc; ++p) per_start[static_cast<int64_t>(p) * (n + 1)] = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int c = cols[j];
      auto target = [&](int p) {
        // The stamp is the entry index, which never repeats, so a process holding both atoms gets
        // the entry once and the marks need no reset.
        if (mark[p] == j) return;
        mark[p] = j;
        if (out) out[base[p] + fill[p]] = c;
        ++fill[p];
      };
      for (int q = hs[i]; q < hs[i + 1]; ++q) target(hl[q]);
      for (int q = hs[c]; q < hs[c + 1]; ++q) target(hl[q]);
    }
    // Row starts count from the beginning of each process's own list, not from the start of out.
    for (int p = 0; p < nproc; ++p) per_start[static_cast<int64_t>(p) * (n + 1) + i + 1] = fill[p];
  }
}

// Sorts entries into one list per owner, keeping row order. Row starts are relative to
// list_start[p], and the return value is the stride between processes in per_start. Entries with a
// negative owner are left out of both counting and filling.
int mi_ipmm(int32_t* out, int32_t* per_start, int32_t* list_start, const int32_t* cols, const int32_t* owner,
            const int32_t* rs, int n, int nproc) {
  std::vector<int32_t> count(nproc, 0);
  for (int j = 0; j < rs[n]; ++j)
    if (owner[j] >= 0) ++count[owner[j]];
  list_start[0] = 0;
  for (int p = 1; p < nproc; ++p) list_start[p] = list_start[p - 1] + count[p - 1];
  std::vector<int32_t> fill(nproc, 0);
  for (int p = 0; p < nproc; ++p) per_start[static_cast<int64_t>(p) * (n + 1)] = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int p = owner[j];
      if (p < 0) continue;
      out[list_start[p] + fill[p]++] = cols[j];
    }
    for (int p = 0; p < nproc; ++p) per_start[static_cast<int64_t>(p) * (n + 1) + i + 1] = fill[p];
  }
  return n + 1;
}

// Row i joins row i of X, if given, with the rows of R named by row i of L; a null cL makes L act
// as the identity. Both passes are collective, and scratch must exceed every column number because
// it sizes the marks.
int mi_kmmp(int32_t* out, int32_t* out_start, const int32_t* cR, const int32_t* rsR, const int32_t* cL,
            const int32_t* rsL, const int32_t* cX, const int32_t* rsX, const int32_t* owner, int scratch, int n) {
  std::vector<char> mark(scratch > 0 ? scratch : 1, 0);
  std::vector<int32_t> row;
  auto build = [&](int i) {
    row.clear();
    auto add = [&](int c) {
      if (!mark[c]) {
        mark[c] = 1;
        row.push_back(c);
      }
    };
    if (cX)
      for (int j = rsX[i]; j < rsX[i + 1]; ++j) add(cX[j]);
    if (cL) {
      for (int a = rsL[i]; a < rsL[i + 1]; ++a)
        for (int b = rsR[cL[a]]; b < rsR[cL[a] + 1]; ++b) add(cR[b]);
    } else {
      for (int b = rsR[i]; b < rsR[i + 1]; ++b) add(cR[b]);
    }
    std::sort(row.begin(), row.end());
    for (int32_t c : row) mark[c] = 0;
  };
  if (!out) {
    for (int i = 0; i < n; ++i) {
      // Rows of other processes stay zero here, so the sum leaves each owner's length unchanged.
      out_start[i] = 0;
      if (owner[i] != Iproc) continue;
      build(i);
      out_start[i] = static_cast<int32_t>(row.size());
    }
    out_start[n] = 0;
    share(out_start, n, '+');
    int total = 0;
    for (int i = 0; i < n; ++i) total += out_start[i];
    return total;
  }
  int sum = 0;
  for (int i = 0; i <= n; ++i) {
    const int c = out_start[i];
    out_start[i] = sum;
    sum += c;
  }
  // The sum needs zeros wherever another process fills the row.
  std::fill(out, out + sum, 0);
  for (int i = 0; i < n; ++i) {
    if (owner[i] != Iproc) continue;
    build(i);
    std::copy(row.begin(), row.end(), out + out_start[i]);
  }
  share(out, sum, '+');
  return sum;
}

// Adds to counts without clearing them. Given cols, an off-diagonal entry also counts for its
// mirror row, so a single entry (2, 0) adds one to row 2 and one to row 0; a null cols counts
// stored entries alone.
void mi_count_rows(int32_t* counts, const int32_t* cols, const int32_t* rs, int n) {
  for (int i = 0; i < n; ++i) {
    counts[i] += rs[i + 1] - rs[i];
    if (cols)
      for (int j = rs[i]; j < rs[i + 1]; ++j)
        if (cols[j] != i) ++counts[cols[j]];
  }
}

int mi_lmp1(int32_t* gs, const int32_t* cols, const int32_t* rs, int n) {
  std::fill(gs, gs + n + 1, 0);
  // Counts go one slot ahead so that the prefix sum can run in place: global lengths 2 1 3 give 0
  // 2 3 6.
  mi_count_rows(gs + 1, cols, rs, n);
  share(gs + 1, n, '+');
  for (int i = 0; i < n; ++i) gs[i + 1] += gs[i];
  return gs[n];
}

// The cursors live with the caller and keep advancing, so successive calls append the entries of
// further processes. The row starts must have been counted with the same mirroring, or rows run
// into each other.
void mi_place_rows(int32_t* global, int32_t* holder, int32_t* cursor, const int32_t* cols, const int32_t* rs, int n,
                   bool mirror, int process) {
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      holder[cursor[i]] = process;
      global[cursor[i]++] = cols[j];
      if (mirror && cols[j] != i) {
        holder[cursor[cols[j]]] = process;
        global[cursor[cols[j]]++] = i;
      }
    }
}

void mi_sort_rows(int32_t* global, int32_t* holder, const int32_t* global_start, int n) {
  const int32_t* gs = global_start;
  std::vector<int32_t> idx, c2, h2;
  for (int i = 0; i < n; ++i) {
    const int len = gs[i + 1] - gs[i];
    idx.resize(len);
    std::iota(idx.begin(), idx.end(), 0);
    // Sorting an index list lets one permutation move columns and holders together. Being stable,
    // it leaves equal columns in the order they were placed.
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return global[gs[i] + a] < global[gs[i] + b]; });
    c2.resize(len);
    h2.resize(len);
    for (int q = 0; q < len; ++q) {
      c2[q] = global[gs[i] + idx[q]];
      h2[q] = holder[gs[i] + idx[q]];
    }
    std::copy(c2.begin(), c2.end(), global + gs[i]);
    std::copy(h2.begin(), h2.end(), holder + gs[i]);
  }
}

// Process 0 collects every local pattern, places and sorts the rows, then broadcasts them. gs has
// to be the table from mi_lmp1, called with cols when mirroring and with null when not. Either all
// processes pass holder or none does, since its broadcast depends on it.
void mi_kmp1(int32_t* global, int32_t* holder, const int32_t* gs, const int32_t* cols, const int32_t* rs, int n,
             int no_mirror) {
  const int total = gs[n];
  if (!master) {
    mpi_message(const_cast<int32_t*>(rs), n + 1, kMsgInt32, 0, 's');
    mpi_message(const_cast<int32_t*>(cols), rs[n], kMsgInt32, 0, 's');
  } else {
    std::vector<int32_t> cursor(gs, gs + n), hold(total > 0 ? total : 1, 0);
    mi_place_rows(global, hold.data(), cursor.data(), cols, rs, n, !no_mirror, 0);
    std::vector<int32_t> prs(n + 1), pcl;
    for (int p = 1; p < Nproc; ++p) {
      // Row starts come first because their last value is the length of the column message,
      // matching the order of the two sends above.
      mpi_message(prs.data(), n + 1, kMsgInt32, p, 'r');
      pcl.resize(prs[n] > 0 ? prs[n] : 1);
      mpi_message(pcl.data(), prs[n], kMsgInt32, p, 'r');
      mi_place_rows(global, hold.data(), cursor.data(), pcl.data(), prs.data(), n, !no_mirror, p);
    }
    mi_sort_rows(global, hold.data(), gs, n);
    if (holder) std::copy(hold.begin(), hold.begin() + total, holder);
  }
  mpi_message(global, total, kMsgInt32, 0, 'b');
  if (holder) mpi_message(holder, total, kMsgInt32, 0, 'b');
}

namespace {

// Flags each atom that occurs as a non-empty row or as a column of the local pattern.
void own_row(int32_t* row, const int32_t* cols, const int32_t* rs, int n) {
  std::fill(row, row + n, 0);
  for (int i = 0; i < n; ++i)
    if (rs[i + 1] > rs[i]) {
      row[i] = 1;
      for (int j = rs[i]; j < rs[i + 1]; ++j) row[cols[j]] = 1;
    }
}

}  // namespace

// Each process in turn broadcasts the list of its flagged atoms, length first so the others know
// how much to take, and they rebuild its table row from the list.
void mi_ok(int32_t* table, const int32_t* cols, const int32_t* rs, int n) {
  own_row(table + static_cast<int64_t>(Iproc) * n, cols, rs, n);
  std::vector<int32_t> list(n + 1);
  for (int p = 0; p < Nproc; ++p) {
    int32_t* row = table + static_cast<int64_t>(p) * n;
    int32_t count = 0;
    if (p == Iproc)
      for (int a = 0; a < n; ++a)
        if (row[a]) list[count++] = a;
    mpi_message(&count, 1, kMsgInt32, p, 'b');
    mpi_message(list.data(), count, kMsgInt32, p, 'b');
    if (p == Iproc) continue;
    std::fill(row, row + n, 0);
    for (int q = 0; q < count; ++q) row[list[q]] = 1;
  }
}

void mi_ok_0(int32_t* table, const int32_t* cols, const int32_t* rs, int n) {
  // The whole table is cleared first because the rows are merged by a sum, in which each process
  // may contribute only its own row.
  std::fill(table, table + static_cast<int64_t>(Nproc) * n, 0);
  own_row(table + static_cast<int64_t>(Iproc) * n, cols, rs, n);
  share(table, static_cast<int64_t>(Nproc) * n, '+');
  if (master) {
    std::printf("o:\n");
    primat(table, n, Nproc, 2);
  }
}

}  // namespace qv
