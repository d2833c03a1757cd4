// The occupation print of a density with known eigenvalues (0.9, 0.7, 0.2,
// 0.05 in a turned basis): the oD line shows the largest, the No-th, the
// (No + 1)-th and the smallest; level 1 adds them as two columns, level 0
// nothing more.
#include "models/qm/bench_kernels/occupation_print.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/arena.hpp"

namespace qv {
namespace {

TEST(QmOccupationPrint, SpectrumOfATurnedDensity) {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{1} << 20, 0);
  made = true;
  // U: two plane rotations of the unit basis.
  const double c1 = std::cos(0.6), s1 = std::sin(0.6), c2 = std::cos(-1.1), s2 = std::sin(-1.1);
  const double U[4][4] = {{c1, -s1, 0, 0}, {s1 * c2, c1 * c2, -s2, 0}, {s1 * s2, c1 * s2, c2, 0}, {0, 0, 0, 1}};
  const double o[4] = {0.2, 0.9, 0.05, 0.7};
  std::vector<double> D;
  for (int k = 0; k < 4; ++k)
    for (int l = 0; l <= k; ++l) {
      double x = 0;
      for (int p = 0; p < 4; ++p) x += U[k][p] * o[p] * U[l][p];
      D.push_back(x);
    }
  testing::internal::CaptureStdout();
  qm_t_oD_print(D.data(), 4, 2, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\noD:  0.90000000  0.70000000  0.20000000  0.05000000\n\n");
  testing::internal::CaptureStdout();
  qm_t_oD_print(D.data(), 4, 2, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("o:\n  0.90000000\n  0.70000000\nv:\n  0.20000000\n  0.05000000\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace qv
