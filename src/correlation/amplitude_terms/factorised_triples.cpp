// The factorised triples of the MP4 driver with triples:
//   T3(A)(a,b,c,i,j,k) = sum_cyc(abc) sum_cyc(ijk) [ sum_d Avvvo(b,a,d,i) T2(d,c,j,k)
//                                                  - sum_l Avooo(a,l,i,j) T2(b,c,l,k) ]
// (with Rvooo, Rvvvo in place of the intermediates: the fourth-order
// numerator W4), and the projections of a triples-shaped Z3
//   Gvooo(a,i,j,k) = -1/4 sum_lbc T2(b,c,i,l) Z3(a,b,c,j,k,l),
//   Gvvvo(a,b,c,i) = 1/4 sum_dmn Z3(a,b,d,i,m,n) T2(d,c,m,n),
//   Gvvoo(a,b,i,j) = -1/4 sum_clm Avooo(c,i,l,m) Z3(a,b,c,j,l,m) or
//                    1/4 sum_cdl Z3(a,c,d,i,j,l) Avvvo(c,d,b,l),
// the derivatives of 1/36 Z3 . T3(A) for antisymmetric Z3. Every element is
// formed; no symmetry is assumed.
//
// Tests: tests/correlation/amplitude_terms/factorised_triples_test.cpp
// (W4 against sci_H3T2 without Fvo; the projections as derivatives).
#include "correlation/amplitude_terms/factorised_triples.hpp"

#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at4;
using amplitude::at6;
using amplitude::Index;

// Builds a triples array from doubles amplitudes and intermediates, and projects a triples-shaped
// array back onto the shapes of those factors. The two builders add into T3, so its starting
// contents count, and they can run in either order up to rounding. The two projections overwrite
// their outputs and contract the same factors with Z3 standing where T3 stood. In this builder the
// nine products are the three cyclic orders of a,b,c times the three of i,j,k. For T2 and Avooo
// antisymmetric in their like pairs these are all the distinct terms, since 36 permutations / (2 x
// 2) = 9.
void sci_T3vooo(double* T3, const double* T2, const double* Avooo, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto av = [&](Index a, Index i, Index j, Index k) { return Avooo[at4(a, i, j, k, nv, no, no)]; };
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b < nv; ++b)
            for (Index a = 0; a < nv; ++a) {
              double s = 0;
              for (Index l = 0; l < no; ++l)
                s += av(a, l, i, j) * t2(b, c, l, k) + av(b, l, i, j) * t2(c, a, l, k) + av(c, l, i, j) * t2(a, b, l, k) +
                     av(a, l, j, k) * t2(b, c, l, i) + av(b, l, j, k) * t2(c, a, l, i) + av(c, l, j, k) * t2(a, b, l, i) +
                     av(a, l, k, i) * t2(b, c, l, j) + av(b, l, k, i) * t2(c, a, l, j) + av(c, l, k, i) * t2(a, b, l, j);
              // The minus sign of the Avooo part is applied here, once for the nine products;
              // sci_G3vooo carries the same sign in its -0.25.
              T3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] -= s;
            }
}

// The particle counterpart of sci_T3vooo: the sum runs over a virtual d, so the work grows as nv^4
// no^3 instead of nv^3 no^4.
void sci_T3vvvo(double* T3, const double* T2, const double* Avvvo, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto av = [&](Index a, Index b, Index c, Index i) { return Avvvo[at4(a, b, c, i, nv, nv, nv)]; };
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b < nv; ++b)
            for (Index a = 0; a < nv; ++a) {
              double s = 0;
              // The first two indices of Avvvo stand in reversed cyclic order, (b,a), (c,b),
              // (a,c), and that order holds the sign: with av(a,b,d,k) for av(b,a,d,k) an
              // antisymmetric Avvvo would turn the term negative.
              for (Index d = 0; d < nv; ++d)
                s += t2(d, b, i, j) * av(a, c, d, k) + t2(d, a, i, j) * av(c, b, d, k) + t2(d, c, i, j) * av(b, a, d, k) +
                     t2(d, b, k, i) * av(a, c, d, j) + t2(d, a, k, i) * av(c, b, d, j) + t2(d, c, k, i) * av(b, a, d, j) +
                     t2(d, b, j, k) * av(a, c, d, i) + t2(d, a, j, k) * av(c, b, d, i) + t2(d, c, j, k) * av(b, a, d, i);
              T3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] += s;
            }
}

// Gvooo is formed first and without reading Avooo, which enters only the Gvvoo part below.
void sci_G3vooo(const double* Z3, double* Gvvoo, double* Gvooo, const double* T2, const double* Avooo, int No,
                int Nv) {
  const Index no = No, nv = Nv;
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto z3 = [&](Index a, Index b, Index c, Index i, Index j, Index k) {
    return Z3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)];
  };
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index l = 0; l < no; ++l)
            for (Index c = 0; c < nv; ++c)
              for (Index b = 0; b < nv; ++b) s += t2(b, c, i, l) * z3(a, b, c, j, k, l);
          // The factor is 9/36 = 1/4: for antisymmetric Z3 the nine products of sci_T3vooo
          // contribute equally to 1/36 Z3 . T3. The assignment discards what Gvooo held.
          Gvooo[at4(a, i, j, k, nv, no, no)] = -0.25 * s;
        }
  // A null Gvvoo ends the call with Gvooo complete and skips a second contraction of the same nv^3
  // no^4 cost.
  if (!Gvvoo) return;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          // Index i goes to Avooo and j to Z3, so the result is not antisymmetrised in i and j; a
          // caller that needs that symmetry has to impose it.
          for (Index m = 0; m < no; ++m)
            for (Index l = 0; l < no; ++l)
              for (Index c = 0; c < nv; ++c) s += Avooo[at4(c, i, l, m, nv, no, no)] * z3(a, b, c, j, l, m);
          Gvvoo[at4(a, b, i, j, nv, nv, no)] = -0.25 * s;
        }
}

// The transpose of sci_T3vvvo, with the same null rule for Gvvoo as sci_G3vooo.
void sci_G3vvvo(const double* Z3, double* Gvvoo, double* Gvvvo, const double* T2, const double* Avvvo, int No,
                int Nv) {
  const Index no = No, nv = Nv;
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto z3 = [&](Index a, Index b, Index c, Index i, Index j, Index k) {
    return Z3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)];
  };
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          // Z3(a,b,d) with T2(d,c) is positive although the builder pairs Avvvo(b,a,d) with
          // T2(d,c): exchanging a,b in Z3 and c,d in T2 gives two sign changes that cancel.
          for (Index n = 0; n < no; ++n)
            for (Index m = 0; m < no; ++m)
              for (Index d = 0; d < nv; ++d) s += z3(a, b, d, i, m, n) * t2(d, c, m, n);
          Gvvvo[at4(a, b, c, i, nv, nv, nv)] = 0.25 * s;
        }
  if (!Gvvoo) return;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          // Here a sits on Z3 and b on Avvvo, so it is the virtual pair a,b that is left without
          // antisymmetrisation.
          for (Index l = 0; l < no; ++l)
            for (Index d = 0; d < nv; ++d)
              for (Index c = 0; c < nv; ++c) s += z3(a, c, d, i, j, l) * Avvvo[at4(c, d, b, l, nv, nv, nv)];
          Gvvoo[at4(a, b, i, j, nv, nv, no)] = 0.25 * s;
        }
}

}  // namespace qv
