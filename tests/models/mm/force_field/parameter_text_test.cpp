// The "$mmdata" text: reading, the index tables (slots worked out by hand for
// the small fixture), printing back, the loader, and the reader's errors.
#include "models/mm/force_field/parameter_text.hpp"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "models/mm/force_field/fragment_library.hpp"
#include "models/mm/force_field/mm_fixture.hpp"
#include "models/mm/force_field/pair_models.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "models/mm/force_field/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Reads a double by its stored column, not by its place in the text's column list: r0 of "fa" is
// column 5, at byte 40. The copy avoids reading a double through a char pointer.
double dcol(const MmData* b, int block, int row, int column) {
  double v;
  std::memcpy(&v, mm_row(b, block, row) + 8 * column, sizeof v);
  return v;
}

// Columns are numbered through both kinds, and the 4-byte integers start after the last double. In
// "eb", with 10 doubles, column 10 is the first integer, at byte 80.
int icol(const MmData* b, int block, int row, int column) {
  const MmBlockEntry* e = mm_pn(const_cast<MmData*>(b), block);
  int32_t v;
  std::memcpy(&v, mm_row(b, block, row) + 8 * e->ndouble + 4 * (column - e->ndouble), sizeof v);
  return v;
}

// The key alternates type-table rows and multiplicities, so a pair has three ints and a quadruple
// seven. The pointer leads into the block itself and is good only while the block stays where it
// is.
const int32_t* key(const MmData* b, int block, int row) {
  return reinterpret_cast<const int32_t*>(mm_row(b, block, row) + mm_pn(const_cast<MmData*>(b), block)->key_offset);
}

// Returns the block, which the caller frees, or null when the reader refuses the text. What the
// reader prints is captured, and passed on through out if the caller wants to compare it.
MmData* read_text(const char* text, std::string* out = nullptr) {
  FILE* f = test::text_stream(text);
  testing::internal::CaptureStdout();
  MmData* b = mm_input(f, "mmdata");
  const std::string printed = testing::internal::GetCapturedStdout();
  if (out) *out = printed;
  std::fclose(f);
  return b;
}

// A refused text comes back as null before indexing. mm_index returns the block to use from then
// on, so b has to be replaced by its result; its printing is dropped.
MmData* read_indexed(const char* text) {
  MmData* b = read_text(text);
  if (!b) return nullptr;
  testing::internal::CaptureStdout();
  b = mm_index(b);
  testing::internal::GetCapturedStdout();
  return b;
}

class ParameterText : public ::testing::Test {
 protected:
  void SetUp() override { test::test_arena(); }
};

TEST_F(ParameterText, ReadsTheSmallSet) {
  MmData* b = read_text(test::kMmSmall);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->a, 0.5);
  EXPECT_EQ(b->mq, 1);
  EXPECT_EQ(b->iv, 0);
  // The alias CA has a row of its own in the type table but shares t = 0 with C, so there are four
  // rows and only three distinct types.
  EXPECT_EQ(b->A, 3);
  EXPECT_EQ(b->T, 4);
  EXPECT_STREQ(b->types[1].name, "CA");
  EXPECT_EQ(b->types[1].t, 0);
  EXPECT_EQ(b->types[1].z, 6);
  EXPECT_EQ(b->types[3].t, 2);
  EXPECT_EQ(b->count[mmb::ea], 2);
  EXPECT_EQ(b->count[mmb::fa], 3);
  EXPECT_EQ(b->count[mmb::eb], 4);
  EXPECT_EQ(b->count[mmb::ez], 1);
  // Columns in the listed order, unlisted ones 0.
  EXPECT_EQ(dcol(b, mmb::fa, 1, 5), 2.0);  // r0 of H
  EXPECT_EQ(dcol(b, mmb::fa, 1, 0), 0.5);  // s of H
  EXPECT_EQ(dcol(b, mmb::fa, 1, 1), 0.0);
  EXPECT_EQ(icol(b, mmb::eb, 0, 10), 1);  // mv
  EXPECT_EQ(icol(b, mmb::eb, 1, 10), 0);
  // Keys keep the type-table rows as written: the alias stays row 1.
  const int32_t* k = key(b, mmb::eb, 2);
  EXPECT_EQ(k[0], 0);
  EXPECT_EQ(k[1], 2);
  EXPECT_EQ(k[2], 1);
  const int32_t* z = key(b, mmb::ez, 0);
  // Read in turn this is H 1 C 1 C 1 H: rows 2, 0, 0, 2 with a multiplicity of 1 between
  // neighbours.
  const int32_t want[7] = {2, 1, 0, 1, 0, 1, 2};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(z[i], want[i]) << i;
  arena_free(b);
}

