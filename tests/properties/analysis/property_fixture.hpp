// Fixture of the property tests: an arena, a record store in memory, and
// molecules with their library basis written as records.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "support/basis_support.hpp"

namespace qv {

class PropertyRecords : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 27, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
  // "Molecule" and "Basis" records; the basis block with its extents set.
  BasisBlock* load(const std::vector<TestAtom>& atoms) {
    m_ = test_molecule(atoms);
    testing::internal::CaptureStdout();
    BasisBlock* b = library_basis(m_);
    testing::internal::GetCapturedStdout();
    bfsiz(b, 1e-15);
    return b;
  }
  std::vector<double> record(const char* name, int64_t count) {
    std::vector<double> v(count);
    disk_read(name, 0, v.data(), 8 * count);
    return v;
  }
  MoleculeBlock* m_ = nullptr;
};

}  // namespace qv
