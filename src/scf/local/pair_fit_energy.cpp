// The energy driver of the pair-fit words (pair_fit_energy.hpp).
//
// Per evaluation: the control records, the work records, the one-electron
// integrals, the fit metric with its inverse in slot 0 and the plain metric
// in slot 2 (the pair-fit kernels read V there), the estimates, plan and
// pair-fit records of each process (with the stored three-index records
// for the robust word), one SCF, the report, at level 1 the gradient (the
// one-electron terms, the metric term, the two-centre fit and, robust, the
// three-index terms over the gradient densities the SCF left), core
// orbitals first and the orbital save; the three-index and pair-fit records
// go last, as they came last.
// Tests: tests/decks/scf/le_*.in.
#include "scf/local/pair_fit_energy.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/hartree_fock/scf_controls.hpp"
#include "scf/hartree_fock/scf_report.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/one_electron_gradient.hpp"
#include "scf/kernels/projections.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/spin_and_lists.hpp"
#include "scf/kernels/unconverged_scf.hpp"
#include "scf/local/pair_fit_hf.hpp"
#include "scf/local/pair_fit_mp2.hpp"
#include "scf/local/records.hpp"
#include "scf/ri/fit_metric.hpp"
#include "scf/ri/fitted_energy.hpp"
#include "scf/ri/fitted_gradient.hpp"
#include "scf/ri/records.hpp"

namespace qv {

namespace {

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
bool robust_word(const char* w) { return std::strncmp(w, "LE2", 3) == 0; }

bool mp2_word(const char* w) { return is(w, "LEMP2_N3") || is(w, "LE2MP2_N3"); }

// The robust word of a plain one ("LEHF_N3" -> "LE2HF_N3").
void robust_name(char* out, size_t size, const char* plain) { std::snprintf(out, size, "LE2%s", plain + 2); }


bool gradient_word(const char* w) {
  for (const char* g : {"LEHF_N3", "LEMP2_N3", "LE2HF_N3", "LE2MP2_N3"})
    if (is(w, g)) return true;
  return false;
}

// What this driver cannot give stops here, before any integral.
void check_word(const char* word, int level, const ScfControl& c, const ScfData& d) {
  const int four = d.four;
  if (level == 1 && !gradient_word(word)) stop_together(" theory %s has no nuclear gradient: use task=energy\n", word);
  if (mp2_word(word) && !(d.restricted != 0 && d.na == d.nb))
    stop_together(" theory %s needs a closed-shell reference (restrict=1 and no unpaired electrons)\n", word);
  if (robust_word(word) && c.direct != 0)
    stop_together(" theory %s needs stored three-index integrals: remove direct=%d from $integral\n", word, c.direct);
  if (four != 0 && four != 1) not_available("theory %s with four=%d", word, four);
  if (four != 0 && level == 1) not_available("theory %s: the nuclear gradient with four=%d", word, four);
  if (c.magnetic != 0) stop_together(" theory %s has no magnetic response: remove it from $scf\n", word);
  if (c.esp_n != 0) not_available("theory %s with the electrostatic potential of the SCF", word);
  if (c.dual != 0) not_available("theory %s with the dual-basis overlap step", word);
}

}  // namespace

void Energy_LE(const char* theory, int level) {
  ScfControl c{};
  const ScfData d = read_scf_controls(c);
  const int n = d.n, nfit = d.nfit, na = d.na, nb = d.nb, natom = d.natom;
  char word[rec::kWordBytes] = {};
  std::strncpy(word, theory, sizeof word - 1);
  check_word(word, level, c, d);
  const bool robust = robust_word(word);
  double vcut = d.vcut;
  if (!(vcut > 0.0)) vcut = fit::kDefaultShift;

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
  }
  disk_alloc(fit::kFitShells, 4 * (int64_t{nfit} + 1));
  disk_alloc(fit::kMetric, 8 * fit::kMetricSlots * mp);
  disk_alloc(fit::kMetricDensity, 8 * mp);

  // One-electron integrals; the metric: its inverse in slot 0, V in slot 2.
  double enn = 0.0, nuclear[hf::kDipoleValues] = {};
  intSTV(d.cut, rec::kMolecule, d.necp != 0 ? fit::kEcp : nullptr, fit::kBasis, hf::kS, hf::kH, hf::kT, hf::kSxyz,
         nullptr, nullptr, hf::kAtomFunctions, hf::kShellFunctions, &enn, c.field, nuclear, d.four);
  diagSnn(hf::kS, hf::kS12, n);
  riVmm(fit::kMetric, fit::kMoments, fit::kFitShells, rec::kMolecule, fit::kFitBasis, fit::kInverseSlot, 0.0, 0);
  riVinv(fit::kMetric, fit::kMetric, fit::kInverseSlot, nfit, d.invert, vcut);
  riVmm(fit::kMetric, nullptr, nullptr, rec::kMolecule, fit::kFitBasis, fit::kMetricSlot, 0.0, 0);
  // The plain words store the three-index integrals too, for the robust
  // estimate at the end of their SCF.
  const char* index = fit::kIndex;
  const char* values = fit::kValues;
  const char* index_r = robust ? index : nullptr;  // what the robust terms read
  const char* values_r = robust ? values : nullptr;
  riintV(rec::kMolecule, fit::kBasis, fit::kFitBasis, hf::kEstimates, fit::kAtomProcesses, fit::kAtomPairProcesses,
         d.cut, vcut, fit::kFitShells, nullptr, pair_fit::kIndex, pair_fit::kBlocks, index, values, nullptr, nullptr,
         d.four, c.v_alg);

