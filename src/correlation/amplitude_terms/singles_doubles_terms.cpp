// Couplings of singles and doubles (summation over repeated indices).
//   sci_H2T1: G2(a,b,i,j) += T1(a,i) Fvo(b,j) + Fvo(a,i) T1(b,j) - T1(a,j) Fvo(b,i) - T1(b,i) Fvo(a,j)
//                          + Rvvvo(a,b,c,j) T1(c,i) + Rvvvo(b,a,c,i) T1(c,j)
//                          - Rvooo(a,k,i,j) T1(b,k) - Rvooo(b,k,j,i) T1(a,k)
//             on canonical elements (a <= b, i <= j), zero on repeats, written on every signed copy
//   rci_H2T1: the same without the two exchanged Fock terms, every element; the added
//             quantity is unchanged under (a,i) <-> (b,j). rci_H2T1c drops the Fock terms.
//   sci_H1T2: G1(a,i) += Fvo(c,k) T2(a,c,i,k) + 1/2 Rvvvo(d,c,a,k) T2(d,c,i,k)
//                        - 1/2 Rvooo(c,i,k,l) T2(a,c,l,k)
//   rci_H1T2: G1(a,i) += Fvo(c,k) T2t(a,c,i,k) + Rvvvo(d,c,a,k) T2t(d,c,i,k)
//                        - Rvooo(c,i,k,l) T2t(c,a,k,l),  T2t = 2 T2(a,b,i,j) - T2(b,a,i,j).
//             rci_H1T2c drops the Fock term.
// The unrestricted forms give the same terms per spin block; same-spin
// blocks are antisymmetrised, mixed blocks plain, with the spins of the
// record suffixes.
//
// Tests: tests/correlation/amplitude_terms/singles_doubles_terms_test.cpp.
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"

#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

// The four spin-orbital H2T1 terms of one same-spin element (a,b,i,j).
double same_spin_h2t1(const double* T1, const double* Fvo, const double* Rvooo, const double* Rvvvo, Index a,
                      Index b, Index i, Index j, Index No, Index Nv) {
  double x = T1[at2(a, i, Nv)] * Fvo[at2(b, j, Nv)] + Fvo[at2(a, i, Nv)] * T1[at2(b, j, Nv)] -
             T1[at2(a, j, Nv)] * Fvo[at2(b, i, Nv)] - T1[at2(b, i, Nv)] * Fvo[at2(a, j, Nv)];
  for (Index c = 0; c < Nv; ++c)
    x += Rvvvo[at4(a, b, c, j, Nv, Nv, Nv)] * T1[at2(c, i, Nv)] +
         Rvvvo[at4(b, a, c, i, Nv, Nv, Nv)] * T1[at2(c, j, Nv)];
  for (Index k = 0; k < No; ++k)
    x -= Rvooo[at4(a, k, i, j, Nv, No, No)] * T1[at2(b, k, Nv)] +
         Rvooo[at4(b, k, j, i, Nv, No, No)] * T1[at2(a, k, Nv)];
  return x;
}

void same_spin_block_h2t1(double* G2, const double* T1, const double* Fvo, const double* Rvooo,
                          const double* Rvvvo, Index No, Index Nv) {
  for (Index j = 0; j < No; ++j)
    for (Index i = 0; i < No; ++i)
      for (Index b = 0; b < Nv; ++b)
        for (Index a = 0; a < Nv; ++a)
          G2[at4(a, b, i, j, Nv, Nv, No)] += same_spin_h2t1(T1, Fvo, Rvooo, Rvvvo, a, b, i, j, No, Nv);
}

// Restricted H2T1; Fvo may be null (the form without Fock terms).
void restricted_h2t1(double* G2, const double* T1, const double* Fvo, const double* Rvooo, const double* Rvvvo,
                     Index No, Index Nv) {
  for (Index j = 0; j < No; ++j)
    for (Index i = 0; i < No; ++i)
      for (Index b = 0; b < Nv; ++b)
        for (Index a = 0; a < Nv; ++a) {
          double x = 0;
          if (Fvo) x = T1[at2(a, i, Nv)] * Fvo[at2(b, j, Nv)] + Fvo[at2(a, i, Nv)] * T1[at2(b, j, Nv)];
          for (Index c = 0; c < Nv; ++c)
            x += Rvvvo[at4(a, b, c, j, Nv, Nv, Nv)] * T1[at2(c, i, Nv)] +
                 Rvvvo[at4(b, a, c, i, Nv, Nv, Nv)] * T1[at2(c, j, Nv)];
          for (Index k = 0; k < No; ++k)
            x -= Rvooo[at4(a, k, i, j, Nv, No, No)] * T1[at2(b, k, Nv)] +
                 Rvooo[at4(b, k, j, i, Nv, No, No)] * T1[at2(a, k, Nv)];
          G2[at4(a, b, i, j, Nv, Nv, No)] += x;
        }
}

