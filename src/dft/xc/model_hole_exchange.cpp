// Short-range PBE-type exchange from exchange-hole models.
//
// exPBEa / fxaerf: a closed-form short-range factor in the spirit of the
// Ernzerhof-Perdew PBE hole (JCP 109, 3313 (1998)) and its erfc integral
// (Heyd, Scuseria, Ernzerhof, JCP 118, 8207 (2003)), reduced to the
// attenuated local factor Phi = Fsr(y) and three functions of y:
//   Fsr_A = Phi t - B K + (tau/2) R - E N, t = e^(-h0 S), tau = 1 - t,
//   q = (y^2 + D)^(-1/2), R = (4/(9D)) (1 - y q), K = R - (2/9) y q^3,
//   N = 2K - (D/3) y q^5, B and E linear in tau and r = 1 - F_PBE(S).
// At y = 0 the coefficients make Fsr_A = F_PBE(S) exactly.
//
// exLa / fxserf: the target factor F_target(S) (PBE, or the RPBE-type
// 1 + kappa (1 - e^(-mu S/kappa)) of Hammer, Hansen, Norskov, PRB 59, 7413
// (1999)) split as F = 1 + W X with the weight W = 1 - e^(-zeta S); the
// attenuated factor is (1 - W) Fsr(1/x) + W U(x, lambda), where U is the
// erfc-attenuated factor of a one-parameter hole whose parameter lambda
// makes U(infinity) = 1 + X, the root of (8 sqrt(pi)/9) l^3 - (1 + X) l^2 +
// 2/27 = 0 (closed form by the trigonometric solution of the cubic; its
// X-derivatives by implicit differentiation).
// Near S = 0 the quotients S/W and (F - 1)/S use the series of
// S0(g) = (1 - e^(-g))/g = sum (-g)^k/(k+1)!.
//
// Derivatives: truncated Taylor polynomials in (y, S), (x, S), (x, lambda)
// and finally (rho, sigma); the gradient components through sigma.
//
// Tests: tests/dft/xc/model_hole_exchange_test.cpp (reference
// values, unattenuated and fully attenuated limits, series against direct
// formulas, the cubic, central differences).
#include "dft/xc/model_hole_exchange.hpp"

#include <array>
#include <cmath>

#include "dft/xc/attenuated_exchange.hpp"
#include "dft/xc/gradient_blocks.hpp"
#include "dft/xc/truncated_taylor.hpp"

