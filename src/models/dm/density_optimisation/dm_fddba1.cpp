// The per-pair-angle form of the DDb1 blocks and bond term: the walk of the
// per-atom form with each pair's angles at its own positions (h + 1 for a
// mixed pair; h + 1, h + 2 and the 3-vector at h + 3 for two four-orbital
// atoms), the (cos, sin) of a pair's angles formed per pair. Tested by
// tests/models/dm/ddb1_bond_term_test.cpp against central differences and
// the per-atom form.
#include "models/dm/density_optimisation/dm_fddba1.hpp"

#include <cmath>

#include "models/dm/dd1/dm_fdd1.hpp"
#include "models/dm/density_optimisation/dm_ddb01.hpp"
#include "models/dm/density_optimisation/dm_ddb11.hpp"
#include "models/dm/density_optimisation/dm_sddb11.hpp"
#include "models/dm/electronic/dm_num.hpp"

namespace qv {

namespace {

// Computes the one-centre blocks, their forward, adjoint and second-order products, and the bond
// term with its gradient and Hessian product, for variables that store the angles with each pair.
// One walker visits the pairs and hands each callback that pair's positions in the packed arrays,
// so the public forms share a single indexing rule. The callback forms the pair's cosines and
// sines if it has angles, then calls the kernel for its kind of pair. dm_fDDba1 and dm_fxDDba1
// clear their output first, while the adjoint and bond forms add to theirs.
constexpr double kThird = 1.0471975511965976;  // pi/3

enum class Kind { k00, k01, k11 };

// A pair: atoms j < i, block offsets, angle counts of the atoms (for the
// weights), position h in x, l in bd, p in wb; for a mixed pair the
// one-orbital atom a1, the four-orbital a4 and their offsets and count k4.
struct Pair {
  Kind kind;
  int i, j, oi, oj, ki, kj, h, l, p;
  int a1, a4, o1, o4, k4;
};

// oi, ki, oj and kj count just the atoms before i and j. With o = {1, 0, 1} the pairs (1,0),
// (2,0), (2,1) are mixed, four-four and mixed, at h = 0, 2, 8, l = 0, 1, 3 and p = 0, 1, 4.
template <class F>
void walk(const int32_t* o, int n, F&& f) {
  // o[0] is read in the loop's initialiser, before i < n is tested, so an empty list must leave
  // here.
  if (n <= 0) return;
  int h = 0, l = 0, p = 0;
  for (int i = 1, oi = o[0] ? 10 : 1, ki = o[0] ? 1 : 0; i < n; oi += o[i] ? 10 : 1, ki += o[i] ? 1 : 0, ++i)
    for (int j = 0, oj = 0, kj = 0; j < i; oj += o[j] ? 10 : 1, kj += o[j] ? 1 : 0, ++j) {
      // The -1 fields are filled for mixed pairs alone, so a callback must test kind before it
      // uses them as offsets.
      Pair q{Kind::k00, i, j, oi, oj, ki, kj, h, l, p, -1, -1, -1, -1, -1};
      if (o[i] && o[j]) {
        q.kind = Kind::k11;
      } else if (o[i] || o[j]) {
        q.kind = Kind::k01;
        const bool four_i = o[i] != 0;
        q.a1 = four_i ? j : i;
        q.a4 = four_i ? i : j;
        q.o1 = four_i ? oj : oi;
        q.o4 = four_i ? oi : oj;
        q.k4 = four_i ? ki : kj;
      }
      f(q);
      h += q.kind == Kind::k11 ? 6 : q.kind == Kind::k01 ? 2 : 1;
      l += q.kind == Kind::k11 ? 2 : 1;
      p += q.kind == Kind::k11 ? 3 : 1;
    }
}

void add(double* y, const double* x, int k) {
  for (int m = 0; m < k; ++m) y[m] += x[m];
}

void clear_blocks(double* D, const int32_t* o, int n) {
  for (int k = 0, N = n + 9 * dm_n1(o, n); k < N; ++k) D[k] = 0;
}

// Takes pairs with at least one four-orbital atom. Two one-orbital atoms add their square directly
// and return earlier, since these buffers are never set for them.
void place(double* D, const Pair& q, const double* d1, const double* d4, const double* dj, const double* di) {
  if (q.kind == Kind::k01) {
    D[q.o1] += d1[0];
    add(D + q.o4, d4, 10);
  } else {
    add(D + q.oj, dj, 10);
    add(D + q.oi, di, 10);
  }
}

}  // namespace

// out needs order + 1 places. With u = a - b the derivatives are sin 2u, 2 cos 2u and -4 sin 2u;
// at u = pi/4 the four values are 0.5, 1, 0 and -4.
void dm_fs2(double* out, int order, double a, double b) {
  const double s = std::sin(a - b), c = std::cos(a - b);
  out[0] = s * s;
  if (order >= 1) out[1] = 2 * s * c;
  if (order >= 2) out[2] = 2 * (c * c - s * s);
  if (order >= 3) out[3] = -8 * s * c;
}

// A single atom has no pairs but still gets its block set to zero, hence the guard n <= 0 where
// the adding forms use n <= 1.
void dm_fDDba1(double* D, const double* x, const double* R, const int32_t* o, int n) {
  if (n <= 0) return;
  clear_blocks(D, o, n);
  walk(o, n, [&](const Pair& q) {
    double cs[4], d1, d4[10], dj[10], di[10];
    const double* c = x + q.h;
    if (q.kind == Kind::k00) {
      D[q.oi] += c[0] * c[0];
      D[q.oj] += c[0] * c[0];
      return;
    }
    if (q.kind == Kind::k01) {
      dm_csa(cs, c + 1, 1);
      dm_ddb01(&d1, d4, c, cs, R + 3 * q.a1, R + 3 * q.a4);
    } else {
      // The angles lie in the order j, i, so cs belongs to atom j and cs + 2 to atom i; the
      // outputs and coordinates below keep the same order.
      dm_csa(cs, c + 1, 2);
      dm_ddb11(dj, di, c, cs, cs + 2, c + 3, R + 3 * q.j, R + 3 * q.i);
    }
    place(D, q, &d1, d4, dj, di);
  });
}

// Derivative of the blocks at x along v: a square c^2 becomes 2 c e, so c = 0.5 with e = 0.1 adds
// 0.1 to both atoms.
void dm_fxDDba1(double* Dv, const double* x, const double* v, const double* R, const int32_t* o, int n) {
  if (n <= 0) return;
  clear_blocks(Dv, o, n);
  walk(o, n, [&](const Pair& q) {
    double cs[4], d1, d4[10], dj[10], di[10];
    const double *c = x + q.h, *e = v + q.h;
    if (q.kind == Kind::k00) {
      Dv[q.oi] += 2 * c[0] * e[0];
      Dv[q.oj] += 2 * c[0] * e[0];
      return;
    }
    if (q.kind == Kind::k01) {
      dm_csa(cs, c + 1, 1);
      dm_dxb01(&d1, d4, c, cs, e, e + 1, R + 3 * q.a1, R + 3 * q.a4);
    } else {
      dm_csa(cs, c + 1, 2);
      dm_dxb11(dj, di, c, cs, cs + 2, c + 3, e, e + 1, e + 2, e + 3, R + 3 * q.j, R + 3 * q.i);
    }
    place(Dv, q, &d1, d4, dj, di);
  });
}

// Transpose of dm_fxDDba1: W on the blocks of both atoms is gathered into the pair's own
// variables. W comes without doubled off-diagonals, as dm_fgDD forms it.
void dm_gDDba1(const double* W, double* g, const double* x, const double* R, const int32_t* o, int n) {
  if (n <= 1) return;
  walk(o, n, [&](const Pair& q) {
    double cs[4];
    const double* c = x + q.h;
    double* gq = g + q.h;
    if (q.kind == Kind::k00) {
      gq[0] += 2 * c[0] * (W[q.oi] + W[q.oj]);
    } else if (q.kind == Kind::k01) {
      dm_csa(cs, c + 1, 1);
      dm_dgb01(W + q.o1, W + q.o4, gq, gq + 1, c, cs, R + 3 * q.a1, R + 3 * q.a4);
    } else {
      dm_csa(cs, c + 1, 2);
      dm_dgb11(W + q.oj, W + q.oi, gq, gq + 1, gq + 2, gq + 3, c, cs, cs + 2, c + 3, R + 3 * q.j, R + 3 * q.i);
    }
  });
}

// Derivative of dm_gDDba1 along v at fixed W, the second-order half of a Hessian product. A
// one-orbital pair enters as c^2, so its term needs e but not c.
void dm_yDDba1(const double* W, double* g, const double* x, const double* v, const double* R, const int32_t* o, int n) {
  if (n <= 1) return;
  walk(o, n, [&](const Pair& q) {
    double cs[4];
    const double *c = x + q.h, *e = v + q.h;
    double* gq = g + q.h;
    if (q.kind == Kind::k00) {
      gq[0] += 2 * e[0] * (W[q.oi] + W[q.oj]);
    } else if (q.kind == Kind::k01) {
      dm_csa(cs, c + 1, 1);
      dm_dyb01(W + q.o1, W + q.o4, gq, gq + 1, c, cs, e, e + 1, R + 3 * q.a1, R + 3 * q.a4);
    } else {
      dm_csa(cs, c + 1, 2);
      dm_dyb11(W + q.oj, W + q.oi, gq, gq + 1, gq + 2, gq + 3, c, cs, cs + 2, nullptr, e, e + 1, e + 2, e + 3,
               R + 3 * q.j, R + 3 * q.i);
    }
  });
}

void dm_fbba1(double* f, double* g, const double* x, const double* bd, const double* R, const double* w,
              const double* wb, const int32_t* o, int n) {
  if (n <= 1) return;
  walk(o, n, [&](const Pair& q) {
    const double* c = x + q.h;
    const double d = c[0] * c[0] - bd[q.l], wb0 = wb[q.p];
    f[0] += wb0 * d * d;
    // Derivative of wb0 (c^2 - b)^2: with c = 2, b = 3 and wb0 = 1, d is 1, f gains 1 and g gains
    // 8.
    if (g) g[q.h] += 4 * wb0 * d * c[0];
    // The pair's angles with the weights of their atoms.
    const int na = q.kind == Kind::k11 ? 2 : q.kind == Kind::k01 ? 1 : 0;
    // Weights go by atom but angles by pair, so an atom's weight is applied again in each pair
    // that holds an angle for it. A mixed pair reads ka[0] alone.
    const int ka[2] = {q.kind == Kind::k11 ? q.kj : q.k4, q.ki};
    for (int a = 0; a < na; ++a) {
      double s2[2];
      // Order 0 leaves s2[1] unset, so it may be read only when g is given.
      dm_fs2(s2, g ? 1 : 0, c[1 + a], kThird);
      f[0] += w[ka[a]] * s2[0];
      if (g) g[q.h + 1 + a] += w[ka[a]] * s2[1];
    }
    if (q.kind != Kind::k11) return;
    const double *ww = c + 3, *Rj = R + 3 * q.j, *Ri = R + 3 * q.i;
    const double wb1 = wb[q.p + 1], wb2 = wb[q.p + 2], b1 = bd[q.l + 1];
    double s;
    dm_sddb11(&s, ww, Rj, Ri);
    f[0] += 2 * wb2 * (ww[0] * ww[0] + ww[1] * ww[1] + ww[2] * ww[2]) - wb2 * s + wb1 * (s - b1) * (s - b1);
    if (!g) return;
    double* gw = g + q.h + 3;
    for (int k = 0; k < 3; ++k) gw[k] += 4 * wb2 * ww[k];
    // Slope of wb1 (s - b1)^2 - wb2 s in s; by the chain rule it scales the gradient of s.
    const double a1 = 2 * wb1 * (s - b1) - wb2;
    dm_sdgb11(&a1, gw, ww, Rj, Ri);
  });
}

void dm_gbba1(double* g, const double* x, const double* v, const double* bd, const double* R, const double* w,
              const double* wb, const int32_t* o, int n) {
  if (n <= 1) return;
  walk(o, n, [&](const Pair& q) {
    const double *c = x + q.h, *e = v + q.h;
    const double wb0 = wb[q.p];
    // Second derivative of wb0 (c^2 - b)^2: c = b = wb0 = 1 gives a factor of 8. For positive wb0
    // it turns negative once c^2 < b / 3.
    g[q.h] += 4 * wb0 * (3 * c[0] * c[0] - bd[q.l]) * e[0];
    const int na = q.kind == Kind::k11 ? 2 : q.kind == Kind::k01 ? 1 : 0;
    const int ka[2] = {q.kind == Kind::k11 ? q.kj : q.k4, q.ki};
    for (int a = 0; a < na; ++a) {
      double s2[3];
      dm_fs2(s2, 2, c[1 + a], kThird);
      g[q.h + 1 + a] += w[ka[a]] * s2[2] * e[1 + a];
    }
    if (q.kind != Kind::k11) return;
    const double *ww = c + 3, *vw = e + 3, *Rj = R + 3 * q.j, *Ri = R + 3 * q.i;
    const double wb1 = wb[q.p + 1], wb2 = wb[q.p + 2], b1 = bd[q.l + 1];
    double s, t;
    dm_sddb11(&s, ww, Rj, Ri);
    dm_sdxb11(&t, ww, vw, Rj, Ri);
    double* gw = g + q.h + 3;
    for (int k = 0; k < 3; ++k) gw[k] += 4 * wb2 * vw[k];
    // Product rule on slope times gradient of s: alpha, the slope's change along vw, goes with the
    // gradient, and a1, the slope itself, with the second derivative applied to vw.
    const double alpha = 2 * wb1 * t, a1 = 2 * wb1 * (s - b1) - wb2;
    dm_sdgb11(&alpha, gw, ww, Rj, Ri);
    dm_sdyb11(&a1, gw, vw, Rj, Ri);
  });
}

}  // namespace qv
