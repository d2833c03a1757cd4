// Whole-list routines of internal coordinates: evaluation with derivatives,
// adding and removing entries, weights, torsion wrapping and the two prints.
//
// A list carries no count: every routine walks to the terminator (type 0).
// CoordAdd also takes the capacity, so that an append can never write past
// the end of the caller's array; the set builders keep their own count.
//
// Tests: tests/geometry/coordinates/coordinate_list_test.cpp.
#include "geometry/coordinates/coordinate_list.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "geometry/coordinates/internal_coordinates.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

// Evaluates, edits, weights and prints a flat list of stretches, bends and torsions. CoordAdd
// changes the list in place; CoordVal turns it and a set of positions into values and derivative
// rows, CoordW into weights, and ang2pi then folds the torsion values. These arrays are tied to
// the list by entry number alone, so a removal, which moves later entries down, leaves arrays
// filled earlier out of step until they are computed again. The prints only read the list.
const char coordtype[6][16] = {"", "stretch", "bend", "torsion", "bend-1", "bend-2"};

int CoordCount(const int32_t* list) {
  int n = 0;
  while (list[kCoordEntry * n] != 0) ++n;
  return n;
}

int CoordAtoms(int type) { return type == 1 ? 2 : (type == 2 ? 3 : 4); }

void CoordVal(double* values, double* B, double* B2, const double* positions, const int32_t* list) {
  for (int n = 0; list[kCoordEntry * n] != 0; ++n) {
    const int32_t* e = list + kCoordEntry * n;
    double* g = B != nullptr ? B + kCoordB * n : nullptr;
    // Second derivatives need the first-derivative row too: with B null, h stays null and a given
    // B2 is zeroed below but not filled.
    double* h = B != nullptr && B2 != nullptr ? B2 + kCoordB2 * n : nullptr;
    if (B != nullptr)
      for (int k = 0; k < kCoordB; ++k) g[k] = 0.0;
    if (B2 != nullptr)
      for (int k = 0; k < kCoordB2; ++k) B2[kCoordB2 * n + k] = 0.0;
    const int type = e[0];
    if (type < 1 || type > 5) continue;
    const double* ri = positions + 3 * e[1];
    // The same atom as i and j (one position object) is the reference axis of a linear bend.
    const double* rj = positions + 3 * e[2];
    // The offsets into h follow the block sizes: 6 doubles for a symmetric same-atom block, 9 for
    // a two-atom block. A stretch fills 6 + 9 + 6 = 21, a bend 45, a four-atom type all 78.
    // Offsets are added only when h is set, so a null stays null.
    if (type == 1) {
      values[n] = g == nullptr ? coord1(ri, rj)
                               : coord1xx(ri, rj, g, g + 3, h, h == nullptr ? nullptr : h + 6,
                                          h == nullptr ? nullptr : h + 15);
      continue;
    }
    // Formed only after stretches have left the loop: their k slot is -1 and would point before
    // the array. The same holds for l below.
    const double* rk = positions + 3 * e[3];
    if (type == 2) {
      if (g == nullptr) {
        values[n] = coord2(ri, rj, rk);
      } else if (h == nullptr) {
        values[n] = coord2x(ri, rj, rk, g, g + 3, g + 6);
      } else {
        values[n] = coord2xx(ri, rj, rk, g, g + 3, g + 6, h, h + 6, h + 15, h + 21, h + 30, h + 39);
      }
      continue;
    }
    const double* rl = positions + 3 * e[4];
    using Kernel = double (*)(const double*, const double*, const double*, const double*, double*, double*, double*,
                              double*, double*, double*, double*, double*, double*, double*, double*, double*, double*,
                              double*);
    static constexpr Kernel kKernel[3] = {coord3xx, coord4xx, coord5xx};
    // Types 3, 4, 5 pick kernels 0, 1, 2; the range check above keeps the index inside the table.
    const Kernel f = kKernel[type - 3];
    if (g == nullptr) {
      values[n] = f(ri, rj, rk, rl, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, nullptr, nullptr);
    } else if (h == nullptr) {
      values[n] = f(ri, rj, rk, rl, g, g + 3, g + 6, g + 9, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, nullptr);
    } else {
      values[n] = f(ri, rj, rk, rl, g, g + 3, g + 6, g + 9, h, h + 6, h + 15, h + 21, h + 30, h + 39, h + 45, h + 54,
                    h + 63, h + 72);
    }
  }
}

