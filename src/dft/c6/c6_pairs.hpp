// What the C6 models share over point pairs: the squared gradient of a point,
// the distance of two points, the loop over the pairs of a block pair, and
// the additions of pair terms to the packed Hessian and to dD/dR. Layouts as
// in c6_frame.hpp: the Hessian packed lower triangle over the 3N coordinates,
// t blocks packed 3 x 3, per point W quantities q[W i .. W i + W - 1].
// Internal to the C6 folder.
#pragma once

#include <cmath>
#include <type_traits>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

// |grad rho|^2 of the point data pd (rho, then its gradient).
inline double c6_sigma(const double* pd) { return pd[1] * pd[1] + pd[2] * pd[2] + pd[3] * pd[3]; }

// d = xi - xj; returns |d|^2.
inline double c6_dist2(const double* xi, const double* xj, double* d) {
  d[0] = xi[0] - xj[0];
  d[1] = xi[1] - xj[1];
  d[2] = xi[2] - xj[2];
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// Step of the difference checks for a quantity of size v.
inline double c6_qstep(double v) { return std::fmax(std::fabs(v) * std::ldexp(1.0, -16), std::ldexp(1.0, -32)); }

// The pairs of one block pair (block I before or at block J): visit(i, j, s)
// for points whose first quantity q[W i] is positive, s = s_self for a point
// with itself and s_pair otherwise; within a diagonal block only i <= j.
template <int W, class Visit>
void c6_pairs(double s_self, double s_pair, const double* q, int i0, int j0, int ni, int nj, Visit visit) {
  if (nj <= 0) return;
  const int i1 = i0 + ni, j1 = j0 + nj;
  if (j0 < i1) {
    const int jd = i1 < j1 ? i1 : j1;
    for (int j = j0; j < jd; ++j) {
      if (!(q[W * j] > 0.0)) continue;
      for (int i = i0; i <= j; ++i)
        if (q[W * i] > 0.0) visit(i, j, i == j ? s_self : s_pair);
    }
    for (int j = jd; j < j1; ++j) {
      if (!(q[W * j] > 0.0)) continue;
      for (int i = i0; i < i1; ++i)
        if (q[W * i] > 0.0) visit(i, j, s_pair);
    }
    return;
  }
  for (int j = j0; j < j1; ++j) {
    if (!(q[W * j] > 0.0)) continue;
    for (int i = i0; i < i1; ++i)
      if (q[W * i] > 0.0) visit(i, j, s_pair);
  }
}

// The columns of dq a pair (i, j) reads in the response sums: all m without
// atom; with atom, the dense first ones, then of the turned columns after
// them (3 per atom, zero at a point but for its own atom's three) only the
// own ones. cols(c0, c1, to_i, to_j) adds the columns [c0, c1) into point i
// (from j's dq) if to_i and into j (from i's) if to_j; exact zeros skipped,
// so every other term keeps its place in each sum.
template <class Cols>
void c6_pair_columns(int m, int dense, const int* atom, int i, int j, Cols cols) {
  constexpr std::true_type yes{};
  constexpr std::false_type no{};
  if (atom == nullptr) {
    cols(0, m, yes, yes);
    return;
  }
  cols(0, dense, yes, yes);
  const int ci = dense + 3 * atom[i], cj = dense + 3 * atom[j];
  if (ci == cj) {
    cols(ci, ci + 3, yes, yes);
    return;
  }
  cols(cj, cj + 3, yes, no);
  cols(ci, ci + 3, no, yes);
}

// y[a] += sum over b of M[rs a + cs b] d[b], the N terms of each entry in
// order of b, held in a register: the two-point response sums of a pair.
template <int N>
inline void c6_add_product(double* y, const double* M, int rs, int cs, const double* d) {
  double dv[N];
  for (int b = 0; b < N; ++b) dv[b] = d[b];
  for (int a = 0; a < N; ++a) {
    double s = y[a];
    for (int b = 0; b < N; ++b) s += M[rs * a + cs * b] * dv[b];
    y[a] = s;
  }
}

// Adds sign t (packed 3 x 3) into the Hessian block of atoms (A, B); for
// A == B only its lower triangle.
inline void c6_add_block(double* hess, int A, int B, const double* t, double sign) {
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) {
      if (A == B && l > k) continue;
      hess[packed_index(3L * A + k, 3L * B + l)] += sign * t[packed_index(k, l)];
    }
}

