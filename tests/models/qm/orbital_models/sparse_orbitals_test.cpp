// The density response of the sparsity-constrained orbitals against central
// differences of the density of F + h (E_rc + E_cr) (first-order
// perturbation theory, step 1e-4): the density at off-diagonal and diagonal
// positions, the Fock change at off-diagonal ones (the excluded pairs of the
// test lie between atoms).
#include "models/qm/orbital_models/sparse_orbitals.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "bench_fixture.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {
namespace {

TEST(QmSparseOrbitals, ResponseEqualsDifferencesOfDensities) {
  bench_test::arena();
  const int N = 6, No = 2;
  const std::vector<double> F = bench_test::model_fock(N, 0.4);
  const int32_t pos[4] = {static_cast<int32_t>(packed_index(0, 3)), static_cast<int32_t>(packed_index(2, 2)),
                          static_cast<int32_t>(packed_index(1, 5)), static_cast<int32_t>(packed_index(4, 5))};
  const int L = 4;
  std::vector<double> C, e;
  bench_test::eigen(F, C, e, N);
  std::vector<double> R(packed_size(L));
  qm_t_testDHC(R.data(), C.data(), e.data(), pos, L, N, No);
  const double h = 1e-4;
  for (int l : {0, 2, 3}) {
    std::vector<double> Dp, Dm;
    for (int sgn : {1, -1}) {
      std::vector<double> G = F;
      G[pos[l]] += sgn * h;
      std::vector<double> Cs, es;
      bench_test::eigen(G, Cs, es, N);
      (sgn > 0 ? Dp : Dm) = bench_test::projector(Cs, N, No);
    }
    for (int k = 0; k < L; ++k) {
      const double fd = (Dp[pos[k]] - Dm[pos[k]]) / (2 * h);
      EXPECT_NEAR(R[packed_index(k, l)], fd, 1e-7) << k << " " << l;
    }
  }
}

TEST(QmSparseOrbitals, NoResponseWithoutVirtualOrOccupiedOrbitals) {
  bench_test::arena();
  const int N = 3;
  const std::vector<double> F = bench_test::model_fock(N, 0.4);
  std::vector<double> C, e;
  bench_test::eigen(F, C, e, N);
  const int32_t pos[2] = {1, 3};
  for (int No : {0, 3}) {
    std::vector<double> R(3, 7.0);
    qm_t_testDHC(R.data(), C.data(), e.data(), pos, 2, N, No);
    for (double r : R) EXPECT_EQ(r, 0.0) << No;
  }
}

}  // namespace
}  // namespace qv
