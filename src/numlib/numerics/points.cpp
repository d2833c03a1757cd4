// Three-dimensional point routines: point k at xyz[3k .. 3k+2] (bohr).
//
// r3tens: the second-moment (inertia-like) tensor with unit weights,
// T_xx = sum (dy^2 + dz^2), T_xy = -sum dx dy, ..., packed xx, xy, yy, xz, yz, zz.
// r3mbox: a counting sort of the points into cells of size h from the corner
// lo; cell (ix, iy, iz) = ix + nx iy + nx ny iz, ix = trunc((x - lo_x)/h + 0.25).
// Hessian blocks: packed symmetric of order 3N, coordinate c of atom a at index
// 3a + c, element (r, t), r >= t, at r(r+1)/2 + t.
// Tests: tests/numlib/numerics/points_test.cpp (hand-computed values).
#include "numlib/numerics/points.hpp"

#include <cmath>
#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {


inline double d2(const double* p, const double* q) {
  const double dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
  return dx * dx + dy * dy + dz * dz;
}

// Index of the point whose squared distance from p is best by better(d, best);
// better includes equality, so ties go to the later index.
template <class Better>
int r3dext(double* dist, const double* p, const double* xyz, int n, Better better) {
  int best = 0;
  double bd = n > 0 ? d2(p, xyz) : 0;
  for (int k = 1; k < n; k++) {
    const double d = d2(p, xyz + 3 * static_cast<int64_t>(k));
    if (better(d, bd)) {
      bd = d;
      best = k;
    }
  }
  if (dist) *dist = std::sqrt(bd);
  return best;
}

}  // namespace

void r3cent(double* c, double* xyz, int n) {
  double s[3] = {0, 0, 0};
  for (int64_t k = 0; k < n; k++)
    for (int a = 0; a < 3; a++) s[a] += xyz[3 * k + a];
  // No points: the centroid is taken as the origin, never 0/0.
  const double f = n > 0 ? 1.0 / n : 0.0;
  for (int a = 0; a < 3; a++) s[a] *= f;
  if (c) {
    for (int a = 0; a < 3; a++) c[a] = s[a];
    return;
  }
  for (int64_t k = 0; k < n; k++)
    for (int a = 0; a < 3; a++) xyz[3 * k + a] -= s[a];
}

int r3dmax(double* dmax, const double* p, const double* xyz, int n) {
  return r3dext(dmax, p, xyz, n, [](double d, double best) { return d >= best; });
}

int r3dmin(double* dmin, const double* p, const double* xyz, int n) {
  return r3dext(dmin, p, xyz, n, [](double d, double best) { return d <= best; });
}

void r3tens(double* T, const double* c, const double* xyz, int n) {
  double xx = 0, yy = 0, zz = 0, xy = 0, xz = 0, yz = 0;
  for (int64_t k = 0; k < n; k++) {
    const double dx = xyz[3 * k] - c[0], dy = xyz[3 * k + 1] - c[1], dz = xyz[3 * k + 2] - c[2];
    xx += dx * dx;
    yy += dy * dy;
    zz += dz * dz;
    xy += dx * dy;
    xz += dx * dz;
    yz += dy * dz;
  }
  T[0] = yy + zz;
  T[1] = -xy;
  T[2] = xx + zz;
  T[3] = -xz;
  T[4] = -yz;
  T[5] = xx + yy;
}

void r3box(double* lo, double* hi, const double* xyz, int n) {
  for (int a = 0; a < 3; a++) lo[a] = hi[a] = n > 0 ? xyz[a] : 0.0;
  for (int64_t k = 1; k < n; k++)
    for (int a = 0; a < 3; a++) {
      const double v = xyz[3 * k + a];
      if (v < lo[a]) lo[a] = v;
      if (v > hi[a]) hi[a] = v;
    }
}

int r3nbox(int32_t* cells, const double* lo, const double* hi, double h) {
  if (!(h > 0) || !std::isfinite(h)) stopf(" r3nbox: cell size %g is not a positive number\n", h);
  const double inv = 1 / h;
  int64_t total = 1;
  for (int a = 0; a < 3; a++) {
    const double f = (hi[a] - lo[a]) * inv + 1;
    // A count that does not fit, or a grid past 32-bit cell indices, is a fault of the caller's h.
    if (!(f >= 1) || f >= 2147483648.0) stopf(" r3nbox: %g cells along axis %d\n", f, a);
    cells[a] = static_cast<int32_t>(f);
    total *= cells[a];
    if (total >= INT32_MAX) stopf(" r3nbox: more than %d cells in the grid\n", INT32_MAX - 1);
  }
  return static_cast<int>(total);
}

void r3mbox(int32_t* list, int32_t* start, const int32_t* cells, const double* xyz, const double* lo, int n, double h) {
  const int64_t nx = cells[0], ny = cells[1], nz = cells[2], ncell = nx * ny * nz;
  const double inv = 1 / h;
  auto cell_of = [&](int64_t k) {
    int64_t idx[3];
    for (int a = 0; a < 3; a++) {
      const int64_t top = cells[a] - 1;
      double f = (xyz[3 * k + a] - lo[a]) * inv + 0.25;
      // Clamped on both sides (and NaN to 0) so that no index leaves the grid.
      if (!(f >= 0)) f = 0;
      idx[a] = f >= static_cast<double>(top) ? top : static_cast<int64_t>(f);
    }
    return idx[0] + nx * idx[1] + nx * ny * idx[2];
  };
  for (int64_t q = 0; q <= ncell; q++) start[q] = 0;
  for (int64_t k = 0; k < n; k++) start[cell_of(k) + 1]++;
  for (int64_t q = 0; q < ncell; q++) start[q + 1] += start[q];  // start[q]: first slot of cell q
  for (int64_t k = 0; k < n; k++) list[start[cell_of(k)]++] = static_cast<int32_t>(k);
  for (int64_t q = ncell; q > 0; q--) start[q] = start[q - 1];
  start[0] = 0;
}

void r3adds6ij(double* H, const double* s, int i, int j, double x) {
  const int64_t ri = 3 * static_cast<int64_t>(i), rj = 3 * static_cast<int64_t>(j);
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      if (i == j && b > a) continue;  // the diagonal block once, lower triangle
      const double sab = a >= b ? s[packed_size(a) + b] : s[packed_size(b) + a];
      H[packed_index(ri + a, rj + b)] += x * sab;
    }
}

void r3adds9ij(double* H, const double* T, int i, int j, double x) {
  const int64_t ri = 3 * static_cast<int64_t>(i), rj = 3 * static_cast<int64_t>(j);
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      if (i == j) {
        if (b <= a) H[packed_index(ri + a, ri + b)] += x * (T[a + 3 * b] + T[b + 3 * a]);
      } else {
        H[packed_index(ri + a, rj + b)] += x * T[a + 3 * b];
      }
    }
}

}  // namespace qv
