// Optimisers and response solvers on the DDb1 functional. Directions are
// scaled to largest element 1, so a step length is the largest change of any
// variable. Tested by tests/models/dm/ddb1_optimisers_test.cpp.
#include "models/dm/density_optimisation/dm_ffddb1_opt1.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "models/dm/density_optimisation/dm_ffddb1.hpp"
#include "models/dm/density_optimisation/dm_tcddb1.hpp"
#include "models/dm/density_optimisation/dm_tddb1.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Minimises one functional and solves linear systems with its Hessian. A Functional binds the
// context arrays, weights and layout once, and each routine asks it for the value with the
// gradient, for a Hessian product or for the whole Hessian. dm_ffDDb1_opt1 and dm_ffDDb1_inv1
// spend one product per step, while dm_ffDDb1_opt2 and dm_ffDDb1_inv2 build and diagonalise the
// full matrix from L products. In the three iterative routines a negative k means the tolerance
// has been met and the current pass just reports before 0 is returned.
constexpr double kThird = 1.0471975511965976;  // pi/3

double dot(const double* a, const double* b, int L) {
  double s = 0;
  for (int k = 0; k < L; ++k) s += a[k] * b[k];
  return s;
}

// The fold starts at 0, so an empty vector gives 0, which dm_ffDDb1_opt1 takes as a vanished
// gradient.
double amax(const double* a, int L) {
  double s = 0;
  for (int k = 0; k < L; ++k) s = std::fmax(s, std::fabs(a[k]));
  return s;
}

// The functional of one layout with its context.
struct Functional {
  const double *bd, *q, *R, *wa, *wb;
  double a, b;
  const int32_t* o;
  int n, variant, flags;
  // The block part, present when flags is nonzero, follows the nt angles and pair values and has n
  // + 9 n1 elements.
  int length() const { return dm_nt(n, dm_n1(o, n), variant) + (flags ? n + 9 * dm_n1(o, n) : 0); }
  double value(double* g, const double* x) const {
    double f = 0;
    (variant ? dm_ffDDba1 : dm_ffDDb1)(&f, g, x, bd, q, R, a, b, wa, wb, o, n, flags);
    return f;
  }
  // variant must select the same layout here as in value and length, because x, v and Hv share one
  // indexing.
  void product(double* Hv, const double* x, const double* v) const {
    (variant ? dm_fgDDba1 : dm_fgDDb1)(Hv, x, v, bd, q, R, a, b, wa, wb, o, n, flags);
  }
  // The full Hessian, symmetrised, into H (L x L) from L products.
  void hessian(double* H, double* e, double* Hv, const double* x, int L) const {
    // The product with unit vector k becomes row k of H. e and Hv are scratch of length L and are
    // overwritten.
    for (int k = 0; k < L; ++k) {
      for (int i = 0; i < L; ++i) e[i] = i == k ? 1 : 0;
      product(Hv, x, e);
      for (int i = 0; i < L; ++i) H[int64_t{k} * L + i] = Hv[i];
    }
    // pack keeps just the lower triangle, so both halves are averaged first: elements 2.0 and 2.2
    // both become 2.1.
    for (int i = 0; i < L; ++i)
      for (int j = 0; j < i; ++j) {
        const double s = 0.5 * (H[int64_t{i} * L + j] + H[int64_t{j} * L + i]);
        H[int64_t{i} * L + j] = H[int64_t{j} * L + i] = s;
      }
  }
};

// Packed lower triangle of the full symmetric H.
void pack(double* P, const double* H, int L) {
  // Element (i, j) with j <= i lands at i(i+1)/2 + j, for example (2, 1) at index 4.
  for (int i = 0, k = 0; i < L; ++i)
    for (int j = 0; j <= i; ++j) P[k++] = H[int64_t{i} * L + j];
}

}  // namespace

