// The masked-density energy and its conjugate-gradient solver.
//
// Writing U = I/2 + U' (the diagonal of Z is 1 and of Zc 0) cancels the V
// terms of the gradient at U' = 0: G = Z o (F - mu I) + A(U'), so the
// stationary U' is the response to Z o F less mu times the response to I,
// mu fixing the trace.
// Tests: tests/models/qm/density_models/masked_density_energy_test.cpp.
#include "models/qm/density_models/masked_density_energy.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "numlib/numerics/distributed_multiply.hpp"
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

void remove_trace(double* X, int n) { add1m(X, 0, n, -trace1(X, n, 0) / n); }

double largest(const double* x, int64_t m) {
  double g = 0;
  for (int64_t p = 0; p < m; ++p) g = std::fmax(g, std::fabs(x[p]));
  return g;
}

}  // namespace

void qm_t_EFDU(double* E, double* G, const double* F, const double* U, const double* V, const double* Z,
               const double* Zc, double N, double mu, int n) {
  const int64_t c = packed_size(n);
  Vec D(c), T(c);
  if (master) {
    muln(D.data(), U, Z, c);
    *E = tr(F, D.data(), n) - (trace1(D.data(), n, 0) - N) * mu;
    copy(G, F, c);
    add1m(G, 0, n, -mu);
  }
  multiply(D.data(), D.data(), T.data(), n, n, n, 1, 0, kP, kP, kP);
  if (master) {
    add(T.data(), D.data(), c, -1);
    *E += tr(V, T.data(), n);
  }
  multiply(V, D.data(), G, n, n, n, 1, 1, kP, kP, kP);
  multiply(D.data(), V, G, n, n, n, 1, 1, kP, kP, kP);
  if (master) {
    add(G, V, c, -1);
    muln(G, G, Z, c);
    muln(T.data(), U, Zc, c);
    *E += 0.5 * tr(T.data(), U, n);
    add(G, T.data(), c, 1);
  }
}

void qm_t_EFXU(double* Y, const double* P, const double* V, const double* Z, const double* Zc, int n) {
  const int64_t c = packed_size(n);
  Vec S(c);
  if (master) muln(S.data(), P, Z, c);
  multiply(V, S.data(), Y, n, n, n, 1, 0, kP, kP, kP);
  multiply(S.data(), V, Y, n, n, n, 1, 1, kP, kP, kP);
  if (master) {
    muln(Y, Y, Z, c);
    addmuln(Y, P, Zc, c);
  }
}

void qm_t_DFU_v1(double* W, const double* R, const double* d, const double* Z, const double* Zc, int n, int flag) {
  double m = 0;
  if (flag) {
    double a = 0, b = 0;
    for (int k = 0; k < n; ++k) a += R[packed_size(k) + k] * 0.5 / d[k], b += 0.5 / d[k];
    m = a / b;
  }
  for (int k = 0; k < n; ++k) {
    const int64_t r = packed_size(k);
    for (int l = 0; l < k; ++l)
      W[r + l] = R[r + l] * Z[r + l] / ((d[k] + d[l]) * Z[r + l] * Z[r + l] + Zc[r + l]);
    W[r + k] = (R[r + k] - m) * 0.5 / d[k];
  }
}

void qm_t_DFU_it(double* X, const double* B, const double* V, const double* Z, const double* Zc, int n, int flag,
                 int maxit, double tol) {
  const int64_t c = packed_size(n);
  Vec r(c), Ap(c), p(c), pprev(c), d(n);
  double pAp = 0;
  if (master) {
    clear(X, c, 0);
    copy(r.data(), B, c);
    movvm(V, d.data(), 0, n, 0);
  }
  for (int32_t it = 0; it < maxit; ++it) {
    int32_t counter = it;
    if (master) {
      if (flag) remove_trace(r.data(), n);
      const double gn = std::sqrt(tr(r.data(), r.data(), n)), gm = largest(r.data(), c);
      if (tol >= gm) counter = ~it;
      if (counter <= 0 || it + 1 == maxit) std::printf("it=%4d: gn=%16.13lf gm=%16.13lf\n", counter, gn, gm);
    }
    mpi_message(&counter, 1, kMsgInt32, 0, 'b');
    if (counter < 0) break;
    if (master) {
      qm_t_DFU_v1(p.data(), r.data(), d.data(), Z, Zc, n, flag);
      if (it > 0) add(p.data(), pprev.data(), c, -tr(p.data(), Ap.data(), n) / pAp);
      if (flag) remove_trace(p.data(), n);
      scale(p.data(), c, std::sqrt(1 / tr(p.data(), p.data(), n)));
    }
    qm_t_EFXU(Ap.data(), p.data(), V, Z, Zc, n);
    if (master) {
      if (flag) remove_trace(Ap.data(), n);
      pAp = tr(p.data(), Ap.data(), n);
      const double alpha = -tr(p.data(), r.data(), n) / pAp;
      add(X, p.data(), c, alpha);
      add(r.data(), Ap.data(), c, alpha);
      copy(pprev.data(), p.data(), c);
    }
  }
  if (master) std::fflush(stdout);
}

