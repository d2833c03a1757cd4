// Smooth switching and damping functions with exact derivatives.
//
// f01exp: S = tanh(a), a = sqrt(3) x / (1 - x^2), written with E = exp(g),
// g = -2 sqrt(3) |x| / (1 - x^2) <= 0, as S = sign(x) (1 - E) / (1 + E), so
// that nothing overflows as |x| -> 1; 1 - S^2 = 4E / (1 + E)^2 without
// cancellation. With T = 1 - S^2 and a', a'', a''' in closed form:
//   S' = T a',  S'' = T (a'' - 2 S a'^2),
//   S''' = T (a''' - 6 S a' a'' + (4 - 6 T) a'^3),
//   a' = sqrt3 (1 + x^2)/q^2, a'' = 2 sqrt3 x (3 + x^2)/q^3,
//   a''' = 6 sqrt3 (1 + 6x^2 + x^4)/q^4,  q = (1 - x)(1 + x).
// f01exp_0 forms S as (E1 - E2)/(E1 + E2) with both exponentials divided by
// the larger one, which leaves the ratio and removes the overflow near |x| = 1.
//
// expz: exp(-x) for x <= xm - c, exp(-x) exp(-t q exp(-p/t) / (c - t)) with
// t = x - xm + c inside the zone, 0 from xm on; the factor and all its
// derivatives tend to 1 at t -> 0 and to 0 at t -> c. wexpz differentiates
// W = exp(-h), h = t + k, k = q t exp(-p/t)/(c - t), through the logarithmic
// derivatives of k: L' = 1/t + p/t^2 + 1/(c-t), L'' = -1/t^2 - 2p/t^3 +
// 1/(c-t)^2, L''' = 2/t^3 + 6p/t^4 + 2/(c-t)^3; k' = k L', k'' = k (L'^2 +
// L''), k''' = k (L'^3 + 3 L' L'' + L'''); W' = -h' W, W'' = (h'^2 - h'') W,
// W''' = (3 h' h'' - h''' - h'^3) W. Where k or W underflows to zero its
// derivatives are zero too (they carry the same vanishing factor).
//
// exppn: P = 1 - E sum_{k<=n} x^k/k! = sum_{k>n} E x^k/k!; the first form
// above x = (n+1)/2, the tail below it (terms then fall at least by half).
// P' = T_n, P'' = T_{n-1} - T_n, P''' = T_{n-2} - 2 T_{n-1} + T_n with
// T_j = E x^j/j!.
//
// Tests: tests/numlib/numerics/switching_test.cpp (central differences of the values
// and derivatives, closed forms, limits).
#include "numlib/numerics/switching.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kSqrt3 = 1.7320508075688772;
// expz zone widths c and switching parameters (p, q): flag != 0, flag == 0.
constexpr double kZoneWide = 3.158310080245582;
constexpr double kPWide = 3.443525747889548;
constexpr double kQWide = 2.6261617624290743;
constexpr double kZoneNarrow = 1.4825738233405736;
constexpr double kPNarrow = 1.4851353844781423;
constexpr double kQNarrow = 1.0970752212239354;
constexpr int kTailTerms = 1023;  // largest number of tail terms of exppn beyond k = n

// Writes v[0 .. min(order, top)] (at least the value) to out.
void put(double* out, int order, int top, const double* v) {
  const int last = std::clamp(order, 0, top);
  for (int i = 0; i <= last; ++i) out[i] = v[i];
}

// sum_{k>n} E x^k/k!, from k = n+1 until a term no longer changes the sum.
double gamma_tail(int n, double x, double E) {
  double t = E;
  for (int64_t k = 1; k <= int64_t{n} + 1; ++k) t *= x / k;
  double sum = 0.0;
  for (int64_t k = int64_t{n} + 1; k <= int64_t{n} + kTailTerms; ++k) {
    const double next = sum + t;
    if (next == sum) break;
    sum = next;
    t *= x / (k + 1);
  }
  return sum;
}

// 1 - sum_{k<=n} E x^k/k!, the terms subtracted in increasing k.
double gamma_head(int n, double x, double E) {
  double p = 1.0, t = E;
  for (int k = 0; k <= n; ++k) {
    p -= t;
    t *= x / (k + 1);
  }
  return p;
}

double gamma_p(int n, double x, double E) { return x > 0.5 * (n + 1) ? gamma_head(n, x, E) : gamma_tail(n, x, E); }