  // The SCF, leaving the gradient densities at level 1.
  double e[2] = {0.0, 0.0}, e1 = 0.0, ej = 0.0, ex = 0.0, estimate = 0.0;
  const PairFitScf s{hf::kS,  hf::kH,  pair_fit::kIndex, pair_fit::kBlocks, index,  values,  fit::kMetric,
                     fit::kMetricDensity, hf::kCa, hf::kCb, hf::kEa, hf::kEb, hf::kDa, hf::kDb, hf::kD, hf::kW,
                     hf::kFa, hf::kFb, hf::kFJ, e, &e1, &ej, &ex, &enn, d.threshold, na, nb, n, nfit,
                     d.restricted, d.iterations, level == 1 && !mp2_word(word) ? 1 : 0, robust ? nullptr : &estimate};
  if (robust)
    le2_EHF_n3(s);
  else
    le_EHF_n3(s);
  // A plain fit has no lower bound: an energy far below the robust estimate
  // of its own orbitals is the fit's error, not the molecule's energy. The
  // orbitals are saved first, so that the end point can be looked at.
  if (!robust) {
    double plain = e[0];
    mpi_message(&plain, 1, kMsgDouble, 0, 'b');
    if (plain < estimate - kPairFitBound) {
      save_scf_orbitals(n, d.nc, na, nb, d.restricted);
      char other[rec::kWordBytes + 3] = {};
      robust_name(other, sizeof other, word);
      stop_together(" theory %s: E=%.10lf lies below the robust estimate E=%.10lf of the same orbitals by more "
                    "than %.1e: the pair fit has failed here, use theory=%s\n",
                    word, plain, estimate, kPairFitBound, other);
    }
  }
  if (d.restricted == 0) {
    double s2 = 0.0;
    spin2nn(hf::kS, hf::kCa, hf::kCb, &s2, n, na, nb);
    if (master) {
      const double u = na - nb;
      std::printf(" Spin Squared = %10.6lf (%9.6lf)\n", s2, s2 - u * (u + 2.0) / 4.0);
    }
  }
  scf_report(e[0], e1, ej, ex, nuclear, n, 1);
  refuse_unconverged_scf();

  // The MP2 energy on the pair-fit reference; "Energy" and "Ec" as after RIMP2.
  if (mp2_word(word)) {
    const double escf = e[0];
    const PairFitMp2 p{pair_fit::kIndex, pair_fit::kBlocks, index_r, values_r,          fit::kMetric,
                       fit::kMetricDensity, hf::kCa, hf::kEa, hf::kDa, hf::kD, hf::kW, e, d.threshold,
                       d.nc, na - d.nc, n, nfit, level == 1 ? 1 : 0};
    if (robust)
      le2_EMP2_n3(p);
    else
      le_EMP2_n3(p);
    if (master) {
      const double ec = e[0] - escf;
      disk_write(rec::kEnergy, 0, e, sizeof e[0]);
      disk_write(hf::kEc, 0, &ec, sizeof ec);
    }
    density_report(nuclear, n);  // the relaxed MP2 density "D"
  }

  // The nuclear gradient: one-electron terms with the nuclear repulsion,
  // the metric term, then the fit and (robust) three-index terms.
  if (level == 1) {
    // The pair-fit MP2 left its relaxed densities in D and W and its
    // gradient densities in PMM and the block record.
    ExSTV(rec::kMolecule, fit::kBasis, d.necp != 0 ? fit::kEcp : nullptr, hf::kD, hf::kW, rec::kGradient, d.cut,
          c.field, 1, 1, d.four);
    riVxDmm(fit::kMetricDensity, rec::kGradient, rec::kMolecule, fit::kFitBasis, 0, 0, 0.0);  // PMM: one triangle
    riintVxD(rec::kMolecule, fit::kBasis, fit::kFitBasis, fit::kAtomProcesses, fit::kAtomPairProcesses, d.cut, vcut,
             pair_fit::kIndex, pair_fit::kBlocks, index_r, values_r, rec::kGradient, d.four);
  }

  save_scf_orbitals(n, d.nc, na, nb, d.restricted);

  // The three-index and pair-fit records go last, as they came last.
  disk_free(values);
  disk_free(index);
  disk_free(pair_fit::kBlocks);
  disk_free(pair_fit::kIndex);
}

}  // namespace qv
