// Gradient of the localised-orbital SCF energy with its set-1 correction.
// The SCF energy is stationary in the orbitals and the correction's orbital
// dependence is carried by the relaxation density Dx, so every term is a
// derivative of a fixed matrix contracted with a density: P = 2 D + 2 Dx
// for the set-0 one-electron matrix, 2 P' H02 diag(f2) (P' without its
// atom-diagonal blocks, which Heff takes from H00 alone) for the folded
// set-2 coupling, 4 G_c for the set-1 coupling, and the two-particle
// densities of Delta D with B0 = Delta D + 2 Dx (set 0) and B1 = G_c
// (set 1) for the two-electron terms; the r^-6 Coulomb-like term sees the
// whole populations (the reference d0 included), whose reference share the
// fixed terms hold.
//
// Tests: tests/decks/model_energies/qm_n2c_gradient_differences (central
// differences of the energy on 1, 2 and 3 processes).
#include "models/qm/energy/n2c/n2c_gradient.hpp"

#include <algorithm>
#include <vector>

#include "models/qm/energy/n2b/n2b_gradient.hpp"
#include "models/qm/energy/n2b/n2b_scf.hpp"
#include "models/qm/fock/cutoff_dipole_n.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/fock/owned_one_centre.hpp"
#include "models/qm/fock/sparse_jk_n.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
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
constexpr int kPairWord = 8;

void zero(M* A) { std::fill_n(A->table[0], A->count, 0.0); }


}  // namespace

