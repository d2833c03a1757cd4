// Couplings of doubles and triples through Fvo, Rvooo and Rvvvo (summation
// over repeated indices, d, e virtual and l, m occupied).
//   sci_H3T2: on canonical elements (a <= b <= c, i <= j <= k), over the
//     cyclic rotations (x,y,z) of (a,b,c) and (p,q,r) of (i,j,k):
//       Fvo(x,p) T2(y,z,q,r) + T2(d,x,q,r) Rvvvo(z,y,d,p) - Rvooo(x,l,q,r) T2(y,z,l,p),
//     zero on repeats, written on every signed copy
//   sci_H2T3: on canonical elements (a <= b, i <= j):
//       T3(a,b,d,i,j,l) Fvo(d,l) + 1/2 [T3(a,d,e,i,j,l) Rvvvo(d,e,b,l) + T3(d,b,e,i,j,l) Rvvvo(d,e,a,l)]
//       - 1/2 [Rvooo(d,i,m,l) T3(a,b,d,l,j,m) + Rvooo(d,j,m,l) T3(a,b,d,i,l,m)]
//   uci_: the same per spin block (same-spin integrals antisymmetrised,
//     mixed ones plain with the spins of their suffix), every element.
//   rci_: the aab triples (H3T2) and ab doubles (H2T3) blocks of the
//     unrestricted terms with equal orbitals, the same-spin pieces formed
//     from the plain blocks as differences.
// The two directions are adjoint under the spin-orbital scalar products
// (1/4 for doubles, 1/36 for triples).
//
// Tests: tests/correlation/amplitude_terms/triples_doubles_terms_test.cpp.
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"

#include <array>

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/signed_scatter.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::at6;
using amplitude::Index;

namespace {

// Read-only view that gives a flat array two-index access. It does not own the pointer, so the
// array must outlive the view; passing one by value copies a pointer and an extent. The second
// extent is not kept because the offset does not depend on it.
struct Block2 {
  const double* x;
  Index n1;
  double operator()(Index p, Index q) const { return x[at2(p, q, n1)]; }
};
// The three extents belong to the first three indices, in order. They are all that tells the spin
// blocks below apart, and the view itself checks no range.
struct Block4 {
  const double* x;
  Index n1, n2, n3;
  double operator()(Index p, Index q, Index r, Index s) const { return x[at4(p, q, r, s, n1, n2, n3)]; }
};
// n1 to n3 are the virtual extents, m1 and m2 those of the first two occupied indices. An aab
// block is {va, va, vb, oa, oa}; ob does not enter.
struct Block6 {
  const double* x;
  Index n1, n2, n3, m1, m2;
  double operator()(Index a, Index b, Index c, Index i, Index j, Index k) const {
    return x[at6(a, b, c, i, j, k, n1, n2, n3, m1, m2)];
  }
};

// The rotation sum of one same-spin triples element: the nine Fock
// products, then for each d the nine Rvvvo products, then for each l the
// nine Rvooo products.
double rotation_sum(Block2 fvo, Block4 t2, Block4 rvooo, Block4 rvvvo, const std::array<Index, 3>& v,
                    const std::array<Index, 3>& o, Index no, Index nv) {
  // Cyclic rotations of three indices are even permutations, so no product needs a sign of its
  // own. Row {1, 2, 0} turns Fvo(a,i) T2(b,c,j,k) into Fvo(b,i) T2(c,a,j,k). The odd permutations
  // would only repeat these products when T2 and the integrals are antisymmetric.
  static constexpr int kRot[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
  double u = 0;
  for (const auto& rv : kRot)
    for (const auto& ro : kRot) u += fvo(v[rv[0]], o[ro[0]]) * t2(v[rv[1]], v[rv[2]], o[ro[1]], o[ro[2]]);
  // The unrotated product is T2(d,a,j,k) Rvvvo(c,b,d,i). The integral takes the third virtual
  // before the second, and that order carries the sign: with b before c an antisymmetric block
  // would negate the whole group.
  for (Index d = 0; d < nv; ++d)
    for (const auto& rv : kRot)
      for (const auto& ro : kRot)
        u += t2(d, v[rv[0]], o[ro[1]], o[ro[2]]) * rvvvo(v[rv[2]], v[rv[1]], d, o[ro[0]]);
  // The unrotated product is Rvooo(a,l,j,k) T2(b,c,l,i): l fills an occupied slot of T2, where d
  // above filled a virtual one.
  for (Index l = 0; l < no; ++l)
    for (const auto& rv : kRot)
      for (const auto& ro : kRot)
        u -= rvooo(v[rv[0]], l, o[ro[1]], o[ro[2]]) * t2(v[rv[1]], v[rv[2]], l, o[ro[0]]);
  return u;
}

// Every element of a same-spin triples block += its rotation sum.
void same_spin_h3t2(double* G3, Block2 fvo, Block4 t2, Block4 rvooo, Block4 rvvvo, Index no, Index nv) {
  // Full ranges with no copying between signed partners, so each element keeps its own earlier
  // content. This evaluates 36 elements where a canonical walk needs one. Repeats are not set to
  // zero; with antisymmetric inputs their products cancel up to rounding.
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b < nv; ++b)
            for (Index a = 0; a < nv; ++a)
              G3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] += rotation_sum(fvo, t2, rvooo, rvvvo, {a, b, c}, {i, j, k}, no, nv);
}

}  // namespace

