// Symmetric tridiagonal eigenpairs by divide and conquer (Cuppen, Numer.
// Math. 36 (1981) 177; with the eigenvector formula of Gu and Eisenstat,
// SIAM J. Matrix Anal. Appl. 16 (1995) 172, which keeps the vectors
// orthogonal to working precision however close the eigenvalues).
//
// Split T at h = m/2 with beta = T(h, h-1), rho = |beta|:
//   T = diag(T1, T2) + rho v v^T,  v = e_{h-1} + sign(beta) e_h,
// where T1 and T2 have rho taken off their touching diagonal entries. With
// T1 = Q1 D1 Q1^T and T2 = Q2 D2 Q2^T (recursively; blocks of at most 32
// rows by implicit QR steps), T = Q (D + rho z z^T) Q^T with Q = diag(Q1, Q2)
// and z = Q^T v: the last row of Q1 and sign(beta) times the first row of Q2.
//
// Deflation (D + rho z z^T, |z| = 1, tol = 8 eps max(|D|, rho)): a pair with
// rho |z_j| <= tol keeps (D_j, q_j); two neighbours in ascending order whose
// plane rotation zeroing z_p leaves an off-diagonal |c s (D_j - D_p)| <= tol
// are rotated and p kept. The other k eigenvalues are the roots of
//   f(x) = 1 + sum_j w_j / (D_j - x),  w_j = rho z_j^2,
// one in each (D_i, D_{i+1}) and the last in (D_{k-1}, D_{k-1} + rho). Each
// root x = D_o + tau is held relative to its nearer pole D_o, so that every
// D_j - x = (D_j - D_o) - tau is accurate to a few ulps; tau comes from a
// bracketed iteration on the two-pole rational model of f (matching value and
// slope of the parts below and above the root; R.-C. Li, LAPACK Working Note
// 89, 1994). From the roots, the vector
//   zh_j^2 = prod_i (x_i - D_j) / (rho prod_{l != j} (D_l - D_j))
// is the exact rank-one vector for which the computed roots are eigenvalues,
// and the eigenvectors u_i = (zh_j / (D_j - x_i))_j / norm are then
// orthogonal to working precision. The merged vectors are Q_k U (k the kept
// columns), formed with mulmm in two products, for the rows of Q1 and of Q2,
// over only the columns that reach those rows.
//
// T is first scaled by a power of two to largest entry ~1 (exact), so the
// squares and products stay far from the exponent limits.
//
// Working storage (arena): the kept columns of Q, at most m^2 doubles, the
// secular vectors and their products in column blocks of 256 (2 x 256 m),
// and O(m) scalars.
// Tests: tests/numlib/numerics/tridiagonal_test.cpp and eigen_solver_test.cpp
// (orthogonality and residual against fixed bounds, closed forms, prescribed
// spectra).
#include "numlib/numerics/divide_conquer.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "numlib/numerics/vector_lanes.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kEps = DBL_EPSILON;
constexpr int kLeaf = 32;          // blocks up to this order go to implicit QR
constexpr int kColumnBlock = 256;  // secular eigenvectors formed per product
constexpr double kDeflate = 8.0;   // deflation tolerance in eps max(|D|, rho)
constexpr int kMaxQrSteps = 40;    // implicit QR steps per eigenvalue, at most
constexpr int kMaxSecularSteps = 200;

// Which rows of the merged block a column reaches.
enum Reach : int { kTop = 1, kBottom = 2, kBoth = 3 };

struct Work {
  double* z;      // m: rank-one vector
  double* D;      // m: kept poles, ascending
  double* w;      // m: rho z_j^2 of the kept poles
  double* zh;     // m: running products, then the Gu-Eisenstat vector
  double* tau;    // m: roots relative to their origin
  double* delta;  // m: D_j - x for one root
  double* src;    // m^2: kept columns of Q, rows of Q1 then rows of Q2
  double* U;      // m x kColumnBlock: secular eigenvectors
  double* T;      // m x kColumnBlock: merged vectors before they return to Q
  int* order;     // m: columns by ascending D
  int* kept;      // m: kept columns, ascending D
  int* origin;    // m: pole index of each root
  int* reach;     // m: Reach of each column
  int* group;     // m: kept index by group (top only, both, bottom only)
};

