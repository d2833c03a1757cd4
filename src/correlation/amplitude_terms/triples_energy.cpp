// Fourth-order triples energy. The triples residual element of virtual
// triple (a,b,c) and occupied triple (i,j,k), with partner pairs
// a:(c,b) b:(a,c) c:(b,a) and i:(k,j) j:(i,k) k:(j,i), is
//   W = sum_{x in abc, p in ijk} [ Fvo(x,p) T2(x1,x2,p1,p2) + T1(x,p) Rvvoo(x1,x2,p1,p2)
//         + sum_d T2(d,x,p1,p2) Rvvvo(x2,x1,d,p) - sum_l T2(x1,x2,l,p) Rvooo(x,l,p1,p2) ]
// and e = 1/36 sum over all ordered triples of W^2 / D, D the sum of the
// occupied minus the virtual Fock diagonals. The unrestricted kernel splits
// e by the spins of the triple (aaa, bbb, and the mixed ones, each counted
// once with weight 9/36); the restricted kernel forms the mixed element for
// one occupied triple over all virtuals at a time (Nv^3 scratch) and the
// same-spin element from it by antisymmetrising the lone virtual index.
//
// Tests: tests/correlation/amplitude_terms/triples_energy_test.cpp (the
// unrestricted partial energies against the spin-orbital energy on the
// spin-orbital images, the restricted against the unrestricted on closed
// shells, and triples with repeated indices).
#include "correlation/amplitude_terms/triples_energy.hpp"

#include <cstdio>

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

// The element W of one same-spin (or spin-orbital) triple.
double same_spin_w(const double* T1, const double* T2, const double* Fvo, const double* Rvvoo, const double* Rvooo,
                   const double* Rvvvo, const Index v[3], const Index o[3], Index No, Index Nv) {
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, Nv, Nv, No)]; };
  double w = 0;
  // The partners run backwards round the cycle: n = 0 pairs a with (c,b), n = 2 pairs c with
  // (b,a). Adding 2 instead of subtracting 1 keeps the remainder non-negative. The order carries
  // the sign, since T2 and the same-spin integral blocks are taken as antisymmetric.
  for (int n = 0; n < 3; ++n)
    for (int m = 0; m < 3; ++m) {
      const Index x = v[n], x1 = v[(n + 2) % 3], x2 = v[(n + 1) % 3];
      const Index p = o[m], p1 = o[(m + 2) % 3], p2 = o[(m + 1) % 3];
      w += Fvo[at2(x, p, Nv)] * t2(x1, x2, p1, p2) + T1[at2(x, p, Nv)] * Rvvoo[at4(x1, x2, p1, p2, Nv, Nv, No)];
    }
  for (Index d = 0; d < Nv; ++d)
    for (int n = 0; n < 3; ++n)
      for (int m = 0; m < 3; ++m) {
        const Index x = v[n], x1 = v[(n + 2) % 3], x2 = v[(n + 1) % 3];
        const Index p = o[m], p1 = o[(m + 2) % 3], p2 = o[(m + 1) % 3];
        // The integral takes (x2,x1), the reverse of the pair order in the T2 factors above. For x
        // = a, p = i the product is T2(d,a,k,j) Rvvvo(b,c,d,i); with (c,b) the whole part would
        // enter with the wrong sign.
        w += t2(d, x, p1, p2) * Rvvvo[at4(x2, x1, d, p, Nv, Nv, Nv)];
      }
  for (Index l = 0; l < No; ++l)
    for (int n = 0; n < 3; ++n)
      for (int m = 0; m < 3; ++m) {
        const Index x = v[n], x1 = v[(n + 2) % 3], x2 = v[(n + 1) % 3];
        const Index p = o[m], p1 = o[(m + 2) % 3], p2 = o[(m + 1) % 3];
        w -= t2(x1, x2, l, p) * Rvooo[at4(x, l, p1, p2, Nv, No, No)];
      }
  return w;
}

