// SCF on localised coefficient rows. With Delta D = D - diag(d0)/2, one
// spin's deviation from the atomic reference, the energy is
//   E = E0 + 2 tr(Heff D) + EJ + EK,
// EJ = (J0 . P0 + W6 . p) / 2 over the atom-diagonal blocks P0 = 2 Delta D_ii
// and their diagonal p, EK = tr(-K[Delta D] Delta D), so that the Fock
// matrix F = Heff + J0 + W6 - K[Delta D] is half the derivative of E by D.
// The rotation C_o' = C_o + X C_v, C_v' = C_v - X' C_o is first order and
// the rows are orthonormalised again after every step. The occupied-virtual
// block G is kept whole (not filtered): its largest row norm decides
// convergence, which blocks dropped below the product threshold would fake.
//
// Tests: tests/models/qm/energy/n2c_driver_mpi_test.cpp.
#include "models/qm/energy/n2c/n2c_scf.hpp"

#include <algorithm>
#include <cstdio>

#include "models/qm/energy/n2b/n2b_orthonormalisation.hpp"
#include "models/qm/energy/n2c/n2c_fock.hpp"
#include "models/qm/energy/n2c/n2c_response.hpp"
#include "models/qm/sparse/block_norms.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "models/qm/sparse/sparse_snapshot.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/stage_timer.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using M = SparseBlockMatrix;
constexpr int kFrobenius = 2;
constexpr double kStepBound = 0.25, kGapFloor = 0.125, kCurvature = 1.0 / 256;
constexpr int kInner = 16, kOuter = 16, kRootIterations = 8;

}  // namespace

void qm_n2c_eval(QmN2cEval* v, SparseBlockMatrix* Co, SparseBlockMatrix* Cv, const QmN2cModel& m, int print) {
  const QmN2bSetup& s = *m.s;
  const QmN2bFixed& f = *m.f;
  const int n = s.n, nd = s.nd;
  const int32_t *o0 = s.off0.data(), *oo = m.occ.data(), *vo = m.virt.data();
  const int32_t *dom = s.domain.data(), *dp = s.dproc.data();
  const double z = s.z, z2 = s.screen;
  M* Heff = f.Heff;
  const double* d0 = f.Z0.data();
  M* D = mi_mulmma(Co->table, Co->table, nullptr, Co->col_list, Co->col_list, 1.0, 0.0, z, z2, nullptr, Co->row_start,
                   Co->row_start, nullptr, o0, oo, o0, dom, dp, n, nd, 1, -1, 0, kFrobenius);
  double EH = 0.0, EJ = 0.0, EK = 0.0;
  mi_trmms(&EH, Heff->table, D->table, o0, Heff->col_list, D->col_list, Heff->row_start, D->row_start, n);
  EH *= 2.0;
  if (master && print) std::printf("EH=%14.8lf\n", EH);
  mi_addmv(D->table, d0, o0, D->col_list, D->row_start, n, -0.5);
  M* K = sparse_from_snapshot(sparse_snapshot(D, n), o0, o0, n);
  qm_n2c_fock2(K, D, m, QmN2cTimers{"J", "J6", "K", "K6"}, &EJ, &EK, print);
  const double E = f.E0 + EH + EJ + EK;  // E0 lives on the master
  if (master && print) {
    std::printf("EK=%14.8lf\n", EK);
    std::printf("E =%14.8lf\n", E);
  }
  v->E = master_value(E);
  mi_addmv(D->table, d0, o0, D->col_list, D->row_start, n, 0.5);
  M* F = mi_addmma(Heff->table, K->table, Heff->col_list, K->col_list, Heff->row_start, 1.0, 1.0, -1.0, K->row_start,
                   o0, o0, dom, dp, n, nd, 0, 0, 0, kFrobenius);

  // G = Co F Cv', Foo = Co F Co', Fvv = Cv F Cv'.
  stage_begin("G");
  auto times_f = [&](const M* C, const int32_t* ro) {
    return mi_mulmma(F->table, C->table, nullptr, F->col_list, C->col_list, 1.0, 0.0, z, z2, nullptr, F->row_start,
                     C->row_start, nullptr, o0, o0, ro, dom, dp, n, nd, 0, 1, 1, kFrobenius);
  };
  auto outer = [&](const M* P, const M* C, const int32_t* rp, const int32_t* rc, double drop, int word) {
    return mi_mulmma(C->table, P->table, nullptr, C->col_list, P->col_list, 1.0, 0.0, drop, z2, nullptr, C->row_start,
                     P->row_start, nullptr, rc, o0, rp, dom, dp, n, nd, -1, 1, word, kFrobenius);
  };
  M* To = times_f(Co, oo);
  M* G = outer(To, Cv, oo, vo, -1.0, 1);
  M* Foo = outer(To, Co, oo, oo, z, 0);
  M* Tv = times_f(Cv, vo);
  M* Fvv = outer(Tv, Cv, vo, vo, z, 0);
  const SparseSnapshot sd = sparse_snapshot(D, n), sg = sparse_snapshot(G, n), so = sparse_snapshot(Foo, n),
                       sv = sparse_snapshot(Fvv, n);
  arena_free(D);
  v->D = sparse_from_snapshot(sd, o0, o0, n);
  v->G = sparse_from_snapshot(sg, vo, oo, n);
  v->Foo = sparse_from_snapshot(so, oo, oo, n);
  v->Fvv = sparse_from_snapshot(sv, vo, vo, n);
  stage_end("G");
  double g = 0.0;
  mi_vmaxm(&g, v->G->table, vo, oo, v->G->col_list, v->G->row_start, n);
  v->g = master_value(g);
}

