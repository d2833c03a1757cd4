// The pair update of the dd1 map. Each pair's reduced quantities are formed
// afresh from F (y = F_a[0] - d_p for a one-orbital atom, Y = F_a - D for a
// four-orbital one, D the pair's own density block); the variant forms walk
// the same pairs and chain the kernels' forms with those of the own blocks.
// Tested by tests/models/dm/pair_update_test.cpp against central
// differences and the forward-adjoint identity.
#include "models/dm/dd1/dm_tdd1.hpp"

#include <cmath>
#include <cstdio>

#include "models/dm/dd1/dm_cadd1.hpp"
#include "models/dm/dd1/dm_dd01.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_fdd1.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/dd1/dm_td01.hpp"
#include "models/dm/dd1/dm_td11.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/points.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// One pair with every running index of the walk.
struct Pair {
  // i is the larger atom index and j the smaller. oi and oj are the starts of their entries in F,
  // where a four-orbital atom takes ten packed values and a one-orbital atom takes one. mi and mj
  // count the four-orbital atoms before i and j and so index the angles; for a one-orbital atom
  // the count has no angle of its own behind it. p is the start in the pair values (four for an 11
  // pair, else one), k the start in the bond values (two or one), axis the running number of 11
  // pairs.
  int i, j, oi, oj, mi, mj, p, k, axis;
  bool fi, fj;
};

// Calls f for the pairs (1,0), (2,0), (2,1) and so on, with offsets kept as running sums. This
// order fixes the layout of d, T, bond and axes. For codes {1, 0, 1}: (1,0) has oi = 10, oj = 0, p
// = 0, k = 0; (2,0) has oi = 11, mi = 1, p = 1, k = 1, axis = 0; (2,1) has oi = 11, oj = 10, mj =
// 1, p = 5, k = 3. In total that makes six pair values, four bond values and 21 entries of F.
template <class F>
void walk(const int32_t* codes, int n, F&& f) {
  // Without a second atom there is no pair, and for n = 0 the loop header below would read
  // codes[0] out of range.
  if (n < 2) return;
  int p = 0, k = 0, axis = 0;
  // The outer loop starts at atom 1, so oi and mi start with atom 0 already counted. In the step
  // expression codes[i] is read before ++i, which adds the size of the atom just finished.
  for (int i = 1, oi = codes[0] ? 10 : 1, mi = codes[0] ? 1 : 0; i < n;
       oi += codes[i] ? 10 : 1, mi += codes[i] ? 1 : 0, ++i)
    for (int j = 0, oj = 0, mj = 0; j < i; oj += codes[j] ? 10 : 1, mj += codes[j] ? 1 : 0, ++j) {
      // The offsets advance after f has returned, so a callback that returns early leaves only its
      // own pair; the pairs after it still get the right p, k and axis.
      const Pair q{i, j, oi, oj, mi, mj, p, k, axis, codes[i] != 0, codes[j] != 0};
      f(q);
      if (q.fi && q.fj) {
        p += 4;
        k += 2;
        ++axis;
      } else {
        ++p;
        ++k;
      }
    }
}

// The state of one pair: reduced quantities and where things are.
struct Reduced {
  double y = 0;                // the one-orbital atom's value (01), or yj (00)
  double yi = 0;               // 00: yi
  // Packed lower triangles of symmetric 4 x 4 blocks: entries 0, 2, 5 and 9 are the diagonal, the
  // other six stand for two matrix elements each.
  double Y[2][10] = {};        // 01: Y[0] of the four-orbital atom; 11: Yj, Yi
  // These point into the caller's xyz and stay null for 00 and 11 pairs, whose callers take
  // positions from the pair indices.
  const double* R1 = nullptr;  // 01: the one-orbital atom, then the four-orbital one
  const double* R4 = nullptr;
  int o1 = 0, o4 = 0, m4 = 0;  // 01: offsets and angle index
  double l1 = 0, l4 = 0;
};

// Takes the pair's own contribution out of F, so that the kernels see what the other pairs leave
// on the two atoms. With F[oj] = 0.7, F[oi] = 0.9 and d_p = 0.2, a 00 pair gets y = 0.5 and yi =
// 0.7. The own blocks are first written into Y and then replaced in place by F - D. Nothing is
// kept between pairs, so the result follows whatever d, F and angles the caller passes.
Reduced reduce(const Pair& q, const double* d, const double* F, const double* ang, const double* axes,
               const double* xyz, const double* atomw) {
  Reduced r;
  const double* Ri = xyz + 3 * q.i;
  const double* Rj = xyz + 3 * q.j;
  double one;
  if (q.fi && q.fj) {
    // Atom j goes before atom i in the 11 calls, for blocks, angles and positions alike. Y[0]
    // therefore belongs to j and Y[1] to i, and the kernels below must get them in that order.
    dm_dd11(r.Y[0], r.Y[1], nullptr, d + q.p, ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, Rj, Ri);
    for (int e = 0; e < 10; ++e) {
      r.Y[0][e] = F[q.oj + e] - r.Y[0][e];
      r.Y[1][e] = F[q.oi + e] - r.Y[1][e];
    }
  } else if (q.fi || q.fj) {
    // The roles in a mixed pair go by orbital count, not by index: the one-orbital atom may be i
    // or j. Everything the 01 kernels need is sorted here once, so the callers don't repeat the
    // choice.
    const bool four_j = q.fj;
    r.R1 = four_j ? Ri : Rj;
    r.R4 = four_j ? Rj : Ri;
    r.o1 = four_j ? q.oi : q.oj;
    r.o4 = four_j ? q.oj : q.oi;
    r.m4 = four_j ? q.mj : q.mi;
    r.l1 = atomw[four_j ? q.i : q.j];
    r.l4 = atomw[four_j ? q.j : q.i];
    // The first output is not used: the one-orbital atom's own share is d_p itself and is
    // subtracted directly below.
    dm_dd01(&one, r.Y[0], d + q.p, ang + 2 * r.m4, r.R1, r.R4);
    for (int e = 0; e < 10; ++e) r.Y[0][e] = F[r.o4 + e] - r.Y[0][e];
    r.y = F[r.o1] - d[q.p];
  } else {
    // Both atoms of a 00 pair lose the same d_p, which is why the adjoint forms later collect both
    // gradients in one entry of gd.
    r.y = F[q.oj] - d[q.p];
    r.yi = F[q.oi] - d[q.p];
  }
  return r;
}

}  // namespace

// T has the layout of d: the kernels get T + q.p, and different pairs own separate slots, so the
// result of one pair does not depend on another's. An 11 pair uses two bond and two pair-weight
// values and all three consts; the other kinds use one of each and consts[0].
void dm_tdd1(double* T, const double* d, const double* F, const double* ang, const double* bond, const double* axes,
             const double* xyz, const double* atomw, const double* pairw, const double* consts, const int32_t* codes,
             int n) {
  walk(codes, n, [&](const Pair& q) {
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    if (q.fi && q.fj)
      dm_td11(T + q.p, r.Y[0], r.Y[1], ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, xyz + 3 * q.j, xyz + 3 * q.i,
              bond[q.k], bond[q.k + 1], pairw[q.k], pairw[q.k + 1], atomw[q.j], atomw[q.i], consts[0], consts[1],
              consts[2]);
    else if (q.fi || q.fj)
      dm_td01(T + q.p, &r.y, r.Y[0], ang + 2 * r.m4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1, r.l4, consts[0]);
    else
      dm_td00(T + q.p, &r.y, &r.yi, bond[q.k], pairw[q.k], atomw[q.j], atomw[q.i], consts[0]);
  });
}

