// Weighted energies of the a, a1 and a0 models and their optimisers.
//
// The conjugate-gradient search measures slopes and products by tr(X Y)
// over both triangles, the metric in which G is the gradient (a plain sum
// over the packed elements is no derivative of E and lets the line search
// climb). It keeps a secant curvature along each
// direction (floored at 2^-20, steps bounded by 2^-10 at the first trial and
// 1/8 after it); the Newton search differentiates G centrally with steps of
// 2^-12 and takes a restricted step in the eigenvectors of the symmetrised
// Hessian, whose matrix is broadcast before the shared diagonalisation so
// that any number of processes gives the same numbers.
// Tests: tests/models/qm/density_models/weighted_energies_test.cpp.
#include "models/qm/density_models/weighted_energies.hpp"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "models/qm/bench_kernels/bench_utilities.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/a0_block_density.hpp"
#include "models/qm/density_models/a0_solved_derivatives.hpp"
#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_solver.hpp"
#include "models/qm/density_models/a_block_density.hpp"
#include "models/qm/density_models/a_residual.hpp"
#include "models/qm/density_models/block_printers.hpp"
#include "models/qm/density_models/block_solvers.hpp"
#include "models/qm/density_models/solved_derivatives.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Storage code passed for every matrix handed to multiply and trace here: one triangle, row by
// row, element (i, j) with j <= i at i(i + 1)/2 + j.
constexpr int P = kStorePacked;
// A power of two, so that 1/(2 h) is exactly 2048 and the division by the step adds no rounding of
// its own to the differences.
constexpr double kStep = 0x1p-12;

using Energy = std::function<void(double* E, double* G, const double* A)>;

// C = beta C + alpha (A B + B A), all packed; every process.
void anti(const double* A, const double* B, double* C, int n, double alpha, double beta) {
  // The first product applies beta and the second adds with 1, so the old C is scaled once.
  // Neither product is symmetric by itself, but their sum is, so one triangle is enough. C must
  // not be A or B, since it is overwritten before the second product reads them.
  multiply(A, B, C, n, n, n, alpha, beta, P, P, P);
  multiply(B, A, C, n, n, n, alpha, 1, P, P, P);
}

// Inverts q = i(i + 1)/2 + j for the row i and asks whether q is the last element of that row. For
// q = 5 the root gives 2.70, so i = 2 and the row ends at 5: diagonal. For q = 4 it gives 2.37,
// again i = 2, but 4 is not 5: off-diagonal.
bool diagonal_pair(int64_t q) {
  const int64_t i = static_cast<int64_t>((std::sqrt(8.0 * q + 1) - 1) / 2);
  return packed_size(i + 1) - 1 == q;
}

// 2048 for a diagonal pair, 1024 for an off-diagonal one: the central
// difference over 2 h of the packed element, halved when it moves two
// matrix elements.
double pair_factor(int64_t q) { return diagonal_pair(q) ? 0.5 / kStep : 0.25 / kStep; }

// Largest |x_k|, infinite when an element is not finite (fmax would pass
// over a NaN and report a converged gradient).
double largest(const double* x, int64_t m) {
  double g = 0;
  for (int64_t k = 0; k < m; ++k) {
    if (!std::isfinite(x[k])) return HUGE_VAL;
    g = std::fmax(g, std::fabs(x[k]));
  }
  return g;
}

// tr(X Y) of packed symmetric matrices: off-diagonal elements count twice,
// so that d.G is the derivative of E along d (G holds half the derivative
// by an off-diagonal packed element).
double dotv(const double* x, const double* y, int64_t m) {
  double s = 0;
  for (int64_t k = 0; k < m; ++k) s += (diagonal_pair(k) ? 1.0 : 2.0) * x[k] * y[k];
  return s;
}

// Limits the size of x to b and keeps its sign: bounded(-0.5, 0.125) is -0.125. A NaN fails the
// comparison and is passed on unchanged.
double bounded(double x, double b) { return std::fabs(x) > b ? b * x / std::fabs(x) : x; }

// Replaces the caller's code by that of process 0, so that every process takes the same branch. It
// is a collective call: each process must reach it the same number of times, or the others wait.
int32_t broadcast(int32_t code) {
  mpi_message(&code, 1, kMsgInt32, 0, 'b');
  return code;
}

