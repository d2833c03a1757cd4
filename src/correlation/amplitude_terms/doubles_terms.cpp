// Doubles into doubles (summation over repeated indices c, d virtual, k, l occupied).
//   sci_H2T2 over antisymmetrised <pq||rs> blocks, on canonical elements:
//     Fvv(b,c) T2(a,c,i,j) + Fvv(a,c) T2(c,b,i,j) - Foo(i,k) T2(a,b,k,j) - Foo(j,k) T2(a,b,i,k)
//     + 1/2 Rvvvv(c,d,a,b) T2(c,d,i,j) + 1/2 Roooo(k,l,i,j) T2(a,b,k,l)
//     - Rvovo(c,i,a,k) T2(c,b,k,j) - Rvovo(c,i,b,k) T2(a,c,k,j)
//     - Rvovo(c,j,a,k) T2(c,b,i,k) - Rvovo(c,j,b,k) T2(a,c,i,k)
//   rci_H2T2 over plain <pq|rs> blocks, every element of the alpha-beta block:
//     Fvv(c,a) T2(c,b,i,j) + Fvv(c,b) T2(a,c,i,j) - Foo(k,i) T2(a,b,k,j) - Foo(k,j) T2(a,b,i,k)
//     + Rvvvv(c,d,a,b) T2(c,d,i,j) + Roooo(k,l,i,j) T2(a,b,k,l)
//     + T2t(a,c,i,k) Rvvoo(c,b,k,j) + Rvvoo(c,a,k,i) T2t(c,b,k,j)
//     - Rvovo(c,i,a,k) T2(c,b,k,j) - Rvovo(c,j,a,k) T2(c,b,i,k)
//     - Rvovo(c,j,b,k) T2(c,a,k,i) - Rvovo(c,i,b,k) T2(c,a,j,k)
//   uci_H2T2: the spin-orbital terms per spin block, the mixed-spin rings
//     through Rvvooab; block ab couples to T2aa and T2bb only through
//     T2aa(a,c,i,k) Rvvooab(c,b,k,j) and T2bb(c,b,k,j) Rvvooab(a,c,i,k);
//     uci_H2T2ab is that block without those two couplings. Both are
//     generated from their term table (gen/unrestricted_doubles_terms.cpp).
// The costs are Nv^4 No^2 (particle ladder) and Nv^3 No^3 (rings), in plain
// loops without scratch; the restricted form has a matrix-multiply twin.
//
// Tests: tests/correlation/amplitude_terms/doubles_terms_test.cpp.
#include "correlation/amplitude_terms/doubles_terms.hpp"

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/gen/unrestricted_doubles_terms.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

// Same-spin terms of element (a,b,i,j) from antisymmetrised blocks and an
// antisymmetric T2, Fock terms only for non-null blocks; the mixed-spin
// ring is added by the unrestricted caller.
double same_spin_h2t2(const double* T2, const double* Foo, const double* Fvv, const double* Roooo,
                      const double* Rvovo, const double* Rvvvv, Index a, Index b, Index i, Index j, Index No,
                      Index Nv) {
  auto t = [&](Index p, Index q, Index r, Index s) { return T2[at4(p, q, r, s, Nv, Nv, No)]; };
  double x = 0;
  if (Fvv)
    for (Index c = 0; c < Nv; ++c) x += Fvv[at2(b, c, Nv)] * t(a, c, i, j) + Fvv[at2(a, c, Nv)] * t(c, b, i, j);
  if (Foo)
    for (Index k = 0; k < No; ++k) x -= Foo[at2(i, k, No)] * t(a, b, k, j) + Foo[at2(j, k, No)] * t(a, b, i, k);
  double ladder = 0;
  for (Index d = 0; d < Nv; ++d)
    for (Index c = 0; c < Nv; ++c) ladder += Rvvvv[at4(c, d, a, b, Nv, Nv, Nv)] * t(c, d, i, j);
  for (Index l = 0; l < No; ++l)
    for (Index k = 0; k < No; ++k) ladder += Roooo[at4(k, l, i, j, No, No, No)] * t(a, b, k, l);
  x += ladder / 2;
  for (Index k = 0; k < No; ++k)
    for (Index c = 0; c < Nv; ++c)
      x -= Rvovo[at4(c, i, a, k, Nv, No, Nv)] * t(c, b, k, j) + Rvovo[at4(c, i, b, k, Nv, No, Nv)] * t(a, c, k, j) +
           Rvovo[at4(c, j, a, k, Nv, No, Nv)] * t(c, b, i, k) + Rvovo[at4(c, j, b, k, Nv, No, Nv)] * t(a, c, i, k);
  return x;
}

