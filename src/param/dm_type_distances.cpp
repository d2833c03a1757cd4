// Orientation-free distances between density blocks for the DM typing task.
//
// One-centre: f(g) = |R(g) P1 R(g)^T - P2|^2 over proper rotations g (or g
// combined with the inversion), R(g) the block-diagonal rotation of the real
// solid harmonics of degrees 0..L (rotCll). g moves on the unit quaternions
// by tangent steps x (rot33p), with the exact gradient and Hessian in x; the
// global minimum is sought from the (6L+6) turns about every point of the
// Lebedev rule of degree 6L+5, each start refined by restricted Newton steps.
//
// Two-centre: a bond's block, turned into the frame whose z axis is the bond
// (dmt_dijz), against another's over the turns by phi about z: f(phi) =
// |Ra(phi) X1 Rb(phi)^T - X2|^2 on a grid of 16(La+Lb)+1 angles, every grid
// minimum refined by Newton steps in phi.
//
// Blocks and rotation matrices are fixed arrays for L <= 3 (16 functions);
// the callers refuse higher degrees. Tests: tests/param/dm_type_test.cpp
// (rotated and inverted copies at distance 0, the derivatives against
// central differences, the closed forms at L = 0).
#include "param/dm_type_distances.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "dft/grids/lebedev.hpp"
#include "geometry/structures/rotation_kernels.hpp"
#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "integrals/auxiliary/pair_frame.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/splines.hpp"

namespace qv {

namespace {

constexpr int kN = kDmtMaxFunctions;
constexpr int kNN = kN * kN;
constexpr int kPacked = kN * (kN + 1) / 2;

int functions(int L) { return (L + 1) * (L + 1); }
int blocks(int order) { return order <= 0 ? 1 : order == 1 ? 4 : 10; }
int pk(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

// R[b] (n x n, row-major) = the block-diagonal harmonic rotation of degrees
// 0..L of the rotation blocks G[b] (9 doubles each, value then derivatives).
void harmonic_blocks(double (*R)[kNN], const double* G, int L, int order) {
  const int nb = blocks(order), n = functions(L);
  double H0[10], H1[90], H2[250], H3[490];
  double* H[4] = {H0, H1, H2, H3};
  rotCll(H, G, L, order);
  for (int b = 0; b < nb; ++b) {
    for (int k = 0; k < n * n; ++k) R[b][k] = 0;
    for (int l = 0; l <= L; ++l) {
      const int w = 2 * l + 1, o = l * l;
      for (int p = 0; p < w; ++p)
        for (int m = 0; m < w; ++m) R[b][(o + p) * n + o + m] = H[l][b * w * w + p + w * m];
    }
  }
}

// C = A B^T (transpose_b) or A B, all n x n row-major.
void mul(double* C, const double* A, const double* B, int n, bool transpose_b) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += A[i * n + k] * (transpose_b ? B[j * n + k] : B[k * n + j]);
      C[i * n + j] = s;
    }
}

// Packed S + S^T (+ T + T^T) into out.
void symmetric_sum(double* out, const double* S, const double* T, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double v = S[i * n + j] + S[j * n + i];
      if (T != nullptr) v += T[i * n + j] + T[j * n + i];
      out[pk(i, j)] = v;
    }
}

// tr(A B) of two packed symmetric matrices.
double trace2(const double* A, const double* B, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) s += (i == j ? 1 : 2) * A[pk(i, j)] * B[pk(i, j)];
  return s;
}

// The turn about z by phi (rows (c, s, 0), (-s, c, 0), (0, 0, 1)) and its
// angle derivatives as the value, d/dt1 and d2/dt1^2 blocks of the rotCll
// layout (10 blocks; the other derivative blocks zero), negated for mode bit 1.
void turn_blocks(double* G, double phi, int mode, int order) {
  const int nb = blocks(order);
  for (int k = 0; k < 9 * nb; ++k) G[k] = 0;
  const double c = std::cos(phi), s = std::sin(phi), sign = (mode & 1) != 0 ? -1.0 : 1.0;
  const double g[9] = {c, s, 0, -s, c, 0, 0, 0, 1}, g1[9] = {-s, c, 0, -c, -s, 0, 0, 0, 0},
               g2[9] = {-c, -s, 0, s, -c, 0, 0, 0, 0};
  for (int k = 0; k < 9; ++k) {
    G[k] = sign * g[k];
    if (order >= 1) G[9 + k] = sign * g1[k];
    if (order >= 2) G[36 + k] = sign * g2[k];
  }
}

