// Derivative forms of the DDb1 pair block of two four-orbital atoms. B_k =
// h^2 U_k(th_k) + P(w) with U_k the hybrid projector of atom k (u1 = (c1, -s1
// e), u2 = (c2, s2 e)) and P(w) = Q(w, w) the pi block (dm_ddb_jets.hpp): P
// is quadratic in w and free of h and the angles, so P' = 2 Q(w, dw) and P''
// = 2 Q(dw, ew) whatever w, and no third derivative reaches w; the sigma
// part follows the mixed pair's. Every element is carried with its gradient
// and Hessian over R1 for the coordinate forms. Tested by
// tests/models/dm/ddb1_pair_block_test.cpp against central differences.
#include <cmath>
#include <cstdio>

#include "models/dm/density_optimisation/dm_ddb11.hpp"
#include "models/dm/density_optimisation/dm_ddb_jets.hpp"
#include "numlib/numerics/matrix_print.hpp"

namespace qv {

namespace {

using namespace ddb_jets;

// One bond direction serves both hybrids and the pi block, so all parts are differentiated over
// the same R1. Index 0 is the atom at R1, index 1 the atom at R2.
struct Pair {
  Jet e[3];
  Hybrid y[2];
};

// e points from R2 to R1, so the hybrid of the first atom takes the sign -1 to point at its
// partner and the second takes +1. R1 and R2 must differ, or e is undefined.
Pair pair(const double* cs1, const double* cs2, const double* R1, const double* R2) {
  Pair p;
  Jet d[3];
  bond(d, p.e, R1, R2);
  p.y[0] = hybrid(cs1, p.e, -1);
  p.y[1] = hybrid(cs2, p.e, 1);
  return p;
}

// The same on plain values, for the forms without coordinate derivatives.
struct PairValue {
  double e[3];
  HybridValue y[2];
};

// The signs must match those in pair. For a bond along +z the hybrids are (c1, -s1, 0, 0) and (c2,
// s2, 0, 0).
PairValue pair_value(const double* cs1, const double* cs2, const double* R1, const double* R2) {
  PairValue p;
  bond_value(p.e, R1, R2);
  p.y[0] = hybrid_value(cs1, p.e, -1);
  p.y[1] = hybrid_value(cs2, p.e, 1);
  return p;
}

// Sigma coefficients (of U, U_th, U_thth) of each atom.
struct Sigma {
  // First index the atom, second the order of the angle derivative. The atoms share h but not the
  // angle, so the U coefficients agree while the others may differ.
  double c[2][3];
};

// s Q(a, b) on the p-p elements (T: Jet or double, P: Pair or PairValue).
template <class T, class P>
void pi(T* Q, double s, const double* a, const double* b, const P& p) {
  // The loop below scales all ten elements and blocks adds all ten, so the s row of Q has to be
  // set here as well, to zero.
  pi_form(Q, a, b, p.e);
  for (int k = 0; k < 10; ++k) Q[k] = s * Q[k];
}

// Each atom has its own sigma mixture, but the same Q is added to both. Any scale factor has to be
// in Q already.
template <class T, class P>
void blocks(T* B1, T* B2, const P& p, const Sigma& s, const T* Q) {
  T* B[2] = {B1, B2};
  for (int a = 0; a < 2; ++a)
    for (int k = 0; k < 10; ++k) B[a][k] = mix(p.y[a], k, s.c[a][0], s.c[a][1], s.c[a][2]) + Q[k];
}

// Contracting before the derivatives are read off gives one scalar jet in place of twenty
// elements. With first = 1 the s-s terms are left out: they do not depend on R1, so the gradient
// and Hessian are complete, but the value of the returned jet is not Phi.
Jet phi(const double* W1, const double* W2, const Pair& p, const Sigma& s, const Jet* Q, int first) {
  return contract_mix(W1, p.y[0], s.c[0][0], s.c[0][1], s.c[0][2], first) +
         contract_mix(W2, p.y[1], s.c[1][0], s.c[1][1], s.c[1][2], first) + contract_pi(W1, Q) + contract_pi(W2, Q);
}

// The w-gradient parts 2 <W1 + W2, Q(v, unit_i)> (v = w or dw).
template <class T, class P>
void pi_gradient(T* gw, const double* W1, const double* W2, const double* v, const P& p) {
  for (int i = 0; i < 3; ++i) {
    // A unit vector in slot i picks out the derivative over w_i. Check: with e along z and w = (0,
    // 3, 0) in the order (z, x, y), P_xx = 9 and its derivative over w_x is 2 * 3 = 6.
    const double unit[3] = {i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0};
    T Q[10];
    pi(Q, 2, v, unit, p);
    gw[i] = contract_pi(W1, Q) + contract_pi(W2, Q);
  }
}

void values(double* out, const double* B) {
  for (int k = 0; k < 10; ++k) out[k] = B[k];
}

// The element runs fastest within each coordinate, so each array needs room for 30 values. The
// entries of element 0 come out zero.
void columns(double* X, const Jet* B) {
  for (int k = 0; k < 10; ++k)
    for (int l = 0; l < 3; ++l) X[10 * l + k] = B[k].g[l];
}

void gradient(double* g, const Jet& s) {
  for (int l = 0; l < 3; ++l) g[l] = s.g[l];
}

void hessian(double* H, const Jet& s) {
  for (int l = 0; l < 6; ++l) H[l] = s.h[l];
}

// Both rows are equal because the value depends on the angles only through U itself.
Sigma value_sigma(double h) { return {{{h * h, 0, 0}, {h * h, 0, 0}}}; }

// First derivative of h^2 U along the direction. For h = 2, dh = 0.5, dth1 = 0.1, dth2 = -0.3 the
// rows are (2, 0.4, 0) and (2, -1.2, 0).
Sigma forward_sigma(double h, double dh, double dth1, double dth2) {
  return {{{2 * h * dh, h * h * dth1, 0}, {2 * h * dh, h * h * dth2, 0}}};
}

// The four gradient parts of Phi.
template <class T, class P>
void gradient_parts(T* gh, T* gt1, T* gt2, T* gw, const double* W1, const double* W2, double h, const double* w,
                    const P& p, int first) {
  *gh = contract_mix(W1, p.y[0], 2 * h, 0, 0, first) + contract_mix(W2, p.y[1], 2 * h, 0, 0, first);
  *gt1 = contract_mix(W1, p.y[0], 0, h * h, 0, first);
  *gt2 = contract_mix(W2, p.y[1], 0, h * h, 0, first);
  // The w part needs no start index, since the pi block has no s row. All four parts are assigned,
  // not added; adding is left to the public value forms.
  pi_gradient(gw, W1, W2, w, p);
}

// The four parts of the Hessian of Phi applied to (dh, dth1, dth2, dw).
template <class T, class P>
void second_parts(T* gh, T* gt1, T* gt2, T* gw, const double* W1, const double* W2, double h, double dh,
                  double dth1, double dth2, const double* dw, const P& p, int first) {
  *gh = contract_mix(W1, p.y[0], 2 * dh, 2 * h * dth1, 0, first) +
        contract_mix(W2, p.y[1], 2 * dh, 2 * h * dth2, 0, first);
  *gt1 = contract_mix(W1, p.y[0], 0, 2 * h * dh, h * h * dth1, first);
  *gt2 = contract_mix(W2, p.y[1], 0, 2 * h * dh, h * h * dth2, first);
  // dw takes the place of w because the second derivative of P over w is constant. No term couples
  // w with h or the angles, or th1 with th2, so each part above reads only its own directions.
  pi_gradient(gw, W1, W2, dw, p);
}

// Xw is stored coordinate first while gw is indexed by component first, so the indices swap:
// gw[2].g[1], the y derivative of the third component, goes to Xw[5].
void coordinate_parts(double* Xh, double* Xt1, double* Xt2, double* Xw, const Jet& gh, const Jet& gt1, const Jet& gt2,
                      const Jet* gw) {
  gradient(Xh, gh);
  gradient(Xt1, gt1);
  gradient(Xt2, gt2);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 3; ++i) Xw[3 * c + i] = gw[i].g[c];
}

}  // namespace

