// The set-1 correction of the localised-orbital SCF. The two-electron
// coupling terms are those of the SCF deviation density Delta D = D -
// diag(d0)/2, so that F1 is the coupling the SCF density sees; the kernel
// then folds F1 at the SCF density D itself. The exchange-like terms of
// term 1 enter only when the parameter set switches them on.
//
// Tests: tests/decks/model_energies/qm_n2c_theory_qm (the corrected energy
// against theory QM on the same set).
#include "models/qm/energy/n2c/n2c_correction.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/n2b/n2b_coupling.hpp"
#include "models/qm/energy/n2b/n2b_scf.hpp"
#include "models/qm/energy/n2c/n2c_response.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/fock/owned_one_centre.hpp"
#include "models/qm/fock/sparse_jk_n.hpp"
#include "models/qm/sparse/block_norms.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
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
constexpr int kPairWord = 8;  // both blocks of every off-diagonal pair in one entry
constexpr double kNoBound = std::numeric_limits<double>::infinity();
constexpr double kGapFloor = 0.125, kCurvature = 1.0 / 256;
constexpr int kInner = 16;
// Conjugate directions end within the number of unknowns in exact
// arithmetic; a large relaxation (not a bounded step) may need that many.
constexpr int kOuterFloor = 16, kOuterCap = 256;

}  // namespace

void qm_n2c_F2(QmN2cCorrection* c, SparseBlockMatrix* D, const QmN2cModel& m) {
  const QmN2bSetup& s = *m.s;
  const QmN2bFixed& f = *m.f;
  const int n = s.n, nd = s.nd, N = s.N;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *dom = s.domain.data(), *dp = s.dproc.data();
  const double z = s.z, z2 = s.screen;
  const double* X = m.xyz;
  const double* d0 = f.Z0.data();

  // A1 on D's pattern with both blocks of every pair.
  M* A1 = qm_n2b_pair_like(D, o1, o0, n, 1);
  mi_addmv(D->table, d0, o0, D->col_list, D->row_start, n, -0.5);

  stage_begin("J");
  QmN2cStore P0(o0, o0, n), J1(o1, o0, n), M0(m.L0.data(), n), V1(m.L1.data(), n);
  mi_addm0m(D->table, P0.table.data(), o0, o0, D->col_list, D->row_start, 2.0, n, 1);
  P0.sum();
  qm_FJ1a(J1.table.data(), P0.table.data(), f.pR1.data(), o0, o1, s.process.data(), n, 1);
  qm_FJ1s(J1.table.data(), P0.table.data(), X, m.Z, m.qd, s.G.cols.data(), s.G.rows.data(), n, 1);
  qm_dLn(P0.table.data(), M0.table.data(), m.L0.data(), m.Z, m.qd, 0, n);
  qm_UJ(V1.table.data(), M0.table.data(), X, m.L1.data(), m.L0.data(), s.order.data(), s.dstart.data(),
        s.dproc.data(), nd);
  qm_vLn(J1.table.data(), V1.table.data(), m.L1.data(), m.Z, m.qd, 1, n);
  J1.sum();
  stage_end("J");
  if (m.exchange1) {
    stage_begin("K");
    qm_FK1a(A1->table, D->table, f.pR1.data(), o0, o1, D->col_list, D->row_start, s.process.data(), n, 1);
    qm_FK1(A1->table, D->table, X, m.Z, m.qd, D->col_list, D->row_start, n, 1);
    stage_end("K");
  }
  for (int64_t k = 0; k < A1->count; ++k) A1->table[0][k] = -A1->table[0][k];
  mi_addm0m(A1->table, J1.table.data(), o1, o0, A1->col_list, A1->row_start, 1.0, n, 0);
  mi_addmv(D->table, d0, o0, D->col_list, D->row_start, n, 0.5);
  M* H01 = f.H01;
  M* F1 = mi_addmma(H01->table, A1->table, H01->col_list, A1->col_list, H01->row_start, 1.0, 1.0, z, A1->row_start,
                    o1, o0, dom, dp, n, nd, 1, kPairWord, 1, kFrobenius);
  const SparseSnapshot sf = sparse_snapshot(F1, n);
  arena_free(A1);
  F1 = sparse_from_snapshot(sf, o1, o0, n);

  stage_begin("F2");
  M *Fc = nullptr, *Gc = nullptr;
  const double* e_row = f.f01.data();
  const double* e_col = f.f01.data() + N;
  if (m.kind == 3) {
    std::vector<int32_t> shells(qm_numm(nullptr, m.Z, m.qd, n) + 1, 0);
    qm_numm(shells.data(), m.Z, m.qd, n);
    qm_n1_F2wa(&Fc, &Gc, nullptr, F1, D, e_row, e_col, shells.data(), o0, o1, dom, dp, n, nd, z, z2);
  } else {
    qm_n1_F2a(&Fc, &Gc, F1, D, e_row, e_col, o0, o1, dom, dp, n, nd, z, z2);
  }
  stage_end("F2");
  double Ev = 0.0;
  mi_trmms(&Ev, Fc->table, D->table, o0, Fc->col_list, D->col_list, Fc->row_start, D->row_start, n);
  c->Ev = 2.0 * Ev;
  const SparseSnapshot sc = sparse_snapshot(Fc, n), sg = sparse_snapshot(Gc, n);
  arena_free(F1);
  c->Fc = sparse_from_snapshot(sc, o0, o0, n);
  c->Gc = sparse_from_snapshot(sg, o1, o0, n);
}

