// The damped pair kernels of the DM classical terms. Every record of a
// radial function f(h) is formed the same way (dm_radial): gradient f'/h d,
// second derivatives (f'' - f'/h)/h^2 d_a d_b + f'/h delta_ab. The damped
// multipole blocks are g T by the product rule, T the bare blocks of
// dm_v0ll (Cartesian derivatives of 1/|d|, falling as |d|^-(la+lb+1)).
// Checked by central differences of every record and block in
// tests/models/dm/pair_kernels_test.cpp.
#include "models/dm/drivers/dm_pair_kernels.hpp"

#include <cmath>

#include "geometry/model_hessian/solid_harmonic_multipoles.hpp"
#include "numlib/numerics/switching.hpp"
#include "models/dm/electronic/dm_data.hpp"

namespace qv {

namespace {

// Packed second derivatives: xx, xy, yy, xz, yz, zz.
constexpr int kA[6] = {0, 0, 1, 0, 1, 2}, kB[6] = {0, 1, 1, 2, 2, 2};

double norm(const double* d) { return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]); }

// Twice the product over the sum, the midpoint as the mean.
void combine(double* b, double* c, double sA, double sB, double tA, double tB) {
  *b = 2 * sA * sB / (sA + sB);
  *c = (tA + tB) / 2;
}

}  // namespace

void dm_radial(double* out, const double* d, double h, double f, double f1, double f2, int order) {
  out[0] = f;
  if (order < 1) return;
  const double a = f1 / h;
  for (int k = 0; k < 3; ++k) out[1 + k] = a * d[k];
  if (order < 2) return;
  const double g = (f2 - a) / (h * h);
  for (int k = 0; k < 6; ++k) out[4 + k] = g * d[kA[k]] * d[kB[k]] + (kA[k] == kB[k] ? a : 0);
}

void dm_fpv(double* out, const double* d, int type, int n, int order, double p1, double p2) {
  const double h = norm(d);
  double f[3] = {};
  if (type == 1) {
    exppn(f, nullptr, 2 * n, order < 2 ? order : 2, p1 * h);
    f[1] *= p1;
    f[2] *= p1 * p1;
  } else {
    double hp = h;
    for (int k = 0; k < n; ++k) hp *= h;  // h^(n+1)
    const double g = std::exp(-p1 * (h - p2)) * std::pow(h / p2, p1 * p2) * hp;
    const double u = (n + 1 + p1 * p2) / h;
    f[0] = g;
    f[1] = (u - p1) * g;
    f[2] = (u * ((n + p1 * p2) / h - 2 * p1) + p1 * p1) * g;
  }
  dm_radial(out, d, h, f[0], f[1], f[2], order);
}

void dm_fvll(double* out, const double* A, const double* B, int type, int la, int lb, double p1, double p2, int order) {
  const double d[3] = {A[0] - B[0], A[1] - B[1], A[2] - B[2]};
  dm_v0ll(out, d, la, lb, order);
  if (type == 0) return;
  double g[10];
  dm_fpv(g, d, type, la + lb, order, p1, p2);
  const int m = (2 * la + 1) * (2 * lb + 1);
  double* T = out;
  if (order >= 2)
    for (int k = 0; k < 6; ++k) {
      double* W = out + (4 + k) * m;
      const double *Ta = out + (1 + kA[k]) * m, *Tb = out + (1 + kB[k]) * m;
      const double ga = g[1 + kA[k]], gb = g[1 + kB[k]], gab = g[4 + k];
      for (int i = 0; i < m; ++i) W[i] = g[0] * W[i] + ga * Tb[i] + gb * Ta[i] + gab * T[i];
    }
  if (order >= 1)
    for (int k = 0; k < 3; ++k) {
      double* W = out + (1 + k) * m;
      for (int i = 0; i < m; ++i) W[i] = g[0] * W[i] + g[1 + k] * T[i];
    }
  for (int i = 0; i < m; ++i) T[i] *= g[0];
}

void dm_fv0(double* out, const double* A, const double* B, int screened, int order, double b, double c) {
  const double d[3] = {A[0] - B[0], A[1] - B[1], A[2] - B[2]};
  const double h = norm(d);
  const double e = std::exp(-c * h), e1 = -c * e, e2 = c * c * e;
  const double m = screened != 0 ? (1 - e) / h : -e / h;
  const double m1 = -(m + e1) / h, m2 = -(2 * m1 + e2) / h;
  dm_radial(out, d, h, b * c * e + m, b * c * e1 + m1, b * c * e2 + m2, order);
}

void dm_v0(double* out, const double* A, const double* B, int order) {
  const double d[3] = {A[0] - B[0], A[1] - B[1], A[2] - B[2]};
  const double h = norm(d);
  dm_radial(out, d, h, 1 / h, -1 / (h * h), 2 / (h * h * h), order);
}

void dm_fij(double* out, const double* A, const double* B, int order, double b, double c) {
  const double d[3] = {A[0] - B[0], A[1] - B[1], A[2] - B[2]};
  const double h = norm(d);
  double F[3] = {};
  fexp1exp(F, order < 2 ? order : 2, b * (h - c));
  dm_radial(out, d, h, F[0], b * F[1], b * b * F[2], order);
}

void dm_Aij(double* out, const double* A, const double* B, const double* sa_A, const double* sa_B, int order) {
  double b, c;
  combine(&b, &c, sa_A[dm_slot::sa_a], sa_B[dm_slot::sa_a], sa_A[dm_slot::sa_r], sa_B[dm_slot::sa_r]);
  dm_fij(out, A, B, order, b, c);
}

void dm_uij(double* out, const double* A, const double* B, const double* ua_A, const double* ua_B, int order) {
  double b, c;
  combine(&b, &c, ua_A[dm_slot::ua_b], ua_B[dm_slot::ua_b], ua_A[dm_slot::ua_o], ua_B[dm_slot::ua_o]);
  dm_fij(out, A, B, order, b, c);
}

void dm_u0ij(double* out, const double* A, const double* B, const double* ua_A, const double* ua_B, int order) {
  double k, r0;
  combine(&k, &r0, ua_A[dm_slot::ua_b], ua_B[dm_slot::ua_b], ua_A[dm_slot::ua_o], ua_B[dm_slot::ua_o]);
  const double d[3] = {A[0] - B[0], A[1] - B[1], A[2] - B[2]};
  const double h = norm(d);
  const double f = std::exp(-k * (h - r0)) * std::pow(h / r0, k * r0);
  const double m = k * r0 / h - k;
  dm_radial(out, d, h, f, m * f, (m * m - k * r0 / (h * h)) * f, order);
}

}  // namespace qv
