// Pair radial functions: the smooth hinge g(y) = y exp(-e^-y / y) (fmax0)
// and the smooth absolute value a(y) = ln(e^y + e^-y - 1) (flogexp) carry
// every function; derivatives by the chain rule through the mean, the
// half-gap and, for the 2x2 block, its rotation (cs, sn) = (d, e)/sqrt(d^2 +
// e^2), d = M11 - M00, e = -2 M10. Tested by
// tests/models/dm/radial_functions_test.cpp against central differences.
#include "models/dm/electronic/dm_ftb1.hpp"

#include <cmath>

#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/switching.hpp"

namespace qv {

namespace {

// Values and (u, v) derivatives (value, u, v, uu, uv, vv) of P and Q.
struct PQ {
  double P[6] = {}, Q[6] = {};
  // Scale inside the hinges; P and Q carry it, and the callers divide it out again.
  double k = 0;
};

// P is the hinge at k (u + s) and Q the hinge at k (u - m s), where s is a smooth |v|. Entries
// above the requested order stay zero.
PQ hinges(int order, double u, double v, double w, double wa, double az, double ax) {
  PQ r;
  const double k = az / w, kx = ax / wa, m = 1 + 2 * w / wa;
  r.k = k;
  // Orders outside 0 to 2 are clamped, so the three-entry buffers below cannot be overrun.
  const int o = order < 0 ? 0 : order > 2 ? 2 : order;
  double a[3] = {}, gp[3] = {}, gq[3] = {};
  flogexp(a, o, kx * v);
  // kx cancels in the first derivative of s and survives once in the second.
  const double s = a[0] / kx, s1 = a[1], s2 = kx * a[2];
  fmax0(gp, o, k * (u + s));
  fmax0(gq, o, k * (u - m * s));
  r.P[0] = gp[0];
  r.Q[0] = gq[0];
  if (o < 1) return r;
  const double p1 = k * gp[1], q1 = k * gq[1];
  r.P[1] = p1;
  r.P[2] = p1 * s1;
  r.Q[1] = q1;
  r.Q[2] = -m * q1 * s1;
  if (o < 2) return r;
  const double p2 = k * k * gp[2], q2 = k * k * gq[2];
  r.P[3] = p2;
  r.P[4] = p2 * s1;
  // v acts only through s: the hinge's curvature takes s'^2 and its slope takes s''. Q has the
  // same form with s multiplied by -m, hence m^2 in one term and -m in the other.
  r.P[5] = p2 * s1 * s1 + p1 * s2;
  r.Q[3] = q2;
  r.Q[4] = -m * q2 * s1;
  r.Q[5] = m * m * q2 * s1 * s1 - m * q1 * s2;
  return r;
}

int count(int order, int first, int second) { return 1 + (order >= 1 ? first : 0) + (order >= 2 ? second : 0); }

// (u, v) derivatives of f into (x0, x1, x2) ones, u = x2 w - (x0 + x1)/2,
// v = (x1 - x0)/2.
void to_x(double* out, const double* f, int order, double w) {
  out[0] = f[0];
  if (order < 1) return;
  // Rows are x0, x1, x2 and columns u, v. Both are linear in x, so the second derivatives are J H
  // J^T with no further term.
  const double J[3][2] = {{-0.5, -0.5}, {-0.5, 0.5}, {w, 0}};
  for (int i = 0; i < 3; ++i) out[1 + i] = J[i][0] * f[1] + J[i][1] * f[2];
  if (order < 2) return;
  const double H[2][2] = {{f[3], f[4]}, {f[4], f[5]}};
  for (int i = 0, p = 4; i < 3; ++i)
    for (int j = 0; j <= i; ++j, ++p) {
      double s = 0;
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) s += J[i][a] * H[a][b] * J[j][b];
      out[p] = s;
    }
}

}  // namespace

void dm_ftb0(double* out, int order, double x, double w, double wa, double az) {
  const int n = count(order, 1, 1);
  // Value and derivatives are exactly zero here, which also keeps the hinge away from its division
  // by x = 0.
  if (x <= 0) {
    for (int i = 0; i < n; ++i) out[i] = 0;
    return;
  }
  const double k = az / w;
  double g[3] = {};
  fmax0(g, order < 0 ? 0 : order > 2 ? 2 : order, k * x);
  // The scale k cancels in the value and the first derivative, and remains as one factor in the
  // second.
  out[0] = g[0] / ((w + wa) * k);
  if (order >= 1) out[1] = g[1] / (w + wa);
  if (order >= 2) out[2] = k * g[2] / (w + wa);
}