inline void rotate_pair(double* x, double* y, int64_t n, double c, double s) {
  for (int64_t i = 0; i < n; ++i) {
    const double a = x[i], b = y[i];
    x[i] = c * a + s * b;
    y[i] = c * b - s * a;
  }
}

// Implicit QR steps with Wilkinson's shift on the block of order m (d, and
// f[i] = T(i, i+1)); the rotations accumulate into the m vectors at
// Q + j ldq, which hold the identity on entry. Eigenvalues are left in d,
// unordered.
void qr_leaf(double* d, double* f, double* Q, int m, int64_t ldq) {
  auto negligible = [&](int i) { return std::fabs(f[i]) <= kEps * (std::fabs(d[i]) + std::fabs(d[i + 1])); };
  int hi = m - 1;
  for (int steps = 0; hi > 0 && steps < kMaxQrSteps * m;) {
    if (negligible(hi - 1)) {
      f[hi - 1] = 0.0;
      --hi;
      continue;
    }
    int lo = hi - 1;
    while (lo > 0 && !negligible(lo - 1)) --lo;
    if (lo > 0) f[lo - 1] = 0.0;
    ++steps;
    // The eigenvalue of the trailing 2 x 2 block nearer to d[hi].
    const double half = 0.5 * (d[hi - 1] - d[hi]);
    const double fh = f[hi - 1];
    const double mu = d[hi] - fh * (fh / (half + std::copysign(std::hypot(half, fh), half)));
    double x = d[lo] - mu;
    double y = f[lo];
    for (int k = lo; k < hi; ++k) {
      const double r = std::hypot(x, y);
      const double c = r > 0.0 ? x / r : 1.0;
      const double s = r > 0.0 ? y / r : 0.0;
      if (k > lo) f[k - 1] = r;
      const double a = d[k], b = f[k], g = d[k + 1];
      d[k] = c * c * a + 2.0 * c * s * b + s * s * g;
      d[k + 1] = s * s * a - 2.0 * c * s * b + c * c * g;
      f[k] = c * s * (g - a) + (c * c - s * s) * b;
      if (k + 1 < hi) {
        x = f[k];
        y = s * f[k + 1];
        f[k + 1] *= c;
      }
      rotate_pair(Q + k * ldq, Q + (k + 1) * ldq, m, c, s);
    }
  }
}

// The O(k) loops of the secular equation, in four lanes (vector_lanes.hpp).
// For j in [j0, j1): delta_j = (D_j - Do) - tau (stored), sums[0] += w_j /
// delta_j and sums[1] += w_j / delta_j^2.
[[gnu::always_inline]] inline void secular_body(const double* D, const double* w, double Do, double tau, int64_t j0,
                                                int64_t j1, double* delta, double* sums) {
  v4 s, ds, one, vo, vt;
  splat(s, 0.0);
  splat(ds, 0.0);
  splat(one, 1.0);
  splat(vo, Do);
  splat(vt, tau);
  int64_t j = j0;
  for (; j + 4 <= j1; j += 4) {
    v4 dj, wj;
    load(dj, D + j);
    load(wj, w + j);
    const v4 dl = (dj - vo) - vt;
    store(delta + j, dl);
    const v4 r = one / dl;
    const v4 t = wj * r;
    s += t;
    ds += t * r;
  }
  double ts = 0.0, tds = 0.0;
  for (; j < j1; ++j) {
    delta[j] = (D[j] - Do) - tau;
    const double r = 1.0 / delta[j];
    const double t = w[j] * r;
    ts += t;
    tds += t * r;
  }
  sums[0] = lanes(s) + ts;
  sums[1] = lanes(ds) + tds;
}

// zh_j *= -delta_j / (c - g D_j) for j in [j0, j1), g = 1 or 0.
[[gnu::always_inline]] inline void ratio_body(double* zh, const double* delta, const double* D, double c, double g,
                                              int64_t j0, int64_t j1) {
  v4 vc, vg;
  splat(vc, c);
  splat(vg, g);
  int64_t j = j0;
  for (; j + 4 <= j1; j += 4) {
    v4 z, dl, dj;
    load(z, zh + j);
    load(dl, delta + j);
    load(dj, D + j);
    store(zh + j, z * (-dl / (vc - vg * dj)));
  }
  for (; j < j1; ++j) zh[j] *= -delta[j] / (c - g * D[j]);
}

