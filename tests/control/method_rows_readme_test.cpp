// The joined method and model rows against what is said of the words
// outside the rows: the README's statements, quoted as README.md has them
// (each quote is found there, white space aside) with what they say of
// every theory word in backticks in them; where the README names every
// word of a kind (the Kohn-Sham words, the dual-basis words, the words a
// hybrid is pointed to, the words with analytic second derivatives by
// default ...), the words of that kind are exactly those it names. Then what
// the input readers do with each joined word: its fit code and second basis,
// its refusal without fit functions, its default second derivatives, its
// functional and grid.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "control/drivers.hpp"
#include "control/theory_words.hpp"
#include "dft/xc/functional_names.hpp"
#include "runtime/arena.hpp"
#include "runtime/model_rows.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/hartree_fock/method_rows.hpp"
#include "support/deck_file.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// What a statement says of the words it names.
enum class Says {
  kNothing,
  kKohnSham,          // the Kohn-Sham driver's word (named in full: exactly these)
  kFitted,            // fit functions
  kUnfitted,          // none
  kPairFit,           // the pair-fit driver's, with fit functions
  kLocalFit,          // the sparse local driver's, with fit functions
  kFittedDriver,      // the fitted driver's, with fit functions
  kDual,              // a second basis (exactly these)
  kFunctional,        // a functional of "$dft", on the grid
  kGrid,              // an integration grid
  kFourIndex,         // the four-index Kohn-Sham word: no fit, its own grid settings
  kHybrids,           // the word a hybrid is pointed to (exactly these)
  kNoExactExchange,   // hybrids refused when "$dft" is read
  kPbe,               // "$dft functional" defaults to PBE
  kPbe1,              // to PBE1 (exactly these have a default of their own)
  kLocalised,         // its localisation leaves the dipole weights (exactly these)
  kMcscfCore,         // the frozen core of "$mcscf" (exactly these)
  kMagnetic,          // the magnetic integrals (exactly these)
  kBench,             // the molecular-orbital bench (exactly these)
  kValence,           // over the active orbitals (exactly these)
  kPolarizabilities,  // dynamic polarisabilities at the wavelengths given (exactly these)
  kNewtonSteps,       // the SCF takes Newton steps by default (32 iterations)
  kFirstOrderSteps,   // first-order steps (64 iterations)
  kAnalyticHessian,   // "$control derivative" defaults to analytic (exactly these)
  kNumericHessian,    // to differences of gradients
  kNoEnergy,          // a model word that computes nothing (exactly these)
};

struct Statement {
  const char* quote;
  Says says[3];
  const char* heading = nullptr;  // the word of the quote's section title, where the quote has none in backticks
  const char* example = nullptr;  // a shipped example the quote names: the word of its "$control theory"
};

