// Bond topology. A bond stands in a row only where the molecule lists it; the
// reverse entry is not added, so a bond listed from one end only is seen from
// that end only, by the energy terms as by the typing.
#include "models/mm/force_field/bond_topology.hpp"

#include <cstdio>

#include "models/mm/force_field/parameter_index.hpp"

namespace qv {

// With partners and values null the same walk only counts, so the return value can size the rows
// before a second call fills them. offsets takes N + 1 entries, the last one being the total.
int mm_Kb(int32_t* partners, int32_t* values, int32_t* offsets, int32_t* counts, const int32_t* connectivity,
          const int32_t* multiplicities, int W, int N) {
  int n = 0;
  for (int i = 0; i < N; ++i) {
    if (offsets) offsets[i] = n;
    const int first = n;
    for (int k = 0; k < W; ++k) {
      const int j = connectivity[int64_t{W} * i + k];
      // The first negative partner ends the row, while a zero multiplicity skips just its own
      // slot: partners 4, 7, 2, -1 with multiplicities 1, 0, 2, 0 keep 4 and 2.
      if (j < 0) break;
      const int m = multiplicities[int64_t{W} * i + k];
      if (m == 0) continue;
      if (partners) partners[n] = j;
      if (values) values[n] = m;
      ++n;
    }
    if (counts) counts[i] = n - first;
  }
  if (offsets) offsets[N] = n;
  return n;
}

int mm_Kb0(int32_t* atoms, int32_t* offsets, const int32_t* connectivity, int W, int N) {
  int n = 0;
  // The old start of the row is carried in begin, because offsets[i] is overwritten before the row
  // is read.
  int begin = offsets[0];
  for (int i = 0; i < N; ++i) {
    const int end = offsets[i + 1];
    offsets[i] = n;
    for (int e = begin; e < end; ++e) {
      const int j = atoms[e];
      bool drop = j == i;
      for (int k = 0; k < W && !drop; ++k) {
        const int c = connectivity[int64_t{W} * i + k];
        if (c < 0) break;
        drop = c == j;
      }
      // n never passes e, so compacting in place overwrites only entries already read.
      if (!drop) atoms[n++] = j;
    }
    begin = end;
  }
  offsets[N] = n;
  return n;
}

int mm_bK(int32_t* partners, int32_t* multiplicities, const int32_t* bond_atom, const int32_t* values,
          const int32_t* bond_start, int W, int N) {
  int result = 0;
  for (int i = 0; i < N; ++i) {
    int kept = 0;
    // Counting comes before writing so that a row that is too long stays untouched; the rows after
    // it are still converted.
    for (int e = bond_start[i]; e < bond_start[i + 1]; ++e) kept += values[e] != 0;
    if (kept > W) {
      result = -1;
      continue;
    }
    int32_t* p = partners + int64_t{W} * i;
    int32_t* m = multiplicities + int64_t{W} * i;
    int k = 0;
    for (int e = bond_start[i]; e < bond_start[i + 1]; ++e)
      if (values[e] != 0) {
        p[k] = bond_atom[e];
        m[k++] = values[e];
      }
    for (; k < W; ++k) {
      p[k] = -1;
      m[k] = 0;
    }
  }
  return result;
}

int mm_mb(int32_t* values, const int32_t* bond_atom, const int32_t* bond_start, const int32_t* atom_type,
          const MmData* block, int N) {
  for (int i = 0; i < N; ++i)
    for (int e = bond_start[i]; e < bond_start[i + 1]; ++e) {
      const int v = mm_mbij(block, atom_type[i], atom_type[bond_atom[e]], values[e]);
      values[e] = v;
      // The shift by one keeps a failure at entry 0 (-1) apart from success (0).
      if (v < 0) return -1 - e;
    }
  return 0;
}

int mm_bcmp(const int32_t* partners_a, const int32_t* partners_b, const int32_t* values_a,
            const int32_t* values_b, const int32_t* offsets_a, const int32_t* offsets_b, int N) {
  int differ = 0;
  for (int i = 0; i < N; ++i)
    for (int e = offsets_a[i]; e < offsets_a[i + 1]; ++e) {
      const int j = partners_a[e];
      // The search needs no row order and takes the first match. Bonds that only B has are not
      // counted; swapping the lists finds them.
      int b = -1;
      for (int f = offsets_b[i]; f < offsets_b[i + 1]; ++f)
        if (partners_b[f] == j) {
          b = values_b[f];
          break;
        }
      if (b != values_a[e]) {
        std::printf(" i,j =%5d,%5d b =%4d,%4d\n", j + 1, i + 1, values_a[e], b);
        ++differ;
      }
    }
  return differ;
}

}  // namespace qv
