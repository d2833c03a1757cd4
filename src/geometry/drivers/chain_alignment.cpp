// Placing one structure of a chain: into the frame of its own weighted
// principal axes (axes kept as close as possible to the present ones), or
// rigidly onto a reference structure by Newton steps on three angles and
// three translations. Weights: 3 per atom, the atom's first one is used.
// Also starting chains in internal coordinates (PathInit).
// Tested by tests/geometry/drivers/chain_alignment_test.cpp.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/coordinate_sets.hpp"
#include "geometry/coordinates/displace.hpp"
#include "geometry/drivers/drivers.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kIterations = 512;
constexpr double kDone = 1e-10;
constexpr double kLargest = 0.1;  // largest change of one parameter per step
constexpr double kSingular = 1e-12;


// Works in place: shifts X to its weighted centroid and turns it onto the eigenvectors of its
// inertia tensor. New axes are matched by vector components, not by eigenvalue, so a structure
// already on its axes, with three distinct moments, keeps its x, y and z.
void orient(double* X, const double* w, int N) {
  double S[3] = {0.0, 0.0, 0.0}, W = 0.0;
  for (int a = 0; a < N; ++a) {
    for (int k = 0; k < 3; ++k) S[k] += w[3 * a] * X[3 * a + k];
    W += w[3 * a];
  }
  std::printf("d:\n");
  prmat(S, 1, -3, 0);
  if (W != 0.0)
    for (int a = 0; a < N; ++a)
      for (int k = 0; k < 3; ++k) X[3 * a + k] -= S[k] / W;
  // Lower triangle packed by rows: xx, yx, yy, zx, zy, zz.
  double I[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int a = 0; a < N; ++a) {
    const double m = w[3 * a], x = X[3 * a], y = X[3 * a + 1], z = X[3 * a + 2];
    I[0] += m * (y * y + z * z), I[1] -= m * x * y, I[2] += m * (x * x + z * z);
    I[3] -= m * x * z, I[4] -= m * y * z, I[5] += m * (x * x + y * y);
  }
  std::printf("H:\n");
  prmat(I, 3, 0, 0);
  double V[9], e[3];
  jacdiag(I, V, e, 3, 0);
  double* ax[3] = {V, V + 3, V + 6};  // e, f, h
  // The vector with the largest x component becomes the new x axis, then the larger y component
  // decides between the other two. With x components 0.1, -0.9, 0.4 the first swap brings -0.9 to
  // the front and 0.4 does not displace it.
  if (std::fabs(ax[1][0]) > std::fabs(ax[0][0])) std::swap(ax[0], ax[1]);
  if (std::fabs(ax[2][0]) > std::fabs(ax[0][0])) std::swap(ax[0], ax[2]);
  if (std::fabs(ax[2][1]) > std::fabs(ax[1][1])) std::swap(ax[1], ax[2]);
  double R[9];
  for (int i = 0; i < 3; ++i) {
    // The sign of an eigenvector is arbitrary, so new axis i is pointed to the positive side of
    // old axis i.
    const double sign = ax[i][i] < 0.0 ? -1.0 : 1.0;
    for (int k = 0; k < 3; ++k) R[3 * i + k] = sign * ax[i][k];
  }
  prmat(R, 3, -3, 0);
  for (int a = 0; a < N; ++a) {
    // Copied first, because X is overwritten while the old position is still needed.
    const double p[3] = {X[3 * a], X[3 * a + 1], X[3 * a + 2]};
    for (int i = 0; i < 3; ++i) X[3 * a + i] = R[3 * i] * p[0] + R[3 * i + 1] * p[1] + R[3 * i + 2] * p[2];
  }
}

