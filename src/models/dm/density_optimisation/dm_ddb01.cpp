// The DDb1 pair block of a one-orbital and a four-orbital atom and its forms.
// B = h^2 U(th) with U = u u^T, u = (c, s e); in th, u' = (-s, c e) and u'' =
// -u, so U_th = u' u^T + u u'^T and U_thth = 2 (u' u'^T - u u^T); every form
// is a combination of U, U_th, U_thth with coefficients in h and the
// directions, each element carried with its gradient and Hessian over R1
// (dm_ddb_jets.hpp) for the coordinate forms. Tested by
// tests/models/dm/ddb1_mixed_block_test.cpp against central differences.
#include "models/dm/density_optimisation/dm_ddb01.hpp"

#include "models/dm/density_optimisation/dm_ddb_jets.hpp"

namespace qv {

namespace {

using namespace ddb_jets;

// Carries U, U_th and U_thth with their R1 derivatives, for the forms that end in x, g or h. The
// sign 1 makes the p part +s e, as befits the four-orbital atom at R2. Only e is passed on; d is a
// by-product of bond.
Hybrid hybrid(const double* cs, const double* R1, const double* R2) {
  Jet d[3], e[3];
  bond(d, e, R1, R2);
  return ddb_jets::hybrid(cs, e, 1);
}

// Plain-number counterpart of hybrid; it has to use the same sign 1, or the value and coordinate
// forms would describe different blocks.
HybridValue value(const double* cs, const double* R1, const double* R2) { return hybrid_value(cs, R1, R2, 1); }

// Every value form ends here: a, b and c weight U, U_th and U_thth, so a form differs from the
// next only in these three numbers.
void values(double* B, const HybridValue& y, double a, double b, double c) {
  for (int k = 0; k < 10; ++k) B[k] = mix(y, k, a, b, c);
}

// For example, the y derivative of element 4 lands in X[14]. Element 0 is free of e, so its three
// entries are zero.
void columns(double* X, const Hybrid& y, double a, double b, double c) {
  for (int k = 0; k < 10; ++k) {
    const Jet m = mix(y, k, a, b, c);
    for (int l = 0; l < 3; ++l) X[10 * l + k] = m.g[l];
  }
}

// Takes the derivatives only: the contractions passed in start at element 1, so the value of s
// lacks the s-s term.
void gradient(double* g, const Jet& s) {
  for (int l = 0; l < 3; ++l) g[l] = s.g[l];
}

void hessian(double* H, const Jet& s) {
  for (int l = 0; l < 6; ++l) H[l] = s.h[l];
}

}  // namespace

// With h = 2, cs = (0.6, 0.8) and the bond along +z, u = (0.6, 0.8, 0, 0): q1 = 4 and B starts
// 1.44, 1.92, 2.56, the rest zero.
void dm_ddb01(double* q1, double* B, const double* h, const double* cs, const double* R1, const double* R2) {
  const double h2 = h[0] * h[0];
  q1[0] = h2;
  values(B, value(cs, R1, R2), h2, 0, 0);
}

void dm_ddb01x(double* X, const double* h, const double* cs, const double* R1, const double* R2) {
  columns(X, hybrid(cs, R1, R2), h[0] * h[0], 0, 0);
}

// The last argument 1 starts the sum at element 1, since element 0 is h^2 cos^2 th and does not
// move with R1.
void dm_ddb01g(const double* W, double* g, const double* h, const double* cs, const double* R1, const double* R2) {
  gradient(g, contract_mix(W, hybrid(cs, R1, R2), h[0] * h[0], 0, 0, 1));
}

void dm_ddb01h(const double* W, double* H, const double* h, const double* cs, const double* R1, const double* R2) {
  hessian(H, contract_mix(W, hybrid(cs, R1, R2), h[0] * h[0], 0, 0, 1));
}

// Product rule on h^2 U(th): h = 2, dh = 0.5, dth = 0.1 give the coefficients 2 for U and 0.4 for
// U_th.
void dm_dxb01(double* q1, double* B, const double* h, const double* cs, const double* dh, const double* dth,
              const double* R1, const double* R2) {
  q1[0] = 2 * h[0] * dh[0];
  values(B, value(cs, R1, R2), 2 * h[0] * dh[0], h[0] * h[0] * dth[0], 0);
}

void dm_dxb01x(double* X, const double* h, const double* cs, const double* dh, const double* dth, const double* R1,
               const double* R2) {
  columns(X, hybrid(cs, R1, R2), 2 * h[0] * dh[0], h[0] * h[0] * dth[0], 0);
}

// Bilinear and symmetric in the two directions. With h = 2, (dh, dth) = (0.5, 0.1) and (eh, eth) =
// (1, 0.2) the coefficients are 1, 0.8 and 0.08.
void dm_dxxb01(double* q1, double* B, const double* h, const double* cs, const double* dh, const double* dth,
               const double* eh, const double* eth, const double* R1, const double* R2) {
  q1[0] = 2 * dh[0] * eh[0];
  values(B, value(cs, R1, R2), 2 * dh[0] * eh[0], 2 * h[0] * (dh[0] * eth[0] + dth[0] * eh[0]),
         h[0] * h[0] * dth[0] * eth[0]);
}

// The sum starts at 0 here because the s-s element does depend on h and th. w1 reaches gh alone,
// as q1 has no angle in it.
void dm_dgb01(const double* w1, const double* W, double* gh, double* gth, const double* h, const double* cs,
              const double* R1, const double* R2) {
  const HybridValue y = value(cs, R1, R2);
  gh[0] += 2 * w1[0] * h[0] + contract_mix(W, y, 2 * h[0], 0, 0, 0);
  gth[0] += contract_mix(W, y, 0, h[0] * h[0], 0, 0);
}

// No w1 argument is needed: q1 = h^2 does not depend on the positions.
void dm_dgb01x(const double* W, double* Xh, double* Xth, const double* h, const double* cs, const double* R1,
               const double* R2) {
  const Hybrid y = hybrid(cs, R1, R2);
  gradient(Xh, contract_mix(W, y, 2 * h[0], 0, 0, 1));
  gradient(Xth, contract_mix(W, y, 0, h[0] * h[0], 0, 1));
}

// Uses the coefficients of dm_dxb01, so g is the contraction of W with the columns of dm_dxb01x;
// the two must change together.
void dm_dgb01g(const double* W, double* g, const double* h, const double* cs, const double* dh, const double* dth,
               const double* R1, const double* R2) {
  gradient(g, contract_mix(W, hybrid(cs, R1, R2), 2 * h[0] * dh[0], h[0] * h[0] * dth[0], 0, 1));
}

void dm_dgb01h(const double* W, double* H, const double* h, const double* cs, const double* dh, const double* dth,
               const double* R1, const double* R2) {
  hessian(H, contract_mix(W, hybrid(cs, R1, R2), 2 * h[0] * dh[0], h[0] * h[0] * dth[0], 0, 1));
}

// The second derivatives are B_hh = 2 U, B_hth = 2 h U_th and B_thth = h^2 U_thth; the mixed one
// appears in both rows, which keeps the applied matrix symmetric.
void dm_dyb01(const double* w1, const double* W, double* gh, double* gth, const double* h, const double* cs,
              const double* dh, const double* dth, const double* R1, const double* R2) {
  const HybridValue y = value(cs, R1, R2);
  gh[0] += 2 * w1[0] * dh[0] + contract_mix(W, y, 2 * dh[0], 2 * h[0] * dth[0], 0, 0);
  gth[0] += contract_mix(W, y, 0, 2 * h[0] * dh[0], h[0] * h[0] * dth[0], 0);
}

void dm_dyb01x(const double* W, double* Xh, double* Xth, const double* h, const double* cs, const double* dh,
               const double* dth, const double* R1, const double* R2) {
  const Hybrid y = hybrid(cs, R1, R2);
  gradient(Xh, contract_mix(W, y, 2 * dh[0], 2 * h[0] * dth[0], 0, 1));
  gradient(Xth, contract_mix(W, y, 0, 2 * h[0] * dh[0], h[0] * h[0] * dth[0], 1));
}

void dm_dyxb01(const double*, const double* W, double* gh, double* gth, const double* h, const double* cs,
               const double* dh, const double* dth, const double* eh, const double* eth, const double* R1,
               const double* R2) {
  // Third derivatives of h^2 U: B_hhth = 2 U_th, B_hthth = 2 h U_thth,
  // B_ththth = -4 h^2 U_th (U_ththth = -4 U_th).
  const HybridValue y = value(cs, R1, R2);
  const double cross = dh[0] * eth[0] + dth[0] * eh[0], tt = dth[0] * eth[0];
  // B_hhh is zero, so dh eh adds nothing to gh; in gth it comes with B_hhth.
  gh[0] += contract_mix(W, y, 0, 2 * cross, 2 * h[0] * tt, 0);
  gth[0] += contract_mix(W, y, 0, 2 * dh[0] * eh[0] - 4 * h[0] * h[0] * tt, 2 * h[0] * cross, 0);
}

// The third block is the full second derivative, so a Taylor sum halves it: h = 2, dh = 0.5 give q
// = (4, 2, 0.5), and at t = 1, 4 + 2 + 0.25 = 2.5^2.
void dm_dd2b01(double* q, double* B, const double* h, const double* dh, const double* cs, const double* R1,
               const double* R2) {
  const HybridValue y = value(cs, R1, R2);
  const double c[3] = {h[0] * h[0], 2 * h[0] * dh[0], 2 * dh[0] * dh[0]};
  for (int l = 0; l < 3; ++l) {
    q[l] = c[l];
    values(B + 10 * l, y, c[l], 0, 0);
  }
}

}  // namespace qv
