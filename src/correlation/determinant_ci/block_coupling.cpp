// Couplings between two blocks of the determinant CI by the Slater-Condon
// rules over the strings of each spin:
//   one spin replaced once (y -> x):  h_xy + sum_{z in same spin, z != y} [(xy|zz) - (xz|zy)]
//                                           + sum_{z in other spin} (xy|zz),
//   one spin replaced twice:           (x1 y1|x2 y2) - (x1 y2|x2 y1),
//   each spin replaced once:           (xa ya|xb yb),
//   a determinant with itself:         sum_i h_ii + sum_{i<j} [(ii|jj) - delta_spin (ij|ij)] - E0,
// each times the replacement signs of the CI's phase convention. The density
// engine takes the same replacements and adds, per coupling, the operator
// strings a+p a+r a_s a_q that reach it, summed over the orderings of each
// packed slot. The sigma runs the classes as passes over whole rows of the
// block: a determinant with itself per determinant (work split by the source
// hole patterns); one spin replaced as row-by-row updates over the kept
// spin's strings (split by the replaced string); each spin replaced once
// as a gather, a matrix product with the pair integrals and a scatter per
// source alpha string (split by that string). The density splits its work
// by the source block's hole patterns, except its part with each spin
// replaced once between two vectors, a gather and a matrix product per
// source alpha string like the sigma's.
// Proven against an explicit Hamiltonian and explicit densities over bit
// patterns (determinant_ci tests).
#include "correlation/determinant_ci/block_coupling.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "correlation/determinant_ci/packed_index.hpp"
#include "correlation/determinant_ci/reference_terms.hpp"
#include "correlation/determinant_ci/string_lists.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv::ci {

void one_electron_from_fock(double* h, const double* F, const double* V, int Na, int Nb, int n, int spin) {
  const int same = spin == 0 ? Na : Nb, other = spin == 0 ? Nb : Na;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double x = F[pair(i, j)];
      for (int m = 0; m < same; ++m) x -= V[vi(i, j, m, m)] - V[vi(i, m, j, m)];
      for (int m = 0; m < other; ++m) x -= V[vi(i, j, m, m)];
      h[pair(i, j)] = x;
    }
}

namespace {

// Single replacements of one spin by source string: pair, sign and target string.
struct SingleList {
  std::vector<int64_t> first;
  std::vector<int32_t> pair, target;
  std::vector<double> sign;
};

// The strings and replacements of one spin between a source and a target
// level, with the singles alone as a list by pair.
// Tables of a spin part that depend on the integrals: made on first use and
// kept with the part (for the CI run, while a StringListScope lives) as
// long as h and V hold the same values, so each is made once per run.
struct IntegralTables {
  std::vector<double> h, V;    // the integrals they were made from
  bool null_h = false;         // no h: the same-spin values take zeros
  std::vector<double> J;       // (xy|zz) summed over each string's electrons z, at xy nK + k
  std::vector<double> values;  // the same-spin value of each replacement
};

struct SpinPart {
  StringLevel from, to;
  ReplacementList reps;  // singles and, where asked, doubles
  SingleList singles;
  mutable IntegralTables tables;
};

// The part's tables for h and V: those kept, or none when the integrals
// differ from those they were made from (compared value by value).
IntegralTables& tables_for(const SpinPart& P, const double* h, const double* V, int n) {
  IntegralTables& t = P.tables;
  const int64_t np = packed_size(n), nV = pair_packed_size(n);
  const bool same = t.null_h == (h == nullptr) && static_cast<int64_t>(t.V.size()) == nV &&
                    (h == nullptr || std::equal(h, h + np, t.h.begin())) && std::equal(V, V + nV, t.V.begin());
  if (!same) {
    t.null_h = h == nullptr;
    t.h.assign(h ? h : V, h ? h + np : V);
    t.V.assign(V, V + nV);
    t.J.clear();
    t.values.clear();
  }
  return t;
}

SingleList single_list(const StringLevel& from, const ReplacementList& reps) {
  SingleList L;
  L.first.assign(from.count + 1, 0);
  for (int32_t s = 0; s < from.count; ++s) {
    L.first[s] = static_cast<int64_t>(L.pair.size());
    for (int64_t i = reps.first[s]; i < reps.doubles[s]; ++i) {
      const Replacement& x = reps.list[i];
      L.pair.push_back(static_cast<int32_t>(pair(x.x1, x.y1)));
      L.target.push_back(x.target);
      L.sign.push_back(x.sign);
    }
  }
  L.first[from.count] = static_cast<int64_t>(L.pair.size());
  return L;
}

void build_spin_part(SpinPart& p, int N, int n, int s, int t, bool doubles) {
  p.from = string_level(N, n, s);
  p.to = string_level(N, n, t);
  const int d = t > s ? t - s : s - t;
  if (d <= 2) {
    p.reps = replacements(p.from, p.to, d <= 1, doubles);
  } else {
    p.reps.first.assign(p.from.count + 1, 0);
    p.reps.doubles.assign(p.from.count, 0);
  }
  p.singles = single_list(p.from, p.reps);
}

// The lists kept while a StringListScope lives, by (N, n, s, t, doubles).
// The entries are never moved, so a reference stays valid to the scope's end.
struct KeptPart {
  int N, n, s, t;
  bool doubles;
  std::unique_ptr<SpinPart> part;
};
int scope_depth = 0;
std::vector<KeptPart> kept;

// The lists of one spin from the scope's store (built on first use), or,
// with no scope open, built into `own`.
const SpinPart& spin_part(SpinPart& own, int N, int n, int s, int t, bool doubles) {
  if (scope_depth == 0) {
    build_spin_part(own, N, n, s, t, doubles);
    return own;
  }
  for (const KeptPart& k : kept)
    if (k.N == N && k.n == n && k.s == s && k.t == t && k.doubles == doubles) return *k.part;
  kept.push_back({N, n, s, t, doubles, std::make_unique<SpinPart>()});
  build_spin_part(*kept.back().part, N, n, s, t, doubles);
  return *kept.back().part;
}

}  // namespace

