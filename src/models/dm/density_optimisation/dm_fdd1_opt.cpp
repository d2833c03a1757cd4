// The dd1 fixed-point and response solvers. Each fixed-point iteration costs
// two maps and one Jacobian product: the plain step a = T(d) - d is followed
// by s a with s minimising |e + s (J a - a)|, e the residual after the plain
// step. The response solver takes per active column the residual scaled to
// max-norm 1 as its direction and the step minimising the new residual.
// Tested by tests/models/dm/pair_update_test.cpp.
#include "models/dm/density_optimisation/dm_fdd1_opt.hpp"

#include <cmath>
#include <cstdio>

#include "control/runtime/arena.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_tadd1.hpp"

namespace qv {

namespace {

double dotv(const double* a, const double* b, int64_t n) {
  double s = 0;
  for (int64_t k = 0; k < n; ++k) s += a[k] * b[k];
  return s;
}

double absmaxv(const double* a, int64_t n) {
  double s = 0;
  for (int64_t k = 0; k < n; ++k) s = std::fmax(s, std::fabs(a[k]));
  return s;
}

}  // namespace

int dm_fdd1_opt(double* d, double* ang, double* P, const double* bond, const double* target, const double* axes,
                double tol, const double* xyz, const double* atomw, const double* pairw, const double* consts,
                const int32_t* codes, int n, int maxit, int print) {
  if (maxit <= 0) return -1;
  const int64_t L = dm_dd1_sizes(codes, n).L;
  double* a = arena_alloc<double>(3 * L);
  double* e = a + L;
  double* b = e + L;
  const auto residual = [&](double* r) {
    dm_tadd1(r, P, ang, d, target, bond, axes, xyz, atomw, pairw, consts, codes, n);
    for (int64_t k = 0; k < L; ++k) r[k] -= d[k];
  };
  int result = -1;
  for (int k = 0;;) {
    residual(a);
    const double c = absmaxv(a, L);
    if (print) std::printf("it=%3d: d=%17.15lf", k, c);
    if (k < 0) {
      if (print) std::printf("\n");
      result = 0;
      break;
    }
    for (int64_t i = 0; i < L; ++i) d[i] += a[i];
    residual(e);
    dm_taxdd1(b, nullptr, nullptr, a, d, P, ang, bond, axes, xyz, atomw, pairw, consts, codes, n, 1);
    for (int64_t i = 0; i < L; ++i) b[i] -= a[i];
    const double bb = dotv(b, b, L), s = bb > 0 ? -dotv(e, b, L) / bb : 0;
    for (int64_t i = 0; i < L; ++i) d[i] += s * a[i];
    if (print) std::printf(" s=%10.8lf\n", 1 + s);
    if (tol >= std::fabs(1 + s) * c) {
      k = -(k + 1);
      continue;
    }
    if (++k >= maxit) break;
  }
  arena_free(a);
  return result;
}

int dm_fdd1_inv1(double* X, const double* R, const double* d, const double* P, const double* ang, const double* bond,
                 double tol, const double* axes, const double* xyz, const double* atomw, const double* pairw,
                 const double* consts, const int32_t* codes, int n, int m, int mode, int maxit, int print) {
  const int64_t L = dm_dd1_sizes(codes, n).L;
  if (L <= 0) return 0;
  for (int64_t k = 0; k < m * L; ++k) X[k] = 0;
  if (maxit <= 0) return -1;
  double* r = arena_alloc<double>(3 * m * L + 2 * m);
  double* Pd = r + m * L;
  double* Q = Pd + m * L;
  double* g = Q + m * L;
  double* s = g + m;
  int32_t* active = arena_alloc<int32_t>(m);
  for (int64_t k = 0; k < m * L; ++k) r[k] = R[k];
  int result = -1;
  for (int k = 0;;) {
    int na = 0;
    double gmax = 0;
    for (int j = 0; j < m; ++j) {
      g[j] = absmaxv(r + j * L, L);
      if (g[j] > tol) active[na++] = j;
      gmax = std::fmax(gmax, g[j]);
    }
    if (print) std::printf("it=%4d: n=%3d g=%14.12lf", k, na, gmax);
    if (k < 0 || gmax <= 0) {
      if (print) std::printf("\n");
      result = 0;
      break;
    }
    for (int c = 0; c < na; ++c) {
      const int j = active[c];
      const double f = 1 / g[j];
      for (int64_t i = 0; i < L; ++i) Pd[c * L + i] = f * r[j * L + i];
    }
    if (na > 0) {
      if (mode >= 0)
        dm_taxdd1(Q, nullptr, nullptr, Pd, d, P, ang, bond, axes, xyz, atomw, pairw, consts, codes, n, na);
      else
        for (int c = 0; c < na; ++c)
          dm_taydd1(Q + c * L, Pd + c * L, d, P, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
    }
    double delta = 0;
    int moved = 0;
    for (int c = 0; c < na; ++c) {
      const int j = active[c];
      double* q = Q + c * L;
      for (int64_t i = 0; i < L; ++i) q[i] -= Pd[c * L + i];
      const double qq = dotv(q, q, L);
      s[c] = qq > 0 ? -dotv(q, r + j * L, L) / qq : 0;
      if (qq > 0) ++moved;
      for (int64_t i = 0; i < L; ++i) {
        X[j * L + i] += s[c] * Pd[c * L + i];
        r[j * L + i] += s[c] * q[i];
      }
      delta = std::fmax(delta, std::fabs(s[c]));
    }
    if (print) std::printf(" d=%14.12lf\n", delta);
    // Active columns none of which can move: no progress is possible.
    if (na > 0 && moved == 0) break;
    if (tol >= delta) {
      k = -(k + 1);
      continue;
    }
    if (++k >= maxit) break;
  }
  arena_free(r);
  return result;
}

}  // namespace qv
