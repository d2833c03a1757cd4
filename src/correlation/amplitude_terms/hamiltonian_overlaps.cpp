// The Hamiltonian counterpart of the overlap products (the subspace
// Hamiltonian of the CIS+SD, CISDSD and CIS3 drivers, the "E12T12=" check):
// with H the level-keeping part in normal order (Fvv, Foo, Roooo, Rvovo,
// Rvvvv), Y1(a,i) += <Phi_i^a| X2^+ H T1 T2 |0> and Y2(a,b,i,j) +=
// <Phi_ij^ab| X1^+ H T1 T2 |0>. Every overlap term occurs twice, with T1
// replaced by its image HT1 and with T2 replaced by HT2, and the blocks join
// T1 to T2 or to the vector through the T1-dressed blocks
//   HT1vvvo(a,b,c,i) = sum_d Rvvvv(a,b,c,d) T1(d,i) + sum_m (T1(a,m) Rvovo(b,m,c,i) - T1(b,m) Rvovo(a,m,c,i)),
//   HT1vooo(a,k,i,j) = sum_l T1(a,l) Roooo(l,k,i,j) + sum_d (T1(d,j) Rvovo(a,k,d,i) - T1(d,i) Rvovo(a,k,d,j));
// fourteen singles and thirteen doubles terms in all, every element formed.
// rci_H12T12 is the closed-shell form (plain integrals, Rvvoo entering the
// spin-summed rings and dressed blocks): the alpha singles and alpha-beta
// doubles of the spin-orbital kernel on the images of closed-shell arrays;
// uci_H12T12 the aa, bb and ab blocks of it, every intermediate in its spin
// blocks (the mixed rings aabb and bbaa included), its scratch taken from
// the arena intermediate by intermediate and released in one call.
// Scratch: 5 No Nv + 4 No^2 + 4 Nv^2 + 3 No^3 Nv + 3 No^2 Nv^2 + No Nv^3 + 2 No^4.
//
// Tests: tests/correlation/amplitude_terms/hamiltonian_overlaps_test.cpp
// (<X| H - E0 |T1 T2> on determinants).
#include "correlation/amplitude_terms/hamiltonian_overlaps.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