// Nonlinear conjugate gradients on the m packed elements of A. curvature is
// that of the first trial step of every direction.
void conjugate_gradients(double* A, int64_t m, const Energy& energy, double gtol, int maxdir, int maxls,
                         double curvature, const std::function<void(const double*)>& last = nullptr) {
  // Seven vectors of m elements: gradient, gradient and matrix at the start of the direction,
  // working matrix, direction, step and gradient change. A itself is written back at the very end,
  // so the search can return to Ap at any point before that.
  std::vector<double> work(7 * m, 0.0);
  double *G = work.data(), *Gp = G + m, *Aw = Gp + m, *Ap = Aw + m, *d = Ap + m, *s = d + m, *y = s + m;
  if (master)
    for (int64_t k = 0; k < m; ++k) Aw[k] = Ap[k] = A[k];
  double E = 0;
  bool stopped = false;
  for (int k = 0; k < maxdir; ++k) {
    double t = 0, tp = 0, gsp = 0, theta = 0, h = curvature, gs = 0, delta = 0;
    bool finished = false;
    for (int j = 0; j < maxls; ++j) {
      // A later direction needs no evaluation at j = 0: the line search before it ended right
      // after evaluating at Aw, without moving, so E and G still belong to Aw. Any new exit from
      // the inner loop must keep this true.
      if (k == 0 || j > 0) energy(&E, G, Aw);
      int32_t code = 0;
      if (master) {
        const double g = largest(G, m);
        std::printf("IT=%4d,%d: E=%15.10lf g=%13.10lf%s\n", k, j, E, g, g <= gtol ? " *" : "");
        std::fflush(stdout);
        // 3 is a non-finite energy or gradient, 2 convergence, 0 carry on. The non-finite test
        // comes first so that it wins over the threshold.
        code = !std::isfinite(E) || !std::isfinite(g) ? 3 : g <= gtol ? 2 : 0;
      }
      code = broadcast(code);
      if (code == 3 && master) {
        std::printf(" weighted energy: not finite at direction %d, step %d; the search stops at the matrix that"
                    " began the direction\n",
                    k, j);
        for (int64_t p = 0; p < m; ++p) Aw[p] = Ap[p];
      }
      if (code != 0) {
        finished = true;
        break;
      }
      if (master) {
        if (j == 0) {
          if (k == 0) {
            // The direction is +G, uphill; the descent comes from the negative sign of delta = -gs
            // / h below, so t normally runs to negative values.
            for (int64_t p = 0; p < m; ++p) d[p] = G[p];
          } else {
            for (int64_t p = 0; p < m; ++p) s[p] = Aw[p] - Ap[p], y[p] = G[p] - Gp[p];
            const double sy = dotv(s, y, m), gg = dotv(Gp, Gp, m);
            std::printf("dy=%20.15lf %20.15lf\n", sy, gg);
            // f = G.y / s.y makes the new direction conjugate to the last step: d.y = G.y - f s.y
            // = 0. It doesn't depend on the length of s. When the step saw no positive curvature,
            // the squared norm of the old gradient replaces s.y as the divisor.
            const double beta = sy > 0 ? sy : gg, f = dotv(G, y, m) / beta;
            for (int64_t p = 0; p < m; ++p) d[p] = G[p] - f * s[p];
          }
          // Scales the largest element of d to 1, so that delta is the largest change of any
          // packed element of A and the step bounds mean the same for every direction. A zero
          // direction is left as it is, to avoid dividing by zero.
          const double dm = largest(d, m);
          if (dm > 0)
            for (int64_t p = 0; p < m; ++p) d[p] /= dm;
          // Saved before the first move: the next direction forms s and y from these, and a
          // non-finite trial point falls back to Ap.
          for (int64_t p = 0; p < m; ++p) Ap[p] = Aw[p], Gp[p] = G[p];
          gs = dotv(d, G, m);
          // The line search ends when the slope is down to an eighth of its starting value or to
          // gtol, whichever is smaller: with gtol = 0.001, a start of 0.4 gives 0.001 and a start
          // of 0.004 gives 0.0005.
          theta = std::fmin(gtol, gs / 8);
          t = 0;
          h = curvature;
          delta = bounded(-gs / h, 0x1p-10);
        } else {
          gs = dotv(d, G, m);
          // Secant curvature from the last two slopes. If the slope falls from 0.4 at t = 0 to 0.2
          // at t = -0.001, h = 200 and the next step is -0.001, to where a straight line reaches
          // zero. The absolute value keeps the step downhill where the curvature is negative; the
          // floor keeps the divisor above zero.
          h = std::fmax(std::fabs((gs - gsp) / (t - tp)), 0x1p-20);
          delta = bounded(-gs / h, 0.125);
        }
        code = std::fabs(gs) <= theta ? 1 : 0;
        std::printf("gs=%11.8lf hs=%12.8lf ds=%11.8lf%s\n", gs, h, delta, code ? " *" : "");
      }
      // The broadcast stands first in the condition because every process has to call it, even at
      // j = 0 where its answer is ignored: each direction takes at least one trial step before the
      // slope can end it.
      if (broadcast(code) == 1 && j > 0) break;
      // Leaves before the move, so that Aw stays the point at which E and G were evaluated. It
      // follows that maxls = 1 never moves A; a search needs at least 2.
      if (j + 1 == maxls) break;
      if (master) {
        for (int64_t p = 0; p < m; ++p) Aw[p] += delta * d[p];
        tp = t;
        t += delta;
        gsp = gs;
      }
    }
    if (finished) {
      stopped = true;
      break;
    }
  }
  if (!stopped && master && maxdir > 0)
    std::printf(" weighted energy: the conjugate-gradient search stopped at its limit of %d directions above the"
                " gradient threshold %.3e\n",
                maxdir, gtol);
  // Runs on every process and after every kind of ending, also for maxdir = 0, and before A is
  // written back. After a non-finite point Aw is the restored matrix here.
  if (last) last(Aw);
  if (master)
    for (int64_t k = 0; k < m; ++k) A[k] = Aw[k];
}

