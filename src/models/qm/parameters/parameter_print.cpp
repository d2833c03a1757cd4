// The QM parameter printer. Sections follow the reader's kinds in a fixed
// order: the header lines, the per-element values and rows, the one-centre
// label kinds, the pair kinds over the pair list (one element per pair
// class, or per type with bit 1 of the print option), the triples and the
// "k" entries. Zero values, records whose scale d0 is not positive and
// "rb" values equal to the mean of their "ra" values are left out unless bit
// 0 of the print option is set; the reader gives them back as zeros or the
// default. The "af2b" rows, which the reader accepts, are printed too, so
// that no value read is lost in a printed set.
// Tests: tests/models/qm/parameters/parameter_print_test.cpp (print, read
// back, print again gives the same text).
#include "models/qm/parameters/parameter_print.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "models/qm/parameters/parameter_kinds.hpp"

namespace qv {

namespace {

using namespace qmp;

// Line writers over a finished block. They only read it, and they find rows through its pointers,
// so qm_pmem must have run on the block at its present address. The element numbers passed in must
// have a type, since the type serves as an index.
struct Printer {
  const char* b;
  bool skip;  // zero-skip: bit 0 of the print option clear

  int type(int z) const { return type_of(b, z); }
  int L(int z, int s) const { return lset(b, type(z), s); }
  void sets(int z, int l[3]) const {
    for (int s = 0; s < 3; ++s) l[s] = L(z, s);
  }

  // With never set, a zero is printed whatever the print option says; qm_print asks for this with
  // "r0".
  void value(const char* w, int byte, int z, bool never) const {
    const double v = getd(getp(b, byte), 8 * type(z));
    if (!never && skip && v == 0.0) return;
    std::printf("%s %2d %10.7lf\n", w, z, v);
  }
  // A per-type pair: "una" in stored order, the others second then first.
  void pair(const char* w, int byte, int z, bool una) const {
    const char* r = getp(b, byte) + 16 * type(z);
    const double first = getd(r, 0), second = getd(r, 8);
    if (una) {
      if (skip && first == 0.0 && second == 0.0) return;
      std::printf("%s %2d %10.7lf %10.7lf\n", w, z, first, second);
    } else {
      // Only the stored first value, which is printed last, decides whether the line is left out.
      // Stored 0.5 and 2.0 print as 2.0 0.5, while stored 0 and 2.0 print nothing under zero-skip.
      if (skip && first == 0.0) return;
      std::printf("%s %2d %10.7lf %10.7lf\n", w, z, second, first);
    }
  }
  // Prints one line per l from 0 to top. The caller's top must match the shell set of the kind in
  // kLRows, because the row was sized from that set; a negative top prints nothing. The kind must
  // be in kLRows, which tells whether the elements are doubles or pairs.
  void lrow(const char* w, int byte, int z, int top, bool never) const {
    const LRowKind* k = nullptr;
    for (const LRowKind& x : kLRows)
      if (x.byte == byte) k = &x;
    const char* r = row(b, byte, type(z));
    for (int i = 0; i <= top; ++i) {
      if (k->bytes == 8) {
        const double v = getd(r, 8 * i);
        if (!never && skip && v == 0.0) continue;
        std::printf("%s %2d %d %10.7lf\n", w, z, i, v);
      } else {
        // Pairs follow the same rule as in pair(): second value first, and the stored first value
        // decides on skipping. The never flag has no effect on them.
        const double first = getd(r, 16 * i), second = getd(r, 16 * i + 8);
        if (skip && first == 0.0) continue;
        std::printf("%s %2d %d %10.7lf %10.7lf\n", w, z, i, second, first);
      }
    }
  }
  // Value j of the row belongs to label j of the list. Both are found with label_row_slot from the
  // type's own L0 and L1, as in the layout step, so the row is exactly as long as the list.
  void labels(const char* w, int z) const {
    const LabelRowKind* k = nullptr;
    for (const LabelRowKind& x : kLabelRows)
      if (std::string_view(x.word) == w) k = &x;
    const int t = type(z);
    const int slot = label_row_slot(*k, lset(b, t, 0), lset(b, t, 1));
    const int n = list_count(b, slot);
    const signed char* list = list_at(b, slot);
    const char* r = row(b, k->byte, t);
    const int nb = qm_slot_bytes_of(slot);
    for (int j = 0; j < n; ++j) {
      const signed char* lab = list + nb * j;
      const double v = getd(r, 8 * j);
      // Tested apart from the zero-skip, so these entries stay out even when bit 0 asks for zeros.
      if (nb == 3 && lab[2] == 0) continue;  // the q totals L = 0 keep their defaults
      if (skip && v == 0.0) continue;
      if (nb == 5)
        std::printf("%s %2d  %d %d %d %d  %d %10.7lf\n", w, z, lab[0], lab[1], lab[2], lab[3], lab[4], v);
      else if (nb == 9)
        std::printf("%s %2d  %d %d %d %d %d %d  %d %d %d %10.7lf\n", w, z, lab[0], lab[1], lab[2], lab[3], lab[4],
                    lab[5], lab[6], lab[7], lab[8], v);
      else
        std::printf("%s %2d  %d %d %d %10.7lf\n", w, z, lab[0], lab[1], lab[2], v);
    }
  }
  // Bytes per label, valid for the slots of the per-type kinds only: "vb", for one, starts at slot
  // 108 and has 7-byte labels, which pair_kind handles itself.
  static int qm_slot_bytes_of(int s) {
    if (s < 68) return 5;
    if (s < 72) return 9;
    return 3;
  }

