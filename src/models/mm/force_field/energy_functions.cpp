// Radial and angular functions of the MM energy terms.
//
// E(z) is the switched exponential of expz (flag 1): exp(-z), joined smoothly
// to 0 where z reaches its cut-off. Pair functions of r = |xa - xb| go to
// Cartesian form through gradient (E'/r) d and Hessian
// (E'' - E'/r) d d^T / r^2 + (E'/r) I, d = xa - xb. The angle series
// sum_n k_n g_n(ra) h_n(rb) u^n, u = (xa - xc).(xb - xc), with k = (c0 - c2/2,
// c1 - 3c3/2, 3c2/2, 5c3/2), is the Legendre series in the cosine u/(ra rb)
// when g_n = ra^-n and h_n = rb^-n; its derivatives follow by the chain rule
// through u, ra and rb.
// Tests: tests/models/mm/force_field/energy_functions_test.cpp (finite
// differences, closed forms).
#include "models/mm/force_field/energy_functions.hpp"

#include <cmath>

#include "numlib/numerics/switching.hpp"

namespace qv {

namespace {

// Value and radial derivatives into the pair block, set or added.
void pair_block(double* out, const double* d, double r, int order, double e, double e1, double e2, bool add) {
  const double s = add ? 1.0 : 0.0;
  out[0] = s * out[0] + e;
  if (order < 1) return;
  const double g = e1 / r;
  for (int k = 0; k < 3; ++k) out[1 + k] = s * out[1 + k] + g * d[k];
  if (order < 2) return;
  const double h = (e2 - g) / (r * r);
  int at = 4;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j, ++at) out[at] = s * out[at] + h * d[i] * d[j] + (i == j ? g : 0.0);
}

double distance(double* d, const double* xa, const double* xb) {
  for (int k = 0; k < 3; ++k) d[k] = xa[k] - xb[k];
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The angle series over radial factors G (arm a) and H (arm b), 12 doubles each.
void angle_series(double* out, const double* xa, const double* xb, const double* xc, const double* c,
                  const double* G, const double* H, int order) {
  double a[3], b[3];
  const double ra = distance(a, xa, xc), rb = distance(b, xb, xc);
  const double u = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const double k[4] = {c[0] - 0.5 * c[2], c[1] - 1.5 * c[3], 1.5 * c[2], 2.5 * c[3]};
  const double un[4] = {1, u, u * u, u * u * u};
  double F = 0, Fu = 0, Fa = 0, Fb = 0, Fuu = 0, Fua = 0, Fub = 0, Faa = 0, Fbb = 0, Fab = 0;
  for (int n = 0; n < 4; ++n) {
    const double gh = k[n] * G[n] * H[n];
    F += gh * un[n];
    if (order < 1) continue;
    const double du = n > 0 ? n * un[n - 1] : 0.0;
    Fu += gh * du;
    Fa += k[n] * G[4 + n] * H[n] * un[n];
    Fb += k[n] * G[n] * H[4 + n] * un[n];
    if (order < 2) continue;
    Fuu += n > 1 ? gh * n * (n - 1) * un[n - 2] : 0.0;
    Fua += k[n] * G[4 + n] * H[n] * du;
    Fub += k[n] * G[n] * H[4 + n] * du;
    Faa += k[n] * G[8 + n] * H[n] * un[n];
    Fbb += k[n] * G[n] * H[8 + n] * un[n];
    Fab += k[n] * G[4 + n] * H[4 + n] * un[n];
  }
  out[0] = F;
  if (order < 1) return;
  double ea[3], eb[3];  // unit arms
  for (int i = 0; i < 3; ++i) {
    ea[i] = a[i] / ra;
    eb[i] = b[i] / rb;
    out[1 + i] = Fu * b[i] + Fa * ea[i];
    out[4 + i] = Fu * a[i] + Fb * eb[i];
  }
  if (order < 2) return;
  int at = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j, ++at) {
      const double id = i == j ? 1.0 : 0.0;
      out[7 + at] = Fuu * b[i] * b[j] + Fua * (b[i] * ea[j] + ea[i] * b[j]) + Faa * ea[i] * ea[j] +
                    Fa * (id - ea[i] * ea[j]) / ra;
      out[22 + at] = Fuu * a[i] * a[j] + Fub * (a[i] * eb[j] + eb[i] * a[j]) + Fbb * eb[i] * eb[j] +
                     Fb * (id - eb[i] * eb[j]) / rb;
    }
  for (int j = 0; j < 3; ++j)      // component of xb
    for (int i = 0; i < 3; ++i) {  // component of xa
      out[13 + 3 * j + i] = Fuu * a[j] * b[i] + (i == j ? Fu : 0.0) + Fub * eb[j] * b[i] + Fua * a[j] * ea[i] +
                            Fab * eb[j] * ea[i];
    }
}

}  // namespace