// Newton steps on A (packed of order n, m elements) with the Hessian from
// central differences of G; show prints the model's parameters each pass.
void newton(double* A, int n, const Energy& energy, const std::function<void()>& show, double gtol, int maxit) {
  // The Hessian is m by m with m = n(n + 1)/2, so memory grows as n^4 and each pass takes 1 + 2 m
  // energies: n = 10 gives m = 55, 3025 elements per full matrix and 111 evaluations.
  const int64_t m = packed_size(n), mm = m * m, mp = packed_size(static_cast<int>(m));
  std::vector<double> work(mp + mm + mm + 7 * m, 0.0);
  double *Hp = work.data(), *H = Hp + mp, *V = H + mm, *G = V + mm, *Gp = G + m, *Gm = Gp + m, *lam = Gm + m,
         *gc = lam + m, *sc = gc + m, *x = sc + m;
  int32_t k = 0;
  double E = 0, g = 0;
  for (;;) {
    // k is both the pass number and the stop signal. The master alone changes it, so it's shared
    // here and again after the evaluation; a negative value passes the limit test, gets one more
    // evaluation and leaves at the second broadcast.
    k = broadcast(k);
    if (k >= maxit) break;
    energy(&E, G, A);
    int32_t bad = 0;
    if (master) {
      show();
      g = largest(G, m);
      std::printf("\nIT=%3d: E = %16.10lf g = %12.10lf\n", k, E, g);
      std::fflush(stdout);
      std::printf("g:\n");
      prmat(G, n, 0, 0);
      bad = !std::isfinite(E) || !std::isfinite(g);
      if (bad) std::printf(" weighted energy: not finite at pass %d; the Newton search stops\n", k);
      // maxit = 1 therefore means a single evaluation and print without a step. A non-finite pass
      // stops the same way, before any differences are taken.
      if (maxit == 1 || bad) k = -1;
    }
    if (broadcast(k) < 0) break;
    for (int64_t q = 0; q < m; ++q) {
      double keep = 0;
      // The old value is kept and put back, not recovered by adding the step again, so rounding
      // cannot make A drift over the many displacements.
      if (master) keep = A[q], A[q] = keep + kStep;
      energy(&E, Gp, A);
      if (master) A[q] = keep - kStep;
      energy(&E, Gm, A);
      if (master) {
        A[q] = keep;
        const double f = pair_factor(q);
        // Row q holds the change of G per single matrix element; the factor 1024 for an
        // off-diagonal q removes the double count of A_kl and A_lk. With it H is symmetric up to
        // the error of the differences.
        for (int64_t p = 0; p < m; ++p) H[q * m + p] = (Gp[p] - Gm[p]) * f;
      }
    }
    if (master) submat(Hp, H, static_cast<int>(m), static_cast<int>(m), P, 0, 0, static_cast<int>(m),
                       static_cast<int>(m), 0);
    mpi_message(Hp, mp, kMsgDouble, 0, 'b');
    diagonalize(Hp, V, lam, static_cast<int>(m));
    if (master) {
      mulmv(V, G, gc, static_cast<int>(m), static_cast<int>(m), -1, 1, 0);
      rmstep(x, sc, gc, lam, V, nullptr, 0.03125, static_cast<int>(m), static_cast<int>(m), 1);
      std::printf("g:\n");
      prmat(gc, 1, static_cast<int>(m), 0);
      std::printf("d:\n");
      prmat(sc, 1, static_cast<int>(m), 0);
      std::printf("h:\n");
      prmat(lam, 1, static_cast<int>(m), 0);
      std::printf("C:\n");
      prmat(V, static_cast<int>(m), static_cast<int>(m), 0);
      // G and H are derivatives by single matrix elements, so the model G.x + x.H.x / 2 holds when
      // x_q is the total change of the pair. An off-diagonal pair shares it between A_kl and A_lk:
      // x_q = 0.02 moves each by 0.01.
      for (int64_t q = 0; q < m; ++q) A[q] += diagonal_pair(q) ? x[q] : 0.5 * x[q];
      // Below the threshold the step just made is kept and k turns negative, which brings one last
      // evaluation, so that the printed energy and the solved parameters belong to the final A.
      // Pass 0 needs -1 because -0 would not be negative.
      k = g < gtol ? (k == 0 ? -1 : -k) : k + 1;
      if (k >= maxit)
        std::printf(" weighted energy: the Newton search stopped at its limit of %d passes above the gradient"
                    " threshold %.3e\n",
                    maxit, gtol);
    }
  }
}

