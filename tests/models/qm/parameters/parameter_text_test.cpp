// The "$qmdata" reader: where each kind's numbers land (offsets of the
// record format as literals), the defaults, the "m" line options, the "k"
// entries, and a table of malformed groups each with its one message and a
// failing status.
#include <gtest/gtest.h>

#include <string>

#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/qm_parameter_fixture.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

using test::f64;
using test::i32;
using test::ptr;

class QmText : public test::QmParameters {
 protected:
  // Runs the reader over text and returns the block it allocates, which the caller releases with
  // arena_free. The printed text replaces out_ at each call; tests that look for echoed input
  // lines pass echo = 1.
  char* read(const std::string& text, int echo = 0) {
    const std::string path = write("p.qm", text);
    FILE* f = std::fopen(path.c_str(), "r");
    char* b = nullptr;
    testing::internal::CaptureStdout();
    qm_input(&b, f, "qmdata", echo);
    out_ = testing::internal::GetCapturedStdout();
    std::fclose(f);
    return b;
  }
  // The pattern is a regular expression, hence the escaped ? and $ in the callers; a leading ^
  // demands that the message open the output.
  void refuse(const std::string& text, const char* regex) {
    const std::string path = write("bad.qm", text);
    QV_EXPECT_STOP(
        {
          FILE* f = std::fopen(path.c_str(), "r");
          char* b = nullptr;
          qm_input(&b, f, "qmdata", 0);
        },
        regex);
  }
  std::string out_;
};

// Row t of a per-type or per-entry pointer array.
const char* text_row(const char* b, int byte, int t) { return ptr(ptr(b, byte), 8 * t); }

TEST_F(QmText, OneTypeWithPrintOption) {
  char* b = read("$qmdata\nm 1 0 0 0\nn 1 0 0 1\np 2\n$end\n");
  EXPECT_EQ(i32(b, 784), 1);
  EXPECT_EQ(i32(b, 808), 2);
  EXPECT_EQ(f64(ptr(b, 184), 0), 0.0);  // "ra"
  EXPECT_EQ(f64(ptr(b, 192), 0), 0.0);  // "rb"
  EXPECT_EQ(i32(b, 2452), 1);           // electrons of the s shell
  EXPECT_EQ(i32(b, 796), -1);
  arena_free(b);
}

TEST_F(QmText, EndBeforeAnyParameterStillLaysOut) {
  // Line breaks do not matter to the reader: the whole group stands on one line here, and $end
  // follows the last "n" entry directly.
  char* b = read("$qmdata m 1 0 0 0 n 6 1 1 2 2 $end");
  EXPECT_EQ(i32(b, 784), 1);
  EXPECT_EQ(i32(b, 4084), 1);
  EXPECT_EQ(f64(text_row(b, 144, 0), 0), 1.0);  // "qa" default of (0, 0, 0)
  arena_free(b);
}

TEST_F(QmText, TildeSharesThePairClass) {
  // The ~ puts element 7 in the class of the type before it, element 6. Two types then make one
  // class, and both carry class index 0, which the echo prints in parentheses.
  char* b = read("$qmdata\nm 1 0 0 0\nn 6 1 1 2 2\nn ~7 1 1 2 3\n$end\n", 1);
  EXPECT_EQ(i32(b, 788), 1);
  EXPECT_EQ(i32(b, 1228), 0);
  EXPECT_EQ(i32(b, 1232), 0);
  EXPECT_NE(out_.find("n   6 (  0): L=1,1\nn   7 (  0): L=1,1\n"), std::string::npos) << out_;
  arena_free(b);
}