void dm_ftb1(double* F, double* G, int order, double u, double v, double w, double wa, double az, double ax) {
  const PQ r = hinges(order, u, v, w, wa, az, ax);
  // These weights make F - G = Q/((2w + wa) k) and 2G = (P - Q)/((w + wa) k). In the sharp limit
  // with w = 1, wa = 2, u = 4, v = 1: m = 2, P/k = 5 and Q/k = 2, so F = 5/6 + 2/12 = 1 and G =
  // 3/6 = 0.5.
  const double t = 1 / (2 * (w + wa) * r.k), q = 1 / ((2 * w + wa) * r.k) - t;
  const int n = count(order, 2, 3);
  for (int i = 0; i < n; ++i) {
    F[i] = t * r.P[i] + q * r.Q[i];
    G[i] = t * (r.P[i] - r.Q[i]);
  }
}

void dm_ftb1n(double* F1, double* G2, int order, double x0, double x1, double x2, double w, double wa, double az,
              double ax) {
  const PQ r = hinges(order, x2 * w - 0.5 * (x0 + x1), 0.5 * (x1 - x0), w, wa, az, ax);
  double f[6], g[6];
  // F1 is F - G and G2 is 2G of dm_ftb1, taken straight from P and Q without forming the
  // difference.
  const double a = 1 / ((2 * w + wa) * r.k), b = 1 / ((w + wa) * r.k);
  for (int i = 0; i < 6; ++i) {
    f[i] = a * r.Q[i];
    g[i] = b * (r.P[i] - r.Q[i]);
  }
  to_x(F1, f, order, w);
  to_x(G2, g, order, w);
}

void dm_ftb1m(double* R, const double* M, int order, double c, double w, double wa, double az, double ax) {
  const double d = M[2] - M[0], e = -2 * M[1], D = d * d + e * e;
  // For equal eigenvalues r = 0 removes the derivatives of the rotation. Then h = 0 makes P and Q
  // equal, so G = 0 and the arbitrary axis cs = 1 does not show in the value.
  double r = 0, cs = 1, sn = 0, h = 0;
  if (D > 0) {
    r = 1 / std::sqrt(D);
    cs = d * r;
    sn = e * r;
    h = 0.5 * std::sqrt(D);
  }
  double F[6], G[6];
  dm_ftb1(F, G, order, c * w - 0.5 * (M[0] + M[2]), h, w, wa, az, ax);
  // The result is F on the diagonal plus G times the rotation. For M = (1, 0, 3), cs = 1 puts F +
  // G on the lower eigenvalue and F - G on the upper.
  R[0] = F[0] + G[0] * cs;
  R[1] = G[0] * sn;
  R[2] = F[0] - G[0] * cs;
  if (order < 1) return;
  const double dd[3] = {-1, 0, 1}, de[3] = {0, -2, 0};
  double ui[3], hi[3], ci[3], si[3], ri[3];
  for (int i = 0; i < 3; ++i) {
    // Derivative of u, which contains minus the mean of M; hi is the derivative of the half-gap h
    // that stands in for v.
    ui[i] = i == 1 ? 0 : -0.5;
    hi[i] = 0.5 * (cs * dd[i] + sn * de[i]);
    ci[i] = r * (sn * sn * dd[i] - cs * sn * de[i]);
    si[i] = r * (cs * cs * de[i] - sn * cs * dd[i]);
    ri[i] = -r * r * (cs * dd[i] + sn * de[i]);
  }
  double Fi[3], Gi[3];
  for (int i = 0; i < 3; ++i) {
    Fi[i] = F[1] * ui[i] + F[2] * hi[i];
    Gi[i] = G[1] * ui[i] + G[2] * hi[i];
    R[3 + 3 * i + 0] = Fi[i] + Gi[i] * cs + G[0] * ci[i];
    R[3 + 3 * i + 1] = Gi[i] * sn + G[0] * si[i];
    R[3 + 3 * i + 2] = Fi[i] - Gi[i] * cs - G[0] * ci[i];
  }
  if (order < 2) return;
  for (int i = 0, p = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j, ++p) {
      // Derivative of hi over M_j; only the rotation inside it changes.
      const double hij = 0.5 * (ci[j] * dd[i] + si[j] * de[i]);
      const double cij = ri[j] * (sn * sn * dd[i] - cs * sn * de[i]) +
                         r * (2 * sn * si[j] * dd[i] - (ci[j] * sn + cs * si[j]) * de[i]);
      const double sij = ri[j] * (cs * cs * de[i] - sn * cs * dd[i]) +
                         r * (2 * cs * ci[j] * de[i] - (si[j] * cs + sn * ci[j]) * dd[i]);
      // Second derivatives of F and G through (u, h); u is linear in M.
      const double Fij =
          F[3] * ui[i] * ui[j] + F[4] * (ui[i] * hi[j] + hi[i] * ui[j]) + F[5] * hi[i] * hi[j] + F[2] * hij;
      const double Gij =
          G[3] * ui[i] * ui[j] + G[4] * (ui[i] * hi[j] + hi[i] * ui[j]) + G[5] * hi[i] * hi[j] + G[2] * hij;
      double* o = R + 12 + 3 * p;
      // Product rule for G cs: both mixed products of first derivatives and G times the second
      // derivative of cs appear.
      o[0] = Fij + Gij * cs + Gi[i] * ci[j] + Gi[j] * ci[i] + G[0] * cij;
      o[1] = Gij * sn + Gi[i] * si[j] + Gi[j] * si[i] + G[0] * sij;
      o[2] = Fij - Gij * cs - Gi[i] * ci[j] - Gi[j] * ci[i] - G[0] * cij;
    }
}

