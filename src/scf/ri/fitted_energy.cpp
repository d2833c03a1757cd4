// The density-fitted Hartree-Fock energy driver (Energy_HF2RI) and the
// three-index set-up (riintV).
//
// Per evaluation: the control records (master, broadcast), the work
// records, the one-electron integrals, the fit metric and its inverse, the
// estimates and plan with each process's three-index records (not with
// "direct"), one fitted SCF, the report, at level 1 the SCF's nuclear
// gradient, core orbitals first and the orbital save, the closed-shell
// dipole-coupling analysis on request and magnetic response preparation,
// the correlated method (MP2, CIS, the closed-shell singles-doubles words
// through the driver its caller hands in) with the natural orbitals of its density
// (of the SCF density for the words with no method here), the potentials at
// the "$espmap" points and of the auxiliary charges, the
// correlation-potential ladder (levels -4, -5), the MP2 gradient; the
// three-index records go last, as they came last. Words and cases whose method is not built yet
// stop before any integral with one line naming it.
// Tests: the decks tests/decks/rihf_*.in, rimp2_*.in, ricis_*.in, riccsd_*.in,
// ri_sd_refused_*.in, ri_ccsdsd_refused_*.in, ri_ccsdsd_exact_fit.py and
// rihf_gradient_differences.py; riintV in tests/scf/ri/fitted_magnetic_test.cpp.
#include "scf/ri/fitted_energy.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/print_keys.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/result_dipole.hpp"
#include "runtime/timer.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/xc/records.hpp"
#include "integrals/two_electron/fit_nuclear.hpp"
#include "integrals/two_electron/fit_process_map.hpp"
#include "integrals/two_electron/magnetic_three_index.hpp"
#include "integrals/two_electron/pair_fit.hpp"
#include "integrals/two_electron/shell_pair_estimates.hpp"
#include "integrals/two_electron/three_index_integrals.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "scf/hartree_fock/dipole_coupling.hpp"
#include "scf/hartree_fock/guess.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/hartree_fock/scf_controls.hpp"
#include "scf/hartree_fock/scf_report.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/one_electron_gradient.hpp"
#include "scf/kernels/projections.hpp"
#include "scf/kernels/record_arithmetic.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/spin_and_lists.hpp"
#include "scf/kernels/unconverged_scf.hpp"
#include "scf/ri/cis_start_data.hpp"
#include "scf/ri/fit_coulomb.hpp"
#include "scf/ri/fit_metric.hpp"
#include "scf/ri/fitted_correlation_potential.hpp"
#include "scf/ri/fitted_gradient.hpp"
#include "scf/ri/fitted_magnetic_response.hpp"
#include "scf/ri/mp2_dft_fock.hpp"
#include "scf/ri/grid_xc_matrices.hpp"
#include "scf/ri/mp2_drivers.hpp"
#include "scf/ri/records.hpp"
#include "scf/ri/rihf_solvers.hpp"