StringListScope::StringListScope() { ++scope_depth; }
StringListScope::~StringListScope() {
  if (--scope_depth == 0) kept.clear();
}

namespace {

// Every determinant of block S in this process's share (the source hole
// patterns u with u mod Nproc = Iproc), in storage order: f(a, b, J) with its
// alpha and beta string ids and its position J in the block.
template <class F>
void walk_block(const BlockShape& S, F&& f) {
  int64_t u = 0;
  for (int32_t bh = 0; bh < S.Hb; ++bh)
    for (int32_t ah = 0; ah < S.Ha; ++ah, ++u) {
      if (u % Nproc != Iproc) continue;
      for (int32_t bp = 0; bp < S.Pb; ++bp)
        for (int32_t ap = 0; ap < S.Pa; ++ap)
          f(ap + S.Pa * ah, bp + S.Pb * bh, ap + int64_t{S.Pa} * (bp + int64_t{S.Pb} * (ah + int64_t{S.Ha} * bh)));
    }
}

// sum over z of the other spin's string of (xy|zz)
inline double coulomb(const double* V, int x, int y, const int16_t* occ, int N) {
  double s = 0;
  const int64_t xy = pair(x, y);
  for (int j = 0; j < N; ++j) s += V[pairs(xy, pair(occ[j], occ[j]))];
  return s;
}

// Same-spin part of a single replacement (h plus the string's own electrons).
double single_same(const double* h, const double* V, const Replacement& r, const int16_t* occ, int N) {
  const int x = r.x1, y = r.y1;
  double e = h ? h[pair(x, y)] : 0.0;
  for (int j = 0; j < N; ++j) {
    const int z = occ[j];
    if (z == y) continue;
    e += V[vi(x, y, z, z)] - V[vi(x, z, z, y)];
  }
  return e;
}

double string_diagonal(const double* h, const double* V, const int16_t* occ, int N) {
  double e = 0;
  for (int i = 0; i < N; ++i) {
    const int p = occ[i];
    e += h[pair(p, p)];
    for (int j = 0; j < i; ++j) {
      const int q = occ[j];
      e += V[vi(p, p, q, q)] - V[vi(p, q, p, q)];
    }
  }
  return e;
}

// One spin replaced (once or twice), the other kept, for one source string
// R of the replaced spin at a time: each replacement adds its value times
// row R of the source to row R' of the target, over the kept spin's
// strings; a single adds the kept electrons' (xy|zz) from a table per kept
// string. The blocks are held as dense rows with the kept spin's strings
// contiguous, so every update is unit-stride. spin 0: alpha replaced (R =
// alpha string); 1: beta. The work is divided by the replaced string.
void one_spin_replaced(double* target, const double* source, const double* V, const SpinPart& R, const SpinPart& K,
                       const std::vector<double>& value, const BlockShape& S, const BlockShape& T, int spin, int n) {
  const int64_t np = packed_size(n);
  const int32_t nK = K.from.count;
  const int NK = K.from.occ.empty() ? 0 : static_cast<int>(K.from.occ.size() / std::max<int32_t>(nK, 1));
  // A position is the replaced string's part plus the kept string's part.
  auto replaced_part = [spin](const BlockShape& X, int32_t r) { return spin == 0 ? X.alpha(r) : X.beta(r); };
  auto kept_part = [spin](const BlockShape& X, int32_t k) { return spin == 0 ? X.beta(k) : X.alpha(k); };
  // (xy|zz) summed over each kept string's electrons z: row xy over the kept
  // strings, made once for the integrals (K's tables are current: the caller
  // asked for them).
  std::vector<double>& J = K.tables.J;
  if (J.empty()) {
    J.assign(int64_t{nK} * np, 0.0);
    for (int32_t k = 0; k < nK; ++k) {
      const int16_t* occ = K.from.occ.data() + int64_t{k} * NK;
      for (int64_t xy = 0; xy < np; ++xy) {
        double x = 0;
        for (int j = 0; j < NK; ++j) x += V[pairs(xy, pair(occ[j], occ[j]))];
        J[xy * nK + k] = x;
      }
    }
  }
  // The blocks as dense rows of the replaced spin's strings, the kept
  // spin's strings contiguous in a row, so the updates are unit-stride.
  const int32_t nR = R.from.count, nT = R.to.count;
  std::vector<double> from(int64_t{nK} * nR), to(int64_t{nK} * nT, 0.0);
  for (int32_t r = 0; r < nR; ++r) {
    const int64_t base = replaced_part(S, r);
    for (int32_t k = 0; k < nK; ++k) from[k + int64_t{nK} * r] = source[base + kept_part(S, k)];
  }
  // A row mostly of zeros (by symmetry most are) is updated through the
  // list of its nonzero entries; the terms left out are exact zeros.
  std::vector<int32_t> nonzero(nK);
  bool any = false;
  for (int32_t r = 0; r < nR; ++r) {
    if (r % Nproc != Iproc) continue;
    const double* f = from.data() + int64_t{nK} * r;
    int32_t nnz = 0;
    for (int32_t k = 0; k < nK; ++k)
      if (f[k] != 0.0) nonzero[nnz++] = k;
    if (nnz == 0) continue;
    const bool sparse = 2 * nnz < nK;
    for (int64_t i = R.reps.first[r]; i < R.reps.first[r + 1]; ++i) {
      const Replacement& x = R.reps.list[i];
      double* t = to.data() + int64_t{nK} * x.target;
      const double e0 = x.sign * value[i];
      any = true;
      if (x.y2 < 0) {
        const double* Jx = J.data() + pair(x.x1, x.y1) * nK;
        const double sg = x.sign;
        if (sparse)
          for (int32_t j = 0; j < nnz; ++j) {
            const int32_t k = nonzero[j];
            t[k] += (e0 + sg * Jx[k]) * f[k];
          }
        else
          for (int32_t k = 0; k < nK; ++k) t[k] += (e0 + sg * Jx[k]) * f[k];
      } else if (sparse) {
        for (int32_t j = 0; j < nnz; ++j) t[nonzero[j]] += e0 * f[nonzero[j]];
      } else {
        for (int32_t k = 0; k < nK; ++k) t[k] += e0 * f[k];
      }
    }
  }
  if (!any) return;
  for (int32_t r = 0; r < nT; ++r) {
    const int64_t base = replaced_part(T, r);
    for (int32_t k = 0; k < nK; ++k) target[base + kept_part(T, k)] += to[k + int64_t{nK} * r];
  }
}

// The pairs Q that the beta singles of one row c of a block reach from its
// nonzero entries, ascending, in used, with slot[Q] their rank; slot holds -1
// elsewhere and the caller sets it back to -1 for used after. Rows of G for
// the other pairs are zero (most of them, by symmetry), so the products
// skip them. Returns the number of pairs.
int64_t reached_pairs(std::vector<int32_t>& slot, std::vector<int64_t>& used, const double* c, const SingleList& L,
                      int32_t count) {
  used.clear();
  for (int32_t b = 0; b < count; ++b) {
    if (c[b] == 0.0) continue;
    for (int64_t l = L.first[b]; l < L.first[b + 1]; ++l)
      if (slot[L.pair[l]] < 0) {
        slot[L.pair[l]] = 0;
        used.push_back(L.pair[l]);
      }
  }
  std::sort(used.begin(), used.end());
  for (size_t j = 0; j < used.size(); ++j) slot[used[j]] = static_cast<int32_t>(j);
  return static_cast<int64_t>(used.size());
}

// G[slot[Q], b'] += sign c(b) over the beta singles b -> b' by pair Q of one
// row c of a block, the pairs with slot -1 left out; G (nq rows) starts
// zeroed and clear_singles zeroes just what the gather touched, in place of
// the whole array per row.
void gather_singles(double* G, const double* c, const SingleList& L, int32_t count, const int32_t* slot, int64_t nq) {
  for (int32_t b = 0; b < count; ++b) {
    if (c[b] == 0.0) continue;
    for (int64_t l = L.first[b]; l < L.first[b + 1]; ++l)
      if (slot[L.pair[l]] >= 0) G[slot[L.pair[l]] + nq * L.target[l]] += L.sign[l] * c[b];
  }
}

void clear_singles(double* G, const double* c, const SingleList& L, int32_t count, const int32_t* slot, int64_t nq) {
  for (int32_t b = 0; b < count; ++b) {
    if (c[b] == 0.0) continue;
    for (int64_t l = L.first[b]; l < L.first[b + 1]; ++l)
      if (slot[L.pair[l]] >= 0) G[slot[L.pair[l]] + nq * L.target[l]] = 0.0;
  }
}

void release_pairs(std::vector<int32_t>& slot, const std::vector<int64_t>& used) {
  for (const int64_t Q : used) slot[Q] = -1;
}

// Each spin replaced once, (xa ya|xb yb), for one source alpha string a at a
// time: the beta singles of row a of the source are gathered by pair,
//   G[Q, b'] = sum_{b -> b' by Q} sign c(a, b),
// multiplied by the integrals of a's alpha singles, H[k, b'] = sum_Q W[P_k, Q] G[Q, b'],
// and H is added to row a'_k with the sign of replacement k. The blocks are
// held as dense rows of alpha strings with the beta strings contiguous, so
// the gathers and additions are unit-stride; one product per string in place
// of a scattered update per pair of replacements. The work is divided by
// source alpha string.
void mixed_singles(double* target, const double* source, const double* V, const SpinPart& A, const SpinPart& B,
                   const BlockShape& S, const BlockShape& T, int n) {
  const int64_t np = packed_size(n);
  const int32_t nSa = A.from.count, nSb = B.from.count, nTa = A.to.count, nTb = B.to.count;
  const SingleList &LA = A.singles, &LB = B.singles;
  if (LA.pair.empty() || LB.pair.empty()) return;
  int64_t kmax = 0;
  for (int32_t a = 0; a < nSa; ++a) kmax = std::max(kmax, LA.first[a + 1] - LA.first[a]);
  std::vector<double> from(int64_t{nSb} * nSa), to(int64_t{nTb} * nTa, 0.0);
  for (int32_t a = 0; a < nSa; ++a) {
    const int64_t base = S.alpha(a);
    for (int32_t b = 0; b < nSb; ++b) from[b + int64_t{nSb} * a] = source[base + S.beta(b)];
  }
  std::vector<double> G(np * nTb), Wk(kmax * np), H(kmax * nTb);
  std::vector<int32_t> slot(np, -1);
  std::vector<int64_t> used;
  bool any = false;
  for (int32_t a = 0; a < nSa; ++a) {
    if (a % Nproc != Iproc) continue;
    const int64_t k0 = LA.first[a], nk = LA.first[a + 1] - k0;
    if (nk == 0) continue;
    const double* f = from.data() + int64_t{nSb} * a;
    if (reached_pairs(slot, used, f, LB, nSb) == 0) continue;
    any = true;
    // The integral columns of the reached pairs; a column of zeros (by
    // symmetry) leaves its pair out of the product too.
    int64_t nq = 0;
    for (const int64_t Q : used) {
      double* w = Wk.data() + nk * nq;
      bool zero = true;
      for (int64_t k = 0; k < nk; ++k) {
        w[k] = V[pairs(LA.pair[k0 + k], Q)];
        zero = zero && w[k] == 0.0;
      }
      slot[Q] = zero ? -1 : static_cast<int32_t>(nq++);
    }
    if (nq == 0) {
      release_pairs(slot, used);
      continue;
    }
    gather_singles(G.data(), f, LB, nSb, slot.data(), nq);
    mulmm_ld(Wk.data(), static_cast<int>(nk), 1, G.data(), static_cast<int>(nq), 1, H.data(), static_cast<int>(nk),
             static_cast<int>(nk), static_cast<int>(nq), nTb, 1.0, 0.0);
    clear_singles(G.data(), f, LB, nSb, slot.data(), nq);
    release_pairs(slot, used);
    for (int64_t k = 0; k < nk; ++k) {
      double* t = to.data() + int64_t{nTb} * LA.target[k0 + k];
      const double sg = LA.sign[k0 + k];
      for (int32_t bt = 0; bt < nTb; ++bt) t[bt] += sg * H[k + nk * bt];
    }
  }
  if (!any) return;
  for (int32_t a = 0; a < nTa; ++a) {
    const int64_t base = T.alpha(a);
    for (int32_t b = 0; b < nTb; ++b) target[base + T.beta(b)] += to[b + int64_t{nTb} * a];
  }
}

}  // namespace