// The rotation over degrees 0..l (m x m) is the leading block of the one over
// 0..max(La, Lb) (n x n).
void leading(double* out, const double* R, int n, int m) {
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) out[i * m + j] = R[i * n + j];
}

// Y (na x nb, row index fastest) as a row-major matrix M[mu][nu].
void to_rows(double* M, const double* Y, int na, int nb, bool transpose) {
  for (int mu = 0; mu < na; ++mu)
    for (int nu = 0; nu < nb; ++nu) M[mu * nb + nu] = transpose ? Y[mu * na + nu] : Y[nu * na + mu];
}

// out (row index fastest) += a * A Y B^T for row-major A (na x na), Y (na x nb), B (nb x nb).
void add_sandwich(double* out, double a, const double* A, const double* Y, const double* B, int na, int nb) {
  double T[kNN];
  for (int i = 0; i < na; ++i)
    for (int nu = 0; nu < nb; ++nu) {
      double s = 0;
      for (int k = 0; k < na; ++k) s += A[i * na + k] * Y[k * nb + nu];
      T[i * nb + nu] = s;
    }
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j) {
      double s = 0;
      for (int k = 0; k < nb; ++k) s += T[i * nb + k] * B[j * nb + k];
      out[j * na + i] += a * s;
    }
}

// One local minimisation from q (the loop of dmt_fdiio); the value in *f.
int fdiio(double* f, double* q, const double* P1, const double* P2, int mode, int L, double gtol, double emin,
          double radius, int maxit) {
  const double zero[3] = {0, 0, 0};
  double U[16], res[10];
  if (maxit <= 0) {
    umat1n(U, q, 4);
    *f = dmt_fdiiu(res, P1, P2, U, zero, mode, L, 0);
    return 0;
  }
  for (int it = 0; it < maxit; ++it) {
    umat1n(U, q, 4);
    dmt_fdiiu(res, P1, P2, U, zero, mode, L, 2);
    const double* g = res + 1;
    if (std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]) <= gtol) {
      *f = res[0];
      return 0;
    }
    double H[6], V[9], e[3], gt[3], s[3], x[3];
    for (int k = 0; k < 6; ++k) H[k] = res[4 + k];
    jacdiag(H, V, e, 3, 0);
    vmaxabs(e, 3, emin);
    for (int k = 0; k < 3; ++k) gt[k] = V[3 * k] * g[0] + V[3 * k + 1] * g[1] + V[3 * k + 2] * g[2];
    rstep(s, gt, e, nullptr, nullptr, 3, radius);
    for (int i = 0; i < 3; ++i) x[i] = V[i] * s[0] + V[3 + i] * s[1] + V[6 + i] * s[2];
    rot33p(nullptr, q, U, x, 0);
  }
  return 1;
}

// Newton steps in phi (the loop of dmt_fdijo); the angle reached in *phi.
int fdijo(double* f, double* phi, const double* X1, const double* X2, int mode, int La, int Lb, int maxit, double tol,
          double hmax) {
  if (maxit <= 0) return 1;
  for (int it = 0; it < maxit; ++it) {
    double res[3];
    dmt_fdijx(res, X1, X2, mode, La, Lb, *phi, 2);
    if (std::fabs(res[1]) <= tol) {
      *f = res[0];
      return 0;
    }
    if (res[2] <= 0) return -1;
    double t = -res[1] / res[2];
    if (std::fabs(t) > hmax) t = t > 0 ? hmax : -hmax;
    *phi += t;
  }
  return 1;
}

}  // namespace

