// The theory input: before every task that needs a molecule, the molecule,
// the basis sets and the groups of the theory are read into records. Phase A
// runs on the master (readers that build records from the deck and the
// library); phase B on every process (the per-theory group readers).
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <span>

#include "runtime/arena.hpp"
#include "control/drivers.hpp"
#include "runtime/message.hpp"
#include "runtime/model_rows.hpp"
#include "runtime/print_keys.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "dft/grids/grids.hpp"
#include "dft/grids/sgrid.hpp"
#include "geometry/coordinates/coordinates.hpp"
#include "geometry/drivers/drivers.hpp"
#include "molecule/molecule_basis/molecule_basis.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "scf/hartree_fock/hartree_fock.hpp"
#include "scf/hartree_fock/method_rows.hpp"
#include "scf/hartree_fock/records.hpp"

namespace qv {

namespace {

bool one_of(const char* word, std::span<const char* const> words) {
  for (const char* w : words)
    if (std::strcmp(word, w) == 0) return true;
  return false;
}

bool one_of(const char* word, std::initializer_list<const char*> words) {
  return one_of(word, std::span<const char* const>(words.begin(), words.size()));
}

// The grid-projected words read the "sgrid" grid, not that of "$grid".
bool grid_projected(const char* word) {
  const TheoryWord* t = theory_word(word);
  return t != nullptr && t->road == Road::kGridProjected;
}

// The tasks whose options inpopt reads from "$optimize", and those whose
// own driver reads the group.
constexpr const char* kOptimizerTasks[] = {"OPTIMIZE", "OPTIMIZE+HESSIAN", "SCAN", "CHAIN", "STRETCH", "CONICAL",
                                           "LOOP", "SADDLE", "IRC", "EXTREMAL", "EXTREMAL2", "IRC4", "TRANSIT",
                                           "PATHX", "PATHR"};
constexpr const char* kOwnOptimizeTasks[] = {"OPT_N1", "QM", "DM", "BM", "IM", "MM", "MM0", "NQ", "ABT"};

constexpr int kElementMask = 128;  // flags by atomic number for the AM parameter reader

struct TheoryInput {
  double c;
  char task[rec::kWordBytes];
  char theory[rec::kWordBytes];
  char library[rec::kNameBytes];
  int32_t four;
  int32_t dual;
  int32_t fit;
  char keys[rec::kNameBytes];
};

// The master's half: molecule, basis sets and the library groups. Returns
// the molecule block, kept (topmost in the arena) until the end of Input1.
MoleculeBlock* phase_a(TheoryInput& in) {
  disk_read(rec::kA137, 0, &in.c, sizeof in.c);
  disk_read(rec::kTask, 0, in.task, sizeof in.task);
  disk_read(rec::kTheory, 0, in.theory, sizeof in.theory);
  disk_read(rec::kBfName, 0, in.library, sizeof in.library);
  disk_read(rec::kFour, 0, &in.four, sizeof in.four);
  disk_read(rec::kDual, 0, &in.dual, sizeof in.dual);
  disk_read(rec::kFit, 0, &in.fit, sizeof in.fit);
  disk_read(rec::kPrint, 0, in.keys, sizeof in.keys);

  if (one_of(in.task, {"PATH0", "PATH", "PATHR", "PATHX", "SADDLE", "TRANSIT"})) {
    inppath();
  } else if (inpmol(rec::kMolecule, "", "molecule", 1, 1) != 0) {
    stop_no_molecule();
  }

  MoleculeBlock* m = rdmol(0, rec::kMolecule);

  disk_write_int32(basis_rec::kNbasis, 0);
  const int64_t necp = 0;
  disk_write(basis_rec::kNecp, 0, &necp, sizeof necp);

  const char* t = in.theory;
  bool electronic = false;  // the theory's atoms record was written
  const ModelRow* model = model_row(t);
  if (model != nullptr) {
    // The model's own groups: for some the elements present, by atomic
    // number (below 0 counted as 0, above 126 as 127).
    if (model->master_input != nullptr) {
      int32_t* mask = nullptr;
      if (model->elements) {
        mask = arena_alloc<int32_t>(kElementMask);
        for (int i = 0; i < kElementMask; ++i) mask[i] = 0;
        for (int i = 0; i < m->natom; ++i) mask[std::clamp(m->z[i], 0, kElementMask - 1)] = 1;
      }
      model->master_input(ModelInput{in.library, mask});
      if (mask != nullptr) arena_free(mask);
    }
  } else {
    int32_t nucleus = 0;
    disk_read(rec::kNuc, 0, &nucleus, sizeof nucleus);
    inpatm(basis_rec::kAtoms, rec::kMolecule, t);
    electronic = true;
    if (in.four == 0 && inpecp(in.library, basis_rec::kECP, rec::kMolecule, basis_rec::kAtoms) == 0)
      inpkin(in.library, basis_rec::kECP, rec::kMolecule, &nucleus);
    inpbas(in.library, "basis", basis_rec::kBasis, rec::kMolecule, basis_rec::kNbasis, basis_rec::kAtomFunctions, in.c,
           &nucleus, in.four, 0, 0, 0);
    bascover(basis_rec::kBasis, rec::kMolecule, basis_rec::kAtoms);
    if (in.dual != 0) {
      inpbas(in.library, "basis", basis_rec::kBasis1, rec::kMolecule, basis_rec::kNbasis1, basis_rec::kAtomFunctions1,
             in.c, &nucleus, in.four, 1, 0, 0);
      bascover(basis_rec::kBasis1, rec::kMolecule, basis_rec::kAtoms);
    } else {
      disk_write_int32(basis_rec::kNbasis1, 0);
    }
    if (nucleus < 0) nucleus = in.four != 0 ? 1 : 0;
    molnuc(rec::kMolecule, nucleus);
  }

  if (in.fit != 0 || strkey(in.keys, "D2F1") > 0 || strkey(in.keys, "DFIT") > 0 || strkey(in.keys, "AFIT") > 0 ||
      strkey(in.keys, "CHARGE_B") > 0 || std::strcmp(in.task, "D1FIT") == 0 ||
      std::strncmp(in.task, "TEST_V", 6) == 0) {
    inpbas(in.library, "basis2", basis_rec::kBasis2, rec::kMolecule, basis_rec::kNfit, basis_rec::kAtomFitFunctions,
           0.0, nullptr, 0, 1, in.fit == 'S' ? 0 : 1, 0);
    // A fitted method with no fit functions on an atom would run and give a
    // plainly wrong energy; the "no data for" line above names the set.
    if (in.fit != 0 && electronic) bascover(basis_rec::kBasis2, rec::kMolecule, basis_rec::kAtoms, "fit functions");
  } else
    disk_write_int32(basis_rec::kNfit, in.fit);

  if (std::strcmp(in.task, "FUNCTIONAL") == 0)
    inpbas(in.library, "basis2", basis_rec::kBasis3, rec::kMolecule, basis_rec::kEspNa, nullptr, 0.0, nullptr, 0, 2, 1,
           0);
  else
    disk_write_int32(basis_rec::kEspNa, 0);

  if (grid_projected(t)) inpsgrid(in.library, "sgrid", rec::kSGrid, rec::kMolecule, 1);
  return m;
}

}  // namespace

bool task_reads_optimize(const char* task) {
  return one_of(task, kOptimizerTasks) || one_of(task, kOwnOptimizeTasks);
}

void stop_no_molecule() {
  stopf(" no group $molecule in the deck: the atoms go in $molecule ... $end (units=b or a, cartesian, then a line"
        " Z x y z for each atom)\n");
}

int inpmol(const char* record, const char* file, const char* group, int option_a, int option_b) {
  MoleculeBlock* m = mol_input(file, group, option_a, option_b);
  if (m == nullptr) return -1;
  const int32_t natom[2] = {m->natom, m->natom0};
  const int32_t na[2] = {m->nalpha, m->fragnalpha[0]};
  const int32_t nb[2] = {m->nbeta, m->fragnbeta[0]};
  const int32_t ncore[2] = {0, 0};
  disk_write(rec::kNatom, 0, natom, sizeof natom);
  disk_write(hf::kNa, 0, na, sizeof na);
  disk_write(hf::kNb, 0, nb, sizeof nb);
  disk_write(hf::kNcore, 0, ncore, sizeof ncore);
  wrmol(record, m);
  arena_free(m);
  return 0;
}

void Input1() {
  TheoryInput in{};
  MoleculeBlock* molecule = master ? phase_a(in) : nullptr;

  // Every process needs the library path: the DM and BM readers open the
  // library file on every process.
  mpi_message(in.theory, rec::kWordBytes, kMsgChar, 0, 'b');
  mpi_message(in.library, rec::kNameBytes, kMsgChar, 0, 'b');
  mpi_message(in.task, rec::kWordBytes, kMsgChar, 0, 'b');
  const char* t = in.theory;
  int hessian = 1;
  const ModelRow* model = model_row(t);
  if (model != nullptr) {
    if (model->input != nullptr) model->input(ModelInput{in.library, nullptr, in.task});
    if (!model->hessian) hessian = 0;
  } else {
    inpscf();
    if (!grid_projected(t)) inpgrid(t);
    inpci();
    inpesp();
    inpguess();
  }

  // The active-space and multi-configuration SCFs read "$mcscf".
  const ScfClass scf = theory_scf_class(t);
  if (scf == ScfClass::kActiveSpace || scf == ScfClass::kMultiConfiguration) inpmcscf();
  inpcon();

  if (one_of(in.task, {"OPT_N1", "THERMOSTAT", "GRADIENT", "VC"})) hessian = 0;
  if (master) {
    int32_t nwave = 0;
    disk_read(rec::kNwave, 0, &nwave, sizeof nwave);
    inpeng("energy", molecule, molecule->natom, hessian, nwave > 1 ? nwave : 1);
  }
  if (one_of(in.task, kOptimizerTasks)) inpopt();
  // The arena gives the block back with everything taken after it.
  if (master) arena_free(molecule);
}

}  // namespace qv
