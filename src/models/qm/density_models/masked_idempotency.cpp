// The masked idempotency functional and its iterative route.
//
// Stationarity of E in D with the diagonal of Z equal to 1: writing D = X +
// (N/n) I, {A, (N/n) I} = (2N/n) A turns it into L(X) = c I - Z o (F +
// (2N/n - 1) A) on traceless X, which conjugate gradients solve with operator
// products only. Differentiating the same condition along a change Q of A
// gives L(dD) = c' I - Z o {Q, Z o (D - I/2)}; the transpose swaps the two
// factors. The optimiser minimises <Y, Y>/2 by Gauss-Newton products J^T J b
// in an orthonormal subspace; its residual G + sum c_i s_i + h x is
// orthogonal to the subspace, so it supplies the next direction.
// Tests: tests/models/qm/density_models/masked_idempotency_test.cpp.
#include "models/qm/density_models/masked_idempotency.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/random.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

constexpr int kP = kStorePacked;

using Vec = std::vector<double>;

// X = alpha {U, V} + beta X, on every process.
void anticommutator(double* X, const double* U, const double* V, int n, double alpha, double beta) {
  multiply(U, V, X, n, n, n, alpha, beta, kP, kP, kP);
  multiply(V, U, X, n, n, n, alpha, 1, kP, kP, kP);
}

double inner(const double* X, const double* Y, int n) { return trace(X, Y, n, kP, kP); }

void remove_trace(double* X, int n) { add1m(X, 0, n, -trace1(X, n, 0) / n); }

double largest(const double* x, int64_t m) {
  double g = 0;
  for (int64_t p = 0; p < m; ++p) g = std::fmax(g, std::fabs(x[p]));
  return g;
}

void print_packed(const char* title, const double* X, int n) {
  std::printf("%s\n", title);
  prmat(X, n, 0, 0);
}

}  // namespace

void qm_t_EDU(double* E, double* G, double* Y, double* mu, const double* F, const double* D, const double* A,
              const double* Z, int n, double N, double c1, double c2) {
  const int64_t m = packed_size(n);
  Vec Dz(m), T(m);
  if (master) {
    muln(Dz.data(), Z, D, m);
    const double t = trace1(Dz.data(), n, 0) - N;
    *E = inner(F, Dz.data(), n) - c1 * t;
    *mu = -t;
    copy(G, F, m);
    add1m(G, 0, n, -c1);
  }
  multiply(Dz.data(), Dz.data(), T.data(), n, n, n, 1, 0, kP, kP, kP);
  if (master) {
    add(T.data(), Dz.data(), m, -1);
    *E += inner(A, T.data(), n);
    copy(Y, T.data(), m);
  }
  anticommutator(G, A, Dz.data(), n, 1, 1);
  if (master) {
    add(G, A, m, -1);
    muln(G, Z, G, m);
    for (int64_t p = 0; p < m; ++p) T[p] = Dz[p] - D[p];
    *E -= 0.5 * c2 * inner(T.data(), D, n);
    add(G, T.data(), m, -c2);
  }
}

void qm_t_ED1U(double* X, const double* V, const double* A, const double* Z, int n, double c2) {
  const int64_t m = packed_size(n);
  Vec q(m);
  if (master) muln(q.data(), Z, V, m);
  anticommutator(X, A, q.data(), n, 1, 0);
  if (master)
    for (int64_t p = 0; p < m; ++p) X[p] = Z[p] * X[p] + c2 * (V[p] - q[p]);
}

void qm_t_EDU_DD(double* Y, const double* D, const double* Z, int n) {
  const int64_t m = packed_size(n);
  Vec Dz(m);
  if (master) muln(Dz.data(), Z, D, m);
  multiply(Dz.data(), Dz.data(), Y, n, n, n, 1, 0, kP, kP, kP);
  if (master) add(Y, Dz.data(), m, -1);
}

void qm_t_EDU_DDx(double* P, double* Q, const double* D, const double* Z, int n, int dir) {
  const int64_t m = packed_size(n);
  Vec Dz(m), q(m);
  if (master) muln(Dz.data(), Z, D, m);
  if (dir >= 0) {
    if (master) muln(q.data(), Z, Q, m);
    anticommutator(P, Dz.data(), q.data(), n, 1, 0);
    if (master) add(P, q.data(), m, -1);
  } else {
    anticommutator(Q, P, Dz.data(), n, 1, 0);
    if (master) {
      add(Q, P, m, -1);
      muln(Q, Z, Q, m);
    }
  }
}

