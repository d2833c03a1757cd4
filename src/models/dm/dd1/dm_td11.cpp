// The 11 pair kernel of the dd1 map. The state forms work on plain numbers;
// the coordinate forms carry e, the re-projected axis a and b = a x e as
// values with gradient and Hessian over Rj (dm_pair_jets.hpp) and compose
// them with the derivatives of dm_ftb0 and dm_ftb1m. Tested by
// tests/models/dm/pair_kernels_dd1_test.cpp against central differences
// (the axis re-projected at every displaced point) and the forward-adjoint
// identity.
#include "models/dm/dd1/dm_td11.hpp"

#include "models/dm/dd1/dm_pair_jets.hpp"
#include "models/dm/electronic/dm_ftb1.hpp"

namespace qv {

namespace {

using namespace dd1_jets;

// Inputs of one kernel call, held as borrowed pointers and plain numbers. The entry points fill it
// by position, so the field order must match their braces; two swapped doubles would still
// compile.
struct Args {
  const double *Yj, *Yi, *aj, *ai, *a, *Rj, *Ri;
  double bs, bp, ws, wp, lj, li, k0, k1, k2;
};

// Geometry and block values over T = double (the given axis) or Jet (the
// axis re-projected as a function of Rj).
template <class T>
struct Geometry {
  // Unit bond vector from i to j, the axis perpendicular to it, and b = a x e; b has unit length
  // when a is a unit vector perpendicular to e.
  T e[3], a[3], b[3];
  T eA[2][3];  // each atom's direction to its partner: j -e, i +e
  // Per atom (0 is j, 1 is i): s-p and p-p parts of the block along eA, the hybrid value q, and
  // its derivative with respect to the atom's angle.
  T p[2], n[2], q[2], qphi[2];
  T G[2][10];  // dq_A / dY_A (sum over the full matrices)
  // The aa, ab and bb elements of the weighted p-p matrix, in the slot order that h, dM and the
  // derivatives of R also use.
  T M[3];
  T x;
};

// Declared without a body: the two specialisations below supply it, and both must stand before
// geometry() uses them.
template <class T>
void direction(T* e, T* a, const Args& g);

// State version: positions are fixed, so the given axis is taken as it is, without projection or
// normalisation.
template <>
void direction<double>(double* e, double* a, const Args& g) {
  double d[3], r2 = 0;
  for (int k = 0; k < 3; ++k) {
    d[k] = g.Rj[k] - g.Ri[k];
    r2 += d[k] * d[k];
  }
  // The positions must differ, since a zero distance would divide by zero here.
  const double ir = std::sqrt(1 / r2);
  for (int k = 0; k < 3; ++k) {
    e[k] = d[k] * ir;
    a[k] = g.a[k];
  }
}

// Coordinate version: e and a carry their derivatives over Rj, with the axis rebuilt from the bond
// so that its turning with the bond enters the gradients and Hessians.
template <>
void direction<Jet>(Jet* e, Jet* a, const Args& g) {
  Jet d[3];
  bond(d, e, g.Rj, g.Ri);
  axis(a, g.a, d);
}

// The p-p part of S = lj Yj_pp + li Yi_pp as a Cartesian 3x3 matrix.
void weighted_pp(double S[3][3], const double* Yj, const double* Yi, double lj, double li) {
  // Packed entries run over the lower triangle in the order s, z, x, y. Column 0 holds the s
  // entries and is skipped; the six left fill all nine elements of S, so it needs no clearing
  // first.
  for (int k = 0; k < 10; ++k) {
    if (kCol[k] == 0) continue;
    const int r = kCart[kRow[k]], c = kCart[kCol[k]];
    S[r][c] = S[c][r] = lj * Yj[k] + li * Yi[k];
  }
}

// The bilinear form u^T S v. S is constant over Rj, so for Jet arguments the derivatives come from
// the vectors alone.
template <class T>
T quad(const double S[3][3], const T* u, const T* v) {
  T s = lift<T>(0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) s = s + S[r][c] * (u[r] * v[c]);
  return s;
}

// Builds what the kernels share, from the directions through q and M to x. With double it gives
// values for the state forms; with Jet the same formulas also yield gradient and Hessian over Rj.
template <class T>
Geometry<T> geometry(const Args& g) {
  Geometry<T> o;
  direction<T>(o.e, o.a, g);
  cross3<T>(o.b, o.a, o.e);
  const double* Y[2] = {g.Yj, g.Yi};
  const double* cs[2] = {g.aj, g.ai};
  for (int A = 0; A < 2; ++A) {
    // e points from i to j, so atom j sees its partner along -e and atom i along +e. The angle
    // enters as the pair (cos phi, sin phi), not as phi itself.
    const double sign = A == 0 ? -1 : 1, c = cs[A][0], s = cs[A][1];
    T* e = o.eA[A];
    for (int k = 0; k < 3; ++k) e[k] = sign * o.e[k];
    const double* y = Y[A];
    o.p[A] = y[1] * e[2] + y[3] * e[0] + y[6] * e[1];
    // The quadratic form of the p-p block along e. The factor 2 stands for the mirrored
    // off-diagonal elements, which the packed block stores once.
    o.n[A] = y[2] * (e[2] * e[2]) + y[5] * (e[0] * e[0]) + y[9] * (e[1] * e[1]) +
             2 * (y[4] * (e[2] * e[0]) + y[7] * (e[2] * e[1]) + y[8] * (e[0] * e[1]));
    // h^T Y h written with half-angle identities: cos^2(phi/2) = (1 + c)/2, sin^2(phi/2) = (1 -
    // c)/2, and twice their cross product is s. For c = 0.6, s = 0.8 this is 0.8 y0 + 0.8 p + 0.2
    // n.
    o.q[A] = lift<T>((1 + c) / 2 * y[0]) + s * o.p[A] + ((1 - c) / 2) * o.n[A];
    // The derivative of the line above over phi, using dc = -s and ds = c.
    o.qphi[A] = (s / 2) * (o.n[A] - lift<T>(y[0])) + c * o.p[A];
    const T v[4] = {lift<T>(1), e[2], e[0], e[1]};
    for (int k = 0; k < 10; ++k) {
      // Products of the hybrid's s and p amplitudes: for c = 0.6, s = 0.8 they are 0.8 for s-s,
      // 0.4 for s-p and 0.2 for p-p. The s-p factor is s/2, not s, because the contraction over
      // the full matrix counts that element twice.
      const double f = kCol[k] == 0 ? (k == 0 ? (1 + c) / 2 : s / 2) : (1 - c) / 2;
      o.G[A][k] = f * (v[kRow[k]] * v[kCol[k]]);
    }
  }
  double S[3][3];
  weighted_pp(S, g.Yj, g.Yi, g.lj, g.li);
  // Both atoms share one frame (a, b), so their p-p blocks can be summed with their weights before
  // projecting. The angles do not enter M.
  o.M[0] = quad<T>(S, o.a, o.a);
  o.M[1] = quad<T>(S, o.a, o.b);
  o.M[2] = quad<T>(S, o.b, o.b);
  // The bond value enters x linearly with slope ws; the bond-value forms rely on this.
  o.x = lift<T>(g.bs * g.ws) - g.lj * o.q[0] - g.li * o.q[1];
  return o;
}

// Strips a Jet to its value, so that radials() serves both kinds of geometry.
double value(double v) { return v; }
double value(const Jet& v) { return v.v; }

// t, t', t'' of the axial value and R with its derivatives over M.
struct Radials {
  // Zero-filled, so orders that were not asked for start at zero. R holds 3 values, then 3 x 3
  // first derivatives, then 6 x 3 second derivatives over packed pairs of M, 30 in all.
  double t[3] = {0, 0, 0};
  double R[30] = {};
};

// Evaluates the radial functions at plain numbers even for a Jet geometry; the callers apply the
// chain rule over Rj. Ask for order 2 wherever t[2] or R2 is read.
template <class T>
Radials radials(const Geometry<T>& o, const Args& g, int order) {
  Radials r;
  dm_ftb0(r.t, order, value(o.x), g.ws, g.lj + g.li, g.k0);
  const double M[3] = {value(o.M[0]), value(o.M[1]), value(o.M[2])};
  dm_ftb1m(r.R, M, order, g.bp, g.wp, g.lj + g.li, g.k1, g.k2);
  return r;
}

// Packed index of a symmetric pair, in either argument order: pm(2, 0) and pm(0, 2) are both 3.
constexpr int pm(int m, int n) { return m >= n ? m * (m + 1) / 2 + n : n * (n + 1) / 2 + m; }

// d R_k / d M_m and d2 R_k / d M_m d M_n.
double R1(const Radials& r, int k, int m) { return r.R[3 + 3 * m + k]; }
// For example, R2(r, 1, 0, 2) reads slot 12 + 3 * 3 + 1 = 22.
double R2(const Radials& r, int k, int m, int n) { return r.R[12 + 3 * pm(m, n) + k]; }

// The change of q_A and of M along a state perturbation.
struct Change {
  double dq[2], dqphi[2], dphi[2], dM[3];
};

// First-order change along a state direction at fixed positions. q and M are linear in the blocks,
// so the block part uses the formulas of geometry() with dY in place of Y.
Change change(const Geometry<double>& o, const Args& g, const double* dYj, const double* dYi, const double* dphij,
              const double* dphii) {
  Change c;
  const double* dY[2] = {dYj, dYi};
  const double* cs[2] = {g.aj, g.ai};
  c.dphi[0] = dphij ? dphij[0] : 0;
  c.dphi[1] = dphij ? dphii[0] : 0;
  for (int A = 0; A < 2; ++A) {
    const double* e = o.eA[A];
    const double* y = dY[A];
    const double cc = cs[A][0], s = cs[A][1];
    const double dp = y[1] * e[2] + y[3] * e[0] + y[6] * e[1];
    const double dn = y[2] * e[2] * e[2] + y[5] * e[0] * e[0] + y[9] * e[1] * e[1] +
                      2 * (y[4] * e[2] * e[0] + y[7] * e[2] * e[1] + y[8] * e[0] * e[1]);
    // The block part at fixed angle plus the angle part; qphi already holds dq/dphi at the
    // unperturbed block.
    c.dq[A] = (1 + cc) / 2 * y[0] + s * dp + (1 - cc) / 2 * dn + c.dphi[A] * o.qphi[A];
    // Holds the block part alone. The angle's own contribution needs the second angle derivative,
    // which dm_tyxd11 adds.
    c.dqphi[A] = s / 2 * (dn - y[0]) + cc * dp;
  }
  double S[3][3];
  // S is linear in the blocks, so the same routine gives dS; a and b stay fixed because the
  // positions do.
  weighted_pp(S, dYj, dYi, g.lj, g.li);
  c.dM[0] = quad<double>(S, o.a, o.a);
  c.dM[1] = quad<double>(S, o.a, o.b);
  c.dM[2] = quad<double>(S, o.b, o.b);
  return c;
}

// Bond values are held fixed here, so x moves through the two hybrid values alone, with the minus
// signs of its definition.
double dx(const Change& c, const Args& g) { return -g.lj * c.dq[0] - g.li * c.dq[1]; }

// The symmetric gradient over S of sum_m h_m M_m (h_1 halved) added, times
// lambda, to the p-p entries of a block gradient.
template <class T>
void add_perpendicular(T* gY, const T* h, const T* a, const T* b, double lambda) {
  // Adds to gY and leaves the s entries alone, so the caller must have filled gY before. The ab
  // term is split evenly over (r, c) and (c, r), which keeps the gradient symmetric while the full
  // contraction still returns h_1 dM_1.
  for (int k = 0; k < 10; ++k) {
    if (kCol[k] == 0) continue;
    const int r = kCart[kRow[k]], c = kCart[kCol[k]];
    gY[k] = gY[k] + lambda * (h[0] * (a[r] * a[c]) + (0.5 * h[1]) * (a[r] * b[c] + b[r] * a[c]) + h[2] * (b[r] * b[c]));
  }
}

// dG_A / dphi_A.
void angle_block(double* Gp, const double* e, double c, double s) {
  const double v[4] = {1, e[2], e[0], e[1]};
  for (int k = 0; k < 10; ++k) {
    // Derivatives of the three factors of G over phi: for c = 0.6, s = 0.8 they are -0.4, 0.3 and
    // 0.4.
    const double f = kCol[k] == 0 ? (k == 0 ? -s / 2 : c / 2) : s / 2;
    Gp[k] = f * v[kRow[k]] * v[kCol[k]];
  }
}

// The adjoint outputs of an axial factor fa (times -lambda_A G_A) and a
// perpendicular weight h (3).
void adjoint(double* gYj, double* gYi, double* gphij, double* gphii, const Geometry<double>& o, const Args& g,
             double fa, const double* h) {
  double* gY[2] = {gYj, gYi};
  double* gphi[2] = {gphij, gphii};
  const double l[2] = {g.lj, g.li};
  for (int A = 0; A < 2; ++A) {
    // Overwrites the output with the axial part; the perpendicular part is then added. The signs
    // differ because x contains -lambda q while M contains +lambda Y.
    for (int k = 0; k < 10; ++k) gY[A][k] = -l[A] * fa * o.G[A][k];
    add_perpendicular<double>(gY[A], h, o.a, o.b, l[A]);
    // M has no angle dependence, so h gives nothing here.
    if (gphi[A]) gphi[A][0] = -l[A] * fa * o.qphi[A];
  }
}

// sum_k w_(1+k) d R_k / d M_m.
void perpendicular_weights(double* h, const Radials& r, const double* w) {
  // The chain-rule weights on M: h.dM is the change of the weighted sum of R. The offset of one
  // skips the axial weight w[0].
  for (int m = 0; m < 3; ++m) h[m] = w[1] * R1(r, 0, m) + w[2] * R1(r, 1, m) + w[3] * R1(r, 2, m);
}

// d/dM_m of sum_k w_(1+k) dR_k/dbp = -wp sum_k w_(1+k) (R_k,00m + R_k,11m).
void bond_weights(double* h, const Radials& r, const double* w, double wp) {
  // Raising bp acts on R like lowering the aa and bb elements by wp each, with ab unchanged, hence
  // slots 0 and 2.
  for (int m = 0; m < 3; ++m) {
    double s = 0;
    for (int k = 0; k < 3; ++k) s += w[1 + k] * (R2(r, k, 0, m) + R2(r, k, 2, m));
    h[m] = -wp * s;
  }
}

}  // namespace

void dm_td11(double* d, const double* Yj, const double* Yi, const double* aj, const double* ai, const double* a,
             const double* Rj, const double* Ri, double bs, double bp, double ws, double wp, double lj, double li,
             double k0, double k1, double k2) {
  const Args g{Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2};
  const Geometry<double> o = geometry<double>(g);
  // Output order is axial, aa, ab, bb. Order 0 is enough, as no derivative is read.
  dm_ftb0(d, 0, o.x, ws, lj + li, k0);
  dm_ftb1m(d + 1, o.M, 0, bp, wp, lj + li, k1, k2);
}

void dm_txd11(double* dd, const double* dYj, const double* dYi, const double* dphij, const double* dphii,
              const double* Yj, const double* Yi, const double* aj, const double* ai, const double* a, const double* Rj,
              const double* Ri, double bs, double bp, double ws, double wp, double lj, double li, double k0, double k1,
              double k2) {
  const Args g{Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2};
  const Geometry<double> o = geometry<double>(g);
  const Radials r = radials(o, g, 1);
  const Change c = change(o, g, dYj, dYi, dphij, dphii);
  // Order 1 is enough for the forward form: t' times the change of x, and the gradient of R over M
  // times the change of M.
  dd[0] = r.t[1] * dx(c, g);
  for (int k = 0; k < 3; ++k) dd[1 + k] = R1(r, k, 0) * c.dM[0] + R1(r, k, 1) * c.dM[1] + R1(r, k, 2) * c.dM[2];
}

void dm_tyd11(double* gYj, double* gYi, double* gphij, double* gphii, const double* w, const double* Yj,
              const double* Yi, const double* aj, const double* ai, const double* a, const double* Rj, const double* Ri,
              double bs, double bp, double ws, double wp, double lj, double li, double k0, double k1, double k2) {
  const Args g{Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2};
  const Geometry<double> o = geometry<double>(g);
  const Radials r = radials(o, g, 1);
  double h[3];
  perpendicular_weights(h, r, w);
  // The transpose of dm_txd11: contracting these outputs with (dY, dphi) gives the same number as
  // w with its dd.
  adjoint(gYj, gYi, gphij, gphii, o, g, r.t[1] * w[0], h);
}

// The derivative of the dm_tyd11 outputs along (dY, dphi) with w held fixed, hence second
// derivatives of t and R.
void dm_tyxd11(double* gYj, double* gYi, double* gphij, double* gphii, const double* w, const double* dYj,
               const double* dYi, const double* dphij, const double* dphii, const double* Yj, const double* Yi,
               const double* aj, const double* ai, const double* a, const double* Rj, const double* Ri, double bs,
               double bp, double ws, double wp, double lj, double li, double k0, double k1, double k2) {
  const Args g{Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2};
  const Geometry<double> o = geometry<double>(g);
  const Radials r = radials(o, g, 2);
  const Change c = change(o, g, dYj, dYi, dphij, dphii);
  // The perpendicular weights change through the second derivatives of R.
  double h[3];
  for (int m = 0; m < 3; ++m) {
    double s = 0;
    for (int k = 0; k < 3; ++k)
      for (int n = 0; n < 3; ++n) s += w[1 + k] * R2(r, k, m, n) * c.dM[n];
    // The directional change of the weight built by perpendicular_weights.
    h[m] = s;
  }
  double* gY[2] = {gYj, gYi};
  double* gphi[2] = {gphij, gphii};
  const double l[2] = {lj, li}, ddx = dx(c, g);
  const double* cs[2] = {aj, ai};
  for (int A = 0; A < 2; ++A) {
    // fa is the axial factor at the current state, with the sign and weight of atom A already in
    // it; dfa is its change as x moves.
    const double fa = -l[A] * r.t[1] * w[0], dfa = -l[A] * r.t[2] * w[0] * ddx;
    double Gp[10];
    angle_block(Gp, o.eA[A], cs[A][0], cs[A][1]);
    // Product rule: G depends on the angle but not on the block, so its own change is Gp times
    // dphi.
    for (int k = 0; k < 10; ++k) gY[A][k] = dfa * o.G[A][k] + fa * Gp[k] * c.dphi[A];
    add_perpendicular<double>(gY[A], h, o.a, o.b, l[A]);
    if (gphi[A]) {
      double ys = Yi[0];
      if (A == 0) ys = Yj[0];
      // The second derivative of q over the angle. It needs the atom's own s-s element, which is
      // why ys is picked per atom.
      const double qpp = cs[A][0] / 2 * (o.n[A] - ys) - cs[A][1] * o.p[A];
      gphi[A][0] = dfa * o.qphi[A] + fa * (c.dqphi[A] + qpp * c.dphi[A]);
    }
  }
}

void dm_td11b(double* db, const double* Yj, const double* Yi, const double* aj, const double* ai, const double* a,
              const double* Rj, const double* Ri, double bs, double bp, double ws, double wp, double lj, double li,
              double k0, double k1, double k2) {
  const Args g{Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2};
  const Geometry<double> o = geometry<double>(g);
  const Radials r = radials(o, g, 1);
  // db is laid out as four outputs per bond value: slots 0 to 3 for bs, 4 to 7 for bp.
  db[0] = ws * r.t[1];
  // The axial value does not depend on bp, nor the perpendicular block on bs, so these cross terms
  // are exactly zero.
  db[1] = db[2] = db[3] = db[4] = 0;
  for (int k = 0; k < 3; ++k) db[5 + k] = -wp * (R1(r, k, 0) + R1(r, k, 2));
}

void dm_td11p(double* gb, const double* w, const double* Yj, const double* Yi, const double* aj, const double* ai,
              const double* a, const double* Rj, const double* Ri, double bs, double bp, double ws, double wp,
              double lj, double li, double k0, double k1, double k2) {
  double db[8];
  dm_td11b(db, Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2);
  // Contracts the four outputs with w, leaving one number per bond value; the zero cross terms are
  // left out.
  gb[0] = w[0] * db[0];
  gb[1] = w[1] * db[5] + w[2] * db[6] + w[3] * db[7];
}

void dm_td11pb(double* hb, const double* w, const double* Yj, const double* Yi, const double* aj, const double* ai,
               const double* a, const double* Rj, const double* Ri, double bs, double bp, double ws, double wp,
               double lj, double li, double k0, double k1, double k2) {
  const Args g{Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2};
  const Geometry<double> o = geometry<double>(g);
  const Radials r = radials(o, g, 2);
  hb[0] = w[0] * ws * ws * r.t[2];
  // No output depends on both bond values, so the 2 x 2 second derivative is diagonal.
  hb[1] = hb[2] = 0;
  double s = 0;
  // The bp step moves aa and bb together, so the second derivative takes both squares plus the
  // mixed term twice. The two factors -wp multiply to +wp^2.
  for (int k = 0; k < 3; ++k) s += w[1 + k] * (R2(r, k, 0, 0) + 2 * R2(r, k, 2, 0) + R2(r, k, 2, 2));
  hb[3] = wp * wp * s;
}

void dm_txd11p(double* dgb, const double* w, const double* dYj, const double* dYi, const double* dphij,
               const double* dphii, const double* Yj, const double* Yi, const double* aj, const double* ai,
               const double* a, const double* Rj, const double* Ri, double bs, double bp, double ws, double wp,
               double lj, double li, double k0, double k1, double k2) {
  const Args g{Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2};
  const Geometry<double> o = geometry<double>(g);
  const Radials r = radials(o, g, 2);
  const Change c = change(o, g, dYj, dYi, dphij, dphii);
  // The change of the dm_td11p outputs along the state direction; bs enters x linearly, so ws is a
  // constant factor.
  dgb[0] = w[0] * ws * r.t[2] * dx(c, g);
  double h[3];
  bond_weights(h, r, w, wp);
  dgb[1] = h[0] * c.dM[0] + h[1] * c.dM[1] + h[2] * c.dM[2];
}

void dm_tyd11b(double* gYj, double* gYi, double* gphij, double* gphii, const double* w, const double* Yj,
               const double* Yi, const double* aj, const double* ai, const double* a, const double* Rj,
               const double* Ri, double bs, double bp, double ws, double wp, double lj, double li, double k0, double k1,
               double k2) {
  const Args g{Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2};
  const Geometry<double> o = geometry<double>(g);
  const Radials r = radials(o, g, 2);
  double h[3], zero[3] = {0, 0, 0};
  bond_weights(h, r, w, wp);
  // Axial column: the adjoint of w0 ws t'(x); perpendicular column: of h.M.
  double aj10[10], ai10[10];
  // Passing zero perpendicular weights leaves the purely axial adjoint. The angle gradients are
  // complete after this call, since M does not see the angles.
  adjoint(aj10, ai10, gphij, gphii, o, g, ws * r.t[2] * w[0], zero);
  for (int k = 0; k < 10; ++k) {
    gYj[k] = aj10[k];
    gYi[k] = ai10[k];
    // Each block output holds 20 numbers, the bs column and then the bp column. The second column
    // must be cleared first because add_perpendicular accumulates.
    gYj[10 + k] = gYi[10 + k] = 0;
  }
  add_perpendicular<double>(gYj + 10, h, o.a, o.b, lj);
  add_perpendicular<double>(gYi + 10, h, o.a, o.b, li);
}

namespace {

// R_k as functions of Rj through M(Rj).
void compose(Jet* Rk, const Radials& r, const Jet* M) {
  for (int k = 0; k < 3; ++k) {
    Jet s = constant(r.R[k]);
    // Gives the right gradient and the first-derivative part of the Hessian, but shifts the value.
    // With R = 2, one derivative 3 and M = 0.5, the value becomes 3.5 until the last step
    // subtracts 1.5.
    for (int m = 0; m < 3; ++m) s = s + R1(r, k, m) * M[m];
    // Second order: the Hessian of R along the gradients of M.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j <= i; ++j) {
        double t = 0;
        // Runs over all ordered pairs (m, n), so the mixed terms enter in both orders and the
        // packed Hessian entry comes out symmetric.
        for (int m = 0; m < 3; ++m)
          for (int n = 0; n < 3; ++n) t += R2(r, k, m, n) * M[m].g[i] * M[n].g[j];
        // Adds to what the linear terms left there, namely R1 times the Hessian of M.
        s.h[p3(i, j)] += t;
      }
    // The linear terms above carried the value of M; remove it.
    for (int m = 0; m < 3; ++m) s.v -= R1(r, k, m) * M[m].v;
    Rk[k] = s;
  }
}

// t(x) as a function of Rj.
Jet axial(const Radials& r, const Jet& x) {
  Jet t = chain(x, r.t[0], r.t[1], r.t[2]);
  return t;
}

}  // namespace

