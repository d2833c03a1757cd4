// Molecule file paths of the parametrisation and the raa plot.
#pragma once
#include <cstddef>

#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

// Longest path dfnmol builds, its terminating zero included.
constexpr size_t kPathBytes = 128;

// out (kPathBytes) = dir with a leading "~" replaced by $HOME; cut at its
// first "*" or followed by "/"; then name; then what follows the "*" of
// dir. Stops, naming the variable or the path, when HOME is unset or the
// path does not fit.
void dfnmol(char* out, const char* dir, const char* name);

// One unordered atom pair of a training molecule (bohr).
struct RaaRecord {
  double r;
  int zmin, zmax;
  const char* name;
};
// Order of two RaaRecords: larger Z, smaller Z, distance; -1, 0 or 1.
int raa_cmp(const void* a, const void* b);
// Prints every interatomic distance up to raa (bohr) of the M molecules,
// by element pair and distance, an empty line before each new pair.
void plot_raa(const MoleculeBlock* const* molecules, const char* const* names, int M, double raa);

}  // namespace qv
