// The singles-doubles drivers' theory words and rows: the closed-shell and
// unrestricted drivers, the fourth-order series, the local and dual-basis
// drivers and the determinant CI over a frozen core.
#include "correlation/sd/drivers/method_rows.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/orbital_optimised/bench_rows.hpp"
#include "correlation/sd/drivers/determinant_ci_driver.hpp"
#include "correlation/sd/drivers/local_driver.hpp"
#include "correlation/sd/drivers/local_two_space_driver.hpp"
#include "correlation/sd/drivers/perturbation_series_driver.hpp"
#include "correlation/sd/drivers/restricted_driver.hpp"
#include "correlation/sd/drivers/two_space_driver.hpp"
#include "correlation/sd/drivers/unrestricted_driver.hpp"
#include "dft/grids/records.hpp"
#include "dft/xc/records.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "runtime/print_keys.hpp"
#include "runtime/process.hpp"
#include "runtime/records.hpp"
#include "runtime/result_dipole.hpp"
#include "scf/hartree_fock/hf_gradient.hpp"
#include "scf/hartree_fock/method_rows.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The settings of "$ci" the singles-doubles drivers read.
void ci_settings(const MethodStep& s) {
  const ScfControl& c = s.c;
  if (c.ci_niter < 1) stop_together(" $ci iterations=%d: theory %s needs at least one iteration\n", c.ci_niter, s.word);
  if (c.ci_ndiis[0] < 1 || c.ci_ndiis[0] > 8)
    stop_together(" $ci ndiis=%d: theory %s keeps 1 to 8 DIIS vectors\n", c.ci_ndiis[0], s.word);
  if (is(s.word, "CCSDSD") && (c.ci_ndiis[1] < 1 || c.ci_ndiis[1] > 1024))
    stop_together(" $ci ndiis=%d,%d: theory CCSDSD keeps 1 to 1024 DIIS vectors of its state\n", c.ci_ndiis[0],
                  c.ci_ndiis[1]);
}

void check_rsd(const MethodStep& s) {
  if (s.level >= 1 && rsd_word_gradient(s.word) == 0)
    stop_together(" theory %s gives energies only so far: no gradient\n", s.word);
  ci_settings(s);
}

// CIS0, CIS2 and CIS2X give one state (CIS0: the reference 0 or an
// excited state); the transition density between two states has no
// response path yet.
void check_rsd_state(const MethodStep& s) {
  check_rsd(s);
  const ScfData& d = s.d;
  const char* word = s.word;
  const int s0 = s.c.state[0], s1 = s.c.state[1], nstates = s.nstates;
  // CIS0 takes the transition from the reference (state 0) to one state,
  // a density without response: no gradient.
  const bool transition = is(word, "CIS0") && s0 == 0 && s1 > 0;
  if (transition && s.level >= 1)
    stop_together(" $control state=%d,%d: theory CIS0 gives the transition density of the pair, no gradient\n", s0, s1);
  if (s0 != s1 && !transition)
    stop_together(" $control state=%d,%d: theory %s takes one state, not a pair\n", s0, s1, word);
  // The chosen state is one of the nstates computed (CIS0 and CCSDSD
  // count the reference as state 0).
  if (std::max(s0, s1) >= nstates)
    stop_together(" $control state=%d %d: theory %s reports one of its %d states (0 to %d)\n", std::max(s0, s1),
                  nstates, word, nstates, nstates - 1);
  const int64_t nvo = int64_t{d.na - d.nc} * (d.n - d.na);
  // CIS0 counts the reference among its states; CIS(2) starts from as many CIS roots.
  const int excited = is(word, "CIS0") || is(word, "CCSDSD") ? nstates - 1 : nstates;
  if (excited > nvo)
    stop_together(" $control state: %d excited states asked for, theory %s has %lld single excitations\n", excited,
                  word, static_cast<long long>(nvo));
}

