// The pair update of the dd1 map. Each pair's reduced quantities are formed
// afresh from F (y = F_a[0] - d_p for a one-orbital atom, Y = F_a - D for a
// four-orbital one, D the pair's own density block); the variant forms walk
// the same pairs and chain the kernels' forms with those of the own blocks.
// Tested by tests/models/dm/pair_update_test.cpp against central
// differences and the forward-adjoint identity.
#include "models/dm/dd1/dm_tdd1.hpp"

#include "models/dm/dd1/dm_dd01.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_td01.hpp"
#include "models/dm/dd1/dm_td11.hpp"

namespace qv {

namespace {

// One pair with every running index of the walk.
struct Pair {
  int i, j, oi, oj, mi, mj, p, k, axis;
  bool fi, fj;
};

template <class F>
void walk(const int32_t* codes, int n, F&& f) {
  if (n < 2) return;
  int p = 0, k = 0, axis = 0;
  for (int i = 1, oi = codes[0] ? 10 : 1, mi = codes[0] ? 1 : 0; i < n;
       oi += codes[i] ? 10 : 1, mi += codes[i] ? 1 : 0, ++i)
    for (int j = 0, oj = 0, mj = 0; j < i; oj += codes[j] ? 10 : 1, mj += codes[j] ? 1 : 0, ++j) {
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
  double Y[2][10] = {};        // 01: Y[0] of the four-orbital atom; 11: Yj, Yi
  const double* R1 = nullptr;  // 01: the one-orbital atom, then the four-orbital one
  const double* R4 = nullptr;
  int o1 = 0, o4 = 0, m4 = 0;  // 01: offsets and angle index
  double l1 = 0, l4 = 0;
};

Reduced reduce(const Pair& q, const double* d, const double* F, const double* ang, const double* axes,
               const double* xyz, const double* atomw) {
  Reduced r;
  const double* Ri = xyz + 3 * q.i;
  const double* Rj = xyz + 3 * q.j;
  double one;
  if (q.fi && q.fj) {
    dm_dd11(r.Y[0], r.Y[1], nullptr, d + q.p, ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, Rj, Ri);
    for (int e = 0; e < 10; ++e) {
      r.Y[0][e] = F[q.oj + e] - r.Y[0][e];
      r.Y[1][e] = F[q.oi + e] - r.Y[1][e];
    }
  } else if (q.fi || q.fj) {
    const bool four_j = q.fj;
    r.R1 = four_j ? Ri : Rj;
    r.R4 = four_j ? Rj : Ri;
    r.o1 = four_j ? q.oi : q.oj;
    r.o4 = four_j ? q.oj : q.oi;
    r.m4 = four_j ? q.mj : q.mi;
    r.l1 = atomw[four_j ? q.i : q.j];
    r.l4 = atomw[four_j ? q.j : q.i];
    dm_dd01(&one, r.Y[0], d + q.p, ang + 2 * r.m4, r.R1, r.R4);
    for (int e = 0; e < 10; ++e) r.Y[0][e] = F[r.o4 + e] - r.Y[0][e];
    r.y = F[r.o1] - d[q.p];
  } else {
    r.y = F[q.oj] - d[q.p];
    r.yi = F[q.oi] - d[q.p];
  }
  return r;
}

}  // namespace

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

void dm_txdd1(double* dT, const double* dd, const double* dF, const double* dphi, const double* d, const double* F,
              const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
              const double* pairw, const double* consts, const int32_t* codes, int n) {
  const double zero = 0;
  walk(codes, n, [&](const Pair& q) {
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    const double* dp = dd ? dd + q.p : nullptr;
    const double ddp = dp ? dp[0] : 0;
    if (q.fi && q.fj) {
      double dYj[10], dYi[10];
      dm_dx11(dYj, dYi, nullptr, dp, dphi ? dphi + q.mj : &zero, dphi ? dphi + q.mi : &zero, d + q.p, ang + 2 * q.mj,
              ang + 2 * q.mi, axes + 3 * q.axis, xyz + 3 * q.j, xyz + 3 * q.i);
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
      const double dy = dF[r.o1] - ddp;
      dm_txd01(dT + q.p, &dy, dY, dphi ? dphi + r.m4 : nullptr, &r.y, r.Y[0], ang + 2 * r.m4, r.R1, r.R4, bond[q.k],
               pairw[q.k], r.l1, r.l4, consts[0]);
    } else {
      const double dyj = dF[q.oj] - ddp, dyi = dF[q.oi] - ddp;
      dm_txd00(dT + q.p, &dyj, &dyi, &r.y, &r.yi, bond[q.k], pairw[q.k], atomw[q.j], atomw[q.i], consts[0]);
    }
  });
}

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
        gF[q.oj + e] += gYj[e];
        gF[q.oi + e] += gYi[e];
      }
      // Back through the own blocks, which enter with a minus sign.
      dm_dy11(gt, &ga, &gb, gYj, gYi, nullptr, d + q.p, ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis,
              xyz + 3 * q.j, xyz + 3 * q.i);
      if (gd)
        for (int v = 0; v < 4; ++v) gd[q.p + v] -= gt[v];
      gphi[q.mj] += gj - ga;
      gphi[q.mi] += gi - gb;
    } else if (q.fi || q.fj) {
      double gy, gY[10], gp = 0, gt, ga;
      dm_tyd01(&gy, gY, &gp, w + q.p, &r.y, r.Y[0], ang + 2 * r.m4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1, r.l4,
               consts[0]);
      gF[r.o1] += gy;
      for (int e = 0; e < 10; ++e) gF[r.o4 + e] += gY[e];
      const double w1 = 0;
      dm_dy01(&gt, &ga, &w1, gY, d + q.p, ang + 2 * r.m4, r.R1, r.R4);
      if (gd) gd[q.p] -= gy + gt;
      gphi[r.m4] += gp - ga;
    } else {
      double gj, gi;
      dm_tyd00(&gj, &gi, w + q.p, &r.y, &r.yi, bond[q.k], pairw[q.k], atomw[q.j], atomw[q.i], consts[0]);
      gF[q.oj] += gj;
      gF[q.oi] += gi;
      if (gd) gd[q.p] -= gj + gi;
    }
  });
}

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
        gYj[e] = b0 * cj[e] + b1 * cj[10 + e];
        gYi[e] = b0 * ci[e] + b1 * ci[10 + e];
        gF[q.oj + e] += gYj[e];
        gF[q.oi + e] += gYi[e];
      }
      dm_dy11(gt, &ga, &gb, gYj, gYi, nullptr, d + q.p, ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis,
              xyz + 3 * q.j, xyz + 3 * q.i);
      if (gd)
        for (int v = 0; v < 4; ++v) gd[q.p + v] -= gt[v];
      gphi[q.mj] += b0 * gj - ga;
      gphi[q.mi] += b0 * gi - gb;
    } else if (q.fi || q.fj) {
      double gy = 0, gY[10], gp = 0, gt, ga;
      dm_tyd01b(&gy, gY, &gp, w + q.p, &r.y, r.Y[0], ang + 2 * r.m4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1, r.l4,
                consts[0]);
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
      if (gd) gd[q.p] -= b0 * (gj + gi);
    }
  });
}

