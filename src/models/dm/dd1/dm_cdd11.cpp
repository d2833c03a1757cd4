// Pair-sum contributions of a pair of two four-orbital atoms a (at R1) and
// b (at R2): the perpendicular block C of (t1, t2, t3) in the frame (u, w),
// w = u x e, and the axial blocks t0 (1, -e)(1, -e)^T of a and t0 (1, e)(1, e)^T
// of b, e = (R1 - R2)/r. In the coordinate forms u follows the bond as its
// re-projection onto the plane perpendicular to the moved bond (what
// dm_x1ij does after a move); the derivatives are exact (dm_pair_jets.hpp).
// Tested by tests/models/dm/pair_sums_test.cpp against central differences
// with the axis re-projected at every displaced point.
#include <cmath>

#include "models/dm/dd1/dm_cdd.hpp"
#include "models/dm/dd1/dm_pair_jets.hpp"

namespace qv {

namespace {

using namespace dd1_jets;

struct Frame {
  double e[3], w[3];
};

Frame frame(const double* u, const double* R1, const double* R2) {
  Frame f;
  const double d[3] = {R1[0] - R2[0], R1[1] - R2[1], R1[2] - R2[2]};
  const double ir = 1 / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int k = 0; k < 3; ++k) f.e[k] = d[k] * ir;
  f.w[0] = u[1] * f.e[2] - u[2] * f.e[1];
  f.w[1] = u[2] * f.e[0] - u[0] * f.e[2];
  f.w[2] = u[0] * f.e[1] - u[1] * f.e[0];
  return f;
}

// The perpendicular block of t and the unit-amplitude axial blocks, as jets of R1.
struct Blocks {
  Jet C[10], Pa[10], Pb[10];
};

void blocks(Blocks& b, const double* t, const double* u0, const double* R1, const double* R2) {
  Jet d[3], e[3], u[3], w[3];
  bond(d, e, R1, R2);
  axis(u, u0, d);
  cross(w, u, e);
  axial(b.Pa, e, -1);
  axial(b.Pb, e, 1);
  perpendicular(b.C, t, u, w);
}

// <Wc, C> + t0 (<Wa, Pa> + <Wb, Pb>) over the elements that move.
Jet contraction(const double* Wc, const double* Wa, const double* Wb, const double* t, const double* u,
                const double* R1, const double* R2) {
  Blocks b;
  blocks(b, t, u, R1, R2);
  return contract(Wc, b.C, 2) + t[0] * (contract(Wa, b.Pa, 1) + contract(Wb, b.Pb, 1));
}

}  // namespace

void dm_cdd11(double* C, double* Va, double* Vb, const double* t, const double* u, const double* R1, const double* R2) {
  const Frame f = frame(u, R1, R2);
  const double va[4] = {1, -f.e[2], -f.e[0], -f.e[1]}, vb[4] = {1, f.e[2], f.e[0], f.e[1]};
  for (int k = 0; k < 10; ++k) {
    Va[k] = t[0] * va[kRow[k]] * va[kCol[k]];
    Vb[k] = t[0] * vb[kRow[k]] * vb[kCol[k]];
    if (kCol[k] == 0) {
      C[k] = 0;
      continue;
    }
    const int a = kCart[kRow[k]], c = kCart[kCol[k]];
    C[k] = t[1] * u[a] * u[c] + t[2] * (u[a] * f.w[c] + f.w[a] * u[c]) + t[3] * f.w[a] * f.w[c];
  }
}

void dm_cydd11(double* y, const double* Wc, const double* Wa, const double* Wb, const double* u, const double* R1,
               const double* R2) {
  const Frame f = frame(u, R1, R2);
  const double va[4] = {1, -f.e[2], -f.e[0], -f.e[1]}, vb[4] = {1, f.e[2], f.e[0], f.e[1]};
  // The p-p part of Wc as a Cartesian 3x3 matrix.
  double M[3][3];
  for (int k = 0; k < 10; ++k) {
    if (kCol[k] == 0) continue;
    const int a = kCart[kRow[k]], c = kCart[kCol[k]];
    M[a][c] = M[c][a] = Wc[k];
  }
  double y0 = 0;
  for (int k = 0; k < 10; ++k) y0 += kW[k] * (Wa[k] * va[kRow[k]] * va[kCol[k]] + Wb[k] * vb[kRow[k]] * vb[kCol[k]]);
  double uu = 0, uw = 0, ww = 0;
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) {
      uu += u[a] * M[a][c] * u[c];
      uw += u[a] * M[a][c] * f.w[c];
      ww += f.w[a] * M[a][c] * f.w[c];
    }
  y[0] = y0;
  y[1] = uu;
  y[2] = 2 * uw;
  y[3] = ww;
}

void dm_cdd11x(double* XC, double* Xa, double* Xb, const double* t, const double* u, const double* R1,
               const double* R2) {
  Blocks b;
  blocks(b, t, u, R1, R2);
  for (int k = 0; k < 3; ++k)
    for (int m = 0; m < 10; ++m) {
      XC[10 * k + m] = b.C[m].g[k];
      Xa[10 * k + m] = t[0] * b.Pa[m].g[k];
      Xb[10 * k + m] = t[0] * b.Pb[m].g[k];
    }
}

void dm_cydd11x(double* G, const double* Wc, const double* Wa, const double* Wb, const double* u, const double* R1,
                const double* R2) {
  // y_v is the contraction at the unit vector t = e_v.
  for (int v = 0; v < 4; ++v) {
    double t[4] = {0, 0, 0, 0};
    t[v] = 1;
    const Jet c = contraction(Wc, Wa, Wb, t, u, R1, R2);
    for (int k = 0; k < 3; ++k) G[4 * k + v] = c.g[k];
  }
}

void dm_cdd11g(double* g, const double* Wc, const double* Wa, const double* Wb, const double* t, const double* u,
               const double* R1, const double* R2) {
  const Jet c = contraction(Wc, Wa, Wb, t, u, R1, R2);
  for (int k = 0; k < 3; ++k) g[k] = c.g[k];
}

void dm_cdd11h(double* H, const double* Wc, const double* Wa, const double* Wb, const double* t, const double* u,
               const double* R1, const double* R2) {
  const Jet c = contraction(Wc, Wa, Wb, t, u, R1, R2);
  for (int k = 0; k < 6; ++k) H[k] = c.h[k];
}

}  // namespace qv
