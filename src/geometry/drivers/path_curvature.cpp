// A space curve of given curvature k + k' sigma and torsion tau: position and
// Frenet frame at arc length s, by Taylor series of the Frenet-Serret
// equations T' = (k + k' sigma) N, N' = -(k + k' sigma) T + tau B, B' = -tau N,
// r' = T from the frame T = (1, 0, 0), N = (0, 1, 0), B = (0, 0, 1) at the
// origin, with the derivatives of both by k, k' and tau; and the fits of such
// a curve to a path segment that IRC's curvature-fit modes take their steps
// from. Tested by tests/geometry/drivers/path_curvature_test.cpp (circle and
// helix in closed form, derivatives and the factored Jacobians of the fits
// by central differences, the fits on quadratic surfaces).
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/drivers/drivers.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

void torsp(double* r, double* F, double* dr, double* dF, double k, double kp, double tau, double s) {
  // Terms h - 2, h - 1 and h of the frame series (rows T, N, B) and of their
  // derivatives by the three parameters.
  double t2[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double t1[9] = {0, s * k, 0, -s * k, 0, s * tau, 0, -s * tau, 0};
  double d2[27] = {}, d1[27] = {};
  r[0] = s, r[1] = k * s * s / 2.0, r[2] = 0.0;
  for (int i = 0; i < 9; ++i) F[i] = t2[i] + t1[i];
  const bool derivatives = dr != nullptr;
  if (derivatives) {
    for (int i = 0; i < 9; ++i) dr[i] = 0.0;
    for (int i = 0; i < 27; ++i) dF[i] = 0.0;
    dr[1] = s * s / 2.0;
    d1[1] = s, d1[3] = -s;              // by k
    d1[18 + 5] = s, d1[18 + 7] = -s;    // by tau
    for (int i = 0; i < 27; ++i) dF[i] = d1[i];
  }
  for (int h = 2; h <= 1024; ++h) {
    const double beta = s * k / h, gamma = kp * s * s / h, iota = tau * s / h;
    double t[9];
    for (int c = 0; c < 3; ++c) {
      t[c] = beta * t1[3 + c] + gamma * t2[3 + c];
      t[3 + c] = -beta * t1[c] + iota * t1[6 + c] - gamma * t2[c];
      t[6 + c] = -iota * t1[3 + c];
    }
    double size = 0.0;
    for (int i = 0; i < 9; ++i) {
      F[i] += t[i];
      size += t[i] * t[i];
    }
    for (int c = 0; c < 3; ++c) r[c] += s / (h + 1) * t[c];
    if (derivatives) {
      double d[27];
      for (int p = 0; p < 3; ++p) {
        const double* a1 = d1 + 9 * p;
        const double* a2 = d2 + 9 * p;
        double* o = d + 9 * p;
        for (int c = 0; c < 3; ++c) {
          o[c] = beta * a1[3 + c] + gamma * a2[3 + c];
          o[3 + c] = -beta * a1[c] + iota * a1[6 + c] - gamma * a2[c];
          o[6 + c] = -iota * a1[3 + c];
        }
      }
      for (int c = 0; c < 3; ++c) {
        d[c] += s / h * t1[3 + c];                // k in T
        d[3 + c] -= s / h * t1[c];                // k in N
        d[9 + c] += s * s / h * t2[3 + c];        // k' in T
        d[9 + 3 + c] -= s * s / h * t2[c];        // k' in N
        d[18 + 3 + c] += s / h * t1[6 + c];       // tau in N
        d[18 + 6 + c] -= s / h * t1[3 + c];       // tau in B
      }
      for (int i = 0; i < 27; ++i) dF[i] += d[i];
      for (int p = 0; p < 3; ++p)
        for (int c = 0; c < 3; ++c) dr[3 * p + c] += s / (h + 1) * d[9 * p + c];
      for (int i = 0; i < 27; ++i) d2[i] = d1[i], d1[i] = d[i];
    }
    for (int i = 0; i < 9; ++i) t2[i] = t1[i], t1[i] = t[i];
    if (h % 4 == 0 && size <= 1e-32) break;
  }
}

// ---------------------------------------------------------------------------
// Curvature fits of a path segment. The segment starts at the centre along
// the unit tangent P0 and runs for the arc length ds; its shape is chosen so
// that at its end the gradient perpendicular to the curve is balanced by the
// tension b0 times the curvature. The unknown is a vector u (orthogonal to
// P0, and to K in the twisted fit) whose length is the curvature, its rate
// or the torsion and whose direction is the plane the curve turns into. The
// Newton equations are solved without forming the Jacobian: it is
// b v + a H v + sum_i W2_i (W1_i . v) on the directions the solver keeps.

namespace {

enum class CurveKind { Arc, Rate, Twist };

// rows: frame vectors e (3 of n, e[2] only for the twisted curve); the
// component cu of a curve quantity lies along u / |u|.
void embed(double* out, const double* c3, const double* const* e, int cu, double kappa, const double* u, int n) {
  for (int i = 0; i < n; ++i) out[i] = c3[0] * e[0][i];
  if (cu == 2 && e[1] != nullptr) add(out, e[1], n, c3[1]);
  if (kappa > 0.0) add(out, u, n, c3[cu] / kappa);
}

void curve_residual(CurveKind kind, double* D, double* P, double* y, double* col, double* a, double* b, double* W1,
                    double* W2, const double* P0, const double* K, const double* u, const double* g0, const double* H,
                    int n, double kin, double k, double kp, double ds, double b0) {
  const double kappa = std::sqrt(dot(u, u, n));
  const int cu = kind == CurveKind::Twist ? 2 : 1;                                     // component along u
  const int p = kind == CurveKind::Arc ? 0 : (kind == CurveKind::Rate ? 1 : 2);        // parameter of |u|
  double r[3], F[9], dr[9], dF[27], Fh[9], rh[3], drh[9], dFh[27];
  if (kind == CurveKind::Arc) {
    torsp(r, F, dr, dF, kappa, 0.0, 0.0, ds);
    torsp(rh, Fh, drh, dFh, kappa, 0.0, 0.0, 0.5 * ds);
  } else if (kind == CurveKind::Rate) {
    torsp(r, F, dr, dF, 0.0, kappa, 0.0, ds);
  } else {
    torsp(r, F, dr, dF, k, kp, kappa, ds);
  }
  // The normal of the balance: the end normal, or the middle one of the arc.
  const double* Fn = kind == CurveKind::Arc ? Fh : F;
  const double* dFn = kind == CurveKind::Arc ? dFh : dF;
  const double* e[3] = {P0, kind == CurveKind::Twist ? K : nullptr, nullptr};
  double* work = arena_alloc<double>(7 * static_cast<int64_t>(n));
  double *ge = work, *N = ge + n, *HP = N + n, *Z = HP + n, *Yv = Z + n, *Nz = Yv + n, *HZ = Nz + n;
  embed(D, r, e, cu, kappa, u, n);
  embed(P, F, e, cu, kappa, u, n);
  embed(N, Fn + 3, e, cu, kappa, u, n);
  copy(ge, g0, n);
  if (H != nullptr) mulmv(H, D, ge, n, n, 0, 1.0, 1.0);
  const double pg = dot(P, ge, n);
  double t = 0.0, dt = 0.0;  // tension times curvature, and its derivative by |u|
  if (kind == CurveKind::Arc)
    t = 2.0 * b0 * kappa, dt = 2.0 * b0;
  else if (kind == CurveKind::Rate)
    t = b0 * kappa * ds, dt = b0 * ds;
  else
    t = b0 * (k + kp * ds);
  copy(y, ge, n);
  add(y, P, n, -pg);
  add(y, N, n, t);
  if (kind == CurveKind::Arc && K != nullptr) add(y, K, n, -b0 * kin);

  if (W1 != nullptr) {
    double* W1b = W1 + n;
    double* W2b = W2 + n;
    double Pu = 0.0;
    if (kappa > 0.0) {
      *a = r[cu] / kappa;
      Pu = F[cu] / kappa;
      *b = (t * Fn[3 + cu] - pg * F[cu]) / kappa;
    } else {
      *a = dr[3 * p + cu];
      Pu = dF[9 * p + cu];
      *b = dt * Fn[3 + cu] + t * dFn[9 * p + 3 + cu] - pg * dF[9 * p + cu];
    }
    copy(W2, P, n);
    if (H != nullptr) {
      mulmv(H, P, HP, n, n, 0, 1.0, 0.0);
      for (int i = 0; i < n; ++i) W1[i] = -*a * HP[i] - Pu * ge[i];
    } else {
      for (int i = 0; i < n; ++i) W1[i] = -Pu * ge[i];
    }
    if (kappa > 0.0) {
      // The change of the curve through |u| at fixed direction of u.
      double c3[3];
      for (int j = 0; j < 3; ++j) c3[j] = dr[3 * p + j];
      c3[cu] -= r[cu] / kappa;
      embed(Z, c3, e, cu, kappa, u, n);
      for (int j = 0; j < 3; ++j) c3[j] = dF[9 * p + j];
      c3[cu] -= F[cu] / kappa;
      embed(Yv, c3, e, cu, kappa, u, n);
      for (int j = 0; j < 3; ++j) c3[j] = dFn[9 * p + 3 + j];
      c3[cu] -= Fn[3 + cu] / kappa;
      embed(Nz, c3, e, cu, kappa, u, n);
      clear(W2b, n, 0.0);
      if (H != nullptr) {
        mulmv(H, Z, HZ, n, n, 0, 1.0, 0.0);
        copy(W2b, HZ, n);
        add(W2b, P, n, -dot(P, HZ, n));
      }
      add(W2b, P, n, -dot(Yv, ge, n));
      add(W2b, Yv, n, -pg);
      add(W2b, N, n, dt);
      add(W2b, Nz, n, t);
      scale(W2b, n, 1.0 / kappa);
      copy(W1b, u, n);
    } else {
      clear(W1b, n, 0.0);
      clear(W2b, n, 0.0);
    }
  }
  if (col != nullptr) {
    // The column of k': the same terms through the k' rows of the derivatives.
    embed(Z, dr + 3, e, cu, kappa, u, n);
    embed(Yv, dF + 9, e, cu, kappa, u, n);
    embed(Nz, dF + 12, e, cu, kappa, u, n);
    clear(col, n, 0.0);
    if (H != nullptr) {
      mulmv(H, Z, col, n, n, 0, 1.0, 0.0);
      add(col, P, n, -dot(P, col, n));
    }
    add(col, Yv, n, -pg);
    add(col, P, n, -dot(Yv, ge, n));
    add(col, Nz, n, t);
    add(col, N, n, b0 * ds);
  }
  arena_free(work);
}

bool all_finite(const double* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// The Newton iteration shared by the three fits.
void curve_newton(CurveKind kind, double* D, double* P, const double* P0, const double* K, double* res,
                  const double* g0, const double* H, int n, double kin, double ds, double b0, double eps) {
  const bool twist = kind == CurveKind::Twist;
  const int m = twist ? n + 1 : n;
  double* work = arena_alloc<double>(7 * static_cast<int64_t>(n) + m);
  double *u = work, *du = u + n, *y = du + m, *W1 = y + n, *W2 = W1 + 2 * static_cast<int64_t>(n);
  double* col = twist ? W2 + 2 * static_cast<int64_t>(n) : nullptr;
  double* Q = twist ? arena_alloc<double>(2 * static_cast<int64_t>(n)) : nullptr;
  clear(u, n, 0.0);
  const double k = twist ? res[0] : 0.0;
  double kp = 0.0;
  if (twist) {
    copy(Q, P0, n);
    copy(Q + n, K, n);
  }
  bool converged = false;
  for (int it = 0;; ++it) {
    double a = 0.0, b = 0.0;
    curve_residual(kind, D, P, y, col, &a, &b, W1, W2, P0, K, u, g0, H, n, kin, k, kp, ds, b0);
    pcurveq(du, y, H, W1, W2, col, twist ? Q : P0, n, 2, twist ? 2 : 1, a, b, 0.125 / ds, eps, 1e-4);
    const double dn = std::sqrt(dot(du, du, m));
    std::printf("It=%2d: y=%13.10lf x=%13.10lf\n", it, std::sqrt(dot(y, y, n)), dn);
    std::fflush(stdout);
    if (it == 31 || converged || !all_finite(du, m)) break;
    add(u, du, n, 1.0);
    if (twist) kp += du[n];
    converged = dn <= eps;
  }
  const double un = std::sqrt(dot(u, u, n));
  if (kind == CurveKind::Arc) {
    res[0] = un;
  } else if (kind == CurveKind::Rate) {
    res[0] = 0.0, res[1] = un, res[2] = 0.0;
  } else {
    res[1] = kp, res[2] = un;
  }
  if (Q != nullptr) arena_free(Q);
  arena_free(work);
}

}  // namespace

void pcurv0f(double* D, double* P, double* y, double* a, double* b, double* W1, double* W2, const double* P0,
             const double* u, const double* K, const double* g0, const double* H, int n, double k_in, double ds,
             double b0) {
  curve_residual(CurveKind::Arc, D, P, y, nullptr, a, b, W1, W2, P0, K, u, g0, H, n, k_in, 0.0, 0.0, ds, b0);
}

void pcurv1f(double* D, double* P, double* y, double* a, double* b, double* W1, double* W2, const double* P0,
             const double* u, const double* g0, const double* H, int n, double ds, double b0) {
  curve_residual(CurveKind::Rate, D, P, y, nullptr, a, b, W1, W2, P0, nullptr, u, g0, H, n, 0.0, 0.0, 0.0, ds, b0);
}

void pcurv2f(double* D, double* P, double* y, double* c, double* a, double* b, double* W1, double* W2,
             const double* P0, const double* K, const double* u, const double* g0, const double* H, int n, double k,
             double kp, double ds, double b0) {
  curve_residual(CurveKind::Twist, D, P, y, c, a, b, W1, W2, P0, K, u, g0, H, n, 0.0, k, kp, ds, b0);
}

namespace {

// J (n x n, column by column) = b I + a H + sum_i W2_i W1_i^T.
void expand_jacobian(double* J, double a, double b, const double* W1, const double* W2, const double* H, int n) {
  const int64_t nn = int64_t{n} * n;
  for (int64_t i = 0; i < nn; ++i) J[i] = 0.0;
  if (H != nullptr) {
    submat(const_cast<double*>(H), J, n, n, 0, 0, 0, n, n, 1);
    for (int64_t i = 0; i < nn; ++i) J[i] *= a;
  }
  idenm(J, n, 1, b);
  for (int l = 0; l < 2; ++l) mulvm(J, W2 + int64_t{l} * n, W1 + int64_t{l} * n, n, n, 1, 1.0, 1.0);
}

// Dense form of a fit: the factored Jacobian of the residual routine expanded.
template <class Fit>
void dense_fit(double* J, int n, const double* H, Fit fit) {
  double* W = arena_alloc<double>(4 * static_cast<int64_t>(n));
  double a = 0.0, b = 0.0;
  fit(&a, &b, W, W + 2 * int64_t{n});
  expand_jacobian(J, a, b, W, W + 2 * int64_t{n}, H, n);
  arena_free(W);
}

}  // namespace

void pcurv0f_0(double* D, double* P, double* y, double* J, const double* P0, const double* u, const double* K,
               const double* g0, const double* H, int n, double k_in, double ds, double b0) {
  dense_fit(J, n, H, [&](double* a, double* b, double* W1, double* W2) {
    pcurv0f(D, P, y, a, b, W1, W2, P0, u, K, g0, H, n, k_in, ds, b0);
  });
}

void pcurv1f_0(double* D, double* P, double* y, double* J, const double* P0, const double* u, const double* g0,
               const double* H, int n, double ds, double b0) {
  dense_fit(J, n, H, [&](double* a, double* b, double* W1, double* W2) {
    pcurv1f(D, P, y, a, b, W1, W2, P0, u, g0, H, n, ds, b0);
  });
}

void pcurv2f_0(double* D, double* P, double* y, double* J, const double* P0, const double* K, const double* u,
               const double* g0, const double* H, int n, double k, double kp, double ds, double b0) {
  // The column of k' follows the n columns of u.
  dense_fit(J, n, H, [&](double* a, double* b, double* W1, double* W2) {
    pcurv2f(D, P, y, J + int64_t{n} * n, a, b, W1, W2, P0, K, u, g0, H, n, k, kp, ds, b0);
  });
}

// ---------------------------------------------------------------------------
// Checks without a caller: the series and the fits' Jacobians against central
// differences, printed for a reader to compare; each returns the largest
// difference it printed.

namespace {

constexpr double kCheckStep = 1e-4;

void print_row(const char* label, const double* v) {
  std::printf("%s %12.8lf %12.8lf %12.8lf\n", label, v[0], v[1], v[2]);
}

// A fit's residual and dense Jacobian (columns of u, then of k' when twisted)
// against central differences of the residual in every unknown.
template <class Residual, class Dense>
double fit_check(int n, int columns, const char* analytic, const char* numeric, const double* u, double kp,
                 Residual residual, Dense dense) {
  const int64_t nn = n;
  double* work = arena_alloc<double>(2 * nn * columns + 7 * nn);
  double *J = work, *Jn = J + nn * columns, *D = Jn + nn * columns, *P = D + nn, *y = P + nn, *yp = y + nn;
  double *ym = yp + nn, *up = ym + nn;
  dense(D, P, y, J, u, kp);
  copy(up, u, nn);
  for (int j = 0; j < columns; ++j) {
    if (j < n) {
      up[j] = u[j] + kCheckStep;
      residual(D, P, yp, up, kp);
      up[j] = u[j] - kCheckStep;
      residual(D, P, ym, up, kp);
      up[j] = u[j];
    } else {
      residual(D, P, yp, u, kp + kCheckStep);
      residual(D, P, ym, u, kp - kCheckStep);
    }
    for (int i = 0; i < n; ++i) Jn[nn * j + i] = (yp[i] - ym[i]) * 5000.0;
  }
  double worst = 0.0;
  for (int64_t i = 0; i < nn * columns; ++i) worst = std::fmax(worst, std::fabs(Jn[i] - J[i]));
  std::printf("y:\n");
  prmat(y, 1, -n, 0);
  std::printf("%s\n", analytic);
  prmat(J, n, columns, 0);
  std::printf("%s\n", numeric);
  prmat(Jn, n, columns, 0);
  std::printf("diff: max=%5.0e\n", worst);
  for (int64_t i = 0; i < nn * columns; ++i) Jn[i] -= J[i];
  prmat(Jn, n, columns, 0);
  arena_free(work);
  return worst;
}

}  // namespace

double pcurv0ftest(const double* P0, const double* u, const double* K, const double* g0, const double* H, int n,
                   double k_in, double ds, double b0) {
  return fit_check(
      n, n, "Yc:", "Ycn:", u, 0.0,
      [&](double* D, double* P, double* y, const double* v, double) {
        pcurv0f(D, P, y, nullptr, nullptr, nullptr, nullptr, P0, v, K, g0, H, n, k_in, ds, b0);
      },
      [&](double* D, double* P, double* y, double* J, const double* v, double) {
        pcurv0f_0(D, P, y, J, P0, v, K, g0, H, n, k_in, ds, b0);
      });
}

double pcurv1ftest(const double* P0, const double* u, const double* g0, const double* H, int n, double ds,
                   double b0) {
  return fit_check(
      n, n, "Yc:", "Ycn:", u, 0.0,
      [&](double* D, double* P, double* y, const double* v, double) {
        pcurv1f(D, P, y, nullptr, nullptr, nullptr, nullptr, P0, v, g0, H, n, ds, b0);
      },
      [&](double* D, double* P, double* y, double* J, const double* v, double) {
        pcurv1f_0(D, P, y, J, P0, v, g0, H, n, ds, b0);
      });
}

double pcurv2ftest(const double* P0, const double* K, const double* u, const double* g0, const double* H, int n,
                   double k, double kp, double ds, double b0) {
  return fit_check(
      n, n + 1, "Yd:", "Ydn:", u, kp,
      [&](double* D, double* P, double* y, const double* v, double q) {
        pcurv2f(D, P, y, nullptr, nullptr, nullptr, nullptr, nullptr, P0, K, v, g0, H, n, k, q, ds, b0);
      },
      [&](double* D, double* P, double* y, double* J, const double* v, double q) {
        pcurv2f_0(D, P, y, J, P0, K, v, g0, H, n, k, q, ds, b0);
      });
}

double torsp_test(double k, double kp, double tau, double s) {
  const double d = s * std::sqrt(k * k + (k + kp * s) * (k + kp * s) + 2.0 * tau * tau);
  std::printf("d=%12.8lf\n", d);
  // The step scales with the curve's turn over s; a straight point gets the plain one.
  const double h = d > 0.0 ? kCheckStep / d : kCheckStep;
  double r[3], F[9], rp[3], Fp[9], rm[3], Fm[9], dr[3], dT[3];
  torsp(r, F, nullptr, nullptr, k, kp, tau, s);
  torsp(rp, Fp, nullptr, nullptr, k, kp, tau, s + h);
  torsp(rm, Fm, nullptr, nullptr, k, kp, tau, s - h);
  for (int c = 0; c < 3; ++c) dr[c] = (rp[c] - rm[c]) / (2.0 * h), dT[c] = (Fp[c] - Fm[c]) / (2.0 * h);
  const double x1 = std::sqrt(dT[0] * dT[0] + dT[1] * dT[1] + dT[2] * dT[2]);
  print_row("r: ", r);
  print_row("r':", dr);
  print_row("T: ", F);
  print_row("N: ", F + 3);
  print_row("B: ", F + 6);
  print_row("T':", dT);
  std::printf("|x1| = %12.8lf\n", x1);
  double worst = std::fabs(x1 - std::fabs(k + kp * s));
  for (int c = 0; c < 3; ++c) worst = std::fmax(worst, std::fabs(dr[c] - F[c]));
  return worst;
}

double torsp_test1(double k, double kp, double tau, double s) {
  const double scale = std::sqrt(k * k + (k + kp * s) * (k + kp * s) + 2.0 * tau * tau);
  const double h = scale > 0.0 ? kCheckStep * scale : kCheckStep;
  double r[3], F[9], dr[9], dF[27];
  torsp(r, F, dr, dF, k, kp, tau, s);
  double worst = 0.0;
  for (int p = 0; p < 3; ++p) {
    double q[3] = {k, kp, tau}, rp[3], Fp[9], rm[3], Fm[9], dif[3];
    q[p] += h;
    torsp(rp, Fp, nullptr, nullptr, q[0], q[1], q[2], s);
    q[p] -= 2.0 * h;
    torsp(rm, Fm, nullptr, nullptr, q[0], q[1], q[2], s);
    const char label = static_cast<char>('a' + p);
    std::printf("r%c: %11.8lf %11.8lf %11.8lf\n", label, dr[3 * p], dr[3 * p + 1], dr[3 * p + 2]);
    for (int c = 0; c < 3; ++c) dif[c] = (rp[c] - rm[c]) / (2.0 * h) - dr[3 * p + c];
    std::printf("d:  %11.8lf %11.8lf %11.8lf\n", dif[0], dif[1], dif[2]);
    for (double v : dif) worst = std::fmax(worst, std::fabs(v));
    for (int row = 0; row < 3; ++row) {
      const double* a = dF + 9 * p + 3 * row;
      std::printf("%c%c: %11.8lf %11.8lf %11.8lf\n", "xyz"[row], label, a[0], a[1], a[2]);
      for (int c = 0; c < 3; ++c) dif[c] = (Fp[3 * row + c] - Fm[3 * row + c]) / (2.0 * h) - a[c];
      std::printf("d:  %11.8lf %11.8lf %11.8lf\n", dif[0], dif[1], dif[2]);
      for (double v : dif) worst = std::fmax(worst, std::fabs(v));
    }
  }
  return worst;
}

void pcurveq(double* x, const double* y, const double* H, const double* W1, const double* W2, const double* c,
             const double* Q, int n, int mW, int mQ, double a, double b, double R, double eps, double theta) {
  const int m = c != nullptr ? n + 1 : n;
  double nu = H != nullptr ? a * annmax(H, n) + b : b;
  // A vanishing scale would divide by zero; any other keeps the iteration exact.
  if (!(std::fabs(nu) > 0.0) || !std::isfinite(nu)) nu = 1.0;
  const double cc = c != nullptr ? dot(c, c, n) : 0.0;
  double* work = arena_alloc<double>(2 * static_cast<int64_t>(m) + 3 * static_cast<int64_t>(n));
  double *z = work, *zp = z + m, *r = zp + m, *q = r + n, *qp = q + n;
  copy(r, y, n);
  clear(x, m, 0.0);
  for (int it = 0; it < n; ++it) {
    const double rho0 = dot(r, r, n);
    if (!(rho0 > 0.0)) break;
    for (int i = 0; i < n; ++i) z[i] = r[i] / nu;
    if (c != nullptr) z[n] = cc > 0.0 ? dot(c, r, n) / cc : 0.0;
    for (int l = 0; l < mQ; ++l) add(z, Q + static_cast<int64_t>(l) * n, n, -dot(Q + static_cast<int64_t>(l) * n, z, n));
    copy(q, z, n);
    scale(q, n, b);
    if (H != nullptr) mulmv(H, z, q, n, n, 0, a, 1.0);
    for (int l = 0; l < mW; ++l)
      add(q, W2 + static_cast<int64_t>(l) * n, n, dot(W1 + static_cast<int64_t>(l) * n, z, n));
    if (c != nullptr) add(q, c, n, z[n]);
    if (it > 0) {
      const double qq = dot(qp, qp, n);
      const double beta = qq > 0.0 ? dot(q, qp, n) / qq : 0.0;
      add(z, zp, m, -beta);
      add(q, qp, n, -beta);
    }
    const double zeta = dot(z, z, m), rho = dot(q, r, n), omega = dot(q, q, n);
    if (!(omega > 0.0)) break;
    double alpha = -rho / omega;
    bool cut = false;
    if (R > 0.0) {
      const double xi = dot(x, x, m) - R * R, A = alpha * alpha * zeta, B = 2.0 * alpha * dot(x, z, m);
      if (A * xi >= 0.0) break;
      const double t = (std::sqrt(B * B - 4.0 * A * xi) - B) / (2.0 * A);
      if (t < 1.0) alpha *= t, cut = true;
    }
    add(x, z, m, alpha);
    add(r, q, n, alpha);
    if (std::fabs(alpha) * std::sqrt(zeta) <= eps || rho * rho <= theta * rho0 * omega || cut) break;
    copy(zp, z, m);
    copy(qp, q, n);
  }
  for (int l = 0; l < mQ; ++l) add(x, Q + static_cast<int64_t>(l) * n, n, -dot(Q + static_cast<int64_t>(l) * n, x, n));
  arena_free(work);
}

void pcurv0(double* D, double* P, const double* P0, const double* K, double* res, const double* g0, const double* H,
            int n, double k_in, double ds, double b0, double eps) {
  curve_newton(CurveKind::Arc, D, P, P0, K, res, g0, H, n, k_in, ds, b0, eps);
}

void pcurv1(double* D, double* P, const double* P0, double* res, const double* g0, const double* H, int n, double ds,
            double b0, double eps) {
  curve_newton(CurveKind::Rate, D, P, P0, nullptr, res, g0, H, n, 0.0, ds, b0, eps);
}

void pcurv2(double* D, double* P, const double* P0, const double* K, double* res, const double* g0, const double* H,
            int n, double ds, double b0, double eps) {
  curve_newton(CurveKind::Twist, D, P, P0, K, res, g0, H, n, 0.0, ds, b0, eps);
}

}  // namespace qv
