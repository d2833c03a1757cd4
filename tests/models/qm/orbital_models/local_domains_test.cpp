// Domain helpers on small lists: the rows of two coefficient sets on their
// shared atoms (counted, then copied in list order) and the compact matrix
// of an atom subset taken out and added back.
#include "models/qm/orbital_models/local_domains.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "bench_fixture.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv::local_domains_test {
namespace {

// Atoms of 1, 2, 1 and 3 functions.
constexpr int32_t kOffsets[5] = {0, 1, 3, 4, 7};

TEST(QmLocalDomains, SharedRowsOfTwoDomains) {
  bench_test::arena();
  const int32_t A[3] = {0, 1, 3}, B[2] = {1, 2};  // shared: atom 1 (2 functions)
  const int rA = 1 + 2 + 3, rB = 2 + 1;
  std::vector<double> C1(rA * 2), C2(rB * 1);
  for (size_t i = 0; i < C1.size(); ++i) C1[i] = 10 + i;
  for (size_t i = 0; i < C2.size(); ++i) C2[i] = 100 + i;
  EXPECT_EQ(qm_t_testCiCj(nullptr, nullptr, C1.data(), C2.data(), kOffsets, A, B, 2, 1, 3, 2), 2);
  std::vector<double> A1(4, -1), A2(2, -1);
  EXPECT_EQ(qm_t_testCiCj(A1.data(), A2.data(), C1.data(), C2.data(), kOffsets, A, B, 2, 1, 3, 2), 2);
  EXPECT_EQ(A1, (std::vector<double>{11, 12, 17, 18}));  // rows 1, 2 of both columns of C1
  EXPECT_EQ(A2, (std::vector<double>{100, 101}));
  const int32_t none[1] = {2};
  EXPECT_EQ(qm_t_testCiCj(nullptr, nullptr, C1.data(), C2.data(), kOffsets, A, none, 2, 1, 3, 1), 0);
}

TEST(QmLocalDomains, CompactMatrixOfAnAtomSubset) {
  bench_test::arena();
  const int N = 7;
  std::vector<double> A(packed_size(N));
  for (int j = 0; j < N; ++j)
    for (int i = 0; i <= j; ++i) A[packed_index(i, j)] = 10 * i + j;
  const int32_t atoms[2] = {1, 3};  // functions 1, 2 and 4, 5, 6
  const int map[5] = {1, 2, 4, 5, 6};
  std::vector<double> B(packed_size(5), 0.0);
  qm_t_testDnnij(A.data(), B.data(), kOffsets, atoms, 2, 1);
  for (int q = 0; q < 5; ++q)
    for (int p = 0; p <= q; ++p) EXPECT_EQ(B[packed_index(p, q)], 10 * map[p] + map[q]) << p << " " << q;
  std::vector<double> A2 = A;
  qm_t_testDnnij(A2.data(), B.data(), kOffsets, atoms, 2, 0);
  for (int j = 0; j < N; ++j)
    for (int i = 0; i <= j; ++i) {
      const bool in = (i == 1 || i == 2 || i >= 4) && (j == 1 || j == 2 || j >= 4);
      EXPECT_EQ(A2[packed_index(i, j)], (in ? 2 : 1) * A[packed_index(i, j)]) << i << " " << j;
    }
}

}  // namespace
}  // namespace qv::local_domains_test
