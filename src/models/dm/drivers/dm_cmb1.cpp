// Pair multipoles of the dd1 state. Components of the separation come from
// the bare charge-multipole blocks (dm_fvll, type 0); the coupling C and its
// constants are sqrt(27/35), sqrt(18/35), sqrt(9/35), sqrt(24/35),
// sqrt(3/7), sqrt(3/70), sqrt(9/14). Every pair term depends on r_j - r_i,
// so a gradient is formed for the first atom and subtracted for the second.
// Tested by tests/models/dm/multipoles_dd1_test.cpp (transposes, central
// differences with the axes re-projected, translations).
#include "models/dm/drivers/dm_cmb1.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/drivers/dm_pair_kernels.hpp"
#include "models/dm/electronic/dm_difference_check.hpp"
#include "models/dm/electronic/dm_multipole_vectors.hpp"
#include "numlib/numerics/points.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// kQ1 = 2 kQ2 and kQ3 = 2 kQ0, to the digits given. dm_v211 is the transpose of dm_d211 because of
// these ratios, so change the four together.
constexpr double kQ1 = 1.549193338482966, kQ2 = 0.774596669241483, kQ0 = 0.447213595499958, kQ3 = 0.894427190999916;
constexpr double c1 = 0.87831006565368, c2 = 0.717137165600636, c3 = 0.50709255283711, c4 = 0.828078671210825,
                 c5 = 0.654653670707977, c6 = 0.207019667802706, c7 = 0.801783725737273;

// Cartesian indices of the tensors. The multipole vectors use another order, with z first, then x,
// then y.
constexpr int kX = 0, kY = 1, kZ = 2;

// Components of orders 1 to L without the charge: 3, 8 and 15 for L = 1, 2, 3, and 0 for L = 0.
// Hence the dipole starts at 0 in an atom's block, the quadrupole at 3 and the octupole at 8.
int cmb_multipole_count(int L) { return (L + 1) * (L + 1) - 1; }

// Local frame of a pair: u points from B to A, b = a x u, and rho is the distance.
struct cmb_Frame {
  double u[3], b[3], rho;
};

// The axis a is taken as it comes, neither normalised nor projected. It must be a unit vector
// perpendicular to u for (a, b, u) to be orthonormal, and the derivative formulas below rest on
// that. The two atoms must not coincide, since rho divides.
cmb_Frame cmb_frame(const double* a, const double* rA, const double* rB) {
  cmb_Frame f;
  const double d[3] = {rA[0] - rB[0], rA[1] - rB[1], rA[2] - rB[2]};
  f.rho = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int k = 0; k < 3; ++k) f.u[k] = d[k] / f.rho;
  f.b[0] = a[1] * f.u[2] - a[2] * f.u[1];
  f.b[1] = a[2] * f.u[0] - a[0] * f.u[2];
  f.b[2] = a[0] * f.u[1] - a[1] * f.u[0];
  return f;
}

// The full Cartesian matrix of a tensor packed (zz, xz, xx, yz, yx, yy).
void cmb_unpack(double G[3][3], const double* G6) {
  // The tensor is symmetric, so each off-diagonal entry fills two places. The order is the one
  // dm_d211 reads and dm_v211 writes.
  G[kZ][kZ] = G6[0];
  G[kX][kZ] = G[kZ][kX] = G6[1];
  G[kX][kX] = G6[2];
  G[kY][kZ] = G[kZ][kY] = G6[3];
  G[kY][kX] = G[kX][kY] = G6[4];
  G[kY][kY] = G6[5];
}

// x^T G y, with nothing assumed about the symmetry of G.
double cmb_bilinear(const double G[3][3], const double* x, const double* y) {
  double s = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) s += x[r] * G[r][c] * y[c];
  return s;
}

// G' = the matrix of v211(u5) plus u0 I.
void cmb_potential_matrix(double G[3][3], double u0, const double* u5) {
  // With this G the sum over r, c of G_rc T_rc equals u0 tau + u5 . q2 for the trace tau and
  // quadrupole q2 of a symmetric T. The gradients below can therefore work with one 3 x 3 matrix.
  double G6[6];
  dm_v211(G6, u5);
  cmb_unpack(G, G6);
  for (int k = 0; k < 3; ++k) G[k][k] += u0;
}

// u5 + C(u) u7 (the octupole potential moved onto the quadrupole).
void cmb_fold_octupole(double* w5, const double* u5, const double* u7, const double* rA, const double* rB) {
  // The octupole of a pair is q3 = C^T q2, so u7 . q3 = (C u7) . q2 and the octupole potential
  // acts as an addition to u5. This holds at fixed geometry; the derivative of C has to be added
  // separately.
  double C[35];
  dm_q32(C, rA, rB);
  for (int r = 0; r < 5; ++r) {
    double s = u5[r];
    for (int m = 0; m < 7; ++m) s += C[7 * r + m] * u7[m];
    w5[r] = s;
  }
}

// The qb weights of atom a paired with atom o.
const double* cmb_weights(const int32_t* elem, const DmData* b, int a, int o) { return dm_qb(b, elem[a], elem[o]); }

}  // namespace

// Fills out with 1, 4 or 10 stacked vectors for order 0, 1, 2: the value, then derivatives with
// respect to rP. Each vector holds orders 1 to L in a row, so for L = 2 the x derivative starts at
// 8 and its quadrupole part at 11. With L <= 0 out stays untouched, and callers must not read it.
void dm_qmij(double* out, const double* rP, const double* rQ, int L, int order) {
  if (L <= 0) return;
  const int nb = order <= 0 ? 1 : order == 1 ? 4 : 10, nL = cmb_multipole_count(L);
  int off = 0;
  for (int l = 1; l <= L; ++l) {
    // Room for ten blocks of the seven components of l = 3, so L may not exceed 3. The callers'
    // arrays of 15, 60 and 150 doubles have the same limit.
    double t[10 * 7];
    dm_fvll(t, rP, rQ, 0, l, 0, 0, 0, order);
    for (int v = 0; v < nb; ++v)
      for (int m = 0; m < 2 * l + 1; ++m) out[v * nL + off + m] = t[v * (2 * l + 1) + m];
    off += 2 * l + 1;
  }
}

