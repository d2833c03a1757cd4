// Per-atom squared pair blocks: one pass over the pairs in pair order with
// the pair block kernels of dm_dd01.hpp; the adjoint forms push the block
// gradients through the squares (the seed of A A under S is S A + A S)
// into seeds of each pair's blocks and hand them to the kernels' adjoints.
// Tested by tests/models/dm/eoa_dd1_test.cpp.
#include "models/dm/dd1/dm_odd1.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/dm/dd1/dm_cadd1.hpp"
#include "models/dm/dd1/dm_dd01.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/electronic/dm_mm4.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/points.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Offsets into the per-atom arrays. For codes {1, 0, 1}, off is {0, 10, 11} and k4 is {0, 1, 1}. A
// one-orbital atom takes one entry and a four-orbital atom ten, the packed triangle of a symmetric
// 4 x 4 block. For a one-orbital atom k4 is merely the count so far, so it may be used as an index
// only where the code is nonzero.
struct odd_Layout {
  std::vector<int64_t> off;  // block offset of each atom
  std::vector<int> k4;       // index among the four-orbital atoms
};

odd_Layout odd_layout(const int32_t* codes, int n) {
  odd_Layout l;
  l.off.resize(static_cast<size_t>(n));
  l.k4.resize(static_cast<size_t>(n));
  int64_t o = 0;
  int k = 0;
  for (int a = 0; a < n; ++a) {
    l.off[a] = o;
    l.k4[a] = k;
    // Any nonzero code means four orbitals. The offsets count a single block per atom; callers
    // multiply them by 6, because O and G keep six blocks per atom side by side.
    o += codes[a] != 0 ? 10 : 1;
    if (codes[a] != 0) ++k;
  }
  return l;
}

// f(i, j, p, c) for every pair j < i in pair order: p its first value in d,
// c its index among the pairs of two four-orbital atoms.
template <class F>
void odd_pairs(const int32_t* codes, int n, F&& f) {
  // Both are running counts, so they hold only while the pairs are visited in this order without
  // gaps. With codes {1, 0, 1} the pairs (1,0), (2,0), (2,1) get p = 0, 1, 5; the pair (2,0) has
  // four values in d and c = 0, which selects its axis at axes + 3 * c.
  int64_t p = 0, c = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const bool four = codes[i] != 0 && codes[j] != 0;
      f(i, j, p, c);
      p += four ? 4 : 1;
      if (four) ++c;
    }
}

// Adds to y, so sums build up pair by pair. The coordinate derivatives pass s = -1 for the share
// of the pair's second atom.
void odd_add10(double* y, const double* x, double s = 1) {
  for (int k = 0; k < 10; ++k) y[k] += s * x[k];
}

// The blocks of an 11 pair: Xj, Xi, Y and W = Y Y - Y, Z = 8 W W.
struct odd_Eleven {
  double Xj[10], Xi[10], Y[10], W[10], Z[10];
};

odd_Eleven odd_eleven(const double* t, const double* csj, const double* csi, const double* u, const double* Rj,
                      const double* Ri) {
  odd_Eleven e;
  dm_dd11(e.Xj, e.Xi, e.Y, t, csj, csi, u, Rj, Ri);
  // The order matters: W is first Y Y, then loses Y, and Z is squared from the finished W. For Y =
  // 0.5 times the unit matrix, W = -0.25 and Z = 8 * 0.0625 = 0.5 on the diagonal; for Y equal to
  // the unit matrix both vanish.
  dm_mm4ss0(e.W, e.Y);
  odd_add10(e.W, e.Y, -1);
  dm_mm4ss0(e.Z, e.W);
  for (double& v : e.Z) v *= 8;
  return e;
}

// Seeds of Xj, Xi and Y of an 11 pair from the gradients of both atoms.
void odd_seeds11(double* SXj, double* SXi, double* SY, const odd_Eleven& e, const double* Gj, const double* Gi) {
  double t[10];
  // Each atom has its own X, which enters its block 0 directly and its block 1 squared. Hence the
  // seed is G0 + G1 X + X G1 with that atom's gradient alone.
  dm_mm4sss(t, Gj + 10, e.Xj);
  for (int k = 0; k < 10; ++k) SXj[k] = Gj[k] + t[k];
  dm_mm4sss(t, Gi + 10, e.Xi);
  for (int k = 0; k < 10; ++k) SXi[k] = Gi[k] + t[k];
  double G2[10], G3[10], G4[10], G5[10], SZ[10], SW[10];
  // Y and Z are added to both atoms' sums, so their seeds depend only on the sum of the two atoms'
  // gradients.
  for (int k = 0; k < 10; ++k) {
    G2[k] = Gj[20 + k] + Gi[20 + k];
    G3[k] = Gj[30 + k] + Gi[30 + k];
    G4[k] = Gj[40 + k] + Gi[40 + k];
    G5[k] = Gj[50 + k] + Gi[50 + k];
  }
  // The chain Y to W to Z is walked backwards: SZ = G4 + G5 Z + Z G5, then SW = 8 (SZ W + W SZ),
  // then SY. Each seed must be complete before the next one uses it.
  dm_mm4sss(t, G5, e.Z);
  for (int k = 0; k < 10; ++k) SZ[k] = G4[k] + t[k];
  dm_mm4sss(SW, SZ, e.W);
  for (double& v : SW) v *= 8;
  dm_mm4sss(SY, G3, e.Y);
  dm_mm4sss(t, SW, e.Y);
  // W = Y Y - Y passes its seed to Y twice: -SW comes from the linear term, and t = SW Y + Y SW
  // from the square.
  for (int k = 0; k < 10; ++k) SY[k] += G2[k] - SW[k] + t[k];
}

// Seeds of a mixed pair: w1 of the one-orbital value, SX of the block.
void odd_seeds01(double* w1, double* SX, double o1, const double* X, const double* Ga, const double* Gb) {
  // Ga belongs to the one-orbital atom and Gb to the four-orbital one. The scalar case is the same
  // rule without matrices: o1 and o1 * o1 weighted by Ga[0] and Ga[1] give Ga[0] + 2 o1 Ga[1].
  dm_mm4sss(SX, Gb + 10, X);
  odd_add10(SX, Gb);
  *w1 = Ga[0] + 2 * o1 * Ga[1];
}

}  // namespace

