// C6 model 4: per point P = rho omega0^(-3/2) and the (capped) ratio x =
// kappa / omega0 from fc6n2, v = x / a^2, and the four quantities
// q = w P (1, v, v^(1/2), v^(-3/4)). The pair kernel with D = r^2 + a^2,
// y = a^2 / D, b = -0.75 s / D^3 is the symmetric block
//   K00 = b (1 + 3y - 8y^2), K01 = K10 = b (y^2 - 1.5y), K22 = 2.8 b y^2,
//   K33 = 3.2 b y^2, all others 0,
// and E = (1/2) sum_ij q_i^T K_ij q_j; it tends to -0.75 q_i0 q_j0 / r^6.
// With t = b y, c = b y^2 and d = x_i - x_j the pair energy e = q_i^T K q_j
// has de/dx_i = (2/D) G d and d2e/dx_i dx_i = (2/D) G delta + F d d, where
//   G = (-3b - 12t + 40c) q_i0 q_j0 + (6t - 5c)(q_i0 q_j1 + q_i1 q_j0)
//       - 14c q_i2 q_j2 - 16c q_i3 q_j3,
//   F = (4/D^2) [(12b + 60t - 240c) q_i0 q_j0 + (30c - 30t)(q_i0 q_j1 + q_i1 q_j0)
//       + 84c q_i2 q_j2 + 96c q_i3 q_j3].
//
// Tests: tests/dft/c6/c6_models_test.cpp.
#include <cmath>

#include "dft/c6/c6_local_response.hpp"
#include "dft/c6/c6_models.hpp"
#include "dft/c6/c6_pairs.hpp"

