// The DDb1 pair multipoles. With a = v.u, T = v v^T - a (v u^T + u v^T) + a^2
// I, so a potential G (full symmetric, Cartesian) sees f(u) = v^T G v - 2 a
// (u^T G v) + a^2 tr G: a quadratic in u whose gradient and Hessian over u
// are handed to rA through du/drA = (I - u u^T)/rho and its second
// derivative. Tested by tests/models/dm/ddb1_pair_multipoles_test.cpp
// against central differences (also through the check routine here).
#include "models/dm/drivers/dm_qddb11.hpp"

#include <cmath>
#include <cstdio>

#include "models/dm/drivers/dm_cmb1.hpp"
#include "numlib/numerics/matrix_print.hpp"

namespace qv {

namespace {

constexpr int kCart[3] = {2, 0, 1};  // orbital order (z, x, y) -> Cartesian index

struct Frame {
  double u[3], rho;
};

// The two points must differ: at zero distance the division leaves u without finite values, and J
// and J2 divide by rho again.
Frame frame(const double* rA, const double* rB) {
  Frame f;
  const double d[3] = {rA[0] - rB[0], rA[1] - rB[1], rA[2] - rB[2]};
  f.rho = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int c = 0; c < 3; ++c) f.u[c] = d[c] / f.rho;
  return f;
}

// v in Cartesian order.
void cart(double* c, const double* v) {
  // For example v = (1, 2, 3), meaning z = 1, x = 2, y = 3, becomes c = (2, 3, 1).
  for (int i = 0; i < 3; ++i) c[kCart[i]] = v[i];
}

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// T = v w^T + w v^T - a (v u^T + u v^T) - b (w u^T + u w^T) + 2 a b I with a
// = v.u, b = w.u; at w = v half of it is the tensor.
void tensor2(double* T, const double* v, const double* w, const double* u) {
  const double a = dot(v, u), b = dot(w, u);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      T[3 * i + j] = v[i] * w[j] + w[i] * v[j] - a * (w[i] * u[j] + u[i] * w[j]) - b * (v[i] * u[j] + u[i] * v[j]) +
                     (i == j ? 2 * a * b : 0);
}

// tau and q2 of a Cartesian tensor (scaled by s).
void moments(double* tau, double* q2, const double* T, double s) {
  // dm_d211 is given the lower triangle in orbital order, so the entries run zz, xz, xx, yz, yx,
  // yy. The scale reaches both tau and q2.
  double T6[6];
  for (int i = 0, k = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j, ++k) T6[k] = s * T[3 * kCart[i] + kCart[j]];
  *tau = s * (T[0] + T[4] + T[8]);
  dm_d211(q2, T6);
}

// q3 = C^T q2 of the 5 x 7 C.
void octupole(double* q3, const double* C, const double* q2) {
  for (int m = 0; m < 7; ++m) {
    double s = 0;
    for (int r = 0; r < 5; ++r) s += C[7 * r + m] * q2[r];
    q3[m] = s;
  }
}

// The full Cartesian potential G = v211(u5) + u0 I.
void potential(double* G, double u0, const double* u5) {
  // The way back from moments: the packed triangle in orbital order is spread over both halves of
  // a Cartesian matrix, and u0 joins the diagonal because tau is the trace of T.
  double G6[6];
  dm_v211(G6, u5);
  for (int i = 0, k = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j, ++k) G[3 * kCart[i] + kCart[j]] = G[3 * kCart[j] + kCart[i]] = G6[k];
  for (int c = 0; c < 3; ++c) G[4 * c] += u0;
}

// u5 + C u7.
void folded(double* w5, const double* u5, const double* u7, const double* C) {
  // Since q3 = C^T q2, the product u7 . q3 equals (C u7) . q2. At fixed bond direction the
  // octupole potential can therefore be folded into the quadrupole one, and the routines without
  // u7 do the rest.
  for (int r = 0; r < 5; ++r) {
    double s = u5[r];
    for (int m = 0; m < 7; ++m) s += C[7 * r + m] * u7[m];
    w5[r] = s;
  }
}

// The v-gradient (Cartesian) 2 G v - 2 (u (u^T G v) + a G u) + 2 a tr(G) u.
void vgrad(double* g, const double* G, const double* v, const double* u) {
  double Gv[3], Gu[3];
  for (int i = 0; i < 3; ++i) {
    Gv[i] = G[3 * i] * v[0] + G[3 * i + 1] * v[1] + G[3 * i + 2] * v[2];
    Gu[i] = G[3 * i] * u[0] + G[3 * i + 1] * u[1] + G[3 * i + 2] * u[2];
  }
  const double a = dot(v, u), b = dot(u, Gv), t = G[0] + G[4] + G[8];
  for (int i = 0; i < 3; ++i) g[i] = 2 * Gv[i] - 2 * (u[i] * b + a * Gu[i]) + 2 * a * t * u[i];
}

// Returns from Cartesian to orbital order and accumulates, so whoever wants the bare gradient has
// to clear g3 first.
void add_vorder(double* g3, const double* g) {
  for (int i = 0; i < 3; ++i) g3[i] += g[kCart[i]];
}

// f(u) = v^T G v - 2 (a.u)(b.u) + t (a.u)^2, a = v, b = G v: its u-gradient
// and u-Hessian (3 x 3).
void ufunc(double* fu, double* fuu, const double* G, const double* v, const double* u) {
  // Here u is taken as three free variables; that it is a unit vector comes in later through J and
  // J2. The term v^T G v does not contain u and drops out of both derivatives.
  double b[3];
  for (int i = 0; i < 3; ++i) b[i] = G[3 * i] * v[0] + G[3 * i + 1] * v[1] + G[3 * i + 2] * v[2];
  const double av = dot(v, u), bv = dot(b, u), t = G[0] + G[4] + G[8];
  for (int i = 0; i < 3; ++i) fu[i] = -2 * (bv * v[i] + av * b[i]) + 2 * t * av * v[i];
  // f is quadratic in u, so this matrix does not depend on u. Callers after the gradient alone
  // pass null.
  if (fuu)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) fuu[3 * i + j] = -2 * (v[i] * b[j] + b[i] * v[j]) + 2 * t * v[i] * v[j];
}

