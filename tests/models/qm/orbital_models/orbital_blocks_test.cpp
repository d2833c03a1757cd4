// Orbital blocks: grouping by membership (one block per atom for basis
// functions, one block for equal rows), the block diagonalisation against the
// eigenvalues of the blocks of F, and the mixing threshold (a coupling equal
// to x is taken, none without occupied orbitals).
#include "models/qm/orbital_models/orbital_blocks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench_fixture.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {
namespace {

TEST(QmOrbitalBlocks, GroupsByMembership) {
  bench_test::arena();
  // Functions of atoms 0, 1, 0, 2, 1 (rows of 3 atoms).
  const std::vector<int32_t> rows = {1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0};
  std::vector<int32_t> perm(5), offs(6);
  ASSERT_EQ(qm_t_Ck_m(perm.data(), offs.data(), rows.data(), 3, 5), 3);
  EXPECT_EQ(perm, (std::vector<int32_t>{0, 2, 1, 4, 3}));
  EXPECT_EQ(std::vector<int32_t>(offs.begin(), offs.begin() + 4), (std::vector<int32_t>{0, 2, 4, 5}));
  const std::vector<int32_t> same(15, 1);
  ASSERT_EQ(qm_t_Ck_m(perm.data(), offs.data(), same.data(), 3, 5), 1);
  EXPECT_EQ(offs[1], 5);
}

TEST(QmOrbitalBlocks, BlockEigenvaluesAndMixingThreshold) {
  bench_test::arena();
  const int N = 4;
  // Two blocks of two functions; the coupling between them is 0.25 exactly
  // between the lower orbital of block 0 and the upper of block 1.
  std::vector<double> F(packed_size(N), 0.0);
  F[packed_index(0, 0)] = -1.0;
  F[packed_index(1, 1)] = 1.0;
  F[packed_index(2, 2)] = -0.5;
  F[packed_index(3, 3)] = 0.5;
  F[packed_index(0, 3)] = 0.25;
  std::vector<double> C(N * N, 0.0), e(N);
  for (int k = 0; k < N; ++k) C[k + N * k] = 1.0;
  const int32_t offs[3] = {0, 2, 4};
  std::vector<int32_t> membership = {1, 0, 1, 0, 0, 1, 0, 1}, counts(2);
  testing::internal::CaptureStdout();
  qm_t_Ck_e(F.data(), C.data(), e.data(), offs, 2);
  double out[3];
  qm_t_Ck_oe(out, counts.data(), e.data(), offs, 2, 2);
  const int none = qm_t_Ck_mix(0.25, F.data(), C.data(), membership.data(), std::vector<int32_t>{0, 0}.data(), offs,
                               2, 2);
  const int merged = qm_t_Ck_mix(0.25, F.data(), C.data(), membership.data(), counts.data(), offs, 2, 2);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(e, (std::vector<double>{-1.0, 1.0, -0.5, 0.5}));
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 1}));
  EXPECT_DOUBLE_EQ(out[0], -1.5);
  EXPECT_DOUBLE_EQ(out[1], -0.5);
  EXPECT_DOUBLE_EQ(out[2], 0.5);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(merged, 1);
  EXPECT_EQ(membership, (std::vector<int32_t>{1, 1, 1, 0, 0, 1, 1, 1}));
}

}  // namespace
}  // namespace qv
