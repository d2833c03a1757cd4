// The fit family rows: every task word of a parametrisation has its row, and
// every fitting row has what the steps of a fit call (a row without its
// reader, binder, printer or property routine would stop a fit half-way).
#include "param/fit_families.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace qv {
namespace {

struct TaskCode {
  const char* word;
  int code;
};
// The codes the task words hand to Parametrize (control/task.cpp).
constexpr TaskCode kTasks[] = {{"QM", 8}, {"DM", 6}, {"BM", 5},  {"IM", 3},
                               {"MM", 2}, {"MM0", 1}, {"NQ", -4}, {"ABT", -5}};

TEST(FitFamilies, EveryTaskWordHasItsRow) {
  for (const TaskCode& t : kTasks) {
    const FitFamilyRow* row = fit_family(t.code);
    ASSERT_NE(row, nullptr) << t.word;
    EXPECT_STREQ(row->word, t.word);
  }
  EXPECT_EQ(fit_family(0), nullptr);
  EXPECT_EQ(fit_family(7), nullptr);
}

TEST(FitFamilies, AFitRowHasEveryStepAStatisticsRowNone) {
  std::set<std::string> groups;
  for (const TaskCode& t : kTasks) {
    const FitFamilyRow& r = *fit_family(t.code);
    if (r.statistics != nullptr) {
      EXPECT_EQ(r.read, nullptr) << t.word;
      EXPECT_EQ(r.properties, nullptr) << t.word;
      EXPECT_FALSE(r.densities) << t.word;
      continue;
    }
    EXPECT_NE(r.read, nullptr) << t.word;
    EXPECT_NE(r.bind, nullptr) << t.word;
    EXPECT_NE(r.print, nullptr) << t.word;
    EXPECT_NE(r.properties, nullptr) << t.word;
    EXPECT_GT(std::strlen(r.group), 0u) << t.word;
    EXPECT_TRUE(groups.insert(r.group).second) << t.word << " repeats group " << r.group;
    EXPECT_GT(r.step, 0.0) << t.word;
    // The minimal-basis refusals mean something only to a family that takes densities.
    EXPECT_TRUE(!r.minimal_densities_only || r.densities) << t.word;
  }
}

}  // namespace
}  // namespace qv
