// Preconditioned conjugate gradients for H(X) = -G on the d list, H the
// model operator of qm_n2_Z's matrices (no Coulomb or exchange response;
// the SCF measures the exact curvature along the step afterwards). With
// r the residual (r = G at X = 0), z = Z * r elementwise, the direction
// d = z + c d_prev, c = -tr(z H d_prev)/tr(d_prev H d_prev), and the exact
// model line length a = -tr(d r)/tr(d H d). The traces weigh every
// off-diagonal block twice (symmetric matrices stored by half).
//
// Tests: tests/models/qm/energy/n2_newton_step_mpi_test.cpp.
#include "models/qm/energy/n2/n2_newton_step.hpp"

#include <algorithm>
#include <cstdio>

#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/fock/cutoff_dipole_n.hpp"
#include "models/qm/sparse/block_norms.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// C += alpha B A over the d or dd lists (words of A, B and C).
void product(SparseBlockMatrix* A, SparseBlockMatrix* B, SparseBlockMatrix* C, double alpha, const QmN2Setup& s,
             int wA, int wB, int wC) {
  const int32_t* o = s.off0.data();
  mi_mulmmo(A->table, B->table, C->table, A->col_list, B->col_list, C->col_list, alpha, 0.0, A->row_start,
            B->row_start, C->row_start, o, o, o, s.domain.data(), s.dproc.data(), s.n, s.nd, wA, wB, wC);
}

double trace(SparseBlockMatrix* A, SparseBlockMatrix* B, const QmN2Setup& s) {
  double t = 0.0;
  mi_trmm1(&t, A->table, B->table, s.off0.data(), s.off0.data(), A->col_list, A->row_start, s.n);
  return t;
}

}  // namespace

void qm_n2_H(SparseBlockMatrix* H, SparseBlockMatrix* Y, SparseBlockMatrix* Yt, SparseBlockMatrix* PY,
             SparseBlockMatrix* P, SparseBlockMatrix* A1, SparseBlockMatrix* A2, const double* xyz,
             const QmN2Setup& s, double b) {
  const int n = s.n;
  const int32_t* o = s.off0.data();
  const double* R = s.rdens.data();
  std::copy_n(Y->table[0], Y->count, Yt->table[0]);
  qm_On(Yt->table, nullptr, nullptr, xyz, R, o, s.w, 1.0, Yt->col_list, Yt->row_start, n, 1);
  std::fill_n(PY->table[0], PY->count, 0.0);
  product(Yt, P, PY, 1.0, s, 0, 0, 1);
  std::fill_n(H->table[0], H->count, 0.0);
  product(PY, A1, H, 1.0, s, -1, 0, 0);  // A1 Yt P = A1 (P Yt)^T
  product(A1, PY, H, 1.0, s, 0, 1, 0);   // P Yt A1
  product(Yt, A2, H, 1.0, s, 0, 0, 0);
  product(A2, Yt, H, 1.0, s, 0, 0, 0);
  qm_On(H->table, nullptr, nullptr, xyz, R, o, s.w, 1.0, H->col_list, H->row_start, n, 1);
  qm_On(H->table, Y->table, nullptr, xyz, R, o, s.w, b, H->col_list, H->row_start, n, -1);
  mi_sym1(H->table, o, H->col_list, H->row_start, n);
}

void qm_n2_X(SparseBlockMatrix* X, SparseBlockMatrix* G, SparseBlockMatrix* P, SparseBlockMatrix* A1,
             SparseBlockMatrix* A2, SparseBlockMatrix* Z, const double* xyz, const QmN2Setup& s, double b, double t,
             int steps) {
  const int n = s.n;
  const int32_t* o = s.off0.data();
  SparseBlockMatrix* d = qm_n2_matrix(s.d_lower, o, n);
  SparseBlockMatrix* r = qm_n2_matrix(s.d_lower, o, n);
  SparseBlockMatrix* dt = qm_n2_matrix(s.d_lower, o, n);
  SparseBlockMatrix* dp = qm_n2_matrix(s.d_lower, o, n);
  SparseBlockMatrix* Hd = qm_n2_matrix(s.d_lower, o, n);
  SparseBlockMatrix* Pd = qm_n2_matrix(s.dd_full, o, n);
  const int32_t len = X->count;
  std::copy_n(G->table[0], len, r->table[0]);
  std::fill_n(X->table[0], len, 0.0);
  double s2 = 0.0;
  for (int k = 0; k < steps; ++k) {
    double* z = d->table[0];  // z = Z * r, then d = z + c dp in place
    for (int32_t q = 0; q < len; ++q) z[q] = Z->table[0][q] * r->table[0][q];
    if (k > 0) {
      double c = trace(d, Hd, s);
      if (master) c = -c / s2;
      mpi_message(&c, 1, kMsgDouble, 0, 'b');
      for (int32_t q = 0; q < len; ++q) z[q] += c * dp->table[0][q];
    }
    qm_n2_H(Hd, d, dt, Pd, P, A1, A2, xyz, s, b);
    const double s1 = trace(d, r, s);
    s2 = trace(d, Hd, s);
    double a = master ? -s1 / s2 : 0.0;
    mpi_message(&a, 1, kMsgDouble, 0, 'b');
    for (int32_t q = 0; q < len; ++q) {
      X->table[0][q] += a * d->table[0][q];
      r->table[0][q] += a * Hd->table[0][q];
    }
    double gr = 0.0;
    mi_amaxm(&gr, r->table, o, r->col_list, r->row_start, n, 0);
    std::copy_n(d->table[0], len, dp->table[0]);
    int32_t stop = 0;
    if (master) {
      stop = gr <= t ? 1 : 0;
      std::printf("cx=%12.8lf g=%10.8lf\n", a, gr);
      std::fflush(stdout);
    }
    mpi_message(&stop, 1, kMsgInt32, 0, 'b');
    if (stop) break;
  }
  arena_free(d);
}

}  // namespace qv