void hamiltonian_coupling(double* target, const double* source, const double* h, const double* V, double shift, int Na,
                          int Nb, int n, int sa, int sb, int ta, int tb) {
  const BlockShape S = block_shape(Na, Nb, n, sa, sb), T = block_shape(Na, Nb, n, ta, tb);
  if (S.size == 0 || T.size == 0) return;
  const int da = ta - sa, db = tb - sb;
  const bool alpha_only = db == 0, beta_only = da == 0;
  const bool mixed = (da >= -1 && da <= 1) && (db >= -1 && db <= 1);
  SpinPart ownA, ownB;
  const SpinPart& A = spin_part(ownA, Na, n, sa, ta, db == 0);
  const SpinPart& B = spin_part(ownB, Nb, n, sb, tb, da == 0);
  tables_for(A, h, V, n);
  tables_for(B, h, V, n);
  // Same-spin values of the replacements of a spin with the other kept, made
  // once for the integrals.
  auto values = [h, V](const SpinPart& P, int N) -> const std::vector<double>& {
    std::vector<double>& v = P.tables.values;
    if (!v.empty() || P.reps.list.empty()) return v;
    v.resize(P.reps.list.size());
    for (int32_t s = 0; s < P.from.count; ++s)
      for (int64_t k = P.reps.first[s]; k < P.reps.first[s + 1]; ++k) {
        const Replacement& r = P.reps.list[k];
        v[k] = r.y2 < 0 ? single_same(h, V, r, P.from.occ.data() + int64_t{s} * N, N)
                        : V[vi(r.x1, r.y1, r.x2, r.y2)] - V[vi(r.x1, r.y2, r.x2, r.y1)];
      }
    return v;
  };
  // A determinant with itself: the strings' own terms and, per alpha string,
  // sum_i (ii|zz) over its electrons i for each orbital z, so that each
  // determinant adds its beta electrons' entries.
  if (da == 0 && db == 0) {
    std::vector<double> dA(A.from.count), dB(B.from.count), Ja(int64_t{A.from.count} * n, 0.0);
    for (int32_t s = 0; s < A.from.count; ++s) {
      const int16_t* oa = A.from.occ.data() + int64_t{s} * Na;
      dA[s] = string_diagonal(h, V, oa, Na);
      for (int z = 0; z < n; ++z)
        for (int i = 0; i < Na; ++i) Ja[int64_t{s} * n + z] += V[vi(oa[i], oa[i], z, z)];
    }
    for (int32_t s = 0; s < B.from.count; ++s) dB[s] = string_diagonal(h, V, B.from.occ.data() + int64_t{s} * Nb, Nb);
    walk_block(S, [&](int32_t a, int32_t b, int64_t J) {
      const int16_t* ob = B.from.occ.data() + int64_t{b} * Nb;
      const double* Jz = Ja.data() + int64_t{a} * n;
      double e = dA[a] + dB[b] - shift;
      for (int j = 0; j < Nb; ++j) e += Jz[ob[j]];
      target[T.alpha(a) + T.beta(b)] += e * source[J];
    });
  }
  if (alpha_only) one_spin_replaced(target, source, V, A, B, values(A, Na), S, T, 0, n);
  if (beta_only) one_spin_replaced(target, source, V, B, A, values(B, Nb), S, T, 1, n);
  if (mixed) mixed_singles(target, source, V, A, B, S, T, n);
}