// The central-difference check of E and G; with_energy prints E first.
void check(double* A, int n, const Energy& energy, bool with_energy) {
  const int64_t m = packed_size(n);
  std::vector<double> work(4 * m, 0.0);
  double *G = work.data(), *Gn = G + m, *Gp = Gn + m, *Gm = Gp + m;
  double E = 0, Ep = 0, Em = 0;
  // The analytic gradient is taken at the undisplaced A, before the loop; the loop then uses
  // separate arrays for the displaced gradients so that G survives for the comparison.
  energy(&E, G, A);
  if (master) {
    if (with_energy) std::printf("E = %18.12lf\n", E);
    std::printf("G:\n");
    prmat(G, n, 0, 0);
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t q = packed_size(i) + j;
      double keep = 0;
      if (master) keep = A[q], A[q] = keep + kStep;
      energy(&Ep, Gp, A);
      if (master) A[q] = keep - kStep;
      energy(&Em, Gm, A);
      if (master) {
        A[q] = keep;
        const double f = pair_factor(q);
        Gn[q] = (Ep - Em) * f;
        std::printf("G(%2d,%2d) = %12.8lf (%12.8lf)\n", j + 1, i + 1, G[q], G[q] - Gn[q]);
        // The same two evaluations also give a row of the Hessian: Gp is overwritten with the
        // differences of the gradients, which it no longer needs to keep.
        for (int64_t p = 0; p < m; ++p) Gp[p] = (Gp[p] - Gm[p]) * f;
        std::printf("H: \n");
        prmat(Gp, n, 0, 0);
      }
    }
  if (master) {
    std::printf("Gn:\n");
    prmat(Gn, n, 0, 0);
    // Gn turns from the numerical gradient into the error of the analytic one, after it has been
    // printed.
    for (int64_t q = 0; q < m; ++q) Gn[q] = G[q] - Gn[q];
    std::printf("diff: max = %5.0e\n", largest(Gn, m));
    prmat(Gn, n, 0, 0);
  }
}

// E += w1 |A - F|^2, G += 2 w1 (A - F); master.
void tie_to_f(double* E, double* G, const double* A, const double* F, double* R, int n, double w1) {
  // R is scratch, so callers hand over an array they have finished with. As E and G are added to,
  // the call has to follow the one that fills G.
  const int64_t np = packed_size(n);
  for (int64_t p = 0; p < np; ++p) R[p] = A[p] - F[p];
  *E += w1 * trace(R, R, n, P, P);
  for (int64_t p = 0; p < np; ++p) G[p] += 2 * w1 * R[p];
}

}  // namespace

// Solves d for A, forms D, and collects in Phi the derivative of the energy by D and in X that of
// the penalty by d. qm_t_GDDa then turns both into the gradient by A, including the response of d.
// A new energy term in D must add its derivative to Phi before that call.
void qm_t_EDDaw(double* E, double* G, const double* A, const double* F, double* d, const double* z,
                const int32_t* offsets, int flag, int L, double N, double w0, double w1, double w2, double tol) {
  const int n = offsets[L];
  const int64_t np = packed_size(n);
  int32_t Nr = 0;
  qm_nca(nullptr, &Nr, offsets, L);
  std::vector<double> work(5 * np + n + Nr, 0.0);
  double *D = work.data(), *T = D + np, *Y = T + np, *Phi = Y + np, *R = Phi + np, *X = R + np;
  // Changes d in place and has to come first: the density and the gradient below both rest on d
  // solving the model's conditions for this A.
  qm_t_DDa_opt2(d, A, offsets, L, 1024, 0, N, tol);
  if (master) {
    qm_t_DaQN(D, A, d, nullptr, offsets, L, N, 1);
    *E = trace(F, D, n, P, P);
    for (int64_t p = 0; p < np; ++p) Phi[p] = F[p];
  }
  multiply(D, D, T, n, n, n, 1, 0, P, P, P);
  if (master) {
    // Y keeps the plain defect D^2 - D while T gets the weights, since the penalty needs the
    // product of the two.
    for (int64_t p = 0; p < np; ++p) T[p] -= D[p], Y[p] = T[p];
    qm_n3_sO(T, z, offsets, 0, L);
    *E += w0 * trace(Y, T, n, P, P);
  }
  // The penalty changes by 2 w0 <T, dD D + D dD - dD>, which is 2 w0 <{T, D} - T, dD>. So Y
  // becomes {T, D} - T, the defect in it being no longer needed, and serves both Phi and the flag
  // term.
  anti(T, D, Y, n, 1, 0);
  if (master)
    for (int64_t p = 0; p < np; ++p) Y[p] -= T[p], Phi[p] += 2 * w0 * Y[p];
  if (flag != 0) {
    if (master) {
      *E -= trace(F, Y, n, P, P);
      for (int64_t p = 0; p < np; ++p) R[p] = F[p];
    }
    // The flag term equals <F - {F, D}, T>. Its dependence on the explicit D gives -{F, T}; the
    // dependence through T gives {R, D} - R, with R = F - {F, D} after the weights are moved from
    // T onto it. R must therefore be masked before it is subtracted and multiplied.
    anti(F, D, R, n, -1, 1);
    anti(F, T, Phi, n, -1, 1);
    if (master) {
      qm_n3_sO(R, z, offsets, 0, L);
      for (int64_t p = 0; p < np; ++p) Phi[p] -= R[p];
    }
    anti(R, D, Phi, n, 1, 1);
  }
  if (master) qm_t_Eaa(E, X, d, offsets, L, w2);
  qm_t_GDDa(G, d, X, Phi, A, offsets, L, N);
  if (master) tie_to_f(E, G, A, F, R, n, w1);
}

