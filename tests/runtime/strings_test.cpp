// Case folding and fixed-width name tables; expected values written out by hand.
#include "runtime/strings.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Nstrcmp, FindsFirstMatchingFixedWidthEntry) {
  // Four-character element symbols padded with blanks, one after the other.
  const char* table = "H   He  Li  He  ";
  struct Case {
    const char* s;
    int len;
    int n;
    int want;
  };
  const Case cases[] = {
      {"H   ", 4, 4, 0},    {"He  ", 4, 4, 1},   // the first of the two equal entries
      {"Li  ", 4, 4, 2},    {"Li  ", 4, 2, -1},  // beyond the first n entries
      {"Be  ", 4, 4, -1},   {"He", 4, 4, -1},    // s ends before len characters: "He\0" differs from "He  "
      {"He  xyz", 4, 4, 1},                      // only the first len characters count
      {"H   ", 4, 0, -1},                        // n = 0
  };
  for (const Case& c : cases) EXPECT_EQ(qv::nstrcmp(table, c.s, c.len, c.n), c.want) << c.s;
}

TEST(Nstrcmp, ZeroPaddedEntriesMatchShorterStrings) {
  const char table[] = {'a', 'b', 0, 0, 'c', 'd', 0, 0, 'c', 'd', 'e', 0};
  EXPECT_EQ(qv::nstrcmp(table, "ab", 4, 3), 0);
  EXPECT_EQ(qv::nstrcmp(table, "cd", 4, 3), 1);
  EXPECT_EQ(qv::nstrcmp(table, "cde", 4, 3), 2);
  EXPECT_EQ(qv::nstrcmp(table, "c", 4, 3), -1);
}

TEST(CaseFolding, EmptyStringsStayEmpty) {
  char s[4] = {'\0', 'x', 'y', '\0'};
  qv::ucase(s);
  EXPECT_EQ(std::memcmp(s, "\0xy", 4), 0);
  qv::lcase(s);
  EXPECT_EQ(std::memcmp(s, "\0xy", 4), 0);
}

TEST(CaseFolding, MixedTextFoldsLettersOnly) {
  struct Case {
    const char* in;
    const char* upper;
    const char* lower;
  };
  const Case cases[] = {
      {"b3lyp", "B3LYP", "b3lyp"},
      {"Mixed Case_1-2!", "MIXED CASE_1-2!", "mixed case_1-2!"},
      {"$END\t=x\n", "$END\t=X\n", "$end\t=x\n"},
      {"\xe9t\xc9", "\xe9T\xc9", "\xe9t\xc9"},  // bytes above 127 untouched in the C locale
  };
  for (const Case& c : cases) {
    char buf[32];
    std::strcpy(buf, c.in);
    qv::ucase(buf);
    EXPECT_STREQ(buf, c.upper);
    std::strcpy(buf, c.in);
    qv::lcase(buf);
    EXPECT_STREQ(buf, c.lower);
  }
}

}  // namespace

// Edit distances worked out by hand: one edit per inserted, deleted or
// replaced character, and one for a swapped pair of neighbours.
TEST(EditDistance, CountsEditsCaseFolded) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  const Case cases[] = {
      {"theory", "theory", 0},    {"theroy", "theory", 1},  // swapped pair
      {"optimise", "optimize", 1}, {"contrl", "control", 1},  // replaced, deleted
      {"THEORY", "theory", 0},    {"", "scf", 3},           {"scf", "", 3},
      {"kitten", "sitting", 3},   {"ca", "abc", 3},         // the restricted form: no edit inside a swap
  };
  for (const Case& c : cases) EXPECT_EQ(qv::edit_distance(c.a, c.b), c.want) << c.a << " " << c.b;
}

TEST(NearestNames, FewestEditsThenBeginnings) {
  const char* groups[] = {"control", "scf", "optimize", "molecule", "mol1", "mol2", "grid", "guess"};
  struct Case {
    const char* word;
    const char* want;
  };
  const Case cases[] = {
      {"optimise", "optimize"}, {"Contrl", "control"}, {"mol3", "mol1 or mol2"},  // ties in table order
      {"molecules", "molecule"}, {"geometry", ""},
      {"x", ""},         // too short to be near anything
      {"optim", "optimize"},  // too many edits, but a beginning
  };
  for (const Case& c : cases) EXPECT_EQ(qv::nearest_names(c.word, groups), c.want) << c.word;
  EXPECT_EQ(qv::nearest_names("mol3", groups, "'$", "'"), "'$mol1' or '$mol2'");
}
