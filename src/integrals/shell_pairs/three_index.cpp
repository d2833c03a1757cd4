// Three-index Coulomb integrals by the Hermite scheme:
//   (k_i|ab_j) = sum_t,t' E_ab,j(t) (-1)^deg(t') E_k,i(t') R_(t+t')(P - C),
// Boys values s sqrt(mu) (-2 mu)^n F_n(mu |P - C|^2), s = K_ab K_k/(2 pi^(5/2)),
// mu = p a/(p + a). The fit side goes through the cube once per fit function
// (its parity sign folded in, coulomb_work.hpp) and is dotted with every pair
// function; the derivative forms dot the same rows with the derivative sets,
// and the D form first weighs them with the fit-side density.
// Contraction is split as in the four-index blocks: over the fit shells per
// primitive combination, over the pair's two shells once per pair record;
// exact-zero coefficients and products are skipped.
// add_VLLL turns the sum around: each fit function of the class (every
// component of every fit shell, its coefficient folded in) is one lane of a
// row per pair Hermite term, filled from the degree-lk corner of the cube only
// (a one-centre solid harmonic has nothing below its degree), so one pass
// over those rows gives a record's values for all fit shells at once. Where
// both pair shells have l > 0 and records outnumber the contracted pairs,
// the pair side is not the record's arrays but the Cartesian powers about
// the centre of the higher l (products of one-dimensional expansions: few
// terms), summed per contracted pair; the pair functions are fixed
// combinations of those powers (binomial shift to the other centre, then the
// solid harmonics), applied once per contracted pair at the end.
//
// Tests: tests/integrals/shell_pairs/three_index_test.cpp (four-index
// equivalence with an exponent-0 s, closed forms, finite differences).
#include "integrals/shell_pairs/three_index.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/boys.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/auxiliary/hermite_packed.hpp"
#include "integrals/shell_pairs/coulomb_work.hpp"
#include "integrals/shell_pairs/pair_expansion.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// The fit rows W_i (nk x ld, ld = hermite_ld(L)) of one combination, handed
// to consume(W, pad area, ld); false when screened.
template <class Consume>
bool fit_rows(const PrimitivePair* fit, const PrimitivePair* pair, int nk, int nab, Threshold threshold,
              Consume consume) {
  const double mu = pair->p * fit->p / (pair->p + fit->p);
  const double s = kInvTwoPi52 * pair->prefactor * fit->prefactor;
  if (threshold.value >= std::fabs(std::sqrt(mu) * s)) return false;
  const int L = pair->L, lk = fit->L, m = L + lk;
  assert(L >= 0 && L <= kPairMaxDegree && lk >= 0 && lk <= kPairMaxL && m <= kBoysMaxOrder);
  const double Q[3] = {pair->centre[0] - fit->centre[0], pair->centre[1] - fit->centre[1],
                       pair->centre[2] - fit->centre[2]};
  const int ld = hermite_ld(L);
  CoulombScratch w(int64_t{nk + nab} * ld + side_work(lk, L));
  double* W = w.work;
  double* pad = W + int64_t{nk} * ld;
  Fint(w.boys, m, Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2], mu, s);
  Wint(w.cube, w.boys, Q, m);
  side_values(W, w.cube, fit->density, h3(lk), nk, lk, L, Parity::kSource, pad + int64_t{nab} * ld);
  consume(W, pad, ld);
  return true;
}

struct Counts {
  int nK, nA, nB;
  int g;  // s(lk) s(la) s(lb)
};

Counts counts(const AtomicBasisBlock* basK, const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, int lk,
              int la, int lb) {
  assert(lk >= 0 && lk <= kPairMaxL && la >= 0 && la <= kPairMaxL && lb >= 0 && lb <= kPairMaxL);
  return {shell_count(basK, lk), shell_count(basA, la), shell_count(basB, lb),
          (2 * lk + 1) * (2 * la + 1) * (2 * lb + 1)};
}