void qm_t_EDDaw_opt1(double* A, const double* F, double* d, const double* z, const int32_t* offsets, int flag,
                     double N, double w0, double w1, double w2, double tol, double gtol, int L, int maxdir,
                     int maxls) {
  const Energy energy = [&](double* E, double* G, const double* Ax) {
    qm_t_EDDaw(E, G, Ax, F, d, z, offsets, flag, L, N, w0, w1, w2, tol);
  };
  // The penalty stiffens the energy as w0 grows, so the first trial step is shortened to match: a
  // slope of 0.004 with w0 = 8 gives a step of 0.0005 instead of one cut at 2^-10.
  conjugate_gradients(A, packed_size(offsets[L]), energy, gtol, maxdir, maxls, std::fmax(1.0, w0));
}

void qm_t_EDDaw_opt2n(double* A, const double* F, double* d, const double* z, const int32_t* offsets, int flag,
                      double N, double w0, double w1, double w2, double tol, double gtol, int L, int maxit) {
  const Energy energy = [&](double* E, double* G, const double* Ax) {
    qm_t_EDDaw(E, G, Ax, F, d, z, offsets, flag, L, N, w0, w1, w2, tol);
  };
  newton(A, offsets[L], energy, [&] { qm_t_da_print(d, offsets, L); }, gtol, maxit);
}

void qm_t_EDDaw_test(double* A, const double* F, double* d, const double* z, const int32_t* offsets, int flag, int L,
                     double N, double w0, double w1, double w2, double tol) {
  const Energy energy = [&](double* E, double* G, const double* Ax) {
    qm_t_EDDaw(E, G, Ax, F, d, z, offsets, flag, L, N, w0, w1, w2, tol);
  };
  check(A, offsets[L], energy, true);
}

// Follows the same path as the a model, but the penalty has no weights: T serves as both factors
// of the trace and no copy of the defect is needed.
void qm_t_EDDa1w(double* E, double* G, const double* A, const double* F, double* c, double* a, const int32_t* offsets,
                 int L, int flag, double N, double w0, double w1, double w2, double tol) {
  const int n = offsets[L];
  const int64_t np = packed_size(n);
  std::vector<double> work(3 * np + n, 0.0);
  double *D = work.data(), *T = D + np, *Phi = T + np, *v = Phi + np;
  // The null argument selects one total N, as in the derivative call below. flag goes to both, so
  // that the solve and its derivative use the same mode.
  qm_t_DDa1_opt2(c, a, A, nullptr, offsets, L, N, 0, tol, flag, 1024, 0);
  if (master) {
    qm_t_Da1QN(D, A, c, a, offsets, L, N, 1);
    *E = trace(F, D, n, P, P);
    for (int64_t p = 0; p < np; ++p) Phi[p] = F[p];
  }
  multiply(D, D, T, n, n, n, 1, 0, P, P, P);
  if (master) {
    for (int64_t p = 0; p < np; ++p) T[p] -= D[p];
    *E += w0 * trace(T, T, n, P, P);
  }
  anti(T, D, Phi, n, 2 * w0, 1);
  if (master) {
    for (int64_t p = 0; p < np; ++p) Phi[p] -= 2 * w0 * T[p];
    double s = 0;
    // v is first the deviation from 1/2 and then, scaled by 2 w2, the derivative of the penalty by
    // a. For a_k = 0.9 and w2 = 0.1 the energy gains 0.016 and v_k is 0.08.
    for (int k = 0; k < n; ++k) v[k] = a[k] - 0.5, s += v[k] * v[k];
    *E += w2 * s;
    for (int k = 0; k < n; ++k) v[k] *= 2 * w2;
  }
  qm_t_GDDa1(G, c, a, v, Phi, A, nullptr, offsets, L, N, flag);
  if (master) tie_to_f(E, G, A, F, T, n, w1);
}

void qm_t_EDDa1w_opt2n(double* A, const double* F, double* c, double* a, const int32_t* offsets, int L, double N,
                       double w0, double w1, double w2, double tol, double gtol, int flag, int maxit) {
  const Energy energy = [&](double* E, double* G, const double* Ax) {
    qm_t_EDDa1w(E, G, Ax, F, c, a, offsets, L, flag, N, w0, w1, w2, tol);
  };
  newton(A, offsets[L], energy, [&] { qm_ca_print(c, a, offsets, L); }, gtol, maxit);
}

void qm_t_EDDa1w_test(double* A, const double* F, double* c, double* a, const int32_t* offsets, int L, int flag,
                      double N, double w0, double w1, double w2, double tol) {
  const Energy energy = [&](double* E, double* G, const double* Ax) {
    qm_t_EDDa1w(E, G, Ax, F, c, a, offsets, L, flag, N, w0, w1, w2, tol);
  };
  check(A, offsets[L], energy, false);
}

namespace {

// X = Zq o X: the mask for odd levels, nothing for even ones.
void level_mask(double* X, const double* z, const int32_t* offsets, int L, int level) {
  // The level's parity picks the mask and its size picks the terms: 1 and 2 add the defect
  // penalty, 3 and 4 also the correction, with the mask at 1 and 3.
  if (level & 1) qm_n3_sO(X, z, offsets, 1, L);
}

}  // namespace

