// The relaxed gradient of the hybrid-orbital SCF. The multipliers move the
// density as an SCF step would, to first order: the transforms turn as
// Y R(t) (first order Y X(t), X antisymmetric from the angles), the
// occupied cluster orbitals take in the virtual ones (D_c changes by
// W U_o' + U_o W', W = U_v u_c), and P = Y D Y' follows by the product rule.
// The one-electron energy tr(Deff Heff), Heff = H00 + H02 f2 H02' off the
// atoms, changes with the coordinates through H00 (density Deff), through
// both factors of the downfolded term (density 2 Deff' H02 f2 on H02) and
// through H01 by the set-1 correction; its field derivative is the
// electronic dipole of the H00 and H01 densities. In a field the positions
// enter E0 (the core dipole) and H00's diagonal blocks (-E . R_i), so the
// net charge of every atom feels the field.
// The two-electron energies are quadratic in dP = P - diag(Z0)/2, so the
// Lagrangian E(dP) + dE/dP . Pr has the coordinate derivative of the
// bilinear forms B(dP, dP + 2 Pr) / 2: the Coulomb-like ones take S = 2 dP
// and U = 4 (Pr + dP/2), exchange dP and Pr + dP/2 (factor -4), and the
// r^-6 Coulomb form the total diagonals s = 2 P and u = 4 Pr + 2 P, which
// also carry the reference terms of E0 and Heff.
// The corrections' gradient by the SCF parameters is the SCF gradient's
// form with Fg for the Fock matrix (2 U_v' F_c U_o for the rotations, the
// hybrid-block gradient for the angles), to which the E2 gradients add by
// the chain rule: U_v' G_o - G_v' U_o for the rotations of the orbitals U,
// and the transforms' gradient before it is turned into angles. The
// second-order density enters Fg through the two-electron Fock-like matrix
// it makes, as a density change would in the SCF. The set-1 correction
// depends on the density through the coupling V = H01 + (its term-1
// Coulomb-like blocks less its term-1 exchange), linear in dP: its
// back-contribution Gd gives the set-0 potentials of those terms, and the
// same contractions differentiated give their coordinate derivative.
//
// Tests: tests/models/qm/energy/n2b_gradient_mpi_test.cpp (the relaxation
// density against central differences of the density along the rotated
// transforms and cluster orbitals, on 1, 2 and 3 processes; the one-electron
// gradient and dipole against central differences of E0 + tr(Deff Heff) in
// the coordinates and in the field at a fixed density; the whole gradient
// against those of the SCF energy's Lagrangian at a fixed density; the
// corrections' gradient against those of tr(Fg P) + E2 along the
// parameters; the response matrix against second differences of the SCF
// energy; the set-1 coupling's Fock-like derivative against its linear
// form, its coordinate derivative against central differences).
#include "models/qm/energy/n2b/n2b_gradient.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/stage_timer.hpp"
#include "runtime/timer.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/fock/cutoff_dipole_n.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/fock/owned_one_centre.hpp"
#include "models/qm/fock/sparse_jk_n.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "models/qm/hybrid/distributed_group_terms.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/hybrid/distributed_products.hpp"
#include "models/qm/hybrid/distributed_sums.hpp"
#include "models/qm/hybrid/rotation_parametrisation.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "models/qm/sparse/sparse_snapshot.hpp"
#include "numlib/numerics/splines.hpp"

