// The theory words of the in-memory path: exact words (a letter more takes
// the plain path), the "UCI(" infix and the "CI(" prefix with their levels.
#include "correlation/in_memory/in_core_words.hpp"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(InCoreWords, Classification) {
  struct Row {
    const char* word;
    InCoreWord kind;
    int level;
  };
  const Row rows[] = {
      {"HF", InCoreWord::kHartreeFock, 0},
      {"RIHF", InCoreWord::kFittedHF, 0},
      {"RIHFX", InCoreWord::kHartreeFock, 0},
      {"RIMP2", InCoreWord::kFittedMP2, 0},
      {"RIMP2X", InCoreWord::kHartreeFock, 0},
      {"RIMP", InCoreWord::kHartreeFock, 0},
      {"UCI(2)", InCoreWord::kUnrestrictedCI, 2},
      {"UCI(12)", InCoreWord::kUnrestrictedCI, 12},
      {"UCI(", InCoreWord::kUnrestrictedCI, 0},
      {"CI(3)", InCoreWord::kSpinOrbitalCI, 3},
      {"CI()", InCoreWord::kSpinOrbitalCI, 0},
      {"CIS", InCoreWord::kCIS, 0},
      {"CID", InCoreWord::kCID, 0},
      {"CCD", InCoreWord::kCCD, 0},
      {"CISD", InCoreWord::kCISD, 0},
      {"CISDT", InCoreWord::kCISDT, 0},
      {"CISDQ", InCoreWord::kHartreeFock, 0},
      {"XCI(2)", InCoreWord::kHartreeFock, 0},
  };
  for (const Row& r : rows) {
    const InCoreMethod m = in_core_method(r.word);
    EXPECT_EQ(m.word, r.kind) << r.word;
    EXPECT_EQ(m.level, r.level) << r.word;
  }
  EXPECT_TRUE(in_core_spin_orbital(InCoreWord::kCISDT));
  EXPECT_FALSE(in_core_spin_orbital(InCoreWord::kUnrestrictedCI));
  EXPECT_FALSE(in_core_spin_orbital(InCoreWord::kFittedMP2));
}

}  // namespace
}  // namespace qv
