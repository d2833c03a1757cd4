// The QM variant rows: each theory word once, each with its driver, the words
// those the README documents, and the refusals as data consistent with what
// the frame does with them.
#include "models/qm/energy/variant_rows.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>

namespace qv {
namespace {

// The theory words of QM and its variants as the README's account of the QM
// parameter sets names them (in backquotes, from its item to the next).
std::set<std::string> documented_words() {
  std::ifstream in(QV_README_FILE);
  std::set<std::string> words;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("- ", 0) == 0) inside = line.rfind("- QM parameter sets", 0) == 0;
    if (!inside) continue;
    for (size_t at = line.find("`QM"); at != std::string::npos; at = line.find("`QM", at + 1)) {
      const size_t end = line.find('`', at + 1);
      const std::string word = line.substr(at + 1, end == std::string::npos ? 0 : end - at - 1);
      if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == std::string::npos)
        words.insert(word);
    }
  }
  return words;
}

TEST(QmVariantRows, EveryWordOnceWithItsDriver) {
  const std::set<std::string> words = documented_words();
  ASSERT_GE(words.size(), 2u) << QV_README_FILE << " has no account of the QM words";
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
