// Newton step of the hybrid-orbital SCF. The product A d is the change of
// the gradient along d with the whole two-electron response: the hybrid
// change dY = Y K(d_angles), the cluster density change from the rotations
// d_vo, the density change dP = Y D1 Y' + dY D Y' + Y D dY', its Fock
// change dF (J, J6, K, K6 of dP), then
//   (A d)_vo = 2 U_v' (dY-change + dF) U_o + 2 (e_v - e_o) d_vo,
//   (A d)_angles = the change of A(Y' GY) with GY's response,
// exact at a semi-canonical point where the gradient vanishes (the
// rotations' second-order terms are left out, as they multiply the
// gradient). Scalars are formed on the master, whose g and tolerance are
// the reference; the others follow the broadcast state and vectors.
//
// Tests: tests/models/qm/energy/n2b_newton_mpi_test.cpp (the product
// against central differences of the gradient, the step against a dense
// solve on 1, 2 and 3 processes).
#include "models/qm/energy/n2b/n2b_newton.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "models/qm/hybrid/distributed_group_terms.hpp"
#include "models/qm/hybrid/distributed_products.hpp"
#include "models/qm/hybrid/distributed_zeroth_order.hpp"
#include "models/qm/hybrid/rotation_parametrisation.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {
namespace {

void bcast(double* v, int64_t n) {
  if (n > 0) mpi_message(v, n, kMsgDouble, 0, 'b');
}

int32_t bcast_state(int32_t state) {
  mpi_message(&state, 1, kMsgInt32, 0, 'b');
  return state;
}

// Packed per-cluster blocks, all clusters or the owned ones (the others
// null).
struct Packed {
  std::vector<double> data;
  std::vector<double*> p;
  Packed(const int32_t* off, int n, const int32_t* owner) : p(std::max(n, 1), nullptr) {
    int64_t len = 0;
    for (int k = 0; k < n; ++k)
      if (!owner || owner[k] == Iproc) len += packed_size(off[k + 1] - off[k]);
    data.assign(len + 1, 0.0);
    for (int64_t k = 0, at = 0; k < n; ++k)
      if (!owner || owner[k] == Iproc) p[k] = data.data() + at, at += packed_size(off[k + 1] - off[k]);
  }
};

}  // namespace

void qm_n2b_Ax(double* Ad, const double* d, const QmN2bClusters& c, const QmN2bStore& GY, const QmN2bSetup& s,
               const QmN2bFixed& f, const QmN2bModel& m) {
  const int n = s.n, nt = s.nt, nvo = c.nvo, Nc = c.Nc;
  const int32_t *o0 = s.off0.data(), *coff = c.coff.data(), *nocc = c.nocc.data(), *cproc = c.cproc.data();
  const int32_t* pairs = c.pairs.data();
  const double* const* Y = c.pY.data();
  SparseBlockMatrix* F = c.H;

  // The hybrid and the cluster density changes.
  QmN2bStore dY;
  dY.squares(o0, n);
  qm_Cxaa(dY.p.data(), Y, d, o0, s.process.data(), n);
  dY.sum();
  Packed D1(coff, Nc, nullptr);
  qm_n1_Dxm(D1.p.data(), d + nt, c.pU.data(), coff, nocc, cproc, Nc);
  if (D1.data.size() > 1) {
    mpi_message(D1.data.data(), static_cast<int64_t>(D1.data.size()) - 1, kMsgDouble, 0, '+');
    bcast(D1.data.data(), static_cast<int64_t>(D1.data.size()) - 1);
  }
  SparseBlockMatrix* dP = qm_n2b_like(c.P, o0, o0, n);
  qm_n1_DBm(dP->table, D1.p.data(), Y, o0, pairs, dP->col_list, dP->row_start, n);
  qm_n1_DBxm(dP->table, c.pD.data(), dY.p.data(), Y, o0, pairs, dP->col_list, dP->row_start, n);

  // Its Fock change, in the Hamiltonian pattern.
  SparseBlockMatrix* dF = qm_n2b_like(F, o0, o0, n);
  SparseBlockMatrix* K = qm_n2b_like(dP, o0, o0, n);
  QmN2bCoulomb J;
  qm_n2b_JK(K, dP, &J, s, f, m, "_x");
  qm_n2b_addJ(K, J, s);
  mi_addmms(dF->table, K->table, o0, dF->col_list, K->col_list, dF->row_start, 1.0, K->row_start, 0, n, 0);
  arena_free(K);

  // The virtual-occupied part.
  Packed F1(coff, Nc, cproc);
  qm_n1_HBxm(F1.p.data(), F->table, Y, dY.p.data(), o0, pairs, F->col_list, F->row_start, cproc, n);
  qm_n1_HBm(F1.p.data(), dF->table, Y, o0, pairs, dF->col_list, dF->row_start, cproc, n);
  qm_n1_Gm(Ad + nt, F1.p.data(), c.pU.data(), coff, nocc, cproc, Nc);
  if (master) qm_n1_xem(Ad + nt, d + nt, c.pe.data(), coff, nocc, Nc, 1);

  // The angle part from the response of the hybrid gradient matrix.
  QmN2bStore GYx;
  GYx.squares(o0, n);
  qm_n1_HBgm(c.pD.data(), F->table, GYx.p.data(), dY.p.data(), o0, pairs, F->col_list, F->row_start, cproc, n);
  qm_n1_HBgm(D1.p.data(), F->table, GYx.p.data(), Y, o0, pairs, F->col_list, F->row_start, cproc, n);
  qm_n1_HBgm(c.pD.data(), dF->table, GYx.p.data(), Y, o0, pairs, dF->col_list, dF->row_start, cproc, n);
  GYx.sum();
  qm_Gxaa(Ad, GY.p.data(), GYx.p.data(), Y, d, o0, s.process.data(), n);
  if (nt + nvo > 0) mpi_message(Ad, nt + nvo, kMsgDouble, 0, '+');
  arena_free(dP);
}

