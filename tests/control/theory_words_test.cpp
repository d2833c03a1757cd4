#include "control/theory_words.hpp"

#include <gtest/gtest.h>

#include <string>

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

// Which words read "$dft", from where their runs read the functional record:
// the Kohn-Sham driver (OSDFT too, with no functional flag), the grid words,
// MP2 with a functional's part (MP2DF, RIMP2DF), the fourth-order series with
// the functional's potential, the atoms' SCF of the guess density, the model
// words; the Hartree-Fock, correlated and fitted words without a grid read
// none of it.
TEST(TheoryWords, DftGroupReadersFromTheRows) {
  qv::register_method_rows();
  const struct {
    const char* theory;
    bool reads;
  } cases[] = {
      {"HF", false},          {"HF2", false},          {"MP2", false},        {"CCSD", false},     {"CCSD4T", false},
      {"RIHF", false},        {"RIMP2", false},        {"RICCSD", false},     {"CIS", false},      {"CASSCF", false},
      {"LEHF", false},        {"S_MP2", false},        {"PS_HF", false},      {"LMP2", false},     {"DFT", true},
      {"TDDFT", true},        {"RIDFT", true},         {"DFT_N4", true},      {"OSDFT", true},     {"DFCIS", true},
      {"LEDFT", true},        {"LE1DFT", true},        {"DFT_CNO", true},     {"MP2DF", true},     {"MP2DF_PARAM", true},
      {"RIMP2DF", true},      {"RIMP2DF_PARAM", true}, {"RIHFDF", true},      {"PT4SDQ", true},    {"PT4SDTQ", true},
      {"R_MMP2J", true},      {"GUESS", true},         {"AM1", true},         {"BM_1", true},      {"QM_N3", true},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::theory_reads_dft(c.theory), c.reads) << c.theory;
  // Every word of a functional or a grid is named where "$dft" is refused.
  const std::string ks = qv::dft_reader_words(true), other = qv::dft_reader_words(false);
  for (const char* w : {"DFT", "RIDFT", "OSDFT", "DFT_N4"}) EXPECT_NE(ks.find(w), std::string::npos) << w;
  for (const char* w : {"MP2DF", "PT4SDQ", "R_...", "GUESS"}) EXPECT_NE(other.find(w), std::string::npos) << w;
  EXPECT_EQ(other.find("DFT_N4"), std::string::npos);
}

TEST(TheoryWords, UnknownOrLowerCasePropertyIsZero) {
  EXPECT_EQ(qv::ntheory("DFT", "dft"), 0);
  EXPECT_EQ(qv::ntheory("DFT", "BASIS"), 0);
}

}  // namespace
