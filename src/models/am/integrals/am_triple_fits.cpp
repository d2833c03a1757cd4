// Fits of three-centre functions over the triangle variables: a linear t, s
// fit per r point at a shared alpha (normal matrix scaled to unit diagonal,
// solved through its eigen-decomposition), alpha refined by Newton steps
// with a central-difference curvature, the t and s term counts grown until
// the target is met or the gain stalls; then each t, s coefficient fitted
// over r by the Laguerre-form pair fit with the coefficients' own weights.
// The direct family fits t, s and r at once at arbitrary triangles with one
// exponent; the program's own driver does not use it.
// Tests: tests/models/am/am_triple_fits_test.cpp (functions of the stored
// form come back, the single-term case, the stopping rules).
#include "models/am/integrals/am_triple_fits.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "models/am/integrals/am_radial.hpp"
#include "models/am/integrals/am_radial_fits.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Bounds both Newton loops below. The last pass returns before moving the exponent, so at most 15
// steps are taken.
constexpr int kPasses = 16;

}  // namespace

// Sweeps the grid twice: first to accumulate the lower triangle of the normal matrix and the right
// side, then to evaluate the solved fit for residual and gradient. Basis values are recomputed in
// the second sweep, so the work space grows with nt ns and not with the number of points.
void am_fit_ts(double* S, double* g, double* d, const double* y, const double* w, const double* u, double alpha,
               const double* s, int nu, int ns_points, int nt, int ns) {
  const int nb = nt * ns;
  // One block carries N, b, scale and phi, released together by freeing N. Another work array
  // needs its length added here.
  double* N = arena_alloc<double>(packed_size(nb) + 3 * nb);
  double* b = N + packed_size(nb);
  double* scale = b + nb;
  double* phi = scale + nb;
  for (int64_t i = 0; i < packed_size(nb); ++i) N[i] = 0.0;
  for (int k = 0; k < nb; ++k) b[k] = 0.0;
  for (int j = 0; j < ns_points; ++j)
    for (int i = 0; i < nu; ++i) {
      const int p = i + nu * j;
      p01val(phi, nullptr, nt, ns, u[i], s[j], alpha);
      for (int k = 0; k < nb; ++k) {
        b[k] += w[p] * y[p] * phi[k];
        for (int l = 0; l <= k; ++l) N[packed_index(k, l)] += w[p] * phi[k] * phi[l];
      }
    }
  // A zero diagonal means the basis function has no weight at any point, as when all w are zero;
  // factor 1 then avoids dividing by zero. Otherwise N_kk = 4 gives 0.5, and 4 * 0.5 * 0.5 = 1 on
  // the scaled diagonal.
  for (int k = 0; k < nb; ++k) scale[k] = N[packed_index(k, k)] > 0.0 ? 1.0 / std::sqrt(N[packed_index(k, k)]) : 1.0;
  for (int k = 0; k < nb; ++k) {
    for (int l = 0; l <= k; ++l) N[packed_index(k, l)] *= scale[k] * scale[l];
    b[k] *= scale[k];
  }
  am_solve_normal(N, b, d, nb, 1);
  // The system solved was (D N D) x = D b with D = diag(scale), so d = D x. This has to precede
  // the second sweep, which pairs d with unscaled basis values.
  for (int k = 0; k < nb; ++k) d[k] *= scale[k];
  double sum = 0.0, half = 0.0;
  for (int j = 0; j < ns_points; ++j)
    for (int i = 0; i < nu; ++i) {
      const int p = i + nu * j;
      p01val(phi, nullptr, nt, ns, u[i], s[j], alpha);
      double f = 0.0;
      for (int k = 0; k < nb; ++k) f += phi[k] * d[k];
      const double res = y[p] - f;
      sum += w[p] * res * res;
      // Only the exponential's derivative, -2 s f, is needed. Differentiating L_j^(2)(4 alpha s)
      // gives a polynomial of the same degree in s, which lies in the span of the basis, and the
      // solved residual is orthogonal to that span under w. The formula therefore holds only for
      // the least-squares d, not for arbitrary coefficients.
      half += w[p] * res * 2 * s[j] * f;
    }
  *S = sum;
  if (g != nullptr) *g = half;
  arena_free(N);
}

