// The dd1 fixed-point and response solvers. Each fixed-point iteration costs
// two maps and one Jacobian product: the plain step a = T(d) - d is followed
// by s a with s minimising |e + s (J a - a)|, e the residual after the plain
// step. The response solver takes per active column the residual scaled to
// max-norm 1 as its direction and the step minimising the new residual.
// Tested by tests/models/dm/pair_update_test.cpp.
#include "models/dm/density_optimisation/dm_fdd1_opt.hpp"

#include <cmath>
#include <cstdio>

#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_fdd1_inv2.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/dd1/dm_tadd1.hpp"
#include "models/dm/electronic/dm_b1.hpp"
#include "models/dm/electronic/dm_difference_check.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Solves the fixed-point equation d = T(d) and linear equations with the matrix I - J, where J is
// the Jacobian of T, and checks derivatives of the solved d. Both solvers repeat a line search:
// take the residual as the direction, apply the Jacobian to it once, and choose the step that
// minimises the linear residual. They signal success with 0 and failure with -1, and mark
// convergence by a negative counter that grants one last pass. The check routines solve the fixed
// point again at shifted positions and compare with the derivatives obtained from the linear
// equations, so these are meaningful when d is a converged fixed point.
double dotv(const double* a, const double* b, int64_t n) {
  double s = 0;
  for (int64_t k = 0; k < n; ++k) s += a[k] * b[k];
  return s;
}

// Returns 0 for an empty vector, which the solvers then read as converged.
double absmaxv(const double* a, int64_t n) {
  double s = 0;
  for (int64_t k = 0; k < n; ++k) s = std::fmax(s, std::fabs(a[k]));
  return s;
}

}  // namespace

// Updates d in place. For T(d) = d/2 + 1 from d = 0: a = 1 and d becomes 1, e = 0.5, b = -0.5, so
// s = 1 and d reaches the fixed point 2 in one iteration. When maxit runs out the result is -1 and
// d keeps the last iterate.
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
    // A negative k means the step before met the tolerance. This pass has recomputed the residual
    // at the final d for the printout and through dm_tadd1, and leaves d as it is.
    if (k < 0) {
      if (print) std::printf("\n");
      result = 0;
      break;
    }
    // The plain step is taken first, so that e and the Jacobian product belong to the stepped d.
    // The order matters: dm_taxdd1 receives P and ang as the residual call just above left them.
    for (int64_t i = 0; i < L; ++i) d[i] += a[i];
    residual(e);
    dm_taxdd1(b, nullptr, nullptr, a, d, P, ang, bond, axes, xyz, atomw, pairw, consts, codes, n, 1);
    for (int64_t i = 0; i < L; ++i) b[i] -= a[i];
    // Minimiser of |e + s b|^2. When b is zero, as it is for a zero direction, no correction is
    // made and the division is avoided.
    const double bb = dotv(b, b, L), s = bb > 0 ? -dotv(e, b, L) / bb : 0;
    for (int64_t i = 0; i < L; ++i) d[i] += s * a[i];
    if (print) std::printf(" s=%10.8lf\n", 1 + s);
    // The whole move of this iteration is (1 + s) a, so the test is on its max-norm: c = 0.001
    // with s = -0.25 counts as 0.00075.
    if (tol >= std::fabs(1 + s) * c) {
      // The extra 1 makes iteration 0 negative too: k = 0 becomes -1 and k = 3 becomes -4.
      k = -(k + 1);
      continue;
    }
    if (++k >= maxit) break;
  }
  arena_free(a);
  return result;
}

// Solves for m columns of length L at once, starting from X = 0, so that the residual starts as R.
// In one dimension with J = 0.5 and R = 1 the direction is 1, q = -0.5 and s = 2, which gives X =
// 2 and residual 0. X is cleared even when maxit <= 0 makes the call return -1.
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
      // Columns within the tolerance drop out of the product. Pd, Q and s are indexed by the
      // position c in the active list, whereas X, r and g use the column number j.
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
      // Scaling to max-norm 1 makes |s| the largest change in that column of X, which is what the
      // stopping test below relies on.
      const double f = 1 / g[j];
      for (int64_t i = 0; i < L; ++i) Pd[c * L + i] = f * r[j * L + i];
    }
    if (na > 0) {
      // The forward product takes the active columns in one call; a negative mode goes through
      // dm_taydd1 one column at a time.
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
      // q is now (J - I) times the direction, so the update below keeps r equal to R - (I - J) X
      // without forming the product with X again.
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
    // Also reached when no column is active: delta is then 0, so with a tolerance of at least 0
    // the next pass returns success.
    if (tol >= delta) {
      k = -(k + 1);
      continue;
    }
    if (++k >= maxit) break;
  }
  arena_free(r);
  return result;
}

