// Gauss-Newton solves of the a and a0 idempotency residuals.
//
// One pass structure for both models: the master evaluates the residual
// (for a0 reduced onto the group values, r~ = B^T r) and its Jacobian, every
// process takes part in X^T X and its diagonalisation (operands broadcast
// first, so that any number of processes gives the same numbers), and the
// master takes the restricted step. A non-finite residual can never
// converge: the solve ends there with 1.
// Tests: tests/models/qm/density_models/block_solvers_test.cpp.
#include "models/qm/density_models/block_solvers.hpp"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "models/qm/density_models/a0_functional.hpp"
#include "models/qm/density_models/a0_residual.hpp"
#include "models/qm/density_models/a_residual.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Directions that hardly change the residual give eigenvalues of X^T X near zero; this floor
// bounds how small a curvature the step can see.
constexpr double kFloor = 2.3283064365386963e-10;  // 2^-32

// residual(r) and jacobian(X) run on the master (k values, k x k column by
// column), update(step) too.
int gauss_newton(int k, const std::function<void(double*)>& residual, const std::function<void(double*)>& jacobian,
                 const std::function<void(const double*)>& update, double radius, double thr, int maxit, int print) {
  // Returns before the first broadcast on all processes alike, with the parameters untouched.
  if (maxit <= 0) return 1;
  const int64_t kk = int64_t{k} * k, np = packed_size(k);
  // One allocation holds all the work arrays: two k x k matrices, one packed matrix and seven
  // vectors of k. Freeing r releases them together, so a new array needs both a larger total and
  // its own offset.
  double* r = arena_alloc<double>(2 * kk + np + 7 * int64_t{k});
  double *X = r + k, *V = X + kk, *XtX = V + kk, *h = XtX + np, *g = h + k, *d = g + k, *gc = d + k, *dc = gc + k,
         *hc = dc + k;
  // The result starts as 1, so running out of steps needs no further assignment; a converged end
  // replaces it with 0.
  int32_t state[2] = {0, 1};  // the counter, the result
  int32_t& it = state[0];
  for (;;) {
    int32_t go = 0;  // 0 on, 1 converged, 2 a non-finite residual
    double gmax = 0;
    if (master) {
      residual(r);
      double E = 0;
      bool finite = true;
      for (int j = 0; j < k; ++j) {
        E += 0.5 * r[j] * r[j];
        // Tested apart from gmax because fmax drops a NaN operand, which would let a NaN residual
        // pass for a small one.
        if (!std::isfinite(r[j])) finite = false;
        gmax = std::fmax(gmax, std::fabs(r[j]));
      }
      if (print >= 0) {
        std::printf(" It=%4d: E=%16.12lf g=%13.10lf\n", it, E, gmax);
        std::fflush(stdout);
      }
      // A negative counter means the previous pass already met thr. This pass has then just
      // evaluated and printed the residual after that last step, and the solve ends unless the
      // residual became non-finite.
      go = !finite ? 2 : it < 0 ? 1 : 0;
      if (go == 0) {
        jacobian(X);
        // E is half the squared residual, so its gradient is X^T r; the factor -1 gives the
        // downhill direction, and update adds the step without another sign change.
        mulmv(X, r, g, k, k, -1, 1, 0);
      }
    }
    // All processes must take the same branch here, since the ones that go on enter further
    // broadcasts and shared work.
    mpi_message(&go, 1, kMsgInt32, 0, 'b');
    if (go != 0) {
      state[1] = go == 1 ? 0 : 1;
      break;
    }
    mpi_message(X, kk, kMsgDouble, 0, 'b');
    multiply(X, X, XtX, k, k, k, 1, 0, kStoreTransposed, kStoreFull, kStorePacked);
    mpi_message(XtX, np, kMsgDouble, 0, 'b');
    diagonalize(XtX, V, h, k);
    if (master) {
      // Components of g along the eigenvectors, which are the columns of V.
      for (int j = 0; j < k; ++j) {
        double s = 0;
        for (int i = 0; i < k; ++i) s += V[int64_t{j} * k + i] * g[i];
        gc[j] = s;
      }
      // With a largest eigenvalue of 1024 the floor is 2^-22; with 0.25 it stays 2^-32. The last
      // entry of h is taken as the largest.
      const double floor = std::fabs(h[k - 1]) < 1 ? kFloor : kFloor * std::fabs(h[k - 1]);
      // The floor goes on a copy, so h still shows the unmodified eigenvalues when printed below.
      for (int j = 0; j < k; ++j) hc[j] = h[j];
      vmaxabs(hc, k, floor);
      rmstep(d, dc, gc, hc, V, nullptr, radius, k, k, 1);
      // Convergence is coded in the counter: pass 3 gives -5, and the increment below makes it -4,
      // so the next pass sees a negative value. Being negative, it also passes the maxit test, and
      // convergence on the last permitted step still returns 0. gmax belongs to the point before
      // this step, which is applied all the same.
      it = thr >= gmax ? -2 - it : it;
      if (print > 0 && (it < 0 || it + 1 >= maxit)) {
        std::printf("g:\n");
        prmat(gc, 1, k, 0);
        std::printf("d:\n");
        prmat(dc, 1, k, 0);
        std::printf("h:\n");
        prmat(h, 1, k, 0);
        std::printf("C:\n");
        prmat(V, k, k, 0);
      }
      update(d);
    }
    // Only the master has changed the counter; the others need it for the same loop decision.
    mpi_message(&it, 1, kMsgInt32, 0, 'b');
    ++it;
    if (it >= maxit) break;
  }
  arena_free(r);
  return state[1];
}

