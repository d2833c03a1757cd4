// The "$mmfrag" group: distance tables, atom descriptions, sign tests and
// every refused entry.
#include "models/mm/force_field/fragment_library.hpp"

#include <string>

#include <gtest/gtest.h>

#include "models/mm/force_field/mm_fixture.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// Each test parses text into the one lib_ block. The arena has to be set up before memm draws from
// it, and TearDown hands the block back to the arena.
class FragmentLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    test::test_arena();
    lib_ = static_cast<MmFragLib*>(memm(nullptr, kFragLibBytes, 1));
  }
  void TearDown() override { arena_free(lib_); }
  // The return value is whatever the parser printed, so an empty string means it read the text
  // silently. The parsed result stays in lib_, which a later call in the same test fills again.
  std::string read(const char* text) {
    FILE* f = test::text_stream(text);
    testing::internal::CaptureStdout();
    mm_inpfrag(f, "mmfrag", lib_);
    std::fclose(f);
    return testing::internal::GetCapturedStdout();
  }
  // Packed lower triangle: the larger index picks the row, so (1, 6) and (6, 1) both reach element
  // 6 * 7 / 2 + 1 = 22.
  double pair(int i, int j) const { return lib_->pair[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i]; }
  MmFragLib* lib_ = nullptr;
};

TEST_F(FragmentLibrary, NoGroupGivesZeros) {
  // A missing group is not an error: count is 0, whereas refused input gives -1.
  read("$mmdata\n$end\n");
  EXPECT_EQ(lib_->count, 0);
  EXPECT_EQ(lib_->pair[0], 0.0);
  EXPECT_EQ(lib_->radius[6], 0.0);
}

