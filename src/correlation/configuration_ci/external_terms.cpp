// Term kernels with two-electron integrals over external orbitals (Slater-
// Condon rules over the determinant of internal orbitals, then the particles
// of each spin ascending):
//   one internal difference x1/y1 beside external electrons on both sides:
//     mx(e', e) = sg [(e'e|x1y1) - (e'y1|ex1)] (same spin), mc(e', e) = sg (e'e|x1y1);
//   two same-spin pairs: H(e1'e2'; e1e2) = d(e2',e2) m(e1',e1) + d(e1',e1) m(e2',e2)
//     - d(e2',e1) m(e1',e2) - d(e1',e2) m(e2',e1), i.e. pack(m P + P m^T), P the
//     antisymmetric matrix of the pair block;
//   creation rule (one particle of x against a pair of y): H(e'; e1e2) = d(e',e2) g(e1) - d(e',e1) g(e2);
//   all-external terms: sum_{e3>e4} [(e1e3|e2e4) - (e1e4|e2e3)] T[e3e4] and
//     sum (eb eb'|ea ea') T[eb'][ea'].
// Proved by the products against the explicit matrix in
// tests/correlation/configuration_ci/class_products_test.cpp.
#include <algorithm>

#include "correlation/configuration_ci/class_kernels.hpp"
#include "correlation/configuration_ci/slater_condon.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Needs e1 > e2 >= 0 and numbers the pairs row by row without gaps: (1,0) gives 0, (2,0) gives 1,
// (2,1) gives 2, (3,1) gives 3 + 1 = 4. The running counters p and q of the all-external kernels
// walk the same order, so their blocks and these agree.
int64_t pair_index(int e1, int e2) { return int64_t{e1} * (e1 - 1) / 2 + e2; }

// m(e', e) at m[e' Nv + e] of one internal difference; exchange when X is given.
void difference_matrix(double* m, const double* Reeii, const double* Xeeii, int x1, int y1, int sg, int Ni, int Nv) {
  // The integral tables hold one Nv x Nv block per internal pair with y1 as the slow index: for Ni
  // = 3, x1 = 2, y1 = 1 the block is number 1 * 3 + 2 = 5 and starts at 5 Nv^2.
  const int64_t v = Nv, at = (int64_t{y1} * Ni + x1) * v * v;
  for (int e1 = 0; e1 < Nv; ++e1)   // e'
    for (int e = 0; e < Nv; ++e) {  // e
      // The table has e' running fastest while m has e running fastest, so this is a transposing
      // copy: with Nv = 2, m[2] (e' = 1, e = 0) comes from at + 1. m is in general not symmetric,
      // so mixing up the two orders would change the result.
      double x = Reeii[at + e * v + e1];
      // The exchange block has the same offset because its internal pair is stored in the order
      // [y1][x1] too. A null table leaves the Coulomb part alone, as needed when the external
      // electron has the other spin.
      if (Xeeii) x -= Xeeii[at + e * v + e1];
      m[e1 * v + e] = sg * x;
    }
}

// HT_X[e'] += sum_e m(e', e) T_Y[e], HT_Y[e] += sum_e' m(e', e) T_X[e'].
void one_particle(double* HTX, double* HTY, const double* TX, const double* TY, const double* m, int Nv) {
  // One pass serves both triangles of the symmetric Hamiltonian, m for X and its transpose for Y.
  // Both outputs are added to, so contributions of successive calls accumulate, and they must not
  // overlap the input vectors, which are still being read.
  const int64_t v = Nv;
  for (int e1 = 0; e1 < Nv; ++e1)
    for (int e = 0; e < Nv; ++e) {
      HTX[e1] += m[e1 * v + e] * TY[e];
      HTY[e] += m[e1 * v + e] * TX[e1];
    }
}

