// The one-centre block function: Q = V diag(e) V^T, D = V diag(x) V^T with
// x from the stationarity x_k^3 + e_k x_k = mu and the trace condition
// (dm_qw4d); the derivative family at b = 0 by the implicit function
// theorem on g(v; Q, c) = 0: dv = -H^-1 (E^T {D, dQ} + u dc), H half the
// Hessian of f. Tested by tests/models/dm/block_function_test.cpp against
// central differences of the block function itself; the second-order
// adjoint as the Lagrangian Hessian folded with dv/d(Q, c).
#include "models/dm/electronic/dm_qwdd11.hpp"

#include <cmath>
#include <cstdio>

#include "models/dm/electronic/dm_m4444.hpp"
#include "models/dm/electronic/dm_mm4.hpp"
#include "numlib/numerics/cubic.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Either index order gives the same element: pk(1, 3) = pk(3, 1) = 7.
constexpr int pk(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }
// kRow and kCol invert pk for a 4x4 block: element 7 is row 3, column 1.
constexpr int kRow[10] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3};
constexpr int kCol[10] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3};

// {X, Y} packed.
void anti(double* y, const double* a, const double* b) { dm_mm4sss(y, a, b); }

void axpy10(double* y, const double* x, double s) {
  for (int k = 0; k < 10; ++k) y[k] += s * x[k];
}

// The unit block e_k.
void unit(double* e, int k) {
  for (int m = 0; m < 10; ++m) e[m] = m == k ? 1.0 : 0.0;
}

// D = E v + c E00 and R = D^2 + Q.
void state(double* D, double* R, const double* v, const double* Q, double c) {
  dm_m4_2(D, v);
  D[0] += c;
  dm_mm4ss0(R, D);
  axpy10(R, Q, 1);
}

// Tr(X Y).
double tr(const double* x, const double* y) { return dm_m4t(x, y, 1, 1, 1); }

// y (9) = P x (9), P packed 9x9.
void mul9(double* y, const double* P, const double* x, double s) {
  for (int a = 0; a < 9; ++a) {
    double t = 0;
    for (int b = 0; b < 9; ++b) t += P[pk(a, b)] * x[b];
    y[a] = s * t;
  }
}

}  // namespace

int dm_qw4d(double* x, const double* e, int maxit, double c, double b, double tol) {
  // An equal share of the trace makes the first trace error h zero.
  for (int k = 0; k < 4; ++k) x[k] = 0.25 * c;
  // Twice the penalty weight 1/b; at b = 0 the trace is a strict constraint and the penalty terms
  // drop out.
  const double p = b > 0 ? 2 / b : 0;
  for (int it = 0; it < maxit; ++it) {
    double o[4], r[4], g[4], d[4], s[4];
    double sx = 0, sd = 0, sr = 0;
    for (int k = 0; k < 4; ++k) {
      o[k] = 3 * x[k] * x[k] + e[k];
      // o is the slope of x^3 + e x, which vanishes when x and e are both zero; the cap 2^64 keeps
      // the reciprocal finite there.
      r[k] = o[k] > 0x1p-64 ? 1 / o[k] : 0x1p64;
      g[k] = (x[k] * x[k] + e[k]) * x[k];
      // d is the Newton step at mu = 0 and r the response to mu, so the full step is d + mu r.
      d[k] = -g[k] * r[k];
      sx += x[k];
      sd += d[k];
      sr += r[k];
    }
    const double h = sx - c;
    // Solves sum(x + s) + b mu = c for mu. With e = 0, c = 4, b = 0 the start x = 1 gives r = 1/3,
    // d = -1/3 and mu = 1, so s = 0 and the loop ends at once.
    const double mu = -(sd + h) / (b + sr);
    double N = 0;
    for (int k = 0; k < 4; ++k) {
      s[k] = d[k] + mu * r[k];
      N = std::fmax(N, std::fabs(s[k]));
    }
    if (N == 0) return 0;
    // The line search runs while the largest step exceeds sqrt(tol), 2^-16 for the call below;
    // smaller steps are taken whole.
    if (N * N > tol) {
      double W = 0, X = 0, S = 0, U = 0, K = 0;
      for (int k = 0; k < 4; ++k) {
        const double s2 = s[k] * s[k];
        // W, X, S and U are the coefficients of t, t^2, t^3 and t^4 in the change of sum (x^2 +
        // e)^2 when x moves by t s.
        W += 4 * g[k] * s[k];
        X += 2 * o[k] * s2;
        S += 4 * x[k] * s2 * s[k];
        U += s2 * s2;
        K += s[k];
      }
      if (p != 0) {
        // The same expansion for the penalty (p/2) 2 (h + t K)^2 = p (h + t K)^2, which is
        // quadratic in t.
        W += 2 * p * h * K;
        X += p * K * K;
      }
      double t[3];
      // Stationary points of the quartic: W + 2 X t + 3 S t^2 + 4 U t^3 = 0. With several roots
      // the loop below takes the one where the quartic is lowest.
      const int m = rcubic(t, W, 2 * X, 3 * S, 4 * U);
      int best = 0;
      double qbest = 0;
      for (int k = 0; k < m; ++k) {
        const double q = ((U * t[k] + S) * t[k] + X) * t[k] * t[k] + W * t[k];
        if (k == 0 || q < qbest) {
          qbest = q;
          best = k;
        }
      }
      for (int k = 0; k < 4; ++k) s[k] *= t[best];
      // N must measure the step really taken, since it decides convergence below.
      N *= std::fabs(t[best]);
    }
    for (int k = 0; k < 4; ++k) x[k] += s[k];
    if (N <= tol) return 0;
  }
  return -1;
}

