// The kinds of the QM parameter block as tables: the shape and length of
// every per-type row and class-pair row, and the label list each kind
// indexes by. The layout step sizes the block from them, the line readers
// and the printer find a value's list slot with the same formulas.
#pragma once

#include "models/qm/parameters/parameter_block.hpp"

namespace qv::qmp {

// Per-type rows indexed by l: element bytes and which highest l ends them
// (0, 1, 2 the shell set, 3 the smaller of sets 0 and 1).
struct LRowKind {
  const char* word;
  int byte;
  int bytes;  // 8 a double, 16 a pair
  int set;
};
constexpr LRowKind kLRows[] = {
    {"fa", kind::fa, 8, 0},       {"f1a", kind::f1a, 8, 3},     {"f2a", kind::f2a, 8, 1},
    {"fda", kind::fda, 8, 0},     {"ce", kind::ce, 8, 2},       {"cf", kind::cf, 8, 2},
    {"cu", kind::cu, 8, 2},       {"aff", kind::aff, 8, 0},     {"agb", kind::agb, 8, 0},
    {"ag0b", kind::ag0b, 8, 0},   {"ag1b", kind::ag1b, 8, 1},   {"afb", kind::afb, 16, 0},
    {"af0b", kind::af0b, 16, 0},  {"af1b", kind::af1b, 16, 1},  {"af2b", kind::af2b, 16, 1},
    {"afdb", kind::afdb, 16, 0},  {"aub", kind::aub, 16, 0},    {"au0b", kind::au0b, 16, 0},
    {"au1b", kind::au1b, 16, 1},  {"au2b", kind::au2b, 16, 1},  {"aeo", kind::aeo, 16, 2},
    {"afo", kind::afo, 16, 0},    {"aof", kind::aof, 16, 2},    {"avb", kind::avb, 16, 0},
    {"ayb", kind::ayb, 16, 0},    {"byb", kind::byb, 16, 0},    {"ag6", kind::ag6, 16, 0},
};

// Per-type rows in label-list order: slot = base + c0 L0 + c1 L1.
struct LabelRowKind {
  const char* word;
  int byte;
  int base, c0, c1;
  int labels;       // 5, 9 or 3 label numbers on the line
  const char* echo;
};
constexpr LabelRowKind kLabelRows[] = {
    {"ga", kind::ga, 0, 1, 0, 5, "ga"},        {"g20a", kind::g20a, 4, 4, 1, 5, "g20a"},
    {"g22a", kind::g22a, 0, 0, 1, 5, "g22a"},  {"g10a", kind::g10a, 20, 4, 1, 5, "g10a"},
    {"g12a", kind::g12a, 36, 4, 1, 5, "g12a"}, {"g11a", kind::g11a, 52, 4, 1, 5, "g11a"},
    {"ya", kind::ya, 0, 1, 0, 5, "ga"},        {"za", kind::za, 0, 1, 0, 5, "ga"},
    {"z10a", kind::z10a, 20, 4, 1, 5, "g10a"}, {"ha", kind::ha, 68, 1, 0, 9, "ha"},
    {"qa", kind::qa, 88, 1, 0, 3, "qa"},       {"q1a", kind::q1a, 92, 4, 1, 3, "q1a"},
    {"q2a", kind::q2a, 88, 0, 1, 3, "q2a"},
};

inline int label_row_slot(const LabelRowKind& k, int L0, int L1) {
  if ((k.c0 && L0 < 0) || (k.c1 && L1 < 0)) return -1;
  return k.base + k.c0 * L0 + k.c1 * L1;
}

// Class-pair kinds: slot = base + sum of coef times the highest l of a
// shell set of the first (side 0) or second (side 1) class or type;
// base < 0: no list, a row indexed by L from 0 to the set-2 l of the first.
struct Term {
  int coef, side, set;
};
enum class PairReader { kFb, kUb, kEo, kSeven };
struct PairKind {
  const char* word;
  int byte;
  bool symmetric;
  int base;
  Term t[4];
  int nterms;
  PairReader reader;
  const char* echo;
};
constexpr PairKind kPairs[] = {
    {"fb", kind::fb, true, 72, {{4, 1, 0}, {1, 0, 0}}, 2, PairReader::kFb, "fb"},
    {"f1b", kind::f1b, false, 72, {{4, 1, 0}, {1, 0, 1}}, 2, PairReader::kFb, "f1b"},
    {"f2b", kind::f2b, true, 72, {{4, 1, 1}, {1, 0, 1}}, 2, PairReader::kFb, "fb"},
    {"fdb", kind::fdb, true, 72, {{4, 1, 0}, {1, 0, 0}}, 2, PairReader::kFb, "fb"},
    {"ub", kind::ub, false, 88, {{1, 0, 0}}, 1, PairReader::kUb, "ub"},
    {"u1b", kind::u1b, false, 92, {{4, 0, 0}, {1, 0, 1}}, 2, PairReader::kUb, "u1b"},
    {"u2b", kind::u2b, false, 88, {{1, 0, 1}}, 1, PairReader::kUb, "ub"},
    {"eo", kind::eo, false, -1, {}, 0, PairReader::kEo, "eo"},
    {"es", kind::es, false, -1, {}, 0, PairReader::kEo, "eo"},
    {"fo", kind::fo, false, 72, {{4, 1, 2}, {1, 0, 0}}, 2, PairReader::kFb, "f1b"},
    {"fs", kind::fs, false, 72, {{4, 1, 2}, {1, 0, 0}}, 2, PairReader::kFb, "f1b"},
    {"fu", kind::fu, false, 92, {{4, 0, 2}, {1, 0, 0}}, 2, PairReader::kUb, "u1b"},
    {"uo", kind::uo, false, 92, {{4, 0, 2}, {1, 0, 0}}, 2, PairReader::kUb, "u1b"},
    {"us", kind::us, false, 72, {{4, 1, 2}, {1, 0, 0}}, 2, PairReader::kFb, "f1b"},
    {"so", kind::so, true, 72, {{4, 1, 2}, {1, 0, 2}}, 2, PairReader::kFb, "fb"},
    {"po", kind::po, true, 72, {{4, 1, 2}, {1, 0, 2}}, 2, PairReader::kFb, "fb"},
    {"gb", kind::gb, true, 112, {{4, 1, 0}, {1, 0, 0}}, 2, PairReader::kSeven, "gb"},
    {"g20b", kind::g20b, false, 112, {{4, 1, 0}, {1, 0, 1}}, 2, PairReader::kSeven, "g20b"},
    {"g22b", kind::g22b, true, 112, {{4, 1, 1}, {1, 0, 1}}, 2, PairReader::kSeven, "gb"},
    {"g10b", kind::g10b, false, 128, {{16, 1, 0}, {4, 0, 0}, {1, 0, 1}}, 3, PairReader::kSeven, "g10b"},
    {"g12b", kind::g12b, false, 128, {{16, 1, 1}, {4, 0, 0}, {1, 0, 1}}, 3, PairReader::kSeven, "g10b"},
    {"g11b", kind::g11b, true, 192, {{64, 1, 0}, {16, 1, 1}, {4, 0, 0}, {1, 0, 1}}, 4, PairReader::kSeven, "g11b"},
    {"vb", kind::vb, false, 108, {{1, 0, 0}}, 1, PairReader::kSeven, "vb"},
    {"yb", kind::yb, false, 448, {{4, 1, 0}, {1, 0, 0}}, 2, PairReader::kSeven, "yb"},
    {"wb", kind::wb, true, 464, {{4, 1, 0}, {1, 0, 0}}, 2, PairReader::kSeven, "wb"},
};

// Slot of a class-pair kind for the l of the first (lf) and second (ls)
// class or type, shell sets 0, 1, 2; -1 when a set it needs is missing.
inline int pair_slot(const PairKind& k, const int lf[3], const int ls[3]) {
  int s = k.base;
  for (int i = 0; i < k.nterms; ++i) {
    const int* const side = k.t[i].side == 0 ? lf : ls;
    const int l = side[k.t[i].set];
    if (l < 0) return -1;
    s += k.t[i].coef * l;
  }
  return s;
}

// Records of one entry row of a class-pair kind.
inline int pair_records(const char* b, const PairKind& k, const int lf[3], const int ls[3]) {
  if (k.base < 0) return lf[2] + 1 > 0 ? lf[2] + 1 : 0;
  return list_count(b, pair_slot(k, lf, ls));
}

// Entries of a class-pair kind; the entry of the first and second class.
inline int pair_entries(const PairKind& k, int nc) { return k.symmetric ? nc * (nc + 1) / 2 : nc * nc; }
inline int pair_entry(const PairKind& k, int nc, int c1, int c2) { return k.symmetric ? tri(c1, c2) : nc * c2 + c1; }

}  // namespace qv::qmp
