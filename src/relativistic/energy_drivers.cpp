// The Dirac-Coulomb energy driver with stored integrals (Energy_HF4): one-
// electron spinor matrices, the screened two-electron spinor integrals, the
// complex SCF, core spinors first, saved orbitals, "Energy" and the orbital
// energies, with theory MP2 the MP2 energy (RIMP2 on the fitted driver,
// Energy_HF4RI), and with level 1 the gradient
// of HF or MP2; its records are created on entry and freed in reverse
// order.
// What the four-component road does not run is refused by rel4_refuse
// before the guess, with one line naming the word: each driver would
// answer a word it does not know with its Hartree-Fock energy.
// Tests: the dirac_* decks of tests/decks/scf.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "relativistic/ci_test_bench.hpp"
#include "relativistic/complex_scf.hpp"
#include "relativistic/dense_integrals.hpp"
#include "relativistic/fitted_mp2.hpp"
#include "relativistic/fitted_scf.hpp"
#include "relativistic/gradient_densities.hpp"
#include "relativistic/mp2_energy.hpp"
#include "relativistic/records.hpp"
#include "relativistic/relativistic.hpp"
#include "relativistic/scf_kernels.hpp"
#include "relativistic/spinor_integrals.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/hartree_fock/orbital_file.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/spin_and_lists.hpp"
#include "scf/ri/fit_metric.hpp"

