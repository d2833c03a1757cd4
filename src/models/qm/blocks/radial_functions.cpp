// Distance functions of the QM model. The one-distance functions follow
// their closed forms with the product rule; the three-centre functions are
// evaluated over second-order jets in (c, e, f), so that their first and
// second derivatives are exact by construction. Tests (derivatives against
// central differences, limits and closed values):
// tests/models/qm/blocks/radial_functions_test.cpp.
#include "models/qm/blocks/radial_functions.hpp"

#include <cmath>
#include <cstdio>

#include "models/qm/parameters/parameter_block.hpp"
#include "numlib/numerics/switching.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using qmp::getd;
using qmp::geti;

// A null output is skipped, so callers work out all three numbers and the pointers alone decide
// what is stored.
void put(double* f, double* df, double* d2f, double v, double v1, double v2) {
  if (f) *f = v;
  if (df) *df = v1;
  if (d2f) *d2f = v2;
}

// A request for d2f counts as order 2 even when df is null, because the product rule for the
// second derivative also uses the first-order terms.
int order_of(const double* df, const double* d2f) { return d2f ? 2 : df ? 1 : 0; }

// The damping of order m with the cut-off's switched exponential has no form
// at x = scale r inside the switching zone when x <= (m + 1)/2: refuse it
// here, where the distance and the cut-off are known.
void check_damping(const char* routine, int m, double x, double xm, double r, double z) {
  // The bound is 5 for the order 9 of qm_f6ij and 2.5 for qm_fvij at n = 2. Arguments above it, or
  // at and past the cut-off, return before expz is called.
  if (x >= xm || x > 0.5 * (m + 1)) return;
  double e = 0;
  if (expz(&e, 0, 0, x, xm) != 0) return;
  stopf(
      "%s: at r = %.6f bohr the damping of order %d falls in the switching zone of the cut-off %.6f bohr "
      "(x = %.6f, not above %.1f), where it has no form\n",
      routine, r, m, z, x, 0.5 * (m + 1));
}

// A value with its gradient and packed Hessian in three variables.
struct Jet {
  // The zero defaults matter: var sets only its value and one unit slope, cst only its value, and
  // both rely on the remaining derivatives being zero.
  double v = 0, g[3] = {0, 0, 0}, h[6] = {0, 0, 0, 0, 0, 0};
};

// Packed Hessian slot k holds the element (kHi[k], kHj[k]) with row >= column, so slot 3 is (2,
// 0), the mixed derivative of the third and first variables. qm_rxx fills its h in the same order.
constexpr int kHi[6] = {0, 1, 1, 2, 2, 2}, kHj[6] = {0, 0, 1, 0, 1, 2};