TEST_F(ParameterText, IndexOfTheSmallSet) {
  MmData* b = read_indexed(test::kMmSmall);
  ASSERT_NE(b, nullptr);
  // Bonded multiplicities by pair in first-appearance order: C-C {2, 1}, C-H {1}.
  EXPECT_EQ(b->C, 3);
  // Three types make 6 unordered pairs, and one more entry closes the last range. Pair p owns
  // bv_list from bv_start[p] up to bv_start[p + 1]: C-C has entries 0 and 1, C-H entry 2, and the
  // other pairs are empty.
  const int bv_start[] = {0, 2, 3, 3, 3, 3, 3};
  for (int p = 0; p < 7; ++p) EXPECT_EQ(b->bv_start[p], bv_start[p]) << p;
  EXPECT_EQ(b->bv_list[0], 2);
  EXPECT_EQ(b->bv_list[1], 1);
  EXPECT_EQ(b->bv_list[2], 1);
  // mm_mbij gives the position of a multiplicity within its pair's list, counted from 1. Not
  // bonded gives 0, and a multiplicity the pair does not list gives -1.
  EXPECT_EQ(mm_mbij(b, 0, 0, 2), 1);
  EXPECT_EQ(mm_mbij(b, 0, 0, 1), 2);
  EXPECT_EQ(mm_mbij(b, 0, 0, 3), -1);
  EXPECT_EQ(mm_mbij(b, 1, 0, 1), 1);
  EXPECT_EQ(mm_mbij(b, 1, 1, 1), -1);
  EXPECT_EQ(mm_mbij(b, 1, 1, 0), 0);
  // Pair slots: C=C 0, C-C 1, C-H 2, C..H not bonded C + p = 4.
  EXPECT_EQ(b->index[mmb::eb][4], 1);
  // Slots hold row numbers of "eb", with -1 where there is no row, as here for C..C not bonded.
  EXPECT_EQ(b->index[mmb::eb][3], -1);
  // Row 2 was written as C 2 CA, yet it fills the C=C slot: the index goes by distinct type, so
  // the alias falls together with C.
  EXPECT_EQ(b->index[mmb::eb][0], 2);
  EXPECT_EQ(b->index[mmb::eb][1], 3);
  EXPECT_EQ(b->index[mmb::eb][2], 0);
  // Directional: "H 1 C" in slot 2*2 + 1, "C 1 H" in 2*2.
  EXPECT_EQ(b->index[mmb::fb][5], 0);
  EXPECT_EQ(b->index[mmb::fb][4], 1);
  // Angles on C: arms H-1 (0), C-2 (1), H-0 (2); tri_start = 0, 6, 6, 6.
  EXPECT_EQ(b->nV, 6);
  EXPECT_EQ(b->tri_start[0], 0);
  EXPECT_EQ(b->tri_start[1], 6);
  EXPECT_EQ(b->tri_start[3], 6);
  EXPECT_EQ(b->index[mmb::ec][0], 0);
  EXPECT_EQ(b->index[mmb::ec][1], 1);
  // Arms i >= j share slot i(i + 1)/2 + j, so slot 3 is arm 2 with arm 0, that is H-0 with H-1.
  // Slot 2 is C-2 with itself and has no row.
  EXPECT_EQ(b->index[mmb::ec][3], 2);
  EXPECT_EQ(b->index[mmb::ec][2], -1);
  EXPECT_EQ(mm_tri_slot(b, 0, 2, 0, 1, 1), 1);  // arms swapped: the same slot
  // Of the three arms of C only H-0 is not bonded, and it is the one counted here.
  EXPECT_EQ(b->open_arms[0], 1);
  EXPECT_EQ(b->open_arms[1], 0);
  // Quadruple H-C-C-H: one end arm of C, one middle bond, one slot.
  EXPECT_EQ(b->nS, 5);
  EXPECT_EQ(b->nY, 1);
  EXPECT_EQ(b->index[mmb::ez][0], 0);
  EXPECT_EQ(mm_quad_slot(b, 1, 1, 0, 1, 0, 1, 1), 0);
  // Only the middle multiplicity differs from the line before, 2 instead of 1. No row describes
  // that quadruple, so the answer is -1 and not the nearest slot.
  EXPECT_EQ(mm_quad_slot(b, 1, 1, 0, 2, 0, 1, 1), -1);
  // 560 + 40 T + rows + 4(24 TA + 7A + 31C + 4 + nS + 4nV + nY).
  EXPECT_EQ(b->nd, 560 + 160 + 1056 + 4 * (144 + 21 + 93 + 4 + 5 + 24 + 1));
  arena_free(b);
}