// du_m/drA_k = J[3 m + k]; d2u_m/drA_k drA_l.
double J(const Frame& f, int m, int k) { return ((m == k ? 1 : 0) - f.u[m] * f.u[k]) / f.rho; }
// u is the gradient of rho, which makes this the third derivative of rho: it is symmetric in m, k
// and l and falls off as 1/rho^2.
double J2(const Frame& f, int m, int k, int l) {
  const double* u = f.u;
  return (3 * u[m] * u[k] * u[l] - u[m] * (k == l) - u[k] * (m == l) - u[l] * (m == k)) / (f.rho * f.rho);
}

void rgrad(double* g3, const Frame& f, const double* fu) {
  for (int k = 0; k < 3; ++k)
    for (int m = 0; m < 3; ++m) g3[k] += fu[m] * J(f, m, k);
}

// The chain rule has two parts: fu with the curvature J2 of u(rA), and fuu between two J. The
// first is needed although f is quadratic in u, because u itself bends with rA. The result is
// added in the packed order xx, yx, yy, zx, zy, zz.
void rhess(double* h6, const Frame& f, const double* fu, const double* fuu) {
  for (int k = 0, p = 0; k < 3; ++k)
    for (int l = 0; l <= k; ++l, ++p) {
      double s = 0;
      for (int m = 0; m < 3; ++m) {
        s += fu[m] * J2(f, m, k, l);
        for (int q = 0; q < 3; ++q) s += J(f, m, k) * fuu[3 * m + q] * J(f, q, l);
      }
      h6[p] += s;
    }
}

}  // namespace