const Statement kReadme[] = {
    // The Kohn-Sham words.
    {"the molecular-basis-function tasks of the Kohn-Sham words other than `DFT`, `RIDFT`, `DFT_N4` and `OSDFT`",
     {Says::kKohnSham}},
    {"The local Kohn-Sham words `LEDFT` and `LE1DFT` (fitted density over atom-pair domains, functionals without "
     "exact exchange or C6 terms",
     {Says::kKohnSham, Says::kFitted, Says::kFunctional}},
    {"Kohn-Sham response of the fitted model (theory `DFT`'s reference): theory `TDDFT`", {Says::kKohnSham}},
    // "the fitted model" is the fitted Kohn-Sham model of theory DFT.
    {"Theory `DFCIS` (closed shell, `$integral invert=0`): singlet states of the fitted model",
     {Says::kKohnSham, Says::kFitted}},
    {"Theory `OSDFT` (the open-shell singlet model of the fitted density; `examples/osdft_water.in`; it evaluates "
     "the functional alone, so `$dft functional` must be given and have no exact exchange)",
     {Says::kFitted, Says::kNoExactExchange}},
    // The fitted words and their drivers.
    {"Density-fitted Hartree-Fock and MP2 (theories `RIHF`, `RIMP2`)", {Says::kFittedDriver}},
    {"and the Kohn-Sham fits (`DFT`, `RIDFT`) invert the fit metric", {Says::kFitted}},
    {"The fitted-density words (`DFT`, `RIDFT` and what runs on them)", {Says::kFitted}},
    {"Theory `TDDFT` and task `NMR` run on the fitted-density model of theory `DFT`", {Says::kFitted}},
    {"Hartree-Fock and MP2 with the pair-atomic fit, each product of two functions fitted on its two atoms' fit "
     "functions (theories `LEHF_N3`, `LEMP2_N3`; `LEHF` is `LEHF_N3` without its gradient)",
     {Says::kPairFit}},
    {"with the robust pair fit, corrected by the stored three-index integrals so that the fit error enters only to "
     "second order (`LE2HF_N3`, `LE2MP2_N3`;",
     {Says::kPairFit}},
    {"Local density-fitted Hartree-Fock and MP2 over localised orbitals from sparse three-index blocks (theories "
     "`RILHF`, `RILMP2`;",
     {Says::kLocalFit}},
    {"`RILMP2_NO` the same over projected atomic orbitals", {Says::kLocalFit}},
    {"`LE2HF` is the robust local fit of the Coulomb matrix", {Says::kLocalFit}},
    {"The fitted words `RIMP3`, `RIMP4D`, `RIMP4DQ`, `RIMP4SDQ`, `RICID`, `RICISD`, `RICCD`, `RICCSD` and "
     "`RICCSDSD` run the same methods on a closed shell over the three-index integrals of the fitted SCF",
     {Says::kFittedDriver}},
    {"(the fitted `RIMP4SDTQ` among them); `RICIS` (no density-fitted CIS excitation energies yet)",
     {Says::kFittedDriver}},
    {"theory `RIHFDF`: the RI-HF energy and the exchange-correlation potential matrices of its density",
     {Says::kFittedDriver, Says::kGrid}},
    {"`RIMP2DF` and `RIMP2DF_PARAM`: the fitted MP2 correction on Kohn-Sham orbitals with its derivatives in the "
     "functional's parameters",
     {Says::kFittedDriver, Says::kGrid}},
    {"the test words `TEST_VNNNN` and `TEST_VMNN` print the fitting errors", {Says::kFittedDriver}},
    {"and, after a fitted SCF, `RI_R_`", {Says::kFittedDriver}},
    {"Kohn-Sham DFT with four-index Coulomb and exact exchange computed directly (theory `DFT_N4`)",
     {Says::kFourIndex, Says::kUnfitted}},
    {"where `HF` and `DFT_N4` are additive to 1e-13", {Says::kUnfitted}},
    // The second basis.
    {"`CCD&MP2`: CCD in the virtuals of a second basis", {Says::kDual}},
    {"`SN_CCD&MP2` and `SN_CCSD&MP2` (CCD or CCSD in the virtuals of a second basis inside MP2", {Says::kDual}},
    // The functionals.
    {"| `$dft` | `functional` | `PBE` (`DFT`, `DFT_N4`, `TDDFT`),", {Says::kPbe, Says::kFunctional}},
    {"`PBE1` (`RIDFT`) | a name of the functional table", {Says::kPbe1, Says::kFunctional}},
    {"| B3LYP | `dft_n4` (or `ridft`, fitted) with `$dft functional=b3lyp`", {Says::kHybrids}},
    {"| PBE0 | `dft_n4` with `$dft functional=pbe1` |", {Says::kHybrids}},
    {"Task `POLARIZABILITY` prints, per wavelength of `$control wavelength` (none: the static limit), the "
     "dipole-dipole tensor with its eigenvalues and the dipole-magnetic dipole and dipole-quadrupole tensors, and "
     "fills \"Polariz\" (`examples/water_dynamic_polarizability.in`)",
     {Says::kPolarizabilities},
     nullptr,
     "water_dynamic_polarizability.in"},
    // The SCF steps.
    {"| | `iterations` | 32 for `DFT`, `TDDFT`, `DFCIS`, `LEDFT` and `LE1DFT` (Newton steps),", {Says::kNewtonSteps}},
    {"64 otherwise (`RIDFT` and `OSDFT` among them) |", {Says::kFirstOrderSteps}},
    {"Kohn-Sham DFT of the fitted density (theory `DFT`, functionals without exact exchange)",
     {Says::kNoExactExchange, Says::kFitted}},
    {"| TDDFT | `tddft` with `state = k n` (the fitted model; functionals without exact exchange) |",
     {Says::kNoExactExchange, Says::kFitted}},
    // What the driver sets up for the correlated words and the benches.
    {"`LMP2_N5` and `LCCD` (MP2 in pair domains and CCD in localised orbitals) and `LCCD+MP2`", {Says::kLocalised}},
    {"(theory `CISPT2`: the CIS singles with their second-order correction, frozen core from `$mcscf`",
     {Says::kMcscfCore}},
    {"`RM_HF` the magnetic bench (shielding tensors by field differences over London orbitals", {Says::kMagnetic}},
    {"The molecular-orbital benches after an SCF on stored integrals, one process, task ENERGY: `R_` before a "
     "method word",
     {Says::kBench}},
    {"theory `HF2`: the SCF in a valence space over stored integrals", {Says::kValence}},
    {"theories `OMP2` and `OCID`: MP2 and CID over an optimised virtual space", {Says::kValence}},
    // The second derivatives by default.
    {"| | `derivative` | the method's own second derivatives where it has them (`DFT`, `DFT_N4`), else differences "
     "of gradients |",
     {Says::kAnalyticHessian}},
    {"`derivative=numeric`, the default of `TDDFT`", {Says::kNumericHessian}},
    {"### Theory SCRIPT The command reads, on standard input, the level (0 energy, 1 gradient, 2 Hessian)",
     {Says::kAnalyticHessian},
     "SCRIPT"},
    {"Theory `H0`: the model Hessian of a structure", {Says::kAnalyticHessian}},
    {"Theory `MM_1`: the polarisable force field on one process (energy, dipole, gradient, Hessian,",
     {Says::kAnalyticHessian}},
    {"Theory `MM`: the same force field over all processes (energy, dipole, gradient; no analytic Hessian",
     {Says::kNumericHessian}},
    {"Theory `MM0`: the many-body polarisable model on one process (the master computes), its sub-model chosen by "
     "`eq` of the `$mm0data` group in the library named by `basis=`: sub-model 2 (`eq 2`: charge transfer, bonded "
     "many-body terms, induced multipoles) and sub-model 1 (any other `eq`: polarisable charge equilibration under "
     "the total charge) give energy, dipole, analytic gradient, Hessian",
     {Says::kAnalyticHessian}},
    {"Theory `MM0_N2`: the energy and analytic gradient over all processes (pair, three- and four-body terms over "
     "neighbour lists, the charges not equilibrated but with their two- and three-centre corrections, whose "
     "response the gradient takes, their Coulomb energy by block sums over all pairs, so that its time grows as the "
     "square of the atoms: 100,000 atoms about 30 s on one process, 7 s on eight; task HESSIAN by differences",
     {Says::kNumericHessian}},
    {"Theory `BM_1`: the bond-order model on one process (energy, gradient, Hessian;", {Says::kAnalyticHessian}},
    {"Theory `DM_1`: the DM model on one process (the master computes; energy, dipole, gradient, Hessian",
     {Says::kAnalyticHessian}},
    {"QM parameter sets (theory `QM`): a `$qmdata` group in the library named by `basis=`; no QM parameter set is "
     "shipped. On one process model kinds 1 to 5 and 8 give the energy, the dipole, the gradient and the analytic "
     "Hessian",
     {Says::kAnalyticHessian}},
    {"with theory `NONE` (values given in an `$energy` group)", {Says::kNoEnergy}},
};