// The pair rule in both directions: HT_X += pack(m P_Y + P_Y m^T), HT_Y += pack(m^T P_X + P_X m).
void pair_rule(double* HTX, double* HTY, const double* TX, const double* TY, const double* m, int Nv, double* P) {
  // P is scratch for two Nv x Nv matrices: P itself and Q behind it. Both inputs are expanded to
  // full antisymmetric matrices first, which turns the four delta terms of the pair rule into
  // plain matrix products.
  const int64_t v = Nv;
  double* Q = P + v * v;
  auto unpack = [&](double* A, const double* T) {
    for (int e1 = 0; e1 < Nv; ++e1) {
      // The packed block has no entry for e1 = e2, yet the sums over c below pass through the
      // diagonal, so it has to be zeroed here.
      A[e1 * v + e1] = 0;
      for (int e2 = 0; e2 < e1; ++e2) {
        A[e1 * v + e2] = T[pair_index(e1, e2)];
        A[e2 * v + e1] = -T[pair_index(e1, e2)];
      }
    }
  };
  unpack(P, TY);
  unpack(Q, TX);
  // m P + P m^T is itself antisymmetric when P is, so the entries a > b carry the whole result.
  // For Nv = 2 and T_Y[0] = t the only entry (1,0) receives t (m[0][0] + m[1][1]): either particle
  // may scatter while the other stays.
  for (int a = 1; a < Nv; ++a)
    for (int b = 0; b < a; ++b) {
      double sx = 0, sy = 0;
      for (int c = 0; c < Nv; ++c) {
        sx += m[a * v + c] * P[c * v + b] + P[a * v + c] * m[b * v + c];
        // The Y direction uses the transposed matrix, hence c as the row index of m in both terms,
        // against c as the column index in the line for X.
        sy += m[c * v + a] * Q[c * v + b] + Q[a * v + c] * m[c * v + b];
      }
      HTX[pair_index(a, b)] += sx;
      HTY[pair_index(a, b)] += sy;
    }
}

// The creation rule with g in both directions.
void creation_rule(double* HTX, double* HTY, const double* TX, const double* TY, const double* g, int Nv) {
  // Each pair entry couples to two singles, with opposite signs for its larger and smaller index.
  // Pair (2,1) has p = 2: it adds g[2] T_Y[2] to HT_X[1] and subtracts g[1] T_Y[2] from HT_X[2],
  // and the same two factors carry T_X back into HT_Y[2].
  for (int e1 = 1; e1 < Nv; ++e1)
    for (int e2 = 0; e2 < e1; ++e2) {
      const int64_t p = pair_index(e1, e2);
      HTX[e2] += g[e1] * TY[p];
      HTY[p] += g[e1] * TX[e2];
      HTX[e1] -= g[e2] * TY[p];
      HTY[p] -= g[e2] * TX[e1];
    }
}

// (a q|r s) of Reiii at [s][r][q][a] for every a.
const double* reiii(const double* Reiii, int q, int r, int s, int Ni, int Nv) {
  // The external index is the fastest, so the result points at Nv contiguous values inside the
  // table and is not a block to free. With Ni = 2, q = 1, r = 0, s = 1 the offset is ((1 * 2 + 0)
  // * 2 + 1) Nv = 5 Nv.
  return Reiii + ((int64_t{s} * Ni + r) * Ni + q) * Nv;
}

// g(e) = sg [(e x2|x1 y1) - (e x1|x2 y1)] or sg (e x1|x1' y1').
void g_pair(double* g, const double* Reiii, int x1, int x2, int y1, int sg, int Ni, int Nv) {
  // The first pointer has x2 beside e and the second x1, so exchanging x1 and x2 flips the sign of
  // g. The caller's sg therefore has to belong to the order in which the two are passed.
  const double *a = reiii(Reiii, x2, x1, y1, Ni, Nv), *b = reiii(Reiii, x1, x2, y1, Ni, Nv);
  for (int e = 0; e < Nv; ++e) g[e] = sg * (a[e] - b[e]);
}
void g_single(double* g, const double* Reiii, int x1, int xb, int yb, int sg, int Ni, int Nv) {
  // Here x1 is the orbital that shares the charge distribution with e, and xb, yb form the other
  // one. The electrons have different spins, so there is no exchange term.
  const double* a = reiii(Reiii, x1, xb, yb, Ni, Nv);
  for (int e = 0; e < Nv; ++e) g[e] = sg * a[e];
}