namespace {

// Compares up to the symmetry of each type: torsion 0-1-2-3 equals 3-2-1-0, and bend 0-1-2 equals
// 2-1-0 but not 1-0-2. Stretches ignore k and l, bends ignore l, so callers may pass anything
// there.
bool matches(const int32_t* e, int t, int i, int j, int k, int l) {
  if (e[0] != t) return false;
  switch (t) {
    case 1:
      return (e[1] == i && e[2] == j) || (e[1] == j && e[2] == i);
    case 2:
      return e[2] == j && ((e[1] == i && e[3] == k) || (e[1] == k && e[3] == i));
    case 3:
      return (e[1] == i && e[2] == j && e[3] == k && e[4] == l) || (e[1] == l && e[2] == k && e[3] == j && e[4] == i);
    default:
      return e[1] == i && e[2] == j && e[3] == k && e[4] == l;
  }
}

}  // namespace

int CoordAdd(int32_t* list, int capacity, int type, int i, int j, int k, int l) {
  if (type == 0 || std::abs(type) >= 6) return -1;
  const int t = std::abs(type);
  const int count = CoordCount(list);
  int found = -1;
  for (int n = 0; n < count; ++n) {
    if (matches(list + kCoordEntry * n, t, i, j, k, l)) {
      found = n;
      break;
    }
  }
  if (type > 0) {
    // Looked up before the capacity test, so asking for a coordinate already present succeeds on a
    // full list.
    if (found >= 0) return found;
    if (count >= capacity)
      stopf(" CoordAdd: the coordinate list is full (%d entries), no room for %s %d %d %d %d\n", capacity,
            coordtype[t], i + 1, j + 1, k + 1, l + 1);
    int32_t* e = list + kCoordEntry * count;
    e[0] = type;
    e[1] = i;
    e[2] = j;
    e[3] = k;
    e[4] = l;
    // The new terminator is one word past the entry. Filling the last free slot (count = capacity
    // - 1) puts it at index 5 capacity, the final word of the array.
    e[kCoordEntry] = 0;
    return count;
  }
  if (found < 0) return count;
  // Closes the gap by moving later entries down one place, which keeps their order. With entries
  // 0..3 and found = 1, entries 2 and 3 become 1 and 2, and the terminator lands on 3.
  for (int n = found; n + 1 < count; ++n)
    for (int w = 0; w < kCoordEntry; ++w) list[kCoordEntry * n + w] = list[kCoordEntry * (n + 1) + w];
  list[kCoordEntry * (count - 1)] = 0;
  return count - 1;
}

void CoordW(const int32_t* list, double* weights, double w_stretch, double w_bend, double w_torsion) {
  for (int n = 0; list[kCoordEntry * n] != 0; ++n) {
    const int type = list[kCoordEntry * n];
    if (type == 1)
      weights[n] = w_stretch;
    else if (type == 2)
      weights[n] = w_bend;
    else if (type >= 3 && type <= 5)
      weights[n] = w_torsion;
  }
}

void ang2pi(double* values, const int32_t* list) {
  constexpr double kPi = std::numbers::pi;
  for (int n = 0; list[kCoordEntry * n] != 0; ++n) {
    if (list[kCoordEntry * n] != 3) continue;
    double v = values[n];
    // Number of whole turns to take off. For v = 10, (3.14 + 10) / 6.28 = 2.09 gives m = 2 and v =
    // 10 - 12.57 = -2.57. Values already within -pi .. pi, ends included, are left as they are.
    const double m = std::trunc((kPi + std::fabs(v)) / (2.0 * kPi));
    if (v > kPi)
      v -= 2.0 * kPi * m;
    else if (v < -kPi)
      v += 2.0 * kPi * m;
    values[n] = v;
  }
}

