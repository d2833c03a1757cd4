// What the stages of the localised-orbital SCF on all processes share: the
// set-up and fixed terms, the geometry and parameter block, the multipole
// orders of both shell sets, the orbital counts per atom of the occupied and
// the virtual coefficient rows, and the per-atom work stores of the
// two-electron terms (square set-0 blocks by atom, moment tables, vectors
// over the set-0 functions and over the atoms).
#pragma once

#include <cstdint>
#include <vector>

#include "models/qm/energy/n2b/n2b_setup.hpp"
#include "models/qm/sparse/sparse_layout.hpp"

namespace qv {

// Blocks by atom with their pointer table: rows(i) x cols(i) each, or the
// moments of the given orders.
struct QmN2cStore {
  std::vector<double> data;
  std::vector<double*> table;
  QmN2cStore() = default;
  QmN2cStore(const int32_t* cols, const int32_t* rows, int n);
  explicit QmN2cStore(const int32_t* orders, int n);
  void zero();
  void sum();  // over the processes, the sum on every process
  double dot(const QmN2cStore& o) const;
};

// Orbitals per atom as natoms + 1 running counts: the block sizes of the
// orbital side of the coefficient rows, of G and of the rotations; filled
// with the start orbitals and fixed for the run.
using OrbitalAtomOffsets = std::vector<int32_t>;

struct QmN2cModel {
  const QmN2bSetup* s = nullptr;
  QmN2bFixed* f = nullptr;
  const double* xyz = nullptr;
  const int32_t* Z = nullptr;
  const char* qd = nullptr;
  const char* word = nullptr;
  int kind = 0, exchange1 = 0;
  double conv = 0.0;
  int iterations = 0;
  std::vector<int32_t> L0, L1;      // multipole orders of sets 0 and 1 per atom
  OrbitalAtomOffsets occ, virt;     // occupied and virtual
};

// The coefficient rows and what the SCF leaves for the correction stage.
struct QmN2cOrbitals {
  SparseBlockMatrix *Co = nullptr, *Cv = nullptr;   // Co below Cv on the arena
  double E = 0.0, g = 0.0;                          // energy and gradient norm of the last evaluation
};

}  // namespace qv
