// Canonical purification (Palser and Manolopoulos, Phys. Rev. B 58, 12704
// (1998)) over distributed blocks with patterns built by the products:
// D0 = (lambda/N)(hn I - F) + (No/N) I from the Gershgorin bounds of F,
// then the trace-preserving cubic steps with c = tr(D^2 - D^3)/tr(D - D^2).
// The idempotency error Q (the largest block-row norm of D^2 - D) falls
// quadratically until truncation noise takes over; Q/Q_prev^2 > 32 marks
// that point and ends the steps, as does Q at or below the caller's
// tolerance (each further step costs two products). When both bounds meet
// the mean diagonal (F a multiple of the unit matrix) lambda has no value;
// the start is then the occupied fraction times the unit matrix.
//
// Tests: tests/models/qm/energy/n2b_purification_mpi_test.cpp (the
// projector on the No lowest eigenvectors, on 1, 2 and 3 processes; the
// edges of No = 0 and of the step limit).
#include "models/qm/energy/n2b/n2b_purification.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "models/qm/sparse/block_norms.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/redistribution.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using M = SparseBlockMatrix;
constexpr int kFrobenius = 2;

int summed_blocks(const M* A, int n) {
  int nb = A->row_start[n];
  mpi_message(&nb, 1, kMsgInt32, 0, '+');
  return nb;
}

// A copy of A laid out at the place of base (everything from base released).
M* move_to(void* base, const M* A, const int32_t* o, int n) {
  const std::vector<int32_t> rows(A->row_start, A->row_start + n + 1), cols(A->col_list, A->col_list + A->row_start[n]);
  const std::vector<double> data(A->table[0], A->table[0] + A->count);
  arena_free(base);
  M* B = mi_ma0(n);
  std::copy(rows.begin(), rows.end(), B->row_start);
  B = mi_ma1(B, n);
  std::copy(cols.begin(), cols.end(), B->col_list);
  B = mi_ma(B, o, o, n, 0);
  std::copy(data.begin(), data.end(), B->table[0]);
  return B;
}

}  // namespace

int qm_n1_D0(SparseBlockMatrix** D, double** F, const int32_t* offsets, const int32_t* cols, const int32_t* rows,
             const int32_t* domain, double eps, const int32_t* domainOwner, int No, int n, int nd, int maxsteps,
             double tolerance) {
  const int32_t* o = offsets;
  const int N = o[n];
  double hmin = 0.0, hmax = 0.0, tr = 0.0;
  mi_elim(&hmin, &hmax, F, o, cols, rows, n);
  mi_trm(&tr, F, o, cols, rows, n);
  double c2[2] = {0.0, 0.0};  // sigma, d1
  if (master) {
    const double hn = N > 0 ? tr / N : 0.0, inf = std::numeric_limits<double>::infinity();
    const double up = hmax > hn ? No / (hmax - hn) : inf, down = hn > hmin ? (N - No) / (hn - hmin) : inf;
    const double lambda = std::min(up, down) == inf ? 0.0 : std::min(up, down);
    c2[0] = N > 0 ? -lambda / N : 0.0;
    c2[1] = N > 0 ? (hn * lambda + No) / N : 0.0;
    std::printf("hm = %9.6lf,%9.6lf hn = %9.6lf c = %9.6lf d1 = %9.6lf\n", hmin, hmax, hn, c2[0], c2[1]);
    std::fflush(stdout);
  }
  mpi_message(c2, 2, kMsgDouble, 0, 'b');
  const double sigma = c2[0], d1 = c2[1];
  M* P = nullptr;
  const double keep = sigma != 0.0 ? std::fabs(eps / sigma) : std::numeric_limits<double>::max();
  mi_movmmz(&P, F, o, o, cols, rows, keep, 0, n, kFrobenius);
  for (int32_t k = 0; k < P->count; ++k) P->table[0][k] *= sigma;
  mi_addm1(P->table, o, P->col_list, P->row_start, n, d1);
  int nb = summed_blocks(P, n);
  auto product = [&](M* A, M* B) {  // B A, both symmetric by half
    return mi_mulmma(A->table, B->table, nullptr, A->col_list, B->col_list, 1.0, 0.0, eps, eps / 16.0, nullptr,
                     A->row_start, B->row_start, nullptr, o, o, o, domain, domainOwner, n, nd, 0, 0, 0, kFrobenius);
  };
  int status = -1;
  double Qprev = 0.0;
  for (int i = 0; i < maxsteps; ++i) {
    mi_addm1(P->table, o, P->col_list, P->row_start, n, -0.5);
    M* P2 = product(P, P);
    mi_addm1(P->table, o, P->col_list, P->row_start, n, 0.5);
    mi_addm1(P2->table, o, P2->col_list, P2->row_start, n, -0.25);
    double t1 = 0.0, t2 = 0.0, t3 = 0.0, E = 0.0, Q = 0.0;
    mi_trm(&t1, P->table, o, P->col_list, P->row_start, n);
    mi_trm2(&t2, P->table, o, P->col_list, P->row_start, n);
    mi_trmms(&t3, P->table, P2->table, o, P->col_list, P2->col_list, P->row_start, P2->row_start, n);
    mi_trmms(&E, F, P->table, o, cols, P->col_list, rows, P->row_start, n);
    mi_amaxs(&Q, P2->table, o, P2->col_list, P2->row_start, n);
    int flag = 0;
    double c = 0.5;
    if (master) {
      flag = Q == 0.0 || Q <= tolerance || (i > 0 && Q / (Qprev * Qprev) > 32.0) ? 1 : 0;
      if (std::fabs(t2 - t1) > 0x1p-24) c = t3 / (t2 - t1);
      const int m = n > 0 ? (2 * nb - n) / n : 0;
      std::printf("it = %2d: m = %4d E = %16.10lf n = %13.10lf Q = %12.10lf", i, m, E,
                  N > 0 ? (t2 - 2.0 * t3 - No) / N : 0.0, Q);
      if (flag)
        std::printf(" *\n");
      else
        std::printf(" c = %13.10lf\n", c);
      std::fflush(stdout);
      Qprev = Q;
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    if (flag) {
      arena_free(P2);
      status = 0;
      break;
    }
    mpi_message(&c, 1, kMsgDouble, 0, 'b');
    const double s = c <= 0.5 ? -1.0 / (1.0 - c) : -1.0 / c;
    mi_addm1(P->table, o, P->col_list, P->row_start, n, -c);
    for (int32_t k = 0; k < P2->count; ++k) P2->table[0][k] *= s;
    mi_addm1(P2->table, o, P2->col_list, P2->row_start, n, 1.0);
    M* Pn = product(P, P2);
    mi_addm1(Pn->table, o, Pn->col_list, Pn->row_start, n, c);
    P = move_to(P, Pn, o, n);
    nb = summed_blocks(P, n);
  }
  *D = P;
  return status;
}

}  // namespace qv