void qm_n2c_gradient(double* g, SparseBlockMatrix* D, SparseBlockMatrix* Dx, const QmN2cCorrection& c,
                     const QmN2cModel& m) {
  const QmN2bSetup& s = *m.s;
  const QmN2bFixed& f = *m.f;
  const int n = s.n, nd = s.nd, N = s.N;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *o2 = s.off2.data();
  const int32_t *dom = s.domain.data(), *dp = s.dproc.data(), *own = s.process.data();
  const int32_t *gc = s.G.cols.data(), *gr = s.G.rows.data();
  const int32_t *nc = s.rr.cols.data(), *nr = s.rr.rows.data();
  const int32_t *ord = s.order.data(), *dst = s.dstart.data();
  const double* X = m.xyz;
  const int32_t* Z = m.Z;
  const char* qd = m.qd;
  const double z2 = s.screen;
  std::fill_n(g, 3 * n, 0.0);

  // The densities of the one-electron derivatives.
  stage_begin("DH");
  M* P = mi_addmma(D->table, Dx->table, D->col_list, Dx->col_list, D->row_start, 2.0, 2.0, -1.0, Dx->row_start, o0,
                   o0, dom, dp, n, nd, 0, 0, 0, kFrobenius);
  M *H00 = f.H00, *H02 = f.H02, *H01 = f.H01;
  zero(H00);
  mi_addmms(H00->table, P->table, o0, H00->col_list, P->col_list, H00->row_start, 1.0, P->row_start, 0, n, 0);
  mi_zerm0(P->table, o0, o0, P->col_list, P->row_start, n);
  M* Cs = sparse_from_snapshot(sparse_snapshot(H02, n), o2, o0, n);
  mi_mulnm(Cs->table, f.f2.data(), o2, o0, Cs->col_list, Cs->row_start, n);
  zero(H02);
  mi_mulmmo(Cs->table, P->table, H02->table, Cs->col_list, P->col_list, H02->col_list, 2.0, z2, Cs->row_start,
            P->row_start, H02->row_start, o2, o0, o0, dom, dp, n, nd, 1, 0, 1);
  zero(H01);
  mi_addmmo(H01->table, c.Gc->table, H01->col_list, c.Gc->col_list, H01->row_start, c.Gc->row_start, 4.0, o1, o0,
            dom, dp, n, nd, 1, 1);
  arena_free(P);
  stage_end("DH");

  stage_begin("Hx");
  qm_n2b_one_electron_x(g, H00, H02, H01, s, X, Z, qd);
  stage_end("Hx");

  // The two-electron densities: Delta D, B0 = Delta D + 2 Dx, B1 = G_c.
  const double* d0 = f.Z0.data();
  mi_addmv(D->table, d0, o0, D->col_list, D->row_start, n, -0.5);
  M* B0 = sparse_from_snapshot(sparse_snapshot(D, n), o0, o0, n);
  mi_addmms(B0->table, Dx->table, o0, B0->col_list, Dx->col_list, B0->row_start, 2.0, Dx->row_start, 0, n, 0);
  M* B1 = qm_n2b_pair_like(D, o1, o0, n, 1);
  mi_addmmo(B1->table, c.Gc->table, B1->col_list, c.Gc->col_list, B1->row_start, c.Gc->row_start, 1.0, o1, o0, dom, dp,
            n, nd, kPairWord, 1);
  QmN2cStore P0(o0, o0, n), J0(o0, o0, n), U(o1, o0, n);
  mi_addm0m(D->table, P0.table.data(), o0, o0, D->col_list, D->row_start, 2.0, n, 1);
  mi_addm0m(B0->table, J0.table.data(), o0, o0, B0->col_list, B0->row_start, 2.0, n, 1);
  mi_addm0m(B1->table, U.table.data(), o1, o0, B1->col_list, B1->row_start, 2.0, n, 1);
  P0.sum();
  J0.sum();
  U.sum();

  // The field on the atoms' positions: the relaxed deviation 2 (Delta D +
  // Dx) of every atom's diagonal block (the reference is the core's).
  if (f.field[0] != 0.0 || f.field[1] != 0.0 || f.field[2] != 0.0) {
    QmN2cStore Q(o0, o0, n);
    mi_addm0m(D->table, Q.table.data(), o0, o0, D->col_list, D->row_start, 2.0, n, 1);
    mi_addm0m(Dx->table, Q.table.data(), o0, o0, Dx->col_list, Dx->row_start, 2.0, n, 1);
    Q.sum();
    if (master) qm_HrxDn0(g, Q.table.data(), f.field, Z, qd, n);
  }

  stage_begin("R0x");
  std::vector<double> R(f.R0.size(), 0.0);
  std::vector<double*> pR(f.pR0.size(), nullptr);
  for (size_t i = 0; i < f.pR0.size(); ++i)
    if (f.pR0[i]) pR[i] = R.data() + (f.pR0[i] - f.R0.data());
  qm_DJ0a(P0.table.data(), J0.table.data(), pR.data(), o0, own, n);
  qm_DK0a(D->table, B0->table, pR.data(), o0, D->col_list, D->row_start, -2.0, own, n);
  qm_Rx0a(g, pR.data(), X, Z, qd, own, nc, nr, n);
  stage_end("R0x");

  stage_begin("Jx");
  qm_RxJ0s(g, P0.table.data(), J0.table.data(), X, Z, qd, gc, gr, n);
  qm_RxJ1s(g, U.table.data(), P0.table.data(), nullptr, nullptr, X, Z, qd, gc, gr, n);
  QmN2cStore V0(m.L0.data(), n), W0(m.L0.data(), n), X1(m.L1.data(), n);
  qm_dLn(P0.table.data(), V0.table.data(), m.L0.data(), Z, qd, 0, n);
  qm_dLn(J0.table.data(), W0.table.data(), m.L0.data(), Z, qd, 0, n);
  qm_dLn(U.table.data(), X1.table.data(), m.L1.data(), Z, qd, 1, n);
  for (double& q : X1.data) q *= 2.0;
  qm_UxJ(g, W0.table.data(), V0.table.data(), X, m.L0.data(), m.L0.data(), 0.5, ord, dst, dp, nd);
  qm_UxJ(g, X1.table.data(), V0.table.data(), X, m.L1.data(), m.L0.data(), 1.0, ord, dst, dp, nd);
  stage_end("Jx");

  stage_begin("Kx");
  qm_RxK0(g, D->table, B0->table, X, Z, qd, -2.0, D->col_list, D->row_start, n);
  if (m.exchange1) qm_RxK1(g, B1->table, D->table, nullptr, nullptr, X, -2.0, Z, qd, D->col_list, D->row_start, n);
  stage_end("Kx");

  stage_begin("J6x");
  std::vector<double> a(N + 1, 0.0), b(N + 1, 0.0), ma(n + 1, 0.0), mb(n + 1, 0.0);
  mi_addm0v(P0.table.data(), a.data(), o0, n, 1, 1.0);
  mi_addm0v(J0.table.data(), b.data(), o0, n, 1, 1.0);
  for (int k = 0; k < N; ++k) a[k] += d0[k], b[k] += d0[k];
  qm_R6xJs(g, a.data(), b.data(), X, Z, qd, o0, gc, gr, n);
  qm_d60n(ma.data(), a.data(), Z, qd, n);
  qm_d60n(mb.data(), b.data(), Z, qd, n);
  for (double& q : mb) q *= 0.5;
  qm_U6xJ(g, ma.data(), mb.data(), X, ord, dst, dp, nd);
  stage_end("J6x");

  stage_begin("K6x");
  qm_R6xK(g, D->table, B0->table, X, Z, qd, -2.0, D->col_list, D->row_start, n);
  stage_end("K6x");
  arena_free(B0);
  mi_addmv(D->table, d0, o0, D->col_list, D->row_start, n, 0.5);
  mpi_message(g, 3 * n, kMsgDouble, 0, '+');
  mpi_message(g, 3 * n, kMsgDouble, 0, 'b');
}

}  // namespace qv
