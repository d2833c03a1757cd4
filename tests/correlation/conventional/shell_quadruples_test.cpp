// The shell-quadruple kernels on one process, with the default chunk and
// with chunks so short that entries straddle their ends; the Fock build of
// the unit matrix is the exchange-type trace sum_nu (mu nu|la nu).
#include <gtest/gtest.h>

#include "correlation/conventional/shell_quadruples_checks.hpp"

namespace qv {
namespace {

class ShellQuadruples : public TwoElectron {
 protected:
  void TearDown() override {
    block_record::set_chunk_words(0);
    TwoElectron::TearDown();
  }
};

TEST_F(ShellQuadruples, FockAndDensityAgainstTheFullArray) {
  load(water_a("cc-pVDZ"));
  write_record("VNNNN", b_, Writer::kGroups, 1e-12);
  for (int64_t words : {int64_t{0}, int64_t{1}}) {  // 1: the shortest chunk, the largest entry plus 2
    SCOPED_TRACE(testing::Message() << "chunk hook " << words);
    block_record::set_chunk_words(words);
    // 19 slots: two full tiles of eight and a narrower third; 3: one narrow tile
    // (the larger first: the matrices' record keeps its first size).
    for (int m : {19, 3}) test::check_fock("VNNNN", b_, m);
    test::check_density("VNNNN", b_, 2);
  }
}

TEST_F(ShellQuadruples, UnitMatrixAndNoMatrices) {
  load(water_a("cc-pVDZ"));
  write_record("VNNNN", b_, Writer::kShells, 1e-12);
  const int64_t N = n_;
  const test::Tensor I = test::gathered_integrals("VNNNN", b_);
  std::vector<double> U(N * N, 0.0);
  for (int64_t p = 0; p < N; ++p) U[p + N * p] = 1.0;
  disk_write("U", 0, U.data(), 8 * N * N);
  FK22I("F", "U", "VNNNN", nullptr, 1);
  std::vector<double> F(N * N);
  disk_read("F", 0, F.data(), 8 * N * N);
  double worst = 0.0, asym = 0.0;
  for (int64_t mu = 0; mu < N; ++mu)
    for (int64_t la = 0; la < N; ++la) {
      double s = 0.0;
      for (int64_t nu = 0; nu < N; ++nu) s += I[((mu * N + nu) * N + la) * N + nu];
      worst = std::max(worst, std::abs(F[mu + N * la] - s));
      asym = std::max(asym, std::abs(F[mu + N * la] - F[la + N * mu]));
    }
  EXPECT_LT(worst, 1e-8);
  EXPECT_LT(asym, 1e-12);
  FK22I("G", "none", "VNNNN", nullptr, 0);
  EXPECT_EQ(disk_inquire("G"), 0);
}

}  // namespace
}  // namespace qv