// u_j = zh_j / ((D_j - Do) - tau) for j in [0, k).
[[gnu::always_inline]] inline void column_body(double* u, const double* zh, const double* D, double Do, double tau,
                                               int64_t k) {
  v4 vo, vt;
  splat(vo, Do);
  splat(vt, tau);
  int64_t j = 0;
  for (; j + 4 <= k; j += 4) {
    v4 z, dj;
    load(z, zh + j);
    load(dj, D + j);
    store(u + j, z / ((dj - vo) - vt));
  }
  for (; j < k; ++j) u[j] = zh[j] / ((D[j] - Do) - tau);
}

#define QV_LANES_AVX2 __attribute__((target("avx2")))
QV_LANES_AVX2 void secular_avx2(const double* D, const double* w, double Do, double tau, int64_t j0, int64_t j1,
                                double* delta, double* sums) {
  secular_body(D, w, Do, tau, j0, j1, delta, sums);
}
void secular_portable(const double* D, const double* w, double Do, double tau, int64_t j0, int64_t j1, double* delta,
                      double* sums) {
  secular_body(D, w, Do, tau, j0, j1, delta, sums);
}
QV_LANES_AVX2 void ratio_avx2(double* zh, const double* delta, const double* D, double c, double g, int64_t j0,
                              int64_t j1) {
  ratio_body(zh, delta, D, c, g, j0, j1);
}
void ratio_portable(double* zh, const double* delta, const double* D, double c, double g, int64_t j0, int64_t j1) {
  ratio_body(zh, delta, D, c, g, j0, j1);
}
QV_LANES_AVX2 void column_avx2(double* u, const double* zh, const double* D, double Do, double tau, int64_t k) {
  column_body(u, zh, D, Do, tau, k);
}
void column_portable(double* u, const double* zh, const double* D, double Do, double tau, int64_t k) {
  column_body(u, zh, D, Do, tau, k);
}
#undef QV_LANES_AVX2

void secular_sums(const double* D, const double* w, double Do, double tau, int64_t j0, int64_t j1, double* delta,
                  double* sums) {
  (lane_level() > 0 ? secular_avx2 : secular_portable)(D, w, Do, tau, j0, j1, delta, sums);
}
void ratio_update(double* zh, const double* delta, const double* D, double c, double g, int64_t j0, int64_t j1) {
  (lane_level() > 0 ? ratio_avx2 : ratio_portable)(zh, delta, D, c, g, j0, j1);
}
void secular_column(double* u, const double* zh, const double* D, double Do, double tau, int64_t k) {
  (lane_level() > 0 ? column_avx2 : column_portable)(u, zh, D, Do, tau, k);
}

