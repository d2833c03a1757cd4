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
// of turned spheres, grid_axes_hessian against differences of
// grid_axes_gradient, grid_axes_turns against differences of the axes).
#include "dft/grids/placement.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dft/grids/lebedev.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {
constexpr double kFourPi = 12.566370614359172;
constexpr double kDefaultWidth = 0.125;  // bohr^-2

// Whether atom i's axes V are those grid_axes gives at coords (each within
// 1e-10 of its own, up to sign): a frame held from another geometry (a kept
// grid) does not turn with the atoms.
bool axes_turn(const double* V, const double* coords, int i, int natom, double x) {
  double A[9];
  grid_axes(A, coords, i, natom, x);
  for (int m = 0; m < 3; ++m) {
    const double c = V[3 * m] * A[3 * m] + V[3 * m + 1] * A[3 * m + 1] + V[3 * m + 2] * A[3 * m + 2];
    if (std::fabs(std::fabs(c) - 1.0) > 1e-10) return false;
  }
  return true;
}

// Atom i's pair tensor, full by rows: sum over j of g (d d^T - d^2 1), d =
// R_i - R_j, g = exp(-x d^2) (grid_axes's, unpacked).
void pair_tensor(double* T, const double* coords, int i, int natom, double x) {
  const double* R = coords + 3 * int64_t{i};
  for (int k = 0; k < 9; ++k) T[k] = 0.0;
  for (int j = 0; j < natom; ++j) {
    if (j == i) continue;
    const double d[3] = {R[0] - coords[3 * j], R[1] - coords[3 * j + 1], R[2] - coords[3 * j + 2]};
    const double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double g = std::exp(-x * d2);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) T[3 * a + b] += g * (d[a] * d[b] - (a == b ? d2 : 0.0));
  }
}

// e_m = v_m^T T v_m, the tensor's values along the axes V.
void axis_values(double* e, const double* V, const double* T) {
  for (int m = 0; m < 3; ++m) {
    e[m] = 0.0;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) e[m] += V[3 * m + a] * T[3 * a + b] * V[3 * m + b];
  }
}

// Where atom i's axes V turn with the atoms (axes_turn), the pair tensor's
// values along them in e; false elsewhere.
bool turning_values(double* e, const double* V, const double* coords, int i, int natom, double x) {
  if (!axes_turn(V, coords, i, natom, x)) return false;
  double T[9];
  pair_tensor(T, coords, i, natom, x);
  axis_values(e, V, T);
  return true;
}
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
    double e[3];
    if (!turning_values(e, V, coords, i, natom, x)) continue;
    const double* R = coords + 3 * int64_t{i};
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

