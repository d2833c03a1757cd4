// The atomic block function with mixing angle: objective, gradient and
// second-derivative matrix in (v, phi), their derivatives over the summed
// blocks, and the implicit-function derivatives of the solution,
// dx = -H^-1 Y dQ. Tested by tests/models/dm/block_function_test.cpp against
// central differences and a Newton solution of the atom's problem; the
// second-order adjoint as the third derivatives of F folded with dx/dQ.
#include "models/dm/electronic/dm_fdda11.hpp"

#include <cmath>

#include "models/dm/electronic/dm_m4444.hpp"
#include "models/dm/electronic/dm_mm4.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Packed lower index for either order of i and j; in the 10x10 matrix the v part fills 0 to 44,
// the phi row 45 to 53 and the phi corner 54.
constexpr int pk(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }
// Trace weights of the packed 4x4 elements: an off-diagonal one stands for two mirror entries and
// counts twice.
constexpr double kW[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};
constexpr bool diagonal(int k) { return k == 0 || k == 2 || k == 5 || k == 9; }

// Class weight of element k from (ss, sp, pp).
double weight(int k, double ss, double sp, double pp) { return k == 0 ? ss : (k == 1 || k == 3 || k == 6) ? sp : pp; }

struct Angle {
  double c, s;
  double w[3], w1[3], w2[3];  // s, s', s'' (ss, sp, pp)
};

// At phi = 0 (c = 1, s = 0) this gives w = (1, 0, 0), w1 = (0, 0.5, 0) and w2 = (-0.5, 0, 0.5).
Angle angle(double c, double s) {
  return {c, s, {(1 + c) / 2, s / 2, (1 - c) / 2}, {-s / 2, c / 2, s / 2}, {-c / 2, -s / 2, c / 2}};
}

// W = Q0 + s Q1, W' = s' Q1, W'' = s'' Q1, R = D^2 + W.
struct Blocks {
  double W[10], W1[10], W2[10], R[10];
};

// dm_m4s fills W with the weighted Q1 before Q0 is added, so the two steps cannot be swapped. W1
// and W2 have no Q0 part, as Q0 does not depend on the angle.
Blocks blocks(const double* D, const double* Q, const Angle& a) {
  Blocks b;
  dm_m4s(b.W, Q + 10, a.w[0], a.w[1], a.w[2]);
  for (int k = 0; k < 10; ++k) b.W[k] += Q[k];
  dm_m4s(b.W1, Q + 10, a.w1[0], a.w1[1], a.w1[2]);
  dm_m4s(b.W2, Q + 10, a.w2[0], a.w2[1], a.w2[2]);
  dm_mm4ss0(b.R, D);
  for (int k = 0; k < 10; ++k) b.R[k] += b.W[k];
  return b;
}

double tr(const double* x, const double* y) { return dm_m4t(x, y, 1, 1, 1); }

// E^T(2 {X, Y}).
void grad_anti(double* g, const double* x, const double* y) {
  double t[10];
  dm_mm4sss(t, x, y);
  for (double& v : t) v *= 2;
  dm_m4_1(g, t);
}

// G at the block D (trace included); sinr = (b/2) sin(phi - phi0).
void gradient(double* G, const double* D, const Blocks& b, const double* Q, const Angle& a, double sinr) {
  // From F = Tr(R^2), dF = 2 Tr(R {D, dD}) = Tr(2 {R, D} dD), which grad_anti projects onto the
  // nine v directions.
  grad_anti(G, b.R, D);
  // 2 Tr(R W'), with the factor 2 folded into the weights: 2 w1 = (-s, c, s).
  G[9] = dm_m4t(b.R, Q + 10, -a.s, a.c, a.s) + sinr;
}

