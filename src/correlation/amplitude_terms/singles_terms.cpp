// Singles into singles, G1 += H T1.
//   sci_H1T1: G1(a,i) += Fvv(a,c) T1(c,i) - Foo(i,k) T1(a,k) - Rvovo(a,k,c,i) T1(c,k)
//             (Rvovo(p,q,r,s) = <pq||rs>, so the last term is <ak||ic> T1(c,k))
//   rci_H1T1: G1(a,i) += Fvv(c,a) T1(c,i) - Foo(k,i) T1(a,k)
//                        + (2 Rvvoo(a,c,i,k) - Rvovo(c,i,a,k)) T1(c,k)
//             over plain <pq|rs> blocks: the alpha singles of the spin-orbital term
//   uci_H1T1: the same per spin, same-spin exchange from the antisymmetrised
//             Rvovoaa/bb blocks, the other spin through Rvvooab
//   oci_H1T1: the Fock part of the open-shell singles (closed d, open s,
//             virtual v orbitals); with symmetric Fock blocks its matrix is
//             symmetric
// Summation over repeated indices; c, d virtual, k occupied. Fock indices
// of the restricted and unrestricted forms are transposed against the
// spin-orbital one; they agree for symmetric Fock blocks.
//
// Tests: tests/correlation/amplitude_terms/singles_terms_test.cpp (slow
// references over full index ranges, the restricted and unrestricted forms
// against the spin-orbital one on spin-orbital images).
#include "correlation/amplitude_terms/singles_terms.hpp"

#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

// G1(a,i) += sum_c Fvv(c,a) T1(c,i) - sum_k Foo(k,i) T1(a,k), each block if given.
void fock_singles(double* G1, const double* T1, const double* Foo, const double* Fvv, Index No, Index Nv) {
  for (Index i = 0; i < No; ++i)
    for (Index a = 0; a < Nv; ++a) {
      double x = G1[at2(a, i, Nv)];
      if (Fvv)
        for (Index c = 0; c < Nv; ++c) x += Fvv[at2(c, a, Nv)] * T1[at2(c, i, Nv)];
      if (Foo)
        for (Index k = 0; k < No; ++k) x -= Foo[at2(k, i, No)] * T1[at2(a, k, Nv)];
      G1[at2(a, i, Nv)] = x;
    }
}

}  // namespace

void sci_H1T1(double* G1, const double* T1, const double* Foo, const double* Fvv, const double* Rvovo, int No,
              int Nv) {
  const Index no = No, nv = Nv;
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double x = G1[at2(a, i, nv)];
      if (Fvv)
        for (Index c = 0; c < nv; ++c) x += Fvv[at2(a, c, nv)] * T1[at2(c, i, nv)];
      if (Foo)
        for (Index k = 0; k < no; ++k) x -= Foo[at2(i, k, no)] * T1[at2(a, k, nv)];
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) x -= Rvovo[at4(a, k, c, i, nv, no, nv)] * T1[at2(c, k, nv)];
      G1[at2(a, i, nv)] = x;
    }
}

void rci_H1T1(double* G1, const double* T1, const double* Foo, const double* Fvv, const double* Rvovo,
              const double* Rvvoo, int No, int Nv) {
  const Index no = No, nv = Nv;
  fock_singles(G1, T1, Foo, Fvv, no, nv);
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double x = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c)
          x += (2 * Rvvoo[at4(a, c, i, k, nv, nv, no)] - Rvovo[at4(c, i, a, k, nv, no, nv)]) * T1[at2(c, k, nv)];
      G1[at2(a, i, nv)] += x;
    }
}

void rci_h11T(double* G1, const double* T1, const double* Foo, const double* Fvv, int No, int Nv) {
  fock_singles(G1, T1, Foo, Fvv, No, Nv);
}