// Adds to O, which the caller must have cleared or filled on purpose. The six blocks of a
// four-orbital atom collect X, X X, Y, Y Y, Z and Z Z over its pairs, the last four only from
// pairs with another four-orbital atom. A one-orbital atom uses the first two of its six values,
// the sums of the pair value and its square; the other four are left as they were.
void dm_odd1(double* O, const double* d, const double* ang, const double* axes, const double* xyz, const int32_t* codes,
             int n) {
  if (n <= 1) return;
  const odd_Layout l = odd_layout(codes, n);
  odd_pairs(codes, n, [&](int i, int j, int64_t p, int64_t c) {
    double* Oi = O + 6 * l.off[i];
    double* Oj = O + 6 * l.off[j];
    if (codes[i] == 0 && codes[j] == 0) {
      const double x = d[p];
      Oj[0] += x;
      Oj[1] += x * x;
      Oi[0] += x;
      Oi[1] += x * x;
      return;
    }
    if (codes[i] == 0 || codes[j] == 0) {
      // The kernels for mixed pairs take the one-orbital atom first. Here a is that atom and b the
      // four-orbital one, whichever has the larger index, and the angle is read for b only.
      const int a = codes[i] == 0 ? i : j, b = codes[i] == 0 ? j : i;
      double o1, X[10], XX[10];
      dm_dd01(&o1, X, d + p, ang + 2 * l.k4[b], xyz + 3 * a, xyz + 3 * b);
      double* Oa = O + 6 * l.off[a];
      double* Ob = O + 6 * l.off[b];
      Oa[0] += o1;
      Oa[1] += o1 * o1;
      dm_mm4ss0(XX, X);
      odd_add10(Ob, X);
      odd_add10(Ob + 10, XX);
      return;
    }
    const odd_Eleven e =
        odd_eleven(d + p, ang + 2 * l.k4[j], ang + 2 * l.k4[i], axes + 3 * c, xyz + 3 * j, xyz + 3 * i);
    double s[10];
    // The pointer comparison tells the two atoms apart; it works because i and j differ and every
    // atom has its own offset. X differs between the atoms, while Y and Z are shared.
    for (double* Oa : {Oj, Oi}) {
      const double* X = Oa == Oj ? e.Xj : e.Xi;
      odd_add10(Oa, X);
      dm_mm4ss0(s, X);
      odd_add10(Oa + 10, s);
      odd_add10(Oa + 20, e.Y);
      dm_mm4ss0(s, e.Y);
      odd_add10(Oa + 30, s);
      odd_add10(Oa + 40, e.Z);
      dm_mm4ss0(s, e.Z);
      odd_add10(Oa + 50, s);
    }
  });
}

// The adjoint of dm_odd1: turns the gradient G with respect to O into gradients over d and the
// angles, added to gd and gphi. G is read as a symmetric-matrix gradient, without doubled
// off-diagonal entries. gd may be null when only the angle part is wanted; gphi has one value per
// four-orbital atom, whereas ang has two.
void dm_ody1(double* gd, double* gphi, const double* G, const double* d, const double* ang, const double* axes,
             const double* xyz, const int32_t* codes, int n) {
  if (n <= 1) return;
  const odd_Layout l = odd_layout(codes, n);
  odd_pairs(codes, n, [&](int i, int j, int64_t p, int64_t c) {
    const double* Gi = G + 6 * l.off[i];
    const double* Gj = G + 6 * l.off[j];
    if (codes[i] == 0 && codes[j] == 0) {
      // The derivative of (Gj[0] + Gi[0]) x + (Gj[1] + Gi[1]) x x. With d = 0.5, Gj = (1, 2) and
      // Gi = (3, 4) this adds 1 + 3 + 2 * 0.5 * 6 = 10.
      if (gd != nullptr) gd[p] += Gj[0] + Gi[0] + 2 * d[p] * (Gj[1] + Gi[1]);
      return;
    }
    if (codes[i] == 0 || codes[j] == 0) {
      const int a = codes[i] == 0 ? i : j, b = codes[i] == 0 ? j : i;
      const double* cs = ang + 2 * l.k4[b];
      double o1, X[10], w1, SX[10], gt, gp;
      dm_dd01(&o1, X, d + p, cs, xyz + 3 * a, xyz + 3 * b);
      // The squares make the seeds depend on the current blocks, so the blocks have to be rebuilt
      // here before the kernel's adjoint can run.
      odd_seeds01(&w1, SX, o1, X, G + 6 * l.off[a], G + 6 * l.off[b]);
      dm_dy01(&gt, &gp, &w1, SX, d + p, cs, xyz + 3 * a, xyz + 3 * b);
      if (gd != nullptr) gd[p] += gt;
      gphi[l.k4[b]] += gp;
      return;
    }
    const double *csj = ang + 2 * l.k4[j], *csi = ang + 2 * l.k4[i], *u = axes + 3 * c;
    const odd_Eleven e = odd_eleven(d + p, csj, csi, u, xyz + 3 * j, xyz + 3 * i);
    double SXj[10], SXi[10], SY[10], gt[4], gj, gi;
    odd_seeds11(SXj, SXi, SY, e, Gj, Gi);
    dm_dy11(gt, &gj, &gi, SXj, SXi, SY, d + p, csj, csi, u, xyz + 3 * j, xyz + 3 * i);
    if (gd != nullptr)
      for (int k = 0; k < 4; ++k) gd[p + k] += gt[k];
    gphi[l.k4[j]] += gj;
    gphi[l.k4[i]] += gi;
  });
}

