// Fixture of the one-electron tests: an arena, a memory record store, and
// water in STO-3G at the two reference geometries.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/basis_support.hpp"

namespace qv {

// H2O, bohr. Geometry B: O at the origin, H at (0, +-1.4344192748,
// 1.1106460690); geometry A (published): O (0, -0.143225816552, 0), H
// (+-1.638036840407, 1.136548822547, 0). Function order O1s, O2s, O2pz,
// O2px, O2py, H1 1s, H2 1s.
inline std::vector<TestAtom> water_b(const char* set = "STO-3G") {
  return {{8, 0.0, 0.0, 0.0, set}, {1, 0.0, 1.4344192748, 1.1106460690, set}, {1, 0.0, -1.4344192748, 1.1106460690, set}};
}
inline std::vector<TestAtom> water_a(const char* set = "STO-3G") {
  return {{8, 0.0, -0.143225816552, 0.0, set},
          {1, 1.638036840407, 1.136548822547, 0.0, set},
          {1, -1.638036840407, 1.136548822547, 0.0, set}};
}

class OneElectron : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 28, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
  // Molecule and its library basis; both stay on the arena.
  void load(const std::vector<TestAtom>& atoms) {
    m_ = test_molecule(atoms);
    testing::internal::CaptureStdout();
    b_ = library_basis(m_);
    testing::internal::GetCapturedStdout();
    n_ = b_->nbf;
  }
  int64_t npk() const { return int64_t{n_} * (n_ + 1) / 2; }
  double at(const std::vector<double>& M, int i, int j) const {
    return i >= j ? M[int64_t{i} * (i + 1) / 2 + j] : M[int64_t{j} * (j + 1) / 2 + i];
  }
  MoleculeBlock* m_ = nullptr;
  BasisBlock* b_ = nullptr;
  int n_ = 0;
};

}  // namespace qv
