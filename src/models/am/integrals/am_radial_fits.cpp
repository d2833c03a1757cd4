// Least-squares fits of pair radial functions.
//
// At fixed a the fitted function e^(-a(r-B)) times a polynomial of degree
// below n in r is linear in its coefficients: the normal equations over the
// Laguerre basis e^(-a(r-B)) L_k^(alpha)(2a(r-B)) (well conditioned for
// points spread over the function's range), solved by an eigen-
// decomposition. The polynomial space does not depend on a, so the
// derivative of the minimised residual sum by a comes from the exponential
// alone: dS/da = 2 sum_p w_p R_p (r_p - B) f(r_p) (less the tail's part).
// Newton steps on it use a central-difference curvature.
// Tests: tests/models/am/am_radial_fits_test.cpp (exact exponential
// polynomials, tails, shifts, the term growth, singular data).
#include "models/am/integrals/am_radial_fits.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "models/am/integrals/am_radial.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kPasses = 16;
constexpr double kDropped = 1e-12;  // relative eigenvalue floor of the normal matrix
int dropped_fits = 0;

// x = N^+ b for the packed symmetric N (destroyed) of order n and nf right-
// hand sides (b and x n x nf, may be the same); true when N was singular.
bool solve_normal(double* N, const double* b, double* x, int n, int nf, double* scratch) {
  double* U = scratch;
  double* lam = U + n * n;
  double* t = lam + n;
  jacdiag(N, U, lam, n, 0);
  double top = 0.0;
  for (int i = 0; i < n; ++i) top = std::max(top, std::abs(lam[i]));
  bool singular = false;
  for (int j = 0; j < nf; ++j) {
    for (int i = 0; i < n; ++i) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += U[k + n * i] * b[k + n * j];
      if (!(std::abs(lam[i]) > kDropped * top)) {
        singular = true;
        t[i] = 0.0;
      } else {
        t[i] = s / std::abs(lam[i]);
      }
    }
    for (int k = 0; k < n; ++k) {
      double s = 0.0;
      for (int i = 0; i < n; ++i) s += U[k + n * i] * t[i];
      x[k + n * j] = s;
    }
  }
  return singular;
}

}  // namespace

void am_solve_normal(double* N, const double* b, double* x, int n, int nf) {
  double* scratch = arena_alloc<double>(int64_t{n} * n + 2 * n);
  if (solve_normal(N, b, x, n, nf, scratch)) ++dropped_fits;
  arena_free(scratch);
}

int am_fit_dropped() {
  const int n = dropped_fits;
  dropped_fits = 0;
  return n;
}

