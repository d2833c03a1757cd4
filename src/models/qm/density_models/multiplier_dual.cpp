// The dual function of the idempotency multipliers and its optimiser.
//
// The stationary free matrix is U = I/2 + X with X the response of the
// masked operator; at the stationary point the derivative of the energy by
// V is tr(dV (D^2 - D)) alone (the energy is stationary in U), so the
// gradient of f = -E is D - D^2 = I/4 - X^2 for D = I/2 + Z o X.
// Tests: tests/models/qm/density_models/multiplier_dual_test.cpp.
#include "models/qm/density_models/multiplier_dual.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "models/qm/density_models/masked_density_energy.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

constexpr int kP = kStorePacked;

double tr(const double* X, const double* Y, int n) { return trace(X, Y, n, kP, kP); }

double largest(const double* x, int64_t m) {
  double g = 0;
  for (int64_t p = 0; p < m; ++p) g = std::fmax(g, std::fabs(x[p]));
  return g;
}

// Steps 3 and 4 of the value: X the stationary free matrix less I/2.
void dual_value(double* f, double* G, Vec& X, const double* F, const double* V, const double* Z, const double* Zc,
                int n) {
  // X comes in unmasked and leaves as Z o X. The Zc term needs the unmasked X, so it is taken
  // first; the F term and the gradient use the masked one.
  const int64_t c = packed_size(n);
  if (master) {
    Vec S(c);
    muln(S.data(), X.data(), Zc, c);
    *f = -0.5 * tr(X.data(), S.data(), n);
    muln(X.data(), X.data(), Z, c);
    *f -= tr(F, X.data(), n) + 0.5 * trace1(F, n, 0);
  }
  multiply(X.data(), X.data(), G, n, n, n, -1, 0, kP, kP, kP);
  if (master) {
    // Completes G = I/4 - X^2, which is D - D^2 for D = I/2 + X: in one dimension X = 0.3 gives
    // 0.25 - 0.09 = 0.16 = 0.8 * 0.2. The value then takes <G, V> from the finished G.
    add1m(G, 0, n, 0.25);
    *f += tr(G, V, n);
  }
}

}  // namespace

void qm_t_fDFU(double* f, double* G, const double* F, const double* V, const double* Z, const double* Zc, double N,
               double tol, int n, int maxit) {
  const int64_t c = packed_size(n);
  Vec B(c), X(c);
  if (master) {
    copy(B.data(), F, c);
    add(B.data(), V, c, 2 * N / n - 1);
    muln(B.data(), B.data(), Z, c);
  }
  qm_t_DFU_it(X.data(), B.data(), V, Z, Zc, n, 1, maxit, tol);
  // Adds the constant part back. If the solved part is traceless, I/2 + X has trace N.
  if (master) add1m(X.data(), 0, n, N / n - 0.5);
  dual_value(f, G, X, F, V, Z, Zc, n);
}

void qm_t_fDFV(double* f, double* G, const double* F, const double* A, const double* Z, const double* Zc, double N,
               double s, double tol, int n, int maxit) {
  // A negative s selects the direct form: A is taken as V itself and G is the gradient in V.
  if (s < 0) {
    qm_t_fDFU(f, G, F, A, Z, Zc, N, tol, n, maxit);
    return;
  }
  const int64_t c = packed_size(n);
  Vec V(c), GV(c);
  multiply(A, A, V.data(), n, n, n, 1, 0, kP, kP, kP);
  // A^2 has no negative eigenvalue for symmetric A, so V keeps its eigenvalues at or above s
  // whatever A the optimiser reaches.
  if (master) add1m(V.data(), 0, n, s);
  qm_t_fDFU(f, GV.data(), F, V.data(), Z, Zc, N, tol, n, maxit);
  // Chain rule for V = A^2: G = GV A + A GV, the second product added to the first. In one
  // dimension A = 3 gives 6 GV. G is written before A is read again, so the two must not share
  // storage.
  multiply(GV.data(), A, G, n, n, n, 1, 0, kP, kP, kP);
  multiply(A, GV.data(), G, n, n, n, 1, 1, kP, kP, kP);
}