Jet var(double x, int k) {
  Jet a;
  a.v = x;
  a.g[k] = 1;
  return a;
}
Jet cst(double x) {
  Jet a;
  a.v = x;
  return a;
}
Jet operator+(const Jet& a, const Jet& b) {
  Jet c;
  c.v = a.v + b.v;
  for (int i = 0; i < 3; ++i) c.g[i] = a.g[i] + b.g[i];
  for (int i = 0; i < 6; ++i) c.h[i] = a.h[i] + b.h[i];
  return c;
}
Jet operator*(double s, const Jet& a) {
  Jet c;
  c.v = s * a.v;
  for (int i = 0; i < 3; ++i) c.g[i] = s * a.g[i];
  for (int i = 0; i < 6; ++i) c.h[i] = s * a.h[i];
  return c;
}
Jet operator-(const Jet& a, const Jet& b) { return a + (-1.0) * b; }
Jet operator+(const Jet& a, double s) {
  Jet c = a;
  c.v += s;
  return c;
}
Jet operator*(const Jet& a, const Jet& b) {
  Jet c;
  c.v = a.v * b.v;
  for (int i = 0; i < 3; ++i) c.g[i] = a.g[i] * b.v + a.v * b.g[i];
  for (int k = 0; k < 6; ++k) {
    const int i = kHi[k], j = kHj[k];
    // Both cross terms are needed on the diagonal too. For C * C at c = 3 the value is 9, the
    // slope 3 + 3 = 6 and h[0] = 0 + 0 + 1 + 1 = 2.
    c.h[k] = a.h[k] * b.v + a.v * b.h[k] + a.g[i] * b.g[j] + a.g[j] * b.g[i];
  }
  return c;
}
// f(a) from f, f', f'' at a.v.
Jet chain(const Jet& a, double f0, double f1, double f2) {
  Jet c;
  c.v = f0;
  for (int i = 0; i < 3; ++i) c.g[i] = f1 * a.g[i];
  // The second derivative has two parts: f' times the curvature of the argument and f'' times the
  // product of its slopes. Every non-linear jet function here goes through this step, so a wrong
  // f1 or f2 from a caller spoils only derivatives, not the value.
  for (int k = 0; k < 6; ++k) c.h[k] = f1 * a.h[k] + f2 * a.g[kHi[k]] * a.g[kHj[k]];
  return c;
}
Jet jexp(const Jet& a) {
  const double e = std::exp(a.v);
  return chain(a, e, e, e);
}
// Needs a.v > 0; power therefore needs a distance and a reference distance of the same sign, and
// its callers test d0 > 0 first.
Jet jlog(const Jet& a) { return chain(a, std::log(a.v), 1 / a.v, -1 / (a.v * a.v)); }
Jet inv(const Jet& a) { return chain(a, 1 / a.v, -1 / (a.v * a.v), 2 / (a.v * a.v * a.v)); }
Jet operator/(const Jet& a, const Jet& b) { return a * inv(b); }

// Legendre series sum_k w_k P_k(t), k = 0 .. 4, coefficients at byte at.
Jet legendre(const Jet& t, const char* p, int at) {
  const double x = t.v;
  // The polynomials and their first two derivatives are tabulated at the value of t only; chain
  // then carries the slopes of t. Each series reads five doubles, 40 bytes, which is why
  // successive series in qm_fcijk start 40 bytes apart.
  const double P[5] = {1, x, 1.5 * x * x - 0.5, (2.5 * x * x - 1.5) * x, (4.375 * x * x - 3.75) * x * x + 0.375};
  const double P1[5] = {0, 1, 3 * x, 7.5 * x * x - 1.5, 17.5 * x * x * x - 7.5 * x};
  const double P2[5] = {0, 0, 3, 15 * x, 52.5 * x * x - 7.5};
  double s0 = 0, s1 = 0, s2 = 0;
  for (int k = 0; k < 5; ++k) {
    const double w = getd(p, at + 8 * k);
    s0 += w * P[k];
    s1 += w * P1[k];
    s2 += w * P2[k];
  }
  return chain(t, s0, s1, s2);
}

void out3(const Jet& a, double* v, double* g, double* h) {
  *v = a.v;
  if (g)
    for (int i = 0; i < 3; ++i) g[i] = a.g[i];
  // The Hessian is written only if the gradient is wanted as well; h without g is left untouched.
  if (g && h)
    for (int i = 0; i < 6; ++i) h[i] = a.h[i];
}

// (d / d0)^(k d0) as exp(k d0 log(d / d0)).
Jet power(const Jet& d, double d0, double k) { return jexp((k * d0) * jlog((1.0 / d0) * d)); }

}  // namespace

void qm_rxx(double* r, double* u, double* h, const double* v, int order) {
  const double x = v[0], y = v[1], z = v[2];
  *r = std::sqrt(x * x + y * y + z * z);
  // At order 0 neither u nor h is touched, so they may be null there. From order 1 on v must not
  // be the zero vector, since its length is a divisor.
  if (order >= 1)
    for (int k = 0; k < 3; ++k) u[k] = v[k] / *r;
  if (order >= 2) {
    const double w = 1 / *r, g = -w * w * w;
    // This is (delta_ab - u_a u_b) / r. For v = (3, 0, 4), r = 5, w = 0.2 and g = -0.008, so xx =
    // 0.2 - 0.072 = 0.128 and xz = -0.096.
    h[0] = x * g * x + w;
    h[1] = x * g * y;
    h[2] = y * g * y + w;
    h[3] = x * g * z;
    h[4] = y * g * z;
    h[5] = z * g * z + w;
  }
}