TEST_F(ParameterText, LaterRowWinsAndNonBondedRowsUseTheFreeSlots) {
  const char* text = R"($mmdata
ta 6 C 1 H
eb { b0 }
 C 0 H 1.0
 H 0 C 2.0
 H 0 H 3.0
$end)";
  MmData* b = read_indexed(text);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->C, 0);
  // The first two rows name the same unordered pair, so row 1 replaces row 0 in the slot. With no
  // bonded multiplicities C is 0 and the slot number is the pair number itself.
  EXPECT_EQ(b->index[mmb::eb][mm_pair(0, 1)], 1);
  EXPECT_EQ(b->index[mmb::eb][mm_pair(1, 1)], 2);
  EXPECT_EQ(b->index[mmb::eb][mm_pair(0, 0)], -1);
  arena_free(b);
}

// Every row, key and value of two blocks equal, values to 8 decimals.
void expect_same(const MmData* a, const MmData* b) {
  // These have to be assertions: the loops below run to the counts of a and would read past the
  // rows of b if it had fewer.
  ASSERT_EQ(a->T, b->T);
  ASSERT_EQ(a->A, b->A);
  EXPECT_NEAR(a->a, b->a, 5e-9);
  EXPECT_EQ(a->mq, b->mq);
  EXPECT_EQ(a->iv, b->iv);
  for (int r = 0; r < a->T; ++r) {
    // The whole row is compared, so the bytes after the end of a short name have to agree as well.
    EXPECT_EQ(0, std::memcmp(&a->types[r], &b->types[r], sizeof(MmTypeRow))) << r;
  }
  for (int i = 0; i < kMmBlocks; ++i) {
    ASSERT_EQ(a->count[i], b->count[i]) << i;
    const MmBlockEntry* e = mm_pn(const_cast<MmData*>(a), i);
    for (int j = 0; j < a->count[i]; ++j) {
      for (int c = 0; c < e->ndouble; ++c) EXPECT_NEAR(dcol(a, i, j, c), dcol(b, i, j, c), 5e-9) << i << " " << j;
      // Everything behind the doubles has to match byte for byte: integers, key and any padding.
      // For "eb" that is 104 - 80 = 24 bytes.
      const int64_t rest = e->row_bytes - 8 * e->ndouble;
      EXPECT_EQ(0, std::memcmp(mm_row(a, i, j) + 8 * e->ndouble, mm_row(b, i, j) + 8 * e->ndouble, rest));
    }
  }
}

std::string printed(const MmData* b) {
  char* text = nullptr;
  size_t size = 0;
  // The stream sets text and size only when it is flushed or closed, so the string is built after
  // fclose. The buffer then belongs to the caller and is freed here.
  FILE* f = open_memstream(&text, &size);
  mm_print(f, "$mmdata", b);
  std::fclose(f);
  std::string s(text, size);
  std::free(text);
  return s;
}

TEST_F(ParameterText, PrintedBlockReadsBack) {
  MmData* a = read_text(test::kMmSmall);
  ASSERT_NE(a, nullptr);
  const std::string text = printed(a);
  // Fixed forms: the type table, an alias, a block header and a row.
  EXPECT_NE(text.find("ta\n  6 C\n  = CA\n  1 H\n  8 O\n"), std::string::npos) << text;
  // Integer columns are printed ahead of the doubles although they are stored behind them. The
  // names in the braces are what lets the reader put each value back in its place.
  EXPECT_NE(text.find("eb          { mv   m    "), std::string::npos) << text;
  EXPECT_NE(text.find(" C     2 CA    1    0    3.00000000"), std::string::npos) << text;
  MmData* b = read_text(text.c_str());
  ASSERT_NE(b, nullptr) << text;
  expect_same(a, b);
  arena_free(a);
}

TEST_F(ParameterText, LongNamesAndWideIntegersReadBack) {
  // Names of the full 32 characters and integers of three and four digits must still be printed
  // with a space between neighbours. The small and long doubles lose their tail at 8 decimals:
  // -0.000000004 comes back as zero, off by 4e-9 and so just inside the 5e-9 of expect_same.
  const char* text = R"($mmdata
{ iv a } -12 12345.678901234
ta 6 ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 1 HH
qa { mq c6 }
 ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 -123 -0.000000004
 HH 1000 1e-9
eb { m b0 }
 HH 1 ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 100 -7.5
$end)";
  MmData* a = read_text(text);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->iv, -12);
  const std::string out = printed(a);
  MmData* b = read_text(out.c_str());
  ASSERT_NE(b, nullptr) << out;
  expect_same(a, b);
  arena_free(a);
}