TEST_F(QmText, RbLineWinsOverTheMeanOfRa) {
  char* b = read(
      "$qmdata\nm 1 0 0 0\nn 1 0 0 1\nn 6 1 1 2 2\nn 8 1 1 2 4\n"
      "ra 1 1.0\nra 6 2.0\nra 8 3.0\nrb 6 8 0.75\n$end\n");
  // Pairs are packed at tri(i, j) = i (i + 1) / 2 + j, with types numbered in the order of the "n"
  // lines. (C, H) gets the mean (1.0 + 2.0) / 2 = 1.5. (O, C) would get 2.5 but for its "rb" line,
  // which names the lighter element first and still lands at index 4.
  const char* rb = ptr(b, 192);
  EXPECT_EQ(f64(rb, 0), 1.0);             // (H, H)
  EXPECT_EQ(f64(rb, 8), 1.5);             // (C, H)
  EXPECT_EQ(f64(rb, 16), 2.0);            // (C, C)
  EXPECT_EQ(f64(rb, 8 * 4), 0.75);        // (O, C): tri(2, 1) = 4
  EXPECT_EQ(f64(rb, 8 * 5), 3.0);         // (O, O)
  arena_free(b);
}

TEST_F(QmText, PairFunctionRecords) {
  char* b = read(
      "$qmdata\nm 1 0 0 0\nn 6 1 1 2 2\nn 8 1 1 2 4\n"
      "fb 6 6 1 1 1 b* 0.1 0.2 0.3 1.5 0.05\n"
      "fb 6 6 1 0 0 0.4 0.5 0.6 2.5\n"
      "f1b 8 6 1 0 0 a** 1 2 3 4\nf1b 6 8 1 0 0 5 6 7 8\n$end\n");
  // lfb(1, 1): (0,0,0) (1,0,0) (0,1,0) (1,1,0) (1,1,1); class pair (0, 0).
  const char* r = text_row(b, 440, 0) + 48 * 4;
  // Text order is not record order: of 0.1 0.2 0.3 1.5 0.05 the fourth number goes to byte 0, the
  // first three to bytes 8, 16 and 24, and the optional fifth to byte 32. Byte 44 counts the
  // stars, 1 for b*.
  EXPECT_EQ(f64(r, 8), 0.1);
  EXPECT_EQ(f64(r, 16), 0.2);
  EXPECT_EQ(f64(r, 24), 0.3);
  EXPECT_EQ(f64(r, 0), 1.5);
  EXPECT_EQ(f64(r, 32), 0.05);
  EXPECT_EQ(i32(r, 40), 1);
  EXPECT_EQ(i32(r, 44), 1);
  // Record 1 is (1, 0, 0). Its line has neither a letter word nor a fifth number, so bytes 40 and
  // 32 read 0.
  r = text_row(b, 440, 0) + 48 * 1;
  EXPECT_EQ(f64(r, 0), 2.5);
  EXPECT_EQ(i32(r, 40), 0);
  EXPECT_EQ(f64(r, 32), 0.0);
  // "f1b" ordered: entry nclass c2 + c1, (8, 6) is 2 * 0 + 1, (6, 8) is 2 * 1 + 0.
  r = text_row(b, 448, 1) + 48 * 1;
  EXPECT_EQ(f64(r, 0), 4.0);
  EXPECT_EQ(i32(r, 44), 2);
  // The two orders of a pair stay separate: the 8 6 line fills entry 1 and the 6 8 line entry 2,
  // and neither overwrites the other.
  EXPECT_EQ(f64(text_row(b, 448, 2) + 48, 0), 8.0);
  arena_free(b);
}

