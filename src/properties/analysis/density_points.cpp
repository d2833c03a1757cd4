// Density at points and the search onto its level surfaces.
//
// The search takes Newton steps s = (f - rho) / (t . g) along a unit
// direction t once the density has been above f/8, at most 0.1 bohr long;
// before that, or where the density is below f/100 or the slope below 1e-8,
// it steps 0.1 bohr towards higher density, so it never divides by a
// vanishing slope and walks in from far outside. The curvatures are the
// eigenvalues of the Hessian projected on the tangent plane, over |g|.
// Tests: tests/properties/density_points_test.cpp (finite differences of
// the value and gradient, a one-Gaussian density whose level surfaces are
// spheres of known radius and curvature).
#include "properties/analysis/density_points.hpp"

#include <cmath>
#include <cstdio>

#include "dft/grids/basis_values.hpp"
#include "dft/grids/density_kernels.hpp"
#include "integrals/one_electron/basis_vectors.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kLatch = 0.125;     // above f/8 once: Newton steps from then on
constexpr double kFar = 0.01;        // below f/100: fixed steps inward
constexpr double kFlat = 1e-8;       // slopes at most this: fixed steps
constexpr double kLongest = 0.1;     // bohr
constexpr double kProbeThr = 1e-16;  // primitive-pair threshold of the probe overlaps

// y = D x for the packed symmetric D of order n.
void packed_mv(double* y, const double* D, const double* x, int n) {
  for (int p = 0; p < n; ++p) y[p] = 0.0;
  for (int p = 0; p < n; ++p) {
    const double* row = D + packed_size(p);
    for (int q = 0; q < p; ++q) {
      y[p] += row[q] * x[q];
      y[q] += row[q] * x[p];
    }
    y[p] += row[p] * x[p];
  }
}