// CISDI starts each ionised state from one occupied orbital.
void check_cisdi(const MethodStep& s) {
  check_rsd(s);
  // State k of n is one of the n lowest, counted from 1; a larger k would
  // solve roots that were not asked for, and k = 0 (the default) is the
  // neutral reference, no ionised state.
  if (s.c.state[0] < 1)
    stop_together(
        " $control state=%d %d: theory CISDI computes ionised states only, counted from 1; allowed k 1 to %d\n",
        s.c.state[0], s.nstates, s.nstates);
  if (s.c.state[0] > s.nstates)
    stop_together(" $control state=%d %d: theory CISDI reports one of its %d ionised states (1 to %d)\n", s.c.state[0],
                  s.nstates, s.nstates, s.nstates);
  const int roots = std::max(s.nstates, s.c.state[0]), occupied = s.d.na - s.d.nc;
  if (roots > occupied)
    stop_together(" $control state: %d ionised states asked for, theory CISDI has %d correlated occupied orbitals\n",
                  roots, occupied);
}

void rsd(const MethodStep& s) {
  const ScfData& d = s.d;
  const ScfControl& c = s.c;
  double eref[2] = {s.escf, 0.0};
  const double conv[2] = {d.threshold, d.threshold};
  rsd_Energy(s.integrals, hf::kH, hf::kFa, hf::kD, hf::kW, hf::kCa, d.eemin, hf::kEa, hf::kSxyz, s.enn, eref, s.e,
             s.word, d.nc, d.na - d.nc, d.n - d.na, d.n, s.nstates, c.state[0], c.state[1], s.level >= 1 ? 1 : 0,
             c.ci_niter, c.ci_ndiis[0], c.ci_ndiis[1], c.ci_v4, conv);
}

int run_rsd(const MethodStep& s) {
  rsd(s);
  return 0;
}

// The one-state words leave the total energy of their state at e[state].
int run_rsd_state(const MethodStep& s) {
  rsd(s);
  return s.c.state[0];
}

int run_rpt(const MethodStep& s) {
  const ScfData& d = s.d;
  const ScfControl& c = s.c;
  const double eref[2] = {s.escf, 0.0};
  rpt_Energy(rec::kMolecule, basis_rec::kBasis, kFunctionalRecord, rec::kGridRecord, rec::kGridW, s.integrals, hf::kFa,
             hf::kCa, hf::kEa, hf::kD, hf::kW, eref, s.e, s.word, d.nc, d.na - d.nc, d.n - d.na, d.n, c.ci_v4,
             s.level >= 1 ? 1 : 0, d.eemin, d.threshold, c.ci_niter);
  return 0;
}

void rpt_gradient(const MethodStep&) { rpt_add_gradient(rec::kMolecule, rec::kGradient); }

// The local drivers transform the stored integrals.
void stored_check(const MethodStep& s) {
  if (s.c.direct != 0) stop_together(" theory %s needs the stored integrals, not direct ones\n", s.word);
}

void check_rsdl(const MethodStep& s) {
  stored_check(s);
  if (s.d.iterations < 1)
    stop_together(" theory %s: the iteration limit %d must be at least 1\n", s.word, s.d.iterations);
}

int run_rsdl(const MethodStep& s) {
  const ScfData& d = s.d;
  const double conv[2] = {d.threshold, d.threshold};
  rsdl_Energy(s.integrals, hf::kS, hf::kSxyz, hf::kFa, hf::kD, hf::kW, s.c.ci_ecut, hf::kWxyz, hf::kCa, hf::kEa,
              &s.escf, s.e, s.word, d.natom, d.nc, d.na - d.nc, d.n - d.na, d.n, s.nstates, s.c.state[0],
              s.level >= 1 ? 1 : 0, d.iterations, conv);
  return 0;
}

// LCCD+MP2 takes its inner space from the first fragment: its occupied
// orbitals and the basis functions on its atoms.
void check_rsdl2(const MethodStep& s) {
  stored_check(s);
  const ScfData& d = s.d;
  const int inner_o = s.c.na_lead - s.c.ncore_lead, inner_v = s.c.n_lead - s.c.na_lead;
  if (inner_o < 1 || inner_o > d.na - d.nc || inner_v < 1 || inner_v > d.n - d.na)
    stop_together(
        " theory LCCD+MP2: the first fragment gives %d occupied and %d virtual inner orbitals, not 1 to %d and 1 "
        "to %d\n",
        inner_o, inner_v, d.na - d.nc, d.n - d.na);
}

