// The QM parameter block: one relocatable allocation holding a whole
// parameter set, a 12,536-byte header followed by the value tables and the
// label lists. The byte layout is the format of the record "qmdata": every
// offset here is fixed, and the pointers inside (87 kind pointers, the
// per-type and per-entry pointer arrays, the list directory) are addresses
// inside the same block that qm_pmem sets again after every read or move.
// Little-endian int32, doubles and 64-bit pointers.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv::qmp {

// Header fields.
constexpr int kRx = 696;         // double: "rx" line
constexpr int kF0 = 704;         // double: "f0" line
constexpr int kSd = 712;         // double: "sd" line
constexpr int kMRecord = 720;    // 64 bytes: the "m" record of qm_ime
constexpr int kMRecordBytes = 64;
constexpr int kK1 = 720;         // double: first K factor
constexpr int kK2 = 728;         // double: second K factor
constexpr int kModelKind = 736;  // int32: the number after "m"
constexpr int kKOption = 740;    // int32: 0, 1 "K", 2 "Ks"
constexpr int kKOption2 = 744;   // int32: second K option
constexpr int kAFlag = 748;
constexpr int kDFlag = 752;
constexpr int kSixLabel = 756;   // int32: 1 once an "ha" line was read
constexpr int kTwoCentre = 760;  // int32: bits "gb", "vb", "yb", "wb"
constexpr int kEKind = 764;      // 0, 1 "eo", 2 "es", 3 "ec"
constexpr int kFKind = 768;      // 0, 1 "fo", 2 "fs", 3 "fc", 5 "fb"
constexpr int kUKind = 772;      // 0, 1 "uo", 3 "uc"
constexpr int kSet2Flag = 776;   // the "n" lines carry L2
constexpr int kNTypes = 784;
constexpr int kNClass = 788;
constexpr int kLMax = 792;
constexpr int kLFirst = 796;     // first "l" number; -1 without an "l" line
constexpr int kNk = 800;         // "k" entries
constexpr int kNx = 804;         // further "k" records
constexpr int kPrintOption = 808;
constexpr int kBlockBytes = 812;
constexpr int kTypeOfZ = 816;      // int32[103]
constexpr int kClassOfType = 1228; // int32[102]
constexpr int kZOfType = 1636;     // int32[102]
constexpr int kClassRep = 2044;    // int32[102]: representative element
constexpr int kElectrons = 2452;   // int32[102][4]
constexpr int kL0 = 4084;          // int32[102] per type
constexpr int kL1 = 4492;
constexpr int kL2 = 4900;
constexpr int kM0 = 5308;          // int32[102] per class
constexpr int kM1 = 5716;
constexpr int kM2 = 6124;
constexpr int kListDir = 6536;     // pointer[500]
constexpr int kListCount = 10536;  // int32[500]
constexpr int kHeaderBytes = 12536;

constexpr int kMaxZ = 102;
constexpr int kMaxTypes = 102;
constexpr int kSlots = 500;
constexpr int kPairRecordBytes = 48;
constexpr int kTripleRecordBytes = 296;
constexpr int kKRecordBytes = 20;

// Pair-function record fields.
constexpr int kPfScale = 0;  // d0, the fourth number of the line
constexpr int kPfD1 = 8;
constexpr int kPfD2 = 16;
constexpr int kPfD3 = 24;
constexpr int kPfD4 = 32;
constexpr int kPfForm = 40;   // int32: 0 a, 1 b
constexpr int kPfStars = 44;  // int32: 0, 1, 2
// Triple record fields: d0 .. d35 at 8 i, the form code, the trailing int.
constexpr int kTrForm = 288;
constexpr int kTrInt = 292;

