// Set operations, tags and reshaping of sparsity patterns. Rows are merged
// with two fingers; the mirror search of mi_k0mm2 and mi_k1mm2 keeps one
// forward-only cursor per row of B, which is enough because rows i are
// visited in ascending order and the rows of B are sorted.
// Tests: tests/models/qm/sparse/patterns_test.cpp.
#include "models/qm/sparse/pattern_sets.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/arena.hpp"

namespace qv {

namespace {

// Shared walk of mi_k0mm2 and mi_k1mm2: emit the entries whose presence in B
// equals want.
int select(int32_t* out, int32_t* out_start, const int32_t* cA, const int32_t* cB, const int32_t* rsA,
           const int32_t* rsB, int n, int mirror, bool want) {
  // One cursor for each row of B, started at that row's first entry; at least one element is
  // requested, so n = 0 still asks for a real block.
  int32_t* cursor = mirror ? arena_alloc<int32_t>(n > 0 ? n : 1) : nullptr;
  if (mirror) std::memcpy(cursor, rsB, sizeof(int32_t) * static_cast<size_t>(n));
  int total = 0;
  if (out_start) out_start[0] = 0;
  for (int i = 0; i < n; ++i) {
    int f = rsB[i];
    for (int j = rsA[i]; j < rsA[i + 1]; ++j) {
      const int e = cA[j];
      while (f < rsB[i + 1] && cB[f] < e) ++f;
      bool present = f < rsB[i + 1] && cB[f] == e;
      // The mirror is tried only after the direct search fails. The range test comes first because
      // e is about to index rows of B, and a column outside 0..n-1 has no such row.
      if (!present && mirror && e >= 0 && e < n) {
        // Taken by reference so the advance outlasts this i: columns of row e below i cannot match
        // a later, larger i.
        int& c = cursor[e];
        while (c < rsB[e + 1] && cB[c] < i) ++c;
        if (c < rsB[e + 1] && cB[c] == i) {
          present = true;
          ++c;
        }
      }
      // Example: row 0 of A is {1, 3}, row 0 of B is {1} and row 3 of B is {0}. With want false
      // and no mirror, 3 is emitted; with mirror, (3, 0) counts as present and nothing is.
      if (present == want) {
        if (out) out[total] = e;
        ++total;
      }
    }
    if (out_start) out_start[i + 1] = total;
  }
  if (cursor) arena_free(cursor);
  return total;
}

}  // namespace

// Rows {0, 2, 5} and {2, 3} give {0, 2, 3, 5} as union and {2} as intersection. out may be null,
// but out_start may not.
int mi_km2(int32_t* out, int32_t* out_start, const int32_t* cA, const int32_t* cB, const int32_t* rsA,
           const int32_t* rsB, int n, int union_flag) {
  int total = 0;
  out_start[0] = 0;
  auto emit = [&](int c) {
    if (out) out[total] = c;
    ++total;
  };
  for (int i = 0; i < n; ++i) {
    int a = rsA[i], b = rsB[i];
    while (a < rsA[i + 1] && b < rsB[i + 1]) {
      if (cA[a] < cB[b]) {
        if (union_flag) emit(cA[a]);
        ++a;
      } else if (cB[b] < cA[a]) {
        if (union_flag) emit(cB[b]);
        ++b;
      } else {
        emit(cA[a]);
        ++a;
        ++b;
      }
    }
    // The merge stops once either row runs out, so at most one of these loops emits anything; an
    // intersection can gain nothing from the rest.
    if (union_flag) {
      for (; a < rsA[i + 1]; ++a) emit(cA[a]);
      for (; b < rsB[i + 1]; ++b) emit(cB[b]);
    }
    out_start[i + 1] = total;
  }
  return total;
}

int mi_k0mm2(int32_t* out, int32_t* out_start, const int32_t* cA, const int32_t* cB, const int32_t* rsA,
             const int32_t* rsB, int n, int mirror) {
  return select(out, out_start, cA, cB, rsA, rsB, n, mirror, false);
}

int mi_k1mm2(int32_t* out, int32_t* out_start, const int32_t* cA, const int32_t* cB, const int32_t* rsA,
             const int32_t* rsB, int n, int mirror) {
  return select(out, out_start, cA, cB, rsA, rsB, n, mirror, true);
}

void mi_pkm2(int32_t* tags, const int32_t* cA, const int32_t* rsA, const int32_t* tB, const int32_t* cB,
             const int32_t* rsB, int n) {
  for (int i = 0; i < n; ++i) {
    int f = rsB[i];
    for (int j = rsA[i]; j < rsA[i + 1]; ++j) {
      while (f < rsB[i + 1] && cB[f] < cA[j]) ++f;
      // f stays on the match, so a repeated column in A would get the same tag again.
      tags[j] = f < rsB[i + 1] && cB[f] == cA[j] ? tB[f] : -1;
    }
  }
}

// Looks tags up through a table indexed by B's columns, so neither pattern has to be sorted. With
// map = {0, 0, 1}, entry (1, 2) of A gets the tag of (0, 1) of B.
void mi_kpcc(int32_t* tags, const int32_t* cA, const int32_t* rsA, const int32_t* tB, const int32_t* cB,
             const int32_t* rsB, const int32_t* map, int n, int nB) {
  int32_t* slot = arena_alloc<int32_t>(nB > 0 ? nB : 1);
  std::fill(slot, slot + nB, -1);
  for (int i = 0; i < n; ++i) {
    const int m = map[i];
    for (int f = rsB[m]; f < rsB[m + 1]; ++f) slot[cB[f]] = tB[f];
    for (int j = rsA[i]; j < rsA[i + 1]; ++j) tags[j] = slot[map[cA[j]]];
    // Clears just the slots this row set, so the next row starts from all -1 without a pass over
    // nB.
    for (int f = rsB[m]; f < rsB[m + 1]; ++f) slot[cB[f]] = -1;
  }
  arena_free(slot);
}

void mi_pm1(int32_t* tags, const int32_t* rs, const int32_t* row_tag, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) tags[j] = row_tag[i];
}