namespace qv {

namespace {

constexpr double kTiny = 5.421010862427522e-20;  // 2^-64

// phi_k(v) = 1, v, v^(1/2), v^(-3/4) with first and second derivatives.
void phis(double phi[4][3], double v) {
  const double r = std::sqrt(v), q = std::sqrt(r);
  phi[0][0] = 1.0, phi[0][1] = 0.0, phi[0][2] = 0.0;
  phi[1][0] = v, phi[1][1] = 1.0, phi[1][2] = 0.0;
  phi[2][0] = r, phi[2][1] = 0.5 / r, phi[2][2] = -0.25 / (r * v);
  phi[3][0] = 1.0 / (r * q), phi[3][1] = -0.75 * phi[3][0] / v, phi[3][2] = (21.0 / 16.0) * phi[3][0] / (v * v);
}

// Derivatives (six slots in rho, s) of the unweighted quantities q'_k = P phi_k(v).
void quantities(double dq[4][6], const double* pd, const double* par, int variant, int n) {
  double P[6] = {0, 0, 0, 0, 0, 0}, X[6] = {0, 0, 0, 0, 0, 0};
  fc6n2_six(P, X, par, variant, n, pd[0], c6_sigma(pd));
  const double a2 = par[3] * par[3];
  double v[6];
  for (int k = 0; k < 6; ++k) v[k] = X[k] / a2;
  double phi[4][3];
  phis(phi, v[0]);
  for (int k = 0; k < 4; ++k) {
    const double f = phi[k][0], f1 = phi[k][1], f2 = phi[k][2];
    dq[k][0] = P[0] * f;
    if (n < 1) continue;
    // (P phi(v))_a = P_a phi + P phi' v_a; (..)_ab = P_ab phi + phi' (P_a v_b + P_b v_a) + P (phi'' v_a v_b + phi' v_ab).
    dq[k][1] = P[1] * f + P[0] * f1 * v[1];
    dq[k][2] = P[2] * f + P[0] * f1 * v[2];
    if (n < 2) continue;
    const int pr[3][2] = {{1, 1}, {1, 2}, {2, 2}};
    for (int m = 0; m < 3; ++m) {
      const int a = pr[m][0], b = pr[m][1];
      dq[k][3 + m] = P[3 + m] * f + f1 * (P[a] * v[b] + P[b] * v[a]) + P[0] * (f2 * v[a] * v[b] + f1 * v[3 + m]);
    }
  }
}

// The kernel's scalars at squared distance R.
struct Kern {
  double D, b, t, c;
};
Kern kern(double R, double s, double a2) {
  Kern k;
  k.D = R + a2;
  const double y = a2 / k.D;
  k.b = -0.75 * s / (k.D * k.D * k.D);
  k.t = k.b * y;
  k.c = k.t * y;
  return k;
}

// The pairs of a block pair with both first quantities positive.
template <class Visit>
void pairs(const double* q, int i0, int j0, int ni, int nj, Visit visit) {
  for (int j = j0; j < j0 + nj; ++j) {
    if (!(q[4 * j] > 0.0)) continue;
    const int iend = i0 == j0 ? j + 1 : i0 + ni;
    for (int i = i0; i < iend; ++i)
      if (q[4 * i] > 0.0) visit(i, j, i == j ? 0.5 : 1.0);
  }
}

}  // namespace

void c6_4_di(double* q, const double* pd, const double* par, int variant, double w) {
  if (pd[0] * w <= kTiny) {
    q[0] = q[1] = q[2] = q[3] = 0.0;
    return;
  }
  double P[6], X[6];
  fc6n2_six(P, X, par, variant, 0, pd[0], c6_sigma(pd));
  const double v = X[0] / (par[3] * par[3]), r = std::sqrt(v);
  const double wp = w * P[0];
  q[0] = wp;
  q[1] = wp * v;
  q[2] = wp * r;
  q[3] = wp / (r * std::sqrt(r));
}

void c6_4_vi(double* v, const double* pd, const double* U, const double* par, int variant, double w) {
  if (pd[0] * w <= kTiny) {
    for (int k = 0; k < (U != nullptr ? 4 : 16); ++k) v[k] = 0.0;
    return;
  }
  double dq[4][6];
  quantities(dq, pd, par, variant, 1);
  const double* g = pd + 1;
  if (U != nullptr) {
    double r = 0.0, s = 0.0;
    for (int k = 0; k < 4; ++k) {
      r += U[k] * dq[k][1];
      s += U[k] * dq[k][2];
    }
    v[0] = r;
    for (int m = 0; m < 3; ++m) v[1 + m] = 2.0 * s * g[m];
    return;
  }
  for (int k = 0; k < 4; ++k) {
    v[4 * k] = dq[k][1];
    for (int m = 0; m < 3; ++m) v[4 * k + 1 + m] = 2.0 * dq[k][2] * g[m];
  }
}

void c6_4_vvi(double* v, double* h, double* z, const double* pd, const double* U, const double* par, double w,
              int variant) {
  for (int k = 0; k < 4; ++k) z[k] = 0.0;
  if (pd[0] * w <= kTiny) {
    for (int k = 0; k < 4; ++k) v[k] = 0.0;
    for (int k = 0; k < 10; ++k) h[k] = 0.0;
    return;
  }
  double dq[4][6];
  quantities(dq, pd, par, variant, 2);
  double F[6] = {0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 4; ++k)
    for (int m = 0; m < 6; ++m) F[m] += U[k] * dq[k][m];
  const double* g = pd + 1;
  v[0] = F[1];
  for (int m = 0; m < 3; ++m) v[1 + m] = 2.0 * F[2] * g[m];
  h[0] = F[3];
  for (int m = 0; m < 3; ++m) h[1 + m] = 2.0 * F[4] * g[m];
  int n = 4;
  for (int b = 0; b < 3; ++b)
    for (int a = 0; a <= b; ++a) h[n++] = (a == b ? 2.0 * F[2] : 0.0) + 4.0 * F[5] * g[a] * g[b];
}

void c6_4_fuij(double* K, const double* xi, const double* xj, double s, double a2) {
  double d[3];
  const Kern k = kern(c6_dist2(xi, xj, d), s, a2);
  for (int m = 0; m < 16; ++m) K[m] = 0.0;
  K[0] = k.b + 3.0 * k.t - 8.0 * k.c;
  K[1] = K[4] = k.c - 1.5 * k.t;
  K[10] = 2.8 * k.c;
  K[15] = 3.2 * k.c;
}

void c6_4_fij(double* ui, double* uj, const double* qi, const double* qj, const double* xi, const double* xj, double s,
              double a2) {
  double d[3];
  const Kern k = kern(c6_dist2(xi, xj, d), s, a2);
  const double k00 = k.b + 3.0 * k.t - 8.0 * k.c, k01 = k.c - 1.5 * k.t, k22 = 2.8 * k.c, k33 = 3.2 * k.c;
  ui[0] += k00 * qj[0] + k01 * qj[1];
  ui[1] += k01 * qj[0];
  ui[2] += k22 * qj[2];
  ui[3] += k33 * qj[3];
  uj[0] += k00 * qi[0] + k01 * qi[1];
  uj[1] += k01 * qi[0];
  uj[2] += k22 * qi[2];
  uj[3] += k33 * qi[3];
}

void c6_4_fxij(double* ui, double* uj, double* g, const double* qi, const double* qj, const double* xi, double s,
               double a2, const double* xj) {
  double d[3];
  const Kern k = kern(c6_dist2(xi, xj, d), s, a2);
  c6_4_fij(ui, uj, qi, qj, xi, xj, s, a2);
  const double G = (-3.0 * k.b - 12.0 * k.t + 40.0 * k.c) * qi[0] * qj[0] +
                   (6.0 * k.t - 5.0 * k.c) * (qi[0] * qj[1] + qi[1] * qj[0]) - 14.0 * k.c * qi[2] * qj[2] -
                   16.0 * k.c * qi[3] * qj[3];
  for (int m = 0; m < 3; ++m) g[m] = 2.0 / k.D * G * d[m];
}

void c6_4_fxyij(double* dui, double* duj, double* h, const double* qi, const double* qj, const double* xi, double s,
                double a2, const double* xj) {
  double d[3];
  const Kern k = kern(c6_dist2(xi, xj, d), s, a2);
  const double c0 = -3.0 * k.b - 12.0 * k.t + 40.0 * k.c, c1 = 6.0 * k.t - 5.0 * k.c;
  const double c2 = -14.0 * k.c, c3 = -16.0 * k.c;
  const double G = c0 * qi[0] * qj[0] + c1 * (qi[0] * qj[1] + qi[1] * qj[0]) + c2 * qi[2] * qj[2] + c3 * qi[3] * qj[3];
  const double F = 4.0 / (k.D * k.D) *
                   ((12.0 * k.b + 60.0 * k.t - 240.0 * k.c) * qi[0] * qj[0] +
                    (30.0 * k.c - 30.0 * k.t) * (qi[0] * qj[1] + qi[1] * qj[0]) + 84.0 * k.c * qi[2] * qj[2] +
                    96.0 * k.c * qi[3] * qj[3]);
  const double t = 2.0 / k.D;
  // du_i/dx_i and du_j/dx_i, axis-major (4 axis + quantity).
  const double gi[4] = {c0 * qj[0] + c1 * qj[1], c1 * qj[0], c2 * qj[2], c3 * qj[3]};
  const double gj[4] = {c0 * qi[0] + c1 * qi[1], c1 * qi[0], c2 * qi[2], c3 * qi[3]};
  for (int m = 0; m < 3; ++m)
    for (int c = 0; c < 4; ++c) {
      dui[4 * m + c] = t * gi[c] * d[m];
      duj[4 * m + c] = t * gj[c] * d[m];
    }
  int n = 0;
  for (int b = 0; b < 3; ++b)
    for (int a = 0; a <= b; ++a) h[n++] = (a == b ? t * G : 0.0) + F * d[a] * d[b];
}

void c6_4_E_n2(double* u, const double* q, const double* x, int i0, int j0, int ni, double a, int nj) {
  const double a2 = a * a;
  pairs(q, i0, j0, ni, nj, [&](int i, int j, double s) {
    c6_4_fij(u + 4 * i, u + 4 * j, q + 4 * i, q + 4 * j, x + 3 * i, x + 3 * j, s, a2);
  });
}

void c6_4_Ev_n2(double* u, double*, const double* q, const double* x, int i0, int j0, double a, int ni, int nj) {
  c6_4_E_n2(u, q, x, i0, j0, ni, a, nj);
}

void c6_4_Ex_n2(double* u, double* grad, const double* q, const double* x, const int* atom, int i0, double a, int j0,
                int ni, int nj) {
  const double a2 = a * a;
  pairs(q, i0, j0, ni, nj, [&](int i, int j, double s) {
    double g[3];
    c6_4_fxij(u + 4 * i, u + 4 * j, g, q + 4 * i, q + 4 * j, x + 3 * i, s, a2, x + 3 * j);
    for (int m = 0; m < 3; ++m) {
      grad[3 * atom[i] + m] += g[m];
      grad[3 * atom[j] + m] -= g[m];
    }
  });
}

void c6_4_Eux_n2(double* dudR, const double* q, const double* x, const int* atom, int natom, int i0, double a, int j0,
                 int ni, int nj, const double* off) {
  const double a2 = a * a;
  const long row = 4L * 3 * natom;
  pairs(q, i0, j0, ni, nj, [&](int i, int j, double s) {
    double dui[12], duj[12], h[6];
    c6_4_fxyij(dui, duj, h, q + 4 * i, q + 4 * j, x + 3 * i, s, a2, x + 3 * j);
    if (off != nullptr) {
      c6_add_turned<4>(dudR, nullptr, i, j, atom[i], atom[j], natom, dui, duj, nullptr, off);
      return;
    }
    double* ri = dudR + row * i;
    double* rj = dudR + row * j;
    for (int m = 0; m < 3; ++m)
      for (int c = 0; c < 4; ++c) {
        ri[4 * (3 * atom[i] + m) + c] += dui[4 * m + c];
        ri[4 * (3 * atom[j] + m) + c] -= dui[4 * m + c];
        rj[4 * (3 * atom[i] + m) + c] += duj[4 * m + c];
        rj[4 * (3 * atom[j] + m) + c] -= duj[4 * m + c];
      }
  });
}

void c6_4_Exy_n2(double* dudR, double* hess, const double* q, const double* x, const int* atom, int natom, double a,
                 int i0, int j0, int ni, int nj, const double* off) {
  const double a2 = a * a;
  const long row = 4L * 3 * natom;
  pairs(q, i0, j0, ni, nj, [&](int i, int j, double s) {
    double dui[12], duj[12], h[6];
    c6_4_fxyij(dui, duj, h, q + 4 * i, q + 4 * j, x + 3 * i, s, a2, x + 3 * j);
    if (off != nullptr) {
      c6_add_turned<4>(dudR, hess, i, j, atom[i], atom[j], natom, dui, duj, h, off);
      return;
    }
    double* ri = dudR + row * i;
    double* rj = dudR + row * j;
    for (int m = 0; m < 3; ++m)
      for (int c = 0; c < 4; ++c) {
        ri[4 * (3 * atom[i] + m) + c] += dui[4 * m + c];
        ri[4 * (3 * atom[j] + m) + c] -= dui[4 * m + c];
        rj[4 * (3 * atom[i] + m) + c] += duj[4 * m + c];
        rj[4 * (3 * atom[j] + m) + c] -= duj[4 * m + c];
      }
    const int P = atom[i], Q = atom[j];
    if (P == Q) return;
    c6_add_block(hess, P, P, h, 1.0);
    c6_add_block(hess, Q, Q, h, 1.0);
    c6_add_block(hess, P > Q ? P : Q, P > Q ? Q : P, h, -1.0);
  });
}

void c6_4_Eu_n2(double* du, const double* dq, const double* q, const double* x, int m, int i0, double a, int j0, int ni,
                int nj, const int* atom, int dense) {
  const double a2 = a * a;
  pairs(q, i0, j0, ni, nj, [&](int i, int j, double s) {
    double K[16];
    c6_4_fuij(K, x + 3 * i, x + 3 * j, s, a2);
    double* yi = du + 4L * m * i;
    double* yj = du + 4L * m * j;
    const double* di = dq + 4L * m * i;
    const double* dj = dq + 4L * m * j;
    c6_pair_columns(m, dense, atom, i, j, [&](int c0, int c1, auto to_i, auto to_j) {
      if (i == j) {
        for (int c = c0; c < c1; ++c)
          for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) {
              if constexpr (to_i) yi[4 * c + r] += K[4 * r + k] * dj[4 * c + k];
              if constexpr (to_j) yj[4 * c + r] += K[4 * r + k] * di[4 * c + k];
            }
        return;
      }
      // Two points: each entry takes its four terms in the same order, held
      // in registers.
      for (int c = c0; c < c1; ++c) {
        if constexpr (to_i) c6_add_product<4>(yi + 4 * c, K, 4, 1, dj + 4 * c);
        if constexpr (to_j) c6_add_product<4>(yj + 4 * c, K, 4, 1, di + 4 * c);
      }
    });
  });
}

}  // namespace qv