// The change of T along (dd, dF, dphi) at fixed bond values and geometry. The tangents go through
// the same two stages as the values: first the own block, then the kernel. dd or dphi may be null
// and then counts as zero, but dF is read for each pair and must be given.
void dm_txdd1(double* dT, const double* dd, const double* dF, const double* dphi, const double* d, const double* F,
              const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
              const double* pairw, const double* consts, const int32_t* codes, int n) {
  // The own-block tangents get a pointer to this zero when dphi is null, while the kernels are
  // handed the null itself. The two conventions must not be mixed up when a call is added.
  const double zero = 0;
  walk(codes, n, [&](const Pair& q) {
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    const double* dp = dd ? dd + q.p : nullptr;
    // The change of the pair's single value, used for the scalar parts of 01 and 00 pairs; an 11
    // pair passes dp with its four values instead.
    const double ddp = dp ? dp[0] : 0;
    if (q.fi && q.fj) {
      double dYj[10], dYi[10];
      dm_dx11(dYj, dYi, nullptr, dp, dphi ? dphi + q.mj : &zero, dphi ? dphi + q.mi : &zero, d + q.p, ang + 2 * q.mj,
              ang + 2 * q.mi, axes + 3 * q.axis, xyz + 3 * q.j, xyz + 3 * q.i);
      // Y = F - D gives dY = dF - dD. The buffers hold dD before this loop and dY after it, so the
      // kernel call has to come second.
      for (int e = 0; e < 10; ++e) {
        dYj[e] = dF[q.oj + e] - dYj[e];
        dYi[e] = dF[q.oi + e] - dYi[e];
      }
      dm_txd11(dT + q.p, dYj, dYi, dphi ? dphi + q.mj : nullptr, dphi ? dphi + q.mi : nullptr, r.Y[0], r.Y[1],
               ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, xyz + 3 * q.j, xyz + 3 * q.i, bond[q.k],
               bond[q.k + 1], pairw[q.k], pairw[q.k + 1], atomw[q.j], atomw[q.i], consts[0], consts[1], consts[2]);
    } else if (q.fi || q.fj) {
      double one, dY[10];
      dm_dx01(&one, dY, dp, dphi ? dphi + r.m4 : &zero, d + q.p, ang + 2 * r.m4, r.R1, r.R4);
      for (int e = 0; e < 10; ++e) dY[e] = dF[r.o4 + e] - dY[e];
      // The scalar y = F - d_p has no angle in it, so its tangent needs dd alone: dF = 0.3 and dd
      // = 0.1 give dy = 0.2.
      const double dy = dF[r.o1] - ddp;
      dm_txd01(dT + q.p, &dy, dY, dphi ? dphi + r.m4 : nullptr, &r.y, r.Y[0], ang + 2 * r.m4, r.R1, r.R4, bond[q.k],
               pairw[q.k], r.l1, r.l4, consts[0]);
    } else {
      const double dyj = dF[q.oj] - ddp, dyi = dF[q.oi] - ddp;
      dm_txd00(dT + q.p, &dyj, &dyi, &r.y, &r.yi, bond[q.k], pairw[q.k], atomw[q.j], atomw[q.i], consts[0]);
    }
  });
}

// The transpose of dm_txdd1: gradients of the sum of w times T over d, F and the angles. It runs
// the stages backwards, kernel first and own block second. Results are added, so the caller clears
// the arrays beforehand. gd may be null; gphi is written for any pair with a four-orbital atom and
// must then be there. The block gradients are in the trace convention, in which an off-diagonal
// entry counts twice in a product.
void dm_tydd1(double* gd, double* gF, double* gphi, const double* w, const double* d, const double* F,
              const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
              const double* pairw, const double* consts, const int32_t* codes, int n) {
  walk(codes, n, [&](const Pair& q) {
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    if (q.fi && q.fj) {
      double gYj[10], gYi[10], gj = 0, gi = 0, gt[4], ga, gb;
      dm_tyd11(gYj, gYi, &gj, &gi, w + q.p, r.Y[0], r.Y[1], ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis,
               xyz + 3 * q.j, xyz + 3 * q.i, bond[q.k], bond[q.k + 1], pairw[q.k], pairw[q.k + 1], atomw[q.j],
               atomw[q.i], consts[0], consts[1], consts[2]);
      for (int e = 0; e < 10; ++e) {
        // F enters Y with factor one, so the kernel gradient over Y is also the gradient over F.
        // Many pairs share an atom, hence the addition.
        gF[q.oj + e] += gYj[e];
        gF[q.oi + e] += gYi[e];
      }
      // Back through the own blocks, which enter with a minus sign.
      dm_dy11(gt, &ga, &gb, gYj, gYi, nullptr, d + q.p, ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis,
              xyz + 3 * q.j, xyz + 3 * q.i);
      if (gd)
        for (int v = 0; v < 4; ++v) gd[q.p + v] -= gt[v];
      // An angle acts in two ways: directly in the kernel (gj) and through the own block inside Y
      // (ga). The second takes the minus sign of Y = F - D.
      gphi[q.mj] += gj - ga;
      gphi[q.mi] += gi - gb;
    } else if (q.fi || q.fj) {
      double gy, gY[10], gp = 0, gt, ga;
      dm_tyd01(&gy, gY, &gp, w + q.p, &r.y, r.Y[0], ang + 2 * r.m4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1, r.l4,
               consts[0]);
      gF[r.o1] += gy;
      for (int e = 0; e < 10; ++e) gF[r.o4 + e] += gY[e];
      // A zero weight for the one-orbital output of the own block, so that gt carries the
      // four-orbital block alone. The one-orbital share is the gy term in the gd line below; a
      // nonzero weight here would count it twice.
      const double w1 = 0;
      dm_dy01(&gt, &ga, &w1, gY, d + q.p, ang + 2 * r.m4, r.R1, r.R4);
      if (gd) gd[q.p] -= gy + gt;
      gphi[r.m4] += gp - ga;
    } else {
      double gj, gi;
      dm_tyd00(&gj, &gi, w + q.p, &r.y, &r.yi, bond[q.k], pairw[q.k], atomw[q.j], atomw[q.i], consts[0]);
      gF[q.oj] += gj;
      gF[q.oi] += gi;
      // d_p is subtracted in both y and yi, so both gradients come back with a minus: gj = 0.3 and
      // gi = 0.5 lower gd by 0.8.
      if (gd) gd[q.p] -= gj + gi;
    }
  });
}

