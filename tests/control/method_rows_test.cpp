// The method rows the folders declare, joined as at start-up, checked row by
// row against what the README tells the user: where each correlated word
// runs (references, stored or direct integrals), which words give
// gradients and read "$control state", which run an SCF of their own; that
// every refusal a row prints is true of the cases it catches and names the
// word; the rules between the fields of every joined word, and a few words a
// chemist knows. Which words are Kohn-Sham, fitted, on a grid, of a second
// basis ... as the README says: method_rows_readme_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "control/theory_words.hpp"
#include "correlation/sd/drivers/restricted_driver.hpp"
#include "correlation/sd/drivers/unrestricted_driver.hpp"
#include "dft/xc/functional_names.hpp"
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

// The rules between the fields of every joined word, which hold whatever
// the word: what the energy dispatch and the input readers do with a field
// makes the other fields it needs. No word is listed here; the README's
// statements of which words are which are checked in
// method_rows_readme_test.cpp.
TEST(MethodRows, FieldsKeepTheirRules) {
  register_method_rows();
  for (const TheoryWord* t : theory_words()) {
    const std::string w = t->word;
    const bool ks = t->road == Road::kKohnSham;
    // Without fit functions the words of the pair-fit, local-fit and
    // fitted drivers reach the Hartree-Fock driver, which does not know them;
    // with them a word of the Hartree-Fock road, the guess or the
    // grid-projected energies would take the fitted driver.
    if (!ks) {
      const bool fitted_road = t->road == Road::kPairFit || t->road == Road::kLocalFit || t->road == Road::kOther;
      EXPECT_EQ(t->fit, fitted_road) << w;
    }
    // The Kohn-Sham Coulomb term is fitted or four-index.
    if (ks) {
      EXPECT_TRUE(t->fit || t->dft == 2) << w;
    }
    // A functional is evaluated on the integration grid.
    if (t->dft > 0) {
      EXPECT_TRUE(t->grid) << w;
    }
    // A grid serves a functional: the word's own, the exchange-correlation
    // terms of a fitted driver's word, or the model potentials of the benches.
    if (t->grid) {
      EXPECT_TRUE(t->dft > 0 || t->road == Road::kOther || t->bench) << w;
    }
    // The four-index Kohn-Sham word has its own grid settings and no fit.
    EXPECT_EQ(t->four_index_grid, t->dft == 2) << w;
    if (t->dft == 2) {
      EXPECT_FALSE(t->fit) << w;
    }
    // The Kohn-Sham input settings belong to the Kohn-Sham driver's words.
    const bool ks_settings = t->first_order_scf || t->density_sets != 1 || t->direct_by_default ||
                             t->functional != nullptr || t->no_exact_exchange || t->hybrids || t->polarizabilities ||
                             t->four_index_grid || t->analytic_scalar;
    if (ks_settings) {
      EXPECT_TRUE(ks) << w;
    }
    EXPECT_GE(t->density_sets, 1) << w;
    // A Kohn-Sham word evaluates a functional of "$dft". OSDFT is no DFT
    // word for the input's predicates (nor a grid one), so its default would
    // be HF: it refuses exact exchange and asks for a functional instead.
    if (ks) {
      EXPECT_TRUE(t->dft > 0 || t->no_exact_exchange) << w;
    }
    // Hybrids: a word whose fitted SCF has no exact exchange is not the word
    // a hybrid is pointed to; a default functional with exact exchange is a
    // hybrid word's.
    if (t->no_exact_exchange) {
      EXPECT_TRUE(t->fit && !t->hybrids) << w;
    }
    if (t->hybrids) {
      EXPECT_GT(t->dft, 0) << w;
    }
    if (t->functional != nullptr) {
      FunctionalDescriptor f{};
      ASSERT_GE(xcname(&f, t->functional), 0) << w << ": " << t->functional;
      EXPECT_GT(t->dft, 0) << w;
      EXPECT_EQ(f.hf_frac != 0.0, t->hybrids) << w;
    }
    // The excited states of hybrids are not computed: a Kohn-Sham word of
    // several states refuses them when "$dft" is read.
    if (ks && (t->excited || t->states)) {
      EXPECT_TRUE(t->no_exact_exchange) << w;
    }
    // Dynamic polarisabilities are the ground state's.
    if (t->polarizabilities) {
      EXPECT_FALSE(t->excited || t->states) << w;
    }
    // The "$ci" settings are the stored road's correlated methods'.
    if (t->ci_input) {
      EXPECT_TRUE(t->road == Road::kHartreeFock && !t->fit) << w;
    }
    // A second orbital basis, no fit set.
    if (t->dual) {
      EXPECT_FALSE(t->fit) << w;
    }
    // The ground state's word is declared and of one state; the word itself
    // chooses among states.
    if (t->ground != nullptr) {
      const TheoryWord* g = theory_word(t->ground);
      ASSERT_NE(g, nullptr) << w << ": " << t->ground;
      EXPECT_FALSE(theory_reads_states(t->ground, 0)) << w;
      EXPECT_TRUE(theory_reads_states(t->word, 0)) << w;
    }
    // An alias stands for a declared word that is no alias itself.
    if (t->alias_of != nullptr) {
      const TheoryWord* a = theory_word(t->alias_of);
      ASSERT_NE(a, nullptr) << w << ": " << t->alias_of;
      EXPECT_EQ(a->alias_of, nullptr) << w;
    }
    // Every active-space word has its SCF.
    EXPECT_FALSE(t->scf_pending) << w;
  }
}

