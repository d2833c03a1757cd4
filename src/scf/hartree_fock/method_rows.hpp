// The method rows of the Hartree-Fock road: each theory word is declared in
// its method's folder (what the driver, the input and the gradient stage
// read of the word) with the rows that run it (the references and integral
// roads they serve, what they refuse, the typed check and run functions).
// The folders' rows are joined once at start-up by the library above them
// all; the driver and the gradient stage read only the joined table.
// Tests: tests/control/method_rows_test.cpp.
#pragma once

#include <array>
#include <span>

#include "scf/hartree_fock/scf_controls.hpp"

namespace qv {

// The SCF a word runs before its method (kStandard: the SCF of "$scf").
enum class ScfClass { kActiveSpace, kMultiConfiguration, kTwoConfiguration, kSecondOrder, kStandard };

// The road of the energy dispatch a word takes: the Hartree-Fock driver
// (and its fitted forms), the Kohn-Sham driver, the grid-projected energies
// ("PS_", over the "sgrid" grid), the guess densities, with fit functions
// the pair-fit driver or the sparse local one, or another whose own folder
// decides (the word carries input flags only).
enum class Road { kHartreeFock, kKohnSham, kGridProjected, kGuess, kPairFit, kLocalFit, kOther };

// Which dipole the result block gives beside the word's energy; its own is
// that of "D" where the natural report gives it, else the SCF's.
enum class WordDipole {
  kOwn,         // its SCF's, or its relaxed density "D" at every task
  kAtGradient,  // its relaxed density "D" at task gradient only: none at task energy
  kNone,        // no density of its energy at any task: no dipole
  kReference,   // the SCF reference's beside its correlated energy, named so
};

// One theory word, or with prefix set the words that begin with it.
struct TheoryWord {
  const char* word;
  bool prefix = false;
  ScfClass scf = ScfClass::kStandard;
  bool tight = false;              // the standard SCF converges 100 times tighter
  bool natural = false;            // the correlated density is reported with its natural orbitals
  WordDipole dipole = WordDipole::kOwn;  // the result block's dipole where not its own
  bool stored_gradient = false;    // the method leaves D, W and the two-particle record: the stored road's gradient
  bool ci_input = false;           // a correlated method of the "$ci" settings (ntheory "CI")
  bool no_method = false;          // the records know it, no energy routine follows
  bool dipole_weights = false;     // its localisation leaves the dipole weights "Wxyz"
  bool mcscf_core = false;         // its frozen core is that of "$mcscf" when the group was read
  bool magnetic = false;           // a magnetic response: the magnetic integrals are computed
  bool valence = false;            // it runs over the "$scf" active (valence) orbitals
  bool bench = false;              // a test bench: SCF converged to 1e-10, energies only
  const char* ground = nullptr;    // the word run when no excited state is asked for
  const char* alias_of = nullptr;  // the word it stands for, with state 0
  Road road = Road::kHartreeFock;
  int dft = 0;               // a functional of "$dft" (ntheory "DFT"; 2: the four-component one)
  bool grid = false;         // an integration grid (ntheory "GRID")
  bool fit = false;          // fit functions "basis2" (ntheory "FIT")
  bool dual = false;         // a second basis (ntheory "DUAL")
  bool scf_pending = false;  // its SCF class's solver is not built for it yet
  bool excited = false;      // "$control state" counts excited states from 1
  bool states = false;       // "$control state" chooses among the states it computes (else state 0 alone)
  bool energies_only = false;  // no nuclear gradient in any case: the tasks over gradients are refused at once
  bool analytic = false;     // its gradient is analytic by default
  // Kohn-Sham input settings.
  bool analytic_scalar = false;        // analytic by default in the one- and scalar-component forms ("four" 0, 1)
  bool first_order_scf = false;        // its SCF's default procedure is the first-order one
  int density_sets = 1;                // density and Fock sets the SCF keeps per spin
  bool direct_by_default = false;      // "$integral direct" defaults to 1
  const char* functional = nullptr;    // the default functional (else PBE, or HF without "$dft")
  bool no_exact_exchange = false;      // its fitted SCF has no exact exchange: hybrids are refused
  bool hybrids = false;                // its SCF has exact exchange: the word a hybrid is pointed to
  bool polarizabilities = false;       // one-component form: dynamic polarisabilities at the wavelengths given
  bool four_index_grid = false;        // the grid's accuracies and cutoffs of the four-index energy
  bool no_field = false;               // its result holds no energy of a field: "$control field" is refused
};

// What the method rows test besides the word.
struct MethodCase {
  int restricted;  // "restrict"
  bool closed;     // restricted and Na = Nb
  bool direct;     // no stored four-index integrals
};

// The references and integral roads a row serves.
enum class Serves {
  kAny,
  kClosed,
  kUnrestricted,
  kDirectClosed,
  kDirectOpen,
  kStored,
  kStoredOpen,
  kDirect,
  kRestricted,
  kRestrictedOpen
};

// What a method reads of the driver. Before the integrals (the checks)
// escf, enn, e and block are not set yet.
struct MethodStep {
  const ScfData& d;
  const ScfControl& c;
  const char* word;       // canonical
  const char* integrals;  // the stored integral record, or null
  int level, nstates, nactive;
  int ncore;         // the frozen core: "$mcscf"'s for the words that take it
  double threshold;  // the SCF's convergence, tightened for the word
  double escf;
  double* enn;
  double* e;      // the energies (master: the state-energy block)
  double* block;  // the state-energy block on the master, else null
  // The mcscf group of the active-space words (Nc, Nd, Na, Nb, No, NCI,
  // program, diagonaliser, iterations; the two thresholds), else null.
  const int32_t* mc = nullptr;
  const double* mc_conv = nullptr;
};

// A method's energy after the SCF: returns where in e its result energy
// lies ("Energy", and "Ec" against the SCF), or -1 when it leaves none.
using MethodRun = int (*)(const MethodStep&);
// What the method cannot do with these settings stops the run before the integrals.
using MethodCheck = void (*)(const MethodStep&);
// The method's own terms of the gradient stage.
using MethodGradient = void (*)(const MethodStep&);

constexpr int kRowWords = 28;

// Rows are tested in order (of a folder, and folders in their joining
// order); a word's rows all lie in one folder.
struct MethodRow {
  const char* words[kRowWords];  // exact words, or prefixes when prefix is set; null-terminated
  bool prefix;
  Serves serves;
  const char* what;               // the method, or why the row refuses
  MethodRun run = nullptr;        // null: the row refuses (what says why), or names a method not built yet
  const char* pending = nullptr;  // the method not built yet, named when the row is selected
  // For a gradient the method writes its own two-particle density over the
  // integral record, which the gradient stage then reads as it stands.
  bool writes_density = false;
  MethodCheck check = nullptr;
  MethodGradient overlap_gradient = nullptr;  // after the overlap terms, before the two-electron one
  MethodGradient added_gradient = nullptr;    // after the two-electron term
  MethodCheck records = nullptr;              // its work records, sized after the driver's (master)
  MethodGradient gradient = nullptr;          // its own gradient in place of the stored road's
};

// One case of a word: the references and integrals it serves, and what runs
// there (no run: the case refuses, what says why). Whether a case runs is
// kept beside its routine: a sanitizer build may not take a function's
// address != nullptr as a constant.
struct WordCase {
  Serves serves{};
  const char* what = nullptr;
  MethodRun run = nullptr;
  bool writes_density = false;
  MethodCheck check = nullptr;
  bool runs = false;
  constexpr WordCase() = default;
  constexpr WordCase(Serves s, const char* w) : serves(s), what(w) {}
  constexpr WordCase(Serves s, const char* w, MethodRun r, bool d = false, MethodCheck c = nullptr)
      : serves(s), what(w), run(r), writes_density(d), check(c), runs(true) {}
};

// The most cases a word has (a word with more does not compile).
constexpr int kWordCases = 4;

// One word of a folder with its cases, tested in order; the work records and
// the gradient terms of its method go with the cases that run. A folder
// declares its words as a table of these and lays it out into the joined
// words and rows with method_words_of and method_rows_of.
struct WordEntry {
  TheoryWord word;
  WordCase cases[kWordCases] = {};
  MethodCheck records = nullptr;
  MethodGradient overlap_gradient = nullptr;
  MethodGradient added_gradient = nullptr;
  MethodGradient gradient = nullptr;
  // Its cases only, no entry among the words: the word (a prefix) is known
  // by the rows that name it, and theory_word finds none for it.
  bool rows_only = false;
};

// How many words and rows a table of words lays out into.
constexpr int word_count(std::span<const WordEntry> m) {
  int n = 0;
  for (const WordEntry& x : m) n += x.rows_only ? 0 : 1;
  return n;
}
constexpr int case_count(std::span<const WordEntry> m) {
  int n = 0;
  for (const WordEntry& x : m)
    for (const WordCase& c : x.cases) n += c.what != nullptr ? 1 : 0;
  return n;
}

// The entries of the words, in the table's order (N = word_count).
template <int N>
constexpr std::array<TheoryWord, N> method_words_of(std::span<const WordEntry> m) {
  std::array<TheoryWord, N> w{};
  int n = 0;
  for (const WordEntry& x : m)
    if (!x.rows_only) w[n++] = x.word;
  return w;
}

// One row per case, word by word (N = case_count).
template <int N>
constexpr std::array<MethodRow, N> method_rows_of(std::span<const WordEntry> m) {
  std::array<MethodRow, N> rows{};
  int n = 0;
  for (const WordEntry& x : m)
    for (const WordCase& c : x.cases) {
      if (c.what == nullptr) continue;
      MethodRow& r = rows[n++];
      r.words[0] = x.word.word;
      r.prefix = x.word.prefix;
      r.serves = c.serves;
      r.what = c.what;
      r.run = c.run;
      r.writes_density = c.writes_density;
      r.check = c.check;
      if (c.runs) {
        r.records = x.records;
        r.overlap_gradient = x.overlap_gradient;
        r.added_gradient = x.added_gradient;
        r.gradient = x.gradient;
      }
    }
  return rows;
}

// Joining (once, at start-up, in the order the folders are joined).
void add_theory_words(std::span<const TheoryWord> words);
void add_method_rows(std::span<const MethodRow> rows);
// The rows of this folder: HF and HF2.
void register_hartree_fock_rows();

// The word's entry: an exact word first, then a prefix; null when no folder declares it.
const TheoryWord* theory_word(const char* word);
// The joined words, in order.
std::span<const TheoryWord* const> theory_words();
// The SCF class of the word (kStandard for an undeclared one).
ScfClass theory_scf_class(const char* word);
// The joined rows, in order.
std::span<const MethodRow* const> method_rows();
// True when the row names the word.
bool row_names(const MethodRow& r, const char* word);
// True when the row serves the case.
bool row_serves(Serves s, const MethodCase& c);

}  // namespace qv
