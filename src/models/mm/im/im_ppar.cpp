// The selectors of the IM parameters: one letter, a bracketed fragment name
// (two names joined by ':' for a pair block, letter b only) and a decimal
// index counted from 1; text after the index is ignored.
#include <cstdio>
#include <cstring>

#include "models/mm/im/im_fit.hpp"

namespace qv {

namespace {

int find_fragment(const ImData* b, const char* name) {
  for (int f = 0; f < b->count; ++f)
    if (std::strcmp(b->frag[f].name, name) == 0) return f;
  return -1;
}

// The bound double of one selector, or null.
double* resolve(const char* name, ImData* b) {
  char sel[kImName + 1];
  const size_t len = strnlen(name, kImName);
  std::memcpy(sel, name, len);
  sel[len] = '\0';
  char* open = std::strchr(sel, '[');
  if (open != sel + 1) return nullptr;
  char* close = std::strchr(open, ']');
  if (!close) return nullptr;
  char* colon = std::strchr(open, ':');
  if (colon && colon > close) return nullptr;
  int k = 0;
  if (std::sscanf(close + 1, "%d", &k) != 1) return nullptr;
  *close = '\0';
  const char letter = sel[0];
  if (colon) {
    *colon = '\0';
    const int fa = find_fragment(b, open + 1), fb = find_fragment(b, colon + 1);
    if (letter != 'b' || fa < 0 || fb < 0 || k < 1 || k > im_pair_size(b, fa, fb)) return nullptr;
    return &b->pair[im_pair_index(fa, fb)][k - 1];
  }
  const int f = find_fragment(b, open + 1);
  if (f < 0 || k < 1 || k > b->frag[f].r) return nullptr;
  ImFragment& g = b->frag[f];
  switch (letter) {
    case 'c': return &g.c[k - 1];
    case 'd': return &g.d[k - 1];
    case 'a': return &g.a[k - 1];
    case 'b': return &g.b[k - 1];
    default: return nullptr;
  }
}

}  // namespace

int im_ppar(FitParameter* params, ImData* b, int count) {
  for (int i = 0; i < count; ++i) {
    FitParameter& p = params[i];
    for (int32_t& key : p.keys) key = -1;
    p.value = resolve(p.name, b);
    if (!p.value) return -1 - i;
  }
  return count > 0 ? count : 0;
}

}  // namespace qv
