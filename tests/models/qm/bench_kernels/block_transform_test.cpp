// The block transform against the dense product U^T A U with U the
// block-diagonal matrix of the blocks' coefficients; unit blocks leave A
// unchanged; the output may be the input.
#include "models/qm/bench_kernels/block_transform.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "runtime/arena.hpp"

namespace qv {
namespace {

TEST(QmBlockTransform, DenseProductOfBlockDiagonalCoefficients) {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{1} << 20, 0);
  made = true;
  const std::vector<int32_t> offs = {0, 3, 4, 6};
  constexpr int N = 6;
  std::mt19937 g(5);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> A(N * (N + 1) / 2), Cb, U(N * N, 0.0);
  for (double& x : A) x = u(g);
  for (int b = 0; b < 3; ++b) {
    const int o = offs[b], n = offs[b + 1] - o;
    for (int c = 0; c < n; ++c)
      for (int r = 0; r < n; ++r) {
        const double x = u(g);
        Cb.push_back(x);
        U[(o + c) * N + o + r] = x;  // column o + c, row o + r
      }
  }
  auto at = [&](const std::vector<double>& P, int i, int j) { return i >= j ? P[i * (i + 1) / 2 + j] : P[j * (j + 1) / 2 + i]; };
  std::vector<double> out(A.size());
  qm_t_CnmFnnCnm(out.data(), A.data(), Cb.data(), offs.data(), 3);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j <= i; ++j) {
      double x = 0;
      for (int k = 0; k < N; ++k)
        for (int l = 0; l < N; ++l) x += U[i * N + k] * at(A, k, l) * U[j * N + l];
      EXPECT_NEAR(at(out, i, j), x, 1e-13) << i << " " << j;
    }
  std::vector<double> B = A;
  qm_t_CnmFnnCnm(B.data(), B.data(), Cb.data(), offs.data(), 3);
  EXPECT_EQ(B, out);
  std::vector<double> I;
  for (int b = 0; b < 3; ++b) {
    const int n = offs[b + 1] - offs[b];
    for (int c = 0; c < n; ++c)
      for (int r = 0; r < n; ++r) I.push_back(r == c ? 1.0 : 0.0);
  }
  qm_t_CnmFnnCnm(out.data(), A.data(), I.data(), offs.data(), 3);
  EXPECT_EQ(out, A);
}

}  // namespace
}  // namespace qv