// Each pass chooses a direction p, makes it conjugate to the previous one where that is allowed,
// and steps to the minimum of the quadratic model along p. The sign of p does not matter, since t
// is computed from p.g and changes sign with it.
int dm_ffDDb1_opt1(double* x, const double* bd, const double* q, const double* R, const double* wa, const double* wb,
                   double a, double b, double tol, double maxstep, const int32_t* o, int n, int variant, int flags,
                   int maxit, int print) {
  if (maxit <= 0) return -1;
  const Functional F{bd, q, R, wa, wb, a, b, o, n, variant, flags};
  const int L = F.length(), n1 = dm_n1(o, n), nt = dm_nt(n, n1, variant);
  // A zero b leaves the block unweighted rather than infinite.
  const double u = (flags & 8) || b == 0 ? 0 : 1 / b, zero[3] = {0, 0, 0};
  // The four vectors share one allocation, so freeing g releases them all.
  double* g = arena_alloc<double>(4 * L + 4);
  double *p = g + L, *pp = p + L, *Hp = pp + L;
  bool conj = false;
  double cprev = 0;
  int rc = -1;
  for (int k = 0;;) {
    const double f = F.value(g, x), gam = amax(g, L);
    if (print) std::printf("it=%4d: f=%15.10lf g=%11.8lf", k, f, gam);
    // A negative k comes from a step within tol; f and the gradient have now been evaluated at the
    // final x.
    if (k < 0 || !(gam > 0)) {
      if (print) std::printf(" 0\n");
      rc = 0;
      break;
    }
    if (variant) {
      for (int i = 0; i < L; ++i) p[i] = g[i] / gam;
    } else {
      // The maps run on a copy of x, and the blocks come last because dm_tcDDb1 projects them from
      // the angles and pair values already updated in p. Subtracting x leaves the proposed change.
      std::memcpy(p, x, sizeof(double) * L);
      dm_taDDb1(p, p + nt, p + n1, R, wa, o, kThird, n, flags);
      dm_tbDDb1(p, bd, q, R, wa, wb, zero, o, n, flags);
      dm_sDDb1(p + n1, x + n1, R, o, n);
      if (flags) dm_tcDDb1(p + nt, p, q, R, wa, o, u, n);
      for (int i = 0; i < L; ++i) p[i] -= x[i];
      // True when the cosine between proposal and gradient is below 1/16. Such a direction
      // promises little decrease, so the gradient replaces it.
      const bool orthogonal = std::sqrt(dot(p, p, L) * dot(g, g, L)) > 16 * std::fabs(dot(p, g, L));
      if (orthogonal) std::memcpy(p, g, sizeof(double) * L);
      if (print) std::printf(orthogonal ? " #" : "  ");
      const double pm = amax(p, L);
      // A proposal equal to x is a fixed point of the maps and counts as converged.
      if (!(pm > 0)) {
        if (print) std::printf(" 0\n");
        rc = 0;
        break;
      }
      for (int i = 0; i < L; ++i) p[i] = -p[i] / pm;
    }
    if (conj) {
      // Hp still holds the product with the previous direction pp, so this must run before
      // F.product overwrites it. Subtracting beta pp makes p.Hp zero for that product.
      const double beta = dot(p, Hp, L) / cprev;
      for (int i = 0; i < L; ++i) p[i] -= beta * pp[i];
      const double pm = amax(p, L);
      // If the subtraction cancels p entirely, the scaled gradient takes its place.
      for (int i = 0; i < L; ++i) p[i] = pm > 0 ? p[i] / pm : g[i] / gam;
    }
    F.product(Hp, x, p);
    const double c = dot(p, Hp, L);
    // The floor on the curvature keeps t pointing downhill when c is zero or negative. With p.g =
    // 0.5, c = 2 gives t = -0.25, while c = -1 gives -32768, which the cap then cuts to -maxstep.
    double t = -dot(p, g, L) / std::fmax(c, 0x1p-16);
    if (std::fabs(t) > maxstep) {
      t = std::copysign(maxstep, t);
      conj = false;
    } else {
      // Conjugacy is kept for the next pass only after an uncapped step with real curvature, so
      // the division by cprev there has a divisor above 2^-16.
      conj = c > 0x1p-16;
    }
    cprev = c;
    for (int i = 0; i < L; ++i) x[i] += t * p[i];
    std::memcpy(pp, p, sizeof(double) * L);
    if (print) std::printf(" d=%11.8lf\n", -t);
    if (tol >= std::fabs(t)) {
      // k + 1 is negated so that k = 0 also turns negative. The test precedes the maxit check, so
      // convergence in the last allowed iteration still returns 0.
      k = -(k + 1);
      continue;
    }
    if (++k == maxit) break;
  }
  arena_free(g);
  return rc;
}

