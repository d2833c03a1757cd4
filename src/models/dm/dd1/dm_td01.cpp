// The 00 and 01 pair kernels of the dd1 map. Every form is the exact
// derivative of t(x(state, beta, R1)); the coordinate forms carry the bond
// direction as values with gradient and Hessian over R1 (dm_pair_jets.hpp).
// Tested by tests/models/dm/pair_kernels_dd1_test.cpp against central
// differences and the forward-adjoint identity.
#include "models/dm/dd1/dm_td01.hpp"

#include "models/dm/dd1/dm_pair_jets.hpp"
#include "models/dm/electronic/dm_ftb1.hpp"

namespace qv {

namespace {

using namespace dd1_jets;

// t, t', t'' at x.
struct Radial {
  double t[3] = {0, 0, 0};
};

// The derivatives are with respect to x, at fixed omega and wa. Callers pass the sum of their two
// l weights as wa and multiply the chain factors of x in themselves.
Radial radial(double x, int order, double omega, double wa, double k0) {
  Radial r;
  dm_ftb0(r.t, order, x, omega, wa, k0);
  return r;
}

// The 01 geometry and the block's values on the hybrid, as plain numbers.
struct Hybrid {
  // Unit vector pointing from R4 to R1.
  double e[3];
  // Cosine and sine of the block's angle phi, taken from a4 as given. The phi derivatives below
  // rest on dc/dphi = -s and ds/dphi = c, so the pair must be consistent.
  double c, s;
  double p, n, q, qphi, qphiphi;
  double G[10];   // dq/dY (sum over the full matrices)
  double Gp[10];  // dG/dphi
};

// p and n of a block on e.
void projections(double& p, double& n, const double* Y, const double* e) {
  // The packed block is ordered 1, z, x, y, so entries 1, 3 and 6 couple the first function to
  // e[2], e[0] and e[1]. Both p and n are linear in Y, which lets the same routine serve a
  // direction dY.
  p = Y[1] * e[2] + Y[3] * e[0] + Y[6] * e[1];
  n = Y[2] * e[2] * e[2] + Y[5] * e[0] * e[0] + Y[9] * e[1] * e[1] +
      2 * (Y[4] * e[2] * e[0] + Y[7] * e[2] * e[1] + Y[8] * e[0] * e[1]);
}

// Fills the packed outer product of (1, e[2], e[0], e[1]) with weight a on the corner, b on the
// rest of the first column and g on the 3x3 part. Off-diagonal entries carry no factor 2:
// contraction with a block has to count them twice, so b is half the weight that p has in q.
void hybrid_block(double* G, const double* e, double a, double b, double g) {
  const double v[4] = {1, e[2], e[0], e[1]};
  for (int k = 0; k < 10; ++k) {
    const double f = kCol[k] == 0 ? (k == 0 ? a : b) : g;
    G[k] = f * v[kRow[k]] * v[kCol[k]];
  }
}

Hybrid hybrid(const double* Y, const double* a4, const double* R1, const double* R4) {
  Hybrid h;
  double d[3], r2 = 0;
  for (int k = 0; k < 3; ++k) {
    d[k] = R1[k] - R4[k];
    r2 += d[k] * d[k];
  }
  // R1 and R4 must be distinct points: r2 = 0 would turn e, and everything built on it, into NaN.
  const double ir = std::sqrt(1 / r2);
  for (int k = 0; k < 3; ++k) h.e[k] = d[k] * ir;
  h.c = a4[0];
  h.s = a4[1];
  projections(h.p, h.n, Y, h.e);
  // This is the expectation value of Y on the hybrid cos(phi/2), sin(phi/2) e. With a4 = (0, 1)
  // and e = (0, 0, 1) it gives Y[0]/2 + Y[1] + Y[2]/2; with a4 = (1, 0) it is just Y[0].
  h.q = (1 + h.c) / 2 * Y[0] + h.s * h.p + (1 - h.c) / 2 * h.n;
  h.qphi = h.s / 2 * (h.n - Y[0]) + h.c * h.p;
  h.qphiphi = h.c / 2 * (h.n - Y[0]) - h.s * h.p;
  hybrid_block(h.G, h.e, (1 + h.c) / 2, h.s / 2, (1 - h.c) / 2);
  // The weights are the phi derivatives of the three in the line above: (1 + c)/2 gives -s/2, s/2
  // gives c/2, and (1 - c)/2 gives s/2.
  hybrid_block(h.Gp, h.e, -h.s / 2, h.c / 2, h.s / 2);
  return h;
}

// The change of q along (dY, dphi).
double dq(const Hybrid& h, const double* dY, const double* dphi) {
  double dp, dn;
  projections(dp, dn, dY, h.e);
  // A null dphi means the angle is held, so the phi term drops out.
  const double f = dphi ? dphi[0] : 0;
  return (1 + h.c) / 2 * dY[0] + h.s * dp + (1 - h.c) / 2 * dn + f * h.qphi;
}

// q, q_phi and the gradient block G as functions of R1.
struct HybridJets {
  Jet q, qphi, G[10];
};

// Repeats the formulas of hybrid() in jet arithmetic, with Y and a4 as constants, so the
// derivatives over R1 come from e alone. A change to the weights in one routine must be made in
// the other too.
HybridJets hybrid_jets(const double* Y, const double* a4, const double* R1, const double* R4) {
  HybridJets j;
  Jet d[3], e[3];
  bond(d, e, R1, R4);
  const double c = a4[0], s = a4[1];
  const Jet p = Y[1] * e[2] + Y[3] * e[0] + Y[6] * e[1];
  const Jet n = Y[2] * (e[2] * e[2]) + Y[5] * (e[0] * e[0]) + Y[9] * (e[1] * e[1]) +
                2 * (Y[4] * (e[2] * e[0]) + Y[7] * (e[2] * e[1]) + Y[8] * (e[0] * e[1]));
  j.q = constant((1 + c) / 2 * Y[0]) + s * p + ((1 - c) / 2) * n;
  j.qphi = (s / 2) * (n - constant(Y[0])) + c * p;
  Jet P[10];
  axial(P, e, 1);
  // Same three weights as the G of hybrid(), so off-diagonal entries are again single, not
  // doubled.
  for (int k = 0; k < 10; ++k) j.G[k] = (kCol[k] == 0 ? (k == 0 ? (1 + c) / 2 : s / 2) : (1 - c) / 2) * P[k];
  return j;
}

// Linear in beta with slope omega, in y1 with slope -l1 and in q with slope -l4; these are the
// chain factors in all the 01 forms below.
double x01(const double* y1, const Hybrid& h, double beta, double omega, double l1, double l4) {
  return beta * omega - l1 * y1[0] - l4 * h.q;
}

// For beta = 2, omega = 0.5, lj = li = 0.5, yj = 0.2 and yi = 0.4, x = 1 - 0.1 - 0.2 = 0.7.
double x00(const double* yj, const double* yi, double beta, double omega, double lj, double li) {
  return beta * omega - lj * yj[0] - li * yi[0];
}

}  // namespace

void dm_td00(double* d, const double* yj, const double* yi, double beta, double omega, double lj, double li,
             double k0) {
  dm_ftb0(d, 0, x00(yj, yi, beta, omega, lj, li), omega, lj + li, k0);
}

void dm_txd00(double* dd, const double* dyj, const double* dyi, const double* yj, const double* yi, double beta,
              double omega, double lj, double li, double k0) {
  const Radial r = radial(x00(yj, yi, beta, omega, lj, li), 1, omega, lj + li, k0);
  dd[0] = r.t[1] * (-lj * dyj[0] - li * dyi[0]);
}

// Transpose of dm_txd00: gyj dyj + gyi dyi equals w times its dd. The outputs are overwritten, so
// accumulation is left to the caller.
void dm_tyd00(double* gyj, double* gyi, const double* w, const double* yj, const double* yi, double beta, double omega,
              double lj, double li, double k0) {
  const Radial r = radial(x00(yj, yi, beta, omega, lj, li), 1, omega, lj + li, k0);
  gyj[0] = -lj * r.t[1] * w[0];
  gyi[0] = -li * r.t[1] * w[0];
}

// Change of the dm_tyd00 outputs along (dyj, dyi) with w held. Since x is linear in both states,
// the slopes -lj and -li stay constant and a t'' term is all that appears.
void dm_tyxd00(double* gyj, double* gyi, const double* w, const double* dyj, const double* dyi, const double* yj,
               const double* yi, double beta, double omega, double lj, double li, double k0) {
  const Radial r = radial(x00(yj, yi, beta, omega, lj, li), 2, omega, lj + li, k0);
  const double dx = -lj * dyj[0] - li * dyi[0];
  gyj[0] = -lj * r.t[2] * w[0] * dx;
  gyi[0] = -li * r.t[2] * w[0] * dx;
}

void dm_td00b(double* db, const double* yj, const double* yi, double beta, double omega, double lj, double li,
              double k0) {
  db[0] = omega * radial(x00(yj, yi, beta, omega, lj, li), 1, omega, lj + li, k0).t[1];
}

void dm_td00p(double* gb, const double* w, const double* yj, const double* yi, double beta, double omega, double lj,
              double li, double k0) {
  gb[0] = w[0] * omega * radial(x00(yj, yi, beta, omega, lj, li), 1, omega, lj + li, k0).t[1];
}

// Beta derivative of the dm_td00p output; each beta derivative brings one factor omega, hence the
// square.
void dm_td00pb(double* hb, const double* w, const double* yj, const double* yi, double beta, double omega, double lj,
               double li, double k0) {
  hb[0] = w[0] * omega * omega * radial(x00(yj, yi, beta, omega, lj, li), 2, omega, lj + li, k0).t[2];
}

// Change of the dm_td00p output along the states, with w and beta held.
void dm_txd00p(double* dgb, const double* w, const double* dyj, const double* dyi, const double* yj, const double* yi,
               double beta, double omega, double lj, double li, double k0) {
  const Radial r = radial(x00(yj, yi, beta, omega, lj, li), 2, omega, lj + li, k0);
  dgb[0] = w[0] * omega * r.t[2] * (-lj * dyj[0] - li * dyi[0]);
}

void dm_tyd00b(double* gyj, double* gyi, const double* w, const double* yj, const double* yi, double beta, double omega,
               double lj, double li, double k0) {
  const Radial r = radial(x00(yj, yi, beta, omega, lj, li), 3, omega, lj + li, k0);
  gyj[0] = -lj * omega * r.t[2] * w[0];
  gyi[0] = -li * omega * r.t[2] * w[0];
}

void dm_td01(double* d, const double* y1, const double* Y4, const double* a4, const double* R1, const double* R4,
             double beta, double omega, double l1, double l4, double k0) {
  const Hybrid h = hybrid(Y4, a4, R1, R4);
  dm_ftb0(d, 0, x01(y1, h, beta, omega, l1, l4), omega, l1 + l4, k0);
}

// dphi may be null, which holds the angle. The geometry is held too; motion of R1 is handled by
// dm_td01x.
void dm_txd01(double* dd, const double* dy1, const double* dY4, const double* dphi, const double* y1, const double* Y4,
              const double* a4, const double* R1, const double* R4, double beta, double omega, double l1, double l4,
              double k0) {
  const Hybrid h = hybrid(Y4, a4, R1, R4);
  const Radial r = radial(x01(y1, h, beta, omega, l1, l4), 1, omega, l1 + l4, k0);
  dd[0] = r.t[1] * (-l1 * dy1[0] - l4 * dq(h, dY4, dphi));
}

namespace {

// The adjoint outputs with the factor f = t' w (or omega t'' w).
void adjoint01(double* gy1, double* gY4, double* gphi, const Hybrid& h, double f, double l1, double l4) {
  // All outputs are overwritten. gY4 has the convention of G, so pairing it with a dY4 counts
  // off-diagonal entries twice; only then does it match dm_txd01.
  gy1[0] = -l1 * f;
  for (int k = 0; k < 10; ++k) gY4[k] = -l4 * f * h.G[k];
  if (gphi) gphi[0] = -l4 * f * h.qphi;
}

}  // namespace

void dm_tyd01(double* gy1, double* gY4, double* gphi, const double* w, const double* y1, const double* Y4,
              const double* a4, const double* R1, const double* R4, double beta, double omega, double l1, double l4,
              double k0) {
  const Hybrid h = hybrid(Y4, a4, R1, R4);
  const Radial r = radial(x01(y1, h, beta, omega, l1, l4), 1, omega, l1 + l4, k0);
  adjoint01(gy1, gY4, gphi, h, r.t[1] * w[0], l1, l4);
}

void dm_tyxd01(double* gy1, double* gY4, double* gphi, const double* w, const double* dy1, const double* dY4,
               const double* dphi, const double* y1, const double* Y4, const double* a4, const double* R1,
               const double* R4, double beta, double omega, double l1, double l4, double k0) {
  const Hybrid h = hybrid(Y4, a4, R1, R4);
  const Radial r = radial(x01(y1, h, beta, omega, l1, l4), 2, omega, l1 + l4, k0);
  const double dx = -l1 * dy1[0] - l4 * dq(h, dY4, dphi), f = dphi ? dphi[0] : 0;
  // The adjoint block is a G, so its change is da G + a dG. Here a carries t' and da its change
  // through x.
  const double a = -l4 * r.t[1] * w[0], da = -l4 * r.t[2] * w[0] * dx;
  // No t' term here, because the slope of x in y1 is the constant -l1.
  gy1[0] = -l1 * r.t[2] * w[0] * dx;
  // q is linear in Y4, so G itself moves with the angle alone, through Gp.
  for (int k = 0; k < 10; ++k) gY4[k] = da * h.G[k] + a * h.Gp[k] * f;
  if (gphi) {
    double dp, dn;
    projections(dp, dn, dY4, h.e);
    // Unlike G, qphi depends on both Y4 and phi. This is its part from dY4, the qphi formula
    // applied to dY4; the part from the angle is added through qphiphi.
    const double dqphi = h.s / 2 * (dn - dY4[0]) + h.c * dp;
    gphi[0] = da * h.qphi + a * (dqphi + h.qphiphi * f);
  }
}

void dm_td01b(double* db, const double* y1, const double* Y4, const double* a4, const double* R1, const double* R4,
              double beta, double omega, double l1, double l4, double k0) {
  const Hybrid h = hybrid(Y4, a4, R1, R4);
  db[0] = omega * radial(x01(y1, h, beta, omega, l1, l4), 1, omega, l1 + l4, k0).t[1];
}

// Takes the unweighted beta derivative into gb first, then scales it in place by w.
void dm_td01p(double* gb, const double* w, const double* y1, const double* Y4, const double* a4, const double* R1,
              const double* R4, double beta, double omega, double l1, double l4, double k0) {
  dm_td01b(gb, y1, Y4, a4, R1, R4, beta, omega, l1, l4, k0);
  gb[0] *= w[0];
}

void dm_td01pb(double* hb, const double* w, const double* y1, const double* Y4, const double* a4, const double* R1,
               const double* R4, double beta, double omega, double l1, double l4, double k0) {
  const Hybrid h = hybrid(Y4, a4, R1, R4);
  hb[0] = w[0] * omega * omega * radial(x01(y1, h, beta, omega, l1, l4), 2, omega, l1 + l4, k0).t[2];
}

void dm_txd01p(double* dgb, const double* w, const double* dy1, const double* dY4, const double* dphi, const double* y1,
               const double* Y4, const double* a4, const double* R1, const double* R4, double beta, double omega,
               double l1, double l4, double k0) {
  const Hybrid h = hybrid(Y4, a4, R1, R4);
  const Radial r = radial(x01(y1, h, beta, omega, l1, l4), 2, omega, l1 + l4, k0);
  dgb[0] = w[0] * omega * r.t[2] * (-l1 * dy1[0] - l4 * dq(h, dY4, dphi));
}

// Beta enters through t' alone, as G and qphi do not depend on it. The adjoint therefore keeps its
// shape and only the factor changes, from t' w to omega t'' w.
void dm_tyd01b(double* gy1, double* gY4, double* gphi, const double* w, const double* y1, const double* Y4,
               const double* a4, const double* R1, const double* R4, double beta, double omega, double l1, double l4,
               double k0) {
  const Hybrid h = hybrid(Y4, a4, R1, R4);
  const Radial r = radial(x01(y1, h, beta, omega, l1, l4), 2, omega, l1 + l4, k0);
  adjoint01(gy1, gY4, gphi, h, omega * r.t[2] * w[0], l1, l4);
}

namespace {

// x as a function of R1 and the radial function at its value.
struct Coordinate {
  Jet x;
  HybridJets h;
  Radial r;
};

// The hybrid comes first, then x, then the radial function at the value x.v. Order 1 suffices for
// first derivatives over R1; forms that differentiate twice need 2.
Coordinate coordinate(int order, const double* y1, const double* Y4, const double* a4, const double* R1,
                      const double* R4, double beta, double omega, double l1, double l4, double k0) {
  Coordinate c;
  c.h = hybrid_jets(Y4, a4, R1, R4);
  c.x = constant(beta * omega - l1 * y1[0]) - l4 * c.h.q;
  c.r = radial(c.x.v, order, omega, l1 + l4, k0);
  return c;
}

}  // namespace

// Beta is held, so any dependence of the bond value on R1 is not included. x sees the positions
// through R1 - R4, so the derivative over R4 is the negative of this one.
void dm_td01x(double* dR, const double* y1, const double* Y4, const double* a4, const double* R1, const double* R4,
              double beta, double omega, double l1, double l4, double k0) {
  const Coordinate c = coordinate(1, y1, Y4, a4, R1, R4, beta, omega, l1, l4, k0);
  for (int k = 0; k < 3; ++k) dR[k] = c.r.t[1] * c.x.g[k];
}

void dm_td01g(double* gR, const double* w, const double* y1, const double* Y4, const double* a4, const double* R1,
              const double* R4, double beta, double omega, double l1, double l4, double k0) {
  dm_td01x(gR, y1, Y4, a4, R1, R4, beta, omega, l1, l4, k0);
  for (int k = 0; k < 3; ++k) gR[k] *= w[0];
}

// Mixed derivative over beta and R1. The gradient of x over R1 does not contain beta, so no t'
// term arises.
void dm_td01px(double* gbR, const double* w, const double* y1, const double* Y4, const double* a4, const double* R1,
               const double* R4, double beta, double omega, double l1, double l4, double k0) {
  const Coordinate c = coordinate(2, y1, Y4, a4, R1, R4, beta, omega, l1, l4, k0);
  for (int k = 0; k < 3; ++k) gbR[k] = w[0] * omega * c.r.t[2] * c.x.g[k];
}

void dm_td01h(double* hR, const double* w, const double* y1, const double* Y4, const double* a4, const double* R1,
              const double* R4, double beta, double omega, double l1, double l4, double k0) {
  const Coordinate c = coordinate(2, y1, Y4, a4, R1, R4, beta, omega, l1, l4, k0);
  // The first loop assigns the t'' part to the six packed lower-triangle entries and the second
  // adds the t' part, the curvature of x. The order matters: hR is written afresh, not accumulated
  // into.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) hR[p3(i, j)] = w[0] * c.r.t[2] * c.x.g[i] * c.x.g[j];
  for (int k = 0; k < 6; ++k) hR[k] += w[0] * c.r.t[1] * c.x.h[k];
}

void dm_tyd01x(double* gy1R, double* gY4R, double* gphiR, const double* w, const double* y1, const double* Y4,
               const double* a4, const double* R1, const double* R4, double beta, double omega, double l1, double l4,
               double k0) {
  const Coordinate c = coordinate(2, y1, Y4, a4, R1, R4, beta, omega, l1, l4, k0);
  const double t1 = c.r.t[1] * w[0], t2 = c.r.t[2] * w[0];
  for (int k = 0; k < 3; ++k) {
    gy1R[k] = -l1 * t2 * c.x.g[k];
    // Product rule on t' G: the first term moves t' through x, the second turns G with the bond
    // direction. The coordinate index runs slowest, so coordinate 1 of block entry 3 is at
    // position 13.
    for (int m = 0; m < 10; ++m) gY4R[10 * k + m] = -l4 * (t2 * c.x.g[k] * c.h.G[m].v + t1 * c.h.G[m].g[k]);
    // Same two terms for the angle's adjoint, left out when gphiR is null.
    if (gphiR) gphiR[k] = -l4 * (t2 * c.x.g[k] * c.h.qphi.v + t1 * c.h.qphi.g[k]);
  }
}

}  // namespace qv