void CoordPrn(const int32_t* list) {
  const int count = CoordCount(list);
  int top = 0;
  for (int n = 0; n < count; ++n) {
    const int32_t* e = list + kCoordEntry * n;
    for (int a = 1; a <= CoordAtoms(e[0]); ++a)
      if (e[a] > top) top = e[a];
  }
  // Highest atom used in the list plus one, not the size of the molecule; it sizes the sort arrays
  // and the column width. An empty list gives 1.
  const int natom = top + 1;
  int width = 1;
  for (int v = natom; v >= 10; v /= 10) ++width;
  std::printf(" coord=\n");

  // Counting sort by key atom: counts, offsets, then the entries in order.
  int32_t* scratch = arena_alloc<int32_t>(2 * static_cast<int64_t>(natom) + count + 1);
  int32_t* tally = scratch;
  int32_t* start = scratch + natom;
  int32_t* order = start + natom + 1;
  auto group = [&](auto selected, auto key) {
    for (int a = 0; a < natom; ++a) tally[a] = 0;
    for (int n = 0; n < count; ++n)
      if (selected(list + kCoordEntry * n)) ++tally[key(list + kCoordEntry * n)];
    start[0] = 0;
    for (int a = 0; a < natom; ++a) start[a + 1] = start[a] + tally[a];
    // From here tally holds the next free place of each atom instead of its count. Keys 2, 1, 2
    // give starts 0, 0, 1, 3 and the order 1, 0, 2: entries sharing an atom keep their list order.
    for (int a = 0; a < natom; ++a) tally[a] = start[a];
    for (int n = 0; n < count; ++n)
      if (selected(list + kCoordEntry * n)) order[tally[key(list + kCoordEntry * n)]++] = n;
    for (int a = 0; a < natom; ++a) {
      for (int p = start[a]; p < start[a + 1]; ++p) {
        if (p > start[a] && (p - start[a]) % 6 == 0) std::printf("\n");
        const int32_t* e = list + kCoordEntry * order[p];
        const int used = CoordAtoms(e[0]);
        int atom[4];
        // Back to 1-based atoms, with 0 in the slots the type does not use.
        for (int s = 0; s < 4; ++s) atom[s] = s < used ? e[s + 1] + 1 : 0;
        std::printf("  %1d,%*d,%*d,%*d,%*d,", e[0], width, atom[0], width, atom[1], width, atom[2], width, atom[3]);
      }
      if (start[a + 1] > start[a]) std::printf("\n");
    }
  };
  // Stretches go under their higher atom, bends under the centre, and four-atom types under the
  // higher of their two middle atoms.
  group([](const int32_t* e) { return e[0] == 1; }, [](const int32_t* e) { return e[1] > e[2] ? e[1] : e[2]; });
  group([](const int32_t* e) { return e[0] == 2; }, [](const int32_t* e) { return e[2]; });
  group([](const int32_t* e) { return e[0] > 2; }, [](const int32_t* e) { return e[2] > e[3] ? e[2] : e[3]; });
  arena_free(scratch);
}

void princo(const int32_t* list, int count, std::initializer_list<CoordColumn> columns) {
  princo(list, count, static_cast<int>(columns.size()), columns.begin());
}

// Trusts count and does not look for the terminator, so count must not exceed the entries present
// or the length of any column.
void princo(const int32_t* list, int count, int ncol, const CoordColumn* columns) {
  auto rule = [&] {
    // The 30 dashes span the fixed part of a row, and each further 12 match one %12.6lf column;
    // change the widths together.
    std::printf("\n ------------------------------");
    for (int c = 0; c < ncol; ++c) std::printf("------------");
  };
  std::printf("\n INTERNAL COORDINATES");
  rule();
  std::printf("\n  No.  Type      i   j   k   l ");
  for (int c = 0; c < ncol; ++c) std::printf("%12s", columns[c].title);
  rule();
  for (int n = 0; n < count; ++n) {
    const int32_t* e = list + kCoordEntry * n;
    const int type = e[0];
    const char* name = type >= 0 && type <= 5 ? coordtype[type] : "";
    // Unused slots hold -1 and so print as 0.
    std::printf("\n %4d %-7s %4d%4d%4d%4d ", n + 1, name, e[1] + 1, e[2] + 1, e[3] + 1, e[4] + 1);
    for (int c = 0; c < ncol; ++c) {
      double f = 1.0;
      if (columns[c].convert != 0) f = type == 1 ? kCoordAngstromPerBohr : kCoordDegreePerRad;
      std::printf("%12.6lf", f * columns[c].values[n]);
    }
  }
  rule();
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace qv