// Earlier content of G3 is taken from the canonical elements alone and the other copies are
// overwritten, so G3 has to be antisymmetric on entry for that content to survive. Every input
// block is read without a null test, Fvo included.
void sci_H3T2(double* G3, const double* T2, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv) {
  const Index no = No, nv = Nv;
  const Block2 fvo{Fvo, nv};
  const Block4 t2{T2, nv, nv, no}, rvooo{Rvooo, nv, no, no}, rvvvo{Rvvvo, nv, nv, nv};
  // The ordered loops meet each set of indices once. Writing the copies of one element never
  // touches another canonical element, so every sum starts from the value G3 had on entry.
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j <= k; ++j)
      for (Index i = 0; i <= j; ++i)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b <= c; ++b)
            for (Index a = 0; a <= b; ++a) {
              double x = G3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] +
                         rotation_sum(fvo, t2, rvooo, rvvvo, {a, b, c}, {i, j, k}, no, nv);
              // On a repeat, copies of opposite sign share one position, and only zero fits both.
              // The assignment also discards whatever G3 held there.
              if (a == b || b == c || i == j || j == k) x = 0;
              // The extents go in as nv, no, the reverse of the No, Nv order in the signatures
              // here.
              amplitude::scatter_triples(G3, {a, b, c}, {i, j, k}, x, nv, no);
            }
}

