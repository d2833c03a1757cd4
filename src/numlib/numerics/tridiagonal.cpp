// Symmetric tridiagonal eigen-solver and tridiagonal systems.
//
// T of order n: d[i] = T(i, i), e[i] = T(i, i-1) = T(i-1, i) for i >= 1.
// eigen3 splits T where eps (|d[i-1]| + |d[i]|) > |e[i]| into unreduced
// blocks (a looser split would leave residuals of its own size) and solves
// each by divide and conquer (divide_conquer.cpp), which keeps the vectors
// orthogonal to working precision however the eigenvalues cluster.
// eigval3 finds one eigenvalue by Sturm-sequence bisection (the
// number of negative pivots of T - x I = L D L^T is the number of
// eigenvalues below x); eigvec3 runs inverse iteration with the shift
// lambda - 2e-14 scale, orthogonalising (modified Gram-Schmidt) only inside a
// cluster of eigenvalues closer than 0.1 %. solv3 factorises T + s I = L D L^T
// with unit lower bidiagonal L; solv3a2 adds one correction step so that the
// result is T^-1 B to second order in s.
// Layout: eigenvector k is the n values from V + k n; inside eigvec3, vector j
// of a block of order m starts at X + j ld. Work arrays come from the arena.
// Tests: tests/numlib/numerics/tridiagonal_test.cpp (T v = lambda v, V^T V = 1
// against fixed bounds, closed forms, eigenvalues of the dense matrix by
// Jacobi, dense solves).
#include "numlib/numerics/tridiagonal.hpp"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "numlib/numerics/divide_conquer.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kSplit = DBL_EPSILON;  // relative size below which an off-diagonal splits T
constexpr double kBisectTol = 1e-15;  // relative width at which bisection stops
constexpr int kMaxHalvings = 128;
constexpr double kZeroPivotNext = -1e200;  // stands for the pivot after a zero pivot (minus infinity)
constexpr double kShift = 2e-14;           // inverse-iteration shift below lambda, relative to the scale
constexpr double kConverged = 2e-14;       // scaled residual at which inverse iteration stops
constexpr int kMaxSweeps = 25;
constexpr double kZeroPivotInverse = 1e25;  // inverse of a pivot exactly 0

// x *= sqrt(1 / (x . x)). When x . x leaves the normal range (vectors of
// matrices near the limits of the exponent range grow to ~1/(2e-14 scale)),
// x is first brought to a largest component of 1 so that no overflow or
// underflow turns it into zeros or NaN.
void normalise(double* x, int m) {
  double s = dot(x, x, m);
  if (!(s >= DBL_MIN && s <= DBL_MAX)) {
    double amax = 0.0;
    for (int i = 0; i < m; i++) amax = std::fmax(amax, std::fabs(x[i]));
    if (!(amax > 0.0 && amax <= DBL_MAX)) return;  // zero or non-finite: nothing to scale
    scale(x, m, 1.0 / amax);
    s = dot(x, x, m);
  }
  scale(x, m, std::sqrt(1.0 / s));
}

// x_j -= (x_j . x_i) x_i for i = 0 .. j-1 in order.
void orthogonalise(double* X, int m, int j, int64_t ld) {
  double* xj = X + j * ld;
  for (int i = 0; i < j; i++) {
    const double* xi = X + i * ld;
    add(xj, xi, m, -dot(xj, xi, m));
  }
}

}  // namespace

void eigen3(const double* d, const double* e, double* w, double* V, int n) {
  if (n <= 0) return;
  clear(V, static_cast<int64_t>(n) * n, 0.0);
  int i0 = 0;
  while (i0 < n) {
    int i1 = i0 + 1;
    while (i1 < n && !(kSplit * (std::fabs(d[i1 - 1]) + std::fabs(d[i1])) > std::fabs(e[i1]))) i1++;
    copy(w + i0, d + i0, i1 - i0);
    eigen3dc(w + i0, e + i0, V + static_cast<int64_t>(i0) * n + i0, i1 - i0, n);
    i0 = i1;
  }
}