int a0_solve(double* a, const double* F, const double* z, const double* zc, const double* q, const int32_t* offsets,
             double N, double t, double thr, int L, int mode, int maxit, int print, double radius, bool always_size) {
  const int n = offsets[L];
  // The call with null arrays just returns the number of groups k, which sizes B (n x k, column by
  // column) before the second call fills it.
  const int k = qm_t_Da0_B(nullptr, nullptr, offsets, L, mode);
  if (master && (print >= 0 || always_size)) std::printf("N=%d L=%d\n", n, k);
  std::vector<double> B(master ? int64_t{n} * k : 0), b(master ? n : 0), r(n), dr(n), u(n);
  if (master) qm_t_Da0_B(B.data(), a, offsets, L, mode);
  const bool bound = t > 0;
  // Besides the reduced residual this sets b from the current a, and both jacobian and update read
  // that b, so it has to run first in each pass. With t = 3, a = 5 gives b = 4, while a = 2 is
  // raised to 3 with b = 0.
  auto residual = [&](double* rk) {
    if (bound)
      for (int i = 0; i < n; ++i) {
        if (a[i] > t) {
          b[i] = std::sqrt(a[i] * a[i] - t * t);
        } else {
          b[i] = 0;
          a[i] = t;
        }
      }
    if (q)
      qm_t_ADDa0(r.data(), a, F, q, offsets, L);
    else
      qm_t_ADDa0Q(r.data(), a, F, z, zc, N, offsets, L);
    for (int j = 0; j < k; ++j) {
      double s = 0;
      for (int i = 0; i < n; ++i) s += B[int64_t{j} * n + i] * r[i];
      rk[j] = s;
    }
  };
  auto jacobian = [&](double* X) {
    for (int j = 0; j < k; ++j) {
      // Chain rule for a = sqrt(b^2 + t^2): da/db = b / a, so the unknowns are steps in b when t >
      // 0. For t = 3 and b = 4 the factor is 0.8.
      for (int i = 0; i < n; ++i) u[i] = B[int64_t{j} * n + i] * (bound ? b[i] / a[i] : 1.0);
      if (q)
        qm_t_ADXa0(dr.data(), a, u.data(), F, q, offsets, L);
      else
        qm_t_ADXa0Q(dr.data(), a, u.data(), F, z, zc, N, offsets, L);
      for (int l = 0; l < k; ++l) {
        double s = 0;
        for (int i = 0; i < n; ++i) s += B[int64_t{l} * n + i] * dr[i];
        // Column j holds the change of the reduced residual along group j, the layout gauss_newton
        // expects.
        X[int64_t{j} * k + l] = s;
      }
    }
  };
  auto update = [&](const double* d) {
    for (int i = 0; i < n; ++i) {
      double x = 0;
      for (int j = 0; j < k; ++j) x += B[int64_t{j} * n + i] * d[j];
      if (bound) {
        // Stepping b instead of a keeps a at or above t for a step of either sign: with t = 3 and
        // b = 4, a step of -4 gives a = 3.
        b[i] += x;
        a[i] = std::sqrt(b[i] * b[i] + t * t);
      } else {
        a[i] += x;
      }
    }
  };
  return gauss_newton(k, residual, jacobian, update, radius, thr, maxit, print);
}

}  // namespace

