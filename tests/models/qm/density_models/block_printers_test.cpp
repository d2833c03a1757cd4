// Printers and pair energies against closed forms: block traces, the
// two-level eigenvalues of a 2 x 2 matrix ((p + q)/2 -+ sqrt(((p - q)/2)^2 +
// x^2)), the diagonal case, the atom-diagonal fill, the greedy pairing and
// the printed lines of equal densities.
#include "models/qm/density_models/block_printers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/arena.hpp"

namespace qv::block_printers_test {
namespace {

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{1} << 20, 0);
  made = true;
}

TEST(QmBlockPrinters, TracesAndPrintedComparisons) {
  arena();
  const int32_t off[3] = {0, 2, 3};
  const std::vector<double> D = {0.9, 0.1, 0.8, 0.2, 0.3, 0.5};  // diagonals 0.9, 0.8 | 0.5
  double q[2];
  qm_t_qD(q, D.data(), off, 2);
  EXPECT_DOUBLE_EQ(q[0], 1.7);
  EXPECT_DOUBLE_EQ(q[1], 0.5);
  testing::internal::CaptureStdout();
  qm_t_dq_print(D.data(), D.data(), off, 2);
  const std::string dq = testing::internal::GetCapturedStdout();
  EXPECT_EQ(dq.substr(0, dq.find('\n')), "dq:  0.0000000000");
  testing::internal::CaptureStdout();
  qm_t_db_print(D.data(), D.data(), off, 2);
  const std::string db = testing::internal::GetCapturedStdout();
  EXPECT_NE(db.find("dD: max=0e+00"), std::string::npos) << db;
  // Bond index of the total density: 4 (0.2^2 + 0.3^2).
  EXPECT_NE(db.find("bond:\n  0.520000\n"), std::string::npos) << db;
  testing::internal::CaptureStdout();
  const double blocks[4] = {1, 2, 3, 4};  // blocks of 2 and 1 functions, packed
  qm_t_da_print(blocks, off, 2);
  const std::string da = testing::internal::GetCapturedStdout();
  EXPECT_EQ(da.find("d( 1):"), 0u);
  EXPECT_NE(da.find("d( 2):"), std::string::npos);
}

TEST(QmBlockPrinters, TwoLevelEigenvaluesFillAndPairing) {
  arena();
  const std::vector<double> A = {-1.0, 0.3, 0.5, 0.0, 0.0, 2.0};  // packed 3 x 3
  double E[9];
  qm_t_eaa(E, A.data(), 3);
  const double r = std::sqrt(0.75 * 0.75 + 0.09);
  EXPECT_NEAR(E[1 * 3 + 0], -0.25 - r, 1e-15);  // E(0, 1), the smaller
  EXPECT_NEAR(E[0 * 3 + 1], -0.25 + r, 1e-15);  // E(1, 0), the larger
  EXPECT_DOUBLE_EQ(E[2 * 3 + 0], -1.0);         // no coupling: min and max
  EXPECT_DOUBLE_EQ(E[0 * 3 + 2], 2.0);
  EXPECT_DOUBLE_EQ(E[4], 0.5);
  EXPECT_DOUBLE_EQ(E[8], 2.0);
  const int32_t off[3] = {0, 2, 3};
  double S[9] = {};
  qm_t_e0aa(S, off, 2, 7.0);
  EXPECT_EQ(std::vector<double>(S, S + 9), (std::vector<double>{0, 7, 0, 7, 0, 0, 0, 0, 0}));
  // Order: (2, 2) first pairs function 2 with itself; then (1, 0) and its mirror.
  const int32_t order[9] = {8, 1, 2, 6, 3, 0, 4, 5, 7};
  int32_t pairs[18];
  testing::internal::CaptureStdout();
  qm_t_oeaa(E, pairs, order, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::vector<int32_t>(pairs, pairs + 6), (std::vector<int32_t>{2, 2, 1, 0, 0, 1}));
  EXPECT_EQ(out.find(" ij =   3,  3"), 0u) << out;
}

}  // namespace
}  // namespace qv::block_printers_test