int run_rsdl2(const MethodStep& s) {
  const ScfData& d = s.d;
  const ScfControl& c = s.c;
  const int inner_o = c.na_lead - c.ncore_lead, inner_v = c.n_lead - c.na_lead;
  const double conv[2] = {d.threshold, d.threshold};
  rsdl2_Energy(s.integrals, hf::kH, hf::kS, hf::kSxyz, hf::kFa, hf::kD, hf::kW, hf::kWxyz, hf::kCa, hf::kEa, nullptr,
               &s.escf, s.e, s.word, d.natom, d.nc, d.na - d.nc, d.n - d.na, d.n, inner_o, inner_v, c.n_lead, s.nstates,
               c.state[0], s.level >= 1 ? 1 : 0, d.iterations, conv, strkey(c.keys, "LCCD_CHECKS") > 0 ? 1 : 0);
  return 0;
}

// CCD&MP2 splits the virtual space by the second basis: it needs one with
// room for virtual orbitals.
void check_rsd2p(const MethodStep& s) {
  const ScfData& d = s.d;
  const ScfControl& c = s.c;
  if (c.dual == 0 || c.nb1 <= d.na)
    stop_together(" theory CCD&MP2 needs a second basis (\"set = first&second\") of more than %d functions, not %d\n",
                  d.na, c.dual != 0 ? c.nb1 : 0);
  if (c.nb1 > d.n)
    stop_together(" theory CCD&MP2: the second basis has %d functions, more than the %d of the first\n", c.nb1, d.n);
  // Its gradient writes its two-particle density over the stored integrals
  // and takes the derivatives of the real overlaps with the second basis.
  if (s.level >= 1 && c.direct != 0)
    stop_together(" theory CCD&MP2: its gradient needs the stored integrals, not \"$integral direct=%d\"\n", c.direct);
  if (s.level >= 1 && d.four != 0) stop_together(" theory CCD&MP2 has no gradient with a four-component Hamiltonian\n");
  if (c.ci_niter < 1) stop_together(" $ci iterations=%d: theory CCD&MP2 needs at least one iteration\n", c.ci_niter);
  if (c.ci_ndiis[0] < 1) stop_together(" $ci ndiis=%d: theory CCD&MP2 keeps at least one DIIS vector\n", c.ci_ndiis[0]);
}

int run_rsd2p(const MethodStep& s) {
  const ScfData& d = s.d;
  const ScfControl& c = s.c;
  double eref[2] = {s.escf, 0.0};
  const double conv[2] = {d.threshold, d.threshold};
  rsd2p_Energy(s.integrals, hf::kH, hf::kS, hf::kProjSfp, hf::kProjSpp, hf::kFa, hf::kD, hf::kW, hf::kProjWfp,
               hf::kProjWpp, hf::kCa, hf::kEa, s.enn, eref, s.e, s.word, d.nc, d.na - d.nc, d.n, c.nb1, s.nstates,
               c.state[0], s.level >= 1 ? 1 : 0, c.ci_niter, c.ci_ndiis[0], conv);
  return 0;
}

// The derivatives of the overlaps with the second basis.
void rsd2p_gradient(const MethodStep& s) {
  ExSab(s.d.cut, rec::kMolecule, basis_rec::kBasis, basis_rec::kBasis1, hf::kProjWfp, hf::kProjWpp, rec::kGradient);
}

void check_usd(const MethodStep& s) {
  if (s.level >= 1 && usd_word_gradient(s.word) == 0)
    stop_together(" theory %s with an unrestricted reference gives energies only so far: no gradient\n", s.word);
  ci_settings(s);
}

int run_usd(const MethodStep& s) {
  const ScfData& d = s.d;
  const double eref[2] = {s.escf, 0.0};
  const double conv[2] = {d.threshold, d.threshold};
  const UsdReference ref{s.integrals, hf::kFa, hf::kFb, hf::kCa, hf::kCb, hf::kEa,
                         hf::kEb,     hf::kDa, hf::kDb, hf::kD,  hf::kW,  d.eemin};
  usd_Energy(ref, eref, s.e, s.word, d.nc, d.na - d.nc, d.nb - d.nc, d.n - d.na, d.n - d.nb, d.n, s.level >= 1 ? 1 : 0,
             s.c.ci_niter, s.c.ci_v4, conv);
  return 0;
}

