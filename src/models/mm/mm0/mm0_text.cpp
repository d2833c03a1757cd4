// The "$mm0data" text. Words are separated by white space (at most 64
// characters); "#" starts a comment up to the line end or a "$". The text is
//   model eq E [nv N [vmm M]]        the sub-model code and its options
//   r0 a b c                         offsets of the pair, bend, four-atom cuts
//   type name [= alias ...] ...      the types, first of the sections
//   section { columns } rows ...     atom, bond, pair, bo, ec .. uz
// Each section names the columns its rows supply (from its fixed table); a
// row is its key (type names with the variants between them) and one value
// per listed column. Keys of bonded records look up or hand out the slots of
// the partners in the centre's list, then the row of their bond, pair,
// triple, star or torsion; rows given in the other orientation flip the
// signs of their direction-dependent columns (q0r; dus, dqs; cuz, duz).
//
// Every fault of the text stops the run with one line before anything is
// written past a table: the terse lines of the format ("'%s'?", "N=%d",
// "M=%d", "Nij=%d") and, for the rest, the group, the key and the value.
//
// Tests: tests/models/mm/mm0/mm0_text_test.cpp.
#include "models/mm/mm0/mm0_text.hpp"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "models/mm/force_field/fragment_library.hpp"
#include "models/mm/mm0/mm0_block.hpp"
#include "runtime/arena.hpp"
#include "runtime/input_files.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using namespace mm0b;

// The column tables of the sections, in block order.
constexpr Mm0Names kSai[] = {"e",  "co",  "cq",  "c6",  "q0",  "uq",   "vq",   "v3q",  "v4q", "avq", "a0", "a1", "a2",
                             "a3", "h11", "h22", "h33", "vh11", "vh22", "vh33", "ovh", "avh", "ra", "r0", ""};
// The first letter decides the storage: kvb and keb are integers, the other 15 columns are reals.
// So qb is real 8 and q0r real 11, the places that read_row uses by number. Moving, adding or
// renaming a column means checking those numbers too.
constexpr Mm0Names kSaij[] = {"kvb", "keb", "bn",  "ro",  "ar",   "b0",   "b1",   "b2",   "roo",
                              "aoo", "qb",  "rq0", "aq0", "q0r", "hq0r", "biqr", "bjqr", ""};
constexpr Mm0Names kSaji[] = {"aru", "arv", "ur",   "vr",   "c1",   "c2",  "c3",  "d1",  "d2",  "d3",  "bh1", "bh2",
                              "bh3", "ch1", "ch2",  "ch3",  "cvh1", "cvh2", "cvh3", "dh1", "dh2", "dh3", ""};
constexpr Mm0Names kSbo[] = {"rbo0", "abo0", "rbo1", "abo1", ""};
constexpr Mm0Names kSec[] = {"h0s", "h1s", "h2s", "h3s", "h0rrs", "h1rrs", "h2rrs", "h3rrs", ""};
// dus is real 8 here, as dqs is in the next but one table, so one sign flip in read_row serves
// both sections.
constexpr Mm0Names kSuc[] = {"u0s", "u1s", "u2s", "u3s", "u0rrs", "u1rrs", "u2rrs", "u3rrs", "dus", "cus", ""};
constexpr Mm0Names kSvc[] = {"v0s", "v1s", "v2s", "v3s", "v0rrs", "v1rrs", "v2rrs", "v3rrs", ""};
constexpr Mm0Names kSqc[] = {"q0s",  "q1s", "q2s", "q3s",  "q0rrs", "q1rrs", "q2rrs",
                             "q3rrs", "dqs", "cqs", "biqc", "bkqc",  "bjqc",  ""};
constexpr Mm0Names kSet[] = {"h0t", "h2t", ""};
constexpr Mm0Names kSut[] = {"u0t", "u2t", "cut", ""};
constexpr Mm0Names kSez[] = {"h0z", "h1z", "h2z", "h3z", "h0rz", "h1rz", "h2rz", "h3rz", ""};
// cuz and duz are reals 9 and 10, the two that read_row negates for a torsion given in the other
// orientation.
constexpr Mm0Names kSuz[] = {"u0z", "u1z", "u2z", "u3z", "u0rz", "u1rz", "u2rz", "u3rz", "buz", "cuz", "duz", ""};
// The order here, in kSectionWords and in Mm0Section must agree, because a section number indexes
// both arrays and is also used in differences such as section - kEc.
constexpr const Mm0Names* kTables[kMm0Sections] = {kSai, kSaij, kSaji, kSbo, kSec, kSuc,
                                                   kSvc, kSqc,  kSet,  kSut, kSez, kSuz};
constexpr const char* kSectionWords[kMm0Sections] = {"atom", "bond", "pair", "bo", "ec", "uc",
                                                     "vc",   "qc",   "et",   "ut", "ez", "uz"};
// Both values are negative so that they cannot be mistaken for a section number, which starts at
// 0.
constexpr int kTypeSection = -1, kNoSection = -2;
constexpr int kWordMax = 64;

// An integer column's name begins with a letter from i to n.
bool integer_column(const char* name) { return name[0] >= 'i' && name[0] <= 'n'; }

// An empty name ends a table and is not counted.
int table_size(const Mm0Names* t) {
  int n = 0;
  while (t[n][0] != '\0') ++n;
  return n;
}

// Place of column c of a table among its reals or its integers.
int column_place(const Mm0Names* t, int c, int* reals_before_ints) {
  // Reals and integers are counted separately. In the bond table keb is column 1 but integer place
  // 1 after 15 reals, while bn is column 2 and real place 0. The count of reals covers the whole
  // table, whatever c is.
  int r = 0, i = 0, place = 0;
  const int n = table_size(t);
  for (int k = 0; k < n; ++k) {
    if (k == c) place = integer_column(t[k]) ? i : r;
    if (integer_column(t[k]))
      ++i;
    else
      ++r;
  }
  *reals_before_ints = r;
  return place;
}

