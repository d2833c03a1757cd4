// Further schemes for reaching the constraint surface q(x) = t, beside
// fix_opt: fixed starting rows (fix_opt1 with the conjugate-residual solver
// CoordSolv1 for the non-symmetric B B0^T), Newton steps on the Lagrangian
// of the closest surface point (fix_opt2 with CoordSolv2, conjugate gradients
// on the square of the indefinite Newton matrix), and corrections alternating
// with tangent moves back towards the start (fix_opt21). A solver whose
// denominator vanishes (dependent constraints) ends as not converged with
// the iterate it has.
//
// Tests: tests/geometry/coordinates/fixed_coordinates_test.cpp.
#include <cstdio>

#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/fixed_coordinates.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// out = B1 (B2^T p); w: n doubles of scratch.
void apply_pair(double* out, const double* p, const double* B1, const double* B2, const int32_t* list, int n, int L,
                double* w) {
  // CoordMul adds to its output, so both targets start at zero. Flag 1 applies the transposed
  // rows, reading the fourth argument's vector p and adding into w; flag 0 goes the other way,
  // from w into out. The argument that is input under one flag is output under the other, hence
  // the const_cast.
  clear(w, n, 0.0);
  CoordMul(B2, w, const_cast<double*>(p), list, 1);
  clear(out, L, 0.0);
  CoordMul(B1, w, out, list, 0);
}

// (ox, oy) = K (px, py) with K = [[I + sum lambda_k D2q_k, B^T], [B, 0]];
// E: 12 L doubles of scratch.
void apply_newton(double* ox, double* oy, const double* px, const double* py, const double* lambda, const double* B,
                  const double* B2, const int32_t* list, int n, int L, double* E) {
  // The copy supplies the identity block; the two transposed products below add onto it, so ox
  // must not be cleared in between.
  copy(ox, px, n);
  clear(E, kCoordB * static_cast<int64_t>(L), 0.0);
  // Contracts the second derivatives with px into one first-derivative-shaped row per coordinate,
  // so the ordinary product with lambda then gives the curvature term without forming a matrix.
  CoordMul3(B2, px, E, list);
  CoordMul(E, ox, const_cast<double*>(lambda), list, 1);
  CoordMul(B, ox, const_cast<double*>(py), list, 1);
  clear(oy, L, 0.0);
  CoordMul(B, const_cast<double*>(px), oy, list, 0);
}

}  // namespace

// Solves (B1 B2^T) h = b from h = 0 and returns 0 once the largest residual entry is within tol,
// else 1 with h as far as it got. With max_iterations = 3 the residual is tested at k = 0 to 3, so
// the third step is still checked.
int CoordSolv1(double* h, const double* b, const double* B1, const double* B2, const int32_t* list, int n,
               double tol, int L, int max_iterations) {
  double* R = arena_alloc<double>(5 * static_cast<int64_t>(L) + n + 1);
  double* P = R + L;
  double* Q = P + L;
  double* Pp = Q + L;
  double* Qp = Pp + L;
  double* w = Qp + L;
  copy(R, b, L);
  clear(h, L, 0.0);
  int status = 1;
  for (int k = 0; k <= max_iterations; ++k) {
    const double g = absmax(R, L);
    std::printf("it=%3d g=%12.10lf\n", k, g);
    if (tol >= g) {
      status = 0;
      break;
    }
    copy(P, R, L);
    apply_pair(Q, P, B1, B2, list, n, L, w);
    if (k > 0) {
      // Makes the new Q orthogonal to the previous one. P and Q take the same beta, so Q stays the
      // operator applied to P without a second product.
      const double beta = -dot(Q, Qp, L) / dot(Qp, Qp, L);
      add(P, Pp, L, beta);
      add(Q, Qp, L, beta);
    }
    const double qq = dot(Q, Q, L);
    if (!(qq > 0.0)) break;
    // This step length minimises |R - alpha Q|, so the residual norm does not grow.
    const double alpha = dot(Q, R, L) / qq;
    add(h, P, L, alpha);
    add(R, Q, L, -alpha);
    swap(P, Pp, L);
    swap(Q, Qp, L);
  }
  arena_free(R);
  return status;
}

