// The "$mmdata" parameter text.
//
// Tokens are separated by white space and have at most 64 characters; "#"
// starts a comment up to the line end or a "$"; tokens beginning with "$" other
// than "$end" are skipped. The text is
//   [{ names } values]              header values a, mq, iv
//   ta Z name | = name ...          type table (an "=" row is an alias)
//   block { columns } rows ...      blocks in table order
// A row is its key (type names with the multiplicities between them) and one
// value per listed column. The reader's state is the block index s (-2 before
// the type table, -1 after it), which an error prints as its code.
// Lists of more than 32 columns, tokens of more than 64 characters and key or
// type names of more than 32 are refused rather than cut.
#include "models/mm/force_field/parameter_text.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "models/mm/force_field/fragment_library.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "runtime/arena.hpp"
#include "runtime/input_files.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr int kTokenMax = 64;

struct Reader {
  FILE* f;
  char tok[kTokenMax + 1] = "";
  bool pushed = false;
  bool too_long = false;
  MmData* block = nullptr;
  int s = -2;

  // Next token into tok; false at the end of the file or for an overlong one.
  bool next() {
    if (pushed) {
      pushed = false;
      return true;
    }
    int c;
    do c = std::fgetc(f);
    while (c != EOF && std::isspace(c));
    if (c == EOF) {
      tok[0] = '\0';
      return false;
    }
    int n = 0;
    while (c != EOF && !std::isspace(c)) {
      if (n == kTokenMax) {
        too_long = true;
        tok[n] = '\0';
        return false;
      }
      tok[n++] = static_cast<char>(c);
      c = std::fgetc(f);
    }
    if (c != EOF) std::ungetc(c, f);
    tok[n] = '\0';
    return true;
  }
  void skip_comment() {
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n')
      if (c == '$') {
        std::ungetc(c, f);
        return;
      }
  }
  // Prints the error with the state and the last token; the block is freed.
  MmData* fail(const char* why = nullptr) {
    if (too_long)
      std::printf("mm data error: %d '%s...': a token has at most %d characters\n", s, tok, kTokenMax);
    else if (why)
      std::printf("mm data error: %d '%s': %s\n", s, tok, why);
    else
      std::printf("mm data error: %d '%s'\n", s, tok);
    if (block) arena_free(block);
    block = nullptr;
    return nullptr;
  }
};

bool is_int(const char* t, int& v) {
  char* end;
  errno = 0;
  const long x = std::strtol(t, &end, 10);
  if (end == t || *end != '\0' || errno != 0 || x < INT32_MIN || x > INT32_MAX) return false;
  v = static_cast<int>(x);
  return true;
}

// A finite number of double precision, nothing behind it ("nan", "inf" and
// "1e400" are no parameters).
bool is_real(const char* t, double& v) {
  const char* end = nullptr;
  return parse_real(t, &v, &end) && *end == '\0';
}

int column_of(const MmBlockEntry* e, const char* name) {
  for (int c = 0; c < e->ncolumn; ++c)
    if (std::strncmp(e->columns[c], name, kMmColumnBytes) == 0) return c;
  return -1;
}

// Column names up to "}" ("{" skipped); false on an error already set up.
bool read_columns(Reader& r, const MmBlockEntry* e, int* list, int& n, const char*& why) {
  n = 0;
  for (;;) {
    if (!r.next()) return false;
    if (std::strcmp(r.tok, "}") == 0) return true;
    if (std::strcmp(r.tok, "{") == 0) continue;
    const int c = column_of(e, r.tok);
    if (c < 0) return false;
    if (n == kMmMaxColumns) {
      why = "a column list has at most 32 names";
      return false;
    }
    list[n++] = c;
  }
}

// One value per listed column into a row laid out as e.
bool read_values(Reader& r, const MmBlockEntry* e, char* row, const int* list, int n, const char*& why) {
  static char reason[64 + kMmColumnBytes];
  for (int k = 0; k < n; ++k) {
    if (!r.next()) return false;
    const int c = list[k];
    if (c < e->ndouble) {
      double v;
      if (!is_real(r.tok, v)) {
        std::snprintf(reason, sizeof reason, "column %.*s takes a finite number", kMmColumnBytes, e->columns[c]);
        why = reason;
        return false;
      }
      std::memcpy(row + 8 * c, &v, sizeof v);
    } else {
      int v;
      if (!is_int(r.tok, v)) return false;
      std::memcpy(row + 8 * e->ndouble + 4 * (c - e->ndouble), &v, sizeof v);
    }
  }
  return true;
}

bool name_fits(const char* name) { return std::strlen(name) <= kMmNameBytes; }

