// The far-pair density test's kernels: the far-pair list (a pair exactly at
// r0 is far, r0 <= 0 makes every pair far), the largest distance, and a
// degenerate occupied-virtual pair in the multiplier response refused with
// one line naming it.
#include "models/qm/orbital_models/far_pair_density.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "bench_fixture.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {
namespace {

TEST(QmFarPairDensity, FarPairList) {
  bench_test::arena();
  // Atoms of 1, 2 and 1 functions on a line: 0-1 at 2, 1-2 at 3, 0-2 at 5.
  const int32_t offsets[4] = {0, 1, 3, 4};
  const double xyz[9] = {0, 0, 0, 2, 0, 0, 5, 0, 0};
  EXPECT_DOUBLE_EQ(qm_t_rmax(xyz, 3), 5.0);
  EXPECT_EQ(qm_t_rmax(xyz, 1), 0.0);
  std::vector<int32_t> list(6);
  ASSERT_EQ(qm_t_ijr(list.data(), xyz, offsets, 3, 3.0), 3);  // 0-2, then 1-2 at exactly 3
  EXPECT_EQ(std::vector<int32_t>(list.begin(), list.begin() + 3),
            (std::vector<int32_t>{static_cast<int32_t>(packed_index(3, 0)), static_cast<int32_t>(packed_index(3, 1)),
                                  static_cast<int32_t>(packed_index(3, 2))}));
  EXPECT_EQ(qm_t_ijr(nullptr, xyz, offsets, 3, 0.0), 5);
  EXPECT_EQ(qm_t_ijr(nullptr, xyz, offsets, 3, 5.1), 0);
}

TEST(QmFarPairDensityDeathTest, DegeneratePairIsNamed) {
  bench_test::arena();
  const int n = 3, No = 1;
  std::vector<double> C(n * n, 0.0), e = {-0.5, -0.5, 1.0};
  for (int k = 0; k < n; ++k) C[k + n * k] = 1.0;
  const int32_t list[1] = {static_cast<int32_t>(packed_index(1, 0))};
  const double X[1] = {1.0};
  double Y[1];
  EXPECT_EXIT(
      {
        dup2(2, 1);
        qm_t_E0Cx(Y, C.data(), e.data(), X, list, n, No, 1);
      },
      testing::ExitedWithCode(1), "D0C test: occupied orbital 1 and virtual orbital 2 have the same energy");
}

}  // namespace
}  // namespace qv