void qm_t_DFU_1(double* X, double* mu, const double* F, const double* V, const double* Z, const double* Zc, double N,
                double tol, int n, int maxit) {
  const int64_t c = packed_size(n);
  Vec B(c), X1(c);
  if (master) muln(B.data(), F, Z, c);
  qm_t_DFU_it(X, B.data(), V, Z, Zc, n, 0, maxit, tol);
  if (master) {
    clear(B.data(), c, 0);
    add1m(B.data(), 0, n, 1);
  }
  qm_t_DFU_it(X1.data(), B.data(), V, Z, Zc, n, 0, maxit, tol);
  if (!master) return;
  const double m = (0.5 * n + trace1(X, n, 0) - N) / trace1(X1.data(), n, 0);
  if (mu) *mu = m;
  add(X, X1.data(), c, -m);
  add1m(X, 0, n, 0.5);
}

void qm_t_DFV_1(double* X, double* mu, const double* F, const double* A, const double* Z, const double* Zc, double N,
                double s, double tol, int n, int maxit) {
  if (s < 0) {
    qm_t_DFU_1(X, mu, F, A, Z, Zc, N, tol, n, maxit);
    return;
  }
  Vec V(packed_size(n));
  multiply(A, A, V.data(), n, n, n, 1, 0, kP, kP, kP);
  if (master) add1m(V.data(), 0, n, s);
  qm_t_DFU_1(X, mu, F, V.data(), Z, Zc, N, tol, n, maxit);
}

void qm_t_EFDU_test(const double* F, const double* U, const double* V, const double* Z, const double* Zc, int n,
                    double N, double mu) {
  constexpr double kStep = 0x1p-12;
  const int64_t c = packed_size(n);
  Vec G(c), Gn(c), Gp(c), Gm(c), e(c, 0.0), Y(c), Uq(U, U + c), col(c);
  double E = 0, Ep = 0, Em = 0;
  qm_t_EFDU(&E, G.data(), F, U, V, Z, Zc, N, mu, n);
  if (master) {
    std::printf("E = %18.12lf\n", E);
    std::printf("G:\n");
    prmat(G.data(), n, 0, 0);
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t q = packed_size(i) + j;
      const double f = (i == j ? 0.5 : 0.25) * 4096;
      if (master) Uq[q] = U[q] + kStep;
      qm_t_EFDU(&Ep, Gp.data(), F, Uq.data(), V, Z, Zc, N, mu, n);
      if (master) Uq[q] = U[q] - kStep;
      qm_t_EFDU(&Em, Gm.data(), F, Uq.data(), V, Z, Zc, N, mu, n);
      if (master) {
        Uq[q] = U[q];
        e[q] = i == j ? 1 : 0.5;
      }
      qm_t_EFXU(Y.data(), e.data(), V, Z, Zc, n);
      if (!master) continue;
      e[q] = 0;
      Gn[q] = (Ep - Em) * f;
      std::printf("G(%2d,%2d) = %12.8lf (%12.8lf)\n", j + 1, i + 1, G[q], G[q] - Gn[q]);
      std::printf("H: ");
      for (int64_t p = 0; p < c; ++p) std::printf(" %12.8lf", col[p] = (Gp[p] - Gm[p]) * f);
      std::printf("\n : ");
      for (int64_t p = 0; p < c; ++p) std::printf(" %12.8lf", Y[p]);
      for (int64_t p = 0; p < c; ++p) col[p] -= Y[p];
      std::printf("\nmax2 = %5.0e\n", largest(col.data(), c));
    }
  if (!master) return;
  std::printf("Gn:\n");
  prmat(Gn.data(), n, 0, 0);
  for (int64_t p = 0; p < c; ++p) Gn[p] = G[p] - Gn[p];
  std::printf("max = %5.0e\n", largest(Gn.data(), c));
  prmat(Gn.data(), n, 0, 0);
}

}  // namespace qv
