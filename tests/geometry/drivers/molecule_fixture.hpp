// A "Molecule" record for the driver tests: n atoms in one fragment and one
// cell with atomic numbers z, coordinates xyz (bohr) and, when given, masses;
// block keeps the memory the record was made from.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

inline void write_test_molecule(std::vector<double>& block, int n, const int32_t* z, const double* xyz,
                                const double* mass) {
  const int64_t size = mol_size(n, 1, kMolMaxBond, kMolLabelBytes);
  block.assign(static_cast<size_t>((size + 7) / 8), 0.0);
  auto* m = reinterpret_cast<MoleculeBlock*>(block.data());
  m->natom = m->nbase = n;
  m->nfrag = m->ncell = 1;
  m->maxbond = kMolMaxBond;
  m->labellen = kMolLabelBytes;
  m->size = static_cast<int32_t>(size);
  mol_mem(m);
  for (int a = 0; a < n; ++a) {
    m->z[a] = z[a];
    if (mass != nullptr) m->mass[a] = mass[a];
  }
  for (int k = 0; k < 9; ++k) m->orient[k] = k % 4 == 0 ? 1.0 : 0.0;
  std::memcpy(m->xyz, xyz, sizeof(double) * 3 * n);
  m->fragmult[0] = 1;
  wrmol("Molecule", m);
}

}  // namespace qv