// The factor is 1 because this is P = Q(w, w) itself; the forms along a direction pass 2.
void dm_ddb11x(double* X1, double* X2, const double* h, const double* cs1, const double* cs2, const double* w,
               const double* R1, const double* R2) {
  const Pair p = pair(cs1, cs2, R1, R2);
  Jet Q[10], B1[10], B2[10];
  pi(Q, 1, w, w, p);
  blocks(B1, B2, p, value_sigma(h[0]), Q);
  columns(X1, B1);
  columns(X2, B2);
}

// The result equals X1 and X2 of dm_ddb11x contracted with W1 and W2, the off-diagonal elements
// counted twice.
void dm_ddb11g(const double* W1, const double* W2, double* g, const double* h, const double* cs1, const double* cs2,
               const double* w, const double* R1, const double* R2) {
  const Pair p = pair(cs1, cs2, R1, R2);
  Jet Q[10];
  pi(Q, 1, w, w, p);
  gradient(g, phi(W1, W2, p, value_sigma(h[0]), Q, 1));
}

// Reads the second derivatives from the same jet whose first derivatives dm_ddb11g returns, so a
// change to the coefficients or to Q must be made in both.
void dm_ddb11h(const double* W1, const double* W2, double* H, const double* h, const double* cs1, const double* cs2,
               const double* w, const double* R1, const double* R2) {
  const Pair p = pair(cs1, cs2, R1, R2);
  Jet Q[10];
  pi(Q, 1, w, w, p);
  hessian(H, phi(W1, W2, p, value_sigma(h[0]), Q, 1));
}

