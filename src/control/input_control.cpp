// The group "control": task and theory words, states, speed of light,
// relativistic level, nucleus model, fit and dual-basis selections, field,
// wavelengths, print keys, save files and the library path.
//
// | key        | type, count | default    | record                               |
// |------------|-------------|------------|--------------------------------------|
// | task       | text 64     | "gradient" | "task" (upper case)                  |
// | theory     | text 64     | "dft"      | "theory" (upper case)                |
// | a137       | text 64     | "old"      | "a137": OLD, NEW or a number         |
// | four       | int 1       | 0          | "four": 0 to 4                       |
// | state      | int 2       | 0, -1      | "state": index, number (-1 choose)   |
// | weight     | double 1024 | 0          | "weight" (normalised)                |
// | nucleus    | text 64     | ""         | "nuc": -1 none, 1 FINITE, 2 NEW, 0   |
// | basis      | text 128    | ""         | "bfname": library file               |
// | derivative | text 64     | ""         | ANALYTIC or NUMERIC: "num_*"         |
// | field      | double 3    | 0, 0, 0    | "field", a.u., each -1 to 1          |
// | wavelength | double 128  | -1         | nm, ended by a negative: "wave"      |
// | fit        | text        | ""         | "fit": first character               |
// | save       | text 128    | ""         | "scfsave" and, after ':', "nosave"   |
// | print      | text 128    | ""         | "PRINT" (upper case)                 |
// "state_given" keeps the count n as given (-1 when left out) and the last
// weight given (its position and value), which the settled "state" and
// "weight" cannot tell from the defaults.
// Refused when read: a theory word no folder declares (naming the word of a
// common name), fit=0 with a word of the fitted drivers, a state asked of a
// model word, a count of states of 0 or below -1, a state k beyond the n
// excited states of "state = k n" (CIS, TDDFT), a print key the program
// does not read and MOLDEN with nothing to write, an a137 number outside
// 1 .. 1e10, a negative weight,
// more weights than states or weights given that add up to 0, a wavelength
// between 0 and 0.001 nm, a save path where no file can be made, a print key
// of the molecular-basis-function projections with four above 1, a
// "$mcscf" group under a word without an active space and an "$optimize"
// group under a task that moves no atoms.
//
// Group "d2edr2" (numeric second derivatives only): length 0.001 ("num_dx"),
// displace 2 ("num_nd"), steps 0, -1, 0 ("num_kd").
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "control/drivers.hpp"
#include "runtime/arena.hpp"
#include "runtime/model_rows.hpp"
#include "runtime/namelist.hpp"
#include "runtime/print_keys.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/input_files.hpp"
#include "control/theory_words.hpp"
#include "runtime/strings.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/hartree_fock/method_rows.hpp"
#include "dft/xc/functional_names.hpp"

