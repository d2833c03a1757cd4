// Boys function F_n(T) = integral_0^1 u^(2n) exp(-T u^2) du and the scaled
// auxiliary sequence G_n = e sqrt(c) (-2c)^n F_n(b c) of the operator 1/r.
//
// Table branch (T < 2m + 36): F_m from a degree-12 polynomial in T - xo[k]
// on interval k = isqrt[trunc(10 T)] = [0.1 k^2, 0.1 (k+1)^2], fitted at the
// 13 Chebyshev nodes, then the stable downward recursion
//   F_(i-1) = (2T F_i + e^-T)/(2i - 1).
// Asymptotic branch: F_0 = sqrt(pi/T)/2, F_(i+1) = F_i (2i + 1)/(2T), exact
// up to terms of order e^-T (at most 1e-14 relative at T = 2m + 36).
// Fint_lanes runs Fint's steps over four arguments side by side, one vector
// lane each: the divisions of the recursion and the table's products then
// overlap instead of waiting on each other, and every value keeps Fint's
// bits (no fused multiply-add, the same operations in the same order).
// Series (Fsum, x < 200):
//   F_n(x) = (e^-x/2) sum_k x^k / ((n + 1/2)(n + 3/2) ... (n + k + 1/2)).
//
// Accuracy of Fint, relative to F_n and set by the fit of the top order m
// (the downward recursion passes it on to the lower orders): 4e-15 for
// m <= 4, 3e-13 at m = 12, 7e-12 at m = 20, 9e-10 at m = 40 (at T near 52.8,
// the end of the interval [48.4, 52.9]). tests/integrals/auxiliary/boys_test.cpp checks
// it against values to 30 digits (tests/integrals/auxiliary/gen/boys_reference.inc) and
// the closed form of F_0.
#include "integrals/auxiliary/boys.hpp"

#include <cassert>
#include <cmath>
#include <numbers>

#include "numlib/numerics/vector_lanes.hpp"

