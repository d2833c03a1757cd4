// Orthonormal Laguerre functions of the atomic-fragment fits:
// phi_nlm = c_l sqrt(n!/(n + 2l + 2)!) S_lm(d) exp(-zeta r) L_n^(2l+2)(2 zeta r),
// c_l = (2 zeta)^(3/2) (2 zeta)^l / sqrt(4 pi), S_lm = r^l Y_lm with Y_lm of
// mean square 1 on the sphere (shval0). The radial parts follow from the
// three-term recurrence n L_n = (2n - 1 + alpha - x) L_(n-1) - (n - 1 + alpha) L_(n-2)
// with the factor exp(-x/2) carried from the start, so no large polynomial
// meets a small exponential.
// Tests: tests/properties/atomic_fragments_test.cpp (orthonormality by
// quadrature, the recurrence against closed forms of L_0 .. L_2).
#include <cmath>

#include "integrals/harmonics/harmonic_values.hpp"
#include "properties/analysis/basis_adapted_fragments.hpp"

namespace qv {

namespace {

constexpr double kInvSqrtFourPi = 0.28209479177387814;

}  // namespace

void fepoly(double* out, double alpha, int nmax, double x) {
  const double e = std::exp(-0.5 * x);
  out[0] = e;
  if (nmax < 1) return;
  out[1] = (alpha + 1.0 - x) * e;
  for (int n = 2; n <= nmax; ++n)
    out[n] = ((2.0 * n - 1.0 + alpha - x) * out[n - 1] - (n - 1.0 + alpha) * out[n - 2]) / n;
}

void cepoly(double* out, int alpha, int nmax) {
  double f = 1.0;
  for (int k = 2; k <= alpha; ++k) f /= k;
  f = std::sqrt(f);
  for (int n = 0; n <= nmax; ++n) {
    if (n > 0) f *= std::sqrt(static_cast<double>(n) / (n + alpha));
    out[n] *= f;
  }
}

void atpart_pval(double* out, const double* point, const double* centre, int lmax, int nrad_f, double zeta) {
  double stack[220], S[100];
  double d2 = 0.0;
  for (int k = 0; k < 3; ++k) {
    stack[k + 1] = point[k] - centre[k];
    d2 += stack[k + 1] * stack[k + 1];
  }
  shval0(S, stack, lmax);
  const double x = 2.0 * zeta * std::sqrt(d2);
  double cl = std::pow(2.0 * zeta, 1.5) * kInvSqrtFourPi;
  for (int l = 0; l <= lmax; ++l, cl *= 2.0 * zeta) {
    double* radial = out + int64_t{l} * l * nrad_f;  // degree l's first component holds the radial values
    fepoly(radial, 2.0 * l + 2.0, nrad_f - 1, x);
    cepoly(radial, 2 * l + 2, nrad_f - 1);
    for (int m = 2 * l; m >= 0; --m) {
      const double f = cl * S[l * l + m];
      double* comp = radial + int64_t{m} * nrad_f;
      for (int n = 0; n < nrad_f; ++n) comp[n] = radial[n] * f;
    }
  }
}

}  // namespace qv
