// Searches on the rigid dimer (see dimer_searches.hpp). Every iteration
// rebases the parameters at the current state, so the rotation parameters
// start from zero and stay inside the unit ball of the tangent steps. Along
// the line of the centroids the translation parameters are r d, so
// dE/dr = g_trans . v_trans / r.
// Tests: tests/geometry/dynamics/dimer_searches_test.cpp.
#include "geometry/dynamics/dimer_searches.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/dynamics/dimer_energy.hpp"
#include "geometry/dynamics/rigid_fragments.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Lower bound on the number of energy evaluations in dimer_press; a long distance or a short step
// raises the cap to 2 r / h.
constexpr int kPressIterations = 32;
// Each iteration costs one energy, and S is rewritten at most 15 times after a step, so
// dimer_econst covers at most 15 hmax: 3.75 for hmax = 0.25.
constexpr int kEconstIterations = 16;

// Process 0 sends its value to the others. The call is collective: every process must reach it
// equally often, or the run hangs.
void bcast(int32_t* x) { mpi_message(x, 1, kMsgInt32, 0, 'b'); }

// v and U are filled on the master alone. Elsewhere they keep their initial zeros, so anything
// that steps or decides from them belongs in a master branch.
void rebase(double* S, double* U, double* v, int a, int b) {
  if (master) rigid_coord(nullptr, nullptr, nullptr, nullptr, S, U, v, a, b, -1);
}

// The first a entries of v are r d, so the product divided by r is the slope along d. With g =
// (0.3, 0, 0.4), v = (0, 0, 2) and r = 2 it is 0.8 / 2 = 0.4. r must not be zero.
double radial_derivative(const double* g, const double* v, int a, double r) { return dot(g, v, a) / r; }

// Eigenvalues ascending and eigenvectors (rows) of the packed A, A kept;
// returns the number of negative eigenvalues.
int eigen(double* V, double* e, const double* A, int n) {
  // Packed order 6 takes 6 * 7 / 2 = 21 numbers. The diagonalisation gets a copy because callers
  // use A again afterwards.
  double T[21];
  copy(T, A, packed_size(n));
  jacdiag(T, V, e, n, 0);
  int m = 0;
  for (int i = 0; i < n; i++) m += e[i] < 0.0;
  return m;
}

// y = A x, A packed symmetric of order n.
void times(double* y, const double* A, const double* x, int n) {
  // y is written while x is still being read, so the two must not overlap.
  for (int i = 0; i < n; i++) {
    y[i] = 0.0;
    for (int j = 0; j < n; j++) y[i] += A[packed_index(i, j)] * x[j];
  }
}

// x = V^T ((V y) / e), the inverse of the packed matrix with eigenpairs (V, e) on y.
void inverse_on(double* x, const double* V, const double* e, const double* y, int n) {
  // Each row of V adds its component of y divided by its eigenvalue, so no e[i] may be zero. With
  // unit rows, e = (2, 4) and y = (1, 1) give x = (0.5, 0.25).
  clear(x, n, 0.0);
  for (int i = 0; i < n; i++) add(x, V + i * n, n, dot(V + i * n, y, n) / e[i]);
}

constexpr double kSmallCurvature = 1e-10;  // reduced Lagrangian eigenvalues are kept at least this far from 0
// Ends the shortening loop of dimer_extrem even when the corrected step stays longer than the
// radius.
constexpr int kStepHalvings = 64;

}  // namespace