// Sum over every ordered triple of one spin of W^2 / D.
double same_spin_sum(const double* T1, const double* T2, const double* Fvo, const double* Foo, const double* Fvv,
                     const double* Rvvoo, const double* Rvooo, const double* Rvvvo, Index No, Index Nv, bool quotient_first) {
  // A distinct triple turns up in 3! * 3! = 36 orderings with the same W^2 / D, which the 1/36
  // undoes. Triples with a repeated index are visited as well; antisymmetry cancels their W, so no
  // test skips them. An empty range gives 0.
  double e = 0;
  for (Index i = 0; i < No; ++i)
    for (Index j = 0; j < No; ++j)
      for (Index k = 0; k < No; ++k)
        for (Index a = 0; a < Nv; ++a)
          for (Index b = 0; b < Nv; ++b)
            for (Index c = 0; c < Nv; ++c) {
              const Index v[3] = {a, b, c}, o[3] = {i, j, k};
              const double w = same_spin_w(T1, T2, Fvo, Rvvoo, Rvooo, Rvvvo, v, o, No, Nv);
              // D must not be zero. When the occupied levels lie below the virtual ones it is
              // negative, so no term can raise the energy.
              const double d = Foo[at2(i, i, No)] + Foo[at2(j, j, No)] + Foo[at2(k, k, No)] - Fvv[at2(a, a, Nv)] -
                               Fvv[at2(b, b, Nv)] - Fvv[at2(c, c, Nv)];
              // The branches differ in scale, not just in rounding: with quotient_first each term
              // already holds its 1/36, without it the caller has to multiply the returned sum by
              // 1/36.
              e += quotient_first ? (w / d) * w / 36 : w * (w / d);
            }
  return e;
}

// The blocks of the mixed triples: stored unrestricted blocks, or the
// restricted arrays with the same-spin blocks formed as differences.
struct UnrestrictedBlocks {
  // Borrowed pointers. In the vooo and vvvo blocks the third index has the spin of the first and
  // the fourth that of the second: voooab(a,l,k,j) has a, k alpha and l, j beta. The extents given
  // to at4 belong to the first three indices, so a mixed-up spin extent shows only when the alpha
  // and beta ranges differ.
  const double *T1a, *T1b, *T2aa, *T2bb, *T2ab, *Fvoa, *Fvob, *Rvvooaa, *Rvvoobb, *Rvvooab, *Rvoooaa, *Rvooobb,
      *Rvoooab, *Rvoooba, *Rvvvoaa, *Rvvvobb, *Rvvvoab, *Rvvvoba;
  Index oa, ob, va, vb;
  double t1a(Index a, Index i) const { return T1a[at2(a, i, va)]; }
  double t1b(Index a, Index i) const { return T1b[at2(a, i, vb)]; }
  double fvoa(Index a, Index i) const { return Fvoa[at2(a, i, va)]; }
  double fvob(Index a, Index i) const { return Fvob[at2(a, i, vb)]; }
  double t2aa(Index a, Index b, Index i, Index j) const { return T2aa[at4(a, b, i, j, va, va, oa)]; }
  double t2bb(Index a, Index b, Index i, Index j) const { return T2bb[at4(a, b, i, j, vb, vb, ob)]; }
  double t2ab(Index a, Index b, Index i, Index j) const { return T2ab[at4(a, b, i, j, va, vb, oa)]; }
  double vvooaa(Index a, Index b, Index i, Index j) const { return Rvvooaa[at4(a, b, i, j, va, va, oa)]; }
  double vvoobb(Index a, Index b, Index i, Index j) const { return Rvvoobb[at4(a, b, i, j, vb, vb, ob)]; }
  double vvooab(Index a, Index b, Index i, Index j) const { return Rvvooab[at4(a, b, i, j, va, vb, oa)]; }
  double voooaa(Index a, Index l, Index k, Index j) const { return Rvoooaa[at4(a, l, k, j, va, oa, oa)]; }
  double vooobb(Index a, Index l, Index k, Index j) const { return Rvooobb[at4(a, l, k, j, vb, ob, ob)]; }
  double voooab(Index a, Index l, Index k, Index j) const { return Rvoooab[at4(a, l, k, j, va, ob, oa)]; }
  double voooba(Index a, Index l, Index k, Index j) const { return Rvoooba[at4(a, l, k, j, vb, oa, ob)]; }
  double vvvoaa(Index a, Index b, Index c, Index i) const { return Rvvvoaa[at4(a, b, c, i, va, va, va)]; }
  double vvvobb(Index a, Index b, Index c, Index i) const { return Rvvvobb[at4(a, b, c, i, vb, vb, vb)]; }
  double vvvoab(Index a, Index b, Index c, Index i) const { return Rvvvoab[at4(a, b, c, i, va, vb, va)]; }
  double vvvoba(Index a, Index b, Index c, Index i) const { return Rvvvoba[at4(a, b, c, i, vb, va, vb)]; }
};