// A few words a chemist knows: DFT is the fitted Kohn-Sham model on a
// grid, DFT_N4 the unfitted four-index one, RIMP2 fitted MP2 of the fitted
// driver, HF and CCSD none of these (CCSD reads "$ci").
TEST(MethodRows, WordsAChemistKnows) {
  register_method_rows();
  const auto road = [](const char* w) {
    const TheoryWord* t = theory_word(w);
    return t != nullptr ? t->road : Road::kHartreeFock;
  };
  EXPECT_EQ(road("DFT"), Road::kKohnSham);
  EXPECT_EQ(ntheory("DFT", "DFT"), 1);
  EXPECT_EQ(ntheory("DFT", "FIT"), 1);
  EXPECT_EQ(ntheory("DFT", "GRID"), 1);
  EXPECT_EQ(road("DFT_N4"), Road::kKohnSham);
  EXPECT_EQ(ntheory("DFT_N4", "FIT"), 0);
  EXPECT_EQ(road("RIMP2"), Road::kOther);
  EXPECT_EQ(ntheory("RIMP2", "FIT"), 1);
  EXPECT_EQ(ntheory("RIMP2", "DFT") + ntheory("RIMP2", "GRID"), 0);
  for (const char* w : {"HF", "CCSD"}) {
    EXPECT_EQ(road(w), Road::kHartreeFock) << w;
    for (const char* p : {"DFT", "GRID", "FIT", "DUAL"}) EXPECT_EQ(ntheory(w, p), 0) << w << " " << p;
  }
  EXPECT_EQ(ntheory("HF", "CI"), 0);
  EXPECT_EQ(ntheory("CCSD", "CI"), 1);
  // CIS excites from the Hartree-Fock reference, the CCSD excited state from CCSD.
  EXPECT_STREQ(theory_word("CIS")->ground, "HF");
  EXPECT_STREQ(theory_word("CCSDSD")->ground, "CCSD");
  // The open-shell singlet model mixes two determinants: two density sets.
  EXPECT_EQ(theory_word("OSDFT")->density_sets, 2);
  // The guess densities and the grid-projected energies have roads of their own.
  EXPECT_EQ(road("GUESS"), Road::kGuess);
  EXPECT_EQ(road("PS_HF"), Road::kGridProjected);
  // Words no folder declares have none of the properties.
  for (const char* w : {"", "dft", "DFT2", "RIDFT_X", "TEST_V", "LEMP2", "SN_CCSD"})
    for (const char* p : {"DFT", "GRID", "FIT", "DUAL", "CI"}) EXPECT_EQ(ntheory(w, p), 0) << w << " " << p;
}

// The model words as the energy dispatch and the theory input treat them:
// the QM variants' rows as joined, and the readers the words share (the
// README's statements and the rules between the fields of every model word
// it names: method_rows_readme_test.cpp).
TEST(MethodRows, ModelWordsKeepTheirRoad) {
  register_method_rows();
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