void dmt_diiu(double* out, const double* P, const double* U, const double* x, int mode, int L, int order) {
  const int n = functions(L), nb = blocks(order), np = n * (n + 1) / 2;
  double G[90];
  rot33p(G, nullptr, U, x, order);
  if (mode != 0)
    for (int k = 0; k < 9 * nb; ++k) G[k] = -G[k];
  double R[10][kNN], Pf[kNN], A[10][kNN], S[kNN], T[kNN];
  harmonic_blocks(R, G, L, order);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) Pf[i * n + j] = P[pk(i, j)];
  for (int b = 0; b < nb; ++b) mul(A[b], R[b], Pf, n, false);
  // Q = R P R^T; Q_k = S + S^T with S = R_k P R^T; Q_kl = R_kl P R^T + its
  // transpose + R_k P R_l^T + its transpose.
  mul(S, A[0], R[0], n, true);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) out[pk(i, j)] = S[i * n + j];
  if (order < 1) return;
  for (int k = 1; k <= 3; ++k) {
    mul(S, A[k], R[0], n, true);
    symmetric_sum(out + k * np, S, nullptr, n);
  }
  if (order < 2) return;
  for (int k = 1, b = 4; k <= 3; ++k)
    for (int l = 1; l <= k; ++l, ++b) {
      mul(S, A[b], R[0], n, true);
      mul(T, A[k], R[l], n, true);
      symmetric_sum(out + b * np, S, T, n);
    }
}

double dmt_fdiiu(double* res, const double* P1, const double* P2, const double* U, const double* x, int mode, int L,
                 int order) {
  const int n = functions(L), np = n * (n + 1) / 2;
  double Q[10 * kPacked], E[kPacked];
  dmt_diiu(Q, P1, U, x, mode, L, order);
  for (int k = 0; k < np; ++k) E[k] = Q[k] - P2[k];
  res[0] = trace2(E, E, n);
  if (order >= 1)
    for (int k = 1; k <= 3; ++k) res[k] = 2 * trace2(Q + k * np, E, n);
  if (order >= 2)
    for (int k = 1, b = 4; k <= 3; ++k)
      for (int l = 1; l <= k; ++l, ++b) res[b] = 2 * trace2(Q + b * np, E, n) + 2 * trace2(Q + k * np, Q + l * np, n);
  return res[0];
}

int dmt_fdiio(double* f, double* q, const double* P1, const double* P2, int mode, int L, double gtol, double emin,
              double radius, int maxit) {
  double p[4] = {q[0], q[1], q[2], q[3]}, v = 0;
  const int status = fdiio(&v, p, P1, P2, mode, L, gtol, emin, radius, maxit);
  if (status == 0) {
    *f = v;
    for (int k = 0; k < 4; ++k) q[k] = p[k];
  }
  return status;
}

void dmt_ddii(double* d, const double* P1, const double* P2, int mode, int L) {
  const int degree = 6 * L + 5, turns = 6 * L + 6;
  const int points = nsphere(degree);
  double best = -1;
  if (points > 0) {
    std::vector<double> u(3 * static_cast<size_t>(points)), w(points);
    sphere(u.data(), w.data(), points);
    for (int p = 0; p < points; ++p)
      for (int t = 0; t < turns; ++t) {
        double g0[9], q[4], f = 0;
        rot33z(g0, &u[3 * p], 2 * std::numbers::pi * t / turns);
        rotq33(q, g0);
        if (fdiio(&f, q, P1, P2, mode, L, 1e-6, 1e-10, 0.5 / degree, 128) != 0) {
          std::printf("?\n");
          continue;
        }
        if (best < 0 || f < best) best = f;
      }
  }
  *d = best;
}

void dmt_fdiiu_test(const double* P1, const double* P2, const double* q, int mode, int L) {
  double U[16], res[10], rp[10], rm[10], x[3] = {0, 0, 0};
  umat1n(U, q, 4);
  dmt_fdiiu(res, P1, P2, U, x, mode, L, 2);
  std::printf("f=%10.8lf\n", res[0]);
  for (int k = 0; k < 3; ++k) {
    x[k] = 1e-4;
    dmt_fdiiu(rp, P1, P2, U, x, mode, L, 1);
    x[k] = -1e-4;
    dmt_fdiiu(rm, P1, P2, U, x, mode, L, 1);
    x[k] = 0;
    std::printf("fx=%13.10lf (%13.10lf)\n", res[1 + k], res[1 + k] - (rp[0] - rm[0]) * 5000);
    for (int l = 0; l <= k; ++l) {
      const double h = res[4 + pk(k, l)];
      std::printf("fxx=%13.10lf (%13.10lf)\n", h, h - (rp[1 + l] - rm[1 + l]) * 5000);
    }
  }
}

