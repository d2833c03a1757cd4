// The DFT energy driver: the control records read on the master and
// broadcast in a fixed order, one SCF model chosen from the occupation mode,
// the theory word, the Hamiltonian selector and the level, then the energy
// records, the saved orbitals, the post-SCF report and the gradient.
//
// A request the chosen model cannot serve is refused before any SCF with one
// line naming the reason, so that no stale "Energy" or "Gradient" of an
// earlier evaluation reaches the caller as if it were this one's.
// Tests: tests/decks/ks_*.in.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "runtime/message.hpp"
#include "runtime/print_keys.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/result_dipole.hpp"
#include "dft/grids/density_analysis.hpp"
#include "dft/grids/records.hpp"
#include "dft/ks/ks.hpp"
#include "dft/ks/n4_energy.hpp"
#include "dft/ks/n4_two_body_energy.hpp"
#include "dft/ks/records.hpp"
#include "dft/ks/ridft_energy.hpp"
#include "dft/ks_hessian/hessian_frame.hpp"
#include "dft/ks_occupation/fractional_occupation.hpp"
#include "dft/ks_occupation/mbf_block.hpp"
#include "dft/ks_occupation/open_shell_singlet.hpp"
#include "dft/ks_scf/fitted_gradient.hpp"
#include "dft/ks_scf/fitted_scf.hpp"
#include "dft/tddft/cis_dft.hpp"
#include "dft/tddft/excitation_energies.hpp"
#include "dft/tddft/excited_gradient.hpp"
#include "dft/tddft/nmr_shielding.hpp"
#include "dft/tddft/polarizability.hpp"
#include "dft/ks4/records.hpp"
#include "dft/ks4/scalar_four_gradient.hpp"
#include "dft/ks4/scalar_four_scf.hpp"
#include "dft/ks4/scalar_four_start.hpp"
#include "dft/ks4/spin_orbit_iterations.hpp"
#include "dft/ks4/spinor_gradient.hpp"
#include "dft/ks4/spinor_scf.hpp"
#include "dft/xc/functional_names.hpp"
#include "properties/analysis/analysis.hpp"
#include "scf/hartree_fock/guess.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/unconverged_scf.hpp"
#include "scf/local/local_dft.hpp"