int qm_n2b_X(double* x, const double* g, const QmN2bClusters& c, const QmN2bStore& GY, const QmN2bSetup& s,
             const QmN2bFixed& f, const QmN2bModel& m, double bound, double floor, double tol, int inner, int limit) {
  const int n = s.n, nt = s.nt, nvo = c.nvo, len = nt + nvo;
  const int32_t* o0 = s.off0.data();
  SparseBlockMatrix* F = c.H;
  for (const char* t : {"X", "X0", "J_x", "J6_x", "K_x", "K6_x"}) timer(t, '0');
  timer("X", '-');
  std::vector<double> r(len + 1, 0.0), d(len + 1, 0.0), Ad(len + 1, 0.0), dold(len + 1, 0.0);
  std::fill_n(x, len, 0.0);
  // The angles of two hybrids of one atom in one cluster are redundant with
  // the rotations inside it: the preconditioner never moves them, and away
  // from the solution their residual is no combination of the others', so
  // left in it would hold the residual above any tolerance.
  auto redundant_out = [&](double* v) { qm_t0Caa(v, o0, c.pairs.data(), nullptr, n, 0); };
  if (master) std::copy_n(g, len, r.data()), redundant_out(r.data());
  double cold = 0.0;
  int32_t state = 0;
  int result = -1;
  if (limit <= 0) result = 0;
  for (int i = 0; i < limit; ++i) {
    double t1 = 0.0, t2 = 0.0, g1 = 0.0, g2 = 0.0;
    if (master) {
      t1 = absmax(x, nt), t2 = absmax(x + nt, nvo), g1 = absmax(r.data(), nt), g2 = absmax(r.data() + nt, nvo);
      const double gm = std::max(g1, g2);
      state = tol > gm ? 1 : std::max(t1, t2) > bound ? -1 : 0;
      if (state != 0) {
        std::printf(" it = %3d: t = %10.8lf, %10.8lf g = %10.8lf, %10.8lf %c\n", i, t1, t2, g1, g2,
                    state > 0 ? '+' : '-');
        std::fflush(stdout);
      }
    }
    state = bcast_state(state);
    if (state != 0) {
      result = state > 0 ? 0 : 1;
      break;
    }

    // The preconditioned residual: the zeroth-order problem of the clusters
    // and atoms (its own limit reached still gives a descent direction).
    timer("X0", '-');
    const double eps = master ? std::max(std::max(g1, g2) / 16, tol / 2) : 0.0;
    qm_n1_X0m(d.data(), r.data(), c.pY.data(), c.pU.data(), c.pe.data(), F->table, bound, floor, eps, F->col_list,
              F->row_start, o0, c.pairs.data(), c.coff.data(), c.nocc.data(), s.process.data(), c.cproc.data(), n,
              c.Nc, inner, 1);
    timer("X0", '+');
    double tmax = 0.0;
    if (master) {
      if (i > 0) {
        const double beta = dot(d.data(), Ad.data(), len) / cold;
        for (int k = 0; k < len; ++k) d[k] -= beta * dold[k];
      }
      tmax = absmax(d.data(), len);
    }
    bcast(d.data(), len);

    qm_n2b_Ax(Ad.data(), d.data(), c, GY, s, f, m);

    if (master) {
      redundant_out(Ad.data());
      const double dr = dot(d.data(), r.data(), len), cc = dot(d.data(), Ad.data(), len), fl = floor * tmax * tmax;
      double alpha = -dr / std::max(cc, fl);
      bool take = true;
      if (std::fabs(tmax * alpha) > bound) {
        alpha = std::copysign(bound / tmax, alpha);
        if (cc < fl && i > 0)
          state = -1, take = false;
        else
          state = 1;
      } else if (cc < 0.0) {
        state = i == 0 ? 1 : -1;
        take = i == 0;
      }
      if (take) {
        for (int k = 0; k < len; ++k) x[k] += alpha * d[k], r[k] += alpha * Ad[k];
        cold = cc;
        std::copy_n(d.data(), len, dold.data());
      }
      std::printf(" it = %3d: t = %10.8lf, %10.8lf g = %10.8lf, %10.8lf", i, t1, t2, g1, g2);
      if (state == -1)
        std::printf(" !\n");
      else
        std::printf("  x = %10.8lf  s = %10.8lf\n", tmax * alpha, alpha);
      std::fflush(stdout);
    }
    state = bcast_state(state);
    if (state != 0) {
      result = 1;
      break;
    }
  }
  bcast(x, len);
  mpi_message(&result, 1, kMsgInt32, 0, 'b');
  timer("X", '+');
  for (const char* t : {"X0", "J_x", "J6_x", "K_x", "K6_x", "X"}) timer(t, 'r');
  return result;
}

}  // namespace qv
