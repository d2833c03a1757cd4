// The RIDFT driver (ridf_Energy): what does not change during the SCF (one-
// electron integrals, the inverse Coulomb metric, the exchange metric of a
// range-separated functional, the C6 metrics, the screening data and, on
// the stored road, the three-index integrals), the fitted Kohn-Sham SCF of
// the RI solvers, then the energy records, the moments and the orbitals.
//
// Range separation: the exact exchange of erf(r/w)/r is the full exchange
// less that of erfc(r/w)/r, so its fit metric is U = V^-1 - b V^-1 W V^-1
// with W the erfc metric and b the functional's second fraction.
// Tests: tests/decks/ridft_*.in.
#include "dft/ks/ridft_energy.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dft/grids/grid_record.hpp"
#include "dft/ks/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "properties/analysis/analysis.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/one_electron_gradient.hpp"
#include "scf/kernels/projections.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/spin_and_lists.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/kernels/unconverged_scf.hpp"
#include "scf/ri/fit_metric.hpp"
#include "scf/ri/fit_metric_forms.hpp"
#include "scf/ri/fitted_energy.hpp"
#include "scf/ri/fitted_gradient.hpp"
#include "scf/ri/fitted_grid_terms.hpp"
#include "scf/ri/records.hpp"
#include "scf/ri/rihf_solvers.hpp"