// Provides the accessor names that mixed_w_aab calls, so one template serves both storage schemes.
// It has no bb accessors and therefore cannot feed mixed_w_abb; rci_E3 accounts for that spin case
// by doubling.
struct RestrictedBlocks {
  const double *T1, *T2, *Fvo, *Rvvoo, *Rvooo, *Rvvvo;
  Index oa, ob, va, vb;  // all No or Nv
  double t1a(Index a, Index i) const { return T1[at2(a, i, va)]; }
  double t1b(Index a, Index i) const { return T1[at2(a, i, va)]; }
  double fvoa(Index a, Index i) const { return Fvo[at2(a, i, va)]; }
  double fvob(Index a, Index i) const { return Fvo[at2(a, i, va)]; }
  double t2ab(Index a, Index b, Index i, Index j) const { return T2[at4(a, b, i, j, va, va, oa)]; }
  // Direct minus exchange. A swap of a and b flips the sign by construction, but a swap of i and j
  // does so only if T2(a,b,i,j) = T2(b,a,j,i), which the k <= j loop in rci_E3 relies on.
  double t2aa(Index a, Index b, Index i, Index j) const { return t2ab(a, b, i, j) - t2ab(b, a, i, j); }
  double vvooab(Index a, Index b, Index i, Index j) const { return Rvvoo[at4(a, b, i, j, va, va, oa)]; }
  double vvooaa(Index a, Index b, Index i, Index j) const { return vvooab(a, b, i, j) - vvooab(b, a, i, j); }
  double voooab(Index a, Index l, Index k, Index j) const { return Rvooo[at4(a, l, k, j, va, oa, oa)]; }
  double voooba(Index a, Index l, Index k, Index j) const { return voooab(a, l, k, j); }
  // The exchange swaps the last two occupied indices, because a and l are of different kinds. In
  // vvvoaa it is the first two virtuals that are swapped.
  double voooaa(Index a, Index l, Index k, Index j) const { return voooab(a, l, k, j) - voooab(a, l, j, k); }
  double vvvoab(Index a, Index b, Index c, Index i) const { return Rvvvo[at4(a, b, c, i, va, va, va)]; }
  double vvvoba(Index a, Index b, Index c, Index i) const { return vvvoab(a, b, c, i); }
  double vvvoaa(Index a, Index b, Index c, Index i) const { return vvvoab(a, b, c, i) - vvvoab(b, a, c, i); }
};

