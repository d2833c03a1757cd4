// DIIS coefficients and restricted steps.
//
// diiseq: minimising c^T B c with sum c = 1 gives c = B^-1 1 / (1^T B^-1 1),
// the solution of the bordered system [B 1; 1^T 0] (c, -lambda) = (0, 1).
// B^-1 1 is formed in the eigenbasis of B / b (b its largest element) as
// sum (1 . v_i) / lambda_i v_i over lambda_i >= 1e-10: linearly dependent
// error vectors drop out instead of spoiling the inverse.
//
// rstep: s(mu) = -g / (e + mu) shortens monotonically as mu grows above
// -min e, so the shift that puts |s| on the radius is found by bisection on
// [mu_lo, |g|/r + mu_lo] (at the upper end every |s_i| < |g_i| r / |g|).
// The predicted change is g.s + s^T H s / 2 = (g.s - mu s.s) / 2 for
// s = -(H + mu)^-1 g. The bisection ends by the relative width 1e-12; it
// also ends when the midpoint no longer lies strictly inside the interval
// (bounds a denormal apart, or non-finite input), so it cannot run forever.
// rmstep measures x = T s piecewise; when T enlarges lengths the initial
// upper shift n max|g| / r + mu_lo need not give a short enough step, so it
// is doubled until it does before the bisection starts.
//
// Tests: tests/numlib/numerics/diis_test.cpp (the bordered system solved directly,
// the radius condition, the limiting cases).
#include "numlib/numerics/diis.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kDropEigen = 1e-10;            // smallest eigenvalue kept, relative to the largest element
constexpr double kShiftAbove = 1.000000000001;  // factor on -min e for a negative lowest eigenvalue
constexpr double kShiftAtZero = 1e-12;          // lower shift for a zero lowest eigenvalue
constexpr double kBisectRel = 1e-12;            // relative width that ends the bisection

// Lowest shift that leaves every e_i + mu positive.
double lower_shift(const double* e, int n) {
  const double lmin = e[imin(e, n)];
  if (lmin < 0.0) return -kShiftAbove * lmin;
  if (lmin == 0.0) return kShiftAtZero;
  return 0.0;
}

// s = -g / (e + mu).
void shifted_step(double* s, const double* g, const double* e, int n, double mu) {
  for (int64_t i = 0; i < n; ++i) s[i] = -g[i] / (e[i] + mu);
}

// Bisection on [lo, hi] for a step length measure too_long(mu) decreasing in
// mu; returns the last shift evaluated (the step is that of this shift).
template <class TooLong>
double bisect(double lo, double hi, TooLong too_long) {
  for (;;) {
    const double mu = 0.5 * (lo + hi);
    const bool inside = lo < mu && mu < hi;
    if (too_long(mu)) {
      lo = mu;
      if (hi - mu <= kBisectRel * hi) return mu;
    } else {
      hi = mu;
      if (mu - lo <= kBisectRel * mu) return mu;
    }
    if (!inside) return mu;
  }
}

}  // namespace

void diiseq(const double* B, double* c, int n) {
  if (n <= 0) return;
  const int64_t nn = n;
  const int64_t np = packed_size(nn);
  double* A = arena_alloc<double>(np + nn * nn + 3 * nn);
  double* V = A + np;
  double* lambda = V + nn * nn;
  double* y = lambda + nn;
  copy(A, B, np);
  const double b = A[imax(A, np)];
  if (b > 0.0) scale(A, np, 1.0 / b);
  jacdiag(A, V, lambda, n, 0);
  clear(y, nn, 0.0);
  for (int64_t i = 0; i < nn; ++i) {
    if (!(lambda[i] >= kDropEigen)) continue;
    const double* v = V + nn * i;
    add(y, v, nn, sumn(v, nn) / lambda[i]);
  }
  const double sigma = sumn(y, nn);
  if (sigma > 0.0) {
    for (int64_t i = 0; i < nn; ++i) c[i] = y[i] / sigma;
  } else {
    clear(c, nn, 1.0 / nn);
  }
  arena_free(A);
}

void diispr(const double* c, int k, int n) {
  std::printf(" diis:");
  for (int i = k < n ? k : n - 1; i >= 0; --i) std::printf(" %9.5lf", c[i]);
  for (int i = n - 1; i > k; --i) std::printf(" %9.5lf", c[i]);
  std::printf("\n");
  std::fflush(stdout);
}

void rstep(double* s, const double* g, const double* e, double* shift, double* dE, int n, double r) {
  double mu = 0.0, change = 0.0;
  if (n > 0) {
    mu = lower_shift(e, n);
    const double r2 = r * r;
    shifted_step(s, g, e, n, mu);
    if (!(dot(s, s, n) <= r2)) {
      if (!(r > 0.0)) {
        // No step but the zero one lies within a radius <= 0.
        clear(s, n, 0.0);
        mu = HUGE_VAL;
      } else {
        mu = bisect(mu, std::sqrt(dot(g, g, n)) / r + mu, [&](double t) {
          shifted_step(s, g, e, n, t);
          return dot(s, s, n) > r2;
        });
      }
    }
    if (std::isfinite(mu)) change = 0.5 * (dot(g, s, n) - mu * dot(s, s, n));
  }
  if (shift) *shift = mu;
  if (dE) *dE = change;
}

void rmstep(double* x, double* s, const double* g, const double* e, const double* T, double* shift, double r, int nx,
            int n, int m) {
  const int64_t len = T ? nx : n;
  auto measure = [&](double mu) {
    shifted_step(s, g, e, n, mu);
    if (T)
      mulmv(T, s, x, nx, n, 1, 1.0, 0.0);
    else
      copy(x, s, n);
    return rnmax(x, len, m);
  };
  double mu = 0.0;
  if (n <= 0) {
    measure(mu);
  } else {
    mu = lower_shift(e, n);
    if (!(measure(mu) <= r)) {
      if (!(r > 0.0)) {
        clear(s, n, 0.0);
        clear(x, len, 0.0);
        mu = HUGE_VAL;
      } else {
        double lo = mu;
        double hi = n * absmax(g, n) / r + mu;
        while (measure(hi) > r) {
          lo = hi;
          hi *= 2.0;
        }
        mu = bisect(lo, hi, [&](double t) { return measure(t) > r; });
      }
    }
  }
  if (shift) *shift = mu;
}

}  // namespace qv
