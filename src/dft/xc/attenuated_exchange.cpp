// Erfc-attenuated local exchange and the PBE factor on it.
//
// The attenuation factor (ratio of short-range to full local exchange energy
// density of the uniform gas; Gill, Adamson, Pople, Mol. Phys. 88, 1005
// (1996); Iikura, Tsuneda, Yanai, Hirao, JCP 115, 3540 (2001), eq. 10 with
// a = y/2):
//   Fsr(y) = 1 - (4 sqrt(pi)/3) y erf(1/y) + (2/3) y^2 (1 + (y^2 - 2)(e^(-1/y^2) - 1)).
// Three regimes in y (fxerf): for y < 1/6 erf = 1 and e^(-1/y^2) = 0 to
// double precision, leaving a polynomial; for y >= 3 the full formula loses
// digits to cancellation and the series in g = 1/y^2 takes over,
//   Fsr = sum_m c_m g^m, c_m = (-1)^m ((2/3)(1/(m+2)! + 2/(m+1)!) - 8/(3 m! (2m+1))),
// with seven terms (1/9, -1/60, 1/420, ...). hxerf is the same function of
// x = 1/y, with the series in x^2 for small x.
//
// exerf: -Cx rho^(4/3) Fsr(1/(L kF)); exPBEa0: that (or plain Slater for
// L <= 0) times F_PBE(s^2) of the full-range PBE (Perdew, Burke, Ernzerhof,
// PRL 77, 3865 (1996)), kappa from p(1). Rho-derivatives through truncated
// Taylor polynomials; the gradient components through sigma (gradient_blocks).
//
// Tests: tests/dft/xc/attenuated_exchange_test.cpp (reference values,
// continuity at the switch points, limits, central differences).
#include "dft/xc/attenuated_exchange.hpp"

#include <array>
#include <cmath>

#include "dft/xc/exchange_forms.hpp"
#include "dft/xc/gradient_blocks.hpp"
#include "dft/xc/truncated_taylor.hpp"