TEST_F(QmText, MLineOptions) {
  // One factor after * serves both k1 and k2, a comma sets them apart, and K without a factor
  // means 1. A zero factor also clears its option, so *0.5,0 leaves kopt2 at 0. In these rows set2
  // is 1 where the codes e, f and u differ, as in 3, 1, 3, and 0 where they agree.
  const struct {
    const char* line;
    double k1, k2;
    int kopt, kopt2, a, d, e, f, u, set2;
  } cases[] = {
      {"m 3 K s *0.5,0 a d ec fo uc", 0.5, 0.0, 2, 0, 1, 1, 3, 1, 3, 1},
      {"m 3 0 0 0", 0.0, 0.0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"m 3 K ec fc uc", 1.0, 1.0, 1, 1, 0, 0, 3, 3, 3, 0},
      {"m 3 K *0 ec fc uc", 0.0, 0.0, 0, 0, 0, 0, 3, 3, 3, 0},
      {"m 2 K*0.25 es fb 0", 0.25, 0.25, 1, 1, 0, 0, 2, 5, 0, 1},
  };
  for (const auto& c : cases) {
    // The group has no "n" line at all, so the header must be filled from the "m" line alone.
    char* b = read(std::string("$qmdata\n") + c.line + "\n$end\n");
    EXPECT_EQ(f64(b, 720), c.k1) << c.line;
    EXPECT_EQ(f64(b, 728), c.k2) << c.line;
    const int want[] = {c.kopt, c.kopt2, c.a, c.d};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(i32(b, 740 + 4 * i), want[i]) << c.line << " " << i;
    EXPECT_EQ(i32(b, 764), c.e) << c.line;
    EXPECT_EQ(i32(b, 768), c.f) << c.line;
    EXPECT_EQ(i32(b, 772), c.u) << c.line;
    EXPECT_EQ(i32(b, 776), c.set2) << c.line;
    arena_free(b);
  }
}

TEST_F(QmText, KEntriesAndQDefaults) {
  char* b = read(
      "$qmdata\nm 1 0 0 0\nn 1 0 0 1\nn 6 1 1 2 2\nl 3 2 4\n"
      "k 6 0.5 3 1 0 2 3 4 5 0 6 7 8\nk 6 0.25 1\nqa 6 1 1 2 0.5\n$end\n",
      1);
  const char* e0 = ptr(ptr(b, 680), 0);
  // Rows are five integers, 20 bytes. The head row carries element 6 and the count 3; each further
  // five numbers become a row with the first two swapped, so 1 0 2 3 4 is stored as 0 1 2 3 4. A
  // row starting with -1 ends the entry. These 4 rows take 80 bytes, which is where the second
  // entry begins.
  const int want[4][5] = {{0, 6, 0, 0, 3}, {0, 1, 2, 3, 4}, {0, 5, 6, 7, 8}, {-1, 0, 0, 0, 0}};
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 5; ++k) EXPECT_EQ(i32(e0, 20 * r + 4 * k), want[r][k]) << r << k;
  EXPECT_EQ(ptr(ptr(b, 680), 8), e0 + 80);
  EXPECT_EQ(f64(ptr(b, 200), 8), 0.25);
  // Running start indices of the entries by type, with the total at the end: type 0 (H) spans 0 to
  // 0, so none, and type 1 (C) spans 0 to 2, the two "k" lines.
  const char* first = ptr(b, 688);
  EXPECT_EQ(i32(first, 0), 0);
  EXPECT_EQ(i32(first, 4), 0);
  EXPECT_EQ(i32(first, 8), 2);
  EXPECT_EQ(i32(b, 796), 3);
  EXPECT_NE(out_.find("k   6: m=  3\n"), std::string::npos) << out_;
  // qa of L0 = 1: (0,0,0) (0,1,1) (1,1,0) (1,1,2); defaults at L = 0.
  const char* qa = text_row(b, 144, 1);
  // The "qa" line sets index 3, (1, 1, 2), and nothing else; the remaining entries show the
  // default, 1 where L is 0 and 0 otherwise.
  EXPECT_EQ(f64(qa, 0), 1.0);
  EXPECT_EQ(f64(qa, 8), 0.0);
  EXPECT_EQ(f64(qa, 16), 1.0);
  EXPECT_EQ(f64(qa, 24), 0.5);
  EXPECT_NE(out_.find("qa 6: L=1,1;2 ij=3 e="), std::string::npos) << out_;
  arena_free(b);
}