// T_j = E x^j/j! for j = n-2, n-1, n into t[0 .. 2] (0 for j < 0).
void poisson_terms(double* t, int n, double x, double E) {
  t[0] = t[1] = t[2] = 0.0;
  double term = E;
  for (int j = 0; j <= n; ++j) {
    if (j > 0) term *= x / j;
    if (j >= n - 2) t[j - n + 2] = term;
  }
}

// S = tanh(sqrt3 x/(1 - x^2)) and its derivatives from T = 1 - S^2.
void tanh_switch(double* out, int order, double x, double S, double T) {
  const double q = (1.0 - x) * (1.0 + x);
  const double x2 = x * x;
  const double a1 = kSqrt3 * (1.0 + x2) / (q * q);
  const double a2 = 2.0 * kSqrt3 * x * (3.0 + x2) / (q * q * q);
  const double a3 = 6.0 * kSqrt3 * (1.0 + 6.0 * x2 + x2 * x2) / (q * q * q * q);
  double v[4] = {S, 0.0, 0.0, 0.0};
  if (order >= 1) v[1] = T * a1;
  if (order >= 2) v[2] = T * (a2 - 2.0 * S * a1 * a1);
  if (order >= 3) v[3] = T * (a3 - 6.0 * S * a1 * a2 + (4.0 - 6.0 * T) * a1 * a1 * a1);
  put(out, order, 3, v);
}

// S = -1 below -1 and 1 above 1, flat; true when x is outside (-1, 1).
bool switch_ends(double* out, int order, double x) {
  if (!(x <= -1.0 || x >= 1.0)) return false;
  const double v[4] = {x <= -1.0 ? -1.0 : 1.0, 0.0, 0.0, 0.0};
  put(out, order, 3, v);
  return true;
}

}  // namespace

void f01exp(double* out, int order, double x) {
  if (switch_ends(out, order, x)) return;
  const double g = -2.0 * kSqrt3 * std::fabs(x) / ((1.0 - x) * (1.0 + x));
  const double E = std::exp(g);
  const double mag = -std::expm1(g) / (E + 1.0);
  const double S = x >= 0.0 ? mag : -mag;
  tanh_switch(out, order, x, S, 4.0 * E / ((1.0 + E) * (1.0 + E)));
}

void f01exp_0(double* out, int order, double x) {
  if (switch_ends(out, order, x)) return;
  const double a = kSqrt3 / (1.0 - x), b = kSqrt3 / (1.0 + x);
  const double top = std::max(a, b);
  const double E1 = std::exp(a - top), E2 = std::exp(b - top);
  const double sum = E1 + E2;
  tanh_switch(out, order, x, (E1 - E2) / sum, 4.0 * E1 * E2 / (sum * sum));
}

int expz(double* out, int order, int flag, double x, double xm) {
  if (x >= xm) {
    const double v[4] = {0.0, 0.0, 0.0, 0.0};
    put(out, order, 3, v);
    return -1;
  }
  const double c = flag ? kZoneWide : kZoneNarrow;
  if (x <= xm - c) {
    const double E = std::exp(-x);
    const double v[4] = {E, -E, E, -E};
    put(out, order, 3, v);
    return 1;
  }
  wexpz(out, order, x - xm + c, c, flag ? kPWide : kPNarrow, flag ? kQWide : kQNarrow);
  const double f = std::exp(c - xm);
  const int last = std::clamp(order, 0, 3);
  for (int i = 0; i <= last; ++i) out[i] *= f;
  return 0;
}

void wexpz(double* out, int order, double t, double c, double p, double q) {
  double v[4] = {0.0, 0.0, 0.0, 0.0};
  if (t < c) {
    double k = 0.0, k1 = 0.0, k2 = 0.0, k3 = 0.0;
    if (t > 0.0) {
      const double u = 1.0 / t, w = 1.0 / (c - t);
      k = q * t * std::exp(-p * u) * w;
      if (k != 0.0) {
        const double L1 = u + p * u * u + w;
        const double L2 = -u * u - 2.0 * p * u * u * u + w * w;
        const double L3 = 2.0 * u * u * u + 6.0 * p * u * u * u * u + 2.0 * w * w * w;
        k1 = k * L1;
        k2 = k * (L1 * L1 + L2);
        k3 = k * (L1 * L1 * L1 + 3.0 * L1 * L2 + L3);
      }
    }
    const double W = std::exp(-(t + k));
    if (W != 0.0) {
      const double h1 = 1.0 + k1, h2 = k2, h3 = k3;
      v[0] = W;
      v[1] = -h1 * W;
      v[2] = (h1 * h1 - h2) * W;
      v[3] = (3.0 * h1 * h2 - h3 - h1 * h1 * h1) * W;
    }
  }
  put(out, order, 3, v);
}