// The trace drops out: a unit matrix gives 2 - 1 - 1 = 0 in the first component and nothing in the
// others. The components run zz, xz, yz, xx - yy, xy, whereas T6 is packed zz, xz, xx, yz, yx, yy.
void dm_d211(double* q2, const double* T6) {
  q2[0] = (2 * T6[0] - T6[2] - T6[5]) * kQ0;
  q2[1] = T6[1] * kQ1;
  q2[2] = T6[3] * kQ1;
  q2[3] = (T6[2] - T6[5]) * kQ2;
  q2[4] = T6[4] * kQ1;
}

// Transpose of dm_d211 in the sense of the full matrix. An off-diagonal entry counts twice in the
// contraction with T, so it carries kQ2, half of kQ1.
void dm_v211(double* G6, const double* u) {
  G6[0] = kQ3 * u[0];
  G6[1] = kQ2 * u[1];
  G6[2] = kQ2 * u[3] - kQ0 * u[0];
  G6[3] = kQ2 * u[2];
  G6[4] = kQ2 * u[4];
  G6[5] = -kQ2 * u[3] - kQ0 * u[0];
}

// Writes the 5 x 7 matrix row by row, quadrupole component by octupole component, for v in the
// order z, x, y. It is linear in v, and dm_q32x relies on this by passing a derivative of v. For v
// = (1, 0, 0) the nonzero entries are (0,0) = c1, (1,1) = (2,2) = c4 and (3,3) = (4,4) = c5.
void dm_c321(double* C, const double* v) {
  const double vz = v[0], vx = v[1], vy = v[2];
  const double rows[35] = {c1 * vz, c2 * vx, c2 * vy,  0,        0,        0,        0,        -c3 * vx, c4 * vz,
                           0,       c5 * vx, c5 * vy,  0,        0,        -c3 * vy, 0,        c4 * vz,  -c5 * vy,
                           c5 * vx, 0,       0,        0,        -c6 * vx, c6 * vy,  c5 * vz,  0,        c7 * vx,
                           c7 * vy, 0,       -c6 * vy, -c6 * vx, 0,        c5 * vz,  -c7 * vy, c7 * vx};
  for (int k = 0; k < 35; ++k) C[k] = rows[k];
}

// Gradient of the sum of W * C(v) with respect to v, again in the order z, x, y. Each term mirrors
// one entry of the table in dm_c321, sign included, so an edit there must be repeated here.
void dm_c132(double* g, const double* W) {
  auto w = [W](int r, int m) { return W[7 * r + m]; };
  g[0] = c1 * w(0, 0) + c4 * w(1, 1) + c4 * w(2, 2) + c5 * w(3, 3) + c5 * w(4, 4);
  g[1] = c2 * w(0, 1) - c3 * w(1, 0) + c5 * w(1, 3) + c5 * w(2, 4) - c6 * w(3, 1) + c7 * w(3, 5) - c6 * w(4, 2) +
         c7 * w(4, 6);
  g[2] = c2 * w(0, 2) + c5 * w(1, 4) - c3 * w(2, 0) - c5 * w(2, 3) + c6 * w(3, 2) + c7 * w(3, 6) - c6 * w(4, 1) -
         c7 * w(4, 5);
}

void dm_q32(double* C, const double* rA, const double* rB) {
  const double d[3] = {rA[0] - rB[0], rA[1] - rB[1], rA[2] - rB[2]};
  const double rho = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // The unit vector is reordered to z, x, y, as dm_c321 expects.
  const double v[3] = {d[2] / rho, d[0] / rho, d[1] / rho};
  dm_c321(C, v);
}

// Adds the rA-gradient of the sum of W * C. C depends on the direction alone, so the component of
// c along u is removed and the rest divided by the distance: moving A along the bond changes
// nothing.
void dm_q32g(double* g3, const double* W, const double* rA, const double* rB) {
  const double d[3] = {rA[0] - rB[0], rA[1] - rB[1], rA[2] - rB[2]};
  const double rho = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double u[3] = {d[0] / rho, d[1] / rho, d[2] / rho};
  double g[3];
  dm_c132(g, W);
  // Back from the z, x, y order of dm_c132 to x, y, z, to match u.
  const double c[3] = {g[1], g[2], g[0]};
  const double cu = c[0] * u[0] + c[1] * u[1] + c[2] * u[2];
  for (int k = 0; k < 3; ++k) g3[k] += (c[k] - cu * u[k]) / rho;
}