// Marches along d in steps of h until the slope passes t = -f, then refines the distance by
// secants. Once both ends are set, glo <= t < ghi holds. The master decides; the other processes
// join each energy and each broadcast.
int dimer_press(double* E, double* S, const double* P, MoleculeBlock* mol, int N1, int N2, double f, double h,
                double tol, int a, int b) {
  // kNone: no slope known yet. kIn and kOut: marching towards or away from fragment 1. kSecant:
  // the target is bracketed and being refined.
  enum class Bracket { kNone, kIn, kOut, kSecant };
  double r = 0.0, d[3] = {0.0, 0.0, 0.0}, v[6] = {}, U[16] = {}, g[6] = {}, e = 0.0;
  int32_t cap = kPressIterations;
  if (master) {
    r = std::sqrt(dot(S, S, 3));
    for (int k = 0; k < 3; k++) d[k] = S[k] / r;
    // Marching in to the origin takes r / h steps, and the cap allows twice that: r = 10 and h =
    // 0.25 give 80 instead of 32.
    cap = std::max(kPressIterations, static_cast<int>(2.0 * r / h));
  }
  // r is known on the master only, yet all processes must run the same number of collective
  // energies.
  bcast(&cap);
  const double t = -f;
  double rlo = 0.0, glo = 0.0, rhi = 0.0, ghi = 0.0;
  Bracket state = Bracket::kNone;
  for (int32_t it = 0; it < cap; it++) {
    if (master) {
      for (int k = 0; k < 3; k++) S[k] = r * d[k];
      rebase(S, U, v, a, b);
    }
    // No difference is requested, so 0 is the normal return and -1 means contact. S then holds the
    // distance just tried.
    if (dimer_energy(&e, g, nullptr, nullptr, nullptr, nullptr, v, U, P, nullptr, mol, N1, N2, a, b, 0) != 0) return -2;
    int32_t done = 0;
    if (master) {
      if (E) *E = e;
      const double gr = radial_derivative(g, v, a, r);
      auto bracket_line = [&] {
        std::printf(" r0=%12.10lf,%12.10lf g0=%13.10lf,%13.10lf\n", rlo, rhi, glo, ghi);
        std::fflush(stdout);
      };
      bool complete = false;
      switch (state) {
        case Bracket::kNone:
          // With f = 0.01 the target is -0.01. A slope of -0.05 makes this point the lower end and
          // moves outwards; a slope of 0.002 makes it the upper end and moves inwards.
          if (gr <= t) {
            rlo = r, glo = gr, r += h, state = Bracket::kOut;
          } else {
            rhi = r, ghi = gr, r -= h, state = Bracket::kIn;
          }
          bracket_line();
          break;
        case Bracket::kIn:
          if (gr > t) {
            // The end moves along with the march, so the finished bracket is a single step h wide.
            rhi = r, ghi = gr, r -= h;
            bracket_line();
          } else {
            rlo = r, glo = gr, complete = true;
          }
          break;
        case Bracket::kOut:
          if (gr <= t) {
            rlo = r, glo = gr, r += h;
            bracket_line();
          } else {
            rhi = r, ghi = gr, complete = true;
          }
          break;
        case Bracket::kSecant: {
          // The secant goes through the current point and the bracket end closest to it.
          const bool high = std::fabs(r - rhi) < std::fabs(r - rlo);
          const double re = high ? rhi : rlo, ge = high ? ghi : glo;
          // Equal slopes give no secant: halve the bracket instead.
          const double rnew = gr != ge ? re + (t - ge) * (r - re) / (gr - ge) : 0.5 * (rlo + rhi);
          // The ends are replaced after rnew was formed, because both the secant and the halving
          // use the old ones.
          if (gr > t) {
            rhi = r, ghi = gr;
          } else {
            rlo = r, glo = gr;
          }
          // On convergence r is left alone, so S and *E describe the same evaluated point.
          done = std::fabs(rnew - r) <= tol;
          std::printf(" %cr=%12.10lf g=%13.10lf E=%15.10lf\n", done ? '*' : ' ', r, gr, e);
          std::fflush(stdout);
          if (!done) r = rnew;
          break;
        }
      }
      if (complete) {
        // Linear interpolation between the ends; ghi > t >= glo keeps the divisor positive. Slopes
        // -0.03 at 3.0 and 0.02 at 3.25 give 3.0 + 0.02 * 0.25 / 0.05 = 3.1 for t = -0.01.
        const double rnew = rlo + (t - glo) * (rhi - rlo) / (ghi - glo);
        done = std::fabs(rnew - r) <= tol;
        bracket_line();
        if (!done) r = rnew;
        state = Bracket::kSecant;
      }
    }
    bcast(&done);
    if (done) return 0;
  }
  return -1;
}