// The change of dm_tydd1's gradients along (dd, dF, dphi) at fixed w, which is a second derivative
// times a direction. The own-block step is a product of a point-dependent adjoint and a kernel
// gradient, so its change has two terms, and both have to be carried. Results are added. gd, gphi,
// dd and dphi may each be null; gF and dF may not.
void dm_tyxdd1(double* gd, double* gF, double* gphi, const double* dd, const double* dF, const double* dphi,
               const double* w, const double* d, const double* F, const double* ang, const double* bond,
               const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
               const int32_t* codes, int n) {
  const double zero = 0;
  walk(codes, n, [&](const Pair& q) {
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    const double* dp = dd ? dd + q.p : nullptr;
    const double ddp = dp ? dp[0] : 0;
    if (q.fi && q.fj) {
      const double *aj = ang + 2 * q.mj, *ai = ang + 2 * q.mi, *u = axes + 3 * q.axis, *Rj = xyz + 3 * q.j,
                   *Ri = xyz + 3 * q.i;
      const double* fj = dphi ? dphi + q.mj : &zero;
      const double* fi = dphi ? dphi + q.mi : &zero;
      double dYj[10], dYi[10];
      // The tangents of the reduced blocks are formed just as in dm_txdd1, since the kernel's
      // second-order form expects changes of Y rather than of F.
      dm_dx11(dYj, dYi, nullptr, dp, fj, fi, d + q.p, aj, ai, u, Rj, Ri);
      for (int e = 0; e < 10; ++e) {
        dYj[e] = dF[q.oj + e] - dYj[e];
        dYi[e] = dF[q.oi + e] - dYi[e];
      }
      // The kernel gradients at the point and their changes.
      double gYj[10], gYi[10], gj = 0, gi = 0, xYj[10], xYi[10], xj = 0, xi = 0;
      // These gradients at the point do not go into gF, which takes changes only. gYj and gYi are
      // needed for the second term of the product rule, in dm_dyx11 below.
      dm_tyd11(gYj, gYi, &gj, &gi, w + q.p, r.Y[0], r.Y[1], aj, ai, u, Rj, Ri, bond[q.k], bond[q.k + 1], pairw[q.k],
               pairw[q.k + 1], atomw[q.j], atomw[q.i], consts[0], consts[1], consts[2]);
      dm_tyxd11(xYj, xYi, &xj, &xi, w + q.p, dYj, dYi, dphi ? fj : nullptr, dphi ? fi : nullptr, r.Y[0], r.Y[1], aj, ai,
                u, Rj, Ri, bond[q.k], bond[q.k + 1], pairw[q.k], pairw[q.k + 1], atomw[q.j], atomw[q.i], consts[0],
                consts[1], consts[2]);
      for (int e = 0; e < 10; ++e) {
        // F enters Y linearly, so the changes of the kernel gradient pass to gF with no further
        // term.
        gF[q.oj + e] += xYj[e];
        gF[q.oi + e] += xYi[e];
      }
      // Back through the own blocks: the changed gradients at the point,
      // and the change of the own-block adjoint along (dd, dphi).
      double gt[4], ga, gb, t0 = 0, ha = 0, hb = 0;
      // First term of the product rule: the adjoint at the point applied to the changed gradients
      // xYj and xYi.
      dm_dy11(gt, &ga, &gb, xYj, xYi, nullptr, d + q.p, aj, ai, u, Rj, Ri);
      // Second term: the changed adjoint applied to the unchanged gradients gYj and gYi. Swapping
      // the two gradient sets between these calls would still compile and give wrong second
      // derivatives.
      dm_dyx11(&t0, &ha, &hb, dp, fj, fi, gYj, gYi, d + q.p, aj, ai, u, Rj, Ri);
      if (gd) {
        for (int v = 0; v < 4; ++v) gd[q.p + v] -= gt[v];
        // The changed adjoint gives back a single value, which belongs to the first of the pair's
        // four; the other three change through gt alone.
        gd[q.p] -= t0;
      }
      if (gphi) {
        // Three parts meet in an angle: the kernel's direct change and the two product-rule terms
        // of the own block, both with the minus sign of Y = F - D.
        gphi[q.mj] += xj - ga - ha;
        gphi[q.mi] += xi - gb - hb;
      }
    } else if (q.fi || q.fj) {
      const double* a4 = ang + 2 * r.m4;
      const double* f4 = dphi ? dphi + r.m4 : &zero;
      double one, dY[10];
      dm_dx01(&one, dY, dp, f4, d + q.p, a4, r.R1, r.R4);
      for (int e = 0; e < 10; ++e) dY[e] = dF[r.o4 + e] - dY[e];
      const double dy = dF[r.o1] - ddp;
      double gy, gY[10], gp = 0, xy, xY[10], xp = 0;
      // Of the gradients at the point only gY is used further on, in dm_dyx01. gy has no second
      // term, because y depends on d_p with the constant factor -1.
      dm_tyd01(&gy, gY, &gp, w + q.p, &r.y, r.Y[0], a4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1, r.l4, consts[0]);
      dm_tyxd01(&xy, xY, &xp, w + q.p, &dy, dY, dphi ? f4 : nullptr, &r.y, r.Y[0], a4, r.R1, r.R4, bond[q.k],
                pairw[q.k], r.l1, r.l4, consts[0]);
      gF[r.o1] += xy;
      for (int e = 0; e < 10; ++e) gF[r.o4 + e] += xY[e];
      const double w1 = 0;
      double gt, ga, t0 = 0, ha = 0;
      dm_dy01(&gt, &ga, &w1, xY, d + q.p, a4, r.R1, r.R4);
      dm_dyx01(&t0, &ha, dp, f4, &w1, gY, d + q.p, a4, r.R1, r.R4);
      // xy comes from y = F - d_p, gt from the changed block gradient and t0 from the changed
      // adjoint; all three reach d_p with a minus sign.
      if (gd) gd[q.p] -= xy + gt + t0;
      if (gphi) gphi[r.m4] += xp - ga - ha;
    } else {
      const double dyj = dF[q.oj] - ddp, dyi = dF[q.oi] - ddp;
      double xj, xi;
      dm_tyxd00(&xj, &xi, w + q.p, &dyj, &dyi, &r.y, &r.yi, bond[q.k], pairw[q.k], atomw[q.j], atomw[q.i], consts[0]);
      gF[q.oj] += xj;
      gF[q.oi] += xi;
      // A 00 pair has no block and no angle, so the change of both scalar gradients is the whole
      // contribution.
      if (gd) gd[q.p] -= xj + xi;
    }
  });
}

// Adds to dT the change of T along dbond at fixed d, F and angles. The reduced quantities hold no
// bond value, so the kernels' derivatives are enough and no own-block step follows. dT is
// accumulated, and the caller sets its starting value.
void dm_tdd1b(double* dT, const double* dbond, const double* d, const double* F, const double* ang, const double* bond,
              const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
              const int32_t* codes, int n) {
  walk(codes, n, [&](const Pair& q) {
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    if (q.fi && q.fj) {
      double db[8];
      dm_td11b(db, r.Y[0], r.Y[1], ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, xyz + 3 * q.j, xyz + 3 * q.i,
               bond[q.k], bond[q.k + 1], pairw[q.k], pairw[q.k + 1], atomw[q.j], atomw[q.i], consts[0], consts[1],
               consts[2]);
      // db holds two columns of four: entries 0 to 3 are the derivatives over the first bond
      // value, 4 to 7 those over the second. With dbond = (1, 0) the pair's values change by db[0]
      // to db[3].
      for (int v = 0; v < 4; ++v) dT[q.p + v] += db[v] * dbond[q.k] + db[4 + v] * dbond[q.k + 1];
    } else {
      double db;
      if (q.fi || q.fj)
        dm_td01b(&db, &r.y, r.Y[0], ang + 2 * r.m4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1, r.l4, consts[0]);
      else
        dm_td00b(&db, &r.y, &r.yi, bond[q.k], pairw[q.k], atomw[q.j], atomw[q.i], consts[0]);
      dT[q.p] += db * dbond[q.k];
    }
  });
}

// The gradient of the sum of w times T over the bond values, the transpose of dm_tdd1b. A bond
// value belongs to one pair only, so the kernel gets the pair's own slots in gbond: two for an 11
// pair, one otherwise.
void dm_tdd1p(double* gbond, const double* w, const double* d, const double* F, const double* ang, const double* bond,
              const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
              const int32_t* codes, int n) {
  walk(codes, n, [&](const Pair& q) {
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    if (q.fi && q.fj)
      dm_td11p(gbond + q.k, w + q.p, r.Y[0], r.Y[1], ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, xyz + 3 * q.j,
               xyz + 3 * q.i, bond[q.k], bond[q.k + 1], pairw[q.k], pairw[q.k + 1], atomw[q.j], atomw[q.i], consts[0],
               consts[1], consts[2]);
    else if (q.fi || q.fj)
      dm_td01p(gbond + q.k, w + q.p, &r.y, r.Y[0], ang + 2 * r.m4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1, r.l4,
               consts[0]);
    else
      dm_td00p(gbond + q.k, w + q.p, &r.y, &r.yi, bond[q.k], pairw[q.k], atomw[q.j], atomw[q.i], consts[0]);
  });
}