void qm_fea(double* out, int form, int order, double r, double alpha, double z) {
  // All three outputs are written whatever the order, so E starts at zero. The caller may use only
  // the entries up to the order it asked for: in the second form out[2] also contains E[1] and is
  // not a second derivative at order 1.
  double E[4] = {0, 0, 0, 0};
  expz(E, order, 0, alpha * r, alpha * z);
  if (form == 0) {
    out[0] = E[0];
    out[1] = alpha * E[1];
    out[2] = alpha * alpha * E[2];
    return;
  }
  const double g = E[0], m = 1 / (1 + g * g);
  out[0] = g * m;
  out[1] = alpha * E[1] * (1 - g * g) * m * m;
  // With g the exponential, the slope of g / (1 + g^2) by g is (1 - g^2) m^2 and its second
  // derivative (2 g^3 - 6 g) m^3; the factors alpha turn derivatives in alpha r into derivatives
  // in r.
  out[2] = alpha * alpha * m * m * (E[1] * E[1] * g * (2 * g * g - 6) * m + (1 - g * g) * E[2]);
}

void qm_fbij(double* f, double* df, double* d2f, const char* p, double a, double s, double r, double z) {
  const double alpha = getd(p, qmp::kPfScale) * a;
  if (alpha <= 0 || (z > 0 && r >= z)) return put(f, df, d2f, 0, 0, 0);
  // Dividing by alpha makes the argument alpha r - kPfD4. The cut-off moves by the same shift, so
  // rr reaches zz exactly when r reaches z.
  const double shift = getd(p, qmp::kPfD4) / alpha;
  const double rr = r - shift, zz = z > 0 ? z - shift : 0.0;
  double F[3];
  qm_fea(F, geti(p, qmp::kPfForm), order_of(df, d2f), rr, alpha, zz);
  const double c1 = getd(p, qmp::kPfD1), c2 = getd(p, qmp::kPfD2), c3 = getd(p, qmp::kPfD3);
  // With x = alpha rr this is s (c1 + c2 (3 - 2x) + c3 (6 - 8x + 2x^2)). P1 and P2 are its
  // derivatives in r and must be changed together with it.
  const double P = s * ((c1 + 3 * c2 + 6 * c3) - alpha * (2 * c2 + 8 * c3) * rr + 2 * c3 * alpha * alpha * rr * rr);
  const double P1 = s * (4 * c3 * alpha * alpha * rr - alpha * (2 * c2 + 8 * c3));
  const double P2 = 4 * s * c3 * alpha * alpha;
  put(f, df, d2f, P * F[0], P * F[1] + P1 * F[0], P * F[2] + 2 * P1 * F[1] + P2 * F[0]);
}

void qm_evij(double* f, double* df, double* d2f, const char* p, int range, int order, double a, double r, double z) {
  const double alpha = getd(p, qmp::kPfScale) * a;
  double E[4] = {0, 0, 0, 0};
  expz(E, order, 0, alpha * r, alpha * z);
  const double e0 = E[0], e1 = alpha * E[1], e2 = alpha * alpha * E[2];
  const double c1 = getd(p, qmp::kPfD1), c2 = getd(p, qmp::kPfD2), c3 = getd(p, qmp::kPfD3);
  const double a2 = alpha * alpha, a3 = a2 * alpha;
  const double Q = alpha * (c1 + 3 * c2 + 6 * c3) - a2 * (2 * c2 + 8 * c3) * r + 2 * c3 * a3 * r * r;
  const double Q1 = -a2 * (2 * c2 + 8 * c3) + 4 * c3 * a3 * r, Q2 = 4 * c3 * a3;
  double W = 0, W1 = 0, W2 = 0;
  if (range != 0) {
    // The two signs differ by exactly 1/r, the function of qm_ev0ij. The slopes come from
    // differentiating r W = constant - e0 once and twice, in which the constant drops out, so W1
    // and W2 serve both signs.
    W = range > 0 ? (1 - e0) / r : -e0 / r;
    W1 = (-e1 - W) / r;
    W2 = (-e2 - 2 * W1) / r;
  }
  put(f, order >= 1 ? df : nullptr, order >= 2 ? d2f : nullptr, Q * e0 + W, Q1 * e0 + Q * e1 + W1,
      Q2 * e0 + 2 * Q1 * e1 + Q * e2 + W2);
}

