// The localisation step: the gradient of the measure f with respect to an
// antisymmetric rotation M of the occupied rows (c_i' = c_i + sum_j M_ji
// c_j, i.e. C' = C - M C) is A_ij = c_i . g_j - g_i . c_j; its change along R is Q, from the first-order
// change of the coefficient gradient and the symmetric part Hs of the
// products c . g. Preconditioned conjugate directions (by d_i + d_j, the
// diagonal of Hs) with a restricted total step give M; the rows take the
// first-order rotation and the caller re-orthonormalises them.
//
// Tests: tests/models/qm/energy/n2b_localisation_mpi_test.cpp (the
// measure rises step by step, the caller's rows and the arena untouched,
// localised rows stop at once; on 1, 2 and 3 processes).
#include "models/qm/energy/n2b/n2b_localisation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/qm/energy/n2b/n2b_orthonormalisation.hpp"
#include "models/qm/hybrid/shell_localisation.hpp"
#include "models/qm/sparse/block_norms.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/redistribution.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "models/qm/sparse/sparse_snapshot.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using Mx = SparseBlockMatrix;
constexpr int kFrobenius = 2;
constexpr double kSmallBlock = 1.0 / 4096.0;  // 2^-12

Mx* zeros_like(const Mx* A, const int32_t* co, const int32_t* ro, int n) {
  SparseSnapshot s = sparse_snapshot(A, n);
  std::fill(s.data.begin(), s.data.end(), 0.0);
  return sparse_from_snapshot(s, co, ro, n);
}

double summed_dot(const Mx* A, const Mx* B) {
  double s = 0.0;
  for (int32_t k = 0; k < A->count; ++k) s += A->table[0][k] * B->table[0][k];
  mpi_message(&s, 1, kMsgDouble, 0, '+');
  mpi_message(&s, 1, kMsgDouble, 0, 'b');
  return s;
}

}  // namespace