// Expands the three values s in the frame as s0 aa + s1 (ab + ba) + s2 bb and splits the tensor
// into trace and quadrupole. For an orthonormal a, b the trace is s0 + s2, so s = (1, 0, 2) gives
// 3. Both outputs are overwritten.
void dm_q2dd11(double* tau, double* q2, const double* s, const double* a, const double* rA, const double* rB) {
  const cmb_Frame f = cmb_frame(a, rA, rB);
  double T[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      T[r][c] = s[0] * a[r] * a[c] + s[1] * (a[r] * f.b[c] + f.b[r] * a[c]) + s[2] * f.b[r] * f.b[c];
  *tau = T[0][0] + T[1][1] + T[2][2];
  const double T6[6] = {T[kZ][kZ], T[kX][kZ], T[kX][kX], T[kY][kZ], T[kY][kX], T[kY][kY]};
  dm_d211(q2, T6);
}

// Adds the octupole to dm_q2dd11 as q3 = C^T q2. It has no values of its own, so it is linear in s
// as well.
void dm_qdd11(double* tau, double* q2, double* q3, const double* s, const double* a, const double* rA,
              const double* rB) {
  dm_q2dd11(tau, q2, s, a, rA, rB);
  double C[35];
  dm_q32(C, rA, rB);
  for (int m = 0; m < 7; ++m) {
    double v = 0;
    for (int r = 0; r < 5; ++r) v += C[7 * r + m] * q2[r];
    q3[m] = v;
  }
}

// Adds the derivatives of u0 tau + u5 . q2 with respect to s0, s1, s2. The middle one is doubled
// because s1 multiplies both ab and ba, and G is symmetric.
void dm_q2dy11(double* g3, double u0, const double* u5, const double* a, const double* rA, const double* rB) {
  const cmb_Frame f = cmb_frame(a, rA, rB);
  double G[3][3];
  cmb_potential_matrix(G, u0, u5);
  g3[0] += cmb_bilinear(G, a, a);
  g3[1] += 2 * cmb_bilinear(G, a, f.b);
  g3[2] += cmb_bilinear(G, f.b, f.b);
}

void dm_qdy11(double* g3, double u0, const double* u5, const double* u7, const double* a, const double* rA,
              const double* rB) {
  double w5[5];
  cmb_fold_octupole(w5, u5, u7, rA, rB);
  dm_q2dy11(g3, u0, w5, a, rA, rB);
}

// Adds the rA-gradient of u0 tau + u5 . q2 at fixed s, with the axis kept perpendicular to the
// moving bond. Under that rule a changes by -(a_k / rho) u and b by -(b_k / rho) u when A moves
// along k. That is why just the products with u, au and bu, are needed.
void dm_q2dd11g(double* g3, double u0, const double* u5, const double* s, const double* a, const double* rA,
                const double* rB) {
  const cmb_Frame f = cmb_frame(a, rA, rB);
  double G[3][3];
  cmb_potential_matrix(G, u0, u5);
  const double au = cmb_bilinear(G, a, f.u), bu = cmb_bilinear(G, f.b, f.u);
  const double ca = s[0] * au + s[1] * bu, cb = s[1] * au + s[2] * bu;
  for (int k = 0; k < 3; ++k) g3[k] -= 2 / f.rho * (ca * a[k] + cb * f.b[k]);
}

// Product rule for the octupole: the folded potential covers the change of q2 at fixed C, and
// dm_q32g with W = q2 u7^T covers the change of C at fixed q2. Leaving out either half breaks the
// gradient.
void dm_qdd11g(double* g3, double u0, const double* u5, const double* u7, const double* s, const double* a,
               const double* rA, const double* rB) {
  double w5[5];
  cmb_fold_octupole(w5, u5, u7, rA, rB);
  dm_q2dd11g(g3, u0, w5, s, a, rA, rB);
  double tau, q2[5], W[35];
  dm_q2dd11(&tau, q2, s, a, rA, rB);
  for (int r = 0; r < 5; ++r)
    for (int m = 0; m < 7; ++m) W[7 * r + m] = q2[r] * u7[m];
  dm_q32g(g3, W, rA, rB);
}

namespace {

// One pair (i, j) with its data; V holds the components of both atoms
// (4 stacked vectors each when derivatives are asked).
struct cmb_Pair {
  // Li, Lj are the multipole orders and oi, oj the starts of the atoms' blocks in Q or U. wi are
  // the weights of i as seen with j, wj those of j with i. four marks a pair whose codes are both
  // nonzero: it owns four values and an axis, the other pairs one value.
  int i, j, Li, Lj, oi, oj;
  const double *wi, *wj;
  bool four;
};

// The pair's potentials of its code-11 kernel: u0 and u5, u7 from the two
// atoms' potentials and the order dot products e.
void cmb_kernel_potentials(double* u0, double* u5, double* u7, const cmb_Pair& p, const double* U, const double* ej,
                           const double* ei) {
  *u0 = 0;
  // u0 is the potential on the trace, collected over the orders of both atoms. It reads the first
  // Lj and Li entries of ej and ei, the undifferentiated ones, so arrays with derivatives stacked
  // behind may be passed too.
  for (int l = 1; l <= p.Lj; ++l) *u0 += p.wj[dm_slot::qb_c1 + l - 1] * ej[l - 1];
  for (int l = 1; l <= p.Li; ++l) *u0 += p.wi[dm_slot::qb_c1 + l - 1] * ei[l - 1];
  for (int k = 0; k < 5; ++k) u5[k] = 0;
  for (int k = 0; k < 7; ++k) u7[k] = 0;
  if (p.Lj >= 2)
    for (int k = 0; k < 5; ++k) u5[k] += p.wj[dm_slot::qb_c2] * U[p.oj + 3 + k];
  if (p.Li >= 2)
    for (int k = 0; k < 5; ++k) u5[k] += p.wi[dm_slot::qb_c2] * U[p.oi + 3 + k];
  if (p.Lj >= 3)
    for (int k = 0; k < 7; ++k) u7[k] += p.wj[dm_slot::qb_c2 + 1] * U[p.oj + 8 + k];
  // The octupole is odd in the separation, and atom i sees the bond reversed, hence the minus. The
  // quadrupole is even and adds for both atoms. dm_cmb1 uses the same signs.
  if (p.Li >= 3)
    for (int k = 0; k < 7; ++k) u7[k] -= p.wi[dm_slot::qb_c2 + 1] * U[p.oi + 8 + k];
}

// Walks the pairs in pair order with the offsets of their values, axes and
// multipole blocks.
template <class F>
void cmb_walk(const int32_t* codes, const int32_t* orders, const int32_t* elem, const DmData* b, int n, F&& f) {
  // Running offsets of the atoms' blocks: orders 1, 2, 3 give 0, 3, 11 and 26 components in total.
  std::vector<int> o(static_cast<size_t>(n));
  int at = 0;
  for (int a = 0; a < n; ++a) {
    o[a] = at;
    at += cmb_multipole_count(orders[a]);
  }
  // p counts pair values and c counts axes, and c advances for four-value pairs alone. With codes
  // (1, 1, 0) pair (1, 0) takes values 0 to 3 and axis 0, then (2, 0) takes value 4 and (2, 1)
  // value 5. d, gd and the axes must be stored in this order.
  int64_t p = 0, c = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      cmb_Pair q{i,
                 j,
                 orders[i],
                 orders[j],
                 o[i],
                 o[j],
                 cmb_weights(elem, b, i, j),
                 cmb_weights(elem, b, j, i),
                 codes[i] != 0 && codes[j] != 0};
      f(q, p, c);
      if (q.four) {
        p += 4;
        ++c;
      } else {
        p += 1;
      }
    }
}

}  // namespace

