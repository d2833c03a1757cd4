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

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "geometry/dynamics/dimer_energy.hpp"
#include "geometry/dynamics/rigid_fragments.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr int kPressIterations = 32;
constexpr int kEconstIterations = 16;

void bcast(int32_t* x) { mpi_message(x, 1, kMsgInt32, 0, 'b'); }

void rebase(double* S, double* U, double* v, int a, int b) {
  if (master) rigid_coord(nullptr, nullptr, nullptr, nullptr, S, U, v, a, b, -1);
}

double radial_derivative(const double* g, const double* v, int a, double r) { return dot(g, v, a) / r; }

// Eigenvalues ascending and eigenvectors (rows) of the packed A, A kept;
// returns the number of negative eigenvalues.
int eigen(double* V, double* e, const double* A, int n) {
  double T[21];
  copy(T, A, packed_size(n));
  jacdiag(T, V, e, n, 0);
  int m = 0;
  for (int i = 0; i < n; i++) m += e[i] < 0.0;
  return m;
}

}  // namespace

int dimer_press(double* E, double* S, const double* P, MoleculeBlock* mol, int N1, int N2, double f, double h,
                double tol, int a, int b) {
  enum class Bracket { kNone, kIn, kOut, kSecant };
  double r = 0.0, d[3] = {0.0, 0.0, 0.0}, v[6] = {}, U[16] = {}, g[6] = {}, e = 0.0;
  int32_t cap = kPressIterations;
  if (master) {
    r = std::sqrt(dot(S, S, 3));
    for (int k = 0; k < 3; k++) d[k] = S[k] / r;
    cap = std::max(kPressIterations, static_cast<int>(2.0 * r / h));
  }
  bcast(&cap);
  const double t = -f;
  double rlo = 0.0, glo = 0.0, rhi = 0.0, ghi = 0.0;
  Bracket state = Bracket::kNone;
  for (int32_t it = 0; it < cap; it++) {
    if (master) {
      for (int k = 0; k < 3; k++) S[k] = r * d[k];
      rebase(S, U, v, a, b);
    }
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
          if (gr <= t) {
            rlo = r, glo = gr, r += h, state = Bracket::kOut;
          } else {
            rhi = r, ghi = gr, r -= h, state = Bracket::kIn;
          }
          bracket_line();
          break;
        case Bracket::kIn:
          if (gr > t) {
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
          const bool high = std::fabs(r - rhi) < std::fabs(r - rlo);
          const double re = high ? rhi : rlo, ge = high ? ghi : glo;
          // Equal slopes give no secant: halve the bracket instead.
          const double rnew = gr != ge ? re + (t - ge) * (r - re) / (gr - ge) : 0.5 * (rlo + rhi);
          if (gr > t) {
            rhi = r, ghi = gr;
          } else {
            rlo = r, glo = gr;
          }
          done = std::fabs(rnew - r) <= tol;
          std::printf(" %cr=%12.10lf g=%13.10lf E=%15.10lf\n", done ? '*' : ' ', r, gr, e);
          std::fflush(stdout);
          if (!done) r = rnew;
          break;
        }
      }
      if (complete) {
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
      const int mE = eigen(V, ev, H, n);
      const double* grad = onF ? dF : g;
      const int mF = eigen(V, ev, onF ? d2F : H, n);
      for (int i = 0; i < n; i++) gt[i] = dot(V + i * n, grad, n);
      if (squared) {
        for (int i = 0; i < n; i++) gs[i] = ev[i] * gt[i], es[i] = ev[i] * ev[i];
        rstep(step, gs, es, nullptr, nullptr, n, trust);
      } else {
        rstep(step, gt, ev, nullptr, nullptr, n, trust);
      }
      clear(D, n, 0.0);
      for (int i = 0; i < n; i++) add(D, V + i * n, n, step[i]);
      const double dn = std::sqrt(dot(D, D, n)), gn = std::sqrt(dot(grad, grad, n));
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

}  // namespace qv