// dD/dR of points i and j (W components each) from A and B (3 coordinates x
// W components): + on atom P, - on atom Q.
template <int W>
void c6_add_dudR(double* D, int i, int j, int P, int Q, int natom, const double* A, const double* B) {
  double* di = D + long{W} * 3 * natom * i;
  double* dj = D + long{W} * 3 * natom * j;
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < W; ++c) {
      di[W * (3 * P + k) + c] += A[W * k + c];
      di[W * (3 * Q + k) + c] -= A[W * k + c];
      dj[W * (3 * P + k) + c] += B[W * k + c];
      dj[W * (3 * Q + k) + c] -= B[W * k + c];
    }
}

// The 3 x 3 block v (row-major) at rows ga, columns gb of a symmetric
// matrix, with its transpose, into the packed lower triangle; where the
// groups coincide (ga == gb) a diagonal block (diagonal true) adds its lower
// triangle, another one v + v^T (both orders of columns that coincide).
inline void c6_turn_block(double* hess, long ga, long gb, bool diagonal, const double* v) {
  if (ga > gb) {
    for (int k = 0; k < 3; ++k) {
      double* h = hess + packed_size(ga + k) + gb;
      for (int l = 0; l < 3; ++l) h[l] += v[3 * k + l];
    }
  } else if (ga < gb) {
    for (int k = 0; k < 3; ++k) {
      double* h = hess + packed_size(gb + k) + ga;
      for (int l = 0; l < 3; ++l) h[l] += v[3 * l + k];
    }
  } else {
    for (int k = 0; k < 3; ++k) {
      double* h = hess + packed_size(ga + k) + ga;
      for (int l = 0; l <= k; ++l) h[l] += diagonal ? v[3 * k + l] : v[3 * k + l] + v[3 * l + k];
    }
  }
}

// r x a for 3-vectors.
inline void c6_cross(double* out, const double* r, const double* a) {
  out[0] = r[1] * a[2] - r[2] * a[1];
  out[1] = r[2] * a[0] - r[0] * a[2];
  out[2] = r[0] * a[1] - r[1] * a[0];
}

