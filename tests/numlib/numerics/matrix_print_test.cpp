// Matrix printing: the exact text of small matrices in each layout (packed,
// full, stored by rows), captured from standard output, with the widths and
// precisions worked out by hand from the rule: field d + 3, precision d
// lowered by the decimal exponent of the magnitude.
#include "numlib/numerics/matrix_print.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "support/test_numbers.hpp"

namespace {

// Checks printed matrices by their text. The tests pair closures that call a printer with the text
// expected, and expect_texts runs them in turn through captured, which redirects standard output
// just around the call and hands back what was written. The const arrays below serve several
// cases, read as packed, by columns or by rows according to the column count: 0 means packed, a
// negative count means rows of that length. Captures cannot be nested, so a closure must print and
// not call captured itself.
std::string captured(const std::function<void()>& print) {
  testing::internal::CaptureStdout();
  print();
  return testing::internal::GetCapturedStdout();
}

// The closures need no captures because the arrays they print live at namespace scope.
struct Case {
  const char* name;
  std::function<void()> print;
  const char* text;
};

void expect_texts(const Case* cases, size_t n) {
  // EXPECT_EQ does not stop the loop, so a wrong text still lets the later cases run, and the name
  // tells which one failed.
  for (size_t k = 0; k < n; ++k) EXPECT_EQ(captured(cases[k].print), cases[k].text) << cases[k].name;
}

const double kPacked[] = {1, -2.5, 30};     // (1; -2.5 30)
const double kFull[] = {1, 2, 3, 4, 5, 6};  // 2 x 3 by columns, or 2 rows of 3
// With d zero or negative, 8 decimals apply: a field of 11 after one blank. For 12345.678, e = 4
// leaves 8 - 4 = 4 decimals; for 2.5e8 and 1.5e9 the differences 0 and -1 are raised to 1. The
// text 1500000000.0 has 12 characters, so it overruns its field and is not cut.
const double kOne15 = 1.5, kBig = 2.5e8, kMid = 12345.678, kSmall = 0.000123, kHuge = 1.5e9;

TEST(Prmat, AdaptivePrecisionAndLayouts) {
  const Case cases[] = {
      {"1.5, default decimals", [] { qv::prmat(&kOne15, 1, 1, 0); }, "  1.50000000\n"},
      {"2.5e8: e = 8, precision 1", [] { qv::prmat(&kBig, 1, 1, 0); }, " 250000000.0\n"},
      {"12345.678: precision 4", [] { qv::prmat(&kMid, 1, 1, -3); }, "  12345.6780\n"},
      {"0.000123, d = 3: e = -3 keeps 3", [] { qv::prmat(&kSmall, 1, 1, 3); }, "  0.000\n"},
      {"1.5e9 widens its field", [] { qv::prmat(&kHuge, 1, 1, 0); }, " 1500000000.0\n"},
      {"packed", [] { qv::prmat(kPacked, 2, 0, 2); }, "  1.00\n -2.50  30.0\n"},
      {"full 2 x 3", [] { qv::prmat(kFull, 2, 3, 1); }, "  1.0  3.0  5.0\n  2.0  4.0  6.0\n"},
      {"2 rows of 3", [] { qv::prmat(kFull, 2, -3, 1); }, "  1.0  2.0  3.0\n  4.0  5.0  6.0\n"},
      {"n = 0", [] { qv::prmat(kFull, 0, 3, 1); }, ""},
      {"n < 0", [] { qv::prmat(kFull, -1, 0, 1); }, ""},
  };
  expect_texts(cases, std::size(cases));
}

TEST(Prmat, PrecisionStepsAcrossPowersOfTen) {
  // d = 2, width 5: 0 and numbers below 10 keep 2 decimals, 10 ... 99 one,
  // from 100 on the precision stays 1.
  const double v[] = {0.0, 9.99, 10.5, 150.0, -0.004};
  // The precision is chosen anew for each element of the row, and -0.004 keeps its minus sign
  // although its digits round to zero.
  EXPECT_EQ(captured([&] { qv::prmat(v, 1, -5, 2); }), "  0.00  9.99  10.5 150.0 -0.00\n");
}

const double kComplex[] = {1.5, -0.25};
// 3 + 40i has modulus about 40.1, so e = 1 and d = 2 leaves one decimal for both parts; the real
// part alone would have kept two.
const double kShared[] = {3, 40};
// The packed case flips the signs of the imaginary parts, while the case stored by rows prints the
// same numbers as they stand.
const double kHermitian[] = {1, 1, 2, -3, 4, 0};  // packed (1+i; 2-3i 4+0i)
const double kReal2[] = {2, 0};

TEST(Cprmat, PairsWithOnePrecisionAndConjugatedPackedForm) {
  const Case cases[] = {
      {"full 1 x 1", [] { qv::cprmat(kComplex, 1, 1, 0); }, " ( 1.50000000,-0.25000000)\n"},
      {"precision from the modulus", [] { qv::cprmat(kShared, 1, 1, 2); }, " (  3.0, 40.0)\n"},
      {"packed prints conjugates", [] { qv::cprmat(kHermitian, 2, 0, 1); }, " ( 1.0,-1.0)\n ( 2.0, 3.0) ( 4.0,-0.0)\n"},
      {"+0 imaginary part becomes -0", [] { qv::cprmat(kReal2, 1, 0, 0); }, " ( 2.00000000,-0.00000000)\n"},
      {"stored by rows", [] { qv::cprmat(kHermitian, 1, -2, 1); }, " ( 1.0, 1.0) ( 2.0,-3.0)\n"},
      {"n = 0", [] { qv::cprmat(kHermitian, 0, 0, 1); }, ""},
  };
  expect_texts(cases, std::size(cases));
}

const int32_t kInts[] = {1, -2, 30, 4};

TEST(Primat, IntegerWidths) {
  // The width given is the whole field, sign included, and one blank precedes it; a width of 0
  // gives 6.
  const Case cases[] = {
      {"packed, default width 6", [] { qv::primat(kInts, 2, 0, 0); }, "      1\n     -2     30\n"},
      {"full 2 x 2, width 3", [] { qv::primat(kInts, 2, 2, 3); }, "   1  30\n  -2   4\n"},
      {"rows of 2", [] { qv::primat(kInts, 2, -2, 2); }, "  1 -2\n 30  4\n"},
      {"n = 0", [] { qv::primat(kInts, 0, 2, 2); }, ""},
  };
  expect_texts(cases, std::size(cases));
}

TEST(Prmatn, ColumnNumbers) {
  // The fields equal those of prmat for the same d (11 by default, 5 for d = 2), so the numbers
  // line up with its columns.
  const Case cases[] = {
      {"default width 11", [] { qv::prmatn(1, 3, 0); }, "           1           2           3\n"},
      {"width 2 + 3", [] { qv::prmatn(9, 2, 2); }, "     9    10\n"},
      {"no columns", [] { qv::prmatn(1, 0, 0); }, "\n"},
  };
  expect_texts(cases, std::size(cases));
}

const double kPacked4[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// In these boundary lists the leading 0 draws nothing, and neither does an entry at or past the
// last row or column.
const int32_t kBounds024[] = {0, 2, 4};
const int32_t kRows[] = {0, 1, 5};
const int32_t kCols[] = {0, 2, 5};
// The second entry is a real boundary at row 0, unlike the leading one.
const int32_t kRowsAt0[] = {0, 0, 9};

TEST(Prnmat, BlocksAndSeparators) {
  // A bar takes the place of the blank before a cell, so columns keep their width. In the packed
  // form the dashed line before row r spans r cells: 2 cells of 5 characters give 10 dashes, and
  // row 0 gives an empty line.
  const Case cases[] = {
      {"packed order 4, blocks at 2", [] { qv::prnmat(kPacked4, kBounds024, kBounds024, 4, 0, 1); },
       "  1.0\n"
       "  2.0  3.0\n"
       "----------\n"
       "  4.0  5.0| 6.0\n"
       "  7.0  8.0| 9.0 10.0\n"},
      {"full 2 x 3, a '+' where the column block begins", [] { qv::prnmat(kFull, kRows, kCols, 2, 3, 1); },
       "  1.0  3.0| 5.0\n"
       "----------+----\n"
       "  2.0  4.0| 6.0\n"},
      {"rows of 3, row boundary only", [] { qv::prnmat(kFull, kRows, nullptr, 2, -3, 1); },
       "  1.0  2.0  3.0\n"
       "---------------\n"
       "  4.0  5.0  6.0\n"},
      {"full without lists", [] { qv::prnmat(kFull, nullptr, nullptr, 2, 3, 1); },
       "  1.0  3.0  5.0\n  2.0  4.0  6.0\n"},
      {"packed without cb: a bar before column 0", [] { qv::prnmat(kPacked, nullptr, nullptr, 2, 0, 1); },
       "| 1.0\n|-2.5 30.0\n"},
      {"packed, separator before row 0 has no cells", [] { qv::prnmat(kPacked, kRowsAt0, nullptr, 2, 0, 1); },
       "\n| 1.0\n|-2.5 30.0\n"},
      {"default decimals", [] { qv::prnmat(&kOne15, nullptr, nullptr, 1, 1, 0); }, "  1.50000000\n"},
      {"n = 0", [] { qv::prnmat(kFull, nullptr, nullptr, 0, 3, 1); }, ""},
  };
  expect_texts(cases, std::size(cases));
}

const int32_t kMap[] = {0, 1, 0, 0, 5, -1};  // 2 x 3 by columns: (0 0 5; 1 0 -1)
using qv_test::kNaN;
const double kReal22[] = {0.5, -2, 0.1, kNaN};  // 2 x 2 by columns: (0.5 0.1; -2 NaN)
const double kPackedMap[] = {2, 0.5, -3};

TEST(MatrixMaps, IntegerAndRealMaps) {
  // The two numbers after n= are running counts over the rows so far, marked elements first, then
  // unmarked. For the full 2 x 2 case row 0 marks 0.5 but not 0.1 (1,1), and row 1 marks -2 and
  // NaN (3,1). An element equal to the bound stays unmarked.
  const Case cases[] = {
      {"primat1 full", [] { qv::primat1(kMap, 2, 3); }, "..*\n*.*\n"},
      {"primat1 packed prints empty lines", [] { qv::primat1(kMap, 2, 0); }, "\n\n"},
      {"primat1 rows prints empty lines", [] { qv::primat1(kMap, 3, -2); }, "\n\n\n"},
      {"primat1 n = 0", [] { qv::primat1(kMap, 0, 3); }, ""},
      {"prmat1 full, NaN counts as large", [] { qv::prmat1(kReal22, 2, 2, 0.3); }, "|* |\n n=1,1\n|**|\n n=3,1\n"},
      {"prmat1 packed", [] { qv::prmat1(kPackedMap, 2, 0, 1.0); }, "|*|\n n=1,0\n| *|\n n=2,1\n"},
      {"prmat1 rows, bound inclusive", [] { qv::prmat1(kPackedMap, 1, -3, 2.0); }, "|  *|\n n=1,2\n"},
      {"prmat1 n = 0", [] { qv::prmat1(kPackedMap, 0, 0, 1.0); }, ""},
  };
  expect_texts(cases, std::size(cases));
}

}  // namespace
