// Target response of the a1 band energy.
//
// With L = E_F + lambda.r and lambda fixed, d2E_F/dq dq = L_qq + L_qx w +
// w^T L_xq + w^T L_xx w, w = dx/dq = -(X^T X)^+ X^T r_q: L_qq = lambda.r_qq
// (E_F is affine in each target), L_xq = dg/dq + d(lambda.r_q)/dx, L_xx =
// E_xx + (lambda.r)_xx.
// Tests: tests/models/qm/density_models/a1_target_response_test.cpp.
#include "models/qm/density_models/a1_target_response.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/a1_energy_kernels.hpp"
#include "models/qm/density_models/a1_residual.hpp"
#include "models/qm/density_models/a1_residual_weights.hpp"
#include "models/qm/density_models/a1_response.hpp"
#include "models/qm/density_models/a1_solver.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Computes how the energy tr(F D) changes with the per-block targets q when the parameters x
// follow the solution of r = 0. In both derivative routines the master fills g, r_q, dg/dq and X =
// dr/dx from the kernels, all processes share the work on X^T X, and its floored inverse gives
// both the multipliers lambda and the parameter response w. One routine contracts second
// derivatives directly; the other builds them as tensors and can return intermediates. The search
// and the checks call the solver first, because the total derivatives hold only where r = 0.
// Parameter vectors hold the Nr angles first, then the n values a.
constexpr int P = kStorePacked, Fu = kStoreFull, Tr = kStoreTransposed;

// The count is also the position at which the values a begin in each parameter vector, so the
// kernels' data() + Nr and the length m = Nr + n must both come from it.
int32_t angle_count(const int32_t* offsets, int L) {
  int32_t Nr = 0;
  qm_nca(nullptr, &Nr, offsets, L);
  return Nr;
}

void zero(std::vector<double>& v) {
  for (double& x : v) x = 0;
}

// Hq(i, j) += S(i, j) + S(j, i), packed, S full L x L.
void add_symmetric(double* Hq, const double* S, int L) {
  // On the diagonal both terms are the same element, so it is added twice. For L = 2: Hq[0] += 2
  // S[0], Hq[1] += S[1] + S[2], Hq[2] += 2 S[3].
  for (int i = 0; i < L; ++i)
    for (int j = 0; j <= i; ++j) Hq[packed_size(i) + j] += S[int64_t{j} * L + i] + S[int64_t{i} * L + j];
}

}  // namespace