void qm_n2c_scf(QmN2cOrbitals* o, QmN2cScfResult* r, const QmN2cModel& m) {
  const QmN2bSetup& s = *m.s;
  const int n = s.n, nd = s.nd;
  const int32_t *o0 = s.off0.data(), *oo = m.occ.data(), *vo = m.virt.data();
  const int32_t *dom = s.domain.data(), *dp = s.dproc.data();
  const double z = s.z, z2 = s.screen;
  for (int it = 0;; ++it) {
    M *Co = o->Co, *Cv = o->Cv;
    QmN2cEval v;
    qm_n2c_eval(&v, Co, Cv, m, 1);
    o->E = v.E, o->g = v.g;
    int flag = 0;
    double tau = 0.0;
    if (master) {
      flag = v.g < m.conv ? 1 : (it + 1 >= m.iterations ? -1 : 0);
      tau = std::max(0.5 * m.conv, std::min(v.g / 16, 16 * v.g * v.g));
      std::printf(" It = %d: E = %18.10lf g = %12.10lf\n", it, v.E, v.g);
      std::fflush(stdout);
    }
    flag = master_value(flag);
    tau = master_value(tau);
    if (flag < 0) stop_at_limit("QM_N2C SCF", m.iterations, "iterations", "iterations", "scf");
    if (flag > 0) {
      const SparseSnapshot so = sparse_snapshot(v.Foo, n), sv = sparse_snapshot(v.Fvv, n);
      arena_free(v.G);
      r->D = v.D;
      r->Foo = sparse_from_snapshot(so, oo, oo, n);
      r->Fvv = sparse_from_snapshot(sv, vo, vo, n);
      return;
    }

    // The rotation; the first-order rows from the old ones.
    M* X = sparse_from_snapshot(sparse_snapshot(v.G, n), vo, oo, n);
    qm_n2c_X(X->table, v.G, v.Foo, v.Fvv, Co, Cv, kStepBound, kGapFloor, kCurvature, tau, z, z2, m, kInner, kOuter);
    // X at unit size in the products (their screening is absolute), its
    // size in the factor.
    stage_begin("CT");
    double t = 0.0;
    mi_vmaxm(&t, X->table, vo, oo, X->col_list, X->row_start, n);
    const double ts = t > 0.0 ? t : 1.0;
    for (int64_t k = 0; k < X->count; ++k) X->table[0][k] /= ts;
    M* Con = mi_mulmma(Cv->table, X->table, Co->table, Cv->col_list, X->col_list, ts, 1.0, z, z2, Co->col_list,
                       Cv->row_start, X->row_start, Co->row_start, o0, vo, oo, dom, dp, n, nd, 1, 1, 1, kFrobenius);
    M* Cvn = mi_mulmma(Co->table, X->table, Cv->table, Co->col_list, X->col_list, -ts, 1.0, z, z2, Cv->col_list,
                       Co->row_start, X->row_start, Cv->row_start, o0, oo, vo, dom, dp, n, nd, 1, -1, 1, kFrobenius);
    const SparseSnapshot so = sparse_snapshot(Con, n), sv = sparse_snapshot(Cvn, n);
    arena_free(Co);
    o->Co = sparse_from_snapshot(so, o0, oo, n);
    o->Cv = sparse_from_snapshot(sv, o0, vo, n);
    stage_end("CT");
    timer("CSov", '0');
    qm_n1_CS(&o->Co, &o->Cv, o0, oo, vo, dom, z, z, z, z2, dp, n, nd, kRootIterations);
    timer("CSov", 'r');
  }
}

}  // namespace qv