void qm_t_fDFU_2(double* f, double* G, const double* F, const double* V, const double* Z, const double* Zc, double N,
                 double tol, int n, int maxit) {
  const int64_t c = packed_size(n);
  Vec B(c, 0.0), X(c), X1(c);
  // The first solve gives the response X1 to the identity, the direction along which the trace is
  // corrected; B is then overwritten for the response to Z o F.
  if (master) add1m(B.data(), 0, n, 1);
  qm_t_DFU_it(X1.data(), B.data(), V, Z, Zc, n, 0, maxit, tol);
  if (master) muln(B.data(), F, Z, c);
  qm_t_DFU_it(X.data(), B.data(), V, Z, Zc, n, 0, maxit, tol);
  // Makes n/2 + tr X equal N, which needs tr X1 != 0. With n = 4, N = 1, tr X = 0.5, tr X1 = -2
  // the factor is -(2 + 0.5 - 1) / -2 = 0.75, and the new trace is 0.5 - 1.5 = -1 = N - n/2.
  if (master) add(X.data(), X1.data(), c, -(0.5 * n + trace1(X.data(), n, 0) - N) / trace1(X1.data(), n, 0));
  dual_value(f, G, X, F, V, Z, Zc, n);
}

void qm_t_fDFUu(double* f, double* G, double* gu, const double* F, const double* V, const double* Z, const double* Zc,
                double mu, double N, double tol, int n, int maxit) {
  const int64_t c = packed_size(n);
  Vec B(c), X(c);
  if (master) {
    muln(B.data(), F, Z, c);
    // mu is an input here, so the trace is not enforced; its error is returned in gu as the
    // derivative of f in mu.
    add1m(B.data(), 0, n, -mu);
  }
  qm_t_DFU_it(X.data(), B.data(), V, Z, Zc, n, 0, maxit, tol);
  if (master) {
    *f = -0.5 * tr(B.data(), X.data(), n) + (0.5 * n - N) * mu + 0.25 * trace1(V, n, 0);
    muln(X.data(), X.data(), Z, c);
  }
  multiply(X.data(), X.data(), G, n, n, n, -1, 0, kP, kP, kP);
  if (master) {
    // The gradient in V has the same form as in dual_value, and gu = tr D - N vanishes once mu
    // gives the wanted trace.
    add1m(G, 0, n, 0.25);
    *gu = 0.5 * n + trace1(X.data(), n, 0) - N;
  }
}

void qm_t_fDFU_opt1(const double* F, double* A, const double* Z, const double* Zc, int n, int maxit_in, double N,
                    double s, double tol_in, double tol, int maxit, int count) {
  const int64_t c = packed_size(n);
  // X is the working copy, current on the master alone; A is written once, after the loop. Xp and
  // Gp hold the start of the current line.
  Vec X(A, A + c), Xp(c), G(c), Gp(c), P(c), dX(c), dG(c);
  double f = 0, t = 0, tp = 0, gs = 0, gsp = 0, hs = 1, ds = 0, bound = 0, slope = 0;
  bool done = false;
  for (int it = 0; it < maxit && !done; ++it)
    for (int j = 0; j < count; ++j) {
      // The first point of a later line is the last one of the line before: that search ended
      // without moving X, so f and G still belong to it and no solve is spent.
      if (j > 0 || it == 0) qm_t_fDFV(&f, G.data(), F, X.data(), Z, Zc, N, s, tol_in, n, maxit_in);
      int32_t flags[2] = {0, 0};  // converged, end of the line search
      if (master) {
        const double g = largest(G.data(), c);
        std::printf("IT=%4d,%d: E=%15.10lf g=%13.10lf%s\n", it, j, f, g, g <= tol ? " *" : "");
        std::fflush(stdout);
        // With tol >= 0 a zero gradient stops here, before the first direction G would be divided
        // by its largest element.
        flags[0] = g <= tol;
      }
      if (master && !flags[0]) {
        if (j == 0) {
          if (it == 0) {
            copy(P.data(), G.data(), c);
          } else {
            // Change of point and gradient over the whole last line, not over its last step.
            for (int64_t p = 0; p < c; ++p) dX[p] = X[p] - Xp[p], dG[p] = G[p] - Gp[p];
            copy(P.data(), G.data(), c);
            const double a = tr(G.data(), dG.data(), n), b = tr(dX.data(), dG.data(), n);
            const double cc = tr(Gp.data(), Gp.data(), n);
            std::printf("dy=%20.15lf %20.15lf\n", b, cc);
            // Subtracts a/b times dX so that <P, dG> = a - (a/b) b = 0, which makes the new
            // direction conjugate to the last move. If b is not positive, the squared old gradient
            // replaces it as divisor.
            add(P.data(), dX.data(), c, -a / (b > 0 ? b : cc));
          }
          // With the largest element of P at 1, |ds| is the largest change of an element of X,
          // which is what the bounds below limit.
          scale(P.data(), c, 1 / largest(P.data(), c));
          copy(Xp.data(), X.data(), c);
          copy(Gp.data(), G.data(), c);
          gs = tr(P.data(), G.data(), n);
          // P points uphill for the first line, so the step is negative. This first move is a
          // short probe of at most 2^-10 that gives the secant its second point; there is no
          // curvature yet, hence hs = 1.
          t = 0, hs = 1, ds = -gs, bound = 0x1p-10;
          // The line ends at the smaller of tol and an eighth of the starting slope: 0.8 with tol
          // 0.05 gives 0.05, while 0.08 gives 0.01.
          slope = std::fmin(tol, gs / 8);
        } else {
          gs = tr(P.data(), G.data(), n);
          // Secant curvature from the last two slopes. From gs = 0.5 a probe of -2^-10 that lowers
          // it by 2^-9 gives hs = 2, so ds is about -0.249 and is cut to -0.0625. The absolute
          // value keeps the step against the slope, and the floor prevents division by zero.
          hs = std::fmax(std::fabs((gs - gsp) / (t - tp)), 0x1p-20);
          ds = -gs / hs;
          bound = 0.0625;
        }
        if (std::fabs(ds) > bound) ds = std::copysign(bound, ds);
        const bool line = j > 0 && std::fabs(gs) <= slope;
        std::printf("gs=%11.8lf hs=%12.8lf ds=%11.8lf%s\n", gs, hs, ds, line ? " *" : "");
        std::fflush(stdout);
        // The last evaluation of a line does not move X, so X stays a point whose f and G are
        // known. A line therefore makes at most count - 1 moves, and count = 1 makes none.
        flags[1] = line || j + 1 == count;
        if (!flags[1]) {
          add(X.data(), P.data(), c, ds);
          tp = t, gsp = gs, t += ds;
        }
      }
      // The decisions are taken from the master's numbers; all processes need them to leave both
      // loops together and keep the solves matched.
      mpi_message(flags, 2, kMsgInt32, 0, 'b');
      if (flags[0]) done = true;
      if (flags[0] || flags[1]) break;
    }
  if (master) copy(A, X.data(), c);
}

