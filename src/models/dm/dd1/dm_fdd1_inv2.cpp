// Direct dd1 response: A = J - I column by column from unit directions,
// X = -(A^T A)^-1 A^T Q = (I - J)^-1 Q. O(L^3): small molecules only.
// Tested by tests/models/dm/map_second_order_test.cpp against the
// iterative solver and the residual.
#include "models/dm/dd1/dm_fdd1_inv2.hpp"

#include <cmath>
#include <cstdio>

#include "models/dm/dd1/dm_cadd1.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_fdd1.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/dd1/dm_tadd1.hpp"
#include "models/dm/electronic/dm_b1.hpp"
#include "models/dm/electronic/dm_difference_check.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

// Solves for k right-hand sides through the normal equations, which turn the nonsymmetric A into
// the symmetric matrix A^T A that jacdiag can diagonalize. A has to be nonsingular, that is, J
// must not have the eigenvalue 1. Q is read completely before X is written, so the two may be the
// same array. With mode below 0 the columns come from the adjoint map dm_taydd1, and the solution
// belongs to the transposed matrix.
void dm_fdd1_inv2(double* X, const double* Q, const double* d, const double* P, const double* ang, const double* bond,
                  const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
                  const int32_t* codes, int n, int k, int mode, int print) {
  const int64_t L = dm_dd1_sizes(codes, n).L;
  // Without pairs there is nothing to solve, and X is left untouched.
  if (L <= 0) return;
  // One allocation holds the packed G, then A, V, lambda and R, so releasing G at the end releases
  // them all.
  const int64_t size = L * (L + 1) / 2 + 2 * L * L + L + k * L;
  double* G = arena_alloc<double>(size);
  double* A = G + L * (L + 1) / 2;  // column i at i L
  double* V = A + L * L;
  double* lambda = V + L * L;
  double* R = lambda + L;  // column c at c L
  for (int64_t i = 0; i < L; ++i) {
    // The first L entries of V serve as the unit direction for now; V gets its eigenvectors from
    // jacdiag only after the last column of A is built.
    for (int64_t e = 0; e < L; ++e) V[e] = 0;
    V[i] = 1;
    if (mode >= 0)
      dm_taxdd1(A + i * L, nullptr, nullptr, V, d, P, ang, bond, axes, xyz, atomw, pairw, consts, codes, n, 1);
    else
      dm_taydd1(A + i * L, V, d, P, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
    A[i * L + i] -= 1;
  }
  for (int64_t r = 0; r < L; ++r)
    for (int64_t c = 0; c <= r; ++c) {
      double s = 0;
      // Both factors are stored columns, so the dot product of columns r and c gives an entry of
      // A^T A without a transpose. The packed index holds only c <= r.
      for (int64_t e = 0; e < L; ++e) s += A[r * L + e] * A[c * L + e];
      G[r * (r + 1) / 2 + c] = s;
    }
  for (int64_t c = 0; c < k; ++c)
    for (int64_t r = 0; r < L; ++r) {
      double s = 0;
      for (int64_t e = 0; e < L; ++e) s += A[r * L + e] * Q[c * L + e];
      R[c * L + r] = s;
    }
  jacdiag(G, V, lambda, static_cast<int>(L), 0);
  if (print != 0) std::printf("h = %11.8lf,%11.8lf\n", lambda[0], lambda[L - 1]);
  // X = -V diag(1/lambda) V^T R.
  for (int64_t c = 0; c < k; ++c) {
    double* x = X + c * L;
    for (int64_t e = 0; e < L; ++e) x[e] = 0;
    for (int64_t m = 0; m < L; ++m) {
      double s = 0;
      for (int64_t e = 0; e < L; ++e) s += V[m * L + e] * R[c * L + e];
      // A^T A has no negative eigenvalue in exact arithmetic; fabs keeps one that rounding has
      // pushed to, say, -1e-18 from flipping the sign of its term.
      s /= std::fabs(lambda[m]);
      // Subtracting brings in the minus sign of the formula. For L = 1, J = 0.5 and Q = 1: A =
      // -0.5, lambda = 0.25, R = -0.5, s = -2, and X = 2 = 1 / (1 - 0.5).
      for (int64_t e = 0; e < L; ++e) x[e] -= V[m * L + e] * s;
    }
  }
  arena_free(G);
}

namespace {

// Step of the first differences. The two displaced points lie 2^-15 apart, so their difference is
// multiplied by 32768 = 2^15; the step and that factor have to change together.
constexpr double kStep = 0x1p-16;

// Leaves analytic minus numerical in diff. diff needs len entries and must not share memory with
// an, which is printed after diff is filled.
void inv2_rows(const double* an, const double* nu, double* diff, int64_t len, bool numeric) {
  if (len <= 0) return;
  for (int64_t e = 0; e < len; ++e) diff[e] = an[e] - nu[e];
  prmat(an, 1, static_cast<int>(len), 0);
  if (numeric) prmat(nu, 1, static_cast<int>(len), 0);
  prmat(diff, 1, static_cast<int>(len), 0);
}

double inv2_max(const double* an, const double* nu, int64_t len) {
  double m = 0;
  for (int64_t e = 0; e < len; ++e) m = std::fmax(m, std::fabs(an[e] - nu[e]));
  return m;
}

// The angle change of a central difference of angle pairs, c ds - s dc.
void inv2_dphi(double* out, const double* ap, const double* am, const double* ang, int64_t n1, double scale) {
  // With dc = -s dphi and ds = c dphi the two products add up to dphi, without the jump that atan2
  // has at pi. At the pair (1, 0), sines of 2^-16 and -2^-16 give 2^-15 * 32768 = 1.
  for (int64_t k = 0; k < n1; ++k)
    out[k] = (ang[2 * k] * (ap[2 * k + 1] - am[2 * k + 1]) - ang[2 * k + 1] * (ap[2 * k] - am[2 * k])) * scale;
}

void inv2_copy(double* y, const double* x, int64_t n) {
  for (int64_t k = 0; k < n; ++k) y[k] = x[k];
}

// f = yP . P' + sum yphi atan2(s, c), P' with its off-diagonal entries doubled.
double inv2_stage_value(double* a, double* p, const double* yphi, const double* yP, const double* ang, const double* P,
                        const double* d, const double* target, const double* ax, const double* x, const double* atomw,
                        const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  // a and p are work arrays. Each evaluation starts again from ang and P, so a value does not
  // depend on the geometry evaluated before it.
  inv2_copy(a, ang, 2 * z.n1);
  inv2_copy(p, P, z.h);
  dm_atdd1(a, p, d, target, ax, x, atomw, codes, n);
  // With the off-diagonal entries doubled, the plain sum over packed entries equals the full trace
  // with a symmetric yP. The doubling therefore has to come after dm_atdd1 and before the sum.
  dm_2dd1(p, codes, n, 1);
  double v = 0;
  for (int64_t e = 0; e < z.h; ++e) v += yP[e] * p[e];
  for (int64_t k = 0; k < z.n1; ++k) v += yphi[k] * std::atan2(a[2 * k + 1], a[2 * k]);
  return v;
}

}  // namespace

// Compares, for one pair value after the other, the directional derivatives of dm_taxdd1 with
// central differences. Each displaced point runs dm_atdd1 before dm_tbdd1, so the numerical change
// includes the part that reaches the result through the angles and blocks. The bond values stay
// fixed.
void dm_atxdd1_test(const double* ang, const double* P, const double* d, const double* bond, const double* target,
                    const double* axes, const double* xyz, const double* atomw, const double* pairw,
                    const double* consts, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, h = z.h, n1 = z.n1;
  const int64_t size = 5 * L + 4 * h + 6 * n1 + 1;
  double* v = arena_alloc<double>(size);
  double *Jv = v + L, *dv = Jv + L, *Tp = dv + L, *Tm = Tp + L, *dP = Tm + L, *Pp = dP + h, *Pm = Pp + h,
         *diff = Pm + h, *dphi = diff + h, *ap = dphi + n1, *am = ap + 2 * n1, *nphi = am + 2 * n1;
  for (int64_t i = 0; i < L; ++i) {
    for (int64_t e = 0; e < L; ++e) v[e] = 0;
    v[i] = 1;
    dm_taxdd1(Jv, dP, dphi, v, d, P, ang, bond, axes, xyz, atomw, pairw, consts, codes, n, 1);
    for (int s2 = 0; s2 < 2; ++s2) {
      double* a = s2 == 0 ? ap : am;
      double* p = s2 == 0 ? Pp : Pm;
      inv2_copy(dv, d, L);
      dv[i] += s2 == 0 ? kStep : -kStep;
      inv2_copy(a, ang, 2 * n1);
      inv2_copy(p, P, h);
      // dm_atdd1 takes the angles before the blocks, dm_tbdd1 the blocks before the angles. All of
      // them are plain double pointers, so the compiler does not catch a swap.
      dm_atdd1(a, p, dv, target, axes, xyz, atomw, codes, n);
      dm_tbdd1(s2 == 0 ? Tp : Tm, dv, p, a, bond, axes, xyz, atomw, pairw, consts, codes, n);
    }
    inv2_dphi(nphi, ap, am, ang, n1, 32768);
    // Pp turns from a block vector into a derivative here, which works only because both dm_tbdd1
    // calls have finished with it.
    for (int64_t e = 0; e < h; ++e) Pp[e] = (Pp[e] - Pm[e]) * 32768;
    std::printf("%4d: max=%5.0e,%5.0e\n", static_cast<int>(i + 1), inv2_max(dphi, nphi, n1), inv2_max(dP, Pp, h));
    // diff has h entries. That is enough for the angles too, since each angle belongs to an atom
    // with ten block entries.
    inv2_rows(dphi, nphi, diff, n1, false);
    inv2_rows(dP, Pp, diff, h, false);
    for (int64_t e = 0; e < L; ++e) Tp[e] = (Tp[e] - Tm[e]) * 32768;
    std::printf("max=%5.0e\n", inv2_max(Jv, Tp, L));
    // L grows with the number of pairs and can exceed h: 30 one-orbital atoms have h = 30 but L =
    // 435, so this row gets a buffer of its own.
    double* d2 = arena_alloc<double>(L + 1);
    inv2_rows(Jv, Tp, d2, L, true);
    arena_free(d2);
  }
  arena_free(v);
}

// Checks three coordinate derivatives in one pass: the angles and blocks that dm_atdd1 leaves, and
// the derived blocks of dm_fdd1. The pair values d stay fixed, but C is built from the updated
// angles, so dC has to contain the angle response as well.
void dm_atdd1x_test(const double* ang, const double* P, const double* d, const double* target, const double* axes,
                    const double* xyz, const double* atomw, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, n1 = z.n1, N = 3 * int64_t{n};
  const int64_t size = N * (n1 + 2 * h) + 6 * h + 6 * n1 + N + z.axes + 1;
  double* dphi = arena_alloc<double>(size);
  double *dP = dphi + N * n1, *dC = dP + N * h, *Pp = dC + N * h, *Pm = Pp + h, *Cp = Pm + h, *Cm = Cp + h,
         *diff = Cm + h, *ap = diff + h, *am = ap + 2 * n1, *nphi = am + 2 * n1, *x = nphi + n1, *ax = x + N;
  dm_atdd1x(dphi, dP, dC, ang, P, d, axes, xyz, atomw, codes, n);
  for (int64_t c = 0; c < N; ++c) {
    for (int s2 = 0; s2 < 2; ++s2) {
      double* a = s2 == 0 ? ap : am;
      double* p = s2 == 0 ? Pp : Pm;
      // Positions and axes are copied afresh so that steps do not add up from one point to the
      // next. The axes then have to be adapted to the moved positions by dm_x1b1 before dm_atdd1
      // and dm_fdd1 use them.
      inv2_copy(x, xyz, N);
      inv2_copy(ax, axes, z.axes);
      x[c] += s2 == 0 ? kStep : -kStep;
      dm_x1b1(ax, x, codes, n);
      inv2_copy(a, ang, 2 * n1);
      inv2_copy(p, P, h);
      dm_atdd1(a, p, d, target, ax, x, atomw, codes, n);
      dm_fdd1(s2 == 0 ? Cp : Cm, d, a, ax, x, codes, n);
    }
    inv2_dphi(nphi, ap, am, ang, n1, 32768);
    for (int64_t e = 0; e < h; ++e) {
      Pp[e] = (Pp[e] - Pm[e]) * 32768;
      Cp[e] = (Cp[e] - Cm[e]) * 32768;
    }
    std::printf("%4d: max=%5.0e,%5.0e\n", static_cast<int>(c + 1), inv2_max(dphi + c * n1, nphi, n1),
                inv2_max(dP + c * h, Pp, h));
    inv2_rows(dphi + c * n1, nphi, diff, n1, false);
    inv2_rows(dP + c * h, Pp, diff, h, false);
    std::printf("max=%5.0e\n", inv2_max(dC + c * h, Cp, h));
    inv2_rows(dC + c * h, Cp, diff, h, false);
  }
  arena_free(dphi);
}

void dm_atdd1g_test(const double* yphi, const double* yP, const double* ang, const double* P, const double* d,
                    const double* target, const double* axes, const double* xyz, const double* atomw,
                    const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t N = 3 * int64_t{n};
  const int64_t size = N + 2 * z.n1 + z.h + N + z.axes + 1;
  double* g = arena_alloc<double>(size);
  double *a = g + N, *p = a + 2 * z.n1, *x = p + z.h, *ax = x + N;
  for (int64_t e = 0; e < N; ++e) g[e] = 0;
  dm_atdd1g(g, yphi, yP, ang, P, d, axes, xyz, atomw, codes, n);
  for (int64_t c = 0; c < N; ++c) {
    double f[2];
    for (int s2 = 0; s2 < 2; ++s2) {
      inv2_copy(x, xyz, N);
      inv2_copy(ax, axes, z.axes);
      x[c] += s2 == 0 ? kStep : -kStep;
      dm_x1b1(ax, x, codes, n);
      f[s2] = inv2_stage_value(a, p, yphi, yP, ang, P, d, target, ax, x, atomw, codes, n);
    }
    // The bracket holds the analytic minus the numerical derivative, so agreement shows as a
    // number near zero.
    std::printf("g(%2d) = %13.10lf (%13.10lf)\n", static_cast<int>(c + 1), g[c], g[c] - (f[0] - f[1]) * 32768);
  }
  arena_free(g);
}

// Builds second derivatives from function values alone: three points for a diagonal entry, sharing
// the central one, and four for a mixed entry. That makes 1 + 2N + 2N(N - 1) evaluations, or 163
// for three atoms.
void dm_atdd1h_test(const double* yphi, const double* yP, const double* ang, const double* P, const double* d,
                    const double* target, const double* axes, const double* xyz, const double* atomw,
                    const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t N = 3 * int64_t{n};
  const int64_t size = N * (N + 1) / 2 + 2 * z.n1 + z.h + N + z.axes + 1;
  double* H = arena_alloc<double>(size);
  double *a = H + N * (N + 1) / 2, *p = a + 2 * z.n1, *x = p + z.h, *ax = x + N;
  for (int64_t e = 0; e < N * (N + 1) / 2; ++e) H[e] = 0;
  dm_atdd1h(H, yphi, yP, ang, P, d, target, axes, xyz, atomw, codes, n);
  // A negative index leaves that coordinate alone, so value(-1, 0, -1, 0) is the undisplaced value
  // and one lambda serves both kinds of difference.
  auto value = [&](int64_t k, double sk, int64_t l, double sl) {
    inv2_copy(x, xyz, N);
    inv2_copy(ax, axes, z.axes);
    if (k >= 0) x[k] += sk;
    if (l >= 0) x[l] += sl;
    dm_x1b1(ax, x, codes, n);
    return inv2_stage_value(a, p, yphi, yP, ang, P, d, target, ax, x, atomw, codes, n);
  };
  // Second differences divide by h^2 = 2^-20, hence the factor 1048576. With kStep the factor
  // would be 2^32, and rounding noise of 1e-16 in the function would grow to about 4e-7 instead of
  // 1e-10.
  constexpr double h = 0x1p-10;
  const double f0 = value(-1, 0, -1, 0);
  double dmax = 0, omax = 0;
  for (int64_t k = 0; k < N; ++k) {
    const double hk = H[k * (k + 1) / 2 + k];
    const double dh = hk - (value(k, h, -1, 0) + value(k, -h, -1, 0) - 2 * f0) * 1048576;
    dmax = std::fmax(dmax, std::fabs(dh));
    std::printf("H(%2d) = %13.10lf (%13.10lf)\n", static_cast<int>(k + 1), hk, dh);
  }
  std::printf("max=%5.0e\n", dmax);
  for (int64_t l = 1; l < N; ++l)
    for (int64_t k = 0; k < l; ++k) {
      // k < l, so the entry lies in row l of the packed lower triangle. The difference below
      // divides by 4 h^2; for a function x_k x_l it gives exactly 1.
      const double hv = H[l * (l + 1) / 2 + k];
      const double f =
          (value(k, h, l, h) - value(k, h, l, -h) - value(k, -h, l, h) + value(k, -h, l, -h)) * 0.25 * 1048576;
      omax = std::fmax(omax, std::fabs(hv - f));
      std::printf("H(%2d,%2d) = %13.10lf (%13.10lf)\n", static_cast<int>(k + 1), static_cast<int>(l + 1), hv, hv - f);
    }
  std::printf("max=%5.0e\n", omax);
  arena_free(H);
}

// Compares two analytic routes, with no finite differences. A unit vector y picks out component i,
// so the gradient from dm_tadd1g has to equal entry i of each coordinate column of Tx. The null
// dbond holds the bond values in dm_tadd1x, which matches dm_tadd1g, as that gets no bond
// derivatives.
void dm_tadd1g_test(const double* d, const double* ang, const double* P, const double* target, const double* bond,
                    const double* axes, const double* xyz, const double* atomw, const double* pairw,
                    const double* consts, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, N = 3 * int64_t{n};
  const int64_t size = N * L + L + 3 * N + 1;
  double* Tx = arena_alloc<double>(size);
  double *y = Tx + N * L, *g = y + L, *row = g + N, *diff = row + N;
  dm_tadd1x(Tx, nullptr, nullptr, d, ang, P, target, bond, nullptr, axes, xyz, atomw, pairw, consts, codes, n);
  for (int64_t i = 0; i < L; ++i) {
    for (int64_t e = 0; e < L; ++e) y[e] = 0;
    y[i] = 1;
    for (int64_t e = 0; e < N; ++e) g[e] = 0;
    dm_tadd1g(g, y, d, ang, P, target, bond, axes, xyz, atomw, pairw, consts, codes, n);
    // Tx is stored coordinate by coordinate with L entries each, so component i has to be gathered
    // with stride L.
    for (int64_t c = 0; c < N; ++c) row[c] = Tx[c * L + i];
    std::printf("max=%5.0e\n", inv2_max(g, row, N));
    inv2_rows(g, row, diff, N, false);
  }
  arena_free(Tx);
}

// Checks the derivative of the adjoint map dm_taydd1 along each unit direction in d, with y held
// fixed. The displaced points run dm_atdd1 first, so the numerical side also contains the change
// of the adjoint through the angles and blocks.
void dm_tayxdd1_test(const double* y, const double* d, const double* P, const double* ang, const double* target,
                     const double* bond, const double* axes, const double* xyz, const double* atomw,
                     const double* pairw, const double* consts, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, h = z.h, n1 = z.n1;
  const int64_t size = 7 * L + 2 * n1 + h + 1;
  double* v = arena_alloc<double>(size);
  double *w = v + L, *wp = w + L, *wm = wp + L, *nu = wm + L, *diff = nu + L, *dv = diff + L, *a = dv + L,
         *p = a + 2 * n1;
  for (int64_t i = 0; i < L; ++i) {
    for (int64_t e = 0; e < L; ++e) v[e] = w[e] = 0;
    v[i] = 1;
    dm_tayxdd1(w, y, v, d, P, ang, target, bond, axes, xyz, atomw, pairw, consts, codes, n, 1);
    for (int s2 = 0; s2 < 2; ++s2) {
      inv2_copy(dv, d, L);
      dv[i] += s2 == 0 ? kStep : -kStep;
      inv2_copy(a, ang, 2 * n1);
      inv2_copy(p, P, h);
      dm_atdd1(a, p, dv, target, axes, xyz, atomw, codes, n);
      dm_taydd1(s2 == 0 ? wp : wm, y, dv, p, a, bond, axes, xyz, atomw, pairw, consts, codes, n);
    }
    for (int64_t e = 0; e < L; ++e) nu[e] = (wp[e] - wm[e]) * 32768;
    std::printf("%4d: max=%5.0e\n", static_cast<int>(i + 1), inv2_max(w, nu, L));
    inv2_rows(w, nu, diff, L, true);
  }
  arena_free(v);
}

// Checks a derivative in which d, P and the angles move independently along given directions. The
// displaced points do not run dm_atdd1, because the changes of the blocks and angles are inputs
// here and not consequences of d. A null direction holds its argument.
void dm_txbdd1_test(const double* d, const double* v, const double* dP, const double* dphi, const double* P,
                    const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
                    const double* pairw, const double* consts, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, h = z.h, n1 = z.n1;
  const int64_t size = 6 * L + h + 2 * n1 + 1;
  double* Jv = arena_alloc<double>(size);
  double *Tp = Jv + L, *Tm = Tp + L, *nu = Tm + L, *diff = nu + L, *dv = diff + L, *p = dv + L, *a = p + h;
  dm_txbdd1(Jv, v, dP, dphi, d, P, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  for (int s2 = 0; s2 < 2; ++s2) {
    const double t = s2 == 0 ? kStep : -kStep;
    for (int64_t e = 0; e < L; ++e) dv[e] = d[e] + (v ? t * v[e] : 0);
    for (int64_t e = 0; e < h; ++e) p[e] = P[e] + (dP ? t * dP[e] : 0);
    for (int64_t k = 0; k < n1; ++k) {
      const double f = dphi ? t * dphi[k] : 0;
      // Turns the pair by f to first order only. The length sqrt(1 + f^2) is the same for f and
      // -f, so this error cancels between the two points to leading order.
      a[2 * k] = ang[2 * k] - f * ang[2 * k + 1];
      a[2 * k + 1] = ang[2 * k + 1] + f * ang[2 * k];
    }
    dm_tbdd1(s2 == 0 ? Tp : Tm, dv, p, a, bond, axes, xyz, atomw, pairw, consts, codes, n);
  }
  for (int64_t e = 0; e < L; ++e) nu[e] = (Tp[e] - Tm[e]) * 32768;
  std::printf("fx: max=%5.0e\n", inv2_max(Jv, nu, L));
  inv2_rows(Jv, nu, diff, L, true);
  arena_free(Jv);
}

namespace {

// The moved geometry of a check: positions with up to two coordinates moved,
// the axes re-projected, and the bond values recomputed when params is given.
struct inv2_Move {
  // Pointers into the caller's buffer, not owned here: x needs 3n entries, ax the axes count and b
  // the Lb count of dm_dd1_sizes.
  double *x, *ax, *b;
};

// Starts from the reference geometry on each call, so moves do not add up between calls. Within
// one call k and l may be equal, and then the two steps add. A negative index moves nothing.
void inv2_move(inv2_Move& m, int64_t k, double sk, int64_t l, double sl, const double* xyz, const double* axes,
               const double* bond, const int32_t* codes, const int32_t* elems, const DmData* params, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  inv2_copy(m.x, xyz, 3 * int64_t{n});
  inv2_copy(m.ax, axes, z.axes);
  if (k >= 0) m.x[k] += sk;
  if (l >= 0) m.x[l] += sl;
  dm_x1b1(m.ax, m.x, codes, n);
  // Recomputed bond values belong with an analytic side that contains bond derivatives; with a
  // null params they are held, to match one that does not.
  if (params != nullptr)
    dm_b1(m.b, m.x, codes, elems, params, n);
  else
    inv2_copy(m.b, bond, z.Lb);
}

}  // namespace

// mode decides what is held. With 0, dm_tbdd1x gives the derivative at fixed angles and blocks;
// otherwise dm_tadd1x includes their response, and the displaced points run dm_atdd1 to follow it.
void dm_tadd1x_test(const double* d, const double* ang, const double* P, const double* bond, const double* dbond,
                    const double* target, const double* axes, const double* xyz, const double* atomw,
                    const double* pairw, const double* consts, const int32_t* codes, int n, int mode) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, h = z.h, n1 = z.n1, Lb = z.Lb, N = 3 * int64_t{n};
  const int64_t size = N * (L + n1 + h) + 4 * L + 4 * h + 6 * n1 + N + z.axes + Lb + 1;
  double* Tx = arena_alloc<double>(size);
  // Clearing matters with mode 0, where nothing fills dphi and dP. They are then compared with
  // differences of unchanged copies, which are zero as well.
  for (int64_t e = 0; e < size; ++e) Tx[e] = 0;
  double *dphi = Tx + N * L, *dP = dphi + N * n1, *Tp = dP + N * h, *Tm = Tp + L, *nu = Tm + L, *diff = nu + L,
         *Pp = diff + L, *Pm = Pp + h, *nP = Pm + h, *dd = nP + h, *ap = dd + h, *am = ap + 2 * n1, *nphi = am + 2 * n1,
         *x = nphi + n1, *ax = x + N, *b = ax + z.axes;
  if (mode == 0)
    dm_tbdd1x(Tx, d, P, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  else
    dm_tadd1x(Tx, dphi, dP, d, ang, P, target, bond, dbond, axes, xyz, atomw, pairw, consts, codes, n);
  std::printf("fx:\n");
  double* F = arena_alloc<double>(N * L + 1);
  for (int64_t c = 0; c < N; ++c)
    for (int64_t e = 0; e < L; ++e) F[c + N * e] = Tx[c * L + e];
  if (L > 0) prmat(F, static_cast<int>(L), static_cast<int>(N), 0);
  arena_free(F);
  for (int64_t c = 0; c < N; ++c) {
    for (int s2 = 0; s2 < 2; ++s2) {
      const double t = s2 == 0 ? kStep : -kStep;
      double* a = s2 == 0 ? ap : am;
      double* p = s2 == 0 ? Pp : Pm;
      inv2_copy(x, xyz, N);
      inv2_copy(ax, axes, z.axes);
      x[c] += t;
      dm_x1b1(ax, x, codes, n);
      // The bond values follow dbond to first order instead of being recomputed. t carries the
      // sign of the step, so the two points lie on opposite sides.
      for (int64_t e = 0; e < Lb; ++e) b[e] = bond[e] + (dbond ? t * dbond[c * Lb + e] : 0);
      inv2_copy(a, ang, 2 * n1);
      inv2_copy(p, P, h);
      if (mode != 0) dm_atdd1(a, p, d, target, ax, x, atomw, codes, n);
      dm_tbdd1(s2 == 0 ? Tp : Tm, d, p, a, b, ax, x, atomw, pairw, consts, codes, n);
    }
    inv2_dphi(nphi, ap, am, ang, n1, 32768);
    for (int64_t e = 0; e < h; ++e) nP[e] = (Pp[e] - Pm[e]) * 32768;
    std::printf("%4d: max=%5.0e,%5.0e\n", static_cast<int>(c + 1), inv2_max(dphi + c * n1, nphi, n1),
                inv2_max(dP + c * h, nP, h));
    inv2_rows(dphi + c * n1, nphi, dd, n1, false);
    inv2_rows(dP + c * h, nP, dd, h, false);
    for (int64_t e = 0; e < L; ++e) nu[e] = (Tp[e] - Tm[e]) * 32768;
    std::printf("max=%5.0e\n", inv2_max(Tx + c * L, nu, L));
    inv2_rows(Tx + c * L, nu, diff, L, false);
  }
  arena_free(Tx);
}

// Checks the gradient and the second derivatives of y . T by the coordinates. When chain is set,
// the bond values count as functions of the coordinates, and their contributions have to be in g
// and H before the comparison; otherwise both sides hold them fixed.
void dm_tadd1h_test(const double* y, const double* d, const double* ang, const double* P, const double* target,
                    const double* bond, const double* axes, const double* xyz, const double* atomw, const double* pairw,
                    const double* consts, const int32_t* codes, const int32_t* elems, const DmData* params, int n,
                    int mode) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, h = z.h, n1 = z.n1, Lb = z.Lb, N = 3 * int64_t{n};
  const bool chain = mode != 0 && params != nullptr;
  const int64_t size = N * (N + 1) / 2 + N + Lb + 2 * N * Lb + L + 2 * n1 + h + N + z.axes + Lb + 1;
  double* H = arena_alloc<double>(size);
  for (int64_t e = 0; e < size; ++e) H[e] = 0;
  double *g = H + N * (N + 1) / 2, *q = g + N, *Bx = q + Lb, *Qx = Bx + N * Lb, *T = Qx + N * Lb, *a = T + L,
         *p = a + 2 * n1, *x = p + h, *ax = x + N, *b = ax + z.axes;
  dm_tadd1g(g, y, d, ang, P, target, bond, axes, xyz, atomw, pairw, consts, codes, n);
  dm_tadd1h(H, y, d, ang, P, target, bond, axes, xyz, atomw, pairw, consts, codes, n);
  if (chain) {
    dm_tadd1p(q, y, d, P, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
    dm_eb1x(g, q, xyz, codes, elems, params, n);
    dm_eb1xx(H, q, xyz, codes, elems, params, n);
    dm_b1x(Bx, xyz, codes, elems, params, n);
    // Halved so that Qx gets the direct coordinate change of q plus half of its change through the
    // bond values. The symmetric sum below counts the latter twice, which makes it whole. For f =
    // b^2 with b = x, Bx = 0.5 gives Qx = 1, and the sum 1 * 1 + 1 * 1 = 2 is the second
    // derivative.
    for (int64_t e = 0; e < N * Lb; ++e) Bx[e] *= 0.5;
    dm_tadd1px(Qx, y, d, P, ang, bond, Bx, axes, xyz, atomw, pairw, consts, codes, n);
    // The products below need the full bond derivatives again.
    for (int64_t e = 0; e < N * Lb; ++e) Bx[e] *= 2;
    for (int64_t r = 0; r < N; ++r)
      for (int64_t c = 0; c <= r; ++c) {
        double v = 0;
        for (int64_t e = 0; e < Lb; ++e) v += Bx[r * Lb + e] * Qx[c * Lb + e] + Qx[r * Lb + e] * Bx[c * Lb + e];
        H[r * (r + 1) / 2 + c] += v;
      }
  }
  inv2_Move mv{x, ax, b};
  auto value = [&](int64_t k, double sk, int64_t l, double sl) {
    inv2_move(mv, k, sk, l, sl, xyz, axes, bond, codes, elems, chain ? params : nullptr, n);
    inv2_copy(a, ang, 2 * n1);
    inv2_copy(p, P, h);
    // dm_tadd1 updates the blocks and angles and evaluates T in one call, which is why fresh
    // copies of P and ang go in for each geometry.
    dm_tadd1(T, p, a, d, target, b, ax, x, atomw, pairw, consts, codes, n);
    double v = 0;
    for (int64_t e = 0; e < L; ++e) v += y[e] * T[e];
    return v;
  };
  dm_print_difference_check(g, H, N, value);
  arena_free(H);
}

void dm_taydd1x_test(const double* y, const double* d, const double* P, const double* ang, const double* target,
                     const double* bond, const double* axes, const double* xyz, const double* atomw,
                     const double* pairw, const double* consts, const int32_t* codes, const int32_t* elems,
                     const DmData* params, int n, int mode) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, h = z.h, n1 = z.n1, Lb = z.Lb, N = 3 * int64_t{n};
  const bool chain = mode != 0 && params != nullptr;
  const int64_t size = N * L + N * Lb + 5 * L + 2 * n1 + h + N + z.axes + Lb + 1;
  double* W = arena_alloc<double>(size);
  for (int64_t e = 0; e < size; ++e) W[e] = 0;
  double *Bx = W + N * L, *wp = Bx + N * Lb, *wm = wp + L, *nu = wm + L, *diff = nu + L, *T = diff + L, *a = T + L,
         *p = a + 2 * n1, *x = p + h, *ax = x + N, *b = ax + z.axes;
  if (chain) dm_b1x(Bx, xyz, codes, elems, params, n);
  // Bx is passed only when chain is set, so the analytic side contains the bond response exactly
  // when inv2_move recomputes the bond values.
  dm_taydd1x(W, y, d, P, ang, target, bond, chain ? Bx : nullptr, axes, xyz, atomw, pairw, consts, codes, n);
  inv2_Move mv{x, ax, b};
  constexpr double hs = 0x1p-10;
  for (int64_t c = 0; c < N; ++c) {
    for (int s2 = 0; s2 < 2; ++s2) {
      inv2_move(mv, c, s2 == 0 ? hs : -hs, -1, 0, xyz, axes, bond, codes, elems, chain ? params : nullptr, n);
      inv2_copy(a, ang, 2 * n1);
      inv2_copy(p, P, h);
      // Called for its effect on p and a; T itself is not read in this routine. dm_taydd1 then
      // works with the blocks and angles of the moved geometry.
      dm_tadd1(T, p, a, d, target, b, ax, x, atomw, pairw, consts, codes, n);
      dm_taydd1(s2 == 0 ? wp : wm, y, d, p, a, b, ax, x, atomw, pairw, consts, codes, n);
    }
    // The step here is 2^-10, so the two points lie 2^-9 apart and the factor is 512, not the
    // 32768 that goes with kStep.
    for (int64_t e = 0; e < L; ++e) nu[e] = (wp[e] - wm[e]) * 512;
    std::printf("%3d: max=%5.0e\n", static_cast<int>(c + 1), inv2_max(W + c * L, nu, L));
    inv2_rows(W + c * L, nu, diff, L, true);
  }
  arena_free(W);
}

// Follows the scheme of dm_taydd1x_test for the gradient of y . T by the bond values, which has Lb
// entries for each coordinate. It steps by kStep, so the factor is 32768 again.
void dm_tadd1px_test(const double* y, const double* d, const double* P, const double* ang, const double* target,
                     const double* bond, const double* axes, const double* xyz, const double* atomw,
                     const double* pairw, const double* consts, const int32_t* codes, const int32_t* elems,
                     const DmData* params, int n, int mode) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, h = z.h, n1 = z.n1, Lb = z.Lb, N = 3 * int64_t{n};
  const bool chain = mode != 0 && params != nullptr;
  const int64_t size = 2 * N * Lb + 4 * Lb + L + 2 * n1 + h + N + z.axes + Lb + 1;
  double* Q = arena_alloc<double>(size);
  for (int64_t e = 0; e < size; ++e) Q[e] = 0;
  double *Bx = Q + N * Lb, *qp = Bx + N * Lb, *qm = qp + Lb, *nu = qm + Lb, *diff = nu + Lb, *T = diff + Lb, *a = T + L,
         *p = a + 2 * n1, *x = p + h, *ax = x + N, *b = ax + z.axes;
  if (chain) dm_b1x(Bx, xyz, codes, elems, params, n);
  dm_tadd1px(Q, y, d, P, ang, bond, chain ? Bx : nullptr, axes, xyz, atomw, pairw, consts, codes, n);
  inv2_Move mv{x, ax, b};
  for (int64_t c = 0; c < N; ++c) {
    for (int s2 = 0; s2 < 2; ++s2) {
      inv2_move(mv, c, s2 == 0 ? kStep : -kStep, -1, 0, xyz, axes, bond, codes, elems, chain ? params : nullptr, n);
      inv2_copy(a, ang, 2 * n1);
      inv2_copy(p, P, h);
      // As in dm_taydd1x_test, this call brings p and a to the moved geometry before the gradient
      // is taken there; T is only a work array.
      dm_tadd1(T, p, a, d, target, b, ax, x, atomw, pairw, consts, codes, n);
      dm_tadd1p(s2 == 0 ? qp : qm, y, d, p, a, b, ax, x, atomw, pairw, consts, codes, n);
    }
    for (int64_t e = 0; e < Lb; ++e) nu[e] = (qp[e] - qm[e]) * 32768;
    std::printf("%3d: max=%5.0e\n", static_cast<int>(c + 1), inv2_max(Q + c * Lb, nu, Lb));
    inv2_rows(Q + c * Lb, nu, diff, Lb, true);
  }
  arena_free(Q);
}

}  // namespace qv