// The gradient needs only lambda: it is the explicit derivative at fixed x plus lambda.r_q. The
// second derivative also needs w, so that part is skipped when the master passes a null Hq. c and
// a must already solve r = 0 for this q.
void qm_t_uDDa1_2(double* E, double* gq, double* Hq, const double* c, const double* a, const double* F,
                  const double* q, const int32_t* offsets, int L, int flag) {
  const int n = offsets[L], Nr = angle_count(offsets, L), m = Nr + n;
  const int64_t mm = int64_t{m} * m, mL = int64_t{m} * L;
  std::vector<double> X(mm, 0.0), V(mm, 0.0), G(packed_size(m), 0.0), Gi(packed_size(m), 0.0), h(m), g(m, 0.0),
      l(m), lambda(m, 0.0), e(m), Rq(mL, 0.0), Gq(mL, 0.0), B(mL, 0.0), w(mL, 0.0), u(L);
  if (master) {
    qm_t_EDa1(E, c, a, F, F, q, offsets, L);
    qm_t_GDa1o(g.data(), g.data() + Nr, c, a, F, F, q, offsets, L);
    // Both branches fill the same three arrays, stored as columns of m: r_q and dg/dq by target, X
    // by parameter. The directional branch feeds unit vectors to the kernels and gets one column
    // per call.
    if (flag == 0) {
      qm_t_DQa1n(Rq.data(), c, a, F, q, offsets, L);
      qm_t_GQa1n(Gq.data(), c, a, F, offsets, L);
      qm_t_ADXa1n(X.data(), c, a, F, q, offsets, L);
    } else {
      for (int i = 0; i < L; ++i) {
        zero(u);
        u[i] = 1;
        qm_t_DQa1(Rq.data() + int64_t{i} * m, c, a, F, q, u.data(), offsets, L, flag);
        qm_t_GQa1o(Gq.data() + int64_t{i} * m, Gq.data() + int64_t{i} * m + Nr, c, a, F, u.data(), offsets, L);
      }
      for (int k = 0; k < m; ++k) {
        zero(e);
        e[k] = 1;
        // The unit vector is split at Nr: k < Nr turns one angle, k >= Nr changes one value a. The
        // result is column k of X.
        qm_t_ADXa1o(X.data() + int64_t{k} * m, c, a, e.data(), e.data() + Nr, F, q, offsets, L, flag);
      }
    }
  }
  multiply(X.data(), X.data(), G.data(), m, m, m, 1, 0, Tr, Fu, P);
  // Every process must diagonalise the identical matrix, since rounding differences could give
  // eigenvectors of another sign or another mixture among close eigenvalues.
  mpi_message(G.data(), packed_size(m), kMsgDouble, 0, 'b');
  diagonalize(G.data(), V.data(), h.data(), m);
  if (master) {
    // The last eigenvalue is taken as the largest. A top of 4 gives a floor of 2^-38; a nearly
    // zero matrix gets 2^-80, so the reciprocal root below stays finite, at most 2^40.
    const double top = std::fabs(h[m - 1]), floor = top < 0x1p-40 ? 0x1p-80 : top * 0x1p-40;
    for (int k = 0; k < m; ++k) {
      const double s = 1 / std::sqrt(std::fabs(h[k]) < floor ? floor : std::fabs(h[k]));
      // With column k scaled by h_k^(-1/2), the product V V^T below is the floored inverse itself.
      // A floored direction is not dropped but weighted by 1 / floor.
      for (int i = 0; i < m; ++i) V[int64_t{k} * m + i] *= s;
    }
  }
  multiply(V.data(), V.data(), Gi.data(), m, m, m, 1, 0, Fu, Tr, P);
  int32_t second = 0;
  if (master) {
    qm_t_UDa1(gq, c, a, F, offsets, L);
    // l = -(X^T X)^+ g, and lambda = X l then satisfies g + X^T lambda = 0 as far as the floor
    // allows, which makes L stationary in x.
    mulmv(Gi.data(), g.data(), l.data(), m, m, 0, -1, 0);
    mulmv(X.data(), l.data(), lambda.data(), m, m, 1, 1, 0);
    // This adds lambda.r_q to the explicit part qm_t_UDa1 has put in gq, so it has to follow that
    // call and the multipliers.
    qm_t_UDDa1(gq, lambda.data(), c, a, F, q, offsets, L, flag);
    second = Hq != nullptr;
  }
  // Only the master's Hq decides, yet the products below are shared by all processes. They must
  // agree on returning here, or some would wait in a product that others never enter.
  mpi_message(&second, 1, kMsgInt32, 0, 'b');
  if (!second) return;
  multiply(X.data(), Rq.data(), B.data(), m, m, L, 1, 0, Tr, Fu, Fu);
  // Column i of w is the change of all m parameters per unit of target i that keeps r = 0 to first
  // order, in the least-squares sense.
  multiply(Gi.data(), B.data(), w.data(), m, m, L, -1, 0, P, Fu, Fu);
  // Beta 0 overwrites Hq; the later terms add to it. This product and the next are transposes of
  // each other, and both are needed because packed storage keeps one triangle of their symmetric
  // sum.
  multiply(Gq.data(), w.data(), Hq, L, m, L, 1, 0, Tr, Fu, P);
  multiply(w.data(), Gq.data(), Hq, L, m, L, 1, 1, Tr, Fu, P);
  if (master)
    for (int i = 0; i < L; ++i) {
      const double* wi = w.data() + int64_t{i} * m;
      // From here Gq is work space: E_xx w replaces dg/dq, so the two products with dg/dq have to
      // be finished before this loop.
      qm_t_YDa1o(Gq.data() + int64_t{i} * m, Gq.data() + int64_t{i} * m + Nr, c, a, wi, wi + Nr, F, q, offsets, L);
    }
  multiply(w.data(), Gq.data(), Hq, L, m, L, 1, 1, Tr, Fu, P);
  if (master) {
    qm_t_VQQa1(Hq, lambda.data(), c, a, offsets, L, flag);
    if (flag == 0) {
      // T: row i (m doubles at i m) = d(lambda.r_qi)/dx, read as m x L.
      std::vector<double> T(mL, 0.0), S(int64_t{L} * L, 0.0), H2(packed_size(m), 0.0);
      qm_t_DUXa1n(T.data(), c, a, lambda.data(), F, q, offsets, L);
      for (int j = 0; j < L; ++j)
        for (int i = 0; i < L; ++i) {
          double s = 0;
          for (int k = 0; k < m; ++k) s += T[int64_t{i} * m + k] * w[int64_t{j} * m + k];
          // S(i, j) is the derivative of lambda.r_qi along w_j. Adding S and its transpose
          // supplies both mixed terms, L_qx w and w^T L_xq.
          S[int64_t{j} * L + i] = s;
        }
      add_symmetric(Hq, S.data(), L);
      qm_t_AGXa1n(H2.data(), c, a, lambda.data(), F, q, offsets, L);
      for (int i = 0; i < L; ++i)
        mulmv(H2.data(), w.data() + int64_t{i} * m, Gq.data() + int64_t{i} * m, m, m, 0, 1, 0);
    } else {
      std::vector<double> v(L);
      for (int i = 0; i < L; ++i) {
        const double* wi = w.data() + int64_t{i} * m;
        zero(v);
        qm_t_DUXa1o(v.data(), c, a, wi, wi + Nr, lambda.data(), F, q, offsets, L, flag);
        // Each off-diagonal pair is met twice, as (i, j) and as (j, i), and collects both mixed
        // terms that way. A diagonal element is met once, hence the factor 2.
        for (int j = 0; j < L; ++j) Hq[i >= j ? packed_size(i) + j : packed_size(j) + i] += (i == j ? 2 : 1) * v[j];
      }
      for (int i = 0; i < L; ++i) {
        const double* wi = w.data() + int64_t{i} * m;
        qm_t_AGXa1o(Gq.data() + int64_t{i} * m, Gq.data() + int64_t{i} * m + Nr, c, a, wi, wi + Nr, lambda.data(), F,
                    q, offsets, L, flag);
      }
    }
  }
  // Adds w^T (lambda.r)_xx w. It stands outside the master's block because the product is shared.
  multiply(w.data(), Gq.data(), Hq, L, m, L, 1, 1, Tr, Fu, P);
}