void qm_t_EDU_D_1_it(double* X, const double* R, const double* A, const double* Z, int n, int maxit, double s,
                     double tol) {
  const int64_t m = packed_size(n);
  Vec r(m), d(m), q(m), Pd(m), dprev(m);
  double kappa = 0;
  bool stalled = false;  // a step of zero curvature: no further update can help
  if (master) {
    clear(X, m, 0);
    copy(r.data(), R, m);
  }
  for (int32_t i = 0; i < maxit; ++i) {
    int32_t it = i;
    double gn = 0;
    if (master) {
      remove_trace(r.data(), n);
      gn = std::sqrt(inner(r.data(), r.data(), n));
      const double gm = largest(r.data(), m);
      std::printf("it=%4d: gn=%13.10lf gm=%12.10lf\n", i, gn, gm);
      std::fflush(stdout);
      if (gm <= tol || stalled) it = ~i;
    }
    mpi_message(&it, 1, kMsgInt32, 0, 'b');
    if (it < 0) break;
    if (master) {
      copy(d.data(), r.data(), m);
      if (i > 0) add(d.data(), dprev.data(), m, -inner(d.data(), Pd.data(), n) / kappa);
      scale(d.data(), m, 1 / gn);
      muln(q.data(), Z, d.data(), m);
    }
    anticommutator(Pd.data(), A, q.data(), n, 1, 0);
    if (master) {
      muln(Pd.data(), Z, Pd.data(), m);
      add(q.data(), d.data(), m, -1);
      add(Pd.data(), q.data(), m, -s);
      remove_trace(Pd.data(), n);
      kappa = inner(d.data(), Pd.data(), n);
      if (kappa == 0) {
        stalled = true;
        continue;
      }
      const double alpha = -inner(d.data(), r.data(), n) / kappa;
      add(X, d.data(), m, alpha);
      add(r.data(), Pd.data(), m, alpha);
      copy(dprev.data(), d.data(), m);
    }
  }
}

void qm_t_EDU_D_1(double* D, const double* F, const double* A, const double* Z, int n, int maxit, double N, double s,
                  double tol) {
  const int64_t m = packed_size(n);
  Vec R(m);
  if (master) {
    copy(R.data(), F, m);
    add(R.data(), A, m, 2 * N / n - 1);
    muln(R.data(), Z, R.data(), m);
  }
  qm_t_EDU_D_1_it(D, R.data(), A, Z, n, maxit, s, tol);
  if (master) add1m(D, 0, n, N / n);
}

void qm_t_EDU_Dx_1(double* P, double* Q, const double* D, const double* A, const double* Z, int n, int dir, int maxit,
                   double s, double tol) {
  const int64_t m = packed_size(n);
  Vec T(m), B(m);
  if (master) {
    copy(T.data(), D, m);
    add1m(T.data(), 0, n, -0.5);
    muln(T.data(), Z, T.data(), m);
  }
  if (dir >= 0) {
    anticommutator(B.data(), Q, T.data(), n, 1, 0);
    if (master) muln(B.data(), Z, B.data(), m);
    qm_t_EDU_D_1_it(P, B.data(), A, Z, n, maxit, s, tol);
  } else {
    qm_t_EDU_D_1_it(B.data(), P, A, Z, n, maxit, s, tol);
    if (master) muln(B.data(), Z, B.data(), m);
    anticommutator(Q, B.data(), T.data(), n, 1, 0);
  }
}