// Root i of f (see the top) among k poles D (ascending) with weights w > 0,
// wsum = sum w: returns tau and sets *o, with the root x = D[*o] + tau; delta
// receives D_j - x = (D_j - D_o) - tau.
double secular_root(const double* D, const double* w, double wsum, int k, int i, int* o, double* delta) {
  if (k == 1) {
    *o = 0;
    delta[0] = -w[0];
    return w[0];
  }
  const bool last = i == k - 1;
  // Poles of the model: those next below (p1) and above (p2) the root; for
  // the last root both lie below. psi and phi: the parts of f - 1 from the
  // poles up to p1 and from those after it, with their slopes.
  const int p1 = last ? i - 1 : i;
  const int p2 = last ? i : i + 1;
  double sums[4];  // psi, dpsi, phi, dphi
  double Do, tau, lo, hi;
  auto evaluate = [&] {
    secular_sums(D, w, Do, tau, 0, p1 + 1, delta, sums);
    secular_sums(D, w, Do, tau, p1 + 1, k, delta, sums + 2);
  };
  if (last) {
    *o = i;
    Do = D[i];
    lo = 0.0;
    hi = wsum;  // f(D_{k-1} + wsum) >= 0
    tau = 0.5 * wsum;
    evaluate();
  } else {
    // The sign of f at the midpoint names the nearer pole; the sums there,
    // taken from D_i, also serve the first step from the other one.
    const double half = 0.5 * (D[i + 1] - D[i]);
    Do = D[i];
    tau = half;
    evaluate();
    if (1.0 + sums[0] + sums[2] >= 0.0) {
      *o = i;
      lo = 0.0;
      hi = half;
    } else {
      *o = i + 1;
      Do = D[i + 1];
      tau = -half;
      lo = -half;
      hi = 0.0;
    }
  }
  for (int step = 0; step < kMaxSecularSteps; ++step) {
    if (step > 0) evaluate();
    const double psi = sums[0], dpsi = sums[1], phi = sums[2], dphi = sums[3];
    const double f = 1.0 + psi + phi;
    const double bound = kEps * (8.0 * (1.0 + std::fabs(psi) + std::fabs(phi)) + std::fabs(tau) * (dpsi + dphi));
    if (std::fabs(f) <= bound) break;
    if (f < 0.0)
      lo = tau;
    else
      hi = tau;
    // f ~ c + s1 / (D_p1 - x') + s2 / (D_p2 - x'), matched in value at x and,
    // through s1 and s2, in the slopes of the parts below and above the root
    // (quadratic convergence from both sides). The first step keeps the
    // origin's own weight exact instead, which starts well even beside a
    // pole of small weight. The model's root is solved for directly
    // as t = x' - D_o, so that a root a few ulps from its pole is not lost
    // to cancellation in tau + step: with G = D_other - D_o,
    //   c t^2 - A t + B = 0,  A = c G + s_o + s_other,  B = s_o G,
    // and the root taken is the one inside the bracket (which also fixes
    // its side of the origin).
    const double d1 = delta[p1], d2 = delta[p2];
    const double s1 = step == 0 && *o == p1 ? w[p1] : d1 * d1 * dpsi;
    const double s2 = step == 0 && *o == p2 ? w[p2] : d2 * d2 * dphi;
    const double c = f - s1 / d1 - s2 / d2;
    const bool low = *o == p1;
    const double so = low ? s1 : s2, sx = low ? s2 : s1;
    const double G = D[low ? p2 : p1] - Do;
    const double A = c * G + so + sx, B = so * G;
    const double q = 0.5 * (A + std::copysign(std::sqrt(std::fmax(A * A - 4.0 * B * c, 0.0)), A));
    double next = q != 0.0 ? B / q : 0.0;
    if (!(next > lo && next < hi) && c != 0.0) next = q / c;
    if (!(next > lo && next < hi)) {
      next = 0.5 * (lo + hi);
    } else if (std::fabs(next - tau) <= kEps * std::fabs(tau)) {
      tau = next;  // a step within rounding: converged (the steps shrink quadratically)
      break;
    }
    if (next == tau || next <= lo || next >= hi) break;  // the bracket holds no other double
    tau = next;
  }
  for (int j = 0; j < k; ++j) delta[j] = (D[j] - Do) - tau;
  return tau;
}

