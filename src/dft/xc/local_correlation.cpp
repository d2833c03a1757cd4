// Local spin-density correlation, eps_c(rs, zeta) per electron and the
// energy density rho eps_c with exact derivatives to third order.
//
// rs = (3/(4 pi))^(1/3) rho^(-1/3), zeta = (rho_a - rho_b)/rho. The spin
// interpolation uses t(zeta) = q+^2 + q-^2 - 2, q+- = ((1 +- zeta)^2 +
// 1e-24)^(1/3), so that f(zeta) = t / (2^(4/3) - 2) and f / f''(0) = (9/8) t
// stay differentiable at zeta = +-1.
//   PW92 (Perdew, Wang, PRB 45, 13244 (1992)), eps = G0 - (9/8) G2 t (1 -
//     zeta^4) + f (G1 - G0) zeta^4 with G(rs) of their eq. 10 (p = 1) and the
//     amplitudes (1 - ln 2)/pi^2, (1 - ln 2)/(2 pi^2), 1/(6 pi^2) in closed form;
//   VWN3 and VWN5 (Vosko, Wilk, Nusair, Can. J. Phys. 58, 1200 (1980)), the
//     formula of their eq. 4.4 for one spin state with the RPA fit and the
//     simple interpolation eps_P + f (eps_F - eps_P), or with the Ceperley-Alder
//     fit and the spin-stiffness interpolation of their eq. 3.2.
// All three are eps = sum_k H_k(rs) c_k(zeta); the (rs, zeta) partials are
// the products of the rs-derivatives of H_k and the zeta-derivatives of c_k.
// corLSD composes eps(rs(rho), zeta(rho_a, rho_b)) on truncated Taylor
// polynomials in (rho_a, rho_b).
//
// Tests: tests/dft/xc/local_correlation_test.cpp (the reference values
// of ten figures, PW92 and VWN limits, spin scaling, central differences).
#include "dft/xc/local_correlation.hpp"

#include <cmath>
#include <cstdio>

#include "dft/xc/bit_equality.hpp"
#include "dft/xc/truncated_taylor.hpp"