double dot(const double* a, const double* b, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

void probe(double* value, double* g, double* H, const double* P, const BasisBlock* basis, const double* D, double a) {
  const int n = basis->nbf;
  const double one = 1.0;
  // v, 3 first and 6 second derivatives, then D v and D v_l.
  double* v = arena_alloc<double>(int64_t{n} * (H ? 14 : 5));
  double* v1 = v + n;
  double* w = v1 + 3 * int64_t{n};
  SobN(v, basis, P, &a, &one, 1, kProbeThr);
  SobxN(v1, basis, P, &a, &one, 1, kProbeThr);
  packed_mv(w, D, v, n);
  *value = dot(v, w, n);
  for (int k = 0; k < 3; ++k) g[k] = 2.0 * dot(v1 + int64_t{k} * n, w, n);
  if (H != nullptr) {
    double* v2 = w + n;
    double* wl = v2 + 6 * int64_t{n};
    SobxyN(v2, basis, P, &a, &one, 1, kProbeThr);
    for (int l = 0, kl = 0; l < 3; ++l) {
      packed_mv(wl, D, v1 + int64_t{l} * n, n);
      for (int k = 0; k <= l; ++k, ++kl)
        H[kl] = 2.0 * dot(v2 + int64_t{kl} * n, w, n) + 2.0 * dot(v1 + int64_t{k} * n, wl, n);
    }
  }
  arena_free(v);
}

// Basis values at P over every atom (order 1, 2 or 3) contracted with D.
void orbital_density(double* value, double* g, double* H, double* t, const double* P, const BasisBlock* basis,
                     const double* D, int order) {
  const int n = basis->nbf;
  const int nc = ncomp(order);
  const int atoms = basis->natom;
  int32_t* ints = arena_alloc<int32_t>(2 * int64_t{atoms} + n + 3);
  int32_t* list = ints;
  int32_t* offsets = list + atoms + 1;
  int32_t* index = offsets + atoms + 2;
  for (int i = 0; i < atoms; ++i) list[i] = i;
  list[atoms] = -1;
  double* values = arena_alloc<double>(int64_t{n} * nc + 1);
  const auto eval = order == 1 ? bfval1 : order == 2 ? bfval2 : bfval3;
  const int m = eval(basis, P, list, values, index, offsets);
  if (order == 1)
    dens1bb(value, g, D, values, index, nc, m);
  else if (order == 2)
    dens2bb(value, g, H, D, values, index, nc, m);
  else
    dens3bb(value, g, H, t, D, values, index, nc, m);
  arena_free(ints);
}

double norm3(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void cross(double* c, const double* a, const double* b) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

void densfunc(double* value, double* g, double* H, const double* P, const BasisBlock* basis, const double* D,
              double a) {
  if (a > 0.0)
    probe(value, g, H, P, basis, D, a);
  else
    orbital_density(value, g, H, nullptr, P, basis, D, H != nullptr ? 2 : 1);
}

int densval(double* P, const double* d, double* g, const BasisBlock* basis, const double* D, int mode, double f,
            double a, double tolerance, int iterations, int print) {
  if (iterations < 1) return 0;
  double rho = 0.0, grad[3] = {}, s = 0.0;
  bool latched = false, converged = false;
  int it = 0;
  for (;; ++it) {
    densfunc(&rho, grad, nullptr, P, basis, D, a);
    double t[3];
    if (d == nullptr || mode == 0) {
      const double gn = norm3(grad);
      for (int k = 0; k < 3; ++k) t[k] = gn > 0.0 ? -grad[k] / gn : 0.0;
    } else if (mode > 0) {
      const double dg = d[0] * grad[0] + d[1] * grad[1] + d[2] * grad[2];
      const double sign = mode == 1 && dg > 0.0 ? -1.0 : 1.0;
      for (int k = 0; k < 3; ++k) t[k] = sign * d[k];
    } else {
      const double dg = d[0] * grad[0] + d[1] * grad[1] + d[2] * grad[2];
      double r[3];
      for (int k = 0; k < 3; ++k) r[k] = -(grad[k] - d[k] * dg);
      const double rn = norm3(r);
      for (int k = 0; k < 3; ++k) t[k] = rn > 0.0 ? r[k] / rn : 0.0;
    }
    const double u = t[0] * grad[0] + t[1] * grad[1] + t[2] * grad[2];
    if (rho > kLatch * f) latched = true;
    if (std::fabs(u) <= kFlat || rho < kFar * f || !latched) {
      s = -kLongest;
    } else {
      s = (f - rho) / u;
      if (std::fabs(s) > kLongest) s = s > 0.0 ? kLongest : -kLongest;
    }
    if (std::fabs(s) <= tolerance) {
      converged = true;
      break;
    }
    for (int k = 0; k < 3; ++k) P[k] += s * t[k];
    if (it + 1 >= iterations) {
      it = iterations;
      break;
    }
  }
  if (print)
    std::printf(" it=%3d %c f=%12.10lf d=%13.10lf g/f=%10.8lf\n", converged ? it : iterations, converged ? '*' : '?',
                rho, s, norm3(grad) / rho);
  if (g != nullptr)
    for (int k = 0; k < 3; ++k) g[k] = grad[k];
  return converged ? 1 : 0;
}

void denscurv(double* frame, double* curvatures, const double* P, const BasisBlock* basis, const double* D, double a) {
  double rho = 0.0, g[3] = {}, H[6] = {};
  densfunc(&rho, g, H, P, basis, D, a);
  const double gn = norm3(g);
  const double nrm[3] = {-g[0] / gn, -g[1] / gn, -g[2] / gn};
  double e[3] = {0.0, 0.0, 0.0};
  e[iamin(g, 3)] = 1.0;
  double t1[3], t2[3];
  cross(t2, e, nrm);
  const double t2n = norm3(t2);
  for (double& x : t2) x /= t2n;
  cross(t1, t2, nrm);
  // K = [t1 t2]^T H [t1 t2], H packed xx, xy, yy, xz, yz, zz.
  const auto h = [&](int i, int j) { return H[packed_index(i, j)]; };
  const auto form = [&](const double* x, const double* y) {
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s += x[i] * h(i, j) * y[j];
    return s;
  };
  double K[3] = {form(t1, t1), form(t2, t1), form(t2, t2)};
  double V[6] = {t1[0], t1[1], t1[2], t2[0], t2[1], t2[2]};
  double ev[2];
  jacdiag(K, V, ev, 2, 3);
  curvatures[0] = ev[0] / gn;
  curvatures[1] = ev[1] / gn;
  for (int k = 0; k < 6; ++k) frame[k] = V[k];
  for (int k = 0; k < 3; ++k) frame[6 + k] = nrm[k];
}

void dens1func(double* rho, double* g, double* H, double* t, double* phi, double* phi_g, double* phi_H, const double* P,
               const BasisBlock* basis, const double* D) {
  orbital_density(rho, g, H, t, P, basis, D, 3);
  *phi = 0.5 * (g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
  const auto h = [&](int i, int j) { return H[packed_index(i, j)]; };
  // Third derivatives by index triple: the packed order xxx, xxy, xyy, yyy,
  // xxz, xyz, yyz, xzz, yzz, zzz is by z count, then y count.
  const auto third = [&](int i, int j, int k) {
    int c[3] = {0, 0, 0};
    ++c[i];
    ++c[j];
    ++c[k];
    static constexpr int at[4][4] = {{0, 1, 2, 3}, {4, 5, 6, -1}, {7, 8, -1, -1}, {9, -1, -1, -1}};
    return t[at[c[2]][c[1]]];
  };
  for (int i = 0; i < 3; ++i) phi_g[i] = h(i, 0) * g[0] + h(i, 1) * g[1] + h(i, 2) * g[2];
  for (int l = 0, kl = 0; l < 3; ++l)
    for (int k = 0; k <= l; ++k, ++kl) {
      double s = 0.0;
      for (int m = 0; m < 3; ++m) s += h(k, m) * h(m, l) + third(k, l, m) * g[m];
      phi_H[kl] = s;
    }
}

}  // namespace qv
