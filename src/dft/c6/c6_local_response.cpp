// Local response functions of the C6 models.
//
// VV10 (Vydrov, Van Voorhis, JCP 133, 244103 (2010), eqs. 2-4): the local
// frequency omega0 = (omega_g^2 + omega_p^2 / 3)^(1/2) with omega_p^2 =
// 4 pi rho and omega_g^2 = C |grad rho|^4 / rho^4, and kappa = b (3 pi^2)^(2/3)
// rho^(1/6) / (2 sqrt(pi)) (here with b applied as a plain factor, rho being
// the density the model is given). The composites rho kappa^(-3/2), omega0 /
// kappa, rho omega0^(-3/2), kappa / omega0 are formed on truncated Taylor
// polynomials in (rho, s), so their derivatives are exact.
// The tanh cap keeps a ratio x near the centre f: h = g f tanh((x - f)/(g f))
// + f, equal to x to first order at x = f and between f(1 - g) and f(1 + g);
// with width g = 0 it is the constant f (h' = h'' = 0), the limit of the cap.
//
// Tests: tests/dft/c6/c6_local_response_test.cpp.
#include "dft/c6/c6_local_response.hpp"

#include <cmath>
#include <cstdio>

#include "dft/xc/truncated_taylor.hpp"

namespace qv {

namespace {

using taylor::Jet;

constexpr double kFourPi3 = 4.188790204786391;     // 4 pi / 3
constexpr double kKappa = 2.6998671913905574;      // (3 pi^2)^(2/3) / (2 sqrt(pi))
constexpr double kSqrt34 = 0.8660254037844386;     // sqrt(3/4)

int clamp2(int n) { return n < 0 ? 0 : (n > 2 ? 2 : n); }

// x^k and its first two derivatives.
void power(double* f, double x, double k) {
  f[0] = std::pow(x, k);
  f[1] = k * f[0] / x;
  f[2] = (k - 1.0) * f[1] / x;
  f[3] = 0.0;
}

Jet<2> omega_jet(double rho, double s, double C, int n) {
  double w[6];
  fc6a(w, n, rho, s, C);
  return taylor::from_derivatives<2>(w, n);
}
Jet<2> kappa_jet(double rho, double b, int n) {
  double k[4] = {0, 0, 0, 0};
  fc6b(k, n, rho, b);
  return taylor::compose(k, taylor::variable<2>(0, rho, n), n);
}
// rho f^(-3/2) of a positive jet f.
Jet<2> rho_pow(const Jet<2>& f, double rho, int n) {
  double p[4];
  power(p, f.c[0], -1.5);
  return taylor::mul(taylor::variable<2>(0, rho, n), taylor::compose(p, f, n), n);
}
Jet<2> ratio(const Jet<2>& a, const Jet<2>& b, int n) {
  double p[4];
  power(p, b.c[0], -1.0);
  return taylor::mul(a, taylor::compose(p, b, n), n);
}
void six(double* out, const Jet<2>& j, int n) {
  double d[10];
  taylor::derivatives(d, j, n);
  const int m = taylor::active<2>(n);
  for (int k = 0; k < m; ++k) out[k] = d[k];
}

// The cap applied to six slots x in place.
void cap(double* x, int n, double f, double g) {
  const double gf = g * f;
  if (gf == 0.0) {
    x[0] = f;
    if (n >= 1) x[1] = x[2] = 0.0;
    if (n >= 2) x[3] = x[4] = x[5] = 0.0;
    return;
  }
  const double t = std::tanh((x[0] - f) / gf);
  const double h1 = 1.0 - t * t, h2 = -2.0 * t * h1 / gf;
  if (n >= 2) {
    x[3] = h1 * x[3] + h2 * x[1] * x[1];
    x[4] = h1 * x[4] + h2 * x[1] * x[2];
    x[5] = h1 * x[5] + h2 * x[2] * x[2];
  }
  if (n >= 1) {
    x[1] *= h1;
    x[2] *= h1;
  }
  x[0] = gf * t + f;
}

}  // namespace

void fc6a(double* out, int n, double rho, double s, double C) {
  n = clamp2(n);
  const double r2 = rho * rho, r4 = r2 * r2;
  const double W = C * s * s / r4 + kFourPi3 * rho;
  const double w = std::sqrt(W);
  out[0] = w;
  if (n < 1) return;
  const double Wr = kFourPi3 - 4.0 * C * s * s / (r4 * rho), Ws = 2.0 * C * s / r4;
  out[1] = Wr / (2.0 * w);
  out[2] = Ws / (2.0 * w);
  if (n < 2) return;
  const double Wrr = 20.0 * C * s * s / (r4 * r2), Wrs = -8.0 * C * s / (r4 * rho), Wss = 2.0 * C / r4;
  const double w3 = 4.0 * w * W;
  out[3] = Wrr / (2.0 * w) - Wr * Wr / w3;
  out[4] = Wrs / (2.0 * w) - Wr * Ws / w3;
  out[5] = Wss / (2.0 * w) - Ws * Ws / w3;
}

void fc6b(double* out, int n, double rho, double b) {
  n = clamp2(n);
  const double k = b * kKappa * std::cbrt(std::sqrt(rho));
  out[0] = k;
  if (n < 1) return;
  out[1] = k / (6.0 * rho);
  if (n < 2) return;
  out[2] = -(5.0 / 6.0) * out[1] / rho;
}

void fc6c(double* out_a, double* out_b, int n, double rho, double s, double C, double b) {
  n = clamp2(n);
  const Jet<2> w = omega_jet(rho, s, C, n), k = kappa_jet(rho, b, n);
  double a[6];
  six(a, rho_pow(k, rho, n), n);
  out_a[0] = a[0];
  if (n >= 1) out_a[1] = a[1];
  if (n >= 2) out_a[2] = a[3];
  six(out_b, ratio(w, k, n), n);
}

void fc6d(double* out_a, double* out_b, int n, double rho, double s, double C, double b) {
  n = clamp2(n);
  const Jet<2> w = omega_jet(rho, s, C, n), k = kappa_jet(rho, b, n);
  six(out_a, rho_pow(w, rho, n), n);
  six(out_b, ratio(k, w, n), n);
}

void fc6e(double* out, int n, double rho, double s, double C) {
  n = clamp2(n);
  six(out, taylor::scale(rho_pow(omega_jet(rho, s, C, n), rho, n), kSqrt34, n), n);
  // The value as sqrt(0.75 / omega0) / omega0 times rho.
  double w[6];
  fc6a(w, 0, rho, s, C);
  out[0] = std::sqrt(0.75 / w[0]) / w[0] * rho;
}

void fc6n2(double* out_a, double* out_b, const double* par, int variant, int n, double rho, double s) {
  if (variant <= 0) {
    fc6c(out_a, out_b, n, rho, s, par[0], par[1]);
  } else if (variant == 1) {
    fc6d(out_a, out_b, n, rho, s, par[0], par[1]);
  } else {
    fc6d(out_a, out_b, n, rho, s, par[0], par[1]);
    cap(out_b, clamp2(n), par[3] * par[3], par[4]);
  }
}

void fc6n2_six(double* out_a, double* out_b, const double* par, int variant, int n, double rho, double s) {
  fc6n2(out_a, out_b, par, variant, n, rho, s);
  if (variant > 0) return;
  n = clamp2(n);
  // Three slots (f, f_r, f_rr) to six with zero s-derivatives.
  if (n >= 2) {
    out_a[3] = out_a[2];
    out_a[4] = out_a[5] = 0.0;
  }
  if (n >= 1) out_a[2] = 0.0;
}

void fc6d1(double* out_a, double* out_b, int n, double rho, double s, double C, double b, double f, double g) {
  fc6d(out_a, out_b, n, rho, s, C, b);
  cap(out_b, clamp2(n), f, g);
}

void fc6t1(double* out, int n, double x, double f, double g) {
  double h[6] = {x, 1.0, 0.0, 0.0, 0.0, 0.0};
  cap(h, n >= 1 ? 1 : 0, f, g);
  out[0] = h[0];
  if (n >= 1) out[1] = h[1];
}

void fc6a_test(double rho, double s, double C) {
  const double hr = std::ldexp(rho, -16), hs = std::ldexp(s, -16);
  double a[6], p[6], m[6];
  fc6a(a, 2, rho, s, C);
  std::printf("f   = %20.15lf\n", a[0]);
  auto line = [](const char* name, double an, double num) { std::printf("%s%20.15lf (%20.15lf)\n", name, an, an - num); };
  fc6a(p, 1, rho + hr, s, C);
  fc6a(m, 1, rho - hr, s, C);
  line("fd  = ", a[1], (p[0] - m[0]) / (2 * hr));
  const double dd = (p[1] - m[1]) / (2 * hr), ds_r = (p[2] - m[2]) / (2 * hr);
  fc6a(p, 1, rho, s + hs, C);
  fc6a(m, 1, rho, s - hs, C);
  line("fs  = ", a[2], (p[0] - m[0]) / (2 * hs));
  line("fdd = ", a[3], dd);
  line("fds = ", a[4], 0.5 * (ds_r + (p[1] - m[1]) / (2 * hs)));
  line("fss = ", a[5], (p[2] - m[2]) / (2 * hs));
}

void fc6b_test(double rho, double b) {
  const double h = std::ldexp(rho, -16);
  double a[3], p[3], m[3];
  fc6b(a, 2, rho, b);
  fc6b(p, 1, rho + h, b);
  fc6b(m, 1, rho - h, b);
  std::printf("f   = %20.15lf\n", a[0]);
  std::printf("fd  = %20.15lf (%20.15lf)\n", a[1], a[1] - (p[0] - m[0]) / (2 * h));
  std::printf("fdd = %20.15lf (%20.15lf)\n", a[2], a[2] - (p[1] - m[1]) / (2 * h));
}

}  // namespace qv