namespace {

// Tight because the differences magnify solver errors: an error of 2^-36 in each of two solutions,
// times 2^15, is 2^-20 or about 1e-6 in the quotient.
constexpr double kCheckTol = 0x1p-36;
constexpr int kCheckIterations = 128;

void opt_copy(double* y, const double* x, int64_t n) {
  for (int64_t k = 0; k < n; ++k) y[k] = x[k];
}

// The fixed point at positions x (axes ax, bond values bv), solved from
// copies of d, P and ang into dv.
void opt_resolve(double* dv, double* p, double* a, const double* d, const double* P, const double* ang,
                 const double* bv, const double* target, const double* ax, const double* x, const double* atomw,
                 const double* pairw, const double* consts, const int32_t* codes, int n) {
  // Starting from copies leaves the caller's solution as it was and gives each displaced solve the
  // same start, so the results do not depend on the order of the displacements.
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  opt_copy(dv, d, z.L);
  opt_copy(p, P, z.h);
  opt_copy(a, ang, 2 * z.n1);
  dm_fdd1_opt(dv, a, p, bv, target, ax, kCheckTol, x, atomw, pairw, consts, codes, n, kCheckIterations, 0);
}

}  // namespace

void dm_tadd1x_test2(double* d, double* P, double* ang, const double* target, const double* bond, const double* dbond,
                     const double* axes, const double* xyz, const double* atomw, const double* pairw,
                     const double* consts, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, h = z.h, n1 = z.n1, Lb = z.Lb, N = 3 * int64_t{n};
  // The implicit formula holds at a fixed point, so d is converged first, in place.
  dm_fdd1_opt(d, ang, P, bond, target, axes, kCheckTol, xyz, atomw, pairw, consts, codes, n, kCheckIterations, 1);
  const int64_t size = 3 * N * L + 4 * L + h + 2 * n1 + N + z.axes + Lb + 1;
  double* Tx = arena_alloc<double>(size);
  double *X = Tx + N * L, *F = X + N * L, *dp = F + N * L, *dm = dp + L, *nu = dm + L, *diff = nu + L, *p = diff + L,
         *a = p + h, *x = a + 2 * n1, *ax = x + N, *bv = ax + z.axes;
  dm_tadd1x(Tx, nullptr, nullptr, d, ang, P, target, bond, dbond, axes, xyz, atomw, pairw, consts, codes, n);
  // Differentiating d = T(d, x) gives (I - J) dd/dx = dT/dx, hence one solve with a column per
  // coordinate.
  dm_fdd1_inv2(X, Tx, d, P, ang, bond, axes, xyz, atomw, pairw, consts, codes, n, static_cast<int>(N), 1, 0);
  for (const char* name : {"gx:", "tx:"}) {
    const double* M = name[0] == 'g' ? Tx : X;
    std::printf("%s\n", name);
    // Reorders the matrix from one run of L values per coordinate to one row of N coordinates per
    // element for printing.
    for (int64_t c = 0; c < N; ++c)
      for (int64_t e = 0; e < L; ++e) F[c + N * e] = M[c * L + e];
    if (L > 0) prmat(F, static_cast<int>(L), static_cast<int>(N), 0);
  }
  constexpr double hs = 0x1p-16;
  for (int64_t c = 0; c < N; ++c) {
    for (int s2 = 0; s2 < 2; ++s2) {
      const double t = s2 == 0 ? hs : -hs;
      opt_copy(x, xyz, N);
      opt_copy(ax, axes, z.axes);
      x[c] += t;
      dm_x1b1(ax, x, codes, n);
      // The bond values are moved linearly along dbond, to match the derivative passed to
      // dm_tadd1x; with a null dbond they stay fixed.
      for (int64_t e = 0; e < Lb; ++e) bv[e] = bond[e] + (dbond ? t * dbond[c * Lb + e] : 0);
      opt_resolve(s2 == 0 ? dp : dm, p, a, d, P, ang, bv, target, ax, x, atomw, pairw, consts, codes, n);
    }
    double mx = 0;
    for (int64_t e = 0; e < L; ++e) {
      // The factor 32768 is 1 / (2 hs).
      nu[e] = (dp[e] - dm[e]) * 32768;
      diff[e] = X[c * L + e] - nu[e];
      mx = std::fmax(mx, std::fabs(diff[e]));
    }
    std::printf("%3d: max=%5.0e\n", static_cast<int>(c + 1), mx);
    if (L > 0) {
      prmat(X + c * L, 1, static_cast<int>(L), 0);
      prmat(diff, 1, static_cast<int>(L), 0);
    }
  }
  arena_free(Tx);
}