// Adds the atomic multipoles of the pair values d to Q, so the caller clears Q first. Q is linear
// in d, and dm_cmyb1 applies the transpose; a term changed in one must be changed in the other.
void dm_cmb1(double* Q, const double* d, const double* axes, const double* xyz, const int32_t* codes,
             const int32_t* orders, const int32_t* elem, const DmData* b, int n) {
  if (n < 2) return;
  cmb_walk(codes, orders, elem, b, n, [&](const cmb_Pair& q, int64_t p, int64_t c) {
    const double *rj = xyz + 3 * q.j, *ri = xyz + 3 * q.i;
    double Vj[15], Vi[15];
    // Each atom is the first point of its own separation, so Vj and Vi belong to opposite
    // directions.
    dm_qmij(Vj, rj, ri, q.Lj, 0);
    dm_qmij(Vi, ri, rj, q.Li, 0);
    const double t = d[p];
    // At order 0 dm_qmij leaves V unset and the atom has no block, so the guard is needed and not
    // a shortcut.
    if (q.Lj > 0) dm_ladd(Q + q.oj, Vj, q.wj + dm_slot::qb_c0, 1, q.Lj, t);
    if (q.Li > 0) dm_ladd(Q + q.oi, Vi, q.wi + dm_slot::qb_c0, 1, q.Li, t);
    if (!q.four) return;
    double tau, q2[5], q3[7];
    // The values behind d[p] are the three components in the frame of axis c. Their trace spreads
    // through the separation vectors with the qb_c1 weights; q2 and q3 enter the blocks directly.
    dm_qdd11(&tau, q2, q3, d + p + 1, axes + 3 * c, rj, ri);
    if (q.Lj > 0) dm_ladd(Q + q.oj, Vj, q.wj + dm_slot::qb_c1, 1, q.Lj, tau);
    if (q.Li > 0) dm_ladd(Q + q.oi, Vi, q.wi + dm_slot::qb_c1, 1, q.Li, tau);
    for (int k = 0; k < 5; ++k) {
      // The starts 3 and 8 skip the lower orders. An atom of order 1 has three components, and
      // without the test on its order these writes would run into the next atom's block.
      if (q.Lj >= 2) Q[q.oj + 3 + k] += q.wj[dm_slot::qb_c2] * q2[k];
      if (q.Li >= 2) Q[q.oi + 3 + k] += q.wi[dm_slot::qb_c2] * q2[k];
    }
    for (int k = 0; k < 7; ++k) {
      if (q.Lj >= 3) Q[q.oj + 8 + k] += q.wj[dm_slot::qb_c2 + 1] * q3[k];
      if (q.Li >= 3) Q[q.oi + 8 + k] -= q.wi[dm_slot::qb_c2 + 1] * q3[k];
    }
  });
}

// Adds to gd the derivatives of U . Q with respect to the pair values, in the layout of d. Since Q
// is linear in d, d . gd equals U . Q when both start from zero.
void dm_cmyb1(double* gd, const double* U, const double* axes, const double* xyz, const int32_t* codes,
              const int32_t* orders, const int32_t* elem, const DmData* b, int n) {
  if (n < 2) return;
  cmb_walk(codes, orders, elem, b, n, [&](const cmb_Pair& q, int64_t p, int64_t c) {
    const double *rj = xyz + 3 * q.j, *ri = xyz + 3 * q.i;
    double Vj[15], Vi[15], ej[3] = {0, 0, 0}, ei[3] = {0, 0, 0};
    dm_qmij(Vj, rj, ri, q.Lj, 0);
    dm_qmij(Vi, ri, rj, q.Li, 0);
    // ej[l - 1] is the product of the order-l parts of U and Vj. The orders stay apart because
    // each has its own weight.
    if (q.Lj > 0) dm_ldot(ej, U + q.oj, Vj, 1, q.Lj);
    if (q.Li > 0) dm_ldot(ei, U + q.oi, Vi, 1, q.Li);
    for (int l = 1; l <= q.Lj; ++l) gd[p] += q.wj[dm_slot::qb_c0 + l - 1] * ej[l - 1];
    for (int l = 1; l <= q.Li; ++l) gd[p] += q.wi[dm_slot::qb_c0 + l - 1] * ei[l - 1];
    if (!q.four) return;
    double u0, u5[5], u7[7];
    cmb_kernel_potentials(&u0, u5, u7, q, U, ej, ei);
    dm_qdy11(gd + p + 1, u0, u5, u7, axes + 3 * c, rj, ri);
  });
}

// Adds to G the coordinate gradient of U . Q at fixed U and d, with the axes following the bonds.
void dm_cmb1g(double* G, const double* U, const double* d, const double* axes, const double* xyz, const int32_t* codes,
              const int32_t* orders, const int32_t* elem, const DmData* b, int n) {
  if (n < 2) return;
  cmb_walk(codes, orders, elem, b, n, [&](const cmb_Pair& q, int64_t p, int64_t c) {
    const double *rj = xyz + 3 * q.j, *ri = xyz + 3 * q.i;
    double Vj[60], Vi[60], ej[12] = {0}, ei[12] = {0};
    // e[v K + l - 1]: values (v = 0) and derivatives over the own separation.
    if (q.Lj > 0) {
      dm_qmij(Vj, rj, ri, q.Lj, 1);
      dm_ldotn(ej, U + q.oj, Vj, 1, q.Lj, 4);
    }
    if (q.Li > 0) {
      dm_qmij(Vi, ri, rj, q.Li, 1);
      dm_ldotn(ei, U + q.oi, Vi, 1, q.Li, 4);
    }
    const int Kj = q.Lj, Ki = q.Li;
    // Derivative v of the weighted sum with respect to r_j. Vi was differentiated with respect to
    // r_i, and a pair depends on r_j - r_i, so atom i's share changes sign.
    auto sum = [&](int slot, int v) {
      double s = 0;
      for (int l = 1; l <= q.Lj; ++l) s += q.wj[slot + l - 1] * ej[v * Kj + l - 1];
      for (int l = 1; l <= q.Li; ++l) s -= q.wi[slot + l - 1] * ei[v * Ki + l - 1];
      return s;
    };
    double g3[3];
    const double t = d[p];
    for (int k = 0; k < 3; ++k) g3[k] = t * sum(dm_slot::qb_c0, 1 + k);
    if (q.four) {
      double tau, q2[5], u0, u5[5], u7[7];
      const double* s = d + p + 1;
      const double* a = axes + 3 * c;
      dm_q2dd11(&tau, q2, s, a, rj, ri);
      // Here the trace is fixed and the separation vectors move. The opposite part, moving frame
      // and fixed vectors, comes from dm_qdd11g through u0.
      for (int k = 0; k < 3; ++k) g3[k] += tau * sum(dm_slot::qb_c1, 1 + k);
      cmb_kernel_potentials(&u0, u5, u7, q, U, ej, ei);
      dm_qdd11g(g3, u0, u5, u7, s, a, rj, ri);
    }
    for (int k = 0; k < 3; ++k) {
      G[3 * q.j + k] += g3[k];
      G[3 * q.i + k] -= g3[k];
    }
  });
}