TEST_F(QmText, UnknownWordsAreReportedAndSkipped) {
  char* b = read("$qmdata\nm 1 0 0 0\nn 1 0 0 1\nzz 5\nea 1 -0.5\n$end\n");
  // Each unknown word is reported by itself, so the 5 after zz gets its own line, and reading
  // picks up again at "ea".
  EXPECT_NE(out_.find(" ? 'zz'\n ? '5'\n"), std::string::npos) << out_;
  EXPECT_EQ(f64(ptr(b, 0), 0), -0.5);
  arena_free(b);
}

TEST_F(QmText, MalformedGroupsStopWithOneMessage) {
  // A valid start with types 1 and 6, so that the appended text is what fails. It has no "l" line:
  // "k 6 0.5 1" is refused here, while a line of the same shape passes in KEntriesAndQDefaults,
  // where "l" comes first.
  const std::string h = "$qmdata\nm 1 0 0 0\nn 1 0 0 1\nn 6 1 1 2 2\n";
  // Order is tested as well as form: "m" stands once and before "n", 7 may not follow 8, ~ needs
  // an earlier type, "n" may not follow a parameter such as "ea", and on the "m" line a precedes
  // d. Three stars fail where the a** of PairFunctionRecords passes.
  const struct {
    std::string text;
    const char* regex;
  } cases[] = {
      {"$other\n$end\n", "'qmdata'\\?\n''"},
      {"$qmdata\nn 1 0 0 1\n$end\n", "^'n'"},
      {"$qmdata\nm 1 0 0 0\nm 1 0 0 0\n$end\n", "^'m'"},
      {"$qmdata\nm 1 0 0 0\nn 8 1 1 2 4\nn 7 1 1 2 3\n$end\n", "^'n'"},
      {"$qmdata\nm 1 0 0 0\nn ~6 1 1 2 2\n$end\n", "^'n'"},
      {"$qmdata\nm 1 0 0 0\nn 103 0 0 1\n$end\n", "^'n'"},
      {"$qmdata\nm 1 0 0 0\nn 6 4 1 2 2 2 2 2\n$end\n", "element 6, shell set 0: l = 4"},
      {"$qmdata\nm 3 d a ec fc uc\n$end\n", "^'m'"},
      {"$qmdata\nm 3 ec fc\n$end\n", "^'m'"},
      {h + "ea 1\n$end\n", " ! 'ea'\n'ea'"},
      {h + "ea 7 1.0\n$end\n", " ! 'ea'"},
      {h + "fb 8 6 1 0 0 1 2 3 4\n$end\n", " ! 'fb'"},
      {h + "fb 6 6 1 0 0 1 2 3\n$end\n", " ! 'fb'"},
      {h + "fb 6 6 1 0 0 a*** 1 2 3 4\n$end\n", " ! 'fb'"},
      {h + "fb 6 6 1 0 0 *a 1 2 3 4\n$end\n", " ! 'fb'"},
      {h + "ga 6 0 0 0 1 1 1.0\n$end\n", " ! 'ga'"},
      {h + "fa 6 2 1.0\n$end\n", " ! 'fa'"},
      {h + "ce 6 0 1.0\n$end\n", " ! 'ce'"},
      {h + "ec 1 6 6 a 1 2 3 4 5 6 7\n$end\n", " ! 'ec'"},
      {h + "k 6 0.5 1\n$end\n", " ! 'k'"},
      {h + "ea 1 0.5\nn 7 1 1 2 3\n$end\n", "^'n'"},
      {h + "ea 1 0.5\n", "end of file before \\$end"},
      {h + "zz\n", "end of file before \\$end"},
      {h + "ea 1 nan\n$end\n", " ! 'ea'"},
  };
  for (const auto& c : cases) {
    // All cases share one call, so the trace is what tells which group failed.
    SCOPED_TRACE(c.text);
    refuse(c.text, c.regex);
  }
}

}  // namespace
}  // namespace qv
