// SCF iterations of the hybrid-orbital model with shell set 1 at second
// order. The two-electron terms act on dP = P - diag(Z0)/2. Shell set 1
// enters through the coupling V = H01 + K1 (K1 the term-1 Fock part of
// dP): the weighted kernel folds V into F2 = -1/2 (T V' + V T') and returns
// W2 = 1/2 d tr(P F2)/dV, which the transposed term-1 contractions carry
// back into the set-0 Fock matrix, so that F = dE/dP holds the dependence
// of F2 on the density through V. Every decision taken from a summed value
// (convergence) is made on the master and broadcast.
//
// Tests: tests/models/qm/energy/n2b3_scf_mpi_test.cpp.
#include "models/qm/energy/n2b/n2b3_scf.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "models/qm/energy/n2b/n2b3_newton.hpp"
#include "models/qm/energy/n2b/n2b_arrays.hpp"
#include "models/qm/energy/n2b/n2b_coupling.hpp"
#include "models/qm/energy/n2b/n2b_scf.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/fock/owned_one_centre.hpp"
#include "models/qm/fock/sparse_jk_n.hpp"
#include "models/qm/hybrid/distributed_group_terms.hpp"
#include "models/qm/hybrid/distributed_products.hpp"
#include "models/qm/hybrid/rotation_parametrisation.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

// The entries of at point into data, so a laid-out store must not be copied or have its data
// resized.
void QmN2b3Store::blocks(const int32_t* co, const int32_t* ro, int n) { qm_n2b_store_blocks(data, at, co, ro, n); }

void QmN2b3Store::moments(const int32_t* orders, int n) { qm_n2b_store_moments(data, at, orders, n); }

void QmN2b3Store::clear() { std::fill(data.begin(), data.end(), 0.0); }

void QmN2b3Store::sum() { qm_n2b_store_sum(data); }

SparseBlockMatrix* qm_n2b3_like(const SparseBlockMatrix* A, const int32_t* co, const int32_t* ro, int n, int pair) {
  return qm_n2b_pair_like(A, co, ro, n, pair);
}

namespace {

void clear(SparseBlockMatrix* M) { std::fill_n(M->table[0], M->count, 0.0); }
void negate(SparseBlockMatrix* M) {
  for (int32_t q = 0; q < M->count; ++q) M->table[0][q] = -M->table[0][q];
}
// Both matrices must share one pattern and block sizes, since entries are matched by position
// alone.
void add_to(SparseBlockMatrix* A, const SparseBlockMatrix* B) {
  for (int32_t q = 0; q < A->count; ++q) A->table[0][q] += B->table[0][q];
}

// Blocks of the clusters another process owns zeroed, so that a sum over
// the processes gives every cluster once.
void keep_owned(std::vector<double*>& p, const int32_t* coff, const int32_t* owner, int Nc, bool square) {
  for (int k = 0; k < Nc; ++k) {
    if (owner[k] == Iproc) continue;
    const int64_t m = coff[k + 1] - coff[k];
    // Square clears an m x m orbital matrix, otherwise m orbital energies: for a cluster of 6
    // orbitals, 36 values or 6.
    std::fill_n(p[k], square ? m * m : m, 0.0);
  }
}

void start(const char* t, bool report) {
  if (report) timer(t, '0');
  timer(t, '-');
}
void stop(const char* t, bool report) {
  timer(t, '+');
  if (report) timer(t, 'r');
}

constexpr const char* kFockTimers[4] = {"J", "J6", "K", "K6"};
// The bound applies to the largest single element of the step, not to its norm. The floor 0x1p-12
// is 1/4096, about 0.000244.
constexpr double kStepBound = 0.25, kCurvatureFloor = 0x1p-12;
constexpr int kSteps = 32;  // directions of the step and iterations of its preconditioner
// The same names as in the Fock stage: with report set each stage resets its timer first, so J and
// K are reported twice per SCF point, once for each routine.
constexpr const char* kBackTimers[2] = {"J", "K"};

}  // namespace