namespace {

// The frame's vectors and their first and second rA-derivatives under the
// axis rule (a re-projected from the unmoved axis): x[k] = dx/drA_k,
// xx[k][l] = d2x/drA_k drA_l, for x = u, a, b.
struct cmb_Jet {
  // First index or indices: the coordinates of A; last index: the Cartesian component. da[k][c] is
  // the change of a_c when A moves along k.
  double u[3], a[3], b[3], rho;
  double du[3][3], da[3][3], db[3][3];
  double ddu[3][3][3], dda[3][3][3], ddb[3][3][3];
};

void cmb_cross(double* z, const double* x, const double* y) {
  z[0] = x[1] * y[2] - x[2] * y[1];
  z[1] = x[2] * y[0] - x[0] * y[2];
  z[2] = x[0] * y[1] - x[1] * y[0];
}

double cmb_dot(const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; }

// Builds the frame and its derivatives by the chain rule from u to a to b, so the blocks must stay
// in this order. The axis passed in must be a unit vector perpendicular to u; terms that vanish
// for such an axis have been dropped.
cmb_Jet cmb_jet(const double* a, const double* rA, const double* rB) {
  cmb_Jet j;
  const double d[3] = {rA[0] - rB[0], rA[1] - rB[1], rA[2] - rB[2]};
  j.rho = std::sqrt(cmb_dot(d, d));
  const double r = j.rho, r2 = r * r;
  for (int k = 0; k < 3; ++k) {
    j.u[k] = d[k] / r;
    j.a[k] = a[k];
  }
  cmb_cross(j.b, j.a, j.u);
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) j.du[k][c] = ((c == k ? 1 : 0) - j.u[c] * j.u[k]) / r;
  // Second derivatives of d / |d|, symmetric in k and l. They scale as 1 / rho^2, the first ones
  // as 1 / rho.
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l)
      for (int c = 0; c < 3; ++c)
        j.ddu[k][l][c] = (3 * j.u[c] * j.u[k] * j.u[l] - (c == l ? 1 : 0) * j.u[k] - (c == k ? 1 : 0) * j.u[l] -
                          j.u[c] * (k == l ? 1 : 0)) /
                         r2;
  double au[3];
  for (int k = 0; k < 3; ++k) au[k] = cmb_dot(j.a, j.du[k]);  // a . du_k = a_k / rho
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) j.da[k][c] = -au[k] * j.u[c];
  // a = v / |v|, v = a0 - (a0 . u) u, at a0 . u = 0.
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) {
      // The first three terms differentiate the projection twice. The last, along a, comes from 1
      // / |v| and keeps the length at one to second order: a . dda = -au[k] au[l] cancels da[k] .
      // da[l].
      const double auu = cmb_dot(j.a, j.ddu[k][l]);
      for (int c = 0; c < 3; ++c)
        j.dda[k][l][c] = -auu * j.u[c] - au[k] * j.du[l][c] - au[l] * j.du[k][c] + j.a[c] * au[k] * au[l];
    }
  for (int k = 0; k < 3; ++k) {
    double t1[3], t2[3];
    cmb_cross(t1, j.da[k], j.u);
    cmb_cross(t2, j.a, j.du[k]);
    for (int c = 0; c < 3; ++c) j.db[k][c] = t1[c] + t2[c];
  }
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) {
      // Product rule of b = a x u: both derivatives on a, one on each factor in the two possible
      // ways, both on u.
      double t1[3], t2[3], t3[3], t4[3];
      cmb_cross(t1, j.dda[k][l], j.u);
      cmb_cross(t2, j.da[k], j.du[l]);
      cmb_cross(t3, j.da[l], j.du[k]);
      cmb_cross(t4, j.a, j.ddu[k][l]);
      for (int c = 0; c < 3; ++c) j.ddb[k][l][c] = t1[c] + t2[c] + t3[c] + t4[c];
    }
  return j;
}

void cmb_gv(double* y, const double G[3][3], const double* x) {
  for (int r = 0; r < 3; ++r) y[r] = G[r][0] * x[0] + G[r][1] * x[1] + G[r][2] * x[2];
}

// The second rA-derivatives of x^T G y for x, y among (a, b) of the jet.
double cmb_second(const double G[3][3], const double* x, const double (*dx)[3], const double (*ddx)[3][3],
                  const double* y, const double (*dy)[3], const double (*ddy)[3][3], int k, int l) {
  // Four terms of the product rule, from both derivatives on x to both on y. G must be symmetric
  // only in the sense that cmb_potential_matrix makes it so; the function itself keeps x on the
  // left throughout.
  double t[3], s = 0;
  cmb_gv(t, G, y);
  s += cmb_dot(ddx[k][l], t);
  cmb_gv(t, G, dy[l]);
  s += cmb_dot(dx[k], t);
  cmb_gv(t, G, dy[k]);
  s += cmb_dot(dx[l], t);
  cmb_gv(t, G, ddy[k][l]);
  s += cmb_dot(x, t);
  return s;
}

}  // namespace

// Writes three stacked 5 x 7 matrices, the derivatives of C along x, y, z of A. C is linear in the
// direction, so feeding the derivative of u into dm_c321 is exact.
void dm_q32x(double* C3, const double* rA, const double* rB) {
  const double d[3] = {rA[0] - rB[0], rA[1] - rB[1], rA[2] - rB[2]};
  const double rho = std::sqrt(cmb_dot(d, d));
  const double u[3] = {d[0] / rho, d[1] / rho, d[2] / rho};
  for (int k = 0; k < 3; ++k) {
    double du[3];
    for (int c = 0; c < 3; ++c) du[c] = ((c == k ? 1 : 0) - u[c] * u[k]) / rho;
    const double v[3] = {du[2], du[0], du[1]};
    dm_c321(C3 + 35 * k, v);
  }
}

// Adds the second rA-derivatives of the sum of W * C as six values in the order xx, xy, yy, xz,
// yz, zz. With C linear in u these are c contracted with the second derivatives of u.
void dm_q32h(double* h6, const double* W, const double* rA, const double* rB) {
  const double d[3] = {rA[0] - rB[0], rA[1] - rB[1], rA[2] - rB[2]};
  const double rho = std::sqrt(cmb_dot(d, d));
  const double u[3] = {d[0] / rho, d[1] / rho, d[2] / rho};
  double g[3];
  dm_c132(g, W);
  const double c[3] = {g[1], g[2], g[0]};
  const double cu = cmb_dot(c, u);
  for (int k = 0, e = 0; k < 3; ++k)
    for (int l = 0; l <= k; ++l, ++e)
      h6[e] += (3 * cu * u[k] * u[l] - c[k] * u[l] - c[l] * u[k] - cu * (k == l ? 1 : 0)) / (rho * rho);
}