namespace {

template <class Value>
void density_pairs(double* Da, double* Db, double* P, double* overlap, const Value& value, int Na, int Nb, int n,
                   int sa, int sb, int ta, int tb, bool skip_mixed) {
  const BlockShape S = block_shape(Na, Nb, n, sa, sb), T = block_shape(Na, Nb, n, ta, tb);
  if (S.size == 0 || T.size == 0) return;
  const int da = ta - sa, db = tb - sb;
  const bool mixed = !skip_mixed && (da >= -1 && da <= 1) && (db >= -1 && db <= 1);
  SpinPart ownA, ownB;
  const SpinPart& A = spin_part(ownA, Na, n, sa, ta, db == 0);
  const SpinPart& B = spin_part(ownB, Nb, n, sb, tb, da == 0);
  const bool diagonal = da == 0 && db == 0;
  // One spin replaced once (y -> x) with the other electrons z: the tuples
  // (x y z z), (z z x y) and, for z of the same spin, -(x z z y), -(z y x z).
  auto single = [&](double* D, const Replacement& r, const int16_t* same, int Ns, const int16_t* other, int No,
                    double v) {
    const int x = r.x1, y = r.y1;
    D[pair(x, y)] += v;
    const int64_t xy = pair(x, y);
    for (int j = 0; j < Ns; ++j) {
      const int z = same[j];
      if (z == y) continue;
      P[pairs(xy, pair(z, z))] += v;
      P[vi(x, z, z, y)] -= v;
    }
    for (int j = 0; j < No; ++j) P[pairs(xy, pair(other[j], other[j]))] += v;
  };
  auto twice = [&](const Replacement& r, double v) {
    P[vi(r.x1, r.y1, r.x2, r.y2)] += v;
    P[vi(r.x1, r.y2, r.x2, r.y1)] -= v;
  };
  walk_block(S, [&](int32_t a, int32_t b, int64_t J) {
    const int16_t* ob = B.from.occ.data() + int64_t{b} * Nb;
    const int16_t* oa = A.from.occ.data() + int64_t{a} * Na;
    if (diagonal) {
      const double v = value(T.alpha(a) + T.beta(b), J);
      *overlap += v;
      for (int i = 0; i < Na; ++i) {
        const int p = oa[i];
        Da[pair(p, p)] += v;
        for (int j = 0; j < i; ++j) {
          P[vi(p, p, oa[j], oa[j])] += v;
          P[vi(p, oa[j], p, oa[j])] -= v;
        }
        for (int j = 0; j < Nb; ++j) P[vi(p, p, ob[j], ob[j])] += v;
      }
      for (int i = 0; i < Nb; ++i) {
        const int p = ob[i];
        Db[pair(p, p)] += v;
        for (int j = 0; j < i; ++j) {
          P[vi(p, p, ob[j], ob[j])] += v;
          P[vi(p, ob[j], p, ob[j])] -= v;
        }
      }
    }
    if (db == 0) {
      const int64_t tbeta = T.beta(b);
      for (int64_t k = A.reps.first[a]; k < A.reps.first[a + 1]; ++k) {
        const Replacement& r = A.reps.list[k];
        const double v = r.sign * value(T.alpha(r.target) + tbeta, J);
        if (r.y2 < 0)
          single(Da, r, oa, Na, ob, Nb, v);
        else
          twice(r, v);
      }
    }
    if (da == 0) {
      const int64_t talpha = T.alpha(a);
      for (int64_t k = B.reps.first[b]; k < B.reps.first[b + 1]; ++k) {
        const Replacement& r = B.reps.list[k];
        const double v = r.sign * value(talpha + T.beta(r.target), J);
        if (r.y2 < 0)
          single(Db, r, ob, Nb, oa, Na, v);
        else
          twice(r, v);
      }
    }
    if (mixed)
      for (int64_t k = A.reps.first[a]; k < A.reps.first[a + 1]; ++k) {
        const Replacement& ra = A.reps.list[k];
        if (ra.y2 >= 0) continue;
        const int64_t ia = T.alpha(ra.target), xy = pair(ra.x1, ra.y1);
        for (int64_t l = B.reps.first[b]; l < B.reps.first[b + 1]; ++l) {
          const Replacement& rb = B.reps.list[l];
          if (rb.y2 >= 0) continue;
          P[pairs(xy, pair(rb.x1, rb.y1))] += ra.sign * rb.sign * value(ia + T.beta(rb.target), J);
        }
      }
  });
}

// The mixed part of a density between two vectors (bra on the target
// block, ket on the source), each spin replaced once: for one source alpha
// string a at a time the beta singles of row a of the ket are gathered by
// pair (G[Q, b'], as in the sigma), and the rows of the bra at a's alpha
// targets a'_k give P[P_k, Q] += sign_k sum_b' G[Q, b'] bra(a'_k, b') as one
// matrix product. Divided by source alpha string.
void mixed_density(double* P, const double* bra, const double* ket, double factor, int Na, int Nb, int n, int sa,
                   int sb, int ta, int tb) {
  const BlockShape S = block_shape(Na, Nb, n, sa, sb), T = block_shape(Na, Nb, n, ta, tb);
  if (S.size == 0 || T.size == 0) return;
  SpinPart ownA, ownB;
  const SpinPart& A = spin_part(ownA, Na, n, sa, ta, false);
  const SpinPart& B = spin_part(ownB, Nb, n, sb, tb, false);
  const SingleList &LA = A.singles, &LB = B.singles;
  if (LA.pair.empty() || LB.pair.empty()) return;
  const int64_t np = packed_size(n);
  const int32_t nSa = A.from.count, nSb = B.from.count, nTa = A.to.count, nTb = B.to.count;
  int64_t kmax = 0;
  for (int32_t a = 0; a < nSa; ++a) kmax = std::max(kmax, LA.first[a + 1] - LA.first[a]);
  std::vector<double> k_rows(int64_t{nSb} * nSa), b_rows(int64_t{nTb} * nTa);
  for (int32_t a = 0; a < nSa; ++a)
    for (int32_t b = 0; b < nSb; ++b) k_rows[b + int64_t{nSb} * a] = ket[S.alpha(a) + S.beta(b)];
  for (int32_t a = 0; a < nTa; ++a)
    for (int32_t b = 0; b < nTb; ++b) b_rows[b + int64_t{nTb} * a] = bra[T.alpha(a) + T.beta(b)];
  std::vector<double> G(np * nTb), Bk(int64_t{nTb} * kmax), R(np * kmax), Pd(np * np, 0.0);
  std::vector<int32_t> slot(np, -1);
  std::vector<int64_t> used;
  bool any = false;
  for (int32_t a = 0; a < nSa; ++a) {
    if (a % Nproc != Iproc) continue;
    const int64_t k0 = LA.first[a], nk = LA.first[a + 1] - k0;
    if (nk == 0) continue;
    const double* f = k_rows.data() + int64_t{nSb} * a;
    const int64_t nq = reached_pairs(slot, used, f, LB, nSb);
    if (nq == 0) continue;
    any = true;
    gather_singles(G.data(), f, LB, nSb, slot.data(), nq);
    for (int64_t k = 0; k < nk; ++k)
      std::copy(b_rows.begin() + int64_t{nTb} * LA.target[k0 + k],
                b_rows.begin() + int64_t{nTb} * (LA.target[k0 + k] + 1), Bk.begin() + nTb * k);
    mulmm_ld(G.data(), static_cast<int>(nq), 1, Bk.data(), nTb, 1, R.data(), static_cast<int>(nq), static_cast<int>(nq),
             nTb, static_cast<int>(nk), 1.0, 0.0);
    clear_singles(G.data(), f, LB, nSb, slot.data(), nq);
    for (int64_t k = 0; k < nk; ++k) {
      double* d = Pd.data() + np * LA.pair[k0 + k];
      const double w = factor * LA.sign[k0 + k];
      for (int64_t j = 0; j < nq; ++j) d[used[j]] += w * R[j + nq * k];
    }
    release_pairs(slot, used);
  }
  if (!any) return;
  for (int64_t p = 0; p < np; ++p)
    for (int64_t q = 0; q < np; ++q) P[pairs(p, q)] += Pd[p * np + q];
}

}  // namespace

