// The matrix print over atomic functions: labels in basis order (atom,
// radial function, l, component) for two counts per l, packed and full.
#include "molbf/function_prints.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qv {
namespace {

TEST(FunctionPrints, MatrixOverAtomicFunctions) {
  // Atom 1: s 1 + 1, p 0 + 1 (five functions); atom 2: s 0 + 1.
  const int32_t f0[2] = {1, 0}, s0[2] = {1, 1}, f1[1] = {0}, s1[1] = {1};
  const int32_t* first[2] = {f0, f1};
  const int32_t* second[2] = {s0, s1};
  const int32_t L[2] = {1, 0};
  std::vector<double> P(21);
  for (int i = 0; i < 21; ++i) P[i] = i;
  testing::internal::CaptureStdout();
  mbf_print_amnlk(P.data(), first, second, L, 2, 0);
  const std::string packed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(packed.find("  m  n l  k\n  1  1 0  1   0.0000000\n  1  2 0  1   1.0000000   2.0000000\n"), 0u) << packed;
  EXPECT_NE(packed.find("\n  1  1 1  3 "), std::string::npos) << packed;
  EXPECT_NE(packed.find("\n  2  1 0  1  15.0000000"), std::string::npos) << packed;
  // Without first, two columns: the s functions of both atoms (the p
  // counts unread with L = 0).
  const int32_t Ls[2] = {0, 0};
  std::vector<double> A = {1, 2, 3, 4, 5, 6};
  testing::internal::CaptureStdout();
  mbf_print_amnlk(A.data(), nullptr, second, Ls, 2, 2);
  const std::string full = testing::internal::GetCapturedStdout();
  EXPECT_EQ(full, "  m  n l  k\n  1  1 0  1   1.0000000   3.0000000\n  2  1 0  1   2.0000000   4.0000000\n") << full;
}

}  // namespace
}  // namespace qv