int32_t* ints(unsigned char* b, int64_t offset) { return mm0_at<int32_t>(b, offset); }

// A reader with one word of look-ahead: word holds the last word read, and setting pushed makes
// the following next() deliver it again. Each read overwrites word, so a caller that needs the old
// text must copy it first.
struct Reader {
  FILE* f;
  const char* group;
  unsigned char* b;
  Mm0Header* h;
  char word[kWordMax + 2] = "";
  bool pushed = false;

  // The format may use up to two %s; arguments it does not use are ignored. Control does not come
  // back, so callers need no error path after it.
  [[noreturn]] void fault(const char* fmt, const char* a = "", const char* c = "") {
    std::printf(" $%s: ", group);
    std::printf(fmt, a, c);
    std::printf("\n");
    stop();
  }

  // The next word; false at the end of the file.
  bool next() {
    // The buffer still holds the word that was handed back, so only the mark has to be cleared.
    if (pushed) {
      pushed = false;
      return true;
    }
    int c;
    do c = std::fgetc(f);
    while (c != EOF && std::isspace(c));
    if (c == EOF) return false;
    int n = 0;
    while (c != EOF && !std::isspace(c)) {
      // The test comes before the store, so a word of exactly 64 characters is accepted and the
      // 65th stops the run with the buffer still terminated.
      if (n == kWordMax) {
        word[n] = '\0';
        fault("the word '%s...' is longer than 64 characters", word);
      }
      word[n++] = static_cast<char>(c);
      c = std::fgetc(f);
    }
    // The character that ended the word goes back to the stream. Without this, a "#" directly
    // before a line end would lose its newline and skip_comment would swallow the next line as
    // well.
    if (c != EOF) std::ungetc(c, f);
    word[n] = '\0';
    return true;
  }
  void need(const char* what, const char* key) {
    if (!next()) fault("%s: the text ends before its %s", key, what);
  }
  void skip_comment() {
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n')
      if (c == '$') {
        // The "$" is returned so that a "$end" behind a comment is still read as a word.
        std::ungetc(c, f);
        return;
      }
  }
  int integer(const char* key, const char* what) {
    need(what, key);
    char* end;
    // strtol sets errno on overflow but does not clear it, so an old value would look like a
    // fault. The whole word must be used up: "12x" is refused, and so is 3000000000, which is
    // beyond int.
    errno = 0;
    const long v = std::strtol(word, &end, 10);
    if (end == word || *end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX) {
      char k[160];
      std::snprintf(k, sizeof k, "%s: %s takes an integer, not", key, what);
      fault("%s '%s'", k, word);
    }
    return static_cast<int>(v);
  }
  double real(const char* key, const char* what) {
    need(what, key);
    double v;
    const char* end = nullptr;
    // A number followed by other characters is refused, so the end pointer must stand at the
    // terminator.
    if (!parse_real(word, &v, &end) || *end != '\0') {
      char k[160];
      std::snprintf(k, sizeof k, "%s: %s takes a finite number, not", key, what);
      fault("%s '%s'", k, word);
    }
    return v;
  }
  // The type whose main name is the word.
  int type() {
    // Rows must use the main name; the aliases in the further name places are not searched. If a
    // name was listed twice, the first type wins.
    for (int t = 0; t < h->ntypes; ++t)
      if (std::strncmp(mm0_type_name(b, t, 0), word, kNameBytes) == 0) return t;
    std::printf("'%s'?\n", word);
    stop();
  }
};

int section_of(const char* w) {
  for (int s = 0; s < kMm0Sections; ++s)
    if (std::strcmp(w, kSectionWords[s]) == 0) return s;
  return -1;
}

int column_of(const Mm0Names* t, const char* w) {
  const int n = table_size(t);
  // A word too long for a table entry cannot match, so it is turned away before the comparison.
  if (std::strlen(w) >= sizeof(Mm0Names)) return -1;
  for (int c = 0; c < n; ++c)
    if (std::strcmp(t[c], w) == 0) return c;
  return -1;
}

// Slot of partner x with variant k in the list of centre c, handed out when
// it has none: both lists get the pair (one slot when x is c).
int slot(Reader& r, int c, int x, int k) {
  // The table is addressed with the current number of types, so that number must be final before
  // the first slot is handed out. mm0_input ensures it by taking the type list ahead of the
  // sections.
  const int T = r.h->ntypes;
  int32_t* table = ints(r.b, kSlotTable);
  int32_t* count = ints(r.b, kPartnerCount);
  int32_t& s = table[(int64_t{T} * c + x) * kVariants + k];
  if (s >= 0) return s;
  // Both lists are tested before either is changed, so a full partner list leaves no half-entered
  // pair.
  if (count[c] >= kSlots || (x != c && count[x] >= kSlots)) {
    std::printf("M=%d\n", kSlots);
    stop();
  }
  // Say c has 3 partners and x has 7: x gets slot 3 in c's list, c gets slot 7 in x's list, and
  // the counts become 4 and 8. When x is c both writes hit the same entry with the same value, and
  // the count must rise only once.
  table[(int64_t{T} * x + c) * kVariants + k] = count[x];
  s = count[c];
  ++count[c];
  if (x != c) ++count[x];
  return s;
}

// A number from a counter of at most limit, with the line of an overflow.
int take(int32_t* counter, int limit, const char* overflow, const char* section, const char* key, Reader& r) {
  // The old count is returned as the new number, so numbers run from 0 to limit - 1. On overflow
  // the printed figure is the count that would have been needed.
  if (*counter >= limit) {
    if (overflow != nullptr) {
      std::printf(overflow, *counter + 1);
      stop();
    }
    const std::string what = std::string(section) + " row " + key;
    r.fault("%s: more than %s records of this kind", what.c_str(), limit == kMaxTuples ? "1024" : "256");
  }
  return (*counter)++;
}

