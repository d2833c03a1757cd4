// The table of kinds against the pointer bytes of the "qmdata" record format
// (literal numbers, as the stored records have them), and against the
// per-kind tables the layout, readers and printer walk.
#include "models/qm/parameters/parameter_kinds.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "models/qm/parameters/parameter_block.hpp"

namespace qv {
namespace {

using namespace qmp;

// Checks the table of kinds in two ways: against a literal list of pointer bytes, and against the
// smaller tables grouped by shape. A Pointer pairs the offset computed from the table with the
// number the format requires, so a moved row shows up as a difference between the two. Both
// comparisons reach the table through row_at, which turns a byte offset into a row. The literals
// must stay independent of the computed constants, or the offset check would compare the table
// with itself.
struct Pointer {
  const char* name;
  int computed;  // the offset the table gives
  int format;    // the byte of the record format
};

// Every kind pointer of the header, in the order of the format's byte table.
constexpr Pointer kFormat[] = {
    {"ea", kind::ea, 0},       {"fa", kind::fa, 8},           {"f1a", kind::f1a, 16},        {"f2a", kind::f2a, 24},
    {"fda", kind::fda, 32},    {"ce", kind::ce, 40},          {"cf", kind::cf, 48},          {"cu", kind::cu, 56},
    {"ga", kind::ga, 64},      {"g20a", kind::g20a, 72},      {"g22a", kind::g22a, 80},      {"g10a", kind::g10a, 88},
    {"g12a", kind::g12a, 96},  {"g11a", kind::g11a, 104},     {"ya", kind::ya, 112},         {"za", kind::za, 120},
    {"z10a", kind::z10a, 128}, {"ha", kind::ha, 136},         {"qa", kind::qa, 144},         {"q1a", kind::q1a, 152},
    {"q2a", kind::q2a, 160},   {"aeb", kind::aeb, 168},       {"r0", kind::r0, 176},         {"ra", kind::ra, 184},
    {"rb", kind::rb, 192},     {"kval", kind::kval, 200},     {"afb", kind::afb, 208},       {"af0b", kind::af0b, 216},
    {"af1b", kind::af1b, 224}, {"af2b", kind::af2b, 232},     {"afdb", kind::afdb, 240},     {"aub", kind::aub, 248},
    {"bub", kind::bub, 256},   {"au0b", kind::au0b, 264},     {"au1b", kind::au1b, 272},     {"bu1b", kind::bu1b, 280},
    {"au2b", kind::au2b, 288}, {"bu2b", kind::bu2b, 296},     {"aeo", kind::aeo, 304},       {"beo", kind::beo, 312},
    {"afo", kind::afo, 320},   {"aof", kind::aof, 328},       {"aff", kind::aff, 336},       {"agb", kind::agb, 344},
    {"ag0b", kind::ag0b, 352}, {"ag1b", kind::ag1b, 360},     {"avb", kind::avb, 368},       {"bvb", kind::bvb, 376},
    {"ayb", kind::ayb, 384},   {"byb", kind::byb, 392},       {"ag6", kind::ag6, 400},       {"una", kind::una, 408},
    {"aunb", kind::aunb, 416}, {"asdb", kind::asdb, 424},     {"eb", kind::eb, 432},         {"fb", kind::fb, 440},
    {"f1b", kind::f1b, 448},   {"f2b", kind::f2b, 456},       {"fdb", kind::fdb, 464},       {"ub", kind::ub, 472},
    {"u1b", kind::u1b, 480},   {"u2b", kind::u2b, 488},       {"eo", kind::eo, 496},         {"es", kind::es, 504},
    {"fo", kind::fo, 512},     {"fs", kind::fs, 520},         {"fu", kind::fu, 528},         {"uo", kind::uo, 536},
    {"us", kind::us, 544},     {"so", kind::so, 552},         {"po", kind::po, 560},         {"gb", kind::gb, 568},
    {"g20b", kind::g20b, 576}, {"g22b", kind::g22b, 584},     {"g10b", kind::g10b, 592},     {"g12b", kind::g12b, 600},
    {"g11b", kind::g11b, 608}, {"vb", kind::vb, 616},         {"yb", kind::yb, 624},         {"wb", kind::wb, 632},
    {"unb", kind::unb, 640},   {"sdb", kind::sdb, 648},       {"ec", kind::ec, 656},         {"fc", kind::fc, 664},
    {"uc", kind::uc, 672},     {"kentry", kind::kentry, 680}, {"kfirst", kind::kfirst, 688},
};

// Pointers are 8 bytes each and rows stand in pointer order, so "fb" at byte 440 is row 55. There
// is no range check; callers must pass an offset inside the table.
const KindRow& row_at(int byte) { return kKinds[byte / 8]; }

TEST(QmParameterKinds, OffsetsAreTheFormatBytes) {
  // Equal lengths come first and stop the test if they differ, since the loop below uses the
  // literal offsets to index kKinds.
  ASSERT_EQ(std::size(kFormat), std::size(kKinds));
  for (const Pointer& p : kFormat) {
    // The offset and the row name are separate checks: the first compares the constant with the
    // format, the second confirms that the row found at that byte carries the same name.
    EXPECT_EQ(p.computed, p.format) << p.name;
    EXPECT_STREQ(row_at(p.format).name, p.name);
  }
}

TEST(QmParameterKinds, EveryRowNamedOnceAndDescribed) {
  std::set<std::string> names;
  for (const KindRow& k : kKinds) {
    // insert reports false in second when the name is already in the set, so a repeated name fails
    // at its later row.
    EXPECT_TRUE(names.insert(k.name).second) << k.name;
    EXPECT_GT(std::string(k.count).size(), 0u) << k.name;
    EXPECT_GT(std::string(k.meaning).size(), 0u) << k.name;
  }
}

// The tables of parameter_kinds.hpp name each kind of their shape, with the
// element size the table of kinds gives it.
TEST(QmParameterKinds, AgreeWithTheReaderTables) {
  // Each set gathers the offsets one table covers, for the reverse check at the end.
  std::set<int> rows, labels, pairs;
  for (const LRowKind& k : kLRows) {
    const KindRow& r = row_at(k.byte);
    EXPECT_STREQ(r.name, k.word);
    EXPECT_EQ(r.shape, KindShape::kTypeRow) << k.word;
    // An element of 8 bytes has to be a single double; any other size in this table has to be
    // marked as a pair.
    EXPECT_EQ(r.unit, k.bytes == 8 ? KindUnit::kDouble : KindUnit::kPair) << k.word;
    rows.insert(k.byte);
  }
  for (const LabelRowKind& k : kLabelRows) {
    EXPECT_STREQ(row_at(k.byte).name, k.word);
    EXPECT_EQ(row_at(k.byte).shape, KindShape::kTypeLabelRow) << k.word;
    labels.insert(k.byte);
  }
  for (const PairKind& k : kPairs) {
    EXPECT_STREQ(row_at(k.byte).name, k.word);
    EXPECT_EQ(row_at(k.byte).shape, KindShape::kEntryRow) << k.word;
    pairs.insert(k.byte);
  }
  // The loops above show that each table entry has the right shape. This one goes the other way: a
  // kind with one of the three shapes must appear in the matching table and in neither of the
  // others, and a kind of any other shape must be absent from all three. A new row of kinds
  // without its table entry therefore fails here.
  for (int b = 0; b < 8 * kKindCount; b += 8) {
    const KindShape s = row_at(b).shape;
    EXPECT_EQ(rows.count(b), s == KindShape::kTypeRow ? 1u : 0u) << row_at(b).name;
    EXPECT_EQ(labels.count(b), s == KindShape::kTypeLabelRow ? 1u : 0u) << row_at(b).name;
    EXPECT_EQ(pairs.count(b), s == KindShape::kEntryRow ? 1u : 0u) << row_at(b).name;
  }
}

}  // namespace
}  // namespace qv
