// Bond graph and atom typing. An atom's environment is walked shell by
// shell over the dense bond matrix: every reached atom records its atomic
// number, its shell and its bonds to the previous, the same and the next
// shell. Sorted as signed integers the codes are ordered by shell, then
// atomic number, then the counts, so two environments are the same graph
// neighbourhood (to the depth) exactly when their sorted lists are equal;
// the typing patterns are such lists, compared position by position.
#include "models/dm/drivers/dm_kb.hpp"

#include <cmath>
#include <cstdio>

#include "models/dm/drivers/dm_text.hpp"
#include "numlib/numerics/sorting.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kUnvisited = 63;

struct Code {
  int z, shell, prev, same, next;
};

}  // namespace

void dm_kb(int32_t* bonds, const int32_t* elem, const double* xyz, const double* rb, int n) {
  if (n < 1) return;
  for (int i = 0; i < n; ++i) bonds[i * n + i] = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const double dx = xyz[3 * i] - xyz[3 * j], dy = xyz[3 * i + 1] - xyz[3 * j + 1], dz = xyz[3 * i + 2] - xyz[3 * j + 2];
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      const int32_t bonded = d < rb[dm_pair(elem[i], elem[j])] ? 1 : 0;  // NaN: not bonded
      bonds[i * n + j] = bonded;
      bonds[j * n + i] = bonded;
    }
}

int dm_cbnn(int32_t* codes, const int32_t* Z, const int32_t* bonds, int centre, int n, int depth) {
  // The fields of each atom, packed at the end.
  auto* c = static_cast<Code*>(memm(nullptr, sizeof(Code) * static_cast<uint64_t>(n > 0 ? n : 1), 1));
  for (int a = 0; a < n; ++a) c[a] = Code{Z[a] & 255, kUnvisited, 0, 0, 0};
  c[centre].shell = 0;
  // A not-reached atom counts as shell -1 in the comparisons of the last shell.
  auto shell_of = [&](int a) { return c[a].shell == kUnvisited ? -1 : c[a].shell; };
  for (int i = 0; i <= depth; ++i) {
    const bool last = i == depth;
    for (int r = 0; r < n; ++r) {
      if (c[r].shell != i) continue;
      for (int s = 0; s < n; ++s) {
        if (bonds[r * n + s] == 0) continue;
        if (!last && c[s].shell == kUnvisited) {
          c[s].shell = i + 1;
        } else if (shell_of(s) == i - 1) {
          ++c[r].prev;
          ++c[s].next;
        } else if (shell_of(s) == i) {
          ++c[r].same;
        }
      }
    }
  }
  int m = 0;
  for (int a = 0; a < n; ++a)
    if (c[a].shell < 32) codes[m++] = dm_code(c[a].z, c[a].shell, c[a].prev, c[a].same, c[a].next);
  codes[m] = kDmCodeEnd;
  arena_free(c);
  return m;
}

int dm_ka(int32_t* types, const int32_t* Z, const int32_t* bonds, const DmData* b, int n) {
  auto* work = arena_alloc<int32_t>(2 * int64_t{n} + 1);
  int32_t *codes = work, *tmp = work + n + 1;
  int untyped = 0;
  for (int a = 0; a < n; ++a) {
    const int m = dm_cbnn(codes, Z, bonds, a, n, b->ndepth);
    nsort(codes, tmp, m);
    types[a] = -1;
    for (int k = 0; k < b->npat; ++k) {
      const TypePattern& p = b->k[k];
      if (p.count != m) continue;
      bool same = true;
      for (int i = 0; i <= m && same; ++i) same = p.codes[i] == codes[i];
      if (same) {
        types[a] = p.type;
        break;
      }
    }
    if (types[a] < 0) {
      std::printf("! %3d: ", a + 1);
      dm_p_c(codes);
      ++untyped;
    }
  }
  arena_free(work);
  return untyped;
}

}  // namespace qv
