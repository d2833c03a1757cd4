// Functional derivatives applied to density changes at a point: the first-
// and second-order potential changes of response and nuclear-derivative
// drivers, the truncated Taylor expansion of a functional about a reference
// density, and the chain rule for energy-density derivatives.
// V2aa/V2bb: symmetric 4 x 4 in the order (0,0) (0,1) (0,2) (0,3) (1,1)
// (1,2) (2,2) (1,3) (2,3) (3,3); V2ab: M(i, j), i alpha, j beta, in the order
// of kCross. Tests: tests/dft/grids/xc_kernels_test.cpp.
#include "dft/grids/xc_kernels.hpp"

#include <cstdint>

#include "dft/xc/response_contractions.hpp"

namespace qv {

namespace {

constexpr int kStride = 8;
// The 3 x 3 gradient part is packed column by column after the first row, so (2,2) sits at 6 and
// (1,3) at 7; a row-by-row order would swap these two. Both (1,3) and (3,1) read position 7, which
// makes the expanded matrix symmetric.
constexpr int kSame[4][4] = {{0, 1, 2, 3}, {1, 4, 5, 7}, {2, 5, 6, 8}, {3, 7, 8, 9}};
// Not symmetric: (0,1) is position 1 but (1,0) is position 4. Row 0 comes first, then the rest of
// column 0, then the gradient part column by column, so (2,1) is 8 and (1,2) is 10.
constexpr int kCross[4][4] = {{0, 1, 2, 3}, {4, 7, 10, 13}, {5, 8, 11, 14}, {6, 9, 12, 15}};

// The packed second derivatives as full matrices: S alpha-alpha, M with alpha rows and beta
// columns, T beta-beta.
struct Kernel {
  double S[4][4], M[4][4], T[4][4];
};

// Reads all 10, 16 and 10 packed values, so it may run only when gradients take part; vxc1 handles
// g = 0 before calling it.
Kernel unpack(const double* V2aa, const double* V2ab, const double* V2bb) {
  Kernel k;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      k.S[i][j] = V2aa[kSame[i][j]];
      k.T[i][j] = V2bb[kSame[i][j]];
      k.M[i][j] = V2ab[kCross[i][j]];
    }
  return k;
}

// Leading entries of a block that take part; any nonzero g counts as a gradient functional.
inline int width(int g) { return g != 0 ? 4 : 1; }

}  // namespace

void vxc1(double* outa, double* outb, const double* dua, const double* dub, const double* V2aa, const double* V2ab,
          const double* V2bb, int g, int n) {
  if (n <= 0) return;
  // Values only: a single entry of each V2 block is read, and entries 1 to 3 of the outputs keep
  // what they held.
  if (g == 0) {
    const double s = V2aa[0], m = V2ab[0], t = V2bb[0];
    for (int k = 0; k < n; ++k) {
      const double a = dua[kStride * k], b = dub[kStride * k];
      outa[kStride * k] = s * a + m * b;
      if (outb != nullptr) outb[kStride * k] = m * a + t * b;
    }
    return;
  }
  const Kernel K = unpack(V2aa, V2ab, V2bb);
  // Leaving out the beta result does not leave out the beta input: dub still enters through M and
  // must be valid.
  if (outb == nullptr) {
    for (int k = 0; k < n; ++k) {
      const double* a = dua + kStride * k;
      const double* b = dub + kStride * k;
      double* oa = outa + kStride * k;
      for (int i = 0; i < 4; ++i) {
        double x = 0.0;
        for (int j = 0; j < 4; ++j) x += K.S[i][j] * a[j] + K.M[i][j] * b[j];
        oa[i] = x;
      }
    }
    return;
  }
  for (int k = 0; k < n; ++k) {
    const double* a = dua + kStride * k;
    const double* b = dub + kStride * k;
    double* oa = outa + kStride * k;
    double* ob = outb + kStride * k;
    // Row i is stored while later rows still read a and b, so the outputs must not overlap the
    // changes.
    for (int i = 0; i < 4; ++i) {
      double x = 0.0, y = 0.0;
      for (int j = 0; j < 4; ++j) {
        x += K.S[i][j] * a[j] + K.M[i][j] * b[j];
        // The beta row takes M transposed, because M has alpha as its first index: the derivative
        // by beta i and alpha j is M[j][i].
        y += K.M[j][i] * a[j] + K.T[i][j] * b[j];
      }
      oa[i] = x;
      ob[i] = y;
    }
  }
}

void vxc1a(double* out, const double* du, const double* V2, int g, int n) {
  if (n <= 0) return;
  if (g == 0) {
    for (int k = 0; k < n; ++k) out[kStride * k] = V2[0] * du[kStride * k];
    return;
  }
  // Expanded once for all n changes, and only past the g = 0 return, so there V2 needs just its
  // first value.
  double S[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) S[i][j] = V2[kSame[i][j]];
  for (int k = 0; k < n; ++k) {
    const double* a = du + kStride * k;
    for (int i = 0; i < 4; ++i) out[kStride * k + i] = S[i][0] * a[0] + S[i][1] * a[1] + S[i][2] * a[2] + S[i][3] * a[3];
  }
}

