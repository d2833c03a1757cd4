// Shell-block tables against their definitions: offsets of a mixed shell
// set, round trips of the packed (2P), antisymmetric (2P off the diagonal)
// and full (M) kinds with interleaved slots, one shell holding the whole
// matrix (the block is the matrix itself), nnmax sums, and nsh = 0.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scf/kernels/block_index.hpp"
#include "scf/hartree_fock/kernel_fixture.hpp"

namespace qv {
namespace {

const std::vector<int32_t> kOff = {0, 1, 4, 9, 10};  // shells of 1, 3, 5, 1 functions

TEST(BlockIndex, OffsetsAndSizes) {
  std::vector<int32_t> table(17), sizes(4);
  nnind(table.data(), sizes.data(), kOff.data(), 4);
  EXPECT_EQ(sizes, (std::vector<int32_t>{1, 3, 5, 1}));
  // Block (x, y) follows all blocks of earlier y and of earlier x in row y.
  int32_t at = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(table[x + 4 * y], at);
      at += sizes[x] * sizes[y];
    }
  EXPECT_EQ(table[16], 100);
  table[0] = 7;
  nnind(table.data(), sizes.data(), kOff.data(), 0);
  EXPECT_EQ(table[0], 0);
}

TEST(BlockIndex, PackedAndFullRoundTripsWithInterleavedSlots) {
  const int n = 10, nsh = 4, s = 3;
  std::vector<int32_t> table(17), sizes(4);
  nnind(table.data(), sizes.data(), kOff.data(), nsh);
  std::vector<double> P(55), A(55), M(100);
  for (int64_t k = 0; k < 55; ++k) P[k] = std::sin(1.3 * k + 0.2), A[k] = std::cos(0.9 * k);
  for (int64_t k = 0; k < 100; ++k) M[k] = std::sin(0.37 * k * k + 1.0);
  std::vector<double> B(s * n * n, -1.0);
  nnmat(P.data(), B.data(), kOff.data(), table.data(), 0, s, 0, 1, nsh, 0, 1);
  nnmat(A.data(), B.data(), kOff.data(), table.data(), 1, s, 0, 1, nsh, 2, 1);
  nnmat(M.data(), B.data(), kOff.data(), table.data(), 2, s, 0, 1, nsh, 1, 1);
  // Element M[b][a] of slot t in block (x, y).
  auto elem = [&](int t, int b, int a) {
    int x = 0, y = 0;
    while (kOff[x + 1] <= a) ++x;
    while (kOff[y + 1] <= b) ++y;
    return B[t + s * (table[x + nsh * y] + (a - kOff[x]) + sizes[x] * (b - kOff[y]))];
  };
  for (int b = 0; b < n; ++b)
    for (int a = 0; a < n; ++a) {
      EXPECT_EQ(elem(0, b, a), P[pk(b, a)]);
      EXPECT_EQ(elem(1, b, a), a == b ? -A[pk(b, a)] : (b > a ? A[pk(b, a)] : -A[pk(a, b)]));
      EXPECT_EQ(elem(2, b, a), M[b * n + a]);
    }
  std::vector<double> P2(55, 99.0), A2(55, 99.0), M2(100, 99.0);
  nnmat(P2.data(), B.data(), kOff.data(), table.data(), 0, s, 0, 1, nsh, 0, 0);
  nnmat(A2.data(), B.data(), kOff.data(), table.data(), 1, s, 0, 1, nsh, 2, 0);
  nnmat(M2.data(), B.data(), kOff.data(), table.data(), 2, s, 0, 1, nsh, 1, 0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      EXPECT_DOUBLE_EQ(P2[pk(i, j)], 2.0 * P[pk(i, j)]);
      EXPECT_DOUBLE_EQ(A2[pk(i, j)], i == j ? 0.0 : 2.0 * A[pk(i, j)]);
    }
  EXPECT_EQ(M2, M);
  // Another kind moves nothing.
  std::vector<double> untouched(55, 5.0);
  nnmat(untouched.data(), B.data(), kOff.data(), table.data(), 0, s, 0, 1, nsh, 3, 0);
  EXPECT_EQ(untouched, std::vector<double>(55, 5.0));
}

TEST(BlockIndex, OneShellIsTheMatrixRowMajor) {
  const std::vector<int32_t> off = {0, 4};
  std::vector<int32_t> table(2), sizes(1);
  nnind(table.data(), sizes.data(), off.data(), 1);
  std::vector<double> P(10), B(16);
  for (int k = 0; k < 10; ++k) P[k] = k + 1;
  nnmat(P.data(), B.data(), off.data(), table.data(), 0, 1, 0, 1, 1, 0, 1);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(B[r * 4 + c], P[pk(r, c)]);
}

TEST(BlockIndex, BlockMultiplierKeepsComponentsTogether) {
  // e = 2, c = 0 or 1: two matrices of one block pair next to each other.
  std::vector<int32_t> table(17), sizes(4);
  nnind(table.data(), sizes.data(), kOff.data(), 4);
  std::vector<double> M0(100), M1(100), B(200, 0.0);
  for (int k = 0; k < 100; ++k) M0[k] = k, M1[k] = -k;
  nnmat(M0.data(), B.data(), kOff.data(), table.data(), 0, 1, 0, 2, 4, 1, 1);
  nnmat(M1.data(), B.data(), kOff.data(), table.data(), 0, 1, 1, 2, 4, 1, 1);
  // Block (1, 2): 3 x 5 elements at 2 table[1 + 4 2], its second matrix 15 later.
  const int64_t at = 2 * table[1 + 4 * 2];
  EXPECT_EQ(B[at], M0[4 * 10 + 1]);
  EXPECT_EQ(B[at + 15], M1[4 * 10 + 1]);
}

TEST(BlockIndex, MagnitudesAccumulate) {
  std::vector<double> P(55), M(100), S(10, 0.0), F(10, 0.0);
  for (int64_t k = 0; k < 55; ++k) P[k] = (k % 3 == 0 ? -1.0 : 1.0) * (k + 1);
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) M[i * 10 + j] = i >= j ? P[pk(i, j)] : 0.0;
  nnmax(P.data(), S.data(), kOff.data(), 4, 0);
  nnmax(P.data(), S.data(), kOff.data(), 4, 0);
  nnmax(M.data(), F.data(), kOff.data(), 4, 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x <= y; ++x) {
      double sum = 0.0;
      for (int p = kOff[y]; p < kOff[y + 1]; ++p)
        for (int q = kOff[x]; q < kOff[x + 1] && q <= p; ++q) sum += std::fabs(P[pk(p, q)]);
      EXPECT_DOUBLE_EQ(S[pk(y, x)], 2.0 * sum);
      // The full form adds |M[p][q]| + |M[q][p]|; M holds the lower triangle
      // only, so a diagonal block counts every element twice.
      EXPECT_DOUBLE_EQ(F[pk(y, x)], x == y ? 2.0 * sum : sum);
    }
}

}  // namespace
}  // namespace qv
