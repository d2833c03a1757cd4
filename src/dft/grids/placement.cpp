// Atom grid placement. A shell point k of radius r is centre + r (x row0 +
// y row1 + z row2) for the unit point (x, y, z) of the sphere, with weight
// 4 pi W v_k; the molecular grids pass W = r^2 w_r, so that the weight is the
// full volume element of the point. The axes of an atom are the principal
// axes of T = sum over the other atoms of g (d d^T - |d|^2 1), g = exp(-x d^2):
// row 2, the axis of least Gaussian-weighted moment, becomes the z axis of the
// atom's spheres, so that the spheres turn with the molecule. A point then
// moves by Omega (p - R) as the axes v_m turn, Omega = sum_m dv_m v_m^T, with
// dv_m = sum_{n != m} v_n (v_n^T dT v_m) / (e_m - e_n) (first-order
// perturbation of the eigenvectors), so an integral I over the spheres
// changes by sum_{n<m} (v_n^T dT v_m) (v_n^T M v_m - v_m^T M v_n) / (e_m - e_n),
// M = sum_p dI/dp (x) (p - R).
// Tests: tests/dft/grids/placement_test.cpp (unit rule, linear and planar
// neighbours, rotation of the molecule, grid_axes_gradient against differences
// of turned spheres).
#include "dft/grids/placement.hpp"

#include <cmath>
#include <cstdint>

#include "dft/grids/lebedev.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {
constexpr double kFourPi = 12.566370614359172;
constexpr double kDefaultWidth = 0.125;  // bohr^-2
}  // namespace

void angq(double* points, double* weights, const double* centre, const double* axes, int n, double r, double W) {
  // A size outside the table would leave the buffers as they were and every
  // caller would integrate whatever they held.
  if (n < 1 || sphere(points, weights, n) != n) stopf("\n angq: no Lebedev sphere of %d points\n", n);
  const double f = kFourPi * W;
  const double* A = axes;
  for (int k = 0; k < n; ++k) {
    double* p = points + 3 * k;
    const double x = p[0], y = p[1], z = p[2];
    p[0] = (A[0] * x + A[3] * y + A[6] * z) * r;
    p[1] = (A[1] * x + A[4] * y + A[7] * z) * r;
    p[2] = (A[2] * x + A[5] * y + A[8] * z) * r;
    if (centre != nullptr) {
      p[0] += centre[0];
      p[1] += centre[1];
      p[2] += centre[2];
    }
    weights[k] *= f;
  }
}

void grid_axes(double* axes, const double* coords, int atom, int natom, double x) {
  if (!(x > 0.0)) x = kDefaultWidth;
  double T[6];  // packed: xx, yx, yy, zx, zy, zz
  clear(T, 6, 0.0);
  const double* R = coords + 3 * atom;
  for (int i = 0; i < natom; ++i) {
    if (i == atom) continue;
    const double dx = R[0] - coords[3 * i];
    const double dy = R[1] - coords[3 * i + 1];
    const double dz = R[2] - coords[3 * i + 2];
    const double g = std::exp(-x * (dx * dx + dy * dy + dz * dz));
    T[0] -= (dy * dy + dz * dz) * g;
    T[1] += dx * dy * g;
    T[2] -= (dx * dx + dz * dz) * g;
    T[3] += dx * dz * g;
    T[4] += dy * dz * g;
    T[5] -= (dx * dx + dy * dy) * g;
  }
  double e[3];
  jacdiag(T, axes, e, 3, 0);
}

void grid_axes_gradient(double* grad, const double* M, const double* axes, const double* coords, int natom, double x) {
  if (!(x > 0.0)) x = kDefaultWidth;
  for (int i = 0; i < natom; ++i) {
    const double* V = axes + 9 * int64_t{i};
    const double* Mi = M + 9 * int64_t{i};
    double A[9];
    grid_axes(A, coords, i, natom, x);
    bool turns = true;
    for (int m = 0; m < 3; ++m) {
      const double c = V[3 * m] * A[3 * m] + V[3 * m + 1] * A[3 * m + 1] + V[3 * m + 2] * A[3 * m + 2];
      if (std::fabs(std::fabs(c) - 1.0) > 1e-10) turns = false;
    }
    if (!turns) continue;
    const double* R = coords + 3 * int64_t{i};
    double T[9] = {};  // full, by rows
    for (int j = 0; j < natom; ++j) {
      if (j == i) continue;
      const double d[3] = {R[0] - coords[3 * j], R[1] - coords[3 * j + 1], R[2] - coords[3 * j + 2]};
      const double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      const double g = std::exp(-x * d2);
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) T[3 * a + b] += g * (d[a] * d[b] - (a == b ? d2 : 0.0));
    }
    double e[3];
    for (int m = 0; m < 3; ++m) {
      e[m] = 0.0;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) e[m] += V[3 * m + a] * T[3 * a + b] * V[3 * m + b];
    }
    // K[n][m] (n < m): the pair's turn per unit of v_n^T dT v_m.
    double K[3][3] = {};
    for (int n = 0; n < 3; ++n)
      for (int m = n + 1; m < 3; ++m) {
        const double gap = e[m] - e[n];
        if (!(std::fabs(gap) > 1e-10 * (std::fabs(e[m]) + std::fabs(e[n])))) continue;
        double nm = 0.0, mn = 0.0;
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) {
            nm += V[3 * n + a] * Mi[3 * a + b] * V[3 * m + b];
            mn += V[3 * m + a] * Mi[3 * a + b] * V[3 * n + b];
          }
        K[n][m] = (nm - mn) / gap;
      }
    for (int j = 0; j < natom; ++j) {
      if (j == i) continue;
      const double d[3] = {R[0] - coords[3 * j], R[1] - coords[3 * j + 1], R[2] - coords[3 * j + 2]};
      const double g = std::exp(-x * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
      double dv[3];
      for (int m = 0; m < 3; ++m) dv[m] = d[0] * V[3 * m] + d[1] * V[3 * m + 1] + d[2] * V[3 * m + 2];
      // v_n^T (dT/dd_c) v_m for n != m: g (v_nc dv_m + dv_n v_mc) - 2 x d_c g dv_n dv_m.
      for (int c = 0; c < 3; ++c) {
        double t = 0.0;
        for (int n = 0; n < 3; ++n)
          for (int m = n + 1; m < 3; ++m)
            t += K[n][m] * g * (V[3 * n + c] * dv[m] + dv[n] * V[3 * m + c] - 2.0 * x * d[c] * dv[n] * dv[m]);
        grad[3 * i + c] += t;
        grad[3 * j + c] -= t;
      }
    }
  }
}

}  // namespace qv