void dmt_dijx(double* out, const double* X, int mode, int La, int Lb, int order, double phi) {
  const int L = La > Lb ? La : Lb, n = functions(L), na = functions(La), nb = functions(Lb), m = na * nb;
  double G[90], R[10][kNN], Ra[3][kNN], Rb[3][kNN], Y[kNN];
  turn_blocks(G, phi, mode, order);
  harmonic_blocks(R, G, L, order);
  // Value, d/dphi (block 1) and d2/dphi2 (block 4, the (1,1) second derivative).
  const int at[3] = {0, 1, 4};
  leading(Ra[0], R[0], n, na);
  leading(Rb[0], R[0], n, nb);
  for (int k = 1; k <= order && k < 3; ++k) {
    leading(Ra[k], R[at[k]], n, na);
    leading(Rb[k], R[at[k]], n, nb);
  }
  to_rows(Y, X, na, nb, (mode & 2) != 0 && na == nb);
  for (int k = 0; k < (order + 1) * m && k < 3 * m; ++k) out[k] = 0;
  add_sandwich(out, 1, Ra[0], Y, Rb[0], na, nb);
  if (order < 1) return;
  add_sandwich(out + m, 1, Ra[1], Y, Rb[0], na, nb);
  add_sandwich(out + m, 1, Ra[0], Y, Rb[1], na, nb);
  if (order < 2) return;
  add_sandwich(out + 2 * m, 1, Ra[2], Y, Rb[0], na, nb);
  add_sandwich(out + 2 * m, 2, Ra[1], Y, Rb[1], na, nb);
  add_sandwich(out + 2 * m, 1, Ra[0], Y, Rb[2], na, nb);
}

double dmt_fdijx(double* res, const double* X1, const double* X2, int mode, int La, int Lb, double phi, int order) {
  const int m = functions(La) * functions(Lb);
  double T[3 * kNN];
  dmt_dijx(T, X1, mode, La, Lb, order, phi);
  double f = 0, f1 = 0, f2 = 0;
  for (int k = 0; k < m; ++k) {
    const double e = T[k] - X2[k];
    f += e * e;
    if (order >= 1) f1 += 2 * T[m + k] * e;
    if (order >= 2) f2 += 2 * T[2 * m + k] * e + 2 * T[m + k] * T[m + k];
  }
  res[0] = f;
  if (order >= 1) res[1] = f1;
  if (order >= 2) res[2] = f2;
  return f;
}

int dmt_fdijo(double* f, double* phi, const double* X1, const double* X2, int mode, int La, int Lb, int maxit,
              double tol, double hmax) {
  double p = *phi, v = 0;
  const int status = fdijo(&v, &p, X1, X2, mode, La, Lb, maxit, tol, hmax);
  if (status == 0) {
    *f = v;
    *phi = p;
  }
  return status;
}

void dmt_ddij(double* d, const double* X1, const double* X2, int mode, int La, int Lb) {
  const int M = 16 * (La + Lb) + 1;
  std::vector<double> f(M);
  double res[3];
  for (int k = 0; k < M; ++k) f[k] = dmt_fdijx(res, X1, X2, mode, La, Lb, 2 * std::numbers::pi * k / M, 0);
  double best = f[0];
  for (int k = 1; k < M; ++k)
    if (f[k] < best) best = f[k];
  bool converged = false;
  for (int k = 0; k < M; ++k) {
    if (f[k] > f[(k + M - 1) % M] || f[k] > f[(k + 1) % M]) continue;
    double phi = 2 * std::numbers::pi * k / M, v = 0;
    if (fdijo(&v, &phi, X1, X2, mode, La, Lb, 8, 1e-8, std::numbers::pi / M) != 0) {
      std::printf("t=%11.8lf?\n", phi);
      continue;
    }
    converged = true;
    if (v < best) best = v;
  }
  *d = converged ? best : -best;
}

void dmt_fdijx_test(const double* X1, const double* X2, int mode, int La, int Lb, double phi) {
  double r[3], rp[3], rm[3];
  dmt_fdijx(r, X1, X2, mode, La, Lb, phi, 2);
  dmt_fdijx(rp, X1, X2, mode, La, Lb, phi + 1e-4, 1);
  dmt_fdijx(rm, X1, X2, mode, La, Lb, phi - 1e-4, 1);
  std::printf("f0=%15.12lf\n", r[0]);
  std::printf("f1=%15.12lf (%14.10lf)\n", r[1], r[1] - (rp[0] - rm[0]) / 2e-4);
  std::printf("f2=%15.12lf (%14.10lf)\n", r[2], r[2] - (rp[1] - rm[1]) / 2e-4);
}

}  // namespace qv