// Forward contraction of a core giving gp doubles per combination.
template <class Core>
void forward(double* out, int64_t gp, const PrimitivePair* fits, const PrimitivePair* pairs,
             const AtomicBasisBlock* basK, const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, int nfits,
             int npairs, int lk, int la, int lb, const Counts& n, Core core) {
  const int64_t per = int64_t{n.nK} * gp;  // one (c_B, c_A) block
  clear(out, int64_t{n.nB} * n.nA * per, 0.0);
  if (nfits <= 0 || npairs <= 0 || per == 0) return;
  double* acc = arena_alloc<double>(per + gp);
  double* T = acc + per;
  for (int r = 0; r < npairs; ++r) {
    const PrimitivePair& pair = pairs[r];
    clear(acc, per, 0.0);
    bool filled = false;
    for (int f = 0; f < nfits; ++f) {
      if (core(T, &fits[f], &pair) != 0) continue;
      const double* cK = coef_row(basK, fits[f].prim_a, lk);
      for (int c = 0; c < n.nK; ++c)
        if (cK[c] != 0.0) {
          add(acc + c * gp, T, gp, cK[c]);
          filled = true;
        }
    }
    if (!filled || n.nA == 0 || n.nB == 0) continue;
    const double* cA = coef_row(basA, pair.prim_a, la);
    const double* cB = coef_row(basB, pair.prim_b, lb);
    for (int b = 0; b < n.nB; ++b)
      for (int a = 0; a < n.nA; ++a) {
        const double w = cA[a] * cB[b];
        if (w != 0.0) add(out + (int64_t{b} * n.nA + a) * per, acc, per, w);
      }
  }
  arena_free(acc);
}

// The pair side of add_VLLL for shells la, lb: pair function mab = sA +
// (2la+1) sB is sum_e M[mab][e] (x - X)^e G_a G_b over the powers e of
// degree lo..hi about the centre X of the higher l, through
// (x - Y)^j = sum_k binom(j, k) (x - X)^k D^(j-k), D = X - Y, for the
// powers on the other centre Y. Which M entries exist, and each as a sum of
// weights times powers of D, depends on la and lb only: one plan per (la, lb)
// per process, made on first use.
struct TransferPlan {
  bool made = false;
  int lo = 0, hi = 0, ne = 0;
  // Power e (packed position lo's first + e): Hermite terms upos[ebeg[e]] ..
  // of the pair, their one-dimensional entries t + (hi+1) e_x in ix (iy, iz).
  std::vector<int32_t> ebeg, upos, ix, iy, iz;
  // Pair function mab: entries mbeg[mab] .. of M, at powers mpos.
  std::vector<int32_t> mbeg, mpos;
  // M entry slot[k] += weight[k] D_x^dx[k] D_y^dy[k] D_z^dz[k].
  std::vector<int32_t> slot;
  std::vector<int8_t> dx, dy, dz;
  std::vector<double> weight;
  // An entry of top degree (no power of D): its function, power and value.
  int jtop = 0, utop = 0;
  double wtop = 0.0;
};

