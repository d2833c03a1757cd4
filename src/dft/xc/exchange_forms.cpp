// Spin-scaled exchange forms with exact derivatives to third order.
//
// Every gradient form is E = rho^(4/3) Phi(t), t = x^2 = sigma / rho^(8/3),
// sigma = |grad rho|^2. With D_c psi = c psi + b t psi' (b = -8/3),
//   d^m/drho^m d^n/dsigma^n E = rho^(4/3 + n b - m) D_(c-m+1) ... D_c Phi^(n)(t),
// c = 4/3 + n b; the gradient components enter through sigma:
//   dE/dg_i = 2 E_s g_i, d2E/dg_i dg_j = 2 E_s d_ij + 4 E_ss g_i g_j, ...
// Phi per form (Cx = (3/2)(3/(4 pi))^(1/3), s^2 = k t, k = 1/(4 (6 pi^2)^(2/3))):
//   PBE   -Cx (1 + kappa - kappa / (1 + (mu/kappa) s^2))      (Perdew, Burke, Ernzerhof 1996)
//   mPBE  -Cx (1 + C1 y + C2 y^2), y = a s^2 / (1 + a s^2)    (Adamo, Barone 2002)
//   B88   -Cx - beta1 t / (1 + 6 beta2 h(t)), h = x asinh x   (Becke 1988)
//   A     -Cx - beta1 t / (1 + 3 beta1 h(t))
//   B1    -Cx - b t / (1 + 6 b h(t)) - c t / (1 + g t)
//   OPTX  -(a1 Cx + a2 u^2), u = gamma t / (1 + gamma t)      (Handy, Cohen 2001)
//   GGA   -Cx F(s^2), F from an enhancement function (rPW86: Murray, Lee, Langreth 2009)
// h(t) and its t-derivatives come from the power series of x asinh x for
// x < 0.25 (no 1/x factors at zero gradient) and from closed forms in x above.
//
// Tests: tests/dft/xc/exchange_forms_test.cpp (Slater closed form, published
// limits and reference values, central differences of every block).
#include "dft/xc/exchange_forms.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "dft/xc/gradient_blocks.hpp"