// Each pass forms q from dq, re-solves c and a, carries the derivatives over to dq by the chain
// rule (g = M gq, Hd = M Hq M, with M symmetric and packed) and steps in the eigenvectors of Hd.
// dq is both the starting point and the result.
void qm_t_uDDa1_opt2(double* c, double* a, const double* F, double* q, const double* q0, const double* M, double* dq,
                     const int32_t* offsets, int L, int flag, int maxit, double thr) {
  // With no passes allowed, q, dq, c and a all stay as they were.
  if (maxit < 1) return;
  const int64_t LL = int64_t{L} * L, Lp = packed_size(L);
  std::vector<double> gq(L), g(L), Hq(Lp), Hd(Lp), Mf(LL), Hf(LL), T(LL), V(LL), h(L), gc(L), hc(L), step(L), dc(L);
  int32_t it = 0;
  double E = 0;
  for (;;) {
    if (master) {
      mulmv(M, dq, q, L, L, 0, 1, 0);
      for (int i = 0; i < L; ++i) q[i] += q0[i];
    }
    // Targets are given, so the total N and the lower bound t are passed as 0. The residual is
    // solved to 2^-16 of thr so that what remains of it hardly disturbs the gradient compared with
    // thr.
    qm_t_DDa1_opt2(c, a, F, q, offsets, L, 0, 0, thr * 0x1p-16, flag, 1024, -1);
    qm_t_uDDa1_2(&E, gq.data(), Hq.data(), c, a, F, q, offsets, L, flag);
    double gmax = 0;
    if (master) {
      mulmv(M, gq.data(), g.data(), L, L, 0, 1, 0);
      // std::fmax drops a NaN operand, so a non-finite component is turned into HUGE_VAL. That
      // value survives the later fmax calls and is caught by the finite test below.
      for (int i = 0; i < L; ++i) gmax = std::isfinite(g[i]) ? std::fmax(gmax, std::fabs(g[i])) : HUGE_VAL;
      // Hd = M Hq M with full copies (L is the atom count).
      for (int i = 0; i < L; ++i)
        for (int j = 0; j < L; ++j) {
          // Only the lower triangle is stored, so (0, 1) is read from (1, 0), at position 1.
          const int64_t p = i >= j ? packed_size(i) + j : packed_size(j) + i;
          Mf[int64_t{j} * L + i] = M[p], Hf[int64_t{j} * L + i] = Hq[p];
        }
      for (int j = 0; j < L; ++j)
        for (int i = 0; i < L; ++i) {
          double s = 0;
          for (int k = 0; k < L; ++k) s += Hf[int64_t{k} * L + i] * Mf[int64_t{j} * L + k];
          T[int64_t{j} * L + i] = s;
        }
      for (int i = 0; i < L; ++i)
        for (int j = 0; j <= i; ++j) {
          // Hd is symmetric, so only its lower triangle is formed, in the packed order diagonalize
          // reads.
          double s = 0;
          for (int k = 0; k < L; ++k) s += Mf[int64_t{k} * L + i] * T[int64_t{j} * L + k];
          Hd[packed_size(i) + j] = s;
        }
      std::printf("It=%3d: E=%16.12lf g=%13.10lf\n", it, E, gmax);
      std::fflush(stdout);
      if (!std::isfinite(E) || !std::isfinite(gmax)) {
        std::printf(" a1 target search: not finite at pass %d; the search stops\n", it);
        it = -1;
      }
    }
    // A negative counter ends the loop here, either after a non-finite pass or on the extra pass
    // that follows convergence. All processes need the value to leave together.
    mpi_message(&it, 1, kMsgInt32, 0, 'b');
    if (it < 0) break;
    mpi_message(Hd.data(), Lp, kMsgDouble, 0, 'b');
    diagonalize(Hd.data(), V.data(), h.data(), L);
    if (master) {
      mulmv(V.data(), g.data(), gc.data(), L, L, -1, 1, 0);
      // Relative above 1 and absolute below: a largest eigenvalue of 4 gives 2^-22, one of 0.5
      // gives 2^-24.
      const double floor = std::fabs(h[L - 1]) < 1 ? 0x1p-24 : 0x1p-24 * std::fabs(h[L - 1]);
      // The floor is applied to a copy because the raw eigenvalues are printed further down.
      for (int i = 0; i < L; ++i) hc[i] = h[i];
      vmaxabs(hc.data(), L, floor);
      rmstep(step.data(), dc.data(), gc.data(), hc.data(), V.data(), nullptr, 0.125, L, L, 1);
      // Convergence is coded in the sign. At pass 3 the counter becomes -5, the increment makes it
      // -4, and the next pass prints -4 and leaves. Subtracting 2 keeps it negative even from pass
      // 0: -2, then -1.
      if (thr >= gmax) it = -it - 2;
      std::printf("g:\n");
      prmat(gc.data(), 1, L, 0);
      std::printf("d:\n");
      prmat(dc.data(), 1, L, 0);
      std::printf("h:\n");
      prmat(h.data(), 1, L, 0);
      std::printf("C:\n");
      prmat(V.data(), L, L, 0);
      // The converged pass also takes its step; the extra pass then re-solves c and a, so they
      // belong to the final dq.
      for (int i = 0; i < L; ++i) dq[i] += step[i];
    }
    mpi_message(&it, 1, kMsgInt32, 0, 'b');
    ++it;
    // A converged counter is negative and maxit is at least 1, so this limit cannot cut off the
    // extra pass.
    if (it >= maxit) {
      if (master)
        std::printf(" a1 target search: stopped at its limit of %d passes above the threshold %.3e\n", maxit, thr);
      break;
    }
  }
}

