// Gauss-Newton solve of the a1 idempotency residual.
//
// E = r.r / 2 over the m = angles + values unknowns, m equations. Each pass:
// residual, Jacobian X (on one process all columns at once in both forms:
// with one total the columns at a fixed multiplier and the multiplier's
// rank-one term, equal to the directional kernels' columns), g = X^T r,
// X^T X = V h V^T (the Householder solver: the step does not depend on the
// eigenvectors' signs or on the basis of a degenerate eigenspace, and Jacobi
// sweeps took 70% of a solve), |h_k| below 2^-32 max(1, |h_max|) raised to
// that floor,
// restricted step
// (rmstep, largest component 1/64). After the convergence mark the last
// step is still applied and one more line printed under a negative counter.
// A non-finite residual can never converge: the solve ends there with 1.
// The process-parallel form broadcasts the Jacobian and the normal matrix
// before the shared product and diagonalisation, so that their distributed
// paths read the same operands on every process.
// Tests: tests/models/qm/density_models/a1_residual_test.cpp (exact projector
// of block-diagonal F, idempotent blocks of a coupled F).
#include "models/qm/density_models/a1_solver.hpp"

#include <cmath>
#include <cstdio>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/a1_residual.hpp"
#include "models/qm/density_models/block_printers.hpp"
#include "models/qm/density_models/block_rotations.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/splines.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

constexpr double kFloor = 2.3283064365386963e-10;  // 2^-32
constexpr double kRadius = 0.015625;               // 2^-6

// One pass structure for both forms. flag: the kernels' basis flag;
// columns: the Jacobian column by column (directional kernels) instead of
// all at once; collective: every process takes part in the normal-matrix
// product and its diagonalisation (operands broadcast first, so that any
// number of processes gives the same numbers), the master decides.
int a1_solve(double* c, double* a, const double* F, const double* q, const int32_t* offsets, int L, double N, double t,
             double thr, int maxit, int print, int flag, bool columns, bool collective) {
  const int n = offsets[L];
  int32_t Nr = 0;
  qm_nca(nullptr, &Nr, offsets, L);
  const int m = Nr + n;
  if (maxit <= 0) return 1;
  const bool lead = !collective || master;
  const int64_t mm = int64_t{m} * m, np = int64_t{m} * (m + 1) / 2;
  double* r = arena_alloc<double>(2 * mm + np + 7 * int64_t{m} + n);
  double *X = r + m, *V = X + mm, *XtX = V + mm, *h = XtX + np, *g = h + m, *d = g + m, *gc = d + m, *dc = gc + m,
         *hc = dc + m, *b = hc + m;
  const bool bound = t > 0;
  int32_t state[2] = {0, 1};  // the counter, the result
  for (;;) {
    int32_t& it = state[0];
    int32_t go = 0;  // 0 on, 1 converged, 2 a non-finite residual
    double gmax = 0;
    if (lead) {
      if (bound)
        for (int k = 0; k < n; ++k) {
          if (a[k] > t) {
            b[k] = std::sqrt(a[k] * a[k] - t * t);
          } else {
            b[k] = 0;
            a[k] = t;
          }
        }
      if (q)
        qm_t_ADDa1(r, c, a, F, q, offsets, L, flag);
      else
        qm_t_ADDa1Q(r, c, a, F, offsets, L, N, flag);
      double E = 0;
      bool finite = true;
      for (int k = 0; k < m; ++k) {
        E += 0.5 * r[k] * r[k];
        if (!std::isfinite(r[k])) finite = false;
        gmax = std::fmax(gmax, std::fabs(r[k]));
      }
      if (print >= 0) {
        std::printf(" It=%4d: E=%16.12lf g=%13.10lf\n", it, E, gmax);
        std::fflush(stdout);
      }
      go = !finite ? 2 : it < 0 ? 1 : 0;
      if (go == 0) {
        if (!columns && q) {
          qm_t_ADXa1n(X, c, a, F, q, offsets, L);
        } else if (!columns) {
          qm_t_ADXa1Qn(X, c, a, F, offsets, L, N);
        } else {
          for (int j = 0; j < m; ++j) {
            for (int k = 0; k < m; ++k) d[k] = 0;
            d[j] = 1;
            if (q)
              qm_t_ADXa1o(X + int64_t{j} * m, c, a, d, d + Nr, F, q, offsets, L, flag);
            else
              qm_t_ADXa1Qo(X + int64_t{j} * m, c, a, d, d + Nr, F, N, offsets, L, flag);
          }
        }
        if (bound)
          for (int k = 0; k < n; ++k) {
            double* col = X + int64_t{Nr + k} * m;
            for (int i = 0; i < m; ++i) col[i] *= b[k] / a[k];
          }
        mulmv(X, r, g, m, m, -1, 1, 0);
      }
    }
    if (collective) mpi_message(&go, 1, kMsgInt32, 0, 'b');
    if (go != 0) {
      state[1] = go == 1 ? 0 : 1;
      break;
    }
    if (collective) {
      mpi_message(X, mm, kMsgDouble, 0, 'b');
      multiply(X, X, XtX, m, m, m, 1, 0, kStoreTransposed, kStoreFull, kStorePacked);
      mpi_message(XtX, np, kMsgDouble, 0, 'b');
      diagonalize(XtX, V, h, m);
    } else {
      mulmm(X, X, XtX, m, m, m, 1, 0, kStoreTransposed, kStoreFull, kStorePacked);
      diagm(XtX, V, h, m);
    }
    if (lead) {
      for (int k = 0; k < m; ++k) {
        double s = 0;
        for (int i = 0; i < m; ++i) s += V[int64_t{k} * m + i] * g[i];
        gc[k] = s;
      }
      const double floor = std::fabs(h[m - 1]) < 1 ? kFloor : kFloor * std::fabs(h[m - 1]);
      for (int k = 0; k < m; ++k) hc[k] = h[k];
      vmaxabs(hc, m, floor);
      rmstep(d, dc, gc, hc, V, nullptr, kRadius, m, m, 1);
      it = thr >= gmax ? ~it : it + 1;
      if (print > 0 && (it < 0 || it >= maxit)) {
        std::printf("g:\n");
        prmat(gc, 1, m, 0);
        std::printf("d:\n");
        prmat(dc, 1, m, 0);
        std::printf("h:\n");
        prmat(h, 1, m, 0);
        std::printf("C:\n");
        prmat(V, m, m, 0);
      }
      qm_t_carot(c, d, offsets, L);
      for (int k = 0; k < n; ++k) {
        if (bound) {
          b[k] += d[Nr + k];
          a[k] = std::sqrt(b[k] * b[k] + t * t);
        } else {
          a[k] += d[Nr + k];
        }
      }
    }
    if (collective) mpi_message(&it, 1, kMsgInt32, 0, 'b');
    if (it >= maxit) break;
  }
  arena_free(r);
  return state[1];
}

}  // namespace