void make_plan(TransferPlan& P, int la, int lb) {
  const bool onA = la >= lb;
  const int nA = 2 * la + 1, nB = 2 * lb + 1, nab = nA * nB;
  P.lo = onA ? la : lb;
  P.hi = la + lb;
  const int e0 = cartoff(P.lo);
  P.ne = cartoff(P.hi + 1) - e0;
  const int32_t* cpos = cartpos_table();
  for (int d = P.lo; d <= P.hi; ++d) {
    const int8_t* cl = cartlist(d);
    for (int q = 0; q < ncart(d); ++q) {
      P.ebeg.push_back(static_cast<int32_t>(P.upos.size()));
      const int px = cl[3 * q], py = cl[3 * q + 1], pz = cl[3 * q + 2];
      for (int tz = 0; tz <= pz; ++tz)
        for (int ty = 0; ty <= py; ++ty)
          for (int tx = 0; tx <= px; ++tx) {
            P.upos.push_back(cpos[tx + 23 * ty + 529 * tz]);
            P.ix.push_back(tx + (P.hi + 1) * px);
            P.iy.push_back(ty + (P.hi + 1) * py);
            P.iz.push_back(tz + (P.hi + 1) * pz);
          }
    }
  }
  P.ebeg.push_back(static_cast<int32_t>(P.upos.size()));
  double binom[kPairMaxL + 1][kPairMaxL + 1];
  for (int j = 0; j <= kPairMaxL; ++j) {
    binom[j][0] = binom[j][j] = 1.0;
    for (int q = 1; q < j; ++q) binom[j][q] = binom[j - 1][q - 1] + binom[j - 1][q];
  }
  const double* TA = harmonic_weights(la);
  const double* TB = harmonic_weights(lb);
  const int8_t* ca = cartlist(la);
  const int8_t* cb = cartlist(lb);
  std::vector<int32_t> at(int64_t{nab} * P.ne, -1);  // (mab, e) -> term list of the entry
  std::vector<double> top(int64_t{nab} * P.ne, 0.0);
  struct Term {
    int32_t entry;
    int8_t d[3];
    double w;
  };
  std::vector<Term> terms;
  for (int ib = 0; ib < ncart(lb); ++ib)
    for (int sB = 0; sB < nB; ++sB) {
      const double wB = TB[sB + nB * ib];
      if (wB == 0.0) continue;
      for (int ia = 0; ia < ncart(la); ++ia)
        for (int sA = 0; sA < nA; ++sA) {
          const double wA = TA[sA + nA * ia];
          if (wA == 0.0) continue;
          const int8_t* f = onA ? ca + 3 * ia : cb + 3 * ib;  // powers on X
          const int8_t* g = onA ? cb + 3 * ib : ca + 3 * ia;  // powers on Y
          for (int kz = 0; kz <= g[2]; ++kz)
            for (int ky = 0; ky <= g[1]; ++ky)
              for (int kx = 0; kx <= g[0]; ++kx) {
                const int e = cpos[(f[0] + kx) + 23 * (f[1] + ky) + 529 * (f[2] + kz)] - e0;
                const int32_t entry = (sB * nA + sA) * P.ne + e;
                const double w = wB * wA * binom[g[0]][kx] * binom[g[1]][ky] * binom[g[2]][kz];
                terms.push_back({entry,
                                 {static_cast<int8_t>(g[0] - kx), static_cast<int8_t>(g[1] - ky),
                                  static_cast<int8_t>(g[2] - kz)},
                                 w});
                at[entry] = 0;
                if (kx == g[0] && ky == g[1] && kz == g[2]) top[entry] += w;
              }
        }
    }
  for (int mab = 0; mab < nab; ++mab) {
    P.mbeg.push_back(static_cast<int32_t>(P.mpos.size()));
    for (int e = 0; e < P.ne; ++e)
      if (at[int64_t{mab} * P.ne + e] >= 0) {
        at[int64_t{mab} * P.ne + e] = static_cast<int32_t>(P.mpos.size());
        P.mpos.push_back(e);
      }
  }
  P.mbeg.push_back(static_cast<int32_t>(P.mpos.size()));
  for (const Term& t : terms) {
    P.slot.push_back(at[t.entry]);
    P.dx.push_back(t.d[0]);
    P.dy.push_back(t.d[1]);
    P.dz.push_back(t.d[2]);
    P.weight.push_back(t.w);
  }
  // The largest top-degree entry: where a record's array gives its scale back.
  const int first_top = P.ne - ncart(P.hi);
  P.utop = first_top;
  for (int mab = 0; mab < nab; ++mab)
    for (int e = first_top; e < P.ne; ++e)
      if (std::fabs(top[int64_t{mab} * P.ne + e]) > std::fabs(P.wtop)) {
        P.wtop = top[int64_t{mab} * P.ne + e];
        P.jtop = mab;
        P.utop = e;
      }
  P.made = true;
}

const TransferPlan& transfer_plan(int la, int lb) {
  static TransferPlan plans[kPairMaxL + 1][kPairMaxL + 1];
  assert(la >= 0 && la <= kPairMaxL && lb >= 0 && lb <= kPairMaxL);
  TransferPlan& P = plans[la][lb];
  if (!P.made) make_plan(P, la, lb);
  return P;
}

