// Newton-type step of the hybrid-orbital SCF with shell set 1 at second
// order. A is never formed: A d is the change of the gradient along d, one
// first-order pass through the energy (the changes of the hybrids and of
// the cluster densities, the first-order density dP, its term-0 and term-1
// Fock parts, the change of the second-order fold through dV and dP, its
// back-contribution, and the cluster and hybrid gradients of the changed
// Fock matrix). The scalars of the iteration are formed on the master and
// the other processes follow its broadcast state and direction.
//
// Tests: tests/models/qm/energy/n2b3_scf_mpi_test.cpp.
#include "models/qm/energy/n2b/n2b3_newton.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/energy/n2b/n2b_arrays.hpp"
#include "models/qm/energy/n2b/n2b_coupling.hpp"
#include "models/qm/hybrid/distributed_group_terms.hpp"
#include "models/qm/hybrid/distributed_products.hpp"
#include "models/qm/hybrid/distributed_zeroth_order.hpp"
#include "models/qm/hybrid/rotation_parametrisation.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

// The suffix keeps the contractions made for a step apart from those of the SCF point. J_x and K_x
// also time the back-contribution, so each sums two stages per product; qm_n2b3_X resets and
// reports them.
constexpr const char* kFockTimers[4] = {"J_x", "J6_x", "K_x", "K6_x"};
constexpr const char* kBackTimers[2] = {"J_x", "K_x"};

void bcast(double* v, int n) {
  if (n > 0) mpi_message(v, n, kMsgDouble, 0, 'b');
}
void sum_master(double* v, int n) {
  if (n > 0) mpi_message(v, n, kMsgDouble, 0, '+');
}
// An empty range gives 0, so a system without angles or without rotations adds nothing to the
// convergence and bound tests.
double largest(const double* v, int from, int to) {
  double m = 0.0;
  for (int q = from; q < to; ++q) m = std::max(m, std::fabs(v[q]));
  return m;
}

}  // namespace

