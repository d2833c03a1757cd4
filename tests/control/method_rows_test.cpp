// The method rows the folders declare, joined as at start-up, checked row by
// row against what the README tells the user: where each correlated word
// runs (references, stored or direct integrals), which words give
// gradients and read "$control state", which run an SCF of their own; that
// every refusal a row prints is true of the cases it catches and names the
// word; and the flags the driver reads of every joined word.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "control/theory_words.hpp"
#include "correlation/sd/drivers/restricted_driver.hpp"
#include "correlation/sd/drivers/unrestricted_driver.hpp"
#include "models/qm/energy/variant_rows.hpp"
#include "runtime/model_rows.hpp"
#include "scf/hartree_fock/hf_gradient.hpp"
#include "scf/hf_energy/method_dispatch.hpp"

namespace qv {
namespace {

// The program joins the method rows at start-up; this test program does so
// before any of its tests (the theory-word predicates read them too).
class RowsJoined : public ::testing::Environment {
  void SetUp() override { register_method_rows(); }
};
const ::testing::Environment* const kRowsJoined = ::testing::AddGlobalTestEnvironment(new RowsJoined);

// closed shell, restricted open shell, unrestricted; stored, then direct integrals.
constexpr MethodCase kCases[6] = {{1, true, false}, {1, false, false}, {0, false, false},
                                  {1, true, true},  {1, false, true},  {0, false, true}};

std::string code(const MethodVerdict& v) {
  switch (v.kind) {
    case MethodVerdict::Kind::kRuns:
      return "";
    case MethodVerdict::Kind::kStop:
      return "S" + v.line;
    case MethodVerdict::Kind::kPending:
      return "N" + v.line;
  }
  return "?";
}

bool in(const std::string& w, std::initializer_list<const char*> list) {
  for (const char* x : list)
    if (w == x) return true;
  return false;
}

// Every exact word a folder declares or a row names, once, in joining order.
std::vector<std::string> joined_words() {
  std::vector<std::string> out;
  const auto add = [&out](const char* w) {
    for (const std::string& x : out)
      if (x == w) return;
    out.emplace_back(w);
  };
  for (const TheoryWord* t : theory_words())
    if (!t->prefix) add(t->word);
  for (const MethodRow* r : method_rows())
    if (!r->prefix)
      for (int k = 0; k < kRowWords && r->words[k] != nullptr; ++k) add(r->words[k]);
  return out;
}

std::string canonical(const std::string& w) {
  const TheoryWord* t = theory_word(w.c_str());
  return t != nullptr && t->alias_of != nullptr ? t->alias_of : w;
}

bool starts(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

// The cases of kCases a reason a row prints is true of: a row that refuses
// may catch only those.
bool reason_holds(const char* what, const MethodCase& c) {
  const std::string w = what;
  if (w.find("not direct ones") != std::string::npos) return c.direct;
  if (w.find("with direct integrals") != std::string::npos) return c.direct && !c.closed;
  if (w.find("not a restricted open shell") != std::string::npos) return c.restricted != 0 && !c.closed;
  if (w.find("not an unrestricted one") != std::string::npos) return c.restricted == 0;
  return true;
}

// Each row's refusal is true of every case the row catches, and names its
// word: a refusing row selected by a word prints " theory W <why>", the
// word that does not run there.
TEST(MethodRows, RefusalsHoldAndNameTheWord) {
  register_method_rows();
  for (const MethodRow* r : method_rows()) {
    if (r->run != nullptr || r->pending != nullptr) continue;
    for (const MethodCase& c : kCases)
      if (row_serves(r->serves, c)) {
        EXPECT_TRUE(reason_holds(r->what, c)) << r->words[0] << ": " << r->what;
      }
  }
  for (const std::string& w : joined_words()) {
    const std::string c = canonical(w);
    for (int k = 0; k < 6; ++k) {
      const MethodVerdict v = hf_method_verdict(w.c_str(), kCases[k]);
      const MethodRow* run = hf_method_row(w.c_str(), kCases[k]);
      // A row that runs is what the driver calls: its verdict is silent.
      if (run != nullptr) {
        EXPECT_EQ(v.kind, MethodVerdict::Kind::kRuns) << w << " case " << k;
      }
      // Only a method that runs writes its two-particle density.
      if (hf_method_writes_density(w.c_str(), kCases[k])) {
        EXPECT_NE(run, nullptr) << w << " case " << k;
      }
      if (v.kind == MethodVerdict::Kind::kRuns) continue;
      // A word of another road never reaches this driver: that it did stops.
      if (hf_theory_known(w.c_str()) == 0) {
        EXPECT_EQ(code(v), "S theory '" + w + "' reached the Hartree-Fock driver, which does not run it\n") << w;
        continue;
      }
      EXPECT_EQ(v.kind, MethodVerdict::Kind::kStop) << w << " case " << k;
      EXPECT_TRUE(starts(v.line, " theory " + c + " ")) << v.line;
      EXPECT_EQ(v.line.back(), '\n') << v.line;
      // A word of the rows that its case selects none of says where it runs.
      const bool stored_runs = hf_method_row(w.c_str(), kCases[k % 3]) != nullptr;
      const bool direct_runs = hf_method_row(w.c_str(), kCases[k % 3 + 3]) != nullptr;
      if (v.line.find("needs the stored integrals, not direct ones") != std::string::npos) {
        EXPECT_TRUE(kCases[k].direct) << v.line;
      }
      if (v.line.find("needs direct integrals") != std::string::npos) {
        EXPECT_TRUE(!kCases[k].direct && direct_runs) << v.line;
      }
      if (v.line.find("reference only, not") != std::string::npos) {
        EXPECT_FALSE(stored_runs || direct_runs) << v.line;
      }
    }
  }
  // Words no folder declares are refused by the input: one that reached the
  // driver would be a fault of the program, which stops.
  for (const char* w : {"HFF", "RHF", "UHF", "CCSDT", "", "CI", "MP2X", "LCCD_OLD"}) {
    EXPECT_EQ(hf_theory_known(w), 0) << w;
    for (const MethodCase& c : kCases)
      EXPECT_EQ(code(hf_method_verdict(w, c)),
                std::string("S theory '") + w + "' reached the Hartree-Fock driver, which does not run it\n");
  }
}

// Where the README says each correlated word runs: on which references
// (C closed shell, R restricted open shell, U unrestricted) with stored and
// with direct integrals; a word runs nowhere else.
TEST(MethodRows, WordsRunWhereTheReadmeSays) {
  register_method_rows();
  const struct {
    const char* word;
    const char* stored;
    const char* direct;
  } readme[] = {
      // "MP2 on stored integrals (closed shell and unrestricted references) ... A restricted
      // open-shell reference gives the energy in its seven classes ... With $integral direct=1
      // the closed-shell energy by half-transformed pairs, and theory LMP2 on them".
      {"MP2", "CRU", "C"},
      {"LMP2", "", "C"},
      // "Doubles configuration interaction on stored integrals (theory CID_OLD) ... on
      // closed-shell and unrestricted references ... (theory CCD_OLD) on closed-shell ... and
      // unrestricted references".
      {"CID_OLD", "CU", ""},
      {"CCD_OLD", "CU", ""},
      // "Closed-shell singles-doubles correlation on stored integrals ... With an unrestricted
      // reference MP3, CID, CCD, CCD4S, CCD4ST, CISD, CCSD and the CCSD4T words give energies
      // ... the unrestricted MP4 words stop with one line".
      {"MP3", "CU", ""},
      {"CID", "CU", ""},
      {"CCD", "CU", ""},
      {"CCD4S", "CU", ""},
      {"CCD4ST", "CU", ""},
      {"CISD", "CU", ""},
      {"CCSD", "CU", ""},
      {"CCSD4T", "CU", ""},
      {"CCSD4T#1", "CU", ""},
      {"CCSD4T#2", "CU", ""},
      {"MP4D", "C", ""},
      {"MP4DQ", "C", ""},
      {"MP4SDQ", "C", ""},
      {"MP4SDTQ", "C", ""},
      {"PT4SDQ", "C", ""},
      {"PT4SDTQ", "C", ""},
      // "PT3 and PT4DQ (no correlated method) stop before the SCF".
      {"PT3", "", ""},
      {"PT4DQ", "", ""},
      // "theories OMP2 and OCID: MP2 and CID over an optimised virtual space on a closed shell".
      {"OMP2", "C", ""},
      {"OCID", "C", ""},
  };
  const char kRef[3] = {'C', 'R', 'U'};
  for (const auto& k : readme) {
    for (int i = 0; i < 6; ++i) {
      const char* runs = i < 3 ? k.stored : k.direct;
      const bool readme_runs = std::strchr(runs, kRef[i % 3]) != nullptr;
      EXPECT_EQ(hf_method_row(k.word, kCases[i]) != nullptr, readme_runs) << k.word << " case " << i;
    }
  }
}

// The README's words with a nuclear gradient and its energy-only words.
TEST(MethodRows, GradientsAsTheReadmeSays) {
  register_method_rows();
  for (const char* w :
       {"HF",    "MP2",    "CCSD",    "CCSD4T",  "CCSDSD",  "CIS",  "CASSCF",   "MCSCF",    "CID_OLD", "MP3",    "MP4D",
        "MP4DQ", "MP4SDQ", "MP4SDTQ", "CID",     "CCD",     "CISD", "CCSD4T#1", "CCSD4T#2", "CCD4S",   "CCD4ST", "CIS0",
        "CIS2",  "CIS2X",  "CISDI",   "CCD&MP2", "LMP2_N5", "LCCD", "LCCD+MP2", "PT4SDTQ",  "PT4SDQ"}) {
    EXPECT_TRUE(theory_has_gradient(w)) << w;
    // CIS has a gradient stage of its own; the others leave the stored road's records.
    EXPECT_EQ(hf_stored_gradient(w), std::strcmp(w, "CIS") != 0) << w;
    // "Every one of them gives its relaxed density": a correlated word that
    // runs on stored integrals writes its two-particle density there.
    if (in(w, {"HF", "CIS", "CASSCF", "MCSCF"})) continue;
    for (int k = 0; k < 3; ++k)
      if (hf_method_row(w, kCases[k]) != nullptr) {
        EXPECT_TRUE(hf_method_writes_density(w, kCases[k])) << w << " case " << k;
      }
  }
  // "With $integral direct=1 the closed-shell energy": no density.
  EXPECT_FALSE(hf_method_writes_density("MP2", kCases[3]));
  for (const char* w : {"CC2", "CIS01", "CCSDI", "CC0D", "CC02", "TCSCF", "CISM"}) {
    EXPECT_FALSE(theory_has_gradient(w)) << w;
  }
}

// The README's SCF steps of the active-space and multi-configuration words:
// the active-space step of "$mcscf" for CASSCF and the configuration CI,
// the MCSCF in place of the SCF, the two-configuration SCF, the valence
// SCF of HF2; every other word runs the SCF of "$scf". The iterations of
// the closed-shell singles-doubles words are set in "$ci".
TEST(MethodRows, ScfStepsAsTheReadmeSays) {
  register_method_rows();
  for (const std::string& w : joined_words()) {
    const ScfClass s = theory_scf_class(w.c_str());
    const ScfClass readme = in(w, {"CASSCF", "GCI", "GCI1", "GCI2", "GCI_DISK", "CCI1", "CCI2", "GSCI"})
                                ? ScfClass::kActiveSpace
                            : w == "MCSCF" ? ScfClass::kMultiConfiguration
                            : w == "TCSCF" ? ScfClass::kTwoConfiguration
                            : w == "HF2"   ? ScfClass::kSecondOrder
                                           : ScfClass::kStandard;
    EXPECT_EQ(s, readme) << w;
  }
  for (const char* w : {"MP3", "MP4D", "MP4DQ", "MP4SDQ", "MP4SDTQ", "CID", "CCD", "CISD", "CCSD", "CCSD4T"})
    EXPECT_EQ(ntheory(w, "CI"), 1) << w;
}

// The README's words of several states ("$control state=k n", the roots of
// "state=0,n", a state average) read "$control state"; a word of one state
// does not.
TEST(MethodRows, StatesAsTheReadmeSays) {
  register_method_rows();
  for (const char* w : {"CIS", "CISM", "CIS0", "CIS01", "CIS2", "CIS2X", "CCSDSD", "CISDI", "TDDFT"})
    EXPECT_TRUE(theory_reads_states(w, 0)) << w;
  for (const char* w : {"HF", "RIDFT", "MP2", "CCSD", "DFT_N4", "CC2"}) EXPECT_FALSE(theory_reads_states(w, 0)) << w;
}

// The flags the driver reads for its records and the frozen core, by word.
TEST(MethodRows, RecordFlagsByWord) {
  register_method_rows();
  for (const std::string& word : joined_words()) {
    const char* const w = word.c_str();
    const TheoryWord* t = theory_word(w);
    const bool local = std::strcmp(w, "LCCD+MP2") == 0 || std::strcmp(w, "LMP2_N5") == 0 || std::strcmp(w, "LCCD") == 0;
    EXPECT_EQ(t != nullptr && t->dipole_weights, local) << w;
    EXPECT_EQ(t != nullptr && t->mcscf_core, std::strcmp(w, "CISPT2") == 0) << w;
    // The driver's former word rules: RM_ words compute the magnetic
    // integrals, R_ words are test benches, OCID, OMP2 and HF2 run over the
    // active orbitals, CIS and CCSDSD at state 0 are HF and CCSD, CIS01 is CIS0.
    EXPECT_EQ(t != nullptr && t->magnetic, std::strncmp(w, "RM_", 3) == 0) << w;
    EXPECT_EQ(t != nullptr && t->bench, std::strncmp(w, "R_", 2) == 0) << w;
    const bool valence = std::strcmp(w, "OCID") == 0 || std::strcmp(w, "OMP2") == 0 || std::strcmp(w, "HF2") == 0;
    EXPECT_EQ(t != nullptr && t->valence, valence) << w;
    const char* ground = std::strcmp(w, "CIS") == 0 ? "HF" : std::strcmp(w, "CCSDSD") == 0 ? "CCSD" : "";
    EXPECT_STREQ(t != nullptr && t->ground != nullptr ? t->ground : "", ground) << w;
    // The energy dispatch sent PS_ words to the grid-projected energies and
    // GUESS to the guess densities.
    const Road road = t != nullptr ? t->road : Road::kHartreeFock;
    EXPECT_EQ(road == Road::kGridProjected, std::strncmp(w, "PS_", 3) == 0) << w;
    EXPECT_EQ(road == Road::kGuess, std::strcmp(w, "GUESS") == 0) << w;
    // CIS and TDDFT count excited states; DFT_N4's gradient is analytic by default.
    EXPECT_EQ(t != nullptr && t->excited, std::strcmp(w, "CIS") == 0 || std::strcmp(w, "TDDFT") == 0) << w;
    EXPECT_EQ(t != nullptr && t->analytic, std::strcmp(w, "DFT_N4") == 0) << w;
    // Every active-space word has its SCF.
    EXPECT_FALSE(t != nullptr && t->scf_pending) << w;
    EXPECT_STREQ(t != nullptr && t->alias_of != nullptr ? t->alias_of : "", std::strcmp(w, "CIS01") == 0 ? "CIS0" : "")
        << w;
  }
}

// The input predicates of the Kohn-Sham, fitted, grid and dual-basis words,
// and the Kohn-Sham driver's words, as the former lists gave them.
TEST(MethodRows, InputPredicatesByWord) {
  register_method_rows();
  const struct {
    const char* word;
    int dft, grid, fit, dual, kohn_sham;
  } cases[] = {
      {"DFT", 1, 1, 1, 0, 1},        {"TDDFT", 1, 1, 1, 0, 1},       {"DFT_CNO", 1, 1, 1, 0, 0},
      {"LEDFT", 1, 1, 1, 0, 1},      {"LE1DFT", 1, 1, 1, 0, 1},      {"RIDFT", 1, 1, 1, 0, 1},
      {"DFCIS", 1, 1, 1, 0, 1},      {"DFT_N4", 2, 1, 0, 0, 1},      {"OSDFT", 0, 0, 1, 0, 1},
      {"RIHFDF", 0, 1, 1, 0, 0},     {"RIMP2DF", 0, 1, 1, 0, 0},     {"RIMP2DF_PARAM", 0, 1, 1, 0, 0},
      {"LEHF", 0, 0, 1, 0, 0},       {"LE2HF", 0, 0, 1, 0, 0},       {"LEHF_N3", 0, 0, 1, 0, 0},
      {"LEMP2_N3", 0, 0, 1, 0, 0},   {"LE2HF_N3", 0, 0, 1, 0, 0},    {"LE2MP2_N3", 0, 0, 1, 0, 0},
      {"TEST_VMNN", 0, 0, 1, 0, 0},  {"TEST_VNNNN", 0, 0, 1, 0, 0},  {"CCD&MP2", 0, 0, 0, 1, 0},
      {"SN_CCD&MP2", 0, 0, 0, 1, 0}, {"SN_CCSD&MP2", 0, 0, 0, 1, 0}, {"R_", 0, 1, 0, 0, 0},
      {"R_CCSD", 0, 1, 0, 0, 0},     {"RI", 0, 0, 0, 0, 0},          {"RIMP2", 0, 0, 1, 0, 0},
      {"RIHF", 0, 0, 1, 0, 0},       {"RILMP2", 0, 0, 1, 0, 0},      {"RM_CCSD", 0, 0, 0, 0, 0},
      {"RN_01CIS", 0, 0, 0, 0, 0},   {"HF", 0, 0, 0, 0, 0},          {"MP2", 0, 0, 0, 0, 0},
      {"CCSD", 0, 0, 0, 0, 0},       {"PS_HF", 0, 0, 0, 0, 0},       {"GUESS", 0, 0, 0, 0, 0},
      {"QM", 0, 0, 0, 0, 0},         {"MM", 0, 0, 0, 0, 0},          {"AM", 0, 0, 0, 0, 0},
      {"NONE", 0, 0, 0, 0, 0},       {"SCRIPT", 0, 0, 0, 0, 0},      {"", 0, 0, 0, 0, 0},
      {"dft", 0, 0, 0, 0, 0},        {"DFT2", 0, 0, 0, 0, 0},        {"SN_CCSD", 0, 0, 0, 0, 0},
      {"LEMP2", 0, 0, 0, 0, 0},      {"RIDFT_X", 0, 0, 0, 0, 0},     {"TEST_V", 0, 0, 0, 0, 0},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(ntheory(k.word, "DFT"), k.dft) << k.word;
    EXPECT_EQ(ntheory(k.word, "GRID"), k.grid) << k.word;
    EXPECT_EQ(ntheory(k.word, "FIT"), k.fit) << k.word;
    EXPECT_EQ(ntheory(k.word, "DUAL"), k.dual) << k.word;
    const TheoryWord* t = theory_word(k.word);
    EXPECT_EQ(t != nullptr && t->road == Road::kKohnSham, k.kohn_sham != 0) << k.word;
  }
}

// The Kohn-Sham input settings of every word, as the input's former word
// tests gave them.
TEST(MethodRows, KohnShamInputSettingsByWord) {
  register_method_rows();
  const auto is = [](const char* w, std::initializer_list<const char*> list) {
    for (const char* x : list)
      if (std::strcmp(w, x) == 0) return true;
    return false;
  };
  for (const char* w :
       {"DFT",     "TDDFT", "DFT_CNO", "LEDFT",  "LE1DFT", "RIDFT", "DFCIS", "DFT_N4", "OSDFT",   "RIHFDF",
        "RIMP2DF", "LEHF",  "LE2HF",   "R_CCSD", "RI",     "RIHF",  "HF",    "MP2",    "CCSD",    "PS_HF",
        "GUESS",   "QM",    "MM",      "AM",     "NONE",   "",      "dft",   "DFT2",   "RIDFT_X", "TEST_V"}) {
    const TheoryWord* t = theory_word(w);
    const TheoryWord none{};
    const TheoryWord& k = t != nullptr ? *t : none;
    EXPECT_EQ(k.first_order_scf, is(w, {"RIDFT", "OSDFT"})) << w;
    EXPECT_EQ(k.density_sets, is(w, {"OSDFT"}) ? 2 : is(w, {"TDDFT"}) ? 3 : 1) << w;
    EXPECT_EQ(k.direct_by_default, is(w, {"DFT"})) << w;
    EXPECT_STREQ(k.functional != nullptr ? k.functional : "", is(w, {"RIDFT"}) ? "PBE1" : "") << w;
    EXPECT_EQ(k.no_exact_exchange, is(w, {"DFT", "TDDFT", "DFCIS"})) << w;
    EXPECT_EQ(k.polarizabilities, is(w, {"DFT"})) << w;
    EXPECT_EQ(k.four_index_grid, is(w, {"DFT_N4"})) << w;
    EXPECT_EQ(k.analytic_scalar, is(w, {"DFT"})) << w;
  }
}

// With fit functions the energy dispatch sent the plain LE words and the
// robust "_N3" ones to the pair-fit driver, LE2HF and the RIL words to the
// sparse local one, and the other fitted words to the fitted driver.
TEST(MethodRows, FittedWordsTakeTheirDriver) {
  register_method_rows();
  const struct {
    const char* word;
    Road road;
  } cases[] = {
      {"LEHF", Road::kPairFit},     {"LEHF_N3", Road::kPairFit},   {"LEMP2_N3", Road::kPairFit},
      {"LE2HF_N3", Road::kPairFit}, {"LE2MP2_N3", Road::kPairFit}, {"LE2HF", Road::kLocalFit},
      {"RILHF", Road::kLocalFit},   {"RILMP2", Road::kLocalFit},   {"RILMP2_NO", Road::kLocalFit},
      {"LEDFT", Road::kKohnSham},   {"LE1DFT", Road::kKohnSham},   {"RIHF", Road::kOther},
      {"RIMP2", Road::kOther},      {"RICCSD", Road::kOther},      {"HF", Road::kHartreeFock},
  };
  for (const auto& k : cases) {
    const TheoryWord* t = theory_word(k.word);
    EXPECT_EQ(t != nullptr ? t->road : Road::kHartreeFock, k.road) << k.word;
    EXPECT_EQ(ntheory(k.word, "FIT"), k.road != Road::kHartreeFock ? 1 : 0) << k.word;
  }
}

// The model words as the energy dispatch and the theory input treated them:
// an energy or none, the result block always (B) or on the print key (K),
// the print flag after the energy (k: the key above 0, 0: never, u: unless
// the key is below 0), groups read on the master (with the elements
// present) and on every process, a Hessian allowed, analytic by default.
TEST(MethodRows, ModelWordsKeepTheirRoad) {
  register_method_rows();
  const struct {
    const char* word;
    bool energy;
    char finish, print;
    bool master_input, elements, input, hessian, analytic;
  } cases[] = {
      {"NONE", false, 'K', 'k', false, false, false, true, false},
      {"SCRIPT", true, 'B', 'k', false, false, false, true, true},
      {"FREP", true, 'K', '0', true, false, false, true, false},
      {"H0", true, 'K', 'k', false, false, false, true, true},
      {"6-12", true, 'K', 'k', false, false, false, true, false},
      {"MMA", true, 'K', 'k', false, false, true, true, false},
      {"DM_1", true, 'K', 'k', false, false, true, true, true},
      {"BM_1", true, 'K', 'k', false, false, true, true, true},
      {"MM_1", true, 'K', 'k', false, false, true, true, true},
      {"MM", true, 'K', 'k', true, false, true, true, false},  // refuses a field on the master at input
      {"MM0", true, 'K', 'k', false, false, true, true, true},
      {"MM0_N2", true, 'K', 'k', false, false, true, false, true},
      {"AM1", true, 'B', 'k', true, true, true, true, false},
      {"AM", true, 'B', 'k', true, true, false, true, false},
      {"AM_N1", true, 'K', '0', true, true, false, false, false},
  };
  for (const auto& k : cases) {
    const ModelRow* r = model_row(k.word);
    ASSERT_NE(r, nullptr) << k.word;
    EXPECT_EQ(r->energy != nullptr, k.energy) << k.word;
    EXPECT_EQ(r->finish == ModelFinish::kBlock ? 'B' : 'K', k.finish) << k.word;
    EXPECT_EQ(r->print == ModelPrint::kNever ? '0' : r->print == ModelPrint::kUnlessOff ? 'u' : 'k', k.print) << k.word;
    EXPECT_EQ(r->master_input != nullptr, k.master_input) << k.word;
    EXPECT_EQ(r->elements, k.elements) << k.word;
    EXPECT_EQ(r->input != nullptr, k.input) << k.word;
    EXPECT_EQ(r->hessian, k.hessian) << k.word;
    EXPECT_EQ(r->analytic, k.analytic) << k.word;
  }
  // Each QM variant's model row is its variant row as joined: what the join
  // carries, and what every QM word shares (its energy through the QM frame,
  // the result block on the print flag, no scan of the elements, a Hessian
  // the "energy" group may ask for). The one-process word alone prints its
  // result unless the key turns it off and takes its analytic gradient by
  // default.
  for (const QmVariant& v : qm_variants()) {
    const ModelRow* r = model_row(v.word);
    ASSERT_NE(r, nullptr) << v.word;
    EXPECT_NE(r->energy, nullptr) << v.word;
    EXPECT_EQ(r->finish, ModelFinish::kOnPrint) << v.word;
    EXPECT_EQ(r->print, v.print) << v.word;
    EXPECT_EQ(r->print == ModelPrint::kUnlessOff, v.one_process) << v.word;
    EXPECT_NE(r->master_input, nullptr) << v.word;  // every QM word reads "qmdata" and "qmctrl"
    EXPECT_EQ(r->master_input, v.master_input) << v.word;
    EXPECT_FALSE(r->elements) << v.word;
    EXPECT_EQ(r->input, v.input) << v.word;
    EXPECT_TRUE(r->hessian) << v.word;
    EXPECT_EQ(r->analytic, v.analytic) << v.word;
    EXPECT_EQ(r->analytic, v.one_process) << v.word;
    EXPECT_EQ(r->gradient, v.gradient) << v.word;
    EXPECT_EQ(theory_has_gradient(v.word), v.gradient) << v.word;
    // Without a gradient it reads the task on every process, refusing all but ENERGY.
    if (!v.gradient) {
      EXPECT_NE(r->input, nullptr) << v.word;
    }
  }
  // The same readers as before: MM and MM_1 one, MM0 and MM0_N2 another;
  // every QM word the same groups, every AM word the same data.
  EXPECT_EQ(model_row("MM")->input, model_row("MM_1")->input);
  EXPECT_EQ(model_row("MM0")->input, model_row("MM0_N2")->input);
  EXPECT_NE(model_row("MM")->input, model_row("MM0")->input);
  EXPECT_EQ(model_row("QM")->master_input, model_row("QM_N2F")->master_input);
  EXPECT_EQ(model_row("AM")->master_input, model_row("AM1")->master_input);
  // The QM variants run their own energies.
  EXPECT_NE(model_row("QM_N2")->energy, model_row("QM_N3")->energy);
  for (const char* w : {"HF", "DFT", "CCSD", "MP2", "PS_HF", "GUESS", "DFT_N4", "QMX", "qm", "MM1", "AM2", ""})
    EXPECT_EQ(model_row(w), nullptr) << w;
}

// The words of the singles-doubles drivers' profile tables: each is a
// declared theory word, runs where its driver serves it (the closed-shell
// driver's on a closed shell, the unrestricted driver's on an unrestricted
// reference, both with stored integrals, writing their own two-particle
// density), and is refused with direct integrals, which neither driver takes.
TEST(MethodRows, ProfileWordsRunWhereTheirDriverServes) {
  register_method_rows();
  const struct {
    int (*words)(const char**, int);
    int stored, direct;  // the cases of kCases
    const char* run;     // what the row that runs says
  } drivers[] = {
      {rsd_profile_words, 0, 3, "the closed-shell singles-doubles method"},
      {usd_profile_words, 2, 5, "the unrestricted singles-doubles method"},
  };
  for (const auto& d : drivers) {
    const char* words[kRowWords] = {};
    const int n = d.words(words, kRowWords);
    ASSERT_GT(n, 0);
    ASSERT_LE(n, kRowWords);
    for (int i = 0; i < n; ++i) {
      const std::string w = words[i];
      EXPECT_NE(theory_word(words[i]), nullptr) << w;
      const MethodRow* r = hf_method_row(words[i], kCases[d.stored]);
      ASSERT_NE(r, nullptr) << w;
      EXPECT_STREQ(r->what, d.run) << w;
      EXPECT_TRUE(r->writes_density) << w;
      EXPECT_EQ(code(hf_method_verdict(words[i], kCases[d.direct])),
                "S theory " + w + " needs the stored integrals, not direct ones\n")
          << w;
    }
  }
}

// A row runs or refuses declared words only: each exact word a row names is
// a theory word some folder declares (a row of words nobody declares would
// name a word the input refuses as unknown), and each row's words are a
// null-terminated list of at least one.
TEST(MethodRows, RowsNameDeclaredWords) {
  register_method_rows();
  for (const MethodRow* r : method_rows()) {
    ASSERT_NE(r->words[0], nullptr) << r->what;
    for (int k = 0; k < kRowWords && r->words[k] != nullptr; ++k) {
      const char* w = r->words[k];
      if (!r->prefix) {
        EXPECT_NE(theory_word(w), nullptr) << w << " (" << r->what << ")";
      }
      EXPECT_TRUE(theory_word_known(w)) << w << " (" << r->what << ")";
    }
  }
}

// Joining twice adds nothing: the table is read as the start-up left it.
TEST(MethodRows, JoinedOnce) {
  register_method_rows();
  const size_t n = method_rows().size();
  register_method_rows();
  EXPECT_EQ(method_rows().size(), n);
}

}  // namespace
}  // namespace qv