// Derivatives of the trace and quadrupole themselves, without a potential, written as dtau[k] and
// dq2[5 k + r]. It applies the same tilt of a and b along -u as dm_q2dd11g. For a perpendicular
// axis dtau is zero up to rounding, since a . u = b . u = 0.
void dm_q2dd11x(double* dtau, double* dq2, const double* s, const double* a, const double* rA, const double* rB) {
  const cmb_Frame f = cmb_frame(a, rA, rB);
  for (int k = 0; k < 3; ++k) {
    double T[3][3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        const double au = a[r] * f.u[c] + f.u[r] * a[c], bu = f.b[r] * f.u[c] + f.u[r] * f.b[c];
        const double X = s[0] * au + s[1] * bu, Y = s[1] * au + s[2] * bu;
        T[r][c] = -(a[k] * X + f.b[k] * Y) / f.rho;
      }
    dtau[k] = T[0][0] + T[1][1] + T[2][2];
    const double T6[6] = {T[kZ][kZ], T[kX][kZ], T[kX][kX], T[kY][kZ], T[kY][kX], T[kY][kY]};
    dm_d211(dq2 + 5 * k, T6);
  }
}

void dm_qdd11x(double* dtau, double* dq2, double* dq3, const double* s, const double* a, const double* rA,
               const double* rB) {
  dm_q2dd11x(dtau, dq2, s, a, rA, rB);
  double tau, q2[5], C[35], C3[105];
  dm_q2dd11(&tau, q2, s, a, rA, rB);
  dm_q32(C, rA, rB);
  dm_q32x(C3, rA, rB);
  for (int k = 0; k < 3; ++k)
    for (int m = 0; m < 7; ++m) {
      // Both factors of q3 = C^T q2 move with the atom, so each component has a dq2 part and a dC
      // part.
      double v = 0;
      for (int r = 0; r < 5; ++r) v += C[7 * r + m] * dq2[5 * k + r] + C3[35 * k + 7 * r + m] * q2[r];
      dq3[7 * k + m] = v;
    }
}

// Adds the mixed derivatives of u0 tau + u5 . q2: row k is the coordinate of A, the three columns
// belong to s0, s1, s2. Multiplying a row by s gives the gradient of dm_q2dd11g.
void dm_q2dy11x(double* g9, double u0, const double* u5, const double* a, const double* rA, const double* rB) {
  const cmb_Frame f = cmb_frame(a, rA, rB);
  double G[3][3];
  cmb_potential_matrix(G, u0, u5);
  const double aGu = cmb_bilinear(G, a, f.u), bGu = cmb_bilinear(G, f.b, f.u);
  for (int k = 0; k < 3; ++k) {
    g9[3 * k] += -2 * a[k] * aGu / f.rho;
    g9[3 * k + 1] += -2 * (a[k] * bGu + f.b[k] * aGu) / f.rho;
    g9[3 * k + 2] += -2 * f.b[k] * bGu / f.rho;
  }
}

void dm_qdy11x(double* g9, double u0, const double* u5, const double* u7, const double* a, const double* rA,
               const double* rB) {
  double w5[5], C3[105];
  cmb_fold_octupole(w5, u5, u7, rA, rB);
  dm_q2dy11x(g9, u0, w5, a, rA, rB);
  dm_q32x(C3, rA, rB);
  for (int k = 0; k < 3; ++k) {
    double c5[5];
    for (int r = 0; r < 5; ++r) {
      double v = 0;
      for (int m = 0; m < 7; ++m) v += C3[35 * k + 7 * r + m] * u7[m];
      c5[r] = v;
    }
    // The derivative of C acts as a further quadrupole potential c5. u0 is passed as 0 because the
    // trace does not involve C, and its part is already in dm_q2dy11x.
    dm_q2dy11(g9 + 3 * k, 0, c5, a, rA, rB);
  }
}

// Adds the six second rA-derivatives at fixed s and potentials. The full jet is needed here, since
// the vectors now change to second order; s1 is doubled for ab and ba.
void dm_q2dd11h(double* h6, double u0, const double* u5, const double* s, const double* a, const double* rA,
                const double* rB) {
  const cmb_Jet j = cmb_jet(a, rA, rB);
  double G[3][3];
  cmb_potential_matrix(G, u0, u5);
  for (int k = 0, e = 0; k < 3; ++k)
    for (int l = 0; l <= k; ++l, ++e) {
      const double aa = cmb_second(G, j.a, j.da, j.dda, j.a, j.da, j.dda, k, l);
      const double ab = cmb_second(G, j.a, j.da, j.dda, j.b, j.db, j.ddb, k, l);
      const double bb = cmb_second(G, j.b, j.db, j.ddb, j.b, j.db, j.ddb, k, l);
      h6[e] += s[0] * aa + 2 * s[1] * ab + s[2] * bb;
    }
}

void dm_qdd11h(double* h6, double u0, const double* u5, const double* u7, const double* s, const double* a,
               const double* rA, const double* rB) {
  double w5[5], C3[105];
  cmb_fold_octupole(w5, u5, u7, rA, rB);
  dm_q2dd11h(h6, u0, w5, s, a, rA, rB);
  dm_q32x(C3, rA, rB);
  // J[k][l] has C differentiated along k and the frame along l. The Hessian needs both
  // assignments, hence J[k][l] + J[l][k], which on the diagonal gives twice J[k][k].
  double J[3][3];
  for (int k = 0; k < 3; ++k) {
    double c5[5];
    for (int r = 0; r < 5; ++r) {
      double v = 0;
      for (int m = 0; m < 7; ++m) v += C3[35 * k + 7 * r + m] * u7[m];
      c5[r] = v;
    }
    // dm_q2dd11g adds to its output, so the row is cleared first.
    for (int l = 0; l < 3; ++l) J[k][l] = 0;
    dm_q2dd11g(J[k], 0, c5, s, a, rA, rB);
  }
  for (int k = 0, e = 0; k < 3; ++k)
    for (int l = 0; l <= k; ++l, ++e) h6[e] += J[k][l] + J[l][k];
  double tau, q2[5], W[35];
  dm_q2dd11(&tau, q2, s, a, rA, rB);
  for (int r = 0; r < 5; ++r)
    for (int m = 0; m < 7; ++m) W[7 * r + m] = q2[r] * u7[m];
  // The last part has both derivatives on C at fixed q2. Together with the folded term and J this
  // completes the product rule.
  dm_q32h(h6, W, rA, rB);
}