void add_type(Reader& r, int z, int t, const char* name) {
  MmData* b = r.block;
  ++b->T;
  if (t == b->A) ++b->A;
  b = r.block = mm_pmem(b);
  MmTypeRow& row = b->types[b->T - 1];
  std::memset(&row, 0, sizeof row);
  std::memcpy(row.name, name, std::strlen(name));
  row.z = z;
  row.t = t;
}

// The type table after "ta"; false on an error.
bool read_types(Reader& r, const char*& why) {
  for (;;) {
    if (!r.next()) return false;
    int z;
    if (std::strcmp(r.tok, "=") == 0) {
      if (r.block->T == 0) return false;
      const MmTypeRow prev = r.block->types[r.block->T - 1];
      if (!r.next()) return false;
      if (!name_fits(r.tok)) {
        why = "a type name has at most 32 characters";
        return false;
      }
      add_type(r, prev.z, prev.t, r.tok);
    } else if (is_int(r.tok, z)) {
      if (!r.next()) return false;
      if (!name_fits(r.tok)) {
        why = "a type name has at most 32 characters";
        return false;
      }
      add_type(r, z, r.block->A, r.tok);
    } else {
      if (r.block->T == 0) return false;
      r.pushed = true;
      return true;
    }
  }
}

int block_of(const char* name) {
  for (int i = 0; i < kMmBlocks; ++i)
    if (std::strcmp(mm_pn(nullptr, i)->name, name) == 0) return i;
  return -1;
}

// A row of block s whose first key name is the current token.
bool read_row(Reader& r, const int* list, int n, const char*& why) {
  const int s = r.s;
  ++r.block->count[s];
  r.block = mm_pmem(r.block);
  const MmBlockEntry* e = mm_pn(r.block, s);
  char* row = mm_row(r.block, s, r.block->count[s] - 1);
  std::memset(row, 0, e->row_bytes);
  int32_t key[7];
  for (int k = 0; k < e->arity; ++k) {
    if (k > 0) {
      if (!r.next() || !is_int(r.tok, key[2 * k - 1])) return false;
      if (!r.next()) return false;
    }
    if (!name_fits(r.tok)) {
      why = "a type name has at most 32 characters";
      return false;
    }
    key[2 * k] = mm_ita(r.block, r.tok, 0);
    if (key[2 * k] < 0) return false;
  }
  std::memcpy(row + e->key_offset, key, sizeof(int32_t) * (2 * e->arity - 1));
  return read_values(r, e, row, list, n, why);
}

}  // namespace

MmData* mm_input(FILE* file, const char* group) {
  std::rewind(file);
  // The group: "$" and its name in lower case.
  Reader r{file};
  for (;;) {
    if (!r.next()) {
      if (!r.too_long) return nullptr;
      r.too_long = false;
      continue;
    }
    if (r.tok[0] == '$' && strcasecmp(r.tok + 1, group) == 0) break;
  }
  r.too_long = false;
  r.block = mm_pmem(nullptr);
  int list[kMmMaxColumns];
  int n = 0;
  const char* why = nullptr;
  for (;;) {
    if (!r.next()) return r.fail(r.too_long ? nullptr : "no $end");
    if (strcasecmp(r.tok, "$end") == 0) return r.block;
    if (r.tok[0] == '$') continue;
    if (r.tok[0] == '#') {
      r.skip_comment();
      continue;
    }
    if (std::strcmp(r.tok, "{") == 0) {
      if (r.s != -2) return r.fail();
      const MmBlockEntry* e = mm_pn(r.block, -1);
      int hl[kMmMaxColumns];
      int hn = 0;
      if (!read_columns(r, e, hl, hn, why)) return r.fail(why);
      why = nullptr;
      if (!read_values(r, e, reinterpret_cast<char*>(r.block), hl, hn, why)) return r.fail(why);
      continue;
    }
    if (std::strcmp(r.tok, "ta") == 0) {
      if (r.s != -2) return r.fail();
      r.s = -1;
      if (!read_types(r, why)) return r.fail(why);
      continue;
    }
    if (r.s == -2) return r.fail();
    const int i = block_of(r.tok);
    if (i >= 0) {
      if (i < r.s) return r.fail();
      r.s = i;
      if (!read_columns(r, mm_pn(nullptr, i), list, n, why)) return r.fail(why);
      continue;
    }
    if (r.s == -1) return r.fail();
    if (!read_row(r, list, n, why)) return r.fail(why);
  }
}