// Each solve starts from the c and a of the one before. q is restored after each target, while c
// and a end at the last displaced solution.
void qm_t_uDDa1_test(double* c, double* a, const double* F, double* q, const int32_t* offsets, int L, int flag) {
  constexpr double h = 0x1p-12, thr = 0x1p-40;
  std::vector<double> Hq(packed_size(L)), gq(L), gp(L), gm(L);
  double E = 0, Ep = 0, Em = 0;
  qm_t_DDa1_opt2(c, a, F, q, offsets, L, 0, 0, thr, flag, 1024, 0);
  qm_t_uDDa1_2(&E, gq.data(), Hq.data(), c, a, F, q, offsets, L, flag);
  if (master) {
    std::printf("E = %15.10lf\n", E);
    std::printf("u:\n");
    prmat(gq.data(), L, 1, 0);
    std::printf("v:\n");
    prmat(Hq.data(), L, 0, 0);
  }
  for (int i = 0; i < L; ++i) {
    double keep = 0;
    if (master) keep = q[i], q[i] = keep + h;
    qm_t_DDa1_opt2(c, a, F, q, offsets, L, 0, 0, thr, flag, 1024, 0);
    qm_t_uDDa1_2(&Ep, gp.data(), nullptr, c, a, F, q, offsets, L, flag);
    if (master) q[i] = keep - h;
    qm_t_DDa1_opt2(c, a, F, q, offsets, L, 0, 0, thr, flag, 1024, 0);
    qm_t_uDDa1_2(&Em, gm.data(), nullptr, c, a, F, q, offsets, L, flag);
    if (master) {
      q[i] = keep;
      // 0.5 * 4096 is 1 / (2 h) for h = 2^-12, the same factor as the 2048 used for the gradient
      // differences below.
      std::printf("u(%2d) = %12.8lf (%12.8lf)\n", i + 1, gq[i], gq[i] - (Ep - Em) * 0.5 * 4096);
      std::printf("v:");
      for (int j = 0; j < L; ++j) std::printf(" %12.8lf", Hq[i >= j ? packed_size(i) + j : packed_size(j) + i]);
      std::printf("  ");
      for (int j = 0; j < L; ++j)
        std::printf(" %12.8lf", Hq[i >= j ? packed_size(i) + j : packed_size(j) + i] - (gp[j] - gm[j]) * 2048);
      std::printf("\n");
    }
  }
}