// H at D; cosr = (b/2) cos(phi - phi0).
void hessian(double* H, const double* D, const Blocks& b, const double* Q, const Angle& a, double cosr) {
  double X[10];
  dm_mm4ss0(X, D);
  // The v-v part is 4 Tr(A D B D) + 2 Tr((R + D^2) {A, B}) for directions A and B. The extra D^2
  // comes from the product of the two first derivatives of R.
  for (int k = 0; k < 10; ++k) X[k] = b.R[k] + X[k];  // W + 2 D^2
  dm_M4444_11(H, X);
  dm_MM4444_11(H, D);
  for (int k = 0; k < 45; ++k) H[k] *= 4;
  // D does not depend on phi, so the mixed v-phi row only sees R change by W'.
  grad_anti(H + 45, b.W1, D);
  // 2 Tr(R W'') + 2 Tr(W' W'), again with the 2 folded into the weights, plus the curvature of the
  // reference term.
  H[54] = dm_m4t(b.R, Q + 10, -a.c, -a.s, a.c) + dm_m4t(b.W1, Q + 10, -a.s, a.c, a.s) + cosr;
}

// y must not overlap x: each y[i] is stored while later rows still read the whole of x.
void mul10(double* y, const double* P, const double* x, double s) {
  for (int i = 0; i < 10; ++i) {
    double t = 0;
    for (int j = 0; j < 10; ++j) t += P[pk(i, j)] * x[j];
    y[i] = s * t;
  }
}

// D = E v + c E00.
void block(double* D, const double* x, double c) {
  dm_m4_2(D, x);
  D[0] += c;
}

// The second-order forms are third derivatives of F along three directions,
// each a change (A = E u_v, u_phi, dQ0, dQ1) of the variables and the summed
// blocks: with R_a, R_ab, R_abc the derivatives of R = D^2 + W,
//   F_abc = 2 [Tr(R_ac R_b) + Tr(R_a R_bc) + Tr(R_c R_ab) + Tr(R R_abc)]
//           - (b/2) sin(phi - phi0) u_a u_b u_c (phi parts).
struct Dir {
  // Everything starts at zero, so a direction sets only the parts it moves.
  double A[10] = {}, p = 0, Q0[10] = {}, Q1[10] = {};
};

struct Point {
  Angle a;
  Blocks k;
  double D[10], W3[10], ref3;
};

Point point(const double* D, const double* Q, const double* cs, const double* g) {
  Point t{angle(cs[0], cs[1]), blocks(D, Q, angle(cs[0], cs[1])), {}, {}, 0};
  for (int m = 0; m < 10; ++m) t.D[m] = D[m];
  // The weights are s''' = (sin/2, -cos/2, -sin/2), the derivative of w2.
  dm_m4s(t.W3, Q + 10, cs[1] / 2, -cs[0] / 2, -cs[1] / 2);
  // -(b/2) sin(phi - phi0) written through g = b (cos phi0, sin phi0). A null g gives 0, which is
  // enough when one of the three directions leaves phi fixed, because the term is multiplied by
  // all three phi parts.
  t.ref3 = g ? 0.5 * (cs[0] * g[1] - cs[1] * g[0]) : 0;
  return t;
}

Dir dir_x(int i) {
  Dir d;
  if (i == 9) {
    d.p = 1;
    return d;
  }
  double u[9] = {};
  u[i] = 1;
  dm_m4_2(d.A, u);
  return d;
}

// A unit packed element, so an off-diagonal j moves both mirror entries of the block.
Dir dir_q(int j) {
  Dir d;
  if (j < 10)
    d.Q0[j] = 1;
  else
    d.Q1[j - 10] = 1;
  return d;
}

Dir dir_y(const double* y) {
  Dir d;
  dm_m4_2(d.A, y);
  d.p = y[9];
  return d;
}

// First derivative of R = D^2 + Q0 + s Q1: {A, D}, the weighted change of Q1, the turn of the
// angle and the change of Q0.
void r1(double* R, const Point& t, const Dir& a) {
  dm_mm4sss(R, a.A, t.D);
  dm_m4sa(R, a.Q1, t.a.w[0], t.a.w[1], t.a.w[2]);
  for (int m = 0; m < 10; ++m) R[m] += a.p * t.k.W1[m] + a.Q0[m];
}

