// The steps the CCSDT product kernels share with their generated rows and
// element loops (gen/triples_product_rows.cpp, gen/triples_matrix_products.cpp):
// packed positions, the spin split and its walk over the distinct canonical
// triples, the classed, ring and slab products (triples_matrix_products.cpp)
// with their readers, and the one-index sums of an element. Internal to
// amplitude_terms.
#pragma once

#include <utility>

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/triples_matrix_products.hpp"

namespace qv::triples_mm {

using amplitude::at2;
using amplitude::at4;
using amplitude::at6;
using amplitude::Index;

// Packed positions of p < q and p < q < r.
constexpr Index pair_at(Index p, Index q) { return p + q * (q - 1) / 2; }
constexpr Index triple_at(Index p, Index q, Index r) { return p + q * (q - 1) / 2 + r * (r - 1) * (r - 2) / 6; }
constexpr Index pairs(Index n) { return n * (n - 1) / 2; }
constexpr Index triples(Index n) { return n * (n - 1) * (n - 2) / 6; }

// t sorted ascending; the sign of the permutation that sorts it.
inline double sort3(Index t[3]) {
  double sign = 1;
  for (int pass = 0; pass < 2; ++pass)
    for (int u = 0; u + 1 < 3; ++u)
      if (t[u] > t[u + 1]) {
        std::swap(t[u], t[u + 1]);
        sign = -sign;
      }
  return sign;
}

// The spin split with its beta counts: one spin (all alpha) by default.
struct Split {
  Index oa, va;
  int bo(Index i) const { return i >= oa; }
  int bv(Index a) const { return a >= va; }
  int bo3(Index i, Index j, Index k) const { return bo(i) + bo(j) + bo(k); }
  int bv3(Index a, Index b, Index c) const { return bv(a) + bv(b) + bv(c); }
};
inline Split split_of(SpinSplit s, Index no, Index nv) { return s.oa < 0 ? Split{no, nv} : Split{s.oa, s.va}; }

// fk(i, j, k) for every canonical occupied triple, then f(a, b, c, i, j, k)
// for its canonical virtual triples of the same beta count (a fastest):
// the distinct elements in storage order that spin can make nonzero.
template <class FK, class F>
void for_spin_triples(const Split& sp, Index nv, Index no, FK&& fk, F&& f) {
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < k; ++j)
      for (Index i = 0; i < j; ++i) {
        const int n = sp.bo3(i, j, k);
        fk(i, j, k);
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b < c; ++b)
            for (Index a = 0; a < b; ++a)
              if (sp.bv3(a, b, c) == n) f(a, b, c, i, j, k);
      }
}
template <class F>
void for_spin_triples(const Split& sp, Index nv, Index no, F&& f) {
  for_spin_triples(
      sp, nv, no, [](Index, Index, Index) {}, f);
}

// The vo compounds x + Nv p by d = bv(x) - bo(p) (group d + 1: the ring
// integrals couple only equal d) and the packed pairs p < q by beta count,
// each with its index inside its class, for the products over compounds and
// pairs blocked by spin. One arena block; free with vo_classes_free.
struct VoClasses {
  Index *group, *local, *member;  // vo, vo, vo (by group)
  Index start[4], size[3];
  Index *vcls, *vloc, *ocls, *oloc;  // packed virtual and occupied pairs
  Index vcount[3], ocount[3];
  Index at[9];  // offset of the block of pair classes (c1 + 3 c2) in a blocked product, -1 if none
};

inline double ring_at(const double* Q, const VoClasses& vc, Index xp, Index yz, Index qr) {
  const Index n1 = vc.vcls[yz], n2 = vc.ocls[qr], at = vc.at[n1 + 3 * n2];
  if (at < 0 || vc.group[xp] != n2 - n1 + 1) return 0.0;
  return Q[at + vc.local[xp] + vc.size[vc.group[xp]] * (vc.vloc[yz] + vc.vcount[n1] * vc.oloc[qr])];
}