// The change of dm_tydd1's gradients along dbond at fixed w, d, F and angles. Own blocks don't
// depend on the bond values, so their adjoint is applied once, to the changed gradients, with no
// product-rule term as in dm_tyxdd1. Results are added; gd may be null.
void dm_tydd1b(double* gd, double* gF, double* gphi, const double* dbond, const double* w, const double* d,
               const double* F, const double* ang, const double* bond, const double* axes, const double* xyz,
               const double* atomw, const double* pairw, const double* consts, const int32_t* codes, int n) {
  walk(codes, n, [&](const Pair& q) {
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    const double b0 = dbond[q.k];
    if (q.fi && q.fj) {
      // One column per bond value; only the axial one reaches the angles.
      double cj[20], ci[20], gj = 0, gi = 0, gYj[10], gYi[10], gt[4], ga, gb;
      dm_tyd11b(cj, ci, &gj, &gi, w + q.p, r.Y[0], r.Y[1], ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis,
                xyz + 3 * q.j, xyz + 3 * q.i, bond[q.k], bond[q.k + 1], pairw[q.k], pairw[q.k + 1], atomw[q.j],
                atomw[q.i], consts[0], consts[1], consts[2]);
      const double b1 = dbond[q.k + 1];
      for (int e = 0; e < 10; ++e) {
        // The columns are combined before the own-block adjoint. That adjoint is linear in the
        // gradients, so one call with the sum does the work of two. With b0 = 2 and b1 = -1, entry
        // e becomes 2 cj[e] - cj[10 + e].
        gYj[e] = b0 * cj[e] + b1 * cj[10 + e];
        gYi[e] = b0 * ci[e] + b1 * ci[10 + e];
        gF[q.oj + e] += gYj[e];
        gF[q.oi + e] += gYi[e];
      }
      dm_dy11(gt, &ga, &gb, gYj, gYi, nullptr, d + q.p, ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis,
              xyz + 3 * q.j, xyz + 3 * q.i);
      if (gd)
        for (int v = 0; v < 4; ++v) gd[q.p + v] -= gt[v];
      // gj is scaled by b0 here because the kernel returns it per unit of the first bond value. ga
      // already contains the factors through gYj and gYi and must not be scaled again.
      gphi[q.mj] += b0 * gj - ga;
      gphi[q.mi] += b0 * gi - gb;
    } else if (q.fi || q.fj) {
      double gy = 0, gY[10], gp = 0, gt, ga;
      dm_tyd01b(&gy, gY, &gp, w + q.p, &r.y, r.Y[0], ang + 2 * r.m4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1, r.l4,
                consts[0]);
      // gy and gY are scaled before use, so gt and ga below come out scaled as well. gp takes no
      // part in that call and gets its factor separately in the gphi line.
      gy *= b0;
      for (int e = 0; e < 10; ++e) {
        gY[e] *= b0;
        gF[r.o4 + e] += gY[e];
      }
      gF[r.o1] += gy;
      const double w1 = 0;
      dm_dy01(&gt, &ga, &w1, gY, d + q.p, ang + 2 * r.m4, r.R1, r.R4);
      if (gd) gd[q.p] -= gy + gt;
      gphi[r.m4] += b0 * gp - ga;
    } else {
      double gj = 0, gi = 0;
      dm_tyd00b(&gj, &gi, w + q.p, &r.y, &r.yi, bond[q.k], pairw[q.k], atomw[q.j], atomw[q.i], consts[0]);
      gF[q.oj] += b0 * gj;
      gF[q.oi] += b0 * gi;
      // The gradients are scaled where they are used, so b0 appears in each of the three lines.
      if (gd) gd[q.p] -= b0 * (gj + gi);
    }
  });
}

// Adds to hbond the second derivative of the sum of w times T over the bond values, applied to
// dbond. Bond values of different pairs don't couple, so the matrix is made of blocks of size two
// or one along the diagonal.
void dm_tdd1pb(double* hbond, const double* w, const double* dbond, const double* d, const double* F, const double* ang,
               const double* bond, const double* axes, const double* xyz, const double* atomw, const double* pairw,
               const double* consts, const int32_t* codes, int n) {
  walk(codes, n, [&](const Pair& q) {
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    double h[4];
    if (q.fi && q.fj) {
      dm_td11pb(h, w + q.p, r.Y[0], r.Y[1], ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, xyz + 3 * q.j,
                xyz + 3 * q.i, bond[q.k], bond[q.k + 1], pairw[q.k], pairw[q.k + 1], atomw[q.j], atomw[q.i], consts[0],
                consts[1], consts[2]);
      // h is read by direction first: h[0] and h[1] answer to the first bond value, h[2] and h[3]
      // to the second. For dbond = (1, 0) the pair adds h[0] and h[1].
      hbond[q.k] += dbond[q.k] * h[0] + dbond[q.k + 1] * h[2];
      hbond[q.k + 1] += dbond[q.k] * h[1] + dbond[q.k + 1] * h[3];
      // Leaves the callback for this pair only. Without it the 11 pair would fall through to the
      // 00 kernel and add a further term.
      return;
    }
    if (q.fi || q.fj)
      dm_td01pb(h, w + q.p, &r.y, r.Y[0], ang + 2 * r.m4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1, r.l4, consts[0]);
    else
      dm_td00pb(h, w + q.p, &r.y, &r.yi, bond[q.k], pairw[q.k], atomw[q.j], atomw[q.i], consts[0]);
    // For 01 and 00 pairs one second derivative exists, and h[0] is the single entry read.
    hbond[q.k] += dbond[q.k] * h[0];
  });
}

// The change of dm_tdd1p's bond gradient along (dF, dphi), added to dgbond. As d is held fixed,
// the scalar tangents are dF itself. dphi is offset without a null test, so it has to be given
// when there are four-orbital atoms.
void dm_txdd1p(double* dgbond, const double* w, const double* dF, const double* dphi, const double* d, const double* F,
               const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
               const double* pairw, const double* consts, const int32_t* codes, int n) {
  walk(codes, n, [&](const Pair& q) {
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    double g[2];
    if (q.fi && q.fj) {
      // The tangents at fixed d: the own blocks move with the angles only.
      double dYj[10], dYi[10];
      dm_dx11(dYj, dYi, nullptr, nullptr, dphi + q.mj, dphi + q.mi, d + q.p, ang + 2 * q.mj, ang + 2 * q.mi,
              axes + 3 * q.axis, xyz + 3 * q.j, xyz + 3 * q.i);
      for (int e = 0; e < 10; ++e) {
        dYj[e] = dF[q.oj + e] - dYj[e];
        dYi[e] = dF[q.oi + e] - dYi[e];
      }
      dm_txd11p(g, w + q.p, dYj, dYi, dphi + q.mj, dphi + q.mi, r.Y[0], r.Y[1], ang + 2 * q.mj, ang + 2 * q.mi,
                axes + 3 * q.axis, xyz + 3 * q.j, xyz + 3 * q.i, bond[q.k], bond[q.k + 1], pairw[q.k], pairw[q.k + 1],
                atomw[q.j], atomw[q.i], consts[0], consts[1], consts[2]);
      dgbond[q.k] += g[0];
      dgbond[q.k + 1] += g[1];
      return;
    }
    if (q.fi || q.fj) {
      double one, dY[10];
      // The null in place of dd says that the pair value rests; dY is then dF less the block's
      // turn with its angle.
      dm_dx01(&one, dY, nullptr, dphi + r.m4, d + q.p, ang + 2 * r.m4, r.R1, r.R4);
      for (int e = 0; e < 10; ++e) dY[e] = dF[r.o4 + e] - dY[e];
      const double dy = dF[r.o1];
      dm_txd01p(g, w + q.p, &dy, dY, dphi + r.m4, &r.y, r.Y[0], ang + 2 * r.m4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1,
                r.l4, consts[0]);
    } else {
      // With d fixed, dy = dF for both atoms, so the entries of dF are passed directly.
      dm_txd00p(g, w + q.p, dF + q.oj, dF + q.oi, &r.y, &r.yi, bond[q.k], pairw[q.k], atomw[q.j], atomw[q.i],
                consts[0]);
    }
    dgbond[q.k] += g[0];
  });
}

// The coordinate forms differentiate the kernels over their first position
// (the one-orbital atom of a 01 pair, atom j of an 11 pair) at fixed d, F,
// angles, bond values and axes; the partner takes the negative. 00 pairs
// depend on no position.
namespace {

// The differentiated atom of a pair and its partner.
void ends(const Pair& q, int& a, int& b) {
  // In a 01 pair this picks the one-orbital atom, the same one reduce puts in R1; in an 11 pair it
  // picks j. For codes {1, 0, 1}: pair (1,0) gives a = 1, b = 0; pair (2,0) gives a = 0, b = 2;
  // pair (2,1) gives a = 1, b = 2. If this and reduce disagreed, the coordinate derivatives would
  // change sign.
  a = (q.fi && q.fj) || !q.fj ? q.j : q.i;
  b = a == q.j ? q.i : q.j;
}

}  // namespace