// Q0 enters R linearly and alone, so it has no second-derivative term; Q1 couples with the angle
// through s', once for each assignment of the two directions.
void r2(double* R, const Point& t, const Dir& a, const Dir& b) {
  dm_mm4sss(R, a.A, b.A);
  const double* s1 = t.a.w1;
  dm_m4sa(R, a.Q1, b.p * s1[0], b.p * s1[1], b.p * s1[2]);
  dm_m4sa(R, b.Q1, a.p * s1[0], a.p * s1[1], a.p * s1[2]);
  for (int m = 0; m < 10; ++m) R[m] += a.p * b.p * t.k.W2[m];
}

// D^2 is quadratic, so it adds nothing to R_abc, which holds only s''' Q1 and the three ways of
// pairing one change of Q1 with two of the angle. The result does not depend on the order of the
// directions.
double third(const Point& t, const Dir& a, const Dir& b, const Dir& c) {
  double Ra[10], Rb[10], Rc[10], Rab[10], Rac[10], Rbc[10], Rabc[10];
  r1(Ra, t, a);
  r1(Rb, t, b);
  r1(Rc, t, c);
  r2(Rab, t, a, b);
  r2(Rac, t, a, c);
  r2(Rbc, t, b, c);
  const double ppp = a.p * b.p * c.p;
  for (int m = 0; m < 10; ++m) Rabc[m] = ppp * t.W3[m];
  const double* s2 = t.a.w2;
  dm_m4sa(Rabc, c.Q1, a.p * b.p * s2[0], a.p * b.p * s2[1], a.p * b.p * s2[2]);
  dm_m4sa(Rabc, b.Q1, a.p * c.p * s2[0], a.p * c.p * s2[1], a.p * c.p * s2[2]);
  dm_m4sa(Rabc, a.Q1, b.p * c.p * s2[0], b.p * c.p * s2[1], b.p * c.p * s2[2]);
  return 2 * (tr(Rac, Rb) + tr(Ra, Rbc) + tr(Rc, Rab) + tr(t.k.R, Rabc)) + t.ref3 * ppp;
}

void zH(double* Hy, const Point& t, const Dir& y) {
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j <= i; ++j) Hy[pk(i, j)] = third(t, y, dir_x(i), dir_x(j));
}

void zV(double* V, const Point& t, const Dir& y) {
  for (int j = 0; j < 20; ++j) {
    const Dir q = dir_q(j);
    for (int i = 0; i < 10; ++i) V[10 * j + i] = third(t, y, dir_x(i), q);
  }
}

}  // namespace

void dm_zHdda11(double* Hy, const double* y, const double* D, const double* Q, const double* cs, const double* g) {
  zH(Hy, point(D, Q, cs, g), dir_y(y));
}

void dm_zVdda11(double* V, const double* y, const double* D, const double* Q, const double* cs) {
  zV(V, point(D, Q, cs, nullptr), dir_y(y));
}

void dm_zWdda11(double* ZZ, const double* y, const double* cs) {
  const Angle a = angle(cs[0], cs[1]);
  for (int k = 0; k < 10; ++k) {
    // G_phi = 2 Tr(R W') is the only component of G not linear in Q. Element k gives 2 kW s'
    // between Q0_k and Q1_k and 4 kW s s' for Q1_k twice; different elements do not couple.
    const double pk_ = 2 * y[9] * kW[k] * weight(k, a.w1[0], a.w1[1], a.w1[2]);
    ZZ[pk(10 + k, k)] += pk_;
    ZZ[pk(10 + k, 10 + k)] += 2 * weight(k, a.w[0], a.w[1], a.w[2]) * pk_;
  }
}

void dm_fz1dda11(double* out, const double* u, const double* x, const double* Q, const double* dQ, double c) {
  double D[10];
  block(D, x, c);
  const double cs[2] = {std::cos(x[9]), std::sin(x[9])};
  // The null reference is enough because dq has no phi part.
  const Point t = point(D, Q, cs, nullptr);
  const Dir du = dir_y(u);
  Dir dq;
  for (int m = 0; m < 10; ++m) {
    dq.Q0[m] = dQ[m];
    dq.Q1[m] = dQ[10 + m];
  }
  for (int i = 0; i < 10; ++i) out[i] = third(t, du, dir_x(i), dq);
}