namespace qv {

namespace {

constexpr int kMaxStates = 1024;
constexpr double kNoWeight = -1.0;  // a weight not given
constexpr int kMaxWavelengths = 128;
// A field of 1 a.u. (5e11 V/m) already tears the electrons from a molecule;
// a larger one leaves the SCF nothing to converge to.
constexpr double kMaxField = 1.0;
constexpr double kHartreeInverseCm = 219474.6;  // cm^-1 per hartree
constexpr double kNmPerInverseCm = 10000000.0;   // nm = 1e7 / (cm^-1)
// The shortest wavelength, nm: its photon energy, some 45 600 hartree, is
// finite whatever is done with it.
constexpr double kMinWavelength = 0.001;

struct ControlInput {
  char task[64];
  char theory[64];
  char a137[64];
  int32_t four;
  int32_t state[2];
  double* weight;  // kMaxStates, in the arena
  char nucleus[64];
  char basis[rec::kNameBytes];
  char derivative[64];
  double field[3];
  double wavelength[kMaxWavelengths];
  char fit[64];
  char save[rec::kNameBytes];
  char print[rec::kNameBytes];
};

void write_text(const char* record, const char* text, int width) {
  char buf[rec::kNameBytes] = {};
  std::memcpy(buf, text, strnlen(text, static_cast<size_t>(width) - 1));
  disk_write(record, 0, buf, width);
}

bool is_excited_state_theory(const char* theory) {
  const TheoryWord* t = theory_word(theory);
  return t != nullptr && t->excited;
}

bool analytic_by_default(const char* theory, int four) {
  const TheoryWord* t = theory_word(theory);
  if (t != nullptr && t->analytic_scalar) return four == 0 || four == 1;
  if (t != nullptr && t->analytic) return true;
  const ModelRow* model = model_row(theory);
  return model != nullptr && model->analytic;
}

// Names of methods as other programs and papers write them, and the words
// that run them here; a name of the functional table is pointed to the
// Kohn-Sham words (below).
struct CommonName {
  const char* name;
  const char* is;
};
constexpr CommonName kCommonNames[] = {
    {"CCSD(T)", "CCSD(T) is theory CCSD4T"},
    {"CCSD_T", "CCSD(T) is theory CCSD4T"},
    {"CCSD-T", "CCSD(T) is theory CCSD4T"},
    {"CCSD[T]", "CCSD[T] is theory CCSD4T#2"},
    {"CCSDT", "CCSDT is the spin-orbital bench word S_CCSDT (one process, task energy); CCSD(T) is theory CCSD4T"},
    {"EOM-CCSD", "the CCSD excited state is theory CCSDSD (state=k n)"},
    {"MP4", "MP4 is theory MP4SDTQ"},
    {"MP4(SDQ)", "MP4(SDQ) is theory MP4SDQ"},
    {"SCF", "SCF is theory HF"},
    {"RHF", "RHF is theory HF"},
    {"UHF", "UHF is theory HF with $scf restrict=0"},
    {"ROHF", "ROHF is theory HF with $scf restrict=1"},
    {"RI-HF", "RI-HF is theory RIHF"},
    {"DF-HF", "DF-HF is theory RIHF"},
    {"RI-MP2", "RI-MP2 is theory RIMP2"},
    {"DF-MP2", "DF-MP2 is theory RIMP2"},
    {"TD-DFT", "TD-DFT is theory TDDFT"},
    {"PBE0", "PBE0 is functional PBE1 (theory RIDFT or DFT_N4 with $dft functional=pbe1)"},
};

// A word no folder declares would run Hartree-Fock and end as if it had
// computed the method named: it is refused, with the word of a common name.
void check_theory_word(const char* theory) {
  if (theory_word_known(theory)) return;
  for (const CommonName& c : kCommonNames)
    if (std::strcmp(theory, c.name) == 0) refuse_in("control", "theory=%s names no method; %s", theory, c.is);
  FunctionalDescriptor f{};
  if (xcname(&f, theory) == 0) {
    if (f.hf_frac == 0.0) refuse_in("control", "theory=%s names no method; %s is theory DFT with $dft functional=%s",
                                    theory, theory, theory);
    // The words whose SCF has exact exchange, as the folders declare them.
    char words[128] = {};
    for (const TheoryWord* w : theory_words())
      if (w->hybrids) {
        if (words[0] != '\0') std::strncat(words, " or ", sizeof words - std::strlen(words) - 1);
        std::strncat(words, w->word, sizeof words - std::strlen(words) - 1);
      }
    refuse_in("control", "theory=%s names no method; %s is theory %s with $dft functional=%s", theory, theory, words,
              theory);
  }
  refuse_in("control", "theory=%s names no method (the theory words are those of the README)", theory);
}

// A "$dft" group under a word that reads none of it would leave the run as
// if it were absent (the SCF guess aside); the print key TEST_PS2 adapts
// its grid to the functional under any word.
void check_dft_group(FILE* deck, const char* theory, const char* print) {
  if (theory_reads_dft(theory) || strkey(print, "TEST_PS2") > 0) return;
  std::rewind(deck);
  if (keyword(deck, "dft", 1) == 0) return;
  refuse_in("dft", "theory %s takes no functional: $dft is read by the Kohn-Sham words (%s), by %s and by the model"
            " words", theory, dft_reader_words(true).c_str(), dft_reader_words(false).c_str());
}

// The groups that one task's driver alone reads, with the tasks whose
// drivers read them (the namelist calls of the geometry, dynamics and test
// drivers): under any other task the group's settings would be lost without
// a word. A group read by a theory, an analysis or a library is no row here.
struct TaskGroup {
  const char* group;
  std::initializer_list<const char*> tasks;
};

const TaskGroup kTaskGroups[] = {
    {"thermo", {"HESSIAN", "OPTIMIZE+HESSIAN"}},  // vibran
    {"dynamic", {"DYNAMIC", "DYNAMICN2", "DYNAMIC1P", "THERMOSTAT"}},
    {"histo", {"THERMOSTAT"}},
    {"walk", {"WALK"}},
    {"r_n", {"R_N"}},
    {"surface", {"ANHARMONIC"}},
    {"press", {"PRESS"}},
    {"chain", {"CHAIN"}},
    {"coord", {"FORCECONST"}},
    {"path", {"PATH0", "PATH"}},
    {"isogrid", {"ISOGRID"}},
    {"nmr", {"NMR"}},  // the Kohn-Sham shieldings (theories DFT, TDDFT)
    {"orient", {"ORIENT"}},
    {"mol1", {"ORIENT"}},
    {"mol2", {"ORIENT"}},
    {"uniq", {"UNIQ"}},
    {"dmtype", {"DMTYPE"}},
    {"multiply", {"MULTIPLY"}},
    {"mpitest", {"MPITEST"}},
};

void check_task_groups(FILE* deck, const char* task) {
  for (const TaskGroup& g : kTaskGroups) {
    bool read = false;
    std::string tasks;
    for (const char* t : g.tasks) {
      read = read || std::strcmp(task, t) == 0;
      tasks += (tasks.empty() ? "" : ", ") + std::string(t);
    }
    if (read) continue;
    std::rewind(deck);
    if (keyword(deck, g.group, 1) != 0)
      refuse_in(g.group, "task %s does not read it: $%s is read by task%s %s", task, g.group,
                g.tasks.size() > 1 ? "s" : "", tasks.c_str());
  }
}

// "$mcscf" is read by the active-space and multi-configuration SCFs alone,
// "$optimize" by the tasks that move atoms and the parameter fits: under
// any other word or task the group's settings would be lost without a word.
void check_unread_groups(FILE* deck, const char* theory, const char* task) {
  const ScfClass scf = theory_scf_class(theory);
  if (scf != ScfClass::kActiveSpace && scf != ScfClass::kMultiConfiguration) {
    std::rewind(deck);
    if (keyword(deck, "mcscf", 1) != 0) {
      std::string words;
      for (const TheoryWord* w : theory_words())
        if (w->scf == ScfClass::kActiveSpace || w->scf == ScfClass::kMultiConfiguration)
          words += (words.empty() ? "" : ", ") + std::string(w->word) + (w->prefix ? "..." : "");
      refuse_in("mcscf", "theory %s has no active space: $mcscf is read by %s", theory, words.c_str());
    }
  }
  if (!task_reads_optimize(task)) {
    std::rewind(deck);
    if (keyword(deck, "optimize", 1) != 0)
      refuse_in("optimize", "task %s moves no atoms: $optimize is read by the tasks that do (OPTIMIZE, SCAN, IRC,"
                " ...) and by the parameter fits", task);
  }
}

// The print keys the program reads, and what each prints.
struct PrintKey {
  const char* key;
  const char* prints;
};
constexpr PrintKey kPrintKeys[] = {
    {"ENERGY", "the result block of every evaluation"},
    {"ENERGIES", "all orbital energies (-ENERGIES none)"},
    {"VECTORS", "the orbitals"},
    {"MOLDEN", "Molden files of what VECTORS, NATURAL and LOCALIZE print, and of the modes of task HESSIAN"},
    {"NATURAL", "natural orbitals"},
    {"LOCALIZE", "localised orbitals"},
    {"S2", "<S^2>"},
    {"BONDS", "bond orders"},
    {"CHARGES", "stockholder charges"},
    {"CHARGE_B", "charges of the fit partition"},
    {"CHARGE_N", "charges of the basis partition"},
    {"CHARGE_F", "fragment charges"},
    {"NEWCHARGE", "charges of the new partition"},
    {"DENSITY", "the density"},
    {"ISODENSITY", "the potential on an isodensity surface"},
    {"PLOT", "density plot files"},
    {"DMATRIX", "density matrices"},
    {"FMATRIX", "Fock matrices"},
    {"AFIT", "multipole fits"},
    {"DFIT", "density fits"},
    {"D2F1", "the fit response"},
    {"D2EXC", "exchange-correlation Taylor terms"},
    {"D2EXCNN", "exchange-correlation Taylor terms of the density matrices"},
    {"MBF", "the projection onto molecular basis functions"},
    {"MBF0", "the projection, mode 0"},
    {"MBF1", "the projection, mode -1"},
    {"MBF2", "the projection, mode -2"},
    {"MOBF", "the orbital projection"},
    {"MPBF", "the polarised projection"},
    {"M0BF", "the fixed projection"},
    {"MINIMAL", "minimal-basis atoms"},
    {"MINIMAL0", "minimal valence orbitals"},
    {"FIT", "the fit set"},
    {"GRID", "the grid"},
    {"EFG", "electric field gradients"},
    {"ESR", "spin densities at the nuclei"},
    {"DIPOLE", "the transition-dipole table"},
    {"HFERROR", "the Hartree-Fock error estimate"},
    {"PGMODEL", "the polarisable-gas model"},
    {"C6D", "C6 terms"},
    {"C6P", "C6 terms per point"},
    {"VDW", "the C6 double sum"},
    {"TEST_VA", "the attenuated-Coulomb fit check"},
    {"TEST_V6", "the damped r^-6 fit check"},
    {"TEST_DF6", "the dispersion model's point check"},
    {"TEST_GRID2", "the grid check"},
    {"TEST_PS", "the grid-projection check"},
    {"TEST_PS1", "the grid-projection check on the sgrid"},
    {"TEST_PS2", "the grid-projection check of the density"},
    {"GUESS", "the guess"},
    {"ATOMIC", "the atomic guess"},
    {"E2DIPOLE", "the MP2 dipole"},
    {"LCCD_CHECKS", "the LCCD+MP2 checks"},
    {"PT4DOO", "the PT4 occupied-block check"},
    {"PT4YNO", "the PT4 Lagrangian check"},
};

// Keys "KEY1+KEY2-KEY3": a key the program does not read would be left
// out unsaid, and MOLDEN alone writes nothing.
void check_print_keys(const char* keys, const char* task) {
  char key[rec::kNameBytes];
  for (const char* at = keys; *at != '\0';) {
    const size_t n = std::strcspn(at, "+-");
    std::memcpy(key, at, n);
    key[n] = '\0';
    at += n + (at[n] != '\0' ? 1 : 0);
    if (n == 0) continue;
    bool known = false;
    for (const PrintKey& k : kPrintKeys) known = known || std::strcmp(key, k.key) == 0;
    if (known) continue;
    char all[1024] = {};
    for (const PrintKey& k : kPrintKeys) {
      if (all[0] != '\0') std::strncat(all, ", ", sizeof all - std::strlen(all) - 1);
      std::strncat(all, k.key, sizeof all - std::strlen(all) - 1);
    }
    refuse_in("control", "print=%s: key %s names nothing; the keys are %s", keys, key, all);
  }
  const bool modes = std::strcmp(task, "HESSIAN") == 0 || std::strcmp(task, "OPTIMIZE+HESSIAN") == 0;
  if (strkey(keys, "MOLDEN") > 0 && strkey(keys, "VECTORS") <= 0 && strkey(keys, "NATURAL") <= 0 &&
      strkey(keys, "LOCALIZE") <= 0 && !modes)
    refuse_in("control", "print=%s: MOLDEN alone writes nothing; it writes the orbitals with VECTORS"
              " (print=vectors+molden), NATURAL or LOCALIZE, or the modes of task HESSIAN", keys);
}

// A speed of light given as a number (atomic units): from 1, where every
// small component is of the size of the large one, to 1e10, far into the
// non-relativistic limit (1e7 is used for it); a speed below or above makes
// the small-component metric singular.
constexpr Allowed kSpeedOfLight = from_to(1.0, 1e10);

double speed_of_light(const char* text) {
  if (std::strcmp(text, "OLD") == 0) return rec::kA137Old;
  if (std::strcmp(text, "NEW") == 0) return rec::kA137New;
  double c = 0.0;
  const char* end = nullptr;
  if (!parse_real(text, &c, &end) || *end != '\0' || !allows(kSpeedOfLight, c))
    refuse_in("control", "a137 = %s; allowed %s, OLD or NEW", text, allowed_text(kSpeedOfLight, "a137"));
  return c;
}

// Settles the state index s and count m from the theory.
void settle_states(const char* theory, int32_t& s, int32_t& m) {
  // A count of no states (or below the default -1) would be raised below
  // to what the theory takes, running states that were not asked for.
  if (m == 0 || m < -1)
    refuse_in("control", "state = %d %d; allowed a count of 1 or more states, or -1 (as many as the theory takes)", s,
              m);
  int64_t count = m;  // s + 1 of the largest index still counts
  if (is_excited_state_theory(theory)) {
    if (s == 0) {
      // TDDFT's state 0 is its ground state, as the guide says; the other
      // words take their first excited state.
      if (std::strcmp(theory, "TDDFT") != 0) s = 1;
      if (count == -1)
        count = 6;
      else if (count < 2)
        count = 2;
    } else if (count == -1) {
      count = int64_t{s} + 1 > 6 ? int64_t{s} + 1 : 6;
    } else if (s > count) {
      // These words count their excited states from 1: state k of n is
      // one of the n, and a larger k would run roots that were not asked for.
      refuse_in("control", "state = %d %d: theory %s takes state k of its n excited states; allowed k 0 to %d", s, m,
                theory, m);
    } else if (s == count) {
      count = int64_t{s} + 1;
    }
  } else if (count == -1) {
    count = 1;
  }
  if (s < 0 || s >= kMaxStates || count < 1 || count > kMaxStates)
    stopf("*** error in '$control' : state %d of %lld states is out of range (index 0 to %d, at most %d states)\n", s,
          static_cast<long long>(count), kMaxStates - 1, kMaxStates);
  m = static_cast<int32_t>(count);
}

// "~" means the home directory; any other name that does not begin with "."
// is looked up under the directory in the variable "basis" when it is set.
void library_path(const char* name, char* out) {
  const char* dir = nullptr;
  const char* rest = name;
  if (name[0] == '~') {
    dir = std::getenv("HOME");
    rest = name + 1;
  } else if (name[0] != '\0' && name[0] != '.') {
    dir = std::getenv("basis");
  }
  int n = 0;
  if (dir == nullptr)
    n = std::snprintf(out, rec::kNameBytes, "%s", rest);
  else
    n = std::snprintf(out, rec::kNameBytes, "%s%s%s", dir, rest[0] == '/' ? "" : "/", rest);
  if (n < 0 || n >= rec::kNameBytes)
    stopf("*** error in '$control' : library path longer than %d characters: '%s'\n", rec::kNameBytes - 1, name);
}

}  // namespace

void Input0() {
  if (!master) return;
  input0_from(stdin);
}

void input0_from(FILE* deck) {
  ControlInput in{};
  std::strcpy(in.task, "gradient");
  std::strcpy(in.theory, "dft");
  std::strcpy(in.a137, "old");
  in.state[0] = 0;
  in.state[1] = -1;
  in.weight = arena_alloc<double>(kMaxStates);  // kept: the weights outlive this reader
  // Weights not given stay below 0, which no given weight can be.
  for (int i = 0; i < kMaxStates; ++i) in.weight[i] = kNoWeight;
  for (double& w : in.wavelength) w = -1.0;

  const int rc = namelist(deck, "control",
                          {{"task", kGroupText, sizeof in.task, in.task},
                           {"theory", kGroupText, sizeof in.theory, in.theory},
                           {"a137", kGroupText, sizeof in.a137, in.a137},
                           {"four", kGroupInt, 1, &in.four},
                           {"state", kGroupInt, 2, in.state},
                           {"weight", kGroupReal, kMaxStates, in.weight, at_least(0.0)},
                           {"nucleus", kGroupText, sizeof in.nucleus, in.nucleus},
                           {"basis", kGroupText, sizeof in.basis, in.basis},
                           {"derivative", kGroupText, sizeof in.derivative, in.derivative},
                           {"field", kGroupReal, 3, in.field, from_to(-kMaxField, kMaxField)},
                           {"wavelength", kGroupReal, kMaxWavelengths, in.wavelength},
                           {"fit", kGroupText, sizeof in.fit, in.fit},
                           {"save", kGroupText, sizeof in.save, in.save},
                           {"print", kGroupText, sizeof in.print, in.print}});
  if (rc != 0) stop();
  if (in.four < 0 || in.four > 4)
    stopf(" $control four=%d: the Hamiltonian is 0 (non-relativistic), 1 (scalar relativistic), 2 (four-component),"
          " 3 (four-spinor) or 4 (four-component with spin-orbit)\n",
          in.four);

  ucase(in.a137);
  const double c = speed_of_light(in.a137);
  disk_write(rec::kA137, 0, &c, sizeof c);

  ucase(in.task);
  ucase(in.theory);
  ucase(in.nucleus);
  ucase(in.fit);
  ucase(in.derivative);
  ucase(in.print);
  check_theory_word(in.theory);
  check_print_keys(in.print, in.task);
  check_dft_group(deck, in.theory, in.print);
  check_unread_groups(deck, in.theory, in.task);
  check_task_groups(deck, in.task);
  // A model computes one state; a state asked of it would be left unsaid.
  if (model_row(in.theory) != nullptr && (in.state[0] != 0 || (in.state[1] != -1 && in.state[1] != 1)))
    refuse_in("control", "state=%d %d: theory %s computes the ground state alone (state=0 1)", in.state[0],
              in.state[1], in.theory);
  // A word without field terms would give the same energy in every field,
  // and the tasks that differentiate by a field would print zeros.
  const ModelRow* row = model_row(in.theory);
  const TheoryWord* word = theory_word(in.theory);
  if ((row != nullptr && !row->field) || (word != nullptr && word->no_field)) {
    if (in.field[0] != 0.0 || in.field[1] != 0.0 || in.field[2] != 0.0)
      refuse_in("control", "field=%g,%g,%g: theory %s has no field terms (its energy would not change)", in.field[0],
                in.field[1], in.field[2], in.theory);
    if (std::strncmp(in.task, "DIPOLE", 6) == 0 || std::strcmp(in.task, "POLARIZABILITY") == 0)
      refuse_in("control", "task=%s: theory %s has no field terms to differentiate", in.task, in.theory);
  }
  // The four-component roads run no post-SCF analysis, and their orbitals
  // are no real functions to project: the key would be left out unsaid.
  if (in.four >= 2)
    for (const char* key : {"MBF0", "MBF1", "MBF2", "MBF", "MOBF", "MPBF", "M0BF"})
      if (strkey(in.print, key) > 0)
        refuse_in("control", "print key %s with theory %s and four=%d: the projections onto molecular basis"
                  " functions follow the SCF of four=0 or 1 only",
                  key, in.theory, in.four);

  int32_t s = in.state[0];
  int32_t m = in.state[1];
  settle_states(in.theory, s, m);
  // One weight per state at most; a state's weight is 0 unless given.
  int given = 0;
  for (int i = 0; i < kMaxStates; ++i)
    if (in.weight[i] != kNoWeight) given = i + 1;
  const double last_weight = given > 0 ? in.weight[given - 1] : 0.0;  // as given, before the normalisation
  if (given > m)
    refuse_in("control", "weight(%d) = %g, but state=%d,%d gives %d states; allowed one weight per state", given,
              in.weight[given - 1], in.state[0], in.state[1], m);
  for (int i = 0; i < kMaxStates; ++i)
    if (in.weight[i] == kNoWeight) in.weight[i] = 0.0;
  double sum = 0.0;
  for (int i = 0; i < m; ++i) sum += in.weight[i];
  if (given > 0 && !(sum > 0.0))
    refuse_in("control", "the %d weights given add up to %g; allowed weights >= 0 with a positive sum", given, sum);
  // Weights near the largest doubles add up to infinity and would all
  // become 0 (or NaN) when divided by it.
  if (!std::isfinite(sum)) stopf("*** error in '$control' : the weights of %d states add up to %g\n", m, sum);
  if (sum != 0.0) {
    for (int i = 0; i < m; ++i) in.weight[i] /= sum;
  } else {
    in.weight[s] = 1.0;
  }

  int32_t nuc = 0;
  if (in.nucleus[0] == '\0')
    nuc = -1;
  else if (std::strcmp(in.nucleus, "FINITE") == 0)
    nuc = 1;
  else if (std::strcmp(in.nucleus, "NEW") == 0)
    nuc = 2;

  const int32_t dual = ntheory(in.theory, "DUAL");

  int32_t fit = 0;
  if (in.fit[0] != '\0')
    fit = in.fit[0] == '0' ? 0 : static_cast<unsigned char>(in.fit[0]);
  else if (ntheory(in.theory, "FIT") > 0)
    fit = 'V';
  if (std::strncmp(in.theory, "RI", 2) == 0) fit = 'V';
  // Without fit functions a word of the fitted drivers would reach the
  // Hartree-Fock driver, which does not know it, and end with its SCF.
  if (const TheoryWord* t = theory_word(in.theory);
      fit == 0 && t != nullptr && t->fit &&
      (t->road == Road::kPairFit || t->road == Road::kLocalFit || t->road == Road::kOther))
    refuse_in("control", "fit=%s: theory %s runs with fit functions only", in.fit, in.theory);
  // Analyses that the SCF's analysis leaves out for this word would say so
  // only after the work, and the run would end as if they had been done.
  // Theory TDDFT runs the SCF of theory DFT and its charges with it.
  if (strkey(in.print, "CHARGES") > 0 && std::strcmp(in.theory, "DFT") != 0 && std::strcmp(in.theory, "TDDFT") != 0)
    refuse_in("control", "print key CHARGES with theory %s: the stockholder charges are those of theory DFT; use"
              " theory DFT, or the key CHARGE_N (the charges of the basis partition)", in.theory);
  const bool fitted_density = fit != 0 && std::strncmp(in.theory, "RI", 2) != 0;
  for (const char* key : {"D2EXC", "D2EXCNN", "VDW"})
    if (strkey(in.print, key) > 0 && !fitted_density)
      refuse_in("control", "print key %s with theory %s: it analyses the fitted density of the Kohn-Sham SCF; use"
                " theory DFT", key, in.theory);
  disk_write_int32(rec::kFit, fit);

  int32_t num_nd = 0;
  double num_dx = 0.001;
  int32_t num_kd[3] = {0, -1, 0};
  bool numeric = false;
  if (std::strcmp(in.derivative, "ANALYTIC") == 0)
    numeric = false;
  else if (std::strcmp(in.derivative, "NUMERIC") == 0)
    numeric = true;
  else if (in.derivative[0] != '\0')
    stopf(" %s?\n", in.derivative);
  else
    numeric = !analytic_by_default(in.theory, in.four);
  if (numeric) {
    num_nd = 2;
    if (namelist(deck, "d2edr2",
                 {{"length", kGroupReal, 1, &num_dx},
                  {"displace", kGroupInt, 1, &num_nd},
                  {"steps", kGroupInt, 3, num_kd}}) != 0)
      stop();
    // Every numerical second derivative divides by the step.
    if (!(num_dx > 0.0)) stopf("*** error in '$d2edr2' : length must be positive, not %g\n", num_dx);
    if (num_nd < 1) stopf("*** error in '$d2edr2' : displace must be 1 or more, not %d\n", num_nd);
  }

  write_text(rec::kTask, in.task, rec::kWordBytes);
  write_text(rec::kTheory, in.theory, rec::kWordBytes);
  const int32_t state[3] = {s, s, m};
  disk_write(rec::kState, 0, state, sizeof state);
  disk_write(rec::kWeight, 0, in.weight, 8 * static_cast<int64_t>(m));
  const rec::StateGiven state_given{in.state[1], given, last_weight};
  disk_write(rec::kStateGiven, 0, &state_given, sizeof state_given);
  disk_write_int32(rec::kFour, in.four);
  disk_write_int32(rec::kNuc, nuc);
  disk_write_int32(rec::kDual, dual);
  disk_write(rec::kField, 0, in.field, sizeof in.field);
  disk_write_int32(rec::kNumNd, num_nd);
  disk_write(rec::kNumDx, 0, &num_dx, sizeof num_dx);
  disk_write(rec::kNumKd, 0, num_kd, sizeof num_kd);

  double wave[kMaxWavelengths];
  int32_t nwave = 0;
  if (in.wavelength[0] >= 0.0) std::printf("\n");
  while (nwave < kMaxWavelengths && in.wavelength[nwave] >= 0.0) {
    const double w = in.wavelength[nwave];
    if (w > 0.0 && w < kMinWavelength)
      refuse_in("control", "wavelength(%d) = %g; allowed 0 (static), %g nm or more, or a negative number ending the list",
                nwave + 1, w, kMinWavelength);
    const double e = w > 0.0 ? kNmPerInverseCm / (w * kHartreeInverseCm) : 0.0;
    if (e != 0.0)
      std::printf(" wavelength=%10.5lf nm : energy=%10.8lf au\n", kNmPerInverseCm / (kHartreeInverseCm * e), e);
    wave[nwave++] = e;
  }
  if (nwave == 0) wave[0] = 0.0;
  disk_write_int32(rec::kNwave, nwave);
  disk_write(rec::kWave, 0, wave, 8 * static_cast<int64_t>(nwave > 0 ? nwave : 1));
  const bool polarizabilities = word != nullptr && word->polarizabilities;
  const int32_t polariz[2] = {0, polarizabilities && in.four == 0 && nwave > 0 ? 1 : 0};
  disk_write(rec::kPolariz, 0, polariz, sizeof polariz);
  write_text(rec::kPrint, in.print, rec::kNameBytes);
  disk_write_int32(rec::kNEval, 0);
  disk_write_int32(rec::kGrid, 0);
  disk_write_int32(rec::kMagnetic, 0);

  char scfsave[rec::kNameBytes] = {};
  char nosave[rec::kNameBytes] = {};
  const char* colon = std::strchr(in.save, ':');
  if (colon == nullptr) {
    std::strcpy(scfsave, in.save);
  } else {
    std::memcpy(scfsave, in.save, static_cast<size_t>(colon - in.save));
    std::strcpy(nosave, colon + 1);
  }
  // The orbitals are saved after the work: a file that cannot be made there
  // is refused now.
  if (int error = 0; !orbital_file_writable(scfsave, &error))
    refuse_in("control", "save = %s: the orbital file cannot be written: %s", scfsave, file_reason(scfsave, error));
  disk_write(rec::kScfSave, 0, scfsave, rec::kNameBytes);
  disk_write(rec::kNoSave, 0, nosave, rec::kNameBytes);

  char bfname[rec::kNameBytes] = {};
  library_path(in.basis, bfname);
  // A set name where the library file goes ("basis = cc-pVDZ", as other
  // programs' decks write it) would only fail at the library's open.
  if (int error = 0; std::strpbrk(in.basis, "./~") == nullptr && in.basis[0] != '\0') {
    if (FILE* f = fopen_regular(bfname, &error); f != nullptr)
      std::fclose(f);
    else if (error == ENOENT)
      refuse_in("control",
                "basis = %s: no library file '%s': %s; basis names the basis-set library file (basis.lib of the"
                " data folder, the variable basis), and the set goes in $molecule set = %s",
                in.basis, bfname, file_reason(bfname, error), in.basis);
  }
  disk_write(rec::kBfName, 0, bfname, rec::kNameBytes);
}

}  // namespace qv
