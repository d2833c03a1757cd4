// Orbital ordering by c^T F c (all orbitals, or the first m with the others
// left in place) and the coupling masks: the diagonal atom blocks always
// set, a coupling only for a squared block norm strictly above x^2.
#include "models/qm/orbital_models/bond_orbital_utilities.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "bench_fixture.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {
namespace {

TEST(QmBondOrbitalUtilities, OrdersOrbitalsByEnergy) {
  bench_test::arena();
  const int N = 5;
  const std::vector<double> F = bench_test::model_fock(N, 0.5);
  std::vector<double> C, e;
  bench_test::eigen(F, C, e, N);
  // Reverse the order and flip signs: the ordering restores the eigenvectors.
  std::vector<double> R(int64_t{N} * N);
  for (int k = 0; k < N; ++k)
    for (int i = 0; i < N; ++i) R[i + N * k] = -C[i + N * (N - 1 - k)];
  std::vector<double> R2 = R, e2(N);
  qm_t_F_ord(F.data(), R.data(), e2.data(), N, N);
  for (int k = 0; k < N; ++k) {
    EXPECT_NEAR(e2[k], e[k], 1e-12) << k;
    for (int i = 0; i < N; ++i) EXPECT_NEAR(R[i + N * k], C[i + N * k], 1e-12) << k << " " << i;
  }
  qm_t_F_ord(F.data(), R2.data(), e2.data(), N, 2);  // the two highest, swapped; the rest untouched
  EXPECT_NEAR(e2[0], e[N - 2], 1e-12);
  EXPECT_NEAR(e2[1], e[N - 1], 1e-12);
  for (int i = 0; i < N; ++i) EXPECT_EQ(R2[i + N * 2], -C[i + N * 2]);
}

TEST(QmBondOrbitalUtilities, CouplingMasksAreStrict) {
  bench_test::arena();
  // Atoms of 1, 2 and 1 functions; the block (0, 1) has squared norm 0.25,
  // the block (1, 2) 0.5, the block (0, 2) 0.
  const int32_t offsets[4] = {0, 1, 3, 4};
  const int N = 4;
  std::vector<double> F(packed_size(N), 0.0);
  F[packed_index(0, 1)] = 0.3;
  F[packed_index(0, 2)] = 0.4;
  F[packed_index(1, 3)] = 0.5;
  F[packed_index(2, 3)] = 0.5;
  std::vector<int32_t> M(N * 3);
  qm_t_iF(M.data(), F.data(), offsets, 3, 0.5);  // x^2 = 0.25: (0, 1) equal, not above
  EXPECT_EQ(M, (std::vector<int32_t>{1, 0, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1}));
  std::vector<double> T(N * N);
  qm_t_sF(T.data(), F.data(), offsets, 3, 0.49);  // now (0, 1) couples too
  EXPECT_EQ(T, (std::vector<double>{1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1}));
  const std::vector<double> C = {0.5, 0.3, 0.4, 0.0, 0.0, 0.0, 0.0, 1.0};
  std::vector<double> S(8, -1.0);
  qm_t_sC(S.data(), C.data(), offsets, 3, 2, 0.5);  // |c_0A|^2 = 0.25 is not above
  EXPECT_EQ(S, (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 1}));
}

}  // namespace
}  // namespace qv
