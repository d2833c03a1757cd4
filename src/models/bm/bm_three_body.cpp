// Three-body terms Ec, Ecs and Ey of the BM model, each triple's energy a
// jet over its two arms and the sums it reads (bm_triples.hpp). Checked
// against central differences in tests/models/bm/three_body_test.cpp.
#include "models/bm/bm_three_body.hpp"

#include <cmath>
#include <numbers>

#include "models/bm/bm_triples.hpp"
#include "runtime/process.hpp"

namespace qv {

// G falls from 2 at z <= 0 to 0 at z >= 2, and the two middle branches meet at z = 1 with value 1
// and slope -p. With p = 2, z = 0.5 gives 2 - 0.25 = 1.75 and z = 1.5 gives 0.25. On both plateaus
// G1 and G2 stay 0, so theta0 is constant there: pi for z >= 2 and pi - b (1 - exp(-2 rate)) for z
// <= 0.
void bm_fcs(double* out, int order, double z, double b, double rate, double p) {
  double G = 0, G1 = 0, G2 = 0;
  if (z <= 0) {
    G = 2;
  } else if (z < 1) {
    G = 2 - std::pow(z, p);
    G1 = -p * std::pow(z, p - 1);
    G2 = -p * (p - 1) * std::pow(z, p - 2);
  } else if (z < 2) {
    G = std::pow(2 - z, p);
    G1 = -p * std::pow(2 - z, p - 1);
    G2 = p * (p - 1) * std::pow(2 - z, p - 2);
  }
  const double E = b * std::exp(-rate * G);
  out[0] = std::numbers::pi + E - b;
  if (order >= 1) out[1] = -rate * E * G1;
  // Second derivative of b exp(-rate G) by the chain rule; E already carries the factor b.
  if (order >= 2) out[2] = rate * rate * E * G1 * G1 - rate * E * G2;
}

namespace {

using namespace bm_jet;

// Six arm coordinates (0..5) plus six sum variables (6..11). bm_triple_apply reads N - 6 entries
// of vars, so every walk must supply exactly six, in the order of its jet variables.
constexpr int kN = 12;
template <int O>
using J = Jet<kN, O>;

// Cosine of the angle e0-c-e1, with e0 on arm 0 and e1 on arm 1. The ends must be passed in the
// same order to bm_triple_apply, or the derivatives land on the wrong atoms.
template <int O>
J<O> cosine(const double* R, int c, int e0, int e1) {
  J<O> u[3], v[3];
  bm_arm_jets<kN, O>(u, R, e0, c, 0);
  bm_arm_jets<kN, O>(v, R, e1, c, 1);
  J<O> uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  J<O> vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  J<O> uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  return uv * inverse(jsqrt(uu * vv));
}

// Bond factor of Ec: 1 - exp(-ac[0] w^ec[6]) for w > 0, else 0.
template <int O>
J<O> ec_bond(const J<O>& w, const double* ac, const double* ec) {
  // The derivatives below divide by w, so a zero weight must leave here; the negated test also
  // catches NaN.
  if (!(w.v > 0)) return constant<kN, O>(0);
  const double f = ac[0] * std::pow(w.v, ec[6]);
  const double f1 = f * ec[6] / w.v;
  const double e = std::exp(-f);
  return chain(w, 1 - e, f1 * e, (f1 * (ec[6] - 1) / w.v - f1 * f1) * e);
}

// Pair weight with the end e first and the centre c second, so w.a belongs to s_e and w.b to s_c.
// The walks rely on this order when they place the two at jet variables.
template <int O>
BmPairQ weight(const double* R, const int32_t* el, const BmData* B, const double* s, int e, int c) {
  BmPairQ w;
  bm_pairw(&w, nullptr, R, el, B, s, e, c, O, O);
  return w;
}

// Sums the energy over centres i and ends j > k, and hands each triple's derivatives to out. O = 1
// is enough for the energy and gradient forms; the Hessian form needs O = 2.
template <int O>
double ec_walk(BmTripleOut& out, const double* s8, const double* sa, const double* so, const double* s, const double* R,
               const int32_t* el, const BmData* B, int n) {
  double total = 0;
  for (int i = 0; i < n; ++i) {
    const double* ac = bm_ac(B, el[i]);
    const double* oa = bm_oa(B, el[i]);
    for (int j = 1; j < n; ++j) {
      if (j == i) continue;
      const BmPairQ wj = weight<O>(R, el, B, s, j, i);
      for (int k = 0; k < j; ++k) {
        if (k == i) continue;
        const double* ec = bm_ec(B, el[j], el[i], el[k]);
        // ec[0] scales the whole triple energy, so a zero means no contribution. Leaving here also
        // keeps such triples away from the straight-angle stop below.
        if (ec[0] == 0) continue;
        const BmPairQ wk = weight<O>(R, el, B, s, k, i);
        // Entry m describes jet variable 6 + m: s_j, s_k, s_i, so_i, sa_i, s8_i. Both weights
        // depend on s_i and therefore share variable 8.
        const BmSumVar vars[6] = {{0, j}, {0, k}, {0, i}, {1, i}, {2, i}, {5, i}};
        const J<O> Bj = ec_bond(bm_weight_jet<kN, O>(wj, 0, 6, 8), ac, ec);
        const J<O> Bk = ec_bond(bm_weight_jet<kN, O>(wk, 1, 7, 8), ac, ec);
        const J<O> x = variable<kN, O>(9, so[i]);
        const J<O> t = shift(x, -oa[4]);
        const J<O> g = jexp(scale(ac[2], t)), r = jexp(scale(-ec[5], t));
        // F_k = ac[1] + (1 - ac[1]) (g + 2) / (g + r + 1). At so_i = oa[4], g and r are both 1,
        // the quotient is 3/3 and F_k is 1.
        const J<O> Fk = shift(scale(1 - ac[1], shift(g, 2) * inverse(shift(g + r, 1))), ac[1]);
        double q[3];
        bm_fasi(q, bm_ea(B, el[i]), bm_nrow(B, el[i]), -1, 2, so[i]);
        const J<O> X = shift(scale(ac[3], chain(x, q[0], q[1], q[2])) - x, oa[4]);
        // At s8_i = 0 the bracket vanishes and z is just sa_i, yet the derivative by s8_i is still
        // X.
        const J<O> z =
            variable<kN, O>(10, sa[i]) + (shift(scale(-1.0, jexp(scale(-1.0, variable<kN, O>(11, s8[i])))), 1) * X);
        double th0[3];
        // Order 2 is asked for even when O is 1, because chain is passed all three values.
        bm_fcs(th0, 2, z.v, ec[3], ac[5], ac[4]);
        const J<O> c = cosine<O>(R, i, j, k);
        double sigma[3];
        const double c0 = B->c0;
        if (c0 != 0) {
          // The smoothed cosine (p - m) / 2 tends to c as c0 goes to 0 and stays inside (-1, 1)
          // otherwise, which keeps the acos derivatives finite. With c0 = 0.1 and c = -1, p = 0.1
          // and m = 2.0025 give -0.951.
          const double p = std::sqrt((1 + c.v) * (1 + c.v) + c0 * c0), m = std::sqrt((1 - c.v) * (1 - c.v) + c0 * c0);
          sigma[0] = (p - m) / 2;
          sigma[1] = ((1 + c.v) / p + (1 - c.v) / m) / 2;
          sigma[2] = (c0 * c0 / (p * p * p) - c0 * c0 / (m * m * m)) / 2;
        } else {
          // 1 - c^2 is the squared sine, so this triggers within about 1e-6 rad of 180 degrees and
          // equally of 0, where the acos derivatives would divide by zero. The negated form also
          // catches a NaN cosine.
          if (!(1 - c.v * c.v > 1e-12))
            stopf(" BM: atoms %d, %d and %d make a straight angle and c0 is 0\n", k + 1, i + 1, j + 1);
          sigma[0] = c.v;
          sigma[1] = 1;
          sigma[2] = 0;
        }
        const J<O> sg = chain(c, sigma[0], sigma[1], sigma[2]);
        const double one = 1 - sg.v * sg.v;
        const J<O> theta = chain(sg, std::acos(sg.v), -1 / std::sqrt(one), -sg.v / (one * std::sqrt(one)));
        const J<O> delta = theta - chain(z, th0[0], th0[1], th0[2]);
        // Zero when the angle equals its reference, rising towards ec[0] as the deviation grows if
        // ec[4] is positive.
        const J<O> Fa = scale(ec[0], shift(scale(-1.0, jexp(scale(-ec[4], delta * delta))), 1));
        const J<O> E = Bj * Bk * Fk * Fa;
        total += E.v;
        bm_triple_apply(E, i, j, k, vars, out);
      }
    }
  }
  return total;
}

// Pointers start out null and bm_multi_apply does not test them. Each caller must set those its
// form uses, for every sum kind named in the walk's vars.
BmTripleOut outputs(int form, int n) {
  BmTripleOut o = {};
  o.form = form;
  o.n = n;
  return o;
}

}  // namespace

// *E is overwritten, while the sensitivities are added to, so the caller sets their starting
// values. Slots 3 and 4 stay null because ec_walk names no variable of those kinds.
void bm_Ec(double* E, double* gs8, double* gsa, double* gso, double* gs, const double* s8, const double* sa,
           const double* so, const double* s, const double* R, const int32_t* el, const BmData* B, int n) {
  BmTripleOut o = outputs(0, n);
  o.gX[0] = gs;
  o.gX[1] = gso;
  o.gX[2] = gsa;
  o.gX[5] = gs8;
  *E = ec_walk<1>(o, s8, sa, so, s, R, el, B, n);
}

// Gradient at fixed sums: only the arm derivatives are used, including those through the pair
// weights. The part that comes through s, so, sa and s8 is not in g.
void bm_Ecx(double* g, const double* s8, const double* sa, const double* so, const double* s, const double* R,
            const int32_t* el, const BmData* B, int n) {
  BmTripleOut o = outputs(1, n);
  o.g = g;
  ec_walk<1>(o, s8, sa, so, s, R, el, B, n);
}

// The ds arrays must already hold the coordinate derivatives of the sums, since they are combined
// here with the second derivatives between sums.
void bm_Ecxx(double* H, double* hs8, double* hsa, double* hso, double* hs, const double* s8, const double* sa,
             const double* so, const double* s, const double* ds8, const double* dsa, const double* dso,
             const double* ds, const double* R, const int32_t* el, const BmData* B, int n) {
  BmTripleOut o = outputs(2, n);
  o.H = H;
  o.hX[0] = hs;
  o.hX[1] = hso;
  o.hX[2] = hsa;
  o.hX[5] = hs8;
  o.dX[0] = ds;
  o.dX[1] = dso;
  o.dX[2] = dsa;
  o.dX[5] = ds8;
  ec_walk<2>(o, s8, sa, so, s, R, el, B, n);
}

namespace {

// Ecs1 and Ecs2 of every triple (centre i, ends j > k).
template <int O>
void ecs_walk(double* E1, double* E2, BmTripleOut& out, const double* so, const double* s, const double* R,
              const int32_t* el, const BmData* B, int n) {
  double t1 = 0, t2 = 0;
  for (int i = 0; i < n; ++i) {
    const double* ac = bm_ac(B, el[i]);
    const double k3 = bm_nrow(B, el[i])[3];
    for (int j = 1; j < n; ++j) {
      if (j == i) continue;
      const BmPairQ wj = weight<O>(R, el, B, s, j, i);
      for (int k = 0; k < j; ++k) {
        if (k == i) continue;
        const double* ec = bm_ec(B, el[j], el[i], el[k]);
        // Skipped only when both amplitudes are zero; one nonzero amplitude still needs both
        // weights.
        if (ec[1] == 0 && ec[2] == 0) continue;
        const BmPairQ wk = weight<O>(R, el, B, s, k, i);
        // Variables 10 and 11 are so_j and so_k here, not sa_i and s8_i as in ec_walk.
        const BmSumVar vars[6] = {{0, j}, {0, k}, {0, i}, {1, i}, {1, j}, {1, k}};
        const J<O> Wj = bm_weight_jet<kN, O>(wj, 0, 6, 8), Wk = bm_weight_jet<kN, O>(wk, 1, 7, 8);
        const J<O> t = shift(variable<kN, O>(9, so[i]), -k3);
        const J<O> g = jexp(scale(-ac[7], t)), h = jexp(scale(ac[8], t));
        // At so_i = k3, g = h = 1 and the quotient is 3/3, so Cu equals ec[1]; Cv at the same
        // point is half of ec[2].
        const J<O> Cu = scale(ec[1], shift(g, 2) * inverse(shift(g + h, 1)));
        const J<O> Cv = scale(ec[2], inverse(shift(jexp(scale(ac[11], t)), 1)));
        auto U = [ac](const J<O>& w) {
          const J<O> d = shift(w, -ac[6]);
          return jexp(scale(-ac[9], d * d));
        };
        // Largest when w equals both the end atom's own so and ac[10], provided ac[12] and ac[13]
        // are positive.
        auto V = [ac](const J<O>& w, const J<O>& y) {
          const J<O> d = w - y, m = shift(w, -ac[10]);
          return jexp(scale(-ac[12], d * d)) * jexp(scale(-ac[13], m * m));
        };
        const J<O> e1 = Cu * U(Wj) * U(Wk);
        const J<O> e2 = Cv * V(Wj, variable<kN, O>(10, so[j])) * V(Wk, variable<kN, O>(11, so[k]));
        t1 += e1.v;
        t2 += e2.v;
        // The energies are totalled apart but share one variable layout, so their derivatives go
        // out as one sum.
        bm_triple_apply(e1 + e2, i, j, k, vars, out);
      }
    }
  }
  if (E1 != nullptr) *E1 = t1;
  if (E2 != nullptr) *E2 = t2;
}

}  // namespace

// E1 and E2 may each be null; the sensitivities are those of E1 + E2 and cannot be separated
// afterwards.
void bm_Ecs(double* E1, double* E2, double* gso, double* gs, const double* so, const double* s, const double* R,
            const int32_t* el, const BmData* B, int n) {
  BmTripleOut o = outputs(0, n);
  o.gX[0] = gs;
  o.gX[1] = gso;
  ecs_walk<1>(E1, E2, o, so, s, R, el, B, n);
}

void bm_Ecsx(double* g, const double* so, const double* s, const double* R, const int32_t* el, const BmData* B, int n) {
  BmTripleOut o = outputs(1, n);
  o.g = g;
  ecs_walk<1>(nullptr, nullptr, o, so, s, R, el, B, n);
}

void bm_Ecsxx(double* H, double* hso, double* hs, const double* so, const double* s, const double* dso,
              const double* ds, const double* R, const int32_t* el, const BmData* B, int n) {
  BmTripleOut o = outputs(2, n);
  o.H = H;
  o.hX[0] = hs;
  o.hX[1] = hso;
  o.dX[0] = ds;
  o.dX[1] = dso;
  ecs_walk<2>(nullptr, nullptr, o, so, s, R, el, B, n);
}

namespace {

// Ey over ordered triples: centre c, bonded i (arm 0), third j (arm 1).
template <int O>
double ey_walk(BmTripleOut& out, const double* s, const double* R, const int32_t* el, const BmData* B, int n) {
  // i and j play different roles, so each pair of neighbours is visited twice with the roles
  // exchanged.
  double total = 0;
  for (int c = 0; c < n; ++c)
    for (int i = 0; i < n; ++i) {
      if (i == c) continue;
      const BmPairQ w = weight<O>(R, el, B, s, i, c);
      for (int j = 0; j < n; ++j) {
        if (j == i || j == c) continue;
        const double* ey = bm_ey(B, el[j], el[c], el[i]);
        if (ey[0] == 0) continue;
        // Only s_i and s_c are read. The other four entries are padding, but must name a valid
        // kind and atom because bm_multi_apply walks all six.
        const BmSumVar vars[6] = {{0, i}, {0, c}, {0, c}, {0, c}, {0, c}, {0, c}};
        const J<O> W = bm_weight_jet<kN, O>(w, 0, 6, 7);
        const J<O> Bf = shift(scale(-1.0, jexp(scale(-ey[3], W))), 1);
        const J<O> cs = cosine<O>(R, c, i, j);
        // ((cos - 1) / 2)^2 is 0 when i and j lie in the same direction, 0.25 at 90 degrees and 1
        // when they are opposite.
        const J<O> Q = scale(0.25, shift(cs, -1) * shift(cs, -1));
        J<O> d[3];
        bm_arm_jets<kN, O>(d, R, j, c, 1);
        const J<O> r = jsqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // The exponent ey[2] (2 - r/ey[1] - ey[1]/r) is 0 at r = ey[1], where Y = ey[0]. At r = 2
        // ey[1] it is ey[2] (2 - 2 - 0.5) = -0.5 ey[2].
        const J<O> Y = scale(ey[0], jexp(scale(ey[2], shift(scale(-1 / ey[1], r) + scale(-ey[1], inverse(r)), 2))));
        J<O> E = Bf * Q * Y;
        total += E.v;
        // Only the first two sum variables are live.
        for (int m = 8; m < kN; ++m) {
          // The padding repeats s_c, so anything left in these slots would be added to that atom
          // again.
          E.g[m] = 0;
          if constexpr (O >= 2)
            for (int l = 0; l < kN; ++l) E.h[m][l] = E.h[l][m] = 0;
        }
        bm_triple_apply(E, c, i, j, vars, out);
      }
    }
  return total;
}

}  // namespace

// Only slot 0 is set, as ey_walk names no sum other than s.
void bm_Ey(double* E, double* gs, const double* s, const double* R, const int32_t* el, const BmData* B, int n) {
  BmTripleOut o = outputs(0, n);
  o.gX[0] = gs;
  *E = ey_walk<1>(o, s, R, el, B, n);
}

void bm_Eyx(double* g, const double* s, const double* R, const int32_t* el, const BmData* B, int n) {
  BmTripleOut o = outputs(1, n);
  o.g = g;
  ey_walk<1>(o, s, R, el, B, n);
}

void bm_Eyxx(double* H, double* hs, const double* s, const double* ds, const double* R, const int32_t* el,
             const BmData* B, int n) {
  BmTripleOut o = outputs(2, n);
  o.H = H;
  o.hX[0] = hs;
  o.dX[0] = ds;
  ey_walk<2>(o, s, R, el, B, n);
}

}  // namespace qv