namespace qv {

namespace {

constexpr double kRsFactor = 0.6203504908994;    // (3/(4 pi))^(1/3)
constexpr double kFzeta = 1.923661050931536;     // 1 / (2^(4/3) - 2)
constexpr double kStiff = 1.125;                 // f(zeta) / f''(0) = (9/8) t
constexpr double kA0 = 0.031090690869654894;     // (1 - ln 2) / pi^2
constexpr double kA1 = 0.015545345434827447;     // (1 - ln 2) / (2 pi^2)
constexpr double kA2 = 0.01688686394038963;      // 1 / (6 pi^2)
constexpr double kZetaReg = 1e-24;
constexpr double kCbrt4 = 1.5874010519681994;    // 4^(1/3)

// Derivatives (value and up to three) of a function of rs or zeta.
struct D4 {
  double v[4] = {0, 0, 0, 0};
};

// eps = sum_k H_k(rs) c_k(zeta) with up to three terms; c[0] == 1.
// Writes the ten (rs, zeta) partials up to the order.
double lsd_sum(double* e_r, double* e_z, double* e_rr, double* e_rz, double* e_zz, double* e_rrr, double* e_rrz,
               double* e_rzz, double* e_zzz, const D4* H, const D4* c, int n, int order) {
  auto part = [&](int m, int k) {  // d^m/drs^m d^k/dzeta^k
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += H[j].v[m] * c[j].v[k];
    return s;
  };
  if (order >= 1) {
    *e_r = part(1, 0);
    *e_z = part(0, 1);
  }
  if (order >= 2) {
    *e_rr = part(2, 0);
    *e_rz = part(1, 1);
    *e_zz = part(0, 2);
  }
  if (order >= 3) {
    *e_rrr = part(3, 0);
    *e_rrz = part(2, 1);
    *e_rzz = part(1, 2);
    *e_zzz = part(0, 3);
  }
  return part(0, 0);
}

// t(zeta) = q+^2 + q-^2 - 2 with its derivatives.
D4 spin_t(double zeta, int order) {
  double p[4] = {0, 0, 0, 0}, m[4] = {0, 0, 0, 0};
  zeta_power(p, order, zeta, 1.0, 2.0 / 3.0);
  zeta_power(m, order, zeta, -1.0, 2.0 / 3.0);
  D4 t;
  for (int k = 0; k <= order; ++k) t.v[k] = p[k] + m[k];
  t.v[0] -= 2.0;
  return t;
}

// s t (1 - zeta^4) and s t zeta^4 by the product rule.
void spin_terms(D4* a, D4* b, double sa, double sb, const D4& t, double zeta, int order) {
  const double z2 = zeta * zeta;
  const double z4[4] = {z2 * z2, 4.0 * z2 * zeta, 12.0 * z2, 24.0 * zeta};
  const double binom[4][4] = {{1}, {1, 1}, {1, 2, 1}, {1, 3, 3, 1}};
  for (int k = 0; k <= order; ++k) {
    double tz = 0.0;  // d^k (t zeta^4)
    for (int j = 0; j <= k; ++j) tz += binom[k][j] * t.v[j] * z4[k - j];
    a->v[k] = sa * (t.v[k] - tz);
    b->v[k] = sb * tz;
  }
}

// One VWN spin state: its parameters and the constants that ec1vwn derives
// from them (Q, L, M), formed once.
struct VwnSet {
  double A, b, c, x0, Q, L, M;
};
VwnSet vwn_set(double A, double b, double c, double x0) {
  const double Q = std::sqrt(4.0 * c - b * b);
  const double L = -b * x0 / (x0 * x0 + b * x0 + c), M = (2.0 * b + 2.0 * (b + 2.0 * x0) * L) / Q;
  return {A, b, c, x0, Q, L, M};
}
// VWN3 (paramagnetic, ferromagnetic) and VWN5 (the same and minus the spin stiffness).
const VwnSet kVwn3Para = vwn_set(kA0, 13.072, 42.7198, -0.409286);
const VwnSet kVwn3Ferro = vwn_set(kA1, 20.1231, 101.578, -0.743294);
const VwnSet kVwn5Para = vwn_set(kA0, 3.72744, 12.9352, -0.10498);
const VwnSet kVwn5Ferro = vwn_set(kA1, 7.06042, 18.0578, -0.325);
const VwnSet kVwn5Stiff = vwn_set(kA2, 1.13107, 13.0045, -0.0047584);

// ec1vwn with x = sqrt(rs) and ln rs given (the spin states of a point share them).
void vwn_root(double* out, int order, double rs, double x, double lrs, const VwnSet& s) {
  // eps = A [2 ln x - (1 + L) ln X + M atan(Q / (2x + b)) + 2 L ln(x - x0)], x = rs^(1/2),
  // X = x^2 + b x + c, Q = (4c - b^2)^(1/2), L = -b x0 / X(x0), M = (2b + 2 (b + 2 x0) L) / Q.
  // d/dx atan(Q/(2x + b)) = -Q/(2X) since (2x + b)^2 + Q^2 = 4X.
  const double A = s.A, b = s.b, x0 = s.x0, Q = s.Q, L = s.L, M = s.M;
  const double X = x * x + b * x + s.c;
  const double xm = x - x0;
  out[0] = A * (lrs - (1.0 + L) * std::log(X) + M * std::atan(Q / (2.0 * x + b)) + 2.0 * L * std::log(xm));
  if (order < 1) return;
  const double p = (2.0 * x + b) / X;  // d ln X / dx
  const double e1 = A * (2.0 / x - (1.0 + L) * p - M * Q / (2.0 * X) + 2.0 * L / xm);
  const double x1 = 0.5 / x;  // dx/drs
  out[1] = e1 * x1;
  if (order < 2) return;
  const double p1 = 2.0 / X - p * p;
  const double e2 = A * (-2.0 / (x * x) - (1.0 + L) * p1 + 0.5 * M * Q * p / X - 2.0 * L / (xm * xm));
  const double x2 = -0.25 / (x * rs);
  out[2] = e2 * x1 * x1 + e1 * x2;
  if (order < 3) return;
  const double p2 = -6.0 * p / X + 2.0 * p * p * p;
  const double e3 = A * (4.0 / (x * rs) - (1.0 + L) * p2 + 0.5 * M * Q * (p1 - p * p) / X + 4.0 * L / (xm * xm * xm));
  const double x3 = 0.375 / (x * rs * rs);
  out[3] = e3 * x1 * x1 * x1 + 3.0 * e2 * x1 * x2 + e1 * x3;
}

// vwn_root as a D4 in rs.
D4 vwn(double rs, double x, double lrs, int order, const VwnSet& s) {
  D4 r;
  vwn_root(r.v, order, rs, x, lrs, s);
  return r;
}

D4 gcor(double rs, int order, double A, double a1, double b1, double b2, double b3, double b4) {
  D4 r;
  r.v[0] = Gcor(&r.v[1], &r.v[2], &r.v[3], order, rs, A, a1, b1, b2, b3, b4);
  return r;
}

}  // namespace

void zeta_powers(double* third, double* two_thirds, int order, double zeta, double sign) {
  const double u = 1.0 + sign * zeta;
  zeta_powers_root(third, two_thirds, order, zeta, sign, std::cbrt(u * u + kZetaReg));
}

double zeta_root(double zeta, double sign, double cs, double c) {
  const double u = 1.0 + sign * zeta;
  // (1 + sign zeta) = 2 rho_s / rho; the regularisation is below rounding
  // where u^2 exceeds 1e-8.
  if (u * u > 1e-8) {
    const double r = cs / c;
    return kCbrt4 * (r * r);
  }
  return std::cbrt(u * u + kZetaReg);
}

CubeRoots cube_roots(double rho_a, double rho_b) {
  // A closed shell's two densities are one bit pattern: one root serves both.
  const double a = std::cbrt(rho_a);
  const double b = same_bits(rho_b, rho_a) ? a : std::cbrt(rho_b);
  return {a, b, std::cbrt(rho_a + rho_b)};
}

void zeta_powers_root(double* third, double* two_thirds, int order, double zeta, double sign, double root) {
  const double u = 1.0 + sign * zeta;
  const double P = u * u + kZetaReg, P1 = 2.0 * sign * u;
  const double c = root;
  const double ks[2] = {1.0 / 3.0, 2.0 / 3.0};
  double* outs[2] = {third, two_thirds};
  for (int i = 0; i < 2; ++i) {
    const double k = ks[i];
    double* out = outs[i];
    const double pk = i == 0 ? c : c * c;
    out[0] = pk;
    if (order < 1) continue;
    const double pk1 = pk / P;
    out[1] = k * pk1 * P1;
    if (order < 2) continue;
    const double pk2 = pk1 / P;
    out[2] = k * (k - 1.0) * pk2 * P1 * P1 + 2.0 * k * pk1;
    if (order < 3) continue;
    out[3] = k * (k - 1.0) * (k - 2.0) * (pk2 / P) * P1 * P1 * P1 + 6.0 * k * (k - 1.0) * pk2 * P1;
  }
}

void zeta_power(double* out, int order, double zeta, double sign, double k) {
  const double u = 1.0 + sign * zeta;
  const double P = u * u + kZetaReg, P1 = 2.0 * sign * u;
  // The exponents used here are 1/3 and 2/3: cube roots.
  const double c = std::cbrt(P);
  const double pk = k == 1.0 / 3.0 ? c : (k == 2.0 / 3.0 ? c * c : std::pow(P, k));
  out[0] = pk;
  if (order < 1) return;
  const double pk1 = pk / P;
  out[1] = k * pk1 * P1;
  if (order < 2) return;
  const double pk2 = pk1 / P;
  out[2] = k * (k - 1.0) * pk2 * P1 * P1 + 2.0 * k * pk1;
  if (order < 3) return;
  out[3] = k * (k - 1.0) * (k - 2.0) * (pk2 / P) * P1 * P1 * P1 + 6.0 * k * (k - 1.0) * pk2 * P1;
}

double Gcor(double* g1, double* g2, double* g3, int order, double rs, double A, double a1, double b1, double b2,
            double b3, double b4) {
  const double x = std::sqrt(rs), A2 = 2.0 * A;
  const double Q = A2 * (b1 * x + b2 * rs + b3 * x * rs + b4 * rs * rs);
  const double L = std::log1p(1.0 / Q), lin = 1.0 + a1 * rs;
  const double G = -A2 * lin * L;
  if (order < 1) return G;
  // L = h(Q), h = log1p(1/Q): h' = -1/m, h'' = (2Q + 1)/m^2, h''' = (2m - 2 (2Q + 1)^2)/m^3, m = Q (Q + 1).
  const double m = Q * (Q + 1.0), q2 = 2.0 * Q + 1.0;
  const double h1 = -1.0 / m, h2 = q2 / (m * m), h3 = (2.0 * m - 2.0 * q2 * q2) / (m * m * m);
  const double Q1 = A2 * (0.5 * b1 / x + b2 + 1.5 * b3 * x + 2.0 * b4 * rs);
  const double L1 = h1 * Q1;
  *g1 = -A2 * (a1 * L + lin * L1);
  if (order < 2) return G;
  const double Q2 = A2 * (-0.25 * b1 / (x * rs) + 0.75 * b3 / x + 2.0 * b4);
  const double L2 = h2 * Q1 * Q1 + h1 * Q2;
  *g2 = -A2 * (2.0 * a1 * L1 + lin * L2);
  if (order < 3) return G;
  const double Q3 = A2 * (0.375 * b1 / (x * rs * rs) - 0.375 * b3 / (x * rs));
  const double L3 = h3 * Q1 * Q1 * Q1 + 3.0 * h2 * Q1 * Q2 + h1 * Q3;
  *g3 = -A2 * (3.0 * a1 * L2 + lin * L3);
  return G;
}

void ec1vwn(double* out, int order, double rs, double A, double b, double c, double x0) {
  vwn_root(out, order, rs, std::sqrt(rs), std::log(rs), vwn_set(A, b, c, x0));
}

double EcLSD(double* e_r, double* e_z, double* e_rr, double* e_rz, double* e_zz, double* e_rrr, double rs, double zeta,
             double* e_rrz, double* e_rzz, double* e_zzz, int order) {
  const D4 t = spin_t(zeta, order);
  return ec_pw92(e_r, e_z, e_rr, e_rz, e_zz, e_rrr, rs, zeta, e_rrz, e_rzz, e_zzz, order, t.v);
}

namespace {

// The PW92 parameter sets: A, alpha1, beta1 .. beta4.
struct Pw92Set {
  double A, a1, b1, b2, b3, b4;
};
constexpr Pw92Set kPw92Para{kA0, 0.2137, 7.5957, 3.5876, 1.6382, 0.49294};
constexpr Pw92Set kPw92Ferro{kA1, 0.20548, 14.1189, 6.1977, 3.3662, 0.62517};
constexpr Pw92Set kPw92Stiff{kA2, 0.11125, 10.357, 3.6231, 0.88026, 0.49671};

// Gcor to second order with sqrt(rs) and its powers given (x, 1/x, x^-3);
// the value by Gcor's own operations.
void gcor_low(double* g, const Pw92Set& s, double rs, double x, double ix, double ix3, int order) {
  const double A2 = 2.0 * s.A;
  const double Q = A2 * (s.b1 * x + s.b2 * rs + s.b3 * x * rs + s.b4 * rs * rs);
  const double L = std::log1p(1.0 / Q), lin = 1.0 + s.a1 * rs;
  g[0] = -A2 * lin * L;
  if (order < 1) return;
  const double im = 1.0 / (Q * (Q + 1.0));
  const double Q1 = A2 * (0.5 * s.b1 * ix + s.b2 + 1.5 * s.b3 * x + 2.0 * s.b4 * rs);
  const double L1 = -im * Q1;
  g[1] = -A2 * (s.a1 * L + lin * L1);
  if (order < 2) return;
  const double Q2 = A2 * (-0.25 * s.b1 * ix3 + 0.75 * s.b3 * ix + 2.0 * s.b4);
  const double L2 = (2.0 * Q + 1.0) * im * im * Q1 * Q1 - im * Q2;
  g[2] = -A2 * (2.0 * s.a1 * L1 + lin * L2);
}

// ec_pw92 for orders 0 to 2: the three G share sqrt(rs); the spin terms
// -(9/8) t (1 - zeta^4) and f t zeta^4 by the product rule. The value by the
// operations of the general road.
double pw92_low(double* e_r, double* e_z, double* e_rr, double* e_rz, double* e_zz, double rs, double zeta, int order,
                const double* t) {
  const double x = std::sqrt(rs), ix = order >= 1 ? 1.0 / x : 0.0, ix3 = ix * ix * ix;
  double g0[3], g1[3], gs[3];
  gcor_low(g0, kPw92Para, rs, x, ix, ix3, order);
  gcor_low(g1, kPw92Ferro, rs, x, ix, ix3, order);
  gcor_low(gs, kPw92Stiff, rs, x, ix, ix3, order);
  const double z2 = zeta * zeta, z4 = z2 * z2;
  const double tz = t[0] * z4;
  const double c1 = -kStiff * (t[0] - tz), c2 = kFzeta * tz;
  const double h2 = g1[0] - g0[0];
  const double eps = (g0[0] + gs[0] * c1) + h2 * c2;
  if (order < 1) return eps;
  const double z41 = 4.0 * z2 * zeta, tz1 = t[0] * z41 + t[1] * z4;
  const double c1z = -kStiff * (t[1] - tz1), c2z = kFzeta * tz1;
  const double h2r = g1[1] - g0[1];
  *e_r = g0[1] + gs[1] * c1 + h2r * c2;
  *e_z = gs[0] * c1z + h2 * c2z;
  if (order < 2) return eps;
  const double tz2 = t[0] * 12.0 * z2 + 2.0 * t[1] * z41 + t[2] * z4;
  const double c1zz = -kStiff * (t[2] - tz2), c2zz = kFzeta * tz2;
  *e_rr = g0[2] + gs[2] * c1 + (g1[2] - g0[2]) * c2;
  *e_rz = gs[1] * c1z + h2r * c2z;
  *e_zz = gs[0] * c1zz + h2 * c2zz;
  return eps;
}

}  // namespace

double ec_pw92(double* e_r, double* e_z, double* e_rr, double* e_rz, double* e_zz, double* e_rrr, double rs,
               double zeta, double* e_rrz, double* e_rzz, double* e_zzz, int order, const double* t4) {
  if (order <= 2) return pw92_low(e_r, e_z, e_rr, e_rz, e_zz, rs, zeta, order, t4);
  D4 H[3], c[3], t;
  for (int k = 0; k < 4; ++k) t.v[k] = t4[k];
  H[0] = gcor(rs, order, kA0, 0.2137, 7.5957, 3.5876, 1.6382, 0.49294);                  // paramagnetic
  const D4 G1 = gcor(rs, order, kA1, 0.20548, 14.1189, 6.1977, 3.3662, 0.62517);         // ferromagnetic
  H[1] = gcor(rs, order, kA2, 0.11125, 10.357, 3.6231, 0.88026, 0.49671);                // minus the spin stiffness
  for (int k = 0; k <= order; ++k) H[2].v[k] = G1.v[k] - H[0].v[k];
  c[0].v[0] = 1.0;
  spin_terms(&c[1], &c[2], -kStiff, kFzeta, t, zeta, order);
  return lsd_sum(e_r, e_z, e_rr, e_rz, e_zz, e_rrr, e_rrz, e_rzz, e_zzz, H, c, 3, order);
}

namespace {

// VWN3 and VWN5 with the spin function t(zeta) and its derivatives given.
double vwn3_t(double* e_r, double* e_z, double* e_rr, double* e_rz, double* e_zz, double* e_rrr, double rs,
              double* e_rrz, double* e_rzz, double* e_zzz, int order, const D4& t) {
  D4 H[2], c[2];
  const double x = std::sqrt(rs), lrs = std::log(rs);
  H[0] = vwn(rs, x, lrs, order, kVwn3Para);
  const D4 F = vwn(rs, x, lrs, order, kVwn3Ferro);
  for (int k = 0; k <= order; ++k) H[1].v[k] = F.v[k] - H[0].v[k];
  c[0].v[0] = 1.0;
  for (int k = 0; k <= order; ++k) c[1].v[k] = kFzeta * t.v[k];
  return lsd_sum(e_r, e_z, e_rr, e_rz, e_zz, e_rrr, e_rrz, e_rzz, e_zzz, H, c, 2, order);
}

double vwn5_t(double* e_r, double* e_z, double* e_rr, double* e_rz, double* e_zz, double* e_rrr, double rs, double zeta,
              double* e_rrz, double* e_rzz, double* e_zzz, int order, const D4& t) {
  D4 H[3], c[3];
  const double x = std::sqrt(rs), lrs = std::log(rs);
  H[0] = vwn(rs, x, lrs, order, kVwn5Para);
  const D4 F = vwn(rs, x, lrs, order, kVwn5Ferro);
  H[1] = vwn(rs, x, lrs, order, kVwn5Stiff);  // spin stiffness, sign in the term below
  for (int k = 0; k <= order; ++k) H[2].v[k] = F.v[k] - H[0].v[k];
  c[0].v[0] = 1.0;
  spin_terms(&c[1], &c[2], -kStiff, kFzeta, t, zeta, order);
  return lsd_sum(e_r, e_z, e_rr, e_rz, e_zz, e_rrr, e_rrz, e_rzz, e_zzz, H, c, 3, order);
}

// t(zeta) = q+^2 + q-^2 - 2 from the cube roots of the point.
D4 spin_t_roots(double zeta, const CubeRoots& c, int order) {
  double p[4] = {0, 0, 0, 0}, m[4] = {0, 0, 0, 0}, q[4];
  zeta_powers_root(q, p, order, zeta, 1.0, zeta_root(zeta, 1.0, c.a, c.ab));
  zeta_powers_root(q, m, order, zeta, -1.0, zeta_root(zeta, -1.0, c.b, c.ab));
  D4 t;
  for (int k = 0; k <= order; ++k) t.v[k] = p[k] + m[k];
  t.v[0] -= 2.0;
  return t;
}

// eps_c of the selector (0 PW92, 1 VWN3, else VWN5) and its (rs, zeta)
// partials p (the order of corLSD's p) with t from the cube roots.
double lsd_eps(double* p, double rs, double zeta, const CubeRoots& c, int selector, int order) {
  const D4 t = spin_t_roots(zeta, c, order);
  if (selector == 0)
    return ec_pw92(&p[1], &p[2], &p[3], &p[4], &p[5], &p[6], rs, zeta, &p[7], &p[8], &p[9], order, t.v);
  if (selector == 1) return vwn3_t(&p[1], &p[2], &p[3], &p[4], &p[5], &p[6], rs, &p[7], &p[8], &p[9], order, t);
  return vwn5_t(&p[1], &p[2], &p[3], &p[4], &p[5], &p[6], rs, zeta, &p[7], &p[8], &p[9], order, t);
}

}  // namespace

double EcVWN3(double* e_r, double* e_z, double* e_rr, double* e_rz, double* e_zz, double* e_rrr, double rs, double zeta,
              double* e_rrz, double* e_rzz, double* e_zzz, int order) {
  return vwn3_t(e_r, e_z, e_rr, e_rz, e_zz, e_rrr, rs, e_rrz, e_rzz, e_zzz, order, spin_t(zeta, order));
}

double EcVWN5(double* e_r, double* e_z, double* e_rr, double* e_rz, double* e_zz, double* e_rrr, double rs, double zeta,
              double* e_rrz, double* e_rzz, double* e_zzz, int order) {
  return vwn5_t(e_r, e_z, e_rr, e_rz, e_zz, e_rrr, rs, zeta, e_rrz, e_rzz, e_zzz, order, spin_t(zeta, order));
}

namespace {

// corLSD at the order n (a compile-time taylor::Order).
template <class O>
double lsd(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double w,
           double* v2bb, double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, int selector, O n) {
  using namespace taylor;
  const double ra = ua[0], rb = ub[0], rho = ra + rb;
  const CubeRoots c = cube_roots(ra, rb);
  const double rs = kRsFactor / c.ab, zeta = (ra - rb) / rho;
  // p: eps, e_r, e_z, e_rr, e_rz, e_zz, e_rrr, e_rrz, e_rzz, e_zzz.
  double p[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  p[0] = lsd_eps(p, rs, zeta, c, selector, n);
  if (n == 0) return w * rho * p[0];
  // Taylor polynomials in (rho_a, rho_b).
  const Jet<2> r = add(variable<2>(0, ra, n), variable<2>(1, rb, n), n);
  const double rsd[4] = {rs, -rs / (3.0 * rho), 4.0 * rs / (9.0 * rho * rho), -28.0 * rs / (27.0 * rho * rho * rho)};
  const double inv[4] = {1.0 / rho, -1.0 / (rho * rho), 2.0 / (rho * rho * rho), -6.0 / (rho * rho * rho * rho)};
  const Jet<2> jrs = compose(rsd, r, n);
  const Jet<2> jz = mul(sub(variable<2>(0, ra, n), variable<2>(1, rb, n), n), compose(inv, r, n), n);
  const Jet<2> E = scale(mul(r, compose2(p, jrs, jz, n), n), w, n);
  double d[10];
  derivatives(d, E, n);
  v1a[0] += d[1];
  v1b[0] += d[2];
  if (n >= 2) {
    v2aa[0] += d[3];
    v2ab[0] += d[4];
    v2bb[0] += d[5];
  }
  if (n >= 3) {
    v3aaa[0] += d[6];
    v3aab[0] += d[7];
    v3abb[0] += d[8];
    v3bbb[0] += d[9];
  }
  return d[0];
}

}  // namespace

double corLSD(const double* ua, const double* ub, double* v1a, double* v1b, double* v2aa, double* v2ab, double w,
              double* v2bb, double* v3aaa, double* v3aab, double* v3abb, double* v3bbb, int selector, int order) {
  if (order < 3) {
    LowPartials P{};
    const double e = corLSD_partials(P, ua[0], ub[0], w, selector, order, cube_roots(ua[0], ub[0]));
    if (order >= 1) {
      v1a[0] += P.d1[kRa];
      v1b[0] += P.d1[kRb];
    }
    if (order >= 2) {
      v2aa[0] += P.d2[kRa][kRa];
      v2ab[0] += P.d2[kRa][kRb];
      v2bb[0] += P.d2[kRb][kRb];
    }
    return e;
  }
  return lsd(ua, ub, v1a, v1b, v2aa, v2ab, w, v2bb, v3aaa, v3aab, v3abb, v3bbb, selector, taylor::Order<3>{});
}

void rho_scaled_partials(double* E, const double* K, double rho, double rs, double zeta, int order) {
  // With R = rho drs/drho = -rs/3, z_a = rho dzeta/drho_a = 1 - zeta, z_b = -(1 + zeta),
  // rho^2 d2rs/drho2 = 4 rs/9 and rho^2 d2zeta/(drho_a, drho_b)^2 = -2 z_a, 2 zeta, -2 z_b:
  //   E_t = K + R K_r + z_t K_z,  E_ts = K_s + R K_rs + z_t K_zs,  E_ss = rho K_ss,
  //   rho E_tt' = (R K_r + z_t K_z) + (R K_r + z_t' K_z) + R^2 K_rr + R (z_t + z_t') K_rz
  //              + z_t z_t' K_zz + (4 rs/9) K_r + rho^2 zeta_tt' K_z.
  E[0] = rho * K[0];
  if (order < 1) return;
  const double R = -rs / 3.0, za = 1.0 - zeta, zb = -(1.0 + zeta);
  const double ka = R * K[1] + za * K[2], kb = R * K[1] + zb * K[2];
  E[1] = K[0] + ka;
  E[2] = K[0] + kb;
  E[3] = rho * K[3];
  if (order < 2) return;
  const double ir = 1.0 / rho, common = R * R * K[4] + (4.0 / 9.0) * rs * K[1];
  E[4] = (2.0 * ka + common + 2.0 * R * za * K[5] + za * za * K[7] - 2.0 * za * K[2]) * ir;
  E[5] = (ka + kb + common + R * (za + zb) * K[5] + za * zb * K[7] + 2.0 * zeta * K[2]) * ir;
  E[7] = (2.0 * kb + common + 2.0 * R * zb * K[5] + zb * zb * K[7] - 2.0 * zb * K[2]) * ir;
  E[6] = K[3] + R * K[6] + za * K[8];
  E[8] = K[3] + R * K[6] + zb * K[8];
  E[9] = rho * K[9];
}

double corLSD_partials(LowPartials& P, double rho_a, double rho_b, double w, int selector, int order,
                       const CubeRoots& c) {
  order = order < 0 ? 0 : (order > 2 ? 2 : order);
  const double rho = rho_a + rho_b;
  const double rs = kRsFactor / c.ab, zeta = (rho_a - rho_b) / rho;
  double p[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  p[0] = lsd_eps(p, rs, zeta, c, selector, order);
  // In K order: the rs and zeta partials, no sigma.
  const double K[10] = {p[0], p[1], p[2], 0.0, p[3], p[4], 0.0, p[5], 0.0, 0.0};
  double E[10];
  rho_scaled_partials(E, K, rho, rs, zeta, order);
  if (order >= 1) {
    P.d1[kRa] += w * E[1];
    P.d1[kRb] += w * E[2];
  }
  if (order >= 2) {
    P.d2[kRa][kRa] += w * E[4];
    P.d2[kRa][kRb] += w * E[5];
    P.d2[kRb][kRb] += w * E[7];
  }
  return w * (rho * p[0]);
}

void test_ec1vwn(double rs, double A, double b, double c, double x0) {
  constexpr double h = 1e-4;
  double e[4], ep[4], em[4];
  ec1vwn(e, 3, rs, A, b, c, x0);
  ec1vwn(ep, 2, rs + h, A, b, c, x0);
  ec1vwn(em, 2, rs - h, A, b, c, x0);
  const char* fmt[3] = {"e1=%14.10lf, %14.10lf\n", "e2=%14.10lf, %14.10lf\n", "e3=%14.10lf, %14.10lf\n"};
  for (int k = 1; k <= 3; ++k) std::printf(fmt[k - 1], e[k], e[k] - (ep[k - 1] - em[k - 1]) / (2.0 * h));
}

}  // namespace qv