// T2t(a,b,i,j) of the restricted storage.
inline double tilde(const double* T2, Index a, Index b, Index i, Index j, Index No, Index Nv) {
  return 2 * T2[at4(a, b, i, j, Nv, Nv, No)] - T2[at4(b, a, i, j, Nv, Nv, No)];
}

// Restricted H1T2; Fvo may be null.
void restricted_h1t2(double* G1, const double* T2, const double* Fvo, const double* Rvooo, const double* Rvvvo,
                     Index No, Index Nv) {
  for (Index i = 0; i < No; ++i)
    for (Index a = 0; a < Nv; ++a) {
      double x = 0;
      for (Index k = 0; k < No; ++k)
        for (Index c = 0; c < Nv; ++c) {
          if (Fvo) x += Fvo[at2(c, k, Nv)] * tilde(T2, a, c, i, k, No, Nv);
          for (Index d = 0; d < Nv; ++d) x += Rvvvo[at4(d, c, a, k, Nv, Nv, Nv)] * tilde(T2, d, c, i, k, No, Nv);
          for (Index l = 0; l < No; ++l) x -= Rvooo[at4(c, i, k, l, Nv, No, No)] * tilde(T2, c, a, k, l, No, Nv);
        }
      G1[at2(a, i, Nv)] += x;
    }
}

}  // namespace

void sci_H2T1(double* G2, const double* T1, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv) {
  const Index no = No, nv = Nv;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i <= j; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a <= b; ++a) {
          const Index abij = at4(a, b, i, j, nv, nv, no);
          double x = G2[abij] + same_spin_h2t1(T1, Fvo, Rvooo, Rvvvo, a, b, i, j, no, nv);
          if (a == b || i == j) x = 0;
          G2[abij] = x;
          G2[at4(b, a, i, j, nv, nv, no)] = -x;
          G2[at4(a, b, j, i, nv, nv, no)] = -x;
          G2[at4(b, a, j, i, nv, nv, no)] = x;
        }
}

void rci_H2T1(double* G2, const double* T1, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv) {
  restricted_h2t1(G2, T1, Fvo, Rvooo, Rvvvo, No, Nv);
}

void rci_H2T1c(double* G2, const double* T1, const double* Rvooo, const double* Rvvvo, int No, int Nv) {
  restricted_h2t1(G2, T1, nullptr, Rvooo, Rvvvo, No, Nv);
}

void uci_H2T1(double* G2aa, double* G2bb, double* G2ab, const double* T1a, const double* T1b, const double* Fvoa,
              const double* Fvob, const double* Rvoooaa, const double* Rvooobb, const double* Rvoooab,
              const double* Rvoooba, const double* Rvvvoaa, const double* Rvvvobb, const double* Rvvvoab,
              const double* Rvvvoba, int Noa, int Nob, int Nva, int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  same_spin_block_h2t1(G2aa, T1a, Fvoa, Rvoooaa, Rvvvoaa, oa, va);
  same_spin_block_h2t1(G2bb, T1b, Fvob, Rvooobb, Rvvvobb, ob, vb);
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < oa; ++i)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a) {
          double x = T1a[at2(a, i, va)] * Fvob[at2(b, j, vb)] + Fvoa[at2(a, i, va)] * T1b[at2(b, j, vb)];
          for (Index c = 0; c < va; ++c) x += Rvvvoab[at4(a, b, c, j, va, vb, va)] * T1a[at2(c, i, va)];
          for (Index c = 0; c < vb; ++c) x += Rvvvoba[at4(b, a, c, i, vb, va, vb)] * T1b[at2(c, j, vb)];
          for (Index k = 0; k < oa; ++k) x -= Rvoooba[at4(b, k, j, i, vb, oa, ob)] * T1a[at2(a, k, va)];
          for (Index k = 0; k < ob; ++k) x -= Rvoooab[at4(a, k, i, j, va, ob, oa)] * T1b[at2(b, k, vb)];
          G2ab[at4(a, b, i, j, va, vb, oa)] += x;
        }
}

