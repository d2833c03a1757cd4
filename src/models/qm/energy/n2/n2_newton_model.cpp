// The Newton model of the QM_N2 SCF. For the energy E(R) of the purified
// density R = 3 P^2 - 2 P^3 with the penalty a tr((P - P^2)^2), the second
// derivative at fixed Fock matrix F is formed from A1 = -2 F + 2a P and
// A2 = 3 F - 2 (F P + P F) + a (I - 6 P + 4 P^2) (the solver applies
// H(Y) = A1 Y P + P Y A1 + A2 Y + Y A2). Its diagonal at element (p, q) is
// estimated by 2 (A1)_pq P_pq + (A1)_qq P_pp + (A1)_pp P_qq + (A2)_pp +
// (A2)_qq; the preconditioner is 1 / sqrt(z^2 + 1/16) of that estimate z,
// so that a vanishing or negative curvature gives a bounded step.
//
// Tests: tests/models/qm/energy/n2_newton_model_mpi_test.cpp.
#include "models/qm/energy/n2/n2_newton_model.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/fock/cutoff_dipole_n.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "runtime/message.hpp"

namespace qv {
namespace {

// The diagonal of the on-site blocks over all processes, on every process.
void diagonal(std::vector<double>& v, const SparseBlockMatrix* M, const int32_t* o, int n) {
  std::fill(v.begin(), v.end(), 0.0);
  mi_movmv(M->table, v.data(), o, M->col_list, M->row_start, n);
  mpi_message(v.data(), static_cast<int64_t>(v.size()), kMsgDouble, 0, '+');
  mpi_message(v.data(), static_cast<int64_t>(v.size()), kMsgDouble, 0, 'b');
}

}  // namespace

void invr2(double* v, int m, double x) {
  for (int i = 0; i < m; ++i) v[i] = 1.0 / std::sqrt(v[i] * v[i] + x * x);
}

void qm_n2_Z(SparseBlockMatrix* A1, SparseBlockMatrix* A2, SparseBlockMatrix* Z, SparseBlockMatrix* F,
             SparseBlockMatrix* P, SparseBlockMatrix* FP, SparseBlockMatrix* P2, const double* xyz, const QmN2Setup& s,
             double a, double b) {
  const int n = s.n;
  const int32_t* o = s.off0.data();
  std::fill_n(A1->table[0], A1->count, 0.0);
  mi_addmm2(A1->table, F->table, o, o, A1->col_list, F->col_list, -2.0, A1->row_start, F->row_start, n);
  mi_addmm2(A1->table, P->table, o, o, A1->col_list, P->col_list, 2.0 * a, A1->row_start, P->row_start, n);

  std::fill_n(A2->table[0], A2->count, 0.0);
  auto from_d = [&](SparseBlockMatrix* B, double x) {
    mi_addmmj(A2->table, B->table, o, o, A2->col_list, B->col_list, x, A2->row_start, B->row_start, s.d.cols.data(),
              s.od.data(), s.d.rows.data(), n, 0);
  };
  from_d(F, 3.0);
  for (int mode : {1, -1})
    mi_addmmj(A2->table, FP->table, o, o, A2->col_list, FP->col_list, -2.0, A2->row_start, FP->row_start,
              s.dd.cols.data(), s.odd.data(), s.dd.rows.data(), n, mode);
  mi_addm1(A2->table, o, A2->col_list, A2->row_start, n, a);
  from_d(P, -6.0 * a);
  mi_addmm2(A2->table, P2->table, o, o, A2->col_list, P2->col_list, 4.0 * a, A2->row_start, P2->row_start, n);

  for (int32_t q = 0; q < Z->count; ++q) Z->table[0][q] = 2.0 * A1->table[0][q] * P->table[0][q];
  std::vector<double> u1(s.N), u2(s.N);
  diagonal(u1, A1, o, n);
  diagonal(u2, P, o, n);
  mi_mulvm(Z->table, u1.data(), u2.data(), o, Z->col_list, Z->row_start, 1.0, n);
  mi_mulvm(Z->table, u2.data(), u1.data(), o, Z->col_list, Z->row_start, 1.0, n);
  diagonal(u1, A2, o, n);
  mi_addvv(Z->table, u1.data(), o, Z->col_list, Z->row_start, n, 1.0);
  qm_On(Z->table, nullptr, nullptr, xyz, s.rdens.data(), o, s.w, 1.0, Z->col_list, Z->row_start, n, 1);
  qm_On(Z->table, nullptr, nullptr, xyz, s.rdens.data(), o, s.w, b, Z->col_list, Z->row_start, n, -1);
  invr2(Z->table[0], Z->count, 0.25);
}

}  // namespace qv