// Fills Tx as 3n rows of L values, row 3 * atom + c holding the derivative of T over coordinate c
// of that atom. A pair fills six rows at its own columns, and the rest stays zero.
void dm_tdd1x(double* Tx, const double* d, const double* F, const double* ang, const double* bond, const double* axes,
              const double* xyz, const double* atomw, const double* pairw, const double* consts, const int32_t* codes,
              int n) {
  const int64_t L = dm_dd1_sizes(codes, n).L;
  // The pairs below touch a small part of the rows, so the whole array is cleared first; the
  // caller need not do it, unlike for the accumulating forms.
  for (int64_t e = 0; e < 3 * int64_t{n} * L; ++e) Tx[e] = 0;
  walk(codes, n, [&](const Pair& q) {
    // Such a pair has no position dependence, so its columns keep the zeros. The walk still moves
    // p past them.
    if (!q.fi && !q.fj) return;
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    double dR[12];
    // Values per pair, and also the stride of dR: the derivatives lie coordinate by coordinate, so
    // an 11 pair's value 2 for z is dR[4 * 2 + 2] = dR[10].
    int nv = 1;
    if (q.fi && q.fj) {
      dm_td11x(dR, r.Y[0], r.Y[1], ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, xyz + 3 * q.j, xyz + 3 * q.i,
               bond[q.k], bond[q.k + 1], pairw[q.k], pairw[q.k + 1], atomw[q.j], atomw[q.i], consts[0], consts[1],
               consts[2]);
      nv = 4;
    } else {
      dm_td01x(dR, &r.y, r.Y[0], ang + 2 * r.m4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1, r.l4, consts[0]);
    }
    int a, b;
    ends(q, a, b);
    for (int c = 0; c < 3; ++c)
      for (int v = 0; v < nv; ++v) {
        // Equal and opposite entries for the two atoms make each column sum to zero over the atoms
        // for a fixed c, so a common shift of the molecule leaves T as it is.
        Tx[(3 * a + c) * L + q.p + v] += dR[nv * c + v];
        Tx[(3 * b + c) * L + q.p + v] -= dR[nv * c + v];
      }
  });
}

// The coordinate derivatives of dm_tydd1's gradients, added to three arrays of 3n rows with row
// lengths L, h and n1. The caller clears them. gdx and gphix may be null; gFx is required. The
// kernel's three columns, for x, y and z of the differentiated atom, are handled one after the
// other and entered twice with opposite signs.
void dm_tydd1x(double* gdx, double* gFx, double* gphix, const double* w, const double* d, const double* F,
               const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
               const double* pairw, const double* consts, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, h = z.h, n1 = z.n1;
  walk(codes, n, [&](const Pair& q) {
    if (!q.fi && !q.fj) return;
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    int a, b;
    ends(q, a, b);
    // The own-block adjoint carries the changed block gradients to the pair
    // values; its angle part vanishes for these gradients.
    if (q.fi && q.fj) {
      const double *aj = ang + 2 * q.mj, *ai = ang + 2 * q.mi, *u = axes + 3 * q.axis, *Rj = xyz + 3 * q.j,
                   *Ri = xyz + 3 * q.i;
      double gYj[30], gYi[30], gj[3] = {0, 0, 0}, gi[3] = {0, 0, 0};
      dm_tyd11x(gYj, gYi, gj, gi, w + q.p, r.Y[0], r.Y[1], aj, ai, u, Rj, Ri, bond[q.k], bond[q.k + 1], pairw[q.k],
                pairw[q.k + 1], atomw[q.j], atomw[q.i], consts[0], consts[1], consts[2]);
      for (int c = 0; c < 3; ++c) {
        double gt[4] = {0, 0, 0, 0}, ga, gb;
        // This call serves gdx alone, so it is left out when gdx is null. ga and gb are there to
        // receive the outputs and are not read.
        if (gdx) dm_dy11(gt, &ga, &gb, gYj + 10 * c, gYi + 10 * c, nullptr, d + q.p, aj, ai, u, Rj, Ri);
        // Side 0 is the differentiated atom with sign +1, side 1 its partner with -1. The adjoint
        // above is computed once per coordinate and shared by both.
        for (const int side : {0, 1}) {
          const int64_t row = 3 * (side == 0 ? a : b) + c;
          const double s = side == 0 ? 1 : -1;
          for (int e = 0; e < 10; ++e) {
            gFx[row * h + q.oj + e] += s * gYj[10 * c + e];
            gFx[row * h + q.oi + e] += s * gYi[10 * c + e];
          }
          if (gphix) {
            gphix[row * n1 + q.mj] += s * gj[c];
            gphix[row * n1 + q.mi] += s * gi[c];
          }
          if (gdx)
            for (int v = 0; v < 4; ++v) gdx[row * L + q.p + v] -= s * gt[v];
        }
      }
    } else {
      const double* a4 = ang + 2 * r.m4;
      double gy[3], gY[30], gp[3] = {0, 0, 0};
      dm_tyd01x(gy, gY, gp, w + q.p, &r.y, r.Y[0], a4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1, r.l4, consts[0]);
      for (int c = 0; c < 3; ++c) {
        // Zero again, so that gt holds the block's part and gy[c] is added once in the gdx line.
        const double w1 = 0;
        double gt = 0, ga;
        if (gdx) dm_dy01(&gt, &ga, &w1, gY + 10 * c, d + q.p, a4, r.R1, r.R4);
        for (const int side : {0, 1}) {
          const int64_t row = 3 * (side == 0 ? a : b) + c;
          const double s = side == 0 ? 1 : -1;
          gFx[row * h + r.o1] += s * gy[c];
          for (int e = 0; e < 10; ++e) gFx[row * h + r.o4 + e] += s * gY[10 * c + e];
          if (gphix) gphix[row * n1 + r.m4] += s * gp[c];
          // The one-orbital and block parts both enter with the minus sign of F - D; s then sets
          // the sign for the atom, so the partner's entry rises by the same amount.
          if (gdx) gdx[row * L + q.p] -= s * (gy[c] + gt);
        }
      }
    }
  });
}

// Adds to gxyz the gradient of the sum of w times T over the positions. It gives the same numbers
// as the rows of dm_tdd1x multiplied by w, without forming that matrix; dm_tdd1x_test compares the
// two. The contributions of a pair cancel in the sum over atoms.
void dm_tdd1g(double* gxyz, const double* w, const double* d, const double* F, const double* ang, const double* bond,
              const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
              const int32_t* codes, int n) {
  walk(codes, n, [&](const Pair& q) {
    if (!q.fi && !q.fj) return;
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    double g[3];
    if (q.fi && q.fj)
      dm_td11g(g, w + q.p, r.Y[0], r.Y[1], ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, xyz + 3 * q.j,
               xyz + 3 * q.i, bond[q.k], bond[q.k + 1], pairw[q.k], pairw[q.k + 1], atomw[q.j], atomw[q.i], consts[0],
               consts[1], consts[2]);
    else
      dm_td01g(g, w + q.p, &r.y, r.Y[0], ang + 2 * r.m4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1, r.l4, consts[0]);
    int a, b;
    ends(q, a, b);
    for (int c = 0; c < 3; ++c) {
      gxyz[3 * a + c] += g[c];
      gxyz[3 * b + c] -= g[c];
    }
  });
}

namespace {

// Weights for a packed lower triangle of a 4 x 4 matrix: 1 on the diagonal (entries 0, 2, 5, 9)
// and 2 elsewhere, since an off-diagonal entry stands for two equal elements.
constexpr double kTraceWeight[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};

// The trace product of two packed blocks (gradient in the trace convention).
double trace_dot(const double* G, const double* X) {
  double s = 0;
  for (int e = 0; e < 10; ++e) s += kTraceWeight[e] * G[e] * X[e];
  return s;
}

// s (packed 3 x 3) -= C + C^T, C_kl = <G_k, X_l>: the cross terms of the
// kernel's block gradient and the own block, both moving with the atom.
void add_cross(double* s, const double* G, const double* X) {
  double C[3][3];
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) C[k][l] = trace_dot(G + 10 * k, X + 10 * l);
  for (int k = 0, e = 0; k < 3; ++k)
    for (int l = 0; l <= k; ++l, ++e) s[e] -= C[k][l] + C[l][k];
}

}  // namespace