// The section's listed columns of one row: reals, then integers at their
// places in the row.
void read_values(Reader& r, int section, const int* list, int n, unsigned char* row, const char* key) {
  // Values are taken in the order of the section's column list, not of the table. Columns not
  // listed keep what the row already holds, so a record can be filled by several rows; a column
  // listed twice keeps its last value.
  const Mm0Names* t = kTables[section];
  for (int k = 0; k < n; ++k) {
    int nreal;
    const int place = column_place(t, list[k], &nreal);
    char what[32];
    std::snprintf(what, sizeof what, "column %s", t[list[k]]);
    if (integer_column(t[list[k]])) {
      const int32_t v = r.integer(key, what);
      // The integers start behind all reals of the table, listed or not. For keb in a bond row
      // that is byte 8 * 15 + 4 * 1 = 124.
      std::memcpy(row + 8 * int64_t{nreal} + 4 * int64_t{place}, &v, sizeof v);
    } else {
      const double v = r.real(key, what);
      std::memcpy(row + 8 * int64_t{place}, &v, sizeof v);
    }
  }
}

double* real_at(unsigned char* row, int k) { return reinterpret_cast<double*>(row) + k; }

void flip(double* v) {
  // Zero is left alone so that no negative zero is stored, which would print with a minus sign.
  if (*v != 0) *v = -*v;
}

int variant(Reader& r, const char* key, int low) {
  const int k = r.integer(key, "the variant");
  // The upper bound protects the slot table, where the variant is the innermost index.
  if (k < low || k >= kVariants) {
    char v[16];
    std::snprintf(v, sizeof v, "%d", k);
    char what[128];
    std::snprintf(what, sizeof what, "%s: variant", key);
    r.fault("%s %s is not in 0..63", what, v);
  }
  return k;
}

