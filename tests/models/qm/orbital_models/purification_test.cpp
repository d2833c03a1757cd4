// Canonical purification against the exact projector of F (no mask: the
// density of the No lowest orbitals, its energy their sum), and the
// diagonal-block correction against its defining identity (D^2)_ii = D_ii
// and against an idempotent D, which it leaves as it is.
#include "models/qm/orbital_models/purification_test.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bench_fixture.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace qv {
namespace {

using bench_test::arena;

TEST(QmPurification, ReachesTheExactProjectorWithoutMask) {
  bench_test::arena();
  arena();
  struct Row {
    int N, No;
    double coupling;
  } rows[] = {{6, 2, 0.3}, {8, 5, 0.5}, {5, 1, 0.2}};
  for (const Row& row : rows) {
    const int N = row.N;
    const std::vector<double> F = bench_test::model_fock(N, row.coupling);
    std::vector<double> C, e;
    bench_test::eigen(F, C, e, N);
    const std::vector<double> P = bench_test::projector(C, N, row.No);
    double E0 = 0.0;
    for (int i = 0; i < row.No; ++i) E0 += e[i];
    std::vector<double> D(packed_size(N));
    testing::internal::CaptureStdout();
    qm_t_D0test(D.data(), F.data(), nullptr, N, row.No, E0, 1.0);
    const std::string out = testing::internal::GetCapturedStdout();
    double err = 0.0;
    for (size_t p = 0; p < D.size(); ++p) err = std::fmax(err, std::fabs(D[p] - P[p]));
    EXPECT_LT(err, 1e-9) << "N = " << N;
    EXPECT_NEAR(trace(F.data(), D.data(), N, kStorePacked, kStorePacked), E0, 1e-10) << N;
    EXPECT_NE(out.find("\nit= 0:\ndN="), std::string::npos) << out.substr(0, 200);
  }
}

TEST(QmPurification, DiagonalBlocksMadeIdempotentAgainstTheRest) {
  bench_test::arena();
  arena();
  const int N = 6;
  const int32_t offsets[4] = {0, 2, 3, 6};
  const std::vector<double> F = bench_test::model_fock(N, 0.4);
  std::vector<double> C, e;
  bench_test::eigen(F, C, e, N);
  std::vector<double> D = bench_test::projector(C, N, 3);
  // An idempotent D: each block already satisfies the identity.
  std::vector<double> D1 = D;
  testing::internal::CaptureStdout();
  qm_t_Dtest0ii(D1.data(), offsets, 3);
  // A non-idempotent D (the off-diagonal blocks shrunk): the identity holds after.
  std::vector<double> D2 = D;
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < j; ++i) D2[packed_index(i, j)] *= 0.7;
  qm_t_Dtest0ii(D2.data(), offsets, 3);
  testing::internal::GetCapturedStdout();
  for (size_t p = 0; p < D.size(); ++p) EXPECT_NEAR(D1[p], D[p], 1e-12) << p;
  std::vector<double> DD(packed_size(N));
  mulmm(D2.data(), D2.data(), DD.data(), N, N, N, 1.0, 0.0, kStorePacked, kStorePacked, kStorePacked);
  for (int a = 0; a < 3; ++a)
    for (int j = offsets[a]; j < offsets[a + 1]; ++j)
      for (int i = offsets[a]; i <= j; ++i)
        EXPECT_NEAR(DD[packed_index(i, j)], D2[packed_index(i, j)], 1e-12) << a << " " << i << " " << j;
}

}  // namespace
}  // namespace qv
