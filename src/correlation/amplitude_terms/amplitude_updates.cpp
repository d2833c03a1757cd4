// Amplitude updates of the in-core correlated methods: T += G / D with
//   D1(a,i)       = Foo(i,i) - Fvv(a,a) + s
//   D2(a,b,i,j)   = Foo(i,i) + Foo(j,j) - Fvv(a,a) - Fvv(b,b) + s
//   D3(a,b,c,ijk) = Foo(i,i) + Foo(j,j) + Foo(k,k) - Fvv(a,a) - Fvv(b,b) - Fvv(c,c) + s
// each diagonal taken from the Fock block of its index's spin.
//
// The spin-orbital updates read G only at canonical elements (virtual and
// occupied indices ascending), zero every element with a repeated index and
// rewrite all signed copies, so T leaves exactly antisymmetric whatever its
// other elements held. The unrestricted doubles update projects the
// same-spin blocks onto their antisymmetric part; the restricted triples
// update restores the aab symmetry on the elements it visits only.
//
// A zero denominator gives non-finite amplitudes: choosing Fock blocks and
// shifts that keep D away from zero is the caller's duty.
//
// Tests: tests/correlation/amplitude_terms/amplitude_updates_test.cpp.
#include "correlation/amplitude_terms/amplitude_updates.hpp"

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/doubles_layouts.hpp"
#include "correlation/amplitude_terms/signed_scatter.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::at6;
using amplitude::Index;

namespace {

// T1 += G1 / D1 over one spin block.
void singles(double* T1, const double* G1, const double* Foo, const double* Fvv, double shift, Index No, Index Nv) {
  for (Index i = 0; i < No; ++i)
    for (Index a = 0; a < Nv; ++a) {
      const Index p = at2(a, i, Nv);
      T1[p] += G1[p] / (Foo[at2(i, i, No)] - Fvv[at2(a, a, Nv)] + shift);
    }
}

// T2 += G2 / D2 over every element of a block; a, i take the first Fock
// pair, b, j the second.
void doubles(double* T2, const double* G2, const double* Foo1, const double* Foo2, const double* Fvv1,
             const double* Fvv2, double shift, Index No1, Index No2, Index Nv1, Index Nv2) {
  for (Index j = 0; j < No2; ++j)
    for (Index i = 0; i < No1; ++i)
      for (Index b = 0; b < Nv2; ++b)
        for (Index a = 0; a < Nv1; ++a) {
          const Index p = at4(a, b, i, j, Nv1, Nv2, No1);
          const double d = Foo1[at2(i, i, No1)] + Foo2[at2(j, j, No2)] - Fvv1[at2(a, a, Nv1)] -
                           Fvv2[at2(b, b, Nv2)] + shift;
          T2[p] += G2[p] / d;
        }
}

// T3 += G3 / D3 over every element of a block; index n of the virtual and of
// the occupied triple takes Fock pair n.
void triples(double* T3, const double* G3, const double* const Foo[3], const double* const Fvv[3], double shift,
             const Index No[3], const Index Nv[3]) {
  for (Index k = 0; k < No[2]; ++k)
    for (Index j = 0; j < No[1]; ++j)
      for (Index i = 0; i < No[0]; ++i)
        for (Index c = 0; c < Nv[2]; ++c)
          for (Index b = 0; b < Nv[1]; ++b)
            for (Index a = 0; a < Nv[0]; ++a) {
              const Index p = at6(a, b, c, i, j, k, Nv[0], Nv[1], Nv[2], No[0], No[1]);
              const double d = Foo[0][at2(i, i, No[0])] + Foo[1][at2(j, j, No[1])] + Foo[2][at2(k, k, No[2])] -
                               Fvv[0][at2(a, a, Nv[0])] - Fvv[1][at2(b, b, Nv[1])] - Fvv[2][at2(c, c, Nv[2])] +
                               shift;
              T3[p] += G3[p] / d;
            }
}

}  // namespace

void sci_T1(double* T1, const double* G1, const double* Foo, const double* Fvv, double shift, int No, int Nv) {
  singles(T1, G1, Foo, Fvv, shift, No, Nv);
}

void rci_T1(double* T1, const double* G1, const double* Foo, const double* Fvv, double shift, int No, int Nv) {
  singles(T1, G1, Foo, Fvv, shift, No, Nv);
}

void uci_T1(double* T1a, double* T1b, const double* G1a, const double* G1b, const double* Fooa,
            const double* Foob, const double* Fvva, const double* Fvvb, double shift, int Noa, int Nob, int Nva,
            int Nvb) {
  singles(T1a, G1a, Fooa, Fvva, shift, Noa, Nva);
  singles(T1b, G1b, Foob, Fvvb, shift, Nob, Nvb);
}

