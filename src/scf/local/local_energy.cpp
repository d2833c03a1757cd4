// The energy driver of the sparse local words (local_energy.hpp): RILHF,
// and RILMP2 and RILMP2_NO (the local MP2 after it, closed shells).
//
// Per evaluation, as for RIHF over stored integrals: the control records,
// the work records, the one-electron integrals, the fit metric with its
// inverse in slot 0, the estimates, plan and stored three-index records of
// each process, one local SCF, the report, at level 1 the gradient (the
// one-electron terms, the metric term over PMM with that of the shifted
// inverse, and the three-index term over the weights the SCF left in the
// value record), core orbitals first and the orbital save; the three-index
// records go last, as they came last. The sparsity threshold of the local
// transforms is the second "cutij" value of $integral.
// Tests: tests/decks/scf/ril*.in, tests/decks/scf/local_gradient_differences.py,
// tests/decks/scf/local_metric_differences.py.
#include "scf/local/local_energy.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/result_dipole.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/hartree_fock/scf_controls.hpp"
#include "scf/hartree_fock/scf_report.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/one_electron_gradient.hpp"
#include "scf/kernels/projections.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/spin_and_lists.hpp"
#include "scf/kernels/unconverged_scf.hpp"
#include "scf/local/local_hf.hpp"
#include "scf/local/local_mp2.hpp"
#include "scf/local/local_mp2_projected.hpp"
#include "scf/local/pair_fit_energy.hpp"
#include "scf/local/records.hpp"
#include "scf/ri/fit_metric.hpp"
#include "scf/ri/fitted_energy.hpp"
#include "scf/ri/fitted_gradient.hpp"
#include "scf/ri/records.hpp"