int qm_n1_C4o(SparseBlockMatrix** C, const int32_t* offsets, const int32_t* occOffsets, const int32_t* domain,
              const int32_t* domainOwner, int natoms, double a, double b, double tg, int nd, int inner) {
  const int n = natoms;
  const int32_t *off = offsets, *oo = occOffsets;
  timer("C4", '-');
  Mx* Cw = *C;
  // C B' (orbital x orbital) + beta R, and C' = B C + R.
  auto cbt = [&](const Mx* P, const Mx* Bm, const Mx* R, double alpha, double beta, double drop) {
    return mi_mulmma(Bm->table, P->table, R ? R->table : nullptr, Bm->col_list, P->col_list, alpha, beta, drop, 0.0,
                     R ? R->col_list : nullptr, Bm->row_start, P->row_start, R ? R->row_start : nullptr, oo, off, oo,
                     domain, domainOwner, n, nd, -1, 1, 1, kFrobenius);
  };
  auto into = [&](const Mx* Am, const Mx* Bm, Mx* Cm, double alpha, const int32_t* co, const int32_t* inner_,
                  int wordA) {  // Cm += alpha Bm op(Am) in Cm's pattern
    mi_mulmmo(Am->table, Bm->table, Cm->table, Am->col_list, Bm->col_list, Cm->col_list, alpha, 0.0, Am->row_start,
              Bm->row_start, Cm->row_start, co, inner_, oo, domain, domainOwner, n, nd, wordA, 1, 1);
  };
  // 2. The measure, its coefficient gradient and the rotation gradient A.
  Mx* Gf = zeros_like(Cw, off, oo, n);
  double f = 0.0;
  qm_C4(&f, Gf->table, Cw->table, off, oo, Cw->col_list, Cw->row_start, n);
  Mx* A1 = cbt(Cw, Gf, nullptr, 1.0, 0.0, tg / 256.0);              // c_i . g_j
  const SparseSnapshot sa = sparse_snapshot(cbt(Gf, Cw, A1, -1.0, 1.0, tg / 16.0), n);  // minus g_i . c_j
  arena_free(A1);
  Mx* A = sparse_from_snapshot(sa, oo, oo, n);
  double g = 0.0;
  mi_amaxm(&g, A->table, oo, A->col_list, A->row_start, n, 0);
  int flag = 0;
  if (master) {
    std::printf(" f = %15.8lf g = %12.10lf\n", f, g);
    std::fflush(stdout);
    flag = g < tg ? -1 : 0;
  }
  if (master_value(flag) < 0) {
    arena_free(Gf);
    timer("C4", '+');
    return -1;
  }
  // 4. The model: M, Q, R, S over A's pattern; Cp, W1, W2; Hs and its diagonal d.
  Mx* M = zeros_like(A, oo, oo, n);
  Mx* Q = zeros_like(A, oo, oo, n);
  Mx* R = zeros_like(A, oo, oo, n);
  Mx* S = zeros_like(A, oo, oo, n);
  Mx* Cp = nullptr;
  mi_movmmz(&Cp, Cw->table, off, oo, Cw->col_list, Cw->row_start, kSmallBlock, 0, n, kFrobenius);
  Mx* W1 = zeros_like(Cp, off, oo, n);
  Mx* W2 = zeros_like(Cp, off, oo, n);
  Mx* H1 = cbt(Cw, Gf, nullptr, 0.5, 0.0, kSmallBlock);
  Mx* Hs = cbt(Gf, Cw, H1, 0.5, 1.0, kSmallBlock);
  std::vector<double> d(oo[n] + 1, 0.0);
  mi_mov1m(d.data(), Hs->table, oo, Hs->col_list, Hs->row_start, n);
  flag = 0;
  double s2 = 0.0;
  for (int k = 0; k < inner; ++k) {
    double t = 0.0, gk = 0.0;
    mi_vmaxm(&t, M->table, oo, oo, M->col_list, M->row_start, n);
    mi_amaxm(&gk, A->table, oo, A->col_list, A->row_start, n, 0);
    if (master) {
      std::printf(" it = %3d: t = %12.10lf  g = %12.10lf", k, t, gk);
      flag = gk < tg ? 1 : (t > b ? -1 : flag);
      if (flag) {
        std::printf(" %c\n", flag == 1 ? '+' : '-');
        std::fflush(stdout);
      }
    }
    if (master_value(flag) != 0) break;
    mi_divoo(R->table, A->table, d.data(), oo, A->col_list, A->row_start, n);
    if (k > 0) {
      const double rq = summed_dot(R, Q);
      const double beta = master_value(master ? -rq / s2 : 0.0);
      for (int32_t q = 0; q < R->count; ++q) R->table[0][q] += beta * S->table[0][q];
    }
    double tp = 0.0;
    mi_vmaxm(&tp, R->table, oo, oo, R->col_list, R->row_start, n);
    // The change of the orbitals along R and of the coefficient gradient.
    std::memset(W1->table[0], 0, sizeof(double) * static_cast<size_t>(W1->count));
    into(Cp, R, W1, -1.0, off, oo, 1);  // c_i' = c_i + sum_j R_ji c_j
    qm_C4x(W2->table, W1->table, Cp->table, off, oo, Cp->col_list, Cp->row_start, n);
    std::memset(Q->table[0], 0, sizeof(double) * static_cast<size_t>(Q->count));
    into(W2, Cp, Q, 1.0, oo, off, -1);   // c_i . w2_j
    into(Cp, W2, Q, -1.0, oo, off, -1);  // - w2_i . c_j
    into(R, Hs, Q, -1.0, oo, oo, 1);     // - Hs R
    into(Hs, R, Q, -1.0, oo, oo, 1);     // - R Hs
    const double s1 = summed_dot(R, A);
    s2 = summed_dot(R, Q);
    double alpha = 0.0;
    if (master) {
      alpha = s1 / std::max(-s2, a * tp * tp);
      if (std::fabs(alpha * tp) > b) {
        flag = -1;
        alpha = std::copysign(b / tp, alpha);
      } else {
        flag = 0;
      }
    }
    alpha = master_value(alpha);
    std::copy_n(M->table[0], M->count, S->table[0]);
    for (int h = 0;;) {
      for (int32_t q = 0; q < M->count; ++q) M->table[0][q] = S->table[0][q] + alpha * R->table[0][q];
      double tm = 0.0;
      mi_vmaxm(&tm, M->table, oo, oo, M->col_list, M->row_start, n);
      if (master) {
        if (tm <= 1.125 * b)
          h = -1;
        else
          flag = -2;
      }
      h = master_value(h);
      if (h < 0) break;
      if (++h > 3) break;
      alpha *= 0.5;
    }
    flag = master_value(flag);
    for (int32_t q = 0; q < A->count; ++q) A->table[0][q] += alpha * Q->table[0][q];
    std::copy_n(R->table[0], R->count, S->table[0]);
    if (master) {
      std::printf("  x = %13.10lf\n", alpha * tp);
      std::fflush(stdout);
    }
  }
  // 7. The rotated rows C' = C - M C, laid out where C was.
  Mx* Cn = mi_mulmma(Cw->table, M->table, Cw->table, Cw->col_list, M->col_list, -1.0, 1.0, -1.0, 0.0, Cw->col_list,
                     Cw->row_start, M->row_start, Cw->row_start, off, oo, oo, domain, domainOwner, n, nd, 1, 1, 1,
                     kFrobenius);
  const SparseSnapshot sn = sparse_snapshot(Cn, n);
  arena_free(Cw);
  *C = sparse_from_snapshot(sn, off, oo, n);
  timer("C4", '+');
  return 0;
}

void qm_n1_C4(const SparseBlockMatrix* Co, const int32_t* offsets, const int32_t* occOffsets, const int32_t* domain,
              double a, double b, double tg, double to, double to2, const int32_t* domainOwner, int natoms, int nd,
              int inner, int outer) {
  constexpr int kSweeps = 128, kRootSteps = 5;
  Mx* Cw = sparse_from_snapshot(sparse_snapshot(Co, natoms), offsets, occOffsets, natoms);
  void* base = Cw;
  qm_C4j(Cw->table, offsets, occOffsets, Cw->col_list, Cw->row_start, natoms, tg, 1, kSweeps);
  for (int step = 0; step < outer; ++step) {
    if (qm_n1_C4o(&Cw, offsets, occOffsets, domain, domainOwner, natoms, a, b, tg, nd, inner) < 0) break;
    qm_n1_CSo(&Cw, offsets, occOffsets, domain, domainOwner, natoms, to, to2, 0.0, nd, kRootSteps);
  }
  arena_free(base);
}

}  // namespace qv
