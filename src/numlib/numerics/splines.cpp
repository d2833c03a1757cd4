// Natural cubic splines, random vectors, maxima, clamps and block norms.
//
// Spline: with h_i = x[i+1] - x[i] and m = M/6 (M the second derivative),
//   h_{i-1} m_{i-1} + 2 (h_{i-1} + h_i) m_i + h_i m_{i+1}
//       = (y_{i+1} - y_i)/h_i - (y_i - y_{i-1})/h_{i-1},   i = 1 .. n-1,
// m_0 = m_n = 0, solved by elimination without pivoting (the system is
// diagonally dominant). On [x_i, x_{i+1}] with g = t - x_i, u = x_{i+1} - t:
//   S = (y_{i+1} g + y_i u)/h - u g ((h + u) m_i + (h + g) m_{i+1})/h,
// continued linearly with the end slopes outside [x_0, x_n].
//
// rnrand draws points of the cube [-1, 1)^n until one falls into the unit
// ball. The ball fills a fraction V_n / 2^n of the cube that shrinks
// exponentially (1/400 at n = 10, 1e-7 at n = 20), so above kRejectMax
// dimensions the point is built instead from normal deviates
// sqrt(2) erfinv(2r - 1) for the direction and radius r^(1/n).
//
// Packed symmetric A (storage code 0): A(i, j), j <= i, at i(i+1)/2 + j.
// Indices of matrices and of segments are formed in 64 bits.
//
// Tests: tests/numlib/numerics/splines_test.cpp (splines against natural splines
// known in closed form, random vectors against frand48, maxima against
// plain loops).
#include "numlib/numerics/splines.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/random.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kRejectMax = 16;  // largest dimension drawn by rejection

inline int64_t packed(int64_t i, int64_t j) { return packed_size(i) + j; }

// max(a, x) that keeps a NaN once met, so that a vector holding NaN never
// passes a convergence or screening test through its maximum.
inline double keep_max(double a, double x) { return x > a || std::isnan(x) ? x : a; }

// Largest index i in n-1, ..., 1 with t >= x[i], else 0.
int interval(const double* x, int n, double t) {
  int i = n - 1;
  while (i > 0 && !(t >= x[i])) --i;
  return i;
}

double absmax64(const double* v, int64_t n) {
  double a = 0.0;
  for (int64_t i = 0; i < n; ++i) a = keep_max(a, std::fabs(v[i]));
  return a;
}

// Uniform in the unit ball through a normal direction and radius r^(1/n).
void ball_by_normals(double* v, int n) {
  double s = 0.0;
  do {
    s = 0.0;
    for (int i = 0; i < n; ++i) {
      v[i] = std::numbers::sqrt2 * erfinv(2.0 * frand48(0) - 1.0);
      s += v[i] * v[i];
    }
  } while (!(s > 0.0));
  const double f = std::pow(frand48(0), 1.0 / n) / std::sqrt(s);
  for (int i = 0; i < n; ++i) v[i] *= f;
}

double sumsq(const double* v, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += v[i] * v[i];
  return s;
}

}  // namespace

void cspline(const double* x, const double* y, double* m, int n) {
  if (n < 1) return;
  m[0] = 0.0;
  m[n] = 0.0;
  if (n < 2) return;
  double* a = arena_alloc<double>(2 * static_cast<int64_t>(n));  // diagonal, then h
  double* h = a + n;
  for (int i = 0; i < n; ++i) h[i] = x[i + 1] - x[i];
  for (int i = 1; i < n; ++i) {
    a[i] = 2.0 * (x[i + 1] - x[i - 1]);
    m[i] = (y[i + 1] - y[i]) / h[i] - (y[i] - y[i - 1]) / h[i - 1];
  }
  for (int i = 2; i < n; ++i) {
    const double f = h[i - 1] / a[i - 1];
    a[i] -= h[i - 1] * f;
    m[i] -= f * m[i - 1];
  }
  m[n - 1] /= a[n - 1];
  for (int i = n - 2; i >= 1; --i) m[i] = (m[i] - h[i] * m[i + 1]) / a[i];
  arena_free(a);
}

double fspline(const double* x, const double* y, const double* m, int n, double t) {
  const int i = interval(x, n, t);
  const double g = t - x[i];
  const double u = x[i + 1] - t;
  const double h = x[i + 1] - x[i];
  const double line = (y[i + 1] * g + y[i] * u) / h;
  if (g < 0.0) return line - g * h * (2.0 * m[0] + m[1]);
  if (u < 0.0) return line - u * h * (2.0 * m[n] + m[n - 1]);
  return line - u * g * ((h + u) * m[i] + (h + g) * m[i + 1]) / h;
}