// Works in four steps: images of T1 and T2 under H, contractions with X1 and X2, then Y1 and Y2.
// The singles use X2 alone and the doubles X1 alone. Both results are added to, so the caller
// clears them if need be. T1, T2 and the integrals are still read while Y1 and Y2 are being
// written, so the outputs must not overlap them; the inputs may share storage among themselves.
// Foo and Fvv may be null, the other arrays may not.
void sci_H12T12(double* Y1, double* Y2, const double* X1, const double* X2, const double* T1, const double* T2,
                const double* Foo, const double* Fvv, const double* Roooo, const double* Rvovo, const double* Rvvvv,
                int No, int Nv) {
  const Index no = No, nv = Nv;
  // The names are grouped by size, and the carving below picks a size by comparing with the first
  // name of the next group. A new intermediate has to go into the group of its own size: vo, oo,
  // vv, vooo, the no^2 nv^2 group, vvvo, oooo.
  enum {
    kHT1, kX2T1, kX2HT1, kX1T2, kX1HT2,
    kXT2oo, kXHT2oo, kX1T1oo, kX1HT1oo,
    kXT2vv, kXHT2vv, kX1T1vv, kX1HT1vv,
    kHT1vooo, kX2HT1vooo, kX1T2vooo,
    kHT2, kXT2ring, kX1HT1vovo,
    kHT1vvvo,
    kXT2oooo, kX1HT1oooo,
    kCount
  };
  const Index vo = nv * no, oo = no * no, vv = nv * nv, o3 = nv * no * no * no, o2 = nv * nv * no * no,
              v3 = nv * nv * nv * no, o4 = no * no * no * no;
  double* w[kCount];
  // The lambda gives the elements of array k. For no = 2 and nv = 3 the groups have 6, 4, 9, 24,
  // 36, 54 and 16 elements, in all 5*6 + 4*4 + 4*9 + 3*24 + 3*36 + 54 + 2*16 = 348. kX1HT1vovo
  // sits with the vvoo arrays because nv no nv no is the same count.
  double* block = arena_carve(w, kCount, [&](int k) {
    return k < kXT2oo ? vo : k < kXT2vv ? oo : k < kHT1vooo ? vv : k < kHT2 ? o3 : k < kHT1vvvo ? o2 : k < kXT2oooo ? v3 : o4;
  });
  // These makers turn an array number into an accessor with the right index order. The accessor
  // copies the pointer from w, so it can be made only after the carving. It returns a reference,
  // so one object serves both for filling and for reading, even when declared const.
  auto Mvo = [&](int r) { return [p = w[r], nv](Index a, Index i) -> double& { return p[at2(a, i, nv)]; }; };
  auto Moo = [&](int r) { return [p = w[r], no](Index i, Index j) -> double& { return p[at2(i, j, no)]; }; };
  auto Mvv = [&](int r) { return [p = w[r], nv](Index a, Index b) -> double& { return p[at2(a, b, nv)]; }; };
  auto Mvooo = [&](int r) { return [p = w[r], no, nv](Index a, Index k, Index i, Index j) -> double& {
    return p[at4(a, k, i, j, nv, no, no)]; }; };
  auto Mvvoo = [&](int r) { return [p = w[r], no, nv](Index a, Index b, Index i, Index j) -> double& {
    return p[at4(a, b, i, j, nv, nv, no)]; }; };
  auto Mvovo = [&](int r) { return [p = w[r], no, nv](Index a, Index k, Index c, Index i) -> double& {
    return p[at4(a, k, c, i, nv, no, nv)]; }; };
  auto Mvvvo = [&](int r) { return [p = w[r], nv](Index a, Index b, Index c, Index i) -> double& {
    return p[at4(a, b, c, i, nv, nv, nv)]; }; };
  auto Moooo = [&](int r) { return [p = w[r], no](Index k, Index l, Index i, Index j) -> double& {
    return p[at4(k, l, i, j, no, no, no)]; }; };
  const auto HT1 = Mvo(kHT1), X2T1 = Mvo(kX2T1), X2HT1 = Mvo(kX2HT1), X1T2 = Mvo(kX1T2), X1HT2 = Mvo(kX1HT2);
  const auto XT2oo = Moo(kXT2oo), XHT2oo = Moo(kXHT2oo), X1T1oo = Moo(kX1T1oo), X1HT1oo = Moo(kX1HT1oo);
  const auto XT2vv = Mvv(kXT2vv), XHT2vv = Mvv(kXHT2vv), X1T1vv = Mvv(kX1T1vv), X1HT1vv = Mvv(kX1HT1vv);
  const auto HT1vooo = Mvooo(kHT1vooo), X2HT1vooo = Mvooo(kX2HT1vooo), X1T2vooo = Mvooo(kX1T2vooo);
  const auto HT2 = Mvvoo(kHT2), XT2ring = Mvvoo(kXT2ring);
  const auto X1HT1vovo = Mvovo(kX1HT1vovo);
  const auto HT1vvvo = Mvvvo(kHT1vvvo);
  const auto XT2oooo = Moooo(kXT2oooo), X1HT1oooo = Moooo(kX1HT1oooo);
  auto x1 = [&](Index a, Index i) { return X1[at2(a, i, nv)]; };
  auto t1 = [&](Index a, Index i) { return T1[at2(a, i, nv)]; };
  auto x2 = [&](Index a, Index b, Index i, Index j) { return X2[at4(a, b, i, j, nv, nv, no)]; };
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  // A null Foo or Fvv is read as zeros, which drops the one-body terms without a second path
  // through the code. The arrays are tested at each read, so either may be null without the other.
  auto foo = [&](Index i, Index j) { return Foo ? Foo[at2(i, j, no)] : 0.0; };
  auto fvv = [&](Index a, Index b) { return Fvv ? Fvv[at2(a, b, nv)] : 0.0; };
  auto oooo = [&](Index i, Index j, Index k, Index l) { return Roooo[at4(i, j, k, l, no, no, no)]; };
  auto vovo = [&](Index a, Index i, Index b, Index j) { return Rvovo[at4(a, i, b, j, nv, no, nv)]; };
  auto vvvv = [&](Index a, Index b, Index c, Index d) { return Rvvvv[at4(a, b, c, d, nv, nv, nv)]; };
  // Calls f once for each element, with the first index running fastest, and assigns the result.
  // The target therefore needs no clearing, but f must not read elements of the target itself.
  auto fill = [](auto z, Index n1, Index n2, Index n3, Index n4, auto f) {
    for (Index s = 0; s < n4; ++s)
      for (Index r = 0; r < n3; ++r)
        for (Index q = 0; q < n2; ++q)
          for (Index p = 0; p < n1; ++p) z(p, q, r, s) = f(p, q, r, s);
  };
  auto fill2 = [](auto z, Index n1, Index n2, auto f) {
    for (Index q = 0; q < n2; ++q)
      for (Index p = 0; p < n1; ++p) z(p, q) = f(p, q);
  };
  // The sums start from zero and return zero for an empty range, so No = 0 or Nv = 0 needs no case
  // of its own. Their order of addition, the first index innermost, is part of the exact result:
  // reordering the loops changes the rounding.
  auto sum1 = [](Index n, auto f) {
    double s = 0;
    for (Index p = 0; p < n; ++p) s += f(p);
    return s;
  };
  auto sum2 = [](Index n1, Index n2, auto f) {
    double s = 0;
    for (Index q = 0; q < n2; ++q)
      for (Index p = 0; p < n1; ++p) s += f(p, q);
    return s;
  };
  // Of these helpers sum3 sits inside the loops over result elements most costly to form, so
  // contractions are factored through intermediates to keep to three summed indices at most.
  auto sum3 = [&](Index n1, Index n2, Index n3, auto f) {
    double s = 0;
    for (Index r = 0; r < n3; ++r)
      for (Index q = 0; q < n2; ++q)
        for (Index p = 0; p < n1; ++p) s += f(p, q, r);
    return s;
  };

  // Step 1: images of the amplitudes.
  fill2(HT1, nv, no, [&](Index a, Index i) {
    // The image of T1 under the one-body parts and the ring of Rvovo, which enters with a minus
    // sign. The occupied energy also counts negatively: with Fvv = 0.5 and Foo = -0.4 on the
    // diagonals and no integrals, an amplitude of 0.1 becomes 0.09.
    return sum1(nv, [&](Index c) { return fvv(a, c) * t1(c, i); }) - sum1(no, [&](Index k) { return foo(i, k) * t1(a, k); }) -
           sum2(no, nv, [&](Index k, Index c) { return vovo(a, k, c, i) * t1(c, k); });
  });
  fill(HT2, nv, nv, no, no, [&](Index a, Index b, Index i, Index j) {
    // A one-body operator acts on one index at a time, so both virtuals and both holes have their
    // own term. This keeps HT2 antisymmetric when T2 is.
    double s = sum1(nv, [&](Index e) { return fvv(a, e) * t2(e, b, i, j) + fvv(b, e) * t2(a, e, i, j); }) -
               sum1(no, [&](Index m) { return foo(i, m) * t2(a, b, m, j) + foo(j, m) * t2(a, b, i, m); });
    // The factor 0.5 makes up for running over m, n and n, m alike: the signs of integral and
    // amplitude both turn and the same product is counted twice. The virtual pair in the next line
    // has the same factor, and with nv^4 no^2 products that line is the dearest here when nv is
    // larger than no.
    s += 0.5 * sum2(no, no, [&](Index m, Index n) { return oooo(i, j, m, n) * t2(a, b, m, n); });
    s += 0.5 * sum2(nv, nv, [&](Index c, Index d) { return vvvv(a, b, c, d) * t2(c, d, i, j); });
    // Four ring terms, one for each choice of a virtual and a hole of the result on the integral.
    // The signs follow from the order of the indices on t2: c stands first in all four, and
    // exchanging a with b, or i with j, turns the sign.
    s += sum2(no, nv, [&](Index m, Index c) {
      return vovo(c, j, b, m) * t2(c, a, i, m) + vovo(c, i, b, m) * t2(c, a, m, j) - vovo(c, i, a, m) * t2(c, b, m, j) -
             vovo(c, j, a, m) * t2(c, b, i, m);
    });
    return s;
  });
  fill(HT1vvvo, nv, nv, nv, no, [&](Index a, Index b, Index c, Index i) {
    // Antisymmetric in a, b when Rvvvv is, since the two T1 products are written out with opposite
    // signs. The callers below rely on this when they read a pair in the reverse order.
    return sum1(nv, [&](Index d) { return vvvv(a, b, c, d) * t1(d, i); }) +
           sum1(no, [&](Index m) { return t1(a, m) * vovo(b, m, c, i) - t1(b, m) * vovo(a, m, c, i); });
  });
  fill(HT1vooo, nv, no, no, no, [&](Index a, Index k, Index i, Index j) {
    // The antisymmetry here lies in the last two indices, i and j. The second index k is a hole
    // that a later contraction sums over or joins to the vector.
    return sum1(no, [&](Index l) { return t1(a, l) * oooo(l, k, i, j); }) +
           sum1(nv, [&](Index d) { return t1(d, j) * vovo(a, k, d, i) - t1(d, i) * vovo(a, k, d, j); });
  });

  // Step 2: contractions with the vector.
  const double sXT1 = sum2(nv, no, [&](Index c, Index k) { return x1(c, k) * t1(c, k); });
  // The overlap of X1 with the image HT1; with sXT1 above it multiplies the unlinked doubles terms
  // in step 4.
  const double sXHT1 = sum2(nv, no, [&](Index c, Index k) { return x1(c, k) * HT1(c, k); });
  // Unrestricted sums over four indices. For antisymmetric arrays a distinct double occurs four
  // times: amplitudes 0.1 and 0.2 give 4 * 0.02 = 0.08, and the factor 0.25 in step 3 brings this
  // back to 0.02.
  double sXT2 = 0, sXHT2 = 0;
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index d = 0; d < nv; ++d)
        for (Index c = 0; c < nv; ++c) sXT2 += x2(c, d, k, l) * t2(c, d, k, l), sXHT2 += x2(c, d, k, l) * HT2(c, d, k, l);
  // The first index belongs to the amplitude, the second to the vector, an order kept in XHT2oo,
  // XT2vv and XHT2vv as well. XT2oo is in general not symmetric, so the two must not be exchanged.
  // Its trace is sXT2.
  fill2(XT2oo, no, no, [&](Index i, Index k) {
    return sum3(nv, nv, no, [&](Index c, Index d, Index m) { return t2(c, d, i, m) * x2(c, d, k, m); });
  });
  fill2(XHT2oo, no, no, [&](Index i, Index k) {
    return sum3(nv, nv, no, [&](Index c, Index d, Index m) { return HT2(c, d, i, m) * x2(c, d, k, m); });
  });
  fill2(XT2vv, nv, nv, [&](Index a, Index c) {
    return sum3(nv, no, no, [&](Index d, Index m, Index n) { return t2(a, d, m, n) * x2(c, d, m, n); });
  });
  fill2(XHT2vv, nv, nv, [&](Index a, Index c) {
    return sum3(nv, no, no, [&](Index d, Index m, Index n) { return HT2(a, d, m, n) * x2(c, d, m, n); });
  });
  // X2 with one pair of indices closed by T1. The result has the shape of a singles amplitude and
  // is closed in turn by HT2 in step 3.
  fill2(X2T1, nv, no, [&](Index a, Index i) {
    return sum2(nv, no, [&](Index c, Index k) { return x2(a, c, i, k) * t1(c, k); });
  });
  fill2(X2HT1, nv, no, [&](Index a, Index i) {
    // The image counterpart of X2T1. Besides HT1 itself it takes the terms in which H ties T1 to
    // the vector through HT1vvvo and HT1vooo, so both must already be filled. The halves again
    // belong to sums over a pair in both orders.
    return sum2(nv, no, [&](Index c, Index k) { return x2(a, c, i, k) * HT1(c, k); }) +
           0.5 * sum3(nv, nv, no, [&](Index d, Index c, Index k) { return x2(d, c, i, k) * HT1vvvo(d, c, a, k); }) +
           0.5 * sum3(nv, no, no, [&](Index d, Index l, Index k) { return x2(d, a, l, k) * HT1vooo(d, i, l, k); });
  });
  // X1 closes one particle and hole of T2, leaving a singles-shaped array; X1HT2 is the same with
  // the image. Both serve the products of singles in step 4.
  fill2(X1T2, nv, no, [&](Index a, Index i) {
    return sum2(nv, no, [&](Index c, Index k) { return x1(c, k) * t2(a, c, i, k); });
  });
  fill2(X1HT2, nv, no, [&](Index a, Index i) {
    return sum2(nv, no, [&](Index c, Index k) { return x1(c, k) * HT2(a, c, i, k); });
  });
  // The one-hole and one-particle products of T1 with X1. As with XT2oo the amplitude index comes
  // first, here i and a, and the vector index second.
  fill2(X1T1oo, no, no, [&](Index i, Index m) { return sum1(nv, [&](Index c) { return t1(c, i) * x1(c, m); }); });
  fill2(X1T1vv, nv, nv, [&](Index a, Index e) { return sum1(no, [&](Index k) { return t1(a, k) * x1(e, k); }); });
  // The part with HT1 matches X1T1oo; the part with HT1vooo adds the terms where H joins the two
  // factors. Step 4 can then use X1HT1oo exactly as it uses X1T1oo, with t2 in place of HT2.
  fill2(X1HT1oo, no, no, [&](Index j, Index m) {
    return sum1(nv, [&](Index c) { return HT1(c, j) * x1(c, m); }) +
           sum2(no, nv, [&](Index k, Index d) { return x1(d, k) * HT1vooo(d, m, j, k); });
  });
  // The virtual counterpart of X1HT1oo. The dressed block enters with a minus sign here because d,
  // the index of X1, stands second in HT1vvvo.
  fill2(X1HT1vv, nv, nv, [&](Index b, Index c) {
    return sum1(no, [&](Index k) { return HT1(b, k) * x1(c, k); }) -
           sum2(no, nv, [&](Index k, Index d) { return x1(d, k) * HT1vvvo(b, d, c, k); });
  });
  // A ring with one particle and hole still open on either side: a, i belong to T2 and b, j to X2.
  // Nothing relates the two pairs by symmetry, so the order of arguments matters at its uses in
  // step 3.
  fill(XT2ring, nv, nv, no, no, [&](Index a, Index b, Index i, Index j) {
    return sum2(no, nv, [&](Index m, Index d) { return t2(a, d, i, m) * x2(b, d, j, m); });
  });
  // The first pair of holes comes from T2, the second from X2, summed over c, d in both orders.
  // Keeping it makes the last singles term a sum over three holes instead of one over five
  // indices.
  fill(XT2oooo, no, no, no, no, [&](Index k, Index i, Index m, Index l) {
    return sum2(nv, nv, [&](Index c, Index d) { return t2(c, d, k, i) * x2(c, d, m, l); });
  });
  // The factor 0.25 covers two pairs at once: c, e summed here, and l, k summed in step 3 where
  // the block meets t2. No further factor appears there.
  fill(X2HT1vooo, nv, no, no, no, [&](Index d, Index i, Index l, Index k) {
    return 0.25 * sum2(nv, nv, [&](Index c, Index e) { return x2(c, e, l, k) * HT1vvvo(c, e, d, i); });
  });
  // X1 closes the second virtual of HT1vvvo, so the hole k of the vector takes its place. Step 4
  // pairs k and c with an index pair of t2 as in a ring.
  fill(X1HT1vovo, nv, no, nv, no, [&](Index a, Index k, Index c, Index i) {
    return sum1(nv, [&](Index d) { return x1(d, k) * HT1vvvo(a, d, c, i); });
  });
  // n is the hole of X1 and m the free hole of HT1vooo. The two are not interchangeable, and the
  // sum over m, n in step 4 therefore carries no factor 0.5.
  fill(X1HT1oooo, no, no, no, no, [&](Index n, Index m, Index i, Index j) {
    return sum1(nv, [&](Index d) { return x1(d, n) * HT1vooo(d, m, i, j); });
  });
  // The partly closed doubles: X1 takes the second virtual of T2 and leaves its hole m open.
  // Summing it over d once here avoids a further loop for the products with HT1vvvo and HT1vooo in
  // step 4.
  fill(X1T2vooo, nv, no, no, no, [&](Index e, Index m, Index i, Index j) {
    return sum1(nv, [&](Index d) { return x1(d, m) * t2(e, d, i, j); });
  });

  // Step 3: singles.
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      // The unlinked part: one singles factor times a full overlap of doubles, with 0.25 for the
      // fourfold count in sXT2 and sXHT2.
      double s = 0.25 * HT1(a, i) * sXT2 + 0.25 * t1(a, i) * sXHT2;
      // These two lines take away the contributions in which a hole, then a virtual, is shared
      // between the singles factor and the doubles overlap. XT2oo and XT2vv were summed over one
      // pair in both orders, hence 0.5.
      s -= 0.5 * sum1(no, [&](Index k) { return HT1(a, k) * XT2oo(i, k) + XHT2oo(i, k) * t1(a, k); });
      s -= 0.5 * sum1(nv, [&](Index c) { return HT1(c, i) * XT2vv(a, c) + XHT2vv(a, c) * t1(c, i); });
      // The terms where X2 is closed on one side by T1 or its image and the remaining particle and
      // hole tie it to the doubles carrying a and i.
      s += sum2(no, nv, [&](Index k, Index c) { return X2T1(c, k) * HT2(a, c, i, k) + t2(a, c, i, k) * X2HT1(c, k); });
      // Both products run over all l and k. The first needs no factor because 0.25 is already
      // inside X2HT1vooo; the second needs none because the ring XT2ring has no doubly counted
      // pair.
      s += sum3(no, no, nv, [&](Index k, Index l, Index d) {
        return t2(a, d, l, k) * X2HT1vooo(d, i, l, k) + XT2ring(a, d, l, k) * HT1vooo(d, l, k, i);
      });
      // Hole and virtual densities of X2 and T2 closed with the dressed blocks. In the second the
      // minus sign goes with the order a, d of HT1vvvo: with d, a it would be a plus.
      s += 0.5 * sum2(no, no, [&](Index k, Index l) { return XT2oo(k, l) * HT1vooo(a, k, i, l); });
      s -= 0.5 * sum2(nv, nv, [&](Index c, Index d) { return HT1vvvo(a, d, c, i) * XT2vv(c, d); });
      s += sum3(no, nv, nv, [&](Index k, Index c, Index d) { return XT2ring(c, d, i, k) * HT1vvvo(a, d, c, k); });
      // Here 0.25 covers the pair c, d inside XT2oooo and the pair m, l of this sum, each met in
      // both orders.
      s += 0.25 * sum3(no, no, no, [&](Index k, Index l, Index m) { return XT2oooo(k, i, m, l) * HT1vooo(a, k, m, l); });
      Y1[at2(a, i, nv)] += s;
    }

  // Step 4: doubles.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          // The antisymmetrised product of two singles-shaped arrays. Exchanging a and b turns
          // t1(a,i) X1HT2(b,j) into t1(b,i) X1HT2(a,j), which stands here with a minus sign. The
          // next line does the same for X1T2 and HT1.
          double s = t1(a, i) * X1HT2(b, j) + t1(b, j) * X1HT2(a, i) - X1HT2(a, j) * t1(b, i) - X1HT2(b, i) * t1(a, j);
          s += X1T2(a, i) * HT1(b, j) + X1T2(b, j) * HT1(a, i) - HT1(b, i) * X1T2(a, j) - HT1(a, j) * X1T2(b, i);
          // The unlinked doubles: the whole of one amplitude times the overlap of the singles with
          // X1. Without a doubly counted pair no factor is needed.
          s += t2(a, b, i, j) * sXHT1 + HT2(a, b, i, j) * sXT1;
          // The plus signs come from the index order: HT2(a,b,m,i) is minus HT2(a,b,i,m), so these
          // are subtractions of a shared hole written with the holes turned round. The virtual sum
          // that follows uses the same device.
          s += sum1(no, [&](Index m) {
            return X1T1oo(j, m) * HT2(a, b, m, i) + X1T1oo(i, m) * HT2(a, b, j, m) + t2(a, b, m, i) * X1HT1oo(j, m) +
                   t2(a, b, j, m) * X1HT1oo(i, m);
          });
          s += sum1(nv, [&](Index e) {
            return X1T1vv(a, e) * HT2(b, e, i, j) + X1T1vv(b, e) * HT2(a, e, j, i) + t2(e, a, i, j) * X1HT1vv(b, e) +
                   t2(b, e, i, j) * X1HT1vv(a, e);
          });
          // One ring term and its three partners under exchange of a with b and of i with j. Here
          // too the signs are absorbed in the order of the indices on t2.
          s += sum2(no, nv, [&](Index m, Index c) {
            return t2(a, c, m, i) * X1HT1vovo(b, m, c, j) + t2(c, b, m, i) * X1HT1vovo(a, m, c, j) +
                   t2(a, c, j, m) * X1HT1vovo(b, m, c, i) + t2(c, b, j, m) * X1HT1vovo(a, m, c, i);
          });
          // The singles-shaped X1T2 joined to the amplitude T1 inside the dressed blocks. The
          // first line is antisymmetrised in i, j because HT1vvvo already covers a, b; the second
          // in a, b because HT1vooo covers i, j.
          s += sum1(nv, [&](Index e) { return X1T2(e, i) * HT1vvvo(a, b, e, j) - X1T2(e, j) * HT1vvvo(a, b, e, i); });
          s += sum1(no, [&](Index m) { return X1T2(b, m) * HT1vooo(a, m, i, j) - X1T2(a, m) * HT1vooo(b, m, i, j); });
          // e and m tie the dressed virtual block to the partly closed doubles. Both factors carry
          // an antisymmetric outer pair, so a single product is enough.
          s -= sum2(no, nv, [&](Index m, Index e) { return HT1vvvo(a, b, e, m) * X1T2vooo(e, m, i, j); });
          // m is the free hole of HT1vooo and n a hole of its last pair. The four products are the
          // antisymmetrised set over a, b and i, j; the last term closes the two holes of t2 on
          // the block of X1 with HT1vooo.
          s += sum2(no, no, [&](Index m, Index n) {
            return X1T2vooo(b, n, m, i) * HT1vooo(a, m, j, n) + X1T2vooo(b, n, j, m) * HT1vooo(a, m, i, n) -
                   HT1vooo(b, m, i, n) * X1T2vooo(a, n, j, m) - HT1vooo(b, m, j, n) * X1T2vooo(a, n, m, i) +
                   t2(a, b, m, n) * X1HT1oooo(n, m, i, j);
          });
          Y2[at4(a, b, i, j, nv, nv, no)] += s;
        }
  // Releases the whole carved block at once. The accessors above keep raw pointers into it, so no
  // use of them may be moved below this line.
  arena_free(block);
}

