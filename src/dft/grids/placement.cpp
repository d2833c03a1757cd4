// Atom grid placement. A shell point k of radius r is centre + r (x row0 +
// y row1 + z row2) for the unit point (x, y, z) of the sphere, with weight
// 4 pi W v_k; the molecular grids pass W = r^2 w_r, so that the weight is the
// full volume element of the point. The axes of an atom are the principal
// axes of T = sum over the other atoms of g (d d^T - |d|^2 1), g = exp(-x d^2):
// row 2, the axis of least Gaussian-weighted moment, becomes the z axis of the
// atom's spheres, so that the spheres turn with the molecule.
// Tests: tests/dft/grids/placement_test.cpp (unit rule, linear and planar
// neighbours, rotation of the molecule).
#include "dft/grids/placement.hpp"

#include <cmath>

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

}  // namespace qv
