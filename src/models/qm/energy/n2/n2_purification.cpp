// Canonical purification (Palser and Manolopoulos, Phys. Rev. B 58, 12704
// (1998)). The map P = c1 F + c0 I with c1 = -L/N, c0 = (fn L + Ne)/N and
// L = min(Ne/(fmax - fn), (N - Ne)/(fn - fmin)) puts the spectrum of F,
// bounded by Gershgorin, into [0, 1] with trace Ne. Each step then takes
// c = tr(P^2 - P^3)/tr(P - P^2) and
//   c <= 1/2: P' = ((1 - 2c) P + (1 + c) P^2 - P^3)/(1 - c),
//   c >  1/2: P' = ((1 + c) P^2 - P^3)/c,
// which keeps the trace and drives the eigenvalues to 0 and 1. The steps
// stop when the idempotency error tr((P - P^2)^2) is at rounding level or
// the energy tr(P F) + a tr((P - P^2)^2) stops falling; then the iterate
// before the last step is kept. When the bounds meet the mean diagonal
// (F a multiple of the unit matrix) L has no value and the start is the
// occupied fraction Ne/N times the unit matrix.
//
// Tests: tests/models/qm/energy/n2_purification_mpi_test.cpp.
#include "models/qm/energy/n2/n2_purification.hpp"

#include <algorithm>
#include <cstdio>

#include "models/qm/energy/n2/n2_newton_step.hpp"
#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/sparse/block_norms.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

void qm_n2_D0(SparseBlockMatrix* P, SparseBlockMatrix* F, SparseBlockMatrix* P2, SparseBlockMatrix* X,
              const QmN2Setup& s, double a, int Ne, int steps) {
  const int n = s.n, N = s.N;
  const int32_t* o = s.off0.data();
  double fmin = 0.0, fmax = 0.0, fn = 0.0;
  mi_elim(&fmin, &fmax, F->table, o, F->col_list, F->row_start, n);
  mi_trm(&fn, F->table, o, F->col_list, F->row_start, n);
  fn /= N;
  double c[2] = {0.0, N > 0 ? static_cast<double>(Ne) / N : 0.0};
  if (master) {
    if (fmax > fn && fn > fmin) {
      const double L = std::min(Ne / (fmax - fn), (N - Ne) / (fn - fmin));
      c[0] = -L / N;
      c[1] = (fn * L + Ne) / N;
    }
    std::printf("fmin=%13.10lf fmax=%13.10lf fn=%13.10lf\n", fmin, fmax, fn);
    std::fflush(stdout);
  }
  mpi_message(c, 2, kMsgDouble, 0, 'b');
  std::fill_n(P->table[0], P->count, 0.0);
  mi_addmm2(P->table, F->table, o, o, P->col_list, F->col_list, c[0], P->row_start, F->row_start, n);
  mi_addm1(P->table, o, P->col_list, P->row_start, n, c[1]);

  // The two products of a step prepared at the first, with their exchanges.
  QmN2Model kept;
  mi_kdomain(&kept.f, o, o, o, s.domain.data(), n, s.nd);
  using L = QmN2List;
  auto square = [&] {  // P2 = P P on the dd list
    std::fill_n(P2->table[0], P2->count, 0.0);
    qm_n2_mul(&kept, s, P2, L::ddl, 0, {{P, P, L::d, L::d, 0, 0, 1.0}});
  };
  double Eprev = 0.0;
  for (int k = 0; k < steps; ++k) {
    square();
    double t1, t2, t3, t4, e;
    mi_trm(&t1, P->table, o, P->col_list, P->row_start, n);
    mi_trm2(&t2, P->table, o, P->col_list, P->row_start, n);
    mi_trmmj(&t3, P->table, P2->table, o, o, P->col_list, P2->col_list, P->row_start, P2->row_start,
             s.dd.cols.data(), s.odd.data(), s.dd.rows.data(), n, 0);
    mi_trm2(&t4, P2->table, o, P2->col_list, P2->row_start, n);
    mi_trmm1(&e, P->table, F->table, o, o, P->col_list, P->row_start, n);
    int32_t stop = 0;
    double m[3] = {0.0, 0.0, 0.0};  // coefficients of P, P^2, P^3
    if (master) {
      const double Q = t2 - 2 * t3 + t4, E = e + a * Q;
      if (k > 0) stop = Q <= N * 3.552713678800501e-15 || E >= Eprev ? 1 : 0;
      double cs = 0.5;
      if (t1 == t2) {
        m[1] = 3.0, m[2] = -2.0;
      } else {
        cs = (t2 - t3) / (t1 - t2);
        if (cs <= 0.5)
          m[0] = (1 - 2 * cs) / (1 - cs), m[1] = (1 + cs) / (1 - cs), m[2] = -1 / (1 - cs);
        else
          m[1] = (1 + cs) / cs, m[2] = -1 / cs;
      }
      std::printf("it=%2d: E=%16.10lf Q=%15.10lf dN=%14.10lf", k, E, Q, 3 * t2 - 2 * t3 - Ne);
      if (stop)
        std::printf(" *\n");
      else
        std::printf(" c=%13.10lf\n", cs);
      std::fflush(stdout);
      Eprev = E;
    }
    mpi_message(&stop, 1, kMsgInt32, 0, 'b');
    if (stop) {
      std::copy_n(X->table[0], P->count, P->table[0]);
      return;
    }
    mpi_message(m, 3, kMsgDouble, 0, 'b');
    std::copy_n(P->table[0], P->count, X->table[0]);
    for (int32_t q = 0; q < P->count; ++q) P->table[0][q] = m[0] * X->table[0][q];
    qm_n2_mul(&kept, s, P, L::d, 0, {{X, P2, L::d, L::ddl, 0, 0, m[2]}});
    mi_addmmj(P->table, P2->table, o, o, P->col_list, P2->col_list, m[1], P->row_start, P2->row_start,
              s.dd.cols.data(), s.odd.data(), s.dd.rows.data(), n, 0);
  }
}

}  // namespace qv
