// One QM_N2 evaluation over 1, 2 and 3 processes: the Fock matrix it
// returns is half the derivative of its energy by the density, and its
// change along a density change is the derivative of the Fock matrix
// (central differences along a random symmetric change on the d list),
// near and far pairs, the coupling to shell set 1 and its response
// included; the far-pair tensors kept for the geometry give the same bits
// as those formed in every build.
#include "models/qm/energy/n2/n2_energy.hpp"
#include "models/qm/energy/n2/n2_scf.hpp"

#include <gtest/gtest.h>

#include "models/qm/sparse/cross_pattern.hpp"
#include "n2_model.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using test::dvec;

class QmN2EnergyMpi : public test::QmN2Model {};

TEST_F(QmN2EnergyMpi, FockMatrixIsHalfTheDerivativeOfTheEnergy) {
  spacing = 2.8;
  // Far pairs by their explicit blocks (direct 0), by multipoles (1), and
  // near pairs' multipole part too (2).
  for (int32_t direct : {0, 1, 2}) {
    SCOPED_TRACE(direct);
    build(10, 7.0, 0.01, 4, direct, true);
    const int n = s.n;
    const int32_t *o0 = s.off0.data(), *o1 = s.off1.data();
    const double* X = xyz.data();
    int32_t far = s.u.count();
    mpi_message(&far, 1, kMsgInt32, 0, '+');
    mpi_message(&far, 1, kMsgInt32, 0, 'b');
    ASSERT_GT(far, 0);
    make_terms();
    const dvec R = random_on(s.d, 3, 0.2, 0.4), dR = random_on(s.d, 5, 1.0);
    SparseBlockMatrix* mR = lay(s.d_lower, &R);
    SparseBlockMatrix* mdR = lay(s.d_lower, &dR);
    SparseBlockMatrix* F = lay(s.d_lower, nullptr);
    SparseBlockMatrix* F1 = qm_n2_matrix(s.f_full, o0, n, o1);
    SparseBlockMatrix* T2 = qm_n2_matrix(s.f_full, o0, n, o1);
    SparseBlockMatrix* A = qm_n2_matrix(s.f_full, o0, n, o1);
    dvec Fh[2];
    auto energy = [&](double h) {
      dvec Rh = R;
      for (size_t x = 0; x < R.size(); ++x) Rh[x] += h * dR[x];
      SparseBlockMatrix* M = lay(s.d_lower, &Rh);
      if (master) testing::internal::CaptureStdout();
      double E = qm_n2_EF(F, F1, T2, A, M, t, s, X, 0.0, 0.0);
      if (master) testing::internal::GetCapturedStdout();
      mpi_message(&E, 1, kMsgDouble, 0, 'b');
      Fh[h > 0 ? 0 : 1] = gather(F);
      arena_free(M);
      return E;
    };
    const double h = 2.5e-5, Ep = energy(h), Em = energy(-h);
    if (master) testing::internal::CaptureStdout();
    qm_n2_EF(F, F1, T2, A, mR, t, s, X, 0.0, 0.0);
    const std::string out = master ? testing::internal::GetCapturedStdout() : std::string();
    double g = 0;
    mi_trmm1(&g, F->table, mdR->table, o0, o0, F->col_list, F->row_start, n);
    const double fd = (Ep - Em) / (2 * h);
    EXPECT_GT(std::fabs(fd), 1e-3);
    // Central differences at h = 2.5e-5 are good to about 2e-8 here (4e-7 at
    // 1e-4, falling as h^2); leaving out the exchange response to T2 alone
    // moves the derivative by 3e-2.
    EXPECT_NEAR(2 * g, fd, 5e-8 * std::fmax(1.0, std::fabs(fd)));
    // The change of F: its derivative.
    SparseBlockMatrix* dF = lay(s.d_lower, nullptr);
    SparseBlockMatrix* dF1 = qm_n2_matrix(s.f_full, o0, n, o1);
    SparseBlockMatrix* dT2 = qm_n2_matrix(s.f_full, o0, n, o1);
    qm_n2_Fx(dF, dF1, dT2, mR, mdR, F1, A, t, s, X);
    dvec D(Fh[0].size());
    double big = 0;
    for (size_t x = 0; x < D.size(); ++x) D[x] = (Fh[0][x] - Fh[1][x]) / (2 * h), big = std::fmax(big, std::fabs(D[x]));
    EXPECT_GT(big, 0.1);
    EXPECT_LT(diff(dF, D), 1e-7);
    if (master) {
      EXPECT_NE(out.find("EJ="), std::string::npos);
      EXPECT_NE(out.find("E'="), std::string::npos) << out;
    }
    arena_free(R6v);
  }
}

// The far-pair tensors kept for the geometry against those formed in every
// Fock build: the energy, F, F1 and the response dF the same to the bit.
TEST_F(QmN2EnergyMpi, KeptFarTensorsGiveTheSameBits) {
  spacing = 2.8;
  for (int32_t direct : {1, 2}) {
    SCOPED_TRACE(direct);
    build(10, 7.0, 0.01, 4, direct, true);
    const int n = s.n;
    const int32_t *o0 = s.off0.data(), *o1 = s.off1.data();
    const double* X = xyz.data();
    make_terms();
    const dvec R = random_on(s.d, 3, 0.2, 0.4), dR = random_on(s.d, 5, 1.0);
    SparseBlockMatrix* mR = lay(s.d_lower, &R);
    SparseBlockMatrix* mdR = lay(s.d_lower, &dR);
    SparseBlockMatrix* F = lay(s.d_lower, nullptr);
    SparseBlockMatrix* dF = lay(s.d_lower, nullptr);
    SparseBlockMatrix* F1 = qm_n2_matrix(s.f_full, o0, n, o1);
    SparseBlockMatrix* T2 = qm_n2_matrix(s.f_full, o0, n, o1);
    SparseBlockMatrix* A = qm_n2_matrix(s.f_full, o0, n, o1);
    SparseBlockMatrix* dF1 = qm_n2_matrix(s.f_full, o0, n, o1);
    SparseBlockMatrix* dT2 = qm_n2_matrix(s.f_full, o0, n, o1);
    QmN2Far far{};
    QmN2Terms kept = t;
    kept.far = qm_n2_far(&far, t, s);
    ASSERT_NE(kept.far, nullptr);
    dvec Fr[2], F1r[2], dFr[2];
    double E[2];
    for (int k = 0; k < 2; ++k) {
      if (master) testing::internal::CaptureStdout();
      E[k] = qm_n2_EF(F, F1, T2, A, mR, k ? kept : t, s, X, 0.0, 0.0);
      if (master) testing::internal::GetCapturedStdout();
      Fr[k] = gather(F);
      F1r[k].assign(F1->table[0], F1->table[0] + F1->count);
      qm_n2_Fx(dF, dF1, dT2, mR, mdR, F1, A, k ? kept : t, s, X);
      dFr[k] = gather(dF);
    }
    if (master) {
      EXPECT_EQ(E[1], E[0]);
    }
    EXPECT_EQ(Fr[1], Fr[0]);
    EXPECT_EQ(F1r[1], F1r[0]);
    EXPECT_EQ(dFr[1], dFr[0]);
    arena_free(R6v);
  }
}

}  // namespace
}  // namespace qv