// The determinant CI over a frozen core: its level, its states, its
// vector length; the gradient's orbital response is of a closed shell.
void check_rcin(const MethodStep& s) {
  const int ci_level = rCIn_level(s.word);
  if (ci_level < 0) return;
  const ScfData& d = s.d;
  const char* word = s.word;
  const int nstates = s.nstates;
  if (s.level >= 1 && d.na != d.nb) stop_together(" theory %s: the gradient needs a closed-shell reference\n", word);
  if (s.level >= 1 && s.c.ci_niter < 1)
    stop_together(" $ci iterations=%d: the gradient of theory %s needs at least one iteration\n", s.c.ci_niter, word);
  if (s.c.state[0] >= nstates)
    stop_together(" $control state=%d: theory %s has %d states (0 to %d)\n", s.c.state[0], word, nstates, nstates - 1);
  int64_t nk = 0;
  int32_t mt = 0;
  ciNT_size(d.na - d.nc, d.nb - d.nc, d.n - d.nc, ci_level, &nk, &mt);
  if (nk < 0 || nk < nstates)
    stop_together(" theory %s: %lld determinants for %d states\n", word, static_cast<long long>(nk), nstates);
}

int run_rcin(const MethodStep& s) {
  const int ci_level = rCIn_level(s.word);
  if (ci_level < 0) return -1;
  const ScfData& d = s.d;
  const double conv[2] = {d.threshold, d.threshold};
  rCIn_Energy(s.integrals, hf::kH, hf::kD, hf::kW, hf::kCa, hf::kEa, s.enn, s.e, ci_level, d.nc, d.na - d.nc,
              d.nb - d.nc, d.n, s.nstates, s.c.state[0], s.level >= 1 ? 1 : 0, s.c.ci_niter, conv);
  // For the energy alone "D" is the state's own density, not made relaxed
  // (the relaxed one, the gradient's, is of a closed shell only).
  if (s.level < 1) dipole_of_expectation(s.word, d.na == d.nb);
  return s.c.state[0];
}

// tight: the SCF converges 100 times tighter; ci: a method of the "$ci" settings.
constexpr TheoryWord sd(const char* w, bool stored_gradient, bool ci, bool tight = true) {
  return {.word = w, .tight = tight, .natural = tight, .stored_gradient = stored_gradient, .ci_input = ci};
}
// A word whose "$control state" chooses the state it reports.
constexpr TheoryWord with_states(TheoryWord w) {
  w.states = true;
  return w;
}
// A word whose relaxed density comes with its gradient only.
constexpr TheoryWord dipole_at_gradient(TheoryWord w) {
  w.dipole = WordDipole::kAtGradient;
  return w;
}
// A word with no density of its correlated energy: the SCF's dipole, named so.
constexpr TheoryWord reference_dipole(TheoryWord w) {
  w.dipole = WordDipole::kReference;
  return w;
}
// A word of the stored road whose method gives no gradient yet.
constexpr TheoryWord energies_only(TheoryWord w) {
  w.energies_only = true;
  return w;
}

// A word whose series takes the functional's potential (rpt_Energy).
constexpr TheoryWord reads_dft(TheoryWord w) {
  w.reads_dft = true;
  return w;
}

constexpr const char* kClosedSd = "the closed-shell singles-doubles method";
constexpr const char* kLocal = "the local correlation method";

// The cases the words of the drivers share. Neither driver takes direct
// integrals; the closed-shell driver runs on a closed shell (its words of
// one state report that state, CISDI checks its ionised states), the
// unrestricted one on an unrestricted reference.
constexpr WordCase kStoredOnly{Serves::kDirect, "needs the stored integrals, not direct ones"};
constexpr WordCase kClosedDriver{Serves::kClosed, kClosedSd, run_rsd, true, check_rsd};
constexpr WordCase kClosedState{Serves::kClosed, kClosedSd, run_rsd_state, true, check_rsd_state};
constexpr WordCase kUnrestrictedDriver{Serves::kUnrestricted, "the unrestricted singles-doubles method", run_usd, true,
                                       check_usd};