// x a single (block over its other external index o), y an 11 block: g along the index the internal electron took.
// beta: HT_X[ea] += sum_eb g(eb) T_Y[eb][ea]; alpha: HT_X[eb] += sum_ea g(ea) T_Y[eb][ea].
void eleven(double* HTX, double* HTY, const double* TX, const double* TY, const double* g, int Nv, bool beta) {
  const int64_t v = Nv;
  for (int eb = 0; eb < Nv; ++eb)
    for (int ea = 0; ea < Nv; ++ea) {
      // The flag picks which index g runs over; the other one is the single's own index. For Nv =
      // 3, eb = 2, ea = 1 the block entry is 7: with beta set it adds g[2] T_Y[7] to HT_X[1],
      // otherwise g[1] T_Y[7] to HT_X[2].
      const double x = beta ? g[eb] : g[ea];
      const int o = beta ? ea : eb;
      HTX[o] += x * TY[eb * v + ea];
      HTY[eb * v + ea] += x * TX[o];
    }
}

}  // namespace

void gci2_H1010aR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeii,
                  const double* Xeeii, int x1, int y1, int sg, int Ni, int Nv) {
  if (Nv < 1) return;
  // The return above comes before the allocation, so an empty external space takes nothing from
  // the arena. The scratch matrix lives for this one call only.
  double* m = arena_alloc<double>(int64_t{Nv} * Nv);
  difference_matrix(m, Reeii, Xeeii, x1, y1, sg, Ni, Nv);
  one_particle(HTX, HTY, TX, TY, m, Nv);
  arena_free(m);
}

void gci2_H1010bR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeii, int x1, int y1,
                  int sg, int Ni, int Nv) {
  if (Nv < 1) return;
  double* m = arena_alloc<double>(int64_t{Nv} * Nv);
  // The null exchange table marks the external electron as having the other spin than the internal
  // difference; apart from that the steps are those of the same-spin kernel.
  difference_matrix(m, Reeii, nullptr, x1, y1, sg, Ni, Nv);
  one_particle(HTX, HTY, TX, TY, m, Nv);
  arena_free(m);
}

void gci2_H2020aR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeii,
                  const double* Xeeii, int x1, int y1, int sg, int Ni, int Nv) {
  // Two electrons of one spin need two different external orbitals, so with Nv < 2 the block has
  // no entries.
  if (Nv < 2) return;
  const int64_t w = int64_t{Nv} * Nv;
  // The block holds m and then the two matrices pair_rule unpacks into at m + w, hence three times
  // Nv^2.
  double* m = arena_alloc<double>(3 * w);
  difference_matrix(m, Reeii, Xeeii, x1, y1, sg, Ni, Nv);
  pair_rule(HTX, HTY, TX, TY, m, Nv, m + w);
  arena_free(m);
}

void gci2_H2020bR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeii, int x1, int y1,
                  int sg, int Ni, int Nv) {
  if (Nv < 2) return;
  const int64_t w = int64_t{Nv} * Nv;
  double* m = arena_alloc<double>(3 * w);
  difference_matrix(m, Reeii, nullptr, x1, y1, sg, Ni, Nv);
  pair_rule(HTX, HTY, TX, TY, m, Nv, m + w);
  arena_free(m);
}

