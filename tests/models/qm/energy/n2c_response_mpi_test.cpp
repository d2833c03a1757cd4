// The coupled rotation response of the localised-orbital SCF on 1, 2 and 3
// processes, at the converged SCF of water (model kind 4 of the fixture
// set, no block dropped): the operator (A + C) is taken densely from
// central differences of the occupied-virtual Fock block along each
// rotation (rows rotated to first order and orthonormalised again), and
// the solver's X for a random right-hand side equals the dense solution;
// a right-hand side below the tolerance gives X = 0 at once.
#include "models/qm/energy/n2c/n2c_response.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "models/qm/energy/n2b/n2b_orthonormalisation.hpp"
#include "models/qm/energy/n2c/n2c_driver.hpp"
#include "models/qm/energy/n2c/n2c_scf.hpp"
#include "models/qm/energy/n2c/n2c_start_orbitals.hpp"
#include "models/qm/energy/n2b_test_setup.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/records.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "models/qm/sparse/sparse_snapshot.hpp"

namespace qv {
namespace {

using M = SparseBlockMatrix;

class QmN2cResponseMpi : public ::testing::Test {
 protected:
  char* qd = nullptr;
  qm_rec::QmControl ctrl{};
  void SetUp() override {
    uint64_t room = 0;
    memm(&room, 0, 'm');
    if (room < (uint64_t{64} << 20)) memm(nullptr, uint64_t{256} << 20, 0);
    qd = test::n2b_fixture();
    ASSERT_NE(qd, nullptr);
    qmp::seti(qd, qmp::kModelKind, 4);
    ctrl = test::n2b_controls(0.0, 0.5, 16, 128, -1, 2);
    ctrl.convergence[0] = 1e-11, ctrl.convergence[1] = 1e-11;
    ctrl.iterations[0] = 60, ctrl.iterations[1] = 60;
  }
  void TearDown() override { arena_free(qd); }
};

// Dense occupied x virtual values of a distributed matrix (every process).
std::vector<double> dense(const M* A, const QmN2cModel& m) {
  const int n = m.s->n, Nv = m.virt[n];
  std::vector<double> d(static_cast<size_t>(m.occ[n]) * Nv + 1, 0.0);
  for (int i = 0; i < n; ++i)
    for (int e = A->row_start[i]; e < A->row_start[i + 1]; ++e) {
      const int k = A->col_list[e], nk = m.virt[k + 1] - m.virt[k];
      for (int r = 0; r < m.occ[i + 1] - m.occ[i]; ++r)
        for (int c = 0; c < nk; ++c) d[static_cast<size_t>(m.occ[i] + r) * Nv + m.virt[k] + c] = A->table[e][r * nk + c];
    }
  mpi_message(d.data(), static_cast<int64_t>(d.size()) - 1, kMsgDouble, 0, '+');
  mpi_message(d.data(), static_cast<int64_t>(d.size()) - 1, kMsgDouble, 0, 'b');
  return d;
}

// The local blocks of A set from dense values.
void scatter(M* A, const std::vector<double>& d, const QmN2cModel& m) {
  const int n = m.s->n, Nv = m.virt[n];
  for (int i = 0; i < n; ++i)
    for (int e = A->row_start[i]; e < A->row_start[i + 1]; ++e) {
      const int k = A->col_list[e], nk = m.virt[k + 1] - m.virt[k];
      for (int r = 0; r < m.occ[i + 1] - m.occ[i]; ++r)
        for (int c = 0; c < nk; ++c) A->table[e][r * nk + c] = d[static_cast<size_t>(m.occ[i] + r) * Nv + m.virt[k] + c];
    }
}

// Solves H x = b by Gaussian elimination with partial pivoting.
std::vector<double> solve(std::vector<double> H, std::vector<double> b, int k) {
  for (int c = 0; c < k; ++c) {
    int p = c;
    for (int r = c + 1; r < k; ++r)
      if (std::fabs(H[r * k + c]) > std::fabs(H[p * k + c])) p = r;
    for (int q = 0; q < k; ++q) std::swap(H[c * k + q], H[p * k + q]);
    std::swap(b[c], b[p]);
    for (int r = c + 1; r < k; ++r) {
      const double f = H[r * k + c] / H[c * k + c];
      for (int q = c; q < k; ++q) H[r * k + q] -= f * H[c * k + q];
      b[r] -= f * b[c];
    }
  }
  for (int c = k - 1; c >= 0; --c) {
    for (int q = c + 1; q < k; ++q) b[c] -= H[c * k + q] * b[q];
    b[c] /= H[c * k + c];
  }
  return b;
}

TEST_F(QmN2cResponseMpi, SolutionEqualsDenseSolveOfDifferencedOperator) {
  const std::vector<int32_t> Z = {8, 1, 1};
  const std::vector<double> xyz = {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.0, -1.38, -0.95};
  const double field[3] = {0.0, 0.0, 0.0};
  const bool quiet = !std::getenv("QV_SHOW");
  if (quiet) testing::internal::CaptureStdout();
  QmN2bSetup s;
  QmN2bFixed f;
  QmN2cModel m;
  qm_n2c_prepare(&s, &f, &m, field, xyz.data(), Z.data(), qd, ctrl, 3, 0, 1);
  QmN2cOrbitals o;
  qm_n2c_start(&o, &m);
  QmN2cScfResult r;
  qm_n2c_scf(&o, &r, m);
  const int n = s.n, nd = s.nd, No = m.occ[n], Nv = m.virt[n], k = No * Nv;
  const int32_t *o0 = s.off0.data(), *oo = m.occ.data(), *vo = m.virt.data();
  QmN2cEval v;
  qm_n2c_eval(&v, o.Co, o.Cv, m, 0);
  const SparseSnapshot sCo = sparse_snapshot(o.Co, n), sCv = sparse_snapshot(o.Cv, n);
  const SparseSnapshot sG = sparse_snapshot(v.G, n);
  // Columns of the operator: central differences of G along unit rotations.
  const double h = 1e-4;
  std::vector<double> H(static_cast<size_t>(k) * k, 0.0);
  for (int c = 0; c < k; ++c) {
    std::vector<double> side[2];
    for (int sgn = 0; sgn < 2; ++sgn) {
      M* X = sparse_from_snapshot(sG, vo, oo, n);
      std::vector<double> e(static_cast<size_t>(k) + 1, 0.0);
      e[c] = sgn == 0 ? h : -h;
      scatter(X, e, m);
      M* Co = sparse_from_snapshot(sCo, o0, oo, n);
      M* Cv = sparse_from_snapshot(sCv, o0, vo, n);
      M* Con = mi_mulmma(Cv->table, X->table, Co->table, Cv->col_list, X->col_list, 1.0, 1.0, -1.0, 0.0, Co->col_list,
                         Cv->row_start, X->row_start, Co->row_start, o0, vo, oo, s.domain.data(), s.dproc.data(), n,
                         nd, 1, 1, 1, 2);
      M* Cvn = mi_mulmma(Co->table, X->table, Cv->table, Co->col_list, X->col_list, -1.0, 1.0, -1.0, 0.0,
                         Cv->col_list, Co->row_start, X->row_start, Cv->row_start, o0, oo, vo, s.domain.data(),
                         s.dproc.data(), n, nd, 1, -1, 1, 2);
      const SparseSnapshot a = sparse_snapshot(Con, n), b = sparse_snapshot(Cvn, n);
      arena_free(X);
      M* Cn = sparse_from_snapshot(a, o0, oo, n);
      M* Vn = sparse_from_snapshot(b, o0, vo, n);
      qm_n1_CS(&Cn, &Vn, o0, oo, vo, s.domain.data(), 0.0, 0.0, 0.0, 0.0, s.dproc.data(), n, nd, 64);
      QmN2cEval w;
      qm_n2c_eval(&w, Cn, Vn, m, 0);
      side[sgn] = dense(w.G, m);
      arena_free(Cn);
    }
    for (int q = 0; q < k; ++q) H[static_cast<size_t>(q) * k + c] = (side[0][q] - side[1][q]) / (2 * h);
  }
  // A right-hand side of unit size and its solution.
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-0.05, 0.05);
  std::vector<double> b(static_cast<size_t>(k) + 1, 0.0);
  for (int q = 0; q < k; ++q) b[q] = u(gen);
  mpi_message(b.data(), k, kMsgDouble, 0, 'b');
  M* B = sparse_from_snapshot(sG, vo, oo, n);
  scatter(B, b, m);
  M* X = sparse_from_snapshot(sG, vo, oo, n);
  const int status =
      qm_n2c_X(X->table, B, v.Foo, v.Fvv, o.Co, o.Cv, 4.0, 0.125, 1.0 / 256, 1e-10, 0.0, 0.0, m, 16, 64);
  const std::vector<double> x = dense(X, m), rest = dense(B, m);
  std::vector<double> minus_b(b.begin(), b.begin() + k);
  for (double& q : minus_b) q = -q;
  const std::vector<double> ref = solve(H, minus_b, k);
  // The residual left in B is b + (A + C) X, by the differenced operator.
  double xmax = 0.0;
  for (int q = 0; q < k; ++q) xmax = std::max(xmax, std::fabs(ref[q]));
  if (quiet) testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, kN2cXConverged);
  EXPECT_GT(xmax, 1e-2);
  for (int q = 0; q < k; ++q) {
    EXPECT_NEAR(x[q], ref[q], 1e-6 * (1 + xmax)) << q;
    double Hx = 0.0;
    for (int p = 0; p < k; ++p) Hx += H[static_cast<size_t>(q) * k + p] * x[p];
    EXPECT_NEAR(rest[q], b[q] + Hx, 1e-6) << q;
  }

  // Below the tolerance from the start: X = 0, one line ending in '+'.
  std::fill(b.begin(), b.end(), 1e-12);
  scatter(B, b, m);
  if (master) testing::internal::CaptureStdout();
  const int quick =
      qm_n2c_X(X->table, B, v.Foo, v.Fvv, o.Co, o.Cv, 4.0, 0.125, 1.0 / 256, 1e-10, 0.0, 0.0, m, 16, 64);
  if (master) {
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("     it =   0: t = 0.0000000000 g = 0.0000000000 +\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("it =   1"), std::string::npos) << text;
  }
  EXPECT_EQ(quick, kN2cXConverged);
  for (double q : dense(X, m)) EXPECT_EQ(q, 0.0);
  arena_free(f.H00);
}

}  // namespace
}  // namespace qv
