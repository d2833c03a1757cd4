// Classes of equal structures (see unique_structures.hpp). Each structure is
// compared with the class representatives newest first, so a run of equal
// consecutive structures costs one comparison each; the value of a class is
// the smaller of the direct and the mirror-image match.
// Tested by the decks tests/decks/geometry/uniq_*.
#include "geometry/dynamics/unique_structures.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "geometry/drivers/drivers.hpp"
#include "geometry/dynamics/name_patterns.hpp"
#include "geometry/structures/structure_match.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/input_files.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Room for one expanded file name, terminator included.
constexpr int kNameBytes = 192;

}  // namespace

// Greedy single pass: a structure is compared with class representatives only, so the classes
// depend on input order, and two members of one class may lie further apart than d. For the
// sequence A B B A, cls becomes 0 1 1 0, reps 0 1, and 2 is returned. Entries of reps from C on
// are not written.
int uniq_classify(int32_t* cls, int32_t* reps, const double* X, const int32_t* Z, int n, int M, double d) {
  const int64_t per = 3 * static_cast<int64_t>(n);
  int C = 0;
  for (int j = 0; j < M; ++j) {
    const double* xj = X + per * j;
    int found = -1;
    double value = 0.0;
    // The first match ends the search, so a structure within d of several representatives joins
    // the newest of them, not the closest.
    for (int k = C - 1; k >= 0; --k) {
      const double* xr = X + per * reps[k];
      const double direct = molcmp(nullptr, xr, xj, Z, Z, n, d, 0);
      const double mirror = molcmp(nullptr, xr, xj, Z, Z, n, d, 1);
      const double v = std::min(direct, mirror);
      if (v <= d) {
        found = k;
        value = v;
        break;
      }
    }
    if (found < 0) {
      reps[C] = j;
      // cls takes the index before the increment; the line printed next shows C after it, which is
      // the 1-based class number.
      cls[j] = C++;
      std::printf(" %5d => %5d\n", j + 1, C);
    } else {
      cls[j] = found;
      std::printf(" %5d =  %5d %16.10lf\n", j + 1, found + 1, value);
    }
  }
  std::printf("\n %d unique\n\n", C);
  return C;
}

void uniq_check_file(const char* file) {
  if (file[0] == '\0' || std::strcmp(file, "-") == 0) return;
  char name[kNameBytes];
  const int one = 1;
  // A trial expansion with the number 1; only success matters, the name is discarded.
  if (!format_name(name, sizeof name, file, &one, 1))
    stopf(" $uniq file=\"%s\": a name takes at most one integer conversion (%%d, %%03d, ...)\n", file);
}

void uniq_report(MoleculeBlock* mol, const int32_t* cls, const int32_t* reps, const double* X, int n, int M, int C,
                 const char* file) {
  const int64_t per = 3 * static_cast<int64_t>(n);
  if (C > 0) {
    // M structures have M - 1 successions; a single structure still gets room for one.
    const int edges = std::max(M - 1, 1);
    // One block holds four arrays: cnt and succ (edges each), row (C + 1), occ (C). M = 5 and C =
    // 2 give 4 + 4 + 3 + 2 = 13 entries. Freeing cnt releases them all.
    int32_t* cnt = arena_alloc<int32_t>(2 * static_cast<int64_t>(edges) + 2 * C + 1);
    int32_t* succ = cnt + edges;
    int32_t* row = succ + edges;
    int32_t* occ = row + C + 1;
    trajgraph(cnt, succ, row, occ, cls, C, M);
    for (int i = 0; i < C; ++i) {
      std::printf(" %4d [%4d] :", i + 1, occ[i]);
      // Successors of class i lie in row[i] to row[i + 1] - 1; a class following itself is left
      // out.
      for (int q = row[i]; q < row[i + 1]; ++q)
        if (succ[q] != i) std::printf(" %4d (%4d)", succ[q] + 1, cnt[q]);
      std::printf("\n");
    }
    arena_free(cnt);
  }
  std::printf("\n");
  for (int k = 0; k < C; ++k) {
    // Overwrites the caller's geometry: mol ends up with the last representative's coordinates.
    copy(mol->xyz, X + per * reps[k], per);
    if (std::strcmp(file, "-") == 0) {
      przmat(stdout, mol, "MOL>", 0);
    } else if (file[0] != '\0') {
      char name[kNameBytes];
      const int number = k + 1;
      if (!format_name(name, sizeof name, file, &number, 1))
        stopf(" $uniq file=\"%s\": a name takes at most one integer conversion (%%d, %%03d, ...)\n", file);
      // Without a conversion every class opens the same file, where "w" would keep only the last
      // one.
      FILE* out = fopen_written(name, std::strchr(file, '%') != nullptr ? "w" : "a", "$uniq file");
      przmat(out, mol, "", 0);
      fclose_written(out, name, "$uniq file");
    }
  }
  for (int k = 0; k < C; ++k) prcoord(mol->z, X + per * reps[k], n, 0);
}

}  // namespace qv
