// A record store for CI vectors and their <S^2> (ci_spin_squared), shared by
// the spin and state-following tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "correlation/casscf/state_spin.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

class CiSpinStore : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
  // <S^2> of v (na alpha, nb beta electrons in n orbitals; level: K's layout).
  double spin(const std::vector<double>& v, int na, int nb, int n, int K, bool level) {
    disk_alloc("civ", 8 * static_cast<int64_t>(v.size()));
    disk_write("civ", 0, v.data(), 8 * static_cast<int64_t>(v.size()));
    double S2 = -1.0;
    EXPECT_TRUE(ci_spin_squared("civ", 0, static_cast<int64_t>(v.size()), na, nb, n, K, level, &S2));
    disk_free("civ");
    return S2;
  }
};

}  // namespace qv