void mi_p1m(int32_t* tags, const int32_t* cols, const int32_t* rs, const int32_t* col_tag, int n) {
  for (int j = 0; j < rs[n]; ++j) tags[j] = col_tag[cols[j]];
}

// Searches the whole row for each column, so rows may be unsorted; of repeated columns the last
// one is printed.
void mi_kp_print(const int32_t* tags, const int32_t* cols, const int32_t* rs, int n) {
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < n; ++k) {
      int found = -1;
      for (int j = rs[i]; j < rs[i + 1]; ++j)
        if (cols[j] == k) found = j;
      if (found >= 0)
        std::printf("%3d", tags[found]);
      else
        std::printf("   ");
    }
    std::printf("\n");
  }
}

// The cursors belong to the caller, so repeated calls append several patterns to the same rows.
// The caller provides the room, and a row filled this way may need mi_kord before a merge.
void mi_kadd(int32_t* list, int32_t* cursor, const int32_t* cols, const int32_t* rs, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) list[cursor[i]++] = cols[j];
}

// Only columns move: tags held in a parallel array would no longer match, and duplicates stay.
void mi_kord(int32_t* cols, const int32_t* rs, int n) {
  for (int i = 0; i < n; ++i) std::sort(cols + rs[i], cols + rs[i + 1]);
}

// Merges each row with the same row of the transpose. For n = 2 and the single entry (0, 1), full
// gives (0, 1) and (1, 0), otherwise just (1, 0).
void mi_ku(int32_t* cols, int32_t* rs, int n, int full) {
  const int e = rs[n];
  // Transpose: for each column c the rows holding it, ascending.
  int32_t* ts = arena_alloc<int32_t>(2 * int64_t{n} + 2 + (full ? 3 : 2) * int64_t{e > 0 ? e : 1});
  int32_t* cur = ts + n + 1;
  int32_t* tc = cur + n + 1;
  int32_t* old = tc + (e > 0 ? e : 1);
  std::fill(ts, ts + n + 1, 0);
  // Counts go one place up so that the running sum yields row starts: columns 0, 0, 2 with n = 3
  // count as 0, 2, 0, 1 and sum to 0, 2, 2, 3.
  for (int j = 0; j < e; ++j) ++ts[cols[j] + 1];
  for (int c = 0; c < n; ++c) ts[c + 1] += ts[c];
  std::memcpy(cur, ts, sizeof(int32_t) * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) tc[cur[cols[j]]++] = i;
  // The merge writes into cols and rs while still reading the old rows, and a row that gains
  // mirror entries would overwrite ones not yet read.
  std::memcpy(old, cols, sizeof(int32_t) * static_cast<size_t>(e));
  std::memcpy(cur, rs, sizeof(int32_t) * static_cast<size_t>(n + 1));  // old row starts
  int total = 0;
  rs[0] = 0;
  for (int i = 0; i < n; ++i) {
    int a = cur[i], b = ts[i];
    const int ea = cur[i + 1], eb = ts[i + 1];
    while (a < ea || b < eb) {
      int c;
      if (b >= eb || (a < ea && old[a] < tc[b])) {
        c = old[a++];
      } else if (a >= ea || tc[b] < old[a]) {
        c = tc[b++];
      } else {
        c = old[a++];
        ++b;
      }
      // Merged columns ascend, so everything left in the row is above the diagonal too; the next
      // row reloads both fingers.
      if (!full && c > i) break;
      cols[total++] = c;
    }
    rs[i + 1] = total;
  }
  arena_free(ts);
}

// Counting sort by column. Rows are visited in ascending order, so the new rows come out sorted
// even if the old ones were not. Columns must lie below n.
void mi_kvt(int32_t* cols, int32_t* tags, int32_t* rs, int n) {
  const int e = rs[n];
  int32_t* work = arena_alloc<int32_t>(2 * int64_t{n} + 2 + 2 * int64_t{e > 0 ? e : 1});
  int32_t* ts = work;
  int32_t* cur = ts + n + 1;
  int32_t* tc = cur + n + 1;
  int32_t* tt = tc + (e > 0 ? e : 1);
  std::fill(ts, ts + n + 1, 0);
  for (int j = 0; j < e; ++j) ++ts[cols[j] + 1];
  for (int c = 0; c < n; ++c) ts[c + 1] += ts[c];
  std::memcpy(cur, ts, sizeof(int32_t) * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      // One position serves both column and tag, which keeps them paired.
      const int p = cur[cols[j]]++;
      tc[p] = i;
      tt[p] = tags[j];
    }
  std::memcpy(cols, tc, sizeof(int32_t) * static_cast<size_t>(e));
  std::memcpy(tags, tt, sizeof(int32_t) * static_cast<size_t>(e));
  std::memcpy(rs, ts, sizeof(int32_t) * static_cast<size_t>(n + 1));
  arena_free(work);
}

}  // namespace qv