void exppn(double* out, double* e0, int n, int order, double x) {
  const double E = std::exp(-x);
  if (e0) *e0 = E;
  double t[3];
  poisson_terms(t, n, x, E);
  const double v[4] = {gamma_p(n, x, E), t[2], t[1] - t[2], t[0] - 2.0 * t[1] + t[2]};
  put(out, order, 3, v);
}

double expp(int n, double x) { return gamma_p(n, x, std::exp(-x)); }

void exppnz(double* out, double* zout, int n, int order, int flag, double x, double xm) {
  double z[4] = {0.0, 0.0, 0.0, 0.0};
  const int code = expz(z, std::min(order, 2), flag, x, xm);
  if (zout) put(zout, order, 2, z);
  double v[3] = {1.0, 0.0, 0.0};
  if (code == -1) {
    // P = 1 and flat from xm on.
  } else if (x > 0.5 * (n + 1)) {
    // Partial sums S_j = sum_{k<=j} x^k/k! for j = n-2, n-1, n (0 for j < 0).
    double S[3] = {0.0, 0.0, 0.0}, sum = 0.0, term = 1.0;
    for (int k = 0; k <= n; ++k) {
      sum += term;
      if (k >= n - 2) S[k - n + 2] = sum;
      term *= x / (k + 1);
    }
    v[0] = 1.0 - z[0] * S[2];
    v[1] = -(z[1] * S[2] + z[0] * S[1]);
    v[2] = -(z[2] * S[2] + 2.0 * z[1] * S[1] + z[0] * S[0]);
  } else if (code == 1) {
    double t[3];
    poisson_terms(t, n, x, z[0]);
    v[0] = gamma_tail(n, x, z[0]);
    v[1] = t[2];
    v[2] = t[1] - t[2];
  } else {
    stopf("exppnz!\n");
  }
  put(out, order, 2, v);
}

void fexp1exp(double* out, int order, double x) {
  double v[3];
  if (x > 0.0) {
    const double r = std::exp(-x), b = 1.0 / (1.0 + r);
    v[0] = r * b;
    v[1] = -b * v[0];
    v[2] = -b * v[0] * std::expm1(-x) * b;
  } else {
    const double r = std::exp(x), F = 1.0 / (1.0 + r);
    v[0] = F;
    v[1] = -r * F * F;
    v[2] = r * F * F * F * std::expm1(x);
  }
  put(out, order, 2, v);
}

void f1sqrt(double* out, int order, double x, double y) {
  const double y2 = y * y;
  const double Rp = std::sqrt((x + 1.0) * (x + 1.0) + y2);
  const double Rm = std::sqrt((1.0 - x) * (1.0 - x) + y2);
  double v[3] = {2.0 * x / (Rp + Rm), 0.0, 0.0};
  if (order >= 1) v[1] = 0.5 * ((x + 1.0) / Rp + (1.0 - x) / Rm);
  if (order >= 2) v[2] = 0.5 * y2 * (1.0 / (Rp * Rp * Rp) - 1.0 / (Rm * Rm * Rm));
  put(out, order, 2, v);
}

void f1acos(double* out, int order, double x, double y) {
  double v[3];
  if (y != 0.0) {
    double u[3] = {0.0, 0.0, 0.0};
    f1sqrt(u, std::min(order, 2), x, y);
    const double w = (1.0 - u[0]) * (1.0 + u[0]);  // 1 - u^2
    const double root = std::sqrt(w);
    v[0] = std::acos(u[0]);
    v[1] = -u[1] / root;
    v[2] = -(u[0] * u[1] * u[1] / w + u[2]) / root;
  } else {
    const double w = (1.0 - x) * (1.0 + x);
    v[0] = std::acos(x);
    v[1] = -1.0 / std::sqrt(w);
    v[2] = -x / (w * std::sqrt(w));
  }
  put(out, order, 2, v);
}