// R1 is written to during the run, so it must not share storage with R2: moving both atoms
// together would leave the bond unchanged and the differences zero.
void dm_ddb11h_test(const double* W1, const double* W2, const double* h, const double* cs1, const double* cs2,
                    const double* w, double* R1, const double* R2) {
  constexpr double step = 1.0 / 65536;
  double H[6];
  dm_ddb11h(W1, W2, H, h, cs1, cs2, w, R1, R2);
  std::printf("exx:\n");
  prmat(H, 3, 0, 0);
  for (int c = 0; c < 3; ++c) {
    // The coordinate is put back from this copy, not by adding the step again, so R1 is restored
    // exactly.
    const double x = R1[c];
    double gp[3], gm[3], d[3];
    R1[c] = x + step;
    dm_ddb11g(W1, W2, gp, h, cs1, cs2, w, R1, R2);
    R1[c] = x - step;
    dm_ddb11g(W1, W2, gm, h, cs1, cs2, w, R1, R2);
    R1[c] = x;
    double worst = 0;
    for (int j = 0; j < 3; ++j) {
      // 32768 is 1 / (2 step) for step = 2^-16; the two constants have to change together.
      d[j] = (gp[j] - gm[j]) * 32768;
      // Only the lower triangle is stored, so the larger index goes first: c = 0, j = 2 reads
      // H[3], the zx element.
      const double Hcj = H[c >= j ? c * (c + 1) / 2 + j : j * (j + 1) / 2 + c];
      worst = std::fmax(worst, std::fabs(Hcj - d[j]));
    }
    // The largest absolute deviation in row c is printed ahead of the difference row; it is not
    // scaled by the size of H.
    std::printf("max=%5.0e ", worst);
    prmat(d, 1, -3, 0);
  }
}

// P' = 2 Q(w, dw) is linear in dw, and the sigma coefficients are linear in (dh, dth1, dth2), so a
// zero direction gives zero blocks.
void dm_dxb11(double* B1, double* B2, const double* h, const double* cs1, const double* cs2, const double* w,
              const double* dh, const double* dth1, const double* dth2, const double* dw, const double* R1,
              const double* R2) {
  const PairValue p = pair_value(cs1, cs2, R1, R2);
  double Q[10], J1[10], J2[10];
  pi(Q, 2, w, dw, p);
  blocks(J1, J2, p, forward_sigma(h[0], dh[0], dth1[0], dth2[0]), Q);
  values(B1, J1);
  values(B2, J2);
}

void dm_dxb11x(double* X1, double* X2, const double* h, const double* cs1, const double* cs2, const double* w,
               const double* dh, const double* dth1, const double* dth2, const double* dw, const double* R1,
               const double* R2) {
  const Pair p = pair(cs1, cs2, R1, R2);
  Jet Q[10], J1[10], J2[10];
  pi(Q, 2, w, dw, p);
  blocks(J1, J2, p, forward_sigma(h[0], dh[0], dth1[0], dth2[0]), Q);
  columns(X1, J1);
  columns(X2, J2);
}