void qm_n2b3_fock(QmN2b3Work& w, SparseBlockMatrix* D, SparseBlockMatrix* K, SparseBlockMatrix* K1, double* e,
                  const char* const names[4], bool report) {
  const QmN2bSetup& s = *w.s;
  const QmN2bFixed& f = *w.f;
  const int n = s.n;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *gc = s.G.cols.data(), *gr = s.G.rows.data();
  const int32_t* own = s.process.data();
  start(names[0], report);
  QmN2b3Store S, U, U1, m0, u0, u1;
  S.blocks(o0, o0, n), U.blocks(o0, o0, n), U1.blocks(o1, o0, n);
  m0.moments(w.L0.data(), n), u0.moments(w.L0.data(), n), u1.moments(w.L1.data(), n);
  // S takes twice the diagonal blocks of D. It has to be summed before the Coulomb terms, because
  // each process holds only its share of D while the contractions and moments below read whole
  // blocks.
  mi_addm0m(D->table, S.at.data(), o0, o0, D->col_list, D->row_start, 2.0, n, 1);
  S.sum();
  qm_FJ0a(U.at.data(), S.at.data(), f.pR0.data(), o0, own, n);
  qm_FJ1a(U1.at.data(), S.at.data(), f.pR1.data(), o0, o1, own, n, 1);
  qm_FJ0s(U.at.data(), S.at.data(), w.xyz, w.Z, w.qd, gc, gr, n);
  qm_FJ1s(U1.at.data(), S.at.data(), w.xyz, w.Z, w.qd, gc, gr, n, 1);
  // The multipole path runs in three steps: moments of S, potentials at the atoms, potentials
  // folded back into blocks. One set of moments m0 feeds both the set-0 potential u0 and the set-1
  // potential u1.
  qm_dLn(S.at.data(), m0.at.data(), w.L0.data(), w.Z, w.qd, 0, n);
  qm_UJ(u0.at.data(), m0.at.data(), w.xyz, w.L0.data(), w.L0.data(), s.order.data(), s.dstart.data(), s.dproc.data(),
        s.nd);
  qm_UJ(u1.at.data(), m0.at.data(), w.xyz, w.L1.data(), w.L0.data(), s.order.data(), s.dstart.data(), s.dproc.data(),
        s.nd);
  qm_vLn(U.at.data(), u0.at.data(), w.L0.data(), w.Z, w.qd, 0, n);
  qm_vLn(U1.at.data(), u1.at.data(), w.L1.data(), w.Z, w.qd, 1, n);
  // Summed only after the one-centre, pair and multipole parts are all in, since each process has
  // added just its own share.
  U.sum();
  U1.sum();
  stop(names[0], report);

  start(names[1], report);
  const int N = std::max(s.N, 1);
  std::vector<double> sv(N, 0.0), a(N, 0.0), d6(std::max(n, 1), 0.0), v6(std::max(n, 1), 0.0);
  // S already carries the factor 2, so its diagonal is taken with weight 1. This stage works on
  // these diagonal values alone and yields one number per set-0 function.
  mi_addm0v(S.at.data(), sv.data(), o0, n, 1, 1.0);
  qm_F6Js(a.data(), sv.data(), w.xyz, w.Z, w.qd, o0, gc, gr, n);
  qm_d60n(d6.data(), sv.data(), w.Z, w.qd, n);
  qm_U6J(v6.data(), d6.data(), w.xyz, s.order.data(), s.dstart.data(), s.dproc.data(), s.nd);
  qm_v60n(a.data(), v6.data(), w.Z, w.qd, n);
  mpi_message(a.data(), s.N, kMsgDouble, 0, '+');
  // The sum reaches the master only; the broadcast is needed because every process adds a to its
  // own part of K at the end.
  mpi_message(a.data(), s.N, kMsgDouble, 0, 'b');
  if (e) {
    double EJ = 0.0;
    // U and S are complete on every process, so no reduction follows. The half removes the double
    // counting of a density interacting with itself.
    for (size_t q = 0; q < U.data.size(); ++q) EJ += 0.5 * U.data[q] * S.data[q];
    for (int p = 0; p < s.N; ++p) EJ += 0.5 * a[p] * sv[p];
    e[0] = EJ;
    if (master && report) std::printf("EJ=%14.8lf\n", EJ);
  }
  stop(names[1], report);

  start(names[2], report);
  clear(K), clear(K1);
  qm_FK0a(K->table, D->table, f.pR0.data(), o0, D->col_list, D->row_start, own, n);
  qm_FK1a(K1->table, D->table, f.pR1.data(), o0, o1, D->col_list, D->row_start, own, n, 1);
  qm_FK0(K->table, D->table, w.xyz, w.Z, w.qd, D->col_list, D->row_start, n);
  qm_FK1(K1->table, D->table, w.xyz, w.Z, w.qd, D->col_list, D->row_start, n, 1);
  stop(names[2], report);
  start(names[3], report);
  qm_F6K(K->table, D->table, w.xyz, w.Z, w.qd, D->col_list, D->row_start, n);
  stop(names[3], report);
  // The exchange contractions add up with positive sign, so the sign is turned once here, before
  // the energy is taken and before any Coulomb term enters K or K1.
  negate(K), negate(K1);

  if (e) {
    e[1] = 0.0;
    // EK has to be formed while K holds exchange alone; after the next lines the trace would
    // include the Coulomb part already counted in EJ.
    mi_trmm1(&e[1], K->table, D->table, o0, o0, K->col_list, K->row_start, n);
  }
  mi_addm0m(K->table, U.at.data(), o0, o0, K->col_list, K->row_start, 1.0, n, 0);
  mi_addm0m(K1->table, U1.at.data(), o1, o0, K1->col_list, K1->row_start, 1.0, n, 0);
  mi_addmv(K->table, a.data(), o0, K->col_list, K->row_start, n, 1.0);
}

