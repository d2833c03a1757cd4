// E0 and V of the BM model. E0 = sum of ea[0] + sum over pairs S(r) F(r),
// F the soft-core Morse energy (D, rho, h from the pair's ub row where
// nonzero, else geometric means of ua[3..5]; r0 the geometric mean of ua[6],
// p and rc the means of ua[7] and ua[8]). V: J_ii = ua[1], J_ij = S(r) f(r)
// with f = (r^3 + a^3)^(-1/3), a the geometric mean of ua[2]; chi_i = ua[0].
// Checked against central differences in tests/models/bm/pair_terms_test.cpp.
#include "models/bm/bm_pair_terms.hpp"

#include <cmath>

#include "models/bm/bm_sums.hpp"

namespace qv {

namespace {

// The product must not be negative, or the root is not a number; a zero on either side gives zero.
double gm(const double* a, const double* b, int k) { return std::sqrt(a[k] * b[k]); }

// A radial pair function's gradient by the first point (d = first - second)
// and its block, from P' and P''.
void radial(double* out, const double* d, double r, const double* P, int order) {
  // out[0] is left to the caller, and P[1] and P[2] are read only at orders that fill them. From
  // order 1 on the two points must be distinct, since P' is divided by r.
  if (order < 1) return;
  const double e = P[1] / r;
  for (int c = 0; c < 3; ++c) out[1 + c] = e * d[c];
  if (order < 2) return;
  // The block of a radial function is f d d^T + e I, with e = P'/r and f = (P'' - e)/r^2. Slots
  // 4..9 take its lower triangle by rows: xx, yx, yy, zx, zy, zz.
  const double f = (P[2] - e) / (r * r);
  int at = 4;
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y <= x; ++y) out[at++] = f * d[x] * d[y] + (x == y ? e : 0);
}

// Also fills d as first minus second; that sign is what makes radial's gradient belong to the
// first point.
double distance(const double* Ra, const double* Rb, double* d) {
  for (int c = 0; c < 3; ++c) d[c] = Ra[c] - Rb[c];
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

}  // namespace

void bm_we0(double* out, int order, double r, double rc) {
  double S = 0, S1 = 0, S2 = 0;
  if (r < rc) {
    const double t = r / rc, t2 = t * t;
    // At t = 1 the coefficients of S, S1 and S2 each sum to zero, so energy, gradient and Hessian
    // all reach the cutoff without a jump. At t = 0.5 the bracket is -8, giving S = 1 - 8/16 =
    // 0.5.
    S = 1 + t2 * t2 * (((20 * t - 70) * t + 84) * t - 35);
    S1 = t2 * t * (((140 * t - 420) * t + 420) * t - 140) / rc;
    S2 = t2 * (((840 * t - 2100) * t + 1680) * t - 420) / (rc * rc);
  }
  out[0] = S;
  if (order >= 1) out[1] = S1;
  if (order >= 2) out[2] = S2;
}

void bm_fe0(double* out, int order, double r, double D, double h, double Re, double r0, double p) {
  const double rp = std::pow(r, p);
  // Rs keeps the pair from collapsing: for positive p it tends to r0 as r goes to 0. With p = 2, r
  // = 3 and r0 = 4, Rs is 5; if Re is 5 too, X = 1 and F = -D, the minimum.
  const double Q = rp + std::pow(r0, p);
  const double Rs = std::pow(Q, 1 / p);
  const double X = std::exp(h / 2 * (1 - Rs / Re));
  out[0] = D * (X * X - 2 * X);
  if (order < 1) return;
  const double k = h / (2 * Re);  // h/(4 rho)
  // u is k dRs/dr, so dX/dr = -X u; both derivatives of F below are built from that.
  const double u = k * Rs * rp / r / Q;
  out[1] = -2 * D * (X * X - X) * u;
  if (order < 2) return;
  const double Rs2 = Rs * ((1 - p) * rp * rp / (r * r * Q * Q) + (p - 1) * rp / (r * r * Q));
  out[2] = 2 * D * (2 * X * X - X) * u * u - 2 * D * (X * X - X) * k * Rs2;
}

namespace {

// S F and its r-derivatives for the pair of elements A and B.
void e0_pair(double* P, int order, double r, const double* ub, const double* uaA, const double* uaB) {
  // Each of the three entries falls back on its own, so a row may fix D alone. A stored zero means
  // "use the mean" and cannot request a zero value.
  const double D = ub[0] != 0 ? ub[0] : gm(uaA, uaB, 3);
  const double rho = ub[1] != 0 ? ub[1] : gm(uaA, uaB, 4);
  const double h = ub[2] != 0 ? ub[2] : gm(uaA, uaB, 5);
  const double r0 = gm(uaA, uaB, 6);
  const double p = (uaA[7] + uaB[7]) / 2;
  const double rc = (uaA[8] + uaB[8]) / 2;
  double S[3];
  bm_we0(S, order, r, rc);
  // The test on r matters for a distance that is not a number: S is 0 there too, but the product
  // is still formed and carries the bad value on instead of hiding it as zero.
  if (S[0] == 0 && r >= rc) {
    P[0] = P[1] = P[2] = 0;
    return;
  }
  double F[3];
  bm_fe0(F, order, r, D, h, 2 * rho, r0, p);
  P[0] = S[0] * F[0];
  if (order >= 1) P[1] = S[1] * F[0] + S[0] * F[1];
  if (order >= 2) P[2] = S[2] * F[0] + 2 * S[1] * F[1] + S[0] * F[2];
}

}  // namespace

// out needs room for 1, 4 or 10 doubles at order 0, 1 or 2.
void bm_fe0ij(double* out, const double* Ri, const double* Rj, const double* ub, const double* uaA, const double* uaB,
              int order) {
  double d[3], P[3];
  const double r = distance(Ri, Rj, d);
  e0_pair(P, order, r, ub, uaA, uaB);
  out[0] = P[0];
  radial(out, d, r, P, order);
}

void bm_E0(double* E, const double* R, const int32_t* el, const BmData* B, int n) {
  double e = 0;
  for (int i = 0; i < n; ++i) e += bm_ea(B, el[i])[0];
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double out[1];
      bm_fe0ij(out, R + 3 * i, R + 3 * j, bm_ub(B, el[i], el[j]), bm_ua(B, el[i]), bm_ua(B, el[j]), 0);
      e += out[0];
    }
  *E = e;
}

