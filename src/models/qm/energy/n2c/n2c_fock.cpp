// Two-electron Fock terms of the localised-orbital SCF. The atom-diagonal
// blocks P0 are summed so that every process holds them whole: the
// Coulomb-like potential needs them for the pairs it owns and the long range
// for the domain pairs it owns; the potential J0 and the r^-6 potential W6
// are summed again for the same reason. The exchange-like terms need only
// the blocks that a process holds, since a block of K depends on the block
// of D of the same pair alone.
//
// Tests: tests/models/qm/energy/n2c_driver_mpi_test.cpp (the SCF energy and
// its stationarity on 1, 2 and 3 processes).
#include "models/qm/energy/n2c/n2c_fock.hpp"

#include <algorithm>
#include <cstdio>

#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/fock/owned_one_centre.hpp"
#include "models/qm/fock/sparse_jk_n.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/stage_timer.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

void sum_all(std::vector<double>& v, int64_t count) {
  if (count <= 0) return;
  mpi_message(v.data(), count, kMsgDouble, 0, '+');
  mpi_message(v.data(), count, kMsgDouble, 0, 'b');
}

}  // namespace

QmN2cStore::QmN2cStore(const int32_t* cols, const int32_t* rows, int n) : table(n + 1, nullptr) {
  int64_t len = 0;
  for (int i = 0; i < n; ++i) len += int64_t{cols[i + 1] - cols[i]} * (rows[i + 1] - rows[i]);
  data.assign(len + 1, 0.0);
  for (int64_t i = 0, at = 0; i < n; ++i) {
    table[i] = data.data() + at;
    at += int64_t{cols[i + 1] - cols[i]} * (rows[i + 1] - rows[i]);
  }
  table[n] = data.data() + len;
}

QmN2cStore::QmN2cStore(const int32_t* orders, int n) : table(n + 1, nullptr) {
  const int size = mi_a0l(nullptr, orders, n);
  data.assign(size > 0 ? size + 1 : 1, 0.0);
  table[0] = data.data();
  mi_a0l(table.data(), orders, n);
}

void QmN2cStore::zero() { std::fill(data.begin(), data.end(), 0.0); }

void QmN2cStore::sum() { sum_all(data, static_cast<int64_t>(data.size()) - 1); }

double QmN2cStore::dot(const QmN2cStore& o) const {
  double s = 0.0;
  for (size_t k = 0; k + 1 < data.size(); ++k) s += data[k] * o.data[k];
  return s;
}

void qm_n2c_fock2(SparseBlockMatrix* K, SparseBlockMatrix* D, const QmN2cModel& m, const QmN2cTimers& names,
                  double* EJ, double* EK, bool print) {
  const QmN2bSetup& s = *m.s;
  const QmN2bFixed& f = *m.f;
  const int n = s.n, N = s.N;
  const int32_t* o0 = s.off0.data();
  const int32_t *gc = s.G.cols.data(), *gr = s.G.rows.data();
  const double* X = m.xyz;

  stage_begin(names.J);
  QmN2cStore P0(o0, o0, n), J0(o0, o0, n), M0(m.L0.data(), n), V0(m.L0.data(), n);
  mi_addm0m(D->table, P0.table.data(), o0, o0, D->col_list, D->row_start, 2.0, n, 1);
  P0.sum();
  qm_FJ0a(J0.table.data(), P0.table.data(), f.pR0.data(), o0, s.process.data(), n);
  qm_FJ0s(J0.table.data(), P0.table.data(), X, m.Z, m.qd, gc, gr, n);
  qm_dLn(P0.table.data(), M0.table.data(), m.L0.data(), m.Z, m.qd, 0, n);
  qm_UJ(V0.table.data(), M0.table.data(), X, m.L0.data(), m.L0.data(), s.order.data(), s.dstart.data(),
        s.dproc.data(), s.nd);
  qm_vLn(J0.table.data(), V0.table.data(), m.L0.data(), m.Z, m.qd, 0, n);
  J0.sum();
  stage_end(names.J);

  stage_begin(names.J6);
  std::vector<double> p(N + 1, 0.0), W6(N + 1, 0.0), d6(n + 1, 0.0), v6(n + 1, 0.0);
  mi_addm0v(P0.table.data(), p.data(), o0, n, 1, 1.0);
  qm_F6Js(W6.data(), p.data(), X, m.Z, m.qd, o0, gc, gr, n);
  qm_d60n(d6.data(), p.data(), m.Z, m.qd, n);
  qm_U6J(v6.data(), d6.data(), X, s.order.data(), s.dstart.data(), s.dproc.data(), s.nd);
  qm_v60n(W6.data(), v6.data(), m.Z, m.qd, n);
  sum_all(W6, N);
  stage_end(names.J6);
  if (EJ) {
    double w = 0.0;
    for (int k = 0; k < N; ++k) w += W6[k] * p[k];
    *EJ = 0.5 * J0.dot(P0) + 0.5 * w;
    if (master && print) std::printf("EJ=%14.8lf\n", *EJ);
  }

  stage_begin(names.K);
  std::fill_n(K->table[0], K->count, 0.0);
  qm_FK0a(K->table, D->table, f.pR0.data(), o0, D->col_list, D->row_start, s.process.data(), n);
  qm_FK0(K->table, D->table, X, m.Z, m.qd, D->col_list, D->row_start, n);
  stage_end(names.K);
  stage_begin(names.K6);
  qm_F6K(K->table, D->table, X, m.Z, m.qd, D->col_list, D->row_start, n);
  stage_end(names.K6);
  for (int64_t k = 0; k < K->count; ++k) K->table[0][k] = -K->table[0][k];
  if (EK) mi_trmm1(EK, K->table, D->table, o0, o0, D->col_list, D->row_start, n);

  mi_addm0m(K->table, J0.table.data(), o0, o0, K->col_list, K->row_start, 1.0, n, 0);
  mi_addmv(K->table, W6.data(), o0, K->col_list, K->row_start, n, 1.0);
}

}  // namespace qv
