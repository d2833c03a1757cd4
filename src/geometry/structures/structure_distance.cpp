// Distance between structures over rotations.
//
// With d_i = X1_i - c(X1), e_i = X2_i - c(X2) and r_i = M^T d_i - e_i:
//   E = sum w_i |r_i|^2 = sum w_i (|d_i|^2 + |e_i|^2) - 2 sum_jk A_jk M_jk,
//   A_jk = sum w_i d_ij e_ik,
// so the best rotation maximises q^T K(A) q (rotdist: top eigenvector of the
// key matrix). moldist reaches the same minimum by restricted Newton steps in
// the tangent space of the current quaternion (rot33p), with the exact
// Hessian H = P + h: P_kl = 2 sum w (dM_k^T d).(dM_l^T d), h_kl = 2 sum w
// r.(d2M_kl^T d). Cartesian derivatives at M: dE/dX1_i = 2 w_i M r_i,
// dE/dX2_i = -2 w_i r_i, less w_i/W times their sums (the centroid terms).
//
// Weights that sum to zero define no weighted centroid; the plain mean is
// used then and the centroid terms are left out (they would divide by zero).
//
// Tests: tests/geometry/structures/structure_distance_test.cpp.
#include "geometry/structures/structure_distance.hpp"

#include <cmath>
#include <cstdio>

#include "geometry/structures/rotation_kernels.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Newton solver: cycle budget, first trust radius of a cycle, trials per
// cycle, acceptance (relative rise of E) and step-length convergence.
constexpr int kCycles = 12;
constexpr double kRadius = 0.5;
constexpr int kTrials = 4;
constexpr double kRise = 1e-8;
constexpr double kConverged = 1e-8;
// Steps of the finite-difference checks.
constexpr double kFdStep = 1e-4;

const double kIdentityQ[4] = {0.0, 0.0, 0.0, 1.0};

double weight(const double* w, int i) { return w ? w[i] : 1.0; }

// Weighted centroid; the plain mean when the weights sum to zero. Returns W
// (0 in that case).
double centroid(double* c, const double* X, const double* w, int n) {
  double W = 0.0;
  if (w)
    for (int i = 0; i < n; i++) W += w[i];
  else
    W = n;
  const bool weighted = w && W != 0.0;
  clear(c, 3, 0.0);
  for (int i = 0; i < n; i++) add(c, X + 3 * i, 3, weighted ? w[i] : 1.0);
  if (n > 0) scale(c, 3, 1.0 / (weighted ? W : n));
  return w && W == 0.0 ? 0.0 : W;
}

// v = M^T d, that is v_j = sum_a d_a M_aj.
void turn(double* v, const double* M, const double* d) {
  for (int j = 0; j < 3; j++) v[j] = d[0] * M[j] + d[1] * M[3 + j] + d[2] * M[6 + j];
}

// G_i -= (w_i/W) sum_j G_j.
void remove_centroid_term(double* G, const double* w, double W, int n) {
  if (W == 0.0) return;
  double S[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < n; i++) add(S, G + 3 * i, 3, 1.0);
  for (int i = 0; i < n; i++) add(G + 3 * i, S, 3, -weight(w, i) / W);
}

// Value, gradient g (3) and packed Hessian H at t = 0 of the basis U built on q.
void newton_model(double* E, double* g, double* H, double* U, const double* q, const double* X1, const double* X2,
                  const double* w, int n, double* G1, double* G2) {
  const double zero[3] = {0.0, 0.0, 0.0};
  double A[90], gh[9], P[6];
  umat1n(U, q, 4);
  rot33p(A, nullptr, U, zero, 2);
  fumoldist(E, gh, P, G1, G2, X1, X2, w, A, A + 9, n, 9, 3);
  copy(g, gh, 3);
  for (int k = 0; k < 6; k++) H[k] = P[k] + gh[3 + k];
}

}  // namespace

