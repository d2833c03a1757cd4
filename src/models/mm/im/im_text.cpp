// The "$imdata" section: reader, writer and the normalisation of the block.
//
// The reader follows the grammar item by item with fscanf, so line breaks are
// free. A list (atom lines, site lines) ends at the first item that does not
// start such a line: fscanf hands the offending character back, and the next
// letter check ("x", "e", "c") decides. A line begun but not completed is a
// failed read, so no half-read atom or site is dropped silently. The limits
// of the block (16 fragments, 16 atoms, rows 1 .. 64, 31-character names)
// are checked here because nothing later could: a write past them would land
// in the next slot.
#include <cctype>
#include <cstring>

#include "models/mm/im/im_text.hpp"
#include "numlib/numerics/splines.hpp"

namespace qv {

namespace {

constexpr int kWord = 64;  // read width of words; anything of kImName or more is refused

bool same_word(const char* w, const char* ref) {
  for (; *w && *ref; ++w, ++ref)
    if (std::tolower(static_cast<unsigned char>(*w)) != std::tolower(static_cast<unsigned char>(*ref))) return false;
  return *w == *ref;
}

// Reads one word of at most kImName - 1 characters into dst.
bool read_name(FILE* in, char* dst) {
  char w[kWord];
  if (std::fscanf(in, " %63s", w) != 1 || std::strlen(w) >= static_cast<size_t>(kImName)) return false;
  std::memcpy(dst, w, std::strlen(w) + 1);
  return true;
}

bool letter(FILE* in, char want) {
  char c = 0;
  return std::fscanf(in, " %c", &c) == 1 && c == want;
}

int find_fragment(const ImData* b, int count, const char* name) {
  for (int f = 0; f < count; ++f)
    if (std::strcmp(b->frag[f].name, name) == 0) return f;
  return -1;
}

bool read_fragment(FILE* in, ImFragment* g) {
  if (!read_name(in, g->name)) return false;
  g->n = 0;
  while (g->n < kImAtoms) {
    char w[kWord];
    double* x = g->xa[g->n];
    const int got = std::fscanf(in, " %d %lf %lf %lf %63s", &g->z[g->n], &x[0], &x[1], &x[2], w);
    if (got == 0) break;
    if (got != 5 || std::strlen(w) >= static_cast<size_t>(kImName)) return false;
    std::memcpy(g->type[g->n], w, std::strlen(w) + 1);
    ++g->n;
  }
  if (g->n == 0 || !letter(in, 'x')) return false;
  g->m = 0;
  g->r = 0;
  while (g->m < kImSites) {
    int row = 0;
    double* x = g->xs[g->m];
    const int got = std::fscanf(in, " %d %lf %lf %lf", &row, &x[0], &x[1], &x[2]);
    if (got == 0) break;
    if (got != 4 || row < 1 || row > kImSites) return false;
    g->row[g->m++] = row - 1;
    if (row > g->r) g->r = row;
  }
  if (g->m == 0) return false;
  if (std::fscanf(in, " e %lf h %lf q %d", &g->e, &g->h, &g->q) != 3 || !letter(in, 'c')) return false;
  for (int i = 0; i < g->r; ++i)
    if (std::fscanf(in, " %lf %lf %lf %lf", &g->c[i], &g->d[i], &g->a[i], &g->b[i]) != 4) return false;
  std::printf(" %-16s N=%2d M=%2d E=%14.8lf\n", g->name, g->n, g->m, g->e);
  return true;
}

// Text rows belong to the second-named fragment B; storage rows to the higher index.
bool read_pair(FILE* in, ImData* b, int count) {
  char na[kImName], nb[kImName];
  if (!read_name(in, na) || !read_name(in, nb)) return false;
  const int fa = find_fragment(b, count, na), fb = find_fragment(b, count, nb);
  if (fa < 0 || fb < 0) return false;
  double* g = b->pair[im_pair_index(fa, fb)];
  const int ra = b->frag[fa].r, rb = b->frag[fb].r;
  if (fa == fb) {
    for (int k = 0; k < rb * (rb + 1) / 2; ++k)
      if (std::fscanf(in, " %lf", &g[k]) != 1) return false;
  } else {
    for (int i = 0; i < rb; ++i)
      for (int j = 0; j < ra; ++j)
        if (std::fscanf(in, " %lf", fb > fa ? &g[i * ra + j] : &g[j * rb + i]) != 1) return false;
  }
  std::printf(" %-16s %-16s\n", na, nb);
  return true;
}

// The next character after blanks, tabs and newlines.
int next_item(FILE* in) {
  int c;
  do c = std::fgetc(in);
  while (c != EOF && std::isspace(c));
  return c;
}

bool find_section(FILE* in, const char* word) {
  int c;
  while ((c = std::fgetc(in)) != EOF) {
    if (c != '$') continue;
    char w[kWord];
    if (std::fscanf(in, "%63s", w) == 1 && same_word(w, word)) return true;
  }
  return false;
}

}  // namespace

void im_input(FILE* in, const char* word, ImData* b) {
  std::memset(static_cast<void*>(b), 0, sizeof *b);
  std::rewind(in);
  if (!find_section(in, word)) return;
  b->count = -1;
  int count = 0;
  for (;;) {
    const int c = next_item(in);
    if (c == '$') {
      char w[kWord];
      if (std::fscanf(in, "%63s", w) != 1) return;
      if (same_word(w, "end")) break;
    } else if (c == '@') {
      if (count == kImFragments || !read_fragment(in, &b->frag[count])) return;
      ++count;
    } else if (c == '&') {
      if (!read_pair(in, b, count)) return;
    } else {
      return;
    }
  }
  b->count = count;
}

void im_print(FILE* out, const char* header, const ImData* b) {
  std::fprintf(out, "%s\n\n", header);
  for (int f = 0; f < b->count; ++f) {
    const ImFragment& g = b->frag[f];
    std::fprintf(out, "@ %s\n", g.name);
    for (int i = 0; i < g.n; ++i)
      std::fprintf(out, "%3d %14.10lf %14.10lf %14.10lf %s\n", g.z[i], g.xa[i][0], g.xa[i][1], g.xa[i][2], g.type[i]);
    std::fprintf(out, "x\n");
    for (int s = 0; s < g.m; ++s)
      std::fprintf(out, "%3d %14.10lf %14.10lf %14.10lf\n", g.row[s] + 1, g.xs[s][0], g.xs[s][1], g.xs[s][2]);
    std::fprintf(out, "e %16.10lf\nh %12.10lf\nq %d\nc\n", g.e, g.h, g.q);
    for (int i = 0; i < g.r; ++i)
      std::fprintf(out, " %13.10lf %12.10lf %12.10lf %13.10lf\n", g.c[i], g.d[i], g.a[i], g.b[i]);
    std::fprintf(out, "\n");
  }
  for (int j = 0; j < b->count; ++j)
    for (int k = 0; k <= j; ++k) {
      const double* g = b->pair[im_pair_index(k, j)];
      if (!(absmax(g, im_pair_size(b, k, j)) > 0.0)) continue;
      std::fprintf(out, "& %s %s\n", b->frag[k].name, b->frag[j].name);
      const int rk = b->frag[k].r;
      for (int i = 0; i < b->frag[j].r; ++i) {
        const int width = k < j ? rk : i + 1, start = k < j ? i * rk : i * (i + 1) / 2;
        for (int m = 0; m < width; ++m) std::fprintf(out, " %13.10lf", g[start + m]);
        std::fprintf(out, "\n");
      }
      std::fprintf(out, "\n");
    }
  std::fprintf(out, "$end\n");
}

void im_set(ImData* b) {
  for (int f = 0; f < b->count; ++f) {
    ImFragment& g = b->frag[f];
    double mid[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < g.n; ++i)
      for (int k = 0; k < 3; ++k) mid[k] += g.xa[i][k];
    for (int k = 0; k < 3; ++k) mid[k] /= g.n;
    for (int i = 0; i < g.n; ++i)
      for (int k = 0; k < 3; ++k) g.xa[i][k] -= mid[k];
    for (int s = 0; s < g.m; ++s)
      for (int k = 0; k < 3; ++k) g.xs[s][k] -= mid[k];
    double delta = g.q;
    int last = 0;
    for (int s = 0; s < g.m; ++s) {
      delta -= g.c[g.row[s]];
      last += g.row[s] == g.r - 1;
    }
    g.c[g.r - 1] += delta / last;
  }
}

}  // namespace qv