void sci_T2(double* T2, const double* G2, const double* Foo, const double* Fvv, double shift, int No, int Nv) {
  const Index no = No, nv = Nv;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i <= j; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a <= b; ++a) {
          const Index abij = at4(a, b, i, j, nv, nv, no);
          double x = 0;
          if (a != b && i != j)
            x = T2[abij] + G2[abij] / (Foo[at2(i, i, no)] + Foo[at2(j, j, no)] - Fvv[at2(a, a, nv)] -
                                       Fvv[at2(b, b, nv)] + shift);
          T2[abij] = x;
          T2[at4(b, a, i, j, nv, nv, no)] = -x;
          T2[at4(a, b, j, i, nv, nv, no)] = -x;
          T2[at4(b, a, j, i, nv, nv, no)] = x;
        }
}

void rci_T2(double* T2, const double* G2, const double* Foo, const double* Fvv, double shift, int No, int Nv) {
  doubles(T2, G2, Foo, Foo, Fvv, Fvv, shift, No, No, Nv, Nv);
}

void uci_T2(double* T2aa, double* T2bb, double* T2ab, const double* G2aa, const double* G2bb, const double* G2ab,
            const double* Fooa, const double* Foob, const double* Fvva, const double* Fvvb, double shift, int Noa,
            int Nob, int Nva, int Nvb) {
  doubles(T2aa, G2aa, Fooa, Fooa, Fvva, Fvva, shift, Noa, Noa, Nva, Nva);
  doubles(T2bb, G2bb, Foob, Foob, Fvvb, Fvvb, shift, Nob, Nob, Nvb, Nvb);
  doubles(T2ab, G2ab, Fooa, Foob, Fvva, Fvvb, shift, Noa, Nob, Nva, Nvb);
  // The same-spin blocks' antisymmetric part.
  antisymmetrise_doubles(T2aa, Noa, Nva, false);
  antisymmetrise_doubles(T2bb, Nob, Nvb, false);
}

void sci_T3(double* T3, const double* G3, const double* Foo, const double* Fvv, double shift, int No, int Nv) {
  const Index no = No, nv = Nv;
  amplitude::for_canonical_triples(nv, no, [&](Index a, Index b, Index c, Index i, Index j, Index k) {
    double x = 0;
    if (a != b && b != c && i != j && j != k) {
      const Index p = at6(a, b, c, i, j, k, nv, nv, nv, no, no);
      const double d = Foo[at2(i, i, no)] + Foo[at2(j, j, no)] + Foo[at2(k, k, no)] - Fvv[at2(a, a, nv)] -
                       Fvv[at2(b, b, nv)] - Fvv[at2(c, c, nv)] + shift;
      x = T3[p] + G3[p] / d;
    }
    amplitude::scatter_triples(T3, {a, b, c}, {i, j, k}, x, nv, no);
  });
}

void rci_T3(double* T3, const double* G3, const double* Foo, const double* Fvv, double shift, int No, int Nv) {
  const Index no = No, nv = Nv;
  const double* foo[3] = {Foo, Foo, Foo};
  const double* fvv[3] = {Fvv, Fvv, Fvv};
  const Index nos[3] = {no, no, no}, nvs[3] = {nv, nv, nv};
  triples(T3, G3, foo, fvv, shift, nos, nvs);
  amplitude::for_canonical_triples(nv, no, [&](Index a, Index b, Index c, Index i, Index j, Index k) {
    const Index abcijk = at6(a, b, c, i, j, k, nv, nv, nv, no, no);
    const Index bacijk = at6(b, a, c, i, j, k, nv, nv, nv, no, no);
    const Index abcjik = at6(a, b, c, j, i, k, nv, nv, nv, no, no);
    const Index bacjik = at6(b, a, c, j, i, k, nv, nv, nv, no, no);
    const double d = T3[bacjik] + ((T3[abcijk] - T3[bacijk]) - T3[abcjik]);
    T3[abcijk] = d / 4;
    T3[bacijk] = -d / 4;
    T3[abcjik] = -d / 4;
    T3[bacjik] = d / 4;
  });
}

void uci_T3(double* T3aaa, double* T3bbb, double* T3aab, double* T3abb, const double* G3aaa,
            const double* G3bbb, const double* G3aab, const double* G3abb, const double* Fooa, const double* Foob,
            const double* Fvva, const double* Fvvb, double shift, int Noa, int Nob, int Nva, int Nvb) {
  const double* const foo[2] = {Fooa, Foob};
  const double* const fvv[2] = {Fvva, Fvvb};
  const Index no[2] = {Noa, Nob}, nv[2] = {Nva, Nvb};
  // One block a call, its three indices' spins (0 alpha, 1 beta).
  auto block = [&](double* T3, const double* G3, int s0, int s1, int s2) {
    const double* const f[3] = {foo[s0], foo[s1], foo[s2]};
    const double* const v[3] = {fvv[s0], fvv[s1], fvv[s2]};
    const Index o[3] = {no[s0], no[s1], no[s2]}, n[3] = {nv[s0], nv[s1], nv[s2]};
    triples(T3, G3, f, v, shift, o, n);
  };
  block(T3aaa, G3aaa, 0, 0, 0);
  block(T3bbb, G3bbb, 1, 1, 1);
  block(T3aab, G3aab, 0, 0, 1);
  block(T3abb, G3abb, 0, 1, 1);
}

}  // namespace qv
