// Bench utilities against closed forms: the pair weight at the ends and the
// middle of its switching zone (the switch is odd, so 1/2 halfway) and as a
// step, block scaling, index lists with a NaN, neighbour lists of
// block-diagonal and coupled matrices, populations of a one-atom orbital.
#include "models/qm/bench_kernels/bench_utilities.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/arena.hpp"

namespace qv {
namespace {

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{1} << 20, 0);
  made = true;
}

TEST(QmBenchUtilities, PairWeightsAcrossTheSwitchingZone) {
  const double d0 = 6, d1 = 2;
  struct Row {
    double r, w;
    int counted;
  } rows[] = {{4.0, 1.0, 1}, {5.0, 0.5, 1}, {6.0, 0.0, 0}, {9.0, 0.0, 0}};
  for (const Row& row : rows) {
    const double xyz[6] = {0, 0, 0, 0, row.r, 0};
    double W[3];
    EXPECT_EQ(qm_n3_O1(W, xyz, nullptr, 2, d0, d1), 2 + row.counted) << row.r;
    EXPECT_NEAR(W[1], row.w, 1e-15) << row.r;
    EXPECT_EQ(W[0], 1.0);
    EXPECT_EQ(W[2], 1.0);
  }
  const double xyz[6] = {0, 0, 0, 0, 0, 6.0};
  double W[3];
  EXPECT_EQ(qm_n3_O1(W, xyz, nullptr, 2, 6.0, 0.0), 3);  // a step: exactly d0 counts
  EXPECT_EQ(W[1], 1.0);
  // The matrix form puts the pair's weight on every element of its block.
  const int32_t off[3] = {0, 2, 3};
  const double far[6] = {0, 0, 0, 0, 5.0, 0};
  std::vector<double> M(6);
  qm_n3_O1(M.data(), far, off, 2, d0, d1);
  EXPECT_EQ(M, (std::vector<double>{1, 1, 1, 0.5, 0.5, 1}));
}

TEST(QmBenchUtilities, BlockScalingAndListsAndPopulations) {
  arena();
  const int32_t off[4] = {0, 2, 3, 4};
  std::vector<double> A(10);
  for (int k = 0; k < 10; ++k) A[k] = k + 1;
  const double Wp[6] = {2, 2, 3, 0.5, 0, 4};
  std::vector<double> B = A;
  qm_n3_sO(B.data(), Wp, off, 0, 3);
  // Packed rows: (0,0) (1,0) (1,1) | (2,0) (2,1) (2,2) | (3,0) (3,1) (3,2) (3,3).
  EXPECT_EQ(B, (std::vector<double>{0, 0, 0, 8, 10, 0, 3.5, 4, 0, 0}));
  B = A;
  const double ones[6] = {1, 1, 1, 1, 1, 1};
  qm_n3_sO(B.data(), ones, off, 1, 3);
  EXPECT_EQ(B, A);

  const double v[5] = {0.5, NAN, -1, 2, 0.5};
  int32_t* up = nullptr;
  int32_t* down = nullptr;
  ASSERT_EQ(qm_n3_kDtest(&up, v, 1, 5, 0.5), 1);
  EXPECT_EQ(up[0], 3);
  ASSERT_EQ(qm_n3_kDtest(&down, v, 0, 5, 0.5), 3);
  EXPECT_EQ(down[0], 0);
  EXPECT_EQ(down[1], 2);
  EXPECT_EQ(down[2], 4);
  arena_free(up);

  // Block diagonal: each atom its own neighbour; a coupling of atoms 0 and 2.
  std::vector<double> D(10, 0.0);
  D[0] = D[2] = D[5] = D[9] = 1;
  int32_t ofs[4], list[8];
  EXPECT_EQ(qm_n3_ijDtest(nullptr, ofs, off, D.data(), 3, 0.1), 3);
  EXPECT_EQ(qm_n3_ijDtest(list, ofs, off, D.data(), 3, 0.1), 3);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[2], 2);
  D[4] = 0.5;  // (2, 1): function 2 is atom 1, function 1 atom 0
  EXPECT_EQ(qm_n3_ijDtest(nullptr, ofs, off, D.data(), 3, 0.1), 5);
  EXPECT_EQ(qm_n3_ijDtest(list, ofs, off, D.data(), 3, 0.1), 5);
  EXPECT_EQ(std::vector<int32_t>(ofs, ofs + 4), (std::vector<int32_t>{0, 2, 4, 5}));
  EXPECT_EQ(std::vector<int32_t>(list, list + 5), (std::vector<int32_t>{0, 1, 0, 1, 2}));
  EXPECT_EQ(qm_n3_ijDtest(nullptr, ofs, off, std::vector<double>(10, 0.0).data(), 3, 0.0), 0);

  const double C[8] = {0.6, 0.8, 0, 0, 0.1, 0.2, 0.3, 0.4};
  double P[6];
  qm_pop(P, C, off, 3, 2);
  EXPECT_NEAR(P[0], 1.0, 1e-15);
  EXPECT_EQ(P[1], 0.0);
  EXPECT_EQ(P[2], 0.0);
  EXPECT_NEAR(P[3], 0.05, 1e-15);
  EXPECT_NEAR(P[4], 0.09, 1e-15);
  EXPECT_NEAR(P[5], 0.16, 1e-15);
}

}  // namespace
}  // namespace qv