// Newton steps on E(r) = Et along the fixed direction d, each needing one energy and gradient. The
// orientation is not searched.
int dimer_econst(double* E, double* S, const double* P, MoleculeBlock* mol, int N1, int N2, double Et, double hmax,
                 double tol, int a, int b) {
  double r = 0.0, d[3] = {0.0, 0.0, 0.0}, v[6] = {}, U[16] = {}, g[6] = {}, e = 0.0;
  if (master) {
    r = std::sqrt(dot(S, S, 3));
    for (int k = 0; k < 3; k++) d[k] = S[k] / r;
  }
  for (int it = 0; it < kEconstIterations; it++) {
    if (master) {
      for (int k = 0; k < 3; k++) S[k] = r * d[k];
      rebase(S, U, v, a, b);
    }
    if (dimer_energy(&e, g, nullptr, nullptr, nullptr, nullptr, v, U, P, nullptr, mol, N1, N2, a, b, 0) != 0) return -2;
    // 1 converged, -1 no radial slope to step along.
    int32_t done = 0;
    if (master) {
      if (E) *E = e;
      const double gr = radial_derivative(g, v, a, r);
      if (gr == 0.0) {
        done = -1;
      } else {
        double dr = (Et - e) / gr;
        // The cut keeps the sign of the step. hmax has to exceed tol, since a cut step no longer
        // than tol would count as converged.
        if (std::fabs(dr) > hmax) dr = std::copysign(hmax, dr);
        done = std::fabs(dr) <= tol;
        std::printf(" it=%2d %cr=%12.10lf E=%15.10lf\n", it, done ? '*' : ' ', r, e);
        std::fflush(stdout);
        if (!done) r += dr;
      }
    }
    bcast(&done);
    if (done == 1) return 0;
    if (done < 0) return -1;
  }
  return -1;
}

// Takes the step in the eigenvector basis of the chosen Hessian, where it separates into
// components, then turns it back into parameters and a new state S. The step is redone from a
// fresh Hessian in each iteration.
int dimer_optim(double* E, double* S, const double* P, const double* delta, MoleculeBlock* mol, int N1, double trust,
                double tol, int N2, int a, int b, int analytic, int onF, int squared, int maxit) {
  const int n = a + b;
  const double* P2 = P + 3 * static_cast<int64_t>(N1);
  double v[6] = {}, U[16] = {}, g[6] = {}, H[21] = {}, F = 0.0, dF[6] = {}, d2F[21] = {}, e = 0.0;
  for (int it = 0; it < maxit; it++) {
    rebase(S, U, v, a, b);
    if (dimer_energy(&e, g, H, onF ? &F : nullptr, onF ? dF : nullptr, onF ? d2F : nullptr, v, U, P, delta, mol, N1, N2,
                     a, b, analytic) < 0)
      return -2;
    int32_t done = 0;
    if (master) {
      if (E) *E = e;
      double V[36], ev[6], gt[6], gs[6], es[6], step[6], D[6];
      // mE, the number of negative eigenvalues of H, is for the printout. V and ev are overwritten
      // by the next call, which supplies the basis of the step.
      const int mE = eigen(V, ev, H, n);
      const double* grad = onF ? dF : g;
      const int mF = eigen(V, ev, onF ? d2F : H, n);
      for (int i = 0; i < n; i++) gt[i] = dot(V + i * n, grad, n);
      if (squared) {
        // The model |g + H s|^2 / 2 has gradient H g and Hessian H^2, never negative, so saddle
        // points attract as well. For ev = -2 and gt = 1 the free step is 2 / 4 = 0.5, the plain
        // Newton step.
        for (int i = 0; i < n; i++) gs[i] = ev[i] * gt[i], es[i] = ev[i] * ev[i];
        rstep(step, gs, es, nullptr, nullptr, n, trust);
      } else {
        rstep(step, gt, ev, nullptr, nullptr, n, trust);
      }
      clear(D, n, 0.0);
      for (int i = 0; i < n; i++) add(D, V + i * n, n, step[i]);
      const double dn = std::sqrt(dot(D, D, n)), gn = std::sqrt(dot(grad, grad, n));
      // Tested before the step is applied: a converged S is the point where e and the gradient
      // were computed.
      done = dn <= tol;
      if (onF)
        std::printf(" it=%2d %cE=%15.10lf f=%12.10lf g=%12.10lf d=%12.10lf m=%d,%d\n", it, done ? '*' : ' ', e, F, gn,
                    dn, mE, mF);
      else
        std::printf(" it=%2d %cE=%15.10lf g=%12.10lf d=%12.10lf m=%d\n", it, done ? '*' : ' ', e, gn, dn, mE);
      std::fflush(stdout);
      if (!done) {
        add(v, D, n, 1.0);
        rigid_coord(nullptr, nullptr, nullptr, P2, S, U, v, a, b, 0);
      }
    }
    bcast(&done);
    if (done) return 0;
  }
  return -1;
}