void density_coupling(double* Da, double* Db, double* P, double* overlap, const double* bra, const double* ket,
                      double factor, int Na, int Nb, int n, int sa, int sb, int ta, int tb) {
  if (bra) {
    density_pairs(
        Da, Db, P, overlap, [bra, ket, factor](int64_t I, int64_t J) { return factor * bra[I] * ket[J]; }, Na, Nb, n,
        sa, sb, ta, tb, true);
    const int da = ta - sa, db = tb - sb;
    if (da >= -1 && da <= 1 && db >= -1 && db <= 1) mixed_density(P, bra, ket, factor, Na, Nb, n, sa, sb, ta, tb);
  } else {
    const int64_t U = block_shape(Na, Nb, n, ta, tb).size;
    density_pairs(
        Da, Db, P, overlap, [ket, U](int64_t I, int64_t J) { return ket[J * U + I]; }, Na, Nb, n, sa, sb, ta, tb,
        false);
  }
}

void sigma_frame(double* target, const double* source, const double* F, int spin, const double* V, int Na, int Nb,
                 int n, int sa, int sb, int ta, int tb) {
  const BlockShape S = block_shape(Na, Nb, n, sa, sb), T = block_shape(Na, Nb, n, ta, tb);
  if (S.size == 0 || T.size == 0) return;
  const int64_t np = packed_size(n), nV = pair_packed_size(n);
  const bool need_h = spin >= 0;
  double* own = nullptr;
  double* h = nullptr;
  double shift[1] = {0};
  if (master && need_h) {
    own = arena_alloc<double>(3 * np);
    h = own;
    one_electron_from_fock(h, F, V, Na, Nb, n, spin);
    if (sa == ta && sb == tb) ciF0(own + np, own + 2 * np, shift, h, V, Na, Nb, n);
  }
  // The source, V, h and the shift go in one broadcast: a kernel call is a
  // few hundred doubles, and the messages' latency, not their size, was the
  // cost of the divided CI. Off the master a zeroed target comes first.
  const int64_t nh = need_h ? np + 1 : 0, npack = S.size + nV + nh;
  double* tgt = target;
  const double* src = source;
  const double* Vv = V;
  double* pack = nullptr;
  if (Nproc > 1) {
    pack = arena_alloc<double>((master ? 0 : T.size) + npack);
    double* p = pack;
    if (!master) {
      tgt = pack;
      for (int64_t k = 0; k < T.size; ++k) tgt[k] = 0;
      p = pack + T.size;
    } else {
      std::copy(source, source + S.size, p);
      std::copy(V, V + nV, p + S.size);
      if (need_h) {
        std::copy(h, h + np, p + S.size + nV);
        p[S.size + nV + np] = shift[0];
      }
    }
    mpi_message(p, npack, kMsgDouble, 0, 'b');
    if (!master) {
      src = p;
      Vv = p + S.size;
      if (need_h) {
        h = p + S.size + nV;
        shift[0] = p[S.size + nV + np];
      }
    }
  }
  hamiltonian_coupling(tgt, src, h, Vv, shift[0], Na, Nb, n, sa, sb, ta, tb);
  mpi_message(tgt, T.size, kMsgDouble, 0, '+');
  if (pack) arena_free(pack);
  if (own) arena_free(own);
}

}  // namespace qv::ci
