#include "control/theory_words.hpp"

#include <gtest/gtest.h>

namespace {

// What a word serves as the README's account of it says: a method at all
// (no folder declares CCSD(T), RI-MP2 or a word beginning RI that the fitted
// driver does not run), a nuclear gradient in some case (the benches, CIS01,
// CC2, CCSDI, the fitted correlated words, DFCIS, GUESS, the grid-projected
// words and the AM model matrices give energies only), and a state chosen by
// "$control state" (the excited-state words, the averages, the benches; the
// in-memory path follows the states of CISD, which the stored road does not).
struct Capability {
  const char* theory;
  bool known, gradient, states;
  int direct;  // "$integral direct"
};

TEST(TheoryWords, CapabilitiesFromTheRows) {
  qv::register_method_rows();
  const Capability cases[] = {
      {"HF", true, true, false, 0},         {"CCSD(T)", false, true, false, 0},  {"RI-MP2", false, true, false, 0},
      {"RIHFX", false, true, false, 0},     {"MP2.5", false, true, false, 0},    {"CCSD4T", true, true, false, 0},
      {"RIMP2", true, true, false, 0},      {"RIMP3", true, false, false, 0},    {"RICCSDSD", true, false, true, 0},
      {"R_MMP2J", true, false, true, 0},    {"S_MP2", true, false, true, 0},     {"U_CISD", true, false, true, 0},
      {"RN_HF", true, true, false, 0},      {"RN_CIS", true, false, false, 0},   {"CIS01", true, false, true, 0},
      {"CIS", true, true, true, 0},         {"CIS0", true, true, true, 0},       {"CC2", true, false, false, 0},
      {"CCSDI", true, false, false, 0},     {"CCSDSD", true, true, true, 0},     {"CASSCF", true, true, true, 0},
      {"MCSCF", true, true, true, 0},       {"GCI", true, false, true, 0},       {"TCSCF", true, false, false, 0},
      {"TDDFT", true, true, true, 0},       {"DFCIS", true, false, true, 0},     {"RIDFT", true, true, false, 0},
      {"GUESS", true, false, false, 0},     {"PS_HF", true, false, false, 0},    {"LEHF", true, false, false, 0},
      {"CISD", true, true, false, 0},       {"CISD", true, true, true, -2047},   {"HF", true, true, false, -2047},
      {"AM", true, false, false, 0},        {"AM1", true, true, false, 0},       {"QM_N2F", true, false, false, 0},
      {"QM_N3", true, true, false, 0},      {"FREP", true, true, false, 0},      {"NONE", true, true, false, 0},
  };
  for (const Capability& c : cases) {
    EXPECT_EQ(qv::theory_word_known(c.theory), c.known) << c.theory;
    if (!c.known) continue;
    EXPECT_EQ(qv::theory_has_gradient(c.theory), c.gradient) << c.theory;
    EXPECT_EQ(qv::theory_reads_states(c.theory, c.direct), c.states) << c.theory << " direct=" << c.direct;
  }
}

TEST(TheoryWords, UnknownOrLowerCasePropertyIsZero) {
  EXPECT_EQ(qv::ntheory("DFT", "dft"), 0);
  EXPECT_EQ(qv::ntheory("DFT", "BASIS"), 0);
}

}  // namespace