void dm_td11x(double* dR, const double* Yj, const double* Yi, const double* aj, const double* ai, const double* a,
              const double* Rj, const double* Ri, double bs, double bp, double ws, double wp, double lj, double li,
              double k0, double k1, double k2) {
  const Args g{Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2};
  const Geometry<Jet> o = geometry<Jet>(g);
  // Order 2 because compose() and axial() fill Hessians as well, although the gradients alone are
  // read here.
  const Radials r = radials(o, g, 2);
  Jet Rk[3];
  compose(Rk, r, o.M);
  const Jet t = axial(r, o.x);
  for (int c = 0; c < 3; ++c) {
    // Rows run over the coordinates of Rj, four outputs each: dR[4 * c] is axial, followed by aa,
    // ab and bb.
    dR[4 * c] = t.g[c];
    for (int k = 0; k < 3; ++k) dR[4 * c + 1 + k] = Rk[k].g[c];
  }
}

void dm_td11g(double* gR, const double* w, const double* Yj, const double* Yi, const double* aj, const double* ai,
              const double* a, const double* Rj, const double* Ri, double bs, double bp, double ws, double wp,
              double lj, double li, double k0, double k1, double k2) {
  double dR[12];
  dm_td11x(dR, Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2);
  for (int c = 0; c < 3; ++c)
    gR[c] = w[0] * dR[4 * c] + w[1] * dR[4 * c + 1] + w[2] * dR[4 * c + 2] + w[3] * dR[4 * c + 3];
}