// One-dimensional Hermite coefficients E[e (n+1) + t] of (x - X)^e times a
// Gaussian of exponent p about its centre, e, t <= n; XP = X - P (the rule
// of hermite_coefficients.cpp with no power on the other centre).
inline void power_row(double* E, int n, double XP, double p) {
  const double h = 0.5 / p;
  const int s = n + 1;
  for (int t = 0; t < s * s; ++t) E[t] = 0.0;
  E[0] = 1.0;
  for (int e = 1; e <= n; ++e) {
    const double* in = E + (e - 1) * s;
    double* out = E + e * s;
    for (int t = 0; t <= e; ++t)
      out[t] = (t > 0 ? h * in[t - 1] : 0.0) - XP * in[t] + (t + 1 < e ? (t + 1) * in[t + 1] : 0.0);
  }
}

}  // namespace

int Vakaiaj(double* out, const PrimitivePair* fit, const PrimitivePair* pair, int nk, int nab, Threshold threshold) {
  const bool done = fit_rows(fit, pair, nk, nab, threshold, [&](const double* W, double* pad, int ld) {
    pad_rows(pad, pair->density, h3(pair->L), nab, pair->L);
    dot_rows(out, 1, nk, W, nk, pad, nab, ld);
  });
  return done ? 0 : 1;
}

int Vakaiaxj(double* out, const PrimitivePair* fit, const PrimitivePair* pair, int nk, int nab,
             Threshold threshold) {
  const bool done = fit_rows(fit, pair, nk, nab, threshold, [&](const double* W, double* pad, int ld) {
    const int H = h3(pair->L);
    for (int d = 0; d < 7; ++d) {
      pad_rows(pad, pair->density + d * H, 7 * int64_t{H}, nab, pair->L);
      dot_rows(out + int64_t{d} * nab * nk, 1, nk, W, nk, pad, nab, ld);
    }
  });
  return done ? 0 : 1;
}

int VakaiaxjD(const double* dfit, double* grad, const PrimitivePair* fit, const PrimitivePair* pair, int nk, int nab,
              Threshold threshold) {
  const bool done = fit_rows(fit, pair, nk, nab, threshold, [&](const double* W, double* pad, int ld) {
    // pad (nab rows) takes Y_j = sum_i dfit[j nk + i] W_i.
    weigh_rows(pad, dfit, W, nab, nk, ld, 1);
    const int H = h3(pair->L);
    for (int d = 1; d <= 6; ++d) {
      double s = 0.0;
      for (int j = 0; j < nab; ++j) s += dot(pad + int64_t{j} * ld, pair->density + (7 * int64_t{j} + d) * H, H);
      grad[d - 1] += s;
    }
  });
  return done ? 0 : 1;
}