// A word both drivers run, and one only the closed-shell driver runs.
constexpr WordEntry both_drivers(TheoryWord w) {
  return {.word = w, .cases = {kStoredOnly, kClosedDriver, kUnrestrictedDriver}};
}
constexpr WordEntry closed_driver(TheoryWord w, WordCase closed = kClosedDriver) {
  return {.word = w, .cases = {kStoredOnly, closed}};
}

// The words a driver runs are the words of its profile table: that the two
// agree is checked when the rows are joined (driver_words_agree).
constexpr WordEntry kMethods[] = {
    both_drivers(sd("MP3", true, true)),
    closed_driver(sd("MP4D", true, true)),
    closed_driver(sd("MP4DQ", true, true)),
    closed_driver(sd("MP4SDQ", true, true)),
    closed_driver(sd("MP4SDTQ", true, true)),
    both_drivers(sd("CID", true, true)),
    both_drivers(sd("CISD", true, true)),
    both_drivers(sd("CCD", true, true)),
    both_drivers(sd("CCD4S", true, true)),
    both_drivers(sd("CCD4ST", true, true)),
    both_drivers(sd("CCSD", true, true)),
    both_drivers(sd("CCSD4T", true, true)),
    both_drivers(sd("CCSD4T#1", true, true)),
    both_drivers(sd("CCSD4T#2", true, true)),
    closed_driver({.word = "CCSDSD",
                   .tight = true,
                   .natural = true,
                   .dipole = WordDipole::kAtGradient,
                   .stored_gradient = true,
                   .ci_input = true,
                   .ground = "CCSD",
                   .states = true},
                  kClosedState),
    closed_driver(reference_dipole(energies_only(sd("CC2", true, false)))),
    closed_driver(dipole_at_gradient(with_states(sd("CISDI", true, false))),
                  {Serves::kClosed, kClosedSd, run_rsd, true, check_cisdi}),
    closed_driver(reference_dipole(energies_only(sd("CCSDI", true, false)))),
    closed_driver(reference_dipole(sd("CC0D", false, false))),
    closed_driver(reference_dipole(sd("CC02", false, false))),
    closed_driver(dipole_at_gradient(with_states(sd("CIS0", true, false, false))), kClosedState),
    closed_driver(with_states(sd("CIS2", true, false)), kClosedState),
    closed_driver(with_states(sd("CIS2X", true, false)), kClosedState),
    {.word = reads_dft(dipole_at_gradient(sd("PT4SDQ", true, true))),
     .cases = {kStoredOnly, {Serves::kClosed, "fourth-order perturbation theory", run_rpt, true}},
     .added_gradient = rpt_gradient},
    {.word = reads_dft(dipole_at_gradient(sd("PT4SDTQ", true, true))),
     .cases = {kStoredOnly, {Serves::kClosed, "fourth-order perturbation theory", run_rpt, true}},
     .added_gradient = rpt_gradient},
    {.word = {.word = "PT3", .stored_gradient = true, .ci_input = true, .no_method = true}},
    {.word = {.word = "PT4DQ", .stored_gradient = true, .ci_input = true, .no_method = true}},
    {.word = {.word = "LMP2_N5", .natural = true, .stored_gradient = true, .dipole_weights = true},
     .cases = {{Serves::kClosed, kLocal, run_rsdl, true, check_rsdl}}},
    {.word = {.word = "LCCD", .natural = true, .stored_gradient = true, .dipole_weights = true},
     .cases = {{Serves::kClosed, kLocal, run_rsdl, true, check_rsdl}}},
    {.word = {.word = "LCCD+MP2",
              .tight = true,
              .natural = true,
              .stored_gradient = true,
              .ci_input = true,
              .dipole_weights = true},
     .cases = {{Serves::kClosed, kLocal, run_rsdl2, true, check_rsdl2}}},
    {.word =
         {.word = "CCD&MP2", .tight = true, .natural = true, .stored_gradient = true, .ci_input = true, .dual = true},
     .cases = {{Serves::kClosed, "the dual-basis correlation method", run_rsd2p, true, check_rsd2p}},
     .overlap_gradient = rsd2p_gradient},
    // The spin-orbital bench runs them (the "SN_" rows).
    {.word = {.word = "SN_CCD&MP2", .dual = true}},
    {.word = {.word = "SN_CCSD&MP2", .dual = true}},
    {.word = {.word = "CIS01", .alias_of = "CIS0", .states = true}},
    {.word = {.word = "CI(", .prefix = true, .natural = true, .stored_gradient = true, .states = true},
     .cases = {kStoredOnly, {Serves::kRestricted, "the restricted n-fold CI", run_rcin, true, check_rcin}}},
    {.word = {.word = "SN_", .prefix = true},
     .cases = {{Serves::kAny, "the AO-basis spin-orbital test bench", sn_bench_run, false, sn_bench_check}},
     .rows_only = true},
    {.word = {.word = "UN_", .prefix = true},
     .cases = {{Serves::kAny, "the AO-basis unrestricted test bench", un_bench_run, false, un_bench_check}},
     .rows_only = true},
    {.word = {.word = "RM_", .prefix = true, .natural = true, .magnetic = true},
     .cases = {{Serves::kAny, "the AO-basis magnetic test bench", rm_bench_run, false, rm_bench_check}}},
    // The AO-basis restricted bench: the methods with densities have a gradient.
    {.word = {.word = "RN_HF", .natural = true, .stored_gradient = true},
     .cases = {{Serves::kAny, "the AO-basis restricted test bench", rn_bench_run, true, rn_bench_check}}},
    {.word = {.word = "RN_CC02", .natural = true, .stored_gradient = true},
     .cases = {{Serves::kAny, "the AO-basis restricted test bench", rn_bench_run, true, rn_bench_check}}},
    {.word = {.word = "RN_CC0D", .natural = true, .stored_gradient = true},
     .cases = {{Serves::kAny, "the AO-basis restricted test bench", rn_bench_run, true, rn_bench_check}}},
    {.word = {.word = "RN_", .prefix = true, .natural = true},
     .cases = {{Serves::kAny, "the AO-basis restricted test bench", rn_bench_run, false, rn_bench_check}}},
};