// The closed-shell route through the same four steps. X2 and T2 are the alpha-beta blocks, with
// t2(a,b,i,j) = t2(b,a,j,i), and the same-spin block is t2(a,b,i,j) - t2(b,a,i,j), so it needs no
// storage. Y1 receives the alpha singles and Y2 the alpha-beta doubles, both added to what is
// there. Foo and Fvv may be null.
void rci_H12T12(double* Y1, double* Y2, const double* X1, const double* X2, const double* T1, const double* T2,
                const double* Foo, const double* Fvv, const double* Roooo, const double* Rvovo, const double* Rvvoo,
                const double* Rvvvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  // Grouped by size like the list in sci_H12T12, with the same duty to keep a name in its group.
  // There are six arrays of no^2 nv^2 elements here instead of three, so for no = 2 and nv = 3 the
  // scratch is 456 elements against 348.
  enum {
    kHT1, kX2T1, kX2HT1, kX1T2, kX1HT2,
    kXT2oo, kXHT2oo, kX1T1oo, kX1HT1oo,
    kXT2vv, kXHT2vv, kX1T1vv, kX1HT1vv,
    kHT1vooo, kX2HT1vooo, kX1T2vooo,
    kHT2, kXT2ring, kXT2xring, kX1HT1vovo, kX1HT1vovoA, kX1HT1vvoo,
    kHT1vvvo,
    kXT2oooo, kX1HT1oooo,
    kCount
  };
  const Index vo = nv * no, oo = no * no, vv = nv * nv, o3 = nv * no * no * no, o2 = nv * nv * no * no,
              v3 = nv * nv * nv * no, o4 = no * no * no * no;
  double* w[kCount];
  double* block = arena_carve(w, kCount, [&](int k) {
    return k < kXT2oo ? vo : k < kXT2vv ? oo : k < kHT1vooo ? vv : k < kHT2 ? o3 : k < kHT1vvvo ? o2 : k < kXT2oooo ? v3 : o4;
  });
  // One maker serves the vo and the vv arrays, as both have nv for their first extent and the last
  // extent does not enter the address.
  auto M2v = [&](int r) { return [p = w[r], nv](Index a, Index i) -> double& { return p[at2(a, i, nv)]; }; };
  auto M2o = [&](int r) { return [p = w[r], no](Index i, Index j) -> double& { return p[at2(i, j, no)]; }; };
  auto Mvooo = [&](int r) { return [p = w[r], no, nv](Index a, Index k, Index i, Index j) -> double& {
    return p[at4(a, k, i, j, nv, no, no)]; }; };
  auto Mvvoo = [&](int r) { return [p = w[r], no, nv](Index a, Index b, Index i, Index j) -> double& {
    return p[at4(a, b, i, j, nv, nv, no)]; }; };
  auto Mvovo = [&](int r) { return [p = w[r], no, nv](Index a, Index k, Index c, Index i) -> double& {
    return p[at4(a, k, c, i, nv, no, nv)]; }; };
  auto Mvvvo = [&](int r) { return [p = w[r], nv](Index a, Index b, Index c, Index i) -> double& {
    return p[at4(a, b, c, i, nv, nv, nv)]; }; };
  auto Moooo = [&](int r) { return [p = w[r], no](Index k, Index l, Index i, Index j) -> double& {
    return p[at4(k, l, i, j, no, no, no)]; }; };
  const auto HT1 = M2v(kHT1), X2T1 = M2v(kX2T1), X2HT1 = M2v(kX2HT1), X1T2 = M2v(kX1T2), X1HT2 = M2v(kX1HT2);
  const auto XT2oo = M2o(kXT2oo), XHT2oo = M2o(kXHT2oo), X1T1oo = M2o(kX1T1oo), X1HT1oo = M2o(kX1HT1oo);
  const auto XT2vv = M2v(kXT2vv), XHT2vv = M2v(kXHT2vv), X1T1vv = M2v(kX1T1vv), X1HT1vv = M2v(kX1HT1vv);
  const auto HT1vooo = Mvooo(kHT1vooo), X2HT1vooo = Mvooo(kX2HT1vooo), X1T2vooo = Mvooo(kX1T2vooo);
  const auto HT2 = Mvvoo(kHT2), XT2ring = Mvvoo(kXT2ring), XT2xring = Mvvoo(kXT2xring);
  const auto X1HT1vovo = Mvovo(kX1HT1vovo), X1HT1vovoA = Mvovo(kX1HT1vovoA);
  const auto X1HT1vvoo = Mvvoo(kX1HT1vvoo);
  const auto HT1vvvo = Mvvvo(kHT1vvvo);
  const auto XT2oooo = Moooo(kXT2oooo), X1HT1oooo = Moooo(kX1HT1oooo);
  auto x1 = [&](Index a, Index i) { return X1[at2(a, i, nv)]; };
  auto t1 = [&](Index a, Index i) { return T1[at2(a, i, nv)]; };
  auto x2 = [&](Index a, Index b, Index i, Index j) { return X2[at4(a, b, i, j, nv, nv, no)]; };
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto foo = [&](Index i, Index j) { return Foo ? Foo[at2(i, j, no)] : 0.0; };
  auto fvv = [&](Index a, Index b) { return Fvv ? Fvv[at2(a, b, nv)] : 0.0; };
  auto oooo = [&](Index i, Index j, Index k, Index l) { return Roooo[at4(i, j, k, l, no, no, no)]; };
  auto vovo = [&](Index a, Index i, Index b, Index j) { return Rvovo[at4(a, i, b, j, nv, no, nv)]; };
  auto vvoo = [&](Index a, Index b, Index i, Index j) { return Rvvoo[at4(a, b, i, j, nv, nv, no)]; };
  auto vvvv = [&](Index a, Index b, Index c, Index d) { return Rvvvv[at4(a, b, c, d, nv, nv, nv)]; };
  // The spin-summed combination: the same-spin element plus the alpha-beta one. With x2(a,b,i,j) =
  // 0.3 and x2(b,a,i,j) = 0.1 the same-spin element is 0.2, and 0.2 + 0.3 = 0.5 is 2 * 0.3 - 0.1.
  auto x2t = [&](Index a, Index b, Index i, Index j) { return 2 * x2(a, b, i, j) - x2(b, a, i, j); };
  auto t2t = [&](Index a, Index b, Index i, Index j) { return 2 * t2(a, b, i, j) - t2(b, a, i, j); };
  auto fill = [](auto z, Index n1, Index n2, Index n3, Index n4, auto f) {
    for (Index s = 0; s < n4; ++s)
      for (Index r = 0; r < n3; ++r)
        for (Index q = 0; q < n2; ++q)
          for (Index p = 0; p < n1; ++p) z(p, q, r, s) = f(p, q, r, s);
  };
  auto fill2 = [](auto z, Index n1, Index n2, auto f) {
    for (Index q = 0; q < n2; ++q)
      for (Index p = 0; p < n1; ++p) z(p, q) = f(p, q);
  };
  auto sum1 = [](Index n, auto f) {
    double s = 0;
    for (Index p = 0; p < n; ++p) s += f(p);
    return s;
  };
  auto sum2 = [](Index n1, Index n2, auto f) {
    double s = 0;
    for (Index q = 0; q < n2; ++q)
      for (Index p = 0; p < n1; ++p) s += f(p, q);
    return s;
  };
  auto sum3 = [&](Index n1, Index n2, Index n3, auto f) {
    double s = 0;
    for (Index r = 0; r < n3; ++r)
      for (Index q = 0; q < n2; ++q)
        for (Index p = 0; p < n1; ++p) s += f(p, q, r);
    return s;
  };

  // Step 1: images of the amplitudes.
  fill2(HT1, nv, no, [&](Index a, Index i) {
    // The two spins of the summed singles give 2 vvoo for the direct part, while the exchange part
    // with vovo is found for the same spin alone. Fvv and Foo are read with the summed index
    // first, the other way round from sci_H12T12.
    return sum1(nv, [&](Index c) { return fvv(c, a) * t1(c, i); }) - sum1(no, [&](Index k) { return foo(k, i) * t1(a, k); }) +
           sum2(no, nv, [&](Index k, Index c) { return (2 * vvoo(a, c, i, k) - vovo(c, i, a, k)) * t1(c, k); });
  });
  fill(HT2, nv, nv, no, no, [&](Index a, Index b, Index i, Index j) {
    // Amplitudes of an alpha and a beta electron: a, i belong to alpha and b, j to beta. Each
    // one-body term acts on one of them.
    double s = sum1(nv, [&](Index e) { return t2(a, e, i, j) * fvv(e, b) + t2(e, b, i, j) * fvv(e, a); }) -
               sum1(no, [&](Index m) { return foo(m, i) * t2(a, b, m, j) + foo(m, j) * t2(a, b, i, m); });
    // No factor 0.5 here or in the next line: m is alpha and n is beta, so m, n and n, m are
    // different pairs and none is counted twice.
    s += sum2(no, no, [&](Index m, Index n) { return t2(a, b, m, n) * oooo(m, n, i, j); });
    s += sum2(nv, nv, [&](Index c, Index d) { return t2(c, d, i, j) * vvvv(c, d, a, b); });
    // The first two terms are the direct rings on either electron, with the spin sum in t2t. The
    // four vovo terms are the exchange parts, one for each choice of one hole and one virtual of
    // the result.
    s += sum2(no, nv, [&](Index m, Index c) {
      return t2t(a, c, i, m) * vvoo(b, c, j, m) + t2t(c, b, m, j) * vvoo(a, c, i, m) - vovo(c, j, a, m) * t2(c, b, i, m) -
             vovo(c, i, a, m) * t2(c, b, m, j) - vovo(c, j, b, m) * t2(a, c, i, m) - vovo(c, i, b, m) * t2(a, c, m, j);
    });
    return s;
  });
  // The alpha-beta block: a and c are alpha, b and i beta. The same-spin block is the difference
  // HT1vvvo(a,b,c,i) - HT1vvvo(b,a,c,i), formed where it is needed.
  fill(HT1vvvo, nv, nv, nv, no, [&](Index a, Index b, Index c, Index i) {
    return sum1(nv, [&](Index d) { return vvvv(a, b, c, d) * t1(d, i); }) -
           sum1(no, [&](Index m) { return vovo(a, m, c, i) * t1(b, m) + vvoo(c, b, m, i) * t1(a, m); });
  });
  // The alpha-beta block again, with a and i alpha and k and j beta. The same-spin block is the
  // difference on exchanging i and j.
  fill(HT1vooo, nv, no, no, no, [&](Index a, Index k, Index i, Index j) {
    return sum1(no, [&](Index l) { return t1(a, l) * oooo(l, k, i, j); }) -
           sum1(nv, [&](Index d) { return vovo(a, k, d, j) * t1(d, i) + vvoo(a, d, i, k) * t1(d, j); });
  });

  // Step 2: contractions with the vector.
  const double sXT1 = 2 * sum2(nv, no, [&](Index c, Index k) { return x1(c, k) * t1(c, k); });
  // Alpha and beta singles are equal, so the sum over both spins is twice the alpha sum; an alpha
  // overlap of 0.1 counts as 0.2.
  const double sXHT1 = 2 * sum2(nv, no, [&](Index c, Index k) { return x1(c, k) * HT1(c, k); });
  fill2(X1T1oo, no, no, [&](Index i, Index m) { return sum1(nv, [&](Index c) { return t1(c, i) * x1(c, m); }); });
  fill2(X1T1vv, nv, nv, [&](Index a, Index e) { return sum1(no, [&](Index k) { return t1(a, k) * x1(e, k); }); });
  // This block, X1HT1vovoA and X1HT1vvoo differ in the spins. Here the index of X1 is of the other
  // spin than a; in X1HT1vovoA it has the same spin, so the same-spin difference of HT1vvvo
  // enters; in X1HT1vvoo X1 closes the first virtual of HT1vvvo.
  fill(X1HT1vovo, nv, no, nv, no, [&](Index a, Index k, Index c, Index i) {
    return sum1(nv, [&](Index d) { return x1(d, k) * HT1vvvo(a, d, c, i); });
  });
  fill(X1HT1vovoA, nv, no, nv, no, [&](Index a, Index k, Index c, Index i) {
    return sum1(nv, [&](Index d) { return x1(d, k) * (HT1vvvo(a, d, c, i) - HT1vvvo(d, a, c, i)); });
  });
  fill(X1HT1vvoo, nv, nv, no, no, [&](Index c, Index a, Index k, Index i) {
    return sum1(nv, [&](Index d) { return x1(d, k) * HT1vvvo(d, a, c, i); });
  });
  fill(X1HT1oooo, no, no, no, no, [&](Index n, Index m, Index i, Index j) {
    return sum1(nv, [&](Index d) { return x1(d, n) * HT1vooo(d, m, i, j); });
  });
  // The two traces of X1HT1oooo collect both spins of k: the other spin gives -1 times the trace
  // (k,m,k,j), the same spin -1 times it plus the exchanged (k,m,j,k). That makes the factor -2
  // with +1, and X1HT1oooo must be ready first.
  fill2(X1HT1oo, no, no, [&](Index j, Index m) {
    return sum1(nv, [&](Index c) { return HT1(c, j) * x1(c, m); }) +
           sum1(no, [&](Index k) { return X1HT1oooo(k, m, j, k) - 2 * X1HT1oooo(k, m, k, j); });
  });
  // Both spins of the summed hole k appear as the traces of X1HT1vovoA and X1HT1vovo, so those two
  // blocks must be filled before this one.
  fill2(X1HT1vv, nv, nv, [&](Index b, Index c) {
    return sum1(no, [&](Index k) { return HT1(b, k) * x1(c, k) - X1HT1vovoA(b, k, c, k) - X1HT1vovo(b, k, c, k); });
  });
  fill2(X2T1, nv, no, [&](Index a, Index i) {
    return sum2(nv, no, [&](Index c, Index k) { return x2t(a, c, i, k) * t1(c, k); });
  });
  // In the last sum the exchanged element has its holes k, l turned round instead of its virtuals,
  // which is the same element by the symmetry x2(a,b,i,j) = x2(b,a,j,i).
  fill2(X2HT1, nv, no, [&](Index a, Index i) {
    return sum2(nv, no, [&](Index c, Index k) { return x2t(a, c, i, k) * HT1(c, k); }) +
           sum3(nv, nv, no, [&](Index c, Index d, Index k) { return x2t(c, d, i, k) * HT1vvvo(c, d, a, k); }) +
           sum3(nv, no, no, [&](Index d, Index k, Index l) {
             return (2 * x2(a, d, k, l) - x2(a, d, l, k)) * HT1vooo(d, i, l, k);
           });
  });
  fill2(X1T2, nv, no, [&](Index a, Index i) {
    return sum2(nv, no, [&](Index c, Index k) { return x1(c, k) * t2t(a, c, i, k); });
  });
  fill2(X1HT2, nv, no, [&](Index a, Index i) {
    return sum2(nv, no, [&](Index c, Index k) { return x1(c, k) * (2 * HT2(a, c, i, k) - HT2(c, a, i, k)); });
  });
  // The ring between an alpha pair a, i and a beta pair b, j, summed over both spins of m and d.
  // The product of the two exchanged elements is missing here on purpose: it is kept apart as
  // XT2xring, and the same-spin ring is XT2ring + XT2xring.
  fill(XT2ring, nv, nv, no, no, [&](Index a, Index b, Index i, Index j) {
    return sum2(no, nv, [&](Index m, Index d) {
      return 2 * t2(a, d, i, m) * x2(b, d, j, m) - t2(d, a, i, m) * x2(b, d, j, m) - t2(a, d, i, m) * x2(d, b, j, m);
    });
  });
  fill(XT2xring, nv, nv, no, no, [&](Index a, Index b, Index i, Index j) {
    return sum2(no, nv, [&](Index m, Index d) { return t2(d, a, i, m) * x2(d, b, j, m); });
  });
  // The trace over c of the same-spin ring, XT2ring + XT2xring, plus that of the opposite-spin
  // XT2xring, hence the 2. Taking the densities from the rings saves two sums over all doubles,
  // but fixes the order: both rings come first.
  fill2(XT2oo, no, no, [&](Index i, Index k) {
    return sum1(nv, [&](Index c) { return XT2ring(c, c, i, k) + 2 * XT2xring(c, c, i, k); });
  });
  fill2(XT2vv, nv, nv, [&](Index a, Index c) {
    return sum1(no, [&](Index m) { return XT2ring(a, c, m, m) + 2 * XT2xring(a, c, m, m); });
  });
  // The trace of the hole density gives the full overlap, doubled for the two spins. sXHT2 follows
  // from XHT2oo in the same way.
  const double sXT2 = 2 * sum1(no, [&](Index i) { return XT2oo(i, i); });
  // The 2 stands for the two orders of the alpha-beta pair c, d, so that the block has the scale
  // of the unrestricted sum in sci_H12T12.
  fill(XT2oooo, no, no, no, no, [&](Index k, Index i, Index m, Index l) {
    return 2 * sum2(nv, nv, [&](Index c, Index d) { return t2(c, d, k, i) * x2(c, d, m, l); });
  });
  // The images have no stored rings, so this density is summed directly. The outer 2 and the 2 in
  // x2t together reproduce the weights that the ring traces give XT2oo.
  fill2(XHT2oo, no, no, [&](Index i, Index k) {
    return 2 * sum3(nv, nv, no, [&](Index c, Index d, Index m) { return HT2(c, d, i, m) * x2t(c, d, k, m); });
  });
  const double sXHT2 = 2 * sum1(no, [&](Index i) { return XHT2oo(i, i); });
  fill2(XHT2vv, nv, nv, [&](Index a, Index c) {
    return 2 * sum3(nv, no, no, [&](Index d, Index m, Index n) { return HT2(a, d, m, n) * x2t(c, d, m, n); });
  });
  // Half, where sci_H12T12 has a quarter: the sum runs over one order of the alpha-beta pair c, e,
  // so half of the double count is already gone.
  fill(X2HT1vooo, nv, no, no, no, [&](Index d, Index i, Index l, Index k) {
    return 0.5 * sum2(nv, nv, [&](Index c, Index e) { return x2(c, e, l, k) * HT1vvvo(c, e, d, i); });
  });
  fill(X1T2vooo, nv, no, no, no, [&](Index e, Index m, Index i, Index j) {
    return sum1(nv, [&](Index d) { return x1(d, m) * t2(e, d, i, j); });
  });

  // Step 3: singles.
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      // The same factors as in sci_H12T12 hold here because sXT2, sXHT2 and the densities were
      // built on the unrestricted scale.
      double s = 0.25 * HT1(a, i) * sXT2 + 0.25 * t1(a, i) * sXHT2;
      s -= 0.5 * sum1(no, [&](Index k) { return HT1(a, k) * XT2oo(i, k) + XHT2oo(i, k) * t1(a, k); });
      s -= 0.5 * sum1(nv, [&](Index c) { return HT1(c, i) * XT2vv(a, c) + XHT2vv(a, c) * t1(c, i); });
      s += sum2(no, nv, [&](Index k, Index c) {
        return X2T1(c, k) * (2 * HT2(a, c, i, k) - HT2(c, a, i, k)) + t2t(a, c, i, k) * X2HT1(c, k);
      });
      // The spin sums of two products at once. The weights of the rings are those of same-spin
      // plus mixed ring, 2 XT2ring + XT2xring, for one order of the last holes of HT1vooo, and
      // XT2ring + 2 XT2xring for the other.
      s += sum3(no, no, nv, [&](Index k, Index l, Index d) {
        return (2 * t2(a, d, l, k) - 4 * t2(d, a, l, k)) * X2HT1vooo(d, i, l, k) +
               (2 * XT2ring(a, d, l, k) + XT2xring(a, d, l, k)) * HT1vooo(d, l, k, i) -
               (XT2ring(a, d, l, k) + 2 * XT2xring(a, d, l, k)) * HT1vooo(d, l, i, k);
      });
      // Half of the same-spin block, HT1vooo(a,k,i,l) - HT1vooo(a,k,l,i), plus half of the
      // alpha-beta block gives the weights 1 and -0.5. The virtual line below follows by the same
      // count.
      s += sum2(no, no, [&](Index k, Index l) { return XT2oo(k, l) * (HT1vooo(a, k, i, l) - 0.5 * HT1vooo(a, k, l, i)); });
      s += sum2(nv, nv, [&](Index c, Index d) { return XT2vv(c, d) * (HT1vvvo(d, a, c, i) - 0.5 * HT1vvvo(a, d, c, i)); });
      s += sum3(no, nv, nv, [&](Index k, Index c, Index d) {
        return (2 * XT2ring(c, d, i, k) + XT2xring(c, d, i, k)) * HT1vvvo(a, d, c, k) -
               (XT2ring(c, d, i, k) + 2 * XT2xring(c, d, i, k)) * HT1vvvo(d, a, c, k);
      });
      // Same-spin and alpha-beta holes k are merged: 0.5 of the difference of the two orders from
      // the first, less 0.5 of the order m, l from the second, leaves 0.5 and -1.
      s += sum3(no, no, no, [&](Index k, Index l, Index m) {
        return XT2oooo(i, k, m, l) * (0.5 * HT1vooo(a, k, l, m) - HT1vooo(a, k, m, l));
      });
      Y1[at2(a, i, nv)] += s;
    }

  // Step 4: doubles.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          // Four products where the spin-orbital form has eight: the alpha hole i goes with the
          // alpha virtual a and j with b, so a term such as t1(b,i) has no place here.
          double s = t1(a, i) * X1HT2(b, j) + t1(b, j) * X1HT2(a, i) + X1T2(a, i) * HT1(b, j) + X1T2(b, j) * HT1(a, i);
          s += t2(a, b, i, j) * sXHT1 + HT2(a, b, i, j) * sXT1;
          // Written as subtractions with the hole indices of HT2 and t2 in their natural places,
          // unlike sci_H12T12, which turns them round and adds. T2 is not antisymmetric here, so
          // the indices may not be turned.
          s -= sum1(no, [&](Index m) {
            return X1T1oo(i, m) * HT2(a, b, m, j) + X1T1oo(j, m) * HT2(a, b, i, m) + X1HT1oo(i, m) * t2(a, b, m, j) +
                   X1HT1oo(j, m) * t2(a, b, i, m);
          });
          s -= sum1(nv, [&](Index e) {
            return X1T1vv(b, e) * HT2(a, e, i, j) + X1T1vv(a, e) * HT2(e, b, i, j) + X1HT1vv(a, e) * t2(e, b, i, j) +
                   X1HT1vv(b, e) * t2(a, e, i, j);
          });
          // The bracketed differences are same-spin doubles, taken with a mixed X1HT1vvoo block.
          // X1HT1vovoA goes with sums in which e and m have the spin of the open pair, X1HT1vovo
          // with those of mixed spin.
          s += sum2(no, nv, [&](Index m, Index e) {
            return X1HT1vvoo(e, a, m, i) * (t2(b, e, j, m) - t2(e, b, j, m)) +
                   X1HT1vvoo(e, b, m, j) * (t2(e, a, m, i) - t2(a, e, m, i)) - X1HT1vovoA(a, m, e, i) * t2(e, b, m, j) -
                   X1HT1vovoA(b, m, e, j) * t2(a, e, i, m) - X1HT1vovo(b, m, e, i) * t2(a, e, m, j) -
                   X1HT1vovo(a, m, e, j) * t2(e, b, i, m);
          });
          // The second product is the first with the electrons exchanged, a with b and i with j.
          // The next two statements have the same pairing, so the result keeps Y2(a,b,i,j) =
          // Y2(b,a,j,i).
          s += sum1(nv, [&](Index e) { return X1T2(e, i) * HT1vvvo(a, b, e, j) + X1T2(e, j) * HT1vvvo(b, a, e, i); });
          s += sum1(no, [&](Index m) { return X1T2(a, m) * HT1vooo(b, m, j, i) + X1T2(b, m) * HT1vooo(a, m, i, j); });
          s -= sum2(no, nv, [&](Index m, Index e) {
            return HT1vvvo(a, b, e, m) * X1T2vooo(e, m, i, j) + HT1vvvo(b, a, e, m) * X1T2vooo(e, m, j, i);
          });
          // The factors 2 join the alpha-beta block of HT1vooo or X1T2vooo with the direct half of
          // the same-spin block; the six negative products are the exchanged halves. The final
          // line holds X1 on the alpha hole and X1 on the beta hole.
          s += sum2(no, no, [&](Index m, Index n) {
            return 2 * X1T2vooo(a, n, i, m) * HT1vooo(b, m, j, n) + 2 * X1T2vooo(b, n, j, m) * HT1vooo(a, m, i, n) -
                   HT1vooo(a, m, n, i) * X1T2vooo(b, n, j, m) - HT1vooo(a, m, i, n) * X1T2vooo(b, n, m, j) -
                   HT1vooo(a, m, n, j) * X1T2vooo(b, n, m, i) - HT1vooo(b, m, n, j) * X1T2vooo(a, n, i, m) -
                   HT1vooo(b, m, n, i) * X1T2vooo(a, n, m, j) - HT1vooo(b, m, j, n) * X1T2vooo(a, n, m, i) -
                   t2(a, b, n, m) * (X1HT1oooo(n, m, i, j) + X1HT1oooo(m, n, j, i));
          });
          Y2[at4(a, b, i, j, nv, nv, no)] += s;
        }
  // Gives back the carved scratch; the accessors hold pointers into it and end their use above.
  arena_free(block);
}