inline double pair_ring_at(const double* Z, const VoClasses& vc, Index ab, Index ij, Index ck) {
  const Index n1 = vc.vcls[ab], n2 = vc.ocls[ij], at = vc.at[n1 + 3 * n2];
  if (at < 0 || vc.group[ck] != n2 - n1 + 1) return 0.0;
  return Z[at + (vc.vloc[ab] + vc.vcount[n1] * vc.oloc[ij]) + vc.vcount[n1] * vc.ocount[n2] * vc.local[ck]];
}

// C = A B where spin makes A(r,k) B(k,c) nonzero only if the rows, the
// summed index and the columns share a class (0..2; -1: none, always zero):
// one product per class over its rows, k and columns, C held as the blocks
// (rows of the class x its columns) from at[class]. The caller sets rc, kc,
// cc, which one classed_product consumes (it numbers each inside its class);
// classed_at reads C.
constexpr Index kNoRow = Index{7} << 48, kNoColumn = Index{6} << 48;

struct Classed {
  Index *rc, *rl, *kc, *kl, *cc, *cl;  // rl, cl: reading keys once the product is formed
  Index n, k, m;
  Index at[3], rows[3], ks[3], cols[3];
};

inline double classed_at(const double* C, const Classed& z, Index r, Index p) {
  const Index x = z.rl[r], y = z.cl[p];
  return (x ^ y) >> 48 ? 0.0 : C[(x + y) & ((Index{1} << 48) - 1)];
}

// The class of a spin count that must be 0 or 1 (else -1).
constexpr Index spin_class(int n) { return n == 0 || n == 1 ? n : -1; }

// The indices of one spin: virtual or occupied, alpha (0) or beta (1).
struct Range {
  Index lo, n;
};
inline Range vrange(const Split& sp, int s, Index nv) { return s ? Range{sp.va, nv - sp.va} : Range{0, sp.va}; }
inline Range orange(const Split& sp, int s, Index no) { return s ? Range{sp.oa, no - sp.oa} : Range{0, sp.oa}; }

// Sums over the one index d (virtual) or l (occupied) that replaces a, b, c
// or i, j, k of an element, d and l of the spin of the index they replace
// (the one-index blocks conserve spin): f(d, 0..2) and g(l, 0..2). Inlined
// into the element loops of the generated file, as they were where the loops
// were written by hand (a call left there costs about 5 % of sci_H3T3_mm).
template <bool Virtual, class F>
[[gnu::always_inline]] inline double one_index_sums(const Split& sp, Index p, Index q, Index r, Index n, F&& f) {
  double u = 0;
  const Index pqr[3] = {p, q, r};
  for (int t = 0; t < 3; ++t) {
    const Range R = Virtual ? vrange(sp, sp.bv(pqr[t]), n) : orange(sp, sp.bo(pqr[t]), n);
    for (Index x = R.lo; x < R.lo + R.n; ++x) u += f(x, t);
  }
  return u;
}
template <class F>
[[gnu::always_inline]] inline double virtual_sums(const Split& sp, Index a, Index b, Index c, Index nv, F&& f) {
  return one_index_sums<true>(sp, a, b, c, nv, f);
}
template <class F>
[[gnu::always_inline]] inline double occupied_sums(const Split& sp, Index i, Index j, Index k, Index no, F&& f) {
  return one_index_sums<false>(sp, i, j, k, no, f);
}

// X3 with d in the place t of (a, b, c), and Xt (virtual_columns) at x = Xt + A with l in the place t of (i, j, k).
inline double with_virtual(const double* X3, Index d, int t, Index a, Index b, Index c, Index i, Index j, Index k,
                           Index nv, Index no) {
  return X3[t == 0 ? at6(d, b, c, i, j, k, nv, nv, nv, no, no)
                   : (t == 1 ? at6(a, d, c, i, j, k, nv, nv, nv, no, no) : at6(a, b, d, i, j, k, nv, nv, nv, no, no))];
}
inline double with_occupied(const double* x, Index l, int t, Index i, Index j, Index k, Index nA, Index no) {
  return x[nA * (t == 0 ? l + no * (j + no * k) : (t == 1 ? i + no * (l + no * k) : i + no * (j + no * l)))];
}

