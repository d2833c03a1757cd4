// The DDb1 pair block of two four-orbital atoms (sigma hybrids and the pi
// block), its split into angle-free parts, the sign choice of the pi vector
// and its start value from a target block. The pi block P = t^2 (I - e e^T) +
// w_perp w_perp^T has P e = 0 and the in-plane eigenvalues t^2 + |w_perp|^2
// (along w_perp) and t^2; it is even in w and in the parallel part of w,
// which is why dm_zdb11 may choose among four vectors. Tested by
// tests/models/dm/ddb1_pair_block_test.cpp against closed forms.
#include "models/dm/density_optimisation/dm_ddb11.hpp"

#include <cmath>

#include "numlib/numerics/jacobi.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Orbital-order unit bond vector (e_z, e_x, e_y) of R1 - R2.
void bond(double* e, const double* R1, const double* R2) {
  const double d[3] = {R1[0] - R2[0], R1[1] - R2[1], R1[2] - R2[2]};
  const double ir = 1 / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  e[0] = d[2] * ir;
  e[1] = d[0] * ir;
  e[2] = d[1] * ir;
}

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Packed index of the p orbitals a, b = 0, 1, 2 (z, x, y) in a 4x4 block.
int pp(int a, int b) {
  const int i = (a > b ? a : b) + 1, j = (a > b ? b : a) + 1;
  return i * (i + 1) / 2 + j;
}

// P into the p-p positions of B (the s row left alone).
void pi_block(double* B, const double* w, const double* e) {
  const double t = dot(w, e);
  const double wp[3] = {w[0] - t * e[0], w[1] - t * e[1], w[2] - t * e[2]};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b <= a; ++b) B[pp(a, b)] = t * t * ((a == b ? 1.0 : 0.0) - e[a] * e[b]) + wp[a] * wp[b];
}

// B = x x^T for the orbital-order 4-vector x.
void outer(double* B, const double* x) {
  for (int i = 0, k = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j, ++k) B[k] = x[i] * x[j];
}

}  // namespace

void dm_ddb11(double* B1, double* B2, const double* h, const double* cs1, const double* cs2, const double* w,
              const double* R1, const double* R2) {
  double e[3];
  bond(e, R1, R2);
  const double h2 = h[0] * h[0];
  const double u1[4] = {cs1[0], -cs1[1] * e[0], -cs1[1] * e[1], -cs1[1] * e[2]};
  const double u2[4] = {cs2[0], cs2[1] * e[0], cs2[1] * e[1], cs2[1] * e[2]};
  double P[10];
  pi_block(P, w, e);
  outer(B1, u1);
  outer(B2, u2);
  for (int k = 0; k < 10; ++k) {
    B1[k] *= h2;
    B2[k] *= h2;
  }
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b <= a; ++b) {
      B1[pp(a, b)] += P[pp(a, b)];
      B2[pp(a, b)] += P[pp(a, b)];
    }
}

void dm_cddb11(double* Pi, double* S1, double* S2, const double* p, const double* R1, const double* R2) {
  double e[3];
  bond(e, R1, R2);
  const double h2 = p[0] * p[0];
  const double s1[4] = {1, -e[0], -e[1], -e[2]}, s2[4] = {1, e[0], e[1], e[2]};
  outer(S1, s1);
  outer(S2, s2);
  for (int k = 0; k < 10; ++k) {
    S1[k] *= h2;
    S2[k] *= h2;
  }
  Pi[0] = Pi[1] = Pi[3] = Pi[6] = 0;
  pi_block(Pi, p + 1, e);
}

void dm_zdb11(double* w, const double* v, const double* R1, const double* R2) {
  double e[3];
  bond(e, R1, R2);
  const double f = dot(v, e) * dot(w, e);
  const double g = dot(v, w) - f;
  if (f * g < 0) {
    const double t2 = 2 * dot(w, e);
    for (int k = 0; k < 3; ++k) w[k] -= t2 * e[k];
  }
  if (g < 0)
    for (int k = 0; k < 3; ++k) w[k] = -w[k];
}

void dm_t1db11(const double* M, double* w, const double* R1, const double* R2, double b, int pair) {
  // Beyond 2 the in-plane eigenvalue (b - 1)^2 would need 1 - (b - 1)^2 < 0.
  if (!std::isfinite(b) || b > 2) {
    if (pair >= 0) stopf(" pi start value of pair %d above 2: %g\n", pair + 1, b);
    stopf(" pi start value of the pair at (%g,%g,%g), (%g,%g,%g) above 2: %g\n", R1[0], R1[1], R1[2], R2[0], R2[1],
          R2[2], b);
  }
  double e[3];
  bond(e, R1, R2);
  const double Mp[6] = {M[2], M[4], M[5], M[7], M[8], M[9]};
  double m[3];
  for (int a = 0; a < 3; ++a) {
    m[a] = 0;
    for (int c = 0; c < 3; ++c) m[a] += Mp[a > c ? a * (a + 1) / 2 + c : c * (c + 1) / 2 + a] * e[c];
  }
  const double C = dot(e, m) - 2;
  double N[6], V[9], lam[3];
  for (int a = 0, k = 0; a < 3; ++a)
    for (int c = 0; c <= a; ++c, ++k) N[k] = Mp[k] - e[a] * m[c] - m[a] * e[c] + C * e[a] * e[c];
  jacdiag(N, V, lam, 3, 0);
  const double* k1 = V + 3;
  if (lam[2] - lam[1] < 0.03125) {
    for (int a = 0; a < 3; ++a) w[a] = 0.5 * b * e[a];
  } else if (b < 1) {
    for (int a = 0; a < 3; ++a) w[a] = std::fabs(b) * k1[a];
  } else {
    const double c = std::sqrt(1 - (b - 1) * (b - 1));
    for (int a = 0; a < 3; ++a) w[a] = c * k1[a] + (b - 1) * e[a];
  }
}

}  // namespace qv