void vxc2(const double* V3aaa, const double* V3aab, const double* V3abb, const double* V3bbb, const double* dua,
          const double* dub, double* outa, double* outb, int g, int n) {
  for (int k = 0; k < n; ++k) {
    // The contraction of V3 with one change has the layout of V2aa, V2ab and V2bb, so gga_V2d1 can
    // apply the same change a second time. It depends on the change and is rebuilt for each k.
    double Waa[10], Wab[16], Wbb[10];
    const double* a = dua + kStride * k;
    const double* b = dub + kStride * k;
    gga_V3d1(Waa, Wab, Wbb, V3aaa, V3aab, V3abb, V3bbb, a, b, g);
    gga_V2d1(outa + kStride * k, outb + kStride * k, Waa, Wab, Wbb, a, b, g);
  }
}

void vd2xc(double* e, double* va, double* vb, const double* V1a, const double* V1b, const double* V2aa,
           const double* V2ab, const double* V2bb, const double* dua, const double* dub, int g, int order) {
  const int m = width(g);
  const double s = gga_V1d1(V1a, V1b, dua, dub, g);
  // V2 is not read at order 1.
  if (order == 1) {
    *e = s;
    for (int i = 0; i < m; ++i) {
      va[i] = V1a[i];
      vb[i] = V1b[i];
    }
    return;
  }
  double ta[4], tb[4];
  gga_V2d1(ta, tb, V2aa, V2ab, V2bb, dua, dub, g);
  // The potentials must be complete before the energy is formed from them: half of V1.du plus half
  // of (V1 + V2.du).du gives V1.du + du.V2.du / 2. With alpha values V1 = 3, V2 = 2, du = 0.5 and
  // no beta change, va = 4 and e = 0.75 + 1 = 1.75, which is 1.5 + 0.25.
  for (int i = 0; i < m; ++i) {
    va[i] = V1a[i] + ta[i];
    vb[i] = V1b[i] + tb[i];
  }
  *e = 0.5 * s + 0.5 * gga_V1d1(va, vb, dua, dub, g);
}

void v1d2xc(double* e, double* va, double* vb, double* wa, double* wb, const double* V1a, const double* V1b,
            const double* V2aa, const double* V2ab, const double* V2bb, const double* V3aaa, const double* V3aab,
            const double* V3abb, const double* V3bbb, const double* dua, const double* dub, int g, int order) {
  const int m = width(g);
  *e = gga_V1d1(V1a, V1b, dua, dub, g);
  // Zeroed so that the closing loop, shared by both orders, leaves v = V1 and w = V2.du + V1.
  if (order == 1) {
    for (int i = 0; i < m; ++i) va[i] = vb[i] = 0.0;
    gga_V2d1(wa, wb, V2aa, V2ab, V2bb, dua, dub, g);
  } else {
    // Until the closing loop va and vb hold V2.du alone. The energy's quadratic term is taken from
    // them in that state; after V1 is added it would count V1.du again.
    gga_V2d1(va, vb, V2aa, V2ab, V2bb, dua, dub, g);
    *e += 0.5 * gga_V1d1(va, vb, dua, dub, g);
    double Waa[10], Wab[16], Wbb[10];
    gga_V3d1(Waa, Wab, Wbb, V3aaa, V3aab, V3abb, V3bbb, dua, dub, g);
    gga_V2d1(wa, wb, Waa, Wab, Wbb, dua, dub, g);
    // The half belongs to the V3 term alone, so it is applied before v is added to w.
    for (int i = 0; i < m; ++i) {
      wa[i] *= 0.5;
      wb[i] *= 0.5;
    }
  }
  // v is completed first, since w takes the finished v and not just its V2.du part.
  for (int i = 0; i < m; ++i) {
    va[i] += V1a[i];
    vb[i] += V1b[i];
    wa[i] += va[i];
    wb[i] += vb[i];
  }
}

void e2xc(double* acc, const double* V1a, const double* V1b, const double* V2aa, const double* V2ab, const double* V2bb,
          const double* xa, const double* xb, const double* ya, const double* yb, int g) {
  double ta[4], tb[4];
  // Contracting V2 with y first reduces the quadratic term to a dot product with y; the result is
  // added to acc, which the caller must have initialised.
  gga_V2d1(ta, tb, V2aa, V2ab, V2bb, ya, yb, g);
  *acc += gga_V1d1(V1a, V1b, xa, xb, g) + 0.25 * gga_V1d1(ta, tb, ya, yb, g);
}

