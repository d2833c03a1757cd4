// The density-fitted Hartree-Fock energy driver (Energy_HF2RI) and the
// three-index set-up (riintV).
//
// Per evaluation: the control records (master, broadcast), the work
// records, the one-electron integrals, the fit metric and its inverse, the
// estimates and plan with each process's three-index records (not with
// "direct"), one fitted SCF, the report, core orbitals first and the
// orbital save; the three-index records go last, as they came last.
// Words and cases whose method is not built yet stop before any integral
// with one line naming it.
// Tests: the decks tests/decks/rihf_*.in.
#include "scf/fitted/fitted_energy.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/records.hpp"
#include "control/runtime/timer.hpp"
#include "integrals/two_electron/fit_process_map.hpp"
#include "integrals/two_electron/shell_pair_estimates.hpp"
#include "integrals/two_electron/three_index_integrals.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "scf/fitted/fit_metric.hpp"
#include "scf/fitted/records.hpp"
#include "scf/fitted/rihf_solvers.hpp"
#include "scf/hartree_fock/integral_drivers.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/hartree_fock/projections.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/hartree_fock/scf_controls.hpp"
#include "scf/hartree_fock/scf_report.hpp"
#include "scf/hartree_fock/spin_and_lists.hpp"

namespace qv {

namespace {

// Runs one density-fitted energy evaluation by passing named records from step to step.
// Energy_HF2RI reads the controls, lets check_word refuse what it cannot do, allocates work
// records, and calls riintV for the screening tables and, unless the run is direct, the stored
// integrals. One of three SCF solvers then fills the orbital and energy records that the report
// and the save use. Some records and the state block exist on the master alone, others on every
// process, so the allocations and the master tests must stay in step.
bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// What this driver cannot give yet stops here, before any integral.
void check_word(const char* word, int level, const ScfControl& c, int procedure, int four) {
  if (!is(word, "RIHF")) {
    if (is(word, "RIMP2")) not_available("theory RIMP2: the fitted MP2 drivers (EMP2aI, EriMP2)");
    if (is(word, "RICIS")) not_available("theory RICIS: the fitted CIS start data (EriCIS)");
    if (std::strncmp(word, "LE", 2) == 0 || is(word, "RILHF") || is(word, "RILMP2") || is(word, "RILMP2_NO"))
      not_available("theory %s: the local fitted methods", word);
    not_available("theory %s with density fitting", word);
  }
  if (level != 0) not_available("the density-fitted gradient (riVxDmm, riintVxD)");
  if (four != 0) not_available("the scalar four-component fitted integrals");
  if (c.dual != 0) not_available("the dual-basis overlap step (intSproj)");
  if (c.esp_n != 0) not_available("the electrostatic potential of the SCF (esp_q)");
  if (c.magnetic != 0) not_available("the fitted magnetic response (CmagHF_ri)");
  // The diis solver is handed the index and values records, and in a direct run both names are
  // null, so the combination has to stop here.
  if (procedure == -1 && c.direct != 0)
    stopf(" $scf procedure=diis needs stored three-index integrals: remove direct=1 from $integral\n");
}

}  // namespace

// Estimates for shell pairs come first, because the map of atoms to processes is built from them,
// and the integral routine in turn needs that map. A null values skips the integrals but still
// leaves the estimates, owner and partner records for a direct SCF.
void riintV(const char* molecule, const char* basis, const char* fit, const char* estimates, const char* Kpr,
            const char* Krr, double tau, const char* fit_shells, const char* index, const char* values, int four,
            int by_degree) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* B = rdbas(1, basis, mol);
  BasisBlock* F = rdbas(1, fit, mol);
  const int ns = B->nshell, nat = B->natom;
  // Every process writes this record, not just the master, so it must be allocated on each;
  // Energy_HF2RI does that outside its master branch.
  if (fit_shells != nullptr) disk_write(fit_shells, 0, F->fshell, 4 * (int64_t{F->nshell} + 1));
  // Two tables of Nproc + 1 counts share this allocation: one entry per process, with the total at
  // [Nproc].
  int64_t* integrals = arena_alloc<int64_t>(2 * (int64_t{Nproc} + 1));
  int64_t* blocks = integrals + Nproc + 1;
  int32_t* partners = arena_alloc<int32_t>(int64_t{nat} * nat + nat);
  int32_t* owner = partners + int64_t{nat} * nat;

  // Timers add up across calls of the same name; the reset makes the line printed below cover this
  // evaluation and not the earlier ones.
  timer("integral estimates", '0');
  timer("integral estimates", '-');
  const int64_t np = int64_t{ns} * (ns + 1) / 2;
  double* Q = arena_alloc<double>(np + 1);
  QffNN(B, Q, tau);
  // Fills owner, partners and the count tables from Q, so it has to run before Q is freed.
  vrrmap1nn(Q, B->fshell, B->satom, partners, owner, blocks, tau, integrals, ns, nat);
  if (master) {
    disk_write(estimates, 0, Q, 8 * np);
    disk_write(Kpr, 0, owner, 4 * int64_t{nat});
    disk_write(Krr, 0, partners, 4 * int64_t{nat} * nat);
  }
  arena_free(Q);
  timer("integral estimates", '+');
  timer("integral estimates", 'r');

