// The basis library reader: element kinds, set patterns, STO-nG expansion
// and the reading of one basis group.
//
// Group body: optional settings "c137 = c", "nuc = code", "type = word",
// "default = word", then entries until "$end", each optionally preceded by
// "set = pattern" lines: Z and a count, then
//   segmented (types 0, 1): count shells, a line "l n [s = scale]" and n
//     primitive lines "a c1 [c2 [c3 c4]]" (exponent stored as a s^2, the
//     normalisation uses a as written);
//   general contraction (types 2, 3): count is the highest l; per l a line
//     "np nc" (type 3: then nc numbers and "*"), then np rows of an exponent
//     and the coefficients of every contraction;
//   Slater (type "sto"): count lines "l n ng zeta".
// Every number and every limit is checked; a fault prints one line naming
// the group and the element and stops.
//
// Tested by tests/molecule/molecule_basis/basis_library_test.cpp.
#include "molecule/molecule_basis/basis_library.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/radial_integrals.hpp"
#include "molecule/molecule_basis/sto_ng_table.hpp"
#include "runtime/arena.hpp"
#include "runtime/input_files.hpp"
#include "runtime/input_text.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/strings.hpp"

namespace qv {
namespace {

constexpr int kNumberBytes = 128;  // a number or a keyword word
constexpr double kC137Tolerance = 1e-10;
constexpr int kMaxStoN = 7;  // highest principal quantum number of the tables
constexpr int kMaxCoefficients = 4;

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_blank(int c) { return c != '\n' && is_space(c); }

// The library is read by one thread, a character at a time: getc_unlocked
// skips the stream lock each character would take.

// The word that begins with the character c (not white space).
int read_word(FILE* f, int c, char* word, int size) {
  int n = 0;
  bool too_long = false;
  if (c == '=') {
    c = getc_unlocked(f);
    if (size > 1) word[n++] = '=';
  } else {
    while (c != EOF && !is_space(c) && c != '=') {
      if (n < size - 1) {
        word[n++] = static_cast<char>(c);
      } else {
        too_long = true;
      }
      c = getc_unlocked(f);
    }
  }
  if (c != EOF) std::ungetc(c, f);
  if (size > 0) word[n] = '\0';
  return too_long || size < 2 ? -1 : n;
}


// Coefficients per primitive in a mode and for an l.
int coefficient_count(int mode, int l) {
  if (mode == 0) return 1;
  if (mode == 1) return 2;
  return l == 0 ? 2 : 4;
}

// Where the kind's data and the messages come from.
struct Reader {
  FILE* f;
  const char* group;
  int mode;
  double inv_c;  // 1 / speed of light for the small components
  int z;         // element of the entry being read
};

// Stores primitive i of shell sh: exponent a as written, its scaled form,
// and the coefficients of normalised primitives v (count of the mode).
void store_primitive(const Reader& r, StagedShell& sh, int i, double a, double scale, const double* v) {
  const int l = sh.l;
  const double norm = 1.0 / std::sqrt(S1r(2 * l + 2, 2.0 * a));
  sh.exponent[i] = a * scale * scale;
  double c[kMaxCoefficients] = {v[0] * norm, 0.0, 0.0, 0.0};
  const int k = coefficient_count(r.mode, l);
  if (k >= 2) c[1] = v[1] * norm * r.inv_c;
  if (k == 4) {
    c[2] = v[2] * norm;
    c[3] = v[3] * norm * r.inv_c;
  } else if (r.mode != 0 && r.mode != 1) {
    c[2] = c[0];
    c[3] = c[1];
  }
  for (int j = 0; j < kMaxCoefficients; ++j) sh.c[j][i] = c[j];
}

void check_l(const Reader& r, int shell, int l) {
  if (l < 0 || l > kMaxBasisL)
    stopf("\n'%s' Z = %d: shell %d: l = %d outside 0..%d\n", r.group, r.z, shell, l, kMaxBasisL);
}

void check_exponent(const Reader& r, int shell, int primitive, double a) {
  if (!(a > 0.0) || !std::isfinite(a))
    stopf("\n'%s' Z = %d: shell %d: primitive %d: exponent %g is not positive\n", r.group, r.z, shell, primitive, a);
}

void clear_shell(StagedShell& sh, int l, int n) {
  std::memset(&sh, 0, sizeof sh);
  sh.l = l;
  sh.n = n;
}

// Segmented layout: count shells of the lines "l n [s = scale]" and n
// primitive lines each.
int read_segmented(const Reader& r, StagedShell* out, int count) {
  if (count > kMaxKindShells) stopf("\n'%s' Z = %d: %d shells, at most %d\n", r.group, r.z, count, kMaxKindShells);
  for (int s = 0; s < count; ++s) {
    int32_t l = 0;
    int32_t n = 0;
    if (!lib_int(r.f, &l) || !lib_int(r.f, &n))
      stopf("\n'%s' Z = %d: shell %d: l and the number of primitives?\n", r.group, r.z, s + 1);
    check_l(r, s + 1, l);
    if (n < 1 || n > kMaxShellPrimitives)
      stopf("\n'%s' Z = %d: shell %d: %d primitives, 1..%d allowed\n", r.group, r.z, s + 1, n, kMaxShellPrimitives);
    StagedShell& sh = out[s];
    clear_shell(sh, l, n);
    const int want = 1 + coefficient_count(r.mode, l);
    // The rest of the shell line: optional "s = scale", then optionally the
    // first primitive (the form basout prints).
    constexpr int kMaxLineWords = 3 + 1 + kMaxCoefficients;
    char w[kMaxLineWords + 1][kNumberBytes];
    int nw = 0;
    bool ok = true;
    for (int len = lib_line_word(r.f, w[nw], kNumberBytes); len != 0; len = lib_line_word(r.f, w[nw], kNumberBytes)) {
      if (len < 0 || nw == kMaxLineWords) ok = false;
      if (nw < kMaxLineWords) ++nw;
    }
    double scale = 1.0;
    int first = 0;
    if (ok && nw > 0 && lib_word_is(w[0], "s")) {
      ok = nw >= 3 && std::strcmp(w[1], "=") == 0 && word_real(w[2], &scale) && scale > 0.0;
      first = 3;
    }
    double v[1 + kMaxCoefficients];
    const int given = nw - first;
    if (ok && given != 0 && given != want) ok = false;
    for (int j = 0; ok && j < given; ++j) ok = word_real(w[first + j], &v[j]);
    if (!ok)
      stopf("\n'%s' Z = %d: shell %d: 's = scale' or a primitive of %d numbers may follow l and n\n", r.group, r.z,
            s + 1, want);
    for (int i = 0; i < n; ++i) {
      if ((i > 0 || given == 0) && lib_line_reals(r.f, v, 1 + kMaxCoefficients) != want)
        stopf("\n'%s' Z = %d: shell %d: primitive %d needs a line of %d finite numbers\n", r.group, r.z, s + 1,
              i + 1, want);
      check_exponent(r, s + 1, i + 1, v[0]);
      if (!std::isfinite(v[0] * scale * scale))
        stopf("\n'%s' Z = %d: shell %d: scaled exponent overflows\n", r.group, r.z, s + 1);
      store_primitive(r, sh, i, v[0], scale, v + 1);
    }
  }
  return count;
}

// General-contraction layout up to the highest l; each contraction becomes
// a shell over all np exponents of its l.
int read_general(const Reader& r, StagedShell* out, int lhigh, bool canonic) {
  if (lhigh > kMaxBasisL) stopf("\n'%s' Z = %d: highest l %d outside 0..%d\n", r.group, r.z, lhigh, kMaxBasisL);
  int ns = 0;
  for (int l = 0; l <= lhigh; ++l) {
    int32_t np = 0;
    int32_t nc = 0;
    if (!lib_int(r.f, &np) || !lib_int(r.f, &nc))
      stopf("\n'%s' Z = %d: l = %d: primitives and contractions?\n", r.group, r.z, l);
    if (np < 0 || np > kMaxShellPrimitives || nc < 0 || (np == 0 && nc > 0))
      stopf("\n'%s' Z = %d: l = %d: %d primitives (0..%d) and %d contractions?\n", r.group, r.z, l, np,
            kMaxShellPrimitives, nc);
    if (nc > kMaxKindShells - ns) stopf("\n'%s' Z = %d: more than %d shells\n", r.group, r.z, kMaxKindShells);
    if (canonic) {
      double skipped;
      char w[kNumberBytes];
      for (int j = 0; j < nc; ++j)
        if (!lib_real(r.f, &skipped)) stopf("\n'%s' Z = %d: l = %d: %d numbers and '*'?\n", r.group, r.z, l, nc);
      if (lib_word(r.f, w, sizeof w) != 1 || w[0] != '*')
        stopf("\n'%s' Z = %d: l = %d: %d numbers and '*'?\n", r.group, r.z, l, nc);
    }
    for (int j = 0; j < nc; ++j) clear_shell(out[ns + j], l, np);
    const int k = coefficient_count(r.mode, l);
    for (int p = 0; p < np; ++p) {
      double a;
      if (!lib_real(r.f, &a)) stopf("\n'%s' Z = %d: l = %d: exponent %d?\n", r.group, r.z, l, p + 1);
      check_exponent(r, ns + 1, p + 1, a);
      for (int j = 0; j < nc; ++j) {
        double v[kMaxCoefficients];
        for (int q = 0; q < k; ++q)
          if (!lib_real(r.f, &v[q]))
            stopf("\n'%s' Z = %d: l = %d: primitive %d: %d coefficients?\n", r.group, r.z, l, p + 1, k * nc);
        store_primitive(r, out[ns + j], p, a, 1.0, v);
      }
    }
    ns += nc;
  }
  return ns;
}

// Slater layout: count lines "l n ng zeta".
int read_slater(const Reader& r, StagedShell* out, int count) {
  if (count > kMaxKindShells) stopf("\n'%s' Z = %d: %d shells, at most %d\n", r.group, r.z, count, kMaxKindShells);
  for (int s = 0; s < count; ++s) {
    int32_t l = 0;
    int32_t n = 0;
    int32_t ng = 0;
    double zeta = 0.0;
    if (!lib_int(r.f, &l) || !lib_int(r.f, &n) || !lib_int(r.f, &ng) || !lib_real(r.f, &zeta) || !(zeta > 0.0))
      stopf("\n'%s' Z = %d: Slater shell %d: l, n, ng and zeta?\n", r.group, r.z, s + 1);
    check_l(r, s + 1, l);
    clear_shell(out[s], l, ng);
    sto_ng(out[s].exponent, out[s].c[0], n, l, ng, zeta);
  }
  return count;
}

// Exact comparison of text with the part [b, e) of a string.
bool equal_part(const char* b, const char* e, const char* text, size_t len) {
  return static_cast<size_t>(e - b) == len && std::memcmp(b, text, len) == 0;
}

}  // namespace

// ---------------------------------------------------------------- words

FILE* lib_open(const char* path, int* error) {
  if (path == nullptr || path[0] == '\0') {
    std::rewind(stdin);
    return stdin;
  }
  int code = 0;
  FILE* f = fopen_regular(path, &code);
  if (error != nullptr) *error = code;
  return f;
}

void lib_close(FILE* f) {
  if (f != nullptr && f != stdin) std::fclose(f);
}

int lib_word(FILE* f, char* word, int size) {
  int c;
  do c = getc_unlocked(f);
  while (is_space(c));
  if (c == EOF) {
    if (size > 0) word[0] = '\0';
    return 0;
  }
  return read_word(f, c, word, size);
}

int lib_line_word(FILE* f, char* word, int size) {
  int c;
  do c = getc_unlocked(f);
  while (is_blank(c));
  if (c == EOF || c == '\n') {
    if (size > 0) word[0] = '\0';
    return 0;
  }
  return read_word(f, c, word, size);
}

bool word_int(const char* word, int32_t* value) {
  if (word[0] == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(word, &end, 10);
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// A finite decimal number and nothing behind it (no "nan", "inf", "1e400"
// or "1e-320").
bool word_real(const char* word, double* value) {
  const char* end = nullptr;
  double v = 0.0;
  if (!parse_real(word, &v, &end) || *end != '\0') return false;
  *value = v;
  return true;
}

bool lib_int(FILE* f, int32_t* value) {
  char w[kNumberBytes];
  return lib_word(f, w, sizeof w) > 0 && word_int(w, value);
}

bool lib_real(FILE* f, double* value) {
  char w[kNumberBytes];
  return lib_word(f, w, sizeof w) > 0 && word_real(w, value);
}

int lib_value(FILE* f, char* value, int size) {
  char w[kNumberBytes];
  if (size > 0) value[0] = '\0';
  if (lib_word(f, w, sizeof w) != 1 || w[0] != '=') return 0;
  return lib_word(f, value, size);
}

int lib_line_reals(FILE* f, double* values, int max) {
  int c;
  do c = getc_unlocked(f);
  while (is_space(c));
  if (c == EOF) return 0;
  std::ungetc(c, f);
  int n = 0;
  bool bad = false;
  char w[kNumberBytes];
  for (int len = lib_line_word(f, w, sizeof w); len != 0; len = lib_line_word(f, w, sizeof w)) {
    double v;
    if (bad || len < 0 || !word_real(w, &v) || n == max) {
      bad = true;  // read the line to its end
      continue;
    }
    values[n++] = v;
  }
  return bad ? -1 : n;
}

// ---------------------------------------------------------------- kinds

int nbset(int32_t* kind_z, char* kind_labels, int32_t* kind_of_atom, const int32_t* z, const char* labels,
          int label_width, int natom) {
  const size_t w = static_cast<size_t>(label_width);
  int nk = 0;
  for (int i = 0; i < natom; ++i) {
    const int32_t zi = z[i] < 0 ? -z[i] : z[i];
    const char* label = labels + w * static_cast<size_t>(i);
    int k = 0;
    while (k < nk && !(kind_z[k] == zi && std::strncmp(kind_labels + w * static_cast<size_t>(k), label, w) == 0)) ++k;
    if (k == nk) {
      char* to = kind_labels + w * static_cast<size_t>(nk);
      std::strncpy(to, label, w);
      to[w - 1] = '\0';
      kind_z[nk++] = zi;
    }
    kind_of_atom[i] = k;
  }
  return nk;
}

int bset_str(const char* pattern, const char* label, int label_width, int alternative) {
  if (std::strcmp(pattern, "*") == 0) return 2;
  // The label's alternative: part `alternative` of the "&"-separated text,
  // or its last part.
  const char* end = label + strnlen(label, static_cast<size_t>(label_width));
  const char* b = label;
  const char* e = std::find(b, end, '&');
  for (int k = 0; k < alternative && e != end; ++k) {
    b = e + 1;
    e = std::find(b, end, '&');
  }
  const size_t len = static_cast<size_t>(e - b);
  for (const char* p = pattern;;) {
    const char* q = std::strchr(p, '|');
    const char* stop_at = q != nullptr ? q : p + std::strlen(p);
    if (equal_part(p, stop_at, b, len)) return 1;
    if (q == nullptr) return 0;
    p = q + 1;
  }
}

void sto_ng(double* exponents, double* coefficients, int n, int l, int ng, double zeta) {
  if (ng < 2 || ng > 6) stopf("\n sto_ng: no expansion in %d Gaussians\n", ng);
  if (n < 1 || n > kMaxStoN || l < 0 || l >= n) stopf("\n sto_ng: no expansion for n = %d, l = %d\n", n, l);
  const int row = n * (n - 1) / 2 + l;
  const double* pairs = nullptr;
  if (row < sto::kRows[ng]) {
    switch (ng) {
      case 2:
        pairs = sto::kNg2[row];
        break;
      case 3:
        pairs = sto::kNg3[row];
        break;
      case 4:
        pairs = sto::kNg4[row];
        break;
      case 5:
        pairs = sto::kNg5[row];
        break;
      default:
        pairs = sto::kNg6[row];
        break;
    }
  }
  if (pairs == nullptr || pairs[0] == 0.0)
    stopf("\n sto_ng: no expansion for n = %d, l = %d in %d Gaussians\n", n, l, ng);
  const double z2 = zeta * zeta;
  const double zc = std::pow(zeta, l + 1.5);
  for (int i = 0; i < ng; ++i) {
    exponents[i] = pairs[2 * i] * z2;
    coefficients[i] = pairs[2 * i + 1] * zc;
  }
}

// ---------------------------------------------------------------- group

namespace {

// Element and the sets the library holds for it, for each element of the
// last group read that the group had no data for.
std::vector<std::pair<int, std::string>>& missing_sets() {
  static std::vector<std::pair<int, std::string>> sets;
  return sets;
}

}  // namespace

std::string lib_sets_of(int z) {
  for (const auto& [element, known] : missing_sets())
    if (element == z) return known;
  return "";
}

std::string lib_set_case(int z, const std::string& label) {
  const std::string known = ", " + lib_sets_of(z) + ",";
  auto folded = [](std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  };
  const std::string known_folded = folded(known);
  for (size_t from = 0; from <= label.size();) {
    const size_t to = std::min(label.find('&', from), label.size());
    const std::string part = label.substr(from, to - from);
    from = to + 1;
    if (part.empty() || known.find(", " + part + ",") != std::string::npos) continue;
    const size_t at = known_folded.find(", " + folded(part) + ",");
    if (at != std::string::npos)
      return " (set names keep their letter case: '" + known.substr(at + 2, part.size()) + "', not '" + part + "')";
    // The polarisation functions of the Pople sets in their other spelling.
    std::string starred = part;
    for (const auto& [other, stars] : {std::pair<const char*, const char*>{"(d,p)", "**"}, {"(d)", "*"}})
      if (const size_t p = starred.find(other); p != std::string::npos) starred.replace(p, std::strlen(other), stars);
    const size_t star_at = known_folded.find(", " + folded(starred) + ",");
    if (starred != part && star_at != std::string::npos)
      return " (the library names " + part + " '" + known.substr(star_at + 2, starred.size()) + "')";
  }
  return "";
}

void inpbset(StagedShell** shells, int32_t* nshells, const int32_t* kind_z, const char* kind_labels,
             const char* library, const char* group, double c, int32_t* type, int32_t* nucleus, int label_width,
             int alternative, int nkinds, int mode, char* kind_sets) {
  int error = 0;
  FILE* f = lib_open(library, &error);
  if (f == nullptr) stopf("\nfile '%s'? %s\n", library, file_reason(library, error));
  const std::string where = f == stdin ? std::string("the input file") : "'" + std::string(library) + "'";
  if (keyword(f, group, 1) == 0)
    stopf(
        " basis library %s: no group '$%s' (an empty file, or none of the groups of a library); allowed a text"
        " file of '$%s' groups, named by $control basis=\n",
        where.c_str(), group, group);
  // The deck was checked as it was opened; a library file is checked here,
  // its group then found again.
  if (f != stdin) {
    check_input_text(f, "basis library", library);
    keyword(f, group, 1);
  }

  // One staging block for all kinds, then one kind's worth of scratch for
  // the entries that match no kind.
  const int64_t kind_bytes = int64_t{kMaxKindShells} * static_cast<int64_t>(sizeof(StagedShell));
  auto* area = static_cast<StagedShell*>(memm(nullptr, static_cast<uint64_t>(kind_bytes * nkinds), 1));
  auto* scratch = static_cast<StagedShell*>(memm(nullptr, static_cast<uint64_t>(kind_bytes), 1));
  for (int k = 0; k < nkinds; ++k) nshells[k] = -1;  // -1: no entry yet

  const int wbytes = kPatternWidthFactor * label_width;
  std::vector<char> pattern(static_cast<size_t>(wbytes), '\0');
  std::vector<char> fallback(static_cast<size_t>(wbytes), '\0');
  auto read_setting = [&](char* value, const char* name) {
    const int len = lib_value(f, value, wbytes);
    if (len <= 0) stopf("\n'%s': '%s = ' needs a value of at most %d characters\n", group, name, wbytes - 1);
  };

  Reader r{f, group, mode, c != 0.0 ? 1.0 / c : 1.0, 0};
  bool slater = false;
  *type = kBasisSegmented;
  char w[kNumberBytes];
  char value[kNumberBytes];
  int len = lib_word(f, w, sizeof w);
  for (;; len = lib_word(f, w, sizeof w)) {
    if (len > 0 && lib_word_is(w, "c137")) {
      double file_c = 0.0;
      if (lib_value(f, value, sizeof value) <= 0 || !word_real(value, &file_c))
        stopf("\n'%s': 'c137 = ' needs a number\n", group);
      if (c > 0.0 && std::fabs(c - file_c) > kC137Tolerance) stopf("c137 = %16.12lf != %16.12lf!\n", c, file_c);
    } else if (len > 0 && lib_word_is(w, "nuc")) {
      int32_t code = 0;
      if (lib_value(f, value, sizeof value) <= 0 || !word_int(value, &code))
        stopf("\n'%s': 'nuc = ' needs an integer\n", group);
      if (nucleus != nullptr) {
        if (*nucleus < 0) *nucleus = code;
        if (*nucleus != code) stopf("nuc = %d != %d!\n", *nucleus, code);
      }
    } else if (len > 0 && lib_word_is(w, "type")) {
      if (lib_value(f, value, sizeof value) <= 0) stopf("\n'%s': 'type = ' needs a word\n", group);
      lcase(value);
      slater = std::strcmp(value, "sto") == 0;
      *type = std::strcmp(value, "general") == 0   ? kBasisGeneral
              : std::strcmp(value, "gc") == 0      ? kBasisGc
              : std::strcmp(value, "canonic") == 0 ? kBasisCanonic
                                                   : kBasisSegmented;
      if (slater && mode != 0) stopf("\n'%s': type sto needs the non-relativistic mode\n", group);
      if (slater) *type = kBasisSegmented;
    } else if (len > 0 && lib_word_is(w, "default")) {
      read_setting(fallback.data(), "default");
    } else {
      break;
    }
  }
  std::memcpy(pattern.data(), fallback.data(), pattern.size());

  const size_t lw = static_cast<size_t>(label_width);
  if (kind_sets != nullptr) std::memset(kind_sets, 0, lw * static_cast<size_t>(nkinds));
  // The set's name in the report: the pattern's first alternative.
  auto name_set = [&](int k) {
    if (kind_sets == nullptr) return;
    const size_t n = std::min(std::strcspn(pattern.data(), "|"), lw - 1);
    std::memcpy(kind_sets + lw * static_cast<size_t>(k), pattern.data(), n);
  };
  // The set patterns the library has for each element of the molecule, for
  // the line that names a set it lacks.
  std::vector<std::string> sets(static_cast<size_t>(nkinds));
  for (;; len = lib_word(f, w, sizeof w)) {
    if (len == 0 || (w[0] == '$' && !lib_word_is(w, "$end"))) stopf("\n'%s': no $end\n", group);
    if (lib_word_is(w, "$end")) break;
    if (lib_word_is(w, "set")) {
      read_setting(pattern.data(), "set");
      continue;
    }
    int32_t z = 0;
    if (len < 0 || !word_int(w, &z)) stopf("\n'%s': atomic number '%s'?\n", group, w);
    r.z = z;
    int32_t count = 0;
    if (!lib_int(f, &count) || count < 0) stopf("\n %d?\n", z);

    // The kinds that take the entry: the first match, or with "*" every
    // kind of the element.
    // Each set by the first name of its line, as the report names it.
    const std::string named =
        pattern[0] != '\0' ? std::string(pattern.data(), std::strcspn(pattern.data(), "|")) : "(no set name)";
    for (int k = 0; k < nkinds; ++k) {
      std::string& known = sets[static_cast<size_t>(k)];
      if (kind_z[k] == z && (", " + known + ", ").find(", " + named + ", ") == std::string::npos)
        known += (known.empty() ? "" : ", ") + named;
    }
    // Every kind of the element whose label names the set takes the entry:
    // two labels may differ only in their other alternatives ("cc-pVDZ" and
    // "cc-pVDZ&def2-universal-jkfit" share the orbital set).
    auto takes = [&](int k) {
      if (kind_z[k] != z) return false;
      const char* label = kind_labels + lw * static_cast<size_t>(k);
      return (label[0] != '\0' ? bset_str(pattern.data(), label, label_width, alternative)
                                : bset_str(pattern.data(), fallback.data(), wbytes, alternative)) != 0;
    };
    int first = -1;
    bool taken = false;
    for (int k = 0; k < nkinds; ++k) {
      if (!takes(k)) continue;
      if (first < 0) first = k;
      if (nshells[k] >= 0) taken = true;
    }
    if (taken) stopf("'%s'?\n", pattern.data());

    StagedShell* out = first >= 0 ? area + int64_t{kMaxKindShells} * first : scratch;
    const int ns = slater              ? read_slater(r, out, count)
                   : *type >= kBasisGc ? read_general(r, out, count, *type == kBasisCanonic)
                                       : read_segmented(r, out, count);
    if (first < 0) continue;
    nshells[first] = ns;
    name_set(first);
    for (int k = first + 1; k < nkinds; ++k) {
      if (!takes(k)) continue;
      std::memcpy(area + int64_t{kMaxKindShells} * k, out, sizeof(StagedShell) * static_cast<size_t>(ns));
      nshells[k] = ns;
      name_set(k);
    }
  }
  lib_close(f);
  arena_free(scratch);

  // One line for all kinds without data: the first one's set and what the
  // library has for its element, then the others (a later check stops when
  // an atom with electrons is left without functions).
  std::string others;
  int missing = -1;
  missing_sets().clear();
  for (int k = 0; k < nkinds; ++k) {
    if (nshells[k] > 0) continue;
    nshells[k] = 0;
    missing_sets().emplace_back(kind_z[k], sets[static_cast<size_t>(k)]);
    if (missing < 0) {
      missing = k;
    } else {
      others += std::string(others.empty() ? "" : ", ") + atsymb(kind_z[k]) + " '" +
                std::string(kind_labels + lw * static_cast<size_t>(k),
                            strnlen(kind_labels + lw * static_cast<size_t>(k), lw)) +
                "'";
    }
  }
  if (missing >= 0) {
    const int zk = kind_z[missing];
    const std::string whole(kind_labels + lw * static_cast<size_t>(missing),
                            strnlen(kind_labels + lw * static_cast<size_t>(missing), lw));
    // The part of an "a&b" label that this group reads (as bset_str takes it).
    std::string label = whole;
    for (int k = 0; k < alternative && label.find('&') != std::string::npos; ++k) label.erase(0, label.find('&') + 1);
    label = label.substr(0, label.find('&'));
    if (label != whole) label += "' of '" + whole;
    const std::string& known = sets[static_cast<size_t>(missing)];
    const std::string part = label.substr(0, label.find('\''));
    std::printf(
        " basis library %s: no data for %s (Z = %d) in set '%s' of group '$%s'%s%s; the library has for %s %s%s\n",
        where.c_str(), atsymb(zk), zk, label.c_str(), group, others.empty() ? "" : ", nor for ", others.c_str(),
        atsymb(zk), known.empty() ? "no set" : ("the sets " + known).c_str(), lib_set_case(zk, part).c_str());
  }
  *shells = area;
}

bool lib_word_is(const char* word, const char* lower) {
  for (; *word != '\0' && *lower != '\0'; ++word, ++lower)
    if (std::tolower(static_cast<unsigned char>(*word)) != *lower) return false;
  return *word == *lower;
}

}  // namespace qv