std::string squeezed(const std::string& s) {
  std::string out;
  for (const char c : s) {
    const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

const std::string& readme() {
  static const std::string text = [] {
    std::ifstream f(std::string(QV_DATA_DIR) + "/../README.md");
    std::stringstream s;
    s << f.rdbuf();
    return squeezed(s.str());
  }();
  return text;
}

std::string upper(std::string w) {
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return w;
}

// The word of an example's "theory = W".
std::string example_theory(const char* name) {
  std::ifstream f(std::string(QV_DATA_DIR) + "/../examples/" + name);
  std::string line;
  while (std::getline(f, line)) {
    const size_t k = line.find("theory");
    if (k == std::string::npos) continue;
    const size_t a = line.find_first_not_of(" =", k + 6);
    if (a == std::string::npos || line.find('=', k) > a) continue;
    const size_t b = line.find_first_of(" \t$", a);
    return upper(line.substr(a, b == std::string::npos ? std::string::npos : b - a));
  }
  return "";
}

// The theory and model words in backticks in the quote, upper-cased as the
// input reads them, the heading's word and the example's.
// A word that refuses exact exchange and is no DFT word for the predicates
// would default to HF: it asks for a functional instead, so the readers
// below give it one.
bool asks_functional(const TheoryWord* t) {
  return t != nullptr && t->no_exact_exchange && t->dft == 0 && t->functional == nullptr;
}
std::string functional_for(const TheoryWord* t) { return asks_functional(t) ? "$dft functional=pbe $end\n" : ""; }

std::vector<std::string> named_words(const Statement& s) {
  std::vector<std::string> out;
  if (s.heading != nullptr) out.emplace_back(s.heading);
  if (s.example != nullptr) out.push_back(example_theory(s.example));
  const std::string q = s.quote;
  for (size_t a = q.find('`'); a != std::string::npos; a = q.find('`', a)) {
    const size_t b = q.find('`', a + 1);
    if (b == std::string::npos) break;
    std::string w = q.substr(a + 1, b - a - 1);
    a = b + 1;
    if (w.empty() || w.find_first_of(" $=/") != std::string::npos) continue;
    w = upper(w);
    if (model_row(w.c_str()) != nullptr || theory_word(w.c_str()) != nullptr) out.push_back(w);
  }
  return out;
}

bool exact_kind(Says k) {
  switch (k) {
    case Says::kKohnSham:
    case Says::kDual:
    case Says::kHybrids:
    case Says::kPbe1:
    case Says::kLocalised:
    case Says::kMcscfCore:
    case Says::kMagnetic:
    case Says::kBench:
    case Says::kValence:
    case Says::kPolarizabilities:
      return true;
    default:
      return false;
  }
}

// The row's field of an exact kind.
bool has_kind(const TheoryWord& t, Says k) {
  switch (k) {
    case Says::kKohnSham:
      return t.road == Road::kKohnSham;
    case Says::kDual:
      return t.dual;
    case Says::kHybrids:
      return t.hybrids;
    case Says::kPbe1:
      return t.functional != nullptr;
    case Says::kLocalised:
      return t.dipole_weights;
    case Says::kMcscfCore:
      return t.mcscf_core;
    case Says::kMagnetic:
      return t.magnetic;
    case Says::kBench:
      return t.bench;
    case Says::kValence:
      return t.valence;
    case Says::kPolarizabilities:
      return t.polarizabilities;
    default:
      return false;
  }
}

// What the statement says of a declared word, from its row.
bool row_holds(const TheoryWord& t, Says k) {
  switch (k) {
    case Says::kFitted:
      return t.fit;
    case Says::kUnfitted:
      return !t.fit;
    case Says::kPairFit:
      return t.fit && t.road == Road::kPairFit;
    case Says::kLocalFit:
      return t.fit && t.road == Road::kLocalFit;
    case Says::kFittedDriver:
      return t.fit && t.road == Road::kOther;
    case Says::kFunctional:
      return t.dft > 0 && t.grid;
    case Says::kGrid:
      return t.grid;
    case Says::kFourIndex:
      return t.dft == 2 && t.four_index_grid && !t.fit;
    case Says::kNoExactExchange:
      return t.no_exact_exchange;
    case Says::kPbe:
      return t.dft > 0 && t.functional == nullptr;
    case Says::kPbe1:
      return t.functional != nullptr && std::strcmp(t.functional, "PBE1") == 0;
    default:
      return has_kind(t, k);
  }
}

// The readers of "$control" and, after the molecule, of "$scf", "$integral"
// and "$dft", each case in a fresh arena and store.
class RowReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, 64u << 20, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
  void fresh() {
    TearDown();
    SetUp();
  }

  // Reads "$control" alone, its report not shown.
  void control(const std::string& keys) {
    fresh();
    ASSERT_TRUE(deck_.use("$control " + keys + " $end\n"));
    testing::internal::CaptureStdout();
    input0_from(stdin);
    testing::internal::GetCapturedStdout();
  }
  // The same, refused with the line given.
  void refused(const std::string& keys, const std::string& line) {
    fresh();
    ASSERT_TRUE(deck_.use("$control " + keys + " $end\n"));
    QV_EXPECT_STOP(input0_from(stdin), line) << keys;
  }
  // "$control" and a closed-shell molecule of minimal-basis water with 20
  // fit functions, then the SCF groups; returns the report.
  std::string scf(const std::string& groups) {
    testing::internal::CaptureStdout();
    prepare(groups);
    inpscf();
    return testing::internal::GetCapturedStdout();
  }
  void prepare(const std::string& groups) {
    fresh();
    const std::string deck = groups +
                             "$molecule cartesian\n 8 0 0 0.1173\n 1 0 0.7572 -0.4692\n 1 0 -0.7572 -0.4692\n"
                             "$end\n";
    ASSERT_TRUE(deck_.use(deck));
    input0_from(stdin);
    ASSERT_EQ(inpmol("Molecule", "", "molecule", 1, 0), 0);
    // The "Atoms" entries the basis reader would write: minimal-basis and
    // core orbitals of O, H, H.
    std::vector<int32_t> atoms(46 * 3, 0);
    atoms[0] = 5;
    atoms[1] = 1;
    atoms[46] = 1;
    atoms[92] = 1;
    disk_write("Atoms", 0, atoms.data(), 4 * static_cast<int64_t>(atoms.size()));
    const int32_t nbasis = 7, nfit = 20, nbasis1 = 11;
    const int32_t necp[2] = {0, 0};
    disk_write("Nbasis", 0, &nbasis, 4);
    disk_write("Necp", 0, necp, 8);
    disk_write("Nfit", 0, &nfit, 4);
    disk_write("Nbasis1", 0, &nbasis1, 4);
  }
  static int32_t word_record(const char* record) { return disk_read_int32(record); }
  // "$control derivative" by default: analytic second derivatives.
  // "$scf iterations" by default.
  int default_iterations(const std::string& word) {
    scf("$control task=energy theory=" + word + " $end\n" + functional_for(theory_word(word.c_str())));
    return rec::read_scf_settings().iterations[0];
  }
  bool analytic_by_default(const std::string& word) {
    control("task=energy theory=" + word);
    return word_record("num_nd") == 0;
  }

  test::DeckFile deck_{"qv_rows"};
};

// Every exact word a folder declares, once, and a word of each prefix
// (its method HF, or level 2 of a CI).
std::vector<std::string> declared_words() {
  std::vector<std::string> out;
  for (const TheoryWord* t : theory_words()) {
    const std::string w = t->word;
    out.push_back(!t->prefix ? w : w.back() == '(' ? w + "2)" : w + "HF");
  }
  return out;
}

TEST_F(RowReaders, WordsHoldWhatTheReadmeSays) {
  register_method_rows();
  ASSERT_GT(readme().size(), 10000u) << "README.md beside the data directory";
  std::set<const TheoryWord*> named[static_cast<int>(Says::kNoEnergy) + 1];
  std::set<std::string> analytic, numeric, no_energy;
  for (const Statement& s : kReadme) {
    EXPECT_NE(readme().find(squeezed(s.quote)), std::string::npos) << "not in README.md: " << s.quote;
    const std::vector<std::string> words = named_words(s);
    EXPECT_FALSE(words.empty()) << s.quote;
    for (const std::string& w : words)
      for (const Says k : s.says) {
        if (k == Says::kNothing) continue;
        if (k == Says::kAnalyticHessian || k == Says::kNumericHessian) {
          (k == Says::kAnalyticHessian ? analytic : numeric).insert(w);
          EXPECT_EQ(analytic_by_default(w), k == Says::kAnalyticHessian) << w << ": " << s.quote;
          continue;
        }
        if (k == Says::kNewtonSteps || k == Says::kFirstOrderSteps) {
          EXPECT_EQ(default_iterations(w), k == Says::kNewtonSteps ? 32 : 64) << w << ": " << s.quote;
          continue;
        }
        if (k == Says::kNoEnergy) {
          no_energy.insert(w);
          continue;
        }
        const TheoryWord* t = theory_word(w.c_str());
        ASSERT_NE(t, nullptr) << w << ": " << s.quote;
        named[static_cast<int>(k)].insert(t);
        EXPECT_TRUE(row_holds(*t, k)) << w << " (" << static_cast<int>(k) << "): " << s.quote;
      }
  }
  // Where the README names every word of a kind, no other word is of it.
  for (int k = 0; k <= static_cast<int>(Says::kNoEnergy); ++k) {
    if (!exact_kind(static_cast<Says>(k))) continue;
    for (const TheoryWord* t : theory_words())
      if (has_kind(*t, static_cast<Says>(k))) {
        EXPECT_EQ(named[k].count(t), 1u) << t->word << " (" << k << "): the README does not say so";
      }
  }
  // The README's model words (every model word in backticks in it): their
  // analytic second derivatives by default are those the README names, and
  // so are the words that compute nothing. The rules between their fields:
  // the scan of the elements is the master reader's; a row that always
  // prints its block keeps no print flag of its own; an analytic default
  // needs an energy with a gradient, and a Hessian the "energy" group may
  // ask for.
  std::set<std::string> models;
  const std::string& text = readme();
  for (size_t a = text.find('`'); a != std::string::npos; a = text.find('`', a)) {
    const size_t b = text.find('`', a + 1);
    if (b == std::string::npos) break;
    const std::string w = text.substr(a + 1, b - a - 1);
    a = b + 1;
    if (model_row(w.c_str()) != nullptr) models.insert(w);
  }
  EXPECT_GE(models.size(), 15u);
  for (const std::string& w : models) {
    const ModelRow* r = model_row(w.c_str());
    EXPECT_EQ(r->energy == nullptr, no_energy.count(w) == 1) << w;
    if (r->elements) {
      EXPECT_NE(r->master_input, nullptr) << w;
    }
    if (r->finish == ModelFinish::kBlock) {
      EXPECT_EQ(r->print, ModelPrint::kKeys) << w;
    }
    if (r->analytic) {
      EXPECT_TRUE(r->energy != nullptr && r->gradient && r->hessian) << w;
    }
    if (analytic.count(w) == 0 && numeric.count(w) == 0) {
      EXPECT_FALSE(analytic_by_default(w)) << w << ": the README names no analytic Hessian";
    }
  }
  // Nor does a theory word take analytic second derivatives by default that
  // the README does not name.
  for (const std::string& w : declared_words())
    if (analytic.count(w) == 0) {
      EXPECT_FALSE(analytic_by_default(w)) << w << ": the README names no analytic Hessian";
    }
}

// What "$control" makes of every declared word: the fit code 'V' where the
// row takes fit functions (and for every word beginning RI), the second
// basis where it takes one, dynamic polarisabilities at the wavelengths
// given where it computes them; "fit=0" is refused by the words of the
// fitted drivers, which need the fit functions, and the other words take it.
TEST_F(RowReaders, ControlFollowsTheRows) {
  register_method_rows();
  for (const std::string& w : declared_words()) {
    const TheoryWord* t = theory_word(w.c_str());
    ASSERT_NE(t, nullptr) << w;
    control("task=energy wavelength=589.3 theory=" + w);
    const bool ri = w.compare(0, 2, "RI") == 0;
    EXPECT_EQ(word_record("fit"), t->fit || ri ? 'V' : 0) << w;
    EXPECT_EQ(word_record("dual"), t->dual ? 1 : 0) << w;
    int32_t polariz[2] = {0, 0};
    disk_read("polariz", 0, polariz, sizeof polariz);
    EXPECT_EQ(polariz[1], t->polarizabilities ? 1 : 0) << w;
    const bool needs_fit = t->fit && !ri && t->road != Road::kKohnSham;
    if (needs_fit) {
      refused("task=energy fit=0 theory=" + w, "fit=0: theory " + w + " runs with fit functions only\n");
    } else {
      control("task=energy fit=0 theory=" + w);
      EXPECT_EQ(word_record("fit"), ri ? 'V' : 0) << w;
    }
  }
}

// What the SCF groups make of every declared word: a word with a
// functional names it in the report ("$dft functional" or the word's
// default: PBE, or PBE1 where the row says), a word without none; the grid
// record is the word's; a word whose default functional has exact exchange
// keeps it, and a word refusing hybrids refuses B3LYP naming the words that
// run it.
TEST_F(RowReaders, ScfGroupsFollowTheRows) {
  register_method_rows();
  FunctionalDescriptor pbe{}, pbe1{};
  ASSERT_GE(xcname(&pbe, "PBE"), 0);
  ASSERT_GE(xcname(&pbe1, "PBE1"), 0);
  std::string hybrid_words;
  for (const TheoryWord* t : theory_words())
    if (t->hybrids) hybrid_words += std::string(hybrid_words.empty() ? "" : ", ") + t->word;
  for (const std::string& w : declared_words()) {
    const TheoryWord* t = theory_word(w.c_str());
    if (asks_functional(t)) {
      QV_EXPECT_STOP(
          {
            prepare("$control task=energy theory=" + w + " $end\n");
            inpscf();
          },
          "theory " + w + " needs functional = NAME, a functional without exact exchange")
          << w;
    }
    const std::string out = scf("$control task=energy theory=" + w + " $end\n" + functional_for(t));
    EXPECT_EQ(out.find(" | Approximation to E(xc)") != std::string::npos, t->dft > 0) << w;
    EXPECT_EQ(word_record("grid"), t->grid ? 1 : 0) << w;
    if (t->dft > 0) {
      FunctionalDescriptor f{};
      disk_read("functional", 0, &f, sizeof f);
      const FunctionalDescriptor& want = t->functional != nullptr ? pbe1 : pbe;
      EXPECT_EQ(f.xcode, want.xcode) << w;
      EXPECT_EQ(f.ccode, want.ccode) << w;
      EXPECT_EQ(f.hf_frac, want.hf_frac) << w;
    }
    if (t->no_exact_exchange) {
      QV_EXPECT_STOP(
          {
            prepare("$control task=energy theory=" + w + " $end\n$dft functional=b3lyp $end\n");
            inpscf();
          },
          "functional 'B3LYP' has exact exchange: not with theory " + w)
          << w;
    }
  }
  EXPECT_EQ(hybrid_words.empty(), false);
}

}  // namespace
}  // namespace qv