// The generated loops' Fock part of one element, x = Xt at its A (virtual_columns).
[[gnu::always_inline]] inline double fock_terms(const double* T3, const double* x, const double* Foo, const double* Fvv,
                                                Index a, Index b, Index c, Index i, Index j, Index k, Index nv,
                                                Index no, const Split& sp) {
  const Index nA = triples(nv), abc[3] = {a, b, c}, ijk[3] = {i, j, k};
  double u = 0;
  if (Fvv)
    u += virtual_sums(sp, a, b, c, nv, [&](Index d, int t) {
      return Fvv[at2(d, abc[t], nv)] * with_virtual(T3, d, t, a, b, c, i, j, k, nv, no);
    });
  if (Foo)
    u -= occupied_sums(sp, i, j, k, no, [&](Index l, int t) {
      return Foo[at2(l, ijk[t], no)] * with_occupied(x, l, t, i, j, k, nA, no);
    });
  return u;
}

// The class of a spin count that may be 0 to 2 (a pair; else -1).
constexpr Index pair_class(int n) { return n >= 0 && n <= 2 ? n : -1; }

// The machinery of the products (triples_matrix_products.cpp), which the
// kernels' generated rows (gen/triples_product_rows.cpp) call.
// The vo groups and pair classes of the split; one arena block, freed by vo_classes_free.
VoClasses vo_classes(const Split& sp, Index nv, Index no);
void vo_classes_free(VoClasses& c);
// Q(x,p; y<z; q<r) = sum_dl M(x,p; d,l) X3(d,y,z,l,q,r), M a vo x vo
// coupling of equal groups only: block c = n1 + 3 n2 (y<z of n1 beta, q<r
// of n2) holds Q(group row, yz + q<r local) from vc.at[c]; ring_at reads it.
void ring_products(double* Q, VoClasses& vc, const double* M, const double* X3, Index nv, Index no);
// Z(a<b, i<j; c,k) = sum_dl X3(a,b,d,i,j,l) W(d,l; c,k), W likewise: block c
// holds Z(ab + ij local, group column) from vc.at[c]; pair_ring_at reads it.
void pair_ring_products(double* Z, VoClasses& vc, const double* X3, const double* W, Index nv, Index no);
// The class tables of a classed product of n rows, k summed and m columns
// (one arena block, freed by classed_free), and the product: codeA 1 reads
// A(r,k) at A[r + lda k], -1 at A[k + lda r], likewise B; beta 1 adds to C of
// the same classes.
Classed classed_alloc(Index n, Index k, Index m);
void classed_free(Classed& z);
void classed_product(double* C, Classed& z, const double* A, Index lda, int codeA, const double* B, Index ldb,
                     int codeB, double beta, double alpha = 1.0);
// Xt(A, p,q,r) = X3(a,b,c,p,q,r), A = (a < b < c) fastest, zero where the spins do not balance.
void virtual_columns(double* Xt, const double* X3, Index nv, Index no, const Split& sp);
// X3o(l,m,k,A) = Xt(A,l,m,k), the transpose of the virtual columns.
void gather_virtual_triples(double* X3o, const double* Xt, Index nv, Index no);
// The two products over the slabs X3(.,.,.,.,.,u) (n of spin sn counted
// width times, as n w + k):
//   lead   Y(r,s,t,n) = sum_u sum_pq X3(p,q,r,s,t,u) B(p,q,n,u), B (Nv,Nv,n,No),
//          Y (Nv,No,No,n), B conserving spin as an integral <pq||nu>;
//   trail  Y(p,q,n,u) = sum_rst X3(p,q,r,s,t,u) B(r,s,t,n), B (Nv,No,No,n),
//          Y (Nv,Nv,n,No), B nonzero where the alpha counts of (r,n) and (s,t)
//          agree.
// For one u and (p,q) spin pair the (r,s,t) spin boxes that balance are the
// same for both, so one gather of X3 (which streams from memory) serves both
// products. Either term may be absent.
struct SlabTerm {
  const double* B;
  double* Y;
  Index n;  // indices n
  bool occupied;
  Index width;  // columns per n
};
void slab_products(const double* X3, const SlabTerm* lead, const SlabTerm* trail, Index nv, Index no,
                   const Split& sp);