void am_rfit(double* S, double* G, double* c, const double* y, const double* r, const double* w, double a, double B,
             double D, int m, int np, int alpha, int n, int nf) {
  // The sums over the points keep their order (p ascending, from zero), so
  // the numbers do not depend on how the loops are arranged around them:
  // the basis at all points at once, several dot products side by side.
  const int64_t pn = int64_t{np} * n, pf = int64_t{np} * nf;
  double* X = arena_alloc<double>(3 * pn + pf + packed_size(n) + 3 * n * nf + n * n + 2 * n + packed_size(n) + 5 * np);
  double* WX = X + pn;
  double* V = WX + pn;
  double* R = V + pn;
  double* N = R + pf;
  double* b = N + packed_size(n);
  double* d = b + n * nf;
  double* A = d + n * nf;  // (r - B) f at the points, reused per function
  double* scratch = A + n * nf;
  double* T = scratch + n * n + 2 * n;
  double* arg = T + packed_size(n);  // 2a(r - B) at the points
  double* E1 = arg + np;             // expn(m - 1, ar) and expn(m, ar) with a tail
  double* E2 = E1 + np;
  double* f = E2 + np;  // the fit and (r - B) times it at the points
  double* v = f + np;
  for (int64_t i = 0; i < pf; ++i) R[i] = y[i];
  if (D != 0.0) {
    const double am = std::pow(a, m);
    for (int p = 0; p < np; ++p) {
      E1[p] = expn(m - 1, a * r[p]);
      E2[p] = expn(m, a * r[p]);
      R[p] -= D * am * E1[p];
    }
  }
  for (int p = 0; p < np; ++p) arg[p] = 2 * a * (r[p] - B);
  p1vals(X, alpha, n - 1, arg, np);
  for (int k = 0; k < n; ++k)
    for (int p = 0; p < np; ++p) {
      const double phi = X[p + int64_t{np} * k];
      WX[p + int64_t{np} * k] = w[p] * phi;
      V[p + int64_t{np} * k] = (r[p] - B) * phi;
    }
  // Four sums over the points at a time: b_kj = WX_k . R_j, N_kl = WX_k . X_l.
  const auto dots = [np](const double* u, const double* const* x, double* out, int count) {
    for (int q = 0; q < count; q += 4) {
      const int m4 = count - q < 4 ? count - q : 4;
      double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
      const double *x0 = x[q], *x1 = x[q + (m4 > 1)], *x2 = x[q + 2 * (m4 > 2)], *x3 = x[q + 3 * (m4 > 3)];
      for (int p = 0; p < np; ++p) {
        s0 += u[p] * x0[p];
        s1 += u[p] * x1[p];
        s2 += u[p] * x2[p];
        s3 += u[p] * x3[p];
      }
      const double sums[4] = {s0, s1, s2, s3};
      for (int t = 0; t < m4; ++t) out[q + t] = sums[t];
    }
  };
  const double** columns = arena_alloc<const double*>(n + nf);
  double* sums = arena_alloc<double>(n + nf);
  for (int j = 0; j < nf; ++j) columns[j] = R + int64_t{np} * j;
  for (int k = 0; k < n; ++k) {
    for (int l = 0; l <= k; ++l) columns[nf + l] = X + int64_t{np} * l;
    dots(WX + int64_t{np} * k, columns, sums, nf + k + 1);
    for (int j = 0; j < nf; ++j) b[k + n * j] = sums[j];
    for (int l = 0; l <= k; ++l) N[packed_index(k, l)] = sums[nf + l];
  }
  arena_free(sums);
  arena_free(columns);
  if (solve_normal(N, b, d, n, nf, scratch)) ++dropped_fits;
  const double am1 = m >= 1 ? m * std::pow(a, m - 1) : 0.0;
  for (int j = 0; j < nf; ++j) {
    for (int p = 0; p < np; ++p) f[p] = 0.0, v[p] = 0.0;
    for (int k = 0; k < n; ++k) {
      const double dk = d[k + n * j];
      const double* Xk = X + int64_t{np} * k;
      const double* Vk = V + int64_t{np} * k;
      for (int p = 0; p < np; ++p) {
        f[p] += Xk[p] * dk;
        v[p] += Vk[p] * dk;
      }
    }
    double s = 0.0, g = 0.0;
    for (int p = 0; p < np; ++p) {
      const double res = R[p + int64_t{np} * j] - f[p];
      s += w[p] * res * res;
      g += 2 * w[p] * res * v[p];
      if (D != 0.0) g -= 2 * w[p] * res * D * am1 * (E1[p] - a * r[p] * E2[p]);
    }
    S[j] = s;
    if (G != nullptr) G[j] = g;
  }
  // Powers: c = e^(aB) T d, column k of T the power coefficients of basis k.
  p1coef(T, alpha, n - 1, B, 2 * a);
  const double scale = std::exp(a * B);
  for (int j = 0; j < nf; ++j)
    for (int q = 0; q < n; ++q) {
      double s = 0.0;
      for (int k = q; k < n; ++k) s += T[packed_size(k) + q] * d[k + n * j];
      c[q + n * j] = scale * s;
    }
  arena_free(X);
}