void qm_t_fDFU_test(const double* F, const double* A, const double* Z, const double* Zc, int n, int maxit_in,
                    double N, double s, double tol_in, int hflag) {
  constexpr double kStep = 0x1p-12;
  const int c = static_cast<int>(packed_size(n));
  Vec G(c), Gn(c), Gp(c), Gm(c), Aq(A, A + c);
  // The second-derivative arrays stay empty without hflag, so each use of them below is guarded by
  // it.
  Vec H(hflag ? int64_t{c} * c : 0), Hp(hflag ? packed_size(c) : 0), C(hflag ? int64_t{c} * c : 0), e(hflag ? c : 0);
  double E = 0, Ep = 0, Em = 0;
  qm_t_fDFV(&E, G.data(), F, A, Z, Zc, N, s, tol_in, n, maxit_in);
  if (master) {
    std::printf("E = %18.12lf\n", E);
    std::printf("G:\n");
    prmat(G.data(), n, 0, 0);
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t q = packed_size(i) + j;
      // 1/(2h) on the diagonal and 1/(4h) off it, the latter because a packed off-diagonal element
      // changes two positions.
      const double fac = (i == j ? 0.5 : 0.25) * 4096;
      if (master) Aq[q] = A[q] + kStep;
      qm_t_fDFV(&Ep, Gp.data(), F, Aq.data(), Z, Zc, N, s, tol_in, n, maxit_in);
      if (master) Aq[q] = A[q] - kStep;
      qm_t_fDFV(&Em, Gm.data(), F, Aq.data(), Z, Zc, N, s, tol_in, n, maxit_in);
      if (!master) continue;
      Aq[q] = A[q];
      Gn[q] = (Ep - Em) * fac;
      std::printf("G(%2d,%2d) = %12.8lf (%12.8lf)\n", j + 1, i + 1, G[q], G[q] - Gn[q]);
      std::printf("H: ");
      for (int p = 0; p < c; ++p) {
        const double h = (Gp[p] - Gm[p]) * fac;
        std::printf(" %12.8lf", h);
        // Column q holds the change of the whole gradient along element q.
        if (hflag) H[q * c + p] = h;
      }
      std::printf("\n");
    }
  if (master) {
    std::printf("Gn:\n");
    prmat(Gn.data(), n, 0, 0);
    for (int p = 0; p < c; ++p) Gn[p] = G[p] - Gn[p];
    std::printf("max = %5.0e\n", largest(Gn.data(), c));
    prmat(Gn.data(), n, 0, 0);
  }
  if (!hflag) return;
  if (master) {
    double asym = 0;
    for (int p = 0; p < c; ++p)
      for (int q = 0; q <= p; ++q) {
        // Differences and solver tolerance leave H slightly unsymmetric: the largest deviation is
        // reported, and the mean of both triangles goes to the diagonalisation.
        asym = std::fmax(asym, std::fabs(H[int64_t{q} * c + p] - H[int64_t{p} * c + q]));
        Hp[packed_size(p) + q] = 0.5 * (H[int64_t{q} * c + p] + H[int64_t{p} * c + q]);
      }
    std::printf("H: (%5e)\n", asym);
    prmat(Hp.data(), c, 0, 0);
  }
  // Hp was assembled on the master, while every process takes part in the diagonalisation.
  mpi_message(Hp.data(), packed_size(c), kMsgDouble, 0, 'b');
  diagonalize(Hp.data(), C.data(), e.data(), c);
  if (!master) return;
  std::printf("h: %12.8lf %12.8lf\n", e[0], e[c - 1]);
  prmat(e.data(), 1, c, 0);
  std::printf("C:\n");
  prmat(C.data(), c, c, 0);
}

