// The energy dispatcher: one entry for the energy, gradient and Hessian of
// "Molecule" with the method of "theory". It dispatches on the theory word,
// then adds the restraints, counts the evaluation and prints the result
// block. It keeps nothing between calls but the records.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "control/drivers.hpp"
#include "geometry/energy/records.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/model_rows.hpp"
#include "runtime/print_keys.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/result_dipole.hpp"
#include "correlation/in_memory/in_memory.hpp"
#include "correlation/orbital_optimised/fitted_bench.hpp"
#include "correlation/sd/drivers/fitted_driver.hpp"
#include "correlation/kernels/kernels.hpp"
#include "dft/ks/ks.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "properties/analysis/analysis.hpp"
#include "properties/analysis/electrostatic_potential.hpp"
#include "properties/analysis/isodensity.hpp"
#include "relativistic/relativistic.hpp"
#include "scf/ri/ri.hpp"
#include "scf/local/local_energy.hpp"
#include "scf/local/pair_fit_energy.hpp"
#include "scf/hartree_fock/hartree_fock.hpp"
#include "scf/hf_energy/hf_energy.hpp"
#include "scf/kernels/kernels.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

// How an evaluation ends: A always prints the restraints and the result
// block, B only when the print flag asks for them.
enum class Finish { A, B };

struct Dispatch {
  char theory[rec::kWordBytes];
  char keys[rec::kWordBytes];
  int32_t natom;
  int32_t counter;
  int32_t level;
};

// The "$espmap" steps of the fitted HF driver, which sits below the
// properties folder that holds them.
void esp_charges(double* enn, int n, double cut, int four) {
  esp_q(rec::kMolecule, basis_rec::kBasis, hf::kH, hf::kEspRwg, hf::kEspQ, enn, cut, n, four);
}
void esp_potential(const double* surface, int n, double cut, int four) {
  if (n < 0) {
    isodens(rec::kMolecule, basis_rec::kBasis, hf::kD, hf::kEspRwg, surface, -n, 1e-10, cut);
    if (master) disk_write_int32(hf::kEspN, -n);
  }
  esp_v(rec::kMolecule, basis_rec::kBasis, hf::kD, hf::kEspRwg, hf::kEspV, std::abs(n), cut, 1, four);
}
constexpr EspSteps kFittedEsp{esp_charges, esp_potential};
constexpr FittedSd kFittedSd{rsd_ri_word_built, rsd_ri_Energy};
constexpr FittedBench kFittedBench{rir_bench_check, rir_bench_run};

// The words of the model rows (the model families, FREP, H0, SCRIPT and
// NONE). Returns false for the electronic-structure path.
bool model_theory(const Dispatch& d, int& print, Finish& finish) {
  const ModelRow* r = model_row(d.theory);
  if (r == nullptr) return false;
  finish = Finish::B;
  if (r->energy != nullptr) r->energy(ModelCall{d.level, d.counter, d.keys});
  if (r->finish == ModelFinish::kBlock) finish = Finish::A;
  if (r->print == ModelPrint::kNever) print = 0;
  if (r->print == ModelPrint::kUnlessOff) print = strkey(d.keys, "ENERGY") < 0 ? 0 : 1;
  return true;
}

// Densities of the guess orbitals only (theory GUESS).
void guess_densities(const rec::ScfSettings& scf, int level) {
  if (level != 0) stop_together(" theory GUESS gives energies only (level %d asked)\n", level);
  const int nbf = scf.nbf;
  const int na = scf.na;
  const int nb = scf.nb;
  const bool restricted = scf.restricted != 0;
  const int64_t npack = packed_size(nbf);
  scfDnn(hf::kDa, nullptr, hf::kCa, nbf, na);
  if (na == nb && restricted) {
    if (master) add_Xn(hf::kD, hf::kDa, hf::kDa, 0, 0, 0, 2.0, 0.0, npack);
  } else {
    scfDnn(hf::kDb, nullptr, na != nb && restricted ? hf::kCa : hf::kCb, nbf, na == nb ? na : nb);
    if (master) add_Xn(hf::kD, hf::kDa, hf::kDb, 0, 0, 0, 1.0, 1.0, npack);
  }
}

// The road the word's row names.
Road road_of(const char* word) {
  const TheoryWord* t = theory_word(word);
  return t != nullptr ? t->road : Road::kHartreeFock;
}