namespace qv {

namespace {

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Magnetic response: the field-derivative overlap and core Hamiltonian, the
// first-order two-electron matrices (master, 3 n(n+1)/2) and the response
// records of one call.
constexpr const char* kSh = "Sh";
constexpr const char* kHh = "Hh";
constexpr const char* kFh = "Fh";
constexpr const char* kD1 = "D1mag";
constexpr const char* kF1 = "F1mag";
// The correlation-potential ladder: per-process half transforms and the
// conjugate-gradient passes of one Newton step.
constexpr const char* kLadderHalfA = "itVmna";
constexpr const char* kLadderHalfB = "itVmnb";
constexpr int kLadderInner = 25;
// Its record set about the SCF densities and orbitals.
constexpr PotentialRecords kLadder{.Da = hf::kDa, .Db = hf::kDb, .Ca = hf::kCa, .Cb = hf::kCb, .ea = hf::kEa,
                                   .eb = hf::kEb, .itDa = fit::kLadderDa, .itDb = fit::kLadderDb,
                                   .itFa = fit::kLadderFa, .itFb = fit::kLadderFb, .itVa = fit::kLadderVa,
                                   .itVb = fit::kLadderVb, .itUa = fit::kLadderUa, .itUb = fit::kLadderUb,
                                   .itHa = fit::kLadderHa, .itHb = fit::kLadderHb, .itXa = fit::kLadderXa,
                                   .itXb = fit::kLadderXb, .itYa = fit::kLadderYa, .itYb = fit::kLadderYb,
                                   .itC0a = fit::kLadderC0a, .itC0b = fit::kLadderC0b, .itG = fit::kLadderG,
                                   .itX = fit::kLadderX, .itY = fit::kLadderY};

// Words that run the SCF only and then analyse its density like a
// correlated one.
bool analysis_only(const char* word) { return is(word, "RIMP4"); }

// The closed-shell singles-doubles words: the method name after "RI", or
// null for any other word.
const char* sd_method(const char* word) {
  for (const char* w : {"RIMP3", "RIMP4D", "RIMP4DQ", "RIMP4SDQ", "RIMP4SDTQ", "RICID", "RICISD", "RICCD", "RICCSD",
                        "RICCSDSD"})
    if (is(word, w)) return word + 2;
  return nullptr;
}

// The words of the density-fitted AO-basis bench.
bool bench_word(const char* word) { return std::strncmp(word, "RI_R_", 5) == 0; }

// What this driver cannot give yet stops here, before any integral.
void check_word(const char* word, int level, const ScfControl& c, int procedure, int four, int restricted, int na,
                int nb, int nc, int n, int nfit, bool esp_steps, const FittedSd* sd, const FittedBench* bench) {
  if (bench_word(word)) {
    if (bench == nullptr) not_available("theory %s: the density-fitted AO-basis bench", word);
    if (four != 0) stop_together(" theory %s needs the non-relativistic Hamiltonian, not \"four\"=%d\n", word, four);
    bench->check(word, level, restricted, na, nb, nc, n, nfit, c.direct);
  }
  if (const char* m = sd_method(word)) {
    if (sd == nullptr || sd->serves(m) == 0) not_available("theory %s with density fitting", word);
    if (restricted == 0 || na != nb) stop_together(" %s needs a closed-shell reference\n", word);
    if (c.direct != 0) stop_together(" %s needs stored three-index integrals: remove direct=1 from $integral\n", word);
    if (level == 1) stop_together(" %s has no nuclear gradient: use task=energy\n", word);
    // The excited state: one of the nstates - 1 excited states (state 0 is
    // the reference), each started from a CIS vector.
    if (is(word, "RICCSDSD")) {
      const int s = c.state[0], m = std::max(c.state[2], 1);
      if (s < 1 || s >= m)
        stop_together(
            " $control state=%d %d: %s takes one excited state, 1 to the number of states less one (0 is the "
            "reference)\n",
            s, m, word);
      const long long nvo = static_cast<long long>(na - nc) * (n - na);
      if (m - 1 > nvo)
        stop_together(" $control state: %d excited states asked for, %s has %lld single excitations\n", m - 1, word,
                      nvo);
    }
  }
  const bool mp2 = is(word, "RIMP2"), cis = is(word, "RICIS");
  if ((mp2 || cis) && restricted != 0 && na != nb)
    stop_together(" %s needs a closed-shell or unrestricted reference (restrict=0)\n", word);
  if (cis && c.direct != 0)
    stop_together(" RICIS needs stored three-index integrals: remove direct=1 from $integral\n");
  if (cis) {
    const long long v = cis_excitations(nc, na - nc, nb - nc, n, restricted);
    if (c.state[2] > v)
      stop_together(" RICIS: %d states asked for, but there are only %lld single excitations\n", c.state[2], v);
  }
  const bool mp2df = is(word, "RIMP2DF") || is(word, "RIMP2DF_PARAM");
  if (mp2df && c.direct != 0)
    stop_together(" %s needs stored three-index integrals: remove direct=1 from $integral\n", word);
  if (mp2df && level != 0) stop_together(" %s has no nuclear gradient or tasks of its own: use task=energy\n", word);
  if (mp2df && restricted != 0 && na != nb)
    stop_together(" %s needs a closed-shell or unrestricted reference (restrict=0)\n", word);
  if (mp2df && four != 0) stop_together(" %s needs the non-relativistic Hamiltonian, not \"four\"=%d\n", word, four);
  if (!is(word, "RIHF") && !is(word, "RIHFDF") && !mp2 && !cis && !mp2df && !analysis_only(word) &&
      sd_method(word) == nullptr && !bench_word(word)) {
    if (std::strncmp(word, "LE", 2) == 0 || is(word, "RILHF") || is(word, "RILMP2") || is(word, "RILMP2_NO"))
      not_available("theory %s: the local fitted methods", word);
    not_available("theory %s with density fitting", word);
  }
  if ((cis || analysis_only(word)) && level == 1) stop_together(" %s has no nuclear gradient: use task=energy\n", word);
  // Only its start vectors and integrals are built; the SCF energy must not stand in for a state's.
  if (cis) not_available("theory RICIS (the density-fitted CIS excitation energies)");
  // The ladder and the magnetic response read the stored three-index records.
  if ((level == -4 || level == -5) && c.direct != 0)
    stop_together(
        " theory %s: the correlation-potential ladder needs stored three-index integrals, not \"$integral "
        "direct=%d\"\n",
        word, c.direct);
  const bool closed = restricted != 0 && na == nb;
  if (c.magnetic != 0 && closed && c.direct != 0)
    stop_together(" theory %s: the magnetic response needs stored three-index integrals, not \"$integral direct=%d\"\n",
                  word, c.direct);
  if (c.magnetic != 0 && closed && four != 0)
    stop_together(" theory %s: the magnetic response needs the non-relativistic Hamiltonian, not \"four\"=%d\n", word,
                  four);
  if (c.dual != 0) not_available("the dual-basis overlap step (intSproj)");
  if (c.esp_n != 0 && !esp_steps) not_available("the electrostatic potential of the SCF (esp_q)");
  if (procedure == -1 && c.direct != 0)
    stop_together(" $scf procedure=diis needs stored three-index integrals: remove direct=1 from $integral\n");
}

// The nuclear gradient from the densities the SCF or the MP2 driver left:
// one-electron terms with the nuclear repulsion, the fit metric, then the
// three-index terms (stored: the value record now holds the gradient
// density; recomputed: k coefficient/density pairs and the half-transformed
// density, freed here).
void gradient_terms(const char* index, const char* values, double cut, const double* field, int ecp, int four,
                    int restricted, int na, int nb, int k, int invert, double vcut) {
  ExSTV(rec::kMolecule, fit::kBasis, ecp != 0 ? fit::kEcp : nullptr, hf::kD, hf::kW, rec::kGradient, cut, field, 1, 1, four);
  riVxDmm(fit::kMetricDensity, rec::kGradient, rec::kMolecule, fit::kFitBasis, fit::kInverseSlot, 0, 0.0);
  riVxDmm_shift(fit::kMetricDensity, rec::kGradient, rec::kMolecule, fit::kFitBasis, fit::kInverseSlot, 0.0, invert,
                vcut);
  if (values != nullptr) {
    riintVxD(rec::kMolecule, fit::kBasis, fit::kFitBasis, fit::kAtomProcesses, fit::kAtomPairProcesses, cut, 0.0, nullptr, nullptr, index, values,
             rec::kGradient, four);
    return;
  }
  riVxDmDnn_d(fit::kCoefficientsJ, fit::kDensityJ, rec::kGradient, rec::kMolecule, fit::kBasis, fit::kFitBasis, cut, k, four);
  riVxDmonCno_d(fit::kHalfA, hf::kCa, rec::kGradient, rec::kMolecule, fit::kBasis, fit::kFitBasis, cut, fit::kAtomProcesses, fit::kAtomPairProcesses, 0, na,
                four);
  if (restricted == 0)
    riVxDmonCno_d(fit::kHalfB, hf::kCb, rec::kGradient, rec::kMolecule, fit::kBasis, fit::kFitBasis, cut, fit::kAtomProcesses, fit::kAtomPairProcesses, 0, nb,
                  four);
  if (restricted == 0) disk_free(fit::kHalfB);
  disk_free(fit::kHalfA);
}

}  // namespace

void riintV(const char* molecule, const char* basis, const char* fit, const char* estimates, const char* Kpr,
            const char* Krr, double tau, double eps, const char* fit_shells, const char* nuclear,
            const char* pair_index, const char* pair_values, const char* index, const char* values,
            const char* magnetic_index, const char* magnetic_values, int four, int by_degree) {
  if (magnetic_values != nullptr && four != 0)
    stopf(" the magnetic three-index integrals need the non-relativistic Hamiltonian, not four=%d\n", four);
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* B = rdbas(1, basis, mol);
  BasisBlock* F = rdbas(1, fit, mol);
  const int ns = B->nshell, nat = B->natom;
  if (fit_shells != nullptr) disk_write(fit_shells, 0, F->fshell, 4 * (int64_t{F->nshell} + 1));
  int64_t* integrals = arena_alloc<int64_t>(2 * (int64_t{Nproc} + 1));
  int64_t* blocks = integrals + Nproc + 1;
  int32_t* partners = arena_alloc<int32_t>(int64_t{nat} * nat + nat);
  int32_t* owner = partners + int64_t{nat} * nat;

  timer("integral estimates", '0');
  timer("integral estimates", '-');
  const int64_t np = packed_size(ns);
  double* Q = arena_alloc<double>(np + 1);
  QffNN(B, Q, tau);
  vrrmap1nn(Q, B->fshell, B->satom, partners, owner, blocks, tau, integrals, ns, nat);
  if (master) {
    disk_write(estimates, 0, Q, 8 * np);
    disk_write(Kpr, 0, owner, 4 * int64_t{nat});
    disk_write(Krr, 0, partners, 4 * int64_t{nat} * nat);
  }
  arena_free(Q);
  timer("integral estimates", '+');
  timer("integral estimates", 'r');

  if (nuclear != nullptr) {
    double* v = master ? arena_alloc<double>(int64_t{F->nbf} + 1) : nullptr;
    VbqN(mol, F, v);
    if (master) {
      disk_write(nuclear, 0, v, 8 * int64_t{F->nbf});
      arena_free(v);
    }
  }
  if (pair_values != nullptr) {
    timer("Two-Center Fit", '0');
    CfffI(pair_values, pair_index, B, F, owner, partners, tau, eps, kFitChargePotentials, four);
    timer("Two-Center Fit", 'r');
  }
  // Per-process lines only with several processes; the sparsity line
  // (dense count over stored count) only for the plain integrals.
  const auto counts = [&](bool sparsity) {
    if (!master) return;
    for (int p = 0; Nproc > 1 && p < Nproc; ++p)
      std::printf(" %11lld blocks, %12lld integrals on node %2d\n", static_cast<long long>(blocks[p]),
                  static_cast<long long>(integrals[p]), p);
    std::printf(" %11lld blocks, %12lld integrals total\n", static_cast<long long>(blocks[Nproc]),
                static_cast<long long>(integrals[Nproc]));
    if (sparsity) {
      const double dense = double(F->nbf) * B->nbf * B->nbf;
      std::printf(" sparsity=%3.1lf\n", integrals[Nproc] > 0 ? dense / double(integrals[Nproc]) : 0.0);
    }
    std::fflush(stdout);
  };
  if (values != nullptr) {
    timer("Coulomb-type Integrals", '0');
    (by_degree != 0 ? VfffI_L1 : VfffI)(values, index, B, F, owner, partners, tau, integrals, blocks, four);
    counts(true);
    timer("Coulomb-type Integrals", 'r');
  }
  if (magnetic_values != nullptr) {
    timer("Coulomb-type Integrals", '0');
    VabbhI(magnetic_values, magnetic_index, nullptr, B, F, integrals, tau, blocks);
    counts(false);
    timer("Coulomb-type Integrals", 'r');
  }
  arena_free(partners);
  arena_free(integrals);
  arena_free(F);
  arena_free(B);
  arena_free(mol);
}

void Energy_HF2RI(const char* theory, int level, const EspSteps* esp, const FittedSd* sd, const FittedBench* bench) {
  // Control records.
  ScfControl c{};
  const ScfData d = read_scf_controls(c);
  const int n = d.n, nfit = d.nfit, na = d.na, nb = d.nb, nc = d.nc, natom = d.natom;
  const int four = d.four, necp = d.necp, restricted = d.restricted;
  const bool closed = restricted != 0 && na == nb;
  const int iterations = d.iterations, procedure = d.procedure, invert = d.invert;
  const double cut = d.cut, threshold = d.threshold, eemin = d.eemin;
  double vcut = d.vcut;
  if (!(vcut > 0.0)) vcut = fit::kDefaultShift;
  const int nstates = std::max(c.state[2], 1);
  char word[rec::kWordBytes] = {};
  std::strncpy(word, theory, sizeof word - 1);
  check_word(word, level, c, procedure, four, restricted, na, nb, nc, n, nfit, esp != nullptr, sd, bench);
  const bool direct = c.direct != 0;
  int32_t naux = master ? disk_read_int32(basis_rec::kEspNa) : 0;  // auxiliary charges of "Basis3"
  mpi_message(&naux, 1, kMsgInt32, 0, 'b');

  // Work records and the state-energy block.
  const int64_t np = packed_size(n), mp = packed_size(nfit);
  double* block = nullptr;
  if (master) {
    // Before the integrals: the store frees only its newest record.
    if (level == 1) disk_alloc(rec::kGradient, 8 * 3 * int64_t{natom});
    disk_alloc(fit::kAtomProcesses, 4 * int64_t{natom});
    disk_alloc(fit::kAtomPairProcesses, 4 * int64_t{natom} * natom);
    disk_alloc(hf::kAtomFunctions, 4 * (int64_t{natom} + 1));
    disk_alloc(hf::kShellFunctions, 4 * (int64_t{n} + 1));
    disk_alloc(hf::kS12, 8 * 2 * np);
    for (const char* r : {hf::kDa, hf::kDb, hf::kD, hf::kW, hf::kFJ}) disk_alloc(r, 8 * np);
    disk_alloc(fit::kNaturalOrbitals, 8 * int64_t{n} * n);
    disk_alloc(fit::kOccupations, 8 * int64_t{n});
    disk_alloc(kFh, 8 * 3 * np);
    if (is(word, "RIHFDF")) {
      disk_alloc(fit::kPotentialsA, 8 * fit::kPotentialSlots * np);
      disk_alloc(fit::kPotentialsB, 8 * fit::kPotentialSlots * np);
    }
    block = arena_alloc<double>(2 * (int64_t{nstates} + 1));
    for (int64_t k = 0; k < 2 * (int64_t{nstates} + 1); ++k) block[k] = 0.0;
    disk_read(rec::kWeight, 0, block + nstates + 1, 8 * int64_t{nstates});
  }
  disk_alloc(fit::kFitShells, 4 * (int64_t{nfit} + 1));
  disk_alloc(fit::kMetric, 8 * fit::kMetricSlots * mp);
  disk_alloc(fit::kMetricDensity, 8 * mp);
  disk_alloc(fit::kDensityJ, 8 * 2 * np);
  disk_alloc(fit::kCoefficientsJ, 8 * 2 * int64_t{nfit});

  // One-electron integrals, the metric, the three-index records.
  double enn = 0.0, nuclear[hf::kDipoleValues] = {};
  const bool magnetic = c.magnetic != 0;
  intSTV(cut, rec::kMolecule, necp != 0 ? fit::kEcp : nullptr, fit::kBasis, hf::kS, hf::kH, hf::kT, hf::kSxyz,
         magnetic ? kSh : nullptr, magnetic ? kHh : nullptr, hf::kAtomFunctions, hf::kShellFunctions, &enn, c.field,
         nuclear, four);
  if (c.esp_n > 0) esp->charges(&enn, c.esp_n, cut, four);
  if (naux > 0) {
    riVmnnDm_d(fit::kEspH, fit::kEspQa, rec::kMolecule, fit::kBasis, basis_rec::kBasis3, 1, cut, four);
    if (master) {
      add_Xn(hf::kH, hf::kH, fit::kEspH, 0, 0, 0, 1.0, 1.0, np);
      disk_free(fit::kEspH);
    }
    riVmm(fit::kEspV, nullptr, nullptr, rec::kMolecule, basis_rec::kBasis3, 0, 0.0, 0);
  }
  diagSnn(hf::kS, hf::kS12, n);
  riVmm(fit::kMetric, fit::kMoments, fit::kFitShells, rec::kMolecule, fit::kFitBasis, fit::kInverseSlot, 0.0, 0);
  if (bench_word(word)) {
    // The bench's fitting tests read the metric itself beside its inverse.
    double* metric = arena_alloc<double>(mp);
    disk_read(fit::kMetric, 0, metric, 8 * mp);
    disk_write(fit::kMetric, 8 * fit::kMetricSlot * mp, metric, 8 * mp);
    arena_free(metric);
  }
  // With every eigenvalue kept the fit goes through the factor; the bench
  // reads the inverse itself.
  riVinv(fit::kMetric, fit::kMetric, fit::kInverseSlot, nfit, invert, vcut, level == 1,
         bench_word(word) ? MetricForm::inverse : MetricForm::factor);
  const char* index = direct ? nullptr : fit::kIndex;
  const char* values = direct ? nullptr : fit::kValues;
  const char* magnetic_index = direct || !magnetic ? nullptr : fit::kMagneticIndex;
  const char* magnetic_values = direct || !magnetic ? nullptr : fit::kMagneticValues;
  riintV(rec::kMolecule, fit::kBasis, fit::kFitBasis, hf::kEstimates, fit::kAtomProcesses, fit::kAtomPairProcesses, cut, vcut, fit::kFitShells, nullptr, nullptr,
         nullptr, index, values, magnetic_index, magnetic_values, four, c.v_alg);

  // The SCF; with a gradient to follow it leaves the gradient densities,
  // unless a correlated method follows that leaves its own. Level 2 gets no
  // Hessian here, so only level 1 asks for them.
  const char* sd_tail = sd_method(word);
  const bool correlated = is(word, "RIMP2") || is(word, "RICIS") || analysis_only(word) || sd_tail != nullptr;
  const int gradient = level == 1 && !correlated ? 1 : 0;
  const int mp2_gradient = level == 1 && is(word, "RIMP2") ? 1 : 0;
  double slot0 = 0.0, e1 = 0.0, ej = 0.0, ex = 0.0;
  double* e = master ? block : &slot0;
  // One record set for whichever solver runs.
  const FittedScfRecords solver{.index = index, .values = values, .molecule = rec::kMolecule, .basis = fit::kBasis,
                                .fit = fit::kFitBasis, .Kpr = fit::kAtomProcesses, .Krr = fit::kAtomPairProcesses,
                                .cut = cut, .four = four, .S = hf::kS, .H = hf::kH, .metric = fit::kMetric,
                                .Ca = hf::kCa, .Cb = hf::kCb, .ea = hf::kEa, .eb = hf::kEb, .Da = hf::kDa,
                                .Db = hf::kDb, .Fa = hf::kFa, .Fb = hf::kFb, .D = hf::kD, .W = hf::kW,
                                .DJ = fit::kDensityJ, .FJ = hf::kFJ, .FKnoA = fit::kExchangeA, .FKnoB = fit::kExchangeB,
                                .VmnoA = fit::kHalfA, .VmnoB = fit::kHalfB, .VmooA = fit::kOccupiedA,
                                .VmooB = fit::kOccupiedB, .PmnoA = fit::kHalfDensityA, .PmnoB = fit::kHalfDensityB,
                                .PmooA = fit::kOccupiedDensityA, .PmooB = fit::kOccupiedDensityB,
                                .dJ = fit::kCoefficientsJ, .PMM = fit::kMetricDensity, .scfG = hf::kScfG,
                                .scfX = hf::kScfX, .scfZ = hf::kScfZ, .diisFa = hf::kDiisFa, .diisFb = hf::kDiisFb,
                                .diisGa = hf::kDiisGa, .diisGb = hf::kDiisGb, .diisCa = hf::kDiisCa,
                                .diisCb = hf::kDiisCb, .e = e, .e1 = &e1, .ej = &ej, .ex = &ex, .enn = &enn, .na = na,
                                .nb = nb, .n = n, .restricted = restricted, .nfit = nfit, .threshold = threshold,
                                .depth = hf::kDiisVectors, .iterations = iterations, .gradient = gradient};
  // A start that no guess turned to the field (read, atomic, carried from
  // the last field) is turned here, or the SCF creeps on the level's turn.
  field_turned_start(hf::kCa, hf::kCb, n, na, nb, restricted, kCarriedTurned, nullptr);
  if (procedure == -1)
    EriHF_diis(solver);
  else if (direct)
    EriHF(solver);
  else
    EHFaI(solver);
  const double escf = *e;
  const auto spin_line = [&] {
    double s2 = 0.0;
    spin2nn(hf::kS, hf::kCa, hf::kCb, &s2, n, na, nb);
    if (master) {
      const double u = na - nb;
      std::printf(" Spin Squared = %10.6lf (%9.6lf)\n", s2, s2 - u * (u + 2.0) / 4.0);
    }
  };
  if (restricted == 0) spin_line();

  // Report, core orbitals first, orbital save.
  scf_report(escf, e1, ej, ex, nuclear, n, 1);
  // The SCF gradient before the core-first order: the recomputed
  // half-transformed density is indexed by the orbitals as the SCF left them.
  if (gradient != 0) gradient_terms(index, values, cut, c.field, necp, four, restricted, na, nb, 1, invert, vcut);

  save_scf_orbitals(n, nc, na, nb, restricted);
  refuse_unconverged_scf();
  if (bench_word(word) && master) bench->run(word, enn, natom, nfit, n, nc, na);
  if (closed && strkey(c.keys, "E2DIPOLE") >= 1) E2dipole(hf::kSxyz, hf::kCa, hf::kEa, n, nc, na - nc);
  if (is(word, "RIHFDF"))
    df_Vnn(rec::kMolecule, fit::kBasis, rec::kGridRecord, rec::kGridW, hf::kDa, hf::kDb, fit::kPotentialsA,
           fit::kPotentialsB, closed ? 1 : 0);
  if (magnetic && closed)
    CmagHF_ri(index, values, magnetic_index, magnetic_values, fit::kMetric, kSh, threshold, kHh, kFh, hf::kCa,
              hf::kEa, kD1, kF1, na, n, iterations);

  // The correlated method, then the natural orbitals of its density.
  if (is(word, "RIMP2")) {
    const int oa = na - nc, ob = nb - nc;
    if (direct)
      EriMP2(rec::kMolecule, fit::kBasis, fit::kFitBasis, fit::kAtomProcesses, fit::kAtomPairProcesses, fit::kMetric, cut, eemin, threshold,
             fit::kMetricDensity, fit::kCoefficientsJ, hf::kCa, hf::kCb, hf::kEa, hf::kEb, hf::kDa, hf::kDb, hf::kD,
             hf::kW, fit::kDensityJ, e, nc, oa, ob, n, restricted, nfit, four, mp2_gradient, iterations);
    else
      EMP2aI(index, values, fit::kMetric, fit::kMetricDensity, hf::kCa, hf::kCb, eemin, threshold, hf::kEa, hf::kEb,
             hf::kDa, hf::kDb, hf::kD, hf::kW, e, nc, oa, ob, n, restricted, nfit, mp2_gradient, iterations);
    if (master) {
      const double ec = *e - escf;
      disk_write(rec::kEnergy, 0, e, sizeof *e);
      disk_write(hf::kEc, 0, &ec, sizeof ec);
    }
  } else if (is(word, "RIMP2DF") || is(word, "RIMP2DF_PARAM")) {
    const Mp2DftRecords m{rec::kMolecule, fit::kBasis, kFunctionalRecord, nullptr, rec::kGridRecord, rec::kGridW,
                          index, values, fit::kMetric, fit::kMetricDensity, hf::kCa, hf::kCb, hf::kEa, hf::kEb,
                          hf::kFa, hf::kFb, hf::kDa, hf::kDb};
    if (is(word, "RIMP2DF"))
      EriMP2DF(m, e, nc, na - nc, nb - nc, n, nfit, restricted, 1);
    else
      EriMP2DF_param(m, e, nc, na - nc, nb - nc, n, nfit, restricted);
    if (master) {
      const double ec = *e - escf;
      disk_write(rec::kEnergy, 0, e, sizeof *e);
      disk_write(hf::kEc, 0, &ec, sizeof ec);
    }
    dipole_of_reference(word);
  } else if (is(word, "RICIS")) {
    EriCIS(index, values, fit::kMetric, fit::kMetricDensity, hf::kCa, hf::kCb, threshold, hf::kEa, hf::kEb,
           fit::kCisDiagonal, fit::kCisTrial, fit::kCisProducts, fit::kCisHalfA, fit::kCisHalfB, fit::kCisOccA,
           fit::kCisOccB, e, nc, na - nc, nb - nc, n, nfit, restricted, c.state[2], iterations);
  } else if (sd_tail != nullptr) {
    const double eref[2] = {escf, 0.0};
    const double conv[2] = {threshold, threshold};
    sd->run(fit::kIndex, fit::kValues, fit::kMetric, hf::kFa, hf::kCa, eref, e, sd_tail, nc, na - nc, n - na, n,
            nstates, c.state[0], nfit, conv);
    // The excited state leaves its total energy in its own slot.
    const int at = is(sd_tail, "CCSDSD") ? c.state[0] : 0;
    if (master) {
      const double ec = e[at] - escf;
      disk_write(rec::kEnergy, 0, e + at, sizeof *e);
      disk_write(hf::kEc, 0, &ec, sizeof ec);
    }
    // The fitted words make no density of their energy: "D" stays the SCF's.
    if (at > 0)
      no_dipole_of_energy(word, "the fitted singles-doubles words make no relaxed density");
    else
      dipole_of_reference(word);
  }
  if (correlated) {
    density_report(nuclear, n);
    natural_orbitals(hf::kCa, fit::kNaturalOrbitals, fit::kOccupations, nc, na, n);
  }
  if (c.esp_n != 0) esp->potential(c.esp_d, c.esp_n, cut, four);
  if (naux > 0) riVmnnDnn_d(fit::kEspVa, hf::kD, rec::kMolecule, fit::kBasis, basis_rec::kBasis3, 1, cut, four);

  // The ladder of correlation-potential weights 4^k while 2 4^k <= wv, then
  // wv itself (at most six steps), about the SCF densities "Da", "Db".
  if (level == -4 || level == -5) {
    for (int k = 0; k < 6; ++k) {
      const double x = std::ldexp(1.0, 2 * k);
      const bool last = 2.0 * x > d.wv;
      itVcHFri(hf::kH, index, values, fit::kMetric, kLadderHalfA, kLadderHalfB, enn, last ? d.wv : x, threshold,
               kLadder, na, nb, n, restricted, level == -5 ? 1 : 0, iterations, kLadderInner);
      if (restricted == 0) spin_line();
      if (last) break;
    }
  }

  // The MP2 gradient: its densities are built on the sorted orbitals; the
  // recomputed Coulomb term has two coefficient/density pairs.
  if (mp2_gradient != 0) gradient_terms(index, values, cut, c.field, necp, four, restricted, na, nb, 2, invert, vcut);

  // The three-index records go last, as they came last.
  if (magnetic_values != nullptr) disk_free(magnetic_values);
  if (magnetic_index != nullptr) disk_free(magnetic_index);
  if (values != nullptr) disk_free(values);
  if (index != nullptr) disk_free(index);
  if (master) arena_free(block);
}

}  // namespace qv
