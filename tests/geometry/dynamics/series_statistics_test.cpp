// The running statistics of the sampling report: minimum, maximum, mean and
// standard deviation against the same figures computed directly.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/dynamics/dynamics.hpp"

namespace {

TEST(SeriesStatistics, MinimumMaximumMeanAndSpread) {
  const std::vector<double> x = {0.3, -1.2, 4.5, 2.0, 2.0, -0.7};
  double rec[4] = {9, 9, 9, 9};
  for (size_t i = 0; i < x.size(); ++i) qv::minmaxavg_a(rec, static_cast<int64_t>(i), x[i]);
  EXPECT_EQ(rec[0], -1.2);
  EXPECT_EQ(rec[1], 4.5);
  qv::minmaxavg_n(rec, static_cast<int64_t>(x.size()));
  double mean = 0.0, var = 0.0;
  for (double v : x) mean += v / x.size();
  for (double v : x) var += (v - mean) * (v - mean) / x.size();
  EXPECT_NEAR(rec[2], mean, 1e-15);
  EXPECT_NEAR(rec[3], std::sqrt(var), 1e-14);
  // No points: the record is left as it is.
  double empty[4] = {1, 2, 3, 4};
  qv::minmaxavg_n(empty, 0);
  EXPECT_EQ(empty[2], 3.0);
}

}  // namespace