  // Prints the end of a line whose kind, elements and labels the caller has already written. A
  // star code of 2 gives two stars, any other nonzero code one.
  static void record(const char* r) {
    const int stars = geti(r, kPfStars);
    std::printf(" %s%s %10.7lf %10.7lf %10.7lf %9.7lf", geti(r, kPfForm) ? "b" : "a",
                stars == 0 ? "" : stars == 2 ? "**" : "*", getd(r, kPfD1), getd(r, kPfD2), getd(r, kPfD3),
                getd(r, kPfScale));
    // The fourth value belongs to form "b" alone, so an "a" record has four numbers and a "b"
    // record five.
    if (geti(r, kPfForm)) std::printf(" %9.7lf", getd(r, kPfD4));
    std::printf("\n");
  }
  bool shown(const char* r) const { return !(skip && getd(r, kPfScale) <= 0.0); }

  // Records of a class-pair kind for the ordered pair (z1, z2).
  void pair_kind(const PairKind& k, int z1, int z2) const {
    // The row is chosen by the classes, so elements of one class share it, while the label list is
    // chosen by the shell sets of the two elements themselves.
    int l1[3], l2[3];
    sets(z1, l1);
    sets(z2, l2);
    const int c1 = class_of(b, type(z1)), c2 = class_of(b, type(z2));
    const char* r0 = row(b, k.byte, pair_entry(k, nclass(b), c1, c2));
    if (k.reader == PairReader::kEo) {
      // These kinds have no label list: the record index is the l of the first element, from 0 to
      // its set-2 value, and it is printed in place of labels.
      for (int i = 0; i <= l1[2]; ++i) {
        const char* r = r0 + kPairRecordBytes * i;
        if (!shown(r)) continue;
        std::printf("%s %2d %2d  %d", k.word, z1, z2, i);
        record(r);
      }
      return;
    }
    // For "fb" with L0 = 1 on the first element and 2 on the second, the slot is 72 + 4 * 2 + 1 =
    // 81.
    const int slot = pair_slot(k, l1, l2);
    const int n = list_count(b, slot), nb = k.reader == PairReader::kSeven ? 7 : 3;
    const signed char* list = list_at(b, slot);
    for (int j = 0; j < n; ++j) {
      const char* r = r0 + kPairRecordBytes * j;
      // Skipping a record does not shift the others, since j indexes records and labels alike.
      if (!shown(r)) continue;
      const signed char* lab = list + nb * j;
      if (nb == 3)
        std::printf("%s %2d %2d  %d %d %d", k.word, z1, z2, lab[0], lab[1], lab[2]);
      else
        std::printf("%s %2d %2d  %d %d %d %d  %d %d  %d", k.word, z1, z2, lab[0], lab[1], lab[2], lab[3], lab[4],
                    lab[5], lab[6]);
      record(r);
    }
  }