void am_ra1fit(double* S, double* a, double* c, const double* y, const double* r, const double* w, double B, double D,
               int m, int np, int n, int nf) {
  double* G = arena_alloc<double>(nf);
  bool converged = false;
  for (int pass = 0; pass < kPasses; ++pass) {
    const double h = 1e-4 * *a;
    double gp = 0.0, gm = 0.0, g = 0.0;
    am_rfit(S, G, c, y, r, w, *a + h, B, D, m, np, 2, n, nf);
    for (int j = 0; j < nf; ++j) gp += G[j];
    am_rfit(S, G, c, y, r, w, *a - h, B, D, m, np, 2, n, nf);
    for (int j = 0; j < nf; ++j) gm += G[j];
    const double H = (gp - gm) / (2 * h);
    am_rfit(S, G, c, y, r, w, *a, B, D, m, np, 2, n, nf);
    for (int j = 0; j < nf; ++j) g += G[j];
    double delta = -g / std::abs(H);
    if (std::abs(delta) > *a / 4) delta = delta > 0 ? *a / 4 : -*a / 4;
    if (converged || pass == kPasses - 1) break;
    *a += delta;
    converged = std::abs(delta) <= 1e-6;
  }
  arena_free(G);
}

void am_rafit(double* S, double* a, double* c, const double* y, const double* r, const double* w, double B, double D,
              double a_start, double a_end, int m, int count, int np, int n, int nf) {
  if (count >= 0) {
    double best_a = a_start, best = 0.0;
    for (int i = 0; i <= count; ++i) {
      double trial = i == 0 ? a_start : a_start * std::pow(a_end / a_start, double(i) / count);
      am_ra1fit(S, &trial, c, y, r, w, B, D, m, np, n, nf);
      double sum = 0.0;
      for (int j = 0; j < nf; ++j) sum += S[j];
      if (i == 0 || sum < best) best = sum, best_a = trial;
    }
    *a = best_a;
  }
  am_ra1fit(S, a, c, y, r, w, B, D, m, np, n, nf);
  for (int j = 0; j < nf; ++j) S[j] = std::sqrt(std::abs(S[j]));
}

int am_ranfit(double* S, double* a, double* c, const double* y, const double* r, const double* w, double B, double D,
              double a_start, double a_end, double tol, int m, int count, int np, int nmin, int nmax, int nf) {
  if (nmin > nmax) return nmin;
  for (int n = nmin; n <= nmax; ++n) {
    am_rafit(S, a, c, y, r, w, B, D, a_start, a_end, m, count, np, n, nf);
    double e = 0.0;
    for (int j = 0; j < nf; ++j) e = std::max(e, S[j]);
    std::printf(" N=%2d e=%12.10lf a=%10.8lf c=", n, e, *a);
    prmat(c, 1, n * nf, 0);
    if (e <= tol) return n;
  }
  return nmax;
}

void am_fit_r(double* S, double* g, double* d, const double* y, const double* w, const double* r, double a, int np,
              int n) {
  double* N = arena_alloc<double>(packed_size(n) + 2 * n + n * n + 2 * n + n);
  double* b = N + packed_size(n);
  double* scale = b + n;
  double* scratch = scale + n;
  double* t = scratch + n * n + 2 * n;
  for (int64_t i = 0; i < packed_size(n); ++i) N[i] = 0.0;
  for (int k = 0; k < n; ++k) b[k] = 0.0;
  double phi[64];
  for (int p = 0; p < np; ++p) {
    p1val(phi, 2, n - 1, 2 * a * r[p]);
    for (int k = 0; k < n; ++k) {
      b[k] += w[p] * y[p] * phi[k];
      for (int l = 0; l <= k; ++l) N[packed_index(k, l)] += w[p] * phi[k] * phi[l];
    }
  }
  // Unit diagonal before the decomposition, scaled back after.
  for (int k = 0; k < n; ++k) scale[k] = N[packed_index(k, k)] > 0.0 ? 1.0 / std::sqrt(N[packed_index(k, k)]) : 1.0;
  for (int k = 0; k < n; ++k) {
    for (int l = 0; l <= k; ++l) N[packed_index(k, l)] *= scale[k] * scale[l];
    t[k] = b[k] * scale[k];
  }
  if (solve_normal(N, t, d, n, 1, scratch)) ++dropped_fits;
  for (int k = 0; k < n; ++k) d[k] *= scale[k];
  double s = 0.0, half = 0.0;
  for (int p = 0; p < np; ++p) {
    p1val(phi, 2, n - 1, 2 * a * r[p]);
    double f = 0.0;
    for (int k = 0; k < n; ++k) f += phi[k] * d[k];
    const double res = y[p] - f;
    s += w[p] * res * res;
    half += w[p] * r[p] * f * res;
  }
  *S = s;
  if (g != nullptr) *g = half;
  arena_free(N);
}

