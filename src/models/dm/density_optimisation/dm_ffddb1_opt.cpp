// Update-map optimisers of the DDb1 variables. The quartic model's
// stationary points are the roots of its cubic derivative; without a quartic
// term the model may have no minimum, so the step is then kept to the unit
// step of the maps' own proposal. Tested by
// tests/models/dm/ddb1_optimisers_test.cpp.
#include "models/dm/density_optimisation/dm_ffddb1_opt.hpp"

#include <cmath>
#include <cstdio>

#include "models/dm/density_optimisation/dm_ff4ddb1.hpp"
#include "models/dm/density_optimisation/dm_tddb1.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "numlib/numerics/cubic.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kThird = 1.0471975511965976;  // pi/3

double model(const double* a, double t) { return t * (a[0] + t * (a[1] + t * (a[2] + t * a[3]))); }

// The proposal of the maps into h, its difference from x taken by the
// angles and blocks; returns the largest proposed change of a pair value.
double propose(double* x, double* h, const double* bd, const double* q, const double* R, const double* wa,
               const double* wb, const double* par, double u, const int32_t* o, int n, int nt, int N, int flags,
               bool joint) {
  const int n1 = dm_n1(o, n);
  for (int k = 0; k < N; ++k) h[k] = x[k];
  if (joint)
    dm_tdDDb1(h, h + nt, h + n1, q, R, wa, kThird, u, o, n);
  else
    dm_taDDb1(h, h + nt, h + n1, R, wa, o, kThird, n, 0);
  dm_tbDDb1(h, bd, q, R, wa, wb, par, o, n, flags);
  dm_sDDb1(h + n1, x + n1, R, o, n);
  for (int k = 0; k < N; ++k) h[k] -= x[k];
  for (int k = 0; k < n1; ++k) x[k] += h[k];
  for (int k = nt; k < N; ++k) x[k] += h[k];
  double c = 0;
  for (int k = n1; k < nt; ++k) c = std::fmax(c, std::fabs(h[k]));
  return c;
}

}  // namespace

double dm_q4step(const double* a, double* t, double* dm, int* count, int* chosen) {
  int m = 0;
  if (a[3] != 0) {
    m = rcubic(t, a[0], 2 * a[1], 3 * a[2], 4 * a[3]);
  } else {
    // The local minimum of the cubic or quadratic inside |t| <= 1, else the
    // lower end of the interval.
    t[m++] = -1;
    t[m++] = 1;
    if (a[2] != 0) {
      const double disc = a[1] * a[1] - 3 * a[0] * a[2];
      if (disc > 0) {
        const double r = (-a[1] + std::sqrt(disc)) / (3 * a[2]);  // the root where m'' > 0
        if (std::fabs(r) < 1) t[m++] = r;
      }
    } else if (a[1] > 0) {
      const double r = -a[0] / (2 * a[1]);
      if (std::fabs(r) < 1) t[m++] = r;
    }
  }
  int best = 0;
  for (int r = 0; r < m; ++r) {
    dm[r] = model(a, t[r]);
    if (dm[r] < dm[best]) best = r;
  }
  *count = m;
  *chosen = best;
  return t[best];
}

int dm_ffDDb1_opt(double* x, const double* bd, const double* q, const double* R, const double* wa, const double* wb,
                  double W, double tol, const int32_t* o, int n, int flags, int maxit, int print) {
  const int n1 = dm_n1(o, n), nt = dm_nt(n, n1, 0), N = nt + (flags ? n + 9 * n1 : 0);
  // A zero block weight leaves the block unweighted rather than infinite.
  const double u = (flags & 8) || W == 0 ? 0 : 1 / W, zero[3] = {0, 0, 0};
  double* h = arena_alloc<double>(N + 1);
  int rc = -1;
  for (int k = 0; k < maxit; ++k) {
    const double c = propose(x, h, bd, q, R, wa, wb, zero, u, o, n, nt, N, flags, flags != 0);
    double c5[5];
    dm_ff4DDb1(c5, x + n1, h + n1, x, x + nt, bd, R, wa, wb, o, n, flags);
    if (print) std::printf("it=%3d: f=%20.15lf d=%17.15lf\n", k, c5[0], c);
    if (tol >= c) {
      rc = 0;
      break;
    }
    const double a[4] = {c5[1], c5[2] / 2, c5[3] / 6, c5[4] / 24};
    double t[3], dm[3];
    int count, chosen;
    const double step = dm_q4step(a, t, dm, &count, &chosen);
    for (int i = n1; i < nt; ++i) x[i] += step * h[i];
    dm_sDDb1(x + n1, nullptr, R, o, n);
    if (print) {
      for (int m = 1; m <= 4; ++m) std::printf("f%d = %15.10lf\n", m, a[m - 1] / std::pow(c, m));
      for (int r = 0; r < count; ++r) std::printf("%cs = %11.8lf df = %18.15lf\n", r == chosen ? '*' : ' ', t[r], dm[r]);
    }
    if (tol >= std::fabs(step) * c) {
      rc = 0;
      break;
    }
  }
  arena_free(h);
  return rc;
}

int dm_ffoDDb1_opt(double* x, const double* bd, const double* q, const double* R, const double* wa, const double* wb,
                   double tol, const double* par, const int32_t* o, int n, int maxit, int print) {
  const int n1 = dm_n1(o, n), nt = dm_nt(n, n1, 0), N = nt + n + 9 * n1;
  double* h = arena_alloc<double>(N + 1);
  int rc = -1;
  for (int k = 0; k < maxit; ++k) {
    const double c = propose(x, h, bd, q, R, wa, wb, par, 0, o, n, nt, N, 11, true);
    double c3[3];
    dm_ffo2DDb1(c3, x + n1, h + n1, x, x + nt, bd, R, wa, wb, par, o, n);
    const double s = c3[2] > 0 ? -c3[1] / c3[2] : 1;
    if (print) std::printf("it=%3d: f=%20.17lf s=%10.8lf d=%17.15lf\n", k, c3[0], s, c);
    if (tol >= c) {
      rc = 0;
      break;
    }
    for (int i = n1; i < nt; ++i) x[i] += s * h[i];
    dm_sDDb1(x + n1, nullptr, R, o, n);
    if (tol >= std::fabs(s) * c) {
      rc = 0;
      break;
    }
  }
  arena_free(h);
  return rc;
}

}  // namespace qv