void dm_zzdda11(double* ZZ, const double* U, const double* uphi, const double* D, const double* Q, const double* cs,
                const double* g, int atom) {
  double A[55], w[10], y[10], Y[200], K[200], V[200], Hy[55];
  dm_Adda11(A, D, Q, cs, g, atom);
  dm_m4_1(w, U);
  w[9] = uphi[0];
  // Adjoint vector y = -A dL/dx, with dL/dx = (E^T U, uphi); K below holds the columns dx/dQ.
  mul10(y, A, w, -1);
  dm_Ydda11(Y, D, Q, cs);
  for (int j = 0; j < 20; ++j) mul10(K + 10 * j, A, Y + 10 * j, -1);
  const Point t = point(D, Q, cs, g);
  const Dir dy = dir_y(y);
  zV(V, t, dy);
  zH(Hy, t, dy);
  for (int j = 0; j < 20; ++j) {
    double h[10];
    // Half of Hy K is added to V, so the symmetric sum K^T V + V^T K below yields both mixed terms
    // and K^T Hy K exactly once.
    mul10(h, Hy, K + 10 * j, 0.5);
    for (int i = 0; i < 10; ++i) V[10 * j + i] += h[i];
  }
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0;
      for (int r = 0; r < 10; ++r) s += K[10 * i + r] * V[10 * j + r] + V[10 * i + r] * K[10 * j + r];
      // Assigned, not added, so ZZ needs no clearing; dm_zWdda11 adds to it and has to come after
      // this loop.
      ZZ[pk(i, j)] = s;
    }
  dm_zWdda11(ZZ, y, cs);
}

void dm_fdda11(double* F, double* G, double* H, const double* x, const double* Q, double c, double phi0, double b) {
  const Angle a = angle(std::cos(x[9]), std::sin(x[9]));
  const double d = x[9] - phi0;
  double D[10];
  block(D, x, c);
  const Blocks k = blocks(D, Q, a);
  // The reference term is zero at phi = phi0 and reaches its largest size, b, half a turn away.
  if (F) *F = tr(k.R, k.R) + 0.5 * b * (1 - std::cos(d));
  if (!G) return;
  gradient(G, D, k, Q, a, 0.5 * b * std::sin(d));
  if (!H) return;
  hessian(H, D, k, Q, a, 0.5 * b * std::cos(d));
}

void dm_fzdda11(double* Fu, double* Gu, const double* u, const double* x, const double* Q, double c, double phi0,
                double b) {
  double G[10], H[55];
  dm_fdda11(nullptr, G, H, x, Q, c, phi0, b);
  if (Fu) {
    double s = 0;
    for (int k = 0; k < 10; ++k) s += G[k] * u[k];
    *Fu = s;
  }
  if (Gu) mul10(Gu, H, u, 1);
}

void dm_Hdda11(double* H, const double* D, const double* Q, const double* cs, const double* g) {
  const Angle a = angle(cs[0], cs[1]);
  const Blocks k = blocks(D, Q, a);
  // cs . g = b cos(phi - phi0), so neither phi nor phi0 is needed as an angle.
  hessian(H, D, k, Q, a, 0.5 * (cs[0] * g[0] + cs[1] * g[1]));
}

void dm_Adda11(double* A, const double* D, const double* Q, const double* cs, const double* g, int atom) {
  double H[55], V[100], l[10];
  dm_Hdda11(H, D, Q, cs, g);
  jacdiag(H, V, l, 10, 0);
  double scale = 0;
  for (const double x : l) scale = std::fmax(scale, std::fabs(x));
  for (const double x : l)
    if (!std::isfinite(x) || !(std::fabs(x) > 0x1p-40 * scale)) {
      if (atom >= 0)
        stopf(" DM: atom %d: the atomic block function has a singular second-derivative matrix (eigenvalue %.3g)\n",
              atom + 1, x);
      stopf(" DM: the atomic block function has a singular second-derivative matrix (eigenvalue %.3g)\n", x);
    }
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0;
      // V holds eigenvector k in V[10 k ...]. Where all eigenvalues are positive, A is exactly
      // H^-1.
      for (int k = 0; k < 10; ++k) s += V[10 * k + i] * V[10 * k + j] / std::fabs(l[k]);
      A[pk(i, j)] = s;
    }
}