// Merges the solved halves [0, h) and [h, m) of the block (d, Q) coupled by
// beta into the eigenpairs of the block; d and Q unordered on both sides.
void merge(double* d, double* Q, int m, int h, double beta, int64_t ldq, const Work& wk) {
  const double rho = 2.0 * std::fabs(beta);  // with |z| = 1
  const double sign = beta < 0.0 ? -1.0 : 1.0;
  const double rs = std::sqrt(0.5);
  for (int j = 0; j < m; ++j) {
    wk.z[j] = j < h ? rs * Q[j * ldq + h - 1] : sign * rs * Q[j * ldq + h];
    wk.reach[j] = j < h ? kTop : kBottom;
    wk.order[j] = j;
  }
  std::sort(wk.order, wk.order + m, [&](int a, int b) { return d[a] < d[b]; });
  double dmax = 0.0;
  for (int j = 0; j < m; ++j) dmax = std::fmax(dmax, std::fabs(d[j]));
  const double tol = kDeflate * kEps * std::fmax(dmax, rho);

  // Deflation, in ascending order of d.
  int k = 0;
  int prev = -1;
  for (int t = 0; t < m; ++t) {
    const int j = wk.order[t];
    if (rho * std::fabs(wk.z[j]) <= tol) continue;
    if (prev >= 0) {
      const double r = std::hypot(wk.z[prev], wk.z[j]);
      const double c = wk.z[j] / r, s = -wk.z[prev] / r;
      if (std::fabs(c * s * (d[j] - d[prev])) <= tol) {
        // q_p' = c q_p + s q_j, q_j' = c q_j - s q_p; z_p' = 0, z_j' = r.
        const int reach = wk.reach[prev] | wk.reach[j];
        const int64_t r0 = reach == kBottom ? h : 0, r1 = reach == kTop ? h : m;
        rotate_pair(Q + prev * ldq + r0, Q + j * ldq + r0, r1 - r0, c, s);
        const double dp = d[prev], dj = d[j];
        d[prev] = c * c * dp + s * s * dj;
        d[j] = s * s * dp + c * c * dj;
        wk.z[prev] = 0.0;
        wk.z[j] = r;
        wk.reach[prev] = wk.reach[j] = reach;
      } else {
        wk.kept[k++] = prev;
      }
    }
    prev = j;
  }
  if (prev >= 0) wk.kept[k++] = prev;
  if (k == 0) return;

  // The secular equation of the kept poles.
  double wsum = 0.0;
  for (int i = 0; i < k; ++i) {
    const int j = wk.kept[i];
    wk.D[i] = d[j];
    wk.w[i] = rho * wk.z[j] * wk.z[j];
    wsum += wk.w[i];
    wk.zh[i] = 1.0;
  }
  for (int i = 0; i < k; ++i) {
    wk.tau[i] = secular_root(wk.D, wk.w, wsum, k, i, &wk.origin[i], wk.delta);
    // Factor i of each zh_j^2, paired so that every factor stays near 1:
    // (x_i - D_j) / (D_i - D_j) for j > i, / (D_{i+1} - D_j) for j <= i, and
    // / rho for the last root.
    if (i < k - 1) {
      ratio_update(wk.zh, wk.delta, wk.D, wk.D[i + 1], 1.0, 0, i + 1);
      ratio_update(wk.zh, wk.delta, wk.D, wk.D[i], 1.0, i + 1, k);
    } else {
      ratio_update(wk.zh, wk.delta, wk.D, rho, 0.0, 0, k);
    }
  }
  for (int j = 0; j < k; ++j) wk.zh[j] = std::copysign(std::sqrt(std::fmax(wk.zh[j], 0.0)), wk.z[wk.kept[j]]);

  // Kept columns by reach: top only, both, bottom only. The rows of Q1 see
  // the first two groups, the rows of Q2 the last two.
  int ntop = 0, nboth = 0;
  for (int i = 0; i < k; ++i) ntop += wk.reach[wk.kept[i]] == kTop;
  for (int i = 0; i < k; ++i) nboth += wk.reach[wk.kept[i]] == kBoth;
  {
    int at[3] = {0, ntop, ntop + nboth};
    for (int i = 0; i < k; ++i) {
      const int r = wk.reach[wk.kept[i]];
      wk.group[at[r == kTop ? 0 : r == kBoth ? 1 : 2]++] = i;
    }
  }
  // The kept columns as rows (S1: nq1 x h, S2: nq2 x (m - h)), the layout in
  // which the products read them fastest.
  const int nq1 = ntop + nboth, nq2 = k - ntop;
  double* S1 = wk.src;
  double* S2 = wk.src + int64_t{h} * nq1;
  for (int g = 0; g < nq1; ++g) {
    const double* q = Q + wk.kept[wk.group[g]] * ldq;
    for (int64_t r = 0; r < h; ++r) S1[g + r * nq1] = q[r];
  }
  for (int g = 0; g < nq2; ++g) {
    const double* q = Q + wk.kept[wk.group[ntop + g]] * ldq + h;
    for (int64_t r = 0; r < m - h; ++r) S2[g + r * nq2] = q[r];
  }

  for (int i0 = 0; i0 < k; i0 += kColumnBlock) {
    const int nc = std::min(kColumnBlock, k - i0);
    for (int c = 0; c < nc; ++c) {
      const int i = i0 + c;
      const double Do = wk.D[wk.origin[i]];
      double* u = wk.U + int64_t{c} * k;
      secular_column(wk.delta, wk.zh, wk.D, Do, wk.tau[i], k);
      for (int g = 0; g < k; ++g) u[g] = wk.delta[wk.group[g]];
      scale(u, k, 1.0 / std::sqrt(dot(u, u, k)));
    }
    mulmm_ld(S1, nq1, -1, wk.U, k, 1, wk.T, m, h, nq1, nc, 1.0, 0.0);
    mulmm_ld(S2, nq2, -1, wk.U + ntop, k, 1, wk.T + h, m, m - h, nq2, nc, 1.0, 0.0);
    for (int c = 0; c < nc; ++c) {
      const int i = i0 + c;
      const int slot = wk.kept[i];
      copy(Q + slot * ldq, wk.T + int64_t{c} * m, m);
      d[slot] = wk.D[wk.origin[i]] + wk.tau[i];
    }
  }
}

