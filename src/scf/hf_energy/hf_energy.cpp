// The Hartree-Fock energy driver (Energy_HF2): control records, the
// canonical theory word and its SCF class, the work records, the one-electron
// integrals, the overlap square roots and the stored four-index integrals,
// the SCF, the report of energy, kinetic energy and moments, the core-first
// orbital order and the orbital save, the correlated method of the word's row,
// and the integral record freed last.
//
// Every process runs the driver in lockstep; the master reads the control
// records and broadcasts them, prints, writes the result records and holds
// the state-energy block (energies E[0 .. ns] then weights w[0 .. ns]).
// Theory words and cases whose method is not built yet stop before the
// integrals with one line naming it.
// Tests: the decks tests/decks/hf_*.in and tests/control/
// method_rows_test.cpp (the words' rows).
#include "scf/hf_energy/hf_energy.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "correlation/casscf/casscf.hpp"
#include "correlation/casscf/records.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/kernels/separable_density.hpp"
#include "correlation/mcscf/mcscf_driver.hpp"
#include "correlation/mcscf/records.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "properties/analysis/electrostatic_potential.hpp"
#include "properties/analysis/isodensity.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/print_keys.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/result_dipole.hpp"
#include "scf/hartree_fock/dipole_coupling.hpp"
#include "scf/hartree_fock/hartree_fock.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/hartree_fock/scf_controls.hpp"
#include "scf/hartree_fock/scf_report.hpp"
#include "scf/hf_energy/records.hpp"
#include "scf/kernels/kernels.hpp"
#include "scf/kernels/record_io.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/unconverged_scf.hpp"