  // The form code decides how many numbers follow. The coefficients start at double 6 and are
  // printed before the leading doubles 0 to 5, so the order on the line differs from the order in
  // the record.
  static void triple(const char* r) {
    const int code = geti(r, kTrForm);
    auto d = [&](int i) { return getd(r, 8 * i); };
    std::printf(" %c", code == 0 ? 'a' : code == 1 ? 'b' : code == 2 ? 'B' : code == 3 ? 'c' : 'o');
    if (code == 3) {
      // Form "c" has 27 coefficients, doubles 6 to 32, and just three trailing values.
      for (int i = 6; i <= 32; ++i) std::printf(" %11.7lf", d(i));
      std::printf(" %9.7lf %9.7lf %9.7lf\n", d(0), d(1), d(2));
    } else if (code == 2) {
      // Six groups of five coefficients: group 0 is doubles 6 to 10, group 5 is doubles 31 to 35.
      for (int g = 0; g < 6; ++g)
        std::printf("  %11.7lf %11.7lf %11.7lf %11.7lf %11.7lf", d(6 + 5 * g), d(7 + 5 * g), d(8 + 5 * g),
                    d(9 + 5 * g), d(10 + 5 * g));
      std::printf("  %9.7lf %9.7lf %9.7lf  %9.7lf %9.7lf %9.7lf\n", d(0), d(1), d(2), d(3), d(4), d(5));
    } else if (code == 0) {
      // Form "a" is the short one: three coefficients, then doubles 0, 1, 3 and 4. Doubles 2 and 5
      // are not written.
      std::printf(" %11.7lf %11.7lf %11.7lf", d(6), d(7), d(8));
      std::printf(" %9.7lf %9.7lf %9.7lf %9.7lf\n", d(0), d(1), d(3), d(4));
    } else {
      // Forms "b" and "o" share this shape and are the only ones that end with an integer.
      std::printf("  %11.7lf %11.7lf %11.7lf %11.7lf %11.7lf", d(6), d(7), d(8), d(9), d(10));
      std::printf("  %9.7lf %9.7lf %9.7lf  %9.7lf %9.7lf %9.7lf %d\n", d(0), d(1), d(2), d(3), d(4), d(5),
                  geti(r, kTrInt));
    }
  }
  // A triple has no single scale, so the sum of its first three doubles takes that part in the
  // zero-skip.
  bool triple_shown(const char* r) const { return !(skip && getd(r, 0) + getd(r, 8) + getd(r, 16) <= 0.0); }
};

// The word must be one from kPairs; any other gives the first entry, "fb".
const PairKind& pk(const char* w) {
  for (const PairKind& k : kPairs)
    if (std::string_view(k.word) == w) return k;
  return kPairs[0];
}

// Writes the model line, leaving out factors that equal their default. Option 2 turns "K" into
// "Ks", and option 0 drops the whole part.
void m_line(const char* b) {
  std::printf("m %d", geti(b, kModelKind));
  const int option = geti(b, kKOption);
  const double k1 = getd(b, kK1), k2 = getd(b, kK2);
  if (option != 0) {
    std::printf(" K%s", option == 2 ? "s" : "");
    auto second = [&] {
      if (k2 == 0.0)
        std::printf(",0");
      else
        std::printf(", %10.8lf", k2);
    };
    // A single factor stands for both, so k2 is written only when it differs from k1: 0.5 and 0.5
    // give "K*0.50000000", while 1 and 0 give "K*1,0". When both are 1, just "K" remains.
    if (k1 != 1.0) {
      std::printf("*%10.8lf", k1);
      if (k2 != k1) second();
    } else if (k2 != 1.0) {
      std::printf("*1");
      second();
    }
  }
  if (geti(b, kAFlag)) std::printf(" a");
  if (geti(b, kDFlag)) std::printf(" d");
  // Code 3 in each of the three means that triple tables exist; the layout step and the triple
  // section below test the same codes.
  const int e = geti(b, kEKind), f = geti(b, kFKind), u = geti(b, kUKind);
  std::printf(" %s %s %s\n", e == 3 ? "ec" : e == 2 ? "es" : e ? "eo" : "0",
              f == 3 ? "fc" : f == 5 ? "fb" : f == 2 ? "fs" : f ? "fo" : "0", u == 3 ? "uc" : u ? "uo" : "0");
}

}  // namespace

// Writes the whole set to standard output in one pass, reading the block without changing it.
void qm_print(const char* b, const char* heading) {
  const int p = geti(b, kPrintOption), nt = ntypes(b);
  const Printer o{b, (p & 1) == 0};
  // The pair list: one element per type or per pair class.
  std::vector<int> members;
  // Pairs by type repeat the class rows for each element of a class; pairs by class print them
  // once, through the representative element.
  if (p & 2)
    for (int t = 0; t < nt; ++t) members.push_back(geti(b, kZOfType + 4 * t));
  else
    for (int c = 0; c < nclass(b); ++c) members.push_back(geti(b, kClassRep + 4 * c));
  std::vector<std::pair<int, int>> pairs;
  for (size_t j = 0; j < members.size(); ++j)
    for (size_t i = 0; i <= j; ++i)
      if (members[i] >= 0 && members[j] >= 0) pairs.push_back({members[i], members[j]});
  // Elements in ascending Z, the order in which qm_pset numbers the types, so i <= j below also
  // means type i <= type j.
  std::vector<int> present;
  for (int z = 0; z <= kMaxZ; ++z)
    if (o.type(z) >= 0) present.push_back(z);

  std::printf("%s\n", heading);
  m_line(b);
  for (int z : present) {
    const int t = o.type(z);
    // "~" marks an element in the same class as the type before it. Type 0 has none before it,
    // hence the first test.
    const bool mark = t != 0 && class_of(b, t) == class_of(b, t - 1);
    std::printf("n %c %3d  %d %d ", mark ? '~' : ' ', z, o.L(z, 0), o.L(z, 1));
    if (geti(b, kSet2Flag)) std::printf(" %d ", o.L(z, 2));
    // Only four electron counts are stored per type, so an l above 3 would print 0 instead of
    // reading the next type's counts.
    for (int l = 0; l <= o.L(z, 0); ++l) std::printf(" %d", l < 4 ? geti(b, kElectrons + 16 * t + 4 * l) : 0);
    std::printf("\n");
  }
  if (geti(b, kNk) > 0) std::printf("l %d %d %d\n", geti(b, kLFirst), geti(b, kNk), geti(b, kNx));
  if (p != 0) std::printf("p %d\n", p);
  if (getd(b, kRx) != 0.0) std::printf("rx %10.7lf\n", getd(b, kRx));
  for (int z : present) o.value("r0", kind::r0, z, true);
  for (int z : present) o.value("ra", kind::ra, z, false);
  for (size_t j = 0; j < present.size(); ++j)
    for (size_t i = 0; i <= j; ++i) {
      const int z1 = present[i], z2 = present[j];
      const double ra1 = getd(getp(b, kind::ra), 8 * o.type(z1)), ra2 = getd(getp(b, kind::ra), 8 * o.type(z2));
      const double rb = getd(getp(b, kind::rb), 8 * tri(o.type(z1), o.type(z2)));
      // With both radii positive the mean is the default: for 1.2 and 1.4 an "rb" of 1.3 is left
      // out and 1.35 is written. The tolerance, 2^-20, lies above the rounding of seven printed
      // decimals. Without two positive radii, any positive value is written. The print option
      // plays no part in this test.
      const bool write = ra1 > 0 && ra2 > 0 ? std::fabs(rb - (ra1 + ra2) / 2) >= 9.5367431640625e-07 : rb > 0;
      if (write) std::printf("%s %2d %2d %10.7lf\n", "rb", z1, z2, rb);
    }
  for (int z : present) o.pair("una", kind::una, z, true);
  for (int z : present) o.pair("aunb", kind::aunb, z, false);
  for (int z : present) o.pair("asdb", kind::asdb, z, false);
  for (size_t j = 0; j < present.size(); ++j)
    for (size_t i = 0; i <= j; ++i) {
      const int z1 = present[i], z2 = present[j];
      // "unb" is stored per ordered type pair, so two different elements give two lines and an
      // element with itself one.
      for (int order = 0; order < (z1 == z2 ? 1 : 2); ++order) {
        const int za = order ? z2 : z1, zb = order ? z1 : z2;
        const char* r = getp(b, kind::unb) + kPairRecordBytes * (o.type(za) + int64_t{nt} * o.type(zb));
        if (!o.shown(r)) continue;
        std::printf("%s %2d %2d", "unb", za, zb);
        Printer::record(r);
      }
    }
  if (getd(b, kSd) != 0.0) std::printf("sd %10.7lf\n", getd(b, kSd));
  for (const auto& [z1, z2] : pairs) {
    // Stored once per unordered class pair, so the classes, not the types, go into the index.
    const char* r = getp(b, kind::sdb) + kPairRecordBytes * tri(class_of(b, o.type(z1)), class_of(b, o.type(z2)));
    if (!o.shown(r)) continue;
    std::printf("%s %2d %2d", "sdb", z1, z2);
    Printer::record(r);
  }
  for (int z : present) o.lrow("fda", kind::fda, z, o.L(z, 0), false);
  for (int z : present) o.lrow("afdb", kind::afdb, z, o.L(z, 0), false);
  for (const auto& [z1, z2] : pairs) o.pair_kind(pk("fdb"), z1, z2);
  for (int z : present) o.value("ea", kind::ea, z, false);
  if (getd(b, kF0) != 0.0) std::printf("f0 %10.7lf\n", getd(b, kF0));
  for (int z : present) {
    // "fa" and "f2a" are printed even where zero; "f1a" runs to the smaller of the two l, matching
    // its row length.
    o.lrow("fa", kind::fa, z, o.L(z, 0), true);
    o.lrow("f2a", kind::f2a, z, o.L(z, 1), true);
    o.lrow("f1a", kind::f1a, z, std::min(o.L(z, 0), o.L(z, 1)), false);
  }
  for (int z : present) {
    o.lrow("cf", kind::cf, z, o.L(z, 2), false);
    o.lrow("cu", kind::cu, z, o.L(z, 2), false);
    o.lrow("ce", kind::ce, z, o.L(z, 2), false);
  }
  for (int z : present) o.value("aeb", kind::aeb, z, false);
  for (int z : present) {
    o.pair("bub", kind::bub, z, false);
    o.lrow("aub", kind::aub, z, o.L(z, 0), false);
  }
  for (int z : present) o.lrow("afb", kind::afb, z, o.L(z, 0), false);
  for (int z : present) {
    o.pair("bu1b", kind::bu1b, z, false);
    o.lrow("au0b", kind::au0b, z, o.L(z, 0), false);
    o.lrow("au1b", kind::au1b, z, o.L(z, 1), false);
  }
  for (int z : present) {
    o.pair("bu2b", kind::bu2b, z, false);
    o.lrow("au2b", kind::au2b, z, o.L(z, 1), false);
  }
  for (int z : present) {
    o.lrow("af0b", kind::af0b, z, o.L(z, 0), false);
    o.lrow("af1b", kind::af1b, z, o.L(z, 1), false);
    o.lrow("af2b", kind::af2b, z, o.L(z, 1), false);
  }
  for (int z : present) {
    o.pair("beo", kind::beo, z, false);
    o.lrow("aeo", kind::aeo, z, o.L(z, 2), false);
  }
  for (int z : present) {
    o.lrow("afo", kind::afo, z, o.L(z, 0), false);
    o.lrow("aof", kind::aof, z, o.L(z, 2), false);
  }
  for (int z : present) o.lrow("aff", kind::aff, z, o.L(z, 0), false);
  for (int z : present) {
    o.lrow("agb", kind::agb, z, o.L(z, 0), false);
    o.lrow("ag0b", kind::ag0b, z, o.L(z, 0), false);
    o.lrow("ag1b", kind::ag1b, z, o.L(z, 1), false);
  }
  for (int z : present) {
    o.lrow("avb", kind::avb, z, o.L(z, 0), false);
    o.pair("bvb", kind::bvb, z, false);
  }
  for (int z : present) {
    o.lrow("ayb", kind::ayb, z, o.L(z, 0), false);
    o.lrow("byb", kind::byb, z, o.L(z, 0), false);
  }
  for (int z : present) o.lrow("ag6", kind::ag6, z, o.L(z, 0), false);
  // The element is the outer loop, so the six kinds of one element stand together before the next
  // element starts.
  for (int z : present)
    for (const char* w : {"ga", "g20a", "g22a", "g10a", "g12a", "g11a"}) o.labels(w, z);
  for (int z : present) o.labels("ya", z);
  for (int z : present) {
    o.labels("za", z);
    o.labels("z10a", z);
  }
  for (int z : present) o.labels("ha", z);
  for (int z : present) o.labels("qa", z);
  for (int z : present) {
    o.labels("q1a", z);
    o.labels("q2a", z);
  }
  // The pair kinds, group by group over the pair list; "both" kinds in
  // both orders.
  const struct {
    const char* word;
    bool both;
  } groups[][16] = {
      {{"eb", false}},
      {{"fb", false}},
      {{"ub", true}},
      {{"f1b", true}, {"f2b", false}},
      {{"u1b", true}, {"u2b", true}},
      {{"fo", true}, {"fs", true}, {"fu", true}, {"uo", true}, {"us", true}, {"so", false}, {"po", false},
       {"eo", true}, {"es", true}},
      {{"gb", false}, {"g20b", true}, {"g22b", false}, {"g10b", true}, {"g12b", true}, {"g11b", false}},
      {{"vb", true}},
      {{"yb", true}},
      {{"wb", false}},
  };
  for (const auto& g : groups)
    for (const auto& [z1, z2] : pairs)
      for (const auto& k : g) {
        // Unused places of a group are zero-filled, so a null word ends it.
        if (!k.word) break;
        // "eb" has one record per class pair and no entry in kPairs, so it must be handled before
        // pk is called.
        if (std::string_view(k.word) == "eb") {
          const char* r = getp(b, kind::eb) + kPairRecordBytes * tri(class_of(b, o.type(z1)), class_of(b, o.type(z2)));
          if (o.shown(r)) {
            std::printf("%s %2d %2d", "eb", z1, z2);
            Printer::record(r);
          }
          continue;
        }
        o.pair_kind(pk(k.word), z1, z2);
        // For an element with itself the exchanged order is the same row, so it is printed once.
        if (k.both && z1 != z2) o.pair_kind(pk(k.word), z2, z1);
      }
  // Triples.
  const bool ec = geti(b, kEKind) == 3, fc = geti(b, kFKind) == 3, uc = geti(b, kUKind) == 3;
  for (int which = 0; which < 3; ++which) {
    // Without code 3 the table was never placed and its pointer is null, so the kind must be
    // passed over.
    if ((which == 0 && !ec) || (which == 1 && !fc) || (which == 2 && !uc)) continue;
    for (int z3 : present)
      for (int z2 : present)
        for (int z1 : present) {
          // The elements ascend, so the first z1 above z2 ends the loop and each unordered pair
          // comes once per z3.
          if (z1 > z2) break;
          const int t1 = o.type(z1), t2 = o.type(z2), t3 = o.type(z3);
          const int64_t e = nt * int64_t{tri(t1, t2)} + t3;
          if (which == 0) {
            const char* r = getp(b, kind::ec) + kTripleRecordBytes * e;
            if (!o.triple_shown(r)) continue;
            std::printf("%s %2d %2d %2d", "ec", z1, z2, z3);
            Printer::triple(r);
            continue;
          }
          // The same slots as in the layout step: "fc" depends on the pair, "uc" on the third
          // element alone.
          const int slot = which == 1 ? 480 + lset(b, t1, 0) + 4 * lset(b, t2, 0) : 496 + lset(b, t3, 0);
          const signed char* list = list_at(b, slot);
          const char* r0 = row(b, which == 1 ? kind::fc : kind::uc, e);
          for (int j = 0; j < list_count(b, slot); ++j) {
            const char* r = r0 + kTripleRecordBytes * j;
            if (!o.triple_shown(r)) continue;
            const signed char* lab = list + 4 * j;
            if (which == 1)
              std::printf("%s %2d %2d %2d  %d %d %2d %d", "fc", z1, z2, z3, lab[0], lab[1], lab[2], lab[3]);
            else
              std::printf("%s %2d %2d %2d  %d %d  %d %d", "uc", z3, z1, z2, lab[0], lab[1], lab[2], lab[3]);
            Printer::triple(r);
          }
        }
  }
  // The "k" entries.
  const int nk = geti(b, kNk);
  // One past the last "k" record. The last entry has no later one to stop at, so the loop below
  // needs this bound. With nk = 0 there is no first entry to read, and the value is not used.
  const char* k_end = nk > 0 ? getp(getp(b, kind::kentry), 0) + int64_t{kKRecordBytes} * (nk + geti(b, kNx)) : b;
  for (int i = 0; i < nk; ++i) {
    const char* r = getp(getp(b, kind::kentry), 8 * i);
    std::printf("%s %3d %12.9lf %d", "k", geti(r, 4), getd(getp(b, kind::kval), 8 * i), geti(r, 16));
    for (r += kKRecordBytes; r < k_end && geti(r, 0) >= 0; r += kKRecordBytes)
      std::printf(" %2d %d %d %d %d", geti(r, 4), geti(r, 0), geti(r, 8), geti(r, 12), geti(r, 16));
    std::printf("\n");
  }
  std::printf("$end\n");
  std::fflush(stdout);
}

}  // namespace qv