// Solves K (s, y) = (g, r) through K K z = K (g, r). K is symmetric but indefinite; its square has
// no negative curvature, which conjugate gradients need. R, P, Q and Z hold the n Cartesian
// entries first, then the L multiplier entries.
int CoordSolv2(double* s, double* y, const double* g, const double* r, const double* lambda, const double* B,
               double tol, const double* B2, const int32_t* list, int n, int L, int max_iterations) {
  const int64_t m = static_cast<int64_t>(n) + L;
  double* R = arena_alloc<double>(6 * m + kCoordB * static_cast<int64_t>(L) + 1);
  double* P = R + m;
  double* Q = P + m;
  double* Z = Q + m;
  double* Pp = Z + m;
  double* Qp = Pp + m;
  double* E = Qp + m;
  // With s and y zero the starting residual is K (g, r). The norms tested below therefore belong
  // to the squared system, not to the Newton equations themselves.
  apply_newton(R, R + n, g, r, lambda, B, B2, list, n, L, E);
  clear(s, n, 0.0);
  clear(y, L, 0.0);
  int status = 1;
  for (int k = 0; k <= max_iterations; ++k) {
    const double gx = rnmax(R, n, 3), gr = absmax(R + n, L);
    std::printf("it=%3d gx=%12.10lf gr=%12.10lf\n", k, gx, gr);
    if (tol >= gx && tol >= gr) {
      status = 0;
      break;
    }
    copy(P, R, m);
    if (k > 0) add(P, Pp, m, -dot(R, Qp, m) / dot(Pp, Qp, m));
    apply_newton(Z, Z + n, P, P + n, lambda, B, B2, list, n, L, E);
    apply_newton(Q, Q + n, Z, Z + n, lambda, B, B2, list, n, L, E);
    // Equals |K P|^2 in exact arithmetic, so it vanishes only when K maps P to zero. The negated
    // test below also catches a NaN.
    const double pq = dot(P, Q, m);
    if (!(pq > 0.0)) break;
    const double alpha = dot(P, R, m) / pq;
    add(s, P, n, alpha);
    add(y, P + n, L, alpha);
    add(R, Q, m, -alpha);
    swap(P, Pp, static_cast<int>(m));
    swap(Q, Qp, static_cast<int>(m));
  }
  arena_free(R);
  return status;
}

// Corrects x by -B0^T h with (B B0^T) h = q - t: B follows the current structure while B0 stays at
// the start, so the total move lies in the span of the starting rows. Returns 0 when converged, 1
// otherwise.
int fix_opt1(double* x, const double* t, const int32_t* list, int n, int L, int max_iterations, double tol) {
  if (max_iterations <= 0) return 1;
  double* B0 = arena_alloc<double>(25 * static_cast<int64_t>(L) + 2 * static_cast<int64_t>(n) + 1);
  double* B = B0 + kCoordB * static_cast<int64_t>(L);
  double* q = B + kCoordB * static_cast<int64_t>(L);
  double* h = q + L;
  double* l = h + L;
  double* w = l + n;
  (void)w;
  CoordVal(q, B0, nullptr, x, list);
  int status = 1;
  for (int i = 0; i < max_iterations; ++i) {
    CoordVal(q, B, nullptr, x, list);
    for (int k = 0; k < L; ++k) q[k] -= t[k];
    // Wraps torsion differences: a value of -179 degrees against a target of 179 gives -358, which
    // becomes 2.
    ang2pi(q, list);
    const double dr = absmax(q, L);
    CoordSolv1(h, q, B, B0, list, n, tol / 4, L, L);
    clear(l, n, 0.0);
    for (int k = 0; k < L; ++k) h[k] = -h[k];
    CoordMul(B0, l, h, list, 1);
    double dx = rnmax(l, n, 3);
    // Caps the step while keeping its direction: a dx of 2.5 scales l by 0.4.
    if (dx > 1.0) {
      scale(l, n, 1.0 / dx);
      dx = 1.0;
    }
    add(x, l, n, 1.0);
    std::printf("iter=%d: dr=%12.10lf dx=%12.10lf\n", i, dr, dx);
    std::fflush(stdout);
    // dr was measured before this step and dx is the step just added, so both must be small before
    // x is accepted.
    if (dr < tol && dx < tol) {
      status = 0;
      break;
    }
  }
  arena_free(B0);
  return status;
}