// The kinds of the block, one row per kind in the order of the pointer
// table: kind k's pointer is at byte 8 k of the header and designates its
// table. shape says how the table is reached and indexed, count how many
// elements a table or row holds, unit what one element is (the format fixes
// no physical unit: the energy code that reads a kind gives its numbers
// their meaning), meaning what the values are. T = ntypes (ntypes + 1) / 2,
// X = ntypes T, PS and PO the symmetric and ordered class-pair entries,
// count(s) the length of label list s.
enum class KindShape {
  kTypeValue,      // one element per type, at t
  kTypePairValue,  // one element per symmetric type pair, at tri(t1, t2)
  kTypeRow,        // ntypes pointers, pointer t to the row of type t, indexed by l
  kTypeLabelRow,   // ntypes pointers, rows in the order of a label list
  kEntryValue,     // one element per class- or type-pair entry
  kEntryRow,       // one pointer per class-pair entry, rows by label list ("eo", "es": by l)
  kTripleValue,    // one element per triple entry; null unless its kind is 3
  kTripleRow,      // one pointer per triple entry; null unless its kind is 3
  kKData,          // the "k" entries
};
enum class KindUnit {
  kDouble,        // 8 bytes
  kPair,          // 16 bytes: a at +0, c at +8
  kPairRecord,    // kPairRecordBytes: d0 .. d4, form, stars
  kTripleRecord,  // kTripleRecordBytes: d0 .. d35, form, trailing int
  kInt32,
  kPointer,
};
struct KindRow {
  const char* name;  // the kind word of the "$qmdata" text ("k" data: kval, kentry, kfirst)
  KindShape shape;
  KindUnit unit;
  const char* count;
  const char* meaning;
};
inline constexpr KindRow kKinds[] = {
    {"ea", KindShape::kTypeValue, KindUnit::kDouble, "ntypes", "the atomic energy constant"},
    {"fa", KindShape::kTypeRow, KindUnit::kDouble, "L0 + 1", "one-centre diagonal values of set 0, by l"},
    {"f1a", KindShape::kTypeRow, KindUnit::kDouble, "min(L0, L1) + 1",
     "one-centre couplings of set 1 with set 0 (shells of equal l)"},
    {"f2a", KindShape::kTypeRow, KindUnit::kDouble, "L1 + 1", "one-centre diagonal values of set 1, by l"},
    {"fda", KindShape::kTypeRow, KindUnit::kDouble, "L0 + 1", "set-0 values of the Fock-type matrix of term 0"},
    {"ce", KindShape::kTypeRow, KindUnit::kDouble, "L2 + 1", "set-2 values, by l"},
    {"cf", KindShape::kTypeRow, KindUnit::kDouble, "L2 + 1", "set-2 values, by l"},
    {"cu", KindShape::kTypeRow, KindUnit::kDouble, "L2 + 1", "set-2 values, by l"},
    {"ga", KindShape::kTypeLabelRow, KindUnit::kDouble, "count(L0)", "term-0 one-centre tensor values"},
    {"g20a", KindShape::kTypeLabelRow, KindUnit::kDouble, "count(4 + 4 L0 + L1)",
     "one-centre tensor values over sets 1 and 0"},
    {"g22a", KindShape::kTypeLabelRow, KindUnit::kDouble, "count(L1)", "one-centre tensor values over set 1"},
    {"g10a", KindShape::kTypeLabelRow, KindUnit::kDouble, "count(20 + 4 L0 + L1)",
     "one-centre tensor values over sets 1 and 0"},
    {"g12a", KindShape::kTypeLabelRow, KindUnit::kDouble, "count(36 + 4 L0 + L1)",
     "one-centre tensor values over sets 1 and 0"},
    {"g11a", KindShape::kTypeLabelRow, KindUnit::kDouble, "count(52 + 4 L0 + L1)",
     "one-centre tensor values over sets 1 and 0"},
    {"ya", KindShape::kTypeLabelRow, KindUnit::kDouble, "count(L0)", "further one-centre tensor values"},
    {"za", KindShape::kTypeLabelRow, KindUnit::kDouble, "count(L0)", "further one-centre tensor values"},
    {"z10a", KindShape::kTypeLabelRow, KindUnit::kDouble, "count(20 + 4 L0 + L1)",
     "further one-centre tensor values over sets 1 and 0"},
    {"ha", KindShape::kTypeLabelRow, KindUnit::kDouble, "count(68 + L0)", "six-index one-centre values"},
    {"qa", KindShape::kTypeLabelRow, KindUnit::kDouble, "count(88 + L0)", "multipole coefficients of set 0"},
    {"q1a", KindShape::kTypeLabelRow, KindUnit::kDouble, "count(92 + 4 L0 + L1)",
     "multipole coefficients of sets 0 and 1"},
    {"q2a", KindShape::kTypeLabelRow, KindUnit::kDouble, "count(88 + L1)", "multipole coefficients of set 1"},
    {"aeb", KindShape::kTypeValue, KindUnit::kDouble, "ntypes", "exponent factor of \"eb\""},
    {"r0", KindShape::kTypeValue, KindUnit::kDouble, "ntypes",
     "the radius: a pair function's cut-off is r0(i) + r0(j)"},
    {"ra", KindShape::kTypeValue, KindUnit::kDouble, "ntypes", "radius whose pair means are the default \"rb\""},
    {"rb", KindShape::kTypePairValue, KindUnit::kDouble, "T", "type-pair radius (default the mean of the two \"ra\")"},
    {"kval", KindShape::kKData, KindUnit::kDouble, "nk", "the values of the \"k\" entries"},
    {"afb", KindShape::kTypeRow, KindUnit::kPair, "L0 + 1", "per-shell pairs of set 0"},
    {"af0b", KindShape::kTypeRow, KindUnit::kPair, "L0 + 1", "per-shell pairs of set 0"},
    {"af1b", KindShape::kTypeRow, KindUnit::kPair, "L1 + 1", "per-shell pairs of set 1"},
    {"af2b", KindShape::kTypeRow, KindUnit::kPair, "L1 + 1", "per-shell pairs of set 1"},
    {"afdb", KindShape::kTypeRow, KindUnit::kPair, "L0 + 1", "per-shell pairs of set 0"},
    {"aub", KindShape::kTypeRow, KindUnit::kPair, "L0 + 1", "per-shell pairs of set 0"},
    {"bub", KindShape::kTypeValue, KindUnit::kPair, "ntypes", "one pair per type"},
    {"au0b", KindShape::kTypeRow, KindUnit::kPair, "L0 + 1", "per-shell pairs of set 0"},
    {"au1b", KindShape::kTypeRow, KindUnit::kPair, "L1 + 1", "per-shell pairs of set 1"},
    {"bu1b", KindShape::kTypeValue, KindUnit::kPair, "ntypes", "one pair per type"},
    {"au2b", KindShape::kTypeRow, KindUnit::kPair, "L1 + 1", "per-shell pairs of set 1"},
    {"bu2b", KindShape::kTypeValue, KindUnit::kPair, "ntypes", "one pair per type"},
    {"aeo", KindShape::kTypeRow, KindUnit::kPair, "L2 + 1", "per-shell pairs of set 2"},
    {"beo", KindShape::kTypeValue, KindUnit::kPair, "ntypes", "one pair per type"},
    {"afo", KindShape::kTypeRow, KindUnit::kPair, "L0 + 1", "per-shell pairs of set 0"},
    {"aof", KindShape::kTypeRow, KindUnit::kPair, "L2 + 1", "per-shell pairs of set 2"},
    {"aff", KindShape::kTypeRow, KindUnit::kDouble, "L0 + 1", "set-0 values, by l"},
    {"agb", KindShape::kTypeRow, KindUnit::kDouble, "L0 + 1", "per-shell values of set 0"},
    {"ag0b", KindShape::kTypeRow, KindUnit::kDouble, "L0 + 1", "per-shell values of set 0"},
    {"ag1b", KindShape::kTypeRow, KindUnit::kDouble, "L1 + 1", "per-shell values of set 1"},
    {"avb", KindShape::kTypeRow, KindUnit::kPair, "L0 + 1", "per-shell pairs of set 0"},
    {"bvb", KindShape::kTypeValue, KindUnit::kPair, "ntypes", "one pair per type"},
    {"ayb", KindShape::kTypeRow, KindUnit::kPair, "L0 + 1", "per-shell pairs of set 0"},
    {"byb", KindShape::kTypeRow, KindUnit::kPair, "L0 + 1", "per-shell pairs of set 0"},
    {"ag6", KindShape::kTypeRow, KindUnit::kPair, "L0 + 1", "per-shell pairs of set 0, c the shell's r^-6 coefficient"},
    {"una", KindShape::kTypeValue, KindUnit::kPair, "ntypes", "one pair per type"},
    {"aunb", KindShape::kTypeValue, KindUnit::kPair, "ntypes", "per-type pair of the charge model's per-atom term"},
    {"asdb", KindShape::kTypeValue, KindUnit::kPair, "ntypes", "per-type pair of the charge model's charge matrix"},
    {"eb", KindShape::kEntryValue, KindUnit::kPairRecord, "PS", "one pair function per symmetric class pair"},
    {"fb", KindShape::kEntryRow, KindUnit::kPairRecord, "count(72 + 4 M0(S) + M0(F))",
     "pair functions over set 0 of both atoms"},
    {"f1b", KindShape::kEntryRow, KindUnit::kPairRecord, "count(72 + 4 M0(S) + M1(F))",
     "pair functions: set 1 of the first atom, set 0 of the second"},
    {"f2b", KindShape::kEntryRow, KindUnit::kPairRecord, "count(72 + 4 M1(S) + M1(F))",
     "pair functions over set 1 of both atoms"},
    {"fdb", KindShape::kEntryRow, KindUnit::kPairRecord, "count(72 + 4 M0(S) + M0(F))",
     "pair functions over set 0 of both atoms"},
    {"ub", KindShape::kEntryRow, KindUnit::kPairRecord, "count(88 + M0(F))",
     "pair functions over set 0 of the first atom"},
    {"u1b", KindShape::kEntryRow, KindUnit::kPairRecord, "count(92 + 4 M0(F) + M1(F))",
     "pair functions over sets 0 and 1 of the first atom"},
    {"u2b", KindShape::kEntryRow, KindUnit::kPairRecord, "count(88 + M1(F))",
     "pair functions over set 1 of the first atom"},
    {"eo", KindShape::kEntryRow, KindUnit::kPairRecord, "M2(F) + 1",
     "one pair function per shell of set 2 of the first atom"},
    {"es", KindShape::kEntryRow, KindUnit::kPairRecord, "M2(F) + 1",
     "one pair function per shell of set 2 of the first atom"},
    {"fo", KindShape::kEntryRow, KindUnit::kPairRecord, "count(72 + 4 M2(S) + M0(F))",
     "pair functions: set 0 of the first atom, set 2 of the second"},
    {"fs", KindShape::kEntryRow, KindUnit::kPairRecord, "count(72 + 4 M2(S) + M0(F))",
     "pair functions: set 0 of the first atom, set 2 of the second"},
    {"fu", KindShape::kEntryRow, KindUnit::kPairRecord, "count(92 + 4 M2(F) + M0(F))",
     "pair functions over sets 0 and 2 of the first atom"},
    {"uo", KindShape::kEntryRow, KindUnit::kPairRecord, "count(92 + 4 M2(F) + M0(F))",
     "pair functions over sets 0 and 2 of the first atom"},
    {"us", KindShape::kEntryRow, KindUnit::kPairRecord, "count(72 + 4 M2(S) + M0(F))",
     "pair functions: set 0 of the first atom, set 2 of the second"},
    {"so", KindShape::kEntryRow, KindUnit::kPairRecord, "count(72 + 4 M2(S) + M2(F))",
     "pair functions over set 2 of both atoms"},
    {"po", KindShape::kEntryRow, KindUnit::kPairRecord, "count(72 + 4 M2(S) + M2(F))",
     "pair functions over set 2 of both atoms"},
    {"gb", KindShape::kEntryRow, KindUnit::kPairRecord, "count(112 + 4 M0(S) + M0(F))", "the term-0 two-centre tensor"},
    {"g20b", KindShape::kEntryRow, KindUnit::kPairRecord, "count(112 + 4 M0(S) + M1(F))",
     "two-centre tensor over sets 1 and 0"},
    {"g22b", KindShape::kEntryRow, KindUnit::kPairRecord, "count(112 + 4 M1(S) + M1(F))",
     "two-centre tensor over set 1"},
    {"g10b", KindShape::kEntryRow, KindUnit::kPairRecord, "count(128 + 16 M0(S) + 4 M0(F) + M1(F))",
     "the term-1 two-centre tensor"},
    {"g12b", KindShape::kEntryRow, KindUnit::kPairRecord, "count(128 + 16 M1(S) + 4 M0(F) + M1(F))",
     "two-centre tensor over sets 1 and 0"},
    {"g11b", KindShape::kEntryRow, KindUnit::kPairRecord, "count(192 + 64 M0(S) + 16 M1(S) + 4 M0(F) + M1(F))",
     "two-centre tensor over sets 1 and 0 of both atoms"},
    {"vb", KindShape::kEntryRow, KindUnit::kPairRecord, "count(108 + M0(F))",
     "the one-centre environment tensor of an atom and its neighbour"},
    {"yb", KindShape::kEntryRow, KindUnit::kPairRecord, "count(448 + 4 M0(S) + M0(F))",
     "two-centre tensor of an atom and its neighbour"},
    {"wb", KindShape::kEntryRow, KindUnit::kPairRecord, "count(464 + 4 M0(S) + M0(F))",
     "two-centre tensor of an atom pair"},
    {"unb", KindShape::kEntryValue, KindUnit::kPairRecord, "ntypes^2",
     "one pair function per ordered type pair (index t_i + ntypes t_j)"},
    {"sdb", KindShape::kEntryValue, KindUnit::kPairRecord, "PS",
     "one pair function per symmetric class pair, the charge matrix"},
    {"ec", KindShape::kTripleValue, KindUnit::kTripleRecord, "X", "three-centre records (e kind 3)"},
    {"fc", KindShape::kTripleRow, KindUnit::kTripleRecord, "count(480 + 4 L0(t2) + L0(t1))",
     "three-centre lists (f kind 3)"},
    {"uc", KindShape::kTripleRow, KindUnit::kTripleRecord, "count(496 + L0(t3))", "three-centre lists (u kind 3)"},
    {"kentry", KindShape::kKData, KindUnit::kPointer, "nk", "pointer i to the first record of \"k\" entry i"},
    {"kfirst", KindShape::kKData, KindUnit::kInt32, "ntypes + 1", "the first \"k\" entry of each type"},
};
inline constexpr int kKindCount = static_cast<int>(std::size(kKinds));
static_assert(kKindCount == 87 && 8 * kKindCount == kRx, "the pointer table ends where the header fields begin");