// The aaa and bbb blocks go through the rotation sum. The mixed blocks are written out by hand,
// because spin removes many of the products and the rest must be brought to the stored index
// order. All four outputs are added to; with Nob = 0 only G3aaa changes.
void uci_H3T2(double* G3aaa, double* G3bbb, double* G3aab, double* G3abb, const double* T2aa, const double* T2bb,
              const double* T2ab, const double* Fvoa, const double* Fvob, const double* Rvoooaa, const double* Rvooobb,
              const double* Rvoooab, const double* Rvoooba, const double* Rvvvoaa, const double* Rvvvobb,
              const double* Rvvvoab, const double* Rvvvoba, int Noa, int Nob, int Nva, int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  const Block2 fa{Fvoa, va}, fb{Fvob, vb};
  // tab holds the alpha index first in each pair. A beta-first T2(c,b,k,j) is read as
  // tab(b,c,j,k): two swaps, hence no sign.
  const Block4 taa{T2aa, va, va, oa}, tbb{T2bb, vb, vb, ob}, tab{T2ab, va, vb, oa};
  // The suffix gives the spins of the first two indices, and the last two repeat them.
  // Rvoooab(a,l,i,k) has a, i alpha and l, k beta, which gives the extents va, ob, oa.
  const Block4 oaa{Rvoooaa, va, oa, oa}, obb{Rvooobb, vb, ob, ob}, oab{Rvoooab, va, ob, oa}, oba{Rvoooba, vb, oa, ob};
  const Block4 vaa{Rvvvoaa, va, va, va}, vbb{Rvvvobb, vb, vb, vb}, vab{Rvvvoab, va, vb, va}, vba{Rvvvoba, vb, va, vb};
  same_spin_h3t2(G3aaa, fa, taa, oaa, vaa, oa, va);
  same_spin_h3t2(G3bbb, fb, tbb, obb, vbb, ob, vb);
  // aab: a, b, i, j alpha; c, k beta.
  for (Index k = 0; k < ob; ++k)
    for (Index j = 0; j < oa; ++j)
      for (Index i = 0; i < oa; ++i)
        for (Index c = 0; c < vb; ++c)
          for (Index b = 0; b < va; ++b)
            for (Index a = 0; a < va; ++a) {
              // Five of the nine Fock products survive, since Fvo joins equal spins: c goes with
              // k, and a, b go with i, j. The signs come from restoring alpha-first order:
              // Fvo(b,i) T2(c,a,j,k) becomes -fa(b,i) tab(a,c,j,k).
              double x = fb(c, k) * taa(a, b, i, j) + fa(a, i) * tab(b, c, j, k) - fa(b, i) * tab(a, c, j, k) -
                         fa(a, j) * tab(b, c, i, k) + fa(b, j) * tab(a, c, i, k);
              // Alpha d. The rotation product T2(d,a,i,j) Rvvvo(c,b,d,k) needs its integral turned
              // to vab(b,c,d,k), which explains the minus on the second term.
              for (Index d = 0; d < va; ++d)
                x += taa(d, b, i, j) * vab(a, c, d, k) - taa(d, a, i, j) * vab(b, c, d, k) +
                     tab(d, c, j, k) * vaa(b, a, d, i) - tab(d, c, i, k) * vaa(b, a, d, j);
              // Beta d. Products with T2(d,c,..) drop out: d and c would both be beta and need two
              // beta occupied indices, but only k is beta.
              for (Index d = 0; d < vb; ++d)
                x += tab(a, d, i, k) * vba(c, b, d, j) - tab(a, d, j, k) * vba(c, b, d, i) +
                     tab(b, d, j, k) * vba(c, a, d, i) - tab(b, d, i, k) * vba(c, a, d, j);
              // The whole right-hand side is subtracted, so a minus inside it adds: the last
              // product enters x as +taa(a,b,l,i) oba(c,l,k,j).
              for (Index l = 0; l < oa; ++l)
                x -= tab(b, c, l, k) * oaa(a, l, i, j) - tab(a, c, l, k) * oaa(b, l, i, j) +
                     taa(a, b, l, j) * oba(c, l, k, i) - taa(a, b, l, i) * oba(c, l, k, j);
              // Beta l takes the place of k in T2, and k moves into the integral.
              for (Index l = 0; l < ob; ++l)
                x -= tab(b, c, j, l) * oab(a, l, i, k) - tab(b, c, i, l) * oab(a, l, j, k) +
                     tab(a, c, i, l) * oab(b, l, j, k) - tab(a, c, j, l) * oab(b, l, i, k);
              G3aab[at6(a, b, c, i, j, k, va, va, vb, oa, oa)] += x;
            }
  // abb: a, i alpha; b, c, j, k beta.
  for (Index k = 0; k < ob; ++k)
    for (Index j = 0; j < ob; ++j)
      for (Index i = 0; i < oa; ++i)
        for (Index c = 0; c < vb; ++c)
          for (Index b = 0; b < vb; ++b)
            for (Index a = 0; a < va; ++a) {
              // Again five Fock products, now with a tied to i, and b, c free to pair with j or k.
              double x = fa(a, i) * tbb(b, c, j, k) + fb(c, k) * tab(a, b, i, j) - fb(b, k) * tab(a, c, i, j) -
                         fb(c, j) * tab(a, b, i, k) + fb(b, j) * tab(a, c, i, k);
              // Alpha d. Here the products with T2(d,a,..) vanish, because i is the only alpha
              // occupied index.
              for (Index d = 0; d < va; ++d)
                x += tab(d, b, i, j) * vab(a, c, d, k) - tab(d, c, i, j) * vab(a, b, d, k) +
                     tab(d, c, i, k) * vab(a, b, d, j) - tab(d, b, i, k) * vab(a, c, d, j);
              for (Index d = 0; d < vb; ++d)
                x += tab(a, d, i, k) * vbb(c, b, d, j) - tab(a, d, i, j) * vbb(c, b, d, k) +
                     tbb(d, c, j, k) * vba(b, a, d, i) - tbb(d, b, j, k) * vba(c, a, d, i);
              // Alpha l replaces i in T2, and i becomes the last index of the beta-alpha integral.
              for (Index l = 0; l < oa; ++l)
                x -= tab(a, c, l, k) * oba(b, l, j, i) - tab(a, b, l, k) * oba(c, l, j, i) +
                     tab(a, b, l, j) * oba(c, l, k, i) - tab(a, c, l, j) * oba(b, l, k, i);
              // Beta l. In the last two products both T2 virtuals are beta, so T2 is the bb block
              // and the integral carries a and i.
              for (Index l = 0; l < ob; ++l)
                x -= tab(a, c, i, l) * obb(b, l, j, k) - tab(a, b, i, l) * obb(c, l, j, k) +
                     tbb(b, c, l, k) * oab(a, l, i, j) - tbb(b, c, l, j) * oab(a, l, i, k);
              G3abb[at6(a, b, c, i, j, k, va, vb, vb, oa, ob)] += x;
            }
}

