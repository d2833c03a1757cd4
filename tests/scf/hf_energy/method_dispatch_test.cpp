// The theory words of the Hartree-Fock road: which words it knows (with
// their prefixes), which method a word and spin case select (the run stops
// naming it while it is not built), the one line for a word without a
// method, the refusal of a word in a case no method row serves, and of MP2
// with direct integrals for an open shell.
#include <gtest/gtest.h>

#include <string>

#include "scf/hf_energy/method_dispatch.hpp"
#include "control/theory_words.hpp"
#include "support/stop_expect.hpp"

namespace qv::method_dispatch_test {
namespace {

// The program joins the method rows at start-up; this test program does so
// before its tests.
class RowsJoined : public ::testing::Environment {
  void SetUp() override { register_method_rows(); }
};
const ::testing::Environment* const kRowsJoined = ::testing::AddGlobalTestEnvironment(new RowsJoined);

constexpr MethodCase kClosed{1, true, false};
constexpr MethodCase kRohf{1, false, false};
constexpr MethodCase kUhf{0, false, false};

std::string line_of(const char* word, const MethodCase& c) {
  testing::internal::CaptureStdout();
  hf_method_check(word, c);
  return testing::internal::GetCapturedStdout();
}

TEST(MethodDispatch, KnownWords) {
  for (const char* w : {"HF", "CCSD", "MP2", "CIS", "CIS0", "CIS01", "GCI_DISK", "LCCD+MP2", "CCD&MP2", "PT3", "PT4DQ",
                        "TCSCF", "HF2", "CASSCF", "MCSCF", "CI(3)", "S_CCSD", "U_MP2", "SN_X", "UN_X", "RM_CCSD",
                        "RN_01CIS", "R_CCSD", "CCSD4T#2"})
    EXPECT_EQ(hf_theory_known(w), 1) << w;
  for (const char* w : {"HFF", "RHF", "UHF", "CCSDT", "", "CI", "MP2X"}) EXPECT_EQ(hf_theory_known(w), 0) << w;
}

TEST(MethodDispatch, WordsWithoutAMethodRunHartreeFock) {
  EXPECT_EQ(line_of("HF", kClosed), "");
  EXPECT_EQ(line_of("MP2", kClosed), "");  // built methods run without a word
  EXPECT_EQ(line_of("MP2", kUhf), "");
  EXPECT_EQ(line_of("MP2", kRohf), "");
  EXPECT_EQ(line_of("CIS", kClosed), "");
  EXPECT_EQ(line_of("CIS", kUhf), "");
  EXPECT_EQ(line_of("CISM", kClosed), "");
  EXPECT_EQ(line_of("CI(3)", kClosed), "");
  EXPECT_EQ(line_of("CI(3)", kRohf), "");
  // The singles-doubles drivers' words: MethodRows.ProfileWordsRunWhereTheirDriverServes.
  EXPECT_EQ(line_of("MP2", (MethodCase{1, true, true})), "");  // the integral-direct MP2
}

// The input refuses a word no folder declares and the energy dispatch sends
// another road's word to its driver: one that reached this driver stops as
// a fault of the program.
TEST(MethodDispatch, WordsOfNoRowAndNoRoadHereStop) {
  for (const char* w : {"HFF", "DFT", "RIMP2"})
    QV_EXPECT_STOP(hf_method_check(w, kClosed),
                   std::string("theory '") + w + "' reached the Hartree-Fock driver, which does not run it");
}

// The gradient stage adds the SCF's two-particle density only where the
// method has not written its own: the row the word and case select says so.
TEST(MethodDispatch, RowsSayWhoWritesTheTwoParticleDensity) {
  constexpr MethodCase kDirectClosed{1, true, true};
  const struct {
    const char* word;
    MethodCase c;
    bool writes;
  } cases[] = {
      {"MP2", kClosed, true},       {"MP2", kRohf, true},         {"MP2", kUhf, true},
      {"CCSD", kClosed, true},      {"CIS2", kClosed, true},      {"CCSD", kUhf, true},
      {"PT4SDTQ", kClosed, true},   {"LCCD", kClosed, true},      {"CCD&MP2", kClosed, true},
      {"LCCD+MP2", kClosed, true},  {"CID_OLD", kUhf, true},      {"CI(3)", kRohf, true},
      {"CIS01", kClosed, true},     {"HF", kClosed, false},       {"HF2", kClosed, false},
      {"CASSCF", kClosed, false},   {"CIS", kClosed, false},      {"OMP2", kClosed, false},
      {"RN_01CIS", kClosed, false}, {"MP2", kDirectClosed, false}, {"CCSD", kDirectClosed, false},
      {"HFF", kClosed, false},
  };
  for (const auto& k : cases) EXPECT_EQ(hf_method_writes_density(k.word, k.c), k.writes) << k.word;
}

// The SCF classes' words are their own method: no Hartree-Fock-only line in
// any case the driver lets through.
TEST(MethodDispatch, ScfClassWordsAreTheirOwnMethod) {
  for (const char* w : {"HF", "CASSCF", "MCSCF", "TCSCF", "HF2"})
    for (const MethodCase& c : {kClosed, kRohf, kUhf}) EXPECT_EQ(line_of(w, c), "") << w;
}

// A correlated word that no energy routine follows would report the SCF
// energy under its name; the alias CIS01 is checked as the CIS0 it becomes.
TEST(MethodDispatch, WordsWithoutACorrelatedMethodStop) {
  for (const char* w : {"PT3", "PT4DQ"})
    for (const MethodCase& c : {kClosed, kRohf, kUhf, MethodCase{1, true, true}})
      QV_EXPECT_STOP(hf_method_check(w, c),
                     std::string("theory ") + w + " has no correlated method: the run would give the SCF energy only")
          << w;
  EXPECT_EQ(line_of("CIS01", kClosed), "");
  QV_EXPECT_STOP(hf_method_check("CIS01", kUhf), "theory CIS0 runs on a closed-shell reference only");
}

// A word of the method rows whose case selects none would end as a
// Hartree-Fock run under the correlated word's name.
TEST(MethodDispatch, UnservedCasesStopNamingTheReference) {
  constexpr MethodCase kClosedDirect{1, true, true};
  const struct {
    const char* word;
    MethodCase c;
    const char* line;
  } cases[] = {
      {"CC2", kUhf, "theory CC2 runs on a closed-shell reference only, not an unrestricted one"},
      {"CC2", kRohf, "theory CC2 runs on a closed-shell reference only, not a restricted open shell"},
      {"CC2", kClosedDirect, "theory CC2 needs the stored integrals, not direct ones"},
      {"MP4SDQ", kUhf, "theory MP4SDQ runs on a closed-shell reference only, not an unrestricted one"},
      {"MP4D", kRohf, "theory MP4D runs on a closed-shell reference only, not a restricted open shell"},
      {"CCSD", kRohf, "theory CCSD runs on a closed-shell or unrestricted reference only, not a restricted open shell"},
      {"CCSD4T#2", kRohf, "theory CCSD4T#2 runs on a closed-shell or unrestricted reference only"},
      {"MP3", kRohf, "theory MP3 runs on a closed-shell or unrestricted reference only"},
      {"CIS0", kUhf, "theory CIS0 runs on a closed-shell reference only, not an unrestricted one"},
      {"CCSDSD", kRohf, "theory CCSDSD runs on a closed-shell reference only"},
      {"PT4SDTQ", kUhf, "theory PT4SDTQ runs on a closed-shell reference only"},
      {"LCCD", kRohf, "theory LCCD runs on a closed-shell reference only"},
      {"CCD&MP2", kUhf, "theory CCD&MP2 runs on a closed-shell reference only"},
      {"CI(3)", kUhf,
       "theory CI\\(3\\) runs on a closed-shell or restricted open-shell reference only, not an unrestricted one"},
      {"LMP2", kClosed, "theory LMP2 needs direct integrals \\(\"\\$integral direct=1\"\\), not stored ones"},
      {"LMP2", kRohf, "theory LMP2 runs on a closed-shell reference only, not a restricted open shell"},
  };
  for (const auto& k : cases) QV_EXPECT_STOP(hf_method_check(k.word, k.c), k.line) << k.word;
}

TEST(MethodDispatch, SelectedMethodsStopNamingThemselves) {
  QV_EXPECT_STOP(hf_method_check("CCSD", (MethodCase{1, true, true})), "theory CCSD needs the stored integrals");
  QV_EXPECT_STOP(hf_method_check("MP2", (MethodCase{0, false, true})),
                 "theory MP2 needs a closed shell with direct integrals");
  QV_EXPECT_STOP(hf_method_check("CI(3)", (MethodCase{1, true, true})), "theory CI\\(3\\) needs the stored integrals");
  QV_EXPECT_STOP(hf_method_check("CIS", kRohf), "theory CIS needs a closed-shell or unrestricted reference");
  QV_EXPECT_STOP(hf_method_check("CIS", (MethodCase{1, true, true})), "theory CIS needs the stored integrals");
  QV_EXPECT_STOP(hf_method_check("CISM", (MethodCase{1, true, true})), "theory CISM needs the stored integrals");
  QV_EXPECT_STOP(hf_method_check("S_CCSD", (MethodCase{1, true, true})), "theory S_CCSD needs the stored integrals");
  QV_EXPECT_STOP(hf_method_check("U_MP2", (MethodCase{0, false, true})), "theory U_MP2 needs the stored integrals");
  QV_EXPECT_STOP(hf_method_check("R_CCSD", (MethodCase{1, true, true})), "theory R_CCSD needs the stored integrals");
  QV_EXPECT_STOP(hf_method_check("R_CCSD", kRohf), "theory R_CCSD runs on a closed-shell reference only");
}

}  // namespace
}  // namespace qv::method_dispatch_test