void qm_t_EDU_opt1(double* A, const double* F, const double* Z, int n, int maxouter, int maxinner, double N, double s,
                   double tol, double tolD) {
  const int64_t m = packed_size(n);
  const int k = maxinner > 0 ? maxinner : 0;
  Vec D(m), Y(m), R(m), G(m), g(m), x(m), dD(m), dY(m);
  Vec b(m * k), sig(m * k), T(m * k);  // basis, its products, the rotated basis
  Vec h(packed_size(k)), hs(packed_size(k)), C(int64_t{k} * k), lam(k), gs(k), gr(k), dstep(k), c(k);
  for (int32_t pass = 0; pass < maxouter; ++pass) {
    qm_t_EDU_D_1(D.data(), F, A, Z, n, maxinner, N, s, tolD);
    qm_t_EDU_DD(Y.data(), D.data(), Z, n);
    qm_t_EDU_DDx(Y.data(), R.data(), D.data(), Z, n, -1);
    qm_t_EDU_Dx_1(R.data(), G.data(), D.data(), A, Z, n, -1, maxinner, s, tolD);
    int32_t counter = pass;
    if (master) {
      const double gm = largest(G.data(), m);
      std::printf("IT=%3d YY=%13.10lf Ym=%13.10lf gm=%13.10lf\n", pass, inner(Y.data(), Y.data(), n),
                  largest(Y.data(), m), gm);
      print_packed("D:", D.data(), n);
      print_packed("Q:", Y.data(), n);
      print_packed("G:", G.data(), n);
      std::fflush(stdout);
      if (gm <= tol) counter = ~pass;
      copy(g.data(), G.data(), m);
      clear(x.data(), m, 0);
    }
    mpi_message(&counter, 1, kMsgInt32, 0, 'b');
    if (counter < 0) break;
    for (int32_t j = 0; j < k; ++j) {
      double* bj = b.data() + m * j;
      double* sj = sig.data() + m * j;
      int32_t fresh = 1;  // the residual leaves the subspace
      if (master) {
        copy(bj, g.data(), m);
        for (int i = 0; i < j; ++i) add(bj, b.data() + m * i, m, -inner(b.data() + m * i, bj, n));
        const double norm = std::sqrt(inner(bj, bj, n));
        fresh = norm > 0;
        if (fresh) scale(bj, m, 1 / norm);
      }
      mpi_message(&fresh, 1, kMsgInt32, 0, 'b');
      if (!fresh) break;
      qm_t_EDU_Dx_1(dD.data(), bj, D.data(), A, Z, n, 1, maxinner, s, tolD);
      qm_t_EDU_DDx(dY.data(), dD.data(), D.data(), Z, n, 1);
      qm_t_EDU_DDx(dY.data(), R.data(), D.data(), Z, n, -1);
      qm_t_EDU_Dx_1(R.data(), sj, D.data(), A, Z, n, -1, maxinner, s, tolD);
      int32_t inner_counter = j;
      if (master) {
        const int d = j + 1;
        gs[j] = inner(bj, G.data(), n);
        for (int i = 0; i <= j; ++i) h[packed_size(j) + i] = inner(b.data() + m * i, sj, n);
        copy(hs.data(), h.data(), packed_size(d));
        jacdiag(hs.data(), C.data(), lam.data(), d, 0);
        for (int i = 0; i < d; ++i) gr[i] = dot(C.data() + int64_t{d} * i, gs.data(), d);
        mulmm(b.data(), C.data(), T.data(), static_cast<int>(m), d, d, 1, 0, kStoreFull, kStoreFull, kStoreFull);
        double shift = 0;
        rmstep(x.data(), dstep.data(), gr.data(), lam.data(), T.data(), &shift, 0.03125, static_cast<int>(m), d, 1);
        for (int i = 0; i < d; ++i) c[i] = 0;
        for (int l = 0; l < d; ++l) add(c.data(), C.data() + int64_t{d} * l, d, dstep[l]);
        std::printf("g:\n");
        prmat(gs.data(), 1, d, 0);
        std::printf("H:\n");
        prmat(h.data(), d, 0, 0);
        std::printf("g:\n");
        prmat(gr.data(), 1, d, 0);
        std::printf("d:\n");
        prmat(dstep.data(), 1, d, 0);
        std::printf("h:\n");
        prmat(lam.data(), 1, d, 0);
        std::printf("C:\n");
        prmat(C.data(), d, d, 0);
        copy(g.data(), G.data(), m);
        for (int i = 0; i < d; ++i) add(g.data(), sig.data() + m * i, m, c[i]);
        add(g.data(), x.data(), m, shift);
        const double gm = largest(g.data(), m);
        std::printf("It=%3d: g=%13.10lf x=%13.10lf h=%13.10lf\n", j, gm, largest(x.data(), m), shift);
        print_packed("X:", x.data(), n);
        print_packed("G:", g.data(), n);
        std::fflush(stdout);
        if (gm <= 0.25 * tol) inner_counter = ~j;
      }
      mpi_message(&inner_counter, 1, kMsgInt32, 0, 'b');
      if (inner_counter < 0) break;
    }
    if (master) add(A, x.data(), m, 1);
  }
}