// Two densities are in play: D from the solve and its masked form Dm. Phi is the derivative by Dm
// until the mask is applied to it near the end, and from then on the derivative by D, which
// qm_t_GDDa0 needs.
void qm_t_EDDa0w(double* Dout, double* E, double* G, const double* A, const double* F, double* a, const double* z,
                 const double* zc, const int32_t* offsets, int L, int mode, int level, int maxit, int print, double N,
                 double w0, double w1, double w2, double tol) {
  const int n = offsets[L];
  const int64_t np = packed_size(n);
  std::vector<double> work(6 * np + n, 0.0);
  double *D = work.data(), *Dm = D + np, *T = Dm + np, *Y = T + np, *Phi = Y + np, *R = Phi + np, *v = R + np;
  qm_t_DDa0_opt2(a, A, z, zc, nullptr, offsets, N, 0, tol, L, mode, maxit, -1);
  if (master) {
    qm_t_Da0QN(D, A, a, z, zc, offsets, L, N, 1);
    for (int64_t p = 0; p < np; ++p) Dm[p] = D[p];
    qm_n3_sO(Dm, z, offsets, 1, L);
    *E = trace(F, Dm, n, P, P);
    if (print) std::printf("E0=%12.8lf\n", *E);
    if (Dout)
      for (int64_t p = 0; p < np; ++p) Dout[p] = Dm[p];
    for (int64_t p = 0; p < np; ++p) Phi[p] = F[p];
  }
  if (level >= 1) {
    multiply(Dm, Dm, T, n, n, n, 1, 0, P, P, P);
    if (master) {
      for (int64_t p = 0; p < np; ++p) T[p] -= Dm[p];
      if (print > 1) {
        std::printf("Q:\n");
        prmat(T, n, 0, 0);
      }
      for (int64_t p = 0; p < np; ++p) Y[p] = T[p];
      level_mask(T, z, offsets, L, level);
      const double EQ = w0 * trace(Y, T, n, P, P);
      *E += EQ;
      if (print) std::printf("EQ=%12.8lf\n", EQ);
    }
    // Leaves {T, Dm} - T in Y, which the block for level >= 3 reads for its energy and for Dout;
    // that block relies on this one having run.
    anti(T, Dm, Y, n, 1, 0);
    if (master)
      for (int64_t p = 0; p < np; ++p) Y[p] -= T[p], Phi[p] += 2 * w0 * Y[p];
  }
  if (level >= 3) {
    if (master) {
      const double E3 = -trace(F, Y, n, P, P);
      *E += E3;
      if (print) std::printf("E3=%12.8lf\n", E3);
      if (Dout)
        for (int64_t p = 0; p < np; ++p) Dout[p] -= Y[p];
      for (int64_t p = 0; p < np; ++p) R[p] = F[p];
    }
    anti(F, Dm, R, n, -1, 1);
    anti(F, T, Phi, n, -1, 1);
    if (master) {
      level_mask(R, z, offsets, L, level);
      for (int64_t p = 0; p < np; ++p) Phi[p] -= R[p];
    }
    anti(R, Dm, Phi, n, 1, 1);
  }
  if (master) {
    double Ea = 0;
    for (int k = 0; k < n; ++k) v[k] = a[k] - 0.5, Ea += v[k] * v[k];
    Ea *= w2;
    *E += Ea;
    if (print) std::printf("Ea=%12.8lf\n", Ea);
    for (int k = 0; k < n; ++k) v[k] *= 2 * w2;
    // D still holds the unmasked density.
    for (int64_t p = 0; p < np; ++p) R[p] = D[p];
    // R = zc o D is also the exact derivative of <zc o D, D> / 2 by D, so it is added to Phi below
    // without a factor.
    qm_n3_sO(R, zc, offsets, 1, L);
    const double Ez = 0.5 * trace(R, D, n, P, P);
    *E += Ez;
    if (print) std::printf("Ez=%12.8lf\n", Ez);
    // Since Dm = Z o D, a derivative by Dm becomes one by D through the same mask. R is already a
    // derivative by D and must be added after this, or it would be masked too.
    qm_n3_sO(Phi, z, offsets, 1, L);
    for (int64_t p = 0; p < np; ++p) Phi[p] += R[p];
  }
  qm_t_GDDa0(G, a, v, Phi, A, z, zc, N, offsets, L, mode);
  if (master) {
    // This model ties the trace of A to -N instead of tying A to F. With n = 4, N = 5, tr A = -4
    // and w1 = 0.1, sigma is 1, the energy gains 0.025 and each diagonal element of G gains 0.05.
    const double sigma = N + trace1(A, n, 0), Eq = w1 / n * sigma * sigma;
    *E += Eq;
    if (print) std::printf("Eq=%12.8lf\n", Eq);
    add1m(G, 0, n, 2 * w1 * sigma / n);
  }
}