// Valid only after qm_n2b3_point at the same orbitals: it reads the P, H, V, W2u, Wg, D, U and e
// left there. The vector holds the nt hybrid angles first, then the cluster rotations.
void qm_n2b3_Ad(double* Ad, const double* d_in, QmN2b3Work& w, double screen) {
  const QmN2bSetup& s = *w.s;
  const QmN2bFixed& f = *w.f;
  QmN2bClusters& c = *w.c;
  const int n = s.n, Nc = c.Nc, nt = s.nt, Nt = nt + c.nvo;
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *coff = c.coff.data();
  const int32_t *own = s.process.data(), *cown = c.cproc.data();
  SparseBlockMatrix *P = c.P, *Fh = c.H;
  std::vector<double> d(d_in, d_in + Nt);
  // The extra element keeps the buffer non-empty when there are no parameters; the broadcast still
  // covers Nt values only.
  d.push_back(0.0);
  bcast(d.data(), Nt);

  // The changes of the hybrids and of the cluster densities, then dP.
  QmN2b3Store dY;
  dY.blocks(o0, o0, n);
  qm_Cxaa(dY.at.data(), c.pY.data(), d.data(), o0, own, n);
  dY.sum();
  std::fill(c.D1.begin(), c.D1.end(), 0.0);
  qm_n1_Dxm(c.pD1.data(), d.data() + nt, c.pU.data(), coff, c.nocc.data(), cown, Nc);
  sum_all(c.D1);
  SparseBlockMatrix* dP = qm_n2b3_like(P, o0, o0, n, 0);
  // Product rule for the density: the changed cluster densities with the present hybrids, then the
  // present cluster densities with the changed hybrids. Both add into dP, which starts at zero.
  qm_n1_DBm(dP->table, c.pD1.data(), c.pY.data(), o0, c.pairs.data(), dP->col_list, dP->row_start, n);
  qm_n1_DBxm(dP->table, c.pD.data(), dY.at.data(), c.pY.data(), o0, c.pairs.data(), dP->col_list, dP->row_start, n);

  // Its Fock parts, the change of the fold and its back-contribution.
  SparseBlockMatrix* dK = qm_n2b3_like(P, o0, o0, n, 0);
  SparseBlockMatrix* dK1 = qm_n2b3_like(P, o1, o0, n, 1);
  SparseBlockMatrix* dF = qm_n2b3_like(P, o0, o0, n, 0);
  SparseBlockMatrix* dW2 = qm_n2b3_like(w.W2, o1, o0, n, 0);
  // The two-electron terms are linear in their density, so the SCF's own routine serves for the
  // change. The constant diag(Z0)/2 drops out of dP, and a null e skips the energies.
  qm_n2b3_fock(w, dP, dK, dK1, nullptr, kFockTimers);
  // H01 does not depend on the parameters, so the change of V is that of K1 alone. It must be
  // taken here because qm_n2b3_back later overwrites dK1.
  SparseBlockMatrix* dV = mi_movmma(dK1->table, dK1->col_list, dK1->row_start, o1, o0, s.domain.data(),
                                    s.dproc.data(), n, s.nd, 1, 8);
  timer("F2_x", '-');
  qm_n1_F2wx(dF, dW2, dV, w.V, w.W2u, dP, P, f.f01.data(), f.f01.data() + s.N, w.shells, o0, o1, s.domain.data(),
             s.dproc.data(), n, s.nd, screen);
  timer("F2_x", '+');
  arena_free(dV);
  // dK is added before qm_n2b3_back overwrites it and once more afterwards, so dF collects the
  // fold, the direct terms and the back-contribution. The entry-by-entry sum works because both
  // matrices have P's pattern and the same block sizes.
  for (int32_t q = 0; q < dF->count; ++q) dF->table[0][q] += dK->table[0][q];
  qm_n2b3_back(w, dW2, dK, dK1, kBackTimers);
  for (int32_t q = 0; q < dF->count; ++q) dF->table[0][q] += dK->table[0][q];
  SparseBlockMatrix* dFh = qm_n2b3_like(Fh, o0, o0, n, 0);
  mi_addmms(dFh->table, dF->table, o0, dFh->col_list, dF->col_list, dFh->row_start, 1.0, dF->row_start, 0, n, 0);

  // The changes of the cluster Fock matrices and of the hybrid gradient.
  std::vector<double> F1(c.F.size(), 0.0);
  // The pointers repeat the offsets of c.pF inside the new buffer, and a null entry stays null.
  std::vector<double*> pF1(c.pF.size(), nullptr);
  for (size_t k = 0; k < c.pF.size(); ++k)
    if (c.pF[k]) pF1[k] = F1.data() + (c.pF[k] - c.F.data());
  qm_n1_HBxm(pF1.data(), Fh->table, c.pY.data(), dY.at.data(), o0, c.pairs.data(), Fh->col_list, Fh->row_start, cown,
             n);
  qm_n1_HBm(pF1.data(), dFh->table, c.pY.data(), o0, c.pairs.data(), dFh->col_list, dFh->row_start, cown, n);
  std::fill_n(Ad, Nt, 0.0);
  qm_n1_Gm(Ad + nt, pF1.data(), c.pU.data(), coff, c.nocc.data(), cown, Nc);
  // Added on the master only: the closing sum runs over the processes, so adding this term on each
  // of them would count it once per process.
  if (master) qm_n1_xem(Ad + nt, d.data() + nt, c.pe.data(), coff, c.nocc.data(), Nc, 1);
  QmN2b3Store Wg1;
  Wg1.blocks(o0, o0, n);
  // The hybrid gradient matrix depends on Y, D and H, so its change has three terms, each with one
  // factor replaced by its first-order change.
  qm_n1_HBgm(c.pD.data(), Fh->table, Wg1.at.data(), dY.at.data(), o0, c.pairs.data(), Fh->col_list, Fh->row_start,
             cown, n);
  qm_n1_HBgm(c.pD1.data(), Fh->table, Wg1.at.data(), c.pY.data(), o0, c.pairs.data(), Fh->col_list, Fh->row_start,
             cown, n);
  qm_n1_HBgm(c.pD.data(), dFh->table, Wg1.at.data(), c.pY.data(), o0, c.pairs.data(), dFh->col_list,
             dFh->row_start, cown, n);
  Wg1.sum();
  arena_free(dP);
  std::vector<double> ga(nt + 1, 0.0);
  // The angles also enter through the transforms' own derivative, so the unchanged matrix w.Wg is
  // passed beside its change Wg1.
  qm_Gxaa(ga.data(), w.Wg.at.data(), Wg1.at.data(), c.pY.data(), d.data(), o0, own, n);
  std::copy_n(ga.data(), nt, Ad);
  sum_master(Ad, Nt);
}

