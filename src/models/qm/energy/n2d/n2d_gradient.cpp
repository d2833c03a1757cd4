// The nuclear gradient and the electronic dipole of the purification SCF.
// The energy is stationary in D only within the purification's constraint
// set, so the gradient is the Hellmann-Feynman form at the final D: the
// one-electron blocks contracted with W = 2 D (the set-2 fold through
// 2 W H02 diag(f2), the set-1 coupling through 4 G2), the one-centre and
// two-centre tensors with the density products of dD, the long-range
// multipoles with the moments m0 and m1, and the r^-6 terms with the
// populations q = diag(S) + d0; in a field, the force (core charge -
// electrons) E on every atom.
//
// Tests: tests/models/qm/energy/n2d_driver_mpi_test.cpp (central
// differences of the energy, a zero sum, 1, 2 and 3 processes).
#include <algorithm>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/n2d/n2d_scf.hpp"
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
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/stage_timer.hpp"
#include "runtime/timer.hpp"

namespace qv {
namespace {

using M = SparseBlockMatrix;

void clear(M* A) { std::fill_n(A->table[0], A->count, 0.0); }

}  // namespace

void qm_n2d_gradient(double* gradient, double* dipole, QmN2dWork& w, const double* xyz, const int32_t* Z,
                     const char* qd) {
  const QmN2bSetup& s = w.s;
  QmN2bFixed& f = w.f;
  const int n = s.n, nd = s.nd;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *o2 = s.off2.data(), *own = s.process.data();
  const int32_t *dom = s.domain.data(), *dp = s.dproc.data();
  const int32_t *Gc_ = s.G.cols.data(), *Gr_ = s.G.rows.data(), *nc = s.rr.cols.data(), *nr = s.rr.rows.data();
  const int32_t *ord = s.order.data(), *ds = s.dstart.data();
  const int32_t *L0 = w.L0.data(), *L1 = w.L1.data();
  M *D = w.D, *G2 = w.G2;

  stage_begin("DH");
  M* W = f.Heff;
  clear(W);
  mi_addmms(W->table, D->table, o0, W->col_list, D->col_list, W->row_start, 2.0, D->row_start, 0, n, 0);
  M* H00 = f.H00;
  clear(H00);
  mi_addmms(H00->table, W->table, o0, H00->col_list, W->col_list, H00->row_start, 1.0, W->row_start, 0, n, 0);
  mi_zerm0(W->table, o0, o0, W->col_list, W->row_start, n);
  M* H02 = f.H02;
  {
    M* T = mi_ma0(n);
    std::copy(H02->row_start, H02->row_start + n + 1, T->row_start);
    T = mi_ma1(T, n);
    std::copy(H02->col_list, H02->col_list + H02->row_start[n], T->col_list);
    T = mi_ma(T, o2, o0, n, 0);
    std::copy_n(H02->table[0], H02->count, T->table[0]);
    mi_mulnm(T->table, f.f2.data(), o2, o0, T->col_list, T->row_start, n);
    clear(H02);
    mi_mulmmo(T->table, W->table, H02->table, T->col_list, W->col_list, H02->col_list, 2.0, s.z / 32, T->row_start,
              W->row_start, H02->row_start, o2, o0, o0, dom, dp, n, nd, 1, 0, 1);
    arena_free(T);
  }
  M* H01 = f.H01;
  clear(H01);
  mi_addmmo(H01->table, G2->table, H01->col_list, G2->col_list, H01->row_start, G2->row_start, 4.0, o1, o0, dom, dp,
            n, nd, 1, 1);
  stage_end("DH");

  timer("Ex", '0');
  timer("Ex", '-');
  std::vector<double> g(3 * static_cast<size_t>(n) + 1, 0.0);
  double mu[3] = {0.0, 0.0, 0.0};
  stage_begin("Hx");
  qm_E0xn(g.data(), xyz, Z, qd, Gc_, Gr_, nc, nr, n);
  qm_Hxn(g.data(), H00->table, xyz, Z, qd, H00->col_list, H00->row_start, 0, n);
  qm_Vxn(g.data(), H00->table, xyz, Z, qd, H00->col_list, H00->row_start, nc, nr, 0, n);
  qm_Hxn(g.data(), H02->table, xyz, Z, qd, H02->col_list, H02->row_start, -1, n);
  qm_Hxn(g.data(), H01->table, xyz, Z, qd, H01->col_list, H01->row_start, 1, n);
  qm_Vxn(g.data(), H01->table, xyz, Z, qd, H01->col_list, H01->row_start, nc, nr, 1, n);
  qm_Hrn(H00->table, mu, xyz, Z, qd, H00->col_list, H00->row_start, 0, n, 1);
  qm_Hrn(H01->table, mu, xyz, Z, qd, H01->col_list, H01->row_start, 1, n, 1);
  stage_end("Hx");

  mi_addmv(D->table, f.Z0.data(), o0, D->col_list, D->row_start, n, -0.5);
  M* GD = mi_ma0(n);
  std::copy(D->row_start, D->row_start + n + 1, GD->row_start);
  GD = mi_ma1(GD, n);
  std::copy(D->col_list, D->col_list + D->row_start[n], GD->col_list);
  GD = mi_ma(GD, o1, o0, n, 1);
  clear(GD);
  mi_addmmo(GD->table, G2->table, GD->col_list, G2->col_list, GD->row_start, G2->row_start, 1.0, o1, o0, dom, dp, n,
            nd, 8, 1);

  stage_begin("R0x");
  std::fill(f.R0.begin(), f.R0.end(), 0.0);
  qm_DJ0a(w.S.at.data(), nullptr, f.pR0.data(), o0, own, n);
  qm_DK0a(D->table, nullptr, f.pR0.data(), o0, D->col_list, D->row_start, -2.0, own, n);
  qm_Rx0a(g.data(), f.pR0.data(), xyz, Z, qd, own, nc, nr, n);
  stage_end("R0x");

  stage_begin("Jx");
  qm_RxJ0s(g.data(), w.S.at.data(), nullptr, xyz, Z, qd, Gc_, Gr_, n);
  qm_RxJ1s(g.data(), w.S1.at.data(), w.S.at.data(), nullptr, nullptr, xyz, Z, qd, Gc_, Gr_, n);
  qm_UxJ(g.data(), w.m0.at.data(), w.m0.at.data(), xyz, L0, L0, 0.5, ord, ds, dp, nd);
  qm_UxJ(g.data(), w.m1.at.data(), w.m0.at.data(), xyz, L1, L0, 1.0, ord, ds, dp, nd);
  stage_end("Jx");

  stage_begin("Kx");
  qm_RxK0(g.data(), D->table, nullptr, xyz, Z, qd, -2.0, D->col_list, D->row_start, n);
  qm_RxK1(g.data(), GD->table, D->table, nullptr, nullptr, xyz, -2.0, Z, qd, D->col_list, D->row_start, n);
  stage_end("Kx");

  std::vector<double> q(s.N > 0 ? s.N : 1, 0.0), d6(n > 0 ? n : 1, 0.0);
  mi_addm0v(w.S.at.data(), q.data(), o0, n, 1, 1.0);
  for (int p = 0; p < s.N; ++p) q[p] += f.Z0[p];
  stage_begin("J6x");
  qm_R6xJs(g.data(), q.data(), nullptr, xyz, Z, qd, o0, Gc_, Gr_, n);
  qm_d60n(d6.data(), q.data(), Z, qd, n);
  qm_U6xJ(g.data(), d6.data(), nullptr, xyz, ord, ds, dp, nd);
  stage_end("J6x");
  stage_begin("K6x");
  qm_R6xK(g.data(), D->table, nullptr, xyz, Z, qd, -2.0, D->col_list, D->row_start, n);
  stage_end("K6x");

  // The field's force on every atom, (core charge - electrons) E: the field
  // term of the fixed one-electron blocks moves with the atoms' positions.
  if (master)
    for (int a = 0; a < n; ++a) {
      const double unit[3] = {1.0, 0.0, 0.0};
      double core[3] = {0.0, 0.0, 0.0}, electrons = 0.0;
      qm_rd0(core, unit, Z + a, qd, 1);
      for (int p = o0[a]; p < o0[a + 1]; ++p) electrons += q[p];
      for (int c = 0; c < 3; ++c) g[3 * a + c] += (core[0] - electrons) * f.field[c];
    }

  arena_free(GD);
  mi_addmv(D->table, f.Z0.data(), o0, D->col_list, D->row_start, n, 0.5);
  mpi_message(g.data(), 3 * int64_t{n}, kMsgDouble, 0, '+');
  mpi_message(mu, 3, kMsgDouble, 0, '+');
  timer("Ex", '+');
  timer("Ex", 'r');
  if (master) {
    std::copy_n(g.data(), 3 * static_cast<size_t>(n), gradient);
    for (int c = 0; c < 3; ++c) dipole[c] += mu[c];
  }
}

}  // namespace qv
