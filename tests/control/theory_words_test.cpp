#include "control/theory_words.hpp"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* theory;
  int dft, grid, fit, ci, dual;
};

TEST(TheoryWords, Predicates) {
  const Case cases[] = {
      {"DFT", 1, 1, 1, 0, 0},       {"DFT_N4", 2, 1, 0, 0, 0},  {"OSDFT", 0, 0, 1, 0, 0},
      {"RIMP2", 0, 0, 1, 0, 0},     {"RIHFDF", 0, 1, 1, 0, 0},  {"R_ANY", 0, 1, 0, 0, 0},
      {"CCD&MP2", 0, 0, 0, 1, 1},   {"SN_CCD&MP2", 0, 0, 0, 0, 1}, {"CCSD", 0, 0, 0, 1, 0},
      {"HF", 0, 0, 0, 0, 0},        {"dft", 0, 0, 0, 0, 0},     {"TEST_VNNNN", 0, 0, 1, 0, 0},
      {"LCCD+MP2", 0, 0, 0, 1, 0},  {"RIDFT", 1, 1, 1, 0, 0},
      {"RIMP2DF", 0, 1, 1, 0, 0},   {"RIMP2DF_PARAM", 0, 1, 1, 0, 0}, {"DFCIS", 1, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qv::ntheory(c.theory, "DFT"), c.dft) << c.theory;
    EXPECT_EQ(qv::ntheory(c.theory, "GRID"), c.grid) << c.theory;
    EXPECT_EQ(qv::ntheory(c.theory, "FIT"), c.fit) << c.theory;
    EXPECT_EQ(qv::ntheory(c.theory, "CI"), c.ci) << c.theory;
    EXPECT_EQ(qv::ntheory(c.theory, "DUAL"), c.dual) << c.theory;
  }
}

TEST(TheoryWords, UnknownOrLowerCasePropertyIsZero) {
  EXPECT_EQ(qv::ntheory("DFT", "dft"), 0);
  EXPECT_EQ(qv::ntheory("DFT", "BASIS"), 0);
}

}  // namespace
