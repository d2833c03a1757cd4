// Solvers of the fragment functions. The fixed point F = P(F) is the
// stationary point of the information distance: the residual R = P - F is
// measured with the radial weights w_k, and DIIS combines the last five
// projections. Degree-0 entries are kept at 1e-25 or above so that the
// logarithms of the distance stay defined. The truncated Newton solver works
// on the same integrals with the Gauss-Newton diagonal as preconditioner; a
// direction of non-positive curvature ends its inner loop after at most one
// step along it. The projected solver holds the atoms' first moments at zero
// to first order; it has no caller yet.
// Tests: tests/properties/atomic_fragments_test.cpp (one atom: the fixed
// point is the spherical average of the density; maxit 1 gives the
// projection itself; the Newton solvers lower the distance; the projected
// one ends at a point with zero moments whose gradient lies in their span).
#include "properties/analysis/fragment_optimisation.hpp"

#include <cmath>
#include <cstdio>

#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "properties/analysis/fragment_functions.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kHistory = 5;
constexpr double kFloor = 1e-25;        // degree-0 entries after an update
constexpr double kGradientTol = 1e-6;   // preconditioned gradient norm of the Newton solver
constexpr double kMetricCut = 1e-6;     // constraint-metric eigenvalues kept, relative to the largest

double dot(const double* a, const double* b, int64_t n) {
  double s = 0.0;
  for (int64_t k = 0; k < n; ++k) s += a[k] * b[k];
  return s;
}

}  // namespace

void atpart_proj(double* F, const double* coords, const double* r, const double* w, const double* rho,
                 const double* xyz, double s, double tol, const double* W, const int32_t* N, int m, int nrad, int n,
                 int lF, int natoms, int start, int count, int init, int maxit) {
  const int nc = (lF + 1) * (lF + 1);
  const int64_t block = int64_t{nc} * n;
  const int64_t T = natoms * block;
  double* P = arena_alloc<double>(T + 1);
  double *R = nullptr, *Fh = nullptr, *wt = nullptr, *B = nullptr, *c = nullptr;
  double* history = nullptr;
  if (master) {
    history = arena_alloc<double>(12 * T + 20);
    R = history;
    Fh = R + kHistory * T;
    wt = Fh + kHistory * T;
    B = wt + 2 * T;  // the work vector of T doubles lies between
    c = B + 15;
    for (int64_t e = 0; e < T; ++e) wt[e] = w[e % n];
    if (init) {
      for (int64_t e = 0; e < T; ++e) F[e] = 0.0;
      for (int k = 0; k < n; ++k) F[k] = std::exp(-r[k]);
      for (int A = 1; A < natoms; ++A)
        for (int64_t e = 0; e < block; ++e) F[A * block + e] = F[e];
    }
  }
  int slot = 0, h = 0;
  for (int iter = 0; iter < maxit; ++iter) {
    mpi_message(F, T, kMsgDouble, 0, 'b');
    double E = 0.0;
    atpart_intp(&E, P, F, coords, rho, xyz, s, W, w, N, m, nrad, n, lF, lF, natoms, start, count);
    mpi_message(&E, 1, kMsgDouble, 0, '+');
    mpi_message(P, T, kMsgDouble, 0, '+');
    int32_t done = 0;
    if (master) {
      double* Rs = R + slot * T;
      double* Fs = Fh + slot * T;
      for (int64_t e = 0; e < T; ++e) {
        Rs[e] = P[e] - F[e];
        Fs[e] = F[e];
      }
      h = h + 1 < kHistory ? h + 1 : kHistory;
      double b[kHistory];
      for (int j = 0; j < h; ++j) {
        b[j] = 0.0;
        const double* Rj = R + j * T;
        for (int64_t e = 0; e < T; ++e) b[j] += Rj[e] * wt[e] * Rs[e];
      }
      const double d = std::sqrt(b[slot]);
      for (int j = 0; j < h; ++j) B[packed_index(slot, j)] = b[j];
      slot = slot + 1 < kHistory ? slot + 1 : 0;
      diiseq(B, c, h);
      done = tol >= d ? 1 : 0;
      std::printf(" iter=%3d E=%10.8lf d=%10.8lf\n", iter, E, d);
      std::fflush(stdout);
      for (int64_t e = 0; e < T; ++e) {
        double v = 0.0;
        for (int j = 0; j < h; ++j) v += c[j] * (Fh[j * T + e] + R[j * T + e]);
        if ((e / n) % nc == 0 && v < kFloor) v = kFloor;
        F[e] = v;
      }
    }
    mpi_message(&done, 1, kMsgInt32, 0, 'b');
    if (done) break;
  }
  if (master) arena_free(history);
  arena_free(P);
}