void dm_qwdd11(double* D, const double* Q, double c, double b, double tol) {
  double A[10], V[16], e[4], x[4];
  for (int k = 0; k < 10; ++k) A[k] = Q[k];
  jacdiag(A, V, e, 4, 0);
  // Looking at e[0] alone relies on it being the lowest eigenvalue; tol = 0 turns the check off.
  if (tol > 0 && e[0] < -tol) {
    std::printf("c=%10.8lf a=%12.10lf,%12.10lf,%12.10lf,%12.10lf\n", c, e[0], e[1], e[2], e[3]);
    prmat(Q, 4, 0, 0);
    stop();
  }
  // With e at or above zero, x^3 + e x does not decrease in x, so a given mu has a single real x.
  for (double& v : e)
    if (v < 0) v = 0;
  if (dm_qw4d(x, e, 10, c, b, 0x1p-32) != 0) {
    std::puts("qw4d !");
    stop();
  }
  for (int k = 0; k < 10; ++k) {
    double s = 0;
    // Eigenvector m lies in V[4 m] to V[4 m + 3]. Building D on the eigenvectors of Q is what
    // makes the two commute.
    for (int m = 0; m < 4; ++m) s += x[m] * V[4 * m + kRow[k]] * V[4 * m + kCol[k]];
    D[k] = s;
  }
}

void dm_qwdd00(double* d, const double* q, double c, double b, int atom) {
  // At b = 0 the trace condition alone fixes the single element, and q is not read.
  if (b == 0) {
    d[0] = c;
    return;
  }
  double e = q[0];
  if (e < -0x1p-32) {
    if (atom >= 0) stopf(" DM: atom %d: one-orbital block input %.10g below zero\n", atom + 1, e);
    stopf(" DM: one-orbital block input %.10g below zero\n", e);
  }
  // Values from -2^-32 up to zero count as rounding and become zero.
  if (e < 0) e = 0;
  double r[3];
  // For b > 0 the linear coefficient is positive, so the cubic has one real root. With e = 0, b =
  // 1, c = 2 it is d^3 + d - 2 = 0 and d = 1.
  r0cubic(r, e + 1 / b, -c / b);
  d[0] = r[0];
}

void dm_fdd11(double* f, double* g, const double* v, const double* Q, double c) {
  double D[10], R[10];
  state(D, R, v, Q, c);
  if (f) *f = tr(R, R);
  if (g) {
    double y[10];
    anti(y, R, D);
    for (double& t : y) t *= 2;
    dm_m4_1(g, y);
  }
}

void dm_fzdd11(double* fu, double* gu, const double* u, const double* v, const double* Q, double c) {
  double D[10], R[10], A[10], T[10];
  state(D, R, v, Q, c);
  dm_m4_2(A, u);
  anti(T, A, D);
  if (fu) *fu = 2 * tr(R, T);
  if (gu) {
    double y[10], z[10];
    // Product rule on the gradient 2 {R, D}: along u, R changes by T and D by A.
    anti(y, T, D);
    anti(z, R, A);
    for (int k = 0; k < 10; ++k) y[k] = 2 * (y[k] + z[k]);
    dm_m4_1(gu, y);
  }
}