void dm_tdd1pb(double* hbond, const double* w, const double* dbond, const double* d, const double* F,
               const double* ang, const double* bond, const double* axes, const double* xyz, const double* atomw,
               const double* pairw, const double* consts, const int32_t* codes, int n) {
  walk(codes, n, [&](const Pair& q) {
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    double h[4];
    if (q.fi && q.fj) {
      dm_td11pb(h, w + q.p, r.Y[0], r.Y[1], ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, xyz + 3 * q.j,
                xyz + 3 * q.i, bond[q.k], bond[q.k + 1], pairw[q.k], pairw[q.k + 1], atomw[q.j], atomw[q.i],
                consts[0], consts[1], consts[2]);
      hbond[q.k] += dbond[q.k] * h[0] + dbond[q.k + 1] * h[2];
      hbond[q.k + 1] += dbond[q.k] * h[1] + dbond[q.k + 1] * h[3];
      return;
    }
    if (q.fi || q.fj)
      dm_td01pb(h, w + q.p, &r.y, r.Y[0], ang + 2 * r.m4, r.R1, r.R4, bond[q.k], pairw[q.k], r.l1, r.l4, consts[0]);
    else
      dm_td00pb(h, w + q.p, &r.y, &r.yi, bond[q.k], pairw[q.k], atomw[q.j], atomw[q.i], consts[0]);
    hbond[q.k] += dbond[q.k] * h[0];
  });
}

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
      dm_dx01(&one, dY, nullptr, dphi + r.m4, d + q.p, ang + 2 * r.m4, r.R1, r.R4);
      for (int e = 0; e < 10; ++e) dY[e] = dF[r.o4 + e] - dY[e];
      const double dy = dF[r.o1];
      dm_txd01p(g, w + q.p, &dy, dY, dphi + r.m4, &r.y, r.Y[0], ang + 2 * r.m4, r.R1, r.R4, bond[q.k], pairw[q.k],
                r.l1, r.l4, consts[0]);
    } else {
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
  a = (q.fi && q.fj) || !q.fj ? q.j : q.i;
  b = a == q.j ? q.i : q.j;
}

}  // namespace

void dm_tdd1x(double* Tx, const double* d, const double* F, const double* ang, const double* bond, const double* axes,
              const double* xyz, const double* atomw, const double* pairw, const double* consts, const int32_t* codes,
              int n) {
  const int64_t L = dm_dd1_sizes(codes, n).L;
  for (int64_t e = 0; e < 3 * int64_t{n} * L; ++e) Tx[e] = 0;
  walk(codes, n, [&](const Pair& q) {
    if (!q.fi && !q.fj) return;
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    double dR[12];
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
        Tx[(3 * a + c) * L + q.p + v] += dR[nv * c + v];
        Tx[(3 * b + c) * L + q.p + v] -= dR[nv * c + v];
      }
  });
}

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

void dm_tdd1px(double* gbondx, const double* w, const double* d, const double* F, const double* ang,
               const double* bond, const double* axes, const double* xyz, const double* atomw, const double* pairw,
               const double* consts, const int32_t* codes, int n) {
  const int64_t Lb = dm_dd1_sizes(codes, n).Lb;
  walk(codes, n, [&](const Pair& q) {
    if (!q.fi && !q.fj) return;
    const Reduced r = reduce(q, d, F, ang, axes, xyz, atomw);
    double g[6];
    int nb = 1;
    if (q.fi && q.fj) {
      dm_td11px(g, w + q.p, r.Y[0], r.Y[1], ang + 2 * q.mj, ang + 2 * q.mi, axes + 3 * q.axis, xyz + 3 * q.j,
                xyz + 3 * q.i, bond[q.k], bond[q.k + 1], pairw[q.k], pairw[q.k + 1], atomw[q.j], atomw[q.i],
                consts[0], consts[1], consts[2]);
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

}  // namespace qv
