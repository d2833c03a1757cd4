// The energy profile of a series: nothing for one point, the table alone
// when all energies are equal, rows from last to first for a backward path,
// the gradient column, and the plot: an axis line of 76 characters with the
// first point, then one "|...*" line per point at column 75 (E - Emin) /
// (Emax - Emin).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "geometry/drivers/drivers.hpp"

namespace qv {
namespace {

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string run(const std::vector<double>& s, const std::vector<double>& e, const double* g) {
  testing::internal::CaptureStdout();
  prscan(s.data(), e.data(), g, static_cast<int>(s.size()));
  return testing::internal::GetCapturedStdout();
}

TEST(Prscan, OnePointAndFlatProfile) {
  EXPECT_EQ(run({0.0}, {1.0}, nullptr), "");
  const std::string flat = run({0.0, 0.5, 1.0}, {2.0, 2.0, 2.0}, nullptr);
  EXPECT_NE(flat.find("       s     |       E(s)     | E(s) - E(0) "), std::string::npos);
  EXPECT_EQ(flat.find("PLOT"), std::string::npos);
}

TEST(Prscan, TableAndPlot) {
  const std::vector<double> s = {0.0, 0.5, 1.0};
  const std::vector<double> e = {-1.0, -0.5, -0.75};
  const std::vector<double> g = {0.1, 0.0, -0.2};
  const auto out = lines_of(run(s, e, g.data()));
  std::vector<std::string> rows, plot;
  bool in_plot = false;
  for (const std::string& l : out) {
    if (l == " PLOT") {
      in_plot = true;
      continue;
    }
    if (in_plot && !l.empty()) plot.push_back(l);
    if (!in_plot && l.rfind("  ", 0) == 0 && l.find('.') != std::string::npos) rows.push_back(l);
  }
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], "    0.5000000       -0.5000000     0.5000000  0.0000000");
  ASSERT_EQ(plot.size(), 3u);
  EXPECT_EQ(plot[0], "*" + std::string(75, '-'));                      // the lowest point, column 0
  EXPECT_EQ(plot[1], "|" + std::string(74, ' ') + "*");                 // the highest, column 75
  EXPECT_EQ(plot[2], "|" + std::string(36, ' ') + "*");                 // column 37
}

TEST(Prscan, BackwardPathRowsFromLast) {
  const auto out = lines_of(run({0.0, -0.5, -1.0}, {0.0, 0.25, 1.0}, nullptr));
  std::vector<std::string> rows;
  for (const std::string& l : out)
    if (l.rfind("  ", 0) == 0 && l.find('.') != std::string::npos) rows.push_back(l);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "   -1.0000000        1.0000000     1.0000000");
  EXPECT_EQ(rows[2], "    0.0000000        0.0000000     0.0000000");
  // The first point in the middle: the axis line carries it at column 37.
  const std::string text = run({0.0, -0.5, -1.0}, {0.5, 0.0, 1.0}, nullptr);
  EXPECT_NE(text.find("\n0" + std::string(36, '-') + "*" + std::string(38, '-') + "\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace qv
