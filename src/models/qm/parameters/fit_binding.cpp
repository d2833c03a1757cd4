// Fit-parameter binding. A name is a kind word, then ':'-separated integer
// fields (element numbers, a row index l, or label numbers looked up in the
// kind's label list), then for most kinds one to four letters picking the
// double of a record. The list slot of a labelled name comes from the
// shell maxima of the element types, as the line readers find it, so a
// name binds exactly the double its "$qmdata" line fills. Text after the
// last field a form reads is ignored. Nothing is printed: the caller names
// the failing descriptor.
// Tests: tests/models/qm/parameters/fit_binding_test.cpp.
#include "models/qm/parameters/fit_binding.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "models/qm/parameters/label_lists.hpp"
#include "models/qm/parameters/parameter_kinds.hpp"

namespace qv {

namespace {

using namespace qmp;

struct Scalar {
  const char* word;
  int byte;
};
constexpr Scalar kScalars[] = {{"wK", kK1}, {"wK1", kK2}, {"sd", kSd}, {"rx", kRx}, {"f0", kF0}};
constexpr Scalar kTypeValues[] = {{"ea", kind::ea}, {"aeb", kind::aeb}, {"r0", kind::r0}};
// Per-type pairs; "una" reads the letters u and v, the others a and c.
constexpr Scalar kTypePairs[] = {{"una", kind::una},   {"aunb", kind::aunb}, {"asdb", kind::asdb},
                                 {"bub", kind::bub},   {"bu1b", kind::bu1b}, {"bu2b", kind::bu2b},
                                 {"beo", kind::beo},   {"bvb", kind::bvb}};
// Direct pair records: symmetric class pair, or ordered type pair ("unb").
constexpr Scalar kRecords[] = {{"eb", kind::eb}, {"sdb", kind::sdb}, {"unb", kind::unb}};

template <class T, size_t N>
const T* lookup(const T (&table)[N], const char* w) {
  for (const T& k : table)
    if (std::strcmp(k.word, w) == 0) return &k;
  return nullptr;
}

// The name after its kind word.
struct Cursor {
  const char* s;
  // ':' then a signed decimal integer (leading blanks allowed).
  bool integer(int& v) {
    if (*s != ':') return false;
    const char* p = s + 1;
    while (*p == ' ' || *p == '\t') ++p;
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    if (!std::isdigit(static_cast<unsigned char>(*q))) return false;
    char* end = nullptr;
    const long x = std::strtol(p, &end, 10);
    if (x < -1000000 || x > 1000000) return false;
    v = static_cast<int>(x);
    s = end;
    return true;
  }
  bool integers(int* v, int n) {
    for (int i = 0; i < n; ++i)
      if (!integer(v[i])) return false;
    return true;
  }
  // ':' before the letters; the letters themselves are read one by one.
  bool letters() {
    if (*s != ':') return false;
    ++s;
    return true;
  }
  char next() { return *s ? *s++ : '\0'; }
  int digit(int hi) {
    const char c = next();
    return c >= '0' && c <= '0' + hi ? c - '0' : -1;
  }
};

int type_sets(const char* b, int z, int l[3]) {
  const int t = type_of(b, z);
  if (t < 0) return -1;
  for (int s = 0; s < 3; ++s) l[s] = lset(b, t, s);
  return t;
}

// Position of the tuple in the list of slot, or -1.
int position(const char* b, int slot, const int* labels, int n) {
  if (slot < 0 || slot >= kSlots || qm_slot_bytes(slot) != n) return -1;
  const int count = list_count(b, slot);
  const signed char* list = list_at(b, slot);
  if (list == nullptr) return -1;
  for (int j = 0; j < count; ++j) {
    bool same = true;
    for (int k = 0; k < n && same; ++k) same = list[n * j + k] == labels[k];
    if (same) return j;
  }
  return -1;
}

// Double of a pair-function record: a, c, b0 .. b3, o.
int pair_letter(Cursor& c) {
  switch (c.next()) {
    case 'a': return 0;
    case 'c': return 1;
    case 'o': return 4;
    case 'b': {
      const int d = c.digit(3);
      return d < 0 ? -1 : d + 1;
    }
    default: return -1;
  }
}

// Double of a triple record; "ec" (full) also has b d and c d d d.
int triple_letter(Cursor& c, bool full) {
  const char l = c.next();
  if (l == 'a' || l == 'o') {
    const char x = c.next();
    const int i = x == 'i' ? 0 : x == 'j' ? 1 : x == 'k' ? 2 : -1;
    return i < 0 ? -1 : (l == 'a' ? 0 : 3) + i;
  }
  if (l == 'b' && full) {
    const int d = c.digit(9);
    return d < 0 ? -1 : 6 + d;
  }
  if (l == 'c' && !full) {
    const int d = c.digit(9);
    return d < 0 ? -1 : 6 + d;
  }
  if (l == 'c') {
    const int d1 = c.digit(2);
    if (d1 < 0) return -1;
    const int d2 = c.digit(2);
    if (d2 < 0) return -1;
    const int d3 = c.digit(2);
    return d3 < 0 ? -1 : 6 + d1 + 3 * d2 + 9 * d3;
  }
  if (l == 'C') {
    const int d1 = c.digit(4);
    if (d1 < 0) return -1;
    const int d2 = c.digit(1);
    if (d2 < 0) return -1;
    const int d3 = c.digit(2);
    return d3 < 0 ? -1 : 6 + d1 + 5 * d2 + 10 * d3;
  }
  return -1;
}

// lo .. hi around z over which the typed elements share z's pair class.
void class_run(const char* b, int z, int32_t* key) {
  const int c = class_of(b, type_of(b, z));
  int lo = z, hi = z;
  for (int y = z - 1; y >= 0; --y) {
    const int t = type_of(b, y);
    if (t < 0) continue;
    if (class_of(b, t) != c) break;
    lo = y;
  }
  for (int y = z + 1; y <= kMaxZ; ++y) {
    const int t = type_of(b, y);
    if (t < 0) continue;
    if (class_of(b, t) != c) break;
    hi = y;
  }
  key[0] = lo;
  key[1] = hi;
}

bool typed(const char* b, const int* z, int n) {
  for (int i = 0; i < n; ++i)
    if (z[i] < 0 || z[i] > kMaxZ || type_of(b, z[i]) < 0) return false;
  return true;
}

// The double one name addresses, with its keys; null when it names none.
double* bind(const char* name, char* b, int32_t* key) {
  char word[33];
  const size_t len = strnlen(name, 32);
  size_t w = 0;
  while (w < len && name[w] != ':') ++w;
  std::memcpy(word, name, w);
  word[w] = '\0';
  char rest[33];
  std::memcpy(rest, name + w, len - w);
  rest[len - w] = '\0';
  Cursor c{rest};
  const int nt = ntypes(b), nc = nclass(b);

  if (w == len)
    if (const Scalar* k = lookup(kScalars, word)) return reinterpret_cast<double*>(b + k->byte);

  if (const Scalar* k = lookup(kTypeValues, word)) {
    int z;
    if (!c.integer(z) || !typed(b, &z, 1)) return nullptr;
    char* table = getp(b, k->byte);
    if (table == nullptr) return nullptr;
    key[0] = key[1] = z;
    return reinterpret_cast<double*>(table + 8 * int64_t{type_of(b, z)});
  }
  if (const Scalar* k = lookup(kTypePairs, word)) {
    int z;
    if (!c.integer(z) || !typed(b, &z, 1) || !c.letters()) return nullptr;
    const char l = c.next();
    const bool u = k->byte == kind::una;
    const int at = l == (u ? 'u' : 'a') ? 0 : l == (u ? 'v' : 'c') ? 8 : -1;
    char* table = getp(b, k->byte);
    if (at < 0 || table == nullptr) return nullptr;
    key[0] = key[1] = z;
    return reinterpret_cast<double*>(table + 16 * int64_t{type_of(b, z)} + at);
  }
  if (const LRowKind* k = lookup(kLRows, word); k != nullptr && k->byte != kind::af2b) {
    int z, L, l[3];
    if (!c.integer(z) || !c.integer(L) || !typed(b, &z, 1)) return nullptr;
    const int t = type_sets(b, z, l);
    const int top = k->set == 3 ? std::min(l[0], l[1]) : l[k->set];
    if (L < 0 || L > top || getp(b, k->byte) == nullptr) return nullptr;
    char* r = row(b, k->byte, t);
    if (r == nullptr) return nullptr;
    int at = 0;
    if (k->bytes == 16) {
      if (!c.letters()) return nullptr;
      const char x = c.next();
      at = x == 'a' ? 0 : x == 'c' ? 8 : -1;
      if (at < 0) return nullptr;
    }
    key[0] = key[1] = z;
    return reinterpret_cast<double*>(r + int64_t{k->bytes} * L + at);
  }
  if (const LabelRowKind* k = lookup(kLabelRows, word)) {
    int z, lab[9], l[3];
    if (!c.integer(z) || !c.integers(lab, k->labels) || !typed(b, &z, 1)) return nullptr;
    const int t = type_sets(b, z, l);
    const int j = position(b, label_row_slot(*k, l[0], l[1]), lab, k->labels);
    if (j < 0 || getp(b, k->byte) == nullptr) return nullptr;
    char* r = row(b, k->byte, t);
    if (r == nullptr) return nullptr;
    key[0] = key[1] = z;
    return reinterpret_cast<double*>(r + 8 * int64_t{j});
  }
  if (const Scalar* k = lookup(kRecords, word)) {
    int z[2];
    if (!c.integers(z, 2) || !typed(b, z, 2) || !c.letters()) return nullptr;
    const bool ordered = k->byte == kind::unb;
    if (!ordered && z[1] < z[0]) return nullptr;
    const int at = pair_letter(c);
    char* table = getp(b, k->byte);
    if (at < 0 || table == nullptr) return nullptr;
    const int t1 = type_of(b, z[0]), t2 = type_of(b, z[1]);
    const int64_t e = ordered ? int64_t{nt} * t2 + t1 : tri(class_of(b, t1), class_of(b, t2));
    if (ordered) {
      key[0] = key[1] = z[0];
      key[2] = key[3] = z[1];
    } else {
      class_run(b, z[0], key);
      class_run(b, z[1], key + 2);
    }
    return reinterpret_cast<double*>(table + kPairRecordBytes * e + 8 * at);
  }
  if (const PairKind* k = lookup(kPairs, word)) {
    const int nlab = k->reader == PairReader::kSeven ? 7 : k->reader == PairReader::kEo ? 1 : 3;
    int z[2], lab[7], l1[3], l2[3];
    if (!c.integers(z, 2) || !c.integers(lab, nlab) || !typed(b, z, 2) || !c.letters()) return nullptr;
    if (k->symmetric && z[1] < z[0]) return nullptr;
    const int t1 = type_sets(b, z[0], l1), t2 = type_sets(b, z[1], l2);
    int j;
    if (k->reader == PairReader::kEo) {
      j = lab[0];
      if (j < 0 || j > l1[2]) return nullptr;
    } else {
      j = position(b, pair_slot(*k, l1, l2), lab, nlab);
      if (j < 0) return nullptr;
    }
    const int at = pair_letter(c);
    if (at < 0 || getp(b, k->byte) == nullptr) return nullptr;
    char* r = row(b, k->byte, pair_entry(*k, nc, class_of(b, t1), class_of(b, t2)));
    if (r == nullptr) return nullptr;
    class_run(b, z[0], key);
    class_run(b, z[1], key + 2);
    return reinterpret_cast<double*>(r + kPairRecordBytes * int64_t{j} + 8 * at);
  }
  if (std::strcmp(word, "ec") == 0 || std::strcmp(word, "fc") == 0 || std::strcmp(word, "uc") == 0) {
    const bool ec = word[0] == 'e', uc = word[0] == 'u';
    int z[3], lab[4] = {0, 0, 0, 0};
    if (!c.integers(z, 3) || (!ec && !c.integers(lab, 4)) || !typed(b, z, 3) || !c.letters()) return nullptr;
    // "uc" names the centre first; the pair is the second and third number.
    const int za = uc ? z[1] : z[0], zb = uc ? z[2] : z[1], zc = uc ? z[0] : z[2];
    if (zb < za) return nullptr;
    const int ta = type_of(b, za), tb = type_of(b, zb), tc = type_of(b, zc);
    const int at = triple_letter(c, ec);
    if (at < 0) return nullptr;
    const int64_t e = int64_t{nt} * tri(ta, tb) + tc;
    const int byte = ec ? kind::ec : uc ? kind::uc : kind::fc;
    char* table = getp(b, byte);
    if (table == nullptr) return nullptr;
    char* r;
    if (ec) {
      r = table + kTripleRecordBytes * e;
    } else {
      const int slot = uc ? 496 + lset(b, tc, 0) : 480 + lset(b, ta, 0) + 4 * lset(b, tb, 0);
      const int j = position(b, slot, lab, 4);
      char* a = getp(table, 8 * e);
      if (j < 0 || a == nullptr) return nullptr;
      r = a + int64_t{kTripleRecordBytes} * j;
    }
    class_run(b, za, key);
    class_run(b, zb, key + 2);
    class_run(b, zc, key + 4);
    return reinterpret_cast<double*>(r + 8 * at);
  }
  return nullptr;
}

}  // namespace

int qm_ppar(FitParameter* p, char* block, int n) {
  for (int k = 0; k < n; ++k) {
    int32_t key[8];
    std::fill(key, key + 8, -1);
    std::copy(key, key + 8, p[k].keys);
    double* v = bind(p[k].name, block, key);
    if (v == nullptr) return -(k + 1);
    p[k].value = v;
    std::copy(key, key + 8, p[k].keys);
  }
  return n < 1 ? 0 : n;
}

int qm_ii(const char* block, int z1, int z2) {
  const int t1 = type_of(block, z1), t2 = type_of(block, z2);
  if (t1 < 0 || t2 < 0) return -1;
  return tri(class_of(block, t1), class_of(block, t2));
}

int qm_iik(const char* block, int z1, int z2, int z3) {
  const int t1 = type_of(block, z1), t2 = type_of(block, z2), t3 = type_of(block, z3);
  if (t1 < 0 || t2 < 0 || t3 < 0) return -1;
  return ntypes(block) * tri(t1, t2) + t3;
}

}  // namespace qv