void dm_Hdd11(double* H, const double* D, const double* Q) {
  double X[10];
  dm_mm4ss0(X, D);
  // Half the change of the gradient along A is {2 D D + Q, A} + 2 D A D. X carries the first part
  // and D the second; the factor 2 at the end serves both.
  for (int k = 0; k < 10; ++k) X[k] = 2 * X[k] + Q[k];
  dm_M4444_11(H, X);
  dm_MM4444_11(H, D);
  for (int k = 0; k < 45; ++k) H[k] *= 2;
}

void dm_Add11(double* A, const double* D, const double* Q, int atom) {
  double H[45], V[81], l[9];
  dm_Hdd11(H, D, Q);
  jacdiag(H, V, l, 9, 0);
  double scale = 0;
  for (const double x : l) scale = std::fmax(scale, std::fabs(x));
  for (const double x : l)
    if (!std::isfinite(x) || !(std::fabs(x) > 0x1p-40 * scale)) {
      if (atom >= 0)
        stopf(" DM: atom %d: the block function has a singular second-derivative matrix (eigenvalue %.3g)\n", atom + 1,
              x);
      stopf(" DM: the block function has a singular second-derivative matrix (eigenvalue %.3g)\n", x);
    }
  for (int a = 0; a < 9; ++a)
    for (int b = 0; b <= a; ++b) {
      double s = 0;
      // Dividing by the absolute value makes A positive definite; it equals the inverse of H when
      // the eigenvalues are positive.
      for (int k = 0; k < 9; ++k) s += V[9 * k + a] * V[9 * k + b] / std::fabs(l[k]);
      A[pk(a, b)] = s;
    }
}

void dm_Ydd11(double* Y, const double* D) {
  for (int i = 0; i < 10; ++i) {
    double e[10], y[10];
    unit(e, i);
    anti(y, D, e);
    dm_m4_1(Y + 9 * i, y);
  }
}

void dm_udd11(double* u, const double* D, const double* Q) {
  double R[10], E00[10], y[10], t[10], z[10];
  dm_mm4ss0(R, D);
  axpy10(R, Q, 1);
  unit(E00, 0);
  anti(y, E00, R);
  anti(t, E00, D);
  anti(z, D, t);
  axpy10(y, z, 1);
  dm_m4_1(u, y);
}

void dm_Xdd11(double* X, const double* D, const double* Q, int atom) {
  double A[45], J[99];
  dm_Add11(A, D, Q, atom);
  dm_Ydd11(J, D);
  // Column 10 of the 9-row array, the c direction, starts at 9 * 10 = 90.
  dm_udd11(J + 90, D, Q);
  for (int j = 0; j < 11; ++j) {
    double k[9];
    // Implicit function theorem: g stays zero along the solution, so v moves by -A times the
    // explicit change of half the gradient.
    mul9(k, A, J + 9 * j, -1);
    dm_m4_2(X + 10 * j, k);
  }
  // c also enters D = E v + c E00 directly, which adds one to the s-s element of block 10.
  X[100] += 1;
}

void dm_zdd11(double* z, const double* U, const double* D, const double* Q, int atom) {
  double A[45], g[9], y[9], B[10];
  dm_Add11(A, D, Q, atom);
  dm_m4_1(g, U);
  // Applying A once to the projected U replaces the eleven solves of dm_Xdd11; the derivative over
  // Q then follows as {D, B}.
  mul9(y, A, g, -1);
  dm_m4_2(B, y);
  anti(z, D, B);
  // (BQ)_00 + (BDD)_00 + (DDB)_00 + (DBD)_00 + U_0/2.
  double DD[10];
  dm_mm4ss0(DD, D);
  // (BDD)_00 and (DDB)_00 are equal because B and D are symmetric, hence the factor 2.
  z[10] = dm_m4v0(B, Q) + 2 * dm_m4v0(B, DD) + dm_mm4v0(D, D, B) + 0.5 * U[0];
}

// The second-order form is the Hessian of the Lagrangian Tr(U D) + (y/2).g
// over (v, Q, c) folded with K = dv/d(Q, c): with Phi = Tr(R {D, B}) (the
// multiplier term), ZZ = 2 Phi_pp + C^T K + K^T C + K^T G K, C = 2 Phi_vp and
// G = 2 Phi_vv, where Phi_DD(X, Y) = Tr(B ({{X, Y}, D} + {{X, D}, Y} + {{Y, D}, X})).