TEST_F(ParameterText, ErrorsNameTheStateAndToken) {
  struct Case {
    const char* text;
    const char* line;
  };
  // The number tells where reading stopped: -2 before the type table, -1 inside it, and from 0 on
  // the block being read, such as 1 for "fa" and 4 for "eb". The quoted token is the one refused,
  // and it is empty when the text ran out.
  const Case cases[] = {
      {"$mmdata ea { e } $end", "mm data error: -2 'ea'\n"},
      {"$mmdata { x } 1 ta 6 C $end", "mm data error: -2 'x'\n"},
      {"$mmdata { a } q ta 6 C $end", "mm data error: -2 'q': column a takes a finite number\n"},
      {"$mmdata ta = X $end", "mm data error: -1 '='\n"},
      {"$mmdata ta ea { e } $end", "mm data error: -1 'ea'\n"},
      {"$mmdata ta 6", "mm data error: -1 ''\n"},
      {"$mmdata ta 6 C C 1.0 $end", "mm data error: -1 'C'\n"},
      {"$mmdata ta 6 C { a } 1.0 $end", "mm data error: -1 '{'\n"},
      {"$mmdata ta 6 C ea { e } C 1.0 ta $end", "mm data error: 0 'ta'\n"},
      {"$mmdata ta 6 C fa { r0 } C 1 ea { e } $end", "mm data error: 1 'ea'\n"},
      {"$mmdata ta 6 C ea { x } $end", "mm data error: 0 'x'\n"},
      {"$mmdata ta 6 C ea { e } N 1.0 $end", "mm data error: 0 'N'\n"},
      {"$mmdata ta 6 C ea { e } C abc $end", "mm data error: 0 'abc': column e takes a finite number\n"},
      // strtod reads these, but they are no parameters.
      {"$mmdata ta 6 C ea { e } C nan $end", "mm data error: 0 'nan': column e takes a finite number\n"},
      {"$mmdata ta 6 C ea { e } C -inf $end", "mm data error: 0 '-inf': column e takes a finite number\n"},
      {"$mmdata ta 6 C ea { e } C 1e400 $end", "mm data error: 0 '1e400': column e takes a finite number\n"},
      {"$mmdata ta 6 C ea { e } C 1e-320 $end", "mm data error: 0 '1e-320': column e takes a finite number\n"},
      {"$mmdata { a } 0x10 ta 6 C $end", "mm data error: -2 '0x10': column a takes a finite number\n"},
      {"$mmdata ta 6 C eb { b0 } C x C 1.0 $end", "mm data error: 4 'x'\n"},
      {"$mmdata ta 6 C ea { e } { C 1.0 $end", "mm data error: 0 '{'\n"},
      {"$mmdata ta 6 C ea { e } C 1.0", "mm data error: 0 '': no $end\n"},
      {"$mmdata ta 6 ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456 $end",
       "mm data error: -1 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456': a type name has at most 32 characters\n"},
      {"$mmdata ta 6 C ea { e } ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456 1 $end",
       "mm data error: 0 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456': a type name has at most 32 characters\n"},
      {"$mmdata ta 6 C ea { e e e e e e e e e e e e e e e e e e e e e e e e e e e e e e e e e } $end",
       "mm data error: 0 'e': a column list has at most 32 names\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(read_text(c.text, &out), nullptr) << c.text;
    // The whole output is compared, so each refusal prints exactly one line and nothing before it.
    EXPECT_EQ(out, c.line) << c.text;
  }
  // A token of 70 characters: its first 64 are shown.
  const std::string long_text = "$mmdata ta 6 C ea { e } C 1." + std::string(68, '0') + " $end";
  std::string said;
  EXPECT_EQ(read_text(long_text.c_str(), &said), nullptr);
  EXPECT_EQ(said, "mm data error: 0 '1." + std::string(62, '0') + "...': a token has at most 64 characters\n");
  // No group: null without a word.
  std::string out;
  // A missing group is told apart from a faulty one only by the silence, since both return null.
  EXPECT_EQ(read_text("$other ta 6 C $end", &out), nullptr);
  EXPECT_EQ(out, "");
}

TEST_F(ParameterText, CommentsStrayGroupWordsAndRepeatedBlocks) {
  // A # hides the rest of its line, even the group word in it. A stray word such as $ennd does not
  // end the group, and the closing word is accepted in capitals.
  const char* text = R"(
$mmdata   # the group
ta 6 C 1 H   # types
$ennd
ea { e e } C 1.0 2.0
# a comment line ea { e } $ea
ea { } H
fa { r0 } C 3.0
$END)";
  MmData* b = read_text(text);
  ASSERT_NE(b, nullptr);
  // The second "ea" adds its row to the first one's instead of starting the block afresh.
  EXPECT_EQ(b->count[mmb::ea], 2);
  EXPECT_EQ(dcol(b, mmb::ea, 0, 0), 2.0);  // a column listed twice: the later value
  EXPECT_EQ(dcol(b, mmb::ea, 1, 0), 0.0);  // an empty list: keys only
  EXPECT_EQ(key(b, mmb::ea, 1)[0], 1);
  EXPECT_EQ(dcol(b, mmb::fa, 0, 5), 3.0);
  arena_free(b);
}