// Eigenpairs of the block (d, e) of order m into d and the m vectors at Q.
void solve(double* d, const double* e, double* Q, int m, int64_t ldq, double* f, const Work& wk) {
  if (m <= kLeaf) {
    for (int j = 0; j < m; ++j) {
      clear(Q + j * ldq, m, 0.0);
      Q[j * ldq + j] = 1.0;
    }
    for (int i = 0; i + 1 < m; ++i) f[i] = e[i + 1];
    qr_leaf(d, f, Q, m, ldq);
    return;
  }
  const int h = m / 2;
  const double beta = e[h];
  d[h - 1] -= std::fabs(beta);
  d[h] -= std::fabs(beta);
  solve(d, e, Q, h, ldq, f, wk);
  solve(d + h, e + h, Q + h * ldq + h, m - h, ldq, f, wk);
  // The halves' vectors are zero outside their own rows.
  for (int j = 0; j < h; ++j) clear(Q + j * ldq + h, m - h, 0.0);
  for (int j = h; j < m; ++j) clear(Q + j * ldq, h, 0.0);
  merge(d, Q, m, h, beta, ldq, wk);
}

}  // namespace

void eigen3dc(double* d, const double* e, double* Q, int m, int ldq) {
  if (m <= 0) return;
  const int64_t lq = ldq;
  double big = 0.0;
  bool finite = true;
  for (int i = 0; i < m; ++i) {
    finite = finite && std::isfinite(d[i]) && (i == 0 || std::isfinite(e[i]));
    big = std::fmax(big, std::fmax(std::fabs(d[i]), i > 0 ? std::fabs(e[i]) : 0.0));
  }
  if (!finite || big == 0.0) {
    // Zero: the unit vectors. Non-finite entries propagate through d.
    for (int j = 0; j < m; ++j) {
      clear(Q + j * lq, m, 0.0);
      Q[j * lq + j] = 1.0;
    }
    return;
  }
  int exponent = 0;
  std::frexp(big, &exponent);
  const int64_t mm = m;
  const int64_t src = mm <= kLeaf ? 0 : mm * mm;
  double* work = arena_alloc<double>(8 * mm + src + 2 * mm * std::min(kColumnBlock, m));
  int* iwork = arena_alloc<int>(6 * mm);
  double* es = work;
  double* f = work + mm;
  Work wk{};
  wk.z = work + 2 * mm;
  wk.D = work + 3 * mm;
  wk.w = work + 4 * mm;
  wk.zh = work + 5 * mm;
  wk.tau = work + 6 * mm;
  wk.delta = work + 7 * mm;
  wk.src = work + 8 * mm;
  wk.U = wk.src + src;
  wk.T = wk.U + mm * std::min(kColumnBlock, m);
  wk.order = iwork;
  wk.kept = iwork + mm;
  wk.origin = iwork + 2 * mm;
  wk.reach = iwork + 3 * mm;
  wk.group = iwork + 4 * mm;
  int* perm = iwork + 5 * mm;

  for (int i = 0; i < m; ++i) d[i] = std::ldexp(d[i], -exponent);
  for (int i = 1; i < m; ++i) es[i] = std::ldexp(e[i], -exponent);
  solve(d, es, Q, m, lq, f, wk);
  for (int i = 0; i < m; ++i) d[i] = std::ldexp(d[i], exponent);

  // Ascending order: the permutation applied to the columns cycle by cycle,
  // through one spare column.
  for (int j = 0; j < m; ++j) perm[j] = j;
  std::stable_sort(perm, perm + m, [&](int a, int b) { return d[a] < d[b]; });
  double* spare = f;
  for (int j = 0; j < m; ++j) es[j] = d[j];
  for (int j = 0; j < m; ++j) d[j] = es[perm[j]];
  for (int start = 0; start < m; ++start) {
    if (perm[start] < 0 || perm[start] == start) continue;
    // Column start receives column perm[start], which receives column perm[perm[start]], ...
    copy(spare, Q + start * lq, m);
    int to = start;
    while (true) {
      const int from = perm[to];
      perm[to] = -1;
      if (from == start) {
        copy(Q + to * lq, spare, m);
        break;
      }
      copy(Q + to * lq, Q + from * lq, m);
      to = from;
    }
  }
  arena_free(work);
}

}  // namespace qv