// Each iteration joins two steps: z, back to the surface E = E0 along g, and Q, within the surface
// towards the point where F is stationary. Both come from a single set of derivatives at the
// current state.
int dimer_extrem(double* E, double* Fv, double* S, const double* P, const double* delta, MoleculeBlock* mol,
                 double trust, double tol, int N1, int N2, int a, int b, int analytic, int maxit) {
  const int n = a + b, m = n - 1;
  const double* P2 = P + 3 * static_cast<int64_t>(N1);
  double v[6] = {}, U[16] = {}, g[6] = {}, H[21] = {}, F = 0.0, dF[6] = {}, d2F[21] = {}, e = 0.0;
  // The target energy is saved here because *E is overwritten in every iteration.
  double E0 = master && E ? *E : 0.0, rho = trust, gprev = 0.0;
  for (int it = 0; it < maxit; it++) {
    rebase(S, U, v, a, b);
    const int ret = dimer_energy(&e, g, H, &F, dF, d2F, v, U, P, delta, mol, N1, N2, a, b, analytic);
    if (master) {
      if (E) *E = e;
      if (Fv) *Fv = F;
    }
    if (ret == 0) return 1;
    if (ret < 0) return -1;
    int32_t done = 0;
    if (master) {
      // Zero stands for "not given", so a surface at exactly zero energy cannot be asked for.
      if (it == 0 && E0 == 0.0) E0 = e;
      // No energy gradient: no surface to follow, a stationary point.
      if (!(dot(g, g, n) > 0.0)) done = 2;
    }
    if (master && done == 0) {
      const double dE = e - E0, gg = dot(g, g, n);
      // Back onto the surface along the gradient, at most trust.
      double lambda;
      // The linear step has length |dE| / |g|. With |g| = 0.01 and trust = 0.25, dE = 0.002 needs
      // 0.2 and lambda = -20; dE = 0.004 would need 0.4 and is cut to lambda = -25.
      if (trust * trust >= dE * dE / gg) {
        lambda = -dE / gg;
      } else {
        lambda = (dE > 0.0 ? -trust : trust) / std::sqrt(gg);
      }
      double z[6], r[6], s[6], nu[6], Hn[6], V[36], ev[6], Vh[36], eh[6];
      for (int i = 0; i < n; i++) z[i] = lambda * g[i];
      // r = g + H z and s = dF + d2F z predict both gradients at the end of z, so no second energy
      // is needed there.
      times(r, H, z, n);
      add(r, g, n, 1.0);
      times(s, d2F, z, n);
      add(s, dF, n, 1.0);
      copy(nu, r, n);
      scale(nu, n, 1.0 / std::sqrt(dot(r, r, n)));
      // Where the gradients are parallel, s = (c2 / c1) r; c2 / c1 serves as the Lagrange
      // multiplier below.
      const double c1 = dot(nu, r, n), c2 = dot(nu, s, n);
      times(Hn, H, nu, n);
      const double c3 = dot(nu, Hn, n);
      const int mH = eigen(Vh, eh, H, n);
      const double span = eh[n - 1] - eh[0];
      // The normal nu as the eigenvector of the largest eigenvalue; the
      // others span the tangent plane of the surface.
      double A[21];
      // H is projected off nu, and nu gets the eigenvalue c3 + span, no smaller than the largest
      // of H. For H = diag(1, 3) and nu = (0, 1), c3 = 3 and span = 2 give diag(1, 5).
      for (int i = 0; i < n; i++)
        for (int j = 0; j <= i; j++)
          A[packed_index(i, j)] =
              H[packed_index(i, j)] - nu[i] * Hn[j] - Hn[i] * nu[j] + (2.0 * c3 + span) * nu[i] * nu[j];
      eigen(V, ev, A, n);
      ev[n - 1] -= span;
      if (dot(V + (n - 1) * n, nu, n) < 0.0) scale(V + (n - 1) * n, n, -1.0);
      // Reduced Lagrangian Hessian V d2F V^T - (c2/c1) diag(ev), leading block.
      double L[21], W[6], el[6], w[6], gl[6], cl[6], y[6];
      // The projected H is diagonal in these rows, so its term enters on the diagonal alone.
      for (int i = 0; i < m; i++) {
        times(W, d2F, V + i * n, n);
        for (int j = 0; j <= i; j++) L[packed_index(i, j)] = dot(V + j * n, W, n) - (i == j ? c2 / c1 * ev[i] : 0.0);
      }
      // The first m rows of V are carried along and become the eigenvectors of L in parameter
      // space. For n = 1 there is no tangent direction and the restoring step is all that remains.
      if (m > 0) jacdiag(L, V, el, m, n);
      int mL = 0;
      for (int i = 0; i < m; i++) {
        // Keeps the sign and avoids a division by a vanishing curvature; an exact zero counts as
        // positive.
        if (std::fabs(el[i]) < kSmallCurvature) el[i] = el[i] < 0.0 ? -kSmallCurvature : kSmallCurvature;
        mL += el[i] < 0.0;
        w[i] = dot(V + i * n, s, n);
      }
      const double gnorm = std::sqrt(dot(w, w, m));
      if (it == 0) {
        rho = trust;
      } else if (gnorm > 0.0 && gprev > 0.0) {
        // A tangential gradient that doubles halves the radius; one that falls to a quarter
        // doubles it. The radius shrinks by the full ratio but grows by its square root.
        const double ratio = gprev / gnorm;
        if (gnorm > gprev) rho *= ratio;
        if (gnorm < gprev) rho *= std::sqrt(ratio);
      }
      rho = std::clamp(rho, 0.1 * trust, trust);
      // The same gradient-norm model as the squared steps of dimer_optim: it looks for a
      // stationary F on the surface, not necessarily a minimum.
      for (int i = 0; i < m; i++) gl[i] = el[i] * w[i], cl[i] = el[i] * el[i];
      rstep(y, gl, cl, nullptr, nullptr, m, rho);
      // Back to the parameters with the second-order correction that keeps E.
      double Q[6], R[6], Z[6];
      for (int half = 0;; half++) {
        clear(Q, n, 0.0);
        for (int i = 0; i < m; i++) add(Q, V + i * n, n, y[i]);
        times(R, H, Q, n);
        // A tangent step changes E by Q.HQ / 2; this part along nu cancels it. With Q.HQ = 0.02,
        // nu.HQ = 0 and c1 = 0.1 it is -0.1 nu. The correction can lengthen Q beyond rho, hence
        // the halving.
        add(Q, nu, n, -0.5 * dot(Q, R, n) / (dot(nu, R, n) + c1));
        if (!(dot(Q, Q, n) > rho * rho) || half == kStepHalvings) break;
        scale(y, m, 0.5);
      }
      copy(Z, Q, n);
      add(Z, z, n, 1.0);
      const double dz = std::sqrt(dot(Z, Z, n));
      // The whole step counts, so convergence needs the energy on its surface and the tangential
      // step small.
      done = dz <= tol;
      std::printf(" it=%2d %cE=%15.10lf F=%12.10lf g=%12.10lf d=%12.10lf n=%d,%d\n", it, done ? '*' : ' ', e, F, gnorm,
                  dz, mH, mL);
      std::fflush(stdout);
      if (!done) {
        add(v, Z, n, 1.0);
        rigid_coord(nullptr, nullptr, nullptr, P2, S, U, v, a, b, 0);
      }
      gprev = gnorm;
    }
    bcast(&done);
    if (done == 2) return 1;
    if (done) return 0;
  }
  return -1;
}