void dm_ftb1m_0(double* R, const double* M, double c, double w, double wa, double az, double ax) {
  // A copy is diagonalised because M is const.
  double A[3] = {M[0], M[1], M[2]}, V[4], l[2], F1, G2;
  jacdiag(A, V, l, 2, 0);
  dm_ftb1n(&F1, &G2, 0, l[0], l[1], c, w, wa, az, ax);
  // F1 goes to both eigenvectors and G2 only to the first, so l[0] has to be the lower eigenvalue
  // to agree with dm_ftb1m.
  R[0] = F1 + G2 * V[0] * V[0];
  R[1] = G2 * V[0] * V[1];
  R[2] = F1 + G2 * V[1] * V[1];
}

void dm_frtb0(double* out, double x, double w, double wa, double az) {
  if (x <= 0) {
    out[0] = 0;
    return;
  }
  // The sharp limit needs its own branch, since dm_ftb0 would divide by k = 0. For x = 6, w = 1,
  // wa = 2 the result is sqrt(2).
  if (az <= 0) {
    out[0] = std::sqrt(x / (w + wa));
    return;
  }
  double f;
  dm_ftb0(&f, 0, x, w, wa, az);
  out[0] = std::sqrt(f);
}

void dm_frtb1(double* out1, double* out2, double x0, double x1, double x2, double w, double wa, double gap, double az,
              double ax) {
  // The smooth form does not use gap; only the sharp branches below do.
  if (az > 0) {
    double F1, G2;
    dm_ftb1n(&F1, &G2, 0, x0, x1, x2, w, wa, az, ax);
    out1[0] = std::sqrt(F1);
    out2[0] = std::sqrt(G2);
    return;
  }
  // With x = (0, 2, 5), gap = 0, w = 1, wa = 2: u = 4, h = 1, m = 2 and u - m h = 2, so the
  // results are sqrt(2/4) and sqrt(2/2) = 1, the square roots of F - G and 2G in the dm_ftb1
  // example.
  const double u = x2 * w - 0.5 * (x0 + x1), h = 0.5 * ((x1 - x0) - gap), m = 1 + 2 * w / wa;
  if (h < 0) {
    out1[0] = u > 0 ? std::sqrt(u / (2 * w + wa)) : 0;
    out2[0] = 0;
  } else if (u - m * h > 0) {
    out1[0] = std::sqrt((u - m * h) / (2 * w + wa));
    out2[0] = std::sqrt(2 * h / wa);
  } else {
    out1[0] = 0;
    // Meets the branch above at u = m h, where (u + h)/(w + wa) = 2h/wa; the test keeps the square
    // root's argument positive.
    out2[0] = u + h > 0 ? std::sqrt((u + h) / (w + wa)) : 0;
  }
}

}  // namespace qv
