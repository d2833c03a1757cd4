// The MM0 finite-difference test on sub-model h, whose energy and gradient
// are zero: 3N + 3 gradient lines (the field ones labelled x, y, z again),
// gmax 0, and hmax the largest element of the H0 Hessian (the numerical
// Hessian of a zero gradient being zero).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"

namespace qv {
namespace {

TEST(Mm0FiniteDifferenceTest, ReportsOnSubModelH) {
  mm0_test_arena();
  auto* b = static_cast<unsigned char*>(memm(nullptr, mm0b::kBytes, 1));
  FILE* f = std::fopen(QV_DATA_DIR "/mm0_h0.lib", "r");
  ASSERT_NE(f, nullptr);
  mm0_input(f, "mm0data", b);
  std::fclose(f);
  const double x[9] = {0, -0.143225816552, 0, 1.638036840407, 1.136548822547, 0, -1.638036840407, 1.136548822547, 0};
  const int32_t z[3] = {8, 1, 1};
  testing::internal::CaptureStdout();
  mm0_test_E_1p(nullptr, x, z, nullptr, nullptr, nullptr, b, 0, 3, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  int lines = 0;
  for (size_t p = out.find("\n g"); p != std::string::npos; p = out.find("\n g", p + 1)) ++lines;
  EXPECT_EQ(lines + (out.rfind(" g", 0) == 0 ? 1 : 0), 12);
  EXPECT_NE(out.find("gmax=0.000000000000\n"), std::string::npos);
  // hmax: the largest |H| of the water H0 Hessian.
  std::vector<double> H(45);
  double E, g[9];
  Mm0Request q;
  q.energy = &E;
  q.gradient = g;
  q.hessian = H.data();
  q.xyz = x;
  q.z = z;
  q.block = b;
  q.n = 3;
  mm0_energy_1p(q);
  double big = 0;
  for (double v : H) big = std::fmax(big, std::fabs(v));
  char want[64];
  std::snprintf(want, sizeof want, "hmax=%14.12lf\n", big);
  EXPECT_NE(out.find(want), std::string::npos) << out.substr(out.size() > 200 ? out.size() - 200 : 0);
  arena_free(b);
}

}  // namespace
}  // namespace qv