namespace qv {

namespace {

constexpr int kCoefs = kBoysDegree + 1;
constexpr int kIntervalStride = kBoysOrders * kCoefs;  // 533

// Filled by the first Fint call, kept for the life of the process.
int first = 1;
int32_t isqrt[kBoysIntervals * kBoysIntervals];
double xo[kBoysIntervals];
double C[kBoysIntervals * kIntervalStride];

constexpr double kAsymptoticSeries = 200.0;  // Fsum: series below, asymptotic form above

}  // namespace

void Ftab(double* xo_out, double* C_out, int32_t* isqrt_out, int nint, int deg, double dx) {
  assert(nint >= 1 && deg >= 1 && deg <= 15 && dx > 0.0);
  const int ncoef = deg + 1;
  for (int i = 0; i < nint * nint; ++i) isqrt_out[i] = static_cast<int32_t>(std::sqrt(static_cast<double>(i)));
  const double pi = std::numbers::pi;
  double F[kBoysOrders];
  for (int k = 0; k < nint; ++k) {
    const double lo = (k * k) * dx;
    const double hi = ((k + 1) * (k + 1)) * dx;
    xo_out[k] = 0.5 * (lo + hi);
    const double h = 2.0 / (hi - lo);
    double* c = C_out + static_cast<int64_t>(k) * kBoysOrders * ncoef;
    for (int i = 0; i < kBoysOrders * ncoef; ++i) c[i] = 0.0;
    // Chebyshev coefficients from the values at the deg + 1 zeros of T_(deg+1).
    for (int i = 0; i <= deg; ++i) {
      const double s = std::cos(pi * (i + 0.5) / ncoef);
      Fsum(F, kBoysMaxOrder, (s * (hi - lo) + (lo + hi)) * 0.5);
      for (int j = 0; j <= deg; ++j) {
        const double w = (2.0 / ncoef) * std::cos(j * pi * (i + 0.5) / ncoef);
        for (int n = 0; n < kBoysOrders; ++n) c[n * ncoef + j] += w * F[n];
      }
    }
    // c_0/2 + sum_j c_j T_j(h d) as powers of d = T - xo[k]; T_j = 2hd T_(j-1) - T_(j-2).
    for (int n = 0; n < kBoysOrders; ++n) {
      double* a = c + n * ncoef;
      double cheb[16] = {};
      for (int j = 0; j <= deg; ++j) cheb[j] = a[j];
      double tm2[16] = {1.0};     // T_(j-2)
      double tm1[16] = {0.0, h};  // T_(j-1)
      for (int p = 0; p <= deg; ++p) a[p] = 0.0;
      a[0] = cheb[0] / 2;
      a[1] = cheb[1] * h;
      for (int j = 2; j <= deg; ++j) {
        double tj[16];
        tj[0] = -tm2[0];
        for (int p = 1; p <= j; ++p) tj[p] = 2.0 * h * tm1[p - 1] - tm2[p];
        for (int p = 0; p <= j; ++p) a[p] += cheb[j] * tj[p];
        for (int p = 0; p <= j; ++p) {
          tm2[p] = tm1[p];
          tm1[p] = tj[p];
        }
      }
    }
  }
}

void Fsum(double* F, int n, double x) {
  assert(n >= 0 && x >= 0.0);
  if (x < kAsymptoticSeries) {
    double a = n + 0.5;
    double term = 1.0 / a;
    double S = term;
    for (;;) {
      a += 1.0;
      term *= x / a;
      const double next = S + term;
      if (next == S) break;
      S = next;
    }
    const double e2 = 0.5 * std::exp(-x);
    F[n] = S * e2;
    for (int i = n; i >= 1; --i) F[i - 1] = (x * F[i] + e2) / (i - 0.5);
  } else {
    F[0] = std::sqrt((std::numbers::pi / 4) / x);
    for (int i = 0; i < n; ++i) F[i + 1] = F[i] * (i + 0.5) / x;
  }
}

void Fint(double* F, int m, double b, double c, double e) {
  assert(m >= 0 && m <= kBoysMaxOrder);
  if (first) {
    Ftab(xo, C, isqrt, kBoysIntervals, kBoysDegree, kBoysScale);
    first = 0;
  }
  const double T = b * c;
  assert(T >= 0.0);
  if (2 * m + 36 > T) {
    const int k = isqrt[static_cast<int>(10.0 * T)];
    const double d = T - xo[k];
    const double* p = C + k * kIntervalStride + m * kCoefs;
    double f = p[kBoysDegree];
    for (int i = kBoysDegree - 1; i >= 0; --i) f = f * d + p[i];
    F[m] = f;
    if (m > 0) {
      const double E = std::exp(-T);
      for (int i = m; i >= 1; --i) F[i - 1] = (T * F[i] + E / 2) / (i - 0.5);
    }
  } else {
    F[0] = std::sqrt((std::numbers::pi / 4) / T);
    const double rT = 1.0 / T;
    for (int i = 0; i < m; ++i) F[i + 1] = F[i] * (i + 0.5) * rT;
  }
  double s = e * std::sqrt(c);
  F[0] = s * F[0];
  for (int n = 1; n <= m; ++n) {
    s = s * (-2.0 * c);
    F[n] = s * F[n];
  }
}

// Each group of four arguments keeps its values in vectors (one lane per
// argument) from the table's polynomial to the scaled sequence, so that no
// step waits on a value stored and loaded again; every lane does Fint's
// operations in Fint's order.
QV_LANE_CLONES void Fint_lanes(double* F, int64_t ld, int m, const double* b, const double* c, const double* e,
                               int n) {
  assert(m >= 0 && m <= kBoysMaxOrder);
  if (first) {
    Ftab(xo, C, isqrt, kBoysIntervals, kBoysDegree, kBoysScale);
    first = 0;
  }
  // Lanes of the asymptotic branch, and those past n, run the table's steps
  // on a row of zeros and discard them.
  static const double kZeros[kCoefs] = {};
  constexpr int kLanes = 4;
  for (int i0 = 0; i0 < n; i0 += kLanes) {
    const int L = n - i0 < kLanes ? n - i0 : kLanes;
    double T[kLanes] = {}, d[kLanes] = {}, cl[kLanes] = {}, sl[kLanes] = {}, E[kLanes] = {};
    const double* p[kLanes] = {kZeros, kZeros, kZeros, kZeros};
    bool table[kLanes] = {true, true, true, true};
    bool asymptotic = false;
    for (int l = 0; l < L; ++l) {
      T[l] = b[i0 + l] * c[i0 + l];
      assert(T[l] >= 0.0);
      cl[l] = c[i0 + l];
      table[l] = 2 * m + 36 > T[l];
      if (table[l]) {
        const int k = isqrt[static_cast<int>(10.0 * T[l])];
        d[l] = T[l] - xo[k];
        p[l] = C + k * kIntervalStride + m * kCoefs;
      } else {
        asymptotic = true;
      }
    }
    const v4 dv = {d[0], d[1], d[2], d[3]};
    v4 f = {p[0][kBoysDegree], p[1][kBoysDegree], p[2][kBoysDegree], p[3][kBoysDegree]};
    for (int i = kBoysDegree - 1; i >= 0; --i) f = f * dv + v4{p[0][i], p[1][i], p[2][i], p[3][i]};
    v4 G[kBoysOrders];
    G[m] = f;
    if (m > 0) {
      for (int l = 0; l < L; ++l)
        if (table[l]) E[l] = std::exp(-T[l]);
      const v4 Tv = {T[0], T[1], T[2], T[3]};
      const v4 half = v4{E[0], E[1], E[2], E[3]} / 2.0;
      v4 g = f;
      for (int i = m; i >= 1; --i) {
        g = (Tv * g + half) / (i - 0.5);
        G[i - 1] = g;
      }
    }
    if (asymptotic) {
      for (int l = 0; l < L; ++l) {
        if (table[l]) continue;
        double a = std::sqrt((std::numbers::pi / 4) / T[l]);
        G[0][l] = a;
        const double rT = 1.0 / T[l];
        for (int i = 0; i < m; ++i) {
          a = a * (i + 0.5) * rT;
          G[i + 1][l] = a;
        }
      }
    }
    for (int l = 0; l < L; ++l) sl[l] = e[i0 + l] * std::sqrt(cl[l]);
    v4 sc = {sl[0], sl[1], sl[2], sl[3]};
    const v4 cv = {cl[0], cl[1], cl[2], cl[3]};
    G[0] = sc * G[0];
    for (int k = 1; k <= m; ++k) {
      sc = sc * (-2.0 * cv);
      G[k] = sc * G[k];
    }
    for (int l = 0; l < L; ++l) {
      double* out = F + (i0 + l) * ld;
      for (int k = 0; k <= m; ++k) out[k] = G[k][l];
    }
  }
}

}  // namespace qv