void qm_t_EDU_D_1_test(const double* F, const double* A, const double* Z, int n, double N, double s) {
  constexpr int kIt = 128;
  constexpr double kTol = 0x1p-32, kStep = 0x1p-16;
  const int64_t m = packed_size(n);
  Vec x(m), T(m), D(m), dD(m), y(m), Ap(A, A + m), Dp(m), Dm(m);
  if (master) {
    for (double& v : x) v = frand48(0) - 0.5;
    for (double& v : T) v = frand48(0) - 0.5;
  }
  qm_t_EDU_D_1(D.data(), F, A, Z, n, kIt, N, s, kTol);
  if (master) print_packed("D:", D.data(), n);
  qm_t_EDU_Dx_1(dD.data(), x.data(), D.data(), A, Z, n, 1, kIt, s, kTol);
  qm_t_EDU_Dx_1(T.data(), y.data(), D.data(), A, Z, n, -1, kIt, s, kTol);
  if (master) {
    std::printf("tr=%16.12lf\n", inner(T.data(), dD.data(), n));
    std::printf("tr=%16.12lf\n", inner(y.data(), x.data(), n));
    add(Ap.data(), x.data(), m, kStep);
  }
  qm_t_EDU_D_1(Dp.data(), F, Ap.data(), Z, n, kIt, N, s, kTol);
  if (master) add(Ap.data(), x.data(), m, -2 * kStep);
  qm_t_EDU_D_1(Dm.data(), F, Ap.data(), Z, n, kIt, N, s, kTol);
  if (!master) return;
  for (int64_t p = 0; p < m; ++p) Dp[p] = (Dp[p] - Dm[p]) * 32768;
  print_packed("Dx:", dD.data(), n);
  print_packed("num:", Dp.data(), n);
  for (int64_t p = 0; p < m; ++p) Dm[p] = dD[p] - Dp[p];
  std::printf("max=%5.0e\n", largest(Dm.data(), m));
  prmat(Dm.data(), n, 0, 0);
}

void qm_t_EDU_test(const double* F, const double* D, const double* A, const double* Z, int n, double N, double c1,
                   double c2) {
  constexpr double kStep = 0x1p-12;
  const int64_t m = packed_size(n);
  Vec G(m), Y(m), Gp(m), Gm(m), Gn(m), Dq(D, D + m), e(m), X(m), col(m);
  double E = 0, Ep = 0, Em = 0, mu = 0;
  qm_t_EDU(&E, G.data(), Y.data(), &mu, F, D, A, Z, n, N, c1, c2);
  if (master) {
    std::printf("E = %18.12lf\n", E);
    print_packed("G:", G.data(), n);
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t q = packed_size(i) + j;
      const double f = i == j ? 2048 : 1024;
      if (master) Dq[q] = D[q] + kStep;
      qm_t_EDU(&Ep, Gp.data(), Y.data(), &mu, F, Dq.data(), A, Z, n, N, c1, c2);
      if (master) Dq[q] = D[q] - kStep;
      qm_t_EDU(&Em, Gm.data(), Y.data(), &mu, F, Dq.data(), A, Z, n, N, c1, c2);
      if (master) {
        Dq[q] = D[q];
        clear(e.data(), m, 0);
        e[q] = i == j ? 1 : 0.5;
      }
      qm_t_ED1U(X.data(), e.data(), A, Z, n, c2);
      if (!master) continue;
      Gn[q] = (Ep - Em) * f;
      std::printf("G(%2d,%2d) = %12.8lf (%12.8lf)\n", j + 1, i + 1, G[q], G[q] - Gn[q]);
      std::printf("H: ");
      for (int64_t p = 0; p < m; ++p) {
        col[p] = (Gp[p] - Gm[p]) * f;
        std::printf(" %12.8lf", col[p]);
      }
      for (int64_t p = 0; p < m; ++p) col[p] -= X[p];
      std::printf("\nmax2 = %5.0e\n", largest(col.data(), m));
    }
  qm_t_EDU(&E, G.data(), Y.data(), &mu, F, D, A, Z, n, N, c1, c2);
  if (!master) return;
  print_packed("Gn:", Gn.data(), n);
  for (int64_t p = 0; p < m; ++p) Gn[p] = G[p] - Gn[p];
  std::printf("diff: max = %5.0e\n", largest(Gn.data(), m));
  prmat(Gn.data(), n, 0, 0);
  print_packed("Y:", Y.data(), n);
}

}  // namespace qv