// Expects the row's first type name in r.word. The remaining key is read word by word, partners
// are turned into slots, slots into a record number, and the number into the address where
// read_values stores the columns. The key text grows along the way so that a fault can name the
// row as far as it was read.
void read_row(Reader& r, int section, const int* list, int n) {
  const int T = r.h->ntypes;
  const auto sec = static_cast<Mm0Section>(section);
  char key[kWordMax * 7 + 16];
  std::snprintf(key, sizeof key, "%s row %s", kSectionWords[section], r.word);
  const int a = r.type();
  // Atom rows are addressed by type alone and use no slots, so they leave before the limit on
  // bonded types is tested.
  if (sec == Mm0Section::kAtom) {
    read_values(r, section, list, n, r.b + kAtom + int64_t{a} * mm0col::kColumns * 8, key);
    return;
  }
  if (T > kMaxBondedTypes) {
    char t[16];
    std::snprintf(t, sizeof t, "%d", T);
    r.fault("%s: bonded rows take at most 24 types, 'type' lists %s", key, t);
  }
  auto append = [&](int k) {
    // Has to run while r.word still holds the type name that follows variant k, before the next
    // word is read.
    const size_t m = std::strlen(key);
    std::snprintf(key + m, sizeof key - m, " %d %s", k, r.word);
  };
  if (sec == Mm0Section::kBond || sec == Mm0Section::kPair || sec == Mm0Section::kBo) {
    const int k = variant(r, key, 0);
    r.need("second type", key);
    append(k);
    const int bt = r.type();
    if (sec == Mm0Section::kBo && k != 0) r.fault("%s: bo rows take variant 0", key);
    // Bond and bo rows are symmetric and lie in a packed triangle: types 1 and 3 in either order
    // give 3 * 4 / 2 + 1 = row 7. Pair rows are directional and use a full T x T square, so "a 0
    // b" and "b 0 a" are separate records.
    const int hi = a > bt ? a : bt, lo = a > bt ? bt : a;
    unsigned char* row = nullptr;
    if (sec == Mm0Section::kBo) {
      row = r.b + kBo + (int64_t{hi} * (hi + 1) / 2 + lo) * kBoRow;
    } else if (k == 0) {
      row = sec == Mm0Section::kBond ? r.b + kBond + (int64_t{hi} * (hi + 1) / 2 + lo) * kBondRow
                                     : r.b + kPair + (int64_t{T} * bt + a) * kPairRow;
    } else {
      const int sab = slot(r, bt, a, k);  // a in b's list
      const int sba = slot(r, a, bt, k);  // b in a's list
      if (sec == Mm0Section::kBond) {
        int32_t* index = ints(r.b, kBondVariant);
        // The row number is entered in both types' lists, so the bond is found from either end and
        // the reversed key reaches the same record.
        int32_t& v = index[kSlots * bt + sab];
        if (v < 0) {
          v = take(&r.h->bond_variants, kMaxVariantRows, "Nij=%d\n", "bond", key, r);
          index[kSlots * a + sba] = v;
        }
        // Variant rows follow the T(T + 1)/2 plain ones, so their place depends on the number of
        // types.
        row = r.b + kBond + (int64_t{T} * (T + 1) / 2 + v) * kBondRow;
      } else {
        // Only the second type's list gets the number, because the reversed pair is a record of
        // its own.
        int32_t& v = ints(r.b, kPairVariant)[kSlots * bt + sab];
        if (v < 0) v = take(&r.h->pair_variants, kMaxVariantRows, "Nij=%d\n", "pair", key, r);
        row = r.b + kPair + (int64_t{T} * T + v) * kPairRow;
      }
    }
    read_values(r, section, list, n, row, key);
    if (sec == Mm0Section::kBond) {
      // The record is kept with the lower type first. A row that names the higher type first
      // therefore stores q0r with the opposite sign.
      if (a > bt) flip(real_at(row, 11));
      double& qb = *real_at(row, 8);
      // A qb within rounding of a multiple of 1/3 is made exact. 0.333333 gives 3 qb = 0.999999, m
      // = 1, and is stored as 1/3; 0.25 gives 0.75, is 0.25 away from m = 1, and stays as it is.
      const double m = std::floor(3 * qb + 0.5);
      if (std::fabs(3 * qb - m) < 1e-5) qb = m / 3;
    }
    return;
  }
  if (section <= static_cast<int>(Mm0Section::kQc)) {
    // a k1 c k2 b: the triple of the ends a and b about the centre c.
    const int k1 = variant(r, key, 0);
    r.need("centre", key);
    append(k1);
    const int c = r.type();
    const int k2 = variant(r, key, 0);
    r.need("second end", key);
    append(k2);
    const int e = r.type();
    // Both ends are looked up in the centre's list, so a triple is fixed by two slots and the
    // centre type.
    const int sa = slot(r, c, a, k1), sb = slot(r, c, e, k2);
    int32_t* index = ints(r.b, kTripleIndex);
    int32_t& t = index[sa + kSlots * sb + kSlots * kSlots * c];
    if (t < 0) {
      t = take(&r.h->triples, kMaxTuples, nullptr, kSectionWords[section], key, r);
      // The entry with the ends exchanged gets the same number, so either order of the ends finds
      // the record. The number is also shared by ec, uc, vc and qc, each with its own array of
      // rows.
      index[sb + kSlots * sa + kSlots * kSlots * c] = t;
    }
    unsigned char* row = r.b + kTriple[section - static_cast<int>(Mm0Section::kEc)] + int64_t{t} * kTripleRow;
    read_values(r, section, list, n, row, key);
    const int32_t one = 1;
    // Because the four sections share numbers, a number alone does not tell which of them supplied
    // a row. This flag does, and mm0_print lists only rows that carry it.
    std::memcpy(row + kTripleFlag, &one, sizeof one);
    // The stored orientation has the lower end type first or, for equal types, the lower variant
    // first. With equal types and equal variants the triple is its own reverse and nothing is
    // flipped.
    if (a > e || (a == e && k1 > k2)) flip(real_at(row, 8));
    return;
  }
  // Stars a k1 b k2 c k3 w (centre w) and torsions a k1 b k2 c k3 d.
  int k[3], x[4];
  x[0] = a;
  for (int i = 0; i < 3; ++i) {
    k[i] = variant(r, key, 0);
    r.need("next type", key);
    append(k[i]);
    x[i + 1] = r.type();
  }
  // The header keeps the largest number of zero variants met in one star key, and separately in
  // one torsion key.
  const int zeros = (k[0] == 0) + (k[1] == 0) + (k[2] == 0);
  const int32_t one = 1;
  constexpr int64_t S = kSlots, S2 = S * S, S3 = S2 * S;
  if (sec == Mm0Section::kEt || sec == Mm0Section::kUt) {
    const int w = x[3];
    // All three slots are in the list of the centre, which is the last type of the key.
    const int s[3] = {slot(r, w, x[0], k[0]), slot(r, w, x[1], k[1]), slot(r, w, x[2], k[2])};
    int32_t* index = ints(r.b, kStarIndex);
    int32_t& t = index[s[0] + S * s[1] + S2 * s[2] + S3 * w];
    if (t < 0) {
      t = take(&r.h->stars, kMaxTuples, nullptr, kSectionWords[section], key, r);
      constexpr int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
      // All six orders of the ends lead to one number, so a lookup need not sort its slots. If two
      // ends share a slot, some of the six writes fall on the same entry with the same value.
      for (const auto& o : kOrders) index[s[o[0]] + S * s[o[1]] + S2 * s[o[2]] + S3 * w] = t;
    }
    const int which = section - static_cast<int>(Mm0Section::kEt);
    unsigned char* row = r.b + kStar[which] + int64_t{t} * kStarRow;
    read_values(r, section, list, n, row, key);
    std::memcpy(row + kStarFlag, &one, sizeof one);
    // This counts rows read, not distinct records: a key given twice counts twice. Places 0 and 1
    // are et and ut, 2 and 3 are ez and uz.
    ++r.h->given[which];
    if (zeros > r.h->star_zero) r.h->star_zero = zeros;
    return;
  }
  const int bb = x[1], c = x[2], d = x[3];
  // Each end is a slot in the list of its own middle atom, and the middle bond has one slot seen
  // from each side: b in c's list and c in b's list.
  const int sab = slot(r, bb, a, k[0]), sdc = slot(r, c, d, k[2]);
  const int sbc = slot(r, c, bb, k[1]), scb = slot(r, bb, c, k[1]);
  int32_t* index = ints(r.b, kTorsionIndex);
  int32_t& t = index[sab + S * sdc + S2 * sbc + S3 * c];
  if (t < 0) {
    t = take(&r.h->torsions, kMaxTuples, nullptr, kSectionWords[section], key, r);
    // The reversed chain is entered under the same number. With sab 1, sdc 2, sbc 3, scb 4, b 6
    // and c 5, the forward index is 1 + 64 + 3072 + 163840 = 166977 and the reverse is 2 + 32 +
    // 4096 + 196608 = 200738.
    index[sdc + S * sab + S2 * scb + S3 * bb] = t;
  }
  const int which = section - static_cast<int>(Mm0Section::kEz);
  unsigned char* row = r.b + kTorsion[which] + int64_t{t} * kTorsionRow;
  read_values(r, section, list, n, row, key);
  std::memcpy(row + kTorsionFlag, &one, sizeof one);
  r.h->given[2 + which] += 1;
  if (zeros > r.h->torsion_zero) r.h->torsion_zero = zeros;
  // The stored orientation is decided by the middle types first, then by the end types, then by
  // the outer variants. Only the direction-dependent columns change sign.
  if (bb > c || (bb == c && a > d) || (bb == c && a == d && k[0] > k[2])) {
    flip(real_at(row, 9));
    flip(real_at(row, 10));
  }
}

