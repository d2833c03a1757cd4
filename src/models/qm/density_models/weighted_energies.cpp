// Weighted energies of the a and a1 models and their optimisers.
//
// The conjugate-gradient search keeps a secant curvature along each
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

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "models/qm/bench_kernels/bench_utilities.hpp"
#include "models/qm/blocks/atom_counts.hpp"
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

namespace qv {
namespace {

constexpr int P = kStorePacked;
constexpr double kStep = 0x1p-12;

using Energy = std::function<void(double* E, double* G, const double* A)>;

// C = beta C + alpha (A B + B A), all packed; every process.
void anti(const double* A, const double* B, double* C, int n, double alpha, double beta) {
  multiply(A, B, C, n, n, n, alpha, beta, P, P, P);
  multiply(B, A, C, n, n, n, alpha, 1, P, P, P);
}

bool diagonal_pair(int64_t q) {
  const int64_t i = static_cast<int64_t>((std::sqrt(8.0 * q + 1) - 1) / 2);
  return packed_size(i + 1) - 1 == q;
}

// 2048 for a diagonal pair, 1024 for an off-diagonal one: the central
// difference over 2 h of the packed element, halved when it moves two
// matrix elements.
double pair_factor(int64_t q) { return diagonal_pair(q) ? 0.5 / kStep : 0.25 / kStep; }

double largest(const double* x, int64_t m) {
  double g = 0;
  for (int64_t k = 0; k < m; ++k) g = std::fmax(g, std::fabs(x[k]));
  return g;
}

double dotv(const double* x, const double* y, int64_t m) {
  double s = 0;
  for (int64_t k = 0; k < m; ++k) s += x[k] * y[k];
  return s;
}

double bounded(double x, double b) { return std::fabs(x) > b ? b * x / std::fabs(x) : x; }

int32_t broadcast(int32_t code) {
  mpi_message(&code, 1, kMsgInt32, 0, 'b');
  return code;
}

// Nonlinear conjugate gradients on the m packed elements of A. curvature is
// that of the first trial step of every direction.
void conjugate_gradients(double* A, int64_t m, const Energy& energy, double gtol, int maxdir, int maxls,
                         double curvature) {
  std::vector<double> work(7 * m, 0.0);
  double *G = work.data(), *Gp = G + m, *Aw = Gp + m, *Ap = Aw + m, *d = Ap + m, *s = d + m, *y = s + m;
  if (master)
    for (int64_t k = 0; k < m; ++k) Aw[k] = A[k];
  double E = 0;
  for (int k = 0; k < maxdir; ++k) {
    double t = 0, tp = 0, gsp = 0, theta = 0, h = curvature, gs = 0, delta = 0;
    bool finished = false;
    for (int j = 0; j < maxls; ++j) {
      if (k == 0 || j > 0) energy(&E, G, Aw);
      int32_t code = 0;
      if (master) {
        const double g = largest(G, m);
        std::printf("IT=%4d,%d: E=%15.10lf g=%13.10lf%s\n", k, j, E, g, g <= gtol ? " *" : "");
        std::fflush(stdout);
        code = g <= gtol ? 2 : 0;
      }
      if (broadcast(code) != 0) {
        finished = true;
        break;
      }
      if (master) {
        if (j == 0) {
          if (k == 0) {
            for (int64_t p = 0; p < m; ++p) d[p] = G[p];
          } else {
            for (int64_t p = 0; p < m; ++p) s[p] = Aw[p] - Ap[p], y[p] = G[p] - Gp[p];
            const double sy = dotv(s, y, m), gg = dotv(Gp, Gp, m);
            std::printf("dy=%20.15lf %20.15lf\n", sy, gg);
            const double beta = sy > 0 ? sy : gg, f = dotv(G, y, m) / beta;
            for (int64_t p = 0; p < m; ++p) d[p] = G[p] - f * s[p];
          }
          const double dm = largest(d, m);
          if (dm > 0)
            for (int64_t p = 0; p < m; ++p) d[p] /= dm;
          for (int64_t p = 0; p < m; ++p) Ap[p] = Aw[p], Gp[p] = G[p];
          gs = dotv(d, G, m);
          theta = std::fmin(gtol, gs / 8);
          t = 0;
          h = curvature;
          delta = bounded(-gs / h, 0x1p-10);
        } else {
          gs = dotv(d, G, m);
          h = std::fmax(std::fabs((gs - gsp) / (t - tp)), 0x1p-20);
          delta = bounded(-gs / h, 0.125);
        }
        code = std::fabs(gs) <= theta ? 1 : 0;
        std::printf("gs=%11.8lf hs=%12.8lf ds=%11.8lf%s\n", gs, h, delta, code ? " *" : "");
      }
      if (broadcast(code) == 1 && j > 0) break;
      if (j + 1 == maxls) break;
      if (master) {
        for (int64_t p = 0; p < m; ++p) Aw[p] += delta * d[p];
        tp = t;
        t += delta;
        gsp = gs;
      }
    }
    if (finished) break;
  }
  if (master)
    for (int64_t k = 0; k < m; ++k) A[k] = Aw[k];
}

// Newton steps on A (packed of order n, m elements) with the Hessian from
// central differences of G; show prints the model's parameters each pass.
void newton(double* A, int n, const Energy& energy, const std::function<void()>& show, double gtol, int maxit) {
  const int64_t m = packed_size(n), mm = m * m, mp = packed_size(static_cast<int>(m));
  std::vector<double> work(mp + mm + mm + 7 * m, 0.0);
  double *Hp = work.data(), *H = Hp + mp, *V = H + mm, *G = V + mm, *Gp = G + m, *Gm = Gp + m, *lam = Gm + m,
         *gc = lam + m, *sc = gc + m, *x = sc + m;
  int32_t k = 0;
  double E = 0, g = 0;
  for (;;) {
    k = broadcast(k);
    if (k >= maxit) break;
    energy(&E, G, A);
    if (master) {
      show();
      g = largest(G, m);
      std::printf("\nIT=%3d: E = %16.10lf g = %12.10lf\n", k, E, g);
      std::fflush(stdout);
      std::printf("g:\n");
      prmat(G, n, 0, 0);
      if (maxit == 1) k = -1;
    }
    if (broadcast(k) < 0) break;
    for (int64_t q = 0; q < m; ++q) {
      double keep = 0;
      if (master) keep = A[q], A[q] = keep + kStep;
      energy(&E, Gp, A);
      if (master) A[q] = keep - kStep;
      energy(&E, Gm, A);
      if (master) {
        A[q] = keep;
        const double f = pair_factor(q);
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
      for (int64_t q = 0; q < m; ++q) A[q] += diagonal_pair(q) ? x[q] : 0.5 * x[q];
      k = g < gtol ? (k == 0 ? -1 : -k) : k + 1;
    }
  }
}

// The central-difference check of E and G; with_energy prints E first.
void check(double* A, int n, const Energy& energy, bool with_energy) {
  const int64_t m = packed_size(n);
  std::vector<double> work(4 * m, 0.0);
  double *G = work.data(), *Gn = G + m, *Gp = Gn + m, *Gm = Gp + m;
  double E = 0, Ep = 0, Em = 0;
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
        for (int64_t p = 0; p < m; ++p) Gp[p] = (Gp[p] - Gm[p]) * f;
        std::printf("H: \n");
        prmat(Gp, n, 0, 0);
      }
    }
  if (master) {
    std::printf("Gn:\n");
    prmat(Gn, n, 0, 0);
    for (int64_t q = 0; q < m; ++q) Gn[q] = G[q] - Gn[q];
    std::printf("diff: max = %5.0e\n", largest(Gn, m));
    prmat(Gn, n, 0, 0);
  }
}

// E += w1 |A - F|^2, G += 2 w1 (A - F); master.
void tie_to_f(double* E, double* G, const double* A, const double* F, double* R, int n, double w1) {
  const int64_t np = packed_size(n);
  for (int64_t p = 0; p < np; ++p) R[p] = A[p] - F[p];
  *E += w1 * trace(R, R, n, P, P);
  for (int64_t p = 0; p < np; ++p) G[p] += 2 * w1 * R[p];
}

}  // namespace