double gspline(const double* x, const double* y, const double* m, int n, double t) {
  if (t < x[0]) t = x[0];
  if (t > x[n]) t = x[n];
  const int i = interval(x, n, t);
  const double g = t - x[i];
  const double u = x[i + 1] - t;
  const double h = x[i + 1] - x[i];
  return ((y[i + 1] - y[i]) + (g - u) * ((h + u) * m[i] + (h + g) * m[i + 1]) - g * u * (m[i + 1] - m[i])) / h;
}

void vrand(double* v, int n) {
  for (int i = 0; i < n; ++i) v[i] = 2.0 * frand48(0) - 1.0;
}

void rnrand(double* v, int n) {
  if (n <= 0) return;  // the empty vector would never be accepted
  if (n > kRejectMax) {
    ball_by_normals(v, n);
    return;
  }
  double s = 0.0;
  do {
    vrand(v, n);
    s = sumsq(v, n);
  } while (s <= 0.0 || s > 1.0);
}

double absmax(const double* v, int n) { return absmax64(v, n); }

double absmax1n(const double* A, int n) {
  double a = 0.0;
  for (int64_t j = 0; j < n; ++j) {
    const double* col = A + j * n;
    for (int64_t i = 0; i < n; ++i)
      if (i != j) a = keep_max(a, std::fabs(col[i]));
  }
  return a;
}

double cabsmax(const double* z, int n) {
  double a = 0.0;
  for (int64_t k = 0; k < n; ++k) {
    a = keep_max(a, std::hypot(z[2 * k], z[2 * k + 1]));
  }
  return a;
}

void vmaxabs(double* v, int n, double x) {
  for (int i = 0; i < n; ++i)
    if (std::fabs(v[i]) < x) v[i] = x;
}

void vminabs(double* v, int n, double x) {
  for (int i = 0; i < n; ++i)
    if (std::fabs(v[i]) > x) v[i] = std::copysign(x, v[i]);
}

void vmax(double* v, int n, double x) {
  for (int i = 0; i < n; ++i)
    if (v[i] < x) v[i] = x;
}

void zerabs(double* v, int n, double x) {
  for (int i = 0; i < n; ++i)
    if (std::fabs(v[i]) < x) v[i] = 0.0;
}

void vminabsrand(double* v, int n, double a, double b) {
  for (int i = 0; i < n; ++i)
    if (std::fabs(v[i]) > b) v[i] = std::copysign(a + (b - a) * frand48(0), v[i]);
}

double rnmax(const double* v, int64_t n, int64_t m) {
  if (m <= 1) return absmax64(v, n);
  double best = 0.0;  // largest squared norm
  for (int64_t k = 0; k + m <= n; k += m) {
    double s = 0.0;
    for (int64_t i = k; i < k + m; ++i) s += v[i] * v[i];
    best = keep_max(best, s);
  }
  return std::sqrt(best);
}

// Empty blocks are skipped: they have no mean square.
double amaxm(const double* v, const int32_t* off, int nb) {
  double best = 0.0;
  for (int b = 0; b < nb; ++b) {
    const int64_t len = static_cast<int64_t>(off[b + 1]) - off[b];
    if (len <= 0) continue;
    double s = 0.0;
    for (int64_t i = off[b]; i < off[b + 1]; ++i) s += v[i] * v[i];
    s /= static_cast<double>(len);
    best = keep_max(best, s);
  }
  return std::sqrt(best);
}

double amaxmm(const double* A, const int32_t* off, int nb) {
  double best = 0.0;
  for (int I = 0; I < nb; ++I) {
    const int64_t lenI = static_cast<int64_t>(off[I + 1]) - off[I];
    for (int J = 0; J <= I; ++J) {
      const int64_t lenJ = static_cast<int64_t>(off[J + 1]) - off[J];
      const int64_t len = lenI < lenJ ? lenI : lenJ;
      if (len <= 0) continue;
      double s = 0.0;
      for (int64_t i = off[I]; i < off[I + 1]; ++i) {
        const int64_t jend = I == J ? i + 1 : off[J + 1];
        const double* row = A + packed(i, 0);
        for (int64_t j = off[J]; j < jend; ++j) s += row[j] * row[j];
      }
      s /= static_cast<double>(len);
      best = keep_max(best, s);
    }
  }
  return std::sqrt(best);
}

}  // namespace qv