void grid_axes_hessian(double* hess, const double* M, const double* axes, const double* coords, int natom, double x) {
  if (!(x > 0.0)) x = kDefaultWidth;
  const int n3 = 3 * natom;
  std::vector<double> t1(9 * int64_t{n3}), s2(81 * int64_t{natom});
  for (int i = 0; i < natom; ++i) {
    const double* V = axes + 9 * int64_t{i};
    const double* Mi = M + 9 * int64_t{i};
    if (!axes_turn(V, coords, i, natom, x)) continue;
    const double* R = coords + 3 * int64_t{i};
    // X in the eigenbasis: out[n][m] = v_n^T X v_m.
    auto turned = [&](double* out, const double* X) {
      for (int n = 0; n < 3; ++n)
        for (int m = 0; m < 3; ++m) {
          double t = 0.0;
          for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) t += V[3 * n + a] * X[3 * a + b] * V[3 * m + b];
          out[3 * n + m] = t;
        }
    };
    double T[9];
    pair_tensor(T, coords, i, natom, x);
    double Tb[9], Mb[9], e[3];
    turned(Tb, T);
    turned(Mb, Mi);
    for (int m = 0; m < 3; ++m) e[m] = Tb[4 * m];
    bool split[3][3] = {};
    for (int n = 0; n < 3; ++n)
      for (int m = 0; m < 3; ++m)
        split[n][m] = n != m && std::fabs(e[m] - e[n]) > 1e-10 * (std::fabs(e[m]) + std::fabs(e[n]));
    // Per coordinate, dT in the eigenbasis (t1, 9 each): atom i's the sum of
    // the pair terms' derivatives in d = R_i - R_j, atom j's minus its pair's;
    // per neighbour the pair term's second derivatives in d (s2, 9 per a, b).
    std::fill(t1.begin(), t1.end(), 0.0);
    std::fill(s2.begin(), s2.end(), 0.0);
    for (int j = 0; j < natom; ++j) {
      if (j == i) continue;
      const double d[3] = {R[0] - coords[3 * j], R[1] - coords[3 * j + 1], R[2] - coords[3 * j + 2]};
      const double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      const double g = std::exp(-x * d2);
      double B[9], dB[27];  // B = d d^T - d^2 1 and dB/dd_a
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) {
          B[3 * p + q] = d[p] * d[q] - (p == q ? d2 : 0.0);
          for (int a = 0; a < 3; ++a)
            dB[9 * a + 3 * p + q] = (p == a ? d[q] : 0.0) + (q == a ? d[p] : 0.0) - (p == q ? 2.0 * d[a] : 0.0);
        }
      for (int a = 0; a < 3; ++a) {
        const double ga = -2.0 * x * d[a] * g;
        double X[9], Y[9];
        for (int k = 0; k < 9; ++k) X[k] = ga * B[k] + g * dB[9 * a + k];
        turned(Y, X);
        for (int k = 0; k < 9; ++k) {
          t1[9 * (3 * int64_t{i} + a) + k] += Y[k];
          t1[9 * (3 * int64_t{j} + a) + k] -= Y[k];
        }
        for (int b = 0; b < 3; ++b) {
          const double gb = -2.0 * x * d[b] * g;
          const double gab = (4.0 * x * x * d[a] * d[b] - (a == b ? 2.0 * x : 0.0)) * g;
          for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q) {
              const double Bab =
                  (p == a && q == b ? 1.0 : 0.0) + (p == b && q == a ? 1.0 : 0.0) - (p == q && a == b ? 2.0 : 0.0);
              X[3 * p + q] = gab * B[3 * p + q] + ga * dB[9 * b + 3 * p + q] + gb * dB[9 * a + 3 * p + q] + g * Bab;
            }
          turned(s2.data() + 81 * int64_t{j} + 9 * (3 * a + b), X);
        }
      }
    }
    // G_c = sum_{n<m} K_nm t_c[n][m], K_nm = (Mb_nm - Mb_mn) / (e_m - e_n);
    // along coordinate c2 with M held: v_n' = sum_k v_k u[k][n] / (e_n - e_k),
    // e_n' = u[n][n] (u = t_c2), and t_c changes by d2T/dc dc2 and the
    // turn of the eigenbasis.
    for (int c2 = 0; c2 < n3; ++c2) {
      const double* u = t1.data() + 9 * int64_t{c2};
      double C[3][3] = {};  // C[k][n]: v_n' along v_k
      for (int k = 0; k < 3; ++k)
        for (int n = 0; n < 3; ++n)
          if (split[k][n]) C[k][n] = u[3 * k + n] / (e[n] - e[k]);
      double K[3][3] = {}, dK[3][3] = {};
      for (int n = 0; n < 3; ++n)
        for (int m = n + 1; m < 3; ++m) {
          if (!split[n][m]) continue;
          const double gap = e[m] - e[n];
          const double a = Mb[3 * n + m] - Mb[3 * m + n];
          double da = 0.0;
          for (int k = 0; k < 3; ++k)
            da += C[k][n] * Mb[3 * k + m] + Mb[3 * n + k] * C[k][m] - C[k][m] * Mb[3 * k + n] - Mb[3 * m + k] * C[k][n];
          K[n][m] = a / gap;
          dK[n][m] = da / gap - a * (u[3 * m + m] - u[3 * n + n]) / (gap * gap);
        }
      const int j2 = c2 / 3, a2 = c2 % 3;
      for (int c1 = 0; c1 < n3; ++c1) {
        const double* t = t1.data() + 9 * int64_t{c1};
        const int j1 = c1 / 3, a1 = c1 % 3;
        // d2T/dc1 dc2: (i, i) the sum of the pair terms, (i, j) and (j, i)
        // minus the pair's, (j, j) the pair's, two other atoms nothing.
        double W[9] = {};
        auto pair = [&](int j, double f) {
          const double* X = s2.data() + 81 * int64_t{j} + 9 * (3 * a1 + a2);
          for (int k = 0; k < 9; ++k) W[k] += f * X[k];
        };
        if (j1 == i && j2 == i) {
          for (int j = 0; j < natom; ++j)
            if (j != i) pair(j, 1.0);
        } else if (j1 == i) {
          pair(j2, -1.0);
        } else if (j2 == i) {
          pair(j1, -1.0);
        } else if (j1 == j2) {
          pair(j1, 1.0);
        }
        double h = 0.0;
        for (int n = 0; n < 3; ++n)
          for (int m = n + 1; m < 3; ++m) {
            if (!split[n][m]) continue;
            double dt = W[3 * n + m];
            for (int k = 0; k < 3; ++k) dt += C[k][n] * t[3 * k + m] + t[3 * n + k] * C[k][m];
            h += dK[n][m] * t[3 * n + m] + K[n][m] * dt;
          }
        hess[int64_t{c1} * n3 + c2] += h;
      }
    }
  }
}

