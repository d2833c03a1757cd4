// Index symmetrisation of the finite-field tensors: symmetric tensors stay
// as they are with zero asymmetry; a known mismatch is measured and averaged.
#include "properties/analysis/finite_field.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(FiniteField, SymmetriseSecondRank) {
  double t[9] = {1, 2, 3, 2, 5, 6, 3, 6, 9};
  EXPECT_EQ(dip_sym2(t), 0.0);
  const double same[9] = {1, 2, 3, 2, 5, 6, 3, 6, 9};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(t[i], same[i]);
  // (0,1) 2 against 2.5, (1,2) 6 against 5: the largest difference is 1.
  double u[9] = {1, 2, 3, 2.5, 5, 5, 3, 6, 9};
  EXPECT_DOUBLE_EQ(dip_sym2(u), 1.0);
  EXPECT_DOUBLE_EQ(u[1], 2.25);
  EXPECT_DOUBLE_EQ(u[3], 2.25);
  EXPECT_DOUBLE_EQ(u[5], 5.5);
  EXPECT_DOUBLE_EQ(u[7], 5.5);
  EXPECT_EQ(u[0], 1.0);
}

TEST(FiniteField, SymmetriseThirdRank) {
  // A fully symmetric tensor x_a + x_b + x_c stays; one entry moved by 0.6
  // spreads its permutation set by 0.6 and shifts the mean by 0.1.
  double t[27];
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      for (int c = 0; c < 3; ++c) t[9 * a + 3 * b + c] = a * a + b * b + c * c + 0.5;
  double u[27];
  for (int i = 0; i < 27; ++i) u[i] = t[i];
  EXPECT_EQ(dip_sym3(u), 0.0);
  for (int i = 0; i < 27; ++i) EXPECT_DOUBLE_EQ(u[i], t[i]);
  u[9 * 1 + 3 * 0 + 2] += 0.6;  // (1, 0, 2)
  EXPECT_NEAR(dip_sym3(u), 0.6, 1e-15);
  for (const int p : {2 + 3 * 1, 1 * 3 + 2 * 9, 9 + 2, 9 * 2 + 1, 18 + 3}) EXPECT_NEAR(u[p], t[p] + 0.1, 1e-15) << p;
  EXPECT_NEAR(u[9 * 1 + 3 * 0 + 2], t[9 * 1 + 3 * 0 + 2] + 0.1, 1e-15);
}

TEST(FiniteField, PrintedTensors) {
  const double mu0[3] = {0.0, 3.0, 4.0}, muE[3] = {0.0, 3.0, 4.0};
  const double A[9] = {1, 0, 0, 0, 2, 0, 0, 0, 6}, B[9] = {1, 0, 0, 0, 2, 0, 0, 0, 6};
  testing::internal::CaptureStdout();
  print_dip3n(mu0, muE, A, B, nullptr, true);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" norm :   5.00000000  (  5.00000000)\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" iso. :   3.00000000  (  3.00000000)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("   xy :   0.00000000  (  0.00000000)\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Hyperpolarizability"), std::string::npos);
  // Fields along the axes alone: the energies' off-diagonal places say they are not given.
  testing::internal::CaptureStdout();
  print_dip3n(mu0, muE, A, B, nullptr, false);
  const std::string single = testing::internal::GetCapturedStdout();
  for (const char* line : {"   xy :   0.00000000  (   not given)\n", "   xz :   0.00000000  (   not given)\n",
                           "   yz :   0.00000000  (   not given)\n", "   xx :   1.00000000  (  1.00000000)\n"})
    EXPECT_NE(single.find(line), std::string::npos) << line << single;
  EXPECT_NE(single.find("cannot give xy, xz and yz"), std::string::npos) << single;
  // Atom block: line f holds field direction f over the x, y, z coordinates.
  double P[9];
  for (int i = 0; i < 9; ++i) P[i] = i;
  testing::internal::CaptureStdout();
  print_apt(P, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n Atomic Polar Tensors:\n atom   1: {  0.00000  3.00000  6.00000 }\n"
            "           {  1.00000  4.00000  7.00000 }\n           {  2.00000  5.00000  8.00000 }\n");
}

}  // namespace
}  // namespace qv