// Evaluates the aab formulas of the unrestricted form from one set of plain arrays, with c and k
// as the beta pair. Same-spin amplitudes are formed on the fly: t(a,b,i,j) = 0.3 and t(b,a,i,j) =
// 0.1 give 0.2, and exchanging a and b gives -0.2.
void rci_H3T2(double* G3, const double* T2, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv) {
  const Index no = No, nv = Nv;
  const Block2 f{Fvo, nv};
  // ro and rv are the integral views here, not the rotation rows of the same names in
  // rotation_sum.
  const Block4 t{T2, nv, nv, no}, ro{Rvooo, nv, no, no}, rv{Rvvvo, nv, nv, nv};
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b < nv; ++b)
            for (Index a = 0; a < nv; ++a) {
              // Only the product with f(c,k) needs a difference, since its T2 carries a and b of
              // equal spin. The others pair opposite spins and take t as stored.
              double x = f(c, k) * (t(a, b, i, j) - t(b, a, i, j)) + f(a, i) * t(b, c, j, k) - f(b, i) * t(a, c, j, k) -
                         f(a, j) * t(b, c, i, k) + f(b, j) * t(a, c, i, k);
              // The exchange part of Rvvvo swaps the first two indices; the last two are a virtual
              // and an occupied index and cannot trade places in the array.
              for (Index d = 0; d < nv; ++d)
                x += (t(d, b, i, j) - t(b, d, i, j)) * rv(a, c, d, k) - (t(d, a, i, j) - t(a, d, i, j)) * rv(b, c, d, k) +
                     t(d, c, j, k) * (rv(b, a, d, i) - rv(a, b, d, i)) - t(d, c, i, k) * (rv(b, a, d, j) - rv(a, b, d, j)) +
                     t(a, d, i, k) * rv(c, b, d, j) - t(a, d, j, k) * rv(c, b, d, i) + t(b, d, j, k) * rv(c, a, d, i) -
                     t(b, d, i, k) * rv(c, a, d, j);
              // For Rvooo the exchange swaps the last two indices, both occupied. The minus of
              // this group is already spread over the terms, so the signs read opposite to those
              // in uci_H3T2.
              for (Index l = 0; l < no; ++l)
                x += t(a, c, l, k) * (ro(b, l, i, j) - ro(b, l, j, i)) - t(b, c, l, k) * (ro(a, l, i, j) - ro(a, l, j, i)) +
                     (t(a, b, l, i) - t(b, a, l, i)) * ro(c, l, k, j) - (t(a, b, l, j) - t(b, a, l, j)) * ro(c, l, k, i) +
                     t(b, c, i, l) * ro(a, l, j, k) - t(b, c, j, l) * ro(a, l, i, k) + t(a, c, j, l) * ro(b, l, i, k) -
                     t(a, c, i, l) * ro(b, l, j, k);
              // Elements with a = b or i = j need no special case: their terms cancel in pairs.
              G3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] += x;
            }
}