int qm_t_DDa_opt2(double* d, const double* F, const int32_t* offsets, int L, int maxit, int print, double N,
                  double thr) {
  // The unknowns are the packed elements of all blocks: atoms with 1 and 4 functions give 1 + 10 =
  // 11, and the Jacobian is then 11 x 11.
  int64_t m = 0;
  for (int i = 0; i < L; ++i) m += int64_t{offsets[i + 1] - offsets[i]} * (offsets[i + 1] - offsets[i] + 1) / 2;
  auto residual = [&](double* r) { qm_t_ADDaQ(r, d, F, offsets, L, N); };
  auto jacobian = [&](double* X) { qm_t_ADXanQ(X, d, F, offsets, L, N); };
  auto update = [&](const double* step) {
    for (int64_t p = 0; p < m; ++p) d[p] += step[p];
  };
  return gauss_newton(static_cast<int>(m), residual, jacobian, update, 0.015625, thr, maxit, print);
}

int qm_t_DDa0_opt2(double* a, const double* F, const double* z, const double* zc, const double* q,
                   const int32_t* offsets, double N, double t, double thr, int L, int mode, int maxit, int print) {
  return a0_solve(a, F, z, zc, q, offsets, N, t, thr, L, mode, maxit, print, 0.0625, false);
}

int qm_t_DDa0_1_opt2(double*, double* a, const double* F, const double* z, const double* zc, const double* q,
                     const int32_t* offsets, double N, double t, double thr, int L, int mode, int maxit, int print) {
  return a0_solve(a, F, z, zc, q, offsets, N, t, thr, L, mode, maxit, print, 0.015625, true);
}

// Works on the n single values without the group reduction. Column i of M1 is the Jacobian times
// unit vector i, and column i of M2 the transposed Jacobian times the same vector, so M1 should
// equal the transpose of M2.
void qm_t_ADXa0_test(const double* a, const double* F, const double* z, const double* zc, const double* q,
                     const int32_t* offsets, double N, int L) {
  const int n = offsets[L];
  std::vector<double> M1(int64_t{n} * n), M2(int64_t{n} * n), e(n, 0.0);
  for (int i = 0; i < n; ++i) {
    e[i] = 1;
    if (q) {
      qm_t_ADXa0(M1.data() + int64_t{i} * n, a, e.data(), F, q, offsets, L);
      qm_t_AGDa0(M2.data() + int64_t{i} * n, a, e.data(), F, q, offsets, L);
    } else {
      qm_t_ADXa0Q(M1.data() + int64_t{i} * n, a, e.data(), F, z, zc, N, offsets, L);
      qm_t_AGDa0Q(M2.data() + int64_t{i} * n, a, e.data(), F, z, zc, N, offsets, L);
    }
    // Cleared again so that e is a single unit vector on the next turn.
    e[i] = 0;
  }
  std::printf("G:\n");
  prmat(M1.data(), n, n, 0);
  std::printf("G:\n");
  prmat(M2.data(), n, n, 0);
  double worst = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // M1 is overwritten here, so the last matrix printed is the difference.
      M1[int64_t{j} * n + i] -= M2[int64_t{i} * n + j];
      worst = std::fmax(worst, std::fabs(M1[int64_t{j} * n + i]));
    }
  std::printf("max=%5.0e\n", worst);
  prmat(M1.data(), n, n, 0);
}

}  // namespace qv
