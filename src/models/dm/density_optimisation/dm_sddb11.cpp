// The trace S(w) = w.w + (w.d)^2/(d.d) of the pi block of a pair of two
// four-orbital atoms (d = R1 - R2) and its forms. Every coordinate form is
// built from f(a, b) = (a.d)(b.d)/(d.d), a and b fixed three-vectors placed on
// their Cartesian axes: df/dd_c = (a_c B + A b_c)/q - 2 A B d_c/q^2 with A =
// a.d, B = b.d, q = d.d, and its second derivative below. Tested by
// tests/models/dm/ddb1_pair_block_test.cpp against central differences and
// the trace of the pi block.
#include "models/dm/density_optimisation/dm_sddb11.hpp"

#include <cmath>

namespace qv {

namespace {

struct Bond {
  double d[3];  // R1 - R2 (x, y, z)
  double q;     // d.d
};

Bond bond(const double* R1, const double* R2) {
  Bond b{{R1[0] - R2[0], R1[1] - R2[1], R1[2] - R2[2]}, 0};
  b.q = b.d[0] * b.d[0] + b.d[1] * b.d[1] + b.d[2] * b.d[2];
  return b;
}

// An orbital-order (z, x, y) vector on the Cartesian axes (x, y, z).
void cart(double* c, const double* o) {
  c[0] = o[1];
  c[1] = o[2];
  c[2] = o[0];
}

// Cartesian axis of orbital component i (z, x, y).
constexpr int kAxis[3] = {2, 0, 1};

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

int p3(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

// Adds s df/dR1 of f(a, b) (a, b orbital order).
void f_grad(double* g, double s, const double* ao, const double* bo, const Bond& B) {
  double a[3], b[3];
  cart(a, ao);
  cart(b, bo);
  const double A = dot(a, B.d), Bb = dot(b, B.d), iq = 1 / B.q;
  for (int c = 0; c < 3; ++c) g[c] += s * ((a[c] * Bb + A * b[c]) * iq - 2 * A * Bb * B.d[c] * iq * iq);
}

// Adds s d2f/dR1 dR1 (packed).
void f_hess(double* H, double s, const double* ao, const double* bo, const Bond& B) {
  double a[3], b[3];
  cart(a, ao);
  cart(b, bo);
  const double A = dot(a, B.d), Bb = dot(b, B.d), iq = 1 / B.q, iq2 = iq * iq;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) {
      const double gi = a[i] * Bb + A * b[i], gj = a[j] * Bb + A * b[j];
      H[p3(i, j)] += s * ((a[i] * b[j] + a[j] * b[i]) * iq - 2 * (gi * B.d[j] + gj * B.d[i]) * iq2 -
                          2 * A * Bb * (i == j ? 1.0 : 0.0) * iq2 + 8 * A * Bb * B.d[i] * B.d[j] * iq2 * iq);
    }
}

// Adds s d/dR1 of 2 (v.d) d/q, the coordinate derivative of 2 (v.e) e.
void g_grad(double* X, double s, const double* vo, const Bond& B) {
  double v[3];
  cart(v, vo);
  const double A = dot(v, B.d), iq = 1 / B.q;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 3; ++i) {
      const int k = kAxis[i];
      X[3 * c + i] += s * (2 * (v[c] * B.d[k] + A * (c == k ? 1.0 : 0.0)) * iq - 4 * A * B.d[k] * B.d[c] * iq * iq);
    }
}

// Adds s (2 v + 2 (v.e) e) in the orbital order.
void g_value(double* gw, double s, const double* vo, const Bond& B) {
  double v[3];
  cart(v, vo);
  const double A = 2 * dot(v, B.d) / B.q;
  for (int i = 0; i < 3; ++i) gw[i] += s * (2 * vo[i] + A * B.d[kAxis[i]]);
}

}  // namespace

void dm_sddb11(double* s, const double* w, const double* R1, const double* R2) {
  const Bond B = bond(R1, R2);
  double c[3];
  cart(c, w);
  const double t = dot(c, B.d);
  s[0] = dot(c, c) + t * t / B.q;
}

void dm_sddb11x(double* g, const double* w, const double* R1, const double* R2) {
  g[0] = g[1] = g[2] = 0;
  f_grad(g, 1, w, w, bond(R1, R2));
}

void dm_sddb11xx(double* H, const double* w, const double* R1, const double* R2) {
  for (int k = 0; k < 6; ++k) H[k] = 0;
  f_hess(H, 1, w, w, bond(R1, R2));
}

void dm_sdxb11(double* s, const double* w, const double* dw, const double* R1, const double* R2) {
  const Bond B = bond(R1, R2);
  double a[3], b[3];
  cart(a, w);
  cart(b, dw);
  s[0] = 2 * dot(a, b) + 2 * dot(a, B.d) * dot(b, B.d) / B.q;
}

void dm_sdxb11x(double* g, const double* w, const double* dw, const double* R1, const double* R2) {
  g[0] = g[1] = g[2] = 0;
  f_grad(g, 2, w, dw, bond(R1, R2));
}

void dm_sdgb11(const double* a, double* gw, const double* w, const double* R1, const double* R2) {
  g_value(gw, a[0], w, bond(R1, R2));
}

void dm_sdgb11x(const double* a, double* X, const double* w, const double* R1, const double* R2) {
  g_grad(X, a[0], w, bond(R1, R2));
}

void dm_sdgb11g(const double* a, double* g, const double* w, const double* dw, const double* R1, const double* R2) {
  f_grad(g, 2 * a[0], w, dw, bond(R1, R2));
}

void dm_sdgb11h(const double* a, double* H, const double* w, const double* dw, const double* R1, const double* R2) {
  f_hess(H, 2 * a[0], w, dw, bond(R1, R2));
}

void dm_sdyb11(const double* a, double* gw, const double* dw, const double* R1, const double* R2) {
  g_value(gw, a[0], dw, bond(R1, R2));
}

void dm_sdyb11x(const double* a, double* X, const double* dw, const double* R1, const double* R2) {
  g_grad(X, a[0], dw, bond(R1, R2));
}

void dm_sdhb11(const double* a, double* Hw, const double*, const double* R1, const double* R2) {
  const Bond B = bond(R1, R2);
  for (int i = 0, k = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j, ++k)
      Hw[k] = a[0] * (2 * (i == j ? 1.0 : 0.0) + 2 * B.d[kAxis[i]] * B.d[kAxis[j]] / B.q);
}

void dm_s2ddb11(double* L, const double* p, const double* dp, const double* R1, const double* R2) {
  L[0] = p[0] * p[0];
  L[1] = 2 * p[0] * dp[0];
  L[2] = 2 * dp[0] * dp[0];
  dm_sddb11(L + 3, p + 1, R1, R2);
  dm_sdxb11(L + 4, p + 1, dp + 1, R1, R2);
  dm_sddb11(L + 5, dp + 1, R1, R2);
  L[5] *= 2;
}

}  // namespace qv
