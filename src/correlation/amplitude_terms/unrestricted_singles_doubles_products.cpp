// The unrestricted doubles projection of H T1 T2: the aa, bb and ab blocks
// of what sci_H2T12 adds for the spin-orbital arrays assembled from the
// blocks, in the same three passes (Fvo, Rvvvo, Rvooo), each forming the
// spin blocks of its intermediates first. Same-spin blocks take the
// spin-orbital formulas with the blocks of their spin plus one mixed ring
// each; the alpha-beta block has no permutation operators, every
// alpha-beta pair being stored once. Intermediates (four letters: the
// spins of the four indices):
//   W2 vovo blocks: aaaa, bbbb from the same-spin Rvvvo with T1 of that spin;
//     aabb(a,k,b,i) = sum_f T1b(f,i) Rvvvoba(f,a,b,k), bbaa(b,k,a,i) = sum_e
//     T1a(e,i) Rvvvoab(e,b,a,k), abab(a,k,c,i) = -sum_f Rvvvoab(a,f,c,k) T1b(f,i),
//     baba(b,k,d,i) = -sum_e Rvvvoba(b,e,d,k) T1a(e,i);
//   W2 vooo blocks: aaaa, bbbb as spin-orbital; abab(a,k,i,j) = 2 sum_ef
//     T2ab(e,f,i,j) Rvvvoab(e,f,a,k), baba(b,k,j,i) = 2 sum_ef T2ab(e,f,i,j) Rvvvoba(f,e,b,k);
//   W3 vooo blocks: the halves a, b (the same-spin block is W3a(p,k,q,r) -
//     W3a(p,k,r,q)) and abab, baba, each with its same-spin and mixed rings;
//   W4 oooo blocks: aaaa, bbbb; abab(i,j,k,l) = -sum_d T1b(d,j) Rvoooba(d,i,l,k),
//     baba(i,j,k,l) = -sum_c T1a(c,j) Rvoooab(c,i,l,k);
//   and the one-index traces Wvo, Wvv, Woo of each spin.
// Mixed blocks hold plain integrals, electron 1 on the first and third index.
// Scratch: one arena block of the vovo, vooo, oooo, vv, oo and vo regions of
// both spins and the mixed blocks, of order No^2 Nv^2.
//
// Tests: tests/correlation/amplitude_terms/singles_doubles_products_test.cpp
// (the spin blocks of sci_H2T12 on arrays assembled from random blocks).
#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/singles_doubles_products.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

// A four-index array with its extents; element access in the layout of the kernels.
struct A4 {
  // A view that owns nothing. The fourth extent is not stored because it does not enter the
  // offset, so a loop bound that is too large in the last index goes unnoticed here.
  const double* p;
  Index n1, n2, n3;
  double operator()(Index a, Index b, Index c, Index d) const { return p[at4(a, b, c, d, n1, n2, n3)]; }
};
struct W4 {
  double* p;
  Index n1, n2, n3;
  // The call operator is const yet returns a writable reference, so a const W4 still allows
  // writing its elements; W2 behaves the same way.
  double& operator()(Index a, Index b, Index c, Index d) const { return p[at4(a, b, c, d, n1, n2, n3)]; }
};
struct A2 {
  const double* p;
  Index n1;
  double operator()(Index a, Index i) const { return p[at2(a, i, n1)]; }
};
struct W2 {
  double* p;
  Index n1;
  double& operator()(Index a, Index i) const { return p[at2(a, i, n1)]; }
};

// What a same-spin block reads: its amplitudes, its intermediates, the
// alpha-beta amplitudes seen from its spin (tx(a,d,i,k): a, i of this
// spin) and the mixed vovo ring of pass 2 (wx(d,k,b,j): d, k of the other).
template <class Tx>
struct Side {
  // Built once per spin and used by all three passes. The intermediates are views of scratch
  // regions that the passes refill, so each same_spin_pass function must run after its pass has
  // filled them and before the next one overwrites them.
  Index o, v;
  A2 t1;
  A4 t2;
  W4 y2;
  Tx tx;
  W2 wvo, wvv, woo;
  W4 w2, wx, w3, w4;
};