namespace qv {

namespace {

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
bool robust(const char* w) { return std::strncmp(w, "LE2", 3) == 0; }

// What this driver cannot give stops here, before any integral.
void check_word(const char* word, int level, const ScfControl& c, const ScfData& d) {
  if (c.direct != 0)
    stop_together(" theory %s needs stored three-index integrals: remove direct=%d from $integral\n", word, c.direct);
  const bool closed = d.restricted != 0 && d.na == d.nb;
  if (robust(word) && !closed)
    stop_together(" theory %s needs a closed-shell reference (restrict=1 and no unpaired electrons)\n", word);
  if (robust(word) && level == 1) not_available("theory %s: the nuclear gradient of the robust local fit", word);
  const bool mp2 = is(word, "RILMP2") || is(word, "RILMP2_NO");
  if (mp2 && !closed)
    stop_together(" theory %s needs a closed-shell reference (restrict=1 and no unpaired electrons)\n", word);
  if (mp2 && level == 1) not_available("theory %s: the nuclear gradient of the local MP2", word);
  if (level == 1 && !closed)
    not_available("theory %s: the nuclear gradient of an open shell", word);
  if (level > 1) stop_together(" theory %s has no analytic second derivatives: use task=gradient\n", word);
  if (d.four != 0 && d.four != 1) not_available("theory %s with four=%d", word, d.four);
  if (c.magnetic != 0) stop_together(" theory %s has no magnetic response: remove it from $scf\n", word);
  if (c.esp_n != 0) not_available("theory %s with the electrostatic potential of the SCF", word);
  if (c.dual != 0) not_available("theory %s with the dual-basis overlap step", word);
}

}  // namespace

void Energy_RIL(const char* theory, int level) {
  ScfControl c{};
  const ScfData d = read_scf_controls(c);
  const int n = d.n, nfit = d.nfit, na = d.na, nb = d.nb, natom = d.natom;
  char word[rec::kWordBytes] = {};
  std::strncpy(word, theory, sizeof word - 1);
  check_word(word, level, c, d);
  double vcut = d.vcut;
  if (!(vcut > 0.0)) vcut = fit::kDefaultShift;
  double tau = 0.0;  // the second integral cut-off
  if (master) rec::read_scf_setting(offsetof(rec::ScfSettings, cutoffs[1]), &tau, sizeof tau);
  mpi_message(&tau, 1, kMsgDouble, 0, 'b');

  // Work records; before the integrals, since the store frees only its newest.
  const int64_t np = packed_size(n), mp = packed_size(nfit);
  if (master) {
    if (level == 1) disk_alloc(rec::kGradient, 8 * 3 * int64_t{natom});
    disk_alloc(fit::kAtomProcesses, 4 * int64_t{natom});
    disk_alloc(fit::kAtomPairProcesses, 4 * int64_t{natom} * natom);
    disk_alloc(hf::kAtomFunctions, 4 * (int64_t{natom} + 1));
    disk_alloc(hf::kShellFunctions, 4 * (int64_t{n} + 1));
    disk_alloc(hf::kS12, 8 * 2 * np);
    for (const char* r : {hf::kDa, hf::kDb, hf::kD, hf::kW, hf::kFJ}) disk_alloc(r, 8 * np);
    disk_alloc(local_rec::kFitDensity, 8 * int64_t{nfit});
    disk_alloc(local_rec::kLocEaa, 8 * int64_t{na} * na + 8);
    disk_alloc(local_rec::kLocEbb, 8 * int64_t{nb} * nb + 8);
  }
  disk_alloc(fit::kFitShells, 4 * (int64_t{nfit} + 1));
  disk_alloc(fit::kMetric, 8 * fit::kMetricSlots * mp);
  disk_alloc(fit::kMetricDensity, 8 * mp);

  // One-electron integrals, the metric (its inverse in slot 0), the
  // stored three-index records.
  double enn = 0.0, nuclear[hf::kDipoleValues] = {};
  intSTV(d.cut, rec::kMolecule, d.necp != 0 ? fit::kEcp : nullptr, fit::kBasis, hf::kS, hf::kH, hf::kT, hf::kSxyz,
         nullptr, nullptr, hf::kAtomFunctions, hf::kShellFunctions, &enn, c.field, nuclear, d.four);
  diagSnn(hf::kS, hf::kS12, n);
  riVmm(fit::kMetric, fit::kMoments, fit::kFitShells, rec::kMolecule, fit::kFitBasis, fit::kInverseSlot, 0.0, 0);
  riVinv(fit::kMetric, fit::kMetric, fit::kInverseSlot, nfit, d.invert, vcut);
  // The robust fit reads the plain metric in slot 2 and the pair-fit records.
  const bool pairs = robust(word);
  if (pairs) riVmm(fit::kMetric, nullptr, nullptr, rec::kMolecule, fit::kFitBasis, fit::kMetricSlot, 0.0, 0);
  const char* pair_index = pairs ? pair_fit::kIndex : nullptr;
  const char* pair_blocks = pairs ? pair_fit::kBlocks : nullptr;
  riintV(rec::kMolecule, fit::kBasis, fit::kFitBasis, hf::kEstimates, fit::kAtomProcesses, fit::kAtomPairProcesses,
         d.cut, vcut, fit::kFitShells, nullptr, pair_index, pair_blocks, fit::kIndex, fit::kValues, nullptr, nullptr,
         d.four, c.v_alg);

  // The SCF, leaving the gradient densities at level 1.
  double e[2] = {0.0, 0.0}, e1 = 0.0, ej = 0.0, ex = 0.0;
  const LocalScf s{hf::kS,   hf::kH,  hf::kSxyz, fit::kIndex, fit::kValues, pair_index, pair_blocks, fit::kMetric,
                   fit::kMetricDensity, hf::kEstimates, hf::kCa, hf::kCb, hf::kEa, hf::kEb, hf::kDa, hf::kDb,
                   hf::kD, hf::kW, hf::kFa, hf::kFb, hf::kFJ, e, &e1, &ej, &ex, &enn, d.threshold, tau, na,
                   nb, n, nfit, d.restricted, d.iterations, level == 1 ? 1 : 0};
  if (pairs)
    le2_EHF(s);
  else
    ri_EHF(s);
  if (d.restricted == 0) {
    double s2 = 0.0;
    spin2nn(hf::kS, hf::kCa, hf::kCb, &s2, n, na, nb);
    if (master) {
      const double u = na - nb;
      std::printf(" Spin Squared = %10.6lf (%9.6lf)\n", s2, s2 - u * (u + 2.0) / 4.0);
    }
  }
  scf_report(e[0], e1, ej, ex, nuclear, n, 1);

  if (level == 1) {
    ExSTV(rec::kMolecule, fit::kBasis, d.necp != 0 ? fit::kEcp : nullptr, hf::kD, hf::kW, rec::kGradient, d.cut,
          c.field, 1, 1, d.four);
    riVxDmm(fit::kMetricDensity, rec::kGradient, rec::kMolecule, fit::kFitBasis, fit::kInverseSlot, 0, 0.0);
    // The Coulomb and exchange fits go through the regularised inverse.
    riVxDmm_shift(fit::kMetricDensity, rec::kGradient, rec::kMolecule, fit::kFitBasis, fit::kInverseSlot, 0.0,
                  d.invert, vcut);
    riintVxD(rec::kMolecule, fit::kBasis, fit::kFitBasis, fit::kAtomProcesses, fit::kAtomPairProcesses, d.cut, 0.0,
             nullptr, nullptr, fit::kIndex, fit::kValues, rec::kGradient, d.four);
  }

  save_scf_orbitals(n, d.nc, na, nb, d.restricted);
  refuse_unconverged_scf();

  // The local MP2 on the canonical orbitals, core first; "Energy" and "Ec"
  // as after RIMP2.
  if (is(word, "RILMP2") || is(word, "RILMP2_NO")) {
    const double escf = e[0];
    double ec = 0.0;
    if (is(word, "RILMP2")) {
      const LocalMp2 m{hf::kFa, hf::kSxyz, hf::kCa, fit::kIndex, fit::kValues, fit::kMetric, c.ci_ecut, d.threshold,
                       tau, &ec, d.nc, na - d.nc, n, d.iterations};
      ri_ELMP2r(m);
    } else {
      const LocalMp2Projected m{hf::kFa, hf::kS, hf::kS12, hf::kSxyz, hf::kCa, fit::kIndex, fit::kValues,
                                fit::kMetric, fit::kMetricDensity, hf::kAtomFunctions, d.threshold, tau, &ec, d.nc,
                                na - d.nc, n, natom, d.iterations};
      const double worst = ri_ELMP2r_no(m);
      if (master) std::printf(" orbital gradient check: largest |4 G - d| = %.3e\n", worst);
    }
    if (master) {
      const double total = escf + ec;
      std::printf(" local MP2: Ec = %20.12lf   E = %20.12lf\n", ec, total);
      std::fflush(stdout);
      disk_write(rec::kEnergy, 0, &total, sizeof total);
      disk_write(hf::kEc, 0, &ec, sizeof ec);
    }
    // The local MP2 has no relaxed density (RIMP2 has, for the same energy at ecut=0).
    dipole_of_reference(word);
  }

  // The three-index records go last, as they came last.
  disk_free(fit::kValues);
  disk_free(fit::kIndex);
  if (pairs) {
    disk_free(pair_fit::kBlocks);
    disk_free(pair_fit::kIndex);
  }
}

}  // namespace qv
