// Whole-text checks of input files: where a NUL byte lies (inside a group or
// in a comment outside the groups) and which "$word" abbreviates a group
// name, each case against the line and the name counted by hand.
#include "runtime/input_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

std::string with_nul(const std::string& before, const std::string& after) { return before + '\0' + after; }

TEST(InputText, NulBytesInsideGroupsOnly) {
  const struct {
    std::string text;
    int line;  // 0: none inside a group
    const char* group;
  } cases[] = {
      {"$control theory=hf $end\n", 0, ""},
      {with_nul("$control theory=hf", "x $end\n"), 1, "control"},
      {with_nul("comment\n$control theory=hf $end\nmore", " comment\n"), 0, ""},
      {with_nul("A comment", " before\n$scf\n iterations=4\n") + "$end\n", 0, ""},
      {with_nul("$basis\nset = STO-3G\n1 1\n0 3\n 130.7", "932 0.1\n$end\n"), 5, "basis"},
      {with_nul("$molecule\n cartesian\n 8 0 0 0", "\n"), 3, "molecule"},  // no $end: the group runs on
      {with_nul("$END $scf $End\n", ""), 0, ""},                           // any case closes a group
      {with_nul("$con", "trol theory=hf $end\n"), 1, "con?trol"},          // inside the group's own name
  };
  for (const auto& c : cases) {
    char group[33] = "";
    EXPECT_EQ(nul_in_group(c.text.data(), c.text.size(), group, sizeof group), c.line) << c.text;
    if (c.line > 0) {
      EXPECT_STREQ(group, c.group);
    }
  }
}

TEST(InputText, AbbreviatedGroupNames) {
  const char* const names[] = {"control", "system", "molecule", "scf"};
  const struct {
    const char* text;
    int line;
    const char* word;
    const char* full;
  } cases[] = {
      {"$control task=energy $end\n$molecule cartesian 8 0 0 0 $end\n", 0, "", ""},
      {"A deck.\n$contr task=energy $end\n", 2, "contr", "control"},
      {"$CONTR task=energy $end\n", 1, "contr", "control"},
      {"$mol\n cartesian\n 8 0 0 0\n$end\n", 1, "mol", "molecule"},
      {"$sc iterations=3 $end\n", 0, "", ""},       // two letters: too short to name a group
      {"$controls task=energy $end\n", 0, "", ""},  // longer, no beginning of a name
      {"$scfx iterations=3 $end\n", 0, "", ""},
      {"costs $5 and $sys: read\n$system $end\n", 1, "sys:", ""},  // ':' is part of the word: no beginning
  };
  for (const auto& c : cases) {
    char word[33] = "";
    const char* full = nullptr;
    const std::string text = c.text;
    const int line = abbreviated_group(text.data(), text.size(), names, word, sizeof word, &full);
    if (c.full[0] == '\0') {
      EXPECT_EQ(line, 0) << c.text;
      continue;
    }
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_STREQ(word, c.word);
    EXPECT_STREQ(full, c.full);
  }
}

// A "$name" outside the groups that no reader asks for is found with its
// line; "$end" closes a group, text inside a group and "$" words that are no
// names ("$5", "$sys:") are left alone.
TEST(InputText, GroupsNoReaderAsksFor) {
  const struct {
    const char* text;
    int line;
    const char* word;
  } cases[] = {
      {"$control task=energy $end\n$molecule cartesian 8 0 0 0 $end\n", 0, ""},
      {"A deck.\n$control $end\n$optimise steps=1 $end\n", 3, "optimise"},
      {"$SCF_OPTIONS x=1 $end\n", 1, "scf_options"},
      {"$control title=$notagroup $end\n", 0, ""},  // inside a group
      {"costs $5 and $sys: read\n$system $end\n", 0, ""},
      {"$energy000 e=1 $end $energy017 e=2 $end\n", 0, ""},  // the steps of a numerical Hessian
      {"$energy1 e=1 $end\n", 1, "energy1"},
      {"$geometry fix=1 1 2 value=2.0 $end\n", 0, ""},  // read by the fixed-coordinate drivers
  };
  for (const auto& c : cases) {
    char word[33] = "";
    const std::string text = c.text;
    EXPECT_EQ(unread_group(text.data(), text.size(), word, sizeof word), c.line) << c.text;
    EXPECT_STREQ(word, c.word) << c.text;
  }
  EXPECT_TRUE(is_group_name("Optimize"));
  EXPECT_FALSE(is_group_name("optimise"));
}

}  // namespace
}  // namespace qv