// W of a triple with i, a of the second spin and j, k, b, c of the first.
template <class B>
double mixed_w_aab(const B& x, Index a, Index b, Index c, Index i, Index j, Index k) {
  // Of the nine (x,p) products of the same-spin formula five survive: a with i, and b or c with j
  // or k. The other four would need an Fvo element between different spins. Minus signs come from
  // reordering arguments so that the alpha index leads in the ab blocks.
  double w = x.t2aa(c, b, k, j) * x.fvob(a, i) + x.t2ab(b, a, j, i) * x.fvoa(c, k) -
             x.t2ab(c, a, j, i) * x.fvoa(b, k) - x.t2ab(b, a, k, i) * x.fvoa(c, j) + x.t2ab(c, a, k, i) * x.fvoa(b, j);
  w += x.vvooaa(c, b, k, j) * x.t1b(a, i) + x.vvooab(b, a, j, i) * x.t1a(c, k) - x.vvooab(c, a, j, i) * x.t1a(b, k) -
       x.vvooab(b, a, k, i) * x.t1a(c, j) + x.vvooab(c, a, k, i) * x.t1a(b, j);
  // The contracted d is split by spin, because alpha and beta d read different blocks and may have
  // different ranges. This loop takes alpha d, the next one beta d; l is split the same way below.
  for (Index d = 0; d < x.va; ++d)
    w += x.t2aa(d, b, k, j) * x.vvvoab(c, a, d, i) - x.t2aa(d, c, k, j) * x.vvvoab(b, a, d, i) +
         x.t2ab(d, a, j, i) * x.vvvoaa(b, c, d, k) - x.t2ab(d, a, k, i) * x.vvvoaa(b, c, d, j);
  for (Index d = 0; d < x.vb; ++d)
    w += x.t2ab(c, d, k, i) * x.vvvoba(a, b, d, j) - x.t2ab(c, d, j, i) * x.vvvoba(a, b, d, k) +
         x.t2ab(b, d, j, i) * x.vvvoba(a, c, d, k) - x.t2ab(b, d, k, i) * x.vvvoba(a, c, d, j);
  // The subtraction applies to the whole expression, so each sign inside is the opposite of the
  // term's contribution: the product with voooaa(b,l,k,j) is added to W.
  for (Index l = 0; l < x.oa; ++l)
    w -= x.t2ab(b, a, l, i) * x.voooaa(c, l, k, j) - x.t2ab(c, a, l, i) * x.voooaa(b, l, k, j) -
         x.t2aa(c, b, l, k) * x.voooba(a, l, i, j) + x.t2aa(c, b, l, j) * x.voooba(a, l, i, k);
  for (Index l = 0; l < x.ob; ++l)
    w -= x.t2ab(b, a, j, l) * x.voooab(c, l, k, i) - x.t2ab(b, a, k, l) * x.voooab(c, l, j, i) +
         x.t2ab(c, a, k, l) * x.voooab(b, l, j, i) - x.t2ab(c, a, j, l) * x.voooab(b, l, k, i);
  // W changes sign when b and c are swapped, and when j and k are. The factor 1/4 in uci_E3 and
  // the half loops in rci_E3 depend on both.
  return w;
}

// W of a triple with k, c alpha and i, j, a, b beta.
double mixed_w_abb(const UnrestrictedBlocks& x, Index a, Index b, Index c, Index i, Index j, Index k) {
  // Here c and k are the lone alpha pair, so they lead in every ab block, as in T2ab(c,b,k,j)
  // Fvob(a,i). Again five of nine products survive, with the one same-spin amplitude now from
  // T2bb.
  double w = x.t2bb(b, a, j, i) * x.fvoa(c, k) + x.t2ab(c, b, k, j) * x.fvob(a, i) +
             x.t2ab(c, a, k, i) * x.fvob(b, j) - x.t2ab(c, b, k, i) * x.fvob(a, j) - x.t2ab(c, a, k, j) * x.fvob(b, i);
  w += x.vvoobb(b, a, j, i) * x.t1a(c, k) + x.vvooab(c, a, k, i) * x.t1b(b, j) + x.vvooab(c, b, k, j) * x.t1b(a, i) -
       x.vvooab(c, a, k, j) * x.t1b(b, i) - x.vvooab(c, b, k, i) * x.t1b(a, j);
  for (Index d = 0; d < x.va; ++d)
    w += x.t2ab(d, b, k, j) * x.vvvoab(c, a, d, i) + x.t2ab(d, a, k, i) * x.vvvoab(c, b, d, j) -
         x.t2ab(d, b, k, i) * x.vvvoab(c, a, d, j) - x.t2ab(d, a, k, j) * x.vvvoab(c, b, d, i);
  for (Index d = 0; d < x.vb; ++d)
    w += x.t2ab(c, d, k, i) * x.vvvobb(a, b, d, j) - x.t2ab(c, d, k, j) * x.vvvobb(a, b, d, i) +
         x.t2bb(d, a, j, i) * x.vvvoba(b, c, d, k) - x.t2bb(d, b, j, i) * x.vvvoba(a, c, d, k);
  // As in mixed_w_aab, the signs inside are reversed by the subtraction.
  for (Index l = 0; l < x.oa; ++l)
    w -= x.t2ab(c, a, l, i) * x.voooba(b, l, j, k) - x.t2ab(c, b, l, i) * x.voooba(a, l, j, k) -
         x.t2ab(c, a, l, j) * x.voooba(b, l, i, k) + x.t2ab(c, b, l, j) * x.voooba(a, l, i, k);
  for (Index l = 0; l < x.ob; ++l)
    w -= x.t2ab(c, a, k, l) * x.vooobb(b, l, j, i) - x.t2ab(c, b, k, l) * x.vooobb(a, l, j, i) +
         x.t2bb(b, a, l, i) * x.voooab(c, l, k, j) - x.t2bb(b, a, l, j) * x.voooab(c, l, k, i);
  return w;
}

}  // namespace

