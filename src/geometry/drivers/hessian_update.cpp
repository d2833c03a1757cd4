// Quasi-Newton update of a Cartesian Hessian with every difference measured
// in redundant internal coordinates.
//
// For each consecutive pair of points: s = q_p - q_{p-1} (torsions wrapped),
// y = gq_p - gq_{p-1} (internal gradients W B G^-1 g), Hs the internal
// gradient change the current Hessian predicts for s, curvature of the
// coordinates included. With a = s.s, b = y.s, c = Hs.s and the Cartesian
// images x_s = B^T s, x_y = B^T y, x_H = B^T Hs (B of the last point):
//   BFGS (minimum):  H += x_y x_y^T / b - x_H x_H^T / c
//   PSB (saddle):    H += (x_s x_y^T + x_y x_s^T - x_s x_H^T - x_H x_s^T) / a
//                         - ((b - c) / a^2) x_s x_s^T
// A pair whose denominator is not above 1e-12 times the product of the norms
// of its two vectors (s and y, s and Hs, or s and s) would divide by zero or
// by rounding noise: it is skipped and its update line says so.
//
// bfgs_update is the same BFGS in the coordinates of its vectors (Cartesian
// for the chain drivers and the Cartesian steps of OptimRN3): H += y y^T / b
// - h h^T / c with b = dx.y, c = dx.h, h = H dx, skipped on the same small
// denominators and, when asked (a minimisation's Hessian that must stay
// positive definite), on b or c not above zero.
// Tested by tests/geometry/drivers/hessian_update_test.cpp.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/hessian_transport.hpp"
#include "geometry/drivers/drivers.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kSmallDenominator = 1e-12;

bool negligible(double denominator, double norm_product) {
  return !(std::fabs(denominator) > kSmallDenominator * norm_product);
}

}  // namespace

void updateHr(double* H, const double* X, const double* G, const double* w, const int32_t* K, int n, int NK, int np,
              int saddle) {
  if (np < 1) return;
  const int64_t nn = n;
  const int64_t nk = NK;
  double* q = arena_alloc<double>(2 * nk * np + kCoordB * nk + kCoordB2 * nk + 6 * nk + 3 * nn + 1);
  double* gq = q + nk * np;
  double* B = gq + nk * np;
  double* B2 = B + kCoordB * nk;
  double* s = B2 + kCoordB2 * nk;
  double* y = s + nk;
  double* hs = y + nk;
  double* xs = hs + nk;
  double* xy = xs + nn;
  double* xh = xy + nn;

  // Values and internal gradients; B and B2 end as those of the last point.
  for (int p = 0; p < np; ++p) {
    CoordVal(q + nk * p, B, B2, X + nn * p, K);
    CoordGr(gq + nk * p, G + nn * p, X + nn * p, B, w, K, n, NK);
  }
  const double* xlast = X + nn * (np - 1);
  const double* glast = G + nn * (np - 1);

  for (int p = 1; p < np; ++p) {
    for (int64_t k = 0; k < nk; ++k) {
      s[k] = q[nk * p + k] - q[nk * (p - 1) + k];
      y[k] = gq[nk * p + k] - gq[nk * (p - 1) + k];
    }
    ang2pi(s, K);
    CoordHdR(hs, s, H, glast, nullptr, xlast, B, B2, w, K, n, NK);
    clear(xs, nn, 0.0);
    clear(xy, nn, 0.0);
    clear(xh, nn, 0.0);
    CoordMul(B, xs, s, K, 1);
    CoordMul(B, xy, y, K, 1);
    CoordMul(B, xh, hs, K, 1);
    const double a = dot(s, s, nk);
    const double b = dot(y, s, nk);
    const double c = dot(hs, s, nk);
    const double yy = dot(y, y, nk);
    const double hh = dot(hs, hs, nk);
    const double r2 = yy - 2.0 * dot(y, hs, nk) + hh;
    std::printf(" Hessian update: |dG| = %8.6lf, |dG - HdX| = %10.8lf", std::sqrt(yy), std::sqrt(std::fmax(r2, 0.0)));
    const double ns = std::sqrt(a);
    if (saddle == 0) {
      // A step along which the gradient fell (s.y < 0) takes -y.y / |s.y|
      // off the curvature along y: beyond the Hessian's own curvature along
      // the step it is the update's, not the surface's (2-butyne's nearly
      // free rotor got -1.0, and the next step climbed a stretch for
      // +0.9 mEh). A weak one, a chain leaving the straight line, enters.
      const bool overturned = b < 0.0 && yy / -b > c / a;
      if (negligible(b, ns * std::sqrt(yy)) || negligible(c, ns * std::sqrt(hh)) || overturned) {
        std::printf(", skipped: s.y = %9.2e, s.Hs = %9.2e\n", b, c);
        continue;
      }
      mulvm(H, xy, xy, n, n, 0, 1.0 / b, 1.0);
      mulvm(H, xh, xh, n, n, 0, -1.0 / c, 1.0);
    } else {
      if (negligible(a, a)) {
        std::printf(", skipped: s.s = %9.2e\n", a);
        continue;
      }
      mulvm(H, xs, xy, n, n, 0, 2.0 / a, 1.0);
      mulvm(H, xs, xh, n, n, 0, -2.0 / a, 1.0);
      mulvm(H, xs, xs, n, n, 0, -(b - c) / (a * a), 1.0);
    }
    std::printf("\n");
  }
  arena_free(q);
}

bool bfgs_update(double* H, const double* dx, const double* y, const double* h, int n, bool positive) {
  const double dy = dot(dx, y, n), dh = dot(dx, h, n);
  const double size = std::sqrt(dot(dx, dx, n));
  if (negligible(dy, size * std::sqrt(dot(y, y, n))) || negligible(dh, size * std::sqrt(dot(h, h, n))) ||
      (positive && !(dy > 0.0 && dh > 0.0))) {
    std::printf(" Hessian update skipped (dx.y = %.3e, dx.Hdx = %.3e)\n", dy, dh);
    return false;
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) H[packed_index(i, j)] += y[i] * y[j] / dy - h[i] * h[j] / dh;
  return true;
}

}  // namespace qv