void dm_Ydda11(double* Y, const double* D, const double* Q, const double* cs) {
  const Angle a = angle(cs[0], cs[1]);
  const Blocks k = blocks(D, Q, a);
  for (int i = 0; i < 10; ++i) {
    double e[10] = {};
    e[i] = 1;
    double* y0 = Y + 10 * i;
    double* y1 = Y + 10 * (10 + i);
    // Moving element i of Q0 moves R by the same unit block; for Q1 the move is scaled by the
    // class weight, so its nine v entries are a multiple of these.
    grad_anti(y0, D, e);
    const double si = weight(i, a.w[0], a.w[1], a.w[2]), s1 = weight(i, a.w1[0], a.w1[1], a.w1[2]);
    for (int r = 0; r < 9; ++r) y1[r] = si * y0[r];
    y0[9] = 2 * kW[i] * k.W1[i];
    // 2 Tr(R W') depends on Q1 twice, through R (weight s) and through W' (weight s').
    y1[9] = 2 * kW[i] * (si * k.W1[i] + s1 * k.R[i]);
  }
}

void dm_f1dda11(double* out, const double* x, const double* Q, const double* dQ, double c) {
  double D[10], Y[200];
  block(D, x, c);
  const double cs[2] = {std::cos(x[9]), std::sin(x[9])};
  dm_Ydda11(Y, D, Q, cs);
  for (int r = 0; r < 10; ++r) {
    double s = 0;
    for (int j = 0; j < 20; ++j) s += Y[10 * j + r] * dQ[j];
    out[r] = s;
  }
}

void dm_Xdda11(double* dphi, double* dD, const double* D, const double* Q, const double* cs, const double* g, int mode,
               int atom) {
  double A[55], Y[200];
  dm_Adda11(A, D, Q, cs, g, atom);
  dm_Ydda11(Y, D, Q, cs);
  for (int j = 0; j < 20; ++j) {
    double k[10];
    mul10(k, A, Y + 10 * j, -1);
    dphi[j] = k[9];
    dm_m4_2(dD + 10 * j, k);
    if (mode >= 0) continue;
    const double wj = kW[j % 10];
    // For j = 1 (off-diagonal, weight 2) element 0 is halved and element 1 kept; for j = 0 element
    // 1 is doubled.
    for (int m = 0; m < 10; ++m) dD[10 * j + m] *= kW[m] / wj;
    dphi[j] /= wj;
  }
}

void dm_zYdda11(double* z, const double* y, const double* D, const double* Q, const double* cs) {
  const Angle a = angle(cs[0], cs[1]);
  const Blocks k = blocks(D, Q, a);
  double B[10];
  dm_m4_2(B, y);
  dm_mm4sss(z, D, B);
  // Completes the Q0 block in place before the Q1 block is formed from it by class weights; the
  // last call then adds 2 y_phi s' R, the change of W' at fixed R.
  for (int m = 0; m < 10; ++m) z[m] = 2 * z[m] + 2 * y[9] * k.W1[m];
  dm_m4s(z + 10, z, a.w[0], a.w[1], a.w[2]);
  dm_m4sa(z + 10, k.R, -a.s * y[9], a.c * y[9], a.s * y[9]);
}

void dm_zdda11(double* z, const double* U, const double* uphi, const double* D, const double* Q, const double* cs,
               const double* g, int atom) {
  double A[55], w[10], y[10];
  dm_Adda11(A, D, Q, cs, g, atom);
  dm_m4_1(w, U);
  w[9] = uphi[0];
  // One adjoint vector serves all 20 elements of Q, so the columns dx/dQ of dm_Xdda11 are not
  // needed here.
  mul10(y, A, w, -1);
  dm_zYdda11(z, y, D, Q, cs);
}

}  // namespace qv