namespace {

// 11 blocks with one internal difference: ma acts along the alpha index (same
// beta particle), mb along the beta index (same alpha particle).
void eleven_difference(double* HTX, double* HTY, const double* TX, const double* TY, const double* ma, const double* mb,
                       int Nv) {
  // The two particles are handled in separate sweeps because each matrix leaves the other
  // particle's index untouched. Every entry is thus reached by 2 Nv one-particle terms instead of
  // a product over both indices.
  const int64_t v = Nv;
  for (int eb = 0; eb < Nv; ++eb)
    for (int ea1 = 0; ea1 < Nv; ++ea1)
      for (int ea = 0; ea < Nv; ++ea) {
        HTX[eb * v + ea1] += ma[ea1 * v + ea] * TY[eb * v + ea];
        HTY[eb * v + ea] += ma[ea1 * v + ea] * TX[eb * v + ea1];
      }
  // The beta matrix element is fixed outside the ea loop, so the inner loop runs along contiguous
  // rows of all four blocks.
  for (int eb1 = 0; eb1 < Nv; ++eb1)
    for (int eb = 0; eb < Nv; ++eb) {
      const double x = mb[eb1 * v + eb];
      for (int ea = 0; ea < Nv; ++ea) {
        HTX[eb1 * v + ea] += x * TY[eb * v + ea];
        HTY[eb * v + ea] += x * TX[eb1 * v + ea];
      }
    }
}

}  // namespace

void gci2_H1111aR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeii,
                  const double* Xeeii, int x1, int y1, int sg, int Ni, int Nv) {
  if (Nv < 1) return;
  const int64_t w = int64_t{Nv} * Nv;
  double* mx = arena_alloc<double>(2 * w);
  // Both matrices come from the same internal pair. The one with exchange goes to the alpha index,
  // the electron of the same spin as the difference, and the Coulomb-only one to the beta index.
  difference_matrix(mx, Reeii, Xeeii, x1, y1, sg, Ni, Nv);
  difference_matrix(mx + w, Reeii, nullptr, x1, y1, sg, Ni, Nv);
  eleven_difference(HTX, HTY, TX, TY, mx, mx + w, Nv);
  arena_free(mx);
}

void gci2_H1111bR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeii,
                  const double* Xeeii, int x1, int y1, int sg, int Ni, int Nv) {
  if (Nv < 1) return;
  const int64_t w = int64_t{Nv} * Nv;
  double* mx = arena_alloc<double>(2 * w);
  difference_matrix(mx, Reeii, Xeeii, x1, y1, sg, Ni, Nv);
  difference_matrix(mx + w, Reeii, nullptr, x1, y1, sg, Ni, Nv);
  // The mirror case: the internal difference has beta spin, so the matrix with exchange is passed
  // second and acts along eb.
  eleven_difference(HTX, HTY, TX, TY, mx + w, mx, Nv);
  arena_free(mx);
}

void gci2_H0010aR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reiii, int x1, int x2,
                  int y1, int sg, int Ni, int Nv) {
  // The X configuration has no external electron, so its block is the single number at index 0.
  // The values are those of g_pair, formed on the fly without scratch.
  const double *a = reiii(Reiii, x2, x1, y1, Ni, Nv), *b = reiii(Reiii, x1, x2, y1, Ni, Nv);
  for (int e = 0; e < Nv; ++e) {
    const double H = sg * (a[e] - b[e]);
    HTX[0] += H * TY[e];
    HTY[e] += H * TX[0];
  }
}

void gci2_H0010bR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reiii, int x1, int xb,
                  int yb, int sg, int Ni, int Nv) {
  const double* a = reiii(Reiii, x1, xb, yb, Ni, Nv);
  for (int e = 0; e < Nv; ++e) {
    HTX[0] += sg * a[e] * TY[e];
    HTY[e] += sg * a[e] * TX[0];
  }
}

void gci2_H1011aR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reiii, int xa, int xb,
                  int ya, int sg, int Ni, int Nv) {
  if (Nv < 1) return;
  double* g = arena_alloc<double>(Nv);
  // xb is passed in the place next to the external index because the beta electron is the one that
  // goes out, while xa and ya form the internal alpha distribution. The block of X keeps its alpha
  // index, which is why the flag for eleven is true.
  g_single(g, Reiii, xb, xa, ya, sg, Ni, Nv);  // (eb xb|xa ya)
  eleven(HTX, HTY, TX, TY, g, Nv, true);
  arena_free(g);
}