void bm_E0x(double* g, const double* R, const int32_t* el, const BmData* B, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double out[4];
      // Atom j goes first so that out[1..3] is the derivative by j, matching the j, i order handed
      // to bm_gadd_pair. The reference energies are constant and add nothing here.
      bm_fe0ij(out, R + 3 * j, R + 3 * i, bm_ub(B, el[i], el[j]), bm_ua(B, el[j]), bm_ua(B, el[i]), 1);
      bm_gadd_pair(g, j, i, out + 1, 1);
    }
}

void bm_E0xx(double* H, const double* R, const int32_t* el, const BmData* B, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double out[10];
      bm_fe0ij(out, R + 3 * j, R + 3 * i, bm_ub(B, el[i], el[j]), bm_ua(B, el[j]), bm_ua(B, el[i]), 2);
      bm_hadd_pair(H, j, i, out + 4, 1);
    }
}

void bm_fv(double* out, int order, double r, double a) {
  // f runs from 1/a at r = 0 to about 1/r far out, so a = 2 caps it at 0.5. Q^(1/3) = f lets both
  // derivatives reuse Q and f.
  const double Q = 1 / (a * a * a + r * r * r);
  const double f = std::cbrt(Q);
  out[0] = f;
  if (order >= 1) out[1] = -r * r * Q * f;
  if (order >= 2) out[2] = 4 * r * r * r * r * Q * Q * f - 2 * r * Q * f;
}

void bm_vij(double* out, const double* Rfirst, const double* Rsecond, const double* uaFirst, const double* uaSecond,
            int order) {
  double d[3];
  const double r = distance(Rfirst, Rsecond, d);
  const double rc = (uaFirst[8] + uaSecond[8]) / 2;
  // v starts at zero so that a pair beyond the cutoff still writes zeros at every requested order.
  double S[3], f[3], v[3] = {0, 0, 0};
  bm_we0(S, order, r, rc);
  if (!(S[0] == 0 && r >= rc)) {
    bm_fv(f, order, r, std::sqrt(uaFirst[2] * uaSecond[2]));
    v[0] = S[0] * f[0];
    if (order >= 1) v[1] = S[1] * f[0] + S[0] * f[1];
    if (order >= 2) v[2] = S[2] * f[0] + 2 * S[1] * f[1] + S[0] * f[2];
  }
  out[0] = v[0];
  radial(out, d, r, v, order);
}

void bm_V(double* J, double* chi, const double* R, const int32_t* el, const BmData* B, int n) {
  for (int i = 0; i < n; ++i) {
    const double* ua = bm_ua(B, el[i]);
    for (int j = 0; j < i; ++j) {
      double out[1];
      bm_vij(out, R + 3 * j, R + 3 * i, bm_ua(B, el[j]), ua, 0);
      // Row i starts at i(i+1)/2, so (2,1) lands at 4 and (2,2) at 5. Widening i first keeps the
      // product from overflowing 32 bits, which would happen from i = 46341.
      J[int64_t{i} * (i + 1) / 2 + j] = out[0];
    }
    J[int64_t{i} * (i + 1) / 2 + i] = ua[1];
    chi[i] = ua[0];
  }
}

void bm_Vx(double* g, const double* q, const double* R, const int32_t* el, const BmData* B, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double out[4];
      bm_vij(out, R + 3 * j, R + 3 * i, bm_ua(B, el[j]), bm_ua(B, el[i]), 1);
      // Each pair is visited once with weight q_i q_j, which equals both off-diagonal halves of q
      // J q / 2. The diagonal of J does not depend on the coordinates.
      bm_gadd_pair(g, j, i, out + 1, q[i] * q[j]);
    }
}

void bm_Vxx(double* H, double* dJq, const double* q, const double* R, const int32_t* el, const BmData* B, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double out[10];
      bm_vij(out, R + 3 * j, R + 3 * i, bm_ua(B, el[j]), bm_ua(B, el[i]), 2);
      bm_hadd_pair(H, j, i, out + 4, q[i] * q[j]);
      double v[3];
      // J_ij enters (J q)_j times q[i] and (J q)_i times q[j], hence the two calls with swapped
      // charges. In both, v is the derivative by atom j.
      for (int c = 0; c < 3; ++c) v[c] = q[i] * out[1 + c];
      bm_col_pair(dJq, n, j, j, i, v);
      for (int c = 0; c < 3; ++c) v[c] = q[j] * out[1 + c];
      bm_col_pair(dJq, n, i, j, i, v);
    }
}

}  // namespace qv