// Adds to the packed matrix H the second derivatives of the sum of w times T over the positions,
// at fixed d, F, angles and bond values. For each pair one symmetric 3 x 3 block s is built for
// the differentiated atom, and the other blocks follow from it by sign.
void dm_tdd1h(double* H, const double* w, const double* d, const double* F, const double* ang, const double* bond,
              const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
              const int32_t* codes, int n) {
  walk(codes, n, [&](const Pair& q) {
    if (!q.fi && !q.fj) return;
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    // With Y = F - D(x): the kernel's own Hessian at fixed Y, the cross terms
    // of its moving block gradient with the moving own block, and the block
    // gradient against the own block's second derivatives.
    double s[6], o[6];
    if (q.fi && q.fj) {
      const double *aj = ang + 2 * q.mj, *ai = ang + 2 * q.mi, *u = axes + 3 * q.axis, *Rj = xyz + 3 * q.j,
                   *Ri = xyz + 3 * q.i;
      // Sets up s with the kernel's part. It has to run before add_cross, which subtracts from s.
      dm_td11h(s, w + q.p, r.Y[0], r.Y[1], aj, ai, u, Rj, Ri, bond[q.k], bond[q.k + 1], pairw[q.k], pairw[q.k + 1],
               atomw[q.j], atomw[q.i], consts[0], consts[1], consts[2]);
      double gYj[10], gYi[10], gj = 0, gi = 0, gYjR[30], gYiR[30], gjR[3], giR[3], Xj[30], Xi[30];
      // The second-derivative term needs the gradients at the point (gYj, gYi) and the cross terms
      // their coordinate derivatives (gYjR, gYiR). The scalar and angle outputs of both calls are
      // not used here.
      dm_tyd11(gYj, gYi, &gj, &gi, w + q.p, r.Y[0], r.Y[1], aj, ai, u, Rj, Ri, bond[q.k], bond[q.k + 1], pairw[q.k],
               pairw[q.k + 1], atomw[q.j], atomw[q.i], consts[0], consts[1], consts[2]);
      dm_tyd11x(gYjR, gYiR, gjR, giR, w + q.p, r.Y[0], r.Y[1], aj, ai, u, Rj, Ri, bond[q.k], bond[q.k + 1], pairw[q.k],
                pairw[q.k + 1], atomw[q.j], atomw[q.i], consts[0], consts[1], consts[2]);
      dm_dd11x(Xj, Xi, nullptr, d + q.p, aj, ai, u, Rj, Ri);
      add_cross(s, gYjR, Xj);
      add_cross(s, gYiR, Xi);
      dm_dd11h(o, gYj, gYi, nullptr, d + q.p, aj, ai, u, Rj, Ri);
    } else {
      const double* a4 = ang + 2 * r.m4;
      dm_td01h(s, w + q.p, &r.y, r.Y[0], a4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1, r.l4, consts[0]);
      double gy, gY[10], gp = 0, gyR[3], gYR[30], gpR[3], X[30];
      dm_tyd01(&gy, gY, &gp, w + q.p, &r.y, r.Y[0], a4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1, r.l4, consts[0]);
      dm_tyd01x(gyR, gYR, gpR, w + q.p, &r.y, r.Y[0], a4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1, r.l4, consts[0]);
      dm_dd01x(X, d + q.p, a4, r.R1, r.R4);
      add_cross(s, gYR, X);
      dm_dd01h(o, gY, d + q.p, a4, r.R1, r.R4);
    }
    // The own block enters Y with a minus sign, so its second-derivative term o is subtracted, as
    // add_cross did with the cross terms.
    for (int e = 0; e < 6; ++e) s[e] -= o[e];
    int a, b;
    ends(q, a, b);
    // A pair depends on the difference of its two positions: moving both ends the same way
    // cancels, so the diagonal blocks get +s and the mixed block -s. a may be the larger or the
    // smaller index, but s is symmetric, so the mixed block is the same either way round.
    r3adds6ij(H, s, a, a, 1);
    r3adds6ij(H, s, b, b, 1);
    r3adds6ij(H, s, a, b, -1);
  });
}

// The coordinate derivatives of dm_tdd1p's bond gradient, added to gbondx as 3n rows of Lb values.
// The caller clears the array.
void dm_tdd1px(double* gbondx, const double* w, const double* d, const double* F, const double* ang, const double* bond,
               const double* axes, const double* xyz, const double* atomw, const double* pairw, const double* consts,
               const int32_t* codes, int n) {
  const int64_t Lb = dm_dd1_sizes(codes, n).Lb;
  walk(codes, n, [&](const Pair& q) {
    if (!q.fi && !q.fj) return;
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    double g[6];
    // Bond values per pair and stride of g, which lies coordinate by coordinate: for an 11 pair
    // the second value's y derivative is g[2 * 1 + 1] = g[3].
    int nb = 1;
    if (q.fi && q.fj) {
      dm_td11px(g, w + q.p, r.Y[0], r.Y[1], ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, xyz + 3 * q.j,
                xyz + 3 * q.i, bond[q.k], bond[q.k + 1], pairw[q.k], pairw[q.k + 1], atomw[q.j], atomw[q.i], consts[0],
                consts[1], consts[2]);
      nb = 2;
    } else {
      dm_td01px(g, w + q.p, &r.y, r.Y[0], ang + 2 * r.m4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1, r.l4, consts[0]);
    }
    int a, b;
    ends(q, a, b);
    for (int c = 0; c < 3; ++c)
      for (int v = 0; v < nb; ++v) {
        gbondx[(3 * a + c) * Lb + q.k + v] += g[nb * c + v];
        gbondx[(3 * b + c) * Lb + q.k + v] -= g[nb * c + v];
      }
  });
}