void gci2_H1011bR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reiii, int x1, int x2,
                  int y1, int sg, int Ni, int Nv) {
  if (Nv < 1) return;
  double* g = arena_alloc<double>(Nv);
  // All three internal orbitals share the spin of the electron that goes out, so direct and
  // exchange parts both enter. That electron lands on the eb index, leaving ea to X.
  g_pair(g, Reiii, x1, x2, y1, sg, Ni, Nv);
  eleven(HTX, HTY, TX, TY, g, Nv, true);
  arena_free(g);
}

void gci2_H0111aR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reiii, int x1, int x2,
                  int y1, int sg, int Ni, int Nv) {
  if (Nv < 1) return;
  double* g = arena_alloc<double>(Nv);
  g_pair(g, Reiii, x1, x2, y1, sg, Ni, Nv);
  // With the flag false g runs along ea and the single keeps eb.
  eleven(HTX, HTY, TX, TY, g, Nv, false);
  arena_free(g);
}

void gci2_H0111bR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reiii, int xa, int xb,
                  int yb, int sg, int Ni, int Nv) {
  if (Nv < 1) return;
  double* g = arena_alloc<double>(Nv);
  g_single(g, Reiii, xa, xb, yb, sg, Ni, Nv);  // (ea xa|xb yb)
  eleven(HTX, HTY, TX, TY, g, Nv, false);
  arena_free(g);
}

void gci2_H1020aR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reiii, int x1, int x2,
                  int y1, int sg, int Ni, int Nv) {
  if (Nv < 2) return;
  double* g = arena_alloc<double>(Nv);
  g_pair(g, Reiii, x1, x2, y1, sg, Ni, Nv);
  // Both external electrons of Y have one spin, so g may end on either member of the pair, and
  // creation_rule supplies the two signed terms.
  creation_rule(HTX, HTY, TX, TY, g, Nv);
  arena_free(g);
}

void gci2_H1020bR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reiii, int x1, int xb,
                  int yb, int sg, int Ni, int Nv) {
  if (Nv < 2) return;
  double* g = arena_alloc<double>(Nv);
  g_single(g, Reiii, x1, xb, yb, sg, Ni, Nv);
  creation_rule(HTX, HTY, TX, TY, g, Nv);
  arena_free(g);
}

void gci2_H0020R(double* HTX, double* HTY, const double* TX, const double* TY, const double* Xeeii, int x1, int x2,
                 int sg, int Ni, int Nv) {
  const int64_t v = Nv;
  const double* X = Xeeii + (int64_t{x1} * Ni + x2) * v * v;  // [x1][x2][b][a] = (a x1|b x2)
  for (int e1 = 1; e1 < Nv; ++e1)
    for (int e2 = 0; e2 < e1; ++e2) {
      // With the layout above this is sg [(e2 x1|e1 x2) - (e1 x1|e2 x2)]. It changes sign when x1
      // and x2 are exchanged, so their order must match sg.
      const double H = sg * (X[e1 * v + e2] - X[e2 * v + e1]);
      const int64_t p = pair_index(e1, e2);
      HTX[0] += H * TY[p];
      HTY[p] += H * TX[0];
    }
}

void gci2_H0011R(double* HTX, double* HTY, const double* TX, const double* TY, const double* Xeeii, int xa, int xb,
                 int sg, int Ni, int Nv) {
  const int64_t w = int64_t{Nv} * Nv;
  const double* X = Xeeii + (int64_t{xa} * Ni + xb) * w;  // [xa][xb][eb][ea] = (ea xa|eb xb)
  // Table block and vector block are both laid out as eb Nv + ea, so one running index serves
  // both. Opposite spins leave no exchange term.
  for (int64_t k = 0; k < w; ++k) {
    HTX[0] += sg * X[k] * TY[k];
    HTY[k] += sg * X[k] * TX[0];
  }
}

