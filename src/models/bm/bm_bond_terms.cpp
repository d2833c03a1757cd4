// Bond terms Eb and Ebs of the BM model. Pairs run i > j with atom j first
// (the pair-weight record's a, b derivatives are by s_j, s_i; R by R_j).
// Checked against central differences in tests/models/bm/bond_terms_test.cpp.
#include "models/bm/bm_bond_terms.hpp"

#include <cmath>

#include "models/bm/bm_jet.hpp"
#include "models/bm/bm_sums.hpp"

namespace qv {

namespace {

// Below this weight no power of it is taken: sigma and its slopes are 0.
constexpr double kTiny = 5.421010862427522e-20;  // 2^-64

}  // namespace

// Differentiating x1 exp(c (x1^p - 1)) brings out the factor 1 + c p x1^p. A second
// differentiation gives s2, whose division by x1 needs the guard above it. At x1 = 1 the
// exponential is 1, so s0 = -eb[0] for any eb[3] and eb[4]. out needs room for four values at
// order 1 and five at order 2.
void bm_febij(double* out, const double* eb, int order, double x1, double x2, double x3) {
  double s0 = 0, s1 = 0, s2 = 0;
  if (x1 > kTiny) {
    const double b = eb[0], c = eb[3], p = eb[4];
    const double xp = std::pow(x1, p);
    const double e = -b * std::exp(c * (xp - 1));
    s0 = x1 * e;
    s1 = (1 + c * p * xp) * e;
    s2 = c * p * xp / x1 * (p + 1 + c * p * xp) * e;
  }
  out[0] = s0 - eb[1] * x2 - eb[2] * x3;
  if (order < 1) return;
  out[1] = s1;
  out[2] = -eb[1];
  out[3] = -eb[2];
  if (order >= 2) out[4] = s2;
}

void bm_febsij(double* out, const double* eb, const int32_t* nj, const int32_t* ni, int order, double w, double soj,
               double soi) {
  using namespace bm_jet;
  const Jet<3> x = variable<3>(0, w), yj = variable<3>(1, soj), yi = variable<3>(2, soi);
  Jet<3> dw = x;
  // Shifting only the value leaves the derivative by w at 1, so the square carries the correct
  // first and second derivatives.
  dw.v -= eb[7];
  const Jet<3> G = scale(-eb[6], jexp(scale(-eb[8], dw * dw)));
  const Jet<3> U = jexp(scale(eb[9], x + scale(-1.0, yj))) + jexp(scale(eb[9], x + scale(-1.0, yi)));
  Jet<3> z = yj + yi;
  z.v -= nj[3] + ni[3];
  Jet<3> L = scale(eb[10], jexp(scale(eb[11], z)));
  // From here L holds the whole denominator 1 + L, so a single inverse completes the quotient.
  L.v += 1;
  pack(out, G * U * inverse(L), order);
}

namespace {

// Eb's node of one pair: the derivatives of f(w^0, w^1, w^2) by R_j, s_j
// and s_i.
BmPairQ eb_node(const double* F, int count, const BmPairQ* c) {
  // x2 and x3 enter f linearly, so F[4] is its only second derivative that can be nonzero. Each
  // weight passes on its own curvature scaled by F[1 + m], and the outer curvature is added once,
  // for c[0]. F must come from an order 2 call, because order 1 leaves F[4] unset.
  BmPairQ N = {};
  const double Fc[3] = {F[1], F[2], F[3]};
  for (int m = 0; m < count; ++m) {
    N.a += Fc[m] * c[m].a;
    N.b += Fc[m] * c[m].b;
    for (int x = 0; x < 3; ++x) N.R[x] += Fc[m] * c[m].R[x];
    bm_chain_node(&N, Fc[m], 0, c[m]);
  }
  bm_chain_node(&N, 0, F[4], c[0]);
  return N;
}

void eb_of(double* F, const double* eb, int count, const BmPairQ* c, int order) {
  // With a count other than 3 the zeros drop x2 and x3 from the value, but F[2] and F[3] still
  // hold -eb[1] and -eb[2]. Callers therefore run m only up to count.
  if (count == 3)
    bm_febij(F, eb, order, c[0].v, c[1].v, c[2].v);
  else
    bm_febij(F, eb, order, c[0].v, 0, 0);
}

}  // namespace

// Overwrites *E, whereas bm_Ebs adds to it, so this call must come first when both share one
// variable. gs is added to and has to be initialised by the caller.
void bm_Eb(double* E, double* gs, const double* s, const double* R, const int32_t* el, const BmData* B, int n) {
  double e = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      BmPairQ c[3];
      const int count = bm_pairblocks(c, R, el, B, s, j, i, 0, 1);
      double F[5];
      eb_of(F, bm_eb(B, el[j], el[i]), count, c, 1);
      e += F[0];
      for (int m = 0; m < count; ++m) {
        gs[j] += F[1 + m] * c[m].a;
        gs[i] += F[1 + m] * c[m].b;
      }
    }
  *E = e;
}

