// Hybrid-orbital SCF iterations on all processes. With dP = P - diag(Z0)/2
// the energy is
//   E = E0 + 2 tr(Heff P) + EJ + EK,  EJ = (U . S + a . s) / 2,
//   EK = tr(K dP),  K = -(K0 + K6)(dP),
// S_i = 2 dP_ii the on-site blocks, U their Coulomb-like potentials
// (one-centre, two-centre over G, multipoles between domains), s = diag S
// and a its r^-6 potential; F = Heff + K + U + diag(a) is the Fock matrix.
// Cluster work is done by each cluster's process, atom work by the atom's,
// pair work by the owned patterns; every decision is taken on the master
// and broadcast, so all processes leave the loop together.
//
// Tests: tests/models/qm/energy/n2b_scf_mpi_test.cpp.
#include "models/qm/energy/n2b/n2b_scf.hpp"

#include <algorithm>
#include <cstdio>

#include "models/qm/energy/n2b/n2b_arrays.hpp"
#include "models/qm/energy/n2b/n2b_newton.hpp"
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
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/stage_timer.hpp"
#include "runtime/timer.hpp"

namespace qv {
namespace {

// Passed to qm_n2b_X as the bound on the largest element of each step; reaching it ends the solve
// with status 1, and qm_n2b_scf still takes the steps accepted so far.
constexpr double kStepBound = 0.25;
constexpr double kCurvatureFloor = 1.0 / 4096.0;  // 2^-12
// The first limits the preconditioner, the second the conjugate directions; running out of
// directions makes qm_n2b_scf return -2.
constexpr int kNewtonInner = 32, kNewtonLimit = 32;

// Whole vectors with one padding slot at the end.
void clear(SparseBlockMatrix* M) { std::fill_n(M->table[0], M->count, 0.0); }

void negate(SparseBlockMatrix* M) {
  for (int32_t q = 0; q < M->count; ++q) M->table[0][q] = -M->table[0][q];
}

}  // namespace

// Sizes and lays out one dense block per atom in a single zeroed buffer. The first mi_a0n call,
// with a null table, yields just the element count; the second sets the block pointers from p[0].
// The pointers refer to data's buffer, so resizing data, or copying data and p together, leaves
// them aimed at the old buffer.
void qm_n2b_store_blocks(std::vector<double>& data, std::vector<double*>& p, const int32_t* co, const int32_t* ro,
                         int n) {
  p.assign(n + 1, nullptr);
  const int size = mi_a0n(nullptr, co, ro, n);
  // At least one element, so that p[0] is a valid address even when the blocks are empty.
  data.assign(size > 0 ? size : 1, 0.0);
  p[0] = data.data();
  mi_a0n(p.data(), co, ro, n);
}

void qm_n2b_store_moments(std::vector<double>& data, std::vector<double*>& p, const int32_t* orders, int n) {
  p.assign(n + 1, nullptr);
  const int size = mi_a0l(nullptr, orders, n);
  data.assign(size > 0 ? size : 1, 0.0);
  p[0] = data.data();
  mi_a0l(p.data(), orders, n);
}

// Reduces to the master, then broadcasts, so every process ends with the same total. Each
// contribution must be present on one process only: a second call on summed data would multiply it
// by the number of processes.
void qm_n2b_store_sum(std::vector<double>& data) {
  mpi_message(data.data(), static_cast<int64_t>(data.size()), kMsgDouble, 0, '+');
  mpi_message(data.data(), static_cast<int64_t>(data.size()), kMsgDouble, 0, 'b');
}

void QmN2bStore::squares(const int32_t* off, int n) { qm_n2b_store_blocks(data, p, off, off, n); }

void QmN2bStore::moments(const int32_t* orders, int n) { qm_n2b_store_moments(data, p, orders, n); }

void QmN2bStore::clear() { std::fill(data.begin(), data.end(), 0.0); }

void QmN2bStore::sum() { qm_n2b_store_sum(data); }

// A plain sum over the whole buffers, off-diagonal elements of the blocks included; both stores
// must have the same layout. It is local, so it gives the full value only after sum().
double QmN2bStore::dot(const QmN2bStore& o) const {
  double t = 0.0;
  for (size_t k = 0; k < data.size(); ++k) t += data[k] * o.data[k];
  return t;
}

// A zeroed matrix with A's pattern but its own block sizes. The layout goes in stages: the row
// starts must be filled before mi_ma1 makes room for the columns, and the columns before mi_ma
// lays out the blocks. The result lives on the arena, and the caller releases it.
SparseBlockMatrix* qm_n2b_pair_like(const SparseBlockMatrix* A, const int32_t* co, const int32_t* ro, int n,
                                    int pair) {
  SparseBlockMatrix* M = mi_ma0(n);
  std::copy_n(A->row_start, n + 1, M->row_start);
  M = mi_ma1(M, n);
  std::copy_n(A->col_list, A->row_start[n], M->col_list);
  M = mi_ma(M, co, ro, n, pair);
  clear(M);
  return M;
}

// Takes the row offsets first, whereas qm_n2b_pair_like takes the column offsets first.
SparseBlockMatrix* qm_n2b_like(const SparseBlockMatrix* A, const int32_t* row_off, const int32_t* col_off, int n) {
  return qm_n2b_pair_like(A, col_off, row_off, n, 0);
}

void qm_n2b_density(QmN2bClusters* c, const QmN2bSetup& s) {
  // The cluster densities are filled by their own processes and then summed, so old values left
  // here would be counted once per process.
  std::fill(c->D.begin(), c->D.end(), 0.0);
  qm_n1_Dm(c->pD.data(), c->pU.data(), c->coff.data(), c->nocc.data(), c->cproc.data(), c->Nc);
  sum_all(c->D);
  clear(c->P);
  qm_n1_DBm(c->P->table, c->pD.data(), c->pY.data(), s.off0.data(), c->pairs.data(), c->P->col_list,
            c->P->row_start, s.n);
}

// D is the density difference dP when called from qm_n2b_point. K and D must share one pattern,
// since only K's columns and rows are passed along with both tables. J comes back complete on
// every process, while K keeps just the blocks of the local pattern.
void qm_n2b_JK(SparseBlockMatrix* K, SparseBlockMatrix* D, QmN2bCoulomb* J, const QmN2bSetup& s,
               const QmN2bFixed& f, const QmN2bModel& m, const char* suffix, int print) {
  const int n = s.n, N = s.N;
  const int32_t* o0 = s.off0.data();
  const int32_t *gc = s.G.cols.data(), *gr = s.G.rows.data();
  char name[16];
  auto stage = [&](const char* what) {
    std::snprintf(name, sizeof name, "%s%s", what, suffix);
    return name;
  };
  // An empty suffix reports the parts as stages; any other suffix is appended to the timer names
  // instead.
  const bool report = suffix[0] == '\0';
  auto open = [&](const char* what) {
    if (report) stage_begin(stage(what));
    else timer(stage(what), '-');
  };
  auto close = [&](const char* what) {
    if (report) stage_end(stage(what));
    else timer(stage(what), '+');
  };

  open("J");
  // Allocated on first use, so a caller that keeps J across calls reuses the buffers.
  if (J->S.p.empty()) J->S.squares(o0, n), J->U.squares(o0, n);
  J->S.clear(), J->U.clear();
  mi_addm0m(D->table, J->S.p.data(), o0, o0, D->col_list, D->row_start, 2.0, n, 1);
  // The potentials below read blocks of other processes' atoms, so S must be complete before them.
  J->S.sum();
  qm_FJ0a(J->U.p.data(), J->S.p.data(), f.pR0.data(), o0, s.process.data(), n);
  qm_FJ0s(J->U.p.data(), J->S.p.data(), m.xyz, m.Z, m.qd, gc, gr, n);
  QmN2bStore V, W;
  V.moments(m.L0.data(), n), W.moments(m.L0.data(), n);
  qm_dLn(J->S.p.data(), V.p.data(), m.L0.data(), m.Z, m.qd, 0, n);
  qm_UJ(W.p.data(), V.p.data(), m.xyz, m.L0.data(), m.L0.data(), s.order.data(), s.dstart.data(), s.dproc.data(),
        s.nd);
  qm_vLn(J->U.p.data(), W.p.data(), m.L0.data(), m.Z, m.qd, 0, n);
  // One sum serves the one-centre, pair and multipole parts, each process having added its own
  // share to U.
  J->U.sum();
  close("J");

  open("J6");
  J->s.assign(N + 1, 0.0), J->a.assign(N + 1, 0.0);
  mi_addm0v(J->S.p.data(), J->s.data(), o0, n, 1, 1.0);
  qm_F6Js(J->a.data(), J->s.data(), m.xyz, m.Z, m.qd, o0, gc, gr, n);
  std::vector<double> d6(n + 1, 0.0), v6(n + 1, 0.0);
  qm_d60n(d6.data(), J->s.data(), m.Z, m.qd, n);
  qm_U6J(v6.data(), d6.data(), m.xyz, s.order.data(), s.dstart.data(), s.dproc.data(), s.nd);
  qm_v60n(J->a.data(), v6.data(), m.Z, m.qd, n);
  sum_all(J->a);
  close("J6");
  J->EJ = 0.5 * J->U.dot(J->S) + 0.5 * dot(J->a.data(), J->s.data(), N);
  if (master && print) std::printf("EJ=%14.8lf\n", J->EJ), std::fflush(stdout);

  open("K");
  clear(K);
  qm_FK0a(K->table, D->table, f.pR0.data(), o0, K->col_list, K->row_start, s.process.data(), n);
  qm_FK0(K->table, D->table, m.xyz, m.Z, m.qd, K->col_list, K->row_start, n);
  close("K");
  open("K6");
  qm_F6K(K->table, D->table, m.xyz, m.Z, m.qd, K->col_list, K->row_start, n);
  // Both exchange parts are accumulated with a plus sign and flipped together; anything added to K
  // before this line would change sign too.
  negate(K);
  close("K6");
}

void qm_n2b_addJ(SparseBlockMatrix* K, const QmN2bCoulomb& J, const QmN2bSetup& s) {
  const int32_t* o0 = s.off0.data();
  mi_addm0m(K->table, const_cast<double**>(J.U.p.data()), o0, o0, K->col_list, K->row_start, 1.0, s.n, 0);
  mi_addmv(K->table, J.a.data(), o0, K->col_list, K->row_start, s.n, 1.0);
}

// Evaluates energy, Fock matrix and gradient at the current hybrids and cluster orbitals. The
// energy and the complete g exist on the master only; GY is complete everywhere. With canonical
// set, c->U and c->e are replaced as well.
double qm_n2b_point(double* g, QmN2bClusters* c, QmN2bStore* GY, const QmN2bSetup& s, const QmN2bFixed& f,
                    const QmN2bModel& m, int canonical, int print) {
  const int n = s.n, nt = s.nt, nvo = c->nvo;
  const int32_t* o0 = s.off0.data();
  SparseBlockMatrix *P = c->P, *F = c->H, *Heff = f.Heff;
  qm_n2b_density(c, s);
  double EH = 0.0;
  mi_trmms(&EH, Heff->table, P->table, o0, Heff->col_list, P->col_list, Heff->row_start, P->row_start, n);
  EH *= 2.0;
  if (master && print) std::printf("EH=%14.8lf\n", EH), std::fflush(stdout);

  // P becomes dP in place, after EH has used the full P. For a diagonal element 0.9 with Z0 = 1,
  // dP is 0.4 and the block S holds 0.8. The matching +0.5 below restores P for later users.
  mi_addmv(P->table, f.Z0.data(), o0, P->col_list, P->row_start, n, -0.5);
  SparseBlockMatrix* K = qm_n2b_like(P, o0, o0, n);
  QmN2bCoulomb J;
  qm_n2b_JK(K, P, &J, s, f, m, "", print);
  double EK = 0.0;
  // Taken before qm_n2b_addJ, which puts the Coulomb terms into K; afterwards the trace would
  // count them as exchange.
  mi_trmm1(&EK, K->table, P->table, o0, o0, K->col_list, K->row_start, n);
  if (master && print) std::printf("EK=%14.8lf\n", EK), std::fflush(stdout);
  qm_n2b_addJ(K, J, s);
  mi_addmv(P->table, f.Z0.data(), o0, P->col_list, P->row_start, n, 0.5);
  mi_addmmo(K->table, Heff->table, K->col_list, Heff->col_list, K->row_start, Heff->row_start, 1.0, o0, o0,
            s.domain.data(), s.dproc.data(), n, s.nd, 0, 0);
  const double E = master ? f.E0 + EH + J.EJ + EK : 0.0;
  if (master && print) std::printf("E =%14.8lf\n", E), std::fflush(stdout);
  clear(F);
  mi_addmms(F->table, K->table, o0, F->col_list, K->col_list, F->row_start, 1.0, K->row_start, 0, n, 0);
  arena_free(K);

  // The cluster Fock matrices; the occupied and the virtual orbitals each
  // turned among themselves, so that the occupied space stays.
  std::fill(c->F.begin(), c->F.end(), 0.0);
  qm_n1_HBm(c->pF.data(), F->table, c->pY.data(), o0, c->pairs.data(), F->col_list, F->row_start, c->cproc.data(),
            n);
  // Turning the occupied orbitals among themselves leaves the density unchanged, so c->D stays
  // valid for the hybrid gradient below. The gradient must follow, as its virtual-occupied
  // elements refer to the turned orbitals.
  if (canonical) {
    qm_n1_em(nullptr, c->pF.data(), c->pU.data(), c->pe.data(), c->coff.data(), c->nocc.data(), c->cproc.data(),
             c->Nc, 1);
    sum_all(c->U);
    sum_all(c->e);
  }

  // The gradient: virtual-occupied blocks of the owned clusters, the angles
  // of the owned atoms, summed on the master.
  qm_n1_Gm(g + nt, c->pF.data(), c->pU.data(), c->coff.data(), c->nocc.data(), c->cproc.data(), c->Nc);
  if (GY->p.empty()) GY->squares(o0, n);
  GY->clear();
  qm_n1_HBgm(c->pD.data(), F->table, GY->p.data(), c->pY.data(), o0, c->pairs.data(), F->col_list, F->row_start,
             c->cproc.data(), n);
  GY->sum();
  qm_Gaa(g, GY->p.data(), c->pY.data(), o0, s.process.data(), n);
  if (nt + nvo > 0) mpi_message(g, nt + nvo, kMsgDouble, 0, '+');
  return E;
}

// Returns 0 on convergence, -1 when maxit ends the loop and -2 when the Newton solve runs out of
// directions. Eout is written on the master only, and not at all for maxit = 0.
int qm_n2b_scf(double* Eout, QmN2bClusters* c, QmN2bStore* GY, const QmN2bSetup& s, const QmN2bFixed& f,
               const QmN2bModel& m, double conv, int maxit) {
  const int n = s.n, nt = s.nt, nvo = c->nvo;
  const int32_t* o0 = s.off0.data();
  double* g = c->g.data();
  double* x = c->x.data();
  int32_t state = -1;
  for (int it = 0; it < maxit; ++it) {
    const double E = qm_n2b_point(g, c, GY, s, f, m, 1, 1);
    double gm = 0.0;
    state = 0;
    if (master) {
      *Eout = E;
      const double g1 = absmax(g, nt), g2 = absmax(g + nt, nvo);
      gm = std::max(g1, g2);
      // The last permitted iteration stops before a step, so the orbitals left behind are those of
      // the reported energy and gradient.
      state = conv > gm ? 1 : it == maxit - 1 ? -1 : 0;
      std::printf(" It = %d: E = %18.10lf g = %10.8lf, %10.8lf\n", it, E, g1, g2);
      std::fflush(stdout);
    }
    mpi_message(&state, 1, kMsgInt32, 0, 'b');
    if (state != 0) break;

    // The solve is loose far from the minimum and tightens quadratically near it; the two branches
    // cross at gm = 1/256. For gm = 0.1 the threshold is 0.00625, for gm = 0.001 it is 0.000016.
    // Half of conv is the floor, since more accuracy would be wasted. Away from the master gm is
    // 0, and the solver uses the master's value.
    const double tau = std::max(0.5 * conv, std::min(gm / 16, 16 * gm * gm));
    const int solved = qm_n2b_X(x, g, *c, *GY, s, f, m, kStepBound, kCurvatureFloor, tau, kNewtonInner, kNewtonLimit);
    if (solved < 0) return -2;

    qm_Ctaa(c->pY.data(), nullptr, c->pY.data(), x, nullptr, o0, s.process.data(), n);
    sum_all(c->Y);
    // x is expressed in the orbitals of the last qm_n2b_point call, so c->U must not change
    // between that call and this rotation.
    qm_n1_Cxm(c->pU.data(), x + nt, c->coff.data(), c->nocc.data(), c->cproc.data(), c->Nc);
    sum_all(c->U);
  }
  return state == 1 ? 0 : -1;
}

}  // namespace qv
