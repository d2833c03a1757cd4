// Solvers of the fragment functions. The fixed point F = P(F) is the
// stationary point of the information distance: the residual R = P - F is
// measured with the radial weights w_k, and DIIS combines the last five
// projections. Degree-0 entries are kept at 1e-25 or above so that the
// logarithms of the distance stay defined. The truncated Newton solver works
// on the same integrals with the Gauss-Newton diagonal as preconditioner; a
// direction of non-positive curvature ends its inner loop after at most one
// step along it.
// Tests: tests/properties/atomic_fragments_test.cpp (one atom: the fixed
// point is the spherical average of the density; maxit 1 gives the
// projection itself; the Newton solver lowers the distance).
#include "properties/analysis/fragment_optimisation.hpp"

#include <cmath>
#include <cstdio>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "numlib/numerics/diis.hpp"
#include "properties/analysis/fragment_functions.hpp"

namespace qv {

namespace {

constexpr int kHistory = 5;
constexpr double kFloor = 1e-25;        // degree-0 entries after an update
constexpr double kGradientTol = 1e-6;   // preconditioned gradient norm of the Newton solver

int packed(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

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
      for (int j = 0; j < h; ++j) B[packed(slot, j)] = b[j];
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

}  // namespace qv
