// The molecule list of the fitting tasks: settings only before the first
// name, weights per name or by default, the missing group, the refusals of an
// unclosed or overlong list; per-element weights counted by hand.
#include "molbf/molecule_list.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

class MoleculeList : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 22, 0); }
  static FILE* deck(const std::string& text) {
    FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    return f;
  }
};

TEST_F(MoleculeList, SettingsNamesAndWeights) {
  FILE* f = deck("$title\n x\n$end\n$FILE :train/* * 2\n water.sf\n  ammonia.sf * 0.5\n :late\n$End\n");
  MbfMoleculeList list;
  ASSERT_EQ(mbf_list(list, f, true, 8, 32), 3);
  EXPECT_STREQ(list.directory, "train/*");
  const char* want[3] = {"water.sf", "ammonia.sf", ":late"};
  const double w[3] = {2.0, 0.5, 2.0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(list.names[i], want[i]);
    EXPECT_EQ(list.weights[i], w[i]);
  }
  // Names lie one after another in one buffer, the directory in its last len.
  EXPECT_EQ(list.names[1], list.names[0] + 9);
  EXPECT_EQ(list.directory, list.names[0] + 8 * 32);
  std::fclose(f);
}

TEST_F(MoleculeList, MissingGroupAndRefusals) {
  MbfMoleculeList list;
  FILE* none = deck("$molbf\n$end\n");
  EXPECT_EQ(mbf_list(list, none, false, 8, 32), -1);
  std::fclose(none);
  FILE* open = deck("$file\n a\n b\n");
  QV_EXPECT_STOP(mbf_list(list, open, false, 8, 32), "\\$file: no \\$end");
  FILE* many = deck("$file\n a b c\n$end\n");
  QV_EXPECT_STOP(mbf_list(list, many, false, 2, 32), "\\$file: more than 2 molecules");
  FILE* longname = deck("$file\n abcdefghij\n$end\n");
  QV_EXPECT_STOP(mbf_list(list, longname, false, 2, 8), "\\$file: name abcdefghij longer");
  // A weight is a finite number from 0 to 1e6: no word, no negative, nothing
  // beyond double precision, no product that could overflow.
  const struct {
    const char* deck;
    const char* line;
  } weights[] = {
      {"$file\n a * x\n$end\n", "weight of a = x; allowed 0 <= weight <= 1e\\+06"},
      {"$file\n a * -1\n$end\n", "weight of a = -1; allowed"},
      {"$file\n a * 1e400\n$end\n", "weight of a = 1e400; allowed"},
      {"$file\n a * nan\n$end\n", "weight of a = nan; allowed"},
      {"$file\n a * 2e6\n$end\n", "weight of a = 2e6; allowed"},
      {"$file\n * -0.5 a\n$end\n", "weight = -0.5; allowed"},
  };
  for (const auto& c : weights) {
    FILE* f = deck(c.deck);
    QV_EXPECT_STOP(mbf_list(list, f, true, 2, 8), std::string("\\*\\*\\* error in '\\$file' : ") + c.line);
  }
}

TEST_F(MoleculeList, ElementWeights) {
  // Water (O H H) weight 2, ammonia (N H H H) weight 0.5, without weights 1 each.
  const int32_t water[3] = {8, 1, 1}, ammonia[4] = {7, 1, 1, 1};
  const int32_t* elements[2] = {water, ammonia};
  const int32_t Nq[2] = {3, 4};
  const double w[2] = {2.0, 0.5};
  double out[10];
  mbf_watm(out, w, elements, Nq, 10, 2);
  EXPECT_EQ(out[1], 5.5);
  EXPECT_EQ(out[7], 0.5);
  EXPECT_EQ(out[8], 2.0);
  EXPECT_EQ(out[6], 0.0);
  mbf_watm(out, nullptr, elements, Nq, 10, 2);
  EXPECT_EQ(out[1], 5.0);
  EXPECT_EQ(out[8], 1.0);
}

}  // namespace
}  // namespace qv