// Differentiating dF = (mu / gg) g along the curve gives (mu H - gg d2F) t parallel to g. One
// linear solve yields t, whose sign is arbitrary.
int dimer_tangent(double* rate, double* T, double* S, const double* P, const double* delta, MoleculeBlock* mol, int N1,
                  int N2, int a, int b, int analytic) {
  const int n = a + b;
  double v[6] = {}, U[16] = {}, g[6] = {}, H[21] = {}, F = 0.0, dF[6] = {}, d2F[21] = {}, e = 0.0;
  rebase(S, U, v, a, b);
  const int ret = dimer_energy(&e, g, H, &F, dF, d2F, v, U, P, delta, mol, N1, N2, a, b, analytic);
  if (ret < 1) return ret;
  // No energy gradient: no curve of extremal points through S.
  int32_t flat = master && !(dot(g, g, n) > 0.0) ? 1 : 0;
  bcast(&flat);
  if (flat) return 0;
  if (master) {
    double V[36], ev[6], x[6], ng[6], A[21], t[6];
    if (rate) {
      eigen(V, ev, d2F, n);
      inverse_on(x, V, ev, dF, n);
      *rate = std::sqrt(dot(x, x, n));
    }
    const double mu = dot(g, dF, n), gg = dot(g, g, n);
    copy(ng, g, n);
    scale(ng, n, 1.0 / std::sqrt(gg));
    // Multiplied through by gg to avoid a division; the factor drops out when t is normalised.
    for (int k = 0; k < packed_size(n); k++) A[k] = mu * H[k] - gg * d2F[k];
    eigen(V, ev, A, n);
    inverse_on(t, V, ev, ng, n);
    scale(t, n, 1.0 / std::sqrt(dot(t, t, n)));
    // Turns the parameter direction t into a direction of the seven state numbers, with the basis
    // U set by rebase.
    rigid_coord(nullptr, nullptr, nullptr, nullptr, T, U, t, a, b, -2);
  }
  return 1;
}

