// Population and bond-index print of the AM SCF: shell populations by hand
// (an incomplete shell not counted), the bond index as the squared norm of
// the inter-atomic blocks, and the one-atom and empty cases.
#include "models/am/scf/am_bond.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv::test {
namespace {

std::string run(const std::vector<double>& Pa, const std::vector<double>& Pb, const std::vector<int>& offs, int natom) {
  testing::internal::CaptureStdout();
  am_bond(Pa.data(), Pb.data(), offs.data(), natom);
  return testing::internal::GetCapturedStdout();
}

TEST(AmBond, PopulationsAndBondIndices) {
  // Atom 0: s, p and a fifth function outside any complete shell; atom 1: s.
  const int n = 6;
  std::vector<double> Pa(packed_size(n)), Pb(packed_size(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      Pa[packed_index(i, j)] = 0.01 * (i + 1) + 0.1 * (i == j);
      Pb[packed_index(i, j)] = 0.02 * (j + 1) + 0.05 * (i == j);
    }
  const std::string out = run(Pa, Pb, {0, 5, 6}, 2);
  std::istringstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, " pop:");
  double s0, p0, s1;
  std::getline(in, line);
  ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf", &s0, &p0), 2) << line;
  EXPECT_EQ(line.size(), 18u);  // two populations only
  EXPECT_NEAR(s0, Pa[0] + Pb[0], 1e-5);
  double p = 0.0;
  for (int m = 1; m < 4; ++m) p += Pa[packed_index(m, m)] + Pb[packed_index(m, m)];
  EXPECT_NEAR(p0, p, 1e-5);
  std::getline(in, line);
  ASSERT_EQ(std::sscanf(line.c_str(), "%lf", &s1), 1);
  EXPECT_NEAR(s1, Pa[packed_index(5, 5)] + Pb[packed_index(5, 5)], 1e-5);
  std::getline(in, line);
  EXPECT_EQ(line, " bond:");
  double b00, b10, b11;
  std::getline(in, line);
  ASSERT_EQ(std::sscanf(line.c_str(), "%lf", &b00), 1);
  std::getline(in, line);
  ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf", &b10, &b11), 2);
  double want = 0.0;
  for (int mu = 0; mu < 5; ++mu)
    want += Pa[packed_index(5, mu)] * Pa[packed_index(5, mu)] + Pb[packed_index(5, mu)] * Pb[packed_index(5, mu)];
  EXPECT_EQ(b00, 0.0);
  EXPECT_EQ(b11, 0.0);
  EXPECT_NEAR(b10, 2.0 * want, 1e-7);
}

TEST(AmBond, OneAtomAndNone) {
  const std::vector<double> P = {0.5};
  EXPECT_EQ(run(P, P, {0, 1}, 1), " pop:\n  1.00000\n bond:\n " + std::string(" 0.00000000") + "\n");
  EXPECT_EQ(run(P, P, {0}, 0), " pop:\n bond:\n");
}

}  // namespace
}  // namespace qv::test