// A type row: the main name and its " = alias" items.
void read_type(Reader& r) {
  if (r.h->ntypes >= kMaxTypes) {
    std::printf("N=%d\n", r.h->ntypes + 1);
    stop();
  }
  const int t = r.h->ntypes;
  auto put = [&](int s) {
    // A name must leave room for its terminator. The copy below does not write one but relies on
    // mm_pset having zeroed the block.
    if (std::strlen(r.word) >= static_cast<size_t>(kNameBytes))
      r.fault("type: the name '%s' has 32 characters or more", r.word);
    std::memcpy(mm0_at<char>(r.b, kTypeNames + (int64_t{t} * kNames + s) * kNameBytes), r.word,
                std::strlen(r.word));
  };
  put(0);
  ++r.h->ntypes;
  char main[kWordMax + 2];
  // The main name is copied because reading the aliases overwrites r.word, and the message about
  // too many names still needs it.
  std::memcpy(main, r.word, sizeof main);
  for (int s = 1;; ++s) {
    // At the end of the file the type is kept; the main loop then meets the same end and reports
    // the missing $end.
    if (!r.next()) return;
    const char* alias = nullptr;
    if (std::strcmp(r.word, "=") == 0) {
      r.need("alias", "type");
      alias = r.word;
    } else if (r.word[0] == '=') {
      // Handles an alias written without a space, "=name". The length of the old word counts one
      // byte more than the shifted text, so the terminator moves along.
      std::memmove(r.word, r.word + 1, std::strlen(r.word));
      alias = r.word;
    } else {
      // A word without "=" belongs to the next row or section, so it is handed back to the main
      // loop.
      r.pushed = true;
      return;
    }
    if (s >= kNames) r.fault("type %s: more than 4 further names at '%s'", main, alias);
    put(s);
  }
}

}  // namespace

const Mm0Names* mm0_columns(int section) { return kTables[section]; }

// The terminating empty name is written too, so the destination needs one entry more than the
// table has columns.
void mm_scpy(Mm0Names* destination, const Mm0Names* source) {
  int n = 0;
  for (; source[n][0] != '\0'; ++n) std::memcpy(destination[n], source[n], sizeof(Mm0Names));
  std::memset(destination[n], 0, sizeof(Mm0Names));
}

// Brings the block to its empty state, which the reader depends on: zero counters, zero rows and
// names, and -1 in the index tables, where any negative entry means that no number has been given
// yet.
void mm_pset(unsigned char* b) {
  std::memset(b, 0, kBytes);
  for (int s = 0; s < kMm0Sections; ++s)
    mm_scpy(mm0_at<Mm0Names>(b, kColumnNames + int64_t{s} * kMaxColumns * 8), kTables[s]);
  auto minus = [&](int64_t from, int64_t to) {
    for (int32_t* p = ints(b, from); p < ints(b, to); ++p) *p = -1;
  };
  // The two calls together cover everything from kSlotTable to kHeader. Whatever the block layout
  // places in that range starts at -1, so a field that must start at zero belongs outside it.
  minus(kSlotTable, kTorsionIndex);
  minus(kTorsionIndex, kHeader);
  Mm0Header* h = mm0_header(b);
  h->names = kNames;
  h->slots = kSlots;
  h->variants = kVariants;
}

// Each pass of the loop takes one word: an end mark, a comment, a keyword, a section name or the
// start of a row. The section and its column list persist until the next section name. Since
// keywords are tested first, a type named like one, such as "bond" or "r0", cannot start a row.
void mm0_input(FILE* file, const char* group, unsigned char* block) {
  mm_pset(block);
  std::rewind(file);
  if (!keyword(file, group, 1)) {
    std::printf("\n '%s'?\n", group);
    stop();
  }
  Reader r{file, group, block, mm0_header(block)};
  int section = kNoSection;
  int list[kMaxColumns];
  int n = 0;
  for (;;) {
    if (!r.next()) r.fault("the text ends before its $end");
    if (strcasecmp(r.word, "$end") == 0) {
      // The exponential charge form divides by vq.
      for (int t = 0; t < r.h->ntypes; ++t) {
        const double* row = mm0_atom_rows(block) + int64_t{t} * mm0col::kColumns;
        if (row[mm0col::kV3q] != 0 && row[mm0col::kV4q] == 0 && row[mm0col::kVq] == 0)
          r.fault("atom row %s: v3q without v4q needs a non-zero vq", mm0_type_name(block, t, 0));
      }
      return;
    }
    if (r.word[0] == '#') {
      r.skip_comment();
      continue;
    }
    if (std::strcmp(r.word, "model") == 0) {
      // The options must come in this order, and the first word that does not fit goes back to the
      // loop. After "model eq 3" a "vmm" without "nv" is therefore not taken as an option. All
      // three are cleared first, so a later model line replaces an earlier one completely.
      r.h->eq = r.h->nv = r.h->vmm = 0;
      int32_t* v[3] = {&r.h->eq, &r.h->nv, &r.h->vmm};
      const char* names[3] = {"eq", "nv", "vmm"};
      for (int i = 0; i < 3; ++i) {
        if (!r.next()) break;
        if (std::strcmp(r.word, names[i]) != 0) {
          r.pushed = true;
          break;
        }
        *v[i] = r.integer("model", names[i]);
      }
      continue;
    }
    if (std::strcmp(r.word, "r0") == 0) {
      double* r0 = mm0_at<double>(block, kR0);
      const char* what[3] = {"the pair offset", "the bend offset", "the four-atom offset"};
      for (int i = 0; i < 3; ++i) r0[i] = r.real("r0", what[i]);
      continue;
    }
    if (std::strcmp(r.word, "type") == 0) {
      // The type count fixes the addresses of slots and bonded rows, so the list may be given only
      // once and before any section.
      if (section != kNoSection)
        r.fault("type: the type list comes before every section, here after '%s'",
                section == kTypeSection ? "type" : kSectionWords[section]);
      section = kTypeSection;
      continue;
    }
    const int s = section_of(r.word);
    if (s >= 0) {
      section = s;
      // The section starts with an empty column list; rows already stored are not touched, so a
      // section may appear again with other columns.
      n = 0;
      for (;;) {
        r.need("closing '}'", kSectionWords[s]);
        if (std::strcmp(r.word, "}") == 0) break;
        if (std::strcmp(r.word, "{") == 0) continue;
        const int c = column_of(kTables[s], r.word);
        if (c < 0) {
          std::printf(" '%s'?\n", r.word);
          stop();
        }
        if (n == kMaxColumns) r.fault("%s: more than 64 column names at '%s'", kSectionWords[s], r.word);
        list[n++] = c;
      }
      continue;
    }
    if (section == kNoSection) r.fault("the row '%s' comes before any section", r.word);
    // The current word is the first of the row, and both readers use it without reading another.
    if (section == kTypeSection)
      read_type(r);
    else
      read_row(r, section, list, n);
  }
}