void qm_t_fDFUu_test(const double* F, const double* V, const double* Z, const double* Zc, int n, int maxit_in,
                     double mu, double N, double tol_in) {
  constexpr double kStep = 0x1p-12;
  const int c = static_cast<int>(packed_size(n));
  // Gn has one place more than the packed matrix, for the derivative in mu.
  Vec G(c), Gn(c + 1), Gp(c), Gm(c), Vq(V, V + c);
  double E = 0, Ep = 0, Em = 0, gu = 0, gp = 0, gm = 0;
  qm_t_fDFUu(&E, G.data(), &gu, F, V, Z, Zc, mu, N, tol_in, n, maxit_in);
  if (master) {
    std::printf("E = %18.12lf\n", E);
    std::printf("gu = %12.8lf\n", gu);
    std::printf("G:\n");
    prmat(G.data(), n, 0, 0);
  }
  // The packed elements of V, then mu (printed as the pair (1, n + 1)).
  for (int q = 0; q <= c; ++q) {
    int i = 0, j = 0;
    // Recovers row and column from the packed index: q = 4 passes the row starts 1 and 3 but not
    // 6, so i = 2 and j = 4 - 3 = 1.
    if (q < c) {
      while (packed_size(i + 1) <= q) ++i;
      j = static_cast<int>(q - packed_size(i));
    } else {
      i = n, j = 0;
    }
    const double fac = (i == j || q == c ? 0.5 : 0.25) * 4096;
    double m = mu;
    // The conditional names the variable to change, an element of Vq or the local m. m starts from
    // mu in every pass, so only Vq has to be restored afterwards.
    if (master) (q < c ? Vq[q] : m) += kStep;
    qm_t_fDFUu(&Ep, Gp.data(), &gp, F, Vq.data(), Z, Zc, m, N, tol_in, n, maxit_in);
    if (master) (q < c ? Vq[q] : m) -= 2 * kStep;
    qm_t_fDFUu(&Em, Gm.data(), &gm, F, Vq.data(), Z, Zc, m, N, tol_in, n, maxit_in);
    if (!master) continue;
    if (q < c) Vq[q] = V[q];
    Gn[q] = (Ep - Em) * fac;
    const double a = q < c ? G[q] : gu;
    std::printf("G(%2d,%2d) = %12.8lf (%12.8lf)\n", j + 1, i + 1, a, a - Gn[q]);
    std::printf("H: ");
    for (int p = 0; p < c; ++p) std::printf(" %12.8lf", (Gp[p] - Gm[p]) * fac);
    std::printf(" %12.8lf\n", (gp - gm) * fac);
  }
  if (!master) return;
  std::printf("gu = %12.8lf\n", Gn[c]);
  std::printf("Gn:\n");
  prmat(Gn.data(), n, 0, 0);
  for (int p = 0; p < c; ++p) Gn[p] = G[p] - Gn[p];
  // From here Gn holds analytic minus numerical values, so the numerical ones had to be printed
  // first; the maximum covers the mu entry too.
  Gn[c] = gu - Gn[c];
  std::printf("max = %5.0e\n", largest(Gn.data(), c + 1));
  std::printf("gu = %12.8lf\n", Gn[c]);
  prmat(Gn.data(), n, 0, 0);
}

}  // namespace qv