// Swapping the two directions leaves the result unchanged, provided Q is symmetric in its two
// vectors as the pi form is.
void dm_dxxb11(double* B1, double* B2, const double* h, const double* cs1, const double* cs2, const double*,
               const double* dh, const double* dth1, const double* dth2, const double* dw, const double* eh,
               const double* eth1, const double* eth2, const double* ew, const double* R1, const double* R2) {
  const PairValue p = pair_value(cs1, cs2, R1, R2);
  const double H = h[0];
  // Each row is the second derivative of h^2 U for one atom and uses that atom's angle only; a
  // product of dth1 with eth2 cannot occur, as neither block contains both angles.
  const Sigma s{{{2 * dh[0] * eh[0], 2 * H * (dh[0] * eth1[0] + dth1[0] * eh[0]), H * H * dth1[0] * eth1[0]},
                 {2 * dh[0] * eh[0], 2 * H * (dh[0] * eth2[0] + dth2[0] * eh[0]), H * H * dth2[0] * eth2[0]}}};
  double Q[10], J1[10], J2[10];
  pi(Q, 2, dw, ew, p);
  blocks(J1, J2, p, s, Q);
  values(B1, J1);
  values(B2, J2);
}

// Starts at element 0, since the s-s elements h^2 cos^2 th do change with h and the angles. The
// locals hold the parts so that they can be added to what the caller has accumulated.
void dm_dgb11(const double* W1, const double* W2, double* gh, double* gth1, double* gth2, double* gw, const double* h,
              const double* cs1, const double* cs2, const double* w, const double* R1, const double* R2) {
  const PairValue p = pair_value(cs1, cs2, R1, R2);
  double a, b, c, g[3];
  gradient_parts(&a, &b, &c, g, W1, W2, h[0], w, p, 0);
  gh[0] += a;
  gth1[0] += b;
  gth2[0] += c;
  for (int i = 0; i < 3; ++i) gw[i] += g[i];
}

// Starts at element 1 and overwrites its outputs, unlike dm_dgb11.
void dm_dgb11x(const double* W1, const double* W2, double* Xh, double* Xth1, double* Xth2, double* Xw, const double* h,
               const double* cs1, const double* cs2, const double* w, const double* R1, const double* R2) {
  const Pair p = pair(cs1, cs2, R1, R2);
  Jet a, b, c, g[3];
  gradient_parts(&a, &b, &c, g, W1, W2, h[0], w, p, 1);
  coordinate_parts(Xh, Xth1, Xth2, Xw, a, b, c, g);
}

// A useful check: component c equals dh Xh[c] + dth1 Xth1[c] + dth2 Xth2[c] + the sum of dw_i
// Xw[3c + i], with the X arrays from dm_dgb11x.
void dm_dgb11g(const double* W1, const double* W2, double* g, const double* h, const double* cs1, const double* cs2,
               const double* w, const double* dh, const double* dth1, const double* dth2, const double* dw,
               const double* R1, const double* R2) {
  const Pair p = pair(cs1, cs2, R1, R2);
  Jet Q[10];
  pi(Q, 2, w, dw, p);
  gradient(g, phi(W1, W2, p, forward_sigma(h[0], dh[0], dth1[0], dth2[0]), Q, 1));
}

// Sigma coefficients and Q have to stay those of dm_dgb11g, whose derivative over R1 this is.
void dm_dgb11h(const double* W1, const double* W2, double* H, const double* h, const double* cs1, const double* cs2,
               const double* w, const double* dh, const double* dth1, const double* dth2, const double* dw,
               const double* R1, const double* R2) {
  const Pair p = pair(cs1, cs2, R1, R2);
  Jet Q[10];
  pi(Q, 2, w, dw, p);
  hessian(H, phi(W1, W2, p, forward_sigma(h[0], dh[0], dth1[0], dth2[0]), Q, 1));
}