void qm_t_EDDaw(double* E, double* G, const double* A, const double* F, double* d, const double* z,
                const int32_t* offsets, int flag, int L, double N, double w0, double w1, double w2, double tol) {
  const int n = offsets[L];
  const int64_t np = packed_size(n);
  int32_t Nr = 0;
  qm_nca(nullptr, &Nr, offsets, L);
  std::vector<double> work(5 * np + n + Nr, 0.0);
  double *D = work.data(), *T = D + np, *Y = T + np, *Phi = Y + np, *R = Phi + np, *X = R + np;
  qm_t_DDa_opt2(d, A, offsets, L, 1024, 0, N, tol);
  if (master) {
    qm_t_DaQN(D, A, d, nullptr, offsets, L, N, 1);
    *E = trace(F, D, n, P, P);
    for (int64_t p = 0; p < np; ++p) Phi[p] = F[p];
  }
  multiply(D, D, T, n, n, n, 1, 0, P, P, P);
  if (master) {
    for (int64_t p = 0; p < np; ++p) T[p] -= D[p], Y[p] = T[p];
    qm_n3_sO(T, z, offsets, 0, L);
    *E += w0 * trace(Y, T, n, P, P);
  }
  anti(T, D, Y, n, 1, 0);
  if (master)
    for (int64_t p = 0; p < np; ++p) Y[p] -= T[p], Phi[p] += 2 * w0 * Y[p];
  if (flag != 0) {
    if (master) {
      *E -= trace(F, Y, n, P, P);
      for (int64_t p = 0; p < np; ++p) R[p] = F[p];
    }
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

void qm_t_EDDa1w(double* E, double* G, const double* A, const double* F, double* c, double* a, const int32_t* offsets,
                 int L, int flag, double N, double w0, double w1, double w2, double tol) {
  const int n = offsets[L];
  const int64_t np = packed_size(n);
  std::vector<double> work(3 * np + n, 0.0);
  double *D = work.data(), *T = D + np, *Phi = T + np, *v = Phi + np;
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

}  // namespace qv
