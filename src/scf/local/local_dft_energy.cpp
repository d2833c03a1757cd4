// The energy driver of theories LEDFT and LE1DFT (local_dft.hpp).
//
// Per evaluation: the one-electron integrals, the estimates, plan and
// pair-fit records of each process (with the fit functions' nuclear
// attraction w for LEDFT, whose one-electron matrix is then T + C w), one
// SCF, the energy records, at level 1 the gradient: the one-electron terms
// (LEDFT without the orbital-basis attraction, whose place the fitted one
// takes), the two-centre Coulomb term and the attraction of the fitted
// density, the pair-fit three-index terms over dE/dC the SCF left, and the
// grid terms of the fitted densities. The pair-fit records go last, as they
// came last.
// Tests: tests/decks/scf/local_ledft_*.in.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/one_electron_gradient.hpp"
#include "scf/kernels/projections.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/spin_and_lists.hpp"
#include "scf/local/local_dft.hpp"
#include "scf/local/pair_fit_energy.hpp"
#include "scf/ri/fit_coulomb.hpp"
#include "scf/local/records.hpp"
#include "scf/ri/fitted_energy.hpp"
#include "scf/ri/fitted_gradient.hpp"
#include "scf/ri/fitted_grid_terms.hpp"
#include "scf/ri/records.hpp"