// Minimises the weighted sum of squared distances to ref, changing X in place. A pass ends by
// moving X, so the angles start from zero again in the next one and derivatives at zero are
// enough. With total weight zero X is left as it is.
void superpose(const double* ref, double* X, const double* w, int N) {
  double W = 0.0, t[3] = {0.0, 0.0, 0.0}, c[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < N; ++a) {
    W += w[3 * a];
    // Subtracting t / W brings the centroid of X onto that of ref; c, the centroid of ref, stays
    // the turning centre in later passes.
    for (int k = 0; k < 3; ++k) t[k] += w[3 * a] * (X[3 * a + k] - ref[3 * a + k]), c[k] += w[3 * a] * ref[3 * a + k];
  }
  if (W == 0.0) return;
  for (int a = 0; a < N; ++a)
    for (int k = 0; k < 3; ++k) X[3 * a + k] -= t[k] / W;
  for (int k = 0; k < 3; ++k) c[k] /= W;
  for (int iter = 0; iter < kIterations; ++iter) {
    // Parameters: angles about z, y, x through c, then translations x, y, z.
    double d2 = 0.0, g[6] = {}, H[21] = {};
    for (int a = 0; a < N; ++a) {
      const double m = w[3 * a];
      const double p[3] = {X[3 * a] - c[0], X[3 * a + 1] - c[1], X[3 * a + 2] - c[2]};
      const double r[3] = {X[3 * a] - ref[3 * a], X[3 * a + 1] - ref[3 * a + 1], X[3 * a + 2] - ref[3 * a + 2]};
      // Row i is the change of the position with parameter i. Signs and the mixed entries of S
      // belong to the turns at the end of the pass, z first, then y, then x; a change of order
      // there must be made here too.
      const double D[6][3] = {{p[1], -p[0], 0.0}, {p[2], 0.0, -p[0]}, {0.0, p[2], -p[1]},
                              {1.0, 0.0, 0.0},    {0.0, 1.0, 0.0},    {0.0, 0.0, 1.0}};
      // Second derivatives of the turned position over two angles at zero.
      const double S[3][3][3] = {{{-p[0], -p[1], 0.0}, {0.0, 0.0, -p[1]}, {0.0, 0.0, p[0]}},
                                 {{0.0, 0.0, -p[1]}, {-p[0], 0.0, -p[2]}, {0.0, -p[0], 0.0}},
                                 {{0.0, 0.0, p[0]}, {0.0, -p[0], 0.0}, {0.0, -p[1], -p[2]}}};
      d2 += m * (r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
      for (int i = 0; i < 6; ++i) {
        g[i] += 2.0 * m * (r[0] * D[i][0] + r[1] * D[i][1] + r[2] * D[i][2]);
        for (int j = 0; j <= i; ++j) {
          double h = D[i][0] * D[j][0] + D[i][1] * D[j][1] + D[i][2] * D[j][2];
          // The residual term completes the second derivative of d2; translations enter linearly
          // and need none.
          if (i < 3) h += r[0] * S[i][j][0] + r[1] * S[i][j][1] + r[2] * S[i][j][2];
          H[packed_index(i, j)] += 2.0 * m * h;
        }
      }
    }
    double V[36], e[6], step[6] = {};
    jacdiag(H, V, e, 6, 0);
    for (int k = 0; k < 6; ++k) {
      // A direction without curvature, such as turning a linear structure about its own axis,
      // would give an unbounded step and is left out.
      if (std::fabs(e[k]) < kSingular) continue;
      double gv = 0.0;
      for (int i = 0; i < 6; ++i) gv += g[i] * V[6 * k + i];
      for (int i = 0; i < 6; ++i) step[i] -= gv / e[k] * V[6 * k + i];
    }
    double gmax = 0.0, xmax = 0.0;
    for (int i = 0; i < 6; ++i) gmax = std::fmax(gmax, std::fabs(g[i])), xmax = std::fmax(xmax, std::fabs(step[i]));
    std::printf(" iter %3d: d = %16.12lf, g = %16.12lf, x = %16.12lf\n", iter, std::sqrt(d2), gmax, xmax);
    // Tests the uncut step; a step that passes is not applied.
    if (xmax < kDone) break;
    // Scaling the whole step keeps its direction: a largest entry of 0.5 gives the factor 0.2 and
    // becomes 0.1.
    if (xmax > kLargest)
      for (double& s : step) s *= kLargest / xmax;
    const double cz = std::cos(step[0]), sz = std::sin(step[0]);
    const double cy = std::cos(step[1]), sy = std::sin(step[1]);
    const double cx = std::cos(step[2]), sx = std::sin(step[2]);
    for (int a = 0; a < N; ++a) {
      const double px = X[3 * a] - c[0], py = X[3 * a + 1] - c[1], pz = X[3 * a + 2] - c[2];
      const double x1 = cz * px + sz * py, y1 = -sz * px + cz * py;
      const double x2 = cy * x1 + sy * pz, z2 = cy * pz - sy * x1;
      const double y3 = cx * y1 + sx * z2, z3 = cx * z2 - sx * y1;
      X[3 * a] = x2 + c[0] + step[3];
      X[3 * a + 1] = y3 + c[1] + step[4];
      X[3 * a + 2] = z3 + c[2] + step[5];
    }
  }
}

}  // namespace

