// The QM variant rows: each theory word once, each with its driver, and the
// refusals as data consistent with what the frame does with them.
#include "models/qm/energy/variant_rows.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace qv {
namespace {

TEST(QmVariantRows, EveryWordOnceWithItsDriver) {
  // The words of theory QM and its variants (the input documentation's list).
  const std::set<std::string> words = {"QM",     "QM_N2",  "QM_N3",   "QM_N2B", "QM_N2B3",
                                       "QM_N2C", "QM_N2C0", "QM_N2D", "QM_N2F"};
  std::set<std::string> seen;
  for (const QmVariant& v : qm_variants()) {
    EXPECT_TRUE(seen.insert(v.word).second) << v.word << " has two rows";
    EXPECT_NE(v.run, nullptr) << v.word;
    EXPECT_NE(v.master_input, nullptr) << v.word;  // every word reads "qmdata" and "qmctrl"
    EXPECT_GE(v.max_level, 0) << v.word;
    EXPECT_LE(v.max_level, 2) << v.word;
  }
  EXPECT_EQ(seen, words);
}

TEST(QmVariantRows, OnlyTheSingleProcessWordKeepsItsOwnTests) {
  for (const QmVariant& v : qm_variants()) {
    const bool qm = std::strcmp(v.word, "QM") == 0;
    // Second derivatives, one process, the finite-difference check: theory QM alone.
    EXPECT_EQ(v.max_level == 2, qm) << v.word;
    EXPECT_EQ(v.one_process, qm) << v.word;
    EXPECT_EQ(v.test != nullptr, qm) << v.word;
    // The pair-machinery test runs on the distributed words.
    EXPECT_EQ(v.pair_test, !qm) << v.word;
  }
}

}  // namespace
}  // namespace qv