int qm_t_DDa1_opt2_1p(double* c, double* a, const double* F, const double* q, const int32_t* offsets, int L, double N,
                      double t, double thr, int maxit, int print) {
  return a1_solve(c, a, F, q, offsets, L, N, t, thr, maxit, print, 0, false, false);
}

int qm_t_DDa1_opt2(double* c, double* a, const double* F, const double* q, const int32_t* offsets, int L, double N,
                   double t, double thr, int mode, int maxit, int print) {
  const bool columns = mode > 0;
  return a1_solve(c, a, F, q, offsets, L, N, t, thr, maxit, print, columns ? 1 : 0, columns, true);
}

void qm_t_DDa1_test(const double* c, const double* a, const double* F, const double* q, const int32_t* offsets, int L,
                    int flag) {
  const int n = offsets[L];
  int32_t Nc = 0, Nr = 0;
  qm_nca(&Nc, &Nr, offsets, L);
  const int m = Nr + n, nx = Nc + n;
  double* x = arena_alloc<double>(int64_t{nx} * 2 + 4 * int64_t{m});
  double *e = x + nx, *r = e + nx, *rp = r + m, *rm = rp + m, *dr = rm + m;
  for (int k = 0; k < Nc; ++k) x[k] = c[k];
  for (int k = 0; k < n; ++k) x[Nc + k] = a[k];
  qm_t_ADDa1(r, x, x + Nc, F, q, offsets, L, flag);
  qm_t_da_print(r, offsets, L);
  constexpr double kStep = 0x1p-16;
  double worst = 0;
  for (int i = 1; i <= nx; ++i) {
    const double keep = x[i - 1];
    x[i - 1] = keep + kStep;
    qm_t_ADDa1(rp, x, x + Nc, F, q, offsets, L, flag);
    x[i - 1] = keep - kStep;
    qm_t_ADDa1(rm, x, x + Nc, F, q, offsets, L, flag);
    x[i - 1] = keep;
    for (int k = 0; k < nx; ++k) e[k] = k == i - 1 ? 1.0 : 0.0;
    qm_t_ADXa1(dr, x, x + Nc, e, e + Nc, F, q, offsets, L, flag);
    std::printf("%3d:\n", i);
    prmat(dr, 1, m, 0);
    for (int k = 0; k < m; ++k) {
      rp[k] = dr[k] - (rp[k] - rm[k]) * 32768.0;
      worst = std::fmax(worst, std::fabs(rp[k]));
    }
    prmat(rp, 1, m, 0);
  }
  std::printf("max = %12.10lf\n", worst);
  arena_free(x);
}

}  // namespace qv