// Overwrites *e. The sum comes back unscaled, so the 1/36 is applied here. For one distinct triple
// with W = 0.06 and D = -3, each ordering gives -0.0012, the 36 orderings -0.0432, and the result
// is -0.0012.
void sci_E3(const double* T1, const double* T2, const double* Fvo, const double* Foo, const double* Fvv,
            const double* Rvvoo, const double* Rvooo, const double* Rvvvo, double* e, int No, int Nv) {
  *e = 0;
  *e = same_spin_sum(T1, T2, Fvo, Foo, Fvv, Rvvoo, Rvooo, Rvvvo, No, Nv, false);
  *e *= 1.0 / 36;
}

// Evaluates the four spin cases independently and overwrites *e with their sum. Nothing is stored
// per triple: each W is formed, squared and dropped.
void uci_E3(const double* T1a, const double* T1b, const double* T2aa, const double* T2bb, const double* T2ab,
            const double* Fvoa, const double* Fvob, const double* Fooa, const double* Foob, const double* Fvva,
            const double* Fvvb, const double* Rvvooaa, const double* Rvvoobb, const double* Rvvooab,
            const double* Rvoooaa, const double* Rvooobb, const double* Rvoooab, const double* Rvoooba,
            const double* Rvvvoaa, const double* Rvvvobb, const double* Rvvvoab, const double* Rvvvoba, double* e,
            int Noa, int Nob, int Nva, int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  // Filled by position. The members are nearly all const double*, so two blocks given in the wrong
  // order would still compile; keep this list in step with the declaration.
  const UnrestrictedBlocks x{T1a,     T1b,     T2aa,    T2bb,    T2ab,    Fvoa,    Fvob,    Rvvooaa, Rvvoobb,
                             Rvvooab, Rvoooaa, Rvooobb, Rvoooab, Rvoooba, Rvvvoaa, Rvvvobb, Rvvvoab, Rvvvoba,
                             oa,      ob,      va,      vb};
  const double eaaa = same_spin_sum(T1a, T2aa, Fvoa, Fooa, Fvva, Rvvooaa, Rvoooaa, Rvvvoaa, oa, va, true);
  const double ebbb = same_spin_sum(T1b, T2bb, Fvob, Foob, Fvvb, Rvvoobb, Rvooobb, Rvvvobb, ob, vb, true);
  double eaab = 0, eabb = 0;
  // The lone beta pair is (i,a), so its Fock diagonals come from Foob and Fvvb, and those of j, k,
  // b, c from the alpha blocks.
  for (Index i = 0; i < ob; ++i)
    for (Index j = 0; j < oa; ++j)
      for (Index k = 0; k < oa; ++k)
        for (Index a = 0; a < vb; ++a)
          for (Index b = 0; b < va; ++b)
            for (Index c = 0; c < va; ++c) {
              const double w = mixed_w_aab(x, a, b, c, i, j, k);
              const double d = Foob[at2(i, i, ob)] + Fooa[at2(j, j, oa)] + Fooa[at2(k, k, oa)] - Fvvb[at2(a, a, vb)] -
                               Fvva[at2(b, b, va)] - Fvva[at2(c, c, va)];
              // Swapping j with k or b with c leaves W^2 / D unchanged, so each distinct mixed
              // triple is met 2 * 2 = 4 times.
              eaab += (w / d) * w / 4;
            }
  // With Nob = 1 only i = j = 0 occurs, W cancels by antisymmetry and eabb is zero; a lone beta
  // electron contributes through eaab only.
  for (Index i = 0; i < ob; ++i)
    for (Index j = 0; j < ob; ++j)
      for (Index k = 0; k < oa; ++k)
        for (Index a = 0; a < vb; ++a)
          for (Index b = 0; b < vb; ++b)
            for (Index c = 0; c < va; ++c) {
              const double w = mixed_w_abb(x, a, b, c, i, j, k);
              const double d = Foob[at2(i, i, ob)] + Foob[at2(j, j, ob)] + Fooa[at2(k, k, oa)] - Fvvb[at2(a, a, vb)] -
                               Fvvb[at2(b, b, vb)] - Fvva[at2(c, c, va)];
              eabb += (w / d) * w / 4;
            }
  // The parts are printed with their weights already applied, so they add up to *e.
  std::printf("Eaaa=%15.12lf\nEbbb=%15.12lf\nEaab=%15.12lf\nEabb=%15.12lf\n", eaaa, ebbb, eaab, eabb);
  std::fflush(stdout);
  *e = eaaa + ebbb + eaab + eabb;
}