void flogexp(double* out, int order, double x) {
  // With s = sign(x) and a = e^{-|x|}: G = |x| + log1p(a^2 - 1 - (a - 1)),
  // G' = s (1 - a^2) / (1 - a + a^2), G'' = a (4a - 1 - a^2) / (1 - a + a^2)^2.
  const double ax = std::fabs(x);
  const double a = std::exp(-ax);
  const double den = a * a - a + 1.0;
  double v[3];
  v[0] = ax + std::log1p(std::expm1(-2.0 * ax) - std::expm1(-ax));
  v[1] = -std::expm1(-2.0 * ax) / den;
  if (x < 0.0) v[1] = -v[1];
  v[2] = a * (4.0 * a - 1.0 - a * a) / (den * den);
  put(out, order, 2, v);
}

void fmax0(double* out, int order, double x) {
  double v[3] = {0.0, 0.0, 0.0};
  if (x > 0.0) {
    const double b = std::exp(-x);
    const double R = std::exp(-b / x);
    if (R != 0.0) {
      const double f = 1.0 + 1.0 / x;
      v[0] = x * R;
      v[1] = (1.0 + f * b) * R;
      v[2] = (f * f * b / x - 1.0) * b * R;
    }
  }
  put(out, order, 2, v);
}

void f01exp_test() {
  const double h = 1e-5;
  for (int i = 0; i <= 1000; ++i) {
    const double x = -1.0 + 0.002 * i;
    double v[4], p[3], m[3];
    f01exp(v, 3, x);
    f01exp(p, 2, x + h);
    f01exp(m, 2, x - h);
    std::printf("%9.6lf %18.15lf %18.15lf %18.15lf %18.15lf %18.15lf %18.15lf %18.15lf\n", x, v[0], v[1],
                v[1] - (p[0] - m[0]) / (2.0 * h), v[2], v[2] - (p[1] - m[1]) / (2.0 * h), v[3],
                v[3] - (p[2] - m[2]) / (2.0 * h));
  }
}

void exppn_test(int n, double x) {
  const double h = 1e-4 * x;
  double v[4], p[3], m[3];
  exppn(v, nullptr, n, 3, x);
  exppn(p, nullptr, n, 2, x + h);
  exppn(m, nullptr, n, 2, x - h);
  std::printf("x=%14.10lf v=%13.10lf, %13.10lf (%13.10lf), %13.10lf (%13.10lf), %13.10lf (%13.10lf)\n", x, v[0], v[1],
              v[1] - (p[0] - m[0]) / (2.0 * h), v[2], v[2] - (p[1] - m[1]) / (2.0 * h), v[3],
              v[3] - (p[2] - m[2]) / (2.0 * h));
}

void exppnz_tx(int n, int flag, double x, double xm) {
  const double h = x > 0.0 ? std::ldexp(x, -16) : std::ldexp(1.0, -24);
  double v[3], p[2], m[2];
  exppnz(v, nullptr, n, 2, flag, x, xm);
  exppnz(p, nullptr, n, 1, flag, x + h, xm);
  exppnz(m, nullptr, n, 1, flag, x - h, xm);
  std::printf("x=%14.10lf v=%15.12lf, %15.12lf (%15.12lf), %15.12lf (%15.12lf)\n", x, v[0], v[1],
              v[1] - (p[0] - m[0]) / (2.0 * h), v[2], v[2] - (p[1] - m[1]) / (2.0 * h));
}

void exppnz_tn(int nmax, int flag, int m, double s, double xs, double xm) {
  for (int n = 0; n <= nmax; ++n) {
    std::printf("\nn = %d\n", n);
    for (int i = 0; i <= m; ++i) exppnz_tx(n, flag, xs * std::expm1(i * s) / std::expm1(m * s), xm);
  }
}

void fexp1exp_test(int n, double a, double d) {
  for (int i = -n; i <= n; ++i) {
    const double x = i * a / n;
    double v[3], p[2], m[2];
    fexp1exp(v, 2, x);
    fexp1exp(p, 1, x + d);
    fexp1exp(m, 1, x - d);
    std::printf("%20.15lf  %17.15lf  %18.15lf %18.15lf  %18.15lf %18.15lf\n", x, v[0], v[1],
                v[1] - (p[0] - m[0]) / (2.0 * d), v[2], v[2] - (p[1] - m[1]) / (2.0 * d));
  }
}

}  // namespace qv