// The pointer byte of a kind; a name not in the table does not compile.
void unknown_kind();
consteval int kind_byte(std::string_view name) {
  for (int k = 0; k < kKindCount; ++k)
    if (name == kKinds[k].name) return 8 * k;
  unknown_kind();
  return -1;
}

// Block pointer bytes of the kinds (the pointer table).
namespace kind {
constexpr int ea = kind_byte("ea"), fa = kind_byte("fa"), f1a = kind_byte("f1a"), f2a = kind_byte("f2a");
constexpr int fda = kind_byte("fda"), ce = kind_byte("ce"), cf = kind_byte("cf"), cu = kind_byte("cu");
constexpr int ga = kind_byte("ga"), g20a = kind_byte("g20a"), g22a = kind_byte("g22a"), g10a = kind_byte("g10a");
constexpr int g12a = kind_byte("g12a"), g11a = kind_byte("g11a"), ya = kind_byte("ya"), za = kind_byte("za");
constexpr int z10a = kind_byte("z10a"), ha = kind_byte("ha"), qa = kind_byte("qa"), q1a = kind_byte("q1a");
constexpr int q2a = kind_byte("q2a"), aeb = kind_byte("aeb"), r0 = kind_byte("r0"), ra = kind_byte("ra");
constexpr int rb = kind_byte("rb"), kval = kind_byte("kval"), afb = kind_byte("afb"), af0b = kind_byte("af0b");
constexpr int af1b = kind_byte("af1b"), af2b = kind_byte("af2b"), afdb = kind_byte("afdb"), aub = kind_byte("aub");
constexpr int bub = kind_byte("bub"), au0b = kind_byte("au0b"), au1b = kind_byte("au1b"), bu1b = kind_byte("bu1b");
constexpr int au2b = kind_byte("au2b"), bu2b = kind_byte("bu2b"), aeo = kind_byte("aeo"), beo = kind_byte("beo");
constexpr int afo = kind_byte("afo"), aof = kind_byte("aof"), aff = kind_byte("aff"), agb = kind_byte("agb");
constexpr int ag0b = kind_byte("ag0b"), ag1b = kind_byte("ag1b"), avb = kind_byte("avb"), bvb = kind_byte("bvb");
constexpr int ayb = kind_byte("ayb"), byb = kind_byte("byb"), ag6 = kind_byte("ag6"), una = kind_byte("una");
constexpr int aunb = kind_byte("aunb"), asdb = kind_byte("asdb"), eb = kind_byte("eb"), fb = kind_byte("fb");
constexpr int f1b = kind_byte("f1b"), f2b = kind_byte("f2b"), fdb = kind_byte("fdb"), ub = kind_byte("ub");
constexpr int u1b = kind_byte("u1b"), u2b = kind_byte("u2b"), eo = kind_byte("eo"), es = kind_byte("es");
constexpr int fo = kind_byte("fo"), fs = kind_byte("fs"), fu = kind_byte("fu"), uo = kind_byte("uo");
constexpr int us = kind_byte("us"), so = kind_byte("so"), po = kind_byte("po"), gb = kind_byte("gb");
constexpr int g20b = kind_byte("g20b"), g22b = kind_byte("g22b"), g10b = kind_byte("g10b"), g12b = kind_byte("g12b");
constexpr int g11b = kind_byte("g11b"), vb = kind_byte("vb"), yb = kind_byte("yb"), wb = kind_byte("wb");
constexpr int unb = kind_byte("unb"), sdb = kind_byte("sdb"), ec = kind_byte("ec"), fc = kind_byte("fc");
constexpr int uc = kind_byte("uc"), kentry = kind_byte("kentry"), kfirst = kind_byte("kfirst");
}  // namespace kind