SparseBlockMatrix* qm_n2c_Dx(const QmN2cCorrection& c, const QmN2cOrbitals& o, SparseBlockMatrix* Foo,
                             SparseBlockMatrix* Fvv, const QmN2cModel& m) {
  const QmN2bSetup& s = *m.s;
  const QmN2bFixed& f = *m.f;
  const int n = s.n, nd = s.nd;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *dom = s.domain.data(), *dp = s.dproc.data();
  const int32_t *oo = m.occ.data(), *vo = m.virt.data();
  const double z = s.z, z2 = s.screen;
  const double* X = m.xyz;
  M *Co = o.Co, *Cv = o.Cv;

  // G_c over the domains, both blocks of a pair in one entry; A0 on its pattern.
  M* Gd = mi_movmma(c.Gc->table, c.Gc->col_list, c.Gc->row_start, o1, o0, dom, dp, n, nd, kPairWord, 1);
  M* A0 = mi_ma0(n);
  std::copy_n(Gd->row_start, n + 1, A0->row_start);
  A0 = mi_ma1(A0, n);
  std::copy_n(Gd->col_list, Gd->row_start[n], A0->col_list);
  A0 = mi_ma(A0, o0, o0, n, 0);
  std::fill_n(A0->table[0], A0->count, 0.0);
  stage_begin("J");
  QmN2cStore U(o1, o0, n), J0(o0, o0, n), M1(m.L1.data(), n), V0(m.L0.data(), n);
  mi_addm0m(Gd->table, U.table.data(), o1, o0, Gd->col_list, Gd->row_start, 2.0, n, 1);
  U.sum();
  qm_FJ1a(J0.table.data(), U.table.data(), f.pR1.data(), o0, o1, s.process.data(), n, -1);
  qm_FJ1s(J0.table.data(), U.table.data(), X, m.Z, m.qd, s.G.cols.data(), s.G.rows.data(), n, -1);
  qm_dLn(U.table.data(), M1.table.data(), m.L1.data(), m.Z, m.qd, 1, n);
  for (double& q : M1.data) q *= 2.0;
  qm_UJ(V0.table.data(), M1.table.data(), X, m.L0.data(), m.L1.data(), s.order.data(), s.dstart.data(),
        s.dproc.data(), nd);
  qm_vLn(J0.table.data(), V0.table.data(), m.L0.data(), m.Z, m.qd, 0, n);
  J0.sum();
  stage_end("J");
  if (m.exchange1) {
    stage_begin("K");
    qm_FK1a(A0->table, Gd->table, f.pR1.data(), o0, o1, Gd->col_list, Gd->row_start, s.process.data(), n, -1);
    qm_FK1(A0->table, Gd->table, X, m.Z, m.qd, Gd->col_list, Gd->row_start, n, -1);
    stage_end("K");
  }
  for (int64_t k = 0; k < A0->count; ++k) A0->table[0][k] = -A0->table[0][k];
  mi_addm0m(A0->table, J0.table.data(), o0, o0, A0->col_list, A0->row_start, 1.0, n, 0);
  M* Fp = mi_addmma(c.Fc->table, A0->table, c.Fc->col_list, A0->col_list, c.Fc->row_start, 1.0, 1.0, z,
                    A0->row_start, o0, o0, dom, dp, n, nd, 0, 0, 0, kFrobenius);

  stage_begin("G");
  M* T = mi_mulmma(Fp->table, Co->table, nullptr, Fp->col_list, Co->col_list, 1.0, 0.0, z, z2, nullptr, Fp->row_start,
                   Co->row_start, nullptr, o0, o0, oo, dom, dp, n, nd, 0, 1, 1, kFrobenius);
  M* Gp = mi_mulmma(Cv->table, T->table, nullptr, Cv->col_list, T->col_list, 1.0, 0.0, -1.0, z2, nullptr,
                    Cv->row_start, T->row_start, nullptr, vo, o0, oo, dom, dp, n, nd, -1, 1, 1, kFrobenius);
  const SparseSnapshot sg = sparse_snapshot(Gp, n);
  arena_free(Gd);
  Gp = sparse_from_snapshot(sg, vo, oo, n);
  stage_end("G");
  double g = 0.0;
  mi_vmaxm(&g, Gp->table, vo, oo, Gp->col_list, Gp->row_start, n);
  if (master) std::printf(" g = %12.10lf\n", g), std::fflush(stdout);

  M* Xp = sparse_from_snapshot(sg, vo, oo, n);
  // Linear equations, not a step: their solution is not bounded (a bound
  // would leave a large relaxation without a result), and only their
  // convergence decides.
  const int64_t unknowns = int64_t{oo[n]} * vo[n];
  const int outer = static_cast<int>(std::clamp<int64_t>(unknowns, kOuterFloor, kOuterCap));
  const int status = qm_n2c_X(Xp->table, Gp, Foo, Fvv, Co, Cv, kNoBound, kGapFloor, kCurvature, m.conv, z, z2, m,
                              kInner, outer);
  if (status != kN2cXConverged)
    stop_together(" %s: the response of the correction did not converge in %d steps; no result is given\n", m.word,
                  outer);

  // Dx = T' Co + Co' T, T = X' Cv.
  stage_begin("Dx");
  const SparseSnapshot sd = qm_n2c_rotation_density(Cv, Xp->table, Xp->col_list, Xp->row_start, Co, z, z2, m);
  arena_free(Gp);
  stage_end("Dx");
  return sparse_from_snapshot(sd, o0, o0, n);
}

}  // namespace qv
