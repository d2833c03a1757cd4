// Auxiliary sequences of two modified two-body operators.
//
// Attenuated: erf(w r)/r is the Coulomb operator between charges whose
// reduced exponent c is replaced by c' = c w^2/(c + w^2), so its sequence is
// Fint at c' (Gill and Adamson, Chem. Phys. Lett. 261 (1996) 105).
//
// Damped inverse power: with
//   (1 + r^2/x)^-(k+1) = x^(k+1)/k! integral_0^inf s^k exp(-(x + r^2) s) ds
// and the average of exp(-s r^2) over a normalised Gaussian of exponent
// alpha at distance R, (alpha/(alpha + s))^(3/2) exp(-alpha s R^2/(alpha + s)),
// the substitution v = x s gives f k! <(1 + r^2/x)^-(k+1)> = f I_0 with
//   I_i(k; A, B) = integral_0^inf t^(3/2) (v t)^i v^k exp(-v (1 + A t)) dv,
//   t = B/(B + v), A = R^2/x, B = alpha x,
// and each derivative d/dR^2 brings down -(v t)/x. The integral is taken in
// tau in (0, 1) with v = exp(-Omega/tau)/(1 - tau) (Omega e^Omega = 1), where
// the integrand vanishes at both ends, by the trapezoidal rule from 64
// intervals, halving the step until two estimates agree to 2^-48 relative.
//
// Tests: tests/integrals/auxiliary/attenuated_test.cpp (closed forms of erf(r)/r and
// of the point-charge limit, the radial average by independent quadrature,
// finite differences in R^2).
#include "integrals/auxiliary/attenuated.hpp"

#include <cassert>
#include <cmath>

#include "integrals/auxiliary/boys.hpp"

namespace qv {

namespace {

constexpr double kOmega = 0.5671432904097838;      // Omega e^Omega = 1
constexpr int kFirstLevel = 6;                     // 2^6 intervals on the first level
constexpr int kLastLevel = 20;                     // 2^20 intervals at most
constexpr double kRelTol = 3.552713678800501e-15;  // 2^-48

// Integrand in tau (0 < tau < 1).
double phi(double tau, int i, int k, double A, double B) {
  const double r = 1.0 / (1.0 - tau);
  const double l = 1.0 / tau;
  const double m = kOmega * l;
  const double v = std::exp(-m) * r;
  const double t = B / (B + v);
  const double dv = (l * m + r) * v;
  const double damp = std::exp(-(t * A * v + v));
  if (damp == 0.0) return 0.0;
  double u = std::sqrt(t) * t;
  const double vt = v * t;
  for (int j = 0; j < i; ++j) u *= vt;
  for (int j = 0; j < k; ++j) u *= v;
  const double f = u * dv * damp;
  if (std::isfinite(f)) return f;
  // High powers (i + k above about 100) overflow (v t)^i v^k in the tail
  // while the exponential keeps the product finite: take the exponential
  // first, so that the product only grows towards its true size.
  u = damp * dv * std::sqrt(t) * t;
  for (int j = 0; j < i; ++j) u *= vt;
  for (int j = 0; j < k; ++j) u *= v;
  return u;
}

}  // namespace

void F2int(double* F, int n, double b, double c, double d, double e1, double e2) {
  assert(n >= 0 && n <= kBoysMaxOrder);
  Fint(F, n, b, c, e1);
  const double ca = (c * d) / (c + d);
  double T[kBoysOrders];
  Fint(T, n, b, ca, e2);
  for (int i = 0; i <= n; ++i) F[i] += T[i];
}

void F6sum1(double* out, int i, int k, double A, double B) {
  assert(i >= 0 && k >= 0 && A >= 0.0 && B > 0.0);
  int N = 1 << kFirstLevel;
  double S = 0.0;
  for (int h = 1; h < N; ++h) S += phi(static_cast<double>(h) / N, i, k, A, B);
  double est = S / N;
  double prev = 0.0;
  for (int level = kFirstLevel + 1; level <= kLastLevel && !(std::fabs(est) * kRelTol >= std::fabs(est - prev));
       ++level) {
    prev = est;
    N *= 2;
    S = 0.0;
    for (int h = 1; h < N; h += 2) S += phi(static_cast<double>(h) / N, i, k, A, B);
    est = S / N + prev / 2;
  }
  out[0] = est;
}

void F6int(double* F, int n, int k, double b, double c, double e, double f) {
  double s = f;
  for (int i = 0; i <= n; ++i) {
    F6sum1(&F[i], i, k, b * e, c);
    if (i >= 1) s *= -2.0 * e;
    F[i] *= s;
  }
}

}  // namespace qv
