// Four-body term Ez of the BM model; each chain's energy a second-order jet
// over its three arms from a (j, i, b) and the six sums it reads.
// Checked against central differences in tests/models/bm/four_body_test.cpp.
#include "models/bm/bm_four_body.hpp"

#include <cmath>

#include "models/bm/bm_triples.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

using namespace bm_jet;

// x and y from the three vectors a = P1 - P3, b = P2 - P4, c = P3 - P4.
template <int N, int O>
void chain_angles(Jet<N, O>* x, Jet<N, O>* y, const Jet<N, O>* a, const Jet<N, O>* b, const Jet<N, O>* c) {
  auto cross = [](Jet<N, O>* r, const Jet<N, O>* u, const Jet<N, O>* v) {
    r[0] = u[1] * v[2] - u[2] * v[1];
    r[1] = u[2] * v[0] - u[0] * v[2];
    r[2] = u[0] * v[1] - u[1] * v[0];
  };
  auto dot = [](const Jet<N, O>* u, const Jet<N, O>* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
  Jet<N, O> ac[3], bc[3];
  cross(ac, a, c);
  cross(bc, b, c);
  const Jet<N, O> aa = dot(a, a), bb = dot(b, b), cc = dot(c, c);
  const Jet<N, O> q = inverse(aa * bb);
  const Jet<N, O> icc = inverse(cc);
  *x = dot(bc, ac) * jsqrt(q) * icc;
  *y = dot(ac, ac) * dot(bc, bc) * q * icc * icc;
}

}  // namespace

double bm_cijkl(double* value, double* dP1, double* dP2, double* dP3, double* hP1P1, double* hP1P2, double* hP2P2,
                double* hP1P3, double* hP2P3, double* hP3P3, const double* P1, const double* P2, const double* P3,
                const double* P4) {
  // Variables: P1 (0..2), P2 (3..5), P3 (6..8); P4 fixed.
  using J9 = Jet<9>;
  J9 p1[3], p2[3], p3[3], a[3], b[3], c[3];
  for (int k = 0; k < 3; ++k) {
    p1[k] = variable<9>(k, P1[k]);
    p2[k] = variable<9>(3 + k, P2[k]);
    p3[k] = variable<9>(6 + k, P3[k]);
    a[k] = p1[k] - p3[k];
    b[k] = shift(p2[k], -P4[k]);
    c[k] = shift(p3[k], -P4[k]);
  }
  J9 x, y;
  chain_angles<9, 2>(&x, &y, a, b, c);
  value[0] = x.v;
  value[1] = y.v;
  if (dP1 == nullptr) return x.v;
  double* d[3] = {dP1, dP2, dP3};
  for (int p = 0; p < 3; ++p)
    for (int k = 0; k < 3; ++k) {
      d[p][k] = x.g[3 * p + k];
      d[p][3 + k] = y.g[3 * p + k];
    }
  if (hP1P1 == nullptr) return x.v;
  double* diag[3] = {hP1P1, hP2P2, hP3P3};
  for (int p = 0; p < 3; ++p) {
    int at = 0;
    for (int u = 0; u < 3; ++u)
      for (int v = 0; v <= u; ++v, ++at) {
        diag[p][at] = x.h[3 * p + u][3 * p + v];
        diag[p][6 + at] = y.h[3 * p + u][3 * p + v];
      }
  }
  const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  double* off[3] = {hP1P2, hP1P3, hP2P3};
  for (int k = 0; k < 3; ++k)
    for (int c1 = 0; c1 < 3; ++c1)
      for (int c2 = 0; c2 < 3; ++c2) {
        off[k][3 * c2 + c1] = x.h[3 * pairs[k][0] + c1][3 * pairs[k][1] + c2];
        off[k][9 + 3 * c2 + c1] = y.h[3 * pairs[k][0] + c1][3 * pairs[k][1] + c2];
      }
  return x.v;
}