// As in sci_H3T2, only canonical elements of the output are read, and their signed copies are
// overwritten. T3 is read at arbitrary index orders, so all its signed copies must be filled in.
void sci_H2T3(double* G2, const double* T3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv) {
  const Index no = No, nv = Nv;
  const Block2 f{Fvo, nv};
  const Block4 ro{Rvooo, nv, no, no}, rv{Rvvvo, nv, nv, nv};
  const Block6 t{T3, nv, nv, nv, no, no};
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i <= j; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a <= b; ++a) {
          // s1 enters with full weight, while s2 gathers everything that is halved at the end.
          double s1 = 0, s2 = 0;
          for (Index l = 0; l < no; ++l)
            for (Index d = 0; d < nv; ++d) s1 += t(a, b, d, i, j, l) * f(d, l);
          // The loops meet both (d,e) and (e,d), which give equal products for antisymmetric T3
          // and Rvvvo. With nv = 2, (0,1) and (1,0) count the same pair twice, and the factor 0.5
          // undoes this.
          for (Index l = 0; l < no; ++l)
            for (Index e = 0; e < nv; ++e)
              for (Index d = 0; d < nv; ++d)
                s2 += t(a, d, e, i, j, l) * rv(d, e, b, l) + t(d, b, e, i, j, l) * rv(d, e, a, l);
          // The same double count holds for l and m. The order matters: the integral has m before
          // l, while T3 has l in the slot of i or j and m last. Reversing just one of them flips
          // the sign.
          for (Index m = 0; m < no; ++m)
            for (Index l = 0; l < no; ++l)
              for (Index d = 0; d < nv; ++d)
                s2 -= ro(d, i, m, l) * t(a, b, d, l, j, m) + ro(d, j, m, l) * t(a, b, d, i, l, m);
          double x = G2[at4(a, b, i, j, nv, nv, no)] + s1 + 0.5 * s2;
          // Must precede the four writes: their positions coincide exactly when a = b or i = j,
          // and then +x and -x have to agree.
          if (a == b || i == j) x = 0;
          G2[at4(a, b, i, j, nv, nv, no)] = x;
          G2[at4(b, a, i, j, nv, nv, no)] = -x;
          G2[at4(a, b, j, i, nv, nv, no)] = -x;
          G2[at4(b, a, j, i, nv, nv, no)] = x;
        }
}