// x(a) = sum_jk sum_bc T3(b,c,a,j,k,i) R(b,c,j,k) for one i, R (Nv,Nv,No,No) conserving spin.
void pair_dots(double* x, const double* T3, const double* R, Index i, Index nv, Index no, const Split& sp);

// Every element of T from its distinct canonical element (a < b < c,
// i < j < k) with the signs of the two sorting permutations, zero where an
// index repeats: the 36 signed copies of the loops, in one sweep in storage
// order (each occupied slab reads one canonical slab, which stays in cache
// and gives each canonical element to its six places). With a spin split a
// slab of n beta occupied indices writes the virtual triples of n beta only.
void spread_triples(double* T, Index nv, Index no, const Split& sp);

// A classed product and its classes, as an element loop reads it.
struct Product {
  const double* C;
  const Classed* z;
};

// The element loops of the kernels (gen/triples_matrix_products.cpp, each
// under its equation): every canonical element of the split reads the
// kernel's intermediates at the positions of its signed terms and adds them.
void h3t3_elements(double* G3, const double* T3, const double* Xt, const double* Foo, const double* Fvv, Product P,
                   const double* Q, const VoClasses& vc, Product H, Index no, Index nv, const Split& sp);
void h3t22_elements(double* R3, const double* Y2, const double* IvoF, const double* IvoP, const double* IvoH,
                    Product ZG, Product ZO, Product ZP, double x, Index no, Index nv, const Split& sp);
void h3t13_elements(double* R3, const double* X1, const double* X3, const double* Xt, const double* TP,
                    const double* TH, const double* TF, const double* IooF, const double* IooH, const double* IvvP,
                    const double* IvvF, double EF, const double* Q, const VoClasses& vc, Product z10, Product z16,
                    double x, Index no, Index nv, const Split& sp);
void h3t23_elements(double* R3, const double* X2, const double* X3, const double* Xt, const double* IvvD,
                    const double* IooD, const double* IvoD, double ED, Product z1, Product z2, const double* Z3,
                    const VoClasses& vc, Product z4, Product z5, Index no, Index nv, const Split& sp);

// The traces and singles dressings the kernels form element by element (the
// same file): the blocks each names, the trace it returns where it returns one.
void h3t22_traces(double* IvoP, double* IvoH, double* IvoF, double* WvoooF, const double* WvvvoP, const double* WvvvoH,
                  const double* X2, const double* Fvo, Index no, Index nv);
double h3t13_dressings(double* WvovoP, double* WvovoH, double* IvvP, double* IvvF, double* WvvvvP, double* WooooH,
                       double* IooH, double* IooF, const double* X1, const double* Fvo, const double* Rvooo,
                       const double* Rvvvo, Index no, Index nv);
double h3t23_traces(double* IvoD, double* IvvD, double* IooD, const double* WvoooD, const double* WvovoD, Index no,
                    Index nv);
void h2t13_dressings(double* Ivooo, double* Ivvvo, double* Ivo, const double* X1, const double* V, Index no, Index nv);
double h2t22_traces(double* Ioo, double* Ivv, const double* Wvovo, Index no, Index nv);

// The element loops of the doubles kernels (the same file), each element
// with its four signed copies where the kernel writes them.
void h2t3_elements(double* G2, const double* TP, const double* TH, const double* TF, Index no, Index nv);
void h2t13_elements(double* R2, const double* X1, const double* Svo, const double* TP, const double* TH,
                    const double* TF, double x, Index no, Index nv);
void h2t2_elements(double* G2, const double* A, const double* B, const double* L, const Index lat[3], const double* Z,
                   const Index zat[3], const VoClasses& vc, bool fvv, bool foo, Index no, Index nv, const Split& sp);
void h2t22_elements(double* R2, const double* Y2, double Exv, const double* Ivv, const double* Ioo, const double* RG,
                    const double* L, double x, Index no, Index nv, const Split& sp);

}  // namespace qv::triples_mm