void inpmm0(const char* path, const char* record, const char* library_record, int broadcast) {
  // Every process allocates the block, since those that do not read the text may receive it below.
  auto* block = static_cast<unsigned char*>(memm(nullptr, kBytes, 1));
  if (master) {
    int error = 0;
    // An empty path means standard input, which is also why the stream is closed only when it is
    // not stdin.
    FILE* file = path[0] ? fopen_regular(path, &error) : stdin;
    if (file == nullptr) {
      std::printf("\nfile '%s'?\n", path);
      stop();
    }
    std::printf("\n mm file: '%s'\n", path);
    std::fflush(stdout);
    mm0_input(file, "mm0data", block);
    auto* lib = static_cast<MmFragLib*>(memm(nullptr, kFragLibBytes, 1));
    // The fragment library is read from the same stream, so this must come before the close. A
    // negative count stops the run before the library is stored.
    mm_inpfrag(file, "mmfrag", lib);
    if (lib->count < 0) stop();
    if (file != stdin) std::fclose(file);
    disk_write(library_record, 0, lib, kFragLibBytes);
    arena_free(lib);
  }
  // With broadcast on, each process takes part in the message and then writes the record;
  // otherwise only the master writes it.
  if (broadcast != 0) {
    mpi_message(block, kBytes, kMsgChar, 0, 'b');
    disk_write(record, 0, block, kBytes);
  } else if (master) {
    disk_write(record, 0, block, kBytes);
  }
  arena_free(block);
}

// The view mostly points into the block, so the block must outlive it. data.radius points at the
// array inside the view itself, so a plain copy of the view would still refer to the original.
void mm0_view(Mm0View* view, const unsigned char* block) {
  const Mm0Header* h = mm0_header(block);
  const double* atom = mm0_atom_rows(block);
  for (int t = 0; t < h->ntypes; ++t) view->radius[t] = atom[int64_t{t} * mm0col::kColumns + mm0col::kR0];
  view->data.ntypes = h->ntypes;
  view->data.nkinds = h->variants;
  view->data.atom = atom;
  view->data.radius = view->radius;
  view->data.pair = mm0_at<int32_t>(block, kSlotTable);
  std::memcpy(view->data.r0, mm0_at<double>(block, kR0), sizeof view->data.r0);
}

// ---- the writer ----

void mm_prnps(FILE* out, const Mm0Names* names) {
  // Widths match mm_prnpv: a real takes 15 characters and an integer 6, so names stand above their
  // values.
  std::fprintf(out, " {");
  for (int c = 0; names[c][0] != '\0'; ++c)
    if (integer_column(names[c]))
      std::fprintf(out, " %-5s", names[c]);
    else
      std::fprintf(out, "  %-8s     ", names[c]);
  std::fprintf(out, " }\n");
}

// Reals and integers come from two arrays with their own counters, while the names set the printed
// order. Ten decimals are written, so reading back may lose digits; a qb of 1/3 becomes exact
// again through the rounding to thirds in read_row.
void mm_prnpv(FILE* out, const Mm0Names* names, const double* reals, const int32_t* integers) {
  int r = 0, i = 0;
  for (int c = 0; names[c][0] != '\0'; ++c)
    if (integer_column(names[c]))
      std::fprintf(out, " %5d", integers[i++]);
    else
      std::fprintf(out, " %14.10lf", reals[r++]);
  std::fprintf(out, "\n");
}

// Returns 1 at the first non-zero value and 0 for a row of zeros, which the printer leaves out.
int mm_prnp0(const Mm0Names* names, const double* reals, const int32_t* integers) {
  int r = 0, i = 0;
  for (int c = 0; names[c][0] != '\0'; ++c)
    if (integer_column(names[c])) {
      if (integers[i++] != 0) return 1;
    } else if (reals[r++] != 0) {
      return 1;
    }
  return 0;
}

namespace {

struct Writer {
  FILE* out;
  const unsigned char* b;
  int T;
  const char* name(int t) const { return mm0_type_name(b, t, 0); }
  // A row of a section: its reals from byte 0, its integers after them.
  void row(int section, const unsigned char* p) const {
    int nreal;
    // Only the number of reals is wanted here, as the offset of the integers; the place of column
    // 0 is ignored.
    column_place(kTables[section], 0, &nreal);
    mm_prnpv(out, kTables[section], reinterpret_cast<const double*>(p),
             reinterpret_cast<const int32_t*>(p + 8 * int64_t{nreal}));
  }
  bool nonzero(int section, const unsigned char* p) const {
    int nreal;
    column_place(kTables[section], 0, &nreal);
    return mm_prnp0(kTables[section], reinterpret_cast<const double*>(p),
                    reinterpret_cast<const int32_t*>(p + 8 * int64_t{nreal})) != 0;
  }
  void header(int section, const char* padded) const {
    // The format pads the section word to the width of the row keys, so it must contain exactly
    // one %s.
    std::fprintf(out, padded, kSectionWords[section]);
    mm_prnps(out, kTables[section]);
  }
  int slot(int c, int x, int k) const {
    // Unlike the reader's slot(), this only looks up: a negative result means the pair has no slot
    // with that variant.
    return mm0_at<int32_t>(b, mm0b::kSlotTable)[(int64_t{T} * c + x) * mm0b::kVariants + k];
  }
};

// Partner and variant of each used slot of type c.
void slot_owners(const Writer& w, int c, int* partner, int* var) {
  // Inverts the slot table for one centre, so that the index tables, which are addressed by slots,
  // can be printed with type names. Unused slots stay at -1.
  for (int s = 0; s < mm0b::kSlots; ++s) partner[s] = var[s] = -1;
  for (int x = 0; x < w.T; ++x)
    for (int k = 0; k < mm0b::kVariants; ++k) {
      const int s = w.slot(c, x, k);
      if (s >= 0) {
        partner[s] = x;
        var[s] = k;
      }
    }
}

}  // namespace

