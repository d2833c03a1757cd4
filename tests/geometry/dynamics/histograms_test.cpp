// Histograms. References: bin layouts and bins worked by hand from the
// definitions (an angle step 0.5 rad gives 7 bins of pi/7, a torsion of -10
// degrees counts at 350), shell densities from the shell volumes.
#include "geometry/dynamics/histograms.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_numbers.hpp"

namespace {

using qv_test::kDeg;
using qv_test::kPi;

TEST(Histograms, CoordinateBinsAndCounts) {
  // bond 0-1, angle 0-1-2, torsion 0-1-2-3, a second bond 2-3.
  const int32_t list[] = {1, 0, 1, 0, 0, 2, 0, 1, 2, 0, 3, 0, 1, 2, 3, 1, 2, 3, 0, 0};
  const double vmax[] = {4.0, 0.0, 0.0, 3.05};
  const double df[] = {0.5, 0.5, 0.25};
  int32_t offs[5];
  double width[4];
  const int total = qv::rabhist0(offs, width, list, vmax, df, 4);
  EXPECT_EQ(offs[1] - offs[0], 8);                  // ceil(4 / 0.5)
  EXPECT_EQ(offs[2] - offs[1], 7);                  // ceil(pi / 0.5) = 7 bins of pi / 7
  EXPECT_EQ(offs[3] - offs[2], 2 * 13);             // ceil(pi / 0.25) = 13, doubled
  EXPECT_EQ(offs[4] - offs[3], 7);                  // ceil(3.05 / 0.5)
  EXPECT_EQ(total, 8 + 7 + 26 + 7);
  EXPECT_DOUBLE_EQ(width[1], kPi / 7);
  EXPECT_DOUBLE_EQ(width[2], kPi / 13);
  std::vector<int32_t> counts(total, 0);
  const double values[] = {9.0, 100.0 * kDeg, -10.0 * kDeg, 1.2};
  qv::rabhist1(counts.data(), offs, list, values, width, 4);
  EXPECT_EQ(counts[offs[0] + 7], 1);  // longer than the largest length: last bin
  EXPECT_EQ(counts[offs[1] + static_cast<int>(100.0 * kDeg / (kPi / 7))], 1);
  EXPECT_EQ(counts[offs[2] + static_cast<int>(350.0 * kDeg / (kPi / 13))], 1);  // -10 degrees at 350
  EXPECT_EQ(counts[offs[3] + 2], 1);
  int sum = 0;
  for (int c : counts) sum += c;
  EXPECT_EQ(sum, 4);
}

TEST(Histograms, CoordinateTables) {
  const int32_t list[] = {1, 0, 1, 0, 0, 1, 2, 3, 0, 0, 2, 0, 1, 2, 0};
  const double vmax[] = {4.0, 4.0, 0.0};
  const double df[] = {0.5, 0.5, 0.25};
  int32_t offs[4];
  double width[3];
  const int total = qv::rabhist0(offs, width, list, vmax, df, 3);
  std::vector<int32_t> counts(total, 0);
  counts[offs[0] + 2] = 3;
  counts[offs[1] + 4] = 1;
  testing::internal::CaptureStdout();
  qv::rabhistp(counts.data(), offs, list, width, 3, 4);
  const std::string text = testing::internal::GetCapturedStdout();
  // Bonds only: the angle counters are all zero, so no angle header.
  EXPECT_NE(text.find("\nh1># Bond\n"), std::string::npos);
  EXPECT_EQ(text.find("Angle"), std::string::npos);
  char row[80];
  // One column per bond: the 1-based atoms, first and second.
  std::snprintf(row, sizeof row, "h1>#%9s %8d %8d\n", "", 1, 3);
  EXPECT_NE(text.find(row), std::string::npos) << text;
  std::snprintf(row, sizeof row, "h1>#%9s %8d %8d\n", "", 2, 4);
  EXPECT_NE(text.find(row), std::string::npos) << text;
  std::snprintf(row, sizeof row, "h1>%10.6lf %8.6lf %8.6lf\n", 2.5 * 0.5 * 0.529177249, 0.75, 0.0);
  EXPECT_NE(text.find(row), std::string::npos) << text;
  std::snprintf(row, sizeof row, "h1>%10.6lf %8.6lf %8.6lf\n", 4.5 * 0.5 * 0.529177249, 0.0, 0.25);
  EXPECT_NE(text.find(row), std::string::npos) << text;
  // Bins 2 to 4 only.
  EXPECT_EQ(text.find("h1>  0.1322"), std::string::npos);
  // Different widths within a kind: the kind prints "error!".
  const double df2[] = {0.5, 0.5, 0.25};
  const double vmax2[] = {4.0, 4.0, 0.0};
  double width2[3];
  qv::rabhist0(offs, width2, list, vmax2, df2, 3);
  width2[1] = 0.4;
  testing::internal::CaptureStdout();
  qv::rabhistp(counts.data(), offs, list, width2, 3, 4);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "error!\n");
}

TEST(Histograms, RadialCountsAndTable) {
  const double centre[3] = {1.0, 0.0, 0.0};
  const double x[] = {1.0, 0.0, 0.0, 1.0, 0.7, 0.0, 1.0, 0.0, 1.2, 50.0, 0.0, 0.0};
  std::vector<int32_t> counts(5, 0);
  qv::rohist(counts.data(), x, centre, 5, 4, 0.5);
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 1, 1, 0, 1}));  // at the centre: 0; far: last
  testing::internal::CaptureStdout();
  qv::rohist_print(counts.data(), 5, 2, 0.5);
  const std::string text = testing::internal::GetCapturedStdout();
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "");
  std::getline(in, line);
  EXPECT_EQ(line, "    r              n");
  int rows = 0, running = 0;
  while (std::getline(in, line)) {
    double r, dens, cum;
    int n;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf %d %lf %lf", &r, &n, &dens, &cum), 4) << line;
    const double rin = 0.5 * rows, rout = rin + 0.5;
    running += n;
    EXPECT_NEAR(r, 0.5 * (rin + rout), 1e-6);
    EXPECT_EQ(n, counts[rows]);
    EXPECT_NEAR(dens, n / (4.0 / 3.0 * kPi * (rout * rout * rout - rin * rin * rin) * 2), 1e-8);
    EXPECT_NEAR(cum, running / (4.0 / 3.0 * kPi * rout * rout * rout * 2), 1e-8);
    ++rows;
  }
  EXPECT_EQ(rows, 5);
  // All empty: bin 0 alone; no bins: the header alone.
  std::vector<int32_t> empty(4, 0);
  testing::internal::CaptureStdout();
  qv::rohist_print(empty.data(), 4, 1, 0.5);
  const std::string one = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 3);
  testing::internal::CaptureStdout();
  qv::rohist_print(empty.data(), 0, 1, 0.5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n    r              n\n");
}

}  // namespace