void add_VLLL(double* out, const PrimitivePair* fits, const PrimitivePair* pairs, const AtomicBasisBlock* basK,
              const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, const double* RA, const double* RB,
              Threshold threshold, int nfits, int npairs, int lk, int la, int lb) {
  const Counts n = counts(basK, basA, basB, lk, la, lb);
  const int nk = 2 * lk + 1, nab = (2 * la + 1) * (2 * lb + 1);
  const int64_t per = int64_t{n.nK} * n.g;
  clear(out, int64_t{n.nB} * n.nA * per, 0.0);
  if (nfits <= 0 || npairs <= 0 || per == 0 || n.nA == 0 || n.nB == 0) return;
  const int hi = la + lb, H = h3(hi);
  assert(hi <= kPairMaxDegree && lk <= kPairMaxL && hi + lk <= kBoysMaxOrder);
  const TransferPlan& P = transfer_plan(la, lb);
  const bool onA = la >= lb;
  const double* X = onA ? RA : RB;
  const double* Y = onA ? RB : RA;
  const int e0 = cartoff(P.lo), ne = P.ne;
  const int nnz = static_cast<int>(P.upos.size()), nm = static_cast<int>(P.mpos.size());
  const int Hk = h3(lk), first = cartoff(lk), terms = cartoff(lk + 1) - first;
  const double parity = lk % 2 == 0 ? 1.0 : -1.0;
  const int32_t* Kx = cube_offsets();
  // Every fit function of the class is one lane: lane c nk + i for component
  // i of fit shell c, lanes padded to a multiple of 4.
  const int lanes = n.nK * nk, ld = (lanes + 3) & ~3;
  const int64_t ncombo = int64_t{n.nA} * n.nB;
  // The powers pay where records outnumber the contracted pairs and both
  // shells have l > 0 (a shift to transfer); else the records' own arrays
  // go over the rows (one dense pass each).
  const bool transfer = la > 0 && lb > 0 && npairs > ncombo;
  const int64_t table = int64_t{terms} * H, block = int64_t{transfer ? ne : nab} * ld;
  const int64_t oned = 3 * int64_t{hi + 1} * (hi + 1);
  const int64_t reals = int64_t{H} * ld + block * ncombo + int64_t{std::max(ne, nab)} * ld + int64_t{nab} * H +
                        int64_t{nfits} * kBoysOrders + nnz + nm + oned;
  const int64_t ints = table + nfits;
  // The cube is taken only up to the order of the class.
  CoulombScratch w(reals + (ints + 1) / 2 + lanes + 4, hi + lk);
  double* WT = w.work;                       // WT[u ld + lane]: the fit side against Hermite term u of the pair
  double* acc = WT + int64_t{H} * ld;        // acc[(b nA + a) block + e ld + lane], summed over the records
  double* V = acc + ncombo * block;          // one record's powers, then one pair's functions, against the lanes
  double* S = V + int64_t{std::max(ne, nab)} * ld;     // (dense pass) the record's arrays times its one weight
  double* boys = S + int64_t{nab} * H;                 // the auxiliary sequence of every fit record
  double* ec = boys + int64_t{nfits} * kBoysOrders;    // one record's coefficients of its Hermite terms
  double* mc = ec + nnz;                               // the entries of M for these centres
  double* E1 = mc + nm;                                // one-dimensional tables of one record, x, y, z
  int32_t* offset = reinterpret_cast<int32_t*>(E1 + oned);
  int32_t* live = offset + table;
  bool* fresh = reinterpret_cast<bool*>(live + nfits);  // lane not yet written for this record

  // The pair side: a record's pair functions are fixed combinations (M, the
  // same for every primitive) of the products (x - X)^e G_a G_b of degree
  // lo..hi about the centre X of the higher l. Each record gives the
  // products' values (few Hermite terms each: a product of one-dimensional
  // expansions), summed per contracted pair; M is applied once per pair.
  if (transfer) {
    const double D[3] = {X[0] - Y[0], X[1] - Y[1], X[2] - Y[2]};
    double pw[3][kPairMaxL + 1];
    for (int d = 0; d < 3; ++d) {
      pw[d][0] = 1.0;
      for (int j = 1; j <= kPairMaxL; ++j) pw[d][j] = pw[d][j - 1] * D[d];
    }
    clear(mc, nm, 0.0);
    for (size_t t = 0; t < P.slot.size(); ++t)
      mc[P.slot[t]] += P.weight[t] * (pw[0][P.dx[t]] * pw[1][P.dy[t]] * pw[2][P.dz[t]]);
  }
  const int32_t *upos = P.upos.data(), *ix = P.ix.data(), *iy = P.iy.data(), *iz = P.iz.data();
  const int32_t *ebeg = P.ebeg.data(), *mpos = P.mpos.data(), *mbeg = P.mbeg.data();
  // Cube positions of R_(t+u): term t of degree lk, u < H.
  for (int t = 0; t < terms; ++t)
    for (int u = 0; u < H; ++u) offset[t * H + u] = Kx[first + t] + Kx[u];
  clear(acc, ncombo * block, 0.0);
  clear(WT, int64_t{H} * ld, 0.0);  // the padding lanes stay zero
  for (int rec = 0; rec < npairs; ++rec) {
    const PrimitivePair& pair = pairs[rec];
    assert(pair.L == hi && pair.kind == kPrefactorClass);
    const int m = hi + lk;
    // All auxiliary sequences first: independent of one another, so their
    // dependency chains overlap.
    int nlive = 0;
    for (int f = 0; f < nfits; ++f) {
      const PrimitivePair& fit = fits[f];
      const double mu = pair.p * fit.p / (pair.p + fit.p);
      const double s = kInvTwoPi52 * pair.prefactor * fit.prefactor;
      if (threshold.value >= std::fabs(std::sqrt(mu) * s)) continue;
      const double Q[3] = {pair.centre[0] - fit.centre[0], pair.centre[1] - fit.centre[1],
                           pair.centre[2] - fit.centre[2]};
      Fint(boys + int64_t{nlive} * kBoysOrders, m, Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2], mu, s);
      live[nlive++] = f;
    }
    if (nlive == 0) continue;
    for (int x = 0; x < lanes; ++x) fresh[x] = true;
    bool filled = false;
    for (int q = 0; q < nlive; ++q) {
      const PrimitivePair& fit = fits[live[q]];
      const double* cK = coef_row(basK, fit.prim_a, lk);
      const double Q[3] = {pair.centre[0] - fit.centre[0], pair.centre[1] - fit.centre[1],
                           pair.centre[2] - fit.centre[2]};
      bool cube = false;
      // Fit function i of shell c: sum over the degree-lk terms t of
      // (-1)^lk c_K e_i(t) R_(t+u); a fit array has nothing below degree lk
      // and few terms in it.
      for (int c = 0; c < n.nK; ++c) {
        if (cK[c] == 0.0) continue;
        if (!cube) {
          Wint(w.cube, boys + int64_t{q} * kBoysOrders, Q, m);
          cube = true;
        }
        const double scale = parity * cK[c];
        const double* R = w.cube;
        for (int i = 0; i < nk; ++i) {
          const double* e = fit.density + int64_t{i} * Hk + first;
          double* lane = WT + c * nk + i;
          for (int t = 0; t < terms; ++t) {
            if (e[t] == 0.0) continue;
            const double x = scale * e[t];
            const int32_t* at = offset + t * H;
            double* d = lane;
            // The first write stores, so that no lane is cleared and read back.
            if (fresh[c * nk + i]) {
              for (int u = 0; u < H; ++u, d += ld) *d = x * R[at[u]];
              fresh[c * nk + i] = false;
            } else {
              for (int u = 0; u < H; ++u, d += ld) *d += x * R[at[u]];
            }
          }
        }
        filled = true;
      }
    }
    if (!filled) continue;
    for (int x = 0; x < lanes; ++x)
      if (fresh[x])
        for (int u = 0; u < H; ++u) WT[int64_t{u} * ld + x] = 0.0;
    const double* cA = coef_row(basA, pair.prim_a, la);
    const double* cB = coef_row(basB, pair.prim_b, lb);
    int only = -1, combos = 0;
    for (int bb = 0; bb < n.nB; ++bb)
      for (int aa = 0; aa < n.nA; ++aa)
        if (cA[aa] * cB[bb] != 0.0) {
          only = bb * n.nA + aa;
          ++combos;
        }
    if (combos == 0) continue;
    // One contracted pair takes the record: its weight goes into the
    // coefficients (or arrays) and the rows add straight into that pair's sums.
    const double wab = combos == 1 ? cA[only % n.nA] * cB[only / n.nA] : 1.0;
    double* to = combos == 1 ? acc + only * block : V;
    if (transfer) {
      // The record's arrays carry 1/(c c' Q) of its class measure; its
      // products are taken bare. The top-degree term u of pair function j
      // is M[j][u] (2p)^-hi times that factor, which gives it back.
      const double p = pair.p;
      double top = P.wtop;
      for (int d = 0; d < hi; ++d) top *= 0.5 / p;
      const double bare = pair.density[int64_t{P.jtop} * H + e0 + P.utop] / top;
      for (int d = 0; d < 3; ++d) power_row(E1 + d * (hi + 1) * (hi + 1), hi, X[d] - pair.centre[d], p);
      const double weight = wab * bare;
      const double *Ex = E1, *Ey = E1 + (hi + 1) * (hi + 1), *Ez = Ey + (hi + 1) * (hi + 1);
      for (int32_t x = 0; x < nnz; ++x) ec[x] = weight * Ex[ix[x]] * Ey[iy[x]] * Ez[iz[x]];
      combine_listed(to, WT, ld, ec, upos, ebeg, ne, combos == 1);
    } else if (combos == 1) {
      for (int64_t x = 0; x < int64_t{nab} * H; ++x) S[x] = wab * pair.density[x];
      combine_rows(to, WT, ld, S, H, nab, H, true);
    } else {
      combine_rows(to, WT, ld, pair.density, H, nab, H);
    }
    if (combos == 1) continue;
    for (int bb = 0; bb < n.nB; ++bb)
      for (int aa = 0; aa < n.nA; ++aa) {
        const double w = cA[aa] * cB[bb];
        if (w != 0.0) add(acc + (int64_t{bb} * n.nA + aa) * block, V, block, w);
      }
  }
  for (int64_t ab = 0; ab < ncombo; ++ab) {
    const double* v = acc + ab * block;
    if (transfer) {
      combine_listed(V, v, ld, mc, mpos, mbeg, nab);
      v = V;
    }
    double* o = out + ab * per;
    for (int c = 0; c < n.nK; ++c)
      for (int j = 0; j < nab; ++j)
        for (int i = 0; i < nk; ++i) o[c * n.g + j * nk + i] = v[int64_t{j} * ld + c * nk + i];
  }
}

