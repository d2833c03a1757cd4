// Coulomb and exchange contractions of one shell quartet (block_kernels.hpp).
//
// Each kernel walks the block in storage order (l, k, j outer, i innermost)
// once. A unique quartet meets the Coulomb matrix through one orientation of
// (ij) and of (kl), and the exchange matrix through one orientation of (ik),
// (jk), (il), (jl); the caller's gathering adds each block matrix to its
// transpose, and the stored halving of coincident quartets removes the
// double counting, so the updates need no special cases. The Coulomb slot so
// formed holds J(D)/2 per density element; the callers' factor (4 restricted,
// 2 unrestricted, built into the batched kernels) makes it 2 J(D) or J(Da + Db).
// mFJKNr (the hot loop of CASSCF's Hessian products, two densities) sums
// in registers where the quartet's blocks allow it but keeps every result
// element's terms in the walk's order, so its sums are those of the plain
// walk to the bit.
// Tests: tests/scf/kernels/block_kernels_test.cpp (against full
// four-index contractions of random symmetric integrals; mFJKNr also
// against the plain walk, bit for bit). Speed: bench/batched_fock_bench.cpp.
#include "scf/kernels/block_kernels.hpp"

#include <cstdint>
#include <type_traits>

namespace qv {

namespace {

// Element positions of the six pairs (and their transposes) of a quartet.
struct Quartet {
  int ni, nj, nk, nl;
  int64_t ij(int p, int q) const { return p + int64_t{ni} * q; }
  int64_t ji(int p, int q) const { return q + int64_t{nj} * p; }
  int64_t kl(int r, int s) const { return r + int64_t{nk} * s; }
  int64_t lk(int r, int s) const { return s + int64_t{nl} * r; }
  int64_t ik(int p, int r) const { return p + int64_t{ni} * r; }
  int64_t ki(int p, int r) const { return r + int64_t{nk} * p; }
  int64_t jk(int q, int r) const { return q + int64_t{nj} * r; }
  int64_t kj(int q, int r) const { return r + int64_t{nk} * q; }
  int64_t il(int p, int s) const { return p + int64_t{ni} * s; }
  int64_t li(int p, int s) const { return s + int64_t{nl} * p; }
  int64_t jl(int q, int s) const { return q + int64_t{nj} * s; }
  int64_t lj(int q, int s) const { return s + int64_t{nl} * q; }
};

// f(p, q, r, s, value) over the block in storage order.
template <class F>
void each(const Quartet& Q, const double* v, F f) {
  if (Q.ni <= 0 || Q.nj <= 0 || Q.nk <= 0 || Q.nl <= 0) return;
  for (int s = 0; s < Q.nl; ++s)
    for (int r = 0; r < Q.nk; ++r)
      for (int q = 0; q < Q.nj; ++q)
        for (int p = 0; p < Q.ni; ++p) f(p, q, r, s, *v++);
}

// g(p, q, r, s) added to every element of G.
template <class F>
void fill(const Quartet& Q, double* G, F g) {
  if (Q.ni <= 0 || Q.nj <= 0 || Q.nk <= 0 || Q.nl <= 0) return;
  for (int s = 0; s < Q.nl; ++s)
    for (int r = 0; r < Q.nk; ++r)
      for (int q = 0; q < Q.nj; ++q)
        for (int p = 0; p < Q.ni; ++p) *G++ += g(p, q, r, s);
}

}  // namespace

namespace {

// mFJKr with the first shell's size fixed at compile time where it is 1, 3
// or 5 (NI = 0: taken from ni): the same terms in the same order.
template <int NI>
void fjk_r(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
           const double* Dil, const double* Djl, double* Fij, double* Fkl, double* Fik, double* Fjk, double* Fil,
           double* Fjl, int ni_runtime, int nj, int nk, int nl) {
  const int ni = NI > 0 ? NI : ni_runtime;
  for (int s = 0; s < nl; ++s)
    for (int r = 0; r < nk; ++r) {
      const double dkl = Dkl[r + int64_t{nk} * s];
      const double* dik = Dik + int64_t{ni} * r;
      const double* dil = Dil + int64_t{ni} * s;
      double* kik = Fik + 2 * int64_t{ni} * r + 1;
      double* kil = Fil + 2 * int64_t{ni} * s + 1;
      double jkl = 0.0;
      for (int q = 0; q < nj; ++q) {
        const double djl = Djl[q + int64_t{nj} * s];
        const double djk = Djk[q + int64_t{nj} * r];
        const double* dij = Dij + int64_t{ni} * q;
        double* jij = Fij + 2 * int64_t{ni} * q;
        double sjk = 0.0, sjl = 0.0;
        for (int p = 0; p < ni; ++p) {
          const double x = v[p];
          jij[2 * p] += x * dkl;
          jkl += x * dij[p];
          kik[2 * p] -= x * djl;
          kil[2 * p] -= x * djk;
          sjk += x * dil[p];
          sjl += x * dik[p];
        }
        Fjk[2 * (q + int64_t{nj} * r) + 1] -= sjk;
        Fjl[2 * (q + int64_t{nj} * s) + 1] -= sjl;
        v += ni;
      }
      Fkl[2 * (r + int64_t{nk} * s)] += jkl;
    }
}

}  // namespace

void mFJKr(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
           const double* Dil, const double* Djl, double* Fij, double* Fkl, double* Fik, double* Fjk, double* Fil,
           double* Fjl, int ni, int nj, int nk, int nl) {
  if (ni <= 0 || nj <= 0 || nk <= 0 || nl <= 0) return;
  auto* k = ni == 1 ? fjk_r<1> : ni == 3 ? fjk_r<3> : ni == 5 ? fjk_r<5> : fjk_r<0>;
  k(v, Dij, Dkl, Dik, Djk, Dil, Djl, Fij, Fkl, Fik, Fjk, Fil, Fjl, ni, nj, nk, nl);
}

void mFJKu(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
           const double* Dil, const double* Djl, double* Fij, double* Fkl, double* Fik, double* Fjk, double* Fil,
           double* Fjl, int ni, int nj, int nk, int nl) {
  if (ni <= 0 || nj <= 0 || nk <= 0 || nl <= 0) return;
  for (int s = 0; s < nl; ++s)
    for (int r = 0; r < nk; ++r) {
      const int64_t krs = 2 * (r + int64_t{nk} * s);
      const double dkl = Dkl[krs] + Dkl[krs + 1];
      const double* dik = Dik + 2 * int64_t{ni} * r;
      const double* dil = Dil + 2 * int64_t{ni} * s;
      double* kik = Fik + 3 * int64_t{ni} * r;
      double* kil = Fil + 3 * int64_t{ni} * s;
      double jkl = 0.0;
      for (int q = 0; q < nj; ++q) {
        const int64_t qs = 2 * (q + int64_t{nj} * s), qr = 2 * (q + int64_t{nj} * r);
        const double djla = Djl[qs], djlb = Djl[qs + 1];
        const double djka = Djk[qr], djkb = Djk[qr + 1];
        const double* dij = Dij + 2 * int64_t{ni} * q;
        double* jij = Fij + 3 * int64_t{ni} * q;
        double sjka = 0.0, sjkb = 0.0, sjla = 0.0, sjlb = 0.0;
        for (int p = 0; p < ni; ++p) {
          const double x = v[p];
          jij[3 * p] += x * dkl;
          jkl += x * (dij[2 * p] + dij[2 * p + 1]);
          kik[3 * p + 1] -= x * djla;
          kik[3 * p + 2] -= x * djlb;
          kil[3 * p + 1] -= x * djka;
          kil[3 * p + 2] -= x * djkb;
          sjka += x * dil[2 * p];
          sjkb += x * dil[2 * p + 1];
          sjla += x * dik[2 * p];
          sjlb += x * dik[2 * p + 1];
        }
        double* fjk = Fjk + 3 * (q + int64_t{nj} * r);
        double* fjl = Fjl + 3 * (q + int64_t{nj} * s);
        fjk[1] -= sjka;
        fjk[2] -= sjkb;
        fjl[1] -= sjla;
        fjl[2] -= sjlb;
        v += ni;
      }
      Fkl[3 * (r + int64_t{nk} * s)] += jkl;
    }
}

namespace {

// The terms of mFJKNr in the generic walk's order, for the quartet's six
// blocks as they lie: each result element meets the same terms in the same
// order, so the sums are the same to the bit. A (kl), (jk) or (jl) element
// is summed in a register over its run (q and p for kl, p for the other two)
// when its block is apart from the other five (bit 1, 2, 4 of R): nothing
// else touches it in between. The (ij), (ik), (il) elements and the (kl),
// (jk), (jl) ones of a coincident block stay in memory, in the walk's order.
// NI (1, 3, 5) and W (lanes, 1 or 2) fixed at compile time where not 0.
template <int NI, int W, int R>
[[gnu::always_inline]] inline void fjkn_pass(const double* x, int ni_runtime, int64_t N, const double* dij,
                                             const double* dik, const double* dil, double* fij, double* fik,
                                             double* fil, const double* dkl, const double* djl, const double* djk,
                                             double* a, double* b, double* c) {
  const int ni = NI > 0 ? NI : ni_runtime;
  for (int p = 0; p < ni; ++p) {
    const double v = x[p], v4 = 4.0 * v;
    const int64_t e = N * p;
#pragma GCC unroll 4
    for (int m = 0; m < W; ++m) {
      fij[e + m] += v4 * dkl[m];
      a[m] += v4 * dij[e + m];
      fik[e + m] -= v * djl[m];
      b[m] -= v * dil[e + m];
      fil[e + m] -= v * djk[m];
      c[m] -= v * dik[e + m];
    }
  }
}

// The same pass with every block apart from the others and the densities
// apart from the results, which lets the lanes go in vector steps.
template <int NI, int W>
[[gnu::always_inline]] inline void fjkn_pass_apart(const double* __restrict x, int ni, int64_t N,
                                                   const double* __restrict dij, const double* __restrict dik,
                                                   const double* __restrict dil, double* __restrict fij,
                                                   double* __restrict fik, double* __restrict fil,
                                                   const double* __restrict dkl, const double* __restrict djl,
                                                   const double* __restrict djk, double* __restrict a,
                                                   double* __restrict b, double* __restrict c) {
  fjkn_pass<NI, W, 7>(x, ni, N, dij, dik, dil, fij, fik, fil, dkl, djl, djk, a, b, c);
}

// Where a (kl), (jk) or (jl) run is summed: its register copy where bit
// `bit` of R says so, else the elements themselves.
template <int R, int bit>
double* summed_in(double* copy, double* element) {
  return (R & bit) ? copy : element;
}

template <int NI, int W, int R, bool kApart>
void fjkn_r(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
            const double* Dil, const double* Djl, double* Fij, double* Fkl, double* Fik, double* Fjk, double* Fil,
            double* Fjl, int ni_runtime, int nj, int nk, int nl, int N_runtime) {
  const int ni = NI > 0 ? NI : ni_runtime;
  const int64_t N = W > 0 ? W : N_runtime;
  constexpr int kLanes = W > 0 ? W : 1;
  for (int s = 0; s < nl; ++s)
    for (int r = 0; r < nk; ++r)
      for (int64_t m0 = 0; m0 < N; m0 += kLanes) {
        const double* v1 = v + int64_t{ni} * nj * (r + int64_t{nk} * s);
        const int64_t kl = N * (r + int64_t{nk} * s) + m0;
        double dkl[kLanes], akl[kLanes];
#pragma GCC unroll 4
        for (int m = 0; m < kLanes; ++m) {
          dkl[m] = Dkl[kl + m];
          if constexpr ((R & 1) != 0) akl[m] = Fkl[kl + m];
        }
        for (int q = 0; q < nj; ++q) {
          const int64_t jl = N * (q + int64_t{nj} * s) + m0, jk = N * (q + int64_t{nj} * r) + m0;
          double djl[kLanes], djk[kLanes], ajk[kLanes], ajl[kLanes];
#pragma GCC unroll 4
          for (int m = 0; m < kLanes; ++m) {
            djl[m] = Djl[jl + m];
            djk[m] = Djk[jk + m];
            if constexpr ((R & 2) != 0) ajk[m] = Fjk[jk + m];
            if constexpr ((R & 4) != 0) ajl[m] = Fjl[jl + m];
          }
          const double* x = v1 + int64_t{ni} * q;
          const double *dij = Dij + N * ni * q + m0, *dik = Dik + N * ni * r + m0, *dil = Dil + N * ni * s + m0;
          double *fij = Fij + N * ni * q + m0, *fik = Fik + N * ni * r + m0, *fil = Fil + N * ni * s + m0;
          double* a = summed_in<R, 1>(akl, Fkl + kl);
          double* b = summed_in<R, 2>(ajk, Fjk + jk);
          double* c = summed_in<R, 4>(ajl, Fjl + jl);
          if constexpr (kApart)
            fjkn_pass_apart<NI, kLanes>(x, ni, N, dij, dik, dil, fij, fik, fil, dkl, djl, djk, a, b, c);
          else
            fjkn_pass<NI, kLanes, R>(x, ni, N, dij, dik, dil, fij, fik, fil, dkl, djl, djk, a, b, c);
#pragma GCC unroll 4
          for (int m = 0; m < kLanes; ++m) {
            if constexpr ((R & 2) != 0) Fjk[jk + m] = ajk[m];
            if constexpr ((R & 4) != 0) Fjl[jl + m] = ajl[m];
          }
        }
        if constexpr ((R & 1) != 0) {
#pragma GCC unroll 4
          for (int m = 0; m < kLanes; ++m) Fkl[kl + m] = akl[m];
        }
      }
}

// fjkn_r for a first shell of one function, the blocks apart: with p fixed
// the runs change hands. The (kl) element and the (ik) one of a pass over q
// and the (il) one of a pass over r and q are summed in registers; the
// (ij), (jk), (jl) elements of each value go to memory. Same order.
template <int W>
void fjkn_r1(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
             const double* Dil, const double* Djl, double* __restrict Fij, double* Fkl, double* Fik,
             double* __restrict Fjk, double* Fil, double* __restrict Fjl, int, int nj, int nk, int nl, int N_runtime) {
  const int64_t N = W > 0 ? W : N_runtime;
  constexpr int kLanes = W > 0 ? W : 1;
  for (int s = 0; s < nl; ++s)
    for (int64_t m0 = 0; m0 < N; m0 += kLanes) {
      double dil[kLanes], ail[kLanes];
#pragma GCC unroll 4
      for (int m = 0; m < kLanes; ++m) {
        dil[m] = Dil[N * s + m0 + m];
        ail[m] = Fil[N * s + m0 + m];
      }
      for (int r = 0; r < nk; ++r) {
        const double* x = v + int64_t{nj} * (r + int64_t{nk} * s);
        const int64_t kl = N * (r + int64_t{nk} * s) + m0;
        double dkl[kLanes], akl[kLanes], dik[kLanes], aik[kLanes];
#pragma GCC unroll 4
        for (int m = 0; m < kLanes; ++m) {
          dkl[m] = Dkl[kl + m];
          akl[m] = Fkl[kl + m];
          dik[m] = Dik[N * r + m0 + m];
          aik[m] = Fik[N * r + m0 + m];
        }
        const double* __restrict dij = Dij + m0;
        const double* __restrict djl = Djl + N * nj * s + m0;
        const double* __restrict djk = Djk + N * nj * r + m0;
        double* __restrict fij = Fij + m0;
        double* __restrict fjk = Fjk + N * nj * r + m0;
        double* __restrict fjl = Fjl + N * nj * s + m0;
        for (int q = 0; q < nj; ++q) {
          const double u = x[q], u4 = 4.0 * u;
          const int64_t e = N * q;
#pragma GCC unroll 4
          for (int m = 0; m < kLanes; ++m) {
            fij[e + m] += u4 * dkl[m];
            akl[m] += u4 * dij[e + m];
            aik[m] -= u * djl[e + m];
            fjk[e + m] -= u * dil[m];
            ail[m] -= u * djk[e + m];
            fjl[e + m] -= u * dik[m];
          }
        }
#pragma GCC unroll 4
        for (int m = 0; m < kLanes; ++m) {
          Fkl[kl + m] = akl[m];
          Fik[N * r + m0 + m] = aik[m];
        }
      }
#pragma GCC unroll 4
      for (int m = 0; m < kLanes; ++m) Fil[N * s + m0 + m] = ail[m];
    }
}

using FjknKernel = void (*)(const double*, const double*, const double*, const double*, const double*, const double*,
                            const double*, double*, double*, double*, double*, double*, double*, int, int, int, int,
                            int);

// The kernel of a quartet whose six blocks are all apart, by ni and N.
FjknKernel fjkn_apart(int ni, int N) {
  auto a = [](int x) { return x == 1 ? 0 : x == 3 ? 1 : x == 5 ? 2 : 3; };
  auto b = [](int x) { return x == 1 ? 0 : x == 2 ? 1 : 2; };
  static constexpr FjknKernel table[4][3] = {
      {fjkn_r1<1>, fjkn_r1<2>, fjkn_r1<0>},
      {fjkn_r<3, 1, 7, true>, fjkn_r<3, 2, 7, true>, fjkn_r<3, 0, 7, true>},
      {fjkn_r<5, 1, 7, true>, fjkn_r<5, 2, 7, true>, fjkn_r<5, 0, 7, true>},
      {fjkn_r<0, 1, 7, true>, fjkn_r<0, 2, 7, true>, fjkn_r<0, 0, 7, true>}};
  return table[a(ni)][b(N)];
}

// The kernel of a quartet with coincident blocks, by which of (kl), (jk),
// (jl) are apart (R) and N; the commonest, a repeated shell in one pair
// (only kl apart), also by ni.
template <int W>
FjknKernel fjkn_coincident(int R, int ni) {
  static constexpr FjknKernel one_pair[4] = {fjkn_r<1, W, 1, false>, fjkn_r<3, W, 1, false>,
                                             fjkn_r<5, W, 1, false>, fjkn_r<0, W, 1, false>};
  static constexpr FjknKernel table[8] = {fjkn_r<0, W, 0, false>, fjkn_r<0, W, 1, false>, fjkn_r<0, W, 2, false>,
                                          fjkn_r<0, W, 3, false>, fjkn_r<0, W, 4, false>, fjkn_r<0, W, 5, false>,
                                          fjkn_r<0, W, 6, false>, fjkn_r<0, W, 7, false>};
  if (R == 1) return one_pair[ni == 1 ? 0 : ni == 3 ? 1 : ni == 5 ? 2 : 3];
  return table[R];
}

}  // namespace

void mFJKNr(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
            const double* Dil, const double* Djl, double* Fij, double* Fkl, double* Fik, double* Fjk, double* Fil,
            double* Fjl, int ni, int nj, int nk, int nl, int N) {
  if (ni <= 0 || nj <= 0 || nk <= 0 || nl <= 0 || N <= 0) return;
  // Blocks of shell-block storage either coincide or lie apart; the
  // fifteen comparisons without branches (a quartet is often one value).
  const bool e01 = Fij == Fkl, e02 = Fij == Fik, e03 = Fij == Fjk, e04 = Fij == Fil, e05 = Fij == Fjl,
             e12 = Fkl == Fik, e13 = Fkl == Fjk, e14 = Fkl == Fil, e15 = Fkl == Fjl, e23 = Fik == Fjk,
             e24 = Fik == Fil, e25 = Fik == Fjl, e34 = Fjk == Fil, e35 = Fjk == Fjl, e45 = Fil == Fjl;
  const int R = ((e01 | e12 | e13 | e14 | e15) ? 0 : 1) | ((e03 | e13 | e23 | e34 | e35) ? 0 : 2) |
                ((e05 | e15 | e25 | e35 | e45) ? 0 : 4);
  const bool apart = R == 7 && !(e02 | e04 | e24);
  const FjknKernel k = apart ? fjkn_apart(ni, N) : N == 2 ? fjkn_coincident<2>(R, ni) : fjkn_coincident<0>(R, ni);
  k(v, Dij, Dkl, Dik, Djk, Dil, Djl, Fij, Fkl, Fik, Fjk, Fil, Fjl, ni, nj, nk, nl, N);
}

void mFJKNu(const double* v, const double* Dij, const double* Dkl, const double* Dik, const double* Djk,
            const double* Dil, const double* Djl, double* Fij, double* Fkl, double* Fik, double* Fjk, double* Fil,
            double* Fjl, int ni, int nj, int nk, int nl, int N) {
  const Quartet Q{ni, nj, nk, nl};
  const int64_t w = 2 * int64_t{N};
  each(Q, v, [&](int p, int q, int r, int s, double x) {
    const int64_t ij = w * Q.ij(p, q), kl = w * Q.kl(r, s), ik = w * Q.ik(p, r), jk = w * Q.jk(q, r),
                  il = w * Q.il(p, s), jl = w * Q.jl(q, s);
    for (int64_t m = 0; m < w; m += 2) {
      const double cij = 2.0 * x * (Dkl[kl + m] + Dkl[kl + m + 1]);
      const double ckl = 2.0 * x * (Dij[ij + m] + Dij[ij + m + 1]);
      Fij[ij + m] += cij;
      Fij[ij + m + 1] += cij;
      Fkl[kl + m] += ckl;
      Fkl[kl + m + 1] += ckl;
      for (int64_t t = m; t < m + 2; ++t) {
        Fik[ik + t] -= x * Djl[jl + t];
        Fjk[jk + t] -= x * Dil[il + t];
        Fil[il + t] -= x * Djk[jk + t];
        Fjl[jl + t] -= x * Dik[ik + t];
      }
    }
  });
}

namespace {

enum Pair11 { IJ, JI, KL, LK, IK, KI, JK, KJ, IL, LI, JL, LJ };

// The eight exchange terms of a full density in slot t (stride w) of twelve blocks.
inline void exchange11(const Quartet& Q, const double* const* D, double* const* F, int p, int q, int r, int s,
                       double x, int64_t w, int64_t t) {
  F[IK][w * Q.ik(p, r) + t] -= x * D[JL][w * Q.jl(q, s) + t];
  F[KI][w * Q.ki(p, r) + t] -= x * D[LJ][w * Q.lj(q, s) + t];
  F[IL][w * Q.il(p, s) + t] -= x * D[JK][w * Q.jk(q, r) + t];
  F[LI][w * Q.li(p, s) + t] -= x * D[KJ][w * Q.kj(q, r) + t];
  F[JK][w * Q.jk(q, r) + t] -= x * D[IL][w * Q.il(p, s) + t];
  F[KJ][w * Q.kj(q, r) + t] -= x * D[LI][w * Q.li(p, s) + t];
  F[JL][w * Q.jl(q, s) + t] -= x * D[IK][w * Q.ik(p, r) + t];
  F[LJ][w * Q.lj(q, s) + t] -= x * D[KI][w * Q.ki(p, r) + t];
}

}  // namespace

void mFJK11r(const double* v, const double* const* D, double* const* F, int ni, int nj, int nk, int nl, int N) {
  const Quartet Q{ni, nj, nk, nl};
  each(Q, v, [&](int p, int q, int r, int s, double x) {
    for (int m = 0; m < N; ++m) {
      const double cij = 2.0 * x * (D[KL][N * Q.kl(r, s) + m] + D[LK][N * Q.lk(r, s) + m]);
      const double ckl = 2.0 * x * (D[IJ][N * Q.ij(p, q) + m] + D[JI][N * Q.ji(p, q) + m]);
      F[IJ][N * Q.ij(p, q) + m] += cij;
      F[JI][N * Q.ji(p, q) + m] += cij;
      F[KL][N * Q.kl(r, s) + m] += ckl;
      F[LK][N * Q.lk(r, s) + m] += ckl;
      exchange11(Q, D, F, p, q, r, s, x, N, m);
    }
  });
}

void mFJK11u(const double* v, const double* const* D, double* const* F, int ni, int nj, int nk, int nl, int N) {
  const Quartet Q{ni, nj, nk, nl};
  const int64_t w = 2 * int64_t{N};
  each(Q, v, [&](int p, int q, int r, int s, double x) {
    for (int64_t m = 0; m < w; m += 2) {
      const int64_t kl = w * Q.kl(r, s), lk = w * Q.lk(r, s), ij = w * Q.ij(p, q), ji = w * Q.ji(p, q);
      const double cij = x * (D[KL][kl + m] + D[LK][lk + m] + D[KL][kl + m + 1] + D[LK][lk + m + 1]);
      const double ckl = x * (D[IJ][ij + m] + D[JI][ji + m] + D[IJ][ij + m + 1] + D[JI][ji + m + 1]);
      for (int64_t t = m; t < m + 2; ++t) {
        F[IJ][ij + t] += cij;
        F[JI][ji + t] += cij;
        F[KL][kl + t] += ckl;
        F[LK][lk + t] += ckl;
        exchange11(Q, D, F, p, q, r, s, x, w, t);
      }
    }
  });
}

void mFK11(const double* v, const double* const* D, double* const* F, int ni, int nj, int nk, int nl, int N) {
  // The eight blocks in the positions of the twelve-block order.
  const double* D12[12] = {nullptr, nullptr, nullptr, nullptr, D[0], D[1], D[2], D[3], D[4], D[5], D[6], D[7]};
  double* F12[12] = {nullptr, nullptr, nullptr, nullptr, F[0], F[1], F[2], F[3], F[4], F[5], F[6], F[7]};
  const Quartet Q{ni, nj, nk, nl};
  each(Q, v, [&](int p, int q, int r, int s, double x) {
    for (int m = 0; m < N; ++m) exchange11(Q, D12, F12, p, q, r, s, x, N, m);
  });
}

namespace {

// The exchange updates of mFKN; the one- and two-density forms pass their
// count as a compile-time constant so that the inner loop unrolls.
template <class Count>
void exchange_only(const double* v, const double* Dik, const double* Djk, const double* Dil, const double* Djl,
                   double* Fik, double* Fjk, double* Fil, double* Fjl, int ni, int nj, int nk, int nl, Count N) {
  const Quartet Q{ni, nj, nk, nl};
  each(Q, v, [&](int p, int q, int r, int s, double x) {
    const int64_t ik = N * Q.ik(p, r), jk = N * Q.jk(q, r), il = N * Q.il(p, s), jl = N * Q.jl(q, s);
    for (int m = 0; m < N; ++m) {
      Fik[ik + m] -= x * Djl[jl + m];
      Fjk[jk + m] -= x * Dil[il + m];
      Fil[il + m] -= x * Djk[jk + m];
      Fjl[jl + m] -= x * Dik[ik + m];
    }
  });
}

}  // namespace

void mFKr(const double* v, const double* Dik, const double* Djk, const double* Dil, const double* Djl, double* Fik,
          double* Fjk, double* Fil, double* Fjl, int ni, int nj, int nk, int nl) {
  exchange_only(v, Dik, Djk, Dil, Djl, Fik, Fjk, Fil, Fjl, ni, nj, nk, nl, std::integral_constant<int, 1>{});
}

void mFKu(const double* v, const double* Dik, const double* Djk, const double* Dil, const double* Djl, double* Fik,
          double* Fjk, double* Fil, double* Fjl, int ni, int nj, int nk, int nl) {
  exchange_only(v, Dik, Djk, Dil, Djl, Fik, Fjk, Fil, Fjl, ni, nj, nk, nl, std::integral_constant<int, 2>{});
}

void mFKN(const double* v, const double* Dik, const double* Djk, const double* Dil, const double* Djl, double* Fik,
          double* Fjk, double* Fil, double* Fjl, int ni, int nj, int nk, int nl, int N) {
  exchange_only(v, Dik, Djk, Dil, Djl, Fik, Fjk, Fil, Fjl, ni, nj, nk, nl, N);
}

void mFhJKr(const double* v, const double*, const double*, const double* Dik, const double* Djk, const double* Dil,
            const double* Djl, double*, double*, double* Fik, double* Fjk, double* Fil, double* Fjl, int ni, int nj,
            int nk, int nl) {
  const Quartet Q{ni, nj, nk, nl};
  if (ni <= 0 || nj <= 0 || nk <= 0 || nl <= 0) return;
  const int64_t size = int64_t{ni} * nj * nk * nl;
  int64_t e = 0;
  for (int s = 0; s < nl; ++s)
    for (int r = 0; r < nk; ++r)
      for (int q = 0; q < nj; ++q)
        for (int p = 0; p < ni; ++p, ++e)
          for (int c = 0; c < 3; ++c) {
            const double a = v[c * size + e], b = v[(c + 3) * size + e];
            Fil[3 * Q.il(p, s) + c] -= (a + b) * Djk[Q.jk(q, r)];
            Fjk[3 * Q.jk(q, r) + c] += (a + b) * Dil[Q.il(p, s)];
            Fik[3 * Q.ik(p, r) + c] -= (a - b) * Djl[Q.jl(q, s)];
            Fjl[3 * Q.jl(q, s) + c] += (a - b) * Dik[Q.ik(p, r)];
          }
}

void mDJKr(double* G, const double* Dij, const double* Dkl, const double* Dik, const double* Djk, const double* Dil,
           const double* Djl, int ni, int nj, int nk, int nl) {
  const Quartet Q{ni, nj, nk, nl};
  fill(Q, G, [&](int p, int q, int r, int s) {
    return 16.0 * Dij[Q.ij(p, q)] * Dkl[Q.kl(r, s)] - 4.0 * Dik[Q.ik(p, r)] * Djl[Q.jl(q, s)] -
           4.0 * Djk[Q.jk(q, r)] * Dil[Q.il(p, s)];
  });
}

void mDJKr1(double* G, const double* Dij, const double* Dkl, const double* Dik, const double* Djk, const double* Dil,
            const double* Djl, int ni, int nj, int nk, int nl) {
  const Quartet Q{ni, nj, nk, nl};
  fill(Q, G, [&](int p, int q, int r, int s) {
    const int64_t ij = 2 * Q.ij(p, q), kl = 2 * Q.kl(r, s), ik = 2 * Q.ik(p, r), jl = 2 * Q.jl(q, s),
                  jk = 2 * Q.jk(q, r), il = 2 * Q.il(p, s);
    return 8.0 * (Dij[ij] * Dkl[kl + 1] + Dij[ij + 1] * Dkl[kl]) -
           2.0 * (Dik[ik] * Djl[jl + 1] + Dik[ik + 1] * Djl[jl] + Djk[jk] * Dil[il + 1] + Djk[jk + 1] * Dil[il]);
  });
}

void mDKr(double* G, const double* Dik, const double* Djk, const double* Dil, const double* Djl, int ni, int nj,
          int nk, int nl) {
  const Quartet Q{ni, nj, nk, nl};
  fill(Q, G, [&](int p, int q, int r, int s) {
    return -4.0 * Dik[Q.ik(p, r)] * Djl[Q.jl(q, s)] - 4.0 * Djk[Q.jk(q, r)] * Dil[Q.il(p, s)];
  });
}

void mDJKu(double* G, const double* Dij, const double* Dkl, const double* Dik, const double* Djk, const double* Dil,
           const double* Djl, int ni, int nj, int nk, int nl) {
  const Quartet Q{ni, nj, nk, nl};
  fill(Q, G, [&](int p, int q, int r, int s) {
    const int64_t ij = 2 * Q.ij(p, q), kl = 2 * Q.kl(r, s), ik = 2 * Q.ik(p, r), jl = 2 * Q.jl(q, s),
                  jk = 2 * Q.jk(q, r), il = 2 * Q.il(p, s);
    double g = 4.0 * (Dij[ij] + Dij[ij + 1]) * (Dkl[kl] + Dkl[kl + 1]);
    for (int t = 0; t < 2; ++t) g -= 2.0 * (Dik[ik + t] * Djl[jl + t] + Djk[jk + t] * Dil[il + t]);
    return g;
  });
}

void mDJKu1(double* G, const double* Dij, const double* Dkl, const double* Dik, const double* Djk, const double* Dil,
            const double* Djl, int ni, int nj, int nk, int nl) {
  const Quartet Q{ni, nj, nk, nl};
  // Slots: 0 Aa, 1 Ba, 2 Ab, 3 Bb.
  fill(Q, G, [&](int p, int q, int r, int s) {
    const int64_t ij = 4 * Q.ij(p, q), kl = 4 * Q.kl(r, s), ik = 4 * Q.ik(p, r), jl = 4 * Q.jl(q, s),
                  jk = 4 * Q.jk(q, r), il = 4 * Q.il(p, s);
    double g = 2.0 * ((Dij[ij] + Dij[ij + 2]) * (Dkl[kl + 1] + Dkl[kl + 3]) +
                      (Dij[ij + 1] + Dij[ij + 3]) * (Dkl[kl] + Dkl[kl + 2]));
    for (int a = 0; a < 4; a += 2) {
      const int b = a + 1;
      g -= Dik[ik + a] * Djl[jl + b] + Dik[ik + b] * Djl[jl + a] + Djk[jk + a] * Dil[il + b] + Djk[jk + b] * Dil[il + a];
    }
    return g;
  });
}

void mDKu(double* G, const double* Dik, const double* Djk, const double* Dil, const double* Djl, int ni, int nj,
          int nk, int nl) {
  const Quartet Q{ni, nj, nk, nl};
  fill(Q, G, [&](int p, int q, int r, int s) {
    const int64_t ik = 2 * Q.ik(p, r), jl = 2 * Q.jl(q, s), jk = 2 * Q.jk(q, r), il = 2 * Q.il(p, s);
    double g = 0.0;
    for (int t = 0; t < 2; ++t) g -= 2.0 * (Dik[ik + t] * Djl[jl + t] + Djk[jk + t] * Dil[il + t]);
    return g;
  });
}

}  // namespace qv