// Coordinate gradient of the same contraction at fixed d, angles and G, added to g (three values
// per atom). It uses the seeds of dm_ody1 but passes them to the kernels' coordinate derivatives.
void dm_odd1g(double* g, const double* G, const double* d, const double* ang, const double* axes, const double* xyz,
              const int32_t* codes, int n) {
  if (n <= 1) return;
  const odd_Layout l = odd_layout(codes, n);
  odd_pairs(codes, n, [&](int i, int j, int64_t p, int64_t c) {
    // Between two one-orbital atoms the pair value is d[p] itself. With d held fixed it does not
    // move with the coordinates, so the pair adds nothing.
    if (codes[i] == 0 && codes[j] == 0) return;
    double g3[3];
    int first, second;
    if (codes[i] == 0 || codes[j] == 0) {
      const int a = codes[i] == 0 ? i : j, b = codes[i] == 0 ? j : i;
      const double* cs = ang + 2 * l.k4[b];
      double o1, X[10], w1, SX[10];
      dm_dd01(&o1, X, d + p, cs, xyz + 3 * a, xyz + 3 * b);
      odd_seeds01(&w1, SX, o1, X, G + 6 * l.off[a], G + 6 * l.off[b]);
      dm_dd01g(g3, SX, d + p, cs, xyz + 3 * a, xyz + 3 * b);
      first = a;
      second = b;
    } else {
      const double *csj = ang + 2 * l.k4[j], *csi = ang + 2 * l.k4[i], *u = axes + 3 * c;
      const odd_Eleven e = odd_eleven(d + p, csj, csi, u, xyz + 3 * j, xyz + 3 * i);
      double SXj[10], SXi[10], SY[10];
      odd_seeds11(SXj, SXi, SY, e, G + 6 * l.off[j], G + 6 * l.off[i]);
      dm_dd11g(g3, SXj, SXi, SY, d + p, csj, csi, u, xyz + 3 * j, xyz + 3 * i);
      first = j;
      second = i;
    }
    // g3 is the derivative for moving the first atom. The pair depends on the difference of the
    // two positions, so the second atom gets the opposite sign and the pair's total over both
    // atoms is zero.
    for (int k = 0; k < 3; ++k) {
      g[3 * first + k] += g3[k];
      g[3 * second + k] -= g3[k];
    }
  });
}

namespace {

// The packed order is the lower triangle row by row, with diagonals at 0, 2, 5 and 9. An
// off-diagonal entry stands for two equal matrix elements and so counts twice.
constexpr double kOddWeight[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};

// The trace of G X for two symmetric blocks in packed form. For example, two blocks of ones give 4
// + 2 * 6 = 16, the sum over the full 4 x 4 matrix.
double odd_tr(const double* G, const double* X) {
  double s = 0;
  for (int e = 0; e < 10; ++e) s += kOddWeight[e] * G[e] * X[e];
  return s;
}

// Tangents of the blocks of an 11 pair along (dXj, dXi, dY): the blocks'
// own changes and those of W = Y Y - Y and Z = 8 W W.
struct odd_Tangent {
  double dXj[10], dXi[10], dY[10], dW[10], dZ[10];
};

// Expects dXj, dXi and dY to be filled already and derives the other two by the product rule: dW =
// Y dY + dY Y - dY, then dZ = 8 (W dW + dW W). dZ needs dW first.
void odd_tangent11(odd_Tangent& t, const odd_Eleven& e) {
  double a[10];
  dm_mm4sss(a, e.Y, t.dY);
  for (int k = 0; k < 10; ++k) t.dW[k] = a[k] - t.dY[k];
  dm_mm4sss(t.dZ, e.W, t.dW);
  for (double& v : t.dZ) v *= 8;
}

// O's change at both atoms of an 11 pair along a tangent.
void odd_add_tangent11(double* Oj, double* Oi, const odd_Eleven& e, const odd_Tangent& t, double s) {
  // Mirrors the six sums of dm_odd1 to first order: a block changes by its tangent, its square by
  // A dA + dA A. s scales the whole change, which lets a coordinate derivative serve both ends of
  // a pair with opposite signs.
  double a[10];
  for (double* Oa : {Oj, Oi}) {
    const double* X = Oa == Oj ? e.Xj : e.Xi;
    const double* dX = Oa == Oj ? t.dXj : t.dXi;
    odd_add10(Oa, dX, s);
    dm_mm4sss(a, X, dX);
    odd_add10(Oa + 10, a, s);
    odd_add10(Oa + 20, t.dY, s);
    dm_mm4sss(a, e.Y, t.dY);
    odd_add10(Oa + 30, a, s);
    odd_add10(Oa + 40, t.dZ, s);
    dm_mm4sss(a, e.Z, t.dZ);
    odd_add10(Oa + 50, a, s);
  }
}

// The changes of the seeds of an 11 pair along a tangent, at fixed gradients.
void odd_dseeds11(double* dSXj, double* dSXi, double* dSY, const odd_Eleven& e, const odd_Tangent& t, const double* Gj,
                  const double* Gi) {
  // Differentiates odd_seeds11 line by line. The gradient blocks 0 and 2 enter the seeds as
  // constants, so they drop out; G4 survives only inside SZ, which is still needed below.
  dm_mm4sss(dSXj, Gj + 10, t.dXj);
  dm_mm4sss(dSXi, Gi + 10, t.dXi);
  double G3[10], G4[10], G5[10], SZ[10], dSZ[10], SW[10], dSW[10], a[10], b[10];
  for (int k = 0; k < 10; ++k) {
    G3[k] = Gj[30 + k] + Gi[30 + k];
    G4[k] = Gj[40 + k] + Gi[40 + k];
    G5[k] = Gj[50 + k] + Gi[50 + k];
  }
  dm_mm4sss(a, G5, e.Z);
  for (int k = 0; k < 10; ++k) SZ[k] = G4[k] + a[k];
  dm_mm4sss(dSZ, G5, t.dZ);
  dm_mm4sss(SW, SZ, e.W);
  for (double& v : SW) v *= 8;
  // SW = 8 (SZ W + W SZ) depends on the tangent through both factors, so the product rule gives
  // one term with dSZ and one with dW.
  dm_mm4sss(a, dSZ, e.W);
  dm_mm4sss(b, SZ, t.dW);
  for (int k = 0; k < 10; ++k) dSW[k] = 8 * (a[k] + b[k]);
  dm_mm4sss(dSY, G3, t.dY);
  dm_mm4sss(a, dSW, e.Y);
  dm_mm4sss(b, SW, t.dY);
  // Completes the change of SY = G2 + {G3, Y} - SW + {SW, Y}, where the braces mean A B + B A. The
  // part {G3, dY} is already in dSY, hence the addition.
  for (int k = 0; k < 10; ++k) dSY[k] += -dSW[k] + a[k] + b[k];
}

// The second-order part of the squares of an 11 pair along two tangents.
double odd_squares11(const odd_Eleven& e, const odd_Tangent& k, const odd_Tangent& l, const double* Gj,
                     const double* Gi) {
  // Covers only the products of two first-order changes. The second derivatives of Xj, Xi and Y
  // themselves are left to the kernels, which get them through the full seeds; adding them here
  // would count them twice.
  double G3[10], G4[10], G5[10], SZ[10], SW[10], a[10], m[10];
  for (int c = 0; c < 10; ++c) {
    G3[c] = Gj[30 + c] + Gi[30 + c];
    G4[c] = Gj[40 + c] + Gi[40 + c];
    G5[c] = Gj[50 + c] + Gi[50 + c];
  }
  dm_mm4sss(a, G5, e.Z);
  for (int c = 0; c < 10; ++c) SZ[c] = G4[c] + a[c];
  dm_mm4sss(SW, SZ, e.W);
  for (double& v : SW) v *= 8;
  double s = 0;
  dm_mm4sss(m, k.dXj, l.dXj);
  s += odd_tr(Gj + 10, m);
  dm_mm4sss(m, k.dXi, l.dXi);
  s += odd_tr(Gi + 10, m);
  dm_mm4sss(m, k.dY, l.dY);
  // Y is squared in block 3 with weight G3 and again inside W with weight SW, so the product of
  // the two Y tangents carries both. W is squared inside Z, giving 8 SZ, and Z in block 5, giving
  // G5.
  for (int c = 0; c < 10; ++c) a[c] = G3[c] + SW[c];
  s += odd_tr(a, m);
  dm_mm4sss(m, k.dW, l.dW);
  s += 8 * odd_tr(SZ, m);
  dm_mm4sss(m, k.dZ, l.dZ);
  s += odd_tr(G5, m);
  return s;
}

}  // namespace

