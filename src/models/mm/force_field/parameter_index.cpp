// Index tables of the MM parameter block, derived from the keys of all rows.
//
// Pairs: the bonded multiplicities each unordered type pair p uses make its
// bond variants (bv_list, bv_start); pair slot s = C + p when not bonded, else
// bv_start[p] + v - 1; directional blocks take 2s + (1 when tj < ti).
// Angles: the arms (outer, centre, m) of a centre type are numbered in order of
// first appearance (arm_pos); an angle of arms a1, a2 takes slot tri_start[tc]
// + max(a1, a2)(max + 1)/2 + min(a1, a2).
// Quadruples: the end arms of each inner type are numbered (end_pos); for each
// middle bond seen from one end the ends that occur with it are numbered
// again (end_order, quint_count); the middle bond's range holds the products
// (a triangle for equal types) of the two ends' numbers (quad_start).
// Slot orders follow first appearance in the text; stored blocks carry them,
// so every builder and reader uses these routines.
#include "models/mm/force_field/parameter_index.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

int type_of(const MmData* b, int row) { return b->types[row].t; }

// Appends an entry of width w unless it is present.
void add_entry(int32_t* list, int& n, const int32_t* e, int w) {
  for (int k = 0; k < n; ++k)
    if (std::equal(e, e + w, list + int64_t{w} * k)) return;
  std::copy(e, e + w, list + int64_t{w} * n);
  ++n;
}

// mm_nijb: a pair entry (mode 0 smaller type first).
void nijb(int32_t* list, int& n, int a, int b, int m, int skip, int mode) {
  if (skip && m == 0) return;
  if (mode == 0 && a > b) std::swap(a, b);
  const int32_t e[3] = {a, b, m};
  add_entry(list, n, e, 3);
}

// mm_nijkb: an end arm with its middle bond.
void nijkb(int32_t* list, int& n, int o, int c, int x, int me, int mm, int skip) {
  if (skip && (me == 0 || mm == 0)) return;
  const int32_t e[5] = {o, c, x, me, mm};
  add_entry(list, n, e, 5);
}

}  // namespace

int mm_bn(int32_t** list, const MmData* b, int skip, int mode) {
  const int w = mode == 3 ? 5 : 3;
  // The longest possible list: three entries a key.
  int64_t most = 0;
  for (int i = 0; i < kMmBlocks; ++i) most += 3 * int64_t{b->count[i]};
  int32_t* out = arena_alloc<int32_t>(w * std::max<int64_t>(most, 1));
  int n = 0;
  for (int i = 0; i < kMmBlocks; ++i) {
    const MmBlockEntry* e = mm_pn(const_cast<MmData*>(b), i);
    if (e->arity < 2) continue;
    for (int r = 0; r < b->count[i]; ++r) {
      const int32_t* k = reinterpret_cast<const int32_t*>(mm_row(b, i, r) + e->key_offset);
      auto pair = [&](int a, int c, int m) { nijb(out, n, a, c, m, skip, mode); };
      auto quint = [&](int o, int c, int x, int me, int mm) { nijkb(out, n, o, c, x, me, mm, skip); };
      if (e->arity == 2) {
        if (mode == 0) pair(type_of(b, k[0]), type_of(b, k[2]), k[1]);
      } else if (e->arity == 3) {
        if (mode <= 1) {
          pair(type_of(b, k[0]), type_of(b, k[2]), k[1]);
          pair(type_of(b, k[4]), type_of(b, k[2]), k[3]);
        }
      } else {
        const int t1 = type_of(b, k[0]), t2 = type_of(b, k[2]), t3 = type_of(b, k[4]), t4 = type_of(b, k[6]);
        if (mode == 0) {
          pair(t2, t3, k[3]);
          pair(t1, t2, k[1]);
          pair(t4, t3, k[5]);
        } else if (mode == 2) {
          pair(t1, t2, k[1]);
          pair(t4, t3, k[5]);
        } else if (mode == 3) {
          quint(t1, t2, t3, k[1], k[3]);
          quint(t4, t3, t2, k[5], k[3]);
        }
      }
    }
    std::printf(" %s : n=%d n%c=%d\n", e->name, b->count[i], mode == 3 ? 'c' : 'b', n);
  }
  if (list) {
    for (int k = 0; k < n; ++k) {
      const int32_t* x = out + int64_t{w} * k;
      if (mode == 3)
        std::printf(" c %d:%d:%d:%d:%d\n", x[0], x[3], x[1], x[4], x[2]);
      else
        std::printf(" b%d %d:%d:%d\n", mode, x[0], x[2], x[1]);
    }
    *list = out;
  } else {
    arena_free(out);
  }
  return n;
}