TEST_F(FragmentLibrary, DistanceTables) {
  read(R"($mmfrag
 a 6 1.0
 a 8 2.0
 a 1 0.31 A
 b 6 1 1.2 A
 b 1 6 1.2 A
 b 7 7 0.5
$end)");
  // Only "@" entries count as fragments; radii and pair distances leave count at 0.
  EXPECT_EQ(lib_->count, 0);
  EXPECT_DOUBLE_EQ(lib_->radius[1], 0.31 / 0.529177249);
  EXPECT_EQ(pair(1, 6), 1.2 / 0.529177249);
  EXPECT_EQ(pair(6, 1), pair(1, 6));
  EXPECT_EQ(pair(7, 7), 0.5);
  // Never given: r_i + r_j + r_i r_j / (r_i + r_j), 0 with a radius missing.
  EXPECT_DOUBLE_EQ(pair(8, 6), 3.0 + 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(pair(6, 6), 2.5);
  // The 7-7 distance given above supplies no radius for 7, so the rule has nothing to combine with
  // the 2.0 of 8.
  EXPECT_EQ(pair(8, 7), 0.0);
  // 102 is the highest atomic number accepted, which makes this the last element of the triangle,
  // 5355.
  EXPECT_EQ(pair(102, 102), 0.0);
}

TEST_F(FragmentLibrary, AtomDescriptions) {
  read(R"($mmfrag
 @ test 7 4 16 1
 6  2 3 0 : C4 1 2
 1  1 -1
 8  1 -2 _0 *
 6  -3 : CX
 $end)");
  // (the header declared 4 atoms; the fifth line is absent)
  EXPECT_EQ(lib_->count, -1);
  read(R"($mmfrag
 @ test 7 4 16 1
 6  2 3 0 : C4 1 2
 1  1 -1
 8  1 -2 _0 *
 6  -3 : CX
 1 2 3 4 1
$end)");
  ASSERT_EQ(lib_->count, 1);
  const MmFragment& g = lib_->frag[0];
  EXPECT_STREQ(g.name, "test");
  EXPECT_EQ(g.header, 7);
  EXPECT_EQ(g.n, 4);
  EXPECT_EQ(g.room, 16);
  EXPECT_EQ(g.nx, 1);
  // Exactly the listed bonds; exactly one more; none to two more; four.
  EXPECT_EQ(g.bonds[0][0], 2);
  // bonds holds the lowest and highest total bond count, listed neighbours included. The third
  // atom lists one and allows none to two more, hence 1 and 3.
  EXPECT_EQ(g.bonds[0][1], 2);
  EXPECT_EQ(g.bonds[1][0], 2);
  EXPECT_EQ(g.bonds[1][1], 2);
  EXPECT_EQ(g.bonds[2][0], 1);
  EXPECT_EQ(g.bonds[2][1], 3);
  EXPECT_EQ(g.bonds[3][0], 3);
  EXPECT_EQ(g.bonds[3][1], 3);
  EXPECT_EQ(g.owned[0], 1);
  EXPECT_EQ(g.owned[2], 0);
  EXPECT_STREQ(g.type[0], "C4");
  EXPECT_STREQ(g.type[2], "");
  EXPECT_STREQ(g.type[3], "CX");
  // Offsets into nbr, with one extra entry closing the last atom: 2, 1, 1 and 0 listed neighbours
  // add up to 0, 2, 3, 4, 4.
  const int start[] = {0, 2, 3, 4, 4};
  for (int a = 0; a <= 4; ++a) EXPECT_EQ(g.start[a], start[a]);
  // Neighbours are numbered from 1 in the text and from 0 here.
  EXPECT_EQ(g.nbr[0], 1);
  EXPECT_EQ(g.nbr[1], 2);
  EXPECT_EQ(g.nbr[2], 0);
  // Labels run parallel to nbr and are stored unshifted; a neighbour given none has 0.
  EXPECT_EQ(g.label[0], 1);
  EXPECT_EQ(g.label[1], 2);
  EXPECT_EQ(g.label[2], 0);
  // Sign test v a b c d stored as a-1 .. d-1, v.
  EXPECT_EQ(g.test[0][0], 1);
  EXPECT_EQ(g.test[0][3], 0);
  EXPECT_EQ(g.test[0][4], 1);
  EXPECT_EQ(g.z[2], 8);
}

TEST_F(FragmentLibrary, RefusedEntries) {
  struct Case {
    const char* text;
    const char* line;
  };
  // Each line is the complete expected output, so a second message would fail the case too. The
  // long names have 32 characters, one over the limit.
  const Case cases[] = {
      {"$mmfrag x $end", "error!\n"},
      {"$mmfrag @ f 0 33 4 0 $end", "error: f: N=33 L=4 nx=0\n"},
      {"$mmfrag @ f 0 1 65 0 $end", "error: f: N=1 L=65 nx=0\n"},
      {"$mmfrag @ f 0 1 4 17 $end", "error: f: N=1 L=4 nx=17\n"},
      {"$mmfrag @ f 0 1 4 $end", "error!\n"},
      {"$mmfrag @ f 0 1 4 0 x $end", "f: q\n"},
      {"$mmfrag @ f 0 2 4 0 6 2 x $end", "f: k\n"},
      {"$mmfrag @ f 0 2 1 0 6 2 2 0 $end", "f: >\n"},
      {"$mmfrag @ f 0 1 4 0 6 0 :", "f: a\n"},
      {"$mmfrag @ f 0 2 4 0 6 2 0 : C x $end", "f: b\n"},
      {"$mmfrag @ f 0 1 4 1 6 0 1 1 1 1 $end", "f: +\n"},
      {"$mmfrag @ f 0 2 4 0 6 3 0 $end", "*** error in '$mmfrag' : fragment f atom 1: neighbour 3 outside 1-2\n"},
      {"$mmfrag @ f 0 1 4 1 6 0 1 1 1 1 2 $end",
       "*** error in '$mmfrag' : fragment f sign test 1: atom 2 outside 1-1\n"},
      {"$mmfrag @ f 0 0 4 0 $end", "*** error in '$mmfrag' : fragment f: N=0, at least one atom\n"},
      {"$mmfrag a 103 1.0 $end", "*** error in '$mmfrag' : a entry: atomic number 103 outside 0-102\n"},
      {"$mmfrag b 6 -1 1.0 $end", "*** error in '$mmfrag' : b entry: atomic number -1 outside 0-102\n"},
      {"$mmfrag @ ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 0 1 4 0 $end",
       "*** error in '$mmfrag' : fragment name ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 has more than 31 characters\n"},
      {"$mmfrag @ f 0 1 4 0 6 0 : ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 $end",
       "*** error in '$mmfrag' : type name ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 has more than 31 characters\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.text), c.line) << c.text;
    EXPECT_EQ(lib_->count, -1) << c.text;
  }
}

TEST_F(FragmentLibrary, AtMost128Fragments) {
  std::string text = "$mmfrag\n";
  for (int k = 0; k < 128; ++k) text += " @ f" + std::to_string(k) + " 0 1 0 0 6 0\n";
  // "$end" goes on a temporary copy, leaving text open for the 129th fragment below.
  EXPECT_EQ(read((text + "$end\n").c_str()), "");
  EXPECT_EQ(lib_->count, 128);
  EXPECT_STREQ(lib_->frag[127].name, "f127");
  text += " @ g 0 1 0 0 6 0\n$end\n";
  EXPECT_EQ(read(text.c_str()), "*** error in '$mmfrag' : fragment g: more than 128 fragments\n");
  // One fragment too many refuses the whole group; the first 128 are not kept as a valid count.
  EXPECT_EQ(lib_->count, -1);
}

}  // namespace
}  // namespace qv