void dimer_tangent_test(double* S, const double* P, const double* delta, MoleculeBlock* mol, int N1, int N2, int a,
                        int b, int analytic) {
  constexpr double kTrust = 0.1, kTol = 1e-8, kStep = 0.001;
  constexpr int kIterations = 20;
  // Ep and Em enter as zero, so each displaced search stays on the surface of its own first energy
  // and the points can differ in E.
  double E = 0.0, F = 0.0, T[7] = {}, Sp[7], Sm[7], Ep = 0.0, Em = 0.0, Fp = 0.0, Fm = 0.0;
  dimer_extrem(&E, &F, S, P, delta, mol, kTrust, kTol, N1, N2, a, b, analytic, kIterations);
  dimer_tangent(nullptr, T, S, P, delta, mol, N1, N2, a, b, analytic);
  for (int k = 0; k < 7; k++) Sp[k] = S[k] + kStep * T[k], Sm[k] = S[k] - kStep * T[k];
  dimer_extrem(&Ep, &Fp, Sp, P, delta, mol, kTrust, kTol, N1, N2, a, b, analytic, kIterations);
  dimer_extrem(&Em, &Fm, Sm, P, delta, mol, kTrust, kTol, N1, N2, a, b, analytic, kIterations);
  if (!master) return;
  double u[7];
  for (int k = 0; k < 7; k++) u[k] = Sp[k] - Sm[k];
  // Cosine between the difference of the two points and T: near 1 when the tangent is right.
  const double c = dot(u, T, 7) / std::sqrt(dot(u, u, 7) * dot(T, T, 7));
  std::printf("a=%13.10lf g=%13.10lf,%13.10lf\n", c, (Ep - Em) / (2.0 * kStep), (Fp - Fm) / (2.0 * kStep));
}

}  // namespace qv