namespace {

// A four-index array with its extents, and a two-index one.
template <class T>
struct Arr4 {
  // Not owned: the pointer refers to a caller's array or to arena scratch, and copying the struct
  // copies the view alone.
  T* p;
  // Extents of the first three indices. The fourth does not enter the address, so whoever loops
  // over it must bring its limit.
  Index n1, n2, n3;
  // Const on the view, not on the data: a const Arr4<double> can still be written through, while
  // Arr4<const double> is for reading.
  T& operator()(Index a, Index b, Index c, Index d) const { return p[at4(a, b, c, d, n1, n2, n3)]; }
};
template <class T>
struct Arr2 {
  T* p;
  Index n1;
  T& operator()(Index a, Index b) const { return p[at2(a, b, n1)]; }
};

}  // namespace

// The unrestricted route: the same four steps with each intermediate split by spin. Suffix a or b
// names the spin of a two-index block. The mixed doubles have their alpha index first in either
// pair. All five Y arrays are added to. Unlike the two routines above, Fock blocks are read
// directly, without a case for null, so they must be given wherever their spin has orbitals.
void uci_H12T12(double* Y1a, double* Y1b, double* Y2aa, double* Y2bb, double* Y2ab, const double* X1a,
                const double* X1b, const double* X2aa, const double* X2bb, const double* X2ab, const double* T1a,
                const double* T1b, const double* T2aa, const double* T2bb, const double* T2ab, const double* Fooa,
                const double* Foob, const double* Fvva, const double* Fvvb, const double* Rooooaa,
                const double* Roooobb, const double* Rooooab, const double* Rvovoaa, const double* Rvovobb,
                const double* Rvovoab, const double* Rvovoba, const double* Rvvooab, const double* Rvvvvaa,
                const double* Rvvvvbb, const double* Rvvvvab, int Noa, int Nob, int Nva, int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  using C4 = Arr4<const double>;
  using C2 = Arr2<const double>;
  using W4 = Arr4<double>;
  using W2 = Arr2<double>;
  // Remembers the first piece of scratch, which stands for all later ones when they are released
  // at the end. It must therefore be taken before the others.
  double* first = nullptr;
  auto take = [&](Index n) {
    // An empty spin channel, such as Nob = 0, asks for zero elements; one is taken instead so that
    // the request is never empty. The loops over that channel then do nothing and the element is
    // not read.
    double* q = arena_alloc<double>(n > 0 ? n : 1);
    if (!first) first = q;
    return q;
  };
  auto w4 = [&](Index n1, Index n2, Index n3, Index n4) { return W4{take(n1 * n2 * n3 * n4), n1, n2, n3}; };
  auto w2 = [&](Index n1, Index n2) { return W2{take(n1 * n2), n1}; };
  auto sum1 = [](Index n, auto f) {
    double s = 0;
    for (Index p = 0; p < n; ++p) s += f(p);
    return s;
  };
  auto sum2 = [](Index n1, Index n2, auto f) {
    double s = 0;
    for (Index q = 0; q < n2; ++q)
      for (Index p = 0; p < n1; ++p) s += f(p, q);
    return s;
  };
  auto sum3 = [](Index n1, Index n2, Index n3, auto f) {
    double s = 0;
    for (Index r = 0; r < n3; ++r)
      for (Index q = 0; q < n2; ++q)
        for (Index p = 0; p < n1; ++p) s += f(p, q, r);
    return s;
  };
  // The view brings three of the limits and n4 the last one, which must match the fourth extent
  // given to w4 for the same array.
  auto fill = [](W4 z, Index n4, auto f) {
    for (Index s = 0; s < n4; ++s)
      for (Index r = 0; r < z.n3; ++r)
        for (Index q = 0; q < z.n2; ++q)
          for (Index p = 0; p < z.n1; ++p) z(p, q, r, s) = f(p, q, r, s);
  };
  auto fill2 = [](W2 z, Index n2, auto f) {
    for (Index q = 0; q < n2; ++q)
      for (Index p = 0; p < z.n1; ++p) z(p, q) = f(p, q);
  };
  // Read-only views of the arguments with the extents of their spins. In the mixed doubles xab and
  // tab the order is alpha virtual, beta virtual, alpha hole, beta hole.
  const C2 x1a{X1a, va}, x1b{X1b, vb}, t1a{T1a, va}, t1b{T1b, vb};
  const C4 xaa{X2aa, va, va, oa}, xbb{X2bb, vb, vb, ob}, xab{X2ab, va, vb, oa};
  const C4 taa{T2aa, va, va, oa}, tbb{T2bb, vb, vb, ob}, tab{T2ab, va, vb, oa};
  const C2 fooa{Fooa, oa}, foob{Foob, ob}, fvva{Fvva, va}, fvvb{Fvvb, vb};
  const C4 oaa{Rooooaa, oa, oa, oa}, obb{Roooobb, ob, ob, ob}, oab{Rooooab, oa, ob, oa};
  // rab has alpha virtuals and beta holes, rba beta virtuals and alpha holes. These are the
  // exchange-like mixed blocks; the direct coupling of an alpha with a beta pair is dab below.
  const C4 raa{Rvovoaa, va, oa, va}, rbb{Rvovobb, vb, ob, vb}, rab{Rvovoab, va, ob, va}, rba{Rvovoba, vb, oa, vb};
  const C4 dab{Rvvooab, va, vb, oa};
  const C4 vaa{Rvvvvaa, va, va, va}, vbb{Rvvvvbb, vb, vb, vb}, vab{Rvvvvab, va, vb, va};

  // Step 1: images of the amplitudes.
  const W2 HT1a = w2(va, oa), HT1b = w2(vb, ob);
  // The same-spin ring enters through raa with a minus sign, the coupling to the beta singles
  // through dab with a plus. The beta image is the mirror, and reads dab with its index pairs
  // turned so that the alpha indices stay first.
  fill2(HT1a, oa, [&](Index a, Index i) {
    return sum1(va, [&](Index c) { return fvva(c, a) * t1a(c, i); }) - sum1(oa, [&](Index k) { return fooa(k, i) * t1a(a, k); }) -
           sum2(oa, va, [&](Index k, Index c) { return raa(c, i, a, k) * t1a(c, k); }) +
           sum2(ob, vb, [&](Index k, Index c) { return dab(a, c, i, k) * t1b(c, k); });
  });
  fill2(HT1b, ob, [&](Index a, Index i) {
    return sum1(vb, [&](Index c) { return fvvb(c, a) * t1b(c, i); }) - sum1(ob, [&](Index k) { return foob(k, i) * t1b(a, k); }) -
           sum2(ob, vb, [&](Index k, Index c) { return rbb(c, i, a, k) * t1b(c, k); }) +
           sum2(oa, va, [&](Index k, Index c) { return dab(c, a, k, i) * t1a(c, k); });
  });
  // Same-spin doubles image; (t, f, o, v, r) the blocks of that spin, tx the
  // alpha-beta amplitudes and dx the mixed vvoo integrals seen from it.
  auto same_ht2 = [&](W4 z, Index o, Index v, Index o2, Index v2, C4 t, C2 fo, C2 fv, C4 oo, C4 r, C4 vv, auto tx,
                      auto dx) {
    // Written once for both spins. All arguments are seen from the spin being formed: o, v are its
    // extents, o2, v2 those of the other spin, which appear in the last sum alone.
    fill(z, o, [&](Index a, Index b, Index i, Index j) {
      double s = sum1(v, [&](Index c) { return fv(c, a) * t(c, b, i, j) + fv(c, b) * t(a, c, i, j); }) -
                 sum1(o, [&](Index k) { return fo(k, i) * t(a, b, k, j) + fo(k, j) * t(a, b, i, k); });
      // Half for each same-spin pair, c, d here and k, l in the next line, because both orders are
      // summed. The alpha-beta image below has no such factor.
      s += 0.5 * sum2(v, v, [&](Index c, Index d) { return vv(c, d, a, b) * t(c, d, i, j); });
      s += 0.5 * sum2(o, o, [&](Index k, Index l) { return oo(k, l, i, j) * t(a, b, k, l); });
      // The four rings inside one spin, with k and c of that spin too.
      s -= sum2(o, v, [&](Index k, Index c) {
        return r(c, i, a, k) * t(c, b, k, j) + r(c, i, b, k) * t(a, c, k, j) + r(c, j, a, k) * t(c, b, i, k) +
               r(c, j, b, k) * t(a, c, i, k);
      });
      // The four rings through the other spin. Their signs alternate as a and b, or i and j, are
      // exchanged, so the result stays antisymmetric.
      s += sum2(o2, v2, [&](Index k, Index c) {
        return dx(a, c, i, k) * tx(b, c, j, k) - dx(b, c, i, k) * tx(a, c, j, k) - dx(a, c, j, k) * tx(b, c, i, k) +
               dx(b, c, j, k) * tx(a, c, i, k);
      });
      return s;
    });
  };
  const W4 HT2aa = w4(va, va, oa, oa), HT2bb = w4(vb, vb, ob, ob), HT2ab = w4(va, vb, oa, ob);
  same_ht2(HT2aa, oa, va, ob, vb, taa, fooa, fvva, oaa, raa, vaa, tab, dab);
  // For beta the stored mixed arrays have the wrong index order, alpha first. The two lambdas turn
  // them round: tx(a,c,i,k) reads tab(c,a,k,i), with c, k the alpha pair.
  same_ht2(HT2bb, ob, vb, oa, va, tbb, foob, fvvb, obb, rbb, vbb,
           [&](Index a, Index c, Index i, Index k) { return tab(c, a, k, i); },
           [&](Index a, Index c, Index i, Index k) { return dab(c, a, k, i); });
  // The alpha-beta image depends on the same-spin amplitudes, not on HT2aa or HT2bb, so the order
  // of the three fills is free.
  fill(HT2ab, ob, [&](Index a, Index b, Index i, Index j) {
    double s = sum1(va, [&](Index c) { return fvva(c, a) * tab(c, b, i, j); }) +
               sum1(vb, [&](Index c) { return fvvb(c, b) * tab(a, c, i, j); }) -
               sum1(oa, [&](Index k) { return fooa(k, i) * tab(a, b, k, j); }) -
               sum1(ob, [&](Index k) { return foob(k, j) * tab(a, b, i, k); });
    s += sum2(va, vb, [&](Index c, Index d) { return vab(c, d, a, b) * tab(c, d, i, j); });
    s += sum2(oa, ob, [&](Index k, Index l) { return oab(k, l, i, j) * tab(a, b, k, l); });
    // Rings on the alpha electron with alpha k and c: the direct one through dab takes taa, the
    // exchange one through raa takes tab. The next line is the beta counterpart.
    s += sum2(oa, va, [&](Index k, Index c) { return dab(c, b, k, j) * taa(a, c, i, k) - raa(c, i, a, k) * tab(c, b, k, j); });
    s += sum2(ob, vb, [&](Index k, Index c) { return dab(a, c, i, k) * tbb(c, b, k, j) - rbb(c, j, b, k) * tab(a, c, i, k); });
    // In these two lines the summed hole and virtual have different spins, so the mixed blocks rab
    // and rba appear, and there is one term for either placement.
    s -= sum2(ob, va, [&](Index k, Index c) { return rab(c, j, a, k) * tab(c, b, i, k); });
    s -= sum2(oa, vb, [&](Index k, Index c) { return rba(c, i, b, k) * tab(a, c, k, j); });
    return s;
  });
  const W4 HT1vvvo_aa = w4(va, va, va, oa), HT1vvvo_bb = w4(vb, vb, vb, ob), HT1vvvo_ab = w4(va, vb, va, ob),
           HT1vvvo_ba = w4(vb, va, vb, oa);
  fill(HT1vvvo_aa, oa, [&](Index a, Index b, Index c, Index i) {
    return sum1(va, [&](Index d) { return vaa(a, b, c, d) * t1a(d, i); }) +
           sum1(oa, [&](Index k) { return t1a(a, k) * raa(b, k, c, i) - t1a(b, k) * raa(a, k, c, i); });
  });
  fill(HT1vvvo_bb, ob, [&](Index a, Index b, Index c, Index i) {
    return sum1(vb, [&](Index d) { return vbb(a, b, c, d) * t1b(d, i); }) +
           sum1(ob, [&](Index k) { return t1b(a, k) * rbb(b, k, c, i) - t1b(b, k) * rbb(a, k, c, i); });
  });
  // The block with a, c alpha and b, j beta. No second term with a and b exchanged exists, since
  // they differ in spin; the T1 products are instead one on either index.
  fill(HT1vvvo_ab, ob, [&](Index a, Index b, Index c, Index j) {
    return sum1(vb, [&](Index d) { return vab(a, b, c, d) * t1b(d, j); }) -
           sum1(ob, [&](Index k) { return rab(a, k, c, j) * t1b(b, k); }) -
           sum1(oa, [&](Index k) { return dab(c, b, k, j) * t1a(a, k); });
  });
  // The mirror block, stored with its beta virtual first: arguments are b, a, d, i with b, d beta.
  // Later reads must keep that order. The integral vab is still addressed alpha first.
  fill(HT1vvvo_ba, oa, [&](Index b, Index a, Index d, Index i) {
    return sum1(va, [&](Index c) { return vab(a, b, c, d) * t1a(c, i); }) -
           sum1(oa, [&](Index k) { return rba(b, k, d, i) * t1a(a, k); }) -
           sum1(ob, [&](Index k) { return dab(a, d, i, k) * t1b(b, k); });
  });
  const W4 HT1vooo_aa = w4(va, oa, oa, oa), HT1vooo_bb = w4(vb, ob, ob, ob), HT1vooo_ab = w4(va, ob, oa, ob),
           HT1vooo_ba = w4(vb, oa, ob, oa);
  fill(HT1vooo_aa, oa, [&](Index a, Index k, Index i, Index j) {
    return sum1(oa, [&](Index l) { return t1a(a, l) * oaa(l, k, i, j); }) +
           sum1(va, [&](Index c) { return raa(a, k, c, i) * t1a(c, j) - raa(a, k, c, j) * t1a(c, i); });
  });
  fill(HT1vooo_bb, ob, [&](Index a, Index k, Index i, Index j) {
    return sum1(ob, [&](Index l) { return t1b(a, l) * obb(l, k, i, j); }) +
           sum1(vb, [&](Index c) { return rbb(a, k, c, i) * t1b(c, j) - rbb(a, k, c, j) * t1b(c, i); });
  });
  // The free hole k is beta here, as is j. Two further sums come from T1 on either hole of the
  // last pair, through rab and dab.
  fill(HT1vooo_ab, ob, [&](Index a, Index k, Index i, Index j) {
    return sum1(oa, [&](Index l) { return t1a(a, l) * oab(l, k, i, j); }) -
           sum1(va, [&](Index c) { return rab(a, k, c, j) * t1a(c, i); }) -
           sum1(vb, [&](Index d) { return dab(a, d, i, k) * t1b(d, j); });
  });
  // Beta virtual first, then the alpha hole k, then j, i with the beta hole ahead of the alpha
  // one. The turned order of the last two is easily missed where this block is read.
  fill(HT1vooo_ba, oa, [&](Index b, Index k, Index j, Index i) {
    return sum1(ob, [&](Index l) { return t1b(b, l) * oab(k, l, i, j); }) -
           sum1(vb, [&](Index d) { return rba(b, k, d, i) * t1b(d, j); }) -
           sum1(va, [&](Index c) { return dab(c, b, k, j) * t1a(c, i); });
  });

  // Step 2: contractions with the vector.
  const double sXT1 = sum2(va, oa, [&](Index c, Index k) { return x1a(c, k) * t1a(c, k); }) +
                      sum2(vb, ob, [&](Index c, Index k) { return x1b(c, k) * t1b(c, k); });
  // Overlaps are summed over both spins, and the same number multiplies the doubles of all three
  // blocks.
  const double sXHT1 = sum2(va, oa, [&](Index c, Index k) { return x1a(c, k) * HT1a(c, k); }) +
                       sum2(vb, ob, [&](Index c, Index k) { return x1b(c, k) * HT1b(c, k); });
  const W2 X1T1oo_a = w2(oa, oa), X1T1oo_b = w2(ob, ob), X1T1vv_a = w2(va, va), X1T1vv_b = w2(vb, vb);
  fill2(X1T1oo_a, oa, [&](Index i, Index j) { return sum1(va, [&](Index c) { return t1a(c, i) * x1a(c, j); }); });
  fill2(X1T1oo_b, ob, [&](Index i, Index j) { return sum1(vb, [&](Index c) { return t1b(c, i) * x1b(c, j); }); });
  fill2(X1T1vv_a, va, [&](Index a, Index b) { return sum1(oa, [&](Index k) { return t1a(a, k) * x1a(b, k); }); });
  fill2(X1T1vv_b, vb, [&](Index a, Index b) { return sum1(ob, [&](Index k) { return t1b(a, k) * x1b(b, k); }); });
  const W2 X1T2_a = w2(va, oa), X1T2_b = w2(vb, ob), X1HT2_a = w2(va, oa), X1HT2_b = w2(vb, ob);
  const W2 X2T1_a = w2(va, oa), X2T1_b = w2(vb, ob);
  // Closes one pair of a doubles array with a singles array, over both spins of the closed pair.
  // The arrays are passed as auto because amplitudes are read-only views and images are scratch
  // views.
  auto vo_a = [&](W2 z, auto aa, auto ab, C2 xa, C2 xb) {
    fill2(z, oa, [&](Index a, Index i) {
      return sum2(oa, va, [&](Index k, Index c) { return xa(c, k) * aa(a, c, i, k); }) +
             sum2(ob, vb, [&](Index k, Index c) { return xb(c, k) * ab(a, c, i, k); });
    });
  };
  auto vo_b = [&](W2 z, auto bb, auto ab, C2 xa, C2 xb) {
    fill2(z, ob, [&](Index a, Index i) {
      return sum2(ob, vb, [&](Index k, Index c) { return xb(c, k) * bb(a, c, i, k); }) +
             sum2(oa, va, [&](Index k, Index c) { return xa(c, k) * ab(c, a, k, i); });
    });
  };
  vo_a(X1T2_a, taa, tab, x1a, x1b);
  vo_b(X1T2_b, tbb, tab, x1a, x1b);
  vo_a(X1HT2_a, HT2aa, HT2ab, x1a, x1b);
  vo_b(X1HT2_b, HT2bb, HT2ab, x1a, x1b);
  // The same helper with exchanged roles: here the doubles are the vector X2 and the singles the
  // amplitudes, which pass through the parameters xa and xb.
  vo_a(X2T1_a, xaa, xab, t1a, t1b);
  vo_b(X2T1_b, xbb, xab, t1a, t1b);
  // Six rings: the first letter pair names the open virtuals, and the holes follow the same spins.
  // The amplitude always supplies the first virtual and the first hole, the vector the second
  // ones.
  const W4 XT2ring_aa = w4(va, va, oa, oa), XT2ring_bb = w4(vb, vb, ob, ob), XT2ring_ab = w4(va, vb, oa, ob),
           XT2ring_ba = w4(vb, va, ob, oa), XT2ring_aabb = w4(va, va, ob, ob), XT2ring_bbaa = w4(vb, vb, oa, oa);
  fill(XT2ring_aa, oa, [&](Index a, Index b, Index i, Index j) {
    return sum2(oa, va, [&](Index k, Index c) { return taa(a, c, i, k) * xaa(b, c, j, k); }) +
           sum2(ob, vb, [&](Index k, Index c) { return tab(a, c, i, k) * xab(b, c, j, k); });
  });
  fill(XT2ring_bb, ob, [&](Index a, Index b, Index i, Index j) {
    return sum2(ob, vb, [&](Index k, Index c) { return tbb(a, c, i, k) * xbb(b, c, j, k); }) +
           sum2(oa, va, [&](Index k, Index c) { return tab(c, a, k, i) * xab(c, b, k, j); });
  });
  fill(XT2ring_ab, ob, [&](Index a, Index b, Index i, Index j) {
    return sum2(oa, va, [&](Index k, Index c) { return taa(a, c, i, k) * xab(c, b, k, j); }) +
           sum2(ob, vb, [&](Index k, Index c) { return tab(a, c, i, k) * xbb(b, c, j, k); });
  });
  fill(XT2ring_ba, oa, [&](Index b, Index a, Index j, Index i) {
    return sum2(ob, vb, [&](Index k, Index c) { return tbb(b, c, j, k) * xab(a, c, i, k); }) +
           sum2(oa, va, [&](Index k, Index c) { return tab(c, b, k, j) * xaa(a, c, i, k); });
  });
  // In these two rings the open virtuals have one spin and the open holes the other, so only the
  // mixed amplitudes contribute and the summed k and c differ in spin.
  fill(XT2ring_aabb, ob, [&](Index a, Index b, Index i, Index j) {
    return sum2(oa, vb, [&](Index k, Index c) { return tab(a, c, k, i) * xab(b, c, k, j); });
  });
  fill(XT2ring_bbaa, oa, [&](Index a, Index b, Index i, Index j) {
    return sum2(ob, va, [&](Index k, Index c) { return tab(c, a, i, k) * xab(c, b, j, k); });
  });
  const W2 XT2oo_a = w2(oa, oa), XT2oo_b = w2(ob, ob), XT2vv_a = w2(va, va), XT2vv_b = w2(vb, vb);
  // Hole densities as traces of the rings. The mixed doubles enter twice, once through the
  // same-spin ring and once through the ring of crossed spins, which matches an unrestricted
  // spin-orbital sum over both orders of c, d.
  fill2(XT2oo_a, oa, [&](Index i, Index j) {
    return sum1(va, [&](Index c) { return XT2ring_aa(c, c, i, j); }) + sum1(vb, [&](Index c) { return XT2ring_bbaa(c, c, i, j); });
  });
  fill2(XT2oo_b, ob, [&](Index i, Index j) {
    return sum1(vb, [&](Index c) { return XT2ring_bb(c, c, i, j); }) + sum1(va, [&](Index c) { return XT2ring_aabb(c, c, i, j); });
  });
  fill2(XT2vv_a, va, [&](Index a, Index b) {
    return sum1(oa, [&](Index k) { return XT2ring_aa(a, b, k, k); }) + sum1(ob, [&](Index k) { return XT2ring_aabb(a, b, k, k); });
  });
  fill2(XT2vv_b, vb, [&](Index a, Index b) {
    return sum1(ob, [&](Index k) { return XT2ring_bb(a, b, k, k); }) + sum1(oa, [&](Index k) { return XT2ring_bbaa(a, b, k, k); });
  });
  // The trace over both spins is the full overlap on the unrestricted scale; step 3 multiplies it
  // by 0.25.
  const double sXT2 = sum1(oa, [&](Index k) { return XT2oo_a(k, k); }) + sum1(ob, [&](Index k) { return XT2oo_b(k, k); });
  const W4 XT2oooo_aa = w4(oa, oa, oa, oa), XT2oooo_bb = w4(ob, ob, ob, ob), XT2oooo_ab = w4(oa, ob, oa, ob);
  fill(XT2oooo_aa, oa, [&](Index i, Index j, Index k, Index l) {
    return sum2(va, va, [&](Index c, Index d) { return taa(c, d, i, j) * xaa(c, d, k, l); });
  });
  fill(XT2oooo_bb, ob, [&](Index i, Index j, Index k, Index l) {
    return sum2(vb, vb, [&](Index c, Index d) { return tbb(c, d, i, j) * xbb(c, d, k, l); });
  });
  // The 2 counts the alpha-beta pair c, d in both orders, which the same-spin blocks above do by
  // themselves.
  fill(XT2oooo_ab, ob, [&](Index i, Index j, Index k, Index l) {
    return 2 * sum2(va, vb, [&](Index c, Index d) { return tab(c, d, i, j) * xab(c, d, k, l); });
  });
  const W2 XHT2oo_a = w2(oa, oa), XHT2oo_b = w2(ob, ob), XHT2vv_a = w2(va, va), XHT2vv_b = w2(vb, vb);
  // The densities of the images are summed directly, since no rings are kept for them. The factor
  // 2 on the mixed part agrees with the double entry that XT2oo_a gets from its two ring traces.
  fill2(XHT2oo_a, oa, [&](Index i, Index j) {
    return sum3(oa, va, va, [&](Index k, Index c, Index d) { return HT2aa(c, d, i, k) * xaa(c, d, j, k); }) +
           2 * sum3(ob, va, vb, [&](Index k, Index c, Index d) { return HT2ab(c, d, i, k) * xab(c, d, j, k); });
  });
  fill2(XHT2oo_b, ob, [&](Index i, Index j) {
    return sum3(ob, vb, vb, [&](Index k, Index c, Index d) { return HT2bb(c, d, i, k) * xbb(c, d, j, k); }) +
           2 * sum3(oa, va, vb, [&](Index k, Index c, Index d) { return HT2ab(c, d, k, i) * xab(c, d, k, j); });
  });
  const double sXHT2 = sum1(oa, [&](Index k) { return XHT2oo_a(k, k); }) + sum1(ob, [&](Index k) { return XHT2oo_b(k, k); });
  fill2(XHT2vv_a, va, [&](Index a, Index b) {
    return sum3(oa, oa, va, [&](Index i, Index j, Index c) { return HT2aa(a, c, i, j) * xaa(b, c, i, j); }) +
           2 * sum3(oa, ob, vb, [&](Index i, Index j, Index c) { return HT2ab(a, c, i, j) * xab(b, c, i, j); });
  });
  fill2(XHT2vv_b, vb, [&](Index a, Index b) {
    return sum3(ob, ob, vb, [&](Index i, Index j, Index c) { return HT2bb(a, c, i, j) * xbb(b, c, i, j); }) +
           2 * sum3(oa, ob, va, [&](Index i, Index j, Index c) { return HT2ab(c, a, i, j) * xab(c, b, i, j); });
  });
  // Here the open virtuals a and c have one spin, and k and i have one spin. The second letter of
  // the suffix is that of the vector's index b, which X1 closes.
  const W4 X1HT1vovo_aa = w4(va, oa, va, oa), X1HT1vovo_bb = w4(vb, ob, vb, ob), X1HT1vovo_ab = w4(va, ob, va, ob),
           X1HT1vovo_ba = w4(vb, oa, vb, oa);
  fill(X1HT1vovo_aa, oa, [&](Index a, Index k, Index c, Index i) {
    return sum1(va, [&](Index b) { return x1a(b, k) * HT1vvvo_aa(a, b, c, i); });
  });
  fill(X1HT1vovo_bb, ob, [&](Index a, Index k, Index c, Index i) {
    return sum1(vb, [&](Index b) { return x1b(b, k) * HT1vvvo_bb(a, b, c, i); });
  });
  fill(X1HT1vovo_ab, ob, [&](Index a, Index k, Index c, Index j) {
    return sum1(vb, [&](Index b) { return x1b(b, k) * HT1vvvo_ab(a, b, c, j); });
  });
  fill(X1HT1vovo_ba, oa, [&](Index b, Index k, Index d, Index i) {
    return sum1(va, [&](Index a) { return x1a(a, k) * HT1vvvo_ba(b, a, d, i); });
  });
  // X1 closes the first virtual of a mixed block, leaving a pair c, k of its own spin and a pair
  // b, j of the other. These blocks carry the coupling between spins in the rings of step 4.
  const W4 X1HT1vvoo_ab = w4(va, vb, oa, ob), X1HT1vvoo_ba = w4(vb, va, ob, oa);
  fill(X1HT1vvoo_ab, ob, [&](Index c, Index b, Index k, Index j) {
    return sum1(va, [&](Index a) { return x1a(a, k) * HT1vvvo_ab(a, b, c, j); });
  });
  fill(X1HT1vvoo_ba, oa, [&](Index d, Index a, Index k, Index i) {
    return sum1(vb, [&](Index b) { return x1b(b, k) * HT1vvvo_ba(b, a, d, i); });
  });
  const W2 X1HT1vv_a = w2(va, va), X1HT1vv_b = w2(vb, vb);
  // The hole k is summed over both spins, through the traces of the same-spin and the mixed vovo
  // blocks, which must therefore be filled first.
  fill2(X1HT1vv_a, va, [&](Index a, Index b) {
    return sum1(oa, [&](Index k) { return HT1a(a, k) * x1a(b, k) - X1HT1vovo_aa(a, k, b, k); }) -
           sum1(ob, [&](Index k) { return X1HT1vovo_ab(a, k, b, k); });
  });
  fill2(X1HT1vv_b, vb, [&](Index a, Index b) {
    return sum1(ob, [&](Index k) { return HT1b(a, k) * x1b(b, k) - X1HT1vovo_bb(a, k, b, k); }) -
           sum1(oa, [&](Index k) { return X1HT1vovo_ba(a, k, b, k); });
  });
  const W4 X2HT1vooo_aa = w4(va, oa, oa, oa), X2HT1vooo_bb = w4(vb, ob, ob, ob), X2HT1vooo_ab = w4(va, ob, oa, ob),
           X2HT1vooo_ba = w4(vb, oa, ob, oa);
  fill(X2HT1vooo_aa, oa, [&](Index c, Index k, Index i, Index j) {
    return 0.25 * sum2(va, va, [&](Index a, Index b) { return xaa(a, b, i, j) * HT1vvvo_aa(a, b, c, k); });
  });
  fill(X2HT1vooo_bb, ob, [&](Index c, Index k, Index i, Index j) {
    return 0.25 * sum2(vb, vb, [&](Index a, Index b) { return xbb(a, b, i, j) * HT1vvvo_bb(a, b, c, k); });
  });
  // 0.5 against 0.25 for the same spin: the alpha-beta pair a, b is met in one order, not two.
  fill(X2HT1vooo_ab, ob, [&](Index c, Index k, Index i, Index j) {
    return 0.5 * sum2(va, vb, [&](Index a, Index b) { return xab(a, b, i, j) * HT1vvvo_ab(a, b, c, k); });
  });
  // xab is read with its alpha hole i first, while the result is stored with the beta hole j
  // first, in step with HT1vvvo_ba and HT1vooo_ba.
  fill(X2HT1vooo_ba, oa, [&](Index d, Index k, Index j, Index i) {
    return 0.5 * sum2(va, vb, [&](Index a, Index b) { return xab(a, b, i, j) * HT1vvvo_ba(b, a, d, k); });
  });
  const W2 X2HT1_a = w2(va, oa), X2HT1_b = w2(vb, ob);
  // Singles-shaped closure of X2 with the images. The same-spin sums over a pair carry 0.5, the
  // mixed ones none. In the last line the alpha hole k and the beta hole l are turned round on
  // HT1vooo_ba to suit its storage.
  fill2(X2HT1_a, oa, [&](Index a, Index i) {
    return sum2(oa, va, [&](Index k, Index c) { return xaa(a, c, i, k) * HT1a(c, k); }) +
           sum2(ob, vb, [&](Index k, Index c) { return xab(a, c, i, k) * HT1b(c, k); }) +
           0.5 * sum3(oa, va, va, [&](Index k, Index c, Index d) { return xaa(c, d, i, k) * HT1vvvo_aa(c, d, a, k); }) +
           sum3(ob, va, vb, [&](Index k, Index c, Index d) { return xab(c, d, i, k) * HT1vvvo_ab(c, d, a, k); }) +
           0.5 * sum3(oa, oa, va, [&](Index k, Index l, Index c) { return xaa(c, a, k, l) * HT1vooo_aa(c, i, k, l); }) +
           sum3(oa, ob, vb, [&](Index k, Index l, Index d) { return xab(a, d, k, l) * HT1vooo_ba(d, i, l, k); });
  });
  fill2(X2HT1_b, ob, [&](Index a, Index i) {
    return sum2(ob, vb, [&](Index k, Index c) { return xbb(a, c, i, k) * HT1b(c, k); }) +
           sum2(oa, va, [&](Index k, Index c) { return xab(c, a, k, i) * HT1a(c, k); }) +
           0.5 * sum3(ob, vb, vb, [&](Index k, Index c, Index d) { return xbb(c, d, i, k) * HT1vvvo_bb(c, d, a, k); }) +
           sum3(oa, va, vb, [&](Index k, Index c, Index d) { return xab(c, d, k, i) * HT1vvvo_ba(d, c, a, k); }) +
           0.5 * sum3(ob, ob, vb, [&](Index k, Index l, Index c) { return xbb(c, a, k, l) * HT1vooo_bb(c, i, k, l); }) +
           sum3(oa, ob, va, [&](Index k, Index l, Index c) { return xab(c, a, k, l) * HT1vooo_ab(c, i, k, l); });
  });
  // The first hole is that of X1 and the second the free hole of HT1vooo, so the letters of the
  // suffix name their spins in that order.
  const W4 X1HT1oooo_aa = w4(oa, oa, oa, oa), X1HT1oooo_bb = w4(ob, ob, ob, ob), X1HT1oooo_ab = w4(oa, ob, oa, ob),
           X1HT1oooo_ba = w4(ob, oa, ob, oa);
  fill(X1HT1oooo_aa, oa, [&](Index l, Index k, Index i, Index j) {
    return sum1(va, [&](Index a) { return x1a(a, l) * HT1vooo_aa(a, k, i, j); });
  });
  fill(X1HT1oooo_bb, ob, [&](Index l, Index k, Index i, Index j) {
    return sum1(vb, [&](Index a) { return x1b(a, l) * HT1vooo_bb(a, k, i, j); });
  });
  fill(X1HT1oooo_ab, ob, [&](Index l, Index k, Index i, Index j) {
    return sum1(va, [&](Index a) { return x1a(a, l) * HT1vooo_ab(a, k, i, j); });
  });
  fill(X1HT1oooo_ba, oa, [&](Index l, Index k, Index j, Index i) {
    return sum1(vb, [&](Index b) { return x1b(b, l) * HT1vooo_ba(b, k, j, i); });
  });
  const W2 X1HT1oo_a = w2(oa, oa), X1HT1oo_b = w2(ob, ob);
  // The traces join the hole of X1 with the third index and carry a minus sign; sci_H12T12 closes
  // the fourth index instead and has a plus. Both amount to the same for a block antisymmetric in
  // its last two.
  fill2(X1HT1oo_a, oa, [&](Index i, Index j) {
    return sum1(va, [&](Index c) { return HT1a(c, i) * x1a(c, j); }) -
           sum1(oa, [&](Index k) { return X1HT1oooo_aa(k, j, k, i); }) -
           sum1(ob, [&](Index k) { return X1HT1oooo_ba(k, j, k, i); });
  });
  fill2(X1HT1oo_b, ob, [&](Index i, Index j) {
    return sum1(vb, [&](Index c) { return HT1b(c, i) * x1b(c, j); }) -
           sum1(ob, [&](Index k) { return X1HT1oooo_bb(k, j, k, i); }) -
           sum1(oa, [&](Index k) { return X1HT1oooo_ab(k, j, k, i); });
  });
  // X1 closes the virtual b of the amplitudes and leaves its hole k open, so k has the spin of the
  // closed virtual: beta in the block ab, alpha in ba.
  const W4 X1T2vooo_aa = w4(va, oa, oa, oa), X1T2vooo_bb = w4(vb, ob, ob, ob), X1T2vooo_ab = w4(va, ob, oa, ob),
           X1T2vooo_ba = w4(vb, oa, ob, oa);
  fill(X1T2vooo_aa, oa, [&](Index a, Index k, Index i, Index j) {
    return sum1(va, [&](Index b) { return x1a(b, k) * taa(a, b, i, j); });
  });
  fill(X1T2vooo_bb, ob, [&](Index a, Index k, Index i, Index j) {
    return sum1(vb, [&](Index b) { return x1b(b, k) * tbb(a, b, i, j); });
  });
  fill(X1T2vooo_ab, ob, [&](Index a, Index k, Index i, Index j) {
    return sum1(vb, [&](Index b) { return x1b(b, k) * tab(a, b, i, j); });
  });
  fill(X1T2vooo_ba, oa, [&](Index b, Index k, Index j, Index i) {
    return sum1(va, [&](Index a) { return x1a(a, k) * tab(a, b, i, j); });
  });

  // Step 3: singles.
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      // The alpha singles, term by term as in sci_H12T12, with the sums over the inner indices
      // split into the spin combinations that do not vanish.
      double s = 0.25 * HT1a(a, i) * sXT2 + 0.25 * t1a(a, i) * sXHT2;
      s -= 0.5 * sum1(oa, [&](Index k) { return HT1a(a, k) * XT2oo_a(i, k) + XHT2oo_a(i, k) * t1a(a, k); });
      s -= 0.5 * sum1(va, [&](Index c) { return HT1a(c, i) * XT2vv_a(a, c) + XHT2vv_a(a, c) * t1a(c, i); });
      s += sum2(oa, va, [&](Index k, Index c) { return X2T1_a(c, k) * HT2aa(a, c, i, k) + taa(a, c, i, k) * X2HT1_a(c, k); });
      s += sum2(ob, vb, [&](Index k, Index c) { return X2T1_b(c, k) * HT2ab(a, c, i, k) + tab(a, c, i, k) * X2HT1_b(c, k); });
      s += sum3(oa, oa, va, [&](Index k, Index l, Index c) {
        return taa(a, c, k, l) * X2HT1vooo_aa(c, i, k, l) + XT2ring_aa(a, c, k, l) * HT1vooo_aa(c, k, l, i);
      });
      // The 2 replaces the second order of the mixed hole pair k, l, and the minus sign comes from
      // reading tab with its alpha hole first, an exchange of the pair.
      s -= 2 * sum3(oa, ob, vb, [&](Index k, Index l, Index d) { return tab(a, d, k, l) * X2HT1vooo_ba(d, i, l, k); });
      s += 0.5 * sum2(oa, oa, [&](Index k, Index l) { return XT2oo_a(k, l) * HT1vooo_aa(a, k, i, l); });
      s += 0.5 * sum2(ob, ob, [&](Index k, Index l) { return XT2oo_b(k, l) * HT1vooo_ab(a, k, i, l); });
      // In the alpha density the block is HT1vvvo_aa(a,d), with a minus sign. For the beta density
      // in the next line the stored order is d, a, which turns the sign to a plus.
      s -= 0.5 * sum2(va, va, [&](Index c, Index d) { return HT1vvvo_aa(a, d, c, i) * XT2vv_a(c, d); });
      s += 0.5 * sum2(vb, vb, [&](Index c, Index d) { return XT2vv_b(c, d) * HT1vvvo_ba(d, a, c, i); });
      // Crossed-spin rings enter with a minus sign, because the mixed dressed blocks are stored
      // with the holes, or the virtuals two lines further on, in the opposite order to the
      // same-spin term.
      s -= sum3(ob, ob, va, [&](Index k, Index l, Index c) { return HT1vooo_ab(c, l, i, k) * XT2ring_aabb(a, c, l, k); });
      s += sum3(ob, oa, vb, [&](Index k, Index l, Index d) { return XT2ring_ab(a, d, l, k) * HT1vooo_ba(d, l, k, i); });
      s += sum3(oa, va, va, [&](Index k, Index c, Index d) { return XT2ring_aa(c, d, i, k) * HT1vvvo_aa(a, d, c, k); });
      s -= sum3(oa, vb, vb, [&](Index k, Index c, Index d) { return HT1vvvo_ba(d, a, c, k) * XT2ring_bbaa(c, d, i, k); });
      s += sum3(ob, va, vb, [&](Index k, Index c, Index d) { return XT2ring_ab(c, d, i, k) * HT1vvvo_ab(a, d, c, k); });
      s += 0.25 * sum3(oa, oa, oa, [&](Index k, Index l, Index m) { return XT2oooo_aa(k, i, l, m) * HT1vooo_aa(a, k, l, m); });
      // The mixed case has 0.5 where the same spin has 0.25, for the single order of l, m. The
      // minus sign is from i, k standing in the reverse order of the line above.
      s -= 0.5 * sum3(ob, oa, ob, [&](Index k, Index l, Index m) { return XT2oooo_ab(i, k, l, m) * HT1vooo_ab(a, k, l, m); });
      Y1a[at2(a, i, va)] += s;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index a = 0; a < vb; ++a) {
      // The beta singles are the alpha ones with the spins exchanged, but written out, since the
      // mixed arrays keep alpha first. A change to a term above has to be carried over by hand.
      double s = 0.25 * HT1b(a, i) * sXT2 + 0.25 * t1b(a, i) * sXHT2;
      s -= 0.5 * sum1(ob, [&](Index k) { return HT1b(a, k) * XT2oo_b(i, k) + XHT2oo_b(i, k) * t1b(a, k); });
      s -= 0.5 * sum1(vb, [&](Index c) { return HT1b(c, i) * XT2vv_b(a, c) + XHT2vv_b(a, c) * t1b(c, i); });
      s += sum2(ob, vb, [&](Index k, Index c) { return X2T1_b(c, k) * HT2bb(a, c, i, k) + tbb(a, c, i, k) * X2HT1_b(c, k); });
      s += sum2(oa, va, [&](Index k, Index c) { return X2T1_a(c, k) * HT2ab(c, a, k, i) + tab(c, a, k, i) * X2HT1_a(c, k); });
      s += sum3(ob, ob, vb, [&](Index k, Index l, Index c) {
        return tbb(a, c, k, l) * X2HT1vooo_bb(c, i, k, l) + XT2ring_bb(a, c, k, l) * HT1vooo_bb(c, k, l, i);
      });
      // tab is read as (d,a,l,k), alpha indices d and l in front, and so is the block
      // X2HT1vooo_ab; in the alpha singles the corresponding block is the one stored beta first.
      s -= 2 * sum3(ob, oa, va, [&](Index k, Index l, Index d) { return tab(d, a, l, k) * X2HT1vooo_ab(d, i, l, k); });
      s += 0.5 * sum2(ob, ob, [&](Index k, Index l) { return XT2oo_b(k, l) * HT1vooo_bb(a, k, i, l); });
      s += 0.5 * sum2(oa, oa, [&](Index k, Index l) { return XT2oo_a(k, l) * HT1vooo_ba(a, k, i, l); });
      s -= 0.5 * sum2(vb, vb, [&](Index c, Index d) { return HT1vvvo_bb(a, d, c, i) * XT2vv_b(c, d); });
      s += 0.5 * sum2(va, va, [&](Index c, Index d) { return XT2vv_a(c, d) * HT1vvvo_ab(d, a, c, i); });
      s -= sum3(oa, oa, vb, [&](Index k, Index l, Index c) { return HT1vooo_ba(c, l, i, k) * XT2ring_bbaa(a, c, l, k); });
      s += sum3(oa, ob, va, [&](Index k, Index l, Index d) { return XT2ring_ba(a, d, l, k) * HT1vooo_ab(d, l, k, i); });
      s += sum3(ob, vb, vb, [&](Index k, Index c, Index d) { return XT2ring_bb(c, d, i, k) * HT1vvvo_bb(a, d, c, k); });
      s -= sum3(ob, va, va, [&](Index k, Index c, Index d) { return HT1vvvo_ab(d, a, c, k) * XT2ring_aabb(c, d, i, k); });
      s += sum3(oa, vb, va, [&](Index k, Index c, Index d) { return XT2ring_ba(c, d, i, k) * HT1vvvo_ba(a, d, c, k); });
      s += 0.25 * sum3(ob, ob, ob, [&](Index k, Index l, Index m) { return XT2oooo_bb(k, i, l, m) * HT1vooo_bb(a, k, l, m); });
      // The last two holes are turned round between the factors: XT2oooo_ab has the alpha hole l
      // first, HT1vooo_ba the beta hole m.
      s -= 0.5 * sum3(oa, oa, ob, [&](Index k, Index l, Index m) { return XT2oooo_ab(k, i, l, m) * HT1vooo_ba(a, k, m, l); });
      Y1b[at2(a, i, vb)] += s;
    }

  // Step 4: doubles. The same-spin blocks share their form; cross(a,b,i,j)
  // holds the mixed-spin ring and vooo products of each.
  auto same_spin = [&](double* Y2, Index o, Index v, C2 t1, C4 t2, W4 ht2, W2 ht1, W2 x1t2, W2 x1ht2, W2 oo1, W2 vv1,
                       W2 ooh, W2 vvh, W4 vovo, W4 vvvo, W4 vooo, W4 x1t2vooo, W4 oooo1, auto cross) {
    for (Index j = 0; j < o; ++j)
      for (Index i = 0; i < o; ++i)
        for (Index b = 0; b < v; ++b)
          for (Index a = 0; a < v; ++a) {
            // The antisymmetrised products of singles, as in sci_H12T12. Those sums that stay
            // within one spin need nothing else; sXHT1 and sXT1 two lines below already contain
            // both spins.
            double s = t1(a, i) * x1ht2(b, j) + t1(b, j) * x1ht2(a, i) - x1ht2(a, j) * t1(b, i) - x1ht2(b, i) * t1(a, j);
            s += x1t2(a, i) * ht1(b, j) + x1t2(b, j) * ht1(a, i) - ht1(b, i) * x1t2(a, j) - ht1(a, j) * x1t2(b, i);
            s += t2(a, b, i, j) * sXHT1 + ht2(a, b, i, j) * sXT1;
            // Additions in place of subtractions again, as the holes on ht2 and t2 are turned
            // round against i, j. This needs the same-spin amplitudes to be antisymmetric.
            s += sum1(o, [&](Index k) {
              return oo1(i, k) * ht2(a, b, j, k) + oo1(j, k) * ht2(a, b, k, i) + t2(a, b, j, k) * ooh(i, k) +
                     t2(a, b, k, i) * ooh(j, k);
            });
            s += sum1(v, [&](Index c) {
              return vv1(b, c) * ht2(a, c, j, i) + vv1(a, c) * ht2(b, c, i, j) + t2(b, c, i, j) * vvh(a, c) +
                     t2(c, a, i, j) * vvh(b, c);
            });
            // The rings within the spin, and in the last line the product of the dressed virtual
            // block with the partly closed doubles, which shares the summed k and c.
            s += sum2(o, v, [&](Index k, Index c) {
              return t2(c, b, j, k) * vovo(a, k, c, i) + t2(a, c, j, k) * vovo(b, k, c, i) +
                     t2(c, b, k, i) * vovo(a, k, c, j) + t2(a, c, k, i) * vovo(b, k, c, j) -
                     vvvo(a, b, c, k) * x1t2vooo(c, k, i, j);
            });
            s += sum1(v, [&](Index c) { return x1t2(c, i) * vvvo(a, b, c, j) - vvvo(a, b, c, i) * x1t2(c, j); });
            s += sum1(o, [&](Index k) { return x1t2(b, k) * vooo(a, k, i, j) - vooo(b, k, i, j) * x1t2(a, k); });
            // The products over a pair of holes of this spin. The contributions where the holes
            // have the other spin come through cross, so the two together cover the whole sum.
            s += sum2(o, o, [&](Index k, Index l) {
              return x1t2vooo(b, l, j, k) * vooo(a, k, i, l) - vooo(b, k, i, l) * x1t2vooo(a, l, j, k) +
                     x1t2vooo(b, l, k, i) * vooo(a, k, j, l) - vooo(b, k, j, l) * x1t2vooo(a, l, k, i) +
                     t2(a, b, k, l) * oooo1(l, k, i, j);
            });
            s += cross(a, b, i, j);
            Y2[at4(a, b, i, j, v, v, o)] += s;
          }
  };
  same_spin(Y2aa, oa, va, t1a, taa, HT2aa, HT1a, X1T2_a, X1HT2_a, X1T1oo_a, X1T1vv_a, X1HT1oo_a, X1HT1vv_a,
            X1HT1vovo_aa, HT1vvvo_aa, HT1vooo_aa, X1T2vooo_aa, X1HT1oooo_aa, [&](Index a, Index b, Index i, Index j) {
              // Rings through the beta pair k, d for the alpha doubles. One product and its
              // partners under exchange of a with b and i with j carry the signs +, -, -, +.
              return sum2(ob, vb, [&](Index k, Index d) {
                       return tab(b, d, j, k) * X1HT1vvoo_ba(d, a, k, i) - tab(a, d, j, k) * X1HT1vvoo_ba(d, b, k, i) -
                              tab(b, d, i, k) * X1HT1vvoo_ba(d, a, k, j) + tab(a, d, i, k) * X1HT1vvoo_ba(d, b, k, j);
                     }) +
                     sum2(ob, ob, [&](Index k, Index l) {
                       // Here both k and l are beta holes, taken from the mixed blocks that open
                       // on an alpha virtual. The four signs antisymmetrise over a, b and i, j.
                       return X1T2vooo_ab(b, l, j, k) * HT1vooo_ab(a, k, i, l) -
                              HT1vooo_ab(b, k, i, l) * X1T2vooo_ab(a, l, j, k) -
                              HT1vooo_ab(a, k, j, l) * X1T2vooo_ab(b, l, i, k) +
                              X1T2vooo_ab(a, l, i, k) * HT1vooo_ab(b, k, j, l);
                     });
            });
  same_spin(Y2bb, ob, vb, t1b, tbb, HT2bb, HT1b, X1T2_b, X1HT2_b, X1T1oo_b, X1T1vv_b, X1HT1oo_b, X1HT1vv_b,
            X1HT1vovo_bb, HT1vvvo_bb, HT1vooo_bb, X1T2vooo_bb, X1HT1oooo_bb, [&](Index a, Index b, Index i, Index j) {
              // The beta counterpart, with k and c alpha. The mixed amplitudes are now read with
              // the summed alpha indices in front, as tab(c,b,k,j).
              return sum2(oa, va, [&](Index k, Index c) {
                       return tab(c, b, k, j) * X1HT1vvoo_ab(c, a, k, i) - X1HT1vvoo_ab(c, b, k, i) * tab(c, a, k, j) -
                              X1HT1vvoo_ab(c, a, k, j) * tab(c, b, k, i) + tab(c, a, k, i) * X1HT1vvoo_ab(c, b, k, j);
                     }) +
                     sum2(oa, oa, [&](Index k, Index l) {
                       return X1T2vooo_ba(b, l, j, k) * HT1vooo_ba(a, k, i, l) -
                              HT1vooo_ba(b, k, i, l) * X1T2vooo_ba(a, l, j, k) -
                              HT1vooo_ba(a, k, j, l) * X1T2vooo_ba(b, l, i, k) +
                              X1T2vooo_ba(a, l, i, k) * HT1vooo_ba(b, k, j, l);
                     });
            });
  // Holes and virtuals of the mixed block run over different extents, and nothing is exchanged
  // between the electrons: alpha a goes with i and beta b with j. The block is formed in full.
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < oa; ++i)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a) {
          double s = t1a(a, i) * X1HT2_b(b, j) + t1b(b, j) * X1HT2_a(a, i) + X1T2_a(a, i) * HT1b(b, j) +
                     X1T2_b(b, j) * HT1a(a, i);
          s += tab(a, b, i, j) * sXHT1 + HT2ab(a, b, i, j) * sXT1;
          // The shared hole is subtracted once on the alpha and once on the beta electron. The
          // indices of tab stay in place, since a mixed block has no antisymmetry to turn them by.
          s -= sum1(oa, [&](Index k) { return X1T1oo_a(i, k) * HT2ab(a, b, k, j) + X1HT1oo_a(i, k) * tab(a, b, k, j); });
          s -= sum1(ob, [&](Index k) { return X1T1oo_b(j, k) * HT2ab(a, b, i, k) + X1HT1oo_b(j, k) * tab(a, b, i, k); });
          s -= sum1(va, [&](Index c) { return X1T1vv_a(a, c) * HT2ab(c, b, i, j) + X1HT1vv_a(a, c) * tab(c, b, i, j); });
          s -= sum1(vb, [&](Index c) { return X1T1vv_b(b, c) * HT2ab(a, c, i, j) + X1HT1vv_b(b, c) * tab(a, c, i, j); });
          // Rings with k and c alpha. taa(a,c,k,i) has its holes turned round, which turns its
          // sign, so the mixed coupling X1HT1vvoo_ab is in effect added although it stands in a
          // subtraction. tbb(d,b,j,k) below works the same way.
          s -= sum2(oa, va, [&](Index k, Index c) {
            return X1HT1vovo_aa(a, k, c, i) * tab(c, b, k, j) + X1HT1vvoo_ab(c, b, k, j) * taa(a, c, k, i);
          });
          s -= sum2(ob, vb, [&](Index k, Index d) {
            return X1HT1vvoo_ba(d, a, k, i) * tbb(d, b, j, k) + X1HT1vovo_bb(b, k, d, j) * tab(a, d, i, k);
          });
          // These two sums join a hole of one spin to a virtual of the other, so they take the
          // vovo blocks whose virtuals and holes differ in spin.
          s -= sum2(oa, vb, [&](Index k, Index d) { return X1HT1vovo_ba(b, k, d, i) * tab(a, d, k, j); });
          s -= sum2(ob, va, [&](Index k, Index c) { return X1HT1vovo_ab(a, k, c, j) * tab(c, b, i, k); });
          // X1T2 of either spin meets the block whose third virtual has that spin. HT1vvvo_ba is
          // addressed beta first, as (b,a,c,i), in the row for the result (a,b,i,j).
          s += sum1(vb, [&](Index c) { return X1T2_b(c, j) * HT1vvvo_ba(b, a, c, i); });
          s += sum1(va, [&](Index c) { return X1T2_a(c, i) * HT1vvvo_ab(a, b, c, j); });
          s += sum1(ob, [&](Index k) { return X1T2_b(b, k) * HT1vooo_ab(a, k, i, j); });
          s += sum1(oa, [&](Index k) { return X1T2_a(a, k) * HT1vooo_ba(b, k, j, i); });
          s -= sum2(ob, va, [&](Index k, Index c) { return HT1vvvo_ab(a, b, c, k) * X1T2vooo_ab(c, k, i, j); });
          s -= sum2(oa, vb, [&](Index k, Index d) { return HT1vvvo_ba(b, a, d, k) * X1T2vooo_ba(d, k, j, i); });
          // Both holes k, l are alpha: one of the two factors is then a same-spin block and the
          // other a mixed one. The next statement is the same for beta holes.
          s += sum2(oa, oa, [&](Index k, Index l) {
            return X1T2vooo_ba(b, l, j, k) * HT1vooo_aa(a, k, i, l) + X1T2vooo_aa(a, l, i, k) * HT1vooo_ba(b, k, j, l);
          });
          s += sum2(ob, ob, [&](Index k, Index l) {
            return X1T2vooo_bb(b, l, j, k) * HT1vooo_ab(a, k, i, l) + X1T2vooo_ab(a, l, i, k) * HT1vooo_bb(b, k, j, l);
          });
          // One summed hole is alpha, the other beta, so both factors are mixed blocks. Their
          // arguments follow the storage of each block, with the beta hole ahead in the ba blocks.
          s -= sum2(oa, ob, [&](Index k, Index l) {
            return HT1vooo_ba(b, k, l, i) * X1T2vooo_ab(a, l, k, j) + HT1vooo_ab(a, l, k, j) * X1T2vooo_ba(b, k, l, i);
          });
          // The hole pair of tab closed by X1 acting on its alpha hole, then on its beta hole. k,
          // l is a mixed pair met in one order, so neither product has a factor.
          s -= sum2(oa, ob, [&](Index k, Index l) {
            return X1HT1oooo_ab(k, l, i, j) * tab(a, b, k, l) + X1HT1oooo_ba(l, k, j, i) * tab(a, b, k, l);
          });
          Y2ab[at4(a, b, i, j, va, vb, oa)] += s;
        }
  // Releasing from the first piece on covers all later ones, so a result meant to outlive this
  // call may not be taken through w2 or w4.
  arena_free(first);
}

}  // namespace qv