namespace qv {

namespace {

namespace r = local_dft;

// What the local fitted-density SCF cannot give stops here, before any integral.
void check(const char* theory, const rec::ScfSettings& scf, const FunctionalDescriptor& f, bool fitted_attraction,
           int hamiltonian, int level) {
  if (hamiltonian != 0) not_available("theory %s with four=%d", theory, hamiltonian);
  if (level < 0 || level > 1) not_available("theory %s at level %d (energy and gradient only)", theory, level);
  if (f.hf_frac != 0.0 || f.range > 0.0)
    stop_together(
        " theory %s has no exact exchange: the functional has an exact-exchange share %g; use a pure"
        " functional or theory RIDFT\n",
        theory, f.hf_frac);
  if (f.c6_type != 0) stop_together(" theory %s has no C6 term (C6 model %d): use theory RIDFT\n", theory, f.c6_type);
  if (scf.nfit <= 0)
    stop_together(" theory %s needs a fit basis: name one in $molecule as \"set = orbital&fit\"\n", theory);
  if (fitted_attraction && scf.necp != 0) not_available("theory %s with core potentials (use LE1DFT)", theory);
  if (scf.iterations[0] < 1)
    stop_together(" theory %s: \"$scf iterations\"=%d, at least 1 is needed\n", theory, scf.iterations[0]);
}

// The plain fit has no lower bound. The robust estimate of the last
// orbitals replaces the fitted Coulomb energy d V d / 2 by w d - d V d / 2,
// w = (m|D) over the stored three-index integrals (second order in the fit
// error), and for LEDFT the fitted attraction d . v by the exact tr(D V);
// the exchange-correlation energy stays that of the fitted density. A plain
// energy below it by more than the bound of the pair-fit words stops here.
void robust_check(const char* theory, double plain, bool closed, bool fitted_attraction, int nfit, int n) {
  const int64_t M = nfit;
  if (master) {
    disk_alloc(r::kRobustW, 8 * M);
    disk_alloc(r::kRobustVd, 8 * M);
    std::vector<double> a(static_cast<size_t>(M)), b(static_cast<size_t>(M));
    disk_read(r::kFitDa, 0, a.data(), 8 * M);
    disk_read(r::kFitDb, 0, b.data(), 8 * M);
    for (int64_t k = 0; k < M; ++k) a[k] = closed ? 2.0 * a[k] : a[k] + b[k];
    disk_write(r::kFitTotal, 0, a.data(), 8 * M);
  }
  riVmnnDnn(fit::kIndex, fit::kValues, hf::kD, r::kRobustW, 1);
  double trace[2] = {0.0, 0.0};
  if (fitted_attraction) {
    tracDnn(hf::kD, hf::kH, trace, 0, 1, n);
    tracDnn(hf::kD, r::kH0, trace + 1, 0, 1, n);
  }
  le_VmmDm_dir(rec::kMolecule, fit::kFitBasis, r::kRobustVd, r::kFitTotal);  // every process, result on the master
  double estimate = 0.0;
  if (master) {
    std::vector<double> d(static_cast<size_t>(M)), w(d), vd(d), q(d);
    disk_read(r::kFitTotal, 0, d.data(), 8 * M);
    disk_read(r::kRobustW, 0, w.data(), 8 * M);
    disk_read(r::kRobustVd, 0, vd.data(), 8 * M);
    if (fitted_attraction) disk_read(r::kVmq, 0, q.data(), 8 * M);
    double coulomb = 0.0, attraction = 0.0;
    for (int64_t k = 0; k < M; ++k) {
      coulomb += d[k] * (w[k] - vd[k]);
      attraction += d[k] * q[k];
    }
    estimate = plain + coulomb + (fitted_attraction ? trace[0] - trace[1] - attraction : 0.0);
    disk_free(r::kRobustVd);
    disk_free(r::kRobustW);
  }
  double v[2] = {plain, estimate};
  mpi_message(v, 2, kMsgDouble, 0, 'b');
  if (v[0] < v[1] - kPairFitBound)
    stop_together(" theory %s: E=%.10lf lies below the robust estimate E=%.10lf of the same orbitals by more "
                  "than %.1e: the pair fit has failed here, use theory=RIDFT\n",
                  theory, v[0], v[1], kPairFitBound);
}

}  // namespace

bool le_dft_word(const char* theory) { return std::strcmp(theory, "LEDFT") == 0 || std::strcmp(theory, "LE1DFT") == 0; }

void le_Energy_DFT(const char* theory, const rec::ScfSettings& scf, const FunctionalDescriptor& functional,
                   const double* field, const char* save, int grid_adapt, int v_alg, int hamiltonian, int level) {
  const bool fitted_attraction = std::strcmp(theory, "LEDFT") == 0;
  check(theory, scf, functional, fitted_attraction, hamiltonian, level);
  const int n = scf.nbf, na = scf.na, nb = scf.nb;
  const int nfit = scf.nfit, natom = scf.atoms;
  const int restricted = scf.restricted, iterations = scf.iterations[0];
  const double cut = scf.cutoffs[0], threshold = scf.convergence[0];
  double vcut = scf.fit_cutoffs[0];
  if (!(vcut > 0.0)) vcut = fit::kDefaultShift;
  const char* ecp = scf.necp != 0 ? fit::kEcp : nullptr;
  const int64_t np = packed_size(n);

  // Work records; before the integrals, since the store frees only its newest.
  if (master) {
    if (level == 1) disk_alloc(rec::kGradient, 8 * 3 * int64_t{natom});
    disk_alloc(fit::kAtomProcesses, 4 * int64_t{natom});
    disk_alloc(fit::kAtomPairProcesses, 4 * int64_t{natom} * natom);
    for (const char* x : {hf::kDa, hf::kDb, hf::kD, hf::kW}) disk_alloc(x, 8 * np);
    disk_alloc(r::kH0, 8 * np);
    disk_alloc(r::kVmq, 8 * int64_t{nfit});
    disk_alloc(r::kFitTotal, 8 * int64_t{nfit});
  }
  disk_alloc(fit::kFitShells, 4 * (int64_t{nfit} + 1));

  double enn = 0.0, nuclear[hf::kDipoleValues] = {};
  intSTV(cut, rec::kMolecule, ecp, fit::kBasis, hf::kS, hf::kH, hf::kT, hf::kSxyz, nullptr, nullptr, nullptr,
         nullptr, &enn, field, nuclear, hamiltonian);
  // The base of LEDFT's one-electron matrix: T and the field's -f . r,
  // everything of H but the attraction the fit takes over.
  if (master) {
    std::vector<double> h0(static_cast<size_t>(np)), x(static_cast<size_t>(np));
    disk_read(hf::kT, 0, h0.data(), 8 * np);
    for (int c = 0; c < 3 && field != nullptr; ++c) {
      if (field[c] == 0.0) continue;
      disk_read(hf::kSxyz, 8 * c * np, x.data(), 8 * np);
      for (int64_t k = 0; k < np; ++k) h0[k] -= field[c] * x[k];
    }
    disk_write(r::kH0, 0, h0.data(), 8 * np);
  }
  riintV(rec::kMolecule, fit::kBasis, fit::kFitBasis, hf::kEstimates, fit::kAtomProcesses, fit::kAtomPairProcesses,
         cut, vcut, fit::kFitShells, fitted_attraction ? r::kVmq : nullptr, pair_fit::kIndex, pair_fit::kBlocks,
         fit::kIndex, fit::kValues, nullptr, nullptr, hamiltonian, v_alg);

  double e[5] = {0.0, 0.0, 0.0, 0.0, 0.0}, g = 0.0;
  int converged = 0;
  const LocalDftScf s{hf::kS,      hf::kH,      r::kH0,      pair_fit::kIndex, pair_fit::kBlocks, rec::kMolecule,
                      fit::kFitBasis, r::kGrid, r::kGridW, hf::kCa, hf::kCb, hf::kEa, hf::kEb, hf::kDa,
                      hf::kDb,     hf::kFa,     hf::kFb,     hf::kD,      hf::kW,      fitted_attraction ? r::kVmq : nullptr,
                      r::kFitDa,   r::kFitDb,   r::kFitFa,   r::kFitFb,   r::kAtomicD, &functional, &enn, e,
                      threshold,   restricted,  na,          nb,          n,           nfit, grid_adapt, iterations,
                      &converged,  &g};
  le_EDF(s);
  if (master && disk_inquire(hf::kScfConverged) != 0) disk_write_int32(hf::kScfConverged, converged);
  robust_check(theory, e[0], restricted != 0 && na == nb, fitted_attraction, nfit, n);

  if (restricted == 0) {
    double s2 = 0.0;
    spin2nn(hf::kS, hf::kCa, hf::kCb, &s2, n, na, nb);
    const int u = na - nb;
    if (master) std::printf(" Spin Squared = %10.6lf (%9.6lf)\n", s2, s2 - 0.25 * u * (u + 2));
  }
  double et = 0.0, m[9] = {};
  tracDnn(hf::kD, hf::kT, &et, 0, 1, n);
  tracDnn(hf::kD, hf::kSxyz, m, 0, 9, n);
  if (master) {
    double dipole[9];
    for (int k = 0; k < 9; ++k) dipole[k] = nuclear[k] - m[k];
    const double e6[2] = {0.0, 0.0};
    write_double(rec::kEnergy, e[0]);
    write_double(hf::kEscf, e[0]);
    write_double(hf::kET, et);
    write_double(hf::kEv, e[1] - et);
    write_double(hf::kEJ, e[2]);
    write_double(hf::kEx, e[3]);
    write_double(hf::kEc, e[4]);
    disk_write(rec::kE6, 0, e6, sizeof e6);
    disk_write(rec::kDipole, 0, dipole, sizeof dipole);
    saveCnn(save, hf::kCa, restricted != 0 ? hf::kCa : hf::kCb, hf::kEa, restricted != 0 ? hf::kEa : hf::kEb, n);
  }

  if (level == 1) {
    if (master && g > 0.001) {
      std::printf("\n SCF is far from convergence\n");
      std::fflush(stdout);
      stop();
    }
    const bool closed = restricted != 0 && na == nb;
    if (master) {
      std::vector<double> a(static_cast<size_t>(nfit)), b(static_cast<size_t>(nfit));
      disk_read(r::kFitDa, 0, a.data(), 8 * int64_t{nfit});
      disk_read(r::kFitDb, 0, b.data(), 8 * int64_t{nfit});
      for (int k = 0; k < nfit; ++k) a[k] = closed ? 2.0 * a[k] : a[k] + b[k];
      disk_write(r::kFitTotal, 0, a.data(), 8 * int64_t{nfit});
    }
    ExSTV(rec::kMolecule, fit::kBasis, ecp, hf::kD, hf::kW, rec::kGradient, cut, field, 1,
          fitted_attraction ? 0 : 1, hamiltonian);
    le_VxDmDm_dir(rec::kMolecule, fit::kFitBasis, r::kFitTotal, fitted_attraction ? r::kFitTotal : nullptr,
                  rec::kGradient);
    riintVxD(rec::kMolecule, fit::kBasis, fit::kFitBasis, fit::kAtomProcesses, fit::kAtomPairProcesses, cut, vcut,
             pair_fit::kIndex, pair_fit::kBlocks, nullptr, nullptr, rec::kGradient, hamiltonian);
    riEx_df(rec::kMolecule, fit::kFitBasis, r::kGrid, rec::kGradient, r::kFitDa, r::kFitDb, r::kAtomicD,
            functional, closed ? 1 : 0);
  }
  disk_free(fit::kValues);
  disk_free(fit::kIndex);
  disk_free(pair_fit::kBlocks);
  disk_free(pair_fit::kIndex);
}

}  // namespace qv