void dm_td11h(double* hR, const double* w, const double* Yj, const double* Yi, const double* aj, const double* ai,
              const double* a, const double* Rj, const double* Ri, double bs, double bp, double ws, double wp,
              double lj, double li, double k0, double k1, double k2) {
  const Args g{Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2};
  const Geometry<Jet> o = geometry<Jet>(g);
  const Radials r = radials(o, g, 2);
  Jet Rk[3];
  compose(Rk, r, o.M);
  const Jet t = axial(r, o.x);
  // The weights are constants, so the packed Hessians simply add up, in the packing of p3.
  for (int k = 0; k < 6; ++k) hR[k] = w[0] * t.h[k] + w[1] * Rk[0].h[k] + w[2] * Rk[1].h[k] + w[3] * Rk[2].h[k];
}

void dm_td11px(double* gbR, const double* w, const double* Yj, const double* Yi, const double* aj, const double* ai,
               const double* a, const double* Rj, const double* Ri, double bs, double bp, double ws, double wp,
               double lj, double li, double k0, double k1, double k2) {
  const Args g{Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2};
  const Geometry<Jet> o = geometry<Jet>(g);
  const Radials r = radials(o, g, 2);
  double h[3];
  // The bond values do not move with Rj, so the gradients of x and M are all that is needed on top
  // of these weights.
  bond_weights(h, r, w, wp);
  for (int c = 0; c < 3; ++c) {
    // Layout is bs, bp for each coordinate of Rj.
    gbR[2 * c] = w[0] * ws * r.t[2] * o.x.g[c];
    gbR[2 * c + 1] = h[0] * o.M[0].g[c] + h[1] * o.M[1].g[c] + h[2] * o.M[2].g[c];
  }
}

