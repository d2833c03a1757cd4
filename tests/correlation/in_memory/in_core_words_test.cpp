// The theory words of the in-memory path: exact words (a letter more is no
// word of the path), and CI(K), UCI(K) read whole: a level that is not
// digits closed by ")" ending the word is malformed, never another word.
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
  constexpr auto kNone = InCoreWord::kNone, kBad = InCoreWord::kMalformed;
  const Row rows[] = {
      {"HF", InCoreWord::kHartreeFock, 0},
      {"RIHF", InCoreWord::kFittedHF, 0},
      {"RIHFX", kNone, 0},
      {"RIMP2", InCoreWord::kFittedMP2, 0},
      {"RIMP2X", kNone, 0},
      {"RIMP", kNone, 0},
      {"MP2", kNone, 0},
      {"HF2", kNone, 0},
      {"SN_CCD&MP2", kNone, 0},
      {"UCI(2)", InCoreWord::kUnrestrictedCI, 2},
      {"UCI(12)", InCoreWord::kUnrestrictedCI, 12},
      {"UCI(0)", InCoreWord::kUnrestrictedCI, 0},
      {"UCI(", kBad, 0},
      {"UCI(2", kBad, 0},
      {"UCI()", kBad, 0},
      {"UCI(2)X", kBad, 0},
      {"UCI(2X)", kBad, 0},
      {"UCI( 2)", kBad, 0},
      {"UCI(+2)", kBad, 0},
      {"UCI(-2)", kBad, 0},
      {"CI(3)", InCoreWord::kSpinOrbitalCI, 3},
      {"CI(99999999999)", InCoreWord::kSpinOrbitalCI, 1000000},
      {"CI(", kBad, 0},
      {"CI()", kBad, 0},
      {"CI(3", kBad, 0},
      {"CI(3))", kBad, 0},
      {"CI(3)(4)", kBad, 0},
      {"CIS", InCoreWord::kCIS, 0},
      {"CID", InCoreWord::kCID, 0},
      {"CCD", InCoreWord::kCCD, 0},
      {"CISD", InCoreWord::kCISD, 0},
      {"CISDT", InCoreWord::kCISDT, 0},
      {"CISDQ", kNone, 0},
      {"XCI(2)", kNone, 0},
      {"XUCI(2)", kNone, 0},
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