// Minimises the sum of all nf residuals over one shared alpha, while each function keeps its own
// coefficients. The incoming *alpha is the starting point and must be positive. Each pass costs
// three linear fits per function.
void am_fit_tsa1(double* S, double* alpha, double* d, const double* y, const double* w, const double* u, double tol,
                 const double* s, int nu, int ns_points, int nt, int ns, int nf) {
  const int64_t stride = int64_t{nu} * ns_points;
  const int nb = nt * ns;
  bool converged = false;
  for (int pass = 0; pass < kPasses; ++pass) {
    const double h = 1e-3 * *alpha;
    double gp = 0.0, gm = 0.0, g = 0.0, sum = 0.0;
    for (int f = 0; f < nf; ++f) {
      const double *yf = y + stride * f, *wf = w + stride * f;
      double sf, gf;
      am_fit_ts(&sf, &gf, d + int64_t{nb} * f, yf, wf, u, *alpha + h, s, nu, ns_points, nt, ns);
      gp += gf;
      am_fit_ts(&sf, &gf, d + int64_t{nb} * f, yf, wf, u, *alpha - h, s, nu, ns_points, nt, ns);
      gm += gf;
      // The fit at *alpha itself comes last because all three write to the same part of d; this
      // order leaves d and S[f] belonging to *alpha and not to a displaced exponent.
      am_fit_ts(&S[f], &gf, d + int64_t{nb} * f, yf, wf, u, *alpha, s, nu, ns_points, nt, ns);
      g += gf;
      sum += S[f];
    }
    // Central difference of the half gradient, hence half the curvature. The factor cancels in g /
    // H. With alpha = 2, h = 0.002, gp = 0.004 and gm = -0.002, H is 0.006 / 0.004 = 1.5.
    const double H = (gp - gm) / (2 * h);
    // Dividing by |H| keeps the step downhill where the curvature is negative; a plain Newton step
    // would head for a maximum there.
    double delta = -g / std::abs(H);
    // Limits a step to a quarter of alpha, so a positive exponent stays positive: from 2 it can
    // reach 1.5 or 2.5 at most.
    if (std::abs(delta) > *alpha / 4) delta = delta > 0 ? *alpha / 4 : -*alpha / 4;
    // The flag was set by the preceding pass, after its small step. This pass has refitted at the
    // moved alpha, so S and d are current, and the new delta is printed but not applied.
    if (converged) {
      std::printf("a=%12.10lf f=%14.12lf g=%13.10lf h=%13.10lf d=%13.10lf\n", *alpha, sum, g, H, delta);
      std::fflush(stdout);
      return;
    }
    // Leaving before the update keeps alpha consistent with S and d even without convergence;
    // nothing is printed in that case.
    if (pass == kPasses - 1) return;
    *alpha += delta;
    converged = std::abs(delta) <= tol;
  }
}

// With count >= 0, refines from count + 1 starting values and keeps the best result, as a guard
// against local minima. With negative count, a_start and a_end are ignored and the incoming *alpha
// is the start.
void am_fit_tsa(double* S, double* alpha, double* d, const double* y, const double* w, const double* u, double a_start,
                double a_end, double tol, const double* s, int nu, int ns_points, int nt, int ns, int nf, int count) {
  if (count >= 0) {
    double best_a = a_start, best = 0.0;
    for (int i = 0; i <= count; ++i) {
      // Starts are spaced geometrically: 0.5 to 8 with count = 4 gives 0.5, 1, 2, 4, 8. Handling i
      // = 0 separately avoids 0/0 when count is 0.
      double trial = i == 0 ? a_start : a_start * std::pow(a_end / a_start, double(i) / count);
      am_fit_tsa1(S, &trial, d, y, w, u, tol, s, nu, ns_points, nt, ns, nf);
      double sum = 0.0;
      for (int f = 0; f < nf; ++f) sum += S[f];
      if (i == 0 || sum < best) best = sum, best_a = trial;
    }
    *alpha = best_a;
  }
  // Later trials have overwritten S and d, so the fit is repeated from the best alpha to restore
  // matching results.
  am_fit_tsa1(S, alpha, d, y, w, u, tol, s, nu, ns_points, nt, ns, nf);
}