namespace qv {

namespace {

using taylor::Jet;

constexpr double kSqrtPi = 1.772453850905516;
constexpr double kTwoSqrtPi = 3.544907701811032;      // 2 sqrt(pi)
constexpr double kFourSqrtPi3 = 2.363271801207355;    // 4 sqrt(pi) / 3
constexpr double kCxShort = 0.9305257363491;          // Cx as exerf keeps it
constexpr double kKF = 3.897777089720754;             // (6 pi^2)^(1/3)
constexpr double kS2 = 0.01645530784602056;           // s^2 = kS2 sigma / rho^(8/3)
constexpr double kMuPbe = 0.2195149727645171;
constexpr double kKappaPbe = 0.804;
constexpr double kTiny = 1e-10;

// The series of Fsr in g = 1/y^2 (= x^2): c_1 .. c_7.
constexpr double factorial(int n) { return n <= 1 ? 1.0 : n * factorial(n - 1); }
constexpr std::array<double, 8> make_series() {
  std::array<double, 8> c{};
  for (int m = 1; m <= 7; ++m) {
    const double v = (2.0 / 3.0) * (1.0 / factorial(m + 2) + 2.0 / factorial(m + 1)) - 8.0 / (3.0 * factorial(m) * (2 * m + 1));
    c[m] = m % 2 ? -v : v;
  }
  return c;
}
constexpr std::array<double, 8> kSeries = make_series();

// fxerf's series for y >= 3 in g = 1/y^2, with the coefficient sets of its
// derivatives as stored.
constexpr double kD0[7] = {0.11111111111111116,  -0.016666666666666663, 0.0023809523809523794,
                           -0.000308641975308643, 0.000036075036075036183, -3.815628815628856e-6,
                           3.6743092298648105e-7};
constexpr double kD1[7] = {-0.22222222222222232, 0.06666666666666665,     -0.014285714285714277,
                           0.002469135802469144, -0.00036075036075036183, 0.000045787545787546275,
                           -5.144032921810735e-6};
constexpr double kD2[7] = {0.666666666666667,     -0.33333333333333326,  0.09999999999999994,
                           -0.022222222222222296, 0.00396825396825398,   -0.0005952380952381016,
                           0.00007716049382716102};
constexpr double kD3[7] = {-2.666666666666668,   1.9999999999999996,    -0.7999999999999995,
                           0.22222222222222296,  -0.04761904761904776,  0.008333333333333422,
                           -0.0012345679012345763};

double horner7(const double* c, double g) {
  double s = c[6];
  for (int k = 5; k >= 0; --k) s = s * g + c[k];
  return s;
}

int clamp3(int order) { return order < 0 ? 0 : (order > 3 ? 3 : order); }

// x^k and its first three derivatives.
void power(double* f, double x, double k) {
  f[0] = std::pow(x, k);
  f[1] = k * f[0] / x;
  f[2] = (k - 1.0) * f[1] / x;
  f[3] = (k - 2.0) * f[2] / x;
}

// d^k (a b) from the derivatives of a and b.
double leibniz(const double* a, const double* b, int k) {
  constexpr double binom[4][4] = {{1}, {1, 1}, {1, 2, 1}, {1, 3, 3, 1}};
  double s = 0.0;
  for (int j = 0; j <= k; ++j) s += binom[k][j] * a[j] * b[k - j];
  return s;
}

}  // namespace

void fxerf(double* out, int order, double y) {
  const int n = clamp3(order);
  if (y < 1.0 / 6.0) {
    const double y2 = y * y;
    out[0] = 1.0 - kFourSqrtPi3 * y + 2.0 * y2 - (2.0 / 3.0) * y2 * y2;
    if (n >= 1) out[1] = -kFourSqrtPi3 + 4.0 * y - (8.0 / 3.0) * y2 * y;
    if (n >= 2) out[2] = 4.0 - 8.0 * y2;
    if (n >= 3) out[3] = -16.0 * y;
    return;
  }
  if (y >= 3.0) {
    const double g = 1.0 / (y * y);
    out[0] = g * horner7(kD0, g);
    if (n >= 1) out[1] = g / y * horner7(kD1, g);
    if (n >= 2) out[2] = g * g * horner7(kD2, g);
    if (n >= 3) out[3] = g * g / y * horner7(kD3, g);
    return;
  }
  // Full formula: Fsr = 1 - (4 sqrt(pi)/3) [y erf(1/y)] + (2/3) [y^2 + (y^4 - 2 y^2) m],
  // m = e^(-1/y^2) - 1 = E - 1, dE/dy = 2E / y^3.
  const double iy = 1.0 / y, iy2 = iy * iy;
  const double E = std::exp(-iy2), m = std::expm1(-iy2), er = std::erf(iy), y2 = y * y;
  const double c = 2.0 / kSqrtPi;
  out[0] = 1.0 - kFourSqrtPi3 * y * er + (2.0 / 3.0) * (y2 + (y2 * y2 - 2.0 * y2) * m);
  if (n >= 1) {
    const double ye1 = er - c * E * iy;
    out[1] = -kFourSqrtPi3 * ye1 + (2.0 / 3.0) * (2.0 * y + (4.0 * y2 * y - 4.0 * y) * m + (2.0 * y - 4.0 * iy) * E);
  }
  if (n >= 2) {
    const double iy4 = iy2 * iy2;
    const double ye2 = -2.0 * c * E * iy4;
    out[2] = -kFourSqrtPi3 * ye2 + (2.0 / 3.0) * (2.0 + (12.0 * y2 - 4.0) * m + E * (10.0 - 8.0 * iy4));
  }
  if (n >= 3) {
    const double iy3 = iy2 * iy, iy5 = iy3 * iy2, iy7 = iy5 * iy2;
    const double ye3 = -2.0 * c * E * (2.0 * iy7 - 4.0 * iy5);
    out[3] = -kFourSqrtPi3 * ye3 + (2.0 / 3.0) * (24.0 * y * m + E * (24.0 * iy + 12.0 * iy3 + 32.0 * iy5 - 16.0 * iy7));
  }
}

void hxerf0(double* out, int order, double x) {
  // Fsr = x^2 P0(x^2); F' = x P1, F'' = P2, F''' = x P3 with P_k the series
  // differentiated term by term.
  const int n = clamp3(order);
  const double t = x * x;
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  for (int m = 7; m >= 1; --m) {
    const double c = kSeries[m];
    s0 = s0 * t + c;
    s1 = s1 * t + 2.0 * m * c;
    s2 = s2 * t + 2.0 * m * (2.0 * m - 1.0) * c;
    if (m >= 2) s3 = s3 * t + 2.0 * m * (2.0 * m - 1.0) * (2.0 * m - 2.0) * c;
  }
  out[0] = t * s0;
  if (n >= 1) out[1] = x * s1;
  if (n >= 2) out[2] = s2;
  if (n >= 3) out[3] = x * s3;
}

void hxerf1(double* out, int order, double x) {
  // Fsr = 1 + (2/3) [A + B m - 2 sqrt(pi) C], A = x^-2, B = x^-4 - 2 x^-2,
  // m = e^(-x^2) - 1, C = erf(x)/x.
  const int n = clamp3(order);
  const double ix = 1.0 / x, ix2 = ix * ix, ix3 = ix2 * ix, ix4 = ix2 * ix2, ix5 = ix4 * ix;
  const double E = std::exp(-x * x);
  const double A[4] = {ix2, -2.0 * ix3, 6.0 * ix4, -24.0 * ix5};
  const double B[4] = {ix4 - 2.0 * ix2, -4.0 * ix5 + 4.0 * ix3, 20.0 * ix5 * ix - 12.0 * ix4,
                       -120.0 * ix5 * ix2 + 48.0 * ix5};
  const double m[4] = {std::expm1(-x * x), -2.0 * x * E, (4.0 * x * x - 2.0) * E, (12.0 * x - 8.0 * x * x * x) * E};
  const double c = 2.0 / kSqrtPi;
  const double er[4] = {std::erf(x), c * E, -2.0 * c * x * E, c * (4.0 * x * x - 2.0) * E};
  const double inv[4] = {ix, -ix2, 2.0 * ix3, -6.0 * ix4};
  for (int k = 0; k <= n; ++k)
    out[k] = (k == 0 ? 1.0 : 0.0) + (2.0 / 3.0) * (A[k] + leibniz(B, m, k) - kTwoSqrtPi * leibniz(er, inv, k));
}

void hxerf2(double* out, int order, double x) {
  // 1 + (2/3) (3 x^-2 - x^-4 - 2 sqrt(pi) x^-1).
  const int n = clamp3(order);
  double p2[4], p4[4], p1[4];
  power(p2, x, -2.0);
  power(p4, x, -4.0);
  power(p1, x, -1.0);
  for (int k = 0; k <= n; ++k)
    out[k] = (k == 0 ? 1.0 : 0.0) + (2.0 / 3.0) * (3.0 * p2[k] - p4[k] - kTwoSqrtPi * p1[k]);
}

void hxerf(double* out, int order, double x) {
  if (x < 0.25)
    hxerf0(out, order, x);
  else if (x < 6.0)
    hxerf1(out, order, x);
  else
    hxerf2(out, order, x);
}

void exerf(double* out, int order, double rho, double L) { exerf_root(out, order, rho, std::cbrt(rho), L); }

void exerf_root(double* out, int order, double rho, double r13, double L) {
  using namespace taylor;
  const int n = clamp3(order);
  const double ir = 1.0 / rho;
  const double y = 1.0 / (L * kKF * r13);
  double F[4] = {0, 0, 0, 0};
  fxerf(F, n, y);
  // y ~ rho^(-1/3) and rho^(4/3), as polynomials in rho.
  const Jet<1> x = variable<1>(0, rho, n);
  const double yd[4] = {y, -y * ir / 3.0, 4.0 * y * ir * ir / 9.0, -28.0 * y * ir * ir * ir / 27.0};
  const double pd[4] = {rho * r13, (4.0 / 3.0) * r13, (4.0 / 9.0) * r13 * ir, -(8.0 / 27.0) * r13 * ir * ir};
  const Jet<1> e = scale(mul(compose(pd, x, n), compose(F, compose(yd, x, n), n), n), -kCxShort, n);
  derivatives(out, e, n);
}

bool exSa_partials(double* d, double rho, double rho13, double sigma, int order, double L) {
  (void)sigma;
  const int n = clamp3(order);
  double e[4];
  exerf_root(e, n, rho, rho13, L);
  d[0] = e[0];
  if (n >= 1) d[1] = e[1], d[2] = 0.0;
  if (n >= 2) d[3] = e[2], d[4] = d[5] = 0.0;
  if (n >= 3) d[6] = e[3], d[7] = d[8] = d[9] = 0.0;
  return true;
}

double exSa(double* v1, double* v2, double* v3, const double* r, int order, double L) {
  double e[4];
  exerf(e, order, r[0], L);
  if (order >= 1) v1[0] = e[1];
  if (order >= 2) v2[0] = e[2];
  if (order >= 3) v3[0] = e[3];
  return e[0];
}

namespace {

// fxPBE and exPBEa0_partials at an order fixed at compile time (a
// taylor::Order): the jet operations are those of the run-time order, in
// straight code.
template <class O>
void fx_pbe(double* out, const double* p, O n, double rho, double sigma) {
  using namespace taylor;
  const double kappa = p != nullptr ? p[0] : kKappaPbe;
  if (kappa == 0.0) {
    // The limit kappa -> 0 of the factor: no gradient correction at all.
    for (int k = 0; k < active<2>(n); ++k) out[k] = k == 0 ? 1.0 : 0.0;
    return;
  }
  const double mk = kMuPbe / kappa;
  double pw[4];
  power(pw, rho, -8.0 / 3.0);
  const Jet<2> S = scale(mul(variable<2>(1, sigma, n), compose(pw, variable<2>(0, rho, n), n), n), kS2, n);
  const double w = 1.0 / (1.0 + mk * S.c[0]);
  const double F[4] = {1.0 + kappa - kappa * w, kMuPbe * w * w, -2.0 * kMuPbe * mk * w * w * w,
                       6.0 * kMuPbe * mk * mk * w * w * w * w};
  derivatives(out, compose(F, S, n), n);
}

template <class O>
void pbe_a0(double* d, double rho, double rho13, double sigma, const double* p, O n, double L) {
  using namespace taylor;
  double e[4] = {0, 0, 0, 0}, F[10];
  if (L > 0.0)
    exerf_root(e, n, rho, rho13, L);
  else
    ex43_root(e, n, rho, rho13);
  fx_pbe(F, p, n, rho, sigma);
  const Jet<2> E = mul(compose(e, variable<2>(0, rho, n), n), from_derivatives<2>(F, n), n);
  derivatives(d, E, n);
}

}  // namespace

void fxPBE(double* out, const double* p, int order, double rho, double sigma) {
  taylor::at_order(order, [&](auto n) { fx_pbe(out, p, n, rho, sigma); });
}

bool exPBEa0_partials(double* d, double rho, double rho13, double sigma, const double* p, int order, double L) {
  if (rho < kTiny) return false;
  taylor::at_order(order, [&](auto n) { pbe_a0(d, rho, rho13, sigma, p, n, L); });
  return true;
}

double exPBEa0(double* v1, double* v2, double* v3, const double* r, const double* p, int order, double L) {
  double d[10];
  const int n = clamp3(order);
  if (!exPBEa0_partials(d, r[0], std::cbrt(r[0]), r[1] * r[1] + r[2] * r[2] + r[3] * r[3], p, n, L)) return 0.0;
  spin_blocks(v1, v2, v3, d, r + 1, n);
  return d[0];
}

}  // namespace qv