// Newton steps in the eigenbasis of H: the gradient is projected on the eigenvectors, the
// eigenvalues are adjusted, and rmstep turns both into a step d for the given radius.
int dm_ffDDb1_opt2(double* x, const double* bd, const double* q, const double* R, const double* wa, const double* wb,
                   double a, double b, double tol, double radius, const int32_t* o, int n, int variant, int flags,
                   int maxit, int print) {
  if (maxit <= 0) return -1;
  const Functional F{bd, q, R, wa, wb, a, b, o, n, variant, flags};
  const int L = F.length();
  const int64_t LL = int64_t{L} * L;
  double* H = arena_alloc<double>(2 * LL + LL / 2 + 8 * int64_t{L} + 8);
  double *V = H + LL, *P = V + LL, *g = P + LL / 2 + L + 1, *e = g + L, *gt = e + L, *ep = gt + L, *d = ep + L,
         *s = d + L, *w = s + L;
  int rc = -1;
  for (int k = 0;;) {
    const double f = F.value(g, x), gam = amax(g, L);
    // w and d serve as scratch here; d receives its real content from rmstep further down.
    F.hessian(H, w, d, x, L);
    pack(P, H, L);
    jacdiag(P, V, e, L, 0);
    for (int i = 0; i < L; ++i) {
      // Eigenvector i is row i of V. ep is a separate copy so that the printed e keeps the
      // unadjusted eigenvalues.
      gt[i] = dot(V + int64_t{i} * L, g, L);
      ep[i] = e[i];
      if (e[i] < -0x1p-8 && std::fabs(gt[i]) < tol)
        gt[i] = gt[i] < 0 ? -tol : tol;  // a saddle direction without gradient is given one
      else if (std::fabs(ep[i]) < 0x1p-24)
        ep[i] = 0x1p-24;
    }
    rmstep(d, s, gt, ep, V, nullptr, radius, L, L, 1);
    const double delta = amax(d, L);
    if (print) {
      std::printf("it=%4d: f=%15.10lf g=%10.8lf h=%6.0e,%5.0e d=%10.8lf\n", k, f, gam, e[0], e[L - 1], delta);
      if (k < 0 || k + 1 == maxit) {
        std::printf("g:\n");
        prmat(gt, 1, L, 0);
        std::printf("d:\n");
        prmat(s, 1, L, 0);
        std::printf("h:\n");
        prmat(e, 1, L, 0);
        std::printf("C:\n");
        prmat(V, L, L, 0);
      }
    }
    if (k < 0) {
      rc = 0;
      break;
    }
    for (int i = 0; i < L; ++i) x[i] += d[i];
    if (tol >= delta) {
      // Without printing there is nothing left to do. With printing, one more pass evaluates at
      // the new x and prints the tables, and its step is not taken.
      if (!print) {
        rc = 0;
        break;
      }
      k = -(k + 1);
      continue;
    }
    if (++k == maxit) break;
  }
  arena_free(H);
  return rc;
}

// Conjugate gradients from X = 0, with r = Rhs + H X kept up to date by recurrence. For L = 1, H =
// 4 and Rhs = 2: p = 1, c = 4, t = -0.5, so X = -0.5 and r = 2 - 0.5 * 4 = 0.
int dm_ffDDb1_inv1(double* X, const double* Rhs, const double* x, const double* bd, const double* q, const double* R,
                   double b, double tol, const double* wa, const double* wb, const int32_t* o, int n, int flags,
                   int maxit, int print) {
  const Functional F{bd, q, R, wa, wb, 0, b, o, n, 0, flags};
  const int L = F.length();
  if (maxit <= 0) return -1;
  double* r = arena_alloc<double>(5 * L + 5);
  double *p = r + L, *pp = p + L, *Hp = pp + L, *Hpp = Hp + L;
  std::memcpy(r, Rhs, sizeof(double) * L);
  for (int i = 0; i < L; ++i) X[i] = 0;
  double cprev = 0;
  int rc = -1;
  for (int k = 0;;) {
    const double rho = amax(r, L);
    if (print) std::printf("it=%4d: g=%14.12lf", k, rho);
    if (k < 0 || !(rho > 0)) {
      if (print) std::printf("\n");
      rc = 0;
      break;
    }
    std::memcpy(p, r, sizeof(double) * L);
    if (k > 0) {
      const double beta = dot(p, Hpp, L) / cprev;
      for (int i = 0; i < L; ++i) p[i] -= beta * pp[i];
    }
    const double pm = amax(p, L);
    if (!(pm > 0)) {
      if (print) std::printf(" 0 !\n");
      break;
    }
    for (int i = 0; i < L; ++i) p[i] /= pm;
    F.product(Hp, x, p);
    const double c = dot(p, Hp, L);
    // The method needs positive curvature along p. Otherwise it stops with -1 and X keeps the sum
    // of the steps so far.
    if (!(c > 0)) {
      if (print) std::printf(" h=%14.12lf !\n", c);
      break;
    }
    const double t = -dot(p, r, L) / c;
    for (int i = 0; i < L; ++i) X[i] += t * p[i], r[i] += t * Hp[i];
    std::memcpy(pp, p, sizeof(double) * L);
    std::memcpy(Hpp, Hp, sizeof(double) * L);
    cprev = c;
    if (print) std::printf(" d=%14.12lf\n", -t);
    if (tol >= std::fabs(t)) {
      k = -(k + 1);
      continue;
    }
    if (++k == maxit) break;
  }
  arena_free(r);
  return rc;
}