void am_fit_ra1(double* S, double* a, double* d, const double* y, const double* w, const double* r, double tol, int np,
                int n, int nf) {
  bool converged = false;
  for (int pass = 0; pass < kPasses; ++pass) {
    const double h = 1e-3 * *a;
    double gp = 0.0, gm = 0.0, g = 0.0, s = 0.0;
    for (int j = 0; j < nf; ++j) {
      const double *yj = y + int64_t{np} * j, *wj = w + int64_t{np} * j;
      double sj, gj;
      am_fit_r(&sj, &gj, d + n * j, yj, wj, r, *a + h, np, n);
      gp += gj;
      am_fit_r(&sj, &gj, d + n * j, yj, wj, r, *a - h, np, n);
      gm += gj;
      am_fit_r(&S[j], &gj, d + n * j, yj, wj, r, *a, np, n);
      g += gj;
      s += S[j];
    }
    if (tol < 0) return;
    const double H = (gp - gm) / (2 * h);
    double delta = -g / std::abs(H);
    if (std::abs(delta) > *a / 4) delta = delta > 0 ? *a / 4 : -*a / 4;
    if (converged) {
      std::printf("a=%12.10lf f=%14.12lf g=%13.10lf h=%13.10lf d=%13.10lf\n", *a, s, g, H, delta);
      std::fflush(stdout);
      return;
    }
    if (pass == kPasses - 1) return;
    *a += delta;
    converged = std::abs(delta) <= tol;
  }
}

void am_fit_ra(double* S, double* a, double* d, const double* y, const double* w, const double* r, double a_start,
               double a_end, double tol, int np, int n, int nf, int count) {
  if (count >= 0) {
    double best_a = a_start, best = 0.0;
    for (int i = 0; i <= count; ++i) {
      double trial = i == 0 ? a_start : a_start * std::pow(a_end / a_start, double(i) / count);
      am_fit_ra1(S, &trial, d, y, w, r, tol, np, n, nf);
      double sum = 0.0;
      for (int j = 0; j < nf; ++j) sum += S[j];
      if (i == 0 || sum < best) best = sum, best_a = trial;
    }
    *a = best_a;
  }
  am_fit_ra1(S, a, d, y, w, r, tol, np, n, nf);
}

void am_fit_ran(double* S, double* a, double* d, const double* y, const double* w, const double* r, double a_start,
                double a_end, double tol, double target, int* n_out, int np, int nf, int nmin, int nmax, int count) {
  if (nmin > nmax) {
    *n_out = nmin;
    return;
  }
  double previous = 0.0;
  for (int n = nmin; n <= nmax; ++n) {
    am_fit_ra(S, a, d, y, w, r, a_start, a_end, tol, np, n, nf, count);
    double sum = 0.0;
    for (int j = 0; j < nf; ++j) sum += S[j];
    const double e = std::sqrt(sum);
    std::printf("Nr=%d e=%10.8lf\n", n, e);
    std::fflush(stdout);
    *n_out = n;
    if (e <= target || (n > nmin && previous - e <= target / 4)) return;
    previous = e;
  }
}

}  // namespace qv