void mm_fpe(double* out, int order, double r, double a, double r0, double rc) {
  if (a <= 0) {
    out[0] = 1;
    for (int k = 1; k <= order; ++k) out[k] = 0;
    return;
  }
  if (r > rc) {
    for (int k = 0; k <= order; ++k) out[k] = 0;
    return;
  }
  double E[4] = {};
  expz(E, order, 1, a * (r - r0), a * (rc - r0));
  const double ar0 = a * r0;
  const double p = std::pow(r / r0, ar0);
  out[0] = p * E[0];
  if (order < 1) return;
  const double p1 = p * ar0 / r;
  out[1] = p * a * E[1] + p1 * E[0];
  if (order < 2) return;
  const double p2 = p1 * (ar0 / r - 1 / r);
  out[2] = p * a * a * E[2] + 2 * p1 * a * E[1] + p2 * E[0];
}

void mm_fpe3(double* out, int order, double r, double a, double r0, double rc) {
  if (r > rc) {
    for (int k = 0; k < 4 * (order + 1); ++k) out[k] = 0;
    return;
  }
  double f[3] = {};
  mm_fpe(f, order, r, a, r0, rc);
  const double ri = 1 / r;
  double pw = 1;  // r^-n
  for (int n = 0; n < 4; ++n, pw *= ri) {
    out[n] = f[0] * pw;
    if (order >= 1) out[4 + n] = f[1] * pw - n * f[0] * pw * ri;
    if (order >= 2) out[8 + n] = f[2] * pw - 2 * n * f[1] * pw * ri + n * (n + 1) * f[0] * pw * ri * ri;
  }
}

void mm_fcb0(double* out, int order, double r) {
  const double ri = 1 / r;
  double pw = 1;
  for (int n = 0; n < 4; ++n, pw *= ri) {
    out[n] = pw;
    if (order >= 1) out[4 + n] = -n * pw * ri;
    if (order >= 2) out[8 + n] = n * (n + 1) * pw * ri * ri;
  }
}

void mm_feb1(double* out, const double* xa, const double* xb, int order, double e0, double k, double r0) {
  double d[3];
  const double r = distance(d, xa, xb);
  const double m = (r - r0) / r;
  pair_block(out, d, r, order, e0 + k * (r - r0) * (r - r0) / r, k * m * (2 - m), 2 * k * r0 * r0 / (r * r * r),
             false);
}

void mm_feb0(double* out, const double* xa, const double* xb, const double* c, int order, double alpha,
             double rc) {
  double d[3];
  const double r = distance(d, xa, xb);
  if (r > rc) return;
  double E[4] = {};
  expz(E, order, 1, alpha * r, alpha * rc);
  const double P = c[0] + c[1] * alpha * r + c[2] * alpha * alpha * r * r;
  const double P1 = c[1] * alpha + 2 * c[2] * alpha * alpha * r;
  pair_block(out, d, r, order, P * E[0], P1 * E[0] + P * alpha * E[1],
             2 * c[2] * alpha * alpha * E[0] + 2 * P1 * alpha * E[1] + P * alpha * alpha * E[2], true);
}

void mm_fe0b(double* out, const double* xa, const double* xb, int order, double c, double alpha, double rc) {
  double d[3];
  const double r = distance(d, xa, xb);
  if (r > rc) return;
  double E[4] = {};
  expz(E, order, 1, alpha * r, alpha * rc);
  pair_block(out, d, r, order, c * E[0], c * alpha * E[1], c * alpha * alpha * E[2], true);
}

void mm_fec1(double* out, const double* xa, const double* xb, const double* xc, const double* c, int order) {
  double d[3];
  double G[12], H[12];
  mm_fcb0(G, order, distance(d, xa, xc));
  mm_fcb0(H, order, distance(d, xb, xc));
  angle_series(out, xa, xb, xc, c, G, H, order);
}

void mm_fec(double* out, const double* xa, const double* xb, const double* xc, const double* c, int modeA,
            double aA, double aB, double r0A, double r0B, double rcA, double rcB, int modeB, int order) {
  double d[3];
  double G[12], H[12];
  const double ra = distance(d, xa, xc), rb = distance(d, xb, xc);
  if (modeA == 2)
    mm_fpe3(G, order, ra, aA, r0A, rcA);
  else
    mm_fcb0(G, order, ra);
  if (modeB == 2)
    mm_fpe3(H, order, rb, aB, r0B, rcB);
  else
    mm_fcb0(H, order, rb);
  angle_series(out, xa, xb, xc, c, G, H, order);
}

}  // namespace qv