namespace qv {

namespace {

constexpr double kCx = 0.9305257363491001;         // (3/2)(3/(4 pi))^(1/3)
constexpr double kS2 = 0.01645530784602056;        // s^2 / t = 1 / (4 (6 pi^2)^(2/3))
constexpr double kS2Gga = 0.016455307846020558;    // the neighbouring double, used by exGGA
constexpr double kKappa = 0.804;                   // PBE
constexpr double kMu = 0.21951497276451706;        // PBE
constexpr double kMuKappa = 0.27302857309019535;   // mu / kappa
constexpr double kBeckeDefault = 0.0042;           // beta of Becke 88
constexpr double kB1Total = 0.003361232459613792;  // Cx mu k: PBE's small-x coefficient
constexpr double kB1b = 0.000741;
constexpr double kB1g = 0.00449276922095889;  // (mu / kappa) k
constexpr double kMpbeA = 0.157;
constexpr double kMpbeC1 = 1.3981845399013828;    // mu / a
constexpr double kMpbeC2 = -0.6085439571585054;   // -0.015 / a^2
constexpr double kOptxA1Cx = 0.9784571170284422;  // 1.05151 Cx
constexpr double kOptxA2 = 1.43169;
constexpr double kOptxGamma = 0.006;
constexpr double kTinyPbe = 1e-15, kTiny = 1e-10, kTinyGga = 8.881784197001252e-16;  // thresholds on rho
constexpr double kSeriesX = 0.25;  // below this x, x asinh x from its series

// Coefficients of x asinh x = sum_k c_k t^(k+1), c_k = (-1)^k (2k)! / (4^k k!^2 (2k+1)).
constexpr int kSeriesTerms = 20;
constexpr std::array<double, kSeriesTerms> make_asinh_series() {
  std::array<double, kSeriesTerms> c{};
  double a = 1.0;  // (-1)^k (2k)! / (4^k k!^2)
  for (int k = 0; k < kSeriesTerms; ++k) {
    c[k] = a / (2 * k + 1);
    a *= -(2.0 * k + 1) / (2.0 * k + 2);
  }
  return c;
}
constexpr std::array<double, kSeriesTerms> kAsinhSeries = make_asinh_series();

// h = x asinh x as a function of t = x^2: h, h', h'', h''' in t.
void becke_h(double* h, double t, int order) {
  const double x = std::sqrt(t);
  if (x < kSeriesX) {
    double s[4] = {0, 0, 0, 0};
    for (int k = kSeriesTerms - 1; k >= 0; --k) {  // Horner in t for each derivative
      const double c = kAsinhSeries[k];
      s[0] = s[0] * t + c;
      s[1] = s[1] * t + (k + 1) * c;
      if (k >= 1) s[2] = s[2] * t + (k + 1) * k * c;
      if (k >= 2) s[3] = s[3] * t + (k + 1) * k * (k - 1) * c;
    }
    h[0] = s[0] * t;
    h[1] = s[1];
    h[2] = s[2];
    h[3] = s[3];
    return;
  }
  const double r = std::sqrt(1.0 + t), A = std::log(x + r);
  const double fx = A + x / r;
  h[0] = x * A;
  h[1] = fx / (2.0 * x);
  if (order < 2) return;
  const double fxx = (2.0 + t) / (r * r * r);
  h[2] = (fxx - fx / x) / (4.0 * t);
  if (order < 3) return;
  const double fxxx = -x * (t + 4.0) / ((1.0 + t) * (1.0 + t) * r);
  h[3] = (fxxx - 3.0 * fxx / x + 3.0 * fx / t) / (8.0 * t * x);
}

// R(t) = t / (1 + alpha h(t)) and its t-derivatives from those of h.
void ratio(double* R, double t, const double* h, double alpha, int order) {
  const double w = 1.0 / (1.0 + alpha * h[0]);
  R[0] = t * w;
  if (order < 1) return;
  const double q1 = alpha * h[1], w1 = -q1 * w * w;
  R[1] = w + t * w1;
  if (order < 2) return;
  const double q2 = alpha * h[2], w2 = (2.0 * q1 * q1 * w - q2) * w * w;
  R[2] = 2.0 * w1 + t * w2;
  if (order < 3) return;
  const double q3 = alpha * h[3];
  const double w3 = (-6.0 * q1 * q1 * q1 * w * w + 6.0 * q1 * q2 * w - q3) * w * w;
  R[3] = 3.0 * w2 + t * w3;
}

// Partials of E = rho^(4/3) Phi(t) in (rho, sigma): E; E_r, E_s; E_rr, E_rs,
// E_ss; E_rrr, E_rrs, E_rss, E_sss. rho13 = rho^(1/3).
void rho_sigma(double* E, double rho, double rho13, double t, const double* phi, int order) {
  constexpr double a = 4.0 / 3.0, b = -8.0 / 3.0;
  const double r43 = rho * rho13, r83 = r43 * r43;
  if (order <= 2) {
    // E = r^a Phi, E_r = r^(a-1) D_a Phi, E_s = r^(a+b) Phi', E_rr = r^(a-2)
    // D_(a-1) D_a Phi, E_rs = r^(a+b-1) D_(a+b) Phi', E_ss = r^(a+2b) Phi''.
    E[0] = r43 * phi[0];
    if (order < 1) return;
    const double ir = 1.0 / rho, s1 = r43 / r83;  // rho^(a+b)
    const double bt = b * t, d1 = a * phi[0] + bt * phi[1];
    E[1] = r43 * ir * d1;
    E[2] = s1 * phi[1];
    if (order < 2) return;
    E[3] = r43 * ir * ir * ((a - 1.0) * d1 + bt * ((a + b) * phi[1] + bt * phi[2]));
    E[4] = s1 * ir * ((a + b) * phi[1] + bt * phi[2]);
    E[5] = s1 / r83 * phi[2];
    return;
  }
  double tk[4] = {1.0, t, t * t, t * t * t};
  double pn = r43;  // rho^(4/3 + n b)
  for (int n = 0; n <= order; ++n) {
    double pm = pn;  // rho^(4/3 + n b - m)
    double alpha[4] = {1.0, 0.0, 0.0, 0.0};
    const double c = a + n * b;
    for (int m = 0; n + m <= order; ++m) {
      double s = 0.0;
      for (int k = 0; k <= m; ++k) s += alpha[k] * tk[k] * phi[n + k];
      E[(m + n) * (m + n + 1) / 2 + n] = pm * s;
      if (n + m == order) break;
      // alpha <- D_(c-m) alpha: alpha_k (c - m + b k) + b alpha_(k-1).
      for (int k = m + 1; k >= 0; --k) alpha[k] = alpha[k] * (c - m + b * k) + (k ? b * alpha[k - 1] : 0.0);
      pm /= rho;
    }
    pn /= r83;
  }
}

double sigma_of(const double* r) { return r[1] * r[1] + r[2] * r[2] + r[3] * r[3]; }

// Phi = -Cx F(k t) from F and its S-derivatives.
void scaled_enhancement(double* phi, const double* F, double k, int order) {
  double kn = -kCx;
  for (int n = 0; n <= order; ++n) {
    phi[n] = kn * F[n];
    kn *= k;
  }
}

double or_default(double v, double d) { return v == 0.0 ? d : v; }

// Forms compute the value always and derivatives up to third order.
int clamp3(int order) { return std::clamp(order, 0, 3); }

// A form as (rho, sigma) partials followed by the chain rule to the gradient
// components; nothing is written below the form's threshold.
template <class Partials>
double spin_form(const double* r, double* v1, double* v2, double* v3, int order, Partials partials) {
  double d[10];
  if (!partials(d, r[0], std::cbrt(r[0]), sigma_of(r), clamp3(order))) return 0.0;
  spin_blocks(v1, v2, v3, d, r + 1, clamp3(order));
  return d[0];
}

}  // namespace

void ex43(double* out, int order, double rho) { ex43_root(out, order, rho, std::cbrt(rho)); }

void ex43_root(double* out, int order, double rho, double r13) {
  out[0] = -kCx * rho * r13;
  if (order >= 1) out[1] = -(4.0 / 3.0) * kCx * r13;
  if (order >= 2) out[2] = -(4.0 / 9.0) * kCx / (r13 * r13);
  if (order >= 3) out[3] = (8.0 / 27.0) * kCx / (rho * r13 * r13);
}

bool exS_partials(double* d, double rho, double rho13, double sigma, int order) {
  (void)sigma;
  order = clamp3(order);
  double e[4];
  ex43_root(e, order, rho, rho13);
  d[0] = e[0];
  if (order >= 1) d[1] = e[1], d[2] = 0.0;
  if (order >= 2) d[3] = e[2], d[4] = d[5] = 0.0;
  if (order >= 3) d[6] = e[3], d[7] = d[8] = d[9] = 0.0;
  return true;
}

double exS(const double* r, double* v1, double* v2, double* v3, int order) {
  double d[10];
  exS_partials(d, r[0], std::cbrt(r[0]), 0.0, order);
  if (order >= 1) v1[0] = d[1];
  if (order >= 2) v2[0] = d[3];
  if (order >= 3) v3[0] = d[6];
  return d[0];
}

bool exPBE_partials(double* d, double rho, double rho13, double sigma, int order) {
  if (rho < kTinyPbe) return false;
  order = clamp3(order);
  const double r13 = rho13, t = sigma / (rho * rho * r13 * r13);
  const double w = 1.0 / (1.0 + kMuKappa * kS2 * t);
  const double F[4] = {1.0 + kKappa - kKappa * w, kMu * w * w, -2.0 * kMu * kMuKappa * w * w * w,
                       6.0 * kMu * kMuKappa * kMuKappa * w * w * w * w};
  double phi[4];
  scaled_enhancement(phi, F, kS2, order);
  rho_sigma(d, rho, r13, t, phi, order);
  return true;
}

double exPBE(const double* r, double* v1, double* v2, double* v3, int order) {
  return spin_form(r, v1, v2, v3, order, exPBE_partials);
}

bool exMPBE_partials(double* d, double rho, double rho13, double sigma, int order) {
  if (rho < kTiny) return false;
  order = clamp3(order);
  const double r13 = rho13, t = sigma / (rho * rho * r13 * r13);
  const double q = 1.0 / (1.0 + kMpbeA * kS2 * t), y = kMpbeA * kS2 * t * q;
  const double y1 = kMpbeA * q * q, y2 = -2.0 * kMpbeA * y1 * q, y3 = -3.0 * kMpbeA * y2 * q;
  const double c = kMpbeC1 + 2.0 * kMpbeC2 * y;
  const double F[4] = {1.0 + y * (kMpbeC1 + kMpbeC2 * y), c * y1, 2.0 * kMpbeC2 * y1 * y1 + c * y2,
                       6.0 * kMpbeC2 * y1 * y2 + c * y3};
  double phi[4];
  scaled_enhancement(phi, F, kS2, order);
  rho_sigma(d, rho, r13, t, phi, order);
  return true;
}

double exMPBE(const double* r, double* v1, double* v2, double* v3, int order) {
  return spin_form(r, v1, v2, v3, order, exMPBE_partials);
}

bool exGGA_partials(double* d, double rho, double rho13, double sigma, const double* par, EnhancementFn fn, int order) {
  if (rho < kTinyGga) return false;
  order = clamp3(order);
  const double r13 = rho13, t = sigma / (rho * rho * r13 * r13);
  double F[4];
  fn(F, par, order, kS2Gga * t);
  double phi[4];
  scaled_enhancement(phi, F, kS2Gga, order);
  rho_sigma(d, rho, r13, t, phi, order);
  return true;
}

double exGGA(double* v1, double* v2, double* v3, const double* r, const double* par, EnhancementFn fn, int order) {
  return spin_form(r, v1, v2, v3, order, [&](double* d, double rho, double c, double sigma, int n) {
    return exGGA_partials(d, rho, c, sigma, par, fn, n);
  });
}

namespace {

// -Cx rho^(4/3) - b1 rho^(4/3) R(t) with R = t / (1 + alpha h(t)): B88 and A.
bool becke_partials(double* d, double rho, double rho13, double sigma, double b1, double alpha, int order) {
  if (rho < kTiny) return false;
  order = clamp3(order);
  const double r13 = rho13, t = sigma / (rho * rho * r13 * r13);
  double h[4], R[4], phi[4];
  becke_h(h, t, order);
  ratio(R, t, h, alpha, order);
  phi[0] = -kCx - b1 * R[0];
  for (int n = 1; n <= order; ++n) phi[n] = -b1 * R[n];
  rho_sigma(d, rho, r13, t, phi, order);
  return true;
}

}  // namespace

bool exB_partials(double* d, double rho, double rho13, double sigma, const double* p, int order) {
  const double b1 = or_default(p[0], kBeckeDefault), b2 = or_default(p[1], kBeckeDefault);
  return becke_partials(d, rho, rho13, sigma, b1, 6.0 * b2, order);
}

double exB(const double* r, double* v1, double* v2, double* v3, const double* p, int order) {
  return spin_form(r, v1, v2, v3, order, [&](double* d, double rho, double c, double sigma, int n) {
    return exB_partials(d, rho, c, sigma, p, n);
  });
}

bool exA_partials(double* d, double rho, double rho13, double sigma, const double* p, int order) {
  const double b1 = or_default(p[0], kBeckeDefault);
  return becke_partials(d, rho, rho13, sigma, b1, 3.0 * b1, order);
}

double exA(const double* r, double* v1, double* v2, double* v3, const double* p, int order) {
  return spin_form(r, v1, v2, v3, order, [&](double* d, double rho, double c, double sigma, int n) {
    return exA_partials(d, rho, c, sigma, p, n);
  });
}

bool exB1_partials(double* d, double rho, double rho13, double sigma, const double* p, int order) {
  if (rho < kTiny) return false;
  order = clamp3(order);
  const double b = or_default(p[0], kB1b), c = kB1Total - b, g = or_default(p[1], kB1g);
  const double r13 = rho13, t = sigma / (rho * rho * r13 * r13);
  double h[4], R[4], Q[4], phi[4];
  becke_h(h, t, order);
  ratio(R, t, h, 6.0 * b, order);
  const double lin[4] = {t, 1.0, 0.0, 0.0};
  ratio(Q, t, lin, g, order);
  phi[0] = -kCx - b * R[0] - c * Q[0];
  for (int n = 1; n <= order; ++n) phi[n] = -b * R[n] - c * Q[n];
  rho_sigma(d, rho, r13, t, phi, order);
  return true;
}

double exB1(const double* r, double* v1, double* v2, double* v3, const double* p, int order) {
  return spin_form(r, v1, v2, v3, order, [&](double* d, double rho, double c, double sigma, int n) {
    return exB1_partials(d, rho, c, sigma, p, n);
  });
}

bool exO_partials(double* d, double rho, double rho13, double sigma, int order) {
  if (rho < kTiny) return false;
  order = clamp3(order);
  const double r13 = rho13, t = sigma / (rho * rho * r13 * r13);
  const double q = 1.0 / (1.0 + kOptxGamma * t), u = kOptxGamma * t * q;
  const double u1 = kOptxGamma * q * q, u2 = -2.0 * kOptxGamma * u1 * q, u3 = -3.0 * kOptxGamma * u2 * q;
  const double phi[4] = {-(kOptxA1Cx + kOptxA2 * u * u), -kOptxA2 * 2.0 * u * u1, -kOptxA2 * 2.0 * (u1 * u1 + u * u2),
                         -kOptxA2 * (6.0 * u1 * u2 + 2.0 * u * u3)};
  rho_sigma(d, rho, r13, t, phi, order);
  return true;
}

double exO(const double* r, double* v1, double* v2, double* v3, int order) {
  return spin_form(r, v1, v2, v3, order, exO_partials);
}

void fsPW86(double* out, const double* par, int order, double S) {
  const double a = par[0], b = par[1], c = par[2];
  const double P = 1.0 + S * (15.0 * a + S * (b + S * c));
  const double F = std::pow(P, 1.0 / 15.0);
  out[0] = F;
  if (order < 1) return;
  // ln F = ln(P) / 15: F' = F L', F'' = F (L'^2 + L''), F''' = F (L'^3 + 3 L' L'' + L''').
  const double p1 = 15.0 * a + S * (2.0 * b + 3.0 * c * S), p2 = 2.0 * b + 6.0 * c * S, p3 = 6.0 * c;
  const double q1 = p1 / P, L1 = q1 / 15.0;
  out[1] = F * L1;
  if (order < 2) return;
  const double q2 = p2 / P, L2 = (q2 - q1 * q1) / 15.0;
  out[2] = F * (L1 * L1 + L2);
  if (order < 3) return;
  const double L3 = (p3 / P - 3.0 * q1 * q2 + 2.0 * q1 * q1 * q1) / 15.0;
  out[3] = F * (L1 * L1 * L1 + 3.0 * L1 * L2 + L3);
}

}  // namespace qv
