// The coupled response of the localised-orbital SCF. Each outer step costs
// one inner solve of the uncoupled equations, whose tolerance follows the
// residual (max(g/16, gconv/2)) so that early steps are not over-solved,
// and one Fock-response build on the symmetric rotation density. The
// conjugation takes the new direction against the previous operator image,
// -(Z . AP_prev) / (P . AP_prev), so that the directions stay conjugate
// whatever the length of the steps; a numerator from the residual, Z . G,
// is that only for unit steps and slows the solve to a linear rate
// wherever the coupling makes the steps short. A step against negative or too small curvature is taken
// only at the first step, with the curvature floored; later it ends the
// solve untaken, since the previous directions already hold a descent.
//
// Tests: tests/models/qm/energy/n2c_response_mpi_test.cpp (against the dense
// solution of the same equations on 1, 2 and 3 processes, the edges).
#include "models/qm/energy/n2c/n2c_response.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/energy/n2b/n2b_arrays.hpp"
#include "models/qm/energy/n2b/n2b_vo_solver.hpp"
#include "models/qm/energy/n2c/n2c_fock.hpp"
#include "models/qm/sparse/block_norms.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "models/qm/sparse/sparse_snapshot.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/stage_timer.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using M = SparseBlockMatrix;
constexpr int kFrobenius = 2;

// The orbital energies (the diagonals of Foo and Fvv on every process) and
// the level shift that keeps every difference at least dmin, as the inner
// solver takes them.
double level_shift(std::vector<double>& eo, std::vector<double>& ev, SparseBlockMatrix* Foo, SparseBlockMatrix* Fvv,
                   const int32_t* vo, const int32_t* oo, double dmin, int n) {
  const int No = oo[n], Nv = vo[n];
  eo.assign(No + 1, 0.0), ev.assign(Nv + 1, 0.0);
  mi_mov1m(eo.data(), Foo->table, oo, Foo->col_list, Foo->row_start, n);
  mi_mov1m(ev.data(), Fvv->table, vo, Fvv->col_list, Fvv->row_start, n);
  const double vmin = Nv > 0 ? *std::min_element(ev.begin(), ev.begin() + Nv) : 0.0,
               omax = No > 0 ? *std::max_element(eo.begin(), eo.begin() + No) : 0.0;
  const double gap = vmin - omax;
  return master_value(gap > dmin ? 0.0 : dmin - gap);
}

}  // namespace

SparseSnapshot qm_n2c_rotation_density(SparseBlockMatrix* Cv, double** X, const int32_t* xc, const int32_t* xr,
                                       SparseBlockMatrix* Co, double z, double z2, const QmN2cModel& m) {
  const QmN2bSetup& s = *m.s;
  const int n = s.n, nd = s.nd;
  const int32_t *o0 = s.off0.data(), *oo = m.occ.data(), *vo = m.virt.data();
  const int32_t *dom = s.domain.data(), *dp = s.dproc.data();
  M* T = mi_mulmma(Cv->table, X, nullptr, Cv->col_list, xc, 1.0, 0.0, z, z2, nullptr, Cv->row_start, xr, nullptr, o0,
                   vo, oo, dom, dp, n, nd, 1, 1, 1, kFrobenius);
  M* D0 = mi_mulmma(Co->table, T->table, nullptr, Co->col_list, T->col_list, 1.0, 0.0, z, z2, nullptr, Co->row_start,
                    T->row_start, nullptr, o0, oo, o0, dom, dp, n, nd, 1, -1, 1, kFrobenius);
  M* D1 = mi_addmma(D0->table, D0->table, D0->col_list, D0->col_list, D0->row_start, 1.0, 1.0, z, D0->row_start, o0,
                    o0, dom, dp, n, nd, 1, -1, 0, kFrobenius);
  SparseSnapshot d = sparse_snapshot(D1, n);
  arena_free(T);
  return d;
}