// The parts added here, dotted with a second direction (eh, eth1, eth2, ew), give <W1, B1''> +
// <W2, B2''> of dm_dxxb11, which ties the two forms together.
void dm_dyb11(const double* W1, const double* W2, double* gh, double* gth1, double* gth2, double* gw, const double* h,
              const double* cs1, const double* cs2, const double*, const double* dh, const double* dth1,
              const double* dth2, const double* dw, const double* R1, const double* R2) {
  const PairValue p = pair_value(cs1, cs2, R1, R2);
  double a, b, c, g[3];
  second_parts(&a, &b, &c, g, W1, W2, h[0], dh[0], dth1[0], dth2[0], dw, p, 0);
  gh[0] += a;
  gth1[0] += b;
  gth2[0] += c;
  for (int i = 0; i < 3; ++i) gw[i] += g[i];
}

// w is not read even for the coordinate derivatives: moving R1 changes Q through e only, and its
// vector arguments here are dw and a unit vector.
void dm_dyb11x(const double* W1, const double* W2, double* Xh, double* Xth1, double* Xth2, double* Xw, const double* h,
               const double* cs1, const double* cs2, const double*, const double* dh, const double* dth1,
               const double* dth2, const double* dw, const double* R1, const double* R2) {
  const Pair p = pair(cs1, cs2, R1, R2);
  Jet a, b, c, g[3];
  second_parts(&a, &b, &c, g, W1, W2, h[0], dh[0], dth1[0], dth2[0], dw, p, 1);
  coordinate_parts(Xh, Xth1, Xth2, Xw, a, b, c, g);
}

void dm_dyxb11(const double* W1, const double* W2, double* gh, double* gth1, double* gth2, double*, const double* h,
               const double* cs1, const double* cs2, const double*, const double* dh, const double* dth1,
               const double* dth2, const double*, const double* eh, const double* eth1, const double* eth2,
               const double*, const double* R1, const double* R2) {
  // Per atom as the mixed pair: B_hhth = 2 U_th, B_hthth = 2 h U_thth,
  // B_ththth = -4 h^2 U_th.
  const PairValue p = pair_value(cs1, cs2, R1, R2);
  const double H = h[0];
  const double* W[2] = {W1, W2};
  double* gt[2] = {gth1, gth2};
  const double dt[2] = {dth1[0], dth2[0]}, et[2] = {eth1[0], eth2[0]};
  // h is common to both atoms, so gh collects from both passes, while each angle gradient receives
  // its own atom's term alone.
  for (int a = 0; a < 2; ++a) {
    const double cross = dh[0] * et[a] + dt[a] * eh[0], tt = dt[a] * et[a];
    gh[0] += contract_mix(W[a], p.y[a], 0, 2 * cross, 2 * H * tt, 0);
    // The U_th coefficient joins two sources, 2 dh eh from B_hhth and -4 h^2 tt from B_ththth; the
    // mixed directions enter through B_hthth.
    gt[a][0] += contract_mix(W[a], p.y[a], 0, 2 * dh[0] * eh[0] - 4 * H * H * tt, 2 * H * cross, 0);
  }
}

void dm_dd2b11(double* L1, double* L2, const double* p, const double* dp, const double* cs1, const double* cs2,
               const double* R1, const double* R2) {
  const PairValue q = pair_value(cs1, cs2, R1, R2);
  const double h = p[0], dh = dp[0];
  // For h = 3, dh = 1 this is (9, 6, 2), and value + t first + t^2/2 second gives 9 + 6 + 1 = 16 =
  // 4^2 at t = 1.
  const double sig[3] = {h * h, 2 * h * dh, 2 * dh * dh};
  // Row l of va, vb and sc spells out P(w + t dw) and its derivatives: Q(w, w), 2 Q(w, dw), 2
  // Q(dw, dw). Since both h^2 and P are quadratic along the line, these three terms describe the
  // blocks exactly at any t.
  const double* va[3] = {p + 1, p + 1, dp + 1};
  const double* vb[3] = {p + 1, dp + 1, dp + 1};
  const double sc[3] = {1, 2, 2};
  for (int l = 0; l < 3; ++l) {
    double Q[10], J1[10], J2[10];
    pi(Q, sc[l], va[l], vb[l], q);
    blocks(J1, J2, q, {{{sig[l], 0, 0}, {sig[l], 0, 0}}}, Q);
    values(L1 + 10 * l, J1);
    values(L2 + 10 * l, J2);
  }
}

}  // namespace qv