void gci2_H1001R(double* HTX, double* HTY, const double* TX, const double* TY, const double* Xeeii, int xb, int ya,
                 int sg, int Ni, int Nv) {
  const int64_t v = Nv;
  const double* X = Xeeii + (int64_t{ya} * Ni + xb) * v * v;  // [ya][xb][eb][ea'] = (ea' ya|eb xb)
  // The two singles have external electrons of different spin, so no index is shared and the full
  // Nv x Nv block acts as a matrix between them: its rows eb belong to Y, its columns ea to X.
  for (int eb = 0; eb < Nv; ++eb)
    for (int ea = 0; ea < Nv; ++ea) {
      const double H = sg * X[eb * v + ea];
      HTX[ea] += H * TY[eb];
      HTY[eb] += H * TX[ea];
    }
}

void gci2_H2011R(double* HTX, double* HTY, const double* TX, const double* TY, const double* Xeeii, int xb, int ya,
                 int sg, int Ni, int Nv) {
  if (Nv < 2) return;
  const int64_t v = Nv;
  const double* X = Xeeii + (int64_t{ya} * Ni + xb) * v * v;  // M(e, eb) = sg (e ya|eb xb) = sg X[eb][e]
  for (int e1 = 1; e1 < Nv; ++e1)
    for (int e2 = 0; e2 < e1; ++e2) {
      const int64_t p = pair_index(e1, e2);
      // The ea electron of Y must coincide with one member of the pair, and the other member is
      // coupled to eb. For Nv = 2 the one pair (1,0) collects sg X[eb][1] T_Y[2 eb] - sg X[eb][0]
      // T_Y[2 eb + 1] over eb = 0, 1.
      for (int eb = 0; eb < Nv; ++eb) {
        // eb Nv + ea with ea = e2 takes M(e1, eb), with ea = e1 takes -M(e2, eb).
        const double a = sg * X[eb * v + e1], b = -sg * X[eb * v + e2];
        HTX[p] += a * TY[eb * v + e2] + b * TY[eb * v + e1];
        HTY[eb * v + e2] += a * TX[p];
        HTY[eb * v + e1] += b * TX[p];
      }
    }
}

void gci2_H0211R(double* HTX, double* HTY, const double* TX, const double* TY, const double* Xeeii, int xa, int yb,
                 int sg, int Ni, int Nv) {
  if (Nv < 2) return;
  const int64_t v = Nv;
  const double* X = Xeeii + (int64_t{yb} * Ni + xa) * v * v;  // M(e, ea) = sg (e yb|ea xa) = sg X[ea][e]
  for (int e1 = 1; e1 < Nv; ++e1)
    for (int e2 = 0; e2 < e1; ++e2) {
      const int64_t p = pair_index(e1, e2);
      for (int ea = 0; ea < Nv; ++ea) {
        // eb = e2 takes M(e1, ea), eb = e1 takes -M(e2, ea).
        const double a = sg * X[ea * v + e1], b = -sg * X[ea * v + e2];
        // The spins are exchanged against gci2_H2011R, so the pair member now stands in the slow
        // eb position of the block and ea is the summed index.
        HTX[p] += a * TY[e2 * v + ea] + b * TY[e1 * v + ea];
        HTY[e2 * v + ea] += a * TX[p];
        HTY[e1 * v + ea] += b * TX[p];
      }
    }
}

void gci2_H1011R(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeei, int xb, int sg,
                 int Nv) {
  const int64_t v = Nv;
  // Only one index of this table is internal and it is the slowest, so the offset is xb Nv^3 and
  // Ni is not needed.
  const double* R = Reeei + int64_t{xb} * v * v * v;  // [xb][eb][ea][ea'] = (ea' ea|eb xb)
  for (int eb = 0; eb < Nv; ++eb)
    for (int ea = 0; ea < Nv; ++ea)
      for (int e1 = 0; e1 < Nv; ++e1) {
        const double H = sg * R[(eb * v + ea) * v + e1];
        HTX[e1] += H * TY[eb * v + ea];
        HTY[eb * v + ea] += H * TX[e1];
      }
}