namespace qv {

namespace {

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The fractional SCF's counts for the molecular-basis-function block: none.
constexpr int kNoFractional[4] = {0, 0, 0, 0};

// The control records of the driver (broadcast ones on every process).
struct Controls {
  rec::ScfSettings scf{};
  FunctionalDescriptor functional{};
  int32_t state[2] = {0, 0};
  int32_t polariz = 0, magnetic = 0, nwave = 0, grid_adapt = 0, direct = 0, v_alg = 0;
  double field[3] = {0.0, 0.0, 0.0};  // the master's copy; zero elsewhere
  int32_t with_field = 0;               // on every process: a field component is not zero
  char save[rec::kNameBytes] = {};
};

Controls read_controls() {
  Controls c;
  if (master) {
    c.scf = rec::read_scf_settings();
    disk_read(kFunctionalRecord, 0, &c.functional, sizeof c.functional);
    int32_t state[3] = {0, 0, 0};
    disk_read(rec::kState, 0, state, sizeof state);
    c.state[0] = state[0];
    c.state[1] = state[2];
    disk_read(rec::kPolariz, 0, &c.polariz, sizeof c.polariz);
    c.magnetic = disk_read_int32(rec::kMagnetic);
    c.nwave = disk_read_int32(rec::kNwave);
    c.grid_adapt = disk_read_int32(rec::kGridAdapt);
    c.direct = disk_read_int32(rec::kDirect);
    c.v_alg = disk_read_int32(ks::kVAlg);
    disk_read(rec::kField, 0, c.field, sizeof c.field);
    for (double f : c.field) c.with_field = c.with_field != 0 || std::fabs(f) > 0.0 ? 1 : 0;
    disk_read(rec::kScfSave, 0, c.save, sizeof c.save);
    c.save[sizeof c.save - 1] = '\0';
  }
  mpi_message(&c.scf, sizeof c.scf, kMsgChar, 0, 'b');
  mpi_message(&c.functional, sizeof c.functional, kMsgChar, 0, 'b');
  mpi_message(c.state, 2, kMsgInt32, 0, 'b');
  for (int32_t* v : {&c.polariz, &c.magnetic, &c.nwave, &c.grid_adapt, &c.direct, &c.v_alg, &c.with_field})
    mpi_message(v, 1, kMsgInt32, 0, 'b');
  return c;
}

// Refusals that need no SCF: the one-line reason, before any work.
void refuse(const char* theory, const Controls& c, int hamiltonian, int level) {
  if ((level == -8 || level == -9) && hamiltonian != 0)
    stop_together(" theory %s: the two-body valence model is non-relativistic (\"four\"=%d)\n", theory, hamiltonian);
  if (level == -8 || level == -9) return;
  // The nonlocal pair energy of a C6 model is built by DFT_N4 and RIDFT
  // alone: elsewhere the grid holds its local part only, and the energy
  // would stand without the dispersion term (water PBEVV, theory DFT: 5.7
  // mEh left out).
  if (c.functional.c6_type != 0 && !is(theory, "DFT_N4") && !is(theory, "RIDFT"))
    stop_together(" theory %s has no nonlocal C6 term: this functional's pair energy (C6 model %d) would be left out;"
                  " use theory DFT_N4\n",
                  theory, c.functional.c6_type);
  const bool mbf_theory = is(theory, "DFT") || is(theory, "RIDFT") || is(theory, "DFT_N4") || is(theory, "OSDFT");
  if (level < 0 && (!mbf_theory || hamiltonian > 1))
    not_available("the molecular-basis-function tasks of theory %s with \"four\"=%d (level %d)", theory, hamiltonian,
                  level);
  // The pair-density response of the tasks after MBF is that of a fitted
  // density, which the four-index model has none of.
  if (level < -1 && is(theory, "DFT_N4"))
    stop_together(
        " theory DFT_N4: the pair-density response of tasks MBF2, VXC, VC and ETEST needs a fitted density; use"
        " theory DFT or RIDFT (task MBF runs)\n");
  // That response takes both spins as equal; the open-shell singlet's are not.
  if (level < -1 && is(theory, "OSDFT")) {
    const char* task = level == -2 ? "MBF2" : level == -4 ? "VXC" : level == -5 ? "VC" : "ETEST";
    stop_together(
        " theory OSDFT: task %s needs a pair-density response of equal spins, which the open-shell singlet state"
        " does not have (task MBF runs)\n",
        task);
  }
  if (is(theory, "DFT")) {
    if (hamiltonian > 4)
      stop_together(" theory DFT: Hamiltonian selector \"four\"=%d is not one of 0 to 4\n", hamiltonian);
    // The four-component SCFs build their one-electron operators without it.
    if (hamiltonian >= 2 && c.with_field != 0)
      stop_together(" theory DFT: \"four\"=%d takes no \"$control field\"; use \"four\"=0 or 1\n", hamiltonian);
    if (hamiltonian == 4 && level > 0)
      stop_together(" theory DFT: no gradient after the spin-orbit step (\"four\"=4); use \"four\"=2 or 3\n");
    if ((hamiltonian == 2 || hamiltonian == 4) && c.scf.iterations[0] < 1)
      stop_together(" theory DFT: \"$scf iterations\"=%d, at least 1 is needed (\"four\"=%d)\n", c.scf.iterations[0],
                    hamiltonian);
    if (hamiltonian == 3 && level > 1)
      not_available("analytic four-spinor Kohn-Sham second derivatives (\"four\"=3); use \"derivative=numeric\"");
    if (hamiltonian == 3 && c.scf.iterations[0] < 1)
      stop_together(" theory DFT: \"$scf iterations\"=%d, at least 1 is needed (\"four\"=3)\n", c.scf.iterations[0]);
    if (level > 1 && hamiltonian != 0)
      not_available("scalar-relativistic Kohn-Sham second derivatives (\"four\"=%d)", hamiltonian);
    // The response equations are those of a closed shell or of separate spins.
    if (level > 1 && c.scf.restricted != 0 && c.scf.na != c.scf.nb)
      stop_together(
          " theory DFT: no analytic second derivatives of a restricted open shell; use \"$scf restrict=0\"\n");
    // Without fit functions the model has no Coulomb energy at all.
    if (c.scf.nfit <= 0)
      stop_together(" theory DFT needs a fit basis: name one in $molecule as \"set = orbital&fit\"\n");
    return;
  }
  if (is(theory, "DFT_N4")) {
    if (hamiltonian > 4)
      stop_together(" theory DFT_N4: Hamiltonian selector \"four\"=%d is not one of 0 to 4\n", hamiltonian);
    if (hamiltonian >= 2) not_available("the four-component four-index Kohn-Sham SCF (\"four\"=%d)", hamiltonian);
    if (level > 1 && c.scf.restricted != 0 && c.scf.na != c.scf.nb)
      stop_together(
          " theory DFT_N4: no analytic second derivatives of a restricted open shell; use \"$scf restrict=0\"\n");
    // The quasi-Newton history holds 2 R per iteration: none would leave it empty.
    if (c.scf.iterations[0] < 1)
      stop_together(" theory DFT_N4: \"$scf iterations\"=%d, at least 1 is needed\n", c.scf.iterations[0]);
    return;
  }
  if (is(theory, "TDDFT")) {
    if (hamiltonian > 1) not_available("the four-component TDDFT (\"four\"=%d)", hamiltonian);
    // The excited-state response ends at the gradient: a Hessian would be left empty.
    if (level > 1)
      stop_together(" theory TDDFT: no analytic second derivatives of an excited state; use \"derivative=numeric\"\n");
    if (c.scf.restricted != 0 && c.scf.na != c.scf.nb)
      stop_together(
          " theory TDDFT: a restricted reference needs as many alpha as beta electrons (Na=%d, Nb=%d); use"
          " \"$scf restrict=0\"\n",
          c.scf.na, c.scf.nb);
    if (c.scf.nfit <= 0)
      stop_together(" theory TDDFT needs a fit basis: name one in $molecule as \"set = orbital&fit\"\n");
  }
  if (is(theory, "RIDFT")) {
    if (hamiltonian >= 2) not_available("the four-component RIDFT (\"four\"=%d)", hamiltonian);
    if (level > 1) not_available("analytic RIDFT second derivatives");
    // The fitted C6 term is that of model 4 (four local functions, three
    // kernels) and its metrics sit beside the range-separated exchange metric.
    const FunctionalDescriptor& f = c.functional;
    if (f.c6_type != 0 && (f.c6_type != 4 || f.c6_kernel != 4 || !(f.range > 0.0)))
      stop_together(
          " theory RIDFT: the fitted C6 term is that of model 4 with kernel 4 on a range-separated functional"
          " (LPBEVV2A4, LPBEVV2A4C, LPBEVVV0, LPBEVVV); this functional has C6 model %d, kernel %d: use theory"
          " DFT_N4\n",
          f.c6_type, f.c6_kernel);
    if (c.scf.nfit <= 0)
      stop_together(" theory RIDFT needs a fit basis: name one in $molecule as \"set = orbital&fit\"\n");
    if (c.scf.iterations[0] < 1)
      stop_together(" theory RIDFT: \"$scf iterations\"=%d, at least 1 is needed\n", c.scf.iterations[0]);
    return;
  }
  if (is(theory, "DFCIS")) {
    if (c.scf.restricted == 0 || c.scf.na != c.scf.nb)
      stop_together(" theory DFCIS needs a closed-shell reference (restrict=1, Na=Nb; here Na=%d, Nb=%d)\n", c.scf.na,
                    c.scf.nb);
    if (hamiltonian != 0)
      stop_together(" theory DFCIS: Hamiltonian selector \"four\"=%d, only 0 is served\n", hamiltonian);
    if (level > 0) stop_together(" theory DFCIS gives state energies only: no gradient\n");
    // It solves the n states of "state=k n" (1 to n); a larger k is none of them.
    if (c.state[0] > c.state[1])
      stop_together(" $control state=%d %d: theory DFCIS solves %d states (1 to %d)\n", c.state[0], c.state[1],
                    c.state[1], c.state[1]);
    // The configuration energies take the metric factor of the exact inverse.
    if (c.scf.invert != 0)
      stop_together(" $integral invert=%d: theory DFCIS needs the plain metric inverse, invert=0\n", c.scf.invert);
    if (c.scf.iterations[0] < 1)
      stop_together(" $scf iterations=%d: theory DFCIS needs at least 1\n", c.scf.iterations[0]);
    if (c.scf.nfit <= 0)
      stop_together(" theory DFCIS needs a fit basis: name one in $molecule as \"set = orbital&fit\"\n");
  }
}

// The four-spinor Kohn-Sham SCF starts from the Coulomb potential of the
// free atoms' fitted density (its first build replaces it).
void four_spinor_energy(const rec::ScfSettings& scf, const FunctionalDescriptor& functional, int level) {
  if (master) {
    const int nf = scf.nfit;
    std::vector<double> q(std::max(nf, 1), 0.0);
    disk_read(ks4::kAtomicD, 0, q.data(), 8 * int64_t{nf});
    disk_write(ks4::kFitFa, 0, q.data(), 8 * int64_t{nf});
  }
  const double conv = scf.convergence[0], cut = scf.cutoffs[0];
  df4_scf(ks4::kMolecule, ks4::kBasis, ks4::kFitBasis, ks4::kCa, ks4::kEa, ks4::kDf4D, cut, conv, ks4::kDf4W,
          ks4::kFitD, ks4::kFitFa, functional, scf.na + scf.nb, 2 * scf.nbf, scf.iterations[0]);
  if (level >= 1)
    df4_grad(ks4::kMolecule, ks4::kBasis, ks4::kFitBasis, ks4::kGrid, ks4::kDf4D, ks4::kDf4W, cut, ks4::kFitD,
             ks4::kFitFa, ks4::kAtomicD, rec::kGradient, functional);
}

}  // namespace

void two_body_model(const rec::ScfSettings& scf, const FunctionalDescriptor& functional, int level) {
  const char* ecp = scf.necp != 0 ? ks::kEcp : nullptr;
  // The result block of these levels shows the model's reference energy.
  const double E0 = dfn4_E2B(rec::kMolecule, ks::kBasis, ecp, rec::kGridRecord, ks::kFo, ks::kRJo, ks::kRKo, ks::kRxo,
                             ks::kRzo, ks::kR6o, hf::kS, hf::kH, hf::kT, hf::kSxyz, hf::kCa, hf::kCb, hf::kDa, ks::kDJ,
                             hf::kFJ, hf::kFKa, hf::kFa, ks::kDax, ks::kDbx, ks::kFax, ks::kFbx, hf::kEstimates,
                             ks::kKll, rec::kGridW, rec::kGridW1, &functional, scf.na, scf.nb, level == -9 ? 1 : 0);
  if (master) disk_write(rec::kEnergy, 0, &E0, sizeof E0);
}

void df_Energy(const char* theory, const char* print_keys, int hamiltonian, int level) {
  Controls c = read_controls();
  if (c.scf.ttype != 0) {
    FractionalOccupation(c.scf, c.functional, c.field, hamiltonian, level, c.grid_adapt);
    if (level == -8 || level == -9) two_body_model(c.scf, c.functional, level);
    // One closed-shell set, saved as the aufbau SCFs save theirs.
    if (master) saveCnn(c.save, hf::kCa, hf::kCa, hf::kEa, hf::kEa, c.scf.nbf);
    return;
  }
  refuse(theory, c, hamiltonian, level);
  if (level == -8 || level == -9) {
    two_body_model(c.scf, c.functional, level);
    return;
  }
  if (is(theory, "RIDFT")) {
    ridf_Energy(c.scf, c.functional, c.field, c.save, print_keys, hamiltonian, c.direct, c.v_alg, c.grid_adapt, level,
                0);
    if (level < 0) mbf_block(c.scf, c.functional, hamiltonian, level, kNoFractional);
    return;
  }
  if (le_dft_word(theory)) {
    le_Energy_DFT(theory, c.scf, c.functional, c.field, c.save, c.grid_adapt, c.v_alg, hamiltonian, level);
    scfprint(theory, print_keys);
    return;
  }
  if (is(theory, "OSDFT")) {
    FittedScfRecords r;
    if (c.scf.necp != 0) r.ecp = ks::kEcp;
    OSDFT(r, c.scf, c.functional, c.field, c.save, print_keys, hamiltonian, level, c.grid_adapt);
    if (level < 0) {
      // The state's two spin sets are those of its determinant M, which the
      // model left in "Ca" and "Cb".
      rec::ScfSettings spins = c.scf;
      spins.restricted = 0;
      mbf_block(spins, c.functional, hamiltonian, level, kNoFractional);
    }
    return;
  }
  if (is(theory, "DFT_N4")) {
    double e[7] = {0, 0, 0, 0, 0, 0, 0};
    dfn4_Energy(c.scf, c.functional, e, c.field, c.save, print_keys, level, c.grid_adapt, hamiltonian);
    if (level < 0) mbf_block(c.scf, c.functional, hamiltonian, level, kNoFractional);
    return;
  }
  const int na = c.scf.na, nb = c.scf.nb;
  const int n = c.scf.nbf;
  if (hamiltonian == 3) {
    four_spinor_energy(c.scf, c.functional, level);
    return;
  }
  // The scalar four-component SCF; with "four"=4 the spin-orbit iterations
  // in its potential follow.
  if (hamiltonian == 2 || hamiltonian == 4) {
    scf4_start(c.scf, c.functional);
    scf4diis(c.scf, c.functional);
    if (hamiltonian == 4) DF4diag();
    if (hamiltonian == 2 && level >= 1) GDF4a(c.scf, c.functional);
    return;
  }
  const bool closed = c.scf.restricted != 0 && na == nb;

  FittedScfRecords r;
  if (c.scf.necp != 0) r.ecp = ks::kEcp;
  double energy[7] = {0, 0, 0, 0, 0, 0, 0}, dipole[3] = {0, 0, 0}, gmax = 1.0;
  int32_t counts[2] = {0, 0};
  if (master) {
    disk_read(ks::kScfGmax, 0, &gmax, sizeof gmax);
    disk_read(ks::kNevalF, 0, counts, sizeof counts);
  }
  // A read or atomic start in a field is turned to it as for the Hartree-Fock
  // SCF. One carried from the last field is turned only where its Pi hole
  // lies across the field's place (the SCF keeps that saddle) and the field
  // mostly across the axis; elsewhere the grid, not the field, decides which
  // way the hole points. A turn whose state ends above the unturned start's
  // energy (a coarse grid's own orientation) is taken back.
  double unturned = HUGE_VAL;
  const int turned = field_turned_start(r.Ca, r.Cb, n, na, nb, c.scf.restricted, kCarriedAcross, &unturned);
  DFSCF(r, c.scf, c.functional, energy, dipole, c.field, &gmax, counts, c.grid_adapt, hamiltonian, turned);
  int32_t back = master && energy[0] > unturned ? 1 : 0;
  mpi_message(&back, 1, kMsgInt32, 0, 'b');
  if (back != 0) {
    field_turn_taken_back(r.Ca, r.Cb, n, c.scf.restricted);
    DFSCF(r, c.scf, c.functional, energy, dipole, c.field, &gmax, counts, c.grid_adapt, hamiltonian, 0);
  }
  if (master) {
    std::printf(" %3d F, %4d F1\n", counts[0], counts[1]);
    disk_write(ks::kNevalF, 0, counts, sizeof counts);
    write_double(ks::kScfGmax, gmax);
    write_double(rec::kEnergy, energy[0]);
    write_double(ks::kESCF, energy[0]);
    write_double(ks::kET, energy[1]);
    write_double(ks::kEv, energy[2]);
    write_double(ks::kEJ, energy[3]);
    write_double(ks::kEx, energy[4]);
    write_double(ks::kEc, energy[5]);
    disk_write(rec::kDipole, 0, dipole, sizeof dipole);
    const bool one_set = c.scf.restricted != 0;
    saveCnn(c.save, r.Ca, one_set ? r.Ca : r.Cb, r.ea, one_set ? r.ea : r.eb, n);
  }
  mpi_message(&gmax, 1, kMsgDouble, 0, 'b');
  refuse_unconverged_scf();
  if (is(theory, "DFCIS")) {
    scfprint(theory, print_keys);
    std::vector<double> E(std::max(c.state[1], 1), 0.0);
    const ConfigurationRecords cr{r.molecule, r.basis, r.fit, r.grid, r.H, r.invA, r.grid_w};
    EDFCIS(cr, r.Ca, r.ea, c.functional, energy[6], energy[0], E.data(), c.scf.cutoffs[0], c.state[1], na, n,
           c.scf.iterations[0], c.scf.convergence[0]);
    // State k of "state=k n" is the result (0: the SCF's, written above); its dipole is not the SCF's.
    if (c.state[0] > 0) {
      if (master) write_double(rec::kEnergy, E[c.state[0] - 1]);
      no_dipole_of_energy(theory, "it makes no density of the state");
    }
    return;
  }
  const bool tddft_run = is(theory, "TDDFT");
  if (tddft_run) {
    if (level > 0 && master && gmax > 0.001) {
      std::printf("\n SCF is far from convergence\n");
      std::fflush(stdout);
      stop();
    }
    // State 0 is the ground state: its energy and, at task GRADIENT, the
    // Kohn-Sham gradient below.
    const bool excited = c.state[0] > 0;
    double w = 0.0;
    ETDDFa(r, c.scf, c.functional, energy, &w, c.state[1], c.state[0] - 1, hamiltonian, level > 0 && excited ? 1 : 0);
    if (master) write_double(rec::kEnergy, energy[0] + w);
    // The state's relaxed density comes with its gradient; "Dipole" keeps the ground state's.
    if (excited && level <= 0) no_dipole_of_energy(theory, "its relaxed density comes with task GRADIENT");
    if (level > 0 && excited)
      ExTDDFa(r, rec::kGradient, rec::kDipole, c.field, c.functional, hamiltonian, c.scf.restricted != 0 ? 1 : 0,
              c.scf.cutoffs[0], c.scf.invert, c.scf.fit_cutoffs[0]);
  }
  scfprint(theory, print_keys);
  // The stockholder charges of the fitted density the SCF left.
  if (strkey(print_keys, "CHARGES") >= 1) Grid1q(r.atomic_d, r.da, r.db, 1);
  if (c.magnetic != 0 && hamiltonian == 0 && closed) {
    DFNMR(r.molecule, r.basis, r.fit, r.Ca, r.ea, r.fa, c.scf);
  }
  if (c.polariz != 0 && closed && hamiltonian == 0 && c.scf.necp == 0) {
    // No wavelength given: the static limit.
    const int nf = c.nwave > 0 ? c.nwave : 1;
    std::vector<double> wave(nf, 0.0);
    if (master && c.nwave > 0) disk_read(rec::kWave, 0, wave.data(), 8 * static_cast<int64_t>(nf));
    mpi_message(wave.data(), nf, kMsgDouble, 0, 'b');
    Polariz(r, c.scf, c.functional, wave.data(), nf);
  }
  if (level < 0) mbf_block(c.scf, c.functional, hamiltonian, level, kNoFractional);
  if (level <= 0 || (tddft_run && c.state[0] > 0)) return;
  if (master && gmax > 0.001) {
    std::printf("\n SCF is far from convergence\n");
    std::fflush(stdout);
    stop();
  }
  DFEx(r, rec::kGradient, c.scf, c.functional, c.field, hamiltonian);
  if (level <= 1) return;
  if (master && gmax > 1e-5) {
    std::printf("\n SCF is far from convergence\n");
    std::fflush(stdout);
    stop();
  }
  DFHessian(r, c.scf, c.functional, hamiltonian);
}


}  // namespace qv