namespace qv {

namespace {

// Step 3: the work records at their final sizes (master).
void size_records(const TheoryWord* tw, int n, int natom, int nstates, int na, int nb, int level) {
  // Before the integrals: the store frees only its newest record.
  if (level == 1) disk_alloc(rec::kGradient, 8 * 3 * int64_t{natom});
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  disk_alloc(hf::kKpr, 4 * int64_t{natom});
  disk_alloc(hf::kKrr, 4 * int64_t{natom} * natom);
  disk_alloc(hf::kAtomFunctions, 4 * (int64_t{natom} + 1));
  disk_alloc(hf::kShellFunctions, 4 * (int64_t{n} + 1));
  disk_alloc(hf::kNCov, 4 * int64_t{n});
  disk_alloc(hf::kNO1, 8 * int64_t{n});
  disk_alloc(hf::kS12, 8 * 2 * np);
  disk_alloc(hf::kDaN, 8 * nstates * np);
  disk_alloc(hf::kDbN, 8 * nstates * np);
  for (const char* r : {hf::kDa, hf::kDb, hf::kD, hf::kW, hf::kFJ}) disk_alloc(r, 8 * np);
  disk_alloc(hf::kLocEaa, 8 * int64_t{na} * na);
  disk_alloc(hf::kLocEbb, 8 * int64_t{nb} * nb);
  if (tw != nullptr && tw->dipole_weights) disk_alloc(hf::kWxyz, 8 * 3 * np);
  disk_alloc(hf::kCo, 8 * nn);
  disk_alloc(hf::kOn, 8 * int64_t{n});
  disk_alloc(hf::kFh, 8 * 3 * np);
}

// The MCSCF's settings of "$mcscf" and the state count against its CI space.
void mcscf_checks(const int32_t* mc, double conv, int nstates) {
  if (mc[8] < 1) stop_together(" $mcscf iterations=%d: the MCSCF needs at least one iteration\n", mc[8]);
  if (!(conv > 0)) stop_together(" $mcscf convergence=%g: the threshold must be positive\n", conv);
  int64_t nk = 0;
  int32_t mt = 0;
  ciNT_size(mc[2], mc[3], mc[4], mc[5], &nk, &mt);
  if (nk < 0)
    stop_together(" $mcscf: the CI space of %d orbitals to level %d does not fit 32-bit positions\n", mc[4], mc[5]);
  if (nstates > nk)
    stop_together(" $control state: %d states asked for, the CI space has %lld determinants\n", nstates,
                  static_cast<long long>(nk));
  // Several states of as many alpha as beta electrons are counted among the even roots.
  const int64_t even = nstates > 1 ? even_root_count(mc[2], mc[3], mc[4], mc[5]) : -1;
  if (even >= 0 && nstates > even)
    stop_together(" $control state: %d states asked for, the CI space has %lld of the even spin-flip parity (singlets,"
                  " quintets)\n", nstates, static_cast<long long>(even));
}

// What the CASSCF of "$mcscf" cannot do, refused before any integral.
void casscf_checks(const int32_t* mc, double conv, int nstates, int s0, int s1, int level) {
  if (mc[8] < 1) stop_together(" $mcscf iterations=%d: the CASSCF needs at least one iteration\n", mc[8]);
  if (!(conv > 0)) stop_together(" $mcscf convergence=%g: the threshold must be positive\n", conv);
  int64_t nk = 0;
  int32_t mt = 0;
  ciNT_size(mc[2], mc[3], mc[4], mc[5], &nk, &mt);
  if (nk < 0)
    stop_together(" $mcscf: the CI space of %d orbitals to level %d does not fit 32-bit positions\n", mc[4], mc[5]);
  if (nstates > nk)
    stop_together(" $control state: %d states asked for, the CI space has %lld determinants\n", nstates,
                  static_cast<long long>(nk));
  if (s0 < 0 || s0 >= nstates || s1 < 0 || s1 >= nstates)
    stop_together(" $control state=%d,%d: the states must lie in 0 .. %d\n", s0, s1, nstates - 1);
  // The gradient of a state of an average needs its CI response, which only
  // the explicit CI matrix gives.
  if (level == 1) {
    double w = 1.0;
    if (master && nstates > 0) {
      std::vector<double> weights(nstates);
      disk_read(rec::kWeight, 0, weights.data(), 8 * int64_t{nstates});
      w = weights[s0];
    }
    mpi_message(&w, 1, kMsgDouble, 0, 'b');
    if (s0 != s1)
      stop_together(" task=gradient: CASSCF states %d,%d: a gradient needs one state of weight 1\n", s0, s1);
    if (std::fabs(w - 1.0) > 1e-10 && mc[7] == 0)
      stop_together(
          " task=gradient: CASSCF state %d has weight %.6lf in an average of %d states and no CI response on the "
          "iterative routes; a gradient needs one state of weight 1 or the explicit CI \"$mcscf diagonalize=1\"\n",
          s0, w, nstates);
  }
}

// The <S^2> line of unrestricted orbitals "Ca", "Cb" (collective).
void spin_line(const ScfData& d) {
  double s2 = 0.0;
  spin2nn(hf::kS, hf::kCa, hf::kCb, &s2, d.n, d.na, d.nb);
  if (master) {
    const double u = d.na - d.nb;
    std::printf(" Spin Squared = %10.6lf (%9.6lf)\n", s2, s2 - u * (u + 2.0) / 4.0);
  }
}

// A correlated word's result on the master: its total energy *e as "Energy"
// and *e - E(SCF) as "Ec".
void store_correlated(const double* e, double escf) {
  if (!master) return;
  const double ec = *e - escf;
  disk_write(rec::kEnergy, 0, e, sizeof(double));
  disk_write(hf::kEc, 0, &ec, sizeof ec);
}

}  // namespace

namespace {

// What the driver carries from step to step.
struct HfRun {
  ScfControl c{};
  ScfData d{};
  char word[rec::kWordBytes] = {};  // canonical
  int level = 0, nstates = 1, nactive = 0;
  double threshold = 0.0;  // the SCF's, tightened for the word
  bool closed = false;
  const TheoryWord* tw = nullptr;
  ScfClass klass = ScfClass::kStandard;
  // The active space of "$mcscf": nc+nd inactive orbitals, no active ones with
  // na+nb electrons, CI level, program (1: the string CI), diagonaliser,
  // thresholds and iteration limit.
  int32_t mc[9] = {};
  double mc_conv[2] = {};
  MethodCase method_case{};
  const MethodRow* row = nullptr;  // the correlated method, or null
  double* block = nullptr;         // the state-energy block (master)
  const char* integrals = nullptr;
  const char* magnetic = nullptr;
  double enn = 0.0, nuclear[hf::kDipoleValues] = {};
  double slot0 = 0.0, e1 = 0.0, ej = 0.0, ex = 0.0, escf = 0.0;
  double* e = nullptr;  // the block on the master, else slot0
  bool reference_energy = true;  // the result energy is the SCF's
};

// What the word's method reads of the run.
MethodStep method_step(HfRun& r) {
  MethodStep step{r.d,    r.c,         r.word, r.integrals, r.level, r.nstates, r.nactive,
                  r.d.nc, r.threshold, r.escf, &r.enn,      r.e,     r.block};
  if (r.klass == ScfClass::kActiveSpace || r.klass == ScfClass::kMultiConfiguration) {
    step.mc = r.mc;
    step.mc_conv = r.mc_conv;
  }
  return step;
}

// Steps 1 and 2: the control records; the canonical word, its class and its rules.
void read_word(HfRun& r, const char* theory, int level) {
  ScfControl& c = r.c;
  r.d = read_scf_controls(c);
  r.level = level;
  r.threshold = r.d.threshold;
  r.closed = r.d.restricted != 0 && r.d.na == r.d.nb;
  r.nstates = std::max(c.state[2], 1);
  char* word = r.word;
  std::strncpy(word, theory, sizeof r.word - 1);
  // The word as the driver runs it: a state-0 run of an excited-state word
  // is its ground-state word; an alias is its word with state 0.
  const TheoryWord* given = theory_word(word);
  if (given != nullptr && given->magnetic) c.magnetic = 1;
  if (c.state[0] == 0 && c.state[1] == 0 && given != nullptr && given->ground != nullptr)
    std::strcpy(word, given->ground);
  if (given != nullptr && given->alias_of != nullptr) {
    std::strcpy(word, given->alias_of);
    c.state[0] = 0;
  }
  r.tw = theory_word(word);
  r.klass = theory_scf_class(word);
  if (r.klass == ScfClass::kStandard && r.tw != nullptr && r.tw->tight) r.threshold *= 0.01;
  if (r.tw != nullptr && r.tw->bench) {
    // Its energies only: a gradient asked of it would be left zero.
    if (level >= 1) stop_together(" theory %s is a test bench: energies only, no gradient (level %d)\n", word, level);
    r.threshold = 1e-10;
    r.level = 0;
  }
  r.nactive = r.tw != nullptr && r.tw->valence ? c.nactive : 0;
}

// The SCF classes' settings; CASSCF and MCSCF read "$mcscf".
void scf_class_checks(HfRun& r) {
  const ScfControl& c = r.c;
  const ScfData& d = r.d;
  const char* word = r.word;
  if (r.klass == ScfClass::kActiveSpace && c.direct != 0)
    stop_together(" theory %s: the active-space SCF needs stored integrals, not \"$integral direct=%d\"\n", word,
                  c.direct);
  const bool mcscf = r.klass == ScfClass::kMultiConfiguration;
  if (mcscf && c.direct != 0)
    stop_together(" theory %s: the multi-configuration SCF needs stored integrals, not \"$integral direct=%d\"\n", word,
                  c.direct);
  const bool pending = r.tw != nullptr && r.tw->scf_pending;
  if ((r.klass == ScfClass::kActiveSpace && !pending) || mcscf) {
    if (master) {
      const char* names[9] = {rec::mc::kMcscfNc,   rec::mc::kMcscfNd,   rec::mc::kMcscfNa,
                              rec::mc::kMcscfNb,   rec::mc::kMcscfNo,   rec::mc::kMcscfNCI,
                              rec::mc::kMcscfProg, rec::mc::kMcscfDiag, rec::mc::kMcscfNiter};
      for (int k = 0; k < 9; ++k) r.mc[k] = disk_read_int32(names[k]);
      disk_read(hf::kMcscfConv, 0, r.mc_conv, sizeof r.mc_conv);
    }
    mpi_message(r.mc, 9, kMsgInt32, 0, 'b');
    mpi_message(r.mc_conv, 2, kMsgDouble, 0, 'b');
    if (mcscf)
      mcscf_checks(r.mc, r.mc_conv[0], r.nstates);
    else
      casscf_checks(r.mc, r.mc_conv[0], r.nstates, c.state[0], c.state[1], r.level);
  }
  switch (r.klass) {
    case ScfClass::kActiveSpace:
      if (!pending) break;
      not_available("theory %s: the active-space SCF (ECASSCF)", word);
    case ScfClass::kMultiConfiguration:
      break;
    case ScfClass::kTwoConfiguration:
      // A two-electron CI over closed-shell SCF orbitals, which run first.
      if (!r.closed)
        stop_together(
            " theory %s: the two-configuration SCF needs a closed-shell restricted SCF, not %d alpha and %d beta "
            "electrons\n",
            word, d.na, d.nb);
      if (c.direct != 0)
        stop_together(" theory %s: the two-configuration SCF needs stored integrals, not \"$integral direct=%d\"\n",
                      word, c.direct);
      if (r.level >= 1) stop_together(" theory %s gives energies only: no gradient\n", word);
      break;
    case ScfClass::kSecondOrder:
      // One orbital set in a valence space over stored integrals.
      if (c.direct != 0)
        stop_together(" theory %s: the valence-space SCF needs stored integrals, not direct=1\n", word);
      if (d.na != d.nb && d.restricted == 0)
        stop_together(" theory %s: an open shell needs the restricted SCF (restrict), not the unrestricted one\n",
                      word);
      break;
    case ScfClass::kStandard:
      break;
  }
}

// What this road cannot give stops here, before any integral: the
// gradient, the SCF class, the magnetic response, the method's row and the
// method's own refusals of these settings.
void refuse_before_integrals(HfRun& r) {
  const ScfControl& c = r.c;
  hf_gradient_check(r.word, r.level, r.d.four, c.direct, c.v_typ);
  scf_class_checks(r);
  // The magnetic integrals are stored ones: a direct run has none to read.
  if (c.magnetic != 0 && r.closed && c.direct != 0)
    stop_together(" theory %s: the magnetic response needs stored integrals, not \"$integral direct=%d\"\n", r.word,
                  c.direct);
  r.method_case = MethodCase{r.d.restricted, r.closed, c.direct != 0};
  hf_method_check(r.word, r.method_case);
  r.row = hf_method_row(r.word, r.method_case);
  if (r.row != nullptr && r.row->check != nullptr) r.row->check(method_step(r));
}

// Step 3: record sizes and the state-energy block.
void allocate(HfRun& r) {
  if (!master) return;
  const ScfData& d = r.d;
  size_records(r.tw, d.n, d.natom, r.nstates, d.na, d.nb, r.level);
  if (r.row != nullptr && r.row->records != nullptr) r.row->records(method_step(r));
  r.block = arena_alloc<double>(2 * (int64_t{r.nstates} + 1));
  clear(r.block, 2 * (int64_t{r.nstates} + 1), 0.0);
  disk_read(rec::kWeight, 0, r.block + r.nstates + 1, 8 * int64_t{r.nstates});
}

// Step 4: integrals.
void integrals(HfRun& r) {
  const ScfControl& c = r.c;
  const ScfData& d = r.d;
  r.integrals = c.direct == 0 ? hf::kIntegrals : nullptr;
  r.magnetic = c.direct == 0 && c.magnetic != 0 ? hf::kMagneticIntegrals : nullptr;
  intSTV(d.cut, rec::kMolecule, d.necp != 0 ? basis_rec::kECP : nullptr, basis_rec::kBasis, hf::kS, hf::kH, hf::kT,
         hf::kSxyz, c.magnetic != 0 ? hf::kSh : nullptr, c.magnetic != 0 ? hf::kHh : nullptr, hf::kAtomFunctions,
         hf::kShellFunctions, &r.enn, c.field, r.nuclear, d.four);
  diagSnn(hf::kS, hf::kS12, d.n);
  if (c.dual != 0) {
    if (master) {
      disk_alloc(hf::kProjSfp, 8 * int64_t{d.n} * c.nb1);
      disk_alloc(hf::kProjSpp, 8 * int64_t{c.nb1} * c.nb1);
      disk_alloc(hf::kProjWfp, 8 * int64_t{d.n} * c.nb1);
      disk_alloc(hf::kProjWpp, 8 * int64_t{c.nb1} * c.nb1);
    }
    intSproj(d.cut, rec::kMolecule, basis_rec::kBasis, basis_rec::kBasis1, hf::kProjSfp, hf::kProjSpp, d.four);
  }
  intVI(d.cut, rec::kMolecule, basis_rec::kBasis, hf::kEstimates, r.integrals, r.magnetic, d.four, c.v_typ, c.v_alg);
  // The charges at the "$espmap" points, once the first energy has placed them.
  if (c.esp_n > 0)
    esp_q(rec::kMolecule, basis_rec::kBasis, hf::kH, hf::kEspRwg, hf::kEspQ, &r.enn, d.cut, c.esp_n, d.four);
}

// The SCF of the standard class: direct, DIIS or the default solver.
void standard_scf(HfRun& r) {
  const ScfControl& c = r.c;
  const ScfData& d = r.d;
  const double threshold = r.threshold;
  double* e = r.e;
  // A start that no guess turned to the field (read, atomic, carried from
  // the last field) is turned here, or the SCF creeps on the level's turn.
  field_turned_start(hf::kCa, hf::kCb, d.n, d.na, d.nb, d.restricted, kCarriedTurned, nullptr);
  if (c.direct != 0)
    EHF(rec::kMolecule, basis_rec::kBasis, hf::kS, hf::kH, hf::kEstimates, hf::kCa, d.cut, threshold, hf::kCb, hf::kEa,
        hf::kEb, hf::kDa, hf::kDb, hf::kFa, hf::kFb, hf::kD, hf::kW, hf::kFJ, hf::kFKa, hf::kFKb, hf::kScfG, hf::kScfX,
        hf::kScfZ, e, &r.e1, &r.ej, &r.ex, &r.enn, d.na, d.nb, d.n, d.restricted, d.iterations);
  else if (d.procedure == -1)
    EHFI_diis(hf::kS, hf::kH, nullptr, r.integrals, hf::kCa, hf::kCb, threshold, hf::kEa, hf::kEb, hf::kDa, hf::kDb,
              hf::kFa, hf::kFb, hf::kD, hf::kW, hf::kFJ, hf::kDiisFa, hf::kDiisFb, hf::kDiisGa, hf::kDiisGb,
              hf::kDiisCa, hf::kDiisCb, e, &r.e1, &r.ej, &r.ex, &r.enn, d.na, d.nb, d.n, d.restricted, hf::kDiisVectors,
              d.iterations);
  else
    EHFI(hf::kS, hf::kH, nullptr, r.integrals, hf::kCa, hf::kCb, threshold, hf::kEa, hf::kEb, hf::kDa, hf::kDb, hf::kFa,
         hf::kFb, hf::kD, hf::kW, hf::kFJ, hf::kScfG, hf::kScfX, hf::kScfZ, e, &r.e1, &r.ej, &r.ex, &r.enn, d.na, d.nb,
         d.n, r.nactive, d.restricted, d.iterations);
}

// Guess kinds (record "guess.type") that bring orbitals of their own: those
// of an earlier step (SKIP), saved ones, given valence ones.
constexpr int32_t kGuessSkip = 0;
constexpr int32_t kGuessSaved = -1;
constexpr int32_t kGuessGiven = -2;

// The active-space SCF starts, as a chemist expects, from the SCF orbitals
// of its reference: a start of the screened-nuclei or atomic guess can lie
// beside another solution (a singly occupied active pair in a closed-shell
// state) and end there. Orbitals the deck brings (read, ce, SKIP) and those
// of an earlier evaluation are kept as they are.
bool scf_first(const HfRun& r) {
  int32_t run = 0;
  if (master) {
    const int32_t kind = disk_read_int32(hf::kGuessType);
    const bool own = kind == kGuessSkip || kind == kGuessSaved || kind == kGuessGiven;
    run = disk_read_int32(rec::kNEval) == 0 && !own && (r.closed || r.d.restricted == 1) ? 1 : 0;
  }
  mpi_message(&run, 1, kMsgInt32, 0, 'b');
  return run != 0;
}

// Whether an open shell that runs no SCF first (restrict=0: a UHF gives no
// one set of orbitals) and whose deck brings no orbitals of its own has
// the ROHF as a second start; states counts the states of weight.
bool rohf_start_wanted(const HfRun& r, int* states) {
  int32_t run = 0;
  if (master) {
    const int32_t kind = disk_read_int32(hf::kGuessType);
    const bool own = kind == kGuessSkip || kind == kGuessSaved || kind == kGuessGiven;
    const double* w = r.block + r.nstates + 1;
    *states = 0;
    for (int k = 0; k < r.nstates; ++k)
      if (std::abs(w[k]) > 1e-10) ++*states;
    run = disk_read_int32(rec::kNEval) == 0 && !own && !r.closed && r.d.restricted == 0 && r.mc[8] > 1 ? 1 : 0;
  }
  mpi_message(&run, 1, kMsgInt32, 0, 'b');
  return run != 0;
}

// The ROHF runs and its orbitals are kept in mcscf_rec::kMcC2 (N x N, then
// N energies) as a second start, "Ca" and "ea" (and "Cb", "Eb") put back as
// the guess left them; method names the run in its line. An ROHF that does
// not converge gives no second start. The caller frees the record.
bool rohf_second_start(HfRun& r, const char* method) {
  const int n = r.d.n;
  const int64_t nn = int64_t{n} * n;
  const char* kept[] = {hf::kCa, hf::kCb};
  const char* kept_e[] = {hf::kEa, hf::kEb};
  std::vector<std::vector<double>> C(2), e(2);
  int32_t flag = -1;
  if (master) {
    for (int k = 0; k < 2; ++k) {
      C[k].resize(nn);
      e[k].resize(n);
      disk_read(kept[k], 0, C[k].data(), 8 * nn);
      disk_read(kept_e[k], 0, e[k].data(), 8 * int64_t{n});
    }
    if (disk_inquire(hf::kScfConverged) != 0) flag = disk_read_int32(hf::kScfConverged);
  }
  r.d.restricted = 1;
  standard_scf(r);
  r.d.restricted = 0;
  // The parts of the SCF energy are not those of the active-space run's.
  r.e1 = r.ej = r.ex = 0.0;
  int32_t kept_start = 0;
  if (master) {
    kept_start = disk_inquire(hf::kScfConverged) == 0 || disk_read_int32(hf::kScfConverged) != 0 ? 1 : 0;
    if (kept_start) {
      disk_alloc(mcscf_rec::kMcC2, 8 * (nn + n));
      add_Xn(mcscf_rec::kMcC2, hf::kCa, hf::kCa, 0, 0, 0, 1.0, 0.0, nn);
      add_Xn(mcscf_rec::kMcC2, hf::kEa, hf::kEa, nn, 0, 0, 1.0, 0.0, n);
    }
    for (int k = 0; k < 2; ++k) {
      disk_write(kept[k], 0, C[k].data(), 8 * nn);
      disk_write(kept_e[k], 0, e[k].data(), 8 * int64_t{n});
    }
    if (flag >= 0) disk_write_int32(hf::kScfConverged, flag);
    if (kept_start)
      std::printf("\n %s from the initial guess, then from the ROHF orbitals, E(ROHF) = %.10lf\n", method, *r.e);
    else
      std::printf("\n %s from the initial guess: the ROHF of its second start did not converge\n", method);
    std::fflush(stdout);
  }
  mpi_message(&kept_start, 1, kMsgInt32, 0, 'b');
  return kept_start != 0;
}

// An open-shell MCSCF that runs no SCF first has the ROHF as a second
// start (rohf_second_start), but for one excited state alone, which keeps
// its one start: HCO cc-pVDZ, CAS(3,3), turned off a saddle on its way
// from the guess, converged at -113.26922498, and from the ROHF orbitals at
// -113.28452449, the CASSCF's and Psi4's point.
bool mcscf_rohf_start(HfRun& r) {
  int states = 0;
  if (!rohf_start_wanted(r, &states)) return false;
  int32_t alone = 0;
  if (master) alone = excited_state_alone(r.block + r.nstates + 1, r.nstates) > 0 ? 1 : 0;
  mpi_message(&alone, 1, kMsgInt32, 0, 'b');
  if (alone) return false;
  return rohf_second_start(r, "MCSCF");
}

// The MCSCF starts, in place of the SCF, from the initial guess; where
// scf_first asks for the SCF, its orbitals are kept in mcscf_rec::kMcC2 (N x
// N, then N energies) as a second start, and "Ca" and "ea" are put back as
// the guess left them; else an open shell's is the ROHF's (mcscf_rohf_start).
// *from names the start ("SCF", "ROHF"). The caller frees the record.
bool mcscf_second_start(HfRun& r, const char** from) {
  *from = "SCF";
  if (!scf_first(r)) {
    const bool rohf = mcscf_rohf_start(r);
    if (rohf) *from = "ROHF";
    return rohf;
  }
  const int n = r.d.n;
  const int64_t nn = int64_t{n} * n;
  std::vector<double> C(master ? nn : 0), e(master ? n : 0);
  if (master) {
    disk_read(hf::kCa, 0, C.data(), 8 * nn);
    disk_read(hf::kEa, 0, e.data(), 8 * int64_t{n});
  }
  standard_scf(r);
  // The parts of the SCF energy are not those of the MCSCF's.
  r.e1 = r.ej = r.ex = 0.0;
  if (master) {
    disk_alloc(mcscf_rec::kMcC2, 8 * (nn + n));
    add_Xn(mcscf_rec::kMcC2, hf::kCa, hf::kCa, 0, 0, 0, 1.0, 0.0, nn);
    add_Xn(mcscf_rec::kMcC2, hf::kEa, hf::kEa, nn, 0, 0, 1.0, 0.0, n);
    disk_write(hf::kCa, 0, C.data(), 8 * nn);
    disk_write(hf::kEa, 0, e.data(), 8 * int64_t{n});
    // One excited state alone runs from the SCF orbitals only.
    const bool alone = r.mc[8] > 1 && excited_state_alone(r.block + r.nstates + 1, r.nstates) > 0;
    std::printf(alone ? "\n MCSCF from the SCF orbitals, E(SCF) = %.10lf\n"
                      : "\n MCSCF from the initial guess, then from the SCF orbitals, E(SCF) = %.10lf\n",
                *r.e);
    std::fflush(stdout);
  }
  return true;
}

// A closed-shell average of CASSCF starts from the SCF orbitals; the
// initial guess's orbitals are kept in mcscf_rec::kMcC2 (N x N, then N
// energies) as a second start, as the MCSCF's two starts (FNO 6-31G,
// CAS(4,4), states 0 and 1: from the RHF orbitals -228.48149598, 23.7 mEh
// above the MCSCF's point from the guess). The caller frees the record.
bool closed_guess_start(const HfRun& r) {
  int32_t run = 0;
  if (master) {
    const double* w = r.block + r.nstates + 1;
    int states = 0;
    for (int k = 0; k < r.nstates; ++k)
      if (std::abs(w[k]) > 1e-10) ++states;
    run = r.closed && r.mc[8] > 1 && states > 1 ? 1 : 0;
    if (run) {
      const int n = r.d.n;
      const int64_t nn = int64_t{n} * n;
      disk_alloc(mcscf_rec::kMcC2, 8 * (nn + n));
      add_Xn(mcscf_rec::kMcC2, hf::kCa, hf::kCa, 0, 0, 0, 1.0, 0.0, nn);
      add_Xn(mcscf_rec::kMcC2, hf::kEa, hf::kEa, nn, 0, 0, 1.0, 0.0, n);
    }
  }
  mpi_message(&run, 1, kMsgInt32, 0, 'b');
  return run != 0;
}

// An open-shell average of CASSCF starts from the initial guess, an open
// shell having no SCF start; where it would run no SCF first, the ROHF
// gives it a second start (rohf_second_start). One excited state alone and
// one state keep their one start.
bool casscf_second_start(HfRun& r) {
  int states = 0;
  if (!rohf_start_wanted(r, &states)) return false;
  mpi_message(&states, 1, kMsgInt32, 0, 'b');
  if (states < 2) return false;
  return rohf_second_start(r, "CASSCF");
}

// Step 5: the SCF of the word's class.
void scf(HfRun& r) {
  const ScfControl& c = r.c;
  const ScfData& d = r.d;
  const int32_t* mc = r.mc;
  const int nstates = r.nstates, level = r.level;
  const double threshold = r.threshold;
  const char* integrals = r.integrals;
  double* block = r.block;
  double* e = r.e = master ? block : &r.slot0;
  if (r.klass == ScfClass::kActiveSpace) {
    bool second = false, guess = false;
    if (scf_first(r)) {
      guess = closed_guess_start(r);
      standard_scf(r);
      // The parts of the SCF energy are not those of the CASSCF's.
      r.e1 = r.ej = r.ex = 0.0;
      if (master) {
        std::printf("\n CASSCF from the SCF orbitals, E(SCF) = %.10lf\n", *e);
        std::fflush(stdout);
      }
    } else {
      second = casscf_second_start(r);
    }
    ECASSCF(hf::kS, hf::kH, integrals, hf::kCa, hf::kEa, hf::kD, r.enn, r.mc_conv[0], hf::kW, e,
            master ? block + nstates + 1 : nullptr, d.n, mc[0] + mc[1], mc[4], mc[2], mc[3], mc[5], nstates, c.state[0],
            c.state[1], mc[6], mc[7], level == 1 ? 1 : 0, mc[8], second || guess ? mcscf_rec::kMcC2 : nullptr, guess);
    if (master && (second || guess)) disk_free(mcscf_rec::kMcC2);
    if (master) e[0] = e[c.state[0]];
  } else if (r.klass == ScfClass::kMultiConfiguration) {
    // The weighted energy of the states; e[1 ..] keeps the state energies.
    const double* weights = master ? block + nstates + 1 : nullptr;
    const char* from = nullptr;
    const bool second = mcscf_second_start(r, &from);
    EMCSCFI(hf::kS, hf::kH, integrals, hf::kCa, hf::kEa, hf::kDa, r.mc_conv[0], hf::kDb, hf::kD, hf::kW,
            mcscf_rec::kRnnno, mcscf_rec::kRnnoo, mcscf_rec::kRnono, mcscf_rec::kRnooo, mcscf_rec::kRoooo,
            mcscf_rec::kPoooo, &r.enn, master ? block + 1 : nullptr, weights, mc[0] + mc[1], mc[4], mc[2], mc[3], d.n,
            mc[5], nstates, mc[8], level == 1 ? 1 : 0, second ? mcscf_rec::kMcC2 : nullptr, from);
    if (master && second) disk_free(mcscf_rec::kMcC2);
    if (master) {
      e[0] = 0.0;
      for (int k = 0; k < nstates; ++k) e[0] += weights[k] * block[1 + k];
    }
  } else if (r.klass == ScfClass::kSecondOrder) {
    basicov(rec::kMolecule, basis_rec::kBasis, hf::kNCov, hf::kNO1);
    EHF2I(hf::kS, hf::kH, integrals, hf::kNCov, hf::kNO1, hf::kBnn, threshold, hf::kCa, hf::kEa, hf::kY, hf::kFa,
          hf::kFb, hf::kDa, hf::kDb, hf::kD, hf::kW, hf::kD0, hf::kF0, hf::kFJ, hf::kF1a, hf::kF1b, hf::kD1a, hf::kD1b,
          hf::kX1a, hf::kX1b, hf::kScfG, hf::kScfX, hf::kScfZ, e, &r.e1, &r.ej, &r.ex, &r.enn, d.na, d.nb, d.nc,
          r.nactive - d.nc, d.n, d.iterations);
  } else {
    standard_scf(r);
  }
  // The report's potential energy is that of the states' density: the
  // SCF's parts were cleared (CASSCF) or never formed (MCSCF).
  if (master && (r.klass == ScfClass::kActiveSpace || r.klass == ScfClass::kMultiConfiguration))
    tracDnn(hf::kD, hf::kH, &r.e1, 0, 1, d.n);
  r.escf = *e;
  // These classes run restricted orbitals whatever restrict says, and their
  // drivers give the CI's own <S^2>.
  const bool ci_spin = r.klass == ScfClass::kActiveSpace || r.klass == ScfClass::kMultiConfiguration;
  if (d.restricted == 0 && !ci_spin) spin_line(d);
}

// Step 6: report, core orbitals first, orbital save; the "$espmap" potential.
void report(HfRun& r) {
  const ScfControl& c = r.c;
  const ScfData& d = r.d;
  scf_report(r.escf, r.e1, r.ej, r.ex, r.nuclear, d.n, 0);
  save_scf_orbitals(d.n, d.nc, d.na, d.nb, d.restricted);

  // The potential at the "$espmap" points, placed on the first energy.
  if (c.esp_n < 0) {
    isodens(rec::kMolecule, basis_rec::kBasis, hf::kD, hf::kEspRwg, c.esp_d, -c.esp_n, 1e-10, d.cut);
    if (master) disk_write_int32(hf::kEspN, -c.esp_n);
  }
  if (c.esp_n != 0)
    esp_v(rec::kMolecule, basis_rec::kBasis, hf::kD, hf::kEspRwg, hf::kEspV, std::abs(c.esp_n), d.cut, 1, d.four);
}

// Step 7: SCF properties.
void scf_properties(const HfRun& r) {
  const ScfControl& c = r.c;
  const ScfData& d = r.d;
  if (r.closed && strkey(c.keys, "E2DIPOLE") >= 1) E2dipole(hf::kSxyz, hf::kCa, hf::kEa, d.n, d.nc, d.na - d.nc);
  if (c.magnetic != 0 && r.closed)
    CmagHF(r.integrals, r.magnetic, "Sh", "Hh", hf::kFh, hf::kCa, r.threshold, hf::kEa, hf::kD1mag, hf::kF1mag, d.na,
           d.n, d.iterations);
}

// Step 8: the correlated method of the word's row; "Energy" and "Ec" take its energy.
void correlated(HfRun& r) {
  if (r.row == nullptr) return;
  MethodStep step = method_step(r);
  // Its frozen core is that of "$mcscf" when the group was read.
  if (r.tw != nullptr && r.tw->mcscf_core) {
    int32_t ncore = r.d.nc;
    if (master && disk_inquire(rec::mc::kMcscfNc)) ncore = disk_read_int32(rec::mc::kMcscfNc);
    mpi_message(&ncore, 1, kMsgInt32, 0, 'b');
    step.ncore = ncore;
  }
  const int at = r.row->run(step);
  if (at >= 0) store_correlated(r.e + at, r.escf);
  // A state asked for that is the reference (CIS0's state 0) has the SCF's energy and dipole.
  int32_t reference = at < 0 || (master && r.e[at] == r.escf) ? 1 : 0;
  mpi_message(&reference, 1, kMsgInt32, 0, 'b');
  r.reference_energy = reference != 0;
}

// Step 9: the correlated density and its natural orbitals: after MP2 "D"
// is its relaxed density, for the words not built yet the SCF density;
// a word whose "D" is not that of its energy at this task says which
// dipole the result block holds instead.
void natural_report(const HfRun& r) {
  // A method that named its result block's dipole itself has no density to report.
  const DipoleOf of = master ? dipole_of() : DipoleOf::kEnergy;
  int32_t named = of == DipoleOf::kReference || of == DipoleOf::kNone ? 1 : 0;
  mpi_message(&named, 1, kMsgInt32, 0, 'b');
  if (named != 0) return;
  const WordDipole dipole = r.tw != nullptr && !r.reference_energy ? r.tw->dipole : WordDipole::kOwn;
  if (dipole == WordDipole::kReference) {
    dipole_of_reference(r.word);
    return;
  }
  if (dipole == WordDipole::kNone) {
    no_dipole_of_energy(r.word, "it makes no relaxed density");
    return;
  }
  const bool at_gradient = dipole == WordDipole::kAtGradient;
  if (at_gradient && r.level < 1) {
    no_dipole_of_energy(r.word, "its relaxed density comes with task GRADIENT");
    return;
  }
  const bool natural = r.klass == ScfClass::kActiveSpace || (r.tw != nullptr && r.tw->natural);
  if (!natural && !at_gradient) return;
  correlated_density_report(r.nuclear, r.d.n, r.closed ? 1 : 0);
  if (natural) natural_orbitals(hf::kCa, hf::kCo, hf::kOn, r.d.nc, r.d.na, r.d.n);
}

// Step 10: the ladder of correlation-potential weights, reference "Da", "Db".
void potential_ladder(const HfRun& r) {
  if (r.level != -5 && r.level != -4) return;
  const ScfData& d = r.d;
  for (int k = 0; k < 6;) {
    const double x = std::ldexp(1.0, 2 * k);
    const bool last = 2.0 * x > d.wv;
    itVcHF(hf::kH, r.integrals, hf::kDa, hf::kDb, hf::kCa, hf::kCb, r.enn, last ? d.wv : x, r.threshold, hf::kEa,
           hf::kEb, hf::kItDa, hf::kItDb, hf::kItFa, hf::kItFb, hf::kItVa, hf::kItVb, hf::kItUa, hf::kItUb, hf::kItHa,
           hf::kItHb, hf::kItXa, hf::kItXb, hf::kItYa, hf::kItYb, hf::kItC0a, hf::kItC0b, hf::kItG, hf::kItX, hf::kItY,
           d.na, d.nb, d.n, d.restricted, r.level == -5 ? 1 : 0, d.iterations, 25);
    if (last) break;
    ++k;
  }
  if (d.restricted == 0) spin_line(d);
  if (master) {
    double ta = 0.0, tb = 0.0;
    tracDnn(hf::kItDa, hf::kT, &ta, 0, 1, d.n);
    if (r.closed)
      tb = ta;
    else
      tracDnn(hf::kItDb, hf::kT, &tb, 0, 1, d.n);
    std::printf(" Kinetic Energy = %15.8lf\n", ta + tb);
    std::fflush(stdout);
    disk_free(hf::kItDb);
    disk_free(hf::kItDa);
  }
}

// Step 12: the gradient. The two-particle density replaces the integrals.
void gradient(HfRun& r) {
  if (r.level != 1) return;
  const ScfControl& c = r.c;
  const ScfData& d = r.d;
  const bool closed = r.closed;
  const char* ecp = d.necp != 0 ? basis_rec::kECP : nullptr;
  if (r.row != nullptr && r.row->gradient != nullptr) {
    r.row->gradient(method_step(r));
    return;
  }
  if (c.direct != 0) {
    GHF(rec::kMolecule, basis_rec::kBasis, ecp, hf::kDa, hf::kDb, hf::kW, d.cut, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, rec::kGradient, c.field, 0, closed ? 1 : 0);
    return;
  }
  // The active-space SCFs and the methods whose rows say so have written
  // their two-particle density over the record already; the SCF's goes there here.
  if (r.klass != ScfClass::kActiveSpace && r.klass != ScfClass::kMultiConfiguration &&
      !hf_method_writes_density(r.word, r.method_case)) {
    if (closed)
      DJKrI(r.integrals, hf::kDa, hf::kDa, d.n);
    else
      DJKuI(r.integrals, hf::kDa, hf::kDb, hf::kDa, hf::kDb, d.n);
  }
  ExSTV(rec::kMolecule, basis_rec::kBasis, ecp, hf::kD, hf::kW, rec::kGradient, d.cut, c.field,
        c.state[0] == c.state[1] ? 1 : 0, 1, d.four);
  // The localised words also depend on the dipole integrals of their localisation.
  if (d.four == 0)
    ExSr(d.cut, rec::kMolecule, basis_rec::kBasis, r.tw != nullptr && r.tw->dipole_weights ? hf::kWxyz : nullptr,
         rec::kGradient);
  const MethodStep step = method_step(r);
  if (r.row != nullptr && r.row->overlap_gradient != nullptr) r.row->overlap_gradient(step);
  intVxDI(d.cut, rec::kMolecule, basis_rec::kBasis, r.integrals, rec::kGradient, d.four, c.v_alg);
  if (r.row != nullptr && r.row->added_gradient != nullptr) r.row->added_gradient(step);
}

}  // namespace

void Energy_HF2(const char* theory, int level) {
  HfRun r;
  read_word(r, theory, level);
  refuse_before_integrals(r);
  allocate(r);
  integrals(r);
  scf(r);
  report(r);
  refuse_unconverged_scf();
  scf_properties(r);
  correlated(r);
  natural_report(r);
  potential_ladder(r);
  gradient(r);
  // Step 13: the integral records go last, as they came last.
  if (r.magnetic != nullptr) disk_free(r.magnetic);
  if (r.integrals != nullptr) disk_free(r.integrals);
  if (master) arena_free(r.block);
}

}  // namespace qv