// Differentiates the gradient by the product rule. The gradient is linear in v and Phi, so HX is
// its change along X with v and Phi held fixed, plus the gradient formed with dv and dPhi. The
// values a are not solved here: they must already belong to A.
void qm_t_ExDDa0w(double* HX, const double* A, const double* X, const double* F, double* a, const double* z,
                  const double* zc, const int32_t* offsets, int L, int mode, int level, double N, double w0, double w1,
                  double w2) {
  const int n = offsets[L];
  const int64_t np = packed_size(n);
  std::vector<double> work(12 * np + 3 * n, 0.0);
  double *D = work.data(), *dD = D + np, *Dm = dD + np, *dDm = Dm + np, *Phi = dDm + np, *dPhi = Phi + np,
         *T = dPhi + np, *dT = T + np, *R = dT + np, *dR = R + np, *S = dR + np, *H2 = S + np, *da = H2 + np,
         *v = da + n, *dv = v + n;
  if (master) qm_t_Da0QN(D, A, a, z, zc, offsets, L, N, 1);
  qm_t_XDDa0(dD, da, a, X, A, z, zc, N, offsets, L, mode);
  if (master) {
    // dPhi is left at zero because F does not change along X; the terms below build it up beside
    // Phi.
    for (int64_t p = 0; p < np; ++p) Dm[p] = D[p], dDm[p] = dD[p], Phi[p] = F[p];
    qm_n3_sO(Dm, z, offsets, 1, L);
    qm_n3_sO(dDm, z, offsets, 1, L);
  }
  if (level >= 1) {
    multiply(Dm, Dm, T, n, n, n, 1, 0, P, P, P);
    // The change of Dm^2 is Dm dDm + dDm Dm; the -dDm of the defect follows below, before the
    // mask, which acts on T and dT alike.
    anti(Dm, dDm, dT, n, 1, 0);
    if (master) {
      for (int64_t p = 0; p < np; ++p) T[p] -= Dm[p], dT[p] -= dDm[p];
      level_mask(T, z, offsets, L, level);
      level_mask(dT, z, offsets, L, level);
      for (int64_t p = 0; p < np; ++p) Phi[p] -= 2 * w0 * T[p], dPhi[p] -= 2 * w0 * dT[p];
    }
    anti(T, Dm, Phi, n, 2 * w0, 1);
    // {T, Dm} has two changing factors, hence one term with dT and one with dDm; leaving out
    // either would break the symmetry of the Hessian.
    anti(dT, Dm, dPhi, n, 2 * w0, 1);
    anti(T, dDm, dPhi, n, 2 * w0, 1);
  }
  if (level >= 3) {
    if (master)
      for (int64_t p = 0; p < np; ++p) R[p] = F[p];
    anti(F, Dm, R, n, -1, 1);
    // beta is 0 here, unlike for R, because the leading F of R has no change along X.
    anti(F, dDm, dR, n, -1, 0);
    if (master) {
      level_mask(R, z, offsets, L, level);
      level_mask(dR, z, offsets, L, level);
      for (int64_t p = 0; p < np; ++p) Phi[p] -= R[p], dPhi[p] -= dR[p];
    }
    anti(F, T, Phi, n, -1, 1);
    anti(R, Dm, Phi, n, 1, 1);
    anti(F, dT, dPhi, n, -1, 1);
    anti(dR, Dm, dPhi, n, 1, 1);
    anti(R, dDm, dPhi, n, 1, 1);
  }
  if (master) {
    for (int k = 0; k < n; ++k) v[k] = 2 * w2 * (a[k] - 0.5), dv[k] = 2 * w2 * da[k];
    for (int64_t p = 0; p < np; ++p) S[p] = D[p], H2[p] = dD[p];
    qm_n3_sO(S, zc, offsets, 1, L);
    qm_n3_sO(H2, zc, offsets, 1, L);
    qm_n3_sO(Phi, z, offsets, 1, L);
    qm_n3_sO(dPhi, z, offsets, 1, L);
    for (int64_t p = 0; p < np; ++p) Phi[p] += S[p], dPhi[p] += H2[p];
  }
  qm_t_GxDDa0(HX, a, v, Phi, A, X, z, zc, N, offsets, L, mode);
  // H2 may receive the result because its earlier content, zc o dD, has already gone into dPhi.
  qm_t_GDDa0(H2, a, dv, dPhi, A, z, zc, N, offsets, L, mode);
  if (master) {
    for (int64_t p = 0; p < np; ++p) HX[p] += H2[p];
    // The constant N drops out of the change of sigma, leaving tr X on the diagonal.
    add1m(HX, 0, n, 2 * w1 * trace1(X, n, 0) / n);
  }
}

void qm_t_EDDa0w_opt1(double* Dout, double* A, const double* F, double* a, const double* z, const double* zc,
                      const int32_t* offsets, int L, int mode, int level, int maxdir, int maxls, double N, double w0,
                      double w1, double w2, double tol, double gtol) {
  const int n = offsets[L];
  const Energy energy = [&](double* E, double* G, const double* Ax) {
    qm_t_EDDa0w(Dout, E, G, Ax, F, a, z, zc, offsets, L, mode, level, 1024, 0, N, w0, w1, w2, tol);
  };
  std::vector<double> G(packed_size(n));
  // Every trial point writes Dout and a, so this closing evaluation at the final matrix is what
  // makes both belong to the A that is returned. Its gradient is discarded.
  const auto last = [&](const double* Ax) {
    double E = 0;
    qm_t_EDDa0w(Dout, &E, G.data(), Ax, F, a, z, zc, offsets, L, mode, level, 1024, 2, N, w0, w1, w2, tol);
  };
  conjugate_gradients(A, packed_size(n), energy, gtol, maxdir, maxls, 1.0, last);
}