// The outputs describe the last fit made, which need not have the smallest e. Coefficients are
// packed with stride nt ns of that fit, so callers need *nt_out and *ns_out to index d, which must
// have room for the largest counts tried.
void am_fit_tsan(double* S, double* alpha, double* d, const double* y, const double* w, const double* u, double a_start,
                 double a_end, double tol, double target, const double* s, int* nt_out, int* ns_out, int nu,
                 int ns_points, int nf, int nt_min, int nt_max, int ns_min, int ns_max, int count) {
  for (int nt = nt_min; nt <= nt_max; ++nt) {
    double previous = 0.0;
    for (int ns = ns_min; ns <= ns_max; ++ns) {
      am_fit_tsa(S, alpha, d, y, w, u, a_start, a_end, tol, s, nu, ns_points, nt, ns, nf, count);
      double sum = 0.0;
      for (int f = 0; f < nf; ++f) sum += S[f];
      const double e = std::sqrt(sum);
      std::printf("Nt=%d Ns=%d e=%10.8lf\n", nt, ns, e);
      std::fflush(stdout);
      *nt_out = nt;
      *ns_out = ns;
      if (e <= target) return;
      // A stall ends only the ns loop; the next nt starts again at ns_min. For target 1e-4, going
      // from 0.00100 to 0.00098 gains 2e-5, below the limit of 2.5e-5.
      if (ns > ns_min && previous - e <= target / 4) break;
      previous = e;
    }
  }
}

// These weights measure how much an error in one coefficient adds to the t, s residual, with the
// coupling between coefficients neglected. They use the unscaled basis, matching the coefficients
// returned by am_fit_ts.
void am_fit_wts(double* W, const double* w, const double* u, const double* s, int nu, int ns_points, double alpha,
                int nt, int ns) {
  const int nb = nt * ns;
  double* phi = arena_alloc<double>(nb);
  for (int k = 0; k < nb; ++k) W[k] = 0.0;
  for (int j = 0; j < ns_points; ++j)
    for (int i = 0; i < nu; ++i) {
      p01val(phi, nullptr, nt, ns, u[i], s[j], alpha);
      for (int k = 0; k < nb; ++k) W[k] += w[i + nu * j] * phi[k] * phi[k];
    }
  arena_free(phi);
}

void am_fit_ts1ran(double* exponents, double* c, const double* y, const double* w, const double* u, const double* s,
                   double a_start, double a_end, double tol, double target, const double* r, int* n0, int* n1, int* n2,
                   int nu, int ns_points, int nr_points, int nt_max, int ns_max, int nr_max, int count) {
  const int64_t stride = int64_t{nu} * ns_points;
  const int bmax = nt_max * ns_max;
  double* S = arena_alloc<double>(nr_points + int64_t{bmax} * nr_points * 2 + 2 * int64_t{bmax} * nr_max);
  double* d = S + nr_points;                    // t, s coefficients per r point
  double* yr = d + int64_t{bmax} * nr_points;   // each coefficient over the r points
  double* dr = yr + int64_t{bmax} * nr_points;  // its r coefficients
  double* out = dr + int64_t{bmax} * nr_max;
  int nt = 1, ns = 1;
  // The r points take the role of the nf functions, so one alpha serves them all.
  am_fit_tsan(S, &exponents[0], d, y, w, u, a_start, a_end, tol, target, s, &nt, &ns, nu, ns_points, nr_points, 1,
              nt_max, 1, ns_max, count);
  const double alpha = exponents[0];
  const int B = nt * ns;
  // Each coefficient as a function of r, with its weights at each r point.
  double* Wr = arena_alloc<double>(int64_t{B} * nr_points + B + nr_points);
  double* row = Wr + int64_t{B} * nr_points;
  double* Sr = row + B;
  for (int k = 0; k < nr_points; ++k) {
    am_fit_wts(row, w + stride * k, u, s, nu, ns_points, alpha, nt, ns);
    for (int q = 0; q < B; ++q) {
      // Transposes from coefficient-fastest to r-fastest order, since each coefficient is now a
      // function to be fitted. The stride in d is the B actually chosen, not bmax.
      yr[k + int64_t{nr_points} * q] = d[q + int64_t{B} * k];
      Wr[k + int64_t{nr_points} * q] = row[q];
    }
  }
  // Beta starts from alpha; each later nr starts from the value the preceding fit left here.
  exponents[1] = alpha;
  int nr = 1;
  double previous = 0.0;
  for (nr = 1; nr <= nr_max; ++nr) {
    am_fit_ra1(Sr, &exponents[1], dr, yr, Wr, r, tol, nr_points, nr, B);
    double sum = 0.0;
    for (int q = 0; q < B; ++q) sum += Sr[q];
    // This e is the weighted error of the coefficients over r, not the residual of the complete
    // fit on the grid, though it is held to the same target.
    const double e = std::sqrt(sum);
    std::printf("Nr=%d e=%10.8lf\n", nr, e);
    std::fflush(stdout);
    if (e <= target || (nr >= 2 && previous - e <= target / 4) || nr == nr_max) break;
    previous = e;
  }
  // Matters only for nr_max below 1, where the loop body never runs and nr is still 1.
  nr = std::min(nr, nr_max);
  for (int k = 0; k < nr; ++k)
    for (int q = 0; q < B; ++q) out[q + int64_t{B} * k] = dr[k + int64_t{nr} * q];
  // Conversion to power form needs the final beta and the coefficient-fastest order built just
  // above.
  p011coef(out, nt, ns, nr, alpha, exponents[1]);
  for (int i = 0; i < B * nr; ++i) c[i] = out[i];
  std::printf("c:\n");
  prmat(c, nt, ns * nr, 0);
  *n0 = nt, *n1 = ns, *n2 = nr;
  arena_free(Wr);
  arena_free(S);
}