  if (values != nullptr) {
    timer("Coulomb-type Integrals", '0');
    (by_degree != 0 ? VfffI_L1 : VfffI)(values, index, B, F, owner, partners, tau, integrals, blocks, four);
    if (master) {
      // The lines per node are left out for a single process, where they would repeat the total.
      for (int p = 0; Nproc > 1 && p < Nproc; ++p)
        std::printf(" %11lld blocks, %12lld integrals on node %2d\n", static_cast<long long>(blocks[p]),
                    static_cast<long long>(integrals[p]), p);
      std::printf(" %11lld blocks, %12lld integrals total\n", static_cast<long long>(blocks[Nproc]),
                  static_cast<long long>(integrals[Nproc]));
      // Ratio of all fit x basis x basis integrals to those kept: 100 fit and 20 basis functions
      // give 40000, and with 10000 kept it prints 4.0. The cast on the first factor makes the
      // whole product floating point, so it cannot overflow an int.
      const double dense = double(F->nbf) * B->nbf * B->nbf;
      std::printf(" sparsity=%3.1lf\n", integrals[Nproc] > 0 ? dense / double(integrals[Nproc]) : 0.0);
      std::fflush(stdout);
    }
    timer("Coulomb-type Integrals", 'r');
  }
  // Also releases owner, which lies behind partners; the next line likewise releases blocks.
  arena_free(partners);
  arena_free(integrals);
  arena_free(F);
  arena_free(B);
  arena_free(mol);
}