namespace {

constexpr int kN = 15;  // arms j, i, b from a; sums s_j, s_i, s_b, s_a, so_b, so_a
template <int O>
using J = Jet<kN, O>;

// The full weight of (first, second) and, for a three-component pair, its
// second component alone.
template <int O>
void weights(BmPairQ* w, BmPairQ* omega, const double* R, const int32_t* el, const BmData* B, const double* s,
             int first, int second) {
  BmPairQ c[3];
  const int count = bm_pairblocks(c, R, el, B, s, first, second, O, O);
  *w = c[0];
  if (omega != nullptr) *omega = BmPairQ{};
  if (count == 3) {
    *w = bm_combine(1, bm_combine(1, c[0], 1, c[1]), 1, c[2]);
    if (omega != nullptr) *omega = c[1];
  }
}

template <int O>
J<O> bond_f(const J<O>& w, const double* azA, const double* azB) {
  return shift(scale(-1.0, jexp(scale(-(azA[2] + azB[2]) / 2, w))), 1);
}
template <int O>
J<O> bond_g(const J<O>& w, const double* azA, const double* azB) {
  const J<O> d = shift(w, -(azA[3] + azB[3]) / 2);
  return jexp(scale(-(azA[4] + azB[4]) / 2, d * d));
}

// The ez entry of the chain j-b-a-i, its ends oriented by the element order
// of the central atoms; the generic element's line where the chain has none.
const double* entry(const BmData* B, int g, int ej, int eb, int ea, int ei) {
  const int e1 = eb <= ea ? ej : ei, e2 = eb <= ea ? eb : ea, e3 = eb <= ea ? ea : eb, e4 = eb <= ea ? ei : ej;
  if (bm_ez_present(B, e1, e2, e3, e4) != 0) return bm_ez(B, e1, e2, e3, e4);
  if (g < 0) return nullptr;
  return bm_ez(B, g, e2, e3, g);
}

template <int O>
void ez_walk(double* E1, double* E2, BmTripleOut& out, const double* so, const double* s, const double* R,
             const int32_t* el, const BmData* B, int n) {
  const int g = bm_iq(B, 0);
  double t1 = 0, t2 = 0;
  if (n < 4) {
    if (E1 != nullptr) *E1 = 0;
    if (E2 != nullptr) *E2 = 0;
    return;
  }
  // Full weights of every ordered pair (first x, second y) at x n + y: each
  // bond of a chain is looked up, not recomputed for every chain.
  auto* table = static_cast<BmPairQ*>(memm(nullptr, sizeof(BmPairQ) * static_cast<uint64_t>(n) * n, 1));
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      if (x != y) weights<O>(&table[int64_t{x} * n + y], nullptr, R, el, B, s, x, y);
  for (int a = 1; a < n; ++a)
    for (int b = 0; b < a; ++b) {
      BmPairQ wab, om;
      weights<O>(&wab, &om, R, el, B, s, b, a);
      const double *aza = bm_az(B, el[a]), *azb = bm_az(B, el[b]);
      for (int i = 0; i < n; ++i) {
        if (i == a || i == b) continue;
        const BmPairQ& wia = table[int64_t{i} * n + a];
        for (int j = 0; j < n; ++j) {
          if (j == i || j == a || j == b) continue;
          const double* ez = entry(B, g, el[j], el[b], el[a], el[i]);
          if (ez == nullptr || (ez[0] == 0 && ez[1] == 0 && ez[2] == 0 && ez[4] == 0)) continue;
          const BmPairQ& wjb = table[int64_t{j} * n + b];
          // Arms from a: j (0), i (1), b (2); sums 9 s_j, 10 s_i, 11 s_b, 12 s_a, 13 so_b, 14 so_a.
          const J<O> Wab = bm_weight_jet<kN, O>(wab, 2, -1, 11, 12), Om = bm_weight_jet<kN, O>(om, 2, -1, 11, 12);
          const J<O> Wia = bm_weight_jet<kN, O>(wia, 1, -1, 10, 12), Wjb = bm_weight_jet<kN, O>(wjb, 0, 2, 9, 11);
          const double *azi = bm_az(B, el[i]), *azj = bm_az(B, el[j]);
          const J<O> F = bond_f(Wab, azb, aza) * bond_f(Wia, azi, aza) * bond_f(Wjb, azj, azb);
          const J<O> G = bond_g(Wab, azb, aza) * bond_g(Wia, azi, aza) * bond_g(Wjb, azj, azb);
          J<O> dj[3], di[3], db[3], va[3], vb[3];
          bm_arm_jets<kN, O>(dj, R, j, a, 0);
          bm_arm_jets<kN, O>(di, R, i, a, 1);
          bm_arm_jets<kN, O>(db, R, b, a, 2);
          for (int k = 0; k < 3; ++k) va[k] = dj[k] - db[k];
          for (int k = 0; k < 3; ++k) vb[k] = di[k];
          J<O> x, y;
          chain_angles<kN, O>(&x, &y, va, vb, db);
          // Coupling of the two-fold term.
          const J<O> t =
              shift(variable<kN, O>(13, so[b]) + variable<kN, O>(14, so[a]), -bm_oa(B, el[b])[4] - bm_oa(B, el[a])[4]);
          const J<O> ea_t = jexp(scale(-(azb[0] + aza[0]) / 2, t)), eb_t = jexp(scale((azb[1] + aza[1]) / 2, t));
          const J<O> C = shift(ea_t, 2) * inverse(shift(ea_t + eb_t, 1));
          const J<O> u = shift(scale(-1.0, Om + C), 2);
          const J<O> Kz = jexp(scale(-ez[3], u * u));
          const J<O> sigma = jsqrt(shift(y, 0x1p-48));
          const J<O> cphi = x * inverse(sigma);
          const J<O> c2 = cphi * cphi;
          const J<O> Tz = sigma * (scale(ez[0] / 2, shift(cphi, 1)) + scale(ez[1], Kz * shift(scale(-1.0, c2), 1)) +
                                   scale(ez[2] / 2, shift(scale(-3.0, cphi) + scale(4.0, c2 * cphi), 1)));
          const J<O> Pz = scale(ez[4], shift(x * x * inverse(sigma) - sigma, 1));
          const J<O> e1 = F * Tz, e2 = G * Pz;
          t1 += e1.v;
          t2 += e2.v;
          const BmSumVar vars[6] = {{0, j}, {0, i}, {0, b}, {0, a}, {1, b}, {1, a}};
          const int ends[3] = {j, i, b};
          bm_multi_apply<kN, 3, O>(e1 + e2, a, ends, vars, out);
        }
      }
    }
  arena_free(table);
  if (E1 != nullptr) *E1 = t1;
  if (E2 != nullptr) *E2 = t2;
}

BmTripleOut outputs(int form, int n) {
  BmTripleOut o = {};
  o.form = form;
  o.n = n;
  return o;
}

}  // namespace

void bm_Ez(double* E1, double* E2, double* gso, double* gs, const double* so, const double* s, const double* R,
           const int32_t* el, const BmData* B, int n) {
  BmTripleOut o = outputs(0, n);
  o.gX[0] = gs;
  o.gX[1] = gso;
  ez_walk<1>(E1, E2, o, so, s, R, el, B, n);
}

void bm_Ezx(double* g, const double* so, const double* s, const double* R, const int32_t* el, const BmData* B, int n) {
  BmTripleOut o = outputs(1, n);
  o.g = g;
  ez_walk<1>(nullptr, nullptr, o, so, s, R, el, B, n);
}

void bm_Ezxx(double* H, double* hso, double* hs, const double* so, const double* s, const double* dso, const double* ds,
             const double* R, const int32_t* el, const BmData* B, int n) {
  BmTripleOut o = outputs(2, n);
  o.H = H;
  o.hX[0] = hs;
  o.hX[1] = hso;
  o.dX[0] = ds;
  o.dX[1] = dso;
  ez_walk<2>(nullptr, nullptr, o, so, s, R, el, B, n);
}

}  // namespace qv