void dm_tyd11x(double* gYjR, double* gYiR, double* gphijR, double* gphiiR, const double* w, const double* Yj,
               const double* Yi, const double* aj, const double* ai, const double* a, const double* Rj,
               const double* Ri, double bs, double bp, double ws, double wp, double lj, double li, double k0, double k1,
               double k2) {
  const Args g{Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2};
  const Geometry<Jet> o = geometry<Jet>(g);
  const Radials r = radials(o, g, 2);
  // The axial factor and the perpendicular weights as first-order functions of Rj.
  Jet fa = chain(o.x, r.t[1], r.t[2], 0);
  // The third derivative of t was passed as 0 above, so the Hessian of fa is incomplete; use its
  // value and gradient alone.
  fa = w[0] * fa;
  Jet h[3];
  for (int m = 0; m < 3; ++m) {
    // The value matches perpendicular_weights; its gradient over Rj is set by hand below and the
    // Hessian stays unset, as third derivatives of R would be needed.
    h[m] = constant(w[1] * R1(r, 0, m) + w[2] * R1(r, 1, m) + w[3] * R1(r, 2, m));
    for (int c = 0; c < 3; ++c) {
      double s = 0;
      for (int k = 0; k < 3; ++k)
        for (int n = 0; n < 3; ++n) s += w[1 + k] * R2(r, k, m, n) * o.M[n].g[c];
      h[m].g[c] = s;
    }
  }
  double* out[2] = {gYjR, gYiR};
  double* phi[2] = {gphijR, gphiiR};
  const double l[2] = {lj, li};
  for (int A = 0; A < 2; ++A) {
    Jet gY[10];
    // Here G, a and b also move with Rj, unlike in dm_tyxd11; the Jet products apply the product
    // rule to them.
    for (int k = 0; k < 10; ++k) gY[k] = (-l[A]) * (fa * o.G[A][k]);
    add_perpendicular<Jet>(gY, h, o.a, o.b, l[A]);
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 10; ++k) out[A][10 * c + k] = gY[k].g[c];
    if (phi[A]) {
      const Jet gp = (-l[A]) * (fa * o.qphi[A]);
      for (int c = 0; c < 3; ++c) phi[A][c] = gp.g[c];
    }
  }
}

}  // namespace qv