void dm_zYudd11(double* out, const double* y) {
  double B[10];
  dm_m4_2(B, y);
  for (int k = 0; k < 10; ++k) out[k] = 0;
  // {E00, B} has 2 B_00 on the diagonal, so 4 times it, halved, is 4 B_00. The s-p elements hold B
  // once, and the p-p elements stay zero.
  out[0] = 4 * B[0];
  for (const int k : {1, 3, 6}) out[k] = 4 * B[k];
}

double dm_zuudd11(const double* y, const double* D) {
  double B[10];
  dm_m4_2(B, y);
  double bd = 0;  // (BD)_00
  for (int m = 0; m < 4; ++m) bd += B[pk(0, m)] * D[pk(m, 0)];
  return 16 * bd + 8 * B[0] * D[0];
}

void dm_zHdd11(double* G, const double* y, const double* D) {
  double B[10], DB[10];
  dm_m4_2(B, y);
  anti(DB, D, B);
  // Column b: E^T of 2({A_b, {D, B}} + {D, {A_b, B}} + {B, {A_b, D}}).
  for (int b = 0; b < 9; ++b) {
    double u[9] = {}, A[10], t1[10], t2[10], t3[10], s[10], w[10], col[9];
    u[b] = 1;
    dm_m4_2(A, u);
    anti(t1, A, DB);
    anti(s, A, B);
    anti(t2, D, s);
    anti(s, A, D);
    anti(t3, B, s);
    for (int k = 0; k < 10; ++k) w[k] = 2 * (t1[k] + t2[k] + t3[k]);
    dm_m4_1(col, w);
    // The matrix is symmetric, so the part of the column from the diagonal down is enough.
    for (int a = b; a < 9; ++a) G[pk(a, b)] = col[a];
  }
}

void dm_zhYdd11(double* C, const double* y) {
  double B[10];
  dm_m4_2(B, y);
  for (int i = 0; i < 10; ++i) {
    double e[10], t[10];
    unit(e, i);
    anti(t, B, e);
    for (double& x : t) x *= 2;
    dm_m4_1(C + 9 * i, t);
  }
}

void dm_zhudd11(double* out, const double* y, const double* D) {
  double B[10], E00[10], s[10], t[10], w[10];
  dm_m4_2(B, y);
  unit(E00, 0);
  anti(s, B, D);
  anti(w, E00, s);
  anti(s, E00, B);
  anti(t, D, s);
  axpy10(w, t, 1);
  anti(s, E00, D);
  anti(t, B, s);
  axpy10(w, t, 1);
  for (double& x : w) x *= 2;
  dm_m4_1(out, w);
}

void dm_zzdd11(double* ZZ, const double* U, const double* D, const double* Q, int atom) {
  double A[45], g[9], y[9], J[99], K[99], C[99], G[45];
  dm_Add11(A, D, Q, atom);
  dm_m4_1(g, U);
  mul9(y, A, g, -1);
  dm_Ydd11(J, D);
  dm_udd11(J + 90, D, Q);
  for (int j = 0; j < 11; ++j) mul9(K + 9 * j, A, J + 9 * j, -1);
  dm_zhYdd11(C, y);
  dm_zhudd11(C + 90, y, D);
  dm_zHdd11(G, y, D);
  for (int j = 0; j < 11; ++j) {
    double t[9];
    // Half of G K goes into C, so the symmetrised product below yields K^T C + C^T K + K^T G K in
    // one pass.
    mul9(t, G, K + 9 * j, 0.5);
    for (int a = 0; a < 9; ++a) C[9 * j + a] += t[a];
  }
  for (int k = 0; k < 66; ++k) ZZ[k] = 0;
  // Row 10 of the packed 11x11 matrix starts at 10 * 11 / 2 = 55, with its diagonal at 65. The Q-Q
  // part gets no direct term because the multiplier term is linear in Q.
  dm_zYudd11(ZZ + 55, y);
  ZZ[65] = dm_zuudd11(y, D);
  for (int i = 0; i < 11; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0;
      for (int a = 0; a < 9; ++a) s += K[9 * i + a] * C[9 * j + a] + C[9 * i + a] * K[9 * j + a];
      ZZ[pk(i, j)] += s;
    }
}

}  // namespace qv