void e2xc1(double* out, const double* V1a, const double* V1b, const double* V2aa, const double* V2ab,
           const double* V2bb, const double* V3aaa, const double* V3aab, const double* V3abb, const double* V3bbb,
           const double* xa, const double* xb, const double* ya, const double* yb, const double* d1a,
           const double* d1b, const double* d2a, const double* d2b, const double* d3a, const double* d3b, int g,
           int n) {
  if (n <= 0) return;
  // A = V2.x, B = (V3.y).y and C = V2.y do not depend on the parameter. Because the derivative
  // tensors are symmetric, d1 can be contracted last, which leaves five dot products per parameter
  // instead of new tensor contractions.
  double Aa[4], Ab[4], Ba[4], Bb[4], Ca[4], Cb[4];
  gga_V2d1(Aa, Ab, V2aa, V2ab, V2bb, xa, xb, g);
  double Waa[10], Wab[16], Wbb[10];
  gga_V3d1(Waa, Wab, Wbb, V3aaa, V3aab, V3abb, V3bbb, ya, yb, g);
  gga_V2d1(Ba, Bb, Waa, Wab, Wbb, ya, yb, g);
  gga_V2d1(Ca, Cb, V2aa, V2ab, V2bb, ya, yb, g);
  for (int k = 0; k < n; ++k) {
    const double* p1a = d1a + kStride * k;
    const double* p1b = d1b + kStride * k;
    double s = gga_V1d1(V1a, V1b, p1a, p1b, g);
    s += gga_V1d1(Aa, Ab, p1a, p1b, g);
    s += 0.25 * gga_V1d1(Ba, Bb, p1a, p1b, g);
    s += gga_V1d1(V1a, V1b, d2a + kStride * k, d2b + kStride * k, g);
    // y occurs twice in the quadratic term, so its derivative carries 2 / 4 = 1 / 2, while the V3
    // term above keeps the quarter.
    s += 0.5 * gga_V1d1(Ca, Cb, d3a + kStride * k, d3b + kStride * k, g);
    out[k] = s;
  }
}

void exc1(double* E1, const double* dua, const double* dub, const double* V1a, const double* V1b, int n, int g) {
  for (int i = 0; i < n; ++i) {
    const double* a = dua + kStride * i;
    const double* b = dub + kStride * i;
    // Each parameter needs its own change only; with g = 0 the gradient entries of V1 and of the
    // changes are not read.
    E1[i] = g != 0 ? V1a[0] * a[0] + V1a[1] * a[1] + V1a[2] * a[2] + V1a[3] * a[3] + V1b[0] * b[0] + V1b[1] * b[1] +
                         V1b[2] * b[2] + V1b[3] * b[3]
                   : V1b[0] * b[0] + V1a[0] * a[0];
  }
}

void exc2(double* E1, double* E2, const double* dua, const double* dub, const double* d2ua, const double* d2ub,
          const double* V1a, const double* V1b, const double* V2aa, const double* V2ab, const double* V2bb, int n,
          int g) {
  if (n <= 0) return;
  exc1(E1, dua, dub, V1a, V1b, n, g);
  const int m = width(g);
  for (int i = 0; i < n; ++i) {
    double ta[4], tb[4];
    // V2.du_i is formed once per row and reused for every k up to i.
    gga_V2d1(ta, tb, V2aa, V2ab, V2bb, dua + kStride * i, dub + kStride * i, g);
    for (int k = 0; k <= i; ++k) {
      // Row-major position in the full n x n array: for n = 3, i = 2, k = 1 it is 7, so the block
      // of d2u starts at double 56. The 64-bit index keeps the product with the stride from
      // overflowing an int.
      const int64_t ik = int64_t{i} * n + k;
      double s = gga_V1d1(V1a, V1b, d2ua + kStride * ik, d2ub + kStride * ik, g);
      const double* a = dua + kStride * k;
      const double* b = dub + kStride * k;
      double p = 0.0;
      for (int j = 0; j < m; ++j) p += a[j] * ta[j] + b[j] * tb[j];
      E2[ik] = s + p;
    }
  }
}

void exc2a(double* E1, double* E2, const double* du, const double* d2u, const double* V1, const double* V2, int n,
           int g) {
  if (n <= 0) return;
  const int m = width(g);
  double S[4][4];
  // Unlike vxc1a, this reads all 10 values of V2 whatever g is; the loops below then use only the
  // leading m x m part.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) S[i][j] = V2[kSame[i][j]];
  for (int i = 0; i < n; ++i) {
    const double* u = du + kStride * i;
    double e = 0.0, t[4] = {0, 0, 0, 0};
    for (int j = 0; j < m; ++j) e += V1[j] * u[j];
    E1[i] = e;
    // t = S.du_i starts from zero for each i and serves all k of the row.
    for (int r = 0; r < m; ++r)
      for (int j = 0; j < m; ++j) t[r] += S[r][j] * u[j];
    for (int k = 0; k <= i; ++k) {
      const int64_t ik = int64_t{i} * n + k;
      const double* v = du + kStride * k;
      const double* w = d2u + kStride * ik;
      double s = 0.0, p = 0.0;
      for (int j = 0; j < m; ++j) s += V1[j] * w[j];
      for (int j = 0; j < m; ++j) p += v[j] * t[j];
      E2[ik] = s + p;
    }
  }
}

}  // namespace qv