// The forward derivative of dm_odd1 along (dd, dphi), added to dO in the layout of O. A null dd
// means d does not change; the kernels then see only the angle changes. dphi has no such null case
// here.
void dm_odx1(double* dO, const double* dd, const double* dphi, const double* d, const double* ang, const double* axes,
             const double* xyz, const int32_t* codes, int n) {
  if (n <= 1) return;
  const odd_Layout l = odd_layout(codes, n);
  odd_pairs(codes, n, [&](int i, int j, int64_t p, int64_t c) {
    double* Oi = dO + 6 * l.off[i];
    double* Oj = dO + 6 * l.off[j];
    if (codes[i] == 0 && codes[j] == 0) {
      if (dd == nullptr) return;
      const double x = d[p], dx = dd[p];
      Oj[0] += dx;
      Oj[1] += 2 * x * dx;
      Oi[0] += dx;
      Oi[1] += 2 * x * dx;
      return;
    }
    if (codes[i] == 0 || codes[j] == 0) {
      const int a = codes[i] == 0 ? i : j, b = codes[i] == 0 ? j : i;
      const double* cs = ang + 2 * l.k4[b];
      double o1, X[10], dq, dX[10], m[10];
      dm_dd01(&o1, X, d + p, cs, xyz + 3 * a, xyz + 3 * b);
      dm_dx01(&dq, dX, dd ? dd + p : nullptr, dphi + l.k4[b], d + p, cs, xyz + 3 * a, xyz + 3 * b);
      double* Oa = dO + 6 * l.off[a];
      double* Ob = dO + 6 * l.off[b];
      // The one-orbital atom gets dq and 2 o1 dq, the four-orbital atom dX and X dX + dX X: the
      // first-order changes of the value, the block and their squares.
      Oa[0] += dq;
      Oa[1] += 2 * o1 * dq;
      odd_add10(Ob, dX);
      dm_mm4sss(m, X, dX);
      odd_add10(Ob + 10, m);
      return;
    }
    const double *csj = ang + 2 * l.k4[j], *csi = ang + 2 * l.k4[i], *u = axes + 3 * c;
    const odd_Eleven e = odd_eleven(d + p, csj, csi, u, xyz + 3 * j, xyz + 3 * i);
    odd_Tangent t;
    dm_dx11(t.dXj, t.dXi, t.dY, dd ? dd + p : nullptr, dphi + l.k4[j], dphi + l.k4[i], d + p, csj, csi, u, xyz + 3 * j,
            xyz + 3 * i);
    odd_tangent11(t, e);
    odd_add_tangent11(Oj, Oi, e, t, 1);
  });
}

// The derivative of dm_ody1 along (dd, dphi) at fixed G. Each pair with a four-orbital atom has
// two parts: the kernel's adjoint applied to the changed seeds, and the change of that adjoint
// itself at the unchanged seeds. Dropping either would leave the result inconsistent with
// differences of dm_ody1.
void dm_odyx1(double* dgd, double* dgphi, const double* G, const double* dd, const double* dphi, const double* d,
              const double* ang, const double* axes, const double* xyz, const int32_t* codes, int n) {
  if (n <= 1) return;
  const odd_Layout l = odd_layout(codes, n);
  odd_pairs(codes, n, [&](int i, int j, int64_t p, int64_t c) {
    const double* Gi = G + 6 * l.off[i];
    const double* Gj = G + 6 * l.off[j];
    if (codes[i] == 0 && codes[j] == 0) {
      // dm_ody1 adds 2 d (Gj[1] + Gi[1]) for this pair, whose change is linear in dd; the parts
      // with Gj[0] and Gi[0] are constant and vanish.
      if (dgd != nullptr && dd != nullptr) dgd[p] += 2 * dd[p] * (Gj[1] + Gi[1]);
      return;
    }
    if (codes[i] == 0 || codes[j] == 0) {
      const int a = codes[i] == 0 ? i : j, b = codes[i] == 0 ? j : i;
      const double* cs = ang + 2 * l.k4[b];
      const double *Ga = G + 6 * l.off[a], *Gb = G + 6 * l.off[b];
      double o1, X[10], w1, SX[10], dq, dX[10], dw1, dSX[10], gt, gp, ht = 0, hp = 0;
      dm_dd01(&o1, X, d + p, cs, xyz + 3 * a, xyz + 3 * b);
      odd_seeds01(&w1, SX, o1, X, Ga, Gb);
      dm_dx01(&dq, dX, dd ? dd + p : nullptr, dphi + l.k4[b], d + p, cs, xyz + 3 * a, xyz + 3 * b);
      dm_mm4sss(dSX, Gb + 10, dX);
      // Only the square of the one-orbital value makes its seed vary: w1 = Ga[0] + 2 o1 Ga[1]
      // changes by 2 dq Ga[1].
      dw1 = 2 * dq * Ga[1];
      dm_dy01(&gt, &gp, &dw1, dSX, d + p, cs, xyz + 3 * a, xyz + 3 * b);
      dm_dyx01(&ht, &hp, dd ? dd + p : nullptr, dphi + l.k4[b], &w1, SX, d + p, cs, xyz + 3 * a, xyz + 3 * b);
      if (dgd != nullptr) dgd[p] += gt + ht;
      dgphi[l.k4[b]] += gp + hp;
      return;
    }
    const double *csj = ang + 2 * l.k4[j], *csi = ang + 2 * l.k4[i], *u = axes + 3 * c;
    const odd_Eleven e = odd_eleven(d + p, csj, csi, u, xyz + 3 * j, xyz + 3 * i);
    odd_Tangent t;
    dm_dx11(t.dXj, t.dXi, t.dY, dd ? dd + p : nullptr, dphi + l.k4[j], dphi + l.k4[i], d + p, csj, csi, u, xyz + 3 * j,
            xyz + 3 * i);
    odd_tangent11(t, e);
    double SXj[10], SXi[10], SY[10], dSXj[10], dSXi[10], dSY[10], gt[4], gj, gi, ht = 0, hj = 0, hi = 0;
    odd_seeds11(SXj, SXi, SY, e, Gj, Gi);
    odd_dseeds11(dSXj, dSXi, dSY, e, t, Gj, Gi);
    dm_dy11(gt, &gj, &gi, dSXj, dSXi, dSY, d + p, csj, csi, u, xyz + 3 * j, xyz + 3 * i);
    dm_dyx11(&ht, &hj, &hi, dd ? dd + p : nullptr, dphi + l.k4[j], dphi + l.k4[i], SXj, SXi, d + p, csj, csi, u,
             xyz + 3 * j, xyz + 3 * i);
    if (dgd != nullptr) {
      for (int k = 0; k < 4; ++k) dgd[p + k] += gt[k];
      // The fixed-seed part has one value in d, which belongs to the first of the pair's four. The
      // other three change through the seeds alone.
      dgd[p] += ht;
    }
    dgphi[l.k4[j]] += gj + hj;
    dgphi[l.k4[i]] += gi + hi;
  });
}

