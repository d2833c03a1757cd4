// The Hartree-Fock energy driver (Energy_HF2): control records, the
// canonical theory word and its SCF class, the work records, the one-electron
// integrals, the overlap square roots and the stored four-index integrals,
// the SCF, the report of energy, kinetic energy and moments, the core-first
// orbital order and the orbital save, the correlated method of the word,
// and the integral record freed last.
//
// Every process runs the driver in lockstep; the master reads the control
// records and broadcasts them, prints, writes the result records and holds
// the state-energy block (energies E[0 .. ns] then weights w[0 .. ns]).
// Theory words and cases whose method is not built yet stop before the
// integrals with one line naming it.
// Tests: the decks tests/decks/hf_*.in and tests/scf/hartree_fock/
// hf_energy_test.cpp (the word rules).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/print_keys.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/records.hpp"
#include "correlation/casscf/casscf.hpp"
#include "correlation/casscf/records.hpp"
#include "correlation/conventional/ccd_driver.hpp"
#include "correlation/conventional/cid_driver.hpp"
#include "correlation/conventional/cis_driver.hpp"
#include "correlation/conventional/cis_subspace.hpp"
#include "correlation/conventional/cispt2_driver.hpp"
#include "correlation/conventional/direct_mp2.hpp"
#include "correlation/conventional/mp2_driver.hpp"
#include "correlation/conventional/mp2df_driver.hpp"
#include "correlation/conventional/optimised_virtuals.hpp"
#include "correlation/conventional/records.hpp"
#include "correlation/mcscf/mcscf_driver.hpp"
#include "correlation/mcscf/records.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/kernels/separable_density.hpp"
#include "correlation/sd/drivers/determinant_ci_driver.hpp"
#include "correlation/sd/drivers/local_driver.hpp"
#include "correlation/sd/drivers/local_two_space_driver.hpp"
#include "correlation/sd/drivers/perturbation_series_driver.hpp"
#include "correlation/sd/drivers/restricted_driver.hpp"
#include "correlation/sd/drivers/two_space_driver.hpp"
#include "correlation/sd/drivers/unrestricted_driver.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "dft/grids/records.hpp"
#include "dft/xc/records.hpp"
#include "properties/analysis/electrostatic_potential.hpp"
#include "properties/analysis/isodensity.hpp"
#include "scf/hartree_fock/dipole_coupling.hpp"
#include "scf/hartree_fock/hartree_fock.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/hf_energy/hf_energy.hpp"
#include "scf/hf_energy/records.hpp"
#include "scf/kernels/kernels.hpp"
#include "scf/kernels/record_io.hpp"
#include "scf/kernels/records.hpp"
#include "scf/ri/grid_xc_matrices.hpp"
#include "scf/hartree_fock/scf_controls.hpp"
#include "scf/hartree_fock/scf_report.hpp"

