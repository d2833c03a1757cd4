// Gradient and dipole of the hybrid-orbital SCF with shell set 1 at second
// order. The second-order term reaches the gradient through W2 = 1/2
// d tr(P F2)/dV: as 4 W2 on the one-electron coupling H01 (E holds
// 2 tr(F2 P)) and as a second density, beside dP, in the term-1
// contractions. The r^-6 term takes the whole populations diag(2 dP) + Z0,
// the reference part of Heff's diagonal included. An external field adds
// the force on every atom's net charge (the core-field term of E0 and the
// atom-position part of the field's one-electron term).
//
// Tests: tests/models/qm/energy/n2b3_scf_mpi_test.cpp (central
// differences of the SCF energy).
#include "models/qm/energy/n2b/n2b3_gradient.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/fock/cutoff_dipole_n.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/fock/owned_one_centre.hpp"
#include "models/qm/fock/sparse_jk_n.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/stage_timer.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

void clear(SparseBlockMatrix* M) { std::fill_n(M->table[0], M->count, 0.0); }

}  // namespace

void qm_n2b3_gradient(double* Gout, double* Mout, QmN2b3Work& w) {
  const QmN2bSetup& s = *w.s;
  QmN2bFixed& f = *w.f;
  const int n = s.n;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *o2 = s.off2.data();
  const int32_t *gc = s.G.cols.data(), *gr = s.G.rows.data(), *mc = s.M.cols.data(), *mr = s.M.rows.data();
  const int32_t *nc = s.rr.cols.data(), *nr = s.rr.rows.data(), *own = s.process.data();
  const double* X = w.xyz;
  SparseBlockMatrix *P = w.c->P, *Heff = f.Heff;
  std::vector<double> grad(3 * static_cast<size_t>(n) + 1, 0.0);
  double mu[3] = {0.0, 0.0, 0.0};

  // The effective one-electron densities in the storage of the matrices.
  stage_begin("DH");
  clear(Heff);
  mi_addmms(Heff->table, P->table, o0, Heff->col_list, P->col_list, Heff->row_start, 2.0, P->row_start, 0, n, 0);
  clear(f.H00);
  mi_addmms(f.H00->table, Heff->table, o0, f.H00->col_list, Heff->col_list, f.H00->row_start, 1.0, Heff->row_start, 0,
            n, 0);
  mi_zerm0(Heff->table, o0, o0, Heff->col_list, Heff->row_start, n);
  SparseBlockMatrix* Cs = qm_n2b3_like(f.H02, o2, o0, n, 0);
  std::copy_n(f.H02->table[0], f.H02->count, Cs->table[0]);
  mi_mulnm(Cs->table, f.f2.data(), o2, o0, Cs->col_list, Cs->row_start, n);
  clear(f.H02);
  mi_mulmmo(Cs->table, Heff->table, f.H02->table, Cs->col_list, Heff->col_list, f.H02->col_list, 2.0, s.screen,
            Cs->row_start, Heff->row_start, f.H02->row_start, o2, o0, o0, s.domain.data(), s.dproc.data(), n, s.nd, 1,
            0, 1);
  arena_free(Cs);
  clear(f.H01);
  mi_addmmo(f.H01->table, w.W2->table, f.H01->col_list, w.W2->col_list, f.H01->row_start, w.W2->row_start, 4.0, o1,
            o0, s.domain.data(), s.dproc.data(), n, s.nd, 1, 1);
  stage_end("DH");

  stage_begin("Hx");
  qm_E0xn(grad.data(), X, w.Z, w.qd, gc, gr, nc, nr, n);
  qm_Hxn(grad.data(), f.H00->table, X, w.Z, w.qd, gc, gr, 0, n);
  qm_Vxn(grad.data(), f.H00->table, X, w.Z, w.qd, gc, gr, nc, nr, 0, n);
  qm_Hxn(grad.data(), f.H02->table, X, w.Z, w.qd, mc, mr, -1, n);
  qm_Hxn(grad.data(), f.H01->table, X, w.Z, w.qd, mc, mr, 1, n);
  qm_Vxn(grad.data(), f.H01->table, X, w.Z, w.qd, mc, mr, nc, nr, 1, n);
  qm_Hrn(f.H00->table, mu, X, w.Z, w.qd, gc, gr, 0, n, 1);
  qm_Hrn(f.H01->table, mu, X, w.Z, w.qd, mc, mr, 1, n, 1);
  stage_end("Hx");

  // The two-electron densities: dP, and W2 in the pair form of P's pattern.
  mi_addmv(P->table, f.Z0.data(), o0, P->col_list, P->row_start, n, -0.5);
  SparseBlockMatrix* Gh = qm_n2b3_like(P, o1, o0, n, 1);
  mi_addmmo(Gh->table, w.W2->table, Gh->col_list, w.W2->col_list, Gh->row_start, w.W2->row_start, 1.0, o1, o0,
            s.domain.data(), s.dproc.data(), n, s.nd, 8, 1);
  QmN2b3Store S, Xs, m0, m1;
  S.blocks(o0, o0, n), Xs.blocks(o1, o0, n), m0.moments(w.L0.data(), n), m1.moments(w.L1.data(), n);
  mi_addm0m(P->table, S.at.data(), o0, o0, P->col_list, P->row_start, 2.0, n, 1);
  mi_addm0m(Gh->table, Xs.at.data(), o1, o0, Gh->col_list, Gh->row_start, 2.0, n, 1);
  S.sum();
  Xs.sum();
  // The field on the net charge of every atom: its core charge (the
  // reference populations Z0) less its electrons, -tr(S_i) in all.
  if (master) qm_HrxDn0(grad.data(), S.at.data(), f.field, w.Z, w.qd, n);
  qm_dLn(S.at.data(), m0.at.data(), w.L0.data(), w.Z, w.qd, 0, n);
  qm_dLn(Xs.at.data(), m1.at.data(), w.L1.data(), w.Z, w.qd, 1, n);
  for (double& v : m1.data) v *= 2.0;

  stage_begin("R0x");
  std::fill(f.R0.begin(), f.R0.end(), 0.0);
  qm_DJ0a(S.at.data(), nullptr, f.pR0.data(), o0, own, n);
  qm_DK0a(P->table, nullptr, f.pR0.data(), o0, P->col_list, P->row_start, -2.0, own, n);
  qm_Rx0a(grad.data(), f.pR0.data(), X, w.Z, w.qd, own, nc, nr, n);
  stage_end("R0x");

  stage_begin("Jx");
  qm_RxJ0s(grad.data(), S.at.data(), nullptr, X, w.Z, w.qd, gc, gr, n);
  qm_RxJ1s(grad.data(), Xs.at.data(), S.at.data(), nullptr, nullptr, X, w.Z, w.qd, gc, gr, n);
  qm_UxJ(grad.data(), m0.at.data(), m0.at.data(), X, w.L0.data(), w.L0.data(), 0.5, s.order.data(), s.dstart.data(),
         s.dproc.data(), s.nd);
  qm_UxJ(grad.data(), m1.at.data(), m0.at.data(), X, w.L1.data(), w.L0.data(), 1.0, s.order.data(), s.dstart.data(),
         s.dproc.data(), s.nd);
  stage_end("Jx");

  stage_begin("Kx");
  qm_RxK0(grad.data(), P->table, nullptr, X, w.Z, w.qd, -2.0, P->col_list, P->row_start, n);
  qm_RxK1(grad.data(), Gh->table, P->table, nullptr, nullptr, X, -2.0, w.Z, w.qd, P->col_list, P->row_start, n);
  stage_end("Kx");

  std::vector<double> sv(std::max(s.N, 1), 0.0), d6(std::max(n, 1), 0.0);
  mi_addm0v(S.at.data(), sv.data(), o0, n, 1, 1.0);
  for (int p = 0; p < s.N; ++p) sv[p] += f.Z0[p];
  qm_d60n(d6.data(), sv.data(), w.Z, w.qd, n);
  stage_begin("J6x");
  qm_R6xJs(grad.data(), sv.data(), nullptr, X, w.Z, w.qd, o0, gc, gr, n);
  qm_U6xJ(grad.data(), d6.data(), nullptr, X, s.order.data(), s.dstart.data(), s.dproc.data(), s.nd);
  stage_end("J6x");
  stage_begin("K6x");
  qm_R6xK(grad.data(), P->table, nullptr, X, w.Z, w.qd, -2.0, P->col_list, P->row_start, n);
  stage_end("K6x");
  arena_free(Gh);
  mi_addmv(P->table, f.Z0.data(), o0, P->col_list, P->row_start, n, 0.5);

  if (n > 0) mpi_message(grad.data(), 3 * n, kMsgDouble, 0, '+');
  mpi_message(mu, 3, kMsgDouble, 0, '+');
  if (!master) return;
  std::copy_n(grad.data(), 3 * n, Gout);
  double gmax = 0.0;
  for (int a = 0; a < n; ++a)
    gmax = std::max(gmax, std::sqrt(grad[3 * a] * grad[3 * a] + grad[3 * a + 1] * grad[3 * a + 1] +
                                    grad[3 * a + 2] * grad[3 * a + 2]));
  for (int c = 0; c < 3; ++c) Mout[c] += mu[c];
  std::printf(" gmax = %10.8lf\n", gmax);
  std::fflush(stdout);
}

}  // namespace qv