void add_VLLLx(double* out, const PrimitivePair* fits, const PrimitivePair* pairs, const AtomicBasisBlock* basK,
               const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold, int nfits, int npairs,
               int lk, int la, int lb) {
  const Counts n = counts(basK, basA, basB, lk, la, lb);
  const int nk = 2 * lk + 1, nab = (2 * la + 1) * (2 * lb + 1);
  forward(out, 7 * int64_t{n.g}, fits, pairs, basK, basA, basB, nfits, npairs, lk, la, lb, n,
          [&](double* T, const PrimitivePair* f, const PrimitivePair* p) {
            return Vakaiaxj(T, f, p, nk, nab, threshold);
          });
}

void add_VLLLxD(const double* dens, double* grad, const PrimitivePair* fits, const PrimitivePair* pairs,
                const AtomicBasisBlock* basK, const AtomicBasisBlock* basA, const AtomicBasisBlock* basB,
                Threshold threshold, int nfits, int npairs, int lk, int la, int lb) {
  const Counts n = counts(basK, basA, basB, lk, la, lb);
  if (nfits <= 0 || npairs <= 0) return;
  const int nk = 2 * lk + 1, nab = (2 * la + 1) * (2 * lb + 1);
  const int64_t per = int64_t{n.nK} * n.g;
  double* acc = arena_alloc<double>(per + n.g);
  double* T = acc + per;
  for (int r = 0; r < npairs; ++r) {
    const PrimitivePair& pair = pairs[r];
    clear(acc, per, 0.0);
    if (n.nA > 0 && n.nB > 0) {
      const double* cA = coef_row(basA, pair.prim_a, la);
      const double* cB = coef_row(basB, pair.prim_b, lb);
      for (int b = 0; b < n.nB; ++b)
        for (int a = 0; a < n.nA; ++a) {
          const double w = cA[a] * cB[b];
          if (w != 0.0) add(acc, dens + (int64_t{b} * n.nA + a) * per, per, w);
        }
    }
    for (int f = 0; f < nfits; ++f) {
      clear(T, n.g, 0.0);
      if (n.nK > 0) {
        const double* cK = coef_row(basK, fits[f].prim_a, lk);
        for (int c = 0; c < n.nK; ++c)
          if (cK[c] != 0.0) add(T, acc + c * n.g, n.g, cK[c]);
      }
      VakaiaxjD(T, grad, &fits[f], &pair, nk, nab, threshold);
    }
  }
  arena_free(acc);
}

}  // namespace qv