void Energy_HF2RI(const char* theory, int level) {
  // Control records.
  ScfControl c{};
  const ScfData d = read_scf_controls(c);
  double vcut = d.vcut;
  // Written as a negated test so that NaN falls back to the default along with zero and negative
  // values.
  if (!(vcut > 0.0)) vcut = fit::kDefaultShift;
  const int nstates = std::max(c.state[2], 1);
  char word[rec::kWordBytes] = {};
  // Copies at most one byte less than the array, whose zero initialization supplies the
  // terminator; a longer name is cut.
  std::strncpy(word, theory, sizeof word - 1);
  check_word(word, level, c, d.procedure, d.four);
  const bool direct = c.direct != 0;

  // Work records and the state-energy block.
  const int64_t np = int64_t{d.n} * (d.n + 1) / 2, mp = int64_t{d.nfit} * (d.nfit + 1) / 2;
  // Stays null away from the master, where the solvers get slot0 to write to instead.
  double* block = nullptr;
  if (master) {
    disk_alloc("Kpr", 4 * int64_t{d.natom});
    disk_alloc("Krr", 4 * int64_t{d.natom} * d.natom);
    disk_alloc(hf::kAtomFunctions, 4 * (int64_t{d.natom} + 1));
    disk_alloc(hf::kShellFunctions, 4 * (int64_t{d.n} + 1));
    disk_alloc(hf::kS12, 8 * 2 * np);
    for (const char* r : {hf::kDa, hf::kDb, hf::kD, hf::kW, hf::kFJ}) disk_alloc(r, 8 * np);
    // Two halves of nstates + 1 values: the SCF energy goes to element 0 and the weights start at
    // element nstates + 1. With one state that is 4 doubles, the weight in block[2].
    block = arena_alloc<double>(2 * (int64_t{nstates} + 1));
    for (int64_t k = 0; k < 2 * (int64_t{nstates} + 1); ++k) block[k] = 0.0;
    disk_read(rec::kWeight, 0, block + nstates + 1, 8 * int64_t{nstates});
  }
  // From here on the records are allocated on every process.
  disk_alloc(fit::kFitShells, 4 * (int64_t{d.nfit} + 1));
  disk_alloc(fit::kMetric, 8 * fit::kMetricSlots * mp);
  disk_alloc(fit::kMetricDensity, 8 * mp);
  disk_alloc(fit::kDensityJ, 8 * 2 * np);
  disk_alloc(fit::kCoefficientsJ, 8 * 2 * int64_t{d.nfit});

  // One-electron integrals, the metric, the three-index records.
  double enn = 0.0, nuclear[hf::kDipoleValues] = {};
  // Comes before diagSnn, which works from the overlap record written here. The ECP record is
  // named only when the molecule has effective core potentials.
  intSTV(d.cut, rec::kMolecule, d.necp != 0 ? "ECP" : nullptr, "Basis", hf::kS, hf::kH, hf::kT, hf::kSxyz, nullptr,
         nullptr, hf::kAtomFunctions, hf::kShellFunctions, &enn, c.field, nuclear, d.four);
  diagSnn(hf::kS, hf::kS12, d.n);
  riVmm(fit::kMetric, fit::kMoments, fit::kFitShells, rec::kMolecule, "Basis2", fit::kInverseSlot, 0.0, 0);
  // Must follow riVmm: both are given the same slot of the same record, so the inverse is formed
  // from the metric just stored.
  riVinv(fit::kMetric, fit::kMetric, fit::kInverseSlot, d.nfit, d.invert, vcut);
  // Null names are the signal for a direct run: riintV then stores no integrals, and the frees at
  // the end are skipped.
  const char* index = direct ? nullptr : fit::kIndex;
  const char* values = direct ? nullptr : fit::kValues;
  riintV(rec::kMolecule, "Basis", "Basis2", hf::kEstimates, "Kpr", "Krr", d.cut, fit::kFitShells, index, values, d.four,
         c.v_alg);

  // The SCF.
  double slot0 = 0.0, e1 = 0.0, ej = 0.0, ex = 0.0;
  double* e = master ? block : &slot0;
  // The diis test comes first. check_word has already excluded a direct run with it, so index and
  // values are real names in this branch.
  if (d.procedure == -1)
    EriHF_diis(hf::kS, hf::kH, index, values, fit::kMetric, hf::kCa, d.threshold, hf::kCb, hf::kEa, hf::kEb, hf::kDa,
               hf::kDb, hf::kFa, hf::kFb, hf::kD, hf::kW, hf::kFJ, fit::kExchangeA, fit::kExchangeB, fit::kHalfA,
               fit::kHalfB, hf::kDiisFa, hf::kDiisFb, hf::kDiisGa, hf::kDiisGb, hf::kDiisCa, hf::kDiisCb, e, &e1, &ej,
               &ex, &enn, d.na, d.nb, d.n, d.restricted, d.nfit, hf::kDiisVectors, d.iterations);
  else if (direct)
    EriHF(rec::kMolecule, "Basis", "Basis2", "Kpr", "Krr", hf::kS, d.cut, d.threshold, hf::kH, fit::kMetric, hf::kCa,
          hf::kCb, hf::kEa, hf::kEb, hf::kDa, hf::kDb, hf::kFa, hf::kFb, hf::kD, hf::kW, fit::kDensityJ, hf::kFJ,
          fit::kExchangeA, fit::kExchangeB, fit::kHalfA, fit::kHalfB, fit::kCoefficientsJ, hf::kScfG, hf::kScfX,
          hf::kScfZ, e, &e1, &ej, &ex, &enn, d.na, d.nb, d.n, d.restricted, d.nfit, d.four, d.iterations);
  else
    EHFaI(hf::kS, hf::kH, index, values, fit::kMetric, hf::kCa, d.threshold, hf::kCb, hf::kEa, hf::kEb, hf::kDa,
          hf::kDb, hf::kFa, hf::kFb, hf::kD, hf::kW, hf::kFJ, fit::kExchangeA, fit::kExchangeB, fit::kHalfA,
          fit::kHalfB, hf::kScfG, hf::kScfX, hf::kScfZ, e, &e1, &ej, &ex, &enn, d.na, d.nb, d.n, d.restricted, d.nfit,
          d.iterations);
  // Copied out now because on the master e points into block, which is freed at the end.
  const double escf = *e;
  if (d.restricted == 0) {
    double s2 = 0.0;
    spin2nn(hf::kS, hf::kCa, hf::kCb, &s2, d.n, d.na, d.nb);
    if (master) {
      // The second number printed is the excess over the pure spin value S(S + 1) with S = u / 2.
      // For na = 5 and nb = 3, u = 2 and that value is 2, so s2 = 2.03 shows 0.03.
      const double u = d.na - d.nb;
      std::printf(" Spin Squared = %10.6lf (%9.6lf)\n", s2, s2 - u * (u + 2.0) / 4.0);
    }
  }

  // Report, core orbitals first, orbital save.
  scf_report(escf, e1, ej, ex, nuclear, d.n, 1);
  char path[rec::kNameBytes] = {};
  if (master) {
    disk_read(rec::kScfSave, 0, path, sizeof path);
    // Ends the string even if the record fills all its bytes.
    path[sizeof path - 1] = '\0';
  }
  // Has to precede saveCnn, which then stores the orbitals in the new order. The beta set is
  // sorted just when it is separate; a restricted run saves the alpha records in both places.
  sortCnc(hf::kS, hf::kCcore, hf::kCa, hf::kEa, d.n, d.nc, d.na);
  if (d.restricted == 0) sortCnc(hf::kS, hf::kCcore, hf::kCb, hf::kEb, d.n, d.nc, d.nb);
  if (master)
    saveCnn(path, hf::kCa, d.restricted != 0 ? hf::kCa : hf::kCb, hf::kEa, d.restricted != 0 ? hf::kEa : hf::kEb, d.n);

  // The three-index records go last, as they came last.
  if (values != nullptr) disk_free(values);
  if (index != nullptr) disk_free(index);
  if (master) arena_free(block);
}

}  // namespace qv