void qm_ev0ij(double* f, double* df, double* d2f, double r) { put(f, df, d2f, 1 / r, -1 / (r * r), 2 / (r * r * r)); }

void qm_fvij(double* f, double* df, double* d2f, const char* p, int n, int range, double a, double q, double r,
             double z, int order) {
  double* d1 = order >= 1 ? df : nullptr;
  double* d2 = order >= 2 ? d2f : nullptr;
  const double alpha = getd(p, qmp::kPfScale) * a;
  if (alpha <= 0) return put(f, d1, d2, 0, 0, 0);
  const double x = alpha * r;
  double D[4] = {0, 0, 0, 0}, X[4] = {0, 0, 0, 0};
  if (z > 0) {
    check_damping("qm_fvij", 2 * n, x, alpha * z, r, z);
    exppnz(D, X, 2 * n, order, 0, x, alpha * z);
  } else {
    double e = 0;
    exppn(D, &e, 2 * n, order, x);
    // Without a cut-off the exponential is plain, so its derivatives by x alternate in sign;
    // exppnz supplies them itself in the other branch.
    X[0] = e;
    X[1] = -e;
    X[2] = e;
  }
  // Taking 1 from the damping factor removes q / r^(n + 1), the tail of qm_fv0ij, from the value;
  // the slopes follow through A1 and A2, and the derivatives of D stay as they are.
  if (range < 0) D[0] -= 1;
  const double Dr[3] = {D[0], alpha * D[1], alpha * alpha * D[2]};
  const double Xr[3] = {X[0], alpha * X[1], alpha * alpha * X[2]};
  double o = 1;
  // The loop builds alpha^(2n) / (2n)!, which is 1 for n = 0 and alpha^2 / 2 for n = 1.
  for (int k = 1; k <= 2 * n; ++k) o *= alpha / k;
  const double c1 = getd(p, qmp::kPfD1), c2 = getd(p, qmp::kPfD2), c3 = getd(p, qmp::kPfD3);
  const double T = (2 * n + 3) * c2 + c1 + (n + 2) * (2 * n + 3) * c3;
  const double B = 2 * alpha * ((2 * n + 4) * c3 + c2), C = 2 * c3 * alpha * alpha;
  const double rn = std::pow(r, n);
  const double P = o * rn * (T - B * r + C * r * r);
  const double P1 = o * (T * n * rn / r - B * (n + 1) * rn + C * (n + 2) * rn * r);
  const double P2 = o * (T * n * (n - 1) * rn / (r * r) - B * (n + 1) * n * rn / r + C * (n + 2) * (n + 1) * rn);
  // q scales only this damped tail; the polynomial P times the exponential is independent of it.
  const double A = q / (rn * r), A1 = -(n + 1) * A / r, A2 = (n + 1) * (n + 2) * A / (r * r);
  put(f, d1, d2, A * Dr[0] + P * Xr[0], A1 * Dr[0] + A * Dr[1] + P1 * Xr[0] + P * Xr[1],
      A2 * Dr[0] + 2 * A1 * Dr[1] + A * Dr[2] + P2 * Xr[0] + 2 * P1 * Xr[1] + P * Xr[2]);
}

void qm_fv0ij(double* f, double* df, double* d2f, int n, double r, double q) {
  // Each derivative multiplies by the next exponent over -r: n = 1, q = 1, r = 2 gives 0.25, -0.25
  // and 0.375.
  const double v = q / std::pow(r, n + 1), v1 = -(n + 1) * v / r;
  put(f, df, d2f, v, v1, -(n + 2) * v1 / r);
}