// For each occupied triple the mixed elements of all virtuals are first stored in S, then read
// back for both spin cases. The two passes cannot be merged, because the same-spin element needs
// entries of S with other virtuals in the lone position.
void rci_E3(const double* T1, const double* T2, const double* Fvo, const double* Foo, const double* Fvv,
            const double* Rvvoo, const double* Rvooo, const double* Rvvvo, double* e, int No, int Nv) {
  const Index no = No, nv = Nv;
  const RestrictedBlocks x{T1, T2, Fvo, Rvvoo, Rvooo, Rvvvo, no, no, nv, nv};
  // Reused for every occupied triple; at least one element is requested even when nv is 0.
  double* S = arena_alloc<double>(nv * nv * nv > 0 ? nv * nv * nv : 1);
  auto s = [&](Index c, Index b, Index a) -> double& { return S[c + nv * (b + nv * a)]; };
  double eaaa = 0, eaab = 0;
  // i is the lone occupied index and runs over its full range; only the same-spin pair j, k can be
  // restricted to k <= j.
  for (Index i = 0; i < no; ++i)
    for (Index j = 0; j < no; ++j)
      for (Index k = 0; k <= j; ++k) {
        for (Index a = 0; a < nv; ++a)
          for (Index b = 0; b < nv; ++b)
            for (Index c = 0; c <= b; ++c) {
              const double w = mixed_w_aab(x, a, b, c, i, j, k);
              // Only c <= b is computed, and the other half follows from the antisymmetry in b and
              // c. At c = b both writes hit the same element, where W vanishes.
              s(c, b, a) = w;
              s(b, c, a) = -w;
            }
        // The pair j = 2, k = 0 is visited once and stands for (0,2) too, hence 2. The diagonal k
        // = j has no mirror image.
        const double f = k == j ? 1.0 : 2.0;
        for (Index a = 0; a < nv; ++a)
          for (Index b = 0; b < nv; ++b)
            for (Index c = 0; c < nv; ++c) {
              const double d = Foo[at2(i, i, no)] + Foo[at2(j, j, no)] + Foo[at2(k, k, no)] - Fvv[at2(a, a, nv)] -
                               Fvv[at2(b, b, nv)] - Fvv[at2(c, c, nv)];
              const double y = s(c, b, a);
              eaab += f * (y / d) * y / 4;
              // The lone virtual a trades places with c in s(a,b,c) and with b in s(c,a,b); each
              // exchange costs a sign. For a = b the last term equals y and s(a,b,c) is zero, so z
              // vanishes as a same-spin element must.
              const double z = y - s(a, b, c) - s(c, a, b);
              eaaa += f * (z / d) * z / 36;
            }
      }
  *e = 2 * eaab + 2 * eaaa;
  // These are the single spin cases. The total doubles them, since in a closed shell bbb equals
  // aaa and abb equals aab, so the printed values add up to half of *e.
  std::printf("Eaaa=%12.8lf\nEaab=%12.8lf\n", eaaa, eaab);
  std::fflush(stdout);
  arena_free(S);
}

}  // namespace qv
