// Three-body terms of the BM model as jets: a triple's energy is built over
// its two arms (coordinates 0..5, end atom minus centre) and the sums it
// reads (6..N-1), and bm_triple_apply hands its derivatives on to the
// sensitivities, the gradient, the Hessian and the mixed matrices by the
// rule of the sums.
#pragma once
#include <cstdint>

#include "models/bm/bm_data.hpp"
#include "models/bm/bm_jet.hpp"
#include "models/bm/bm_sums.hpp"

namespace qv {

// What a triple's evaluation feeds.
struct BmTripleOut {
  int form;  // 0 energy, 1 gradient, 2 Hessian
  int n;
  double* g;            // gradient (form 1)
  double* H;            // packed Hessian (form 2)
  double* gX[6];        // sensitivities of s, so, sa, sb, sc, s8 (form 0)
  double* hX[6];        // mixed matrices (form 2)
  const double* dX[6];  // coordinate derivatives of the sums (form 2)
};

// One sum variable of a triple: kind (0 s, 1 so, 2 sa, 3 sb, 4 sc, 5 s8) and atom.
struct BmSumVar {
  int kind, atom;
};

// The pair weight w of (first, second) as a jet. The pair vector is arm
// `plus` minus arm `minus` (-1: none); s_first and s_second at the
// variables vf and vs.
template <int N, int O = 2>
bm_jet::Jet<N, O> bm_weight_jet(const BmPairQ& w, int plus, int minus, int vf, int vs) {
  bm_jet::Jet<N, O> r;
  r.v = w.v;
  r.g[vf] += w.a;
  r.g[vs] += w.b;
  if constexpr (O >= 2) {
    r.h[vf][vf] += w.aa;
    r.h[vf][vs] += w.ab;
    r.h[vs][vf] += w.ab;
    r.h[vs][vs] += w.bb;
  }
  const int arms[2] = {plus, minus};
  const double sign[2] = {1, -1};
  for (int A = 0; A < 2; ++A) {
    if (arms[A] < 0) continue;
    const int o = 3 * arms[A];
    for (int x = 0; x < 3; ++x) r.g[o + x] += sign[A] * w.R[x];
    if constexpr (O >= 2) {
      for (int x = 0; x < 3; ++x) {
        r.h[o + x][vf] += sign[A] * w.Ra[x];
        r.h[vf][o + x] += sign[A] * w.Ra[x];
        r.h[o + x][vs] += sign[A] * w.Rb[x];
        r.h[vs][o + x] += sign[A] * w.Rb[x];
      }
      for (int Bm = 0; Bm < 2; ++Bm) {
        if (arms[Bm] < 0) continue;
        const int q = 3 * arms[Bm];
        int at = 0;
        for (int x = 0; x < 3; ++x)
          for (int y = 0; y <= x; ++y, ++at) {
            const double v = sign[A] * sign[Bm] * w.RR[at];
            r.h[o + x][q + y] += v;
            if (x != y) r.h[o + y][q + x] += v;
          }
      }
    }
  }
  return r;
}
template <int N, int O = 2>
bm_jet::Jet<N, O> bm_weight_jet(const BmPairQ& w, int arm, int ve, int vc) {
  return bm_weight_jet<N, O>(w, arm, -1, ve, vc);
}

// The arm vector of atom e from centre c as coordinates 3 arm .. 3 arm + 2.
template <int N, int O>
void bm_arm_jets(bm_jet::Jet<N, O>* d, const double* R, int e, int c, int arm) {
  for (int x = 0; x < 3; ++x) d[x] = bm_jet::variable<N, O>(3 * arm + x, R[3 * e + x] - R[3 * c + x]);
}

// The derivatives of an energy E over A arms (atoms ends[0..A-1] minus the
// centre c, coordinates 0 .. 3A-1) and N - 3A sums, by the form of out.
template <int N, int A, int O>
void bm_multi_apply(const bm_jet::Jet<N, O>& E, int c, const int* ends, const BmSumVar* vars, BmTripleOut& out) {
  constexpr int M = N - 3 * A;
  const int n = out.n;
  if (out.form == 0) {
    for (int m = 0; m < M; ++m) out.gX[vars[m].kind][vars[m].atom] += E.g[3 * A + m];
    return;
  }
  int atoms[A + 1];
  atoms[0] = c;
  for (int e = 0; e < A; ++e) atoms[e + 1] = ends[e];
  if (out.form == 1) {
    for (int e = 0; e < A; ++e)
      for (int x = 0; x < 3; ++x) {
        out.g[3 * ends[e] + x] += E.g[3 * e + x];
        out.g[3 * c + x] -= E.g[3 * e + x];
      }
    return;
  }
  if constexpr (O >= 2) {
    // Absolute coordinates: an arm is +1 on its end atom and -1 on the centre.
    auto coef = [](int slot, int arm) { return slot == 0 ? -1.0 : (slot == arm + 1 ? 1.0 : 0.0); };
    for (int p = 0; p <= A; ++p)
      for (int q = 0; q <= A; ++q) {
        if (atoms[p] < atoms[q]) continue;
        double M9[9];
        for (int x = 0; x < 3; ++x)
          for (int y = 0; y < 3; ++y) {
            double v = 0;
            for (int a1 = 0; a1 < A; ++a1)
              for (int a2 = 0; a2 < A; ++a2) v += coef(p, a1) * coef(q, a2) * E.h[3 * a1 + x][3 * a2 + y];
            M9[3 * y + x] = v;
          }
        if (p == q) {
          for (int x = 0; x < 3; ++x)
            for (int y = 0; y <= x; ++y) {
              const int64_t a = 3 * atoms[p] + x, b = 3 * atoms[p] + y;
              out.H[a * (a + 1) / 2 + b] += M9[3 * y + x];
            }
        } else {
          bm_hadd_full(out.H, atoms[p], atoms[q], M9);
        }
      }
    for (int m = 0; m < M; ++m) {
      double* hX = out.hX[vars[m].kind];
      const int k = vars[m].atom;
      for (int e = 0; e < A; ++e) {
        double v[3];
        for (int x = 0; x < 3; ++x) v[x] = E.h[3 * e + x][3 * A + m];
        bm_col_pair(hX, n, k, ends[e], c, v);
      }
      for (int l = 0; l < M; ++l)
        bm_col_axpy(hX, n, k, E.h[3 * A + m][3 * A + l] / 2, out.dX[vars[l].kind], vars[l].atom);
    }
  }
}

template <int N, int O>
void bm_triple_apply(const bm_jet::Jet<N, O>& E, int c, int e0, int e1, const BmSumVar* vars, BmTripleOut& out) {
  const int ends[2] = {e0, e1};
  bm_multi_apply<N, 2, O>(E, c, ends, vars, out);
}

}  // namespace qv