// Differentiates u = U + r_q^T lambda term by term, with dp/dq and dlambda/dq formed explicitly,
// instead of using the symmetric expression of qm_t_uDDa1_2. The intermediates are computed for
// any type, which only selects what is copied out.
void qm_t_uvDDa1_2(double* u, double* v, const double* c, const double* a, const double* F, const double* q,
                   const int32_t* offsets, int L, int type) {
  if (type < -5 || type > 2)
    stop_together(" QM bench: target derivatives of the a1 model: type %d is not one of -5 .. 2\n", type);
  const int n = offsets[L], Nr = angle_count(offsets, L), m = Nr + n;
  const int64_t mm = int64_t{m} * m, mL = int64_t{m} * L, LL = int64_t{L} * L;
  int32_t tensors = 0;
  if (master) tensors = v != nullptr;
  mpi_message(&tensors, 1, kMsgInt32, 0, 'b');
  std::vector<double> U(L), g(m), Rq(mL, 0.0), Gq(mL, 0.0), X(mm, 0.0), Exx(mm, 0.0), e(m), ui(L), G(packed_size(m)),
      Gi(packed_size(m)), V(mm), h(m), B0(mL), w(mL, 0.0), Gt(mL), p(m), lambda(m), uu(L);
  // The leading index is the residual r: rxx[r mm + l m + k], rxq[r mL + i m + k], rqq[r LL + j L
  // + i]. rxx grows as m^3, 64000 doubles at m = 40, so the tensors are left empty when v is not
  // wanted.
  std::vector<double> rxx(tensors ? mm * m : 0, 0.0), rxq(tensors ? mm * L : 0, 0.0), rqq(tensors ? LL * m : 0, 0.0);
  if (master) {
    qm_t_UDa1(U.data(), c, a, F, offsets, L);
    qm_t_GDa1o(g.data(), g.data() + Nr, c, a, F, F, q, offsets, L);
    for (int i = 0; i < L; ++i) {
      zero(ui);
      ui[i] = 1;
      qm_t_DQa1(Rq.data() + int64_t{i} * m, c, a, F, q, ui.data(), offsets, L, 1);
      qm_t_GQa1o(Gq.data() + int64_t{i} * m, Gq.data() + int64_t{i} * m + Nr, c, a, F, ui.data(), offsets, L);
    }
    for (int k = 0; k < m; ++k) {
      zero(e);
      e[k] = 1;
      qm_t_ADXa1o(X.data() + int64_t{k} * m, c, a, e.data(), e.data() + Nr, F, q, offsets, L, 1);
      qm_t_YDa1o(Exx.data() + int64_t{k} * m, Exx.data() + int64_t{k} * m + Nr, c, a, e.data(), e.data() + Nr, F, q,
                 offsets, L);
    }
    if (tensors) {
      std::vector<double> lam(m), d(m), H(packed_size(L));
      for (int r = 0; r < m; ++r) {
        zero(lam);
        // A unit multiplier makes lambda.r the single residual r, so the contracting kernels
        // return that residual's own second derivatives.
        lam[r] = 1;
        double* xx = rxx.data() + r * mm;
        double* xq = rxq.data() + r * mL;
        for (int k = 0; k < m; ++k) {
          zero(d);
          d[k] = 1;
          qm_t_AGXa1o(xx + int64_t{k} * m, xx + int64_t{k} * m + Nr, c, a, d.data(), d.data() + Nr, lam.data(), F, q,
                      offsets, L, 1);
        }
        for (int i = 0; i < L; ++i) {
          zero(ui);
          ui[i] = 1;
          qm_t_DGQa1o(xq + int64_t{i} * m, xq + int64_t{i} * m + Nr, c, a, lam.data(), F, q, ui.data(), offsets, L, 1);
        }
        // qm_t_VQQa1 adds to its output, so the previous residual's block must be cleared first.
        for (double& x : H) x = 0;
        qm_t_VQQa1(H.data(), lam.data(), c, a, offsets, L, 1);
        for (int i = 0; i < L; ++i)
          for (int j = 0; j < L; ++j) rqq[r * LL + int64_t{j} * L + i] = H[i >= j ? packed_size(i) + j : packed_size(j) + i];
      }
    }
  }
  multiply(X.data(), X.data(), G.data(), m, m, m, 1, 0, Tr, Fu, P);
  mpi_message(G.data(), packed_size(m), kMsgDouble, 0, 'b');
  diagonalize(G.data(), V.data(), h.data(), m);
  if (master) {
    const double top = std::fabs(h[m - 1]), floor = top < 1 ? 0x1p-24 : top * 0x1p-24;
    for (int k = 0; k < m; ++k) {
      const double s = 1 / std::sqrt(std::fabs(h[k]) < floor ? floor : std::fabs(h[k]));
      for (int i = 0; i < m; ++i) V[int64_t{k} * m + i] *= s;
    }
  }
  multiply(V.data(), V.data(), Gi.data(), m, m, m, 1, 0, Fu, Tr, P);
  // The shared work ends here; u and v are written on the master alone.
  if (!master) return;
  // Dense products on the master (m and L are small on this road).
  auto mat = [](const double* A, const double* Bm, double* C, int r, int k, int cc, bool ta, double beta) {
    // C = beta C + op(A) B in column order. C is read even for beta 0, so it must start finite,
    // and it must not overlap A or B.
    for (int j = 0; j < cc; ++j)
      for (int i = 0; i < r; ++i) {
        double s = 0;
        for (int l = 0; l < k; ++l) s += (ta ? A[int64_t{i} * k + l] : A[int64_t{l} * r + i]) * Bm[int64_t{j} * k + l];
        C[int64_t{j} * r + i] = beta * C[int64_t{j} * r + i] + s;
      }
  };
  auto pinv = [&](const double* x, double* y, int cols) {
    // The minus sign is part of this helper: y = -(X^T X)^+ x, which gives w, p and dp/dq
    // directly.
    for (int j = 0; j < cols; ++j) mulmv(Gi.data(), x + int64_t{j} * m, y + int64_t{j} * m, m, m, 0, -1, 0);
  };
  mat(X.data(), Rq.data(), B0.data(), m, m, L, true, 0);
  pinv(B0.data(), w.data(), L);
  Gt = Gq;
  // Gt becomes the total dg/dq, its part at fixed x plus E_xx w; Gq itself is kept for the type 0
  // sum.
  mat(Exx.data(), w.data(), Gt.data(), m, m, L, false, 1);
  pinv(g.data(), p.data(), 1);
  mat(X.data(), p.data(), lambda.data(), m, m, 1, false, 0);
  for (int i = 0; i < L; ++i) {
    double s = U[i];
    for (int r = 0; r < m; ++r) s += Rq[int64_t{i} * m + r] * lambda[r];
    uu[i] = s;
  }
  // Contractions of the tensors: by p over the parameter index, by lambda
  // over the residual index, each with its part along w.
  std::vector<double> xqp(mL, 0.0), xxp(mm, 0.0), lxq(mL, 0.0), lxx(mm, 0.0), lqq(LL, 0.0);
  if (tensors)
    for (int r = 0; r < m; ++r) {
      const double* xx = rxx.data() + r * mm;
      const double* xq = rxq.data() + r * mL;
      for (int i = 0; i < L; ++i)
        for (int k = 0; k < m; ++k) {
          xqp[int64_t{i} * m + r] += p[k] * xq[int64_t{i} * m + k];
          lxq[int64_t{i} * m + k] += lambda[r] * xq[int64_t{i} * m + k];
        }
      for (int l = 0; l < m; ++l)
        for (int k = 0; k < m; ++k) {
          xxp[int64_t{l} * m + r] += p[k] * xx[int64_t{l} * m + k];
          lxx[int64_t{l} * m + k] += lambda[r] * xx[int64_t{l} * m + k];
        }
      for (int64_t t = 0; t < LL; ++t) lqq[t] += lambda[r] * rqq[r * LL + t];
    }
  std::vector<double> S1(mL), S2(mL), Bd(mL), Cd(mL);
  S1 = xqp;
  mat(xxp.data(), w.data(), S1.data(), m, m, L, false, 1);  // r_xq.p + (r_xx.p) w
  S2 = Gt;
  // Differentiating X^T X p = -g gives X^T X dp = -(dg + X^T (dX p) + dX^T lambda). S1 is dX p,
  // and S2 collects the bracket: Gt, X^T S1, then lxq + lxx w.
  mat(X.data(), S1.data(), S2.data(), m, m, L, true, 1);
  for (int64_t t = 0; t < mL; ++t) S2[t] += lxq[t];
  mat(lxx.data(), w.data(), S2.data(), m, m, L, false, 1);
  pinv(S2.data(), Bd.data(), L);
  Cd = S1;
  // dlambda = dX p + X dp, from lambda = X p.
  mat(X.data(), Bd.data(), Cd.data(), m, m, L, false, 1);
  std::vector<double> vv(LL, 0.0);
  // Four parts make dE_F/dq's derivative: U along w, r_q^T dlambda, lambda.r_qq, and lambda.r_xq
  // along w. Column j of vv belongs to q_j.
  mat(Gq.data(), w.data(), vv.data(), L, m, L, true, 0);
  mat(Rq.data(), Cd.data(), vv.data(), L, m, L, true, 1);
  for (int64_t t = 0; t < LL; ++t) vv[t] += lqq[t];
  mat(lxq.data(), w.data(), vv.data(), L, m, L, true, 1);
  auto put = [&](const double* x, int64_t cnt, const std::vector<double>& y) {
    for (int64_t t = 0; t < cnt; ++t) u[t] = x[t];
    if (v)
      for (size_t t = 0; t < y.size(); ++t) v[t] = y[t];
  };
  // Sums over all parameters (values only with first = Nr).
  auto sums = [&](int first, std::vector<double>& ux, std::vector<double>& vx) {
    ux.assign(m, 0.0), vx.assign(mL, 0.0);
    for (int k = first; k < m; ++k)
      for (int r = 0; r < m; ++r) ux[r] += X[int64_t{k} * m + r];
    if (!tensors) return;
    for (int r = 0; r < m; ++r)
      for (int i = 0; i < L; ++i)
        for (int k = first; k < m; ++k) vx[int64_t{i} * m + r] += rxq[r * mL + int64_t{i} * m + k];
  };
  std::vector<double> ux, vx;
  switch (type) {
    case 0:
      put(uu.data(), L, vv);
      break;
    case 1:
    case 2: {
      std::vector<double> s1(L, 0.0), sq(LL, 0.0), sxq(mL, 0.0);
      for (int i = 0; i < L; ++i)
        for (int r = 0; r < m; ++r) s1[i] += Rq[int64_t{i} * m + r];
      if (tensors)
        for (int r = 0; r < m; ++r) {
          for (int64_t t = 0; t < LL; ++t) sq[t] += rqq[r * LL + t];
          for (int64_t t = 0; t < mL; ++t) sxq[t] += rxq[r * mL + t];
        }
      // Type 1 holds the parameters fixed and so matches differences taken without re-solving;
      // this term adds their motion for type 2.
      if (type == 2) mat(sxq.data(), w.data(), sq.data(), L, m, L, true, 1);
      put(s1.data(), L, sq);
      break;
    }
    case -1:
      put(g.data(), m, Gt);
      break;
    case -2:
      sums(0, ux, vx);
      put(ux.data(), m, vx);
      break;
    case -3: {
      sums(Nr, ux, vx);
      if (tensors) {
        std::vector<double> sxx(mm, 0.0);
        for (int r = 0; r < m; ++r)
          for (int l = 0; l < m; ++l)
            for (int k = Nr; k < m; ++k) sxx[int64_t{l} * m + r] += rxx[r * mm + int64_t{l} * m + k];
        // The motion of the parameters enters here, so type -3 is a total derivative while type -2
        // is the one at fixed x.
        mat(sxx.data(), w.data(), vx.data(), m, m, L, false, 1);
      }
      put(ux.data(), m, vx);
      break;
    }
    case -4:
      put(p.data(), m, Bd);
      break;
    default:
      // Only -5 arrives here, as the range was tested on entry.
      put(lambda.data(), m, Cd);
      break;
  }
}