void bm_Ebx(double* g, const double* s, const double* R, const int32_t* el, const BmData* B, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      BmPairQ c[3];
      const int count = bm_pairblocks(c, R, el, B, s, j, i, 1, 0);
      double F[5];
      eb_of(F, bm_eb(B, el[j], el[i]), count, c, 1);
      // This is the gradient at fixed s. The dependence through s is carried by the gs that bm_Eb
      // collects.
      for (int m = 0; m < count; ++m) bm_gadd_pair(g, j, i, c[m].R, F[1 + m]);
    }
}

void bm_Ebxx(double* H, double* hs, const double* s, const double* ds, const double* R, const int32_t* el,
             const BmData* B, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      BmPairQ c[3];
      const int count = bm_pairblocks(c, R, el, B, s, j, i, 2, 2);
      double F[5];
      eb_of(F, bm_eb(B, el[j], el[i]), count, c, 2);
      bm_pair_node(H, hs, n, j, i, eb_node(F, count, c), ds);
    }
}

void bm_Ebs(double* E, double* gso, double* gs, const double* so, const double* s, const double* R, const int32_t* el,
            const BmData* B, int n) {
  double e = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const double* eb = bm_eb(B, el[j], el[i]);
      // eb[6] is a factor of G and hence of the whole term, so a zero means no energy and no
      // derivatives, and the pair weight need not be computed.
      if (eb[6] == 0) continue;
      BmPairQ w;
      bm_pairw(&w, nullptr, R, el, B, s, j, i, 0, 1);
      double gv[4];
      bm_febsij(gv, eb, bm_nrow(B, el[j]), bm_nrow(B, el[i]), 1, w.v, so[j], so[i]);
      e += gv[0];
      gso[j] += gv[2];
      gso[i] += gv[3];
      gs[j] += gv[1] * w.a;
      gs[i] += gv[1] * w.b;
    }
  *E += e;
}

void bm_Ebsx(double* g, const double* so, const double* s, const double* R, const int32_t* el, const BmData* B, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const double* eb = bm_eb(B, el[j], el[i]);
      if (eb[6] == 0) continue;
      BmPairQ w;
      bm_pairw(&w, nullptr, R, el, B, s, j, i, 1, 0);
      double gv[4];
      bm_febsij(gv, eb, bm_nrow(B, el[j]), bm_nrow(B, el[i]), 1, w.v, so[j], so[i]);
      bm_gadd_pair(g, j, i, w.R, gv[1]);
    }
}

void bm_Ebsxx(double* H, double* hso, double* hs, const double* so, const double* s, const double* dso,
              const double* ds, const double* R, const int32_t* el, const BmData* B, int n) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const double* eb = bm_eb(B, el[j], el[i]);
      if (eb[6] == 0) continue;
      BmPairQ w;
      bm_pairw(&w, nullptr, R, el, B, s, j, i, 2, 2);
      double gv[10];
      bm_febsij(gv, eb, bm_nrow(B, el[j]), bm_nrow(B, el[i]), 2, w.v, so[j], so[i]);
      // After the value and the three slopes the triangle is packed by rows: ww, then jw and jj,
      // then iw, ij and ii.
      const double gw = gv[1], gww = gv[4], gwj = gv[5], gjj = gv[6], gwi = gv[7], gji = gv[8], gii = gv[9];
      BmPairQ N = {};
      bm_chain_node(&N, gw, gww, w);
      bm_pair_node(H, hs, n, j, i, N, ds);
      // The product of an so slope with the explicit R slope of w is stored once, unhalved, in
      // hso. The later D^T M + M^T D yields it and its transpose.
      double v[3];
      for (int x = 0; x < 3; ++x) v[x] = gwj * w.R[x];
      bm_col_pair(hso, n, j, j, i, v);
      for (int x = 0; x < 3; ++x) v[x] = gwi * w.R[x];
      bm_col_pair(hso, n, i, j, i, v);
      // Products of two sums are halved because D^T M + M^T D counts them twice. For gjj, column j
      // of hso gets gjj/2 dso_j, and the two products add up to gjj. A mixed s and so product puts
      // one half in hs and the other in hso.
      bm_col_axpy(hs, n, j, gwj * w.a / 2, dso, j);
      bm_col_axpy(hs, n, j, gwi * w.a / 2, dso, i);
      bm_col_axpy(hs, n, i, gwj * w.b / 2, dso, j);
      bm_col_axpy(hs, n, i, gwi * w.b / 2, dso, i);
      bm_col_axpy(hso, n, j, gwj * w.a / 2, ds, j);
      bm_col_axpy(hso, n, j, gwj * w.b / 2, ds, i);
      bm_col_axpy(hso, n, j, gjj / 2, dso, j);
      bm_col_axpy(hso, n, j, gji / 2, dso, i);
      bm_col_axpy(hso, n, i, gwi * w.a / 2, ds, j);
      bm_col_axpy(hso, n, i, gwi * w.b / 2, ds, i);
      bm_col_axpy(hso, n, i, gji / 2, dso, j);
      bm_col_axpy(hso, n, i, gii / 2, dso, i);
    }
}

}  // namespace qv