namespace qv {

namespace {

// Per-atom blocks on every process: squares over set 0 (or set-0 rows by
// columns co), or moment tables of given orders, with their pointer table.
struct AtomStore {
  std::vector<double> data;
  std::vector<double*> p;
  AtomStore(const int32_t* co, const int32_t* ro, int n) : p(n + 1, nullptr) {
    data.assign(mi_a0n(nullptr, co, ro, n) + 1, 0.0);
    p[0] = data.data();
    mi_a0n(p.data(), co, ro, n);
  }
  AtomStore(const int32_t* orders, int n) : p(n + 1, nullptr) {
    data.assign(mi_a0l(nullptr, orders, n) + 1, 0.0);
    p[0] = data.data();
    mi_a0l(p.data(), orders, n);
  }
  void sum() { hybrid::sum_all(data.data(), static_cast<int64_t>(data.size()) - 1); }
};

}  // namespace

void qm_n2b_relaxation(SparseBlockMatrix* Pr, double* const* dY, double* const* dD, const double* lambda,
                       const QmN2bClusters& c, const QmN2bSetup& s) {
  const int n = s.n, Nc = c.Nc;
  const int32_t *o0 = s.off0.data(), *coff = c.coff.data();
  qm_Cxaa(dY, c.pY.data(), lambda, o0, s.process.data(), n);
  hybrid::sum_square(dY, o0, n);
  for (int k = 0; k < Nc; ++k) std::fill_n(dD[k], int64_t{coff[k + 1] - coff[k]} * (coff[k + 1] - coff[k] + 1) / 2, 0.0);
  qm_n1_Dxm(dD, lambda + s.nt, c.pU.data(), coff, c.nocc.data(), c.cproc.data(), Nc);
  hybrid::sum_packed(dD, coff, Nc);
  std::memset(Pr->table[0], 0, sizeof(double) * static_cast<size_t>(Pr->count));
  qm_n1_DBm(Pr->table, dD, c.pY.data(), o0, c.pairs.data(), Pr->col_list, Pr->row_start, n);
  qm_n1_DBxm(Pr->table, c.pD.data(), dY, c.pY.data(), o0, c.pairs.data(), Pr->col_list, Pr->row_start, n);
}

void qm_n2b_one_electron_x(double* g, const SparseBlockMatrix* D00, const SparseBlockMatrix* D02,
                           const SparseBlockMatrix* D01, const QmN2bSetup& s, const double* xyz, const int32_t* Z,
                           const char* qd) {
  const int n = s.n;
  const int32_t *nc = s.rr.cols.data(), *nr = s.rr.rows.data();
  const int32_t *gc = s.G.cols.data(), *gr = s.G.rows.data(), *mc = s.M.cols.data(), *mr = s.M.rows.data();
  qm_E0xn(g, xyz, Z, qd, gc, gr, nc, nr, n);
  qm_Hxn(g, D00->table, xyz, Z, qd, gc, gr, 0, n);
  qm_Vxn(g, D00->table, xyz, Z, qd, gc, gr, nc, nr, 0, n);
  qm_Hxn(g, D02->table, xyz, Z, qd, mc, mr, -1, n);
  qm_Hxn(g, D01->table, xyz, Z, qd, mc, mr, 1, n);
  qm_Vxn(g, D01->table, xyz, Z, qd, mc, mr, nc, nr, 1, n);
}

void qm_n2b_one_electron_gradient(double* g, double* mu, SparseBlockMatrix* Deff, SparseBlockMatrix* Gc,
                                  QmN2bFixed* f, const QmN2bSetup& s, const double* xyz, const int32_t* Z,
                                  const char* qd) {
  const int n = s.n;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *o2 = s.off2.data();
  const int32_t *gc = s.G.cols.data(), *gr = s.G.rows.data(), *mc = s.M.cols.data(), *mr = s.M.rows.data();
  SparseBlockMatrix *D00 = f->H00, *D02 = f->H02, *D01 = f->H01;
  auto clear = [](SparseBlockMatrix* A) { std::memset(A->table[0], 0, sizeof(double) * static_cast<size_t>(A->count)); };
  // H00's density, then the downfolded term's over the blocks off the atoms.
  clear(D00);
  mi_addmms(D00->table, Deff->table, o0, D00->col_list, Deff->col_list, D00->row_start, 1.0, Deff->row_start, 0, n, 0);
  mi_zerm0(Deff->table, o0, o0, Deff->col_list, Deff->row_start, n);
  SparseBlockMatrix* Cs = sparse_from_snapshot(sparse_snapshot(f->H02, n), o2, o0, n);
  mi_mulnm(Cs->table, f->f2.data(), o2, o0, Cs->col_list, Cs->row_start, n);
  clear(D02);
  mi_mulmmo(Cs->table, Deff->table, D02->table, Cs->col_list, Deff->col_list, D02->col_list, 2.0, s.z / 32,
            Cs->row_start, Deff->row_start, D02->row_start, o2, o0, o0, s.domain.data(), s.dproc.data(), n, s.nd, 1, 0,
            1);
  arena_free(Cs);
  clear(D01);
  if (Gc)
    mi_addmmo(D01->table, Gc->table, D01->col_list, Gc->col_list, D01->row_start, Gc->row_start, 4.0, o1, o0,
              s.domain.data(), s.dproc.data(), n, s.nd, 1, 1);
  // The derivatives of every one-electron term at these densities.
  qm_n2b_one_electron_x(g, D00, D02, D01, s, xyz, Z, qd);
  qm_Hrn(D00->table, mu, xyz, Z, qd, gc, gr, 0, n, 1);
  qm_Hrn(D01->table, mu, xyz, Z, qd, mc, mr, 1, n, 1);
  // The field pulls on the charges: the core dipole of E0 (master) and the
  // -E . R_i of the diagonal blocks of H00, weighted by their populations.
  std::vector<double> q(n > 0 ? n : 1, 0.0);
  qm_q0(q.data(), Z, qd, n);
  for (int i = 0; i < n; ++i) {
    double N = 0.0;
    for (int e = D00->row_start[i]; e < D00->row_start[i + 1]; ++e)
      if (D00->col_list[e] == i)
        for (int p = 0, m = o0[i + 1] - o0[i]; p < m; ++p) N += D00->table[e][p * m + p];
    const double charge = (master ? q[i] : 0.0) - N;
    for (int c = 0; c < 3; ++c) g[3 * i + c] += charge * f->field[c];
  }
}

void qm_n2b_correction_gradient(double* gc, SparseBlockMatrix* Fg, const double* const* gY2, const double* const* gC2,
                                const QmN2bClusters& c, const QmN2bSetup& s, int print) {
  const int n = s.n, Nc = c.Nc, nt = s.nt, len = nt + c.nvo;
  const int32_t *o0 = s.off0.data(), *coff = c.coff.data(), *own = c.cproc.data();
  // The rotations: the cluster blocks of Fg, then the E2 orbital gradient.
  std::vector<double> Fc(c.D.size(), 0.0);  // packed per cluster, as the densities
  std::vector<double*> pF(Nc + 1, nullptr);
  for (int k = 0; k < Nc; ++k) pF[k] = Fc.data() + (c.pD[k] - c.pD[0]);
  qm_n1_HBm(pF.data(), Fg->table, c.pY.data(), o0, c.pairs.data(), Fg->col_list, Fg->row_start, own, n);
  qm_n1_Gm(gc + nt, pF.data(), c.pU.data(), coff, c.nocc.data(), own, Nc);
  if (gY2) qm_n1_Ym(gc + nt, gC2, c.pU.data(), coff, c.nocc.data(), own, Nc);
  // The angles: the hybrid-block gradient, the E2 one added once complete.
  std::vector<double> H(c.Y.size(), 0.0);
  std::vector<double*> pH(n + 1, nullptr);
  for (int i = 0; i < n; ++i) pH[i] = H.data() + (c.pY[i] - c.pY[0]);
  qm_n1_HBgm(c.pD.data(), Fg->table, pH.data(), c.pY.data(), o0, c.pairs.data(), Fg->col_list, Fg->row_start, own, n);
  hybrid::sum_square(pH.data(), o0, n);
  if (gY2)
    for (int i = 0; i < n; ++i)
      for (int64_t k = 0, m = int64_t{o0[i + 1] - o0[i]} * (o0[i + 1] - o0[i]); k < m; ++k) pH[i][k] += gY2[i][k];
  qm_Gaa(gc, pH.data(), c.pY.data(), o0, s.process.data(), n);
  hybrid::sum0(gc, len);
  if (master && print) {
    std::printf(" g = %10.8lf, %10.8lf\n", nt > 0 ? absmax(gc, nt) : 0.0, c.nvo > 0 ? absmax(gc + nt, c.nvo) : 0.0);
    std::fflush(stdout);
  }
}

void qm_n2b_coupling_fock(SparseBlockMatrix* Fg, SparseBlockMatrix* Gd, SparseBlockMatrix* Fc, const QmN2bClusters& c,
                          const QmN2bFixed& f, const QmN2bSetup& s, const double* xyz, const int32_t* Z,
                          const char* qd) {
  const int n = s.n;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *own = s.process.data();
  const int32_t *gc = s.G.cols.data(), *gr = s.G.rows.data(), *dc = Gd->col_list, *dr = Gd->row_start;
  // The Coulomb-like part: set-0 potentials of the atoms' mixed blocks.
  timer("J", '-');
  AtomStore X(o1, o0, n), U(o0, o0, n);
  mi_addm0m(Gd->table, X.p.data(), o1, o0, dc, dr, 2.0, n, 1);
  X.sum();
  qm_FJ1a(U.p.data(), X.p.data(), f.pR1.data(), o0, o1, own, n, -1);
  qm_FJ1s(U.p.data(), X.p.data(), xyz, Z, qd, gc, gr, n, -1);
  std::vector<int32_t> L0(n + 1, 0), L1(n + 1, 0);
  qm_Ldn(L0.data(), Z, qd, 0, n);
  qm_Ldn(L1.data(), Z, qd, 1, n);
  AtomStore V1(L1.data(), n), W0(L0.data(), n);
  qm_dLn(X.p.data(), V1.p.data(), L1.data(), Z, qd, 1, n);
  for (double& x : V1.data) x *= 2.0;
  qm_UJ(W0.p.data(), V1.p.data(), xyz, L0.data(), L1.data(), s.order.data(), s.dstart.data(), s.dproc.data(), s.nd);
  qm_vLn(U.p.data(), W0.p.data(), L0.data(), Z, qd, 0, n);
  U.sum();
  timer("J", '+');
  // The exchange part, over the density pattern.
  SparseBlockMatrix* M0 = sparse_from_snapshot(sparse_snapshot(c.P, n), o0, o0, n);
  std::memset(M0->table[0], 0, sizeof(double) * static_cast<size_t>(M0->count));
  if (qmp::geti(qd, qmp::kKOption2) != 0) {
    timer("K", '-');
    qm_FK1a(M0->table, Gd->table, f.pR1.data(), o0, o1, dc, dr, own, n, -1);
    qm_FK1(M0->table, Gd->table, xyz, Z, qd, dc, dr, n, -1);
    timer("K", '+');
  }
  for (int32_t k = 0; k < M0->count; ++k) M0->table[0][k] = -M0->table[0][k];
  mi_addm0m(M0->table, U.p.data(), o0, o0, M0->col_list, M0->row_start, 1.0, n, 0);
  if (Fc) for (int32_t k = 0; k < M0->count; ++k) M0->table[0][k] += Fc->table[0][k];
  std::memset(Fg->table[0], 0, sizeof(double) * static_cast<size_t>(Fg->count));
  mi_addmms(Fg->table, M0->table, o0, Fg->col_list, M0->col_list, Fg->row_start, 1.0, M0->row_start, 0, n, 0);
  arena_free(M0);
}

void qm_n2b_response_fock(SparseBlockMatrix* Fg, SparseBlockMatrix* P2, const QmN2bClusters& c, const QmN2bFixed& f,
                          const QmN2bSetup& s, const double* xyz, const int32_t* Z, const char* qd) {
  const int n = s.n, N = s.N;
  const int32_t *o0 = s.off0.data(), *gc = s.G.cols.data(), *gr = s.G.rows.data(), *own = s.process.data();
  SparseBlockMatrix* Wd = sparse_from_snapshot(sparse_snapshot(c.P, n), o0, o0, n);
  std::memset(Wd->table[0], 0, sizeof(double) * static_cast<size_t>(Wd->count));
  mi_addmms(Wd->table, P2->table, o0, Wd->col_list, P2->col_list, Wd->row_start, 1.0, P2->row_start, 0, n, 0);
  const int32_t *wc = Wd->col_list, *wr = Wd->row_start;
  timer("J_x", '-');
  AtomStore S(o0, o0, n), U(o0, o0, n);
  mi_addm0m(Wd->table, S.p.data(), o0, o0, wc, wr, 2.0, n, 1);
  S.sum();
  qm_FJ0a(U.p.data(), S.p.data(), f.pR0.data(), o0, own, n);
  qm_FJ0s(U.p.data(), S.p.data(), xyz, Z, qd, gc, gr, n);
  std::vector<int32_t> L0(n + 1, 0);
  qm_Ldn(L0.data(), Z, qd, 0, n);
  AtomStore V(L0.data(), n), W(L0.data(), n);
  qm_dLn(S.p.data(), V.p.data(), L0.data(), Z, qd, 0, n);
  qm_UJ(W.p.data(), V.p.data(), xyz, L0.data(), L0.data(), s.order.data(), s.dstart.data(), s.dproc.data(), s.nd);
  qm_vLn(U.p.data(), W.p.data(), L0.data(), Z, qd, 0, n);
  U.sum();
  timer("J_x", '+');
  timer("J6_x", '-');
  std::vector<double> s6(N + 1, 0.0), a(N + 1, 0.0), d6(n + 1, 0.0), v6(n + 1, 0.0);
  mi_addm0v(S.p.data(), s6.data(), o0, n, 1, 1.0);
  qm_F6Js(a.data(), s6.data(), xyz, Z, qd, o0, gc, gr, n);
  qm_d60n(d6.data(), s6.data(), Z, qd, n);
  qm_U6J(v6.data(), d6.data(), xyz, s.order.data(), s.dstart.data(), s.dproc.data(), s.nd);
  qm_v60n(a.data(), v6.data(), Z, qd, n);
  hybrid::sum_all(a.data(), N);
  timer("J6_x", '+');
  SparseBlockMatrix* M = sparse_from_snapshot(sparse_snapshot(Wd, n), o0, o0, n);
  std::memset(M->table[0], 0, sizeof(double) * static_cast<size_t>(M->count));
  timer("K_x", '-');
  qm_FK0a(M->table, Wd->table, f.pR0.data(), o0, wc, wr, own, n);
  qm_FK0(M->table, Wd->table, xyz, Z, qd, wc, wr, n);
  timer("K_x", '+');
  timer("K6_x", '-');
  qm_F6K(M->table, Wd->table, xyz, Z, qd, wc, wr, n);
  timer("K6_x", '+');
  for (int32_t k = 0; k < M->count; ++k) M->table[0][k] = -M->table[0][k];
  mi_addm0m(M->table, U.p.data(), o0, o0, wc, wr, 1.0, n, 0);
  mi_addmv(M->table, a.data(), o0, wc, wr, n, 1.0);
  mi_addmms(Fg->table, M->table, o0, Fg->col_list, wc, Fg->row_start, 1.0, wr, 0, n, 0);
  arena_free(Wd);
}

void qm_n2b_two_electron_gradient(double* g, SparseBlockMatrix* P, SparseBlockMatrix* Pr, SparseBlockMatrix* Gh,
                                  QmN2bFixed* f, const QmN2bSetup& s, const double* xyz, const int32_t* Z,
                                  const char* qd) {
  const int n = s.n, N = s.N;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data();
  const int32_t *nc = s.rr.cols.data(), *nr = s.rr.rows.data(), *gc = s.G.cols.data(), *gr = s.G.rows.data();
  const int32_t *pc = P->col_list, *pr = P->row_start, *own = s.process.data();
  const int32_t *order = s.order.data(), *dstart = s.dstart.data(), *dproc = s.dproc.data();
  // dP, and Pr + dP/2 in Pr's place.
  mi_addmv(P->table, f->Z0.data(), o0, pc, pr, n, -0.5);
  for (int32_t k = 0; k < P->count; ++k) Pr->table[0][k] += 0.5 * P->table[0][k];
  AtomStore S(o0, o0, n), U(o0, o0, n);
  mi_addm0m(P->table, S.p.data(), o0, o0, pc, pr, 2.0, n, 1);
  mi_addm0m(Pr->table, U.p.data(), o0, o0, pc, pr, 4.0, n, 1);
  S.sum();
  U.sum();
  // The one-centre products, then their derivatives over the pair list.
  stage_begin("R0x");
  std::fill(f->R0.begin(), f->R0.end(), 0.0);
  qm_DJ0a(S.p.data(), U.p.data(), f->pR0.data(), o0, own, n);
  qm_DK0a(P->table, Pr->table, f->pR0.data(), o0, pc, pr, -4.0, own, n);
  qm_Rx0a(g, f->pR0.data(), xyz, Z, qd, own, nc, nr, n);
  stage_end("R0x");
  // Coulomb: the pairs of G, then the multipoles between domains.
  stage_begin("Jx");
  qm_RxJ0s(g, S.p.data(), U.p.data(), xyz, Z, qd, gc, gr, n);
  std::vector<int32_t> L0(n + 1, 0);
  qm_Ldn(L0.data(), Z, qd, 0, n);
  AtomStore VS(L0.data(), n), VU(L0.data(), n);
  qm_dLn(S.p.data(), VS.p.data(), L0.data(), Z, qd, 0, n);
  qm_dLn(U.p.data(), VU.p.data(), L0.data(), Z, qd, 0, n);
  qm_UxJ(g, VU.p.data(), VS.p.data(), xyz, L0.data(), L0.data(), 0.5, order, dstart, dproc, s.nd);
  stage_end("Jx");
  // Exchange.
  stage_begin("Kx");
  qm_RxK0(g, P->table, Pr->table, xyz, Z, qd, -4.0, pc, pr, n);
  stage_end("Kx");
  if (Gh) {
    // The set-1 coupling: its Coulomb-like blocks of the atoms, their
    // multipoles, and the term-1 exchange.
    AtomStore X(o1, o0, n);
    mi_addm0m(Gh->table, X.p.data(), o1, o0, Gh->col_list, Gh->row_start, 2.0, n, 1);
    X.sum();
    qm_RxJ1s(g, X.p.data(), S.p.data(), nullptr, nullptr, xyz, Z, qd, gc, gr, n);
    std::vector<int32_t> L1(n + 1, 0);
    qm_Ldn(L1.data(), Z, qd, 1, n);
    AtomStore VX(L1.data(), n);
    qm_dLn(X.p.data(), VX.p.data(), L1.data(), Z, qd, 1, n);
    for (double& x : VX.data) x *= 2.0;
    qm_UxJ(g, VX.p.data(), VS.p.data(), xyz, L1.data(), L0.data(), 1.0, order, dstart, dproc, s.nd);
    if (qmp::geti(qd, qmp::kKOption2) != 0)
      qm_RxK1(g, Gh->table, P->table, nullptr, nullptr, xyz, -2.0, Z, qd, Gh->col_list, Gh->row_start, n);
  }
  // The r^-6 Coulomb form on the total diagonals.
  stage_begin("J6x");
  std::vector<double> sv(N + 1, 0.0), uv(N + 1, 0.0), ms(n + 1, 0.0), mu(n + 1, 0.0);
  mi_addm0v(S.p.data(), sv.data(), o0, n, 1, 1.0);
  mi_addm0v(U.p.data(), uv.data(), o0, n, 1, 1.0);
  for (int p = 0; p < N; ++p) sv[p] += f->Z0[p], uv[p] += f->Z0[p];
  qm_R6xJs(g, sv.data(), uv.data(), xyz, Z, qd, o0, gc, gr, n);
  qm_d60n(ms.data(), sv.data(), Z, qd, n);
  qm_d60n(mu.data(), uv.data(), Z, qd, n);
  for (double& x : mu) x *= 0.5;
  qm_U6xJ(g, ms.data(), mu.data(), xyz, order, dstart, dproc, s.nd);
  stage_end("J6x");
  stage_begin("K6x");
  qm_R6xK(g, P->table, Pr->table, xyz, Z, qd, -4.0, pc, pr, n);
  stage_end("K6x");
  // P and Pr as they came.
  for (int32_t k = 0; k < P->count; ++k) Pr->table[0][k] -= 0.5 * P->table[0][k];
  mi_addmv(P->table, f->Z0.data(), o0, pc, pr, n, 0.5);
}

}  // namespace qv