namespace qv {

namespace {

// The words each driver runs; it would answer any other with its Hartree-Fock energy.
bool stored_road_runs(const char* theory) {
  return std::strcmp(theory, "HF") == 0 || std::strcmp(theory, "MP2") == 0 || std::strncmp(theory, "SN_", 3) == 0;
}

bool fitted_road_runs(const char* theory) {
  for (const char* w : {"HF", "RIHF", "RIMP2", "TEST_VNNNN", "TEST_VMNN"})
    if (std::strcmp(theory, w) == 0) return true;
  return false;
}

// The columns of "C_core", the atoms' core spinors (master; Nc without the record).
int core_columns(int Nc) {
  if (!master || disk_inquire(hf::kCcoreK) == 0) return Nc;
  return disk_read_int32(hf::kCcoreK);
}

}  // namespace

void rel4_refuse(const char* theory, int level, int fit, int four) {
  if (std::strncmp(theory, "SN_", 3) == 0 && fit == 0 && Nproc > 1)
    stop_together("\n theory %s with four=%d: the test bench runs on one process only, not %d\n", theory, four, Nproc);
  // The fitted driver (an RI word or fit=) answers MP2 only as RIMP2: the
  // word MP2 or a gradient would be answered by the HF energy or a stale
  // "Gradient".
  if (fit != 0 && std::strcmp(theory, "MP2") == 0)
    stop_together("\n theory MP2 with four=%d and density fitting: not available (theory RIMP2 is the fitted MP2)\n",
                  four);
  if (fit != 0 && level == 1)
    stop_together("\n theory %s with four=%d and density fitting: no gradient (theory HF gives one)\n", theory, four);
  if (level >= 2)
    stop_together("\n theory %s with four=%d: no analytic second derivatives; use derivative=numeric\n", theory, four);
  if (level == 1 && std::strcmp(theory, "HF") != 0 && std::strcmp(theory, "MP2") != 0)
    stop_together("\n theory %s with four=%d: no gradient (HF and MP2 give one)\n", theory, four);
  if (fit != 0 && !fitted_road_runs(theory))
    stop_together("\n theory %s has no method with four=%d and fit functions: HF, RIHF, RIMP2, TEST_VNNNN and"
                  " TEST_VMNN run there\n",
                  theory, four);
  if (fit == 0 && !stored_road_runs(theory))
    stop_together("\n theory %s has no method with four=%d: HF, MP2 and the SN_ bench words run there, RIHF and"
                  " RIMP2 with fit functions\n",
                  theory, four);
}

void Energy_HF4(const char* molecule, const char* basis, const char* orbitals, const char* energies,
                const char* gradient, const char* save, const char* theory, int level, int n2, int c2, int active,
                int iterations, const double* convergence, const double* cutoffs) {
  const int N = n2, Nc = c2, O = c2 + active;
  const int64_t packed = 16 * (int64_t{N} * (N + 1) / 2);
  const char* matrices[] = {rel4::kSnn, rel4::kTnn, rel4::kHnn, rel4::kDnn, rel4::kFnn, rel4::kWnn};
  if (master)
    for (const char* r : matrices) disk_alloc(r, packed);
  double enn = 0.0, E = 0.0;
  int4STV(molecule, basis, rel4::kSnn, rel4::kHnn, rel4::kTnn, &enn, cutoffs[0]);
  int4VI(molecule, basis, rel4::kQnn, rel4::kVnnnn, cutoffs[0]);
  rel4_EHF(rel4::kSnn, rel4::kHnn, rel4::kVnnnn, orbitals, energies, rel4::kDnn, rel4::kFnn, &E, N, O, iterations,
           enn, convergence[0]);
  rel4_Cnc(rel4::kSnn, hf::kCcore, orbitals, energies, N, core_columns(Nc), Nc, O);
  if (master) {
    saveC4nn(save, orbitals, energies, N);
    disk_write(rec::kEnergy, 0, &E, sizeof E);
    std::printf("\n one-electron energies:\n");
    print_eo(energies, Nc, O - Nc, N - O);
    std::fflush(stdout);
  }
  if (std::strncmp(theory, "SN_", 3) == 0)
    s4nCItest(rel4::kSnn, rel4::kHnn, rel4::kVnnnn, orbitals, theory + 3, N, enn, Nc, O - Nc);
  if (std::strcmp(theory, "MP2") == 0) {
    rel4_EMP2(rel4::kVnnnn, rel4::kDnn, rel4::kWnn, orbitals, energies, &E, convergence[0], N, Nc, O - Nc,
              iterations);
    if (master) disk_write(rec::kEnergy, 0, &E, sizeof E);
  }
  if (level == 1 && std::strcmp(theory, "HF") == 0) {
    rel4_Wnn(rel4::kWnn, rel4::kFnn, orbitals, N, O);
    rel4_DnnDnn(rel4::kDnn, rel4::kDnn, rel4::kVnnnn);
  }
  if (level == 1) {
    int4STVxD(molecule, basis, rel4::kDnn, rel4::kWnn, gradient, cutoffs[0]);
    int4VxDI(molecule, basis, rel4::kVnnnn, gradient, cutoffs[0]);
  }
  disk_free(rel4::kVnnnn);
  if (master) {
    disk_free(rel4::kQnn);
    for (int k = 5; k >= 0; --k) disk_free(matrices[k]);
  }
}

void Energy_HF4RI(const char* molecule, const char* basis, const char* fit_basis, const char* orbitals,
                  const char* energies, const char*, const char* save, const char* theory, int, int n2,
                  int c2, int active, int nfit, int iterations, const double* convergence, const double* cutoffs,
                  double fit_cutoff) {
  const int N = n2, Nc = c2, O = c2 + active, M = nfit;
  const int64_t packed = 16 * (int64_t{N} * (N + 1) / 2), pm = int64_t{M} * (M + 1) / 2;
  const char* matrices[] = {rel4::kSnn, rel4::kTnn, rel4::kHnn, rel4::kDnn, rel4::kFnn};
  if (master) {
    for (const char* r : matrices) disk_alloc(r, packed);
    disk_alloc(rel4::kSm, 8 * 4 * int64_t{M});
    disk_alloc(rel4::kVmm, 8 * 3 * pm);
    disk_alloc(rel4::kPmm, 8 * pm);
    disk_alloc(rel4::kDm, 8 * int64_t{M});
    disk_alloc(rel4::kVm, 8 * int64_t{M});
  }
  const char* fitted[] = {rel4::kQnn, rel4::kVm, rel4::kDm, rel4::kPmm, rel4::kVmm, rel4::kSm};
  auto free_fitted = [&] {
    if (!master) return;
    for (const char* r : fitted) disk_free(r);
    for (int k = 4; k >= 0; --k) disk_free(matrices[k]);
  };
  // The integral tests print their figures and end as every run does, with
  // the records freed.
  if (std::strcmp(theory, "TEST_VNNNN") == 0) {
    int4VI(molecule, basis, rel4::kQnn, rel4::kVnnnn, cutoffs[0]);
    if (master) disk_alloc(rel4::kRnnnn, 16 * int64_t{N} * N * N * N);
    R4nnnnI(rel4::kRnnnn, rel4::kVnnnn);
    test_R4nnnn(rel4::kRnnnn);
    if (master) disk_free(rel4::kRnnnn);
    disk_free(rel4::kVnnnn);
    free_fitted();
    return;
  }
  double enn = 0.0, E = 0.0;
  int4STV(molecule, basis, rel4::kSnn, rel4::kHnn, rel4::kTnn, &enn, cutoffs[0]);
  riVmm(rel4::kVmm, rel4::kSm, nullptr, molecule, fit_basis, 0, 0.0, 0);
  riVinv(rel4::kVmm, rel4::kVmm, 0, M, 0, fit_cutoff);
  int4riV(molecule, basis, fit_basis, rel4::kQnn, rel4::kImnn, rel4::kVmnn, cutoffs[0]);
  if (std::strcmp(theory, "TEST_VMNN") == 0) {
    if (master) disk_alloc(rel4::kRmnn, 16 * int64_t{M} * N * N);
    rel4_Vmnn1(rel4::kImnn, rel4::kVmnn, rel4::kRmnn, 1);
    test_R4mnn(rel4::kRmnn);
    if (master) disk_free(rel4::kRmnn);
    disk_free(rel4::kVmnn);
    disk_free(rel4::kImnn);
    free_fitted();
    return;
  }
  rel4_EriHF(rel4::kSnn, rel4::kHnn, rel4::kVmnn, rel4::kImnn, rel4::kVmm, orbitals, energies, rel4::kDnn,
             rel4::kFnn, rel4::kDm, rel4::kVm, rel4::kRmon, rel4::kImon, &E, N, O, M, iterations, enn,
             convergence[0]);
  rel4_Cnc(rel4::kSnn, hf::kCcore, orbitals, energies, N, core_columns(Nc), Nc, O);
  if (master) {
    saveC4nn(save, orbitals, energies, N);
    disk_write(rec::kEnergy, 0, &E, sizeof E);
    std::printf("\n one-electron energies:\n");
    print_eo(energies, Nc, O - Nc, N - O);
    std::fflush(stdout);
  }
  if (std::strcmp(theory, "RIMP2") == 0) {
    rel4_EriMP2(rel4::kVmnn, rel4::kImnn, rel4::kVmm, rel4::kPmm, orbitals, energies, rel4::kPo, rel4::kRmon,
                rel4::kImon, rel4::kRmvo, rel4::kQmvo, rel4::kPmvo, &E, Nc, O - Nc, N, M);
    if (master) disk_write(rec::kEnergy, 0, &E, sizeof E);
  }
  disk_free(rel4::kVmnn);
  disk_free(rel4::kImnn);
  free_fitted();
}

}  // namespace qv