void atpart_minf(double* F, const double* coords, const double* rho, const double* xyz, const double* W,
                 const double* Wt, double s, double lambda, const double* w, const int32_t* N, int m, int nrad, int n,
                 int lF, int sq, int natoms, int start, int count, int maxouter, int maxinner) {
  const int nc = (lF + 1) * (lF + 1);
  const int64_t T = int64_t{natoms} * nc * n;
  const int64_t nq = 3 * int64_t{natoms};
  double* G = arena_alloc<double>(8 * T + 2 * nq + 1);
  double* D = G + T;
  double* Delta = D + T;
  double* p = Delta + T;
  double* prev = p + T;
  double* Hp = prev + T;
  double* z = Hp + T;
  double* work = z + T;
  double* mu = work + T;
  double* dmu = mu + nq;
  atpart_inth(D, rho, W, w, N, n, sq, 1, lF, natoms, start, count);
  mpi_message(D, T, kMsgDouble, 0, '+');
  auto moment_gradient = [&](double* out, const double* c) {
    atpart_intgqr(out, F, c, coords, rho, xyz, s, W, w, N, m, nrad, n, sq, lF, natoms, start, count);
    mpi_message(out, T, kMsgDouble, 0, '+');
  };
  auto moments = [&](double* out, const double* V) {
    atpart_intfqr(out, F, V, coords, rho, xyz, s, W, w, N, m, nrad, n, sq, lF, natoms, start, count);
    mpi_message(out, nq, kMsgDouble, 0, '+');
    mpi_message(out, nq, kMsgDouble, 0, 'b');
  };
  for (int j = 0; j < maxouter; ++j) {
    mpi_message(F, T, kMsgDouble, 0, 'b');
    double E = 0.0;
    atpart_intf(&E, G, F, coords, rho, xyz, s, Wt, N, m, nrad, n, sq, 1, lF, natoms, start, count);
    mpi_message(&E, 1, kMsgDouble, 0, '+');
    mpi_message(G, T, kMsgDouble, 0, '+');
    if (lambda > 0.0) {
      moments(mu, nullptr);
      if (master) {
        const double q = 0.5 * dot(mu, mu, nq);
        E += lambda * q;
        std::printf(" Eq=%12.10lf\n", q);
      }
      moment_gradient(work, mu);
      if (master)
        for (int64_t e = 0; e < T; ++e) G[e] += lambda * work[e];
    }
    int32_t flag = 0;
    if (master) {
      for (int64_t e = 0; e < T; ++e) z[e] = G[e] / D[e];
      const double g = std::sqrt(dot(G, z, T));
      flag = g <= kGradientTol ? 1 : 0;
      std::printf(" Iter=%2d: E=%17.15lf g=%12.10lf\n", j, E, g);
      std::fflush(stdout);
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    if (flag || j + 1 >= maxouter) break;
    if (master)
      for (int64_t e = 0; e < T; ++e) Delta[e] = 0.0;
    double gp = 0.0;
    for (int iter = 0; iter < maxinner; ++iter) {
      if (master) {
        for (int64_t e = 0; e < T; ++e) z[e] = G[e] / D[e];
        const double g = std::sqrt(dot(G, z, T));
        flag = g <= kGradientTol ? 1 : 0;
        if (iter > 0) {
          const double beta = dot(Hp, z, T) / dot(prev, Hp, T);
          for (int64_t e = 0; e < T; ++e) z[e] -= beta * prev[e];
        }
        for (int64_t e = 0; e < T; ++e) p[e] = z[e];
        gp = dot(G, p, T);
        std::printf(" iter=%2d: g=%12.10lf\n", iter, g);
        std::fflush(stdout);
      }
      mpi_message(&flag, 1, kMsgInt32, 0, 'b');
      if (flag || iter == maxinner - 1) break;
      mpi_message(p, T, kMsgDouble, 0, 'b');
      atpart_intg(Hp, F, p, coords, rho, xyz, s, Wt, N, m, nrad, n, sq, 1, lF, natoms, start, count);
      mpi_message(Hp, T, kMsgDouble, 0, '+');
      if (lambda > 0.0) {
        moments(dmu, p);
        moment_gradient(work, dmu);
        if (master)
          for (int64_t e = 0; e < T; ++e) Hp[e] += lambda * work[e];
      }
      if (master) {
        const double pHp = dot(p, Hp, T);
        double a;
        if (pHp > 0.0) {
          a = -gp / pHp;
        } else {
          std::printf("h=%13.10lf\n", pHp);
          flag = -1;
          a = iter == 0 && pHp != 0.0 ? -gp / std::fabs(pHp) : 0.0;
        }
        for (int64_t e = 0; e < T; ++e) {
          Delta[e] += a * p[e];
          G[e] += a * Hp[e];
          prev[e] = p[e];
        }
      }
      mpi_message(&flag, 1, kMsgInt32, 0, 'b');
      if (flag) break;
    }
    if (master)
      for (int64_t e = 0; e < T; ++e) F[e] += Delta[e];
  }
  arena_free(G);
}

// The moments mu = J F held at zero to first order: with the metric
// M = J D^-1 J^T (its eigenvalues below 1e-6 of the largest dropped in the
// pseudo-inverse M+), the restoring step D^-1 J^T dq, dq = -M+ mu, brings the
// linearised moments to zero, and every gradient and Hessian product x is
// projected as x - J^T M+ J D^-1 x, so the Newton step keeps them there.
void atpart_opt(double* F, const double* coords, const double* rho, const double* xyz, const double* W,
                const double* Wt, double s, double /*lambda*/, const double* w, const int32_t* N, int m, int nrad,
                int n, int lF, int sq, int natoms, int start, int count, int maxouter, int maxinner) {
  const int nc = (lF + 1) * (lF + 1);
  const int64_t T = int64_t{natoms} * nc * n;
  const int nq = 3 * natoms;
  const int64_t nqq = int64_t{nq} * nq;
  double* G = arena_alloc<double>(10 * T + 5 * int64_t{nq} + packed_size(nq) + 3 * nqq + 1);
  double* D = G + T;
  double* Delta = D + T;
  double* Delta0 = Delta + T;
  double* p = Delta0 + T;
  double* prev = p + T;
  double* Hp = prev + T;
  double* z = Hp + T;
  double* work = z + T;
  double* L = work + T;
  double* mu = L + T;
  double* dq = mu + nq;
  double* t = dq + nq;
  double* ev = t + nq;
  double* unit = ev + nq;
  double* M = unit + nq;
  double* V = M + packed_size(nq);
  double* Mp = V + nqq;  // the pseudo-inverse, full
  double* A = Mp + nqq;  // the copy diagm destroys
  atpart_inth(D, rho, W, w, N, n, sq, 1, lF, natoms, start, count);
  mpi_message(D, T, kMsgDouble, 0, '+');
  // J^T c to the master (c on every process).
  auto moment_gradient = [&](double* out, const double* c) {
    atpart_intgqr(out, F, c, coords, rho, xyz, s, W, w, N, m, nrad, n, sq, lF, natoms, start, count);
    mpi_message(out, T, kMsgDouble, 0, '+');
  };
  // J v (v null: mu itself) on every process (v on every process).
  auto moments = [&](double* out, const double* v) {
    atpart_intfqr(out, F, v, coords, rho, xyz, s, W, w, N, m, nrad, n, sq, lF, natoms, start, count);
    mpi_message(out, nq, kMsgDouble, 0, '+');
    mpi_message(out, nq, kMsgDouble, 0, 'b');
  };
  auto over_D = [&](double* out, const double* x) {
    if (master)
      for (int64_t e = 0; e < T; ++e) out[e] = x[e] / D[e];
    mpi_message(out, T, kMsgDouble, 0, 'b');
  };
  // dq = -M+ x on the master, broadcast.
  auto multipliers = [&](const double* x) {
    if (master)
      for (int i = 0; i < nq; ++i) {
        double v = 0.0;
        for (int k = 0; k < nq; ++k) v -= Mp[int64_t{i} * nq + k] * x[k];
        dq[i] = v;
      }
    mpi_message(dq, nq, kMsgDouble, 0, 'b');
  };
  // x -= J^T M+ J D^-1 x (master's x).
  auto project = [&](double* x) {
    over_D(L, x);
    moments(t, L);
    multipliers(t);
    moment_gradient(work, dq);
    if (master)
      for (int64_t e = 0; e < T; ++e) x[e] += work[e];
  };
  auto norm_D = [&](const double* x) {
    double v = 0.0;
    for (int64_t e = 0; e < T; ++e) v += x[e] * x[e] / D[e];
    return std::sqrt(v);
  };
  for (int j = 0; j < maxouter; ++j) {
    mpi_message(F, T, kMsgDouble, 0, 'b');
    double E = 0.0, Q = 0.0;
    atpart_intf(&E, G, F, coords, rho, xyz, s, Wt, N, m, nrad, n, sq, 1, lF, natoms, start, count);
    mpi_message(&E, 1, kMsgDouble, 0, '+');
    mpi_message(G, T, kMsgDouble, 0, '+');
    moments(mu, nullptr);
    if (master) Q = 0.5 * dot(mu, mu, nq);

    // The constraint metric, column by column.
    for (int i = 0; i < nq; ++i) {
      for (int k = 0; k < nq; ++k) unit[k] = k == i ? 1.0 : 0.0;
      moment_gradient(work, unit);
      over_D(L, work);
      moments(t, L);
      if (master) {
        for (int k = 0; k <= i; ++k) M[packed_index(i, k)] = t[k];
        std::printf(" A:\n");
        prmat(t, 1, i + 1, 0);
      }
    }
    if (master) {
      for (int64_t e = 0; e < packed_size(nq); ++e) A[e] = M[e];
      diagm(A, V, ev, nq);
      std::printf("a:\n");
      prmat(ev, 1, nq, 0);
      std::printf("B:\n");
      prmat(V, nq, nq, 0);
      int k = nq;
      for (int l = 0; l < nq; ++l)
        if (ev[l] > kMetricCut * ev[nq - 1]) {
          k = l;
          break;
        }
      std::printf("k=%d\n", k);
      for (int64_t e = 0; e < nqq; ++e) Mp[e] = 0.0;
      for (int l = k; l < nq; ++l) {
        const double* v = V + int64_t{l} * nq;
        for (int a = 0; a < nq; ++a)
          for (int b = 0; b < nq; ++b) Mp[int64_t{a} * nq + b] += v[a] * v[b] / ev[l];
      }
    }
    multipliers(mu);
    if (master) {
      std::printf("q:\n");
      prmat(mu, 3, natoms, 0);
      std::printf("dq:\n");
      prmat(dq, 3, natoms, 0);
    }

    // The restoring step and the gradient at its end, to first order.
    moment_gradient(work, dq);
    over_D(Delta0, work);
    atpart_intg(Hp, F, Delta0, coords, rho, xyz, s, Wt, N, m, nrad, n, sq, 1, lF, natoms, start, count);
    mpi_message(Hp, T, kMsgDouble, 0, '+');
    if (master) {
      std::printf(" g0=%12.10lf\n", norm_D(G));
      for (int64_t e = 0; e < T; ++e) G[e] += Hp[e];
      std::printf(" g1=%12.10lf\n", norm_D(G));
    }
    project(G);
    int32_t flag = 0;
    if (master) {
      const double g = norm_D(G);
      flag = g <= kGradientTol ? 1 : 0;
      std::printf(" Iter=%2d: E=%17.15lf Q=%17.15lf g=%12.10lf\n", j, E, Q, g);
      std::fflush(stdout);
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    if (flag || j + 1 >= maxouter) break;

    // Conjugate gradients on the projected Newton equations.
    if (master)
      for (int64_t e = 0; e < T; ++e) Delta[e] = 0.0;
    double gp = 0.0;
    for (int iter = 0; iter < maxinner; ++iter) {
      if (master) {
        for (int64_t e = 0; e < T; ++e) z[e] = G[e] / D[e];
        const double g = std::sqrt(dot(G, z, T));
        flag = g <= kGradientTol ? 1 : 0;
        if (iter > 0) {
          const double beta = dot(Hp, z, T) / dot(prev, Hp, T);
          for (int64_t e = 0; e < T; ++e) z[e] -= beta * prev[e];
        }
        for (int64_t e = 0; e < T; ++e) p[e] = z[e];
        gp = dot(G, p, T);
        std::printf(" iter=%2d: g=%12.10lf\n", iter, g);
        std::fflush(stdout);
      }
      mpi_message(&flag, 1, kMsgInt32, 0, 'b');
      if (flag || iter == maxinner - 1) break;
      mpi_message(p, T, kMsgDouble, 0, 'b');
      atpart_intg(Hp, F, p, coords, rho, xyz, s, Wt, N, m, nrad, n, sq, 1, lF, natoms, start, count);
      mpi_message(Hp, T, kMsgDouble, 0, '+');
      project(Hp);
      if (master) {
        const double pHp = dot(p, Hp, T);
        std::printf("gx=%13.10lf\n", gp);
        std::printf("yx=%13.10lf\n", pHp);
        double a;
        if (pHp > 0.0) {
          a = -gp / pHp;
        } else {
          std::printf("h=%13.10lf\n", pHp);
          flag = -1;
          a = iter == 0 && pHp != 0.0 ? -gp / std::fabs(pHp) : 0.0;
        }
        for (int64_t e = 0; e < T; ++e) {
          Delta[e] += a * p[e];
          G[e] += a * Hp[e];
          prev[e] = p[e];
        }
      }
      mpi_message(&flag, 1, kMsgInt32, 0, 'b');
      if (flag) break;
    }
    if (master)
      for (int64_t e = 0; e < T; ++e) F[e] += Delta0[e] + Delta[e];
  }
  arena_free(G);
}

}  // namespace qv
