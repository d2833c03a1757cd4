// The variants of the QM model as rows: each theory word QM_* names its
// refusals (as data, then a check run before any work), its driver and
// what the frame `QMEnergy` keeps for it. model_rows.cpp holds the rows and
// joins them as model rows; a new variant adds its driver and one row there.
#pragma once

#include <cstdint>
#include <span>

#include "models/qm/parameters/records.hpp"
#include "runtime/model_rows.hpp"

namespace qv {

// What a variant's check and driver read and write: the molecule, the
// groups, the field and the result arrays, passed together. The results and
// the kept orbitals are the master's (null on the other processes).
struct QmRun {
  int level = 0;       // 0 energy, 1 gradient, 2 Hessian
  int counter = 0;     // evaluations so far
  int restricted = 1;  // one orbital set
  const double* xyz = nullptr;   // bohr, 3 natm
  const int32_t* Z = nullptr;
  const int32_t* frag = nullptr;  // fragment of each atom
  int natm = 0, charge = 0, mult = 1;
  const char* qd = nullptr;  // "qmdata"
  qm_rec::QmControl* ctrl = nullptr;  // the "scf" controls, every process ("direct" unset: the row's)
  double* field = nullptr;   // external field, 3 (au), read on the master
  double* E = nullptr;       // energy (hartree)
  double* G = nullptr;       // gradient, 3 natm (hartree/bohr)
  double* M = nullptr;       // dipole, 3 (au)
  double* H = nullptr;       // level 2: packed Hessian, 3 natm (3 natm + 1) / 2
  double* MX = nullptr;      // level 2: dipole derivatives, 9 natm
  double* A = nullptr;       // level 2: packed polarisability, 6
  double* orbitals = nullptr;  // kept orbitals, nb x nb per set, then their energies
  double* e = nullptr;         // their energies, nb per set
  int nb = 0;
  int32_t haveC = 0;  // the kept orbitals hold a start
};

struct QmVariant {
  const char* word;
  void (*run)(QmRun&);                      // the energy and, at level 1 and 2, its derivatives
  void (*check)(const QmRun&) = nullptr;    // refusals once the groups are read
  void (*test)(QmRun&) = nullptr;           // in place of the evaluation at level 0, print 7 (ends the run)
  int max_level = 1;                        // higher levels are refused
  bool one_process = false;                 // refused on more processes
  bool pair_test = true;                    // print 101 runs the pair-machinery test in place of the evaluation
  bool keeps_orbitals = false;              // orbitals kept between evaluations and in the saved-orbital file
  int32_t direct = 1;                       // "direct" when $scf leaves it unset
  // What the joined model row reads of the word:
  void (*master_input)(const ModelInput&) = nullptr;  // its groups, read on the master
  void (*input)(const ModelInput&) = nullptr;         // refusals of the task on every process
  ModelPrint print = ModelPrint::kKeys;
  bool analytic = false;                              // its gradient is analytic by default
  bool gradient = true;                               // false: it computes no gradient (no forces to take)
  bool field = true;                                  // false: no field terms, a "$control field" is refused
};

// The rows, in the order of the model rows.
std::span<const QmVariant> qm_variants();

}  // namespace qv