// The direct family: all three variables at once at arbitrary triangles,
// one exponent a for both 2s and r; the nf functions share points, weights
// and the normal matrix.
void am_fit_tsr(double* S, double* g, double* c, const double* y, const double* triangles, const double* w, double a,
                int np, int nt, int ns, int nr, int nf) {
  const int nb = nt * ns * nr;
  double* N = arena_alloc<double>(packed_size(nb) + int64_t{nb} * nf + 3 * int64_t{nb});
  double* b = N + packed_size(nb);
  double* scale = b + int64_t{nb} * nf;
  double* phi = scale + nb;
  double* phi2 = phi + nb;
  for (int64_t i = 0; i < packed_size(nb); ++i) N[i] = 0.0;
  for (int64_t k = 0; k < int64_t{nb} * nf; ++k) b[k] = 0.0;
  for (int p = 0; p < np; ++p) {
    const double* T = triangles + 9 * int64_t{p};
    // The normal matrix does not depend on y, so one accumulation and one solve serve all nf
    // functions.
    p011val(phi, nullptr, T, T + 3, T + 6, nt, a, ns, nr);
    for (int k = 0; k < nb; ++k) {
      for (int l = 0; l <= k; ++l) N[packed_index(k, l)] += w[p] * phi[k] * phi[l];
      for (int j = 0; j < nf; ++j) b[k + int64_t{nb} * j] += w[p] * y[p + int64_t{np} * j] * phi[k];
    }
  }
  for (int k = 0; k < nb; ++k) scale[k] = N[packed_index(k, k)] > 0.0 ? 1.0 / std::sqrt(N[packed_index(k, k)]) : 1.0;
  for (int k = 0; k < nb; ++k) {
    for (int l = 0; l <= k; ++l) N[packed_index(k, l)] *= scale[k] * scale[l];
    for (int j = 0; j < nf; ++j) b[k + int64_t{nb} * j] *= scale[k];
  }
  am_solve_normal(N, b, c, nb, nf);
  for (int j = 0; j < nf; ++j)
    for (int k = 0; k < nb; ++k) c[k + int64_t{nb} * j] *= scale[k];
  for (int j = 0; j < nf; ++j) {
    S[j] = 0.0;
    if (g != nullptr) g[j] = 0.0;
  }
  for (int p = 0; p < np; ++p) {
    const double* T = triangles + 9 * int64_t{p};
    p011val(phi, phi2, T, T + 3, T + 6, nt, a, ns, nr);
    for (int j = 0; j < nf; ++j) {
      const double* d = c + int64_t{nb} * j;
      double f = 0.0, f2 = 0.0;
      for (int k = 0; k < nb; ++k) f += phi[k] * d[k], f2 += phi2[k] * d[k];
      const double res = y[p + int64_t{np} * j] - f;
      S[j] += w[p] * res * res;
      // f2 plays the part that 2 s f has in am_fit_ts, built from the second set of values from
      // p011val and the same coefficients.
      if (g != nullptr) g[j] += w[p] * res * f2;
    }
  }
  // Must come last: the residual sweep combines c with the Laguerre basis values, which power
  // coefficients would not fit.
  for (int j = 0; j < nf; ++j) p011coef(c + int64_t{nb} * j, nt, ns, nr, a, a);
  arena_free(N);
}