void mm0_print(FILE* out, const unsigned char* b, const char* title) {
  using namespace mm0b;
  const Mm0Header* h = mm0_header(b);
  const Writer w{out, b, h->ntypes};
  const int T = h->ntypes;
  // Above the bonded limit the slot tables and the arrays below do not apply. The section headers
  // are still written, but without rows.
  const bool bonded = T <= kMaxBondedTypes;
  std::fprintf(out, "%s\n", title);
  std::fprintf(out, "model eq %d nv %d vmm %d\n", h->eq, h->nv, h->vmm);
  const double* r0 = mm0_at<double>(b, kR0);
  // Offsets that are all zero are left out, since mm_pset gives the same state on reading.
  if (r0[0] != 0 || r0[1] != 0 || r0[2] != 0) std::fprintf(out, "r0 %12.10lf %12.10lf %12.10lf\n", r0[0], r0[1], r0[2]);
  std::fprintf(out, "type\n");
  for (int t = 0; t < T; ++t) {
    std::fprintf(out, "%-4.32s", w.name(t));
    for (int s = 1; s < kNames && mm0_type_name(b, t, s)[0] != '\0'; ++s)
      std::fprintf(out, " = %-4.32s", mm0_type_name(b, t, s));
    std::fprintf(out, "\n");
  }
  w.header(0, "%s");
  for (int t = 0; t < T; ++t) {
    std::fprintf(out, "%-4.32s", w.name(t));
    w.row(0, b + kAtom + int64_t{t} * mm0col::kColumns * 8);
  }
  // Bonds: variant rows by the higher type, the lower, the variant; then the
  // plain rows, lower type first.
  w.header(1, "%s        ");
  if (bonded) {
    const int32_t* bv = mm0_at<int32_t>(b, kBondVariant);
    for (int hi = 0; hi < T; ++hi)
      for (int lo = 0; lo <= hi; ++lo)
        for (int k = 1; k < kVariants; ++k) {
          // The higher type's list is enough, because both lists hold the same row number.
          const int s = w.slot(hi, lo, k);
          if (s < 0 || bv[kSlots * hi + s] < 0) continue;
          std::fprintf(out, "%-4.32s %2d %-4.32s", w.name(lo), k, w.name(hi));
          w.row(1, b + kBond + (int64_t{T} * (T + 1) / 2 + bv[kSlots * hi + s]) * kBondRow);
        }
    for (int hi = 0; hi < T; ++hi)
      for (int lo = 0; lo <= hi; ++lo) {
        const unsigned char* p = b + kBond + (int64_t{hi} * (hi + 1) / 2 + lo) * kBondRow;
        // Plain rows have no index entry that tells whether they were given, so a zero row is
        // treated as absent. Reading back restores it, as the block starts at zero.
        if (!w.nonzero(1, p)) continue;
        std::fprintf(out, "%-4.32s  0 %-4.32s", w.name(lo), w.name(hi));
        w.row(1, p);
      }
  }
  w.header(2, "%s        ");
  if (bonded) {
    const int32_t* pv = mm0_at<int32_t>(b, kPairVariant);
    for (int bt = 0; bt < T; ++bt)
      for (int a = 0; a < T; ++a)
        for (int k = 1; k < kVariants; ++k) {
          const int s = w.slot(bt, a, k);
          if (s < 0 || pv[kSlots * bt + s] < 0) continue;
          std::fprintf(out, "%-4.32s %2d %-4.32s", w.name(a), k, w.name(bt));
          w.row(2, b + kPair + (int64_t{T} * T + pv[kSlots * bt + s]) * kPairRow);
        }
    for (int bt = 0; bt < T; ++bt)
      for (int a = 0; a < T; ++a) {
        const unsigned char* p = b + kPair + (int64_t{T} * bt + a) * kPairRow;
        if (!w.nonzero(2, p)) continue;
        std::fprintf(out, "%-4.32s  0 %-4.32s", w.name(a), w.name(bt));
        w.row(2, p);
      }
  }
  w.header(3, "%s         ");
  if (bonded)
    for (int hi = 0; hi < T; ++hi)
      for (int lo = 0; lo <= hi; ++lo) {
        const unsigned char* p = b + kBo + (int64_t{hi} * (hi + 1) / 2 + lo) * kBoRow;
        if (!w.nonzero(3, p)) continue;
        std::fprintf(out, "%-4.32s 0 %-4.32s", w.name(lo), w.name(hi));
        w.row(3, p);
      }
  int partner[kMaxBondedTypes][kSlots], var[kMaxBondedTypes][kSlots];
  if (bonded)
    for (int c = 0; c < T; ++c) slot_owners(w, c, partner[c], var[c]);
  // Triples, each once from its index, the lower end (then variant) first.
  constexpr int kTripleOrder[4] = {0, 3, 2, 1};  // ec, qc, vc, uc
  for (const int which : kTripleOrder) {
    const int section = static_cast<int>(Mm0Section::kEc) + which;
    w.header(section, "%2s                  ");
    if (!bonded) continue;
    const int32_t* index = mm0_at<int32_t>(b, kTripleIndex);
    for (int c = 0; c < T; ++c)
      for (int s2 = 0; s2 < kSlots; ++s2)
        for (int s1 = 0; s1 < kSlots; ++s1) {
          const int t = index[s1 + kSlots * s2 + kSlots * kSlots * c];
          if (t < 0 || partner[c][s1] < 0 || partner[c][s2] < 0) continue;
          const int a = partner[c][s1], k1 = var[c][s1], e = partner[c][s2], k2 = var[c][s2];
          // Both orders of the ends lead to this record, so only the one in which the stored signs
          // hold is printed. Reading it back then causes no flip.
          if (a > e || (a == e && k1 > k2)) continue;
          if (a == e && k1 == k2 && s1 > s2) continue;
          const unsigned char* p = b + kTriple[which] + int64_t{t} * kTripleRow;
          int32_t flag;
          std::memcpy(&flag, p + kTripleFlag, sizeof flag);
          if (flag == 0) continue;
          // Equal ends with equal variants share one slot: listed once.
          std::fprintf(out, "%-4.32s %2d %-4.32s %2d %-4.32s", w.name(a), k1, w.name(c), k2, w.name(e));
          w.row(section, p);
        }
  }
  // Stars: each number once, its centre last.
  for (int which = 0; which < 2; ++which) {
    const int section = static_cast<int>(Mm0Section::kEt) + which;
    w.header(section, "%2s                          ");
    if (!bonded) continue;
    const int32_t* index = mm0_at<int32_t>(b, kStarIndex);
    for (int c = 0; c < T; ++c)
      for (int s3 = 0; s3 < kSlots; ++s3)
        for (int s2 = 0; s2 <= s3; ++s2)
          for (int s1 = 0; s1 <= s2; ++s1) {
            // The loops run over s1 <= s2 <= s3, one of the six equivalent orders, so a star is
            // listed once. Slots 2, 5 and 1 are met only as 1, 2, 5.
            const int t = index[s1 + kSlots * (s2 + kSlots * (s3 + int64_t{kSlots} * c))];
            if (t < 0) continue;
            const unsigned char* p = b + kStar[which] + int64_t{t} * kStarRow;
            int32_t flag;
            std::memcpy(&flag, p + kStarFlag, sizeof flag);
            if (flag == 0) continue;
            std::fprintf(out, "%-4.32s %2d %-4.32s %2d %-4.32s %2d %-4.32s", w.name(partner[c][s1]), var[c][s1],
                         w.name(partner[c][s2]), var[c][s2], w.name(partner[c][s3]), var[c][s3], w.name(c));
            w.row(section, p);
          }
  }
  // Torsions a-b-c-d: index (a in b) + 32 (d in c) + 1024 (b in c) + 32768 c,
  // written in the orientation that reads back without a flip.
  for (int which = 0; which < 2; ++which) {
    const int section = static_cast<int>(Mm0Section::kEz) + which;
    w.header(section, "%2s                          ");
    if (!bonded) continue;
    const int32_t* index = mm0_at<int32_t>(b, kTorsionIndex);
    for (int c = 0; c < T; ++c)
      for (int sbc = 0; sbc < kSlots; ++sbc) {
        // The slot gives b and the middle variant from c's side. The slot of c in b's list is
        // looked up separately, because the two lists are numbered independently.
        const int bb = partner[c][sbc], k2 = var[c][sbc];
        if (bb < 0) continue;
        const int scb = w.slot(bb, c, k2);
        for (int sdc = 0; sdc < kSlots; ++sdc)
          for (int sab = 0; sab < kSlots; ++sab) {
            const int t = index[sab + kSlots * (sdc + kSlots * (sbc + int64_t{kSlots} * c))];
            if (t < 0) continue;
            const int a = partner[bb][sab], k1 = var[bb][sab], d = partner[c][sdc], k3 = var[c][sdc];
            if (a < 0 || d < 0) continue;
            // Skips the orientation whose signs would be flipped on reading; its reverse reaches
            // the same record from the other middle atom.
            if (bb > c || (bb == c && a > d) || (bb == c && a == d && k1 > k3)) continue;
            // A chain that is its own reverse is listed under one of its two indices.
            if (bb == c && a == d && k1 == k3 && (sab > sdc || (sab == sdc && sbc > scb))) continue;
            const unsigned char* p = b + kTorsion[which] + int64_t{t} * kTorsionRow;
            int32_t flag;
            std::memcpy(&flag, p + kTorsionFlag, sizeof flag);
            if (flag == 0) continue;
            std::fprintf(out, "%-4.32s %2d %-4.32s %2d %-4.32s %2d %-4.32s", w.name(a), k1, w.name(bb), k2,
                         w.name(c), k3, w.name(d));
            w.row(section, p);
          }
      }
  }
  std::fprintf(out, "$end\n");
}

