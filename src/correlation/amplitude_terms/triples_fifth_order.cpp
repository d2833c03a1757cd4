// Fifth-order triples-triples terms of the MP4 driver with triples: with
// T3 = T3(A) the factorised triples (each element formed where it is used,
// eighteen products) and W3 a two-electron block applied to it,
//   oooo: W3 = sum_lm [Roooo(l,m,i,j) T3(a,b,c,l,m,k) + cyclic in (i,j,k)],
//   vvvv: W3 = sum_de [Rvvvv(d,e,a,b) T3(d,e,c,i,j,k) + cyclic in (a,b,c)],
//   vovo: W3 = -sum_ld sum over v of (a,b,c), o of (i,j,k) of
//         Rvovo(d,o,v,l) T3(v -> d, o -> l),
// each kernel adds f Po[W3](a,i,j,k) to Hvooo (j > k, with its negative at
// (a,i,k,j)) and f Pv[W3](a,b,c,i) to Hvvvo (a < b, negative at (b,a,c,i)),
// Po[W](a,i,j,k) = sum_lbc T2(b,c,i,l) W(a,b,c,j,l,k), Pv[W](a,b,c,i) =
// sum_mnd T2(c,d,m,n) W(b,a,d,m,n,i); f = 1/8 for the ladders, 1/4 for the
// ring. Nothing of T3 or W3 is stored.
//
// Tests: tests/correlation/amplitude_terms/triples_fifth_order_test.cpp
// (the projections of W3 built on the stored triples; the 1/72 and 1/36
// overlap identities).
#include "correlation/amplitude_terms/triples_fifth_order.hpp"

#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at4;
using amplitude::Index;

namespace {

// The factorised triples element by element.
struct Triples {
  const double *Avooo, *Avvvo, *T2;
  Index no, nv;
  double t2(Index a, Index b, Index i, Index j) const { return T2[at4(a, b, i, j, nv, nv, no)]; }
  double ao(Index a, Index i, Index j, Index k) const { return Avooo[at4(a, i, j, k, nv, no, no)]; }
  double av(Index a, Index b, Index c, Index i) const { return Avvvo[at4(a, b, c, i, nv, nv, nv)]; }
  double operator()(Index a, Index b, Index c, Index i, Index j, Index k) const {
    double s = 0;
    for (Index l = 0; l < no; ++l)
      s -= ao(a, l, i, j) * t2(b, c, l, k) + ao(b, l, i, j) * t2(c, a, l, k) + ao(c, l, i, j) * t2(a, b, l, k) +
           ao(a, l, j, k) * t2(b, c, l, i) + ao(b, l, j, k) * t2(c, a, l, i) + ao(c, l, j, k) * t2(a, b, l, i) +
           ao(a, l, k, i) * t2(b, c, l, j) + ao(b, l, k, i) * t2(c, a, l, j) + ao(c, l, k, i) * t2(a, b, l, j);
    for (Index d = 0; d < nv; ++d)
      s += t2(d, b, i, j) * av(a, c, d, k) + t2(d, a, i, j) * av(c, b, d, k) + t2(d, c, i, j) * av(b, a, d, k) +
           t2(d, b, k, i) * av(a, c, d, j) + t2(d, a, k, i) * av(c, b, d, j) + t2(d, c, k, i) * av(b, a, d, j) +
           t2(d, b, j, k) * av(a, c, d, i) + t2(d, a, j, k) * av(c, b, d, i) + t2(d, c, j, k) * av(b, a, d, i);
    return s;
  }
};

// Adds f Po[W3] and f Pv[W3] on the ordered pairs with their negatives.
template <class W3>
void project(double* Hvooo, double* Hvvvo, const Triples& t, W3 w3, double f) {
  const Index no = t.no, nv = t.nv;
  for (Index j = 0; j < no; ++j)
    for (Index k = 0; k < j; ++k)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index l = 0; l < no; ++l)
            for (Index c = 0; c < nv; ++c)
              for (Index b = 0; b < nv; ++b) s += t.t2(b, c, i, l) * w3(a, b, c, j, l, k);
          Hvooo[at4(a, i, j, k, nv, no, no)] += f * s;
          Hvooo[at4(a, i, k, j, nv, no, no)] -= f * s;
        }
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < b; ++a) {
          double s = 0;
          for (Index n = 0; n < no; ++n)
            for (Index m = 0; m < no; ++m)
              for (Index d = 0; d < nv; ++d) s += t.t2(c, d, m, n) * w3(b, a, d, m, n, i);
          Hvvvo[at4(a, b, c, i, nv, nv, nv)] += f * s;
          Hvvvo[at4(b, a, c, i, nv, nv, nv)] -= f * s;
        }
}

}  // namespace

void sci_H3T3A_oooo(double* Hvooo, double* Hvvvo, const double* Avooo, const double* Avvvo, const double* T2,
                    const double* Roooo, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Triples t{Avooo, Avvvo, T2, no, nv};
  auto r = [&](Index i, Index j, Index k, Index l) { return Roooo[at4(i, j, k, l, no, no, no)]; };
  project(Hvooo, Hvvvo, t, [&](Index a, Index b, Index c, Index i, Index j, Index k) {
    double s = 0;
    for (Index m = 0; m < no; ++m)
      for (Index l = 0; l < no; ++l)
        s += r(l, m, i, j) * t(a, b, c, l, m, k) + r(l, m, j, k) * t(a, b, c, l, m, i) + r(l, m, k, i) * t(a, b, c, l, m, j);
    return s;
  }, 0.125);
}

void sci_H3T3A_vvvv(double* Hvooo, double* Hvvvo, const double* Avooo, const double* Avvvo, const double* T2,
                    const double* Rvvvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Triples t{Avooo, Avvvo, T2, no, nv};
  auto r = [&](Index a, Index b, Index c, Index d) { return Rvvvv[at4(a, b, c, d, nv, nv, nv)]; };
  project(Hvooo, Hvvvo, t, [&](Index a, Index b, Index c, Index i, Index j, Index k) {
    double s = 0;
    for (Index e = 0; e < nv; ++e)
      for (Index d = 0; d < nv; ++d)
        s += r(d, e, a, b) * t(d, e, c, i, j, k) + r(d, e, b, c) * t(d, e, a, i, j, k) + r(d, e, c, a) * t(d, e, b, i, j, k);
    return s;
  }, 0.125);
}

void sci_H3T3A_vovo(double* Hvooo, double* Hvvvo, const double* Avooo, const double* Avvvo, const double* T2,
                    const double* Rvovo, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Triples t{Avooo, Avvvo, T2, no, nv};
  auto r = [&](Index a, Index i, Index b, Index j) { return Rvovo[at4(a, i, b, j, nv, no, nv)]; };
  project(Hvooo, Hvvvo, t, [&](Index a, Index b, Index c, Index i, Index j, Index k) {
    double s = 0;
    for (Index l = 0; l < no; ++l)
      for (Index d = 0; d < nv; ++d)
        s += r(d, i, a, l) * t(d, b, c, l, j, k) + r(d, j, a, l) * t(d, b, c, i, l, k) + r(d, k, a, l) * t(d, b, c, i, j, l) +
             r(d, i, b, l) * t(a, d, c, l, j, k) + r(d, j, b, l) * t(a, d, c, i, l, k) + r(d, k, b, l) * t(a, d, c, i, j, l) +
             r(d, i, c, l) * t(a, b, d, l, j, k) + r(d, j, c, l) * t(a, b, d, i, l, k) + r(d, k, c, l) * t(a, b, d, i, j, l);
    return -s;
  }, 0.25);
}

}  // namespace qv
