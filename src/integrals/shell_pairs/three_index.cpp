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
// (a one-centre solid harmonic has nothing below its degree), so one pass of
// the pair's arrays over those rows gives the record's values for all fit
// shells at once; records are summed per contracted pair and the block is
// laid out at the end.
//
// Tests: tests/integrals/shell_pairs/three_index_test.cpp (four-index
// equivalence with an exponent-0 s, closed forms, finite differences).
#include "integrals/shell_pairs/three_index.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "control/runtime/arena.hpp"
#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/boys.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/auxiliary/hermite_packed.hpp"
#include "integrals/shell_pairs/coulomb_work.hpp"
#include "numlib/numerics/vector.hpp"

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
              const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold, int nfits, int npairs,
              int lk, int la, int lb) {
  const Counts n = counts(basK, basA, basB, lk, la, lb);
  const int nk = 2 * lk + 1, nab = (2 * la + 1) * (2 * lb + 1);
  const int64_t per = int64_t{n.nK} * n.g;
  clear(out, int64_t{n.nB} * n.nA * per, 0.0);
  if (nfits <= 0 || npairs <= 0 || per == 0 || n.nA == 0 || n.nB == 0) return;
  int Lmax = 0;
  for (int r = 0; r < npairs; ++r) Lmax = std::max(Lmax, pairs[r].L);
  assert(Lmax <= kPairMaxDegree && lk <= kPairMaxL && Lmax + lk <= kBoysMaxOrder);
  const int Hmax = h3(Lmax), Hk = h3(lk), first = cartoff(lk), terms = cartoff(lk + 1) - first;
  const double parity = lk % 2 == 0 ? 1.0 : -1.0;
  const int32_t* Kx = cube_offsets();
  // Every fit function of the class is one lane: lane c nk + i for component
  // i of fit shell c, lanes padded to a multiple of 4.
  const int lanes = n.nK * nk, ld = (lanes + 3) & ~3;
  const int64_t table = int64_t{terms} * Hmax, block = int64_t{nab} * ld, ncombo = int64_t{n.nA} * n.nB;
  // The cube is taken only up to the order of the class.
  CoulombScratch w(int64_t{Hmax} * ld + block * (ncombo + 1) + int64_t{nab} * Hmax + int64_t{nfits} * kBoysOrders +
                       table + nfits + lanes + 4,
                   Lmax + lk);
  double* WT = w.work;                     // WT[t ld + lane]: the fit side against Hermite term t of the pair
  double* acc = WT + int64_t{Hmax} * ld;   // acc[(b nA + a) block + j ld + lane], summed over the records
  double* V = acc + ncombo * block;        // V[j ld + lane]: one record's pair functions against the fit functions
  double* S = V + block;                   // the record's pair arrays times its one weight
  double* boys = S + int64_t{nab} * Hmax;  // the auxiliary sequence of every fit record
  int32_t* offset = reinterpret_cast<int32_t*>(boys + int64_t{nfits} * kBoysOrders);
  int32_t* live = offset + table;
  bool* fresh = reinterpret_cast<bool*>(live + nfits);  // lane not yet written for this record
  clear(acc, ncombo * block, 0.0);
  clear(WT, int64_t{Hmax} * ld, 0.0);  // the padding lanes stay zero
  int Ltable = -1;
  for (int r = 0; r < npairs; ++r) {
    const PrimitivePair& pair = pairs[r];
    const int L = pair.L, H = h3(L), m = L + lk;
    if (L != Ltable) {
      // Cube positions of R_(t+s): term s of degree lk, t < H.
      for (int t = 0; t < terms; ++t)
        for (int u = 0; u < H; ++u) offset[t * H + u] = Kx[first + t] + Kx[u];
      Ltable = L;
    }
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
    for (int k = 0; k < nlive; ++k) {
      const PrimitivePair& fit = fits[live[k]];
      const double* cK = coef_row(basK, fit.prim_a, lk);
      const double Q[3] = {pair.centre[0] - fit.centre[0], pair.centre[1] - fit.centre[1],
                           pair.centre[2] - fit.centre[2]};
      bool cube = false;
      // Fit function i of shell c: sum over the degree-lk terms s of
      // (-1)^lk c_K e_i(s) R_(t+s); a fit array has nothing below degree lk
      // and few terms in it.
      for (int c = 0; c < n.nK; ++c) {
        if (cK[c] == 0.0) continue;
        if (!cube) {
          Wint(w.cube, boys + int64_t{k} * kBoysOrders, Q, m);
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
    for (int b = 0; b < n.nB; ++b)
      for (int a = 0; a < n.nA; ++a)
        if (cA[a] * cB[b] != 0.0) {
          only = b * n.nA + a;
          ++combos;
        }
    if (combos == 1) {
      // One contracted pair takes this record: its weight goes into the
      // pair's arrays and the rows add straight into that pair's sums.
      const double wab = cA[only % n.nA] * cB[only / n.nA];
      for (int64_t x = 0; x < int64_t{nab} * H; ++x) S[x] = wab * pair.density[x];
      combine_rows(acc + only * block, WT, ld, S, H, nab, H, true);
      continue;
    }
    combine_rows(V, WT, ld, pair.density, H, nab, H);
    for (int b = 0; b < n.nB; ++b)
      for (int a = 0; a < n.nA; ++a) {
        const double wab = cA[a] * cB[b];
        if (wab != 0.0) add(acc + (int64_t{b} * n.nA + a) * block, V, block, wab);
      }
  }
  for (int64_t ab = 0; ab < ncombo; ++ab) {
    double* o = out + ab * per;
    const double* v = acc + ab * block;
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
