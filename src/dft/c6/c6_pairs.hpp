// What the C6 models share over point pairs: the squared gradient of a point,
// the distance of two points, the loop over the pairs of a block pair, and
// the additions of pair terms to the packed Hessian and to dD/dR. Layouts as
// in c6_frame.hpp: the Hessian packed lower triangle over the 3N coordinates,
// t blocks packed 3 x 3, per point W quantities q[W i .. W i + W - 1].
// Internal to the C6 folder.
#pragma once

#include <cmath>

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

// The turned columns (6 natom): the 3N translations, then per atom the three
// turns of its sphere. A point of atom P at offset r from P moves by e_k
// along translation (P, k) and by e_k x r along turn (P, k), to first order.
// For the pair (i of P, j of Q) and d = x_i - x_j, dd/dcolumn is C (3 x 12,
// row-major) over the columns col: translations of P, turns of P, then
// translations and turns of Q (for P == Q the columns repeat and add).
inline void c6_turned_columns(double* C, long* col, int P, int Q, int natom, const double* ri, const double* rj) {
  for (int k = 0; k < 36; ++k) C[k] = 0.0;
  const long turn = 3L * natom;
  for (int k = 0; k < 3; ++k) {
    col[k] = 3L * P + k;
    col[3 + k] = turn + 3L * P + k;
    col[6 + k] = 3L * Q + k;
    col[9 + k] = turn + 3L * Q + k;
    C[12 * k + k] = 1.0;
    C[12 * k + 6 + k] = -1.0;
  }
  // e_0 x r = (0, -r2, r1), e_1 x r = (r2, 0, -r0), e_2 x r = (-r1, r0, 0).
  const double* r[2] = {ri, rj};
  for (int s = 0; s < 2; ++s) {
    const double f = s == 0 ? 1.0 : -1.0;
    const int c = s == 0 ? 3 : 9;
    C[12 * 1 + c] = -f * r[s][2];
    C[12 * 2 + c] = f * r[s][1];
    C[12 * 0 + c + 1] = f * r[s][2];
    C[12 * 2 + c + 1] = -f * r[s][0];
    C[12 * 0 + c + 2] = -f * r[s][1];
    C[12 * 1 + c + 2] = f * r[s][0];
  }
}

// The pair's terms over the turned columns: dD/dcolumn of points i and j
// (rows of W groups per column) from A and B (as c6_add_dudR) and, with hess
// (packed over the 6 natom columns) not null, C^T T C from the pair's
// position Hessian T (packed 3 x 3). off: the offsets r, 3 per point. Pairs
// of one atom count too: their turns move them apart.
template <int W>
void c6_add_turned(double* D, double* hess, int i, int j, int P, int Q, int natom, const double* A, const double* B,
                   const double* T, const double* off) {
  double C[36];
  long col[12];
  c6_turned_columns(C, col, P, Q, natom, off + 3L * i, off + 3L * j);
  const long row = long{W} * 6 * natom;
  double* di = D + row * i;
  double* dj = D + row * j;
  for (int a = 0; a < 12; ++a)
    for (int c = 0; c < W; ++c) {
      double si = 0.0, sj = 0.0;
      for (int m = 0; m < 3; ++m) {
        si += A[W * m + c] * C[12 * m + a];
        sj += B[W * m + c] * C[12 * m + a];
      }
      di[W * col[a] + c] += si;
      dj[W * col[a] + c] += sj;
    }
  if (hess == nullptr) return;
  double TC[36];
  for (int m = 0; m < 3; ++m)
    for (int a = 0; a < 12; ++a) {
      double s = 0.0;
      for (int l = 0; l < 3; ++l) s += T[packed_index(m, l)] * C[12 * l + a];
      TC[12 * m + a] = s;
    }
  for (int a = 0; a < 12; ++a)
    for (int b = 0; b < 12; ++b) {
      if (col[a] < col[b]) continue;
      double s = 0.0;
      for (int m = 0; m < 3; ++m) s += C[12 * m + a] * TC[12 * m + b];
      hess[packed_index(col[a], col[b])] += s;
    }
}

}  // namespace qv