// Each output element is a sum over the spins of the contracted indices. Pairs of equal spin are
// met in both orders and carry 1/2; pairs of opposite spin are met once and carry full weight.
// Every element is computed and added to, with no signed copies written.
void uci_H2T3(double* G2aa, double* G2bb, double* G2ab, const double* T3aaa, const double* T3bbb, const double* T3aab,
              const double* T3abb, const double* Fvoa, const double* Fvob, const double* Rvoooaa, const double* Rvooobb,
              const double* Rvoooab, const double* Rvoooba, const double* Rvvvoaa, const double* Rvvvobb,
              const double* Rvvvoab, const double* Rvvvoba, int Noa, int Nob, int Nva, int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  const Block2 fa{Fvoa, va}, fb{Fvob, vb};
  const Block6 taaa{T3aaa, va, va, va, oa, oa}, tbbb{T3bbb, vb, vb, vb, ob, ob};
  // The beta index is last in aab and the alpha index first in abb, so contracted indices often
  // have to be moved, with the sign of the move accounted for.
  const Block6 taab{T3aab, va, va, vb, oa, oa}, tabb{T3abb, va, vb, vb, oa, ob};
  const Block4 oaa{Rvoooaa, va, oa, oa}, obb{Rvooobb, vb, ob, ob}, oab{Rvoooab, va, ob, oa}, oba{Rvoooba, vb, oa, ob};
  const Block4 vaa{Rvvvoaa, va, va, va}, vbb{Rvvvobb, vb, vb, vb}, vab{Rvvvoab, va, vb, va}, vba{Rvvvoba, vb, va, vb};
  for (Index j = 0; j < oa; ++j)
    for (Index i = 0; i < oa; ++i)
      for (Index b = 0; b < va; ++b)
        for (Index a = 0; a < va; ++a) {
          double& g = G2aa[at4(a, b, i, j, va, va, oa)];
          double s = 0;
          for (Index l = 0; l < oa; ++l)
            for (Index d = 0; d < va; ++d) s += taaa(a, b, d, i, j, l) * fa(d, l);
          for (Index l = 0; l < ob; ++l)
            for (Index d = 0; d < vb; ++d) s += taab(a, b, d, i, j, l) * fb(d, l);
          g += s;
          // s restarts for each group because the groups are added with different factors.
          s = 0;
          for (Index l = 0; l < oa; ++l)
            for (Index e = 0; e < va; ++e)
              for (Index d = 0; d < va; ++d)
                s += taaa(a, d, e, i, j, l) * vaa(d, e, b, l) + taaa(d, b, e, i, j, l) * vaa(d, e, a, l);
          g += 0.5 * s;
          s = 0;
          // d is alpha and e beta, so each pair occurs once and no half is applied.
          for (Index l = 0; l < ob; ++l)
            for (Index e = 0; e < vb; ++e)
              for (Index d = 0; d < va; ++d)
                s += taab(a, d, e, i, j, l) * vab(d, e, b, l) + taab(d, b, e, i, j, l) * vab(d, e, a, l);
          g += s;
          s = 0;
          for (Index m = 0; m < oa; ++m)
            for (Index l = 0; l < oa; ++l)
              for (Index d = 0; d < va; ++d)
                s += oaa(d, i, m, l) * taaa(a, b, d, l, j, m) + oaa(d, j, m, l) * taaa(a, b, d, i, l, m);
          g -= 0.5 * s;
          // Beta m goes with beta d in the last slots of the aab triples, and alpha l stands in
          // for i or j.
          s = 0;
          for (Index m = 0; m < ob; ++m)
            for (Index l = 0; l < oa; ++l)
              for (Index d = 0; d < vb; ++d)
                s += oba(d, i, m, l) * taab(a, b, d, l, j, m) + oba(d, j, m, l) * taab(a, b, d, i, l, m);
          g -= s;
        }
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < ob; ++i)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < vb; ++a) {
          double& g = G2bb[at4(a, b, i, j, vb, vb, ob)];
          double s = 0;
          // Moving d and l from last to first place is a cyclic rotation of both index triples, so
          // no sign appears.
          for (Index l = 0; l < oa; ++l)
            for (Index d = 0; d < va; ++d) s += tabb(d, a, b, l, i, j) * fa(d, l);
          for (Index l = 0; l < ob; ++l)
            for (Index d = 0; d < vb; ++d) s += tbbb(a, b, d, i, j, l) * fb(d, l);
          g += s;
          // T3(a,d,e,i,j,l) Rvvvo(d,e,b,l) with d, l alpha becomes tabb(d,a,e,l,i,j) vba(e,d,b,l).
          // The triples change sign once and the integral once, so the product keeps its plus.
          s = 0;
          for (Index l = 0; l < oa; ++l)
            for (Index e = 0; e < vb; ++e)
              for (Index d = 0; d < va; ++d)
                s += tabb(d, a, e, l, i, j) * vba(e, d, b, l) + tabb(d, e, b, l, i, j) * vba(e, d, a, l);
          g += s;
          s = 0;
          for (Index l = 0; l < ob; ++l)
            for (Index e = 0; e < vb; ++e)
              for (Index d = 0; d < vb; ++d)
                s += tbbb(a, d, e, i, j, l) * vbb(d, e, b, l) + tbbb(d, b, e, i, j, l) * vbb(d, e, a, l);
          g += 0.5 * s;
          s = 0;
          for (Index l = 0; l < ob; ++l)
            for (Index m = 0; m < oa; ++m)
              for (Index d = 0; d < va; ++d)
                s += oab(d, i, m, l) * tabb(d, a, b, m, l, j) + oab(d, j, m, l) * tabb(d, a, b, m, i, l);
          g -= s;
          s = 0;
          for (Index m = 0; m < ob; ++m)
            for (Index l = 0; l < ob; ++l)
              for (Index d = 0; d < vb; ++d)
                s += obb(d, i, m, l) * tbbb(a, b, d, l, j, m) + obb(d, j, m, l) * tbbb(a, b, d, i, l, m);
          g -= 0.5 * s;
        }
  // ab: a, i alpha; b, j beta.
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < oa; ++i)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a) {
          double& g = G2ab[at4(a, b, i, j, va, vb, oa)];
          double s = 0;
          // The alpha d and l move to the second slots, ahead of b and j: one swap in each triple,
          // no net sign.
          for (Index l = 0; l < oa; ++l)
            for (Index d = 0; d < va; ++d) s += taab(a, d, b, i, l, j) * fa(d, l);
          for (Index l = 0; l < ob; ++l)
            for (Index d = 0; d < vb; ++d) s += tabb(a, b, d, i, j, l) * fb(d, l);
          g += s;
          // same gathers contractions over two indices of equal spin, mixed those of opposite
          // spin, from both triples blocks.
          double same = 0, mixed = 0;
          // The integral has e before d to offset the sign picked up when the triples indices are
          // brought to aab order.
          for (Index l = 0; l < oa; ++l)
            for (Index e = 0; e < va; ++e)
              for (Index d = 0; d < va; ++d) same += taab(d, e, b, l, i, j) * vaa(e, d, a, l);
          for (Index l = 0; l < oa; ++l)
            for (Index e = 0; e < vb; ++e)
              for (Index d = 0; d < va; ++d) mixed += taab(d, a, e, l, i, j) * vba(e, d, b, l);
          for (Index l = 0; l < ob; ++l)
            for (Index e = 0; e < vb; ++e)
              for (Index d = 0; d < va; ++d) mixed += tabb(d, b, e, i, j, l) * vab(d, e, a, l);
          for (Index l = 0; l < ob; ++l)
            for (Index e = 0; e < vb; ++e)
              for (Index d = 0; d < vb; ++d) same += tabb(a, d, e, i, j, l) * vbb(d, e, b, l);
          // The 2 cancels the half for the mixed part: same = 0.4 and mixed = 0.1 give 0.5 * (0.4
          // + 0.2) = 0.3.
          g += 0.5 * (same + 2 * mixed);
          // Both sums must restart, since the Rvooo group below is subtracted.
          same = 0;
          mixed = 0;
          for (Index m = 0; m < oa; ++m)
            for (Index l = 0; l < oa; ++l)
              for (Index d = 0; d < va; ++d) same += oaa(d, i, m, l) * taab(a, d, b, l, m, j);
          for (Index m = 0; m < ob; ++m)
            for (Index l = 0; l < ob; ++l)
              for (Index d = 0; d < vb; ++d) same += obb(d, j, m, l) * tabb(a, b, d, i, l, m);
          // l beta and m alpha: j gives way to l, and m joins d in the second alpha slot.
          for (Index l = 0; l < ob; ++l)
            for (Index m = 0; m < oa; ++m)
              for (Index d = 0; d < va; ++d) mixed += oab(d, j, m, l) * taab(a, d, b, i, m, l);
          for (Index l = 0; l < oa; ++l)
            for (Index m = 0; m < ob; ++m)
              for (Index d = 0; d < vb; ++d) mixed += oba(d, i, m, l) * tabb(a, b, d, l, j, m);
          g -= 0.5 * (same + 2 * mixed);
        }
}