void uci_H1T1(double* G1a, double* G1b, const double* T1a, const double* T1b, const double* Fooa, const double* Foob,
              const double* Fvva, const double* Fvvb, const double* Rvovoaa, const double* Rvovobb,
              const double* Rvvooab, int Noa, int Nob, int Nva, int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  fock_singles(G1a, T1a, Fooa, Fvva, oa, va);
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      double x = 0;
      for (Index k = 0; k < oa; ++k)
        for (Index c = 0; c < va; ++c) x -= Rvovoaa[at4(c, i, a, k, va, oa, va)] * T1a[at2(c, k, va)];
      for (Index k = 0; k < ob; ++k)
        for (Index c = 0; c < vb; ++c) x += Rvvooab[at4(a, c, i, k, va, vb, oa)] * T1b[at2(c, k, vb)];
      G1a[at2(a, i, va)] += x;
    }
  fock_singles(G1b, T1b, Foob, Fvvb, ob, vb);
  for (Index i = 0; i < ob; ++i)
    for (Index a = 0; a < vb; ++a) {
      double x = 0;
      for (Index k = 0; k < ob; ++k)
        for (Index c = 0; c < vb; ++c) x -= Rvovobb[at4(c, i, a, k, vb, ob, vb)] * T1b[at2(c, k, vb)];
      for (Index k = 0; k < oa; ++k)
        for (Index c = 0; c < va; ++c) x += Rvvooab[at4(c, a, k, i, va, vb, oa)] * T1a[at2(c, k, va)];
      G1b[at2(a, i, vb)] += x;
    }
}

void oci_H1T1(double* Gsd, double* Gvda, double* Gvdb, double* Gvsa, const double* Tsd, const double* Tvda,
              const double* Tvdb, const double* Tvsa, const double* Fdda, const double* Fddb, const double* Fsda,
              const double* Fssa, const double* Fssb, const double* Fvsb, const double* Fvva, const double* Fvvb,
              int Nd, int Ns, int Nv) {
  const Index nd = Nd, ns = Ns, nv = Nv;
  // The alpha blocks couple through -Fsda, the beta blocks through +Fvsb.
  for (Index i = 0; i < nd; ++i)
    for (Index t = 0; t < ns; ++t) {
      double x = 0;
      for (Index k = 0; k < nd; ++k) x -= Fddb[at2(i, k, nd)] * Tsd[at2(t, k, ns)];
      for (Index u = 0; u < ns; ++u) x += Fssb[at2(t, u, ns)] * Tsd[at2(u, i, ns)];
      for (Index a = 0; a < nv; ++a) x += Fvsb[at2(a, t, nv)] * Tvdb[at2(a, i, nv)];
      Gsd[at2(t, i, ns)] += x;
    }
  for (Index i = 0; i < nd; ++i)
    for (Index a = 0; a < nv; ++a) {
      double x = 0;
      for (Index k = 0; k < nd; ++k) x -= Fdda[at2(i, k, nd)] * Tvda[at2(a, k, nv)];
      for (Index c = 0; c < nv; ++c) x += Fvva[at2(a, c, nv)] * Tvda[at2(c, i, nv)];
      for (Index t = 0; t < ns; ++t) x -= Fsda[at2(t, i, ns)] * Tvsa[at2(a, t, nv)];
      Gvda[at2(a, i, nv)] += x;
    }
  for (Index i = 0; i < nd; ++i)
    for (Index a = 0; a < nv; ++a) {
      double x = 0;
      for (Index k = 0; k < nd; ++k) x -= Fddb[at2(i, k, nd)] * Tvdb[at2(a, k, nv)];
      for (Index c = 0; c < nv; ++c) x += Fvvb[at2(a, c, nv)] * Tvdb[at2(c, i, nv)];
      for (Index t = 0; t < ns; ++t) x += Fvsb[at2(a, t, nv)] * Tsd[at2(t, i, ns)];
      Gvdb[at2(a, i, nv)] += x;
    }
  for (Index t = 0; t < ns; ++t)
    for (Index a = 0; a < nv; ++a) {
      double x = 0;
      for (Index u = 0; u < ns; ++u) x -= Fssa[at2(t, u, ns)] * Tvsa[at2(a, u, nv)];
      for (Index c = 0; c < nv; ++c) x += Fvva[at2(a, c, nv)] * Tvsa[at2(c, t, nv)];
      for (Index k = 0; k < nd; ++k) x -= Fsda[at2(t, k, ns)] * Tvda[at2(a, k, nv)];
      Gvsa[at2(a, t, nv)] += x;
    }
}

}  // namespace qv