void qm_t_EDDa0w_test(double* A, const double* F, double* a, const double* z, const double* zc, const int32_t* offsets,
                      int L, int mode, int level, int htest, double N, double w0, double w1, double w2, double tol) {
  const int n = offsets[L];
  const int64_t m = packed_size(n), mp = packed_size(static_cast<int>(m));
  std::vector<double> work(5 * m + n, 0.0), Hm(htest ? m * m + mp + m : 0, 0.0), V(htest ? m * m : 0);
  double *G = work.data(), *Gn = G + m, *Gp = Gn + m, *Gm = Gp + m, *HX = Gm + m, *a0 = HX + m;
  double E = 0, Ep = 0, Em = 0, dHmax = 0;
  qm_t_EDDa0w(nullptr, &E, G, A, F, a, z, zc, offsets, L, mode, level, 1024, 2, N, w0, w1, w2, tol);
  if (master) {
    std::printf("E = %18.12lf\n", E);
    std::printf("G:\n");
    prmat(G, n, 0, 0);
    // The displaced evaluations solve a again in place; this copy is the solution for the
    // undisplaced A.
    for (int k = 0; k < n; ++k) a0[k] = a[k];
  }
  std::vector<double> Xq(m, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t q = packed_size(i) + j;
      double keep = 0;
      if (master) keep = A[q], A[q] = keep + kStep;
      qm_t_EDDa0w(nullptr, &Ep, Gp, A, F, a, z, zc, offsets, L, mode, level, 1024, 0, N, w0, w1, w2, tol);
      if (master) A[q] = keep - kStep;
      qm_t_EDDa0w(nullptr, &Em, Gm, A, F, a, z, zc, offsets, L, mode, level, 1024, 0, N, w0, w1, w2, tol);
      const double f = pair_factor(q);
      if (master) {
        A[q] = keep;
        Gn[q] = (Ep - Em) * f;
        std::printf("G(%2d,%2d) = %12.8lf (%12.8lf)\n", j + 1, i + 1, G[q], G[q] - Gn[q]);
        for (int64_t p = 0; p < m; ++p) Gp[p] = (Gp[p] - Gm[p]) * f;
        std::printf("H: \n");
        prmat(Gp, n, 0, 0);
        if (htest == 1)
          for (int64_t p = 0; p < m; ++p) Hm[q * m + p] = Gp[p];
      }
      if (htest >= 2) {
        if (master) {
          // qm_t_ExDDa0w does not solve for a, so the solution for A is put back before each call;
          // otherwise it would use that of the last displaced matrix.
          for (int k = 0; k < n; ++k) a[k] = a0[k];
          for (int64_t p = 0; p < m; ++p) Xq[p] = 0;
          // The direction matches the scaling of the differences: an off-diagonal packed element
          // of 1/2 moves A_kl and A_lk by 1/2 each, a total of 1, just as pair_factor halves the
          // quotient there.
          Xq[q] = i == j ? 1.0 : 0.5;
        }
        qm_t_ExDDa0w(HX, A, Xq.data(), F, a, z, zc, offsets, L, mode, level, N, w0, w1, w2);
        if (master) {
          std::printf("H: \n");
          prmat(HX, n, 0, 0);
          double d = 0;
          for (int64_t p = 0; p < m; ++p) Gm[p] = HX[p] - Gp[p], d = std::fmax(d, std::fabs(Gm[p]));
          std::printf("max=%5.0e\n", d);
          std::printf("dH:\n");
          prmat(Gm, n, 0, 0);
          dHmax = std::fmax(dHmax, d);
          for (int64_t p = 0; p < m; ++p) Hm[q * m + p] = HX[p];
        }
      }
    }
  if (master) {
    std::printf("Gn:\n");
    prmat(Gn, n, 0, 0);
    for (int64_t q = 0; q < m; ++q) Gn[q] = G[q] - Gn[q];
    std::printf("diff: max = %5.0e\n", largest(Gn, m));
    prmat(Gn, n, 0, 0);
    if (htest >= 2) std::printf("dH(MAX) = %5.0e\n", dHmax);
  }
  // Hm and V are empty for htest = 0, so nothing below may run in that case.
  if (htest == 0) return;
  double *H = Hm.data(), *Hp = H + m * m, *lam = Hp + mp;
  if (master) {
    // The largest difference between H and its transpose, taken before packing hides it, shows how
    // well the rows agree with each other.
    double asym = 0;
    for (int64_t i = 0; i < m; ++i)
      for (int64_t j = 0; j < i; ++j) asym = std::fmax(asym, std::fabs(H[i * m + j] - H[j * m + i]));
    submat(Hp, H, static_cast<int>(m), static_cast<int>(m), P, 0, 0, static_cast<int>(m), static_cast<int>(m), 0);
    std::printf("H: (%5e)\n", asym);
    prmat(Hp, static_cast<int>(m), 0, 0);
  }
  mpi_message(Hp, mp, kMsgDouble, 0, 'b');
  diagonalize(Hp, V.data(), lam, static_cast<int>(m));
  if (master) {
    std::printf("h: %12.8lf %12.8lf\n", lam[0], lam[m - 1]);
    prmat(lam, static_cast<int>(m), 1, 0);
    std::printf("C:\n");
    prmat(V.data(), static_cast<int>(m), static_cast<int>(m), 0);
  }
}

}  // namespace qv