void electronic_structure(const Dispatch& d) {
  rec::ScfSettings scf{};
  int32_t fit = 0;
  int32_t direct = 0;
  char save[rec::kNameBytes] = {};
  if (master) {
    scf = rec::read_scf_settings();
    fit = disk_read_int32(rec::kFit);
    direct = disk_read_int32(rec::kDirect);
    double field[3];
    disk_read(rec::kField, 0, field, sizeof field);
    disk_read(rec::kScfSave, 0, save, sizeof save);
    if (std::fmax(std::fabs(field[0]), std::fmax(std::fabs(field[1]), std::fabs(field[2]))) > 0.0)
      std::printf("\n field=%9.6lf,%9.6lf,%9.6lf\n\n", field[0], field[1], field[2]);
  }
  mpi_message(&scf, sizeof scf, kMsgChar, 0, 'b');
  mpi_message(&fit, 1, kMsgInt32, 0, 'b');
  mpi_message(&direct, 1, kMsgInt32, 0, 'b');

  // What the four-component road does not run yet stops before any work.
  const Road road = road_of(d.theory);
  const bool other_road = road == Road::kGridProjected || road == Road::kGuess || road == Road::kKohnSham;
  if (scf.hamiltonian >= 2 && !other_road) rel4_refuse(d.theory, d.level, fit, scf.hamiltonian);
  // The in-memory path refuses a word it does not run before the guess; the
  // method slot of code -255 runs none and would leave no energy.
  const bool hf_road = !other_road && scf.hamiltonian < 2;
  if (direct == -2047 && hf_road) InCoreCheck(d.level);
  if (direct == -255 && hf_road)
    stop_together(" $integral direct=-255: this code runs no method (theory %s); direct=0 (stored), 1 (direct) or"
                  " -2047 (in memory) do\n",
                  d.theory);
  if (d.counter == 0) Guess();

  const char* t = d.theory;
  const int hamiltonian = scf.hamiltonian;
  if (road == Road::kKohnSham) {
    df_Energy(t, d.keys, hamiltonian, d.level);
    return;
  }
  if (road == Road::kGridProjected) {
    Energy_ps(t, d.keys, hamiltonian, d.level);
    return;
  }
  if (road == Road::kGuess) {
    guess_densities(scf, d.level);
    scfprint(t, d.keys);
    return;
  }
  if (hamiltonian >= 2) {
    const int nbf = scf.nbf;
    const int core = scf.core;
    const int active = scf.na + scf.nb - 2 * core;
    const int iterations = scf.iterations[0];
    const double convergence[2] = {scf.convergence[0], scf.convergence[1]};
    const double cutoffs[2] = {scf.cutoffs[0], scf.cutoffs[1]};
    if (fit != 0)
      Energy_HF4RI(rec::kMolecule, basis_rec::kBasis, basis_rec::kBasis2, hf::kCa, hf::kEa, rec::kGradient, save, t,
                   d.level, 2 * nbf, 2 * core, active, scf.nfit, iterations, convergence, cutoffs, scf.fit_cutoffs[0]);
    else
      Energy_HF4(rec::kMolecule, basis_rec::kBasis, hf::kCa, hf::kEa, rec::kGradient, save, t, d.level, 2 * nbf,
                 2 * core, active, iterations, convergence, cutoffs);
    return;
  }
  if (direct == -2047)
    InCore(d.level);
  else if (fit != 0 && road == Road::kPairFit)
    Energy_LE(t, d.level);
  else if (fit != 0 && road == Road::kLocalFit)
    Energy_RIL(t, d.level);
  else if (fit != 0)
    Energy_HF2RI(t, d.level, &kFittedEsp, &kFittedSd, &kFittedBench);
  else
    Energy_HF2(t, d.level);
  scfprint(t, d.keys);
}

// An SCF that did not converge has said so; its energy (and whatever was
// built on it) must not reach the result block or a caller as a result.
void refuse_unconverged() {
  if (disk_inquire(hf::kScfConverged) == 0 || disk_read_int32(hf::kScfConverged) != 0) return;
  const int iterations = rec::read_scf_settings().iterations[0];
  stop_at_limit("SCF", iterations, "iterations", "iterations", "scf");
}

}  // namespace

int energy_dispatch(int level) {
  Dispatch d{};
  if (master) {
    disk_read(rec::kTheory, 0, d.theory, rec::kWordBytes);
    disk_read(rec::kPrint, 0, d.keys, rec::kWordBytes);
    disk_read(rec::kNatom, 0, &d.natom, sizeof d.natom);
    d.counter = disk_read_int32(rec::kNEval);
  }
  d.level = level;
  mpi_message(d.theory, rec::kWordBytes, kMsgChar, 0, 'b');
  mpi_message(d.keys, rec::kWordBytes, kMsgChar, 0, 'b');
  mpi_message(&d.natom, 1, kMsgInt32, 0, 'b');
  mpi_message(&d.counter, 1, kMsgInt32, 0, 'b');
  mpi_message(&d.level, 1, kMsgInt32, 0, 'b');
  d.theory[rec::kWordBytes - 1] = '\0';
  d.keys[rec::kWordBytes - 1] = '\0';

  int print = strkey(d.keys, "ENERGY") > 0 ? 1 : 0;
  Finish finish = Finish::A;
  set_dipole_of(DipoleOf::kEnergy);
  if (!model_theory(d, print, finish)) {
    if (master && disk_inquire(hf::kScfConverged) != 0) disk_write_int32(hf::kScfConverged, -1);
    electronic_structure(d);
    finish = Finish::A;  // the electronic-structure path always ends with the block
    if (master) refuse_unconverged();
  }
  if (finish == Finish::A) print = 1;

  if (!master) return 0;
  Econfine(rec::kMolecule, rec::kEnergy, rec::kGradient, rec::kHessian, energy_rec::kConfineK, energy_rec::kConfineO,
           energy_rec::kConfineH, energy_rec::kConfineR, energy_rec::kConfineG, energy_rec::kConfineP,
           energy_rec::kConfineL, energy_rec::kConfineM, d.level, print);
  Eanchor(rec::kMolecule, rec::kEnergy, rec::kGradient, rec::kHessian, energy_rec::kAnchorK, energy_rec::kAnchorO,
          energy_rec::kAnchorH, energy_rec::kAnchorN, d.level, print);
  const int32_t counter = d.counter + 1;
  disk_write(rec::kNEval, 0, &counter, sizeof counter);
  // A word with no dipole of this energy leaves it out of the block.
  const char* dipole = dipole_of() == DipoleOf::kNone ? nullptr : rec::kDipole;
  if (print)
    preng(rec::kEnergy, d.level >= 1 ? rec::kGradient : nullptr, d.level >= 2 ? rec::kHessian : nullptr, dipole,
          d.level >= 2 ? rec::kPolarizability : nullptr, d.level >= 2 ? rec::kDipoleX : nullptr, nullptr, rec::kE6,
          d.natom, "eng>", -1);
  return 0;
}

}  // namespace qv
