// What the single-process QM tests share: their molecules and the reading of
// a parameter set file.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "models/qm/parameters/parameter_text.hpp"

namespace qv::test {

// Atomic numbers, coordinates (bohr, x y z by atom), charge and multiplicity.
struct Mol {
  std::vector<int32_t> Z;
  std::vector<double> X;
  int charge = 0, mult = 1;
};

// Both off their symmetry, so that no term vanishes for want of it.
inline const Mol kWater{{8, 1, 1}, {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.1, -1.43, -0.85}};
inline const Mol kFormaldehyde{{6, 8, 1, 1}, {0.0, 0.1, 0.0, 0.0, 0.0, 2.28, 1.77, 0.0, -1.02, -1.72, 0.2, -1.05}};

// The "$qmdata" group of the file at path in a new block, its echo swallowed;
// null where the file does not open.
inline char* read_qm_set(const char* path) {
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return nullptr;
  char* b = nullptr;
  testing::internal::CaptureStdout();
  qm_input(&b, f, "qmdata", 0);
  testing::internal::GetCapturedStdout();
  std::fclose(f);
  return b;
}

}  // namespace qv::test