int qm_n2c_X(double** X, SparseBlockMatrix* G, SparseBlockMatrix* Foo, SparseBlockMatrix* Fvv,
             SparseBlockMatrix* Co, SparseBlockMatrix* Cv, double tmax, double dmin, double cf, double gconv, double z,
             double z2, const QmN2cModel& m, int inner, int outer) {
  const QmN2bSetup& s = *m.s;
  const int n = s.n, nd = s.nd;
  const int32_t *o0 = s.off0.data(), *oo = m.occ.data(), *vo = m.virt.data();
  const int32_t *dom = s.domain.data(), *dp = s.dproc.data();
  const int32_t *gc = G->col_list, *gr = G->row_start;
  const int64_t entries = gr[n], count = G->count;
  double** tables = arena_alloc<double*>(3 * (entries + 1));
  double* data = arena_alloc<double>(3 * count + 1);
  double** W[3];
  for (int k = 0; k < 3; ++k) {
    W[k] = tables + k * (entries + 1);
    W[k][0] = data + k * count;
    mi_ann(W[k], vo, oo, gc, gr, n, 0);
  }
  double **Z = W[0], **AP = W[1], **P = W[2];
  // X may lie elsewhere: walk it block by block.
  for (int i = 0; i < n; ++i)
    for (int e = gr[i]; e < gr[i + 1]; ++e)
      std::fill_n(X[e], int64_t{oo[i + 1] - oo[i]} * (vo[gc[e] + 1] - vo[gc[e]]), 0.0);
  auto each_x = [&](auto fn) {
    for (int i = 0; i < n; ++i)
      for (int e = gr[i]; e < gr[i + 1]; ++e) {
        const int64_t len = int64_t{oo[i + 1] - oo[i]} * (vo[gc[e] + 1] - vo[gc[e]]);
        for (int64_t k = 0; k < len; ++k) fn(X[e][k], Z[e][k]);
      }
  };
  int status = kN2cXLimit;
  double curvPrev = 0.0, shift = -1.0;
  std::vector<double> eo, ev;
  for (int it = 0; it < outer; ++it) {
    double g = 0.0, t = 0.0;
    mi_vmaxm(&g, G->table, vo, oo, gc, gr, n);
    mi_vmaxm(&t, X, vo, oo, gc, gr, n);
    int flag = 0;
    double tol = 0.0;
    if (master) {
      flag = g < gconv ? 1 : (t > tmax ? -1 : 0);
      tol = std::max(g / 16, gconv / 2);
      std::printf("     it = %3d: t = %12.10lf g = %12.10lf", it, t, g);
      if (flag) std::printf(" %c\n", flag > 0 ? '+' : '-');
      else std::printf("\n");
      std::fflush(stdout);
    }
    if ((flag = master_value(flag)) != 0) {
      status = flag > 0 ? kN2cXConverged : kN2cXStopped;
      break;
    }
    tol = master_value(tol);
    stage_begin("X0");
    qm_n1_Xvo(Z, G->table, Foo->table, Fvv->table, vo, oo, dmin, tmax, z2, tol, gc, Foo->col_list, Fvv->col_list, gr,
              Foo->row_start, Fvv->row_start, dom, dp, n, nd, inner, 1);
    stage_end("X0");
    double zmax = 0.0;
    mi_vmaxm(&zmax, Z, vo, oo, gc, gr, n);
    if (zmax == 0.0) {
      // No positive curvature at the inner solve's first step: its first
      // direction, the preconditioned residual, still gives the outer
      // solve a direction, whose curvature it floors.
      if (shift < 0.0) shift = level_shift(eo, ev, Foo, Fvv, vo, oo, dmin, n);
      mi_divvo(Z, G->table, ev.data(), eo.data(), vo, oo, shift, gc, gr, n);
      for (int64_t k = 0; k < count; ++k) Z[0][k] = -Z[0][k];
    }
    if (it > 0) {
      const double za = summed_dot(Z[0], AP[0], count);
      const double beta = master_value(master ? -za / curvPrev : 0.0);
      for (int64_t k = 0; k < count; ++k) Z[0][k] += beta * P[0][k];
    }
    mi_vmaxm(&zmax, Z, vo, oo, gc, gr, n);

    // The products screen by absolute size, and Z shrinks with the SCF: the
    // operator runs on the unit-sized direction and is scaled back, so that
    // the screening stays relative.
    const double zs = zmax > 0.0 ? zmax : 1.0;
    scale(Z[0], count, 1.0 / zs);
    stage_begin("FX");
    std::fill_n(AP[0], count, 0.0);
    mi_mulmmo(Fvv->table, Z, AP, Fvv->col_list, gc, gc, 1.0, z2, Fvv->row_start, gr, gr, vo, vo, oo, dom, dp, n, nd,
              0, 1, 1);
    mi_mulmmo(Z, Foo->table, AP, gc, Foo->col_list, gc, -1.0, z2, gr, Foo->row_start, gr, vo, oo, oo, dom, dp, n, nd,
              1, 0, 1);
    stage_end("FX");

    // The rotation density Dz = T' Co + Co' T, T = Z Cv.
    stage_begin("Dx");
    const SparseSnapshot dz = qm_n2c_rotation_density(Cv, Z, gc, gr, Co, z, z2, m);
    M* Dz = sparse_from_snapshot(dz, o0, o0, n);
    M* Kx = sparse_from_snapshot(dz, o0, o0, n);
    stage_end("Dx");
    qm_n2c_fock2(Kx, Dz, m, QmN2cTimers{"J_x", "J6_x", "K_x", "K6_x"}, nullptr, nullptr);

    // AP += Co Kx Cv'.
    stage_begin("Gx");
    M* U = mi_mulmma(Kx->table, Co->table, nullptr, Kx->col_list, Co->col_list, 1.0, 0.0, z, z2, nullptr,
                     Kx->row_start, Co->row_start, nullptr, o0, o0, oo, dom, dp, n, nd, 0, 1, 1, kFrobenius);
    mi_mulmmo(Cv->table, U->table, AP, Cv->col_list, U->col_list, gc, 1.0, z2, Cv->row_start, U->row_start, gr, vo, o0,
              oo, dom, dp, n, nd, -1, 1, 1);
    arena_free(Dz);
    stage_end("Gx");
    scale(Z[0], count, zs);
    scale(AP[0], count, zs);

    const double num = summed_dot(Z[0], G->table[0], count), curv = summed_dot(Z[0], AP[0], count);
    double step = 0.0;
    if (master) {
      const double floor = cf * zmax * zmax;
      step = zmax > 0.0 ? -num / std::max(curv, floor) : 0.0;
      double x = zmax * step;
      if (zmax == 0.0) {
        flag = -1;
      } else if (std::fabs(x) > tmax) {
        step = std::copysign(tmax / zmax, step);
        x = zmax * step;
        flag = curv < floor && it > 0 ? -1 : kN2cXStep;
      } else {
        flag = curv < 0.0 ? (it == 0 ? kN2cXStep : -1) : 0;
      }
      std::printf("  x = %12.10lf  s = %12.10lf\n", x, step);
      std::fflush(stdout);
    }
    step = master_value(step);
    flag = master_value(flag);
    if (flag >= 0) {
      each_x([&](double& x, double zk) { x += step * zk; });
      for (int64_t k = 0; k < count; ++k) G->table[0][k] += step * AP[0][k];
    }
    std::copy_n(Z[0], count, P[0]);
    curvPrev = curv;
    if (flag != 0) {
      status = flag > 0 ? kN2cXStep : kN2cXStopped;
      break;
    }
  }
  arena_free(tables);
  return status;
}

}  // namespace qv