// The transpose of the set-1 half of qm_n2b3_fock: there a set-0 density gives a set-1 Fock part,
// here a set-1 matrix gives a set-0 one, selected by -1 in place of 1. J6 and K6 have no
// counterpart because they add nothing to K1.
void qm_n2b3_back(QmN2b3Work& w, SparseBlockMatrix* B, SparseBlockMatrix* K, SparseBlockMatrix* K1,
                  const char* const names[2], bool report) {
  const QmN2bSetup& s = *w.s;
  const QmN2bFixed& f = *w.f;
  const int n = s.n;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *gc = s.G.cols.data(), *gr = s.G.rows.data();
  const int32_t* own = s.process.data();
  clear(K1);
  mi_addmmo(K1->table, B->table, K1->col_list, B->col_list, K1->row_start, B->row_start, 1.0, o1, o0, s.domain.data(),
            s.dproc.data(), n, s.nd, 8, 1);
  start(names[0], report);
  QmN2b3Store X, U, m1, u0;
  X.blocks(o1, o0, n), U.blocks(o0, o0, n), m1.moments(w.L1.data(), n), u0.moments(w.L0.data(), n);
  mi_addm0m(K1->table, X.at.data(), o1, o0, K1->col_list, K1->row_start, 2.0, n, 1);
  X.sum();
  qm_FJ1a(U.at.data(), X.at.data(), f.pR1.data(), o0, o1, own, n, -1);
  qm_FJ1s(U.at.data(), X.at.data(), w.xyz, w.Z, w.qd, gc, gr, n, -1);
  qm_dLn(X.at.data(), m1.at.data(), w.L1.data(), w.Z, w.qd, 1, n);
  // Only the multipole path is doubled, after the one-centre and pair terms have read X. Together
  // with the factor 2 in X, the moments carry 4 times the blocks of K1.
  for (double& v : m1.data) v *= 2.0;
  qm_UJ(u0.at.data(), m1.at.data(), w.xyz, w.L0.data(), w.L1.data(), s.order.data(), s.dstart.data(), s.dproc.data(),
        s.nd);
  qm_vLn(U.at.data(), u0.at.data(), w.L0.data(), w.Z, w.qd, 0, n);
  U.sum();
  stop(names[0], report);
  start(names[1], report);
  clear(K);
  qm_FK1a(K->table, K1->table, f.pR1.data(), o0, o1, K1->col_list, K1->row_start, own, n, -1);
  qm_FK1(K->table, K1->table, w.xyz, w.Z, w.qd, K1->col_list, K1->row_start, n, -1);
  negate(K);
  stop(names[1], report);
  // The Coulomb part waits in U until now, so that negating K turns the sign of the exchange only.
  mi_addm0m(K->table, U.at.data(), o0, o0, K->col_list, K->row_start, 1.0, n, 0);
}