TEST_F(ParameterText, LoaderStoresBothRecords) {
  test::ScratchDir dir("qv_mm");
  const std::string path = dir.path() + "/library";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(test::kMmSmall, f);
  std::fputs("$mmfrag\n a 1 0.31 A\n a 6 0.76 A\n @ CH4 0 5 8 0\n 6 2 3 4 5 0 1 2 0 1 0 1 0 1 0\n$end\n", f);
  std::fclose(f);
  char store[] = "";
  disk_open(store, -8);
  testing::internal::CaptureStdout();
  inpmm(path.c_str(), mm_rec::kParameters, mm_rec::kFragments);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" mm file: '" + path + "'"), std::string::npos);
  EXPECT_NE(out.find(" nd=2944\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" fragm: 1\n"), std::string::npos) << out;
  // The reader's protocol: the header, a layout of nd bytes, the record, a layout.
  MmData head;
  // The header alone comes first because it carries the counts and nd, without which the size of
  // the full block is not known.
  disk_read(mm_rec::kParameters, 0, &head, sizeof head);
  EXPECT_EQ(head.nd, 2944);
  MmData* b = static_cast<MmData*>(memm(nullptr, sizeof head, 1));
  std::memcpy(static_cast<void*>(b), &head, sizeof head);
  // Grows the block from the bare header to the full size its counts call for, so that the next
  // read has room for nd bytes.
  b = mm_pmem(b);
  disk_read(mm_rec::kParameters, 0, b, head.nd);
  // The read has just overwritten the header, pointers included, with those of the block that was
  // stored. Laying it out again points them into this block; without it rows and index would lead
  // to stale addresses.
  b = mm_pmem(b);
  // The index tables are part of the record, so they are usable here without a call to mm_index.
  EXPECT_EQ(b->index[mmb::ez][0], 0);
  EXPECT_EQ(b->index[mmb::fb][5], 0);
  EXPECT_EQ(dcol(b, mmb::ez, 0, 0), 0.6);
  arena_free(b);
  auto* lib = static_cast<MmFragLib*>(memm(nullptr, kFragLibBytes, 1));
  disk_read(mm_rec::kFragments, 0, lib, kFragLibBytes);
  EXPECT_EQ(lib->count, 1);
  EXPECT_STREQ(lib->frag[0].name, "CH4");
  arena_free(lib);
  disk_close();
}

TEST_F(ParameterText, LoaderStopsOnAMissingGroupOrFile) {
  test::ScratchDir dir("qv_mm");
  const std::string path = dir.path() + "/library";
  FILE* f = std::fopen(path.c_str(), "w");
  // The file can be read but holds only the fragment group, so the first stop below is about the
  // missing group and not about the file.
  std::fputs("$mmfrag\n$end\n", f);
  std::fclose(f);
  char store[] = "";
  disk_open(store, -8);
  QV_EXPECT_STOP(inpmm(path.c_str(), "mmdata", "mmfrag"), "no readable \\$mmdata group");
  // The stop message is matched as a pattern because the scratch directory's path differs from run
  // to run.
  QV_EXPECT_STOP(inpmm((path + "x").c_str(), "mmdata", "mmfrag"), " mm file '.*libraryx': No such file or directory");
  // A FIFO is refused at once, not waited on for a writer.
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  QV_EXPECT_STOP(inpmm(fifo.c_str(), "mmdata", "mmfrag"), " mm file '.*fifo': not a regular file");
  QV_EXPECT_STOP(inpmma(fifo.c_str(), "mma"), " mm file '.*fifo': not a regular file");
  disk_close();
}

}  // namespace
}  // namespace qv