void sci_H1T2(double* G1, const double* T2, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv) {
  const Index no = No, nv = Nv;
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double f = 0, v = 0, o = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) {
          f += Fvo[at2(c, k, nv)] * T2[at4(a, c, i, k, nv, nv, no)];
          for (Index d = 0; d < nv; ++d) v += Rvvvo[at4(d, c, a, k, nv, nv, nv)] * T2[at4(d, c, i, k, nv, nv, no)];
          for (Index l = 0; l < no; ++l) o += Rvooo[at4(c, i, k, l, nv, no, no)] * T2[at4(a, c, l, k, nv, nv, no)];
        }
      G1[at2(a, i, nv)] += f + v / 2 - o / 2;
    }
}

void rci_H1T2(double* G1, const double* T2, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv) {
  restricted_h1t2(G1, T2, Fvo, Rvooo, Rvvvo, No, Nv);
}

void rci_H1T2c(double* G1, const double* T2, const double* Rvooo, const double* Rvvvo, int No, int Nv) {
  restricted_h1t2(G1, T2, nullptr, Rvooo, Rvvvo, No, Nv);
}

void uci_H1T2(double* G1a, double* G1b, const double* T2aa, const double* T2bb, const double* T2ab,
              const double* Fvoa, const double* Fvob, const double* Rvoooaa, const double* Rvooobb,
              const double* Rvoooab, const double* Rvoooba, const double* Rvvvoaa, const double* Rvvvobb,
              const double* Rvvvoab, const double* Rvvvoba, int Noa, int Nob, int Nva, int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      double x = 0, same = 0;
      for (Index k = 0; k < oa; ++k)
        for (Index c = 0; c < va; ++c) {
          x += Fvoa[at2(c, k, va)] * T2aa[at4(a, c, i, k, va, va, oa)];
          for (Index d = 0; d < va; ++d)
            same += Rvvvoaa[at4(d, c, a, k, va, va, va)] * T2aa[at4(d, c, i, k, va, va, oa)];
          for (Index l = 0; l < oa; ++l)
            same += Rvoooaa[at4(c, i, k, l, va, oa, oa)] * T2aa[at4(a, c, k, l, va, va, oa)];
        }
      for (Index k = 0; k < ob; ++k)
        for (Index c = 0; c < vb; ++c) {
          x += Fvob[at2(c, k, vb)] * T2ab[at4(a, c, i, k, va, vb, oa)];
          for (Index d = 0; d < va; ++d)
            x += Rvvvoab[at4(d, c, a, k, va, vb, va)] * T2ab[at4(d, c, i, k, va, vb, oa)];
        }
      for (Index k = 0; k < oa; ++k)
        for (Index l = 0; l < ob; ++l)
          for (Index c = 0; c < vb; ++c)
            x -= Rvoooba[at4(c, i, l, k, vb, oa, ob)] * T2ab[at4(a, c, k, l, va, vb, oa)];
      G1a[at2(a, i, va)] += x + same / 2;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index a = 0; a < vb; ++a) {
      double x = 0, same = 0;
      for (Index k = 0; k < ob; ++k)
        for (Index c = 0; c < vb; ++c) {
          x += Fvob[at2(c, k, vb)] * T2bb[at4(a, c, i, k, vb, vb, ob)];
          for (Index d = 0; d < vb; ++d)
            same += Rvvvobb[at4(d, c, a, k, vb, vb, vb)] * T2bb[at4(d, c, i, k, vb, vb, ob)];
          for (Index l = 0; l < ob; ++l)
            same += Rvooobb[at4(c, i, k, l, vb, ob, ob)] * T2bb[at4(a, c, k, l, vb, vb, ob)];
        }
      for (Index k = 0; k < oa; ++k)
        for (Index c = 0; c < va; ++c) {
          x += Fvoa[at2(c, k, va)] * T2ab[at4(c, a, k, i, va, vb, oa)];
          for (Index d = 0; d < vb; ++d)
            x += Rvvvoba[at4(d, c, a, k, vb, va, vb)] * T2ab[at4(c, d, k, i, va, vb, oa)];
        }
      for (Index k = 0; k < ob; ++k)
        for (Index l = 0; l < oa; ++l)
          for (Index c = 0; c < va; ++c)
            x -= Rvoooab[at4(c, i, l, k, va, ob, oa)] * T2ab[at4(c, a, l, k, va, vb, oa)];
      G1b[at2(a, i, vb)] += x + same / 2;
    }
}

}  // namespace qv