template <class Tx>
void sweep(const Side<Tx>& s, auto term) {
  // Adds to every element, both orders of a, b and of i, j included, so term has to be
  // antisymmetric by itself. The term must not read y2, which changes during the sweep.
  for (Index j = 0; j < s.o; ++j)
    for (Index i = 0; i < s.o; ++i)
      for (Index b = 0; b < s.v; ++b)
        for (Index a = 0; a < s.v; ++a) s.y2(a, b, i, j) += term(a, b, i, j);
}

// P(ab)P(ij) p(a,i) q(b,j).
inline double pp(auto p, auto q, Index a, Index b, Index i, Index j) {
  // With a == b the first and third products cancel, as do the second and fourth; i == j cancels
  // in the same manner. Repeated indices thus need no test.
  return p(a, i) * q(b, j) - p(a, j) * q(b, i) - p(b, i) * q(a, j) + p(b, j) * q(a, i);
}

template <class Tx>
void same_spin_pass1(const Side<Tx>& s, double tau, double x) {
  // Contributions of Fvo to one same-spin block. The dressed one-index blocks are subtracted here
  // and carry a plain sign in fock_dress; in passes 2 and 3 their sign is chosen differently.
  sweep(s, [&](Index a, Index b, Index i, Index j) {
    double r = tau * s.t2(a, b, i, j) + pp(s.t1, s.wvo, a, b, i, j);
    for (Index k = 0; k < s.o; ++k) r -= s.woo(k, i) * s.t2(a, b, k, j) + s.t2(a, b, i, k) * s.woo(k, j);
    for (Index c = 0; c < s.v; ++c) r -= s.wvv(c, a) * s.t2(c, b, i, j) + s.t2(a, c, i, j) * s.wvv(c, b);
    return x * r;
  });
}

template <class Tx>
void same_spin_pass2(const Side<Tx>& s, Index o2, Index v2, double x) {
  // The ring through the other spin: o2 and v2 are that spin's extents, while a, b, i, j belong to
  // this one. It has no permutation symmetry itself, so the four signed calls below supply it.
  auto cross = [&](Index a, Index b, Index i, Index j) {
    double r = 0;
    for (Index k = 0; k < o2; ++k)
      for (Index d = 0; d < v2; ++d) r += s.tx(a, d, i, k) * s.wx(d, k, b, j);
    return r;
  };
  sweep(s, [&](Index a, Index b, Index i, Index j) {
    // The half offsets wvo being twice the wanted trace: its same-spin part sums both orders of
    // the virtual pair and its mixed part is doubled to match.
    double r = 0.5 * pp(s.t1, s.wvo, a, b, i, j);
    for (Index c = 0; c < s.v; ++c) r += s.t2(a, c, i, j) * s.wvv(c, b) + s.wvv(c, a) * s.t2(c, b, i, j);
    // All four ring terms are added because the signs sit in the index order. Exchanging i and j
    // in the first would give -T2(a,c,j,k) W(c,k,b,i), which equals +T2(a,c,k,j) W(c,k,b,i) as
    // written.
    for (Index k = 0; k < s.o; ++k)
      for (Index c = 0; c < s.v; ++c)
        r += s.t2(a, c, i, k) * s.w2(c, k, b, j) + s.w2(c, k, a, i) * s.t2(c, b, k, j) +
             s.t2(a, c, k, j) * s.w2(c, k, b, i) + s.t2(c, b, i, k) * s.w2(c, k, a, j);
    double u = 0;
    // Subtracting the copy with a and b exchanged is enough: w3 is already antisymmetric in i, j
    // through T2. The factor below again undoes the double count of the virtual pair.
    for (Index k = 0; k < s.o; ++k) u += s.t1(a, k) * s.w3(b, k, i, j) - s.t1(b, k) * s.w3(a, k, i, j);
    r += 0.5 * u;
    r += cross(a, b, i, j) - cross(a, b, j, i) - cross(b, a, i, j) + cross(b, a, j, i);
    return x * r;
  });
}