void qm_f6ij(double* f, double* df, double* d2f, int range, int order, double beta, double c6, double r, double z) {
  double* d1 = order >= 1 ? df : nullptr;
  double* d2 = order >= 2 ? d2f : nullptr;
  if (beta <= 0) return put(f, d1, d2, 0, 0, 0);
  double D[4] = {0, 0, 0, 0};
  if (z > 0) {
    check_damping("qm_f6ij", 9, beta * r, beta * z, r, z);
    exppnz(D, nullptr, 9, order, 0, beta * r, beta * z);
  } else {
    exppn(D, nullptr, 9, order, beta * r);
  }
  if (range < 0) D[0] -= 1;
  // The factor c6 / r^6 has derivatives -6 o7 and 42 o8, and the cross term doubles the first,
  // hence the 12. The sign of the result is that of c6 as passed in, with no minus sign added.
  const double o = c6 / std::pow(r, 6), o7 = o / r, o8 = o7 / r;
  put(f, d1, d2, o * D[0], o * beta * D[1] - 6 * o7 * D[0],
      o * beta * beta * D[2] - 12 * o7 * beta * D[1] + 42 * o8 * D[0]);
}

void qm_fdij(double* out, const char* p, int order, double a, double s, double r, double z) {
  const double alpha = getd(p, qmp::kPfScale) * a, shift = getd(p, qmp::kPfD4);
  double E[4] = {0, 0, 0, 0};
  expz(E, order, 1, alpha * r - shift, alpha * z - shift);
  // The value S E / (1 + E) is S / 2 where E[0] = 1 and tends to S as E[0] grows.
  const double m = 1 / (1 + E[0]), S = getd(p, qmp::kPfD1) * s;
  out[0] = S * E[0] * m;
  out[1] = S * alpha * E[1] * m * m;
  out[2] = S * alpha * alpha * (E[2] - 2 * E[1] * E[1] * m) * m * m;
}

void qm_fcmijk(double* v, double* g, double* h, double c, double e, double f, const char* p) {
  const Jet C = var(c, 0), E = var(e, 1), F = var(f, 2);
  auto gf = [&](const Jet& d, double alpha, double d0) {
    // y / (1 + y^2) peaks at 1/2 for d = d0 and falls off on both sides, the same shape as the
    // second form of qm_fea.
    const Jet y = jexp((-alpha) * (d + (-d0)));
    return y / (y * y + 1.0);
  };
  const Jet V = gf(C, getd(p, 0), getd(p, 24)) * gf(E, getd(p, 8), getd(p, 32)) * gf(F, getd(p, 16), getd(p, 40)) *
                legendre((C - E) / F, p, 48);
  out3(V, v, g, h);
}

void qm_fcijk(double* v, double* g, double* h, double c, double e, double f, const char* p) {
  const Jet C = var(c, 0), E = var(e, 1), F = var(f, 2);
  const double a1 = getd(p, 0), a2 = getd(p, 8), a3 = getd(p, 16);
  const double d1 = getd(p, 24), d2 = getd(p, 32), d3 = getd(p, 40);
  Jet B = jexp((-a1) * (C + (-d1)) + (-a2) * (E + (-d2)) + (-a3) * (F + (-d3)));
  // pi replaces a3 only in the power of F, not in the exponential. With the flag set, the F factor
  // therefore peaks at d3 pi / a3 instead of d3.
  const double pi = geti(p, qmp::kTrInt) != 0 ? a3 + (a1 + a2) / 2 : a3;
  // Exponential and power together equal 1 at c = d1 and peak there: for a1 = 2 and d1 = 3 the
  // logarithmic slope is -2 + 6 / 3 = 0. A reference distance of zero or less leaves the bare
  // exponential, as power divides by it and takes a logarithm.
  if (d1 > 0) B = B * power(C, d1, a1);
  if (d2 > 0) B = B * power(E, d2, a2);
  if (d3 > 0) B = B * power(F, d3, pi);
  // For three sides of a triangle eta lies in [-1, 1]; f must not be zero.
  const Jet eta = (C - E) / F;
  const Jet O = cst(3.0) - (a1 + a2) * (C + E - F);
  const double Dm = a3 + (a1 + a2) / 2;
  const Jet M = (2 * Dm) * F;
  const Jet P = cst(3.0) - M;
  // O and P have the form 3 - x and N the form 6 - 4x + x^2 / 2, the Laguerre polynomials of upper
  // index 2. For a1 = a2 = 0.5, a3 = 1 and f = 1, M = 3, P = 0 and N = -1.5.
  const Jet N = cst(6.0) - 4.0 * M + 0.5 * (M * M);
  const Jet S = legendre(eta, p, 48) + legendre(eta, p, 88) * O + legendre(eta, p, 128) * P +
                legendre(eta, p, 168) * O * P + legendre(eta, p, 208) * N + legendre(eta, p, 248) * O * N;
  out3(B * S, v, g, h);
}