void dm_q2ddb11(double* tau, double* q2, const double* v, const double* rA, const double* rB) {
  const Frame f = frame(rA, rB);
  double c[3], T[9];
  cart(c, v);
  tensor2(T, c, c, f.u);
  // With both vectors equal tensor2 counts each term twice, hence the factor one half.
  moments(tau, q2, T, 0.5);
}

void dm_qddb11(double* tau, double* q2, double* q3, const double* v, const double* rA, const double* rB) {
  double C[35];
  dm_q2ddb11(tau, q2, v, rA, rB);
  dm_q32(C, rA, rB);
  octupole(q3, C, q2);
}

void dm_q2dxb11(double* dtau, double* dq2, const double* v, const double* dv, const double* rA, const double* rB) {
  const Frame f = frame(rA, rB);
  double c[3], d[3], T[9];
  cart(c, v);
  cart(d, dv);
  // T is bilinear, so the product rule on half of tensor2(v, v) gives exactly tensor2(v, dv); that
  // is why the scale below is 1 and not 0.5.
  tensor2(T, c, d, f.u);
  moments(dtau, dq2, T, 1.0);
}

void dm_qdxb11(double* dtau, double* dq2, double* dq3, const double* v, const double* dv, const double* rA,
               const double* rB) {
  double C[35];
  dm_q2dxb11(dtau, dq2, v, dv, rA, rB);
  dm_q32(C, rA, rB);
  // C depends on the bond alone, so a change of v reaches q3 through dq2 and the same C.
  octupole(dq3, C, dq2);
}

void dm_u2ddb11(const double* u0, const double* u5, double* g3, const double* v, const double* rA, const double* rB) {
  const Frame f = frame(rA, rB);
  double G[9], c[3], g[3];
  potential(G, *u0, u5);
  cart(c, v);
  vgrad(g, G, c, f.u);
  add_vorder(g3, g);
}

void dm_uddb11(const double* u0, const double* u5, const double* u7, double* g3, const double* v, const double* rA,
               const double* rB) {
  double C[35], w5[5];
  dm_q32(C, rA, rB);
  folded(w5, u5, u7, C);
  dm_u2ddb11(u0, w5, g3, v, rA, rB);
}

void dm_u2dxb11(const double* u0, const double* u5, double* g3, const double*, const double* dv, const double* rA,
                const double* rB) {
  // The v-gradient is linear in v, so its derivative along dv is the same gradient taken at dv.
  // This is why v is left unnamed in the signature.
  dm_u2ddb11(u0, u5, g3, dv, rA, rB);
}

void dm_udxb11(const double* u0, const double* u5, const double* u7, double* g3, const double*, const double* dv,
               const double* rA, const double* rB) {
  dm_uddb11(u0, u5, u7, g3, dv, rA, rB);
}