int mm_lbij(const int32_t* bv_list, const int32_t* bv_start, int ta, int tb, int m, int A) {
  const int p = mm_pair(ta, tb);
  const int ta_pairs = packed_size(A);
  int s = -1;
  if (m == 0) {
    s = bv_start[ta_pairs] + p;
  } else {
    for (int k = bv_start[p]; k < bv_start[p + 1]; ++k)
      if (bv_list[k] == m) {
        s = k;
        break;
      }
    if (s < 0) return -1;
  }
  return 2 * s + (tb < ta ? 1 : 0);
}

int mm_mbij(const MmData* b, int ta, int tb, int m) {
  if (m == 0) return 0;
  const int p = mm_pair(ta, tb);
  for (int k = b->bv_start[p]; k < b->bv_start[p + 1]; ++k)
    if (b->bv_list[k] == m) return k - b->bv_start[p] + 1;
  return -1;
}

int mm_pair_slot(const MmData* b, int ti, int tj, int v) {
  const int p = mm_pair(ti, tj);
  return v == 0 ? b->C + p : b->bv_start[p] + v - 1;
}

int mm_tri_slot(const MmData* b, int ta, int m1, int tc, int m2, int tb) {
  const int s1 = mm_lbij(b->bv_list, b->bv_start, ta, tc, m1, b->A);
  const int s2 = mm_lbij(b->bv_list, b->bv_start, tb, tc, m2, b->A);
  if (s1 < 0 || s2 < 0) return -1;
  const int a1 = b->arm_pos[s1], a2 = b->arm_pos[s2];
  if (a1 < 0 || a2 < 0) return -1;
  const int hi = std::max(a1, a2), lo = std::min(a1, a2);
  return b->tri_start[tc] + packed_size(hi) + lo;
}

int mm_quad_slot(const MmData* b, int t1, int m12, int t2, int m23, int t3, int m34, int t4) {
  if (m12 == 0 || m23 == 0 || m34 == 0) return -1;
  const int g = mm_lbij(b->bv_list, b->bv_start, t2, t3, m23, b->A);
  const int s1 = mm_lbij(b->bv_list, b->bv_start, t1, t2, m12, b->A);
  const int s4 = mm_lbij(b->bv_list, b->bv_start, t4, t3, m34, b->A);
  if (g < 0 || s1 < 0 || s4 < 0) return -1;
  const int w = g / 2;
  const int e1 = b->end_pos[s1], e4 = b->end_pos[s4];
  if (e1 < 0 || e4 < 0) return -1;
  if (t2 == t3) {
    const int x = b->end_order[b->end_start[2 * w] + e4], y = b->end_order[b->end_start[2 * w] + e1];
    if (x < 0 || y < 0) return -1;
    return b->quad_start[w] + std::max(x, y) * (std::max(x, y) + 1) / 2 + std::min(x, y);
  }
  const int es = t2 < t3 ? e1 : e4, el = t2 < t3 ? e4 : e1;
  const int x = b->end_order[b->end_start[2 * w + 1] + el], y = b->end_order[b->end_start[2 * w] + es];
  if (x < 0 || y < 0) return -1;
  return b->quad_start[w] + x * b->quint_count[2 * w] + y;
}