// Coordinate derivatives of O at fixed d and angles, added to OX. It has 3 n rows, one per
// coordinate, each as long as O, so column blocks are found with the same offsets as in dm_odd1.
void dm_odd1x(double* OX, const double* d, const double* ang, const double* axes, const double* xyz,
              const int32_t* codes, int n) {
  if (n <= 1) return;
  const odd_Layout l = odd_layout(codes, n);
  int64_t h = 0;
  for (int a = 0; a < n; ++a) h += codes[a] != 0 ? 10 : 1;
  // The row length. With codes {0, 1}, h = 1 + 10 = 11 and h6 = 66, so the z coordinate of atom 1
  // is row 5 and starts at 330; the blocks of atom 1 begin 6 values further on.
  const int64_t h6 = 6 * h;
  odd_pairs(codes, n, [&](int i, int j, int64_t p, int64_t c) {
    if (codes[i] == 0 && codes[j] == 0) return;
    if (codes[i] == 0 || codes[j] == 0) {
      const int a = codes[i] == 0 ? i : j, b = codes[i] == 0 ? j : i;
      const double* cs = ang + 2 * l.k4[b];
      double o1, X[10], dX[30], m[10];
      dm_dd01(&o1, X, d + p, cs, xyz + 3 * a, xyz + 3 * b);
      dm_dd01x(dX, d + p, cs, xyz + 3 * a, xyz + 3 * b);
      for (int k = 0; k < 3; ++k) {
        dm_mm4sss(m, X, dX + 10 * k);
        // The kernel gives derivatives for moving a; moving b changes the pair by the opposite
        // amount. Both rows touch only b's blocks, because the one-orbital value does not depend
        // on the coordinates at fixed d.
        for (const int side : {0, 1}) {
          double* Ob = OX + (3 * (side == 0 ? a : b) + k) * h6 + 6 * l.off[b];
          const double s = side == 0 ? 1 : -1;
          odd_add10(Ob, dX + 10 * k, s);
          odd_add10(Ob + 10, m, s);
        }
      }
      return;
    }
    const double *csj = ang + 2 * l.k4[j], *csi = ang + 2 * l.k4[i], *u = axes + 3 * c;
    const odd_Eleven e = odd_eleven(d + p, csj, csi, u, xyz + 3 * j, xyz + 3 * i);
    double Xj[30], Xi[30], XC[30];
    dm_dd11x(Xj, Xi, XC, d + p, csj, csi, u, xyz + 3 * j, xyz + 3 * i);
    for (int k = 0; k < 3; ++k) {
      odd_Tangent t;
      for (int q = 0; q < 10; ++q) {
        t.dXj[q] = Xj[10 * k + q];
        t.dXi[q] = Xi[10 * k + q];
        t.dY[q] = XC[10 * k + q];
      }
      odd_tangent11(t, e);
      // The tangent is built once per direction and used for two rows. In each row both atoms'
      // sums change, since either move alters Xj, Xi and Y together.
      for (const int side : {0, 1}) {
        double* row = OX + (3 * (side == 0 ? j : i) + k) * h6;
        odd_add_tangent11(row + 6 * l.off[j], row + 6 * l.off[i], e, t, side == 0 ? 1 : -1);
      }
    }
  });
}