// The same damped iteration as am_fit_tsa1, with gradients and residuals summed over the functions
// after each joint fit.
void am_fit_tsra1(double* S, double* a, double* c, const double* y, const double* triangles, const double* w,
                  double tol, int np, int nt, int ns, int nr, int nf) {
  double* g = arena_alloc<double>(nf);
  bool converged = false;
  for (int pass = 0; pass < kPasses; ++pass) {
    const double h = 1e-3 * *a;
    double gp = 0.0, gm = 0.0, gs = 0.0, sum = 0.0;
    am_fit_tsr(S, g, c, y, triangles, w, *a + h, np, nt, ns, nr, nf);
    for (int j = 0; j < nf; ++j) gp += g[j];
    am_fit_tsr(S, g, c, y, triangles, w, *a - h, np, nt, ns, nr, nf);
    for (int j = 0; j < nf; ++j) gm += g[j];
    // Fitted last so that S and c belong to *a.
    am_fit_tsr(S, g, c, y, triangles, w, *a, np, nt, ns, nr, nf);
    for (int j = 0; j < nf; ++j) gs += g[j], sum += S[j];
    const double H = (gp - gm) / (2 * h);
    double delta = -gs / std::abs(H);
    if (std::abs(delta) > *a / 4) delta = delta > 0 ? *a / 4 : -*a / 4;
    if (converged) {
      std::printf("a=%12.10lf f=%14.12lf g=%13.10lf h=%13.10lf d=%13.10lf\n", *a, sum, gs, H, delta);
      std::fflush(stdout);
      break;
    }
    if (pass == kPasses - 1) break;
    *a += delta;
    converged = std::abs(delta) <= tol;
  }
  arena_free(g);
}

void am_fit_tsra(double* S, double* a, double* c, const double* y, const double* triangles, const double* w,
                 double a_start, double a_end, double tol, int np, int nt, int ns, int nr, int nf, int count) {
  if (count >= 0) {
    double best_a = a_start, best = 0.0;
    for (int i = 0; i <= count; ++i) {
      double trial = i == 0 ? a_start : a_start * std::pow(a_end / a_start, double(i) / count);
      am_fit_tsra1(S, &trial, c, y, triangles, w, tol, np, nt, ns, nr, nf);
      double sum = 0.0;
      for (int j = 0; j < nf; ++j) sum += S[j];
      if (i == 0 || sum < best) best = sum, best_a = trial;
    }
    *a = best_a;
  }
  am_fit_tsra1(S, a, c, y, triangles, w, tol, np, nt, ns, nr, nf);
}

void am_fit_tsran(double* S, double* a, double* c, const double* y, const double* triangles, const double* w,
                  double a_start, double a_end, double tol, double target, int* nt_out, int* ns_out, int* nr_out,
                  int np, int nf, int nt_min, int nt_max, int ns_min, int ns_max, int nr_min, int nr_max, int count) {
  double preceding = HUGE_VAL;  // e of the fit before this one
  for (int nt = nt_min; nt <= nt_max; ++nt) {
    // Reset for each nt, whereas preceding runs on through all three loops.
    double last_of_ns = HUGE_VAL;  // e of the last fit of the preceding ns
    for (int ns = ns_min; ns <= ns_max; ++ns) {
      double e = HUGE_VAL;
      for (int nr = nr_min; nr <= nr_max; ++nr) {
        *nt_out = nt, *ns_out = ns, *nr_out = nr;
        am_fit_tsra(S, a, c, y, triangles, w, a_start, a_end, tol, np, nt, ns, nr, nf, count);
        double sum = 0.0;
        for (int j = 0; j < nf; ++j) sum += S[j];
        e = std::sqrt(sum);
        std::printf("Nt=%d Ns=%d Nr=%d e=%10.8lf\n", nt, ns, nr, e);
        std::fflush(stdout);
        if (e <= target) return;
        const double gain = preceding - e;
        preceding = e;
        // At nr = 1 the preceding fit had another ns or nt, so that gain says nothing about adding
        // r terms and is not tested.
        if (nr > 1 && gain <= target / 4) break;
      }
      const double gain = last_of_ns - e;
      last_of_ns = e;
      // Compares the final e of successive ns values, with twice the nr limit: for target 0.01, a
      // drop from 0.050 to 0.044 exceeds 0.005 and continues.
      if (ns > 1 && gain <= target / 2) break;
    }
  }
}

}  // namespace qv