// The turned columns (6 natom): the 3N translations, then per atom the three
// turns of its sphere. A point of atom P at offset r from P moves by e_k
// along translation (P, k) and by e_k x r = X e_k (X = -[r]x) along turn
// (P, k), to first order. For the pair (i of P, j of Q) and d = x_i - x_j,
// dd/dcolumn is C = (I, X_i, -I, -X_j) over the translations and turns of P,
// then of Q (for P == Q the columns coincide and add).
// The pair's terms over the turned columns: dD/dcolumn of points i and j
// (rows of W groups per column) from A and B (as c6_add_dudR) and, with hess
// (packed over the 6 natom columns) not null, C^T T C from the pair's
// position Hessian T (packed 3 x 3). off: the offsets r, 3 per point. Pairs
// of one atom count too: their turns move them apart. a . X e_k = (r x a)_k,
// X^T T = [r]x T, and the turn-turn blocks follow by one more cross product.
template <int W>
void c6_add_turned(double* D, double* hess, int i, int j, int P, int Q, int natom, const double* A, const double* B,
                   const double* T, const double* off) {
  const double* ri = off + 3L * i;
  const double* rj = off + 3L * j;
  const long turn = 3L * natom, row = long{W} * 6 * natom;
  const long tP = 3L * P, tQ = 3L * Q, uP = turn + 3L * P, uQ = turn + 3L * Q;
  double* di = D + row * i;
  double* dj = D + row * j;
  // r x A and r x B per component: ra[k][c] for turn k.
  double ai[3][W], aj[3][W], bi[3][W], bj[3][W];
  for (int c = 0; c < W; ++c) {
    const double a[3] = {A[c], A[W + c], A[2 * W + c]}, b[3] = {B[c], B[W + c], B[2 * W + c]};
    double x[3];
    c6_cross(x, ri, a);
    for (int k = 0; k < 3; ++k) ai[k][c] = x[k];
    c6_cross(x, rj, a);
    for (int k = 0; k < 3; ++k) aj[k][c] = x[k];
    c6_cross(x, ri, b);
    for (int k = 0; k < 3; ++k) bi[k][c] = x[k];
    c6_cross(x, rj, b);
    for (int k = 0; k < 3; ++k) bj[k][c] = x[k];
  }
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < W; ++c) {
      di[W * (tP + k) + c] += A[W * k + c];
      di[W * (tQ + k) + c] -= A[W * k + c];
      dj[W * (tP + k) + c] += B[W * k + c];
      dj[W * (tQ + k) + c] -= B[W * k + c];
    }
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < W; ++c) {
      di[W * (uP + k) + c] += ai[k][c];
      di[W * (uQ + k) + c] -= aj[k][c];
      dj[W * (uP + k) + c] += bi[k][c];
      dj[W * (uQ + k) + c] -= bj[k][c];
    }
  if (hess == nullptr) return;
  // Ua = Xa^T T = [ra]x T: Ua[k][l] = (ra x T e_l)_k.
  double t[3][3], Ui[3][3], Uj[3][3], Vii[3][3], Vji[3][3], Vjj[3][3];
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) t[k][l] = T[packed_index(k, l)];
  for (int l = 0; l < 3; ++l) {
    const double col[3] = {t[0][l], t[1][l], t[2][l]};
    double u[3], v[3];
    c6_cross(u, ri, col);
    c6_cross(v, rj, col);
    for (int k = 0; k < 3; ++k) Ui[k][l] = u[k], Uj[k][l] = v[k];
  }
  // (Xa^T T Xb)_kl = Ua[k] . Xb e_l = (rb x Ua[k])_l.
  for (int k = 0; k < 3; ++k) {
    c6_cross(Vii[k], ri, Ui[k]);
    c6_cross(Vji[k], ri, Uj[k]);
    c6_cross(Vjj[k], rj, Uj[k]);
  }
  // Blocks of C^T T C over the column groups tP, uP, tQ, uQ, each with its
  // transpose, into the lower triangle (c6_turn_block):
  // (tP,tP) T, (uP,tP) Ui, (uP,uP) Vii, (tQ,tP) -T, (tQ,uP) -Ui^T,
  // (uQ,tP) -Uj, (uQ,uP) -Vji, (tQ,tQ) T, (uQ,tQ) Uj, (uQ,uQ) Vjj.
  double v[9];
  auto put = [&](const double (*m)[3], double sgn, bool transposed) {
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) v[3 * k + l] = sgn * (transposed ? m[l][k] : m[k][l]);
    return v;
  };
  c6_turn_block(hess, tP, tP, true, put(t, 1.0, false));
  c6_turn_block(hess, uP, tP, false, put(Ui, 1.0, false));
  c6_turn_block(hess, uP, uP, true, put(Vii, 1.0, false));
  c6_turn_block(hess, tQ, tP, false, put(t, -1.0, false));
  c6_turn_block(hess, tQ, uP, false, put(Ui, -1.0, true));
  c6_turn_block(hess, uQ, tP, false, put(Uj, -1.0, false));
  c6_turn_block(hess, uQ, uP, false, put(Vji, -1.0, false));
  c6_turn_block(hess, tQ, tQ, true, put(t, 1.0, false));
  c6_turn_block(hess, uQ, tQ, false, put(Uj, 1.0, false));
  c6_turn_block(hess, uQ, uQ, true, put(Vjj, 1.0, false));
}

}  // namespace qv