// Coordinate derivatives of what dm_ody1 returns, at fixed G, added row by row. gdX has 3 n rows
// of L values and may be null; gphiX has 3 n rows of n1 values, one per four-orbital atom.
void dm_ody1x(double* gdX, double* gphiX, const double* G, const double* d, const double* ang, const double* axes,
              const double* xyz, const int32_t* codes, int n) {
  if (n <= 1) return;
  const odd_Layout l = odd_layout(codes, n);
  int64_t L = 0, n1 = 0;
  for (int a = 0; a < n; ++a) n1 += codes[a] != 0 ? 1 : 0;
  // L is the length of d and sets the row stride of gdX, so it must be known before the first pair
  // is written. For codes {1, 0, 1} it is 1 + 4 + 1 = 6, with n1 = 2.
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) L += codes[i] != 0 && codes[j] != 0 ? 4 : 1;
  odd_pairs(codes, n, [&](int i, int j, int64_t p, int64_t c) {
    if (codes[i] == 0 && codes[j] == 0) return;
    const double* Gi = G + 6 * l.off[i];
    const double* Gj = G + 6 * l.off[j];
    if (codes[i] == 0 || codes[j] == 0) {
      const int a = codes[i] == 0 ? i : j, b = codes[i] == 0 ? j : i;
      const double* cs = ang + 2 * l.k4[b];
      const double *Ga = G + 6 * l.off[a], *Gb = G + 6 * l.off[b];
      double o1, X[10], w1, SX[10], dX[30], Gt[3], Gp[3];
      dm_dd01(&o1, X, d + p, cs, xyz + 3 * a, xyz + 3 * b);
      odd_seeds01(&w1, SX, o1, X, Ga, Gb);
      dm_dd01x(dX, d + p, cs, xyz + 3 * a, xyz + 3 * b);
      dm_dy01x(Gt, Gp, SX, d + p, cs, xyz + 3 * a, xyz + 3 * b);
      for (int k = 0; k < 3; ++k) {
        double dSX[10], gt, gp;
        // Zero because o1 does not move with the coordinates at fixed d, so the seed w1 stays
        // constant and only SX changes.
        const double dw1 = 0;
        dm_mm4sss(dSX, Gb + 10, dX + 10 * k);
        dm_dy01(&gt, &gp, &dw1, dSX, d + p, cs, xyz + 3 * a, xyz + 3 * b);
        for (const int side : {0, 1}) {
          const int64_t row = 3 * (side == 0 ? a : b) + k;
          const double s = side == 0 ? 1 : -1;
          if (gdX != nullptr) gdX[row * L + p] += s * (Gt[k] + gt);
          gphiX[row * n1 + l.k4[b]] += s * (Gp[k] + gp);
        }
      }
      return;
    }
    const double *csj = ang + 2 * l.k4[j], *csi = ang + 2 * l.k4[i], *u = axes + 3 * c;
    const odd_Eleven e = odd_eleven(d + p, csj, csi, u, xyz + 3 * j, xyz + 3 * i);
    double SXj[10], SXi[10], SY[10], Xj[30], Xi[30], XC[30], Gt[12], Ga[3], Gb[3];
    odd_seeds11(SXj, SXi, SY, e, Gj, Gi);
    dm_dd11x(Xj, Xi, XC, d + p, csj, csi, u, xyz + 3 * j, xyz + 3 * i);
    dm_dy11x(Gt, Ga, Gb, SXj, SXi, SY, d + p, csj, csi, u, xyz + 3 * j, xyz + 3 * i);
    for (int k = 0; k < 3; ++k) {
      odd_Tangent t;
      for (int q = 0; q < 10; ++q) {
        t.dXj[q] = Xj[10 * k + q];
        t.dXi[q] = Xi[10 * k + q];
        t.dY[q] = XC[10 * k + q];
      }
      odd_tangent11(t, e);
      double dSXj[10], dSXi[10], dSY[10], gt[4], gj, gi;
      // As in dm_odyx1 the result has two parts: gt, gj and gi from the changed seeds, and Gt, Ga
      // and Gb from the kernel's own coordinate derivative at fixed seeds.
      odd_dseeds11(dSXj, dSXi, dSY, e, t, Gj, Gi);
      dm_dy11(gt, &gj, &gi, dSXj, dSXi, dSY, d + p, csj, csi, u, xyz + 3 * j, xyz + 3 * i);
      for (const int side : {0, 1}) {
        const int64_t row = 3 * (side == 0 ? j : i) + k;
        const double s = side == 0 ? 1 : -1;
        if (gdX != nullptr)
          for (int v = 0; v < 4; ++v) gdX[row * L + p + v] += s * (Gt[4 * k + v] + gt[v]);
        gphiX[row * n1 + l.k4[j]] += s * (Ga[k] + gj);
        gphiX[row * n1 + l.k4[i]] += s * (Gb[k] + gi);
      }
    }
  });
}

// Second coordinate derivatives of the contraction at fixed d, angles and G. Per pair, one packed
// 3 x 3 block K is formed for the relative position and then spread over the two atoms in H, the
// packed lower triangle over 3 n coordinates.
void dm_odd1h(double* H, const double* G, const double* d, const double* ang, const double* axes, const double* xyz,
              const int32_t* codes, int n) {
  if (n <= 1) return;
  const odd_Layout l = odd_layout(codes, n);
  odd_pairs(codes, n, [&](int i, int j, int64_t p, int64_t c) {
    if (codes[i] == 0 && codes[j] == 0) return;
    double K[6];
    int first, second;
    if (codes[i] == 0 || codes[j] == 0) {
      const int a = codes[i] == 0 ? i : j, b = codes[i] == 0 ? j : i;
      const double* cs = ang + 2 * l.k4[b];
      const double *Ga = G + 6 * l.off[a], *Gb = G + 6 * l.off[b];
      double o1, X[10], w1, SX[10], dX[30], m[10];
      dm_dd01(&o1, X, d + p, cs, xyz + 3 * a, xyz + 3 * b);
      odd_seeds01(&w1, SX, o1, X, Ga, Gb);
      dm_dd01h(K, SX, d + p, cs, xyz + 3 * a, xyz + 3 * b);
      dm_dd01x(dX, d + p, cs, xyz + 3 * a, xyz + 3 * b);
      // dm_dd01h covers the blocks' second derivatives at fixed seeds; this loop adds what the
      // square X X contributes beyond that. The counter e runs over the packed entries (0,0),
      // (1,0), (1,1), (2,0), (2,1), (2,2), matching K.
      for (int k = 0, e = 0; k < 3; ++k)
        for (int q = 0; q <= k; ++q, ++e) {
          dm_mm4sss(m, dX + 10 * k, dX + 10 * q);
          K[e] += odd_tr(Gb + 10, m);
        }
      first = a;
      second = b;
    } else {
      const double *csj = ang + 2 * l.k4[j], *csi = ang + 2 * l.k4[i], *u = axes + 3 * c;
      const odd_Eleven e = odd_eleven(d + p, csj, csi, u, xyz + 3 * j, xyz + 3 * i);
      const double *Gj = G + 6 * l.off[j], *Gi = G + 6 * l.off[i];
      double SXj[10], SXi[10], SY[10], Xj[30], Xi[30], XC[30];
      odd_seeds11(SXj, SXi, SY, e, Gj, Gi);
      dm_dd11h(K, SXj, SXi, SY, d + p, csj, csi, u, xyz + 3 * j, xyz + 3 * i);
      dm_dd11x(Xj, Xi, XC, d + p, csj, csi, u, xyz + 3 * j, xyz + 3 * i);
      // The three directions' tangents are kept together, because every product of two of them is
      // needed for the six entries of K.
      odd_Tangent t[3];
      for (int k = 0; k < 3; ++k) {
        for (int q = 0; q < 10; ++q) {
          t[k].dXj[q] = Xj[10 * k + q];
          t[k].dXi[q] = Xi[10 * k + q];
          t[k].dY[q] = XC[10 * k + q];
        }
        odd_tangent11(t[k], e);
      }
      for (int k = 0, f = 0; k < 3; ++k)
        for (int q = 0; q <= k; ++q, ++f) K[f] += odd_squares11(e, t[k], t[q], Gj, Gi);
      first = j;
      second = i;
    }
    // Moving both atoms the same way leaves the pair unchanged, so the two diagonal blocks get +K
    // and the mixed block -K.
    r3adds6ij(H, K, first, first, 1);
    r3adds6ij(H, K, second, second, 1);
    r3adds6ij(H, K, first, second, -1);
  });
}