void fumoldist(double* E, double* g, double* P, double* G1, double* G2, const double* X1, const double* X2,
               const double* w, const double* M, const double* dM, int n, int m, int k) {
  *E = 0.0;
  if (m > 0) clear(g, m, 0.0);
  if (k > 0) clear(P, packed_size(k), 0.0);
  if (n < 1) return;
  double c1[3], c2[3];
  const double W = centroid(c1, X1, w, n);
  centroid(c2, X2, w, n);
  double v[9 * 3];  // dM_j^T d for the first k (at most 9) matrices
  for (int i = 0; i < n; i++) {
    const double wi = weight(w, i);
    double d[3], r[3];
    for (int a = 0; a < 3; a++) d[a] = X1[3 * i + a] - c1[a];
    turn(r, M, d);
    for (int a = 0; a < 3; a++) r[a] -= X2[3 * i + a] - c2[a];
    *E += wi * dot(r, r, 3);
    for (int j = 0; j < m || j < k; j++) {
      double u[3];
      turn(u, dM + 9 * j, d);
      if (j < m) g[j] += 2.0 * wi * dot(r, u, 3);
      if (j < k) copy(v + 3 * j, u, 3);
    }
    for (int a = 0; a < k; a++)
      for (int b = 0; b <= a; b++) P[packed_size(a) + b] += 2.0 * wi * dot(v + 3 * a, v + 3 * b, 3);
    if (G1) {
      for (int a = 0; a < 3; a++) {
        G1[3 * i + a] = 2.0 * wi * dot(M + 3 * a, r, 3);
        G2[3 * i + a] = -2.0 * wi * r[a];
      }
    }
  }
  if (G1) {
    remove_centroid_term(G1, w, W, n);
    remove_centroid_term(G2, w, W, n);
  }
}

void f1rotdist(double* E, double* G1, double* G2, const double* X1, const double* X2, const double* w, const double* M,
               int n) {
  fumoldist(E, nullptr, nullptr, G1, G2, X1, X2, w, M, nullptr, n, 0, 0);
}

void fmoldist(double* E, double* g, double* H, double* G1, double* G2, const double* X1, const double* X2,
              const double* w, double* q, const double* U, const double* t, int n) {
  if (!g) H = nullptr;
  const int order = H ? 2 : (g ? 1 : 0);
  double A[90], gh[9], P[6];
  rot33p(A, q, U, t, order);
  fumoldist(E, gh, P, G1, G2, X1, X2, w, A, A + 9, n, order == 2 ? 9 : (order == 1 ? 3 : 0), order == 2 ? 3 : 0);
  if (g) copy(g, gh, 3);
  if (H)
    for (int k = 0; k < 6; k++) H[k] = P[k] + gh[3 + k];
}

void xumoldist(double* X, const double* w, const double* M, int n) {
  if (n < 1) return;
  double c[3];
  centroid(c, X, w, n);
  for (int i = 0; i < n; i++) {
    double d[3];
    for (int a = 0; a < 3; a++) d[a] = X[3 * i + a] - c[a];
    turn(X + 3 * i, M, d);
  }
}

void xwrot(double* X, const double* w, const double* M, int n) { xumoldist(X, w, M, n); }

void xmoldist(double* X, const double* w, const double* q, int n) {
  double M[9];
  rot33q(M, q);
  xumoldist(X, w, M, n);
}

void xwxrot(double* A, const double* X2, const double* X1, const double* w, int n) {
  clear(A, 9, 0.0);
  if (n < 1) return;
  double c1[3], c2[3];
  centroid(c1, X1, w, n);
  centroid(c2, X2, w, n);
  for (int i = 0; i < n; i++) {
    const double wi = weight(w, i);
    for (int j = 0; j < 3; j++)
      for (int k = 0; k < 3; k++) A[3 * j + k] += wi * (X1[3 * i + j] - c1[j]) * (X2[3 * i + k] - c2[k]);
  }
}

void rotdist(double* E, double* G1, double* G2, double* X1, const double* X2, const double* w, int n, int align) {
  double A[9], K[10], V[16], e[4], M[9];
  xwxrot(A, X2, X1, w, n);
  rot44q33(K, A);
  jacdiag(K, V, e, 4, 0);
  double* q = V + 12;
  if (q[3] < 0) scale(q, 4, -1.0);
  rot33q(M, q);
  if (align) {
    xwrot(X1, w, M, n);
    rot33q(M, kIdentityQ);
  }
  double value;
  f1rotdist(E ? E : &value, G1, G2, X1, X2, w, M, n);
}