namespace {

// mm_ibn: bv_start and bv_list from the mode-0 list.
void ibn(MmData* b, const int32_t* list, int n) {
  const int64_t ta = mm_ta(b);
  std::fill(b->bv_start, b->bv_start + ta + 1, 0);
  for (int k = 0; k < n; ++k) ++b->bv_start[mm_pair(list[3 * k], list[3 * k + 1]) + 1];
  for (int64_t p = 0; p < ta; ++p) b->bv_start[p + 1] += b->bv_start[p];
  // Fill run by run in first-appearance order: count placed entries per pair.
  for (int64_t p = 0; p < ta; ++p) {
    int at = b->bv_start[p];
    for (int k = 0; k < n; ++k)
      if (mm_pair(list[3 * k], list[3 * k + 1]) == p) b->bv_list[at++] = list[3 * k + 2];
  }
}

// Positions of arms among their centre (or inner) type.
int mm_iabn(int32_t* position, int32_t* count, const MmData* b, const int32_t* list, int n, int triangles) {
  std::fill(count, count + b->A + (triangles ? 1 : 0), 0);
  for (int k = 0; k < n; ++k) {
    const int s = mm_lbij(b->bv_list, b->bv_start, list[3 * k], list[3 * k + 1], list[3 * k + 2], b->A);
    if (s < 0) stopf("ijk?\n");
    position[s] = count[list[3 * k + 1]]++;
  }
  int total = 0;
  for (int t = 0; t < b->A; ++t) {
    const int c = count[t];
    if (triangles) {
      count[t] = total;
      total += packed_size(c);
    } else {
      total += c;
    }
  }
  if (triangles) count[b->A] = total;
  return total;
}

// end_start, pair by pair, returns nS.
int mm_kbzn(MmData* b) {
  int sum = 0;
  for (int i = 0; i < b->A; ++i)
    for (int j = 0; j <= i; ++j) {
      const int p = packed_size(i) + j;
      for (int w = b->bv_start[p]; w < b->bv_start[p + 1]; ++w) {
        b->end_start[2 * w] = sum;
        sum += b->end_count[j];
        b->end_start[2 * w + 1] = sum;
        sum += b->end_count[i];
      }
    }
  b->end_start[2 * b->C] = sum;
  return sum;
}

// end_order, quint_count and quad_start from the mode-3 list.
int mm_ibzn(MmData* b, const int32_t* list, int n) {
  std::fill(b->end_order, b->end_order + b->nS, -1);
  std::fill(b->quint_count, b->quint_count + 2 * b->C, 0);
  for (int k = 0; k < n; ++k) {
    const int32_t* x = list + 5 * k;  // outer, centre, other, m_end, m_mid
    const int mid = mm_lbij(b->bv_list, b->bv_start, x[1], x[2], x[4], b->A);
    const int end = mm_lbij(b->bv_list, b->bv_start, x[0], x[1], x[3], b->A);
    if (mid < 0 || end < 0 || b->end_pos[end] < 0) stopf("ijk?\n");
    const int w = mid / 2;
    const int g = x[2] < x[1] ? 2 * w + 1 : 2 * w;
    b->end_order[b->end_start[g] + b->end_pos[end]] = b->quint_count[g]++;
  }
  int total = 0;
  for (int i = 0; i < b->A; ++i)
    for (int j = 0; j <= i; ++j) {
      const int p = packed_size(i) + j;
      for (int w = b->bv_start[p]; w < b->bv_start[p + 1]; ++w) {
        b->quad_start[w] = total;
        const int q = b->quint_count[2 * w];
        total += i == j ? packed_size(q) : q * b->quint_count[2 * w + 1];
      }
    }
  b->quad_start[b->C] = total;
  return total;
}

// Every block's index table.
int mm_mp(MmData* b) {
  int result = 0;
  for (int i = 0; i < kMmBlocks; ++i) {
    const MmBlockEntry* e = mm_pn(b, i);
    std::fill(b->index[i], b->index[i] + mm_index_slots(b, i), -1);
    for (int r = 0; r < b->count[i]; ++r) {
      const int32_t* k = reinterpret_cast<const int32_t*>(mm_row(b, i, r) + e->key_offset);
      int slot = -1;
      if (e->arity == 1) {
        slot = type_of(b, k[0]);
      } else if (e->arity == 2) {
        const int ti = type_of(b, k[0]), tj = type_of(b, k[2]);
        const int s = mm_lbij(b->bv_list, b->bv_start, ti, tj, k[1], b->A);
        if (s >= 0) slot = e->flag ? s : s / 2;
      } else if (e->arity == 3) {
        slot = mm_tri_slot(b, type_of(b, k[0]), k[1], type_of(b, k[2]), k[3], type_of(b, k[4]));
        const int open = (k[1] == 0) + (k[3] == 0);
        int32_t& arms = b->open_arms[type_of(b, k[2])];
        arms = std::max(arms, open);
      } else {
        if (!e->flag) continue;
        if (k[1] == 0 || k[3] == 0 || k[5] == 0) continue;
        slot = mm_quad_slot(b, type_of(b, k[0]), k[1], type_of(b, k[2]), k[3], type_of(b, k[4]), k[5],
                            type_of(b, k[6]));
      }
      if (slot < 0) {
        result = -2;
        continue;
      }
      b->index[i][slot] = r;
    }
  }
  return result;
}

}  // namespace

MmData* mm_index(MmData* b) {
  b->C = mm_bn(nullptr, b, 1, 0);
  b->nV = b->nS = b->nY = 0;
  b = mm_pmem(b);

  int32_t* list = nullptr;
  int n = mm_bn(&list, b, 1, 0);
  ibn(b, list, n);
  arena_free(list);

  std::fill(b->arm_pos, b->arm_pos + 2 * (mm_ta(b) + b->C), -1);
  std::fill(b->open_arms, b->open_arms + b->A, 0);
  n = mm_bn(&list, b, 0, 1);
  const int nv = mm_iabn(b->arm_pos, b->tri_start, b, list, n, 1);
  arena_free(list);
  b->nV = nv;
  b = mm_pmem(b);

  std::fill(b->end_pos, b->end_pos + 2 * b->C, -1);
  n = mm_bn(&list, b, 1, 2);
  mm_iabn(b->end_pos, b->end_count, b, list, n, 0);
  arena_free(list);
  b->nS = mm_kbzn(b);
  b = mm_pmem(b);

  n = mm_bn(&list, b, 1, 3);
  const int ny = mm_ibzn(b, list, n);
  arena_free(list);
  b->nY = ny;
  b = mm_pmem(b);
  mm_mp(b);
  return b;
}

}  // namespace qv