namespace {

// Overwrites diff with an - nu before printing, so callers can reuse one scratch row for several
// comparisons. numeric adds the differences' reference row to the output.
void odd_rows(const double* an, const double* nu, double* diff, int64_t len, bool numeric) {
  if (len <= 0) return;
  for (int64_t e = 0; e < len; ++e) diff[e] = an[e] - nu[e];
  prmat(an, 1, static_cast<int>(len), 0);
  if (numeric) prmat(nu, 1, static_cast<int>(len), 0);
  prmat(diff, 1, static_cast<int>(len), 0);
}

double odd_max(const double* an, const double* nu, int64_t len) {
  double m = 0;
  for (int64_t e = 0; e < len; ++e) m = std::fmax(m, std::fabs(an[e] - nu[e]));
  return m;
}

// f = G . O with O's off-diagonal entries doubled (the trace contraction).
double odd_contract(double* O, const double* G, const double* d, const double* ang, const double* ax, const double* x,
                    const int32_t* codes, int n, int64_t h6) {
  // O must be cleared because dm_odd1 adds. After the doubling, the plain dot product equals the
  // weighted trace of odd_tr, which is the form whose gradient the adjoints compute.
  for (int64_t e = 0; e < h6; ++e) O[e] = 0;
  dm_odd1(O, d, ang, ax, x, codes, n);
  dm_2dd1(O, codes, n, 6);
  double v = 0;
  for (int64_t e = 0; e < h6; ++e) v += G[e] * O[e];
  return v;
}

}  // namespace

// Takes every unit vector over the L values of d and the n1 angles in turn, and compares dm_odx1
// with central differences of dm_odd1 and dm_odyx1 with those of dm_ody1. It prints the largest
// deviation and the rows, and returns no verdict.
void dm_odyx1_test(const double* G, const double* d, const double* ang, const double* axes, const double* xyz,
                   const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, n1 = z.n1, h6 = 6 * int64_t{z.h}, S = L + n1;
  const int64_t size = 6 * h6 + 8 * S + L + 2 * n1 + 1;
  // One allocation holds all the work arrays, cut up by the pointers below; a new array must also
  // be counted in size. Freeing dO at the end releases them together.
  double* dO = arena_alloc<double>(size);
  double *Op = dO + h6, *Om = Op + h6, *nu = Om + h6, *diff = nu + h6, *spare = diff + h6, *u = spare + h6, *an = u + S,
         *gp = an + S, *gm = gp + S, *gn = gm + S, *gdiff = gn + S, *dv = gdiff + S, *a = dv + L;
  constexpr double h = 0x1p-16;
  (void)spare;
  for (int64_t c = 0; c < S; ++c) {
    for (int64_t e = 0; e < S; ++e) u[e] = an[e] = 0;
    u[c] = 1;
    for (int64_t e = 0; e < h6; ++e) dO[e] = 0;
    dm_odx1(dO, u, u + L, d, ang, axes, xyz, codes, n);
    dm_odyx1(an, an + L, G, u, u + L, d, ang, axes, xyz, codes, n);
    for (int s2 = 0; s2 < 2; ++s2) {
      const double t = s2 == 0 ? h : -h;
      for (int64_t e = 0; e < L; ++e) dv[e] = d[e] + t * u[e];
      for (int64_t k = 0; k < n1; ++k) {
        // Turns the cosine and sine pair by f to first order. Its length changes only by a factor
        // sqrt(1 + f f), which is even in f and so drops out of the central difference to leading
        // order.
        const double f = t * u[L + k];
        a[2 * k] = ang[2 * k] - f * ang[2 * k + 1];
        a[2 * k + 1] = ang[2 * k + 1] + f * ang[2 * k];
      }
      double* O = s2 == 0 ? Op : Om;
      double* g = s2 == 0 ? gp : gm;
      for (int64_t e = 0; e < h6; ++e) O[e] = 0;
      for (int64_t e = 0; e < S; ++e) g[e] = 0;
      dm_odd1(O, dv, a, axes, xyz, codes, n);
      dm_ody1(g, g + L, G, dv, a, axes, xyz, codes, n);
    }
    // The factor is 1 / (2 h): with h = 2^-16 the step between the two points is 2^-15, hence
    // 32768.
    for (int64_t e = 0; e < h6; ++e) nu[e] = (Op[e] - Om[e]) * 32768;
    std::printf("max=%5.0e\n", odd_max(dO, nu, h6));
    odd_rows(dO, nu, diff, h6, false);
    for (int64_t e = 0; e < S; ++e) gn[e] = (gp[e] - gm[e]) * 32768;
    std::printf("max=%5.0e,%5.0e\n", odd_max(an, gn, L), odd_max(an + L, gn + L, n1));
    odd_rows(an, gn, gdiff, L, false);
    odd_rows(an + L, gn + L, gdiff, n1, false);
  }
  arena_free(dO);
}

