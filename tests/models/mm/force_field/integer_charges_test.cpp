// Integer charges: the greedy filling against the brute-force minimum of
// sum chi z + eta z (z - 1)/2, the bounds and the refused totals.
#include "models/mm/force_field/integer_charges.hpp"

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/system_fixture.hpp"

namespace qv::integer_charges_test {
namespace {

constexpr const char* kSet = R"($mmdata
ta 6 C 7 N 8 O 1 H
qa { mq nq } C 1 -1 N 1 0 O 0 -2 H 0 0
$end
)";

class IntegerCharges : public ::testing::Test {
 protected:
  void SetUp() override {
    test::test_arena();
    b_ = test::mm_block(kSet);
    ASSERT_NE(b_, nullptr);
  }
  void TearDown() override { arena_free(b_); }
  MmData* b_ = nullptr;
};

TEST_F(IntegerCharges, GreedyFillingIsTheMinimum) {
  const std::vector<int32_t> type = {0, 1, 2, 0, 2, 3};
  const std::vector<double> chi = {0.3, -0.5, 0.9, 0.1, 0.4, 0.2}, eta = {0.6, 1.1, 0.7, 0.5, 0.9, 0.3};
  const int lo[4] = {-1, 0, -2, 0}, hi[4] = {1, 1, 0, 0};
  for (int Q = -6; Q <= 3; ++Q) {
    std::vector<double> Z(6);
    ASSERT_EQ(mm_ne(Z.data(), chi.data(), eta.data(), type.data(), b_, 6, Q), 0) << Q;
    // Brute force over every admissible integer assignment.
    double best = 1e300;
    std::vector<int> z(6);
    std::function<void(int, int)> walk = [&](int i, int sum) {
      if (i == 6) {
        if (sum != Q) return;
        double f = 0;
        for (int k = 0; k < 6; ++k) f += chi[k] * z[k] + 0.5 * eta[k] * z[k] * (z[k] - 1);
        best = std::min(best, f);
        return;
      }
      for (z[i] = lo[type[i]]; z[i] <= hi[type[i]]; ++z[i]) walk(i + 1, sum + z[i]);
    };
    walk(0, 0);
    // Levels of equal energy may be taken either way: compare the minimum.
    double f = 0, sum = 0;
    for (int k = 0; k < 6; ++k) {
      f += chi[k] * Z[k] + 0.5 * eta[k] * Z[k] * (Z[k] - 1);
      sum += Z[k];
      EXPECT_GE(Z[k], lo[type[k]]);
      EXPECT_LE(Z[k], hi[type[k]]);
    }
    EXPECT_NEAR(f, best, 1e-12) << Q;
    EXPECT_EQ(sum, Q);
  }
}

TEST_F(IntegerCharges, BoundsAndRefusals) {
  const std::vector<int32_t> type = {0, 1, 2};
  const std::vector<double> chi = {0, 0, 0}, eta = {1, 1, 1};
  std::vector<double> Z(3, 9.0);
  ASSERT_EQ(mm_ne(Z.data(), chi.data(), eta.data(), type.data(), b_, 3, 2), 0);  // sum of mq
  EXPECT_EQ(Z, (std::vector<double>{1, 1, 0}));
  ASSERT_EQ(mm_ne(Z.data(), chi.data(), eta.data(), type.data(), b_, 3, -3), 0);  // sum of nq
  EXPECT_EQ(Z, (std::vector<double>{-1, 0, -2}));
  Z.assign(3, 9.0);
  EXPECT_EQ(mm_ne(Z.data(), chi.data(), eta.data(), type.data(), b_, 3, 3), 1);
  EXPECT_EQ(mm_ne(Z.data(), chi.data(), eta.data(), type.data(), b_, 3, -4), 1);
  EXPECT_EQ(Z[0], 9.0);
  const std::vector<int32_t> h = {3, 3};
  ASSERT_EQ(mm_ne(Z.data(), chi.data(), eta.data(), h.data(), b_, 2, 0), 0);  // no levels
  EXPECT_EQ(Z[0], 0.0);
}

}  // namespace
}  // namespace qv::integer_charges_test