// One same-spin block of the unrestricted H2 T2: the Fock blocks transposed
// against the spin-orbital form (equal for symmetric blocks), the same-spin
// terms, and the mixed-spin ring. tmix(a, c, i, k) and rmix(a, c, i, k) give
// the mixed-spin amplitude and (vv|oo) integral with this spin's indices
// first; c and k run over the other spin (Vo and Oo of them).
template <class Amplitude, class Integral>
void same_spin_block(double* G2, const double* T2, const double* Foo, const double* Fvv, const double* Roooo,
                     const double* Rvovo, const double* Rvvvv, Index o, Index v, Index Oo, Index Vo, Amplitude tmix,
                     Integral rmix) {
  auto t = [&](Index p, Index q, Index r, Index s) { return T2[at4(p, q, r, s, v, v, o)]; };
  for (Index j = 0; j < o; ++j)
    for (Index i = 0; i < o; ++i)
      for (Index b = 0; b < v; ++b)
        for (Index a = 0; a < v; ++a) {
          double x = 0;
          if (Fvv)
            for (Index c = 0; c < v; ++c) x += t(a, c, i, j) * Fvv[at2(c, b, v)] + Fvv[at2(c, a, v)] * t(c, b, i, j);
          if (Foo)
            for (Index k = 0; k < o; ++k) x -= Foo[at2(k, i, o)] * t(a, b, k, j) + Foo[at2(k, j, o)] * t(a, b, i, k);
          x += same_spin_h2t2(T2, nullptr, nullptr, Roooo, Rvovo, Rvvvv, a, b, i, j, o, v);
          for (Index k = 0; k < Oo; ++k)
            for (Index c = 0; c < Vo; ++c)
              x += tmix(a, c, i, k) * rmix(b, c, j, k) + tmix(b, c, j, k) * rmix(a, c, i, k) -
                   tmix(a, c, j, k) * rmix(b, c, i, k) - tmix(b, c, i, k) * rmix(a, c, j, k);
          G2[at4(a, b, i, j, v, v, o)] += x;
        }
}

}  // namespace

void sci_H2T2(double* G2, const double* T2, const double* Foo, const double* Fvv, const double* Roooo,
              const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i <= j; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a <= b; ++a) {
          const Index abij = at4(a, b, i, j, nv, nv, no);
          double x = G2[abij] + same_spin_h2t2(T2, Foo, Fvv, Roooo, Rvovo, Rvvvv, a, b, i, j, no, nv);
          if (a == b || i == j) x = 0;
          G2[abij] = x;
          G2[at4(b, a, i, j, nv, nv, no)] = -x;
          G2[at4(a, b, j, i, nv, nv, no)] = -x;
          G2[at4(b, a, j, i, nv, nv, no)] = x;
        }
}

void rci_H2T2(double* G2, const double* T2, const double* Foo, const double* Fvv, const double* Roooo,
              const double* Rvovo, const double* Rvvoo, const double* Rvvvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto t = [&](Index p, Index q, Index r, Index s) { return T2[at4(p, q, r, s, nv, nv, no)]; };
  auto tt = [&](Index p, Index q, Index r, Index s) { return 2 * t(p, q, r, s) - t(q, p, r, s); };
  auto vvoo = [&](Index p, Index q, Index r, Index s) { return Rvvoo[at4(p, q, r, s, nv, nv, no)]; };
  auto vovo = [&](Index p, Index q, Index r, Index s) { return Rvovo[at4(p, q, r, s, nv, no, nv)]; };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double x = 0;
          if (Fvv)
            for (Index c = 0; c < nv; ++c) x += Fvv[at2(c, a, nv)] * t(c, b, i, j) + Fvv[at2(c, b, nv)] * t(a, c, i, j);
          if (Foo)
            for (Index k = 0; k < no; ++k)
              x -= Foo[at2(k, i, no)] * t(a, b, k, j) + Foo[at2(k, j, no)] * t(a, b, i, k);
          for (Index d = 0; d < nv; ++d)
            for (Index c = 0; c < nv; ++c) x += Rvvvv[at4(c, d, a, b, nv, nv, nv)] * t(c, d, i, j);
          for (Index l = 0; l < no; ++l)
            for (Index k = 0; k < no; ++k) x += Roooo[at4(k, l, i, j, no, no, no)] * t(a, b, k, l);
          for (Index k = 0; k < no; ++k)
            for (Index c = 0; c < nv; ++c) {
              x += tt(a, c, i, k) * vvoo(c, b, k, j) + vvoo(c, a, k, i) * tt(c, b, k, j);
              x -= vovo(c, i, a, k) * t(c, b, k, j) + vovo(c, j, a, k) * t(c, b, i, k) +
                   vovo(c, j, b, k) * t(c, a, k, i) + vovo(c, i, b, k) * t(c, a, j, k);
            }
          G2[at4(a, b, i, j, nv, nv, no)] += x;
        }
}

void uci_H2T2(double* G2aa, double* G2bb, double* G2ab, const double* T2aa, const double* T2bb, const double* T2ab,
              const double* Fooa, const double* Foob, const double* Fvva, const double* Fvvb, const double* Rooooaa,
              const double* Roooobb, const double* Rooooab, const double* Rvovoaa, const double* Rvovobb,
              const double* Rvovoab, const double* Rvovoba, const double* Rvvooab, const double* Rvvvvaa,
              const double* Rvvvvbb, const double* Rvvvvab, int Noa, int Nob, int Nva, int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  auto tab = [&](Index p, Index q, Index r, Index s) { return T2ab[at4(p, q, r, s, va, vb, oa)]; };
  auto vvooab = [&](Index p, Index q, Index r, Index s) { return Rvvooab[at4(p, q, r, s, va, vb, oa)]; };
  same_spin_block(G2aa, T2aa, Fooa, Fvva, Rooooaa, Rvovoaa, Rvvvvaa, oa, va, ob, vb, tab, vvooab);
  same_spin_block(
      G2bb, T2bb, Foob, Fvvb, Roooobb, Rvovobb, Rvvvvbb, ob, vb, oa, va,
      [&](Index a, Index c, Index i, Index k) { return tab(c, a, k, i); },
      [&](Index a, Index c, Index i, Index k) { return vvooab(c, a, k, i); });
  uci_H2T2ab_coupled(G2ab, T2aa, T2bb, T2ab, Fooa, Foob, Fvva, Fvvb, Rooooab, Rvovoaa, Rvovobb, Rvovoab, Rvovoba,
                     Rvvooab, Rvvvvab, Noa, Nob, Nva, Nvb);
}

}  // namespace qv
