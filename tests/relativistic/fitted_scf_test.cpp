// The fitted Fock-build kernels against the stored-integral Fock formula
// over the fitted four-index integrals of the records of
// fitted_records_fixture.hpp. With D = C_o C_o^H of random spinors, J from
// rel4_VmnnDnn, d = W v and rel4_VmnnDm, and -K from rel4_RmnnCno and
// rel4_RmonAmmRmon must give J(p, q) = sum_xy (pq|xy) D(y, x) and K(p, q) =
// sum_xy (px|yq) D(x, y); with one spinor per batch (a full arena) as well.
#include "relativistic/dense_integrals.hpp"
#include "relativistic/fitted_scf.hpp"

#include "fitted_records_fixture.hpp"

namespace qv {
namespace {

using FittedScf = FittedRecords;

TEST_F(FittedScf, CoulombAndExchangeAreThoseOfTheFittedIntegrals) {
  const std::vector<cplx> D = density();
  rel4_VmnnDnn(rel4::kImnn, rel4::kVmnn, kTestD, rel4::kVm, 1);
  std::vector<double> v(M), d(M, 0.0);
  disk_read(rel4::kVm, 0, v.data(), 8 * M);
  for (int p = 0; p < M; ++p)
    for (int q = 0; q < M; ++q) d[p] += W_[p * M + q] * v[q];
  disk_alloc(rel4::kDm, 8 * M);
  disk_write(rel4::kDm, 0, d.data(), 8 * M);
  disk_alloc(rel4::kJnn, 16 * N * (N + 1) / 2);
  rel4_VmnnDm(rel4::kImnn, rel4::kVmnn, rel4::kJnn, rel4::kDm, 1);
  disk_alloc(kTestK, 16 * N * (N + 1) / 2);
  rel4_RmnnCno(rel4::kImon, rel4::kRmon, rel4::kImnn, rel4::kVmnn, kTestC, 0, O);
  rel4_RmonAmmRmon(kTestK, rel4::kImon, rel4::kRmon, rel4::kVmm, O);
  const std::vector<cplx> J = packed(rel4::kJnn), K = packed(kTestK);
  double dj = 0.0, dk = 0.0, sj = 0.0, sk = 0.0;
  for (int q = 0; q < N; ++q)
    for (int p = 0; p <= q; ++p) {
      cplx j = 0.0, k = 0.0;
      for (int x = 0; x < N; ++x)
        for (int y = 0; y < N; ++y) {
          j += four(p, q, x, y) * D[y * N + x];
          k += four(p, x, y, q) * D[x * N + y];
        }
      const int64_t e = q * (q + 1) / 2 + p;
      dj = std::max(dj, std::abs(J[e] - j)), sj = std::max(sj, std::abs(j));
      dk = std::max(dk, std::abs(K[e] + k)), sk = std::max(sk, std::abs(k));
    }
  EXPECT_GT(sj, 0.1);
  EXPECT_GT(sk, 0.1);
  EXPECT_LT(dj, 1e-12 * sj);
  EXPECT_LT(dk, 1e-12 * sk);
}

// An arena with room for less than one spinor's columns still gives the
// same exchange matrix (one spinor per batch, the records read O times).
TEST_F(FittedScf, ExchangeDoesNotDependOnTheBatch) {
  density();
  rel4_RmnnCno(rel4::kImon, rel4::kRmon, rel4::kImnn, rel4::kVmnn, kTestC, 0, O);
  disk_alloc(kTestK, 16 * N * (N + 1) / 2);
  rel4_RmonAmmRmon(kTestK, rel4::kImon, rel4::kRmon, rel4::kVmm, O);
  const std::vector<cplx> K1 = packed(kTestK);
  uint64_t room = 0;
  memm(&room, 0, 'm');
  void* fill = memm(nullptr, room, 1);
  rel4_RmonAmmRmon(kTestK, rel4::kImon, rel4::kRmon, rel4::kVmm, O);
  arena_free(fill);
  const std::vector<cplx> K2 = packed(kTestK);
  double dev = 0.0, size = 0.0;
  for (size_t e = 0; e < K1.size(); ++e) dev = std::max(dev, std::abs(K1[e] - K2[e])), size = std::max(size, std::abs(K1[e]));
  EXPECT_GT(size, 0.1);
  EXPECT_LT(dev, 1e-13 * size);
}

// The dense three-index array holds (m|ba) = S(m; b, a) at (m, a N + b),
// in packed form for b <= a only.
TEST_F(FittedScf, DenseArrayHoldsTheStoredIntegrals) {
  for (const int full : {1, 0}) {
    const int64_t pairs = full != 0 ? N * N : N * (N + 1) / 2;
    disk_alloc(rel4::kRmnn, 16 * M * pairs);
    rel4_Vmnn1(rel4::kImnn, rel4::kVmnn, rel4::kRmnn, full);
    std::vector<cplx> X(M * pairs);
    disk_read(rel4::kRmnn, 0, X.data(), 16 * int64_t(X.size()));
    disk_free(rel4::kRmnn);
    double worst = 0.0;
    for (int a = 0; a < N; ++a)
      for (int b = 0; b < (full != 0 ? N : a + 1); ++b)
        for (int m = 0; m < M; ++m) {
          const int64_t pair = full != 0 ? a * N + b : a * (a + 1) / 2 + b;
          worst = std::max(worst, std::abs(X[m + M * pair] - S(m, b, a)));
        }
    EXPECT_LT(worst, 1e-15) << full;
  }
}

}  // namespace
}  // namespace qv