// Seeks the stationary point of |x - x0|^2 / 2 + lambda (q - t), whose gradient pair is (o, q)
// once the multipliers are in. Zero or negative max_iterations returns 1 with x untouched.
int fix_opt2(double* x, const double* t, const int32_t* list, int n, int L, int max_iterations, double tol) {
  if (max_iterations <= 0) return 1;
  const int64_t nl = L;
  // The 3 n part holds x0, o and st; the 4 nl part holds q, bo, lambda and yv.
  double* x0 = arena_alloc<double>(3 * static_cast<int64_t>(n) + (kCoordB + kCoordB2 + 4) * nl + 1);
  double* o = x0 + n;
  double* st = o + n;
  double* B = st + n;
  double* B2 = B + kCoordB * nl;
  double* q = B2 + kCoordB2 * nl;
  double* bo = q + nl;
  double* lambda = bo + nl;
  double* yv = lambda + nl;
  copy(x0, x, n);
  int status = 1;
  for (int i = 0; i < max_iterations; ++i) {
    CoordVal(q, B, B2, x, list);
    for (int k = 0; k < L; ++k) q[k] -= t[k];
    ang2pi(q, list);
    for (int k = 0; k < n; ++k) o[k] = x[k] - x0[k];
    // Multipliers lambda = -(B B^T)^-1 B o; o becomes the tangent part o + B^T lambda.
    clear(bo, L, 0.0);
    CoordMul(B, o, bo, list, 0);
    CoordSolv(lambda, bo, nullptr, B, list, n, tol / 4, L, L);
    for (int k = 0; k < L; ++k) lambda[k] = -lambda[k];
    CoordMul(B, o, lambda, list, 1);
    // The solution is subtracted from x. yv is not added to lambda, which is rebuilt from the
    // current rows at every iteration; it serves only the convergence test and the printout.
    CoordSolv2(st, yv, o, q, lambda, B, tol / 4, B2, list, n, L, n + L);
    add(x, st, n, -1.0);
    const double ds = rnmax(st, n, 3), dy = absmax(yv, L);
    std::printf("iter=%d: r=%12.10lf,%12.10lf d=%12.10lf,%12.10lf\n", i, absmax(q, L), rnmax(o, n, 3), dy, ds);
    std::fflush(stdout);
    if (tol >= ds && tol >= dy) {
      status = 0;
      break;
    }
  }
  arena_free(x0);
  return status;
}

// Each outer round first returns x to the surface by shortest corrections, then removes the
// tangent part of its displacement from x0. max_iterations bounds both loops, so 20 allows up to
// 400 corrections.
int fix_opt21(double* x, const double* t, const int32_t* list, int n, int L, int max_iterations, double tol) {
  if (max_iterations <= 0) return 1;
  double* x0 = arena_alloc<double>(4 * static_cast<int64_t>(n) + 14 * static_cast<int64_t>(L) + 1);
  double* x1 = x0 + n;
  double* d = x1 + n;
  double* w = d + n;
  double* B = w + n;
  double* q = B + kCoordB * static_cast<int64_t>(L);
  double* h = q + L;
  copy(x0, x, n);
  int status = 1;
  for (int outer = 0; outer < max_iterations && status != 0; ++outer) {
    // x1 marks where this round began; it feeds only the printed p.
    copy(x1, x, n);
    for (int i = 0; i < max_iterations; ++i) {
      CoordVal(q, B, nullptr, x, list);
      for (int k = 0; k < n; ++k) d[k] = x[k] - x1[k];
      const double p = rnmax(d, n, 3);
      for (int k = 0; k < L; ++k) q[k] -= t[k];
      ang2pi(q, list);
      const double dr = absmax(q, L);
      CoordSolv(h, q, nullptr, B, list, n, tol / 16, L, L);
      clear(w, n, 0.0);
      for (int k = 0; k < L; ++k) h[k] = -h[k];
      CoordMul(B, w, h, list, 1);
      const double dx = rnmax(w, n, 3);
      add(x, w, n, 1.0);
      std::printf("iter=%d: p=%12.10lf dr=%12.10lf dx=%12.10lf\n", i, p, dr, dx);
      std::fflush(stdout);
      // Tighter than the outer test, so the leftover constraint error stays below the tangent size
      // judged there.
      if (dr < tol / 4 && dx < tol / 4) break;
    }
    for (int k = 0; k < n; ++k) d[k] = x[k] - x0[k];
    // Leaves in d only the part of x - x0 along the surface. When that vanishes the displacement
    // is normal to the surface, the condition for a closest point.
    fix_proj(d, x, list, n, L, tol);
    const double g = rnmax(d, n, 3);
    std::printf("iter=%d: g=%12.10lf\n", outer, g);
    if (tol >= g) {
      status = 0;
    } else {
      // A tangent move keeps the constraints only to first order, so the next round has to correct
      // x again. The converged branch skips it and leaves x as the inner loop placed it.
      add(x, d, n, -1.0);
    }
  }
  arena_free(x0);
  return status;
}

}  // namespace qv