namespace qv {

namespace {

using taylor::Jet;

constexpr double kCx = 0.9305257363491001;
constexpr double kKF = 3.897777089720754;           // (6 pi^2)^(1/3)
constexpr double kTwoKF = 7.795554179441508;        // 2 (6 pi^2)^(1/3)
constexpr double kS2 = 0.016455307846020558;        // s^2 = kS2 sigma / rho^(8/3)
constexpr double kSqrtPi = 1.772453850905516;
constexpr double kHole16 = 3.1510290682764728;      // 16 sqrt(pi) / 9
constexpr double kHole8 = 1.5755145341382364;       // 8 sqrt(pi) / 9
constexpr double kAsin = 1.1140570109471113;        // 4 sqrt(2 pi) / 9
constexpr double kRoot = 0.23570226039551584;       // sqrt(2) / 6
constexpr double kSeriesSwitch = 0.25;
// exPBEa.
constexpr double kMuA = 0.2195149727645171, kKappaA = 0.804, kDA = 1.224632142008579;
// exLa.
constexpr double kMuL = 0.2195149727577023, kKappaL = 0.804, kZetaL = 2.1499282767801375;
constexpr double kTinyA = 1e-10, kTinyL = 2.3283064365386963e-10;  // 2^-32

int clamp3(int order) { return order < 0 ? 0 : (order > 3 ? 3 : order); }

void power(double* f, double x, double k) {
  f[0] = std::pow(x, k);
  f[1] = k * f[0] / x;
  f[2] = (k - 1.0) * f[1] / x;
  f[3] = (k - 2.0) * f[2] / x;
}

// Coefficients of S0(g) = sum_k (-1)^k g^k / (k+1)! and of its first three
// derivatives: p_d[k] = (-1)^k k (k-1) ... (k-d+1) / (k+1)!.
struct Series {
  std::array<std::array<double, 14>, 4> p{};
  constexpr Series() {
    double f = 1.0;  // (k+1)!
    for (int k = 0; k < 14; ++k) {
      f *= k + 1;
      const double s = (k % 2 ? -1.0 : 1.0) / f;
      p[0][k] = s;
      p[1][k] = s * k;
      p[2][k] = s * k * (k - 1);
      p[3][k] = s * k * (k - 1) * (k - 2);
    }
  }
};
constexpr Series kS0{};

// S0 and its three derivatives at g, eleven terms each.
void s0_series(double* s, double g) {
  for (int d = 0; d < 4; ++d) {
    double v = 0.0;
    for (int k = d + 10; k >= d; --k) v = v * g + kS0.p[d][k];
    s[d] = v;
  }
}

// T = S/W and its S-derivatives.
void t_of_s(double* T, double S, const double* W, double zeta, bool series) {
  const double g = zeta * S;
  if (!series || g > kSeriesSwitch) {
    T[0] = S / W[0];
    T[1] = (1.0 - W[1] * T[0]) / W[0];
    T[2] = -(2.0 * W[1] * T[1] + W[2] * T[0]) / W[0];
    T[3] = -(3.0 * W[1] * T[2] + 3.0 * W[2] * T[1] + W[3] * T[0]) / W[0];
    return;
  }
  // T = V(g)/zeta with V = 1/S0(g); d/dS = zeta d/dg.
  double s[4];
  s0_series(s, g);
  const double i0 = 1.0 / s[0];
  const double v1 = -s[1] * i0 * i0;
  const double v2 = -s[2] * i0 * i0 + 2.0 * s[1] * s[1] * i0 * i0 * i0;
  const double v3 = -s[3] * i0 * i0 + 6.0 * s[1] * s[2] * i0 * i0 * i0 - 6.0 * s[1] * s[1] * s[1] * i0 * i0 * i0 * i0;
  T[0] = i0 / zeta;
  T[1] = v1;
  T[2] = zeta * v2;
  T[3] = zeta * zeta * v3;
}

// Q = (F_target - 1)/S and its S-derivatives.
void q_of_s(double* Q, int variant, double S, double mu, double kappa, bool series) {
  const double v = mu / kappa, w = v * S;
  if (variant == 0) {
    const double i = 1.0 / (1.0 + w);
    Q[0] = mu * i;
    Q[1] = -v * Q[0] * i;
    Q[2] = -2.0 * v * Q[1] * i;
    Q[3] = -3.0 * v * Q[2] * i;
    return;
  }
  if (!series || w > kSeriesSwitch) {
    const double e = std::exp(-w);
    Q[0] = -kappa * std::expm1(-w) / S;
    Q[1] = (kappa * v * e - Q[0]) / S;
    Q[2] = (-kappa * v * v * e - 2.0 * Q[1]) / S;
    Q[3] = (kappa * v * v * v * e - 3.0 * Q[2]) / S;
    return;
  }
  double s[4];
  s0_series(s, w);
  Q[0] = mu * s[0];
  Q[1] = mu * v * s[1];
  Q[2] = mu * v * v * s[2];
  Q[3] = mu * v * v * v * s[3];
}

void weight_and_target(double* X, double* W, int variant, double S, double mu, double kappa, double zeta,
                       bool series) {
  const double g = zeta * S, e = std::exp(-g);
  W[0] = -std::expm1(-g);
  W[1] = zeta * e;
  W[2] = -zeta * zeta * e;
  W[3] = zeta * zeta * zeta * e;
  double T[4], Q[4];
  t_of_s(T, S, W, zeta, series);
  q_of_s(Q, variant, S, mu, kappa, series);
  X[0] = T[0] * Q[0];
  X[1] = T[0] * Q[1] + T[1] * Q[0];
  X[2] = T[0] * Q[2] + 2.0 * T[1] * Q[1] + T[2] * Q[0];
  X[3] = T[0] * Q[3] + 3.0 * T[1] * Q[2] + 3.0 * T[2] * Q[1] + T[3] * Q[0];
}

// The jet forms below take their order as a taylor::Order (at_order), so
// that each order runs in straight code; r13 = rho^(1/3).

// rho^(4/3) (times c) and S(rho, sigma) = k sigma rho^(-8/3) as polynomials in (rho, sigma).
template <class O>
Jet<2> rho43(double rho, double r13, double c, O n) {
  const double ir = 1.0 / rho;
  const double pd[4] = {c * rho * r13, c * (4.0 / 3.0) * r13, c * (4.0 / 9.0) * r13 * ir,
                        -c * (8.0 / 27.0) * r13 * ir * ir};
  return taylor::compose(pd, taylor::variable<2>(0, rho, n), n);
}
template <class O>
Jet<2> reduced_gradient(double rho, double sigma, double k, O n) {
  using namespace taylor;
  double pw[4];
  power(pw, rho, -8.0 / 3.0);
  return scale(mul(variable<2>(1, sigma, n), compose(pw, variable<2>(0, rho, n), n), n), k, n);
}
// c rho^k, k = 1/3 or -1/3, as a polynomial in (rho, sigma).
template <class O>
Jet<2> rho13(double rho, double r13, double c, double k, O n) {
  double pw[4];
  pw[0] = c * (k > 0.0 ? r13 : 1.0 / r13);
  pw[1] = k * pw[0] / rho;
  pw[2] = (k - 1.0) * pw[1] / rho;
  pw[3] = (k - 2.0) * pw[2] / rho;
  return taylor::compose(pw, taylor::variable<2>(0, rho, n), n);
}

template <class O>
void fx_aerf(double* out, O n, double S, double y, double mu, double kappa, double D) {
  using namespace taylor;
  const double g = std::sqrt(D) * kSqrtPi;
  const double h0 = (4.0 / 27.0 - 45.0 * mu * D * D) / (2.0 / 5.0 - (20.0 / 3.0 - (45.0 - 32.0 * g) * D) * D);
  const Jet<2> jy = variable<2>(0, y, n), jS = variable<2>(1, S, n);
  // r = 1 - F_PBE = -mu S / (1 + mu S / kappa).
  const double mk = mu / kappa, iv = 1.0 / (1.0 + mk * S);
  const double rd[4] = {-mu * S * iv, -mu * iv * iv, 2.0 * mu * mk * iv * iv * iv, -6.0 * mu * mk * mk * iv * iv * iv * iv};
  const Jet<2> r = compose(rd, jS, n);
  const double e = std::exp(-h0 * S);
  const double td[4] = {e, -h0 * e, h0 * h0 * e, -h0 * h0 * h0 * e};
  const Jet<2> t = compose(td, jS, n);
  const Jet<2> tau = plus(scale(t, -1.0, n), 1.0);
  double phi[4] = {0, 0, 0, 0};
  fxerf(phi, n, y);
  const Jet<2> Phi = compose(phi, jy, n);
  // Powers of u = y^2 + D.
  const Jet<2> u = plus(mul(jy, jy, n), D);
  double p1[4], p3[4], p5[4];
  power(p1, u.c[0], -0.5);
  power(p3, u.c[0], -1.5);
  power(p5, u.c[0], -2.5);
  const Jet<2> yq = mul(jy, compose(p1, u, n), n);
  const Jet<2> R = scale(plus(scale(yq, -1.0, n), 1.0), 4.0 / (9.0 * D), n);
  const Jet<2> K = sub(R, scale(mul(jy, compose(p3, u, n), n), 2.0 / 9.0, n), n);
  const Jet<2> N = sub(scale(K, 2.0, n), scale(mul(jy, compose(p5, u, n), n), D / 3.0, n), n);
  const Jet<2> B = combine(7.0 / 6.0 - (45.0 / 4.0 - 8.0 * g) * D, tau, (45.0 / 4.0) * D, r, n);
  const Jet<2> E = combine((9.0 / 2.0 - 4.0 * g) * D - 1.0 / 3.0, tau, -(9.0 / 2.0) * D, r, n);
  Jet<2> F = mul(Phi, t, n);
  F = sub(F, mul(B, K, n), n);
  F = add(F, scale(mul(tau, R, n), 0.5, n), n);
  F = sub(F, mul(E, N, n), n);
  derivatives(out, scale(F, -1.0, n), n);
}

template <class O>
void pbe_a(double* d, double rho, double r13, double sigma, O n, double L) {
  using namespace taylor;
  const Jet<2> S = reduced_gradient(rho, sigma, kS2, n);
  const Jet<2> y = rho13(rho, r13, 1.0 / (L * kKF), -1.0 / 3.0, n);
  double F[10];
  fx_aerf(F, n, S.c[0], y.c[0], kMuA, kKappaA, kDA);
  const Jet<2> E = mul(rho43(rho, r13, kCx, n), compose2(F, y, S, n), n);
  derivatives(d, E, n);
}

}  // namespace

void fxaerf(double* out, int order, double S, double y, double mu, double kappa, double D) {
  taylor::at_order(order, [&](auto n) { fx_aerf(out, n, S, y, mu, kappa, D); });
}

bool exPBEa_partials(double* d, double rho, double rho13, double sigma, int order, double L) {
  if (rho < kTinyA) return false;
  taylor::at_order(order, [&](auto n) { pbe_a(d, rho, rho13, sigma, n, L); });
  return true;
}

double exPBEa(double* v1, double* v2, double* v3, const double* r, int order, double L) {
  double d[10];
  const int n = clamp3(order);
  if (!exPBEa_partials(d, r[0], std::cbrt(r[0]), r[1] * r[1] + r[2] * r[2] + r[3] * r[3], n, L)) return 0.0;
  spin_blocks(v1, v2, v3, d, r + 1, n);
  return d[0];
}

void f1wx(double* X, double* W, int variant, double S, double mu, double kappa, double zeta) {
  weight_and_target(X, W, variant, S, mu, kappa, zeta, true);
}

void f1wx_0(double* X, double* W, int variant, double S, double mu, double kappa, double zeta) {
  weight_and_target(X, W, variant, S, mu, kappa, zeta, false);
}

void af3x(double* out, int order, double X) {
  const int n = clamp3(order);
  const double P = 1.0 + X, sp = std::sqrt(P);
  const double theta = std::asin(kAsin / (P * sp)) / 3.0;
  const double l = kRoot / (sp * std::sin(theta));
  out[0] = l;
  if (n < 1) return;
  // F(l, P) = c l^3 - P l^2 + 2/27 = 0: l' = l / D, D = 3 c l - 2P, D' = 3 c l' - 2,
  // l'' = l' (3 - 3 c l') / D, l''' = (3 l'' - 6 c l' l'' - l'' D') / D.
  const double D = 3.0 * kHole8 * l - 2.0 * P;
  const double l1 = l / D;
  out[1] = l1;
  if (n < 2) return;
  const double l2 = l1 * (3.0 - 3.0 * kHole8 * l1) / D;
  out[2] = l2;
  if (n < 3) return;
  const double D1 = 3.0 * kHole8 * l1 - 2.0;
  out[3] = (3.0 * l2 - 6.0 * kHole8 * l1 * l2 - l2 * D1) / D;
}

namespace {

template <class O>
void hx_v01a(double* V0, double* V1, O n, double z) {
  using namespace taylor;
  const Jet<1> jz = variable<1>(0, z, n);
  const Jet<1> u = plus(mul(jz, jz, n), 1.0);
  double f[4];
  power(f, u.c[0], 0.5);
  const Jet<1> q = compose(f, u, n);
  const double q0 = q.c[0];
  // V0 = (1/2) / (q^2 + q).
  const Jet<1> d = add(mul(q, q, n), q, n);
  power(f, d.c[0], -1.0);
  derivatives(V0, scale(compose(f, d, n), 0.5, n), n);
  // V1 = (q^-3/4 + q^-2/2) (q + 1)^-2.
  double m3[4], m2[4], p1[4];
  power(m3, q0, -3.0);
  power(m2, q0, -2.0);
  power(p1, q0 + 1.0, -2.0);
  const Jet<1> a = combine(0.25, compose(m3, q, n), 0.5, compose(m2, q, n), n);
  derivatives(V1, mul(a, compose(p1, q, n), n), n);
}

template <class O>
void hx_u01a(double* out, O n, double x, double lambda) {
  using namespace taylor;
  const Jet<2> jx = variable<2>(0, x, n), jl = variable<2>(1, lambda, n);
  const Jet<2> z = mul(jx, jl, n);
  double V0[4] = {0, 0, 0, 0}, V1[4] = {0, 0, 0, 0};
  hx_v01a(V0, V1, n, z.c[0]);
  const Jet<2> x2 = mul(jx, jx, n), l2 = mul(jl, jl, n);
  // U = x^2 ((4/9) V0 + l^2 ((16 sqrt(pi)/9) l^3 - 8/27) x^2 V1).
  const Jet<2> poly = plus(scale(mul(l2, jl, n), kHole16, n), -8.0 / 27.0);
  const Jet<2> second = mul(mul(l2, poly, n), mul(x2, compose(V1, z, n), n), n);
  const Jet<2> inner = combine(4.0 / 9.0, compose(V0, z, n), 1.0, second, n);
  derivatives(out, mul(x2, inner, n), n);
}

template <class O>
void fx_serf(double* out, int variant, O n, double x, double S, double mu, double kappa, double zeta) {
  using namespace taylor;
  const Jet<2> jx = variable<2>(0, x, n), jS = variable<2>(1, S, n);
  double phi[4] = {0, 0, 0, 0};
  hxerf(phi, n, x);
  const Jet<2> Phi = compose(phi, jx, n);
  double X[4], W[4];
  f1wx(X, W, variant, S, mu, kappa, zeta);
  const Jet<2> jX = compose(X, jS, n), jW = compose(W, jS, n);
  double lam[4] = {0, 0, 0, 0};
  af3x(lam, n, X[0]);
  const Jet<2> jl = compose(lam, jX, n);
  double U[10];
  hx_u01a(U, n, x, lam[0]);
  const Jet<2> jU = compose2(U, jx, jl, n);
  derivatives(out, add(Phi, mul(jW, sub(jU, Phi, n), n), n), n);
}

template <class O>
void la(double* d, double rho, double r13, double sigma, int variant, O n, double L) {
  using namespace taylor;
  const Jet<2> x = rho13(rho, r13, L * kKF, 1.0 / 3.0, n);
  const Jet<2> S = reduced_gradient(rho, sigma, 1.0 / (kTwoKF * kTwoKF), n);
  double F[10];
  fx_serf(F, variant, n, x.c[0], S.c[0], kMuL, kKappaL, kZetaL);
  const Jet<2> E = mul(rho43(rho, r13, -kCx, n), compose2(F, x, S, n), n);
  derivatives(d, E, n);
}

}  // namespace

void hxv01a(double* V0, double* V1, int order, double z) {
  taylor::at_order(order, [&](auto n) { hx_v01a(V0, V1, n, z); });
}

void hxu01a(double* out, int order, double x, double lambda) {
  taylor::at_order(order, [&](auto n) { hx_u01a(out, n, x, lambda); });
}

void fxserf(double* out, int variant, int order, double x, double S, double mu, double kappa, double zeta) {
  taylor::at_order(order, [&](auto n) { fx_serf(out, variant, n, x, S, mu, kappa, zeta); });
}

bool exLa_partials(double* d, double rho, double rho13, double sigma, int variant, int order, double L) {
  if (rho < kTinyL) return false;
  taylor::at_order(order, [&](auto n) { la(d, rho, rho13, sigma, variant, n, L); });
  return true;
}

double exLa(double* v1, double* v2, double* v3, const double* r, int variant, int order, double L) {
  double d[10];
  const int n = clamp3(order);
  if (!exLa_partials(d, r[0], std::cbrt(r[0]), r[1] * r[1] + r[2] * r[2] + r[3] * r[3], variant, n, L)) return 0.0;
  spin_blocks(v1, v2, v3, d, r + 1, n);
  return d[0];
}

}  // namespace qv