// Adds the derivatives of Q with respect to the coordinates. X has one row of M multipole
// components for each of the 3n coordinates, and contracting the rows with U gives the gradient of
// dm_cmb1g.
void dm_cmb1x(double* X, const double* d, const double* axes, const double* xyz, const int32_t* codes,
              const int32_t* orders, const int32_t* elem, const DmData* b, int n) {
  if (n < 2) return;
  // M is the row length and must agree with the offsets that cmb_walk builds from the same orders.
  int64_t M = 0;
  for (int a = 0; a < n; ++a) M += cmb_multipole_count(orders[a]);
  cmb_walk(codes, orders, elem, b, n, [&](const cmb_Pair& q, int64_t p, int64_t c) {
    const double *rj = xyz + 3 * q.j, *ri = xyz + 3 * q.i;
    const int nj = cmb_multipole_count(q.Lj), ni = cmb_multipole_count(q.Li);
    double Vj[60], Vi[60];
    if (q.Lj > 0) dm_qmij(Vj, rj, ri, q.Lj, 1);
    if (q.Li > 0) dm_qmij(Vi, ri, rj, q.Li, 1);
    double tau = 0, q2[5], q3[7], dtau[3] = {0, 0, 0}, dq2[15], dq3[21];
    if (q.four) {
      dm_qdd11(&tau, q2, q3, d + p + 1, axes + 3 * c, rj, ri);
      dm_qdd11x(dtau, dq2, dq3, d + p + 1, axes + 3 * c, rj, ri);
    }
    const double t = d[p];
    for (int k = 0; k < 3; ++k) {
      // The derivative with respect to r_j of atom j's and atom i's blocks.
      double xj[15] = {0}, xi[15] = {0};
      if (q.Lj > 0) {
        dm_ladd(xj, Vj + (1 + k) * nj, q.wj + dm_slot::qb_c0, 1, q.Lj, t);
        if (q.four) {
          dm_ladd(xj, Vj + (1 + k) * nj, q.wj + dm_slot::qb_c1, 1, q.Lj, tau);
          dm_ladd(xj, Vj, q.wj + dm_slot::qb_c1, 1, q.Lj, dtau[k]);
        }
      }
      if (q.Li > 0) {
        // Minus because Vi is differentiated at r_i while this loop moves r_j. dtau, dq2 and dq3
        // are already derivatives at r_j, so their terms do not get this change of sign.
        dm_ladd(xi, Vi + (1 + k) * ni, q.wi + dm_slot::qb_c0, 1, q.Li, -t);
        if (q.four) {
          dm_ladd(xi, Vi + (1 + k) * ni, q.wi + dm_slot::qb_c1, 1, q.Li, -tau);
          dm_ladd(xi, Vi, q.wi + dm_slot::qb_c1, 1, q.Li, dtau[k]);
        }
      }
      if (q.four) {
        for (int e = 0; e < 5; ++e) {
          if (q.Lj >= 2) xj[3 + e] += q.wj[dm_slot::qb_c2] * dq2[5 * k + e];
          if (q.Li >= 2) xi[3 + e] += q.wi[dm_slot::qb_c2] * dq2[5 * k + e];
        }
        for (int e = 0; e < 7; ++e) {
          if (q.Lj >= 3) xj[8 + e] += q.wj[dm_slot::qb_c2 + 1] * dq3[7 * k + e];
          if (q.Li >= 3) xi[8 + e] -= q.wi[dm_slot::qb_c2 + 1] * dq3[7 * k + e];
        }
      }
      for (int e = 0; e < nj; ++e) {
        // Moving either atom of the pair changes the blocks of both, so each block is written to
        // the rows of j and, negated, to those of i.
        X[(3 * q.j + k) * M + q.oj + e] += xj[e];
        X[(3 * q.i + k) * M + q.oj + e] -= xj[e];
      }
      for (int e = 0; e < ni; ++e) {
        X[(3 * q.j + k) * M + q.oi + e] += xi[e];
        X[(3 * q.i + k) * M + q.oi + e] -= xi[e];
      }
    }
  });
}

// Adds the coordinate derivatives of the potentials that dm_cmyb1 returns. Y has 3n rows of L
// entries, laid out like d, and contracting with d gives the gradient of dm_cmb1g.
void dm_cmyb1x(double* Y, const double* U, const double* axes, const double* xyz, const int32_t* codes,
               const int32_t* orders, const int32_t* elem, const DmData* b, int n) {
  if (n < 2) return;
  int64_t L = 0;
  // L is the length of the pair vector: four for a pair with two nonzero codes, one otherwise, as
  // in cmb_walk. Codes (1, 1, 0) give 4 + 1 + 1 = 6.
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) L += codes[i] != 0 && codes[j] != 0 ? 4 : 1;
  cmb_walk(codes, orders, elem, b, n, [&](const cmb_Pair& q, int64_t p, int64_t c) {
    const double *rj = xyz + 3 * q.j, *ri = xyz + 3 * q.i;
    double Vj[60], Vi[60], ej[12] = {0}, ei[12] = {0};
    if (q.Lj > 0) {
      dm_qmij(Vj, rj, ri, q.Lj, 1);
      dm_ldotn(ej, U + q.oj, Vj, 1, q.Lj, 4);
    }
    if (q.Li > 0) {
      dm_qmij(Vi, ri, rj, q.Li, 1);
      dm_ldotn(ei, U + q.oi, Vi, 1, q.Li, 4);
    }
    auto sum = [&](int slot, int v) {
      double s = 0;
      for (int l = 1; l <= q.Lj; ++l) s += q.wj[slot + l - 1] * ej[v * q.Lj + l - 1];
      for (int l = 1; l <= q.Li; ++l) s -= q.wi[slot + l - 1] * ei[v * q.Li + l - 1];
      return s;
    };
    double g9[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0}, col[3];
    for (int k = 0; k < 3; ++k) col[k] = sum(dm_slot::qb_c0, 1 + k);
    if (q.four) {
      const double zero5[5] = {0, 0, 0, 0, 0}, zero7[7] = {0, 0, 0, 0, 0, 0, 0};
      // The moving separation vectors change just u0, so the other potentials are zero in this
      // call. dm_qdy11x then adds the moving frame at fixed potentials to the same g9.
      for (int k = 0; k < 3; ++k) dm_qdy11(g9 + 3 * k, sum(dm_slot::qb_c1, 1 + k), zero5, zero7, axes + 3 * c, rj, ri);
      double u0, u5[5], u7[7];
      cmb_kernel_potentials(&u0, u5, u7, q, U, ej, ei);
      dm_qdy11x(g9, u0, u5, u7, axes + 3 * c, rj, ri);
    }
    for (int k = 0; k < 3; ++k) {
      Y[(3 * q.j + k) * L + p] += col[k];
      Y[(3 * q.i + k) * L + p] -= col[k];
      if (!q.four) continue;
      for (int v = 0; v < 3; ++v) {
        Y[(3 * q.j + k) * L + p + 1 + v] += g9[3 * k + v];
        Y[(3 * q.i + k) * L + p + 1 + v] -= g9[3 * k + v];
      }
    }
  });
}

