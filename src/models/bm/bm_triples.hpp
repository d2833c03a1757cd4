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
  int form;          // 0 energy, 1 gradient, 2 Hessian
  int n;
  double* g;         // gradient (form 1)
  double* H;         // packed Hessian (form 2)
  double* gX[6];     // sensitivities of s, so, sa, sb, sc, s8 (form 0)
  double* hX[6];     // mixed matrices (form 2)
  const double* dX[6];  // coordinate derivatives of the sums (form 2)
};

// One sum variable of a triple: kind (0 s, 1 so, 2 sa, 3 sb, 4 sc, 5 s8) and atom.
struct BmSumVar {
  int kind, atom;
};

// The pair weight w of (end, centre) as a jet: its arm at coordinates
// 3 arm .. 3 arm + 2, s_end and s_centre at the given variables.
template <int N>
bm_jet::Jet<N> bm_weight_jet(const BmPairQ& w, int arm, int ve, int vc) {
  bm_jet::Jet<N> r;
  r.v = w.v;
  const int o = 3 * arm;
  r.g[ve] = w.a;
  r.g[vc] = w.b;
  r.h[ve][ve] = w.aa;
  r.h[ve][vc] = r.h[vc][ve] = w.ab;
  r.h[vc][vc] = w.bb;
  int at = 0;
  for (int x = 0; x < 3; ++x) {
    r.g[o + x] = w.R[x];
    r.h[o + x][ve] = r.h[ve][o + x] = w.Ra[x];
    r.h[o + x][vc] = r.h[vc][o + x] = w.Rb[x];
    for (int y = 0; y <= x; ++y, ++at) r.h[o + x][o + y] = r.h[o + y][o + x] = w.RR[at];
  }
  return r;
}

// The arm vector of atom e from centre c as coordinates 3 arm .. 3 arm + 2.
template <int N>
void bm_arm_jets(bm_jet::Jet<N>* d, const double* R, int e, int c, int arm) {
  for (int x = 0; x < 3; ++x) d[x] = bm_jet::variable<N>(3 * arm + x, R[3 * e + x] - R[3 * c + x]);
}

// The derivatives of a triple's energy E with centre c and arms of atoms
// e0 and e1, by the form of out.
template <int N>
void bm_triple_apply(const bm_jet::Jet<N>& E, int c, int e0, int e1, const BmSumVar* vars, BmTripleOut& out) {
  constexpr int M = N - 6;
  const int n = out.n;
  if (out.form == 0) {
    for (int m = 0; m < M; ++m) out.gX[vars[m].kind][vars[m].atom] += E.g[6 + m];
    return;
  }
  const int atoms[3] = {c, e0, e1};
  if (out.form == 1) {
    for (int x = 0; x < 3; ++x) {
      out.g[3 * e0 + x] += E.g[x];
      out.g[3 * e1 + x] += E.g[3 + x];
      out.g[3 * c + x] -= E.g[x] + E.g[3 + x];
    }
    return;
  }
  // Absolute coordinates (centre, e0, e1): the arm blocks map by +1 on the
  // end atom and -1 on the centre.
  auto coef = [](int atom_slot, int arm) { return atom_slot == 0 ? -1.0 : (atom_slot == arm + 1 ? 1.0 : 0.0); };
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q) {
      // Only blocks (p, q) with atoms[p] >= atoms[q] in the packed lower triangle; a full 3x3 block each.
      if (atoms[p] < atoms[q]) continue;
      double M9[9];
      for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
          double v = 0;
          for (int A = 0; A < 2; ++A)
            for (int Bm = 0; Bm < 2; ++Bm) v += coef(p, A) * coef(q, Bm) * E.h[3 * A + x][3 * Bm + y];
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
    double v[3];
    for (int x = 0; x < 3; ++x) v[x] = E.h[x][6 + m];
    bm_col_pair(hX, n, k, e0, c, v);
    for (int x = 0; x < 3; ++x) v[x] = E.h[3 + x][6 + m];
    bm_col_pair(hX, n, k, e1, c, v);
    for (int l = 0; l < M; ++l) bm_col_axpy(hX, n, k, E.h[6 + m][6 + l] / 2, out.dX[vars[l].kind], vars[l].atom);
  }
}

}  // namespace qv