// Solves directly from one diagonalisation, whatever the number of right-hand sides; an empty
// problem returns 0 before allocating.
int dm_ffDDb1_inv2(double* X, const double* Rhs, const double* x, const double* bd, const double* q, const double* R,
                   double a, double b, const double* wa, const double* wb, const int32_t* o, int n, int m,
                   int variant, int flags) {
  const Functional F{bd, q, R, wa, wb, a, b, o, n, variant, flags};
  const int L = F.length();
  if (L <= 0) return 0;
  const int64_t LL = int64_t{L} * L;
  double* H = arena_alloc<double>(2 * LL + LL / 2 + 4 * int64_t{L} + 4);
  double *V = H + LL, *P = V + LL, *e = P + LL / 2 + L + 1, *w = e + L, *Hv = w + L;
  F.hessian(H, w, Hv, x, L);
  pack(P, H, L);
  jacdiag(P, V, e, L, 0);
  // X = -V diag(1/e) V^T Rhs with the eigenvalues raised to 2^-24.
  for (int i = 0; i < L; ++i) e[i] = std::fmax(e[i], 0x1p-24);
  // X is cleared before Rhs is read, so the two arrays must not overlap.
  for (int64_t k = 0; k < int64_t{L} * m; ++k) X[k] = 0;
  for (int c = 0; c < m; ++c)
    for (int i = 0; i < L; ++i) {
      const double* v = V + int64_t{i} * L;
      double s = 0;
      for (int j = 0; j < L; ++j) s += v[j] * Rhs[int64_t{j} * m + c];
      // s is the component of column c along eigenvector i over its eigenvalue: a component 2 with
      // eigenvalue 4 subtracts 0.5 v from X.
      s /= e[i];
      for (int j = 0; j < L; ++j) X[int64_t{j} * m + c] -= s * v[j];
    }
  arena_free(H);
  return L;
}

void dm_ffDDb1_test(const double* x, const double* bd, const double* q, const double* R, const double* wa,
                    const double* wb, double a, double b, const int32_t* o, int n, int variant, int flags) {
  const Functional F{bd, q, R, wa, wb, a, b, o, n, variant, flags};
  const int L = F.length();
  const int64_t LL = int64_t{L} * L;
  double* xs = arena_alloc<double>(4 * int64_t{L} + 3 * LL + 4);
  double *g = xs + L, *gp = g + L, *gm = gp + L, *Ha = gm + L, *Hn = Ha + LL, *D = Hn + LL;
  std::memcpy(xs, x, sizeof(double) * L);
  std::printf("n = %d\n", L);
  // This call also fills g, which the loop below prints.
  std::printf("f = %15.10lf\n", F.value(g, xs));
  for (int i = 0; i < L; ++i) {
    xs[i] = x[i] + 0x1p-16;
    const double fp = F.value(gp, xs);
    xs[i] = x[i] - 0x1p-16;
    const double fm = F.value(gm, xs);
    xs[i] = x[i];
    // With h = 2^-16 the factor 1/(2h) is 2^15. The bracket shows the numerical minus the analytic
    // gradient.
    std::printf("g(%3d) = %15.10lf (%13.10lf)\n", i + 1, g[i], (fp - fm) * 0x1p15 - g[i]);
    for (int j = 0; j < L; ++j) Hn[int64_t{i} * L + j] = (gp[j] - gm[j]) * 0x1p15;
  }
  for (int i = 0; i < L; ++i) {
    for (int j = 0; j < L; ++j) gp[j] = i == j ? 1 : 0;
    F.product(gm, x, gp);
    // These rows are left unsymmetrised, so that asym measures how far the products are from a
    // symmetric matrix.
    for (int j = 0; j < L; ++j) Ha[int64_t{i} * L + j] = gm[j];
  }
  double asym = 0, worst = 0;
  for (int i = 0; i < L; ++i)
    for (int j = 0; j < L; ++j) asym = std::fmax(asym, std::fabs(Ha[int64_t{i} * L + j] - Ha[int64_t{j} * L + i]));
  std::printf("H: a=%5.0e\n", asym);
  pack(D, Ha, L);
  prmat(D, L, 0, 0);
  std::printf("Hn:\n");
  pack(D, Hn, L);
  prmat(D, L, 0, 0);
  for (int i = 0, k = 0; i < L; ++i)
    for (int j = 0; j <= i; ++j, ++k) {
      D[k] = Ha[int64_t{i} * L + j] - Hn[int64_t{i} * L + j];
      worst = std::fmax(worst, std::fabs(D[k]));
    }
  std::printf("d: max=%5.0e\n", worst);
  prmat(D, L, 0, 0);
  arena_free(xs);
}

}  // namespace qv