void qm_n2b3_work(QmN2b3Work* wp, const QmN2bSetup& s, QmN2bFixed* f, QmN2bClusters* c, const double* xyz,
                  const int32_t* Z, const char* qd, const int32_t* shells) {
  QmN2b3Work& w = *wp;
  // These are borrowed pointers: the setup, clusters, coordinates and tables must outlive the work
  // structure.
  w.s = &s, w.f = f, w.c = c, w.xyz = xyz, w.Z = Z, w.qd = qd, w.shells = shells;
  const int n = s.n;
  w.L0.assign(n + 1, 0), w.L1.assign(n + 1, 0);
  qm_Ldn(w.L0.data(), Z, qd, 0, n);
  qm_Ldn(w.L1.data(), Z, qd, 1, n);
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data();
  w.V = qm_n2b3_like(c->T1, o1, o0, n, 0);
  w.W2 = qm_n2b3_like(c->T1, o1, o0, n, 0);
  w.W2u = qm_n2b3_like(c->T1, o1, o0, n, 0);
  w.Wg.blocks(o0, o0, n);
}

// Leaves P, H, V, W2u, Wg and the cluster arrays consistent with one set of orbitals, which is the
// state qm_n2b3_Ad differentiates. The parameters are not moved here; that is left to
// qm_n2b3_turn.
void qm_n2b3_point(QmN2b3Work& w) {
  const QmN2bSetup& s = *w.s;
  const QmN2bFixed& f = *w.f;
  QmN2bClusters& c = *w.c;
  const int n = s.n, Nc = c.Nc, nt = s.nt;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *coff = c.coff.data();
  SparseBlockMatrix *P = c.P, *Fh = c.H;

  // The density.
  std::fill(c.D.begin(), c.D.end(), 0.0);
  qm_n1_Dm(c.pD.data(), c.pU.data(), coff, c.nocc.data(), c.cproc.data(), Nc);
  sum_all(c.D);
  clear(P);
  qm_n1_DBm(P->table, c.pD.data(), c.pY.data(), o0, c.pairs.data(), P->col_list, P->row_start, n);
  double EH = 0.0;
  mi_trmms(&EH, f.Heff->table, P->table, o0, f.Heff->col_list, P->col_list, f.Heff->row_start, P->row_start, n);
  EH *= 2.0;
  if (master) std::printf("EH=%14.8lf\n", EH);

  // Two-electron terms on dP.
  mi_addmv(P->table, f.Z0.data(), o0, P->col_list, P->row_start, n, -0.5);
  SparseBlockMatrix* K = qm_n2b3_like(P, o0, o0, n, 0);
  SparseBlockMatrix* K1 = qm_n2b3_like(P, o1, o0, n, 1);
  SparseBlockMatrix* F2 = qm_n2b3_like(P, o0, o0, n, 0);
  double e2[2] = {0.0, 0.0};
  qm_n2b3_fock(w, P, K, K1, e2, kFockTimers, true);
  if (master) std::printf("EK=%14.8lf\n", e2[1]);
  // P is restored before the fold and its energy, which use the full density, as do later products
  // with the Hessian.
  mi_addmv(P->table, f.Z0.data(), o0, P->col_list, P->row_start, n, 0.5);
  // Heff joins K only after EK has been taken; its energy is already in EH.
  mi_addmmo(K->table, f.Heff->table, K->col_list, f.Heff->col_list, K->row_start, f.Heff->row_start, 1.0, o0, o0,
            s.domain.data(), s.dproc.data(), n, s.nd, 0, 0);
  clear(w.V);
  mi_addmmo(w.V->table, f.H01->table, w.V->col_list, f.H01->col_list, w.V->row_start, f.H01->row_start, 1.0, o1, o0,
            s.domain.data(), s.dproc.data(), n, s.nd, 1, 1);
  // V must be completed before the back-contribution, which reuses K1 as work space.
  mi_addmmo(w.V->table, K1->table, w.V->col_list, K1->col_list, w.V->row_start, K1->row_start, 1.0, o1, o0,
            s.domain.data(), s.dproc.data(), n, s.nd, 1, 8);

  // The second-order fold of the coupling, its energy and back-contribution.
  start("F2", true);
  qm_n1_F2w(F2, w.W2, w.W2u, w.V, P, f.f01.data(), f.f01.data() + s.N, w.shells, o0, o1, s.domain.data(),
            s.dproc.data(), n, s.nd, s.screen);
  stop("F2", true);
  double Ev = 0.0;
  // The energy uses F2 alone, so it is taken before K is added to F2 below.
  mi_trmms(&Ev, F2->table, P->table, o0, F2->col_list, P->col_list, F2->row_start, P->row_start, n);
  Ev *= 2.0;
  w.EH = EH, w.EJ = e2[0], w.EK = e2[1], w.Ev = Ev;
  w.E = f.E0 + EH + e2[0] + e2[1] + Ev;
  if (master) {
    std::printf("Ev=%14.8lf\nE =%14.8lf\n", Ev, w.E);
    std::fflush(stdout);
  }
  // F2 keeps the terms found so far while qm_n2b3_back overwrites K. After the second addition K
  // holds Heff, the two-electron terms, the fold and the back-contribution.
  add_to(F2, K);
  qm_n2b3_back(w, w.W2, K, K1, kBackTimers, true);
  add_to(K, F2);
  clear(Fh);
  mi_addmms(Fh->table, K->table, o0, Fh->col_list, K->col_list, Fh->row_start, 1.0, K->row_start, 0, n, 0);
  arena_free(K);
  ++w.iterations;

  // Semi-canonical cluster orbitals of the owned clusters.
  std::fill(c.F.begin(), c.F.end(), 0.0);
  qm_n1_HBm(c.pF.data(), Fh->table, c.pY.data(), o0, c.pairs.data(), Fh->col_list, Fh->row_start, c.cproc.data(), n);
  qm_n1_em(nullptr, c.pF.data(), c.pU.data(), c.pe.data(), coff, c.nocc.data(), c.cproc.data(), Nc, 1);
  // Without this the sum would add stale copies: with 4 processes each holding a cluster's matrix,
  // it would come back as a sum of four.
  keep_owned(c.pU, coff, c.cproc.data(), Nc, true);
  keep_owned(c.pe, coff, c.cproc.data(), Nc, false);
  sum_all(c.U);
  sum_all(c.e);

  // The gradient: rotations in the owned clusters, then the angles.
  std::fill(c.g.begin(), c.g.end(), 0.0);
  // Uses the orbitals just turned by qm_n1_em, so the rotation gradient refers to the same U that
  // the step will rotate.
  qm_n1_Gm(c.g.data() + nt, c.pF.data(), c.pU.data(), coff, c.nocc.data(), c.cproc.data(), Nc);
  w.Wg.clear();  // D_c is unchanged by the turns among occupied and among virtual orbitals
  qm_n1_HBgm(c.pD.data(), Fh->table, w.Wg.at.data(), c.pY.data(), o0, c.pairs.data(), Fh->col_list, Fh->row_start,
             c.cproc.data(), n);
  w.Wg.sum();
  qm_Gaa(c.g.data(), w.Wg.at.data(), c.pY.data(), o0, s.process.data(), n);
  // Only the master receives the complete gradient, so the two maxima are formed there and stay 0
  // elsewhere.
  if (nt + c.nvo > 0) mpi_message(c.g.data(), nt + c.nvo, kMsgDouble, 0, '+');
  w.g1 = w.g2 = 0.0;
  if (master) {
    for (int q = 0; q < nt; ++q) w.g1 = std::max(w.g1, std::fabs(c.g[q]));
    for (int q = nt; q < nt + c.nvo; ++q) w.g2 = std::max(w.g2, std::fabs(c.g[q]));
  }
}