// Checks three routines in one sweep over the coordinates: dm_odd1g and the diagonal of dm_odd1h
// against differences of the contraction, columns of dm_odd1h against differences of dm_odd1g, and
// dm_ody1x against differences of dm_ody1.
void dm_odd1g_test(const double* G, const double* d, const double* ang, const double* axes, const double* xyz,
                   const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, n1 = z.n1, h6 = 6 * int64_t{z.h}, N = 3 * int64_t{n}, S = L + n1;
  const int64_t size = N + N * (N + 1) / 2 + h6 + 2 * N + 4 * N + 4 * S + N + z.axes + 1;
  double* g = arena_alloc<double>(size);
  double *H = g + N, *O = H + N * (N + 1) / 2, *gp = O + h6, *gm = gp + N, *col = gm + N, *fd = col + N, *diff = fd + N,
         *spare = diff + N, *yp = spare + N, *ym = yp + S, *yn = ym + S, *ydiff = yn + S, *x = ydiff + S, *ax = x + N;
  // dm_odd1g adds to its output, so g has to start at zero.
  for (int64_t e = 0; e < size; ++e) g[e] = 0;
  (void)spare;
  dm_odd1g(g, G, d, ang, axes, xyz, codes, n);
  dm_odd1h(H, G, d, ang, axes, xyz, codes, n);
  double* gdX = arena_alloc<double>(N * L + N * n1 + 1);
  double* gpX = gdX + N * L;
  for (int64_t e = 0; e < N * L + N * n1; ++e) gdX[e] = 0;
  dm_ody1x(gdX, gpX, G, d, ang, axes, xyz, codes, n);
  constexpr double h = 0x1p-16;
  const double f0 = odd_contract(O, G, d, ang, axes, xyz, codes, n, h6);
  for (int64_t k = 0; k < N; ++k) {
    double f[2];
    for (int s2 = 0; s2 < 2; ++s2) {
      for (int64_t e = 0; e < N; ++e) x[e] = xyz[e];
      for (int64_t e = 0; e < z.axes; ++e) ax[e] = axes[e];
      x[k] += s2 == 0 ? h : -h;
      // Coordinates and axes are copied afresh for each step, then the axes are adapted to the
      // moved coordinates. Without the fresh copies the changes of earlier steps would pile up.
      dm_x1b1(ax, x, codes, n);
      f[s2] = odd_contract(O, G, d, ang, ax, x, codes, n, h6);
      double* gv = s2 == 0 ? gp : gm;
      double* yv = s2 == 0 ? yp : ym;
      for (int64_t e = 0; e < N; ++e) gv[e] = 0;
      for (int64_t e = 0; e < S; ++e) yv[e] = 0;
      dm_odd1g(gv, G, d, ang, ax, x, codes, n);
      dm_ody1(yv, yv + L, G, d, ang, ax, x, codes, n);
    }
    // The printed second difference is divided by h h, a factor of 2^32, so a rounding error of
    // 1e-16 in f already shows as about 4e-7. The column comparison below divides first
    // derivatives by 2 h only and is much sharper.
    const double hk = H[k * (k + 1) / 2 + k];
    std::printf("g(%2d) = %13.10lf (%13.10lf)  h = %14.10lf (%13.10lf)\n", static_cast<int>(k + 1), g[k],
                g[k] - (f[0] - f[1]) * 0.5 * 65536, hk, hk - (f[0] - 2 * f0 + f[1]) * 4294967296.0);
    for (int64_t l = 0; l < N; ++l) {
      // Only the lower triangle is stored, so the larger index must come first: for k = 1 and l =
      // 2 the entry is 2 * 3 / 2 + 1 = 4.
      col[l] = k >= l ? H[k * (k + 1) / 2 + l] : H[l * (l + 1) / 2 + k];
      fd[l] = (gp[l] - gm[l]) * 32768;
    }
    std::printf("max=%5.0e\n", odd_max(col, fd, N));
    odd_rows(col, fd, diff, N, true);
    for (int64_t e = 0; e < S; ++e) yn[e] = (yp[e] - ym[e]) * 32768;
    std::printf("max=%5.0e,%5.0e\n", odd_max(gdX + k * L, yn, L), odd_max(gpX + k * n1, yn + L, n1));
    odd_rows(gdX + k * L, yn, ydiff, L, true);
    odd_rows(gpX + k * n1, yn + L, ydiff, n1, true);
  }
  arena_free(g);
}

// Checks dm_odd1h against second differences of the contraction alone, without relying on
// dm_odd1g: first the diagonal, then each pair k < l, with the largest deviation printed after
// each group.
void dm_odd1h_test(const double* G, const double* d, const double* ang, const double* axes, const double* xyz,
                   const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h6 = 6 * int64_t{z.h}, N = 3 * int64_t{n};
  const int64_t size = N * (N + 1) / 2 + h6 + N + z.axes + 1;
  double* H = arena_alloc<double>(size);
  double *O = H + N * (N + 1) / 2, *x = O + h6, *ax = x + N;
  for (int64_t e = 0; e < size; ++e) H[e] = 0;
  dm_odd1h(H, G, d, ang, axes, xyz, codes, n);
  // Evaluates the contraction with up to two coordinates shifted; a negative index leaves that
  // shift out. The unshifted value also goes through dm_x1b1, so the points of a difference are
  // treated alike.
  auto value = [&](int64_t k, double sk, int64_t l, double sl) {
    for (int64_t e = 0; e < N; ++e) x[e] = xyz[e];
    for (int64_t e = 0; e < z.axes; ++e) ax[e] = axes[e];
    if (k >= 0) x[k] += sk;
    if (l >= 0) x[l] += sl;
    dm_x1b1(ax, x, codes, n);
    return odd_contract(O, G, d, ang, ax, x, codes, n, h6);
  };
  // Larger than the step for first derivatives, because second differences divide by h h: here the
  // factor is 2^24 = 16777216, and an error of 1e-16 in the value grows to about 2e-9.
  constexpr double h = 0x1p-12;
  const double f0 = value(-1, 0, -1, 0);
  double dmax = 0, omax = 0;
  for (int64_t k = 0; k < N; ++k) {
    const double hk = H[k * (k + 1) / 2 + k];
    const double dh = hk - (value(k, h, -1, 0) + value(k, -h, -1, 0) - 2 * f0) * 16777216;
    dmax = std::fmax(dmax, std::fabs(dh));
    std::printf("H(%2d) = %14.10lf (%13.10lf)\n", static_cast<int>(k + 1), hk, dh);
  }
  std::printf("max=%5.0e\n", dmax);
  for (int64_t l = 1; l < N; ++l)
    for (int64_t k = 0; k < l; ++k) {
      const double hv = H[l * (l + 1) / 2 + k];
      // The four-point formula for a mixed derivative: the corners with equal signs minus those
      // with opposite signs, divided by 4 h h.
      const double f =
          (value(k, h, l, h) - value(k, h, l, -h) - value(k, -h, l, h) + value(k, -h, l, -h)) * 0.25 * 16777216;
      omax = std::fmax(omax, std::fabs(hv - f));
      std::printf("H(%2d,%2d) = %13.10lf (%13.10lf)\n", static_cast<int>(k + 1), static_cast<int>(l + 1), hv, hv - f);
    }
  std::printf("max=%5.0e\n", omax);
  arena_free(H);
}

}  // namespace qv