int moldist(double* E, double* G1, double* G2, double* X1, const double* X2, const double* w, int n, int align) {
  double q0[4], U[16], g[3], H[6], V[9], e[3], gV[3], dx[3], t[3], M[9];
  double value, trial;
  copy(q0, kIdentityQ, 4);
  double L = 0.0;
  int budget = kCycles;
  for (bool cycle = true; cycle;) {
    newton_model(&value, g, H, U, q0, X1, X2, w, n, nullptr, nullptr);
    jacdiag(H, V, e, 3, 0);
    for (int i = 0; i < 3; i++) gV[i] = dot(V + 3 * i, g, 3);
    double radius = kRadius;
    for (int tries = 1;; tries++) {
      rstep(dx, gV, e, nullptr, nullptr, 3, radius);
      L = std::sqrt(dot(dx, dx, 3));
      for (int k = 0; k < 3; k++) t[k] = V[k] * dx[0] + V[3 + k] * dx[1] + V[6 + k] * dx[2];
      rot33p(M, q0, U, t, 0);
      fumoldist(&trial, nullptr, nullptr, nullptr, nullptr, X1, X2, w, M, nullptr, n, 0, 0);
      const bool accepted = trial - value <= kRise * value;
      if (L <= kConverged) {
        cycle = false;
        break;
      }
      if (accepted || tries >= kTrials) {
        cycle = --budget > 0;
        break;
      }
      radius = 0.5 * L;
    }
  }
  if (align) {
    rot33q(M, q0);
    xumoldist(X1, w, M, n);
    copy(q0, kIdentityQ, 4);
  }
  newton_model(E ? E : &value, g, H, U, q0, X1, X2, w, n, G1, G1 ? G2 : nullptr);
  return L <= kConverged ? 0 : -1;
}

void moldist_test(double* X1, double* X2, const double* w, int n) {
  double* G1 = arena_alloc<double>(6 * static_cast<int64_t>(n));
  double* G2 = G1 + 3 * n;
  double E, Ep, Em, worst = 0.0;
  moldist(&E, G1, G2, X1, X2, w, n, 0);
  std::printf("f=%15.8lf\n", E);
  for (int s = 0; s < 2; s++) {
    double* X = s == 0 ? X1 : X2;
    const double* G = s == 0 ? G1 : G2;
    for (int k = 0; k < 3 * n; k++) {
      const double x = X[k];
      X[k] = x + kFdStep;
      moldist(&Ep, nullptr, nullptr, X1, X2, w, n, 0);
      X[k] = x - kFdStep;
      moldist(&Em, nullptr, nullptr, X1, X2, w, n, 0);
      X[k] = x;
      const double diff = (Ep - Em) / (2.0 * kFdStep) - G[k];
      worst = std::fmax(worst, std::fabs(diff));
      std::printf("fx%c:%3d: %12.8lf (%12.8lf)\n", s == 0 ? 'a' : 'b', k + 1, G[k], diff);
    }
  }
  std::printf("fxmax=%5.0e\n", worst);
  arena_free(G1);
}

void fmoldist_test(const double* X1, const double* X2, const double* w, const double* U, const double* t, int n) {
  double tt[3] = {t[0], t[1], t[2]};
  double E, g[3], H[6], Ep, Em, gp[3], gm[3];
  fmoldist(&E, g, H, nullptr, nullptr, X1, X2, w, nullptr, U, tt, n);
  std::printf("f=%15.8lf\n", E);
  for (int i = 0; i < 3; i++) {
    const double ti = tt[i];
    tt[i] = ti + kFdStep;
    fmoldist(&Ep, gp, nullptr, nullptr, nullptr, X1, X2, w, nullptr, U, tt, n);
    tt[i] = ti - kFdStep;
    fmoldist(&Em, gm, nullptr, nullptr, nullptr, X1, X2, w, nullptr, U, tt, n);
    tt[i] = ti;
    std::printf("f%c: %15.8lf (%15.8lf)\n", 'x' + i, g[i], g[i] - (Ep - Em) / (2.0 * kFdStep));
    for (int j = 0; j < 3; j++) {
      const double fd = (gp[j] - gm[j]) * (0.5 / kFdStep);
      const double h = H[packed_index(i, j)];
      std::printf("f%c%c: %15.8lf (%15.8lf)\n", 'x' + i, 'x' + j, fd, h - fd);
    }
  }
}

}  // namespace qv