void grid_axes_turns(double* omega, const double* axes, const double* coords, int natom, double x) {
  if (!(x > 0.0)) x = kDefaultWidth;
  const int n3 = 3 * natom;
  clear(omega, 9 * int64_t{n3} * natom, 0.0);
  for (int i = 0; i < natom; ++i) {
    const double* V = axes + 9 * int64_t{i};
    double e[3];
    if (!turning_values(e, V, coords, i, natom, x)) continue;
    const double* R = coords + 3 * int64_t{i};
    for (int j = 0; j < natom; ++j) {
      if (j == i) continue;
      const double d[3] = {R[0] - coords[3 * j], R[1] - coords[3 * j + 1], R[2] - coords[3 * j + 2]};
      const double g = std::exp(-x * (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
      double dv[3];
      for (int m = 0; m < 3; ++m) dv[m] = d[0] * V[3 * m] + d[1] * V[3 * m + 1] + d[2] * V[3 * m + 2];
      for (int c = 0; c < 3; ++c) {
        // Omega = sum_{n != m} v_n v_m^T (v_n^T dT v_m) / (e_m - e_n), dT the
        // pair term's derivative in d_c (+ for atom i, - for atom j).
        double W[9] = {};
        for (int n = 0; n < 3; ++n)
          for (int m = 0; m < 3; ++m) {
            if (n == m) continue;
            const double gap = e[m] - e[n];
            if (!(std::fabs(gap) > 1e-10 * (std::fabs(e[m]) + std::fabs(e[n])))) continue;
            const double t = g * (V[3 * n + c] * dv[m] + dv[n] * V[3 * m + c] - 2.0 * x * d[c] * dv[n] * dv[m]) / gap;
            for (int a = 0; a < 3; ++a)
              for (int b = 0; b < 3; ++b) W[3 * a + b] += t * V[3 * n + a] * V[3 * m + b];
          }
        double* Oi = omega + 9 * (int64_t{3 * i + c} * natom + i);
        double* Oj = omega + 9 * (int64_t{3 * j + c} * natom + i);
        for (int k = 0; k < 9; ++k) {
          Oi[k] += W[k];
          Oj[k] -= W[k];
        }
      }
    }
  }
}

}  // namespace qv