template <class Tx>
void same_spin_pass3(const Side<Tx>& s, double x) {
  // Forms the antisymmetric block from the stored half on reading. This fits only the pass 3
  // contents of w3; those of pass 2 are antisymmetric already and are read directly.
  auto w3 = [&](Index p, Index k, Index q, Index r) { return s.w3(p, k, q, r) - s.w3(p, k, r, q); };
  sweep(s, [&](Index a, Index b, Index i, Index j) {
    double r = 0.5 * pp(s.t1, s.wvo, a, b, i, j);
    for (Index k = 0; k < s.o; ++k) r += s.t2(a, b, i, k) * s.woo(k, j) + s.woo(k, i) * s.t2(a, b, k, j);
    // The two products have opposite signs in effect, because the first one reads w3 with j, i and
    // the second with i, j. That makes the sum antisymmetric in a and b.
    for (Index k = 0; k < s.o; ++k) r -= s.t1(a, k) * w3(b, k, j, i) + s.t1(b, k) * w3(a, k, i, j);
    double u = 0;
    // k and l run over both orders of each pair, hence 0.5 * u below. Antisymmetrising w4 in i, j
    // alone suffices, as the antisymmetry of T2 in k, l takes care of the other pair.
    for (Index l = 0; l < s.o; ++l)
      for (Index k = 0; k < s.o; ++k) u += s.t2(a, b, k, l) * (s.w4(i, j, k, l) - s.w4(j, i, k, l));
    // The whole pass enters with a minus sign, so the signs inside r are opposite to those of the
    // final contribution.
    return -x * (r + 0.5 * u);
  });
}

}  // namespace

