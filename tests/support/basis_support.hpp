// Molecules and bases of the integral tests: a molecule record from atoms
// (atomic number, bohr coordinates, basis label), the basis of data/basis.lib
// read for it, or a basis assembled from staged shells per atom.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"

#ifndef QV_DATA_DIR
#error "QV_DATA_DIR names the folder of basis.lib"
#endif

namespace qv {

struct TestAtom {
  int z;
  double x, y, z_;
  const char* set;
};

// Charges are the atomic numbers; the record "Molecule" is written.
inline MoleculeBlock* test_molecule(const std::vector<TestAtom>& atoms) {
  const int n = static_cast<int>(atoms.size());
  AtomEntry* e = arena_alloc<AtomEntry>(n);
  std::memset(e, 0, sizeof(AtomEntry) * n);
  for (int i = 0; i < n; ++i) {
    e[i].xyz[0] = atoms[i].x;
    e[i].xyz[1] = atoms[i].y;
    e[i].xyz[2] = atoms[i].z_;
    e[i].z = atoms[i].z;
    e[i].fragmult = 1;
    for (int s = 0; s < kMolMaxBond; ++s) e[i].bonds[s] = -1;
    std::snprintf(e[i].setname, sizeof e[i].setname, "%s", atoms[i].set);
  }
  MoleculeBlock* m = mol_conv(e, n, n);
  for (int i = 0; i < n; ++i) m->charge[i] = atoms[i].z;
  wrmol("Molecule", m);
  return m;
}

// The orbital basis of data/basis.lib for the molecule (record "Basis"),
// with its coordinates those of m. Prints the reader's one line.
inline BasisBlock* library_basis(const MoleculeBlock* m) {
  int32_t nucleus = -1;
  inpbas(QV_DATA_DIR "/basis.lib", "basis", "Basis", "Molecule", "Nbasis", nullptr, 137.0359895, &nucleus, 0, 0, 0,
         -1);
  return rdbas(1, "Basis", m);
}

// One kind per atom from staged shells; normalised unless raw.
inline BasisBlock* staged_basis(const std::vector<std::vector<StagedShell>>& kinds, double* xyz, bool raw = false) {
  const int n = static_cast<int>(kinds.size());
  std::vector<AtomicBasisBlock*> blocks(n);
  std::vector<int32_t> kind(n);
  for (int i = 0; i < n; ++i) {
    blocks[i] = atbset(kinds[i].data(), static_cast<int>(kinds[i].size()), 0);
    if (!raw) atbnorm(blocks[i], 0);
    kind[i] = i;
  }
  return bfset(n, kind.data(), blocks.data(), xyz);
}

}  // namespace qv
