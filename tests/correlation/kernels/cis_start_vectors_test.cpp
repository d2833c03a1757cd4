// Start data of single-excitation solvers against the differences written
// out by hand: the unrestricted and the restricted open-shell layouts, and
// unit vectors at the ascending differences (all of them for count = n).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "correlation/kernels/cis_start_vectors.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

class CisStart : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
  static Vec get(const char* name, int64_t n) {
    Vec v(n);
    disk_read(name, 0, v.data(), 8 * n);
    return v;
  }
};

TEST_F(CisStart, DifferencesInBothLayouts) {
  // N = 5 orbitals, one core: n' = 4 after it.
  const Vec ea = {-9.0, -1.0, -0.5, 0.2, 0.7}, eb = {-9.5, -1.2, 0.1, 0.4, 0.9};
  disk_write("ea", 0, ea.data(), 8 * 5);
  disk_write("eb", 0, eb.data(), 8 * 5);
  E0CIS("d", "ea", "eb", 1, 2, 1, 5, 0);  // unrestricted: alpha 2 x 2, then beta 1 x 3
  const Vec u = {1.2, 1.7, 0.7, 1.2, 1.3, 1.6, 2.1};
  const Vec du = get("d", 7);
  for (int k = 0; k < 7; ++k) EXPECT_DOUBLE_EQ(du[k], u[k]) << k;
  E0CIS("r", "ea", "eb", 1, 2, 1, 5, 1);  // restricted open shell: 1 -> 2, then {1, 2} -> {3, 4}
  const Vec r = {0.5, 1.2, 1.7, 0.7, 1.2};
  const Vec dr = get("r", 5);
  for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(dr[k], r[k]) << k;
}

TEST_F(CisStart, UnitVectorsAtTheSmallestDifferences) {
  const Vec d = {0.9, 0.3, 0.7, 0.1};
  disk_write("d", 0, d.data(), 8 * 4);
  disk_write("x", 0, Vec(16, 5.0).data(), 8 * 16);
  T0CI("x", "d", 4, 4);
  const Vec x = get("x", 16);
  const int at[4] = {3, 1, 2, 0};  // ascending differences
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(x[r * 4 + k], k == at[r] ? 1.0 : 0.0) << r << " " << k;
}

}  // namespace
}  // namespace qv