void dm_q2ddb11x(double* dtau, double* dq2, const double* v, const double* rA, const double* rB) {
  const Frame f = frame(rA, rB);
  double c[3];
  cart(c, v);
  const double a = dot(c, f.u);
  // v stays fixed in space while the bond turns, so v v^T contributes nothing; what changes is u,
  // by e, and a, by ae.
  for (int k = 0; k < 3; ++k) {
    // The change of T along e = du/drA_k at fixed v.
    double e[3];
    for (int m = 0; m < 3; ++m) e[m] = J(f, m, k);
    const double ae = dot(c, e);
    double T[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        T[3 * i + j] = -ae * (c[i] * f.u[j] + f.u[i] * c[j]) - a * (c[i] * e[j] + e[i] * c[j]) + (i == j ? 2 * a * ae : 0);
    moments(dtau + k, dq2 + 5 * k, T, 1.0);
  }
}

// Product rule on q3 = C^T q2: the first part turns the derivatives of q2 with C held, the second
// applies the derivative of C to q2. C3 holds three 5 x 7 blocks, one per coordinate, 35 apart.
void dm_qddb11x(double* dtau, double* dq2, double* dq3, const double* v, const double* rA, const double* rB) {
  double C[35], C3[105], tau, q2[5];
  dm_q2ddb11x(dtau, dq2, v, rA, rB);
  dm_q2ddb11(&tau, q2, v, rA, rB);
  dm_q32(C, rA, rB);
  dm_q32x(C3, rA, rB);
  for (int k = 0; k < 3; ++k) {
    double a[7], b[7];
    octupole(a, C, dq2 + 5 * k);
    octupole(b, C3 + 35 * k, q2);
    for (int m = 0; m < 7; ++m) dq3[7 * k + m] = a[m] + b[m];
  }
}

void dm_u2ddb11x(const double* u0, const double* u5, double* Y9, const double* v, const double* rA, const double* rB) {
  const Frame f = frame(rA, rB);
  double G[9], c[3], Gv[3], Gu[3];
  potential(G, *u0, u5);
  cart(c, v);
  for (int i = 0; i < 3; ++i) {
    Gv[i] = G[3 * i] * c[0] + G[3 * i + 1] * c[1] + G[3 * i + 2] * c[2];
    Gu[i] = G[3 * i] * f.u[0] + G[3 * i + 1] * f.u[1] + G[3 * i + 2] * f.u[2];
  }
  const double a = dot(c, f.u), b = dot(f.u, Gv), t = G[0] + G[4] + G[8];
  // The vectors Gv and Gu and the trace are shared by the three rows; each row replaces u by e in
  // one factor at a time of the gradient formula in vgrad.
  for (int k = 0; k < 3; ++k) {
    // The change of g along e = du/drA_k at fixed v and G.
    double e[3], Ge[3];
    for (int m = 0; m < 3; ++m) e[m] = J(f, m, k);
    for (int i = 0; i < 3; ++i) Ge[i] = G[3 * i] * e[0] + G[3 * i + 1] * e[1] + G[3 * i + 2] * e[2];
    const double ae = dot(c, e), be = dot(e, Gv);
    double g[3];
    for (int i = 0; i < 3; ++i)
      g[i] = -2 * (e[i] * b + f.u[i] * be + ae * Gu[i] + a * Ge[i]) + 2 * t * (ae * f.u[i] + a * e[i]);
    add_vorder(Y9 + 3 * k, g);
  }
}

void dm_uddb11x(const double* u0, const double* u5, const double* u7, double* Y9, const double* v, const double* rA,
                const double* rB) {
  double C[35], C3[105], w5[5];
  dm_q32(C, rA, rB);
  dm_q32x(C3, rA, rB);
  folded(w5, u5, u7, C);
  dm_u2ddb11x(u0, w5, Y9, v, rA, rB);
  const double zero = 0;
  // The folded potential moves with rA too, because C does. The v-gradient is linear in the
  // potential, so this share is the plain gradient for (dC/drA_k) u7 with no trace part, added to
  // the row already there.
  for (int k = 0; k < 3; ++k) {
    double c5[5];
    const double nil[5] = {0, 0, 0, 0, 0};
    folded(c5, nil, u7, C3 + 35 * k);
    dm_u2ddb11(&zero, c5, Y9 + 3 * k, v, rA, rB);
  }
}

void dm_q2ddb11g(double* g3, const double* u0, const double* u5, const double* v, const double* rA, const double* rB) {
  const Frame f = frame(rA, rB);
  double G[9], c[3], fu[3];
  potential(G, *u0, u5);
  cart(c, v);
  ufunc(fu, nullptr, G, c, f.u);
  rgrad(g3, f, fu);
}

void dm_qddb11g(double* g3, const double* u0, const double* u5, const double* u7, const double* v, const double* rA,
                const double* rB) {
  double C[35], w5[5], tau, q2[5], W[35];
  dm_q32(C, rA, rB);
  folded(w5, u5, u7, C);
  dm_q2ddb11g(g3, u0, w5, v, rA, rB);
  dm_q2ddb11(&tau, q2, v, rA, rB);
  // At fixed q2 and u7 the octupole energy is the sum of W times C, so W is the weight that
  // dm_q32g needs for the share coming from the rotation of C.
  for (int r = 0; r < 5; ++r)
    for (int m = 0; m < 7; ++m) W[7 * r + m] = q2[r] * u7[m];
  dm_q32g(g3, W, rA, rB);
}

void dm_q2ddb11h(double* h6, const double* u0, const double* u5, const double* v, const double* rA, const double* rB) {
  const Frame f = frame(rA, rB);
  double G[9], c[3], fu[3], fuu[9];
  potential(G, *u0, u5);
  cart(c, v);
  ufunc(fu, fuu, G, c, f.u);
  rhess(h6, f, fu, fuu);
}

void dm_qddb11h(double* h6, const double* u0, const double* u5, const double* u7, const double* v, const double* rA,
                const double* rB) {
  double C[35], C3[105], w5[5], tau, q2[5], W[35], Jk[3][3] = {};
  dm_q32(C, rA, rB);
  dm_q32x(C3, rA, rB);
  folded(w5, u5, u7, C);
  dm_q2ddb11h(h6, u0, w5, v, rA, rB);
  const double zero = 0, nil[5] = {0, 0, 0, 0, 0};
  // Row k holds the rA-gradient of the contraction with dC/drA_k in place of C, the mixed part of
  // the second derivative. dm_q2ddb11g adds, so Jk has to start from zero.
  for (int k = 0; k < 3; ++k) {
    double c5[5];
    folded(c5, nil, u7, C3 + 35 * k);
    dm_q2ddb11g(Jk[k], &zero, c5, v, rA, rB);
  }
  for (int k = 0, p = 0; k < 3; ++k)
    for (int l = 0; l <= k; ++l, ++p) h6[p] += Jk[k][l] + Jk[l][k];
  dm_q2ddb11(&tau, q2, v, rA, rB);
  for (int r = 0; r < 5; ++r)
    for (int m = 0; m < 7; ++m) W[7 * r + m] = q2[r] * u7[m];
  dm_q32h(h6, W, rA, rB);
}

void dm_qddb11g_test(const double* U, const double* u5, const double* u7, const double* v, double* rA,
                     const double* rB) {
  constexpr double h = 0x1p-16;
  double g[3] = {0, 0, 0}, Y9[9] = {0};
  dm_qddb11g(g, U, u5, u7, v, rA, rB);
  dm_uddb11x(U, u5, u7, Y9, v, rA, rB);
  // Holds rA by pointer, so each call sees the shifted coordinate. It returns the contraction at
  // that point and leaves the v-gradient in y, cleared first because dm_u2ddb11 adds.
  auto at = [&](double* y) {
    double tau, q2[5], C[35], q3[7], w5[5];
    dm_q2ddb11(&tau, q2, v, rA, rB);
    dm_q32(C, rA, rB);
    octupole(q3, C, q2);
    double E = U[0] * tau;
    for (int r = 0; r < 5; ++r) E += u5[r] * q2[r];
    for (int m = 0; m < 7; ++m) E += u7[m] * q3[m];
    folded(w5, u5, u7, C);
    y[0] = y[1] = y[2] = 0;
    dm_u2ddb11(U, w5, y, v, rA, rB);
    return E;
  };
  for (int k = 0; k < 3; ++k) {
    const double r0 = rA[k];
    double yp[3], ym[3];
    rA[k] = r0 + h;
    const double Ep = at(yp);
    rA[k] = r0 - h;
    const double Em = at(ym);
    // Put back from the saved value and not by adding h again, so no rounding is left in the
    // caller's coordinates.
    rA[k] = r0;
    // 32768 is 2^15, that is 1 / (2h) for h = 2^-16.
    std::printf("g%c = %13.10lf (%13.10lf)\n", "xyz"[k], g[k], g[k] - (Ep - Em) * 32768);
    double num[3];
    for (int c = 0; c < 3; ++c) num[c] = (yp[c] - ym[c]) * 32768;
    prmat(Y9 + 3 * k, 1, 3, 0);
    prmat(num, 1, 3, 0);
  }
}

}  // namespace qv