double eigval3(const double* d, const double* e, int m, int k) {
  if (m <= 1) return d[0];
  double hi = -DBL_MAX;
  double lo = DBL_MAX;
  for (int i = 0; i < m; i++) {
    double r = 0.0;  // Gershgorin radius; e[0] and e[m] lie outside the block
    if (i > 0) r += std::fabs(e[i]);
    if (i + 1 < m) r += std::fabs(e[i + 1]);
    hi = std::fmax(hi, d[i] + r);
    lo = std::fmin(lo, d[i] - r);
  }
  double* e2 = arena_alloc<double>(m);
  for (int i = 1; i < m; i++) e2[i] = e[i] * e[i];
  double mid = 0.5 * (lo + hi);
  for (int step = 0; step < kMaxHalvings; step++) {
    mid = 0.5 * (lo + hi);
    if ((std::fabs(hi) + std::fabs(lo)) * kBisectTol >= std::fabs(hi - lo)) break;
    int negative = 0;
    double p = d[0] - mid;
    if (p < 0.0) negative++;
    for (int i = 1; i < m; i++) {
      if (p == 0.0) {
        negative++;  // the pivot after a zero pivot is minus infinity
        p = kZeroPivotNext;
        continue;
      }
      p = d[i] - mid - e2[i] / p;
      if (p < 0.0) negative++;
    }
    if (negative > k)
      hi = mid;
    else
      lo = mid;
  }
  arena_free(e2);
  return mid;
}

void eigvec3(const double* d, const double* e, const double* w, double* X, int m, int c, int ld) {
  if (m <= 0 || c <= 0) return;
  if (m == 1) {
    X[0] = 1.0;
    return;
  }
  const int64_t lx = ld;
  const double pi = std::acos(-1.0);
  for (int j = 0; j < c; j++)
    for (int i = 0; i < m; i++) X[j * lx + i] = std::cos(pi * i * j / (m - 1));
  double dmax = 0.0;
  double emax = 0.0;
  for (int i = 0; i < m; i++) dmax = std::fmax(dmax, std::fabs(d[i]));
  for (int i = 1; i < m; i++) emax = std::fmax(emax, std::fabs(e[i]));
  const double t = kShift * (dmax + emax);
  for (int sweep = 0; sweep < kMaxSweeps; sweep++) {
    double r = 0.0;
    for (int j = 0; j < c; j++) {
      double* x = X + j * lx;
      orthogonalise(X, m, j, lx);
      normalise(x, m);
      solv3(d, e, x, m, 1, -(w[j] - t));
      orthogonalise(X, m, j, lx);
      normalise(x, m);
      r = std::fmax(r, eigr3(d, e, x, m, w[j]));
    }
    if (r <= kConverged) break;
  }
}

double eigr3(const double* d, const double* e, const double* x, int m, double lambda) {
  double res = 0.0;
  double big = 1e-30;
  for (int i = 0; i < m; i++) {
    double tx = d[i] * x[i];
    if (i > 0) tx += e[i] * x[i - 1];
    if (i + 1 < m) tx += e[i + 1] * x[i + 1];
    res = std::fmax(res, std::fabs(tx - lambda * x[i]));
    big = std::fmax(big, std::fabs(d[i]));
    if (i > 0) big = std::fmax(big, std::fabs(e[i]));
  }
  return res / (m * big);
}

void solv3(const double* d, const double* e, double* B, int m, int nrhs, double s) {
  if (m <= 0 || nrhs <= 0) return;
  double* l = arena_alloc<double>(2 * static_cast<int64_t>(m));
  double* inv = l + m;  // 1 / D_i
  double p = d[0] + s;
  inv[0] = p == 0.0 ? kZeroPivotInverse : 1.0 / p;
  for (int i = 1; i < m; i++) {
    l[i] = e[i] * inv[i - 1];
    p = d[i] + s - l[i] * e[i];
    inv[i] = p == 0.0 ? kZeroPivotInverse : 1.0 / p;
  }
  for (int64_t r = 0; r < nrhs; r++) {
    double* b = B + r * m;
    for (int i = 1; i < m; i++) b[i] -= l[i] * b[i - 1];
    for (int i = 0; i < m; i++) b[i] *= inv[i];
    for (int i = m - 1; i >= 1; i--) b[i - 1] -= l[i] * b[i];
  }
  arena_free(l);
}

void solv3a2(const double* d, const double* e, double* B, int m, int nrhs, double s) {
  if (m <= 0 || nrhs <= 0) return;
  const int64_t total = static_cast<int64_t>(m) * nrhs;
  double* W = arena_alloc<double>(total);
  copy(W, B, total);
  solv3(d, e, B, m, nrhs, s);
  for (int64_t r = 0; r < nrhs; r++) {
    double* wr = W + r * m;
    scale(wr, m, -1.0);
    mul3v(d, e, B + r * m, wr, m);
  }
  solv3(d, e, W, m, nrhs, s);
  add(B, W, total, -1.0);
  arena_free(W);
}

void mul3v(const double* d, const double* e, const double* x, double* y, int n) {
  if (n <= 0) return;
  y[0] += d[0] * x[0];
  for (int i = 1; i < n; i++) {
    y[i] += d[i] * x[i] + e[i] * x[i - 1];
    y[i - 1] += e[i] * x[i];
  }
}

}  // namespace qv