void qm_t_uvDDa1_test(double* c, double* a, const double* F, double* q, const int32_t* offsets, int L, int type,
                      int reopt) {
  // Column i of v is compared with the difference of u for q_i, 2048 being 1 / (2 h). Without
  // reopt, c and a stay at the first solution, which suits the types that hold the parameters
  // fixed.
  constexpr double h = 0x1p-12, thr = 0x1p-20;
  const int n = offsets[L], m = angle_count(offsets, L) + n, mu = type < 0 ? m : L;
  std::vector<double> v(int64_t{mu} * L), u(mu), up(mu), um(mu);
  qm_t_DDa1_opt2(c, a, F, q, offsets, L, 0, 0, thr, 1, 1024, 0);
  qm_t_uvDDa1_2(u.data(), v.data(), c, a, F, q, offsets, L, type);
  if (master) {
    std::printf("u:\n");
    prmat(u.data(), mu, 1, 0);
    std::printf("v:\n");
    prmat(v.data(), mu, L, 0);
  }
  double worst = 0;
  for (int i = 0; i < L; ++i) {
    double keep = 0;
    if (master) keep = q[i], q[i] = keep + h;
    if (reopt) qm_t_DDa1_opt2(c, a, F, q, offsets, L, 0, 0, thr, 1, 1024, 0);
    qm_t_uvDDa1_2(up.data(), nullptr, c, a, F, q, offsets, L, type);
    if (master) q[i] = keep - h;
    if (reopt) qm_t_DDa1_opt2(c, a, F, q, offsets, L, 0, 0, thr, 1, 1024, 0);
    qm_t_uvDDa1_2(um.data(), nullptr, c, a, F, q, offsets, L, type);
    if (master) {
      q[i] = keep;
      std::printf("v:");
      for (int k = 0; k < mu; ++k) std::printf(" %12.8lf", v[int64_t{i} * mu + k]);
      std::printf("  ");
      for (int k = 0; k < mu; ++k) {
        const double d = v[int64_t{i} * mu + k] - (up[k] - um[k]) * 2048;
        worst = std::fmax(worst, std::fabs(d));
        std::printf(" %12.8lf", d);
      }
      std::printf("\n");
    }
  }
  if (master) std::printf("max = %10.8lf\n", worst);
}

}  // namespace qv