void uci_H2T12(double* Y2aa, double* Y2bb, double* Y2ab, const double* T1a, const double* T1b, const double* T2aa,
               const double* T2bb, const double* T2ab, const double* Fvoa, const double* Fvob,
               const double* Rvoooaa, const double* Rvooobb, const double* Rvoooab, const double* Rvoooba,
               const double* Rvvvoaa, const double* Rvvvobb, const double* Rvvvoab, const double* Rvvvoba, double x,
               int Noa, int Nob, int Nva, int Nvb) {
  // The results are accumulated into the Y2 blocks, scaled by x. They must not overlap the T2
  // blocks, which are read again in every later pass.
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  // The enumerators index both sizes and w, so their order must match the list of sizes below;
  // inserting a region in one place only would shift all later extents.
  enum Region { kVovoAaaa, kVovoBbbb, kVovoAabb, kVovoBbaa, kVovoAbab, kVovoBaba, kVoooA, kVoooB, kVoooAbab,
                kVoooBaba, kOoooAaaa, kOoooBbbb, kOoooAbab, kOoooBaba, kVvA, kVvB, kOoA, kOoB, kVoA, kVoB,
                kRegions };
  // The sizes are the products of the four extents of the views defined further down. For instance
  // kVovoAbab is (va, ob, va, ob), giving va * va * ob * ob.
  const Index sizes[kRegions] = {va * va * oa * oa, vb * vb * ob * ob, va * oa * vb * ob, vb * ob * va * oa,
                                 va * va * ob * ob, vb * vb * oa * oa, va * oa * oa * oa, vb * ob * ob * ob,
                                 va * ob * oa * ob, vb * oa * ob * oa, oa * oa * oa * oa, ob * ob * ob * ob,
                                 oa * ob * oa * ob, ob * oa * ob * oa, va * va, vb * vb, oa * oa, ob * ob,
                                 va * oa, vb * ob};
  double* w[kRegions];
  // Keep the returned block until the end: every view of an intermediate points into it.
  double* block = arena_carve(w, kRegions, [&](int k) { return sizes[k]; });

  const A2 t1a{T1a, va}, t1b{T1b, vb}, fa{Fvoa, va}, fb{Fvob, vb};
  // In mixed blocks the first and third index share a spin: T2ab is (alpha, beta, alpha, beta).
  // Rvoooba has its virtual of beta spin, so its extents begin with vb, oa, ob.
  const A4 taa{T2aa, va, va, oa}, tbb{T2bb, vb, vb, ob}, tab{T2ab, va, vb, oa};
  const A4 oaa{Rvoooaa, va, oa, oa}, obb{Rvooobb, vb, ob, ob}, oab{Rvoooab, va, ob, oa}, oba{Rvoooba, vb, oa, ob};
  const A4 vaa{Rvvvoaa, va, va, va}, vbb{Rvvvobb, vb, vb, vb}, vab{Rvvvoab, va, vb, va}, vba{Rvvvoba, vb, va, vb};
  const W4 yab{Y2ab, va, vb, oa};
  const W4 w2aaaa{w[kVovoAaaa], va, oa, va}, w2bbbb{w[kVovoBbbb], vb, ob, vb}, w2aabb{w[kVovoAabb], va, oa, vb},
      w2bbaa{w[kVovoBbaa], vb, ob, va}, w2abab{w[kVovoAbab], va, ob, va}, w2baba{w[kVovoBaba], vb, oa, vb};
  const W4 w3a{w[kVoooA], va, oa, oa}, w3b{w[kVoooB], vb, ob, ob}, w3abab{w[kVoooAbab], va, ob, oa},
      w3baba{w[kVoooBaba], vb, oa, ob};
  const W4 w4aaaa{w[kOoooAaaa], oa, oa, oa}, w4bbbb{w[kOoooBbbb], ob, ob, ob}, w4abab{w[kOoooAbab], oa, ob, oa},
      w4baba{w[kOoooBaba], ob, oa, ob};
  const W2 wvva{w[kVvA], va}, wvvb{w[kVvB], vb}, wooa{w[kOoA], oa}, woob{w[kOoB], ob}, wvoa{w[kVoA], va},
      wvob{w[kVoB], vb};
  auto txa = [&](Index a, Index d, Index i, Index k) { return tab(a, d, i, k); };
  // Presents the alpha-beta amplitudes from the beta side. Both index pairs are exchanged
  // together, so no sign is needed, and the shared sweep code can put this block's own spin first
  // for either spin.
  auto txb = [&](Index a, Index d, Index i, Index k) { return tab(d, a, k, i); };
  // The wx member is the block whose first pair has the other spin: w2bbaa for alpha, w2aabb for
  // beta. Exchanging these two would read with the wrong extents whenever the spins differ in
  // size.
  const Side<decltype(txa)> A{oa, va, t1a, taa, W4{Y2aa, va, va, oa}, txa, wvoa, wvva, wooa,
                              w2aaaa, w2bbaa, w3a, w4aaaa};
  const Side<decltype(txb)> B{ob, vb, t1b, tbb, W4{Y2bb, vb, vb, ob}, txb, wvob, wvvb, woob,
                              w2bbbb, w2aabb, w3b, w4bbbb};
  auto sweep_ab = [&](auto term) {
    for (Index j = 0; j < ob; ++j)
      for (Index i = 0; i < oa; ++i)
        for (Index b = 0; b < vb; ++b)
          for (Index a = 0; a < va; ++a) yab(a, b, i, j) += term(a, b, i, j);
  };

  // Pass 1: Fvo.
  double tau = 0;
  // tau is one number summed over both spins and multiplies the amplitudes of all three blocks, so
  // both loops have to finish before the first block is formed.
  for (Index k = 0; k < oa; ++k)
    for (Index c = 0; c < va; ++c) tau += fa(c, k) * t1a(c, k);
  for (Index k = 0; k < ob; ++k)
    for (Index d = 0; d < vb; ++d) tau += fb(d, k) * t1b(d, k);
  // Contracts Fvo with the doubles over the two spins. The same-spin amplitude is read as
  // (c,a,k,i), which equals (a,c,i,k) since both pairs are exchanged.
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      double s = 0;
      for (Index k = 0; k < oa; ++k)
        for (Index c = 0; c < va; ++c) s += taa(c, a, k, i) * fa(c, k);
      for (Index k = 0; k < ob; ++k)
        for (Index d = 0; d < vb; ++d) s += tab(a, d, i, k) * fb(d, k);
      wvoa(a, i) = s;
    }
  for (Index j = 0; j < ob; ++j)
    for (Index b = 0; b < vb; ++b) {
      double s = 0;
      for (Index k = 0; k < ob; ++k)
        for (Index d = 0; d < vb; ++d) s += tbb(d, b, k, j) * fb(d, k);
      for (Index k = 0; k < oa; ++k)
        for (Index c = 0; c < va; ++c) s += tab(c, b, k, j) * fa(c, k);
      wvob(b, j) = s;
    }
  // Contracts the same product of Fvo and T1 in two ways: over the virtual for woo(k,i) and over
  // the occupied for wvv(c,a). Both results are overwritten, not accumulated.
  auto fock_dress = [](A2 f, A2 t1, W2 woo, W2 wvv, Index o, Index v) {
    for (Index i = 0; i < o; ++i)
      for (Index k = 0; k < o; ++k) {
        double s = 0;
        for (Index c = 0; c < v; ++c) s += f(c, k) * t1(c, i);
        woo(k, i) = s;
      }
    for (Index a = 0; a < v; ++a)
      for (Index c = 0; c < v; ++c) {
        double s = 0;
        for (Index k = 0; k < o; ++k) s += f(c, k) * t1(a, k);
        wvv(c, a) = s;
      }
  };
  fock_dress(fa, t1a, wooa, wvva, oa, va);
  fock_dress(fb, t1b, woob, wvvb, ob, vb);
  // These calls need wvo, wvv and woo as just formed; pass 2 replaces wvo and wvv.
  same_spin_pass1(A, tau, x);
  same_spin_pass1(B, tau, x);
  // The mixed block has one product per spin assignment where pp needs four. Each dressing sum
  // runs over the spin of the index it replaces.
  sweep_ab([&](Index a, Index b, Index i, Index j) {
    double r = tau * tab(a, b, i, j) + t1a(a, i) * wvob(b, j) + wvoa(a, i) * t1b(b, j);
    for (Index k = 0; k < oa; ++k) r -= wooa(k, i) * tab(a, b, k, j);
    for (Index k = 0; k < ob; ++k) r -= woob(k, j) * tab(a, b, i, k);
    for (Index c = 0; c < va; ++c) r -= wvva(c, a) * tab(c, b, i, j);
    for (Index d = 0; d < vb; ++d) r -= wvvb(d, b) * tab(a, d, i, j);
    return x * r;
  });

  // Pass 2: Rvvvo. w2(p,k,q,i) = sum_e t1(e,i) g(e,p,q,k) over the e range ne.
  auto vovo_dress = [](W4 w2, A2 t1, auto g, Index np, Index nk, Index nq, Index ni, Index ne) {
    // One routine fills all six blocks: the extents passed at the call say which spin each index
    // has, and g supplies the integral in the order (e, p, q, k).
    for (Index i = 0; i < ni; ++i)
      for (Index q = 0; q < nq; ++q)
        for (Index k = 0; k < nk; ++k)
          for (Index p = 0; p < np; ++p) {
            double s = 0;
            for (Index e = 0; e < ne; ++e) s += t1(e, i) * g(e, p, q, k);
            w2(p, k, q, i) = s;
          }
  };
  vovo_dress(w2aaaa, t1a, vaa, va, oa, va, oa, va);
  vovo_dress(w2bbbb, t1b, vbb, vb, ob, vb, ob, vb);
  vovo_dress(w2aabb, t1b, vba, va, oa, vb, ob, vb);
  vovo_dress(w2bbaa, t1a, vab, vb, ob, va, oa, va);
  // The summed virtual is the second index of the stored integral, not the first. The lambda
  // restores the stored order and adds the minus sign of this exchange, so that abab can be
  // treated like the direct blocks.
  vovo_dress(w2abab, t1b, [&](Index f, Index a, Index c, Index k) { return -vab(a, f, c, k); }, va, ob, va, ob, vb);
  vovo_dress(w2baba, t1a, [&](Index e, Index b, Index d, Index k) { return -vba(b, e, d, k); }, vb, oa, vb, oa, va);
  // Closes the occupied pair of two vovo blocks, first with k of the same spin and then of the
  // other. The minus sign allows pass 2 to add wvv. It must run after all the vovo blocks it reads
  // have been filled.
  auto vv_trace = [](W2 wvv, W4 w1, W4 w2, Index v, Index o1, Index o2) {
    for (Index a = 0; a < v; ++a)
      for (Index c = 0; c < v; ++c) {
        double s = 0;
        for (Index k = 0; k < o1; ++k) s -= w1(c, k, a, k);
        for (Index k = 0; k < o2; ++k) s -= w2(c, k, a, k);
        wvv(c, a) = s;
      }
  };
  vv_trace(wvva, w2aaaa, w2abab, va, oa, ob);
  vv_trace(wvvb, w2bbbb, w2baba, vb, ob, oa);
  // Both e and f run over the full range, so each distinct pair is counted twice; the factor of
  // one half is applied where w3 is used.
  auto same_vooo2 = [](W4 w3, A4 t2, A4 g, Index v, Index o) {
    for (Index j = 0; j < o; ++j)
      for (Index i = 0; i < o; ++i)
        for (Index k = 0; k < o; ++k)
          for (Index a = 0; a < v; ++a) {
            double s = 0;
            for (Index f = 0; f < v; ++f)
              for (Index e = 0; e < v; ++e) s += t2(e, f, i, j) * g(e, f, a, k);
            w3(a, k, i, j) = s;
          }
  };
  same_vooo2(w3a, taa, vaa, va, oa);
  same_vooo2(w3b, tbb, vbb, vb, ob);
  // Each alpha-beta pair e, f occurs once, against twice in the same-spin sums, so the results are
  // doubled. A common factor of one half then holds for w3 and for the traces that combine both
  // kinds.
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < oa; ++i) {
      for (Index k = 0; k < ob; ++k)
        for (Index a = 0; a < va; ++a) {
          double s = 0;
          for (Index f = 0; f < vb; ++f)
            for (Index e = 0; e < va; ++e) s += tab(e, f, i, j) * vab(e, f, a, k);
          w3abab(a, k, i, j) = 2 * s;
        }
      for (Index k = 0; k < oa; ++k)
        for (Index b = 0; b < vb; ++b) {
          double s = 0;
          for (Index f = 0; f < vb; ++f)
            for (Index e = 0; e < va; ++e) s += tab(e, f, i, j) * vba(f, e, b, k);
          // Stored with the beta occupied j before the alpha i, following the spins b, a, b, a.
          // Readers must use the same order, as the sweep below does with (b, k, j, i).
          w3baba(b, k, j, i) = 2 * s;
        }
    }
  // Traces over k of both spins. The pass 1 contents of wvo are replaced here, after their last
  // use.
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      double s = 0;
      for (Index k = 0; k < oa; ++k) s += w3a(a, k, i, k);
      for (Index k = 0; k < ob; ++k) s += w3abab(a, k, i, k);
      wvoa(a, i) = s;
    }
  for (Index j = 0; j < ob; ++j)
    for (Index b = 0; b < vb; ++b) {
      double s = 0;
      for (Index k = 0; k < ob; ++k) s += w3b(b, k, j, k);
      for (Index k = 0; k < oa; ++k) s += w3baba(b, k, j, k);
      wvob(b, j) = s;
    }
  // The extents passed are those of the opposite spin, over which the mixed ring sums.
  same_spin_pass2(A, ob, vb, x);
  same_spin_pass2(B, oa, va, x);
  sweep_ab([&](Index a, Index b, Index i, Index j) {
    // wvo holds twice the wanted trace in this pass, hence the half, just as in same_spin_pass2.
    double r = 0.5 * (t1a(a, i) * wvob(b, j) + wvoa(a, i) * t1b(b, j));
    for (Index c = 0; c < va; ++c) r += wvva(c, a) * tab(c, b, i, j);
    for (Index d = 0; d < vb; ++d) r += wvvb(d, b) * tab(a, d, i, j);
    // The summed pair c, k is alpha here. It links a same-spin amplitude to a mixed intermediate
    // and a mixed amplitude to a same-spin one; the beta pair is treated likewise below.
    for (Index k = 0; k < oa; ++k)
      for (Index c = 0; c < va; ++c) r += taa(a, c, i, k) * w2aabb(c, k, b, j) + w2aaaa(c, k, a, i) * tab(c, b, k, j);
    // An exchange ring: the amplitude keeps j while the intermediate takes over i, so beta d meets
    // alpha k. Only the baba block has these spins; its counterpart for j uses abab.
    for (Index k = 0; k < oa; ++k)
      for (Index d = 0; d < vb; ++d) r += tab(a, d, k, j) * w2baba(d, k, b, i);
    for (Index k = 0; k < ob; ++k)
      for (Index d = 0; d < vb; ++d) r += tab(a, d, i, k) * w2bbbb(d, k, b, j) + w2bbaa(d, k, a, i) * tbb(d, b, k, j);
    for (Index k = 0; k < ob; ++k)
      for (Index c = 0; c < va; ++c) r += tab(c, b, i, k) * w2abab(c, k, a, j);
    // The half cancels the factor 2 stored in w3baba and w3abab, so T1 enters with a net weight of
    // one.
    for (Index k = 0; k < oa; ++k) r -= 0.5 * t1a(a, k) * w3baba(b, k, j, i);
    for (Index k = 0; k < ob; ++k) r -= 0.5 * t1b(b, k) * w3abab(a, k, i, j);
    return x * r;
  });

  // Pass 3: Rvooo.
  for (Index j = 0; j < oa; ++j)
    for (Index i = 0; i < oa; ++i)
      for (Index k = 0; k < oa; ++k)
        for (Index a = 0; a < va; ++a) {
          // Only one ordering of i, j is formed here; same_spin_pass3 subtracts the other. The
          // pass 2 contents of w3a are no longer needed and are overwritten.
          double s = 0;
          for (Index m = 0; m < oa; ++m)
            for (Index c = 0; c < va; ++c) s += taa(c, a, m, j) * oaa(c, i, m, k);
          for (Index m = 0; m < ob; ++m)
            for (Index d = 0; d < vb; ++d) s += tab(a, d, j, m) * oba(d, i, m, k);
          w3a(a, k, i, j) = s;
        }
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < ob; ++i)
      for (Index k = 0; k < ob; ++k)
        for (Index b = 0; b < vb; ++b) {
          double s = 0;
          for (Index m = 0; m < ob; ++m)
            for (Index d = 0; d < vb; ++d) s += tbb(d, b, m, j) * obb(d, i, m, k);
          for (Index m = 0; m < oa; ++m)
            for (Index c = 0; c < va; ++c) s += tab(c, b, m, j) * oab(c, i, m, k);
          w3b(b, k, i, j) = s;
        }
  // Three rings are needed because i and j have different spins: no later antisymmetrisation can
  // produce the second placement, so rings attached to i and to j are both summed here.
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < oa; ++i)
      for (Index k = 0; k < ob; ++k)
        for (Index a = 0; a < va; ++a) {
          double s = 0;
          for (Index m = 0; m < oa; ++m)
            for (Index d = 0; d < vb; ++d) s += tab(a, d, m, j) * oba(d, i, k, m);
          // T2aa is read as (a,c,m,i), one exchange away from the (c,a,m,i) order of w3a; this
          // supplies the minus sign of the ring.
          for (Index m = 0; m < oa; ++m)
            for (Index c = 0; c < va; ++c) s += taa(a, c, m, i) * oab(c, j, m, k);
          for (Index m = 0; m < ob; ++m)
            for (Index d = 0; d < vb; ++d) s += tab(a, d, i, m) * obb(d, j, k, m);
          w3abab(a, k, i, j) = s;
        }
  // The mirror block, with i beta and j alpha. The sweep of this pass reads it as (b, k, j, i),
  // its own j being the beta index.
  for (Index j = 0; j < oa; ++j)
    for (Index i = 0; i < ob; ++i)
      for (Index k = 0; k < oa; ++k)
        for (Index b = 0; b < vb; ++b) {
          double s = 0;
          for (Index m = 0; m < ob; ++m)
            for (Index c = 0; c < va; ++c) s += tab(c, b, j, m) * oab(c, i, k, m);
          for (Index m = 0; m < ob; ++m)
            for (Index d = 0; d < vb; ++d) s += tbb(d, b, i, m) * oba(d, j, m, k);
          for (Index m = 0; m < oa; ++m)
            for (Index c = 0; c < va; ++c) s += tab(c, b, m, i) * oaa(c, j, k, m);
          w3baba(b, k, i, j) = s;
        }
  // s counts each same-spin occupied pair twice and m each mixed pair once. Doubling m gives both
  // the same weight, and the factor 0.5 on wvo in this pass corrects the two together.
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      double s = 0, m = 0;
      for (Index k = 0; k < oa; ++k)
        for (Index l = 0; l < oa; ++l)
          for (Index c = 0; c < va; ++c) s += taa(c, a, l, k) * oaa(c, i, l, k);
      for (Index k = 0; k < ob; ++k)
        for (Index l = 0; l < oa; ++l)
          for (Index d = 0; d < vb; ++d) m += tab(a, d, l, k) * oba(d, i, k, l);
      wvoa(a, i) = s + 2 * m;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index b = 0; b < vb; ++b) {
      double s = 0, m = 0;
      for (Index k = 0; k < ob; ++k)
        for (Index l = 0; l < ob; ++l)
          for (Index d = 0; d < vb; ++d) s += tbb(d, b, l, k) * obb(d, i, l, k);
      for (Index l = 0; l < ob; ++l)
        for (Index k = 0; k < oa; ++k)
          for (Index c = 0; c < va; ++c) m += tab(c, b, k, l) * oab(c, i, k, l);
      wvob(b, i) = s + 2 * m;
    }
  // w4(i,j,k,l) = sum_e t1(e,j) g(e,i,k,l).
  auto oooo_dress = [](W4 w4, A2 t1, auto g, Index ni, Index nj, Index nk, Index nl, Index ne) {
    // Fills the four blocks by the extents given. T1 sits on the second index j only; the term
    // with T1 on the first is obtained by the readers.
    for (Index l = 0; l < nl; ++l)
      for (Index k = 0; k < nk; ++k)
        for (Index j = 0; j < nj; ++j)
          for (Index i = 0; i < ni; ++i) {
            double s = 0;
            for (Index e = 0; e < ne; ++e) s += t1(e, j) * g(e, i, k, l);
            w4(i, j, k, l) = s;
          }
  };
  oooo_dress(w4aaaa, t1a, oaa, oa, oa, oa, oa, va);
  oooo_dress(w4bbbb, t1b, obb, ob, ob, ob, ob, vb);
  // Exchanging the last two indices puts the stored integral in the order k, l of this block and
  // brings the minus sign.
  oooo_dress(w4abab, t1b, [&](Index d, Index i, Index k, Index l) { return -oba(d, i, l, k); }, oa, ob, oa, ob, vb);
  oooo_dress(w4baba, t1a, [&](Index c, Index i, Index k, Index l) { return -oab(c, i, l, k); }, ob, oa, ob, oa, va);
  // Contracts T1 of both spins with Rvooo, so even the alpha block depends on T1b. This replaces
  // the woo of pass 1.
  for (Index i = 0; i < oa; ++i)
    for (Index k = 0; k < oa; ++k) {
      double s = 0;
      for (Index l = 0; l < oa; ++l)
        for (Index c = 0; c < va; ++c) s += t1a(c, l) * oaa(c, i, l, k);
      for (Index l = 0; l < ob; ++l)
        for (Index d = 0; d < vb; ++d) s += t1b(d, l) * oba(d, i, l, k);
      wooa(k, i) = s;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index k = 0; k < ob; ++k) {
      double s = 0;
      for (Index l = 0; l < ob; ++l)
        for (Index d = 0; d < vb; ++d) s += t1b(d, l) * obb(d, i, l, k);
      for (Index l = 0; l < oa; ++l)
        for (Index c = 0; c < va; ++c) s += t1a(c, l) * oab(c, i, l, k);
      woob(k, i) = s;
    }
  same_spin_pass3(A, x);
  same_spin_pass3(B, x);
  // The w3 terms carry no half, unlike in pass 2, because the mixed w3 blocks of this pass were
  // stored without the factor 2.
  sweep_ab([&](Index a, Index b, Index i, Index j) {
    double r = 0.5 * (t1a(a, i) * wvob(b, j) + wvoa(a, i) * t1b(b, j));
    for (Index k = 0; k < oa; ++k) r += wooa(k, i) * tab(a, b, k, j);
    for (Index k = 0; k < ob; ++k) r += woob(k, j) * tab(a, b, i, k);
    for (Index k = 0; k < oa; ++k) r -= t1a(a, k) * w3baba(b, k, j, i);
    for (Index k = 0; k < ob; ++k) r -= t1b(b, k) * w3abab(a, k, i, j);
    // The two w4 blocks put T1 on j and on i respectively; the second is read with both pairs
    // reversed, as its first index is beta. With k alpha and l beta each pair occurs once, so no
    // half is due.
    for (Index l = 0; l < ob; ++l)
      for (Index k = 0; k < oa; ++k) r += tab(a, b, k, l) * (w4abab(i, j, k, l) + w4baba(j, i, l, k));
    return -x * r;
  });
  // Releases all regions at once. The views and both Side objects point into this block and must
  // not be used afterwards.
  arena_free(block);
}

}  // namespace qv