namespace qv {

namespace {

// The words of list L: the correlated methods for which the standard SCF
// converges 100 times tighter, and whose natural orbitals follow.
constexpr const char* kListL[] = {
    "CID_OLD", "CCD_OLD",  "MP3",      "MP4D",     "MP4DQ", "MP4SDQ", "MP4SDTQ", "PT4SDQ", "PT4SDTQ",
    "CCD&MP2", "LCCD+MP2", "CID",      "CCD",      "CC2",   "CCD4S",  "CCD4ST",  "CCSD4T", "CCSD4T#1",
    "CCSD4T#2", "CISD",    "CISDI",    "CCSDI",    "CCSD",  "CCSDSD", "CC0D",    "CC02",   "CIS2",
    "CIS2X",   "OCID",     "GSCI",     "GCI",      "GCI1",  "GCI2",   "CCI1",    "CCI2",   "GCI_DISK"};

enum class ScfClass { kActiveSpace, kMultiConfiguration, kTwoConfiguration, kSecondOrder, kStandard };

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool in_list_l(const char* w) {
  for (const char* x : kListL)
    if (is(w, x)) return true;
  return false;
}

// Words whose correlated density is reported with its natural orbitals.
bool natural_flag(const char* w) {
  for (const char* x : {"MP2", "LMP2_N5", "CISPT2", "CIS"})
    if (is(w, x)) return true;
  for (const char* x : {"CI(", "RM_", "RN_"})
    if (std::strncmp(w, x, std::strlen(x)) == 0) return true;
  return in_list_l(w);
}

ScfClass scf_class(const char* w) {
  for (const char* x : {"CASSCF", "GSCI", "GCI_DISK", "GCI", "GCI1", "GCI2", "CCI1", "CCI2"})
    if (is(w, x)) return ScfClass::kActiveSpace;
  if (is(w, "MCSCF")) return ScfClass::kMultiConfiguration;
  if (is(w, "TCSCF")) return ScfClass::kTwoConfiguration;
  if (is(w, "HF2")) return ScfClass::kSecondOrder;
  return ScfClass::kStandard;
}

// Step 3: the work records at their final sizes (master).
void size_records(const char* word, int n, int natom, int nstates, int na, int nb, int level) {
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
  if (is(word, "LCCD+MP2") || is(word, "LMP2_N5") || is(word, "LCCD")) disk_alloc(hf::kWxyz, 8 * 3 * np);
  disk_alloc(hf::kCo, 8 * nn);
  disk_alloc(hf::kOn, 8 * int64_t{n});
  disk_alloc(hf::kFh, 8 * 3 * np);
  if (is(word, "CIS")) {
    disk_alloc(hf::kDaT, 8 * nstates * nn);
    disk_alloc(hf::kDbT, 8 * nstates * nn);
    disk_alloc(hf::kWaCIS, 8 * nstates * np);
    disk_alloc(hf::kWbCIS, 8 * nstates * np);
  }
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

void Energy_HF2(const char* theory, int level) {
  // Step 1: control records.
  ScfControl c{};
  const ScfData d = read_scf_controls(c);
  double threshold = d.threshold;
  const bool closed = d.restricted != 0 && d.na == d.nb;
  const int nstates = std::max(c.state[2], 1);

  // Step 2: the canonical word, its class and its rules.
  char word[rec::kWordBytes] = {};
  std::strncpy(word, theory, sizeof word - 1);
  if (std::strncmp(word, "RM_", 3) == 0) c.magnetic = 1;
  if (c.state[0] == 0 && c.state[1] == 0 && is(word, "CIS")) std::strcpy(word, "HF");
  if (c.state[0] == 0 && c.state[1] == 0 && is(word, "CCSDSD")) std::strcpy(word, "CCSD");
  if (is(word, "CIS01")) {
    std::strcpy(word, "CIS0");
    c.state[0] = 0;
  }
  const ScfClass klass = scf_class(word);
  if (klass == ScfClass::kStandard && in_list_l(word)) threshold *= 0.01;
  if (std::strncmp(word, "R_", 2) == 0) {
    threshold = 1e-10;
    level = 0;
  }
  if (is(word, "MP2")) threshold *= 0.01;
  const int nactive = is(word, "OCID") || is(word, "OMP2") || is(word, "HF2") ? c.nactive : 0;

  // What this road cannot give stops here, before any integral.
  hf_gradient_check(word, level, d.four, c.direct, c.v_typ);
  if (klass == ScfClass::kActiveSpace && c.direct != 0)
    stop_together(" theory %s: the active-space SCF needs stored integrals, not \"$integral direct=%d\"\n", word,
                  c.direct);
  // The active space of "$mcscf": nc+nd inactive orbitals, no active ones with
  // na+nb electrons, CI level, program (1: the string CI), diagonaliser,
  // thresholds and iteration limit.
  int32_t mc[9] = {};
  double mc_conv[2] = {};
  const bool mcscf = klass == ScfClass::kMultiConfiguration;
  if (mcscf && c.direct != 0)
    stop_together(" theory %s: the multi-configuration SCF needs stored integrals, not \"$integral direct=%d\"\n", word,
                  c.direct);
  if ((klass == ScfClass::kActiveSpace && is(word, "CASSCF")) || mcscf) {
    if (master) {
      const char* names[9] = {rec::mc::kMcscfNc, rec::mc::kMcscfNd,   rec::mc::kMcscfNa,
                              rec::mc::kMcscfNb, rec::mc::kMcscfNo,   rec::mc::kMcscfNCI,
                              rec::mc::kMcscfProg, rec::mc::kMcscfDiag, rec::mc::kMcscfNiter};
      for (int k = 0; k < 9; ++k) mc[k] = disk_read_int32(names[k]);
      disk_read(hf::kMcscfConv, 0, mc_conv, sizeof mc_conv);
    }
    mpi_message(mc, 9, kMsgInt32, 0, 'b');
    mpi_message(mc_conv, 2, kMsgDouble, 0, 'b');
    if (mcscf)
      mcscf_checks(mc, mc_conv[0], nstates);
    else
      casscf_checks(mc, mc_conv[0], nstates, c.state[0], c.state[1], level);
  }
  switch (klass) {
    case ScfClass::kActiveSpace:
      if (is(word, "CASSCF")) break;
      not_available("theory %s: the active-space SCF (ECASSCF)", word);
    case ScfClass::kMultiConfiguration:
      break;
    case ScfClass::kTwoConfiguration:
      // A two-electron CI over closed-shell SCF orbitals, which run first.
      if (!closed)
        stop_together(
            " theory %s: the two-configuration SCF needs a closed-shell restricted SCF, not %d alpha and %d beta "
            "electrons\n",
            word, d.na, d.nb);
      if (c.direct != 0)
        stop_together(" theory %s: the two-configuration SCF needs stored integrals, not \"$integral direct=%d\"\n",
                      word, c.direct);
      if (level >= 1) stop_together(" theory %s gives energies only: no gradient\n", word);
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
  // The magnetic integrals are stored ones: a direct run has none to read.
  if (c.magnetic != 0 && closed && c.direct != 0)
    stop_together(" theory %s: the magnetic response needs stored integrals, not \"$integral direct=%d\"\n", word,
                  c.direct);
  const MethodCase method_case{d.restricted, closed, c.direct != 0};
  hf_method_check(word, method_case);
  // The gradient's two-particle density goes over the stored integral record:
  // the integral-direct MP2 routes give energies only.
  if (is(word, "MP2") && c.direct != 0 && level >= 1)
    stop_together(" theory MP2 with direct integrals gives energies only: a gradient needs \"$integral direct=0\"\n");
  if (is(word, "CISM") && level >= 1) stop_together(" theory CISM gives energies only: no gradient\n");
  if (is(word, "CID_OLD") && level >= 1 && !closed)
    stop_together(
        " theory CID_OLD gives a gradient on a closed shell only: the unrestricted path has no response part\n");
  if ((is(word, "CID_OLD") || is(word, "CCD_OLD") || is(word, "OCID")) && d.iterations < 1)
    stop_together(" theory %s: the iteration limit %d must be at least 1\n", word, d.iterations);
  // The closed-shell singles-doubles words that run: their settings of "$ci".
  const bool sd_word = closed && rsd_word_built(word) != 0;
  const bool usd_word = d.restricted == 0 && usd_word_built(word) != 0;
  const bool pt_word = closed && rpt_word_built(word) != 0;
  if (usd_word && level >= 1 && usd_word_gradient(word) == 0)
    stop_together(" theory %s with an unrestricted reference gives energies only so far: no gradient\n", word);
  if (sd_word || usd_word) {
    if (sd_word && level >= 1 && rsd_word_gradient(word) == 0)
      stop_together(" theory %s gives energies only so far: no gradient\n", word);
    if (c.ci_niter < 1) stop_together(" $ci iterations=%d: theory %s needs at least one iteration\n", c.ci_niter, word);
    if (c.ci_ndiis[0] < 1 || c.ci_ndiis[0] > 8)
      stop_together(" $ci ndiis=%d: theory %s keeps 1 to 8 DIIS vectors\n", c.ci_ndiis[0], word);
    if (is(word, "CCSDSD") && c.ci_ndiis[1] < 1)
      stop_together(" $ci ndiis=%d,%d: theory CCSDSD needs at least one DIIS vector of its state\n", c.ci_ndiis[0],
                    c.ci_ndiis[1]);
  }
  // CCD&MP2 splits the virtual space by the second basis: it needs one with
  // room for virtual orbitals.
  const bool two_space = closed && is(word, "CCD&MP2");
  if (two_space) {
    if (c.dual == 0 || c.nb1 <= d.na)
      stop_together(" theory CCD&MP2 needs a second basis (\"set = first&second\") of more than %d functions, not %d\n",
                    d.na, c.dual != 0 ? c.nb1 : 0);
    if (c.nb1 > d.n)
      stop_together(" theory CCD&MP2: the second basis has %d functions, more than the %d of the first\n", c.nb1, d.n);
    // Its gradient writes its two-particle density over the stored integrals
    // and takes the derivatives of the real overlaps with the second basis.
    if (level >= 1 && c.direct != 0)
      stop_together(" theory CCD&MP2: its gradient needs the stored integrals, not \"$integral direct=%d\"\n",
                    c.direct);
    if (level >= 1 && d.four != 0) stop_together(" theory CCD&MP2 has no gradient with a four-component Hamiltonian\n");
    if (c.ci_niter < 1) stop_together(" $ci iterations=%d: theory CCD&MP2 needs at least one iteration\n", c.ci_niter);
    if (c.ci_ndiis[0] < 1)
      stop_together(" $ci ndiis=%d: theory CCD&MP2 keeps at least one DIIS vector\n", c.ci_ndiis[0]);
  }
  const bool local_word = closed && rsdl_word_built(word) != 0;
  // The local drivers transform the stored integrals.
  if ((local_word || (closed && is(word, "LCCD+MP2"))) && c.direct != 0)
    stop_together(" theory %s needs the stored integrals, not direct ones\n", word);
  if (local_word) {
    if (d.iterations < 1) stop_together(" theory %s: the iteration limit %d must be at least 1\n", word, d.iterations);
  }
  // LCCD+MP2 takes its inner space from the first fragment: its occupied
  // orbitals and the basis functions on its atoms.
  const bool local_two_space = closed && is(word, "LCCD+MP2");
  const int inner_o = c.na_lead - c.ncore_lead, inner_v = c.n_lead - c.na_lead;
  if (local_two_space) {
    if (inner_o < 1 || inner_o > d.na - d.nc || inner_v < 1 || inner_v > d.n - d.na)
      stop_together(
          " theory LCCD+MP2: the first fragment gives %d occupied and %d virtual inner orbitals, not 1 to %d and 1 "
          "to %d\n",
          inner_o, inner_v, d.na - d.nc, d.n - d.na);
  }
  // CIS0, CIS2 and CIS2X give one state (CIS0: the reference 0 or an
  // excited state); the transition density between two states has no
  // response path yet.
  const bool cis_states = is(word, "CIS0") || is(word, "CIS2") || is(word, "CIS2X") || is(word, "CCSDSD");
  if (sd_word && cis_states) {
    const int s0 = c.state[0], s1 = c.state[1];
    // CIS0 takes the transition from the reference (state 0) to one state,
    // a density without response: no gradient.
    const bool transition = is(word, "CIS0") && s0 == 0 && s1 > 0;
    if (transition && level >= 1)
      stop_together(" $control state=%d,%d: theory CIS0 gives the transition density of the pair, no gradient\n", s0,
                    s1);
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
  if (sd_word && is(word, "CISDI")) {
    const int roots = std::max(nstates, c.state[0]), occupied = d.na - d.nc;
    if (roots > occupied)
      stop_together(" $control state: %d ionised states asked for, theory CISDI has %d correlated occupied orbitals\n",
                    roots, occupied);
  }

  // CIS and CISM find one root per single excitation at most: a state beyond
  // them has no energy (state 0 is the reference).
  if (is(word, "CIS") || is(word, "CISM")) {
    const int64_t nvo = is(word, "CISM") ? int64_t{d.na} * (d.n - d.nb)
                                         : int64_t{d.na} * (d.n - d.na) +
                                               (d.restricted != 0 ? 0 : int64_t{d.nb} * (d.n - d.nb));
    if (nstates > nvo)
      stop_together(" $control state=%d %d: theory %s has %lld single excitations\n", c.state[0], nstates, word,
                    static_cast<long long>(nvo));
  }

  // The determinant CI over a frozen core: its level, its states, its
  // vector length; the gradient's orbital response is of a closed shell.
  const int ci_level = d.restricted != 0 && c.direct == 0 ? rCIn_level(word) : -1;
  if (ci_level >= 0) {
    if (level >= 1 && d.na != d.nb) stop_together(" theory %s: the gradient needs a closed-shell reference\n", word);
    if (level >= 1 && c.ci_niter < 1)
      stop_together(" $ci iterations=%d: the gradient of theory %s needs at least one iteration\n", c.ci_niter, word);
    if (c.state[0] >= nstates)
      stop_together(" $control state=%d: theory %s has %d states (0 to %d)\n", c.state[0], word, nstates, nstates - 1);
    int64_t nk = 0;
    int32_t mt = 0;
    ciNT_size(d.na - d.nc, d.nb - d.nc, d.n - d.nc, ci_level, &nk, &mt);
    if (nk < 0 || nk < nstates)
      stop_together(" theory %s: %lld determinants for %d states\n", word, static_cast<long long>(nk), nstates);
  }

  // Step 3: record sizes and the state-energy block.
  double* block = nullptr;
  if (master) {
    size_records(word, d.n, d.natom, nstates, d.na, d.nb, level);
    block = arena_alloc<double>(2 * (int64_t{nstates} + 1));
    clear(block, 2 * (int64_t{nstates} + 1), 0.0);
    disk_read(rec::kWeight, 0, block + nstates + 1, 8 * int64_t{nstates});
  }

  // Step 4: integrals.
  const char* integrals = c.direct == 0 ? hf::kIntegrals : nullptr;
  const char* magnetic = c.direct == 0 && c.magnetic != 0 ? hf::kMagneticIntegrals : nullptr;
  double enn = 0.0, nuclear[hf::kDipoleValues] = {};
  intSTV(d.cut, rec::kMolecule, d.necp != 0 ? basis_rec::kECP : nullptr, basis_rec::kBasis, hf::kS, hf::kH, hf::kT,
         hf::kSxyz, c.magnetic != 0 ? hf::kSh : nullptr, c.magnetic != 0 ? hf::kHh : nullptr, hf::kAtomFunctions,
         hf::kShellFunctions, &enn, c.field, nuclear, d.four);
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
  intVI(d.cut, rec::kMolecule, basis_rec::kBasis, hf::kEstimates, integrals, magnetic, d.four, c.v_typ, c.v_alg);
  // The charges at the "$espmap" points, once the first energy has placed them.
  if (c.esp_n > 0)
    esp_q(rec::kMolecule, basis_rec::kBasis, hf::kH, hf::kEspRwg, hf::kEspQ, &enn, d.cut, c.esp_n, d.four);

  // Step 5: the standard SCF.
  double slot0 = 0.0, e1 = 0.0, ej = 0.0, ex = 0.0;
  double* e = master ? block : &slot0;
  if (klass == ScfClass::kActiveSpace) {
    ECASSCF(hf::kS, hf::kH, integrals, hf::kCa, hf::kEa, hf::kD, enn, mc_conv[0], hf::kW, e,
            master ? block + nstates + 1 : nullptr, d.n, mc[0] + mc[1], mc[4], mc[2], mc[3], mc[5], nstates, c.state[0],
            c.state[1], mc[6], mc[7], level == 1 ? 1 : 0, mc[8]);
    if (master) e[0] = e[c.state[0]];
  } else if (mcscf) {
    // The weighted energy of the states; e[1 ..] keeps the state energies.
    const double* weights = master ? block + nstates + 1 : nullptr;
    EMCSCFI(hf::kS, hf::kH, integrals, hf::kCa, hf::kEa, hf::kDa, mc_conv[0], hf::kDb, hf::kD, hf::kW,
            mcscf_rec::kRnnno, mcscf_rec::kRnnoo, mcscf_rec::kRnono, mcscf_rec::kRnooo, mcscf_rec::kRoooo,
            mcscf_rec::kPoooo, &enn, master ? block + 1 : nullptr, weights, mc[0] + mc[1], mc[4], mc[2], mc[3], d.n,
            mc[5], nstates, mc[8], level == 1 ? 1 : 0);
    if (master) {
      e[0] = 0.0;
      for (int k = 0; k < nstates; ++k) e[0] += weights[k] * block[1 + k];
    }
  } else if (klass == ScfClass::kSecondOrder) {
    basicov(rec::kMolecule, basis_rec::kBasis, hf::kNCov, hf::kNO1);
    EHF2I(hf::kS, hf::kH, integrals, hf::kNCov, hf::kNO1, hf::kBnn, threshold, hf::kCa, hf::kEa, hf::kY, hf::kFa,
          hf::kFb, hf::kDa, hf::kDb, hf::kD, hf::kW, hf::kD0, hf::kF0, hf::kFJ, hf::kF1a, hf::kF1b, hf::kD1a, hf::kD1b,
          hf::kX1a, hf::kX1b, hf::kScfG, hf::kScfX, hf::kScfZ, e, &e1, &ej, &ex, &enn, d.na, d.nb, d.nc, nactive - d.nc,
          d.n, d.iterations);
  } else if (c.direct != 0)
    EHF(rec::kMolecule, basis_rec::kBasis, hf::kS, hf::kH, hf::kEstimates, hf::kCa, d.cut, threshold, hf::kCb, hf::kEa,
        hf::kEb, hf::kDa, hf::kDb, hf::kFa, hf::kFb, hf::kD, hf::kW, hf::kFJ, hf::kFKa, hf::kFKb, hf::kScfG, hf::kScfX,
        hf::kScfZ, e, &e1, &ej, &ex, &enn, d.na, d.nb, d.n, d.restricted, d.iterations);
  else if (d.procedure == -1)
    EHFI_diis(hf::kS, hf::kH, nullptr, integrals, hf::kCa, hf::kCb, threshold, hf::kEa, hf::kEb, hf::kDa, hf::kDb,
              hf::kFa, hf::kFb, hf::kD, hf::kW, hf::kFJ, hf::kDiisFa, hf::kDiisFb, hf::kDiisGa, hf::kDiisGb,
              hf::kDiisCa, hf::kDiisCb, e, &e1, &ej, &ex, &enn, d.na, d.nb, d.n, d.restricted, hf::kDiisVectors,
              d.iterations);
  else
    EHFI(hf::kS, hf::kH, nullptr, integrals, hf::kCa, hf::kCb, threshold, hf::kEa, hf::kEb, hf::kDa, hf::kDb, hf::kFa,
         hf::kFb, hf::kD, hf::kW, hf::kFJ, hf::kScfG, hf::kScfX, hf::kScfZ, e, &e1, &ej, &ex, &enn, d.na, d.nb, d.n,
         nactive, d.restricted, d.iterations);
  const double escf = *e;
  if (d.restricted == 0) spin_line(d);

  // Step 6: report, core orbitals first, orbital save.
  scf_report(escf, e1, ej, ex, nuclear, d.n, 0);
  char path[rec::kNameBytes] = {};
  if (master) {
    disk_read(rec::kScfSave, 0, path, sizeof path);
    path[sizeof path - 1] = '\0';
  }
  sortCnc(hf::kS, hf::kCcore, hf::kCa, hf::kEa, d.n, d.nc, d.na);
  if (d.restricted == 0) sortCnc(hf::kS, hf::kCcore, hf::kCb, hf::kEb, d.n, d.nc, d.nb);
  if (master)
    saveCnn(path, hf::kCa, d.restricted != 0 ? hf::kCa : hf::kCb, hf::kEa, d.restricted != 0 ? hf::kEa : hf::kEb, d.n);

  // The potential at the "$espmap" points, placed on the first energy.
  if (c.esp_n < 0) {
    isodens(rec::kMolecule, basis_rec::kBasis, hf::kD, hf::kEspRwg, c.esp_d, -c.esp_n, 1e-10, d.cut);
    if (master) disk_write_int32(hf::kEspN, -c.esp_n);
  }
  if (c.esp_n != 0)
    esp_v(rec::kMolecule, basis_rec::kBasis, hf::kD, hf::kEspRwg, hf::kEspV, std::abs(c.esp_n), d.cut, 1, d.four);

  // Step 7: SCF properties.
  if (closed && strkey(c.keys, "E2DIPOLE") >= 1) E2dipole(hf::kSxyz, hf::kCa, hf::kEa, d.n, d.nc, d.na - d.nc);
  if (c.magnetic != 0 && closed)
    CmagHF(integrals, magnetic, "Sh", "Hh", hf::kFh, hf::kCa, threshold, hf::kEa, hf::kD1mag, hf::kF1mag, d.na, d.n,
           d.iterations);

  // Step 8: the correlated method; "Energy" and "Ec" take its energy.
  if (klass == ScfClass::kTwoConfiguration) {
    double t1 = 0.0, t2 = 0.0;
    ETCSCFI(hf::kS, hf::kH, integrals, hf::kCa, hf::kEa, e, threshold, &t1, &t2, &enn, d.na - 1, d.n, d.iterations);
    store_correlated(e, escf);
  }
  if (is(word, "CID_OLD")) {
    ECIDI(integrals, hf::kCa, hf::kCb, hf::kEa, hf::kEb, hf::kDa, d.threshold, hf::kD, hf::kW, e, d.nc, d.na - d.nc,
          d.nb - d.nc, d.n, d.restricted, d.iterations);
    store_correlated(e, escf);
  }
  if (is(word, "OMP2") || is(word, "OCID")) {
    const auto optimised = is(word, "OMP2") ? EOMP2 : EOCID;
    optimised(integrals, hf::kFa, hf::kFb, hf::kCa, hf::kCb, hf::kEa, d.threshold, hf::kEb, hf::kDa, hf::kDb, hf::kD,
              hf::kW, e, d.nc, d.na - d.nc, d.nb - d.nc, nactive, d.n, d.restricted, d.iterations);
    store_correlated(e, escf);
  }
  if (is(word, "CCD_OLD")) {
    ECCDI(integrals, hf::kCa, hf::kCb, hf::kEa, hf::kEb, e, d.threshold, d.nc, d.na - d.nc, d.nb - d.nc, d.n,
          d.restricted, d.iterations);
    store_correlated(e, escf);
  }
  if (sd_word) {
    double eref[2] = {escf, 0.0};
    const double conv[2] = {d.threshold, d.threshold};
    rsd_Energy(integrals, hf::kH, hf::kFa, hf::kD, hf::kW, hf::kCa, d.eemin, hf::kEa, hf::kSxyz, &enn, eref, e, word,
               d.nc, d.na - d.nc, d.n - d.na, d.n, nstates, c.state[0], c.state[1], level >= 1 ? 1 : 0, c.ci_niter,
               c.ci_ndiis[0], c.ci_ndiis[1], c.ci_v4, conv);
    // The CIS words leave the total energy of their state at e[state].
    const int at = cis_states ? c.state[0] : 0;
    store_correlated(e + at, escf);
  }
  if (pt_word) {
    const double eref[2] = {escf, 0.0};
    rpt_Energy(rec::kMolecule, basis_rec::kBasis, kFunctionalRecord, rec::kGridRecord, rec::kGridW, integrals,
               hf::kFa, hf::kCa, hf::kEa, hf::kD, hf::kW, eref, e, word, d.nc, d.na - d.nc, d.n - d.na, d.n, c.ci_v4,
               level >= 1 ? 1 : 0, d.eemin, d.threshold, c.ci_niter);
    store_correlated(e, escf);
  }
  if (ci_level >= 0) {
    const double conv[2] = {d.threshold, d.threshold};
    rCIn_Energy(integrals, hf::kH, hf::kD, hf::kW, hf::kCa, hf::kEa, &enn, e, ci_level, d.nc, d.na - d.nc,
                d.nb - d.nc, d.n, nstates, c.state[0], level >= 1 ? 1 : 0, c.ci_niter, conv);
    store_correlated(e + c.state[0], escf);
  }
  if (local_word) {
    const double conv[2] = {d.threshold, d.threshold};
    rsdl_Energy(integrals, hf::kS, hf::kSxyz, hf::kFa, hf::kD, hf::kW, c.ci_ecut, hf::kWxyz, hf::kCa, hf::kEa, &escf, e,
                word, d.natom, d.nc, d.na - d.nc, d.n - d.na, d.n, nstates, c.state[0], level >= 1 ? 1 : 0,
                d.iterations, conv);
    store_correlated(e, escf);
  }
  if (local_two_space) {
    const double conv[2] = {d.threshold, d.threshold};
    rsdl2_Energy(integrals, hf::kH, hf::kS, hf::kSxyz, hf::kFa, hf::kD, hf::kW, hf::kWxyz, hf::kCa, hf::kEa, nullptr,
                 &escf, e, word, d.natom, d.nc, d.na - d.nc, d.n - d.na, d.n, inner_o, inner_v, c.n_lead, nstates,
                 c.state[0], level >= 1 ? 1 : 0, d.iterations, conv, strkey(c.keys, "LCCD_CHECKS") > 0 ? 1 : 0);
    store_correlated(e, escf);
  }
  if (two_space) {
    double eref[2] = {escf, 0.0};
    const double conv[2] = {d.threshold, d.threshold};
    rsd2p_Energy(integrals, hf::kH, hf::kS, hf::kProjSfp, hf::kProjSpp, hf::kFa, hf::kD, hf::kW, hf::kProjWfp,
                 hf::kProjWpp, hf::kCa, hf::kEa, &enn, eref, e, word, d.nc, d.na - d.nc, d.n, c.nb1, nstates,
                 c.state[0], level >= 1 ? 1 : 0, c.ci_niter, c.ci_ndiis[0], conv);
    store_correlated(e, escf);
  }
  if (usd_word) {
    const double eref[2] = {escf, 0.0};
    const double conv[2] = {d.threshold, d.threshold};
    const UsdReference ref{integrals, hf::kFa, hf::kFb, hf::kCa, hf::kCb, hf::kEa, hf::kEb,
                           hf::kDa,   hf::kDb, hf::kD,  hf::kW,  d.eemin};
    usd_Energy(ref, eref, e, word, d.nc, d.na - d.nc, d.nb - d.nc, d.n - d.na, d.n - d.nb, d.n, level >= 1 ? 1 : 0,
               c.ci_niter, c.ci_v4, conv);
    store_correlated(e, escf);
  }
  const bool mp2 = is(word, "MP2") && c.direct == 0;
  if (mp2) {
    EMP2I(integrals, hf::kCa, hf::kCb, hf::kEa, hf::kEb, hf::kFa, threshold, hf::kFb, hf::kDa, hf::kDb, hf::kD, hf::kW,
          e, d.nc, d.na - d.nc, d.nb - d.nc, d.n, d.restricted, level >= 1 ? 1 : 0);
    store_correlated(e, escf);
  }

  // MP2 over orbitals semicanonical with the functional's Fock matrix.
  const bool mp2df = is(word, "MP2DF"), mp2df_param = is(word, "MP2DF_PARAM");
  if (mp2df || mp2df_param) {
    const XcGridTerms xc{df_F0nn, df_F0nn_g};
    if (mp2df)
      EMP2DF(xc, rec::kMolecule, basis_rec::kBasis, kFunctionalRecord, nullptr, rec::kGridRecord, rec::kGridW,
             integrals, hf::kCa, hf::kCb, hf::kEa, hf::kEb, hf::kFa, hf::kFb, hf::kDa, hf::kDb, e, d.nc, d.na - d.nc,
             d.nb - d.nc, d.n, d.restricted, 1);
    else
      EMP2DF_param(xc, rec::kMolecule, basis_rec::kBasis, kFunctionalRecord, rec::kGridRecord, rec::kGridW,
                   integrals, hf::kCa, hf::kCb, hf::kEa, hf::kEb, hf::kFa, hf::kFb, hf::kDa, hf::kDb, e, d.nc,
                   d.na - d.nc, d.nb - d.nc, d.n, d.restricted);
    store_correlated(e, escf);
  }

  // Direct integrals: the closed-shell MP2 energy from half-transformed pairs.
  if (is(word, "MP2") && c.direct != 0 && closed) {
    EMP2oo(rec::kMolecule, basis_rec::kBasis, hf::kEstimates, hf::kCa, hf::kEa, e, d.cut, d.nc, d.na - d.nc, d.n);
    store_correlated(e, escf);
  }

  if (is(word, "LMP2") && c.direct != 0) {
    ELMP2(rec::kMolecule, basis_rec::kBasis, hf::kEstimates, hf::kCa, hf::kEa, e, d.cut, d.nc, d.na - d.nc, d.n);
    store_correlated(e, escf);
  }

  // CISPT2 prints its states; "Energy" stays the SCF energy. Its frozen core
  // is that of "$mcscf" when the group was read.
  if (is(word, "CISPT2")) {
    int32_t ncore = d.nc;
    if (master && disk_inquire(rec::mc::kMcscfNc)) ncore = disk_read_int32(rec::mc::kMcscfNc);
    mpi_message(&ncore, 1, kMsgInt32, 0, 'b');
    ECISPT2(hf::kH, integrals, hf::kCa, &enn, e, ncore, d.na - ncore, d.nb - ncore, d.n, nstates);
  }

  // The CIS states; "Energy" is that of the state the gradient follows.
  const bool cis = is(word, "CIS");
  if (cis) {
    ECISI(integrals, hf::kSxyz, hf::kCa, hf::kCb, hf::kEa, hf::kEb, d.threshold, hf::kD, conv_rec::kDaT,
          conv_rec::kDbT, conv_rec::kDaN, conv_rec::kDbN, conv_rec::kWaCIS, conv_rec::kWbCIS, conv_rec::kFaT,
          conv_rec::kFbT, conv_rec::kDaX, conv_rec::kDbX, conv_rec::kTCIS, conv_rec::kYCIS, conv_rec::kXCIS,
          conv_rec::kTCISM, conv_rec::kYCISM, e, master ? block + nstates + 1 : nullptr, d.na, d.nb, d.n,
          d.restricted, nstates, d.iterations);
  }
  // A restricted SCF keeps one orbital set: its virtual orbitals are those of "Ca".
  if (is(word, "CISM"))
    ECISM(integrals, hf::kCa, closed ? hf::kCa : hf::kCb, hf::kEa, closed ? hf::kEa : hf::kEb, d.threshold, conv_rec::kDaT, conv_rec::kFaT,
          conv_rec::kTCIS, conv_rec::kCisTrial, conv_rec::kCisProducts, conv_rec::kCisDiagonal,
          conv_rec::kCisSubspace, e, d.na, d.nb, d.n, nstates);
  if (master && (cis || is(word, "CISM"))) {
    const double ec = e[c.state[0]] - escf;
    disk_write(rec::kEnergy, 0, e + c.state[0], sizeof(double));
    disk_write(hf::kEc, 0, &ec, sizeof ec);
  }

  // Step 9: the correlated density and its natural orbitals: after MP2 "D"
  // is its relaxed density, for the words not built yet the SCF density.
  if (natural_flag(word) || klass == ScfClass::kActiveSpace) {
    correlated_density_report(nuclear, d.n, closed ? 1 : 0);
    natural_orbitals(hf::kCa, hf::kCo, hf::kOn, d.nc, d.na, d.n);
  }

  // Step 10: the ladder of correlation-potential weights, reference "Da", "Db".
  if (level == -5 || level == -4) {
    for (int k = 0; k < 6;) {
      const double x = std::ldexp(1.0, 2 * k);
      const bool last = 2.0 * x > d.wv;
      itVcHF(hf::kH, integrals, hf::kDa, hf::kDb, hf::kCa, hf::kCb, enn, last ? d.wv : x, threshold, hf::kEa, hf::kEb,
             hf::kItDa, hf::kItDb, hf::kItFa, hf::kItFb, hf::kItVa, hf::kItVb, hf::kItUa, hf::kItUb, "itHa", "itHb",
             hf::kItXa, hf::kItXb, hf::kItYa, hf::kItYb, "itC0a", "itC0b", "itG", "itX", "itY", d.na, d.nb, d.n,
             d.restricted, level == -5 ? 1 : 0, d.iterations, 25);
      if (last) break;
      ++k;
    }
    if (d.restricted == 0) spin_line(d);
    if (master) {
      double ta = 0.0, tb = 0.0;
      tracDnn(hf::kItDa, hf::kT, &ta, 0, 1, d.n);
      if (closed)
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
  if (level == 1 && cis) {
    // The density report of step 9 left "Da" = "Db" = D / 2 for a closed
    // shell; the state's terms are added to the SCF density, so it comes back.
    if (closed) scfDnn(hf::kDa, nullptr, hf::kCa, d.n, d.na);
    // The state's relaxed and transition densities from ECISI.
    GHF(rec::kMolecule, basis_rec::kBasis, d.necp != 0 ? basis_rec::kECP : nullptr, hf::kDa, hf::kDb, hf::kW, d.cut,
        conv_rec::kDaN, conv_rec::kDbN, conv_rec::kWaCIS, conv_rec::kWbCIS, conv_rec::kDaT, conv_rec::kDbT,
        rec::kGradient, c.field, c.state[0], closed ? 1 : 0);
  } else if (level == 1 && c.direct != 0) {
    GHF(rec::kMolecule, basis_rec::kBasis, d.necp != 0 ? basis_rec::kECP : nullptr, hf::kDa, hf::kDb, hf::kW, d.cut,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, rec::kGradient, c.field, 0, closed ? 1 : 0);
  } else if (level == 1) {
    // The active-space SCFs and the methods whose rows say so have written
    // their two-particle density over the record already; the SCF's goes there here.
    if (klass != ScfClass::kActiveSpace && !mcscf && !hf_method_writes_density(word, method_case)) {
      if (closed)
        DJKrI(integrals, hf::kDa, hf::kDa, d.n);
      else
        DJKuI(integrals, hf::kDa, hf::kDb, hf::kDa, hf::kDb, d.n);
    }
    ExSTV(rec::kMolecule, basis_rec::kBasis, d.necp != 0 ? basis_rec::kECP : nullptr, hf::kD, hf::kW, rec::kGradient,
          d.cut, c.field, c.state[0] == c.state[1] ? 1 : 0, 1, d.four);
    // The localised words also depend on the dipole integrals of their localisation.
    if (d.four == 0)
      ExSr(d.cut, rec::kMolecule, basis_rec::kBasis, local_word || local_two_space ? hf::kWxyz : nullptr,
           rec::kGradient);
    if (two_space)
      ExSab(d.cut, rec::kMolecule, basis_rec::kBasis, basis_rec::kBasis1, hf::kProjWfp, hf::kProjWpp, rec::kGradient);
    intVxDI(d.cut, rec::kMolecule, basis_rec::kBasis, integrals, rec::kGradient, d.four, c.v_alg);
    if (pt_word) rpt_add_gradient(rec::kMolecule, rec::kGradient);
  }

  // Step 13: the integral records go last, as they came last.
  if (magnetic != nullptr) disk_free(magnetic);
  if (integrals != nullptr) disk_free(integrals);
  if (master) arena_free(block);
}

void Energy_HF2_M(const char*, const char*, const char*, const char*, const char*, int) {}

}  // namespace qv