constexpr auto kWords = method_words_of<word_count(kMethods)>(kMethods);
constexpr auto kRows = method_rows_of<case_count(kMethods)>(kMethods);

// True when a case of the word runs the driver (one of its runs).
bool runs_driver(const WordEntry& m, std::initializer_list<MethodRun> runs) {
  for (const WordCase& c : m.cases)
    for (MethodRun r : runs)
      if (c.runs && c.run == r) return true;
  return false;
}

// The words of a driver's profile table are the words whose cases run the
// driver: a word without its profile would run the driver's defaults, a
// profile without its word would never run.
void driver_words_agree(const char* driver, int (*profile_words)(const char**, int),
                        std::initializer_list<MethodRun> runs) {
  std::vector<const char*> words(static_cast<size_t>(profile_words(nullptr, 0)));
  const int n = profile_words(words.data(), static_cast<int>(words.size()));
  for (int k = 0; k < n; ++k) {
    bool run = false;
    for (const WordEntry& m : kMethods) run = run || (is(m.word.word, words[k]) && runs_driver(m, runs));
    if (!run) stopf(" the %s driver's profile table names %s, which no word here runs through it\n", driver, words[k]);
  }
  for (const WordEntry& m : kMethods) {
    if (!runs_driver(m, runs)) continue;
    bool profiled = false;
    for (int k = 0; k < n; ++k) profiled = profiled || is(words[k], m.word.word);
    if (!profiled)
      stopf(" the singles-doubles word %s runs the %s driver, whose profile table does not name it\n", m.word.word,
            driver);
  }
}

}  // namespace

void register_sd_rows() {
  driver_words_agree("closed-shell", rsd_profile_words, {run_rsd, run_rsd_state});
  driver_words_agree("unrestricted", usd_profile_words, {run_usd});
  add_theory_words(kWords);
  add_method_rows(kRows);
}

}  // namespace qv