// Prints dm_tydd1x against central differences of dm_tydd1. For each coordinate it gives the
// largest deviation in the d, F and angle parts, then for each part that is not empty the analytic
// row, the numeric row and their difference.
void dm_tydd1x_test(const double* w, const double* d, const double* ang, const double* bond, const double* axes,
                    const double* xyz, const double* atomw, const double* pairw, const double* consts,
                    const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, h = z.h, n1 = z.n1, N = 3 * int64_t{n}, S = L + h + n1;
  // One allocation serves all the arrays: h for F, N * S for the derivatives, three rows of S, the
  // moved coordinates and the axes. The extra element keeps the request positive even when the
  // sizes are zero. A new array needs its length added here.
  const int64_t size = h + N * S + 3 * S + N + z.axes + 1;
  double* F = arena_alloc<double>(size);
  double* X = F + h;       // the analytic derivatives, part by part per coordinate
  double* up = X + N * S;  // outputs of dm_tydd1 at +h and -h
  double* dn = up + S;
  double* row = dn + S;
  double* x = row + S;
  double* ax = x + N;
  for (int64_t e = 0; e < size; ++e) F[e] = 0;
  // F is built once at the unmoved geometry and then kept, because the coordinate forms
  // differentiate at fixed F.
  dm_fdd1(F, d, ang, axes, xyz, codes, n);
  double *gdx = X, *gFx = X + N * L, *gpx = gFx + N * h;
  dm_tydd1x(gdx, gFx, gpx, w, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  // A power of two, so halving and doubling are exact. The step is 2^-16 and the two points lie
  // 2^-15 apart, which gives the factor 32768 = 2^15 in the differences below.
  constexpr double step = 0x1p-16;
  for (int64_t c = 0; c < N; ++c) {
    for (int s2 = 0; s2 < 2; ++s2) {
      double* out = s2 == 0 ? up : dn;
      for (int64_t e = 0; e < N; ++e) x[e] = xyz[e];
      for (int64_t e = 0; e < z.axes; ++e) ax[e] = axes[e];
      x[c] += s2 == 0 ? step : -step;
      // The axes follow the moved coordinates and are refreshed before the kernels run; old axes
      // would not fit the new positions.
      dm_x1b1(ax, x, codes, n);
      // dm_tydd1 adds to its outputs, so without clearing, the earlier coordinates would remain in
      // the difference.
      for (int64_t e = 0; e < S; ++e) out[e] = 0;
      dm_tydd1(out, out + L, out + L + h, w, d, F, ang, bond, ax, x, atomw, pairw, consts, codes, n);
    }
    const double* an[3] = {gdx + c * L, gFx + c * h, gpx + c * n1};
    const int64_t len[3] = {L, h, n1}, off[3] = {0, L, L + h};
    double mx[3] = {0, 0, 0};
    for (int part = 0; part < 3; ++part)
      for (int64_t e = 0; e < len[part]; ++e)
        mx[part] = std::fmax(mx[part], std::fabs(an[part][e] - (up[off[part] + e] - dn[off[part] + e]) * 32768));
    std::printf("%2d: max=%5.0e,%5.0e,%5.0e\n", static_cast<int>(c + 1), mx[0], mx[1], mx[2]);
    for (int part = 0; part < 3; ++part) {
      const int m = static_cast<int>(len[part]);
      // The angle part is empty when there are no four-orbital atoms, and the pair part when there
      // is one atom; such parts print nothing.
      if (m == 0) continue;
      prmat(an[part], 1, m, 0);
      for (int64_t e = 0; e < len[part]; ++e) row[e] = (up[off[part] + e] - dn[off[part] + e]) * 32768;
      prmat(row, 1, m, 0);
      for (int64_t e = 0; e < len[part]; ++e) row[e] = an[part][e] - row[e];
      prmat(row, 1, m, 0);
    }
  }
  arena_free(F);
}

// Prints each entry of dm_tdd1h and, in parentheses, its deviation from a second difference of the
// sum of w times T. The bracketed number is the error, not the numeric derivative. Indices are
// printed from 1.
void dm_tdd1h_test(const double* w, const double* d, const double* F, const double* ang, const double* bond,
                   const double* axes, const double* xyz, const double* atomw, const double* pairw,
                   const double* consts, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, N = 3 * int64_t{n};
  const int64_t size = N * (N + 1) / 2 + L + N + z.axes + 1;
  double* H = arena_alloc<double>(size);
  double* T = H + N * (N + 1) / 2;
  double* x = T + L;
  double* ax = x + N;
  for (int64_t e = 0; e < size; ++e) H[e] = 0;
  dm_tdd1h(H, w, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  // The energy-like sum of w times T with up to two coordinates moved; a negative index means no
  // move. It starts from xyz and axes at each call, so moves don't add up. T is reused without
  // clearing, which relies on dm_tdd1 setting its values rather than adding.
  auto value = [&](int64_t k, double sk, int64_t l, double sl) {
    for (int64_t e = 0; e < N; ++e) x[e] = xyz[e];
    for (int64_t e = 0; e < z.axes; ++e) ax[e] = axes[e];
    if (k >= 0) x[k] += sk;
    if (l >= 0) x[l] += sl;
    dm_x1b1(ax, x, codes, n);
    dm_tdd1(T, d, F, ang, bond, ax, x, atomw, pairw, consts, codes, n);
    double v = 0;
    for (int64_t e = 0; e < L; ++e) v += w[e] * T[e];
    return v;
  };
  // Larger than the 2^-16 of the first-derivative tests, because second differences divide by the
  // step squared. Rounding of relative size 2^-52 grows by 2^20 to about 2e-10 here; with 2^-16 it
  // would grow by 2^32 to about 1e-6.
  constexpr double step = 0x1p-10;
  const double e0 = value(-1, 0, -1, 0);
  for (int64_t k = 0; k < N; ++k) {
    const double hk = H[k * (k + 1) / 2 + k];
    // The factor 1048576 = 2^20 is one over the step squared.
    const double fd = (value(k, step, -1, 0) + value(k, -step, -1, 0) - 2 * e0) * 1048576;
    std::printf("H(%2d) = %13.10lf (%13.10lf)\n", static_cast<int>(k + 1), hk, hk - fd);
  }
  for (int64_t l = 1; l < N; ++l)
    for (int64_t k = 0; k < l; ++k) {
      const double hv = H[l * (l + 1) / 2 + k];
      const double fd =
          (value(k, step, l, step) - value(k, -step, l, step) - value(k, step, l, -step) + value(k, -step, l, -step)) *
          0.25 * 1048576;
      std::printf("H(%2d,%2d) = %13.10lf (%13.10lf)\n", static_cast<int>(k + 1), static_cast<int>(l + 1), hv, hv - fd);
    }
  arena_free(H);
}

namespace {

// The three parts (pair, block, angle) of the analytic and numeric vectors
// of a stacked state: the largest differences, then per part the analytic
// row, optionally the numeric one, and the difference.
void tdd1_parts(const double* an, const double* nu, double* diff, int64_t L, int64_t h, int64_t n1, bool numeric) {
  // The stacked state lies as L pair values, then h block values, then n1 angles; off holds the
  // starts. diff needs room for the longest part only, since it is refilled for each.
  const int64_t len[3] = {L, h, n1}, off[3] = {0, L, L + h};
  double mx[3] = {0, 0, 0};
  for (int p = 0; p < 3; ++p)
    for (int64_t e = 0; e < len[p]; ++e) mx[p] = std::fmax(mx[p], std::fabs(an[off[p] + e] - nu[off[p] + e]));
  std::printf("max=%5.0e,%5.0e,%5.0e\n", mx[0], mx[1], mx[2]);
  for (int p = 0; p < 3; ++p) {
    const int m = static_cast<int>(len[p]);
    if (m == 0) continue;
    for (int64_t e = 0; e < len[p]; ++e) diff[e] = an[off[p] + e] - nu[off[p] + e];
    prmat(an + off[p], 1, m, 0);
    if (numeric) prmat(nu + off[p], 1, m, 0);
    prmat(diff, 1, m, 0);
  }
}

// The angle pairs of the angles moved by t dphi (rotations of the stored pairs).
void tdd1_turn(double* a, const double* ang, const double* dphi, double t, int64_t n1) {
  for (int64_t k = 0; k < n1; ++k) {
    const double f = t * (dphi ? dphi[k] : 0), c = std::cos(f), s = std::sin(f);
    a[2 * k] = c * ang[2 * k] - s * ang[2 * k + 1];
    a[2 * k + 1] = s * ang[2 * k] + c * ang[2 * k + 1];
  }
}

}  // namespace

// Checks that dm_tydd1 is the transpose of dm_txdd1. J is built column by column from unit
// tangents, then each row is compared with one adjoint call. No step size is involved, so the
// deviations should be of rounding size.
void dm_tydd1_test(const double* d, const double* ang, const double* bond, const double* axes, const double* xyz,
                   const double* atomw, const double* pairw, const double* consts, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, h = z.h, n1 = z.n1, S = L + h + n1;
  const int64_t size = h + S * L + 4 * S + 1;
  double* F = arena_alloc<double>(size);
  double *J = F + h, *u = J + S * L, *ad = u + S, *row = ad + S, *diff = row + S;
  for (int64_t e = 0; e < size; ++e) F[e] = 0;
  dm_fdd1(F, d, ang, axes, xyz, codes, n);
  // Column c of J (L values) along the unit direction c of the stacked state.
  for (int64_t c = 0; c < S; ++c) {
    for (int64_t e = 0; e < S; ++e) u[e] = 0;
    u[c] = 1;
    dm_txdd1(J + c * L, u, u + L, u + L + h, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  }
  for (int64_t i = 0; i < L; ++i) {
    // u changes its role here: it was a tangent over the whole state and now serves as the weight
    // w, of which the first L entries are used.
    for (int64_t e = 0; e < S; ++e) ad[e] = u[e] = 0;
    u[i] = 1;
    dm_tydd1(ad, ad + L, ad + L + h, u, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
    // The adjoint's block part is in the trace convention, whereas a unit tangent moves one packed
    // entry that may stand for two elements. This brings the two to the same footing before the
    // comparison.
    dm_2dd1(ad + L, codes, n, 1);
    // J is stored by direction, L values each, so row i is collected with stride L.
    for (int64_t c = 0; c < S; ++c) row[c] = J[c * L + i];
    tdd1_parts(ad, row, diff, L, h, n1, false);
  }
  arena_free(F);
}

// Checks dm_tyxdd1 against central differences of dm_tydd1, one unit direction of the stacked
// state (d, F, angles) at a time.
void dm_tyxdd1_test(const double* w, const double* d, const double* ang, const double* bond, const double* axes,
                    const double* xyz, const double* atomw, const double* pairw, const double* consts,
                    const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, h = z.h, n1 = z.n1, S = L + h + n1;
  const int64_t size = h + 6 * S + L + h + 2 * n1 + 1;
  double* F = arena_alloc<double>(size);
  double *u = F + h, *an = u + S, *up = an + S, *dn = up + S, *nu = dn + S, *diff = nu + S, *dv = diff + S,
         *Fv = dv + L, *a = Fv + h;
  for (int64_t e = 0; e < size; ++e) F[e] = 0;
  dm_fdd1(F, d, ang, axes, xyz, codes, n);
  constexpr double step = 0x1p-16;
  for (int64_t c = 0; c < S; ++c) {
    for (int64_t e = 0; e < S; ++e) u[e] = an[e] = 0;
    u[c] = 1;
    dm_tyxdd1(an, an + L, an + L + h, u, u + L, u + L + h, w, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes,
              n);
    for (int s2 = 0; s2 < 2; ++s2) {
      const double t = s2 == 0 ? step : -step;
      double* out = s2 == 0 ? up : dn;
      // d and F move along straight lines, the angles by rotation of their stored pairs. All three
      // are moved from the unchanged originals, so the two points lie evenly about the start.
      for (int64_t e = 0; e < L; ++e) dv[e] = d[e] + t * u[e];
      for (int64_t e = 0; e < h; ++e) Fv[e] = F[e] + t * u[L + e];
      tdd1_turn(a, ang, u + L + h, t, n1);
      for (int64_t e = 0; e < S; ++e) out[e] = 0;
      dm_tydd1(out, out + L, out + L + h, w, dv, Fv, a, bond, axes, xyz, atomw, pairw, consts, codes, n);
    }
    // Both sides are gradients in the same convention, so the block part is compared as it is,
    // unlike in dm_tydd1_test.
    for (int64_t e = 0; e < S; ++e) nu[e] = (up[e] - dn[e]) * 32768;
    tdd1_parts(an, nu, diff, L, h, n1, false);
  }
  arena_free(F);
}

// Checks dm_tydd1b against central differences of dm_tydd1, moving one bond value at a time. F
// comes from the caller here and is not built from d.
void dm_tydd1b_test(const double* w, const double* d, const double* F, const double* ang, const double* bond,
                    const double* axes, const double* xyz, const double* atomw, const double* pairw,
                    const double* consts, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, h = z.h, n1 = z.n1, S = L + h + n1, Lb = z.Lb;
  const int64_t size = 5 * S + 2 * Lb + 1;
  double* an = arena_alloc<double>(size);
  double *up = an + S, *dn = up + S, *nu = dn + S, *diff = nu + S, *db = diff + S, *bv = db + Lb;
  // The two points are 2^-19 apart, which gives the factor 524288 = 2^19 below. Step and factor
  // have to be changed together.
  constexpr double step = 0x1p-20;
  for (int64_t c = 0; c < Lb; ++c) {
    for (int64_t e = 0; e < Lb; ++e) db[e] = 0;
    db[c] = 1;
    for (int64_t e = 0; e < S; ++e) an[e] = 0;
    dm_tydd1b(an, an + L, an + L + h, db, w, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
    for (int s2 = 0; s2 < 2; ++s2) {
      double* out = s2 == 0 ? up : dn;
      for (int64_t e = 0; e < Lb; ++e) bv[e] = bond[e];
      bv[c] += s2 == 0 ? step : -step;
      for (int64_t e = 0; e < S; ++e) out[e] = 0;
      dm_tydd1(out, out + L, out + L + h, w, d, F, ang, bv, axes, xyz, atomw, pairw, consts, codes, n);
    }
    for (int64_t e = 0; e < S; ++e) nu[e] = (up[e] - dn[e]) * 524288;
    tdd1_parts(an, nu, diff, L, h, n1, false);
  }
  arena_free(an);
}

// Two checks in one: dm_tdd1x against central differences of dm_tdd1, coordinate by coordinate,
// and then dm_tdd1g against the columns of dm_tdd1x.
void dm_tdd1x_test(const double* d, const double* ang, const double* bond, const double* axes, const double* xyz,
                   const double* atomw, const double* pairw, const double* consts, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t L = z.L, h = z.h, N = 3 * int64_t{n};
  const int64_t size = h + N * L + 4 * L + 2 * N + z.axes + 1;
  double* F = arena_alloc<double>(size);
  double *Tx = F + h, *Tp = Tx + N * L, *Tm = Tp + L, *nu = Tm + L, *diff = nu + L, *g = diff + L, *x = g + N,
         *ax = x + N;
  for (int64_t e = 0; e < size; ++e) F[e] = 0;
  dm_fdd1(F, d, ang, axes, xyz, codes, n);
  dm_tdd1x(Tx, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  constexpr double step = 0x1p-16;
  for (int64_t c = 0; c < N; ++c) {
    for (int s2 = 0; s2 < 2; ++s2) {
      for (int64_t e = 0; e < N; ++e) x[e] = xyz[e];
      for (int64_t e = 0; e < z.axes; ++e) ax[e] = axes[e];
      x[c] += s2 == 0 ? step : -step;
      dm_x1b1(ax, x, codes, n);
      dm_tdd1(s2 == 0 ? Tp : Tm, d, F, ang, bond, ax, x, atomw, pairw, consts, codes, n);
    }
    double mx = 0;
    for (int64_t e = 0; e < L; ++e) {
      nu[e] = (Tp[e] - Tm[e]) * 32768;
      diff[e] = Tx[c * L + e] - nu[e];
      mx = std::fmax(mx, std::fabs(diff[e]));
    }
    std::printf("%2d: max=%5.0e\n", static_cast<int>(c + 1), mx);
    if (L > 0) {
      prmat(Tx + c * L, 1, static_cast<int>(L), 0);
      prmat(nu, 1, static_cast<int>(L), 0);
      prmat(diff, 1, static_cast<int>(L), 0);
    }
  }
  // With a unit weight on pair value i, the gradient from dm_tdd1g must equal column i of Tx. nu
  // is free by now and is reused as that weight; g is cleared each time because dm_tdd1g adds.
  for (int64_t i = 0; i < L; ++i) {
    for (int64_t e = 0; e < L; ++e) nu[e] = 0;
    nu[i] = 1;
    for (int64_t e = 0; e < N; ++e) g[e] = 0;
    dm_tdd1g(g, nu, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
    double mx = 0;
    for (int64_t c = 0; c < N; ++c) mx = std::fmax(mx, std::fabs(g[c] - Tx[c * L + i]));
    std::printf("max=%5.0e\n", mx);
    prmat(g, 1, static_cast<int>(N), 0);
  }
  arena_free(F);
}

// Checks dm_tdd1px against central differences of dm_tdd1p over the coordinates, and prints the
// analytic row, the numeric row and the difference.
void dm_tdd1px_test(const double* w, const double* d, const double* F, const double* ang, const double* bond,
                    const double* axes, const double* xyz, const double* atomw, const double* pairw,
                    const double* consts, const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t Lb = z.Lb, N = 3 * int64_t{n};
  const int64_t size = N * Lb + 4 * Lb + N + z.axes + 1;
  double* X = arena_alloc<double>(size);
  double *bp = X + N * Lb, *bm = bp + Lb, *nu = bm + Lb, *diff = nu + Lb, *x = diff + Lb, *ax = x + N;
  // dm_tdd1px adds to its output, so X has to start at zero; the one clearing covers the whole
  // allocation.
  for (int64_t e = 0; e < size; ++e) X[e] = 0;
  dm_tdd1px(X, w, d, F, ang, bond, axes, xyz, atomw, pairw, consts, codes, n);
  constexpr double step = 0x1p-16;
  for (int64_t c = 0; c < N; ++c) {
    for (int s2 = 0; s2 < 2; ++s2) {
      for (int64_t e = 0; e < N; ++e) x[e] = xyz[e];
      for (int64_t e = 0; e < z.axes; ++e) ax[e] = axes[e];
      x[c] += s2 == 0 ? step : -step;
      dm_x1b1(ax, x, codes, n);
      // bp and bm are not cleared between coordinates, so the comparison counts on dm_tdd1p
      // setting its slots. If it were changed to add, they would need clearing here.
      dm_tdd1p(s2 == 0 ? bp : bm, w, d, F, ang, bond, ax, x, atomw, pairw, consts, codes, n);
    }
    double mx = 0;
    for (int64_t e = 0; e < Lb; ++e) {
      nu[e] = (bp[e] - bm[e]) * 32768;
      diff[e] = X[c * Lb + e] - nu[e];
      mx = std::fmax(mx, std::fabs(diff[e]));
    }
    std::printf("%2d: max=%5.0e\n", static_cast<int>(c + 1), mx);
    if (Lb > 0) {
      prmat(X + c * Lb, 1, static_cast<int>(Lb), 0);
      prmat(nu, 1, static_cast<int>(Lb), 0);
      prmat(diff, 1, static_cast<int>(Lb), 0);
    }
  }
  arena_free(X);
}

}  // namespace qv
