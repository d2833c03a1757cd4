// Plane rotation kernels and rotation parameters.
//
// A rotation (s, c) maps the pair (x, y) to (c x + s y, c y - s x); on a packed
// symmetric matrix (element (r, t), r >= t, at r(r+1)/2 + t) it acts from both
// sides, A <- R A R^T. diag2 gives the Jacobi rotation that diagonalises
// [[p, x], [x, q]] (tan 2 theta = 2x / (p - q), |theta| <= pi/4); sincos12 the
// half-angle sine and cosine of a vector without trigonometric functions.
// Tests: tests/numlib/numerics/rotations_test.cpp (inverse rotations, zeroed elements,
// closed forms).
#include "numlib/numerics/rotations.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

// Packed position of (r, t), r >= t; 64-bit so that orders above 65535 do not overflow.
inline int64_t pk(int64_t r, int64_t t) { return packed_size(r) + t; }

// Rotated column pairs are visited in groups of this many second columns, so
// that each first column is loaded once per group.
constexpr int kGroup = 6;

// One-matrix form: pair (i, f), i < f < nx, parameters at pair number f(f-1)/2 + i.
// two-matrix form: column i of X against column j of Y, pair number i + nx j.
// rotate(x, y, pair) applies the rotation of one pair.
template <class Rotate>
void pairwise(double* X, double* Y, int m, int nx, int ny, Rotate rotate) {
  if (nx <= 0 || ny <= 0) return;
  if (X == Y) {
    for (int f0 = 1; f0 < nx; f0 += kGroup) {
      const int f1 = f0 + kGroup < nx ? f0 + kGroup : nx;
      for (int i = 0; i < f1 - 1; i++)
        for (int f = (i + 1 > f0 ? i + 1 : f0); f < f1; f++)
          rotate(X + static_cast<int64_t>(i) * m, X + static_cast<int64_t>(f) * m,
                 static_cast<int64_t>(f) * (f - 1) / 2 + i);
    }
    return;
  }
  for (int j0 = 0; j0 < ny; j0 += kGroup) {
    const int j1 = j0 + kGroup < ny ? j0 + kGroup : ny;
    for (int i = 0; i < nx; i++)
      for (int j = j0; j < j1; j++)
        rotate(X + static_cast<int64_t>(i) * m, Y + static_cast<int64_t>(j) * m, i + static_cast<int64_t>(nx) * j);
  }
}

}  // namespace

void rot2x2(double* x, double* y, int n, double s, double c) {
  for (int k = 0; k < n; k++) {
    const double a = x[k], b = y[k];
    x[k] = c * a + s * b;
    y[k] = c * b - s * a;
  }
}

void crot2x2(double* x, double* y, int n, double sr, double si, double cr, double ci) {
  for (int64_t k = 0; k < n; k++) {
    const double xr = x[2 * k], xi = x[2 * k + 1], yr = y[2 * k], yi = y[2 * k + 1];
    x[2 * k] = cr * xr - ci * xi + sr * yr - si * yi;
    x[2 * k + 1] = cr * xi + ci * xr + sr * yi + si * yr;
    // conj(s) x = (sr - i si)(xr + i xi)
    y[2 * k] = cr * yr - ci * yi - (sr * xr + si * xi);
    y[2 * k + 1] = cr * yi + ci * yr - (sr * xi - si * xr);
  }
}

void rot2x2m(double* A, int i, int j, int n, double s, double c) {
  const int64_t ii = pk(i, i), ji = pk(j, i), jj = pk(j, j);
  const double a = A[ii], g = A[ji], h = A[jj];
  const double sc = s * c, c2 = c * c, s2 = s * s;
  A[ii] = c2 * a + 2 * sc * g + s2 * h;
  A[jj] = c2 * h - 2 * sc * g + s2 * a;
  A[ji] = sc * (h - a) + (c2 - s2) * g;
  double* rowi = A + pk(i, 0);
  double* rowj = A + pk(j, 0);
  for (int k = 0; k < i; k++) {
    const double x = rowi[k], y = rowj[k];
    rowi[k] = c * x + s * y;
    rowj[k] = c * y - s * x;
  }
  for (int k = i + 1; k < j; k++) {
    double& x = A[pk(k, i)];
    const double xo = x, y = rowj[k];
    x = c * xo + s * y;
    rowj[k] = c * y - s * xo;
  }
  for (int k = j + 1; k < n; k++) {
    const int64_t row = pk(k, 0);
    const double x = A[row + i], y = A[row + j];
    A[row + i] = c * x + s * y;
    A[row + j] = c * y - s * x;
  }
}

void rot2x2n(double* X, double* Y, const double* P, int m, int nx, int ny) {
  pairwise(X, Y, m, nx, ny, [&](double* x, double* y, int64_t pair) { rot2x2(x, y, m, P[2 * pair], P[2 * pair + 1]); });
}

void rot2x2na(double* X, double* Y, const double* T, int m, int nx, int ny) {
  pairwise(X, Y, m, nx, ny, [&](double* x, double* y, int64_t pair) {
    double s, c;
    sincos(T[pair], &s, &c);
    rot2x2(x, y, m, -s, c);
  });
}

void diag2(double* s, double* c, double* p, double* q, double x) {
  const double d = *p - *q;
  const double r = std::sqrt(d * d + 4 * x * x);
  if (r == 0) {  // already diagonal and degenerate: the identity, not 0/0
    *s = 0;
    *c = 1;
    return;
  }
  const double cc = std::sqrt((std::fabs(d) / r + 1) / 2);
  const double ss = (d > 0 ? x : -x) / (r * cc);
  const double t = (2 * x * cc - d * ss) * ss;
  *p += t;
  *q -= t;
  *s = ss;
  *c = cc;
}

void sincos12(double* s, double* c, double a, double b) {
  const double r2 = a * a + b * b;
  if (r2 == 0) {
    *s = 0;
    *c = 1;
    return;
  }
  // cos(theta/2) = sqrt((1 + cos theta) / 2), cos theta = b / r; t = 1 / (2r).
  const double t = std::sqrt(0.25 / r2);
  const double C = std::sqrt(0.5 + std::fabs(b) * t);
  const double S = a * t / C;
  if (b >= 0) {  // -0 included
    *s = S;
    *c = C;
  } else if (a >= 0) {
    *s = C;
    *c = S;
  } else {
    *s = -C;
    *c = -S;
  }
}

double de2(double a, double b) {
  if (a == 0) return 0;
  // a^2 / (|b| + sqrt(a^2 + b^2)), written as a (a / ...) so that b = 0 gives |a| exactly
  return a * (a / (std::fabs(b) + std::hypot(a, b)));
}

void sincos12_test(int n) {
  for (int i = -n; i <= n; i++) {
    const double theta = i * std::numbers::pi / n;
    const double sn = std::sin(theta), cs = std::cos(theta);
    std::printf("s=%18.15lf c=%18.15lf\n", sn, cs);
    std::printf("  %18.15lf   %18.15lf\n", std::sin(theta / 2), std::cos(theta / 2));
    double s, c;
    sincos12(&s, &c, sn, cs);
    std::printf("  %18.15lf   %18.15lf\n\n", s, c);
  }
}

}  // namespace qv