void dm_tadd1h2_test(const double* w, const double* d, const double* ang, const double* P, const double* target,
                     const double* bond, const double* axes, const double* xyz, const double* atomw,
                     const double* pairw, const double* consts, const int32_t* codes, const int32_t* elems,
                     const DmData* params, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, h = z.h, n1 = z.n1, Lb = z.Lb, N = 3 * int64_t{n};
  const int64_t size = N * (N + 1) / 2 + N + 2 * L + Lb + 2 * N * Lb + 3 * N * L + L + h + 2 * n1 + N + z.axes + Lb + 1;
  double* H = arena_alloc<double>(size);
  // The block has to start at zero because several calls below add into the same g, H and W.
  for (int64_t e = 0; e < size; ++e) H[e] = 0;
  double *g = H + N * (N + 1) / 2, *y = g + N, *dv = y + L, *q = dv + L, *Bx = q + Lb, *Qx = Bx + N * Lb,
         *Tx = Qx + N * Lb, *X = Tx + N * L, *W = X + N * L, *T = W + N * L, *p = T + L, *a = p + h, *x = a + 2 * n1,
         *ax = x + N, *bv = ax + z.axes;
  (void)T;
  // y solves (I - J^T) y = w; the gradient and Hessian of w . d(x).
  dm_fdd1_inv2(y, w, d, P, ang, bond, axes, xyz, atomw, pairw, consts, codes, n, 1, -1, 1);
  // q holds the derivative of y . T over the bond values. It must be ready before dm_eb1x and
  // dm_eb1xx, which carry it over to the positions.
  dm_tadd1p(q, y, d, P, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  dm_eb1x(g, q, xyz, codes, elems, params, n);
  dm_tadd1g(g, y, d, ang, P, target, bond, axes, xyz, atomw, pairw, consts, codes, n);
  dm_tadd1h(H, y, d, ang, P, target, bond, axes, xyz, atomw, pairw, consts, codes, n);
  dm_b1x(Bx, xyz, codes, elems, params, n);
  dm_eb1xx(H, q, xyz, codes, elems, params, n);
  // Halved because the symmetrised sum below counts the second-order bond term twice. With a bond
  // derivative of 2 and a second derivative of 3, Qx gets 1 * 3 = 3, and 2 * 3 + 3 * 2 = 12 is the
  // wanted 2 * 3 * 2.
  for (int64_t e = 0; e < N * Lb; ++e) Bx[e] *= 0.5;
  dm_tadd1px(Qx, y, d, P, ang, bond, Bx, axes, xyz, atomw, pairw, consts, codes, n);
  // Restored before the next calls, which need the full bond derivative.
  for (int64_t e = 0; e < N * Lb; ++e) Bx[e] *= 2;
  dm_tadd1x(Tx, nullptr, nullptr, d, ang, P, target, bond, Bx, axes, xyz, atomw, pairw, consts, codes, n);
  dm_fdd1_inv2(X, Tx, d, P, ang, bond, axes, xyz, atomw, pairw, consts, codes, n, static_cast<int>(N), 1, 0);
  dm_taydd1x(W, y, d, P, ang, target, bond, Bx, axes, xyz, atomw, pairw, consts, codes, n);
  // Doubling here and halving after dm_tayxdd1 leaves the first part of W whole and halves just
  // the part added in between: 5 and 4 become 10 + 4 = 14, then 7 = 5 + 2. That half again offsets
  // the symmetrised sum.
  for (int64_t e = 0; e < N * L; ++e) W[e] *= 2;
  dm_tayxdd1(W, y, X, d, P, ang, target, bond, axes, xyz, atomw, pairw, consts, codes, n, static_cast<int>(N));
  for (int64_t e = 0; e < N * L; ++e) W[e] *= 0.5;
  for (int64_t r = 0; r < N; ++r)
    for (int64_t c = 0; c <= r; ++c) {
      double v = 0;
      for (int64_t e = 0; e < Lb; ++e) v += Bx[r * Lb + e] * Qx[c * Lb + e] + Qx[r * Lb + e] * Bx[c * Lb + e];
      for (int64_t e = 0; e < L; ++e) v += X[r * L + e] * W[c * L + e] + W[r * L + e] * X[c * L + e];
      H[r * (r + 1) / 2 + c] += v;
    }
  // The scalar w . d(x) with up to two coordinates displaced; a negative index means no
  // displacement, and k = l adds both shifts to one coordinate. Axes and bond values are rebuilt
  // from the moved positions, so the difference sees the full dependence on x.
  auto value = [&](int64_t k, double sk, int64_t l, double sl) {
    opt_copy(x, xyz, N);
    opt_copy(ax, axes, z.axes);
    if (k >= 0) x[k] += sk;
    if (l >= 0) x[l] += sl;
    dm_x1b1(ax, x, codes, n);
    dm_b1(bv, x, codes, elems, params, n);
    opt_resolve(dv, p, a, d, P, ang, bv, target, ax, x, atomw, pairw, consts, codes, n);
    double s = 0;
    for (int64_t e = 0; e < L; ++e) s += w[e] * dv[e];
    return s;
  };
  dm_print_difference_check(g, H, N, value);
  arena_free(H);
}

}  // namespace qv