void gci2_H0111R(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeei, int xa, int sg,
                 int Nv) {
  const int64_t v = Nv;
  const double* R = Reeei + int64_t{xa} * v * v * v;  // [xa][ea][eb][eb'] = (eb' eb|ea xa)
  for (int eb = 0; eb < Nv; ++eb)
    for (int ea = 0; ea < Nv; ++ea)
      for (int e1 = 0; e1 < Nv; ++e1) {
        // The table has ea before eb, while the vector blocks keep eb slow. The two index
        // expressions differ on purpose and must not be unified.
        const double H = sg * R[(ea * v + eb) * v + e1];
        HTX[e1] += H * TY[eb * v + ea];
        HTY[eb * v + ea] += H * TX[e1];
      }
}

void gci2_H1020R(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeei, int x1, int sg,
                 int Nv) {
  const int64_t v = Nv;
  const double* R = Reeei + int64_t{x1} * v * v * v;  // [x1][d][b][a] = (ab|d x1)
  for (int e1 = 1; e1 < Nv; ++e1)
    for (int e2 = 0; e2 < e1; ++e2) {
      const int64_t p = pair_index(e1, e2);
      for (int e = 0; e < Nv; ++e) {
        // In the stored order this is sg [(e e2|e1 x1) - (e e1|e2 x1)], antisymmetric in the pair
        // as its packed storage requires. Both terms are read for every e, since no orbital has to
        // coincide here.
        const double H = sg * (R[(e1 * v + e2) * v + e] - R[(e2 * v + e1) * v + e]);
        HTX[e] += H * TY[p];
        HTY[p] += H * TX[e];
      }
    }
}

void gci2_H2020RN(double* HT, const double* T, const double* R, int Ni, int Nv, int n) {
  if (Nv <= 1) return;
  const int64_t P = int64_t{Nv} * (Nv - 1) / 2;
  double* row = arena_alloc<double>(P);
  // One row of antisymmetrised integrals per pair e1 > e2, kept for every configuration.
  for (int e1 = 1, p = 0; e1 < Nv; ++e1)
    for (int e2 = 0; e2 < e1; ++e2, ++p) {
      // Rows are dealt out by p mod Nproc: with four processes, process 1 does p = 1, 5, 9 and so
      // on. HT then holds only this process's rows, and the product is complete once the shares
      // are summed. p advances in the loop header, so skipped rows still count.
      if (p % Nproc != Iproc) continue;
      // q follows pair_index order, so row[q] lines up with t[q]. External orbitals come after the
      // Ni internal ones in the integral numbering, hence the shift in every argument.
      for (int e3 = 1, q = 0; e3 < Nv; ++e3)
        for (int e4 = 0; e4 < e3; ++e4, ++q)
          row[q] = gci_R(R, Ni + e1, Ni + e3, Ni + e2, Ni + e4) - gci_R(R, Ni + e1, Ni + e4, Ni + e2, Ni + e3);
      // The n configurations lie one after another, P values each. Building the row once costs P
      // integral differences, and each configuration then needs just a dot product.
      for (int c = 0; c < n; ++c) {
        const double* t = T + c * P;
        double s = 0;
        for (int64_t q = 0; q < P; ++q) s += row[q] * t[q];
        HT[c * P + p] += s;
      }
    }
  arena_free(row);
}