void mm0_print_h0(FILE* out, const unsigned char* b) {
  using namespace mm0b;
  const Mm0Header* h = mm0_header(b);
  const double* atom = mm0_atom_rows(b);
  std::fprintf(out, "h0>  static mm_ah an[] = {\n");
  // Kept from one z to the next, so a missing "@z" repeats the last type found: with "@1" and "@3"
  // but no "@2", the second line repeats "@1". Nothing is written until a first type has been
  // found.
  int last = -1;
  for (int z = 1; z <= 102; ++z) {
    char want[16];
    std::snprintf(want, sizeof want, "@%d", z);
    for (int t = 0; t < h->ntypes; ++t)
      if (std::strncmp(mm0_type_name(b, t, 0), want, kNameBytes) == 0) last = t;
    if (last < 0) continue;
    const double* row = atom + int64_t{last} * mm0col::kColumns;
    std::fprintf(out, "h0>    { %8.6lf, %8.6lf, %8.6lf, %8.6lf, %8.6lf, %8.6lf }%c /* %3d %-2.32s */\n",
                 row[mm0col::kA0], row[mm0col::kRa], row[mm0col::kCq], row[mm0col::kH11], row[mm0col::kH22],
                 row[mm0col::kH33], z == 102 ? ' ' : ',', z, mm0_type_name(b, last, 0));
  }
  const double* r0 = mm0_at<double>(b, kR0);
  std::fprintf(out, "h0>  };\n");
  std::fprintf(out, "h0>  static double r0[] = { %8.6lf, %8.6lf, %8.6lf };\n", r0[0], r0[1], r0[2]);
}

}  // namespace qv