// Adds the Hessian of U . Q at fixed U and d to the packed H. Each pair yields six numbers for r_j
// - r_i, which serve its three atom blocks.
void dm_cmb1h(double* H, const double* U, const double* d, const double* axes, const double* xyz, const int32_t* codes,
              const int32_t* orders, const int32_t* elem, const DmData* b, int n) {
  if (n < 2) return;
  cmb_walk(codes, orders, elem, b, n, [&](const cmb_Pair& q, int64_t p, int64_t c) {
    const double *rj = xyz + 3 * q.j, *ri = xyz + 3 * q.i;
    double Vj[150], Vi[150], ej[30] = {0}, ei[30] = {0};
    if (q.Lj > 0) {
      dm_qmij(Vj, rj, ri, q.Lj, 2);
      dm_ldotn(ej, U + q.oj, Vj, 1, q.Lj, 10);
    }
    if (q.Li > 0) {
      dm_qmij(Vi, ri, rj, q.Li, 2);
      dm_ldotn(ei, U + q.oi, Vi, 1, q.Li, 10);
    }
    // Second derivatives over the own separation keep their sign for atom i.
    auto sum2 = [&](int slot, int v) {
      double s = 0;
      for (int l = 1; l <= q.Lj; ++l) s += q.wj[slot + l - 1] * ej[v * q.Lj + l - 1];
      for (int l = 1; l <= q.Li; ++l) s += q.wi[slot + l - 1] * ei[v * q.Li + l - 1];
      return s;
    };
    auto sum1 = [&](int slot, int v) {
      double s = 0;
      for (int l = 1; l <= q.Lj; ++l) s += q.wj[slot + l - 1] * ej[v * q.Lj + l - 1];
      for (int l = 1; l <= q.Li; ++l) s -= q.wi[slot + l - 1] * ei[v * q.Li + l - 1];
      return s;
    };
    // dm_fvll's second derivatives come as xx, xy, yy, xz, yz, zz: the packed order.
    double h6[6];
    const double t = d[p];
    for (int e = 0; e < 6; ++e) h6[e] = t * sum2(dm_slot::qb_c0, 4 + e);
    if (q.four) {
      const double* s = d + p + 1;
      const double* a = axes + 3 * c;
      double tau, q2[5], dtau[3], dq2[15];
      dm_q2dd11(&tau, q2, s, a, rj, ri);
      dm_q2dd11x(dtau, dq2, s, a, rj, ri);
      for (int e = 0; e < 6; ++e) h6[e] += tau * sum2(dm_slot::qb_c1, 4 + e);
      double f3[3];
      for (int k = 0; k < 3; ++k) f3[k] = sum1(dm_slot::qb_c1, 1 + k);
      // Cross terms of trace times separation vectors, one derivative on each, in both assignments
      // so that the block stays symmetric.
      for (int k = 0, e = 0; k < 3; ++k)
        for (int l = 0; l <= k; ++l, ++e) h6[e] += f3[k] * dtau[l] + dtau[k] * f3[l];
      double u0, u5[5], u7[7];
      cmb_kernel_potentials(&u0, u5, u7, q, U, ej, ei);
      dm_qdd11h(h6, u0, u5, u7, s, a, rj, ri);
    }
    r3adds6ij(H, h6, q.j, q.j, 1);
    r3adds6ij(H, h6, q.i, q.i, 1);
    r3adds6ij(H, h6, q.j, q.i, -1);
  });
}

// Prints a comparison of dm_cmb1g and dm_cmb1h with differences of U . Q, recomputed by dm_cmb1 at
// displaced coordinates.
void dm_cmb1h_test(const double* U, const double* d, const double* axes, const double* xyz, const int32_t* codes,
                   const int32_t* orders, const int32_t* elem, const DmData* b, int n) {
  int64_t M = 0, n11 = 0;
  for (int a = 0; a < n; ++a) M += cmb_multipole_count(orders[a]);
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) n11 += codes[i] != 0 && codes[j] != 0 ? 1 : 0;
  const int64_t N = 3 * int64_t{n};
  // One allocation is cut into H, G, Q, axes and coordinates in that order, so freeing H releases
  // them all. It is cleared because the routines below accumulate.
  const int64_t size = N * (N + 1) / 2 + N + M + 3 * n11 + N + 1;
  double* H = arena_alloc<double>(size);
  double* G = H + N * (N + 1) / 2;
  double* Q = G + N;
  double* ax = Q + M;
  double* x = ax + 3 * n11;
  for (int64_t e = 0; e < size; ++e) H[e] = 0;
  dm_cmb1g(G, U, d, axes, xyz, codes, orders, elem, b, n);
  dm_cmb1h(H, U, d, axes, xyz, codes, orders, elem, b, n);
  // U . Q with coordinate k moved by sk and l by sl; a negative index means no move, and k = l
  // adds both steps.
  auto value = [&](int64_t k, double sk, int64_t l, double sl) {
    for (int64_t e = 0; e < N; ++e) x[e] = xyz[e];
    for (int64_t e = 0; e < 3 * n11; ++e) ax[e] = axes[e];
    if (k >= 0) x[k] += sk;
    if (l >= 0) x[l] += sl;
    // The axes restart from the given ones at every call and are passed through dm_x1b1 with the
    // moved atoms. The analytic derivatives assume axes that follow the bonds, so fixed axes would
    // not match them.
    dm_x1b1(ax, x, codes, n);
    for (int64_t e = 0; e < M; ++e) Q[e] = 0;
    dm_cmb1(Q, d, ax, x, codes, orders, elem, b, n);
    double v = 0;
    for (int64_t e = 0; e < M; ++e) v += U[e] * Q[e];
    return v;
  };
  dm_print_difference_check(G, H, N, value);
  arena_free(H);
}

}  // namespace qv