namespace qv {

namespace {

// Slot in both "VMM" and the metric density record. With C6 the latter gets two triangles of mp
// doubles, so index 1 is its second and last one; a higher slot would need a larger allocation
// there.
constexpr int kOverlapSlot = 1;  // of "VMM": the inverse overlap metric of the C6 term
constexpr const char* kV6 = "V6";
constexpr const char* kV6Gradient = "V6           Gradient";

}  // namespace

// Every rank runs the same sequence and passes the same record names; blocks under master do the
// allocation, the printing and the reading and writing of results. Data pass between steps by
// record name, so the order matters: metrics before three-index integrals, both before the SCF,
// and the gradient only after the SCF has left its densities and half-transformed quantities.
bool ridf_Energy(const rec::ScfSettings& scf, const FunctionalDescriptor& functional, const double* field,
                 const char* save, const char* print_keys, int hamiltonian, int direct, int v_alg, int grid_adapt,
                 int level, int xc_mode) {
  // Refused before any record is allocated, so nothing has to be undone.
  if (xc_mode != 0 && direct != 0)
    stopf(" theory RIDFT: the orbital-density exchange-correlation needs the stored three-index integrals\n");
  const int n = scf.nbf, na = scf.na, nb = scf.nb;
  const int nfit = scf.nfit, natom = scf.atoms;
  const int restricted = scf.restricted, iterations = scf.iterations[0];
  const int invert = scf.invert;
  const double cut = scf.cutoffs[0], threshold = scf.convergence[0];
  double vcut = scf.fit_cutoffs[0];
  // The negated test also catches NaN, besides zero and negative settings. The resulting vcut goes
  // into the inversion, the integral screening and the shift terms of the gradient, which must all
  // see the same value.
  if (!(vcut > 0.0)) vcut = fit::kDefaultShift;
  const char* ecp = scf.necp != 0 ? ks::kEcp : nullptr;
  const int64_t np = packed_size(n), mp = packed_size(nfit);
  // The refusals of df_Energy leave C6 only with model 4 of a range-separated functional.
  const bool ranged = functional.range > 0.0, c6 = functional.c6_type != 0;
  // The metric routines take 1/w^2 rather than w: a range of 2 bohr gives 0.25. The test keeps a
  // functional without range separation from dividing by zero.
  const double inverse_range2 = ranged ? 1.0 / (functional.range * functional.range) : 0.0;
  const double a2 = functional.c6_par[3] * functional.c6_par[3];
  // Only the exchange side switches metric. The Coulomb fit goes on using "VMM", while exact
  // exchange uses U when range separation is on and the same "VMM" otherwise.
  const char* exchange_metric = ranged ? ks::kExchangeMetric : fit::kMetric;
  const char* second = ranged ? ks::kExchangeMetricDensity : nullptr;

  // Sizes are computed in 64 bits, since packed triangles times slots times 8 bytes can pass the
  // int range.
  if (master) {
    if (level == 1) disk_alloc(rec::kGradient, 8 * 3 * int64_t{natom});
    disk_alloc(fit::kAtomProcesses, 4 * int64_t{natom});
    disk_alloc(fit::kAtomPairProcesses, 4 * int64_t{natom} * natom);
    disk_alloc(hf::kFJ, 8 * 3 * np);
    disk_alloc(fit::kFitShells, 4 * (int64_t{nfit} + 1));
    disk_alloc(fit::kMetric, 8 * fit::kMetricSlots * mp);
    // C6 needs all five triangles because its kernels are addressed as slots 2 to 4, behind the
    // two exchange slots. The single double keeps the record present when neither feature is on.
    disk_alloc(ks::kExchangeMetric, c6 ? 8 * 5 * mp : ranged ? 8 * 2 * mp : 8);
    disk_alloc(fit::kMetricDensity, c6 ? 8 * 2 * mp : 8 * mp);
    disk_alloc(ks::kExchangeMetricDensity, c6 ? 8 * 5 * mp : ranged ? 8 * mp : 8);
    disk_alloc(fit::kDensityJ, 8 * 2 * np);
    disk_alloc(fit::kCoefficientsJ, 8 * 3 * int64_t{nfit});
    disk_alloc(hf::kFKa, 8 * np);
    disk_alloc(hf::kFKb, 8 * np);
  }
  double enn = 0.0, nuclear[hf::kDipoleValues] = {};
  intSTV(cut, rec::kMolecule, ecp, ks::kBasis, hf::kS, hf::kH, hf::kT, hf::kSxyz, nullptr, nullptr, nullptr,
         nullptr, &enn, field, nuclear, hamiltonian);
  riVmm(fit::kMetric, fit::kMoments, fit::kFitShells, rec::kMolecule, ks::kFitBasis, fit::kInverseSlot, 0.0, 0);
  // Inverts in place, source and target being the same record and slot. This must come before
  // riUmm, which needs V^-1 and not V.
  riVinv(fit::kMetric, fit::kMetric, fit::kInverseSlot, nfit, invert, vcut, level == 1, MetricForm::factor);
  if (ranged) {
    riVmm(ks::kExchangeMetric, nullptr, nullptr, rec::kMolecule, ks::kFitBasis, 0, inverse_range2, 0);
    // Slot 0 holds W on entry and is turned into U. With a single fit function, V = 2, W = 1 and b
    // = 0.5 give U = 0.5 - 0.5 * 0.5 * 1 * 0.5 = 0.375; b = 0 would give back V^-1.
    riUmm(ks::kExchangeMetric, fit::kMetric, nfit, -functional.dft_frac, 1.0);
  }
  if (c6) {
    // The inverse overlap metric beside the inverse Coulomb metric, the
    // three kernels after the exchange metric and its attenuated form.
    riVmm(fit::kMetric, nullptr, nullptr, rec::kMolecule, ks::kFitBasis, kOverlapSlot, -1.0, 0);
    riVinv(fit::kMetric, fit::kMetric, kOverlapSlot, nfit, invert, vcut, level == 1);
    timer(kV6, '0');
    timer(kV6, '-');
    // Here k serves twice, as the target slot and as the kernel choice in the last argument. The
    // gradient loop below relies on the same pairing and the same a2.
    for (int k = 2; k <= 4; ++k) riVmm(ks::kExchangeMetric, nullptr, nullptr, rec::kMolecule, ks::kFitBasis, k, a2, k);
    timer(kV6, '+');
    timer(kV6, 'r');
  }
  // Null names mean there are no stored integrals: riintV then prepares only the screening data,
  // and the direct solver recomputes the integrals as it needs them.
  const char* index = direct != 0 ? nullptr : fit::kIndex;
  const char* values = direct != 0 ? nullptr : fit::kValues;
  riintV(rec::kMolecule, ks::kBasis, ks::kFitBasis, hf::kEstimates, fit::kAtomProcesses, fit::kAtomPairProcesses,
         cut, vcut, fit::kFitShells, nullptr, nullptr, nullptr, index, values, nullptr, nullptr, hamiltonian, v_alg);

  double e[7] = {0, 0, 0, 0, 0, 0, 0}, e1 = 0.0, ej = 0.0, ek = 0.0, xc[3] = {0.0, 0.0, 0.0}, e6[2] = {0.0, 0.0};
  // Positional initialisers, so their order must follow the members of KohnShamTerms. The last
  // one, xc, is a local array through which the solver hands back the energy parts used below.
  KohnShamTerms terms{rec::kMolecule,
                      ks::kBasis,
                      ks::kFitBasis,
                      rec::kGridRecord,
                      rec::kGridW,
                      fit::kMetric,
                      fit::kDensityJ,
                      fit::kCoefficientsJ,
                      ks::kFitDa,
                      ks::kFitDb,
                      ks::kFitFa,
                      ks::kFitFb,
                      ks::kAtomicD,
                      hf::kFKa,
                      hf::kFKb,
                      &functional,
                      scf.xmax,
                      grid_adapt,
                      xc};
  terms.second = second;
  terms.mode = xc_mode;
  // Set only with C6. Otherwise e6 keeps its zeros, and those are what "E6" receives.
  if (c6) {
    terms.d6 = ks::kD6;
    terms.c6 = e6;
  }
  const int gradient = level == 1 ? 1 : 0;
  // Designated initialisers must keep the declaration order of FittedScfRecords. The pointers e,
  // e1, ej, ek and enn refer to locals of this function, so the solver must be done with them
  // before it returns.
  const FittedScfRecords solver{.index = index, .values = values, .Kpr = fit::kAtomProcesses,
                                .Krr = fit::kAtomPairProcesses, .cut = cut, .four = hamiltonian, .S = hf::kS,
                                .H = hf::kH, .metric = exchange_metric, .Ca = hf::kCa, .Cb = hf::kCb, .ea = hf::kEa,
                                .eb = hf::kEb, .Da = hf::kDa, .Db = hf::kDb, .Fa = hf::kFa, .Fb = hf::kFb, .D = hf::kD,
                                .W = hf::kW, .FJ = hf::kFJ, .FKnoA = fit::kExchangeA, .FKnoB = fit::kExchangeB,
                                .VmnoA = fit::kHalfA, .VmnoB = fit::kHalfB, .VmooA = fit::kOccupiedA,
                                .VmooB = fit::kOccupiedB, .PmnoA = fit::kHalfDensityA, .PmnoB = fit::kHalfDensityB,
                                .PmooA = fit::kOccupiedDensityA, .PmooB = fit::kOccupiedDensityB,
                                .PMM = fit::kMetricDensity, .scfG = hf::kScfG, .scfX = hf::kScfX, .scfZ = ks::kScfH,
                                .e = e, .e1 = &e1, .ej = &ej, .ex = &ek, .enn = &enn, .na = na, .nb = nb, .n = n,
                                .restricted = restricted, .nfit = nfit, .threshold = threshold,
                                .iterations = iterations, .gradient = gradient};
  if (direct != 0)
    EriDF(terms, solver);
  else
    EriDFI(terms, solver);
  // The solver's own line says the limit was reached; this one is the line
  // every Kohn-Sham SCF ends with when it does not converge.
  bool converged = true;
  // The flag is read only if its record exists; an absent record counts as converged.
  if (master && disk_inquire(hf::kScfConverged) != 0) converged = disk_read_int32(hf::kScfConverged) != 0;
  if (master && !converged) {
    std::printf(" no convergence!\n");
    std::fflush(stdout);
  }

  if (restricted == 0) {
    double s2 = 0.0;
    spin2nn(hf::kS, hf::kCa, hf::kCb, &s2, n, na, nb);
    const int d = na - nb;
    // The bracket shows the spin contamination, the excess over S(S+1) with S = d/2. One unpaired
    // electron gives 0.25 * 1 * 3 = 0.75, two give 0.25 * 2 * 4 = 2.
    if (master) std::printf(" Spin Squared = %10.6lf (%9.6lf)\n", s2, s2 - 0.25 * d * (d + 2));
  }
  double et = 0.0, m[9] = {};
  tracDnn(hf::kD, hf::kT, &et, 0, 1, n);
  tracDnn(hf::kD, hf::kSxyz, m, 0, 9, n);
  if (master) {
    double dipole[9];
    // The electrons carry negative charge, so their moments, traced from the density, are
    // subtracted from the nuclear ones that intSTV returned.
    for (int k = 0; k < 9; ++k) dipole[k] = nuclear[k] - m[k];
    write_double(rec::kEnergy, e[0]);
    write_double(hf::kEscf, e[0]);
    write_double(hf::kET, et);
    // The potential part is obtained by difference and so holds everything in the one-electron
    // energy except the kinetic part: e1 = -100 and et = 40 give -140.
    write_double(hf::kEv, e1 - et);
    write_double(hf::kEJ, ej);
    // Exact exchange from the solver and the functional's own exchange are stored as one number;
    // the two remaining parts of xc likewise make up "Ec".
    write_double(hf::kEx, ek + xc[0]);
    write_double(hf::kEc, xc[1] + xc[2]);
    disk_write(rec::kE6, 0, e6, sizeof e6);
    disk_write(rec::kDipole, 0, dipole, sizeof dipole);
    // A restricted run has one set of orbitals, so the alpha records are passed for both spins.
    saveCnn(save, hf::kCa, restricted != 0 ? hf::kCa : hf::kCb, hf::kEa, restricted != 0 ? hf::kEa : hf::kEb, n);
  }
  scfprint("RIDFT", print_keys);
  // Placed after the records, the orbital file and the printout, so these exist even if the run
  // ends here, and before the gradient, which would otherwise rest on unconverged densities.
  refuse_unconverged_scf();
  if (level != 1) return converged;

  // Gradient: one-electron terms, the metric, the three-index terms of the
  // gradient density the SCF left, the grid terms of the fitted densities.
  ExSTV(rec::kMolecule, ks::kBasis, ecp, hf::kD, hf::kW, rec::kGradient, cut, field, 1, 1, hamiltonian);
  if (ranged) {
    // Chain rule through U: the derivative of the energy by U becomes one by W, in "WMM", and one
    // by V, in the metric density. It must therefore run before riVxDmm contracts either record,
    // with the same factors as riUmm.
    riU1mm(ks::kExchangeMetricDensity, fit::kMetricDensity, ks::kExchangeMetric, fit::kMetric, nfit,
           -functional.dft_frac, 1.0);
    riVxDmm(ks::kExchangeMetricDensity, rec::kGradient, rec::kMolecule, ks::kFitBasis, 0, 0, inverse_range2);
  }
  riVxDmm(fit::kMetricDensity, rec::kGradient, rec::kMolecule, ks::kFitBasis, fit::kInverseSlot, 0, 0.0);
  // Accounts for the shift used when the metric was inverted, hence the same invert and vcut as in
  // riVinv; different values would give a gradient that does not belong to the energy.
  riVxDmm_shift(fit::kMetricDensity, rec::kGradient, rec::kMolecule, ks::kFitBasis, fit::kInverseSlot, 0.0, invert,
                vcut);
  if (c6) {
    riVxDmm(fit::kMetricDensity, rec::kGradient, rec::kMolecule, ks::kFitBasis, kOverlapSlot, 0, -1.0);
    riVxDmm_shift(fit::kMetricDensity, rec::kGradient, rec::kMolecule, ks::kFitBasis, kOverlapSlot, -1.0, invert,
                  vcut);
    timer(kV6Gradient, '0');
    timer(kV6Gradient, '-');
    for (int k = 2; k <= 4; ++k)
      riVxDmm(ks::kExchangeMetricDensity, rec::kGradient, rec::kMolecule, ks::kFitBasis, k, k, a2);
    timer(kV6Gradient, '+');
    timer(kV6Gradient, 'r');
  }
  // The direct road contracts the half-transformed densities the solver left, one spin at a time,
  // and frees them here. The stored road contracts through the index and value records instead.
  if (direct != 0) {
    riVxDmonCno_d(fit::kHalfA, hf::kCa, rec::kGradient, rec::kMolecule, ks::kBasis, ks::kFitBasis, cut,
                  fit::kAtomProcesses, fit::kAtomPairProcesses, 0, na, hamiltonian);
    if (restricted == 0) {
      riVxDmonCno_d(fit::kHalfB, hf::kCb, rec::kGradient, rec::kMolecule, ks::kBasis, ks::kFitBasis, cut,
                    fit::kAtomProcesses, fit::kAtomPairProcesses, 0, nb, hamiltonian);
      disk_free(fit::kHalfB);
    }
    disk_free(fit::kHalfA);
  } else {
    riintVxD(rec::kMolecule, ks::kBasis, ks::kFitBasis, fit::kAtomProcesses, fit::kAtomPairProcesses, cut, 0.0,
             nullptr, nullptr, index, values, rec::kGradient, hamiltonian);
  }
  // Restricted alone is not enough: a restricted open shell with na = 5 and nb = 4 gives 0, so its
  // two spin densities are not treated as equal.
  const int closed = restricted != 0 && na == nb ? 1 : 0;
  riEx_df(rec::kMolecule, ks::kFitBasis, rec::kGridRecord, rec::kGradient, ks::kFitDa, ks::kFitDb, ks::kAtomicD,
          functional, closed);
  if (c6)
    riEx_df6(rec::kMolecule, ks::kFitBasis, rec::kGridRecord, rec::kGradient, ks::kD6, ks::kFitDa, ks::kFitDb,
             functional, closed);
  return converged;
}

}  // namespace qv