namespace {

// Print width of a double column over n rows of bytes apart.
int column_width(const char* first, int64_t bytes, int n, int c) {
  double m = 0;
  for (int j = 0; j < n; ++j) {
    double v;
    std::memcpy(&v, first + bytes * j + 8 * c, sizeof v);
    m = std::fmax(m, std::fabs(v));
  }
  if (m == 0) return 1;
  const int d = static_cast<int>(std::trunc(std::log10(m + 1e-8)));
  return d < 0 ? 1 : d + 1;
}

void print_names(FILE* out, const MmBlockEntry* e, const int* w) {
  for (int c = e->ndouble; c < e->ncolumn; ++c) std::fprintf(out, " %-4s", e->columns[c]);
  for (int c = 0; c < e->ndouble; ++c) std::fprintf(out, " %*s%-8s  ", w[c], "", e->columns[c]);
  std::fprintf(out, "}\n");
}

// The values of one row; after a key name that filled its field, an integer
// of three or more characters gets a blank so that it stays a token of its own.
void print_values(FILE* out, const MmBlockEntry* e, const char* row, const int* w, bool abut) {
  for (int c = e->ndouble; c < e->ncolumn; ++c) {
    int32_t v;
    std::memcpy(&v, row + 8 * e->ndouble + 4 * (c - e->ndouble), sizeof v);
    if (abut && (v >= 100 || v <= -10)) std::fputc(' ', out);
    abut = false;
    std::fprintf(out, "%3d  ", v);
  }
  for (int c = 0; c < e->ndouble; ++c) {
    double v;
    std::memcpy(&v, row + 8 * c, sizeof v);
    std::fprintf(out, " %*.8f", w[c] + 10, v);
  }
  std::fprintf(out, "\n");
}

}  // namespace

void mm_print(FILE* out, const char* heading, const MmData* block) {
  MmData* b = const_cast<MmData*>(block);
  int w[kMmMaxColumns];
  std::fprintf(out, "%s\n", heading);
  const MmBlockEntry* h = mm_pn(b, -1);
  for (int c = 0; c < h->ndouble; ++c) w[c] = column_width(h->rows, h->row_bytes, 1, c);
  std::fprintf(out, "{");
  print_names(out, h, w);
  print_values(out, h, h->rows, w, false);
  std::fprintf(out, "ta\n");
  for (int r = 0; r < b->T; ++r) {
    const MmTypeRow& t = b->types[r];
    if (r > 0 && t.t == b->types[r - 1].t)
      std::fprintf(out, "  = %.32s\n", t.name);
    else
      std::fprintf(out, "%3d %.32s\n", t.z, t.name);
  }
  for (int i = 0; i < kMmBlocks; ++i) {
    const MmBlockEntry* e = mm_pn(b, i);
    for (int c = 0; c < e->ndouble; ++c) w[c] = column_width(e->rows, e->row_bytes, b->count[i], c);
    std::fprintf(out, "%-4s%*s{", e->name, 8 * (e->arity - 1), "");
    print_names(out, e, w);
    for (int j = 0; j < b->count[i]; ++j) {
      const char* row = mm_row(b, i, j);
      int32_t key[7];
      std::memcpy(key, row + e->key_offset, sizeof(int32_t) * (2 * e->arity - 1));
      const char* name = b->types[key[0]].name;
      std::fprintf(out, " %-4.32s", name);
      for (int k = 1; k < e->arity; ++k) {
        name = b->types[key[2 * k]].name;
        std::fprintf(out, " %2d %-4.32s", key[2 * k - 1], name);
      }
      print_values(out, e, row, w, strnlen(name, kMmNameBytes) >= 4);
    }
  }
  std::fprintf(out, "$end\n");
}

void inpmm(const char* path, const char* record, const char* fragment_record) {
  if (!master) return;
  // Opened as the deck is: a FIFO or a device is refused, not waited on.
  int error = 0;
  FILE* file = path[0] ? fopen_regular(path, &error) : stdin;
  if (!file) stopf(" mm file '%s': %s\n", path, file_reason(path, error));
  std::printf("\n mm file: '%s'\n", path);
  std::fflush(stdout);
  MmData* block = mm_input(file, "mmdata");
  if (!block) {
    if (file != stdin) std::fclose(file);
    stopf(" mm file '%s': no readable $mmdata group\n", path);
  }
  block = mm_index(block);
  disk_write(record, 0, block, block->nd);
  std::printf(" nd=%d\n", block->nd);
  arena_free(block);
  auto* lib = static_cast<MmFragLib*>(memm(nullptr, kFragLibBytes, 1));
  mm_inpfrag(file, "mmfrag", lib);
  std::printf(" fragm: %d\n", lib->count);
  if (lib->count < 0) {
    if (file != stdin) std::fclose(file);
    stop();
  }
  disk_write(fragment_record, 0, lib, kFragLibBytes);
  arena_free(lib);
  if (file != stdin) std::fclose(file);
}

}  // namespace qv
