// Patterns between atoms and domains, group unions, product needs and the
// block filters. Rows are collected with a mark array (one slot per domain
// or column) that is reset after each row, so no builder needs n x n room.
// Tests: tests/models/qm/sparse/patterns_test.cpp.
#include "models/qm/sparse/pattern_domains.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/arena.hpp"

namespace qv {

namespace {

// A null offset table stands for blocks of one row each, which is how the filters below accept a
// null ro.
int rows(const int32_t* o, int b) { return o ? o[b + 1] - o[b] : 1; }

// Sorted unique in place; returns the new length.
int sort_unique(int32_t* a, int len) {
  // std::unique drops only neighbouring repeats, so the sort has to come first: 3 1 3 becomes 1 3
  // 3, then 1 3 with length 2.
  std::sort(a, a + len);
  return static_cast<int>(std::unique(a, a + len) - a);
}

}  // namespace

// The running sum restarts in each domain, so atom offsets are local to it: a domain listing atoms
// 2 and 0 of sizes 3 and 5 gives atom 2 offset 0, atom 0 offset 3 and the domain extent 8. Atoms
// in no domain keep whatever atom_offset held before.
void mi_nrc(int32_t* atom_offset, int32_t* domain_offset, const int32_t* off, const int32_t* atoms, const int32_t* ds,
            int, int n_domains) {
  domain_offset[0] = 0;
  for (int d = 0; d < n_domains; ++d) {
    int sum = 0;
    for (int p = ds[d]; p < ds[d + 1]; ++p) {
      const int a = atoms[p];
      atom_offset[a] = sum;
      sum += off[a + 1] - off[a];
    }
    domain_offset[d + 1] = domain_offset[d] + sum;
  }
}

// Inverts the group offsets into a position-to-group table, then maps list members by lookup. With
// group offsets 0 2 5 the list 4 0 3 maps to 1 0 1 and ends as 0 1. The raw groups go into out
// before repeats are dropped, so out needs room for the unreduced current list behind the rows
// already kept.
void mi_nrcm(int32_t* out, int32_t* out_start, const int32_t* lists, const int32_t* ls, const int32_t* group_offsets,
             int n_groups, int n_lists) {
  const int positions = n_groups > 0 ? group_offsets[n_groups] : 0;
  int32_t* group_of = arena_alloc<int32_t>(positions > 0 ? positions : 1);
  for (int g = 0; g < n_groups; ++g)
    for (int p = group_offsets[g]; p < group_offsets[g + 1]; ++p) group_of[p] = g;
  int total = 0;
  out_start[0] = 0;
  for (int i = 0; i < n_lists; ++i) {
    const int begin = total;
    for (int p = ls[i]; p < ls[i + 1]; ++p) out[total++] = group_of[lists[p]];
    // Pulling total back to the unique length lets the next list overwrite the dropped repeats.
    total = begin + sort_unique(out + begin, total - begin);
    out_start[i + 1] = total;
  }
  arena_free(group_of);
}

// Runs twice: with a null out it leaves row lengths in out_start, and the second call turns these
// into offsets before filling. The table must reach the second call unchanged; lengths 2 0 3 with
// the closing 0 become 0 2 2 5.
int mi_kccrr(int32_t* out, int32_t* out_start, const int32_t* cols, const int32_t* rs, const int32_t* atoms,
             const int32_t* ds, const int32_t* domain, int, int n_domains) {
  if (out) {  // the counts of the first pass become offsets
    int sum = 0;
    for (int d = 0; d <= n_domains; ++d) {
      const int c = out_start[d];
      out_start[d] = sum;
      sum += c;
    }
  }
  int32_t* mark = arena_alloc<int32_t>(2 * int64_t{n_domains > 0 ? n_domains : 1});
  int32_t* row = mark + (n_domains > 0 ? n_domains : 1);
  std::fill(mark, mark + n_domains, 0);
  int total = 0;
  for (int d = 0; d < n_domains; ++d) {
    int len = 0;
    for (int p = ds[d]; p < ds[d + 1]; ++p)
      for (int j = rs[atoms[p]]; j < rs[atoms[p] + 1]; ++j) {
        const int e = domain[cols[j]];
        if (!mark[e]) {
          mark[e] = 1;
          row[len++] = e;
        }
      }
    std::sort(row, row + len);
    // Clears just the slots this row set, so the reset costs the row length and not n_domains.
    for (int q = 0; q < len; ++q) mark[row[q]] = 0;
    if (out)
      std::memcpy(out + out_start[d], row, sizeof(int32_t) * static_cast<size_t>(len));
    else
      out_start[d] = len;
    total += len;
  }
  // The second pass sums over this slot as well, so it must hold a defined count; after that pass
  // it carries the total.
  if (!out) out_start[n_domains] = 0;
  arena_free(mark);
  return total;
}

// Row i expands each domain in the row of its own domain into that domain's atoms. Offsets are
// complete after either pass, so a call with a null out can size the array for the next.
int mi_krrcc(int32_t* out, int32_t* out_start, const int32_t* dcols, const int32_t* drs, const int32_t* atoms,
             const int32_t* ds, const int32_t* domain, int n_atoms, int, int full) {
  int total = 0;
  out_start[0] = 0;
  for (int i = 0; i < n_atoms; ++i) {
    const int g = domain[i], begin = total;
    for (int q = drs[g]; q < drs[g + 1]; ++q) {
      const int e = dcols[q];
      for (int p = ds[e]; p < ds[e + 1]; ++p) {
        const int j = atoms[p];
        // The triangle is cut only inside a domain. Pairs across domains follow the domain pattern
        // as given, whatever the order of i and j.
        if (e == g && !full && j > i) continue;
        if (out) out[total] = j;
        ++total;
      }
    }
    // Atoms arrive domain by domain in list order, which need not be ascending by atom number.
    if (out) std::sort(out + begin, out + total);
    out_start[i + 1] = total;
  }
  return total;
}

// Each column of row i of A is looked up in the transpose of B, whose lists name the rows of B to
// collect; the marks keep a row that shares several columns from entering twice.
void mi_kmcr(int32_t* out, int32_t* out_start, const int32_t* cA, const int32_t* rsA, const int32_t* cB,
             const int32_t* rsB, int n_cols_B, int n_rows_B, int n_rows_A) {
  const int eB = rsB[n_rows_B];
  // B transposed: for every column, the rows holding it.
  int32_t* work = arena_alloc<int32_t>(2 * int64_t{n_cols_B} + 2 + (eB > 0 ? eB : 1) + n_rows_B);
  int32_t* ts = work;
  int32_t* cur = ts + n_cols_B + 1;
  int32_t* tr = cur + n_cols_B + 1;
  int32_t* mark = tr + (eB > 0 ? eB : 1);
  std::fill(ts, ts + n_cols_B + 1, 0);
  // Counting one slot ahead makes the prefix sum yield starts directly: columns 1 1 0 of a
  // two-column B give 0 1 2, then 0 1 3. The copy in cur advances during filling while ts stays
  // fixed for the lookups.
  for (int j = 0; j < eB; ++j) ++ts[cB[j] + 1];
  for (int c = 0; c < n_cols_B; ++c) ts[c + 1] += ts[c];
  std::memcpy(cur, ts, sizeof(int32_t) * static_cast<size_t>(n_cols_B));
  for (int r = 0; r < n_rows_B; ++r)
    for (int j = rsB[r]; j < rsB[r + 1]; ++j) tr[cur[cB[j]]++] = r;
  std::fill(mark, mark + n_rows_B, 0);
  std::vector<int32_t> row;
  int total = 0;
  out_start[0] = 0;
  for (int i = 0; i < n_rows_A; ++i) {
    row.clear();
    for (int j = rsA[i]; j < rsA[i + 1]; ++j)
      for (int p = ts[cA[j]]; p < ts[cA[j] + 1]; ++p)
        if (!mark[tr[p]]) {
          mark[tr[p]] = 1;
          row.push_back(tr[p]);
        }
    std::sort(row.begin(), row.end());
    for (int32_t r : row) {
      mark[r] = 0;
      if (out) out[total] = r;
      ++total;
    }
    out_start[i + 1] = total;
  }
  arena_free(work);
}

// A counting sort brings the items of each group together, then their rows are joined and reduced
// in place. As in mi_nrcm, out must hold the unreduced union of the current group.
void mi_krcp(int32_t* out, int32_t* out_start, const int32_t* cols, const int32_t* rs, const int32_t* group, int,
             int n_items, int n_groups) {
  std::vector<int32_t> by_group(n_items), start(n_groups + 1, 0);
  for (int t = 0; t < n_items; ++t) ++start[group[t] + 1];
  for (int g = 0; g < n_groups; ++g) start[g + 1] += start[g];
  std::vector<int32_t> cur(start.begin(), start.end() - 1);
  for (int t = 0; t < n_items; ++t) by_group[cur[group[t]]++] = t;
  int total = 0;
  out_start[0] = 0;
  for (int g = 0; g < n_groups; ++g) {
    const int begin = total;
    for (int p = start[g]; p < start[g + 1]; ++p)
      for (int j = rs[by_group[p]]; j < rs[by_group[p] + 1]; ++j) out[total++] = cols[j];
    total = begin + sort_unique(out + begin, total - begin);
    out_start[g + 1] = total;
  }
}

// L(i, l) and R(l, j) are kept when some row i of C holds column j, so an entry without any
// partner inside the pattern of C is dropped. An R entry needed by several rows is flagged
// repeatedly but stored once.
int32_t* mi_imulmm(int32_t** kRc, int32_t** kLc, int32_t** kRt, int32_t** kLt, int32_t** kRrs, int32_t** kLrs,
                   const int32_t* Rc, const int32_t* Lc, const int32_t* Rt, const int32_t* Lt, const int32_t* Rrs,
                   const int32_t* Lrs, const int32_t* Cc, const int32_t* Crs, int n) {
  const int eR = Rrs[n], eL = Lrs[n];
  // Keep flags per entry of R and L, then compaction in input order.
  std::vector<char> keepR(eR > 0 ? eR : 1, 0), keepL(eL > 0 ? eL : 1, 0);
  int ncols = 0;
  // The marks are indexed by columns of both C and R, so the larger of the two ranges sets their
  // size.
  for (int j = 0; j < Crs[n]; ++j) ncols = std::max(ncols, Cc[j] + 1);
  for (int j = 0; j < eR; ++j) ncols = std::max(ncols, Rc[j] + 1);
  std::vector<char> mark(ncols > 0 ? ncols : 1, 0);
  for (int i = 0; i < n; ++i) {
    if (Crs[i] == Crs[i + 1]) continue;
    for (int j = Crs[i]; j < Crs[i + 1]; ++j) mark[Cc[j]] = 1;
    for (int a = Lrs[i]; a < Lrs[i + 1]; ++a) {
      const int l = Lc[a];
      for (int b = Rrs[l]; b < Rrs[l + 1]; ++b)
        if (mark[Rc[b]]) {
          keepR[b] = 1;
          keepL[a] = 1;
        }
    }
    for (int j = Crs[i]; j < Crs[i + 1]; ++j) mark[Cc[j]] = 0;
  }
  int nR = 0, nL = 0;
  for (int b = 0; b < eR; ++b) nR += keepR[b];
  for (int a = 0; a < eL; ++a) nL += keepL[a];
  int32_t* block = arena_alloc<int32_t>(2 * (int64_t{n} + 1) + 2 * int64_t{nR} + 2 * int64_t{nL} + 1);
  *kRrs = block;
  *kLrs = block + n + 1;
  *kRc = *kLrs + n + 1;
  *kRt = *kRc + nR;
  *kLc = *kRt + nR;
  *kLt = *kLc + nL;
  int r = 0, l = 0;
  (*kRrs)[0] = (*kLrs)[0] = 0;
  // Without input tags the entry's old index becomes its tag, so a kept entry can still be traced
  // to its place in the input.
  for (int i = 0; i < n; ++i) {
    for (int b = Rrs[i]; b < Rrs[i + 1]; ++b)
      if (keepR[b]) {
        (*kRc)[r] = Rc[b];
        (*kRt)[r++] = Rt ? Rt[b] : b;
      }
    for (int a = Lrs[i]; a < Lrs[i + 1]; ++a)
      if (keepL[a]) {
        (*kLc)[l] = Lc[a];
        (*kLt)[l++] = Lt ? Lt[a] : a;
      }
    (*kRrs)[i + 1] = r;
    (*kLrs)[i + 1] = l;
  }
  return block;
}

namespace {

// Measure of a block against the threshold: true when it is not larger. A
// block holding a NaN is never small, and below a negative threshold no norm
// lies: the squared comparisons would otherwise read -t as +t.
bool small(const double* b, int R, int C, double t, int measure) {
  if (t < 0.0) return false;
  for (int64_t p = 0; p < int64_t{R} * C; ++p)
    if (std::isnan(b[p])) return false;
  if (measure == 2) {
    double s = 0.0;
    for (int64_t p = 0; p < int64_t{R} * C; ++p) s += b[p] * b[p];
    return s <= t * t;
  }
  double m = 0.0;
  // With one column a row norm is just the absolute value, so the largest-element branch gives the
  // same result without square roots.
  if (measure == 1 && C >= 2) {
    for (int r = 0; r < R; ++r) {
      double s = 0.0;
      for (int c = 0; c < C; ++c) s += b[r * C + c] * b[r * C + c];
      m = std::max(m, std::sqrt(s));
    }
  } else {
    for (int64_t p = 0; p < int64_t{R} * C; ++p) m = std::max(m, std::fabs(b[p]));
  }
  // An empty block has m = 0 and counts as small for t >= 0, while a NaN threshold fails the
  // comparison and the block stays.
  return m <= t;
}

}  // namespace

// Compacts kept blocks towards out_table[0], which the caller must have pointed at the storage. In
// place this works because kept never passes j, provided the blocks lie in entry order. With a
// null out_table the columns and row starts are still written and the size is returned.
int mi_kmz(double** out_table, double** in_table, const int32_t* co, const int32_t* ro, int32_t* out_cols,
           const int32_t* in_cols, double threshold, int32_t* out_rs, const int32_t* in_rs, int diagonal_flag, int n,
           int measure) {
  int kept = 0;
  int64_t doubles = 0;
  double* next = out_table ? out_table[0] : nullptr;
  int begin = in_rs[0];
  for (int i = 0; i < n; ++i) {
    const int end = in_rs[i + 1];  // read before out_rs (which may be in_rs) is written
    out_rs[i] = kept;
    for (int j = begin; j < end; ++j) {
      const int c = in_cols[j], R = rows(ro, i), C = co[c + 1] - co[c];
      const bool judged = diagonal_flag || c != i;
      if (judged && small(in_table[j], R, C, threshold, measure)) continue;
      const int64_t size = int64_t{R} * C;
      if (out_table) {
        // In place a block may move by less than its own length, so source and target can overlap
        // and memcpy would not do.
        std::memmove(next, in_table[j], sizeof(double) * static_cast<size_t>(size));
        out_table[kept] = next;
        next += size;
      }
      out_cols[kept++] = c;
      doubles += size;
    }
    begin = end;
  }
  out_rs[n] = kept;
  return static_cast<int>(doubles);
}

void mi_amz(double** table, const int32_t* co, const int32_t* ro, const int32_t* cols, const int32_t* rs,
            int diagonal_flag, double t, int n, int measure) {
  if (std::isnan(t) || t < 0.0) return;  // a negative threshold keeps every block whole
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int c = cols[j], R = rows(ro, i), C = co[c + 1] - co[c];
      if (!diagonal_flag && c == i) continue;
      double* b = table[j];
      // This measure works row by row inside a block, unlike mi_kmz, which keeps or drops the
      // block whole: at t = 5 a row 3 4 has s = 25 and is zeroed while a longer neighbour row
      // stays.
      if (measure == 1) {
        for (int r = 0; r < R; ++r) {
          double s = 0.0;
          for (int q = 0; q < C; ++q) s += b[r * C + q] * b[r * C + q];
          if (s <= t * t) std::fill(b + r * C, b + (r + 1) * C, 0.0);
        }
      } else if (measure == 2) {
        if (small(b, R, C, t, 2)) std::fill(b, b + int64_t{R} * C, 0.0);
      } else {
        for (int64_t p = 0; p < int64_t{R} * C; ++p)
          if (std::fabs(b[p]) < t) b[p] = 0.0;
      }
    }
}

}  // namespace qv
