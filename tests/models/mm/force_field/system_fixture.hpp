// A distorted ethane with test-only parameters (test values, not physical)
// for the force-field kernels: bonds listed from both ends, geminal and
// vicinal near pairs inside their cut-offs.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/runtime/arena.hpp"
#include "models/mm/force_field/mm_fixture.hpp"
#include "models/mm/force_field/molecule_setup.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "models/mm/force_field/parameter_text.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv::test {

struct MmAtom {
  int z;
  double x, y, zc;  // bohr
  const char* type;
  std::vector<int> bonds;  // 0-based, multiplicity 1
};

// Ethane, C-C 2.9, C-H 2.06 bohr, every atom moved off its ideal place.
inline std::vector<MmAtom> ethane() {
  return {{6, 0.02, -0.01, 0.03, "C", {1, 2, 3, 4}},
          {6, 2.91, 0.04, -0.02, "C", {0, 5, 6, 7}},
          {1, -0.70, 1.95, 0.08, "H", {0}},
          {1, -0.66, -0.93, 1.71, "H", {0}},
          {1, -0.71, -1.02, -1.65, "H", {0}},
          {1, 3.63, 1.01, 1.64, "H", {1}},
          {1, 3.58, 0.90, -1.73, "H", {1}},
          {1, 3.62, -1.96, 0.05, "H", {1}}};
}

inline MoleculeBlock* mm_molecule(const std::vector<MmAtom>& atoms) {
  const int n = static_cast<int>(atoms.size());
  AtomEntry* e = arena_alloc<AtomEntry>(n);
  std::memset(static_cast<void*>(e), 0, sizeof(AtomEntry) * n);
  for (int i = 0; i < n; ++i) {
    e[i].xyz[0] = atoms[i].x;
    e[i].xyz[1] = atoms[i].y;
    e[i].xyz[2] = atoms[i].zc;
    e[i].z = atoms[i].z;
    e[i].fragmult = 1;
    for (int s = 0; s < kMolMaxBond; ++s) e[i].bonds[s] = -1;
    for (size_t s = 0; s < atoms[i].bonds.size(); ++s) {
      e[i].bonds[s] = atoms[i].bonds[s];
      e[i].bondorder[s] = 1;
    }
    std::snprintf(e[i].atomtype, sizeof e[i].atomtype, "%s", atoms[i].type);
  }
  return mol_conv(e, n, n);
}

inline MmData* mm_block(const std::string& text) {
  FILE* f = text_stream(text.c_str());
  testing::internal::CaptureStdout();
  MmData* b = mm_input(f, "mmdata");
  std::fclose(f);
  if (b) b = mm_index(b);
  testing::internal::GetCapturedStdout();
  return b;
}

}  // namespace qv::test