// Afterwards P, H, V, Wg and the orbital energies still belong to the old point, so qm_n2b3_point
// must run before another step or Hessian product.
void qm_n2b3_turn(QmN2b3Work& w, const double* x) {
  const QmN2bSetup& s = *w.s;
  QmN2bClusters& c = *w.c;
  qm_Ctaa(c.pY.data(), nullptr, c.pY.data(), x, nullptr, s.off0.data(), s.process.data(), s.n);
  sum_all(c.Y);
  qm_n1_Cxm(c.pU.data(), x + s.nt, c.coff.data(), c.nocc.data(), c.cproc.data(), c.Nc);
  keep_owned(c.pU, c.coff.data(), c.cproc.data(), c.Nc, true);
  sum_all(c.U);
}

// Each pass evaluates first and moves last, so on return the energy, Fock matrix and orbitals
// belong to the same point. Even a limit of 0 or 1 makes one evaluation, without a step.
int qm_n2b3_scf(QmN2b3Work& w, double conv, int limit) {
  const QmN2bSetup& s = *w.s;
  QmN2bClusters& c = *w.c;
  for (int it = 0;; ++it) {
    qm_n2b3_point(w);
    int32_t state = 0;
    double tol = 0.0;
    if (master) {
      const double gm = std::max(w.g1, w.g2);
      // Convergence is tested before the limit, so meeting conv on the last allowed build still
      // returns 1.
      state = conv > gm ? 1 : it + 1 >= limit ? -1 : 0;
      std::printf(" It = %d: E = %18.10lf g = %10.8lf, %10.8lf\n", it, w.E, w.g1, w.g2);
      std::fflush(stdout);
      // The step is solved loosely far from the minimum and quadratically tighter near it; the two
      // forms cross at gm = 1/256. For gm = 0.1 tol is 0.00625, for gm = 0.001 it is 0.000016.
      // Half of conv is the lower limit, as more accuracy would not help the test above.
      tol = std::max(std::min(16.0 * gm * gm, gm / 16.0), 0.5 * conv);
    }
    // All processes must leave the loop together, because everything after this is collective. tol
    // stays 0 away from the master, the only process that reads it.
    mpi_message(&state, 1, kMsgInt32, 0, 'b');
    if (state != 0) return state > 0 ? 1 : 0;
    // A step short of its threshold is still a descent step; the SCF's own
    // test on the true gradient decides whether a result is given.
    if (qm_n2b3_X(c.x.data(), c.g.data(), w, kStepBound, kCurvatureFloor, tol, s.screen, kSteps, kSteps) < 0 &&
        master) {
      // Reached only for result -1. A step ended by the bound or by small curvature returns 0 and
      // is applied without a message.
      std::printf(" QM_N2B3 Newton step: residual above %.3e after %d directions; the step is taken as it stands\n",
                  tol, kSteps);
      std::fflush(stdout);
    }
    qm_n2b3_turn(w, c.x.data());
  }
}

}  // namespace qv
