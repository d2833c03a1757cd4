// One QM_N2 evaluation over 1, 2 and 3 processes: the Fock matrix it
// returns is half the derivative of its energy by the density, and its
// change along a density change is the derivative of the Fock matrix
// (central differences along a random symmetric change on the d list),
// near and far pairs, the coupling to shell set 1 and its response
// included.
#include "models/qm/energy/n2_energy.hpp"

#include <gtest/gtest.h>

#include "control/runtime/arena.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/n2_core.hpp"
#include "models/qm/energy/pair_shares.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "n2_dense.hpp"

namespace qv {
namespace {

using test::dvec;

class QmN2EnergyMpi : public test::QmN2Dense {};

// Pointer tables and storage of the two-electron blocks of a list.
struct Blocks {
  std::vector<double> data;
  std::vector<double*> table;
  Blocks(const int32_t* A, const int32_t* B, const QmN2Pattern& l, int n) {
    const int size = qm_bnn(nullptr, A, B, l.cols.data(), l.rows.data(), n);
    data.assign(size > 0 ? size : 1, 0.0);
    table.assign(l.count() + 1, nullptr);
    table[0] = data.data();
    qm_bnn(table.data(), A, B, l.cols.data(), l.rows.data(), n);
  }
};

TEST_F(QmN2EnergyMpi, FockMatrixIsHalfTheDerivativeOfTheEnergy) {
  spacing = 2.8;
  build(10, 7.0, 0.01, 4, 0, true);
  const int n = s.n, N = s.N;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *o2 = s.off2.data();
  const double* X = xyz.data();
  int32_t far = s.u.count();
  mpi_message(&far, 1, kMsgInt32, 0, '+');
  mpi_message(&far, 1, kMsgInt32, 0, 'b');
  ASSERT_GT(far, 0);
  Blocks v0(o0, nullptr, s.v, n), v1(o0, o1, s.v, n), u0(o0, nullptr, s.u, n), u1(o0, o1, s.u, n);
  qm_Rn(v0.table.data(), X, Z.data(), qd, s.v.cols.data(), s.v.rows.data(), s.h.cols.data(), s.h.rows.data(), 0, n, 1);
  qm_Rn(v1.table.data(), X, Z.data(), qd, s.v.cols.data(), s.v.rows.data(), nullptr, nullptr, 1, n, 1);
  qm_Rn(u0.table.data(), X, Z.data(), qd, s.u.cols.data(), s.u.rows.data(), nullptr, nullptr, 0, n, 1);
  qm_Rn(u1.table.data(), X, Z.data(), qd, s.u.cols.data(), s.u.rows.data(), nullptr, nullptr, 1, n, 1);
  SparseBlockMatrix* R6v = qm_n2_matrix(s.v, o0, n);
  SparseBlockMatrix* R6u = qm_n2_matrix(s.u, o0, n);
  qm_R6n(R6v->table, X, Z.data(), qd, s.v.cols.data(), s.v.rows.data(), n, 1);
  qm_R6n(R6u->table, X, Z.data(), qd, s.u.cols.data(), s.u.rows.data(), n, 1);
  SparseBlockMatrix* F0 = qm_n2_matrix(s.d_lower, o0, n);
  SparseBlockMatrix* H = qm_n2_matrix(s.h_lower, o0, n);
  SparseBlockMatrix* C = qm_n2_matrix(s.h_full, o0, n, o2);
  SparseBlockMatrix* Cs = qm_n2_matrix(s.h_full, o0, n, o2);
  SparseBlockMatrix* H1 = qm_n2_matrix(s.h_full, o0, n, o1);
  double E0 = 0;
  qm_n2_core(F0, &E0, H, C, Cs, R6v->table, R6u->table, X, Z.data(), qd, s);
  qm_Hn(H1->table, X, Z.data(), qd, s.h_full.cols.data(), s.h_full.rows.data(), 1, n);
  qm_Vn(H1->table, X, Z.data(), qd, s.h_full.cols.data(), s.h_full.rows.data(), s.h.cols.data(), s.h.rows.data(), 1,
        n);
  std::vector<double> nref(N), e01(N + s.N1);
  qm_d0(nref.data(), Z.data(), qd, n);
  qm_f0(e01.data(), Z.data(), qd, n);
  std::vector<int32_t> shells(qm_numm(nullptr, Z.data(), qd, n) + 1, 0);
  qm_numm(shells.data(), Z.data(), qd, n);
  mpi_message(&E0, 1, kMsgDouble, 0, 'b');
  const QmN2Terms t{v0.table.data(), v1.table.data(), R6v->table, u0.table.data(), u1.table.data(), R6u->table,
                    F0, H1, E0, nref.data(), e01.data(), e01.data() + N, shells.data()};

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

}  // namespace
}  // namespace qv
