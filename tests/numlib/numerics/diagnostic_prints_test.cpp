// Diagnostic prints: the exact text on standard output against expectations
// written out by hand from the formats and the bin rules.
#include "numlib/numerics/diagnostic_prints.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "runtime/arena.hpp"

namespace {

// Collects what a print callback writes to standard output as one string, so that a test can
// compare whole tables, blanks and newlines included. The flush pushes out text still buffered by
// stdio before the capture is read back. Captures of one stream cannot nest, so the callback must
// not start its own.
std::string captured(const std::function<void()>& print) {
  testing::internal::CaptureStdout();
  print();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

class DiagnosticPrints : public ::testing::Test {
 protected:
  // Runs before each test body, so no test depends on the arena call of another.
  void SetUp() override { qv::memm(nullptr, 1 << 20, 0); }
};

// Row i lists entries offs[i] to offs[i+1]-1, with rows and entries printed from 1. Equal offsets
// (2, 2) give the bare label of row 2. The last argument is the field width: at 1 the padding
// disappears.
TEST_F(DiagnosticPrints, PrintIj) {
  const int32_t offs[] = {0, 2, 2, 5};
  const int32_t list[] = {0, 4, 1, 2, 9};
  EXPECT_EQ(captured([&] { qv::print_ij(list, offs, 3, 3); }), "  1 :   1   5\n  2 :\n  3 :   2   3  10\n");
  EXPECT_EQ(captured([&] { qv::print_ij(list, offs, 1, 1); }), "1 : 1 5\n");
  EXPECT_EQ(captured([&] { qv::print_ij(list, offs, 0, 3); }), "");
}

TEST_F(DiagnosticPrints, PrintIndex) {
  // Rows start 5 entries apart, the column count, and counts says how many are valid. The 9s and
  // 7s are filler outside the columns and must leave no mark; row 1 starts at the 4.
  const int32_t list[] = {0, 3, 9, 9, 9, 4, 1, 7, 7, 7};
  const int32_t counts[] = {2, 2};
  EXPECT_EQ(captured([&] { qv::print_index(list, counts, 5, 2); }), " '*  * '\n ' *  *'\n");
  const int32_t none[] = {0, 0, 0};
  EXPECT_EQ(captured([&] { qv::print_index(list, none, 4, 3); }), " '    '\n '    '\n '    '\n");
}

TEST_F(DiagnosticPrints, PrintIndex1MarksRepeatsWithQuestionMark) {
  const int32_t r0[] = {1, 1, 4};
  const int32_t r1[] = {0};
  // Each row has its own pointer, so the rows need no common stride or filler.
  const int32_t* rows[] = {r0, r1};
  const int32_t counts[] = {3, 1};
  EXPECT_EQ(captured([&] { qv::print_index1(rows, counts, 5, 2); }), " ' ?  *'\n '*    '\n");
}

TEST_F(DiagnosticPrints, PrintLog2) {
  struct Case {
    const char* name;
    std::vector<double> a;
    int rows, groups, nb;
    const char* text;
  };
  // Values lie group after group, rows to a group. In the first case 3.0 and 0.5 form group 0, and
  // 0.0 and -1.0 group 1. Order 1 has no entries in either group, so its line is left out and the
  // labels jump from 2 to 0.
  const Case cases[] = {
      // top = ceil(log2 3) = 2; 0.5 (order -1) is clamped into the last bin with the zeros.
      {"two groups", {3.0, 0.5, 0.0, -1.0}, 2, 2, 3, "   2 1 0\n   0 1 2\n"},
      {"one bin", {3.0, 0.5, 0.0, -1.0}, 4, 1, 1, "   2 4\n"},
      // Powers of two are their own order: 4 -> 2, 2 -> 1, 1 -> 0, 0.75 -> 0.
      {"powers of two", {4.0, 2.0, 1.0, 0.75}, 4, 1, 4, "   2 1\n   1 1\n   0 2\n"},
      {"wide counts", std::vector<double>(12, 1.0), 12, 1, 2, "   0 12\n"},
      {"negative top", {0.01, 0.02}, 1, 2, 2, "  -5 0 1\n  -6 1 0\n"},
      {"all zero", {0.0, 0.0, 0.0}, 3, 1, 2, ""},
      {"no groups", {1.0}, 1, 0, 2, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(captured([&] { qv::print_log2(c.a.data(), c.rows, c.groups, c.nb); }), c.text) << c.name;
}

TEST_F(DiagnosticPrints, PrintLog10) {
  // Each label is its row's upper edge: 0.05 is in (0.01, 0.1] and counts at 0.1. The last row
  // also takes everything smaller, here 0.0 and 1e-12. Unlike the log2 table, empty rows are
  // printed.
  const double one[] = {0.5, 0.05, 0.0, 1e-12};
  EXPECT_EQ(captured([&] { qv::print_log10(one, 4, 1); }),
            " 1.000000000          1\n"
            " 0.100000000          1\n"
            " 0.010000000          0\n"
            " 0.001000000          0\n"
            " 0.000100000          0\n"
            " 0.000010000          0\n"
            " 0.000001000          0\n"
            " 0.000000100          0\n"
            " 0.000000010          0\n"
            " 0.000000001          2\n");
  // Two groups; 25 and -2 are above 1 (row 0), 0.1 and 0.001 sit on their
  // row's upper edge, 1e-9 on the last row's; 3e-5 is in (1e-5, 1e-4].
  const double two[] = {25.0, -2.0, 0.1, 0.001, 1e-9, 3e-5};
  EXPECT_EQ(captured([&] { qv::print_log10(two, 3, 2); }),
            " 1.000000000          2          0\n"
            " 0.100000000          1          0\n"
            " 0.010000000          0          0\n"
            " 0.001000000          0          1\n"
            " 0.000100000          0          1\n"
            " 0.000010000          0          0\n"
            " 0.000001000          0          0\n"
            " 0.000000100          0          0\n"
            " 0.000000010          0          0\n"
            " 0.000000001          0          1\n");
}

TEST_F(DiagnosticPrints, Ilog2) {
  struct Case {
    int lo, hi;
    double x;
    int expected;
  };
  // The result is ceil(log2 |x|) held within lo and hi: 9.0 gives 4, 0.3 gives -1, and zero gives
  // lo. With crossed bounds (3, 1) the upper one wins, so 0.5 gives 1.
  const Case cases[] = {{-5, 5, 0.3, -1},    {-5, 5, 1e-300, -5}, {-5, 5, 0.0, -5}, {-5, 5, 8.0, 3},
                        {-5, 5, 9.0, 4},     {-5, 5, 1e10, 5},    {-5, 5, -0.5, -1}, {-5, 5, 0.75, 0},
                        {3, 1, 0.5, 1}};
  for (const Case& c : cases) EXPECT_EQ(qv::ilog2(c.lo, c.hi, c.x), c.expected) << c.x;
}

}  // namespace