inline int32_t geti(const char* b, int64_t at) {
  int32_t v;
  std::memcpy(&v, b + at, 4);
  return v;
}
inline void seti(char* b, int64_t at, int32_t v) { std::memcpy(b + at, &v, 4); }
inline double getd(const char* b, int64_t at) {
  double v;
  std::memcpy(&v, b + at, 8);
  return v;
}
inline void setd(char* b, int64_t at, double v) { std::memcpy(b + at, &v, 8); }
inline char* getp(const char* b, int64_t at) {
  char* v;
  std::memcpy(&v, b + at, sizeof v);
  return v;
}
inline void setp(char* b, int64_t at, const void* p) { std::memcpy(b + at, &p, sizeof p); }

inline int ntypes(const char* b) { return geti(b, kNTypes); }
inline int nclass(const char* b) { return geti(b, kNClass); }
inline int type_of(const char* b, int z) { return z < 0 || z > kMaxZ ? -1 : geti(b, kTypeOfZ + 4 * z); }
inline int class_of(const char* b, int t) { return geti(b, kClassOfType + 4 * t); }
// Highest l of shell set s (0, 1, 2) of type t.
inline int lset(const char* b, int t, int s) { return geti(b, (s == 0 ? kL0 : s == 1 ? kL1 : kL2) + 4 * t); }
// Class maximum of shell set s of class c.
inline int mset(const char* b, int c, int s) { return geti(b, (s == 0 ? kM0 : s == 1 ? kM1 : kM2) + 4 * c); }
inline int list_count(const char* b, int slot) { return slot < 0 ? 0 : geti(b, kListCount + 4 * slot); }
inline const signed char* list_at(const char* b, int slot) {
  return reinterpret_cast<const signed char*>(getp(b, kListDir + 8 * slot));
}
// Pointer t of a per-type (or per-entry) pointer array of a kind.
inline char* row(const char* b, int kind_byte, int64_t t) { return getp(getp(b, kind_byte), 8 * t); }

// Entry of a symmetric pair (a, b), either order.
inline int tri(int a, int b) { return static_cast<int>(packed_index(a, b)); }

}  // namespace qv::qmp