// T3 is the aab block alone. The abb elements come from it by exchanging the spins:
// tabb(a,b,d,i,j,l) is read as t(b,d,a,j,l,i), the beta pair first and the alpha index last.
void rci_H2T3(double* G2, const double* T3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv) {
  const Index no = No, nv = Nv;
  const Block2 f{Fvo, nv};
  const Block4 ro{Rvooo, nv, no, no}, rv{Rvvvo, nv, nv, nv};
  const Block6 t{T3, nv, nv, nv, no, no};
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double& g = G2[at4(a, b, i, j, nv, nv, no)];
          double s = 0;
          // The second product is the first with (a,i) and (b,j) exchanged. The later groups pair
          // up in the same way, so the increment is equal at (a,b,i,j) and (b,a,j,i).
          for (Index l = 0; l < no; ++l)
            for (Index d = 0; d < nv; ++d) s += (t(a, d, b, i, l, j) + t(b, d, a, j, l, i)) * f(d, l);
          g += s;
          s = 0;
          // Differences of rv supply the same-spin integrals and keep the final half. The
          // opposite-spin products carry a 2 so that they end with full weight.
          for (Index l = 0; l < no; ++l)
            for (Index e = 0; e < nv; ++e)
              for (Index d = 0; d < nv; ++d)
                s += t(d, e, b, l, i, j) * (rv(e, d, a, l) - rv(d, e, a, l)) + 2 * t(d, a, e, l, i, j) * rv(e, d, b, l) +
                     2 * t(b, d, e, j, l, i) * rv(e, d, a, l) + t(e, d, a, j, l, i) * (rv(e, d, b, l) - rv(d, e, b, l));
          g += 0.5 * s;
          s = 0;
          // Equal-spin l and m, halved, with the exchange integral formed by swapping m and l.
          for (Index m = 0; m < no; ++m)
            for (Index l = 0; l < no; ++l)
              for (Index d = 0; d < nv; ++d)
                s += (ro(d, i, m, l) - ro(d, i, l, m)) * t(a, d, b, l, m, j) +
                     (ro(d, j, m, l) - ro(d, j, l, m)) * t(b, d, a, l, m, i);
          g -= 0.5 * s;
          s = 0;
          // Opposite-spin l and m use the plain integral at full weight, hence a separate pass.
          for (Index m = 0; m < no; ++m)
            for (Index l = 0; l < no; ++l)
              for (Index d = 0; d < nv; ++d) s += ro(d, j, m, l) * t(a, d, b, i, m, l) + ro(d, i, m, l) * t(b, d, a, j, m, l);
          g -= s;
        }
}

}  // namespace qv