void gci2_H1111RN(double* HT, const double* T, const double* R, int Ni, int Nv, int n) {
  if (Nv < 1) return;
  const int64_t v = Nv, w = v * v;
  double* B = arena_alloc<double>(w);
  // The slow index eb is dealt out by stepping from Iproc, so a process fills whole rows of Nv
  // values and the blocks again have to be summed over the processes.
  for (int eb = Iproc; eb < Nv; eb += Nproc)
    for (int eb1 = 0; eb1 < Nv; ++eb1) {
      for (int ea = 0; ea < Nv; ++ea)
        for (int ea1 = 0; ea1 < Nv; ++ea1) B[ea * v + ea1] = gci_R(R, Ni + eb, Ni + eb1, Ni + ea, Ni + ea1);
      for (int c = 0; c < n; ++c) {
        // Configuration c, row eb1 of its block: for Nv = 4, c = 2, eb1 = 3 the offset is 2 * 16 +
        // 3 * 4 = 44. B then acts on this row as a matrix over the alpha index.
        const double* t = T + c * w + eb1 * v;
        double* ht = HT + c * w + eb * v;
        for (int ea = 0; ea < Nv; ++ea) {
          double s = 0;
          for (int ea1 = 0; ea1 < Nv; ++ea1) s += B[ea * v + ea1] * t[ea1];
          ht[ea] += s;
        }
      }
    }
  arena_free(B);
}

// Gives the same sums as gci2_H2020RN up to rounding, with the same division of rows, but takes no
// scratch: each integral difference is applied to all n configurations at once, stepping through T
// and HT in strides of P.
void gci2_H2020RN_1(double* HT, const double* T, const double* R, int Ni, int Nv, int n) {
  const int64_t P = int64_t{Nv} * (Nv - 1) / 2;
  for (int e1 = 1, p = 0; e1 < Nv; ++e1)
    for (int e2 = 0; e2 < e1; ++e2, ++p) {
      if (p % Nproc != Iproc) continue;
      for (int e3 = 1, q = 0; e3 < Nv; ++e3)
        for (int e4 = 0; e4 < e3; ++e4, ++q) {
          const double x = gci_R(R, Ni + e1, Ni + e3, Ni + e2, Ni + e4) - gci_R(R, Ni + e1, Ni + e4, Ni + e2, Ni + e3);
          for (int c = 0; c < n; ++c) HT[c * P + p] += x * T[c * P + q];
        }
    }
}

// The counterpart of gci2_H1111RN without the scratch matrix. Each integral is fetched once and
// spread over the configurations, whose blocks are w apart.
void gci2_H1111RN_1(double* HT, const double* T, const double* R, int Ni, int Nv, int n) {
  const int64_t v = Nv, w = v * v;
  for (int eb = Iproc; eb < Nv; eb += Nproc)
    for (int ea = 0; ea < Nv; ++ea)
      for (int eb1 = 0; eb1 < Nv; ++eb1)
        for (int ea1 = 0; ea1 < Nv; ++ea1) {
          const double x = gci_R(R, Ni + eb, Ni + eb1, Ni + ea, Ni + ea1);
          for (int c = 0; c < n; ++c) HT[c * w + eb * v + ea] += x * T[c * w + eb1 * v + ea1];
        }
}

void gci2_H2020R(double* HT, const double* T, const double* R, int Ni, int Nv) {
  // One configuration and no division among processes: the caller gets every row. Summing HT over
  // processes that all ran this would count the term Nproc times.
  for (int e1 = 1, p = 0; e1 < Nv; ++e1)
    for (int e2 = 0; e2 < e1; ++e2, ++p)
      for (int e3 = 1, q = 0; e3 < Nv; ++e3)
        for (int e4 = 0; e4 < e3; ++e4, ++q)
          HT[p] += (gci_R(R, Ni + e1, Ni + e3, Ni + e2, Ni + e4) - gci_R(R, Ni + e1, Ni + e4, Ni + e2, Ni + e3)) * T[q];
}

void gci2_H1111R(double* HT, const double* T, const double* R, int Ni, int Nv) {
  // Also the full block for one configuration on the calling process, with Nv^4 integral fetches
  // and nothing kept between them.
  const int64_t v = Nv;
  for (int eb = 0; eb < Nv; ++eb)
    for (int ea = 0; ea < Nv; ++ea)
      for (int eb1 = 0; eb1 < Nv; ++eb1)
        for (int ea1 = 0; ea1 < Nv; ++ea1)
          HT[eb * v + ea] += gci_R(R, Ni + eb, Ni + eb1, Ni + ea, Ni + ea1) * T[eb1 * v + ea1];
}

}  // namespace qv