int qm_n2b3_X(double* x, const double* g, QmN2b3Work& w, double sigma, double kappa, double tau, double screen,
              int count, int m) {
  const QmN2bSetup& s = *w.s;
  QmN2bClusters& c = *w.c;
  const int nt = s.nt, Nt = nt + c.nvo;
  const size_t len = static_cast<size_t>(Nt) + 1;
  std::vector<double> r(len, 0.0), d(len, 0.0), Ad(len, 0.0), dp(len, 0.0), Adp(len, 0.0);
  for (const char* t : {"X", "X0", "J_x", "J6_x", "K_x", "K6_x", "F2_x"}) timer(t, '0');
  timer("X", '-');
  std::fill_n(x, Nt, 0.0);
  if (master) std::copy_n(g, Nt, r.data());
  // With m = 0 the loop is skipped and x = 0 is returned with result 1.
  int result = m > 0 ? -1 : 1;
  double cprev = 0.0;
  for (int i = 0; i < m; ++i) {
    int32_t state = 0;
    double gm = 0.0;
    if (master) {
      const double t1 = largest(x, 0, nt), t2 = largest(x, nt, Nt);
      const double g1 = largest(r.data(), 0, nt), g2 = largest(r.data(), nt, Nt);
      gm = std::max(g1, g2);
      // The residual is tested first, so a step that meets tau counts as converged even if an
      // element of x has passed sigma.
      state = tau > gm ? 1 : std::max(t1, t2) > sigma ? -1 : 0;
      if (state != 0) {
        std::printf(" it = %3d: t = %10.8lf, %10.8lf g = %10.8lf, %10.8lf %c\n", i, t1, t2, g1, g2,
                    state > 0 ? '+' : '-');
        std::fflush(stdout);
      }
    }
    mpi_message(&state, 1, kMsgInt32, 0, 'b');
    if (state != 0) {
      result = state > 0 ? 1 : 0;
      break;
    }
    // The preconditioner: the zeroth-order solve for the residual.
    timer("X0", '-');
    // The preconditioner is solved only as tightly as the residual deserves. With gm = 0.01 and
    // tau = 0.0001 the threshold is 0.0003125; close to convergence tau/2 takes over.
    const double eps = master ? std::max(gm / 32, tau / 2) : 0.0;
    qm_n1_X0m(d.data(), r.data(), c.pY.data(), c.pU.data(), c.pe.data(), c.H->table, sigma, kappa, eps, c.H->col_list,
              c.H->row_start, s.off0.data(), c.pairs.data(), c.coff.data(), c.nocc.data(), s.process.data(),
              c.cproc.data(), s.n, c.Nc, count, 1);
    timer("X0", '+');
    double dmax = 0.0;
    if (master) {
      if (i > 0) {
        double q = 0.0;
        // Adp is A times the previous direction and cprev their curvature, so subtracting beta dp
        // makes d conjugate to dp without another product with A.
        for (int k = 0; k < Nt; ++k) q += d[k] * Adp[k];
        const double beta = q / cprev;
        for (int k = 0; k < Nt; ++k) d[k] -= beta * dp[k];
      }
      dmax = largest(d.data(), 0, Nt);
    }
    bcast(d.data(), Nt);
    qm_n2b3_Ad(Ad.data(), d.data(), w, screen);
    if (master) {
      double cc = 0.0, dr = 0.0;
      for (int k = 0; k < Nt; ++k) cc += d[k] * Ad[k], dr += d[k] * r[k];
      const double floor = kappa * dmax * dmax;
      // The floor scales with dmax squared, like the curvature, so alpha d does not depend on the
      // length of d. For sigma = 0.25, dmax = 0.5, cc = 0.02 and dr = -0.02, alpha is 1 and would
      // move an element by 0.5; it is cut to 0.5 and the step ends there.
      double alpha = -dr / std::max(cc, floor);
      bool update = true;
      if (std::fabs(dmax * alpha) > sigma) {
        alpha = std::copysign(sigma / dmax, alpha);
        // A later direction that hits the bound with curvature under the floor is dropped and x
        // stays as it was. The first direction is kept, shortened, since x would otherwise be
        // zero.
        if (cc < floor && i > 0) state = -1, update = false;
        else state = 1;
      } else if (cc < 0.0) {
        if (i == 0) state = 1;
        else state = -1, update = false;
      }
      if (update) {
        // r starts as g and stays g + A x, because A is linear and both vectors move by the same
        // alpha.
        for (int k = 0; k < Nt; ++k) x[k] += alpha * d[k], r[k] += alpha * Ad[k];
        cprev = cc;
        std::copy_n(d.data(), Nt, dp.data());
        std::copy_n(Ad.data(), Nt, Adp.data());
      }
      const double t1 = largest(x, 0, nt), t2 = largest(x, nt, Nt);
      const double g1 = largest(r.data(), 0, nt), g2 = largest(r.data(), nt, Nt);
      std::printf(" it = %3d: t = %10.8lf, %10.8lf g = %10.8lf, %10.8lf", i, t1, t2, g1, g2);
      if (state == -1)
        std::printf(" !\n");
      else
        std::printf("  x = %10.8lf  s = %10.8lf\n", dmax * alpha, alpha);
      std::fflush(stdout);
    }
    mpi_message(&state, 1, kMsgInt32, 0, 'b');
    // Either sign ends the step with result 0 here, unlike the test at the top of the loop: 1
    // means the last direction was used, -1 that it was dropped.
    if (state != 0) {
      result = 0;
      break;
    }
  }
  // Only the master has updated x, and qm_n2b3_turn needs it on every process.
  bcast(x, Nt);
  timer("X", '+');
  for (const char* t : {"X0", "J_x", "J6_x", "K_x", "K6_x", "F2_x", "X"}) timer(t, 'r');
  return result;
}

}  // namespace qv