void collimate(const double* ref, double* X, const double* w, int N) {
  if (ref)
    superpose(ref, X, w, N);
  else
    orient(X, w, N);
}

}  // namespace qv

// Starting chains: straight in redundant internal coordinates between the two
// end structures, the points moved along that line until consecutive
// structures, each laid onto its predecessor, are equally far apart.
namespace qv {

namespace {

constexpr int kSpacingSteps = 24;
constexpr double kSpacingDone = 1e-8;
constexpr double kWStretch = 1.0, kWBend = 0.125, kWTorsion = 0.03125;

// Pointers to the caller's arrays and into the work block of PathInit, with nothing owned here.
// The n structures lie one after another in X, m coordinates apiece; R0 + s dR is the target at s,
// with s = 0 the first end and s = 1 the last.
struct LineChain {
  double* X;
  const double* w;
  const int32_t* K;
  int N, m, n, nk;
  double *R0, *dR, *cw, *target, *s, *q, *v;
};

// Structure i on the line at s_i, laid onto structure i - 1: q_i and
// v_i = 2 w (X_i - X_{i-1}).
void place(LineChain& c, int i) {
  // Needs i >= 1 and structure i - 1 already in its final place, since the fit and q_i refer to
  // it; callers therefore go upward in i.
  double* Xi = c.X + static_cast<int64_t>(c.m) * i;
  const double* Xp = Xi - c.m;
  for (int k = 0; k < c.nk; ++k) c.target[k] = c.R0[k] + c.s[i] * c.dR[k];
  displace(Xi, c.target, c.cw, c.K, c.m, c.nk, 1);
  collimate(Xp, Xi, c.w, c.N);
  double* vi = c.v + static_cast<int64_t>(c.m) * i;
  c.q[i] = 0.0;
  for (int k = 0; k < c.m; ++k) {
    const double d = Xi[k] - Xp[k];
    c.q[i] += c.w[k] * d * d;
    vi[k] = 2.0 * c.w[k] * d;
  }
}

}  // namespace

// On entry the two end structures must be in X; the inner ones are overwritten. The last one is
// rebuilt too, as the point s = 1 laid onto its predecessor. For n = 2 there is no spacing to
// adjust and the end is just placed.
void PathInit(double* X, const double* w, const int32_t* Z, int32_t* K, int m, int n, int nK) {
  if (n < 2) return;
  const int N = m / 3;
  int32_t* own = nullptr;
  // Without a list from the caller, one is built from both ends; own stays null otherwise, which
  // decides the release at the end.
  if (nK <= 0) {
    const int cap = 64 * m;
    own = arena_alloc<int32_t>(kCoordEntry * (static_cast<int64_t>(cap) + 1));
    nK = CoordSet2(own, X, X + static_cast<int64_t>(m) * (n - 1), Z, N, cap);
    K = own;
  }
  const int nk = nK, ni = n - 2;
  double* work = arena_alloc<double>(4 * static_cast<int64_t>(nk) + static_cast<int64_t>(kCoordB) * nk + 2 * n +
                                     static_cast<int64_t>(m) * n + 2 * m + static_cast<int64_t>(ni) * ni * 3 + 3 * ni +
                                     packed_size(ni) + 1);
  LineChain c{X, w, K, N, m, n, nk, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  c.R0 = work, c.dR = c.R0 + nk, c.cw = c.dR + nk, c.target = c.cw + nk;
  double* B = c.target + nk;
  c.s = B + static_cast<int64_t>(kCoordB) * nk, c.q = c.s + n, c.v = c.q + n;
  double* t = c.v + static_cast<int64_t>(m) * n;
  double* scratch = t + m;
  double* A = scratch + m;  // A[p ni + k] = d rho_k / d s_p
  double* V = A + static_cast<int64_t>(ni) * ni;
  double* Mp = V + static_cast<int64_t>(ni) * ni;
  double* rho = Mp + packed_size(ni);
  double* b = rho + ni;
  double* lam = b + ni;

  collimate(nullptr, X, w, N);
  CoordW(K, c.cw, kWStretch, kWBend, kWTorsion);
  // RN borrows target, which place overwrites, so dR has to be formed before the first structure
  // is placed.
  double* RN = c.target;
  CoordVal(c.R0, nullptr, nullptr, X, K);
  CoordVal(RN, nullptr, nullptr, X + static_cast<int64_t>(m) * (n - 1), K);
  for (int k = 0; k < nk; ++k) c.dR[k] = RN[k] - c.R0[k];
  ang2pi(c.dR, K);
  princo(K, nk, {{"R0", c.R0, 1}, {"RN", RN, 1}, {"dR", c.dR, 1}});
  // Even start, for n = 5 at 0, 0.25, 0.5, 0.75, 1. The ends keep their values; the three inner
  // ones are the unknowns.
  for (int i = 0; i < n; ++i) c.s[i] = static_cast<double>(i) / (n - 1);
  c.q[0] = 0.0;
  for (int i = 1; i < n; ++i) {
    // The predecessor is the starting geometry. This also overwrites the last structure, whose
    // internal coordinates are by now contained in R0 + dR.
    copy(X + static_cast<int64_t>(m) * i, X + static_cast<int64_t>(m) * (i - 1), m);
    place(c, i);
  }
  for (int step = 0; ni > 0; ++step) {
    double dmax = 0.0;
    // The n - 1 values of q give n - 2 differences, as many as there are unknowns. Since q is a
    // squared distance, the tolerance applies to differences of squares.
    for (int k = 0; k < ni; ++k) rho[k] = c.q[k + 2] - c.q[k + 1], dmax = std::fmax(dmax, std::fabs(rho[k]));
    std::printf("\n iter = %2d, ds(max) = %15.12lf\n", step, dmax);
    if (dmax < kSpacingDone) break;
    clear(A, static_cast<int64_t>(ni) * ni, 0.0);
    for (int j = 1; j <= ni; ++j) {
      const double* Xj = X + static_cast<int64_t>(m) * j;
      CoordVal(scratch, B, nullptr, Xj, K);
      for (int k = 0; k < nk; ++k) scratch[k] = c.dR[k];
      CoordXr(t, scratch, Xj, B, c.cw, K, m, nk);
      const double own_q = dot(c.v + static_cast<int64_t>(m) * j, t, m);        // d q_j / d s_j
      const double next_q = -dot(c.v + static_cast<int64_t>(m) * (j + 1), t, m);  // d q_{j+1} / d s_j
      // Moving point j changes q_j and q_{j+1}, hence up to three differences. For ni = 3 and j =
      // 1, col[0] becomes next_q - own_q and col[1] becomes -next_q; the guards drop rows outside
      // the matrix.
      double* col = A + static_cast<int64_t>(ni) * (j - 1);
      // rho_k = q_{k+2} - q_{k+1}
      if (j - 2 >= 0) col[j - 2] += own_q;
      if (j - 1 < ni) col[j - 1] -= own_q;
      if (j - 1 >= 0 && j - 1 < ni) col[j - 1] += next_q;
      if (j < ni) col[j] -= next_q;
    }
    for (int p = 0; p < ni; ++p) {
      // Normal equations A^T A x = A^T rho: the symmetric matrix can be diagonalised and its weak
      // directions filtered.
      b[p] = dot(A + static_cast<int64_t>(ni) * p, rho, ni);
      for (int r = 0; r <= p; ++r)
        Mp[packed_size(p) + r] = dot(A + static_cast<int64_t>(ni) * p, A + static_cast<int64_t>(ni) * r, ni);
    }
    diagm(Mp, V, lam, ni);
    // The largest eigenvalue sets the scale of the cut. If it is zero, the negated test below
    // skips every direction instead of dividing by zero.
    double lmax = 0.0;
    for (int k = 0; k < ni; ++k) lmax = std::fmax(lmax, std::fabs(lam[k]));
    for (int k = 0; k < ni; ++k) {
      // Coinciding points make A^T A singular: no step along those directions.
      if (!(std::fabs(lam[k]) > 1e-14 * lmax)) continue;
      const double* vk = V + static_cast<int64_t>(ni) * k;
      const double f = dot(vk, b, ni) / std::fabs(lam[k]);
      for (int p = 0; p < ni; ++p) c.s[p + 1] -= f * vk[p];
    }
    // Leaving before the placement means that at the step limit X keeps the structures whose
    // spacing was printed last.
    if (step + 1 >= kSpacingSteps) break;
    // The last structure is included although its s is fixed, because its predecessor has moved.
    for (int i = 1; i < n; ++i) place(c, i);
  }
  arena_free(work);
  if (own) arena_free(own);
}

}  // namespace qv