void qm_frijk(double* v, double* g, double* h, double c, double e, double f, const char* p) {
  // The scale factors sit inside the jets, so every later derivative is already one by c, e or f.
  const Jet x = getd(p, 0) * var(c, 0), y = getd(p, 8) * var(e, 1), z = getd(p, 16) * var(f, 2);
  auto lag = [](const Jet& t, int i) {
    if (i == 0) return cst(1.0);
    if (i == 1) return cst(2.0) - 2.0 * t;
    return cst(3.0) - 6.0 * t + 2.0 * (t * t);
  };
  Jet S;
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        // The 27 weights are stored with i fastest: (i, j, k) = (1, 0, 2) is number 19, at byte
        // 200.
        const double w = getd(p, 48 + 8 * (i + 3 * j + 9 * k));
        if (w != 0) S = S + w * (lag(x, i) * lag(y, j) * lag(z, k));
      }
  out3(jexp((-1.0) * (x + y + z)) * S, v, g, h);
}

void qm_fsijk(double* v, double* g, double* h, double c, double e, double f, const char* p) {
  const Jet C = var(c, 0), E = var(e, 1), F = var(f, 2);
  const double a1 = getd(p, 0), a2 = getd(p, 8), d1 = getd(p, 24), d2 = getd(p, 32);
  Jet A = jexp((-a1) * (C + (-d1)) + (-a2) * (E + (-d2)));
  if (d1 > 0) A = A * power(C, d1, a1);
  if (d2 > 0) A = A * power(E, d2, a2);
  // The distance f enters only through t; the exponential part depends on c and e alone.
  const Jet t = F / (C * E);
  const Jet S = cst(getd(p, 48)) + getd(p, 56) * t + getd(p, 64) * (1.5 * (t * t) + (-0.5));
  out3(A * S, v, g, h);
}

void qm_fcijk_test(const char* p, double c, double e, double f) {
  double v, g[3], h[6];
  qm_fcijk(&v, g, h, c, e, f, p);
  const char label[3] = {'i', 'j', 'k'};
  constexpr int kAt[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};  // column k of the packed Hessian
  for (int k = 0; k < 3; ++k) {
    double x[3] = {c, e, f}, vp, vm, gp[3], gm[3], hh[6];
    x[k] += 1e-4;
    qm_fcijk(&vp, gp, hh, x[0], x[1], x[2], p);
    // The step goes from +1e-4 to -1e-4 around the start, which is why the differences are divided
    // by 2e-4.
    x[k] -= 2e-4;
    qm_fcijk(&vm, gm, hh, x[0], x[1], x[2], p);
    std::printf("g%c=%13.10lf (%13.10lf)", label[k], g[k], g[k] - (vp - vm) / 2e-4);
    double col[3], dif[3];
    for (int i = 0; i < 3; ++i) {
      col[i] = h[kAt[k][i]];
      // The Hessian column is checked against differences of the analytic gradient, not of the
      // value. The numbers printed in brackets are analytic minus numerical and should be near
      // zero.
      dif[i] = col[i] - (gp[i] - gm[i]) / 2e-4;
    }
    std::printf(" h=%13.10lf,%13.10lf,%13.10lf (%13.10lf,%13.10lf,%13.10lf)\n", col[0], col[1], col[2], dif[0],
                dif[1], dif[2]);
  }
}

}  // namespace qv
