// The singles projection of H T1 T2 (a triple excitation brought down two
// levels, so only Rvvoo enters), in the complete, unlinked form:
//   Y1(a,i) += x [ T1(a,i) E2 - sum_k Qoo(k,i) T1(a,k) - sum_e Qvv(e,a) T1(e,i)
//                  + sum_kc T2(a,c,i,k) Qvo(c,k) ]
// with Qoo(j,i) = 1/2 sum_kcd T2(c,d,i,k) V(c,d,j,k), Qvv(e,a) = 1/2
// sum_ckl T2(a,c,l,k) V(e,c,l,k), Qvo(c,k) = sum_ld T1(d,l) V(c,d,k,l) and
// E2 = 1/2 tr Qoo. The restricted form replaces the loops over a closed
// pair by 2 X(p,q,r,s) - X(q,p,r,s) and drops the factors 1/2; the
// unrestricted one adds the alpha-beta contractions with factor 1.
// Scratch from the arena: No^2 + No Nv + Nv^2 doubles (per spin).
// Cost No^2 Nv^3 + No^3 Nv^2.
//
// Tests: tests/correlation/amplitude_terms/singles_doubles_singles_test.cpp
// (the determinant projection, the closed-shell and the spin blocks).
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

// The shared steps; t2c(a,b,i,j) and vq(a,b,i,j) give the doubles and the
// integrals in the combination each contraction takes, h the pair factor.
template <class T2c, class V, class Vq>
void h1t12(double* Y1, const double* T1, T2c t2c, V v, Vq vq, double h, double x, Index no, Index nv) {
  if (no <= 0 || nv <= 0) return;
  double* w[3];
  const Index sizes[3] = {no * no, nv * no, nv * nv};
  double* block = arena_carve(w, 3, [&](int k) { return sizes[k]; });
  double *Qoo = w[0], *Qvo = w[1], *Qvv = w[2];
  for (Index i = 0; i < no; ++i)
    for (Index j = 0; j < no; ++j) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index d = 0; d < nv; ++d)
          for (Index c = 0; c < nv; ++c) s += t2c(c, d, i, k) * v(c, d, j, k);
      Qoo[at2(j, i, no)] = h * s;
    }
  for (Index a = 0; a < nv; ++a)
    for (Index e = 0; e < nv; ++e) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index l = 0; l < no; ++l)
          for (Index c = 0; c < nv; ++c) s += t2c(a, c, l, k) * v(e, c, l, k);
      Qvv[at2(e, a, nv)] = h * s;
    }
  for (Index k = 0; k < no; ++k)
    for (Index c = 0; c < nv; ++c) {
      double s = 0;
      for (Index l = 0; l < no; ++l)
        for (Index d = 0; d < nv; ++d) s += T1[at2(d, l, nv)] * vq(c, d, k, l);
      Qvo[at2(c, k, nv)] = s;
    }
  double e2 = 0;
  for (Index i = 0; i < no; ++i) e2 += Qoo[at2(i, i, no)];
  e2 *= h;
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = T1[at2(a, i, nv)] * e2;
      for (Index k = 0; k < no; ++k) s -= Qoo[at2(k, i, no)] * T1[at2(a, k, nv)];
      for (Index e = 0; e < nv; ++e) s -= Qvv[at2(e, a, nv)] * T1[at2(e, i, nv)];
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) s += t2c(a, c, i, k) * Qvo[at2(c, k, nv)];
      Y1[at2(a, i, nv)] += x * s;
    }
  arena_free(block);
}

}  // namespace

void sci_H1T12(double* Y1, const double* T1, const double* T2, const double* Rvvoo, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto t2 = [&](Index a, Index b, Index i, Index j) { return T2[at4(a, b, i, j, nv, nv, no)]; };
  auto v = [&](Index a, Index b, Index i, Index j) { return Rvvoo[at4(a, b, i, j, nv, nv, no)]; };
  h1t12(Y1, T1, t2, v, v, 0.5, x, no, nv);
}

void rci_H1T12(double* Y1, const double* T1, const double* T2, const double* Rvvoo, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto t2 = [&](Index a, Index b, Index i, Index j) {
    return 2 * T2[at4(a, b, i, j, nv, nv, no)] - T2[at4(b, a, i, j, nv, nv, no)];
  };
  auto v = [&](Index a, Index b, Index i, Index j) { return Rvvoo[at4(a, b, i, j, nv, nv, no)]; };
  auto vq = [&](Index a, Index b, Index i, Index j) {
    return 2 * Rvvoo[at4(a, b, i, j, nv, nv, no)] - Rvvoo[at4(b, a, i, j, nv, nv, no)];
  };
  h1t12(Y1, T1, t2, v, vq, 1.0, x, no, nv);
}

void uci_H1T12(double* Y1a, double* Y1b, const double* T1a, const double* T1b, const double* T2aa,
               const double* T2bb, const double* T2ab, const double* Rvvooaa, const double* Rvvoobb,
               const double* Rvvooab, double x, int Noa, int Nob, int Nva, int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  const Index sizes[6] = {oa * oa, ob * ob, va * oa, vb * ob, va * va, vb * vb};
  double* w[6];
  double* block = arena_carve(w, 6, [&](int k) { return sizes[k]; });
  double *Qooa = w[0], *Qoob = w[1], *Qvoa = w[2], *Qvob = w[3], *Qvva = w[4], *Qvvb = w[5];
  auto taa = [&](Index a, Index b, Index i, Index j) { return T2aa[at4(a, b, i, j, va, va, oa)]; };
  auto tbb = [&](Index a, Index b, Index i, Index j) { return T2bb[at4(a, b, i, j, vb, vb, ob)]; };
  auto tab = [&](Index a, Index b, Index i, Index j) { return T2ab[at4(a, b, i, j, va, vb, oa)]; };
  auto vaa = [&](Index a, Index b, Index i, Index j) { return Rvvooaa[at4(a, b, i, j, va, va, oa)]; };
  auto vbb = [&](Index a, Index b, Index i, Index j) { return Rvvoobb[at4(a, b, i, j, vb, vb, ob)]; };
  auto vab = [&](Index a, Index b, Index i, Index j) { return Rvvooab[at4(a, b, i, j, va, vb, oa)]; };

  for (Index i = 0; i < oa; ++i)
    for (Index j = 0; j < oa; ++j) {
      double s = 0, m = 0;
      for (Index k = 0; k < oa; ++k)
        for (Index d = 0; d < va; ++d)
          for (Index c = 0; c < va; ++c) s += taa(c, d, i, k) * vaa(c, d, j, k);
      for (Index k = 0; k < ob; ++k)
        for (Index d = 0; d < vb; ++d)
          for (Index c = 0; c < va; ++c) m += tab(c, d, i, k) * vab(c, d, j, k);
      Qooa[at2(j, i, oa)] = 0.5 * s + m;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index j = 0; j < ob; ++j) {
      double s = 0, m = 0;
      for (Index k = 0; k < ob; ++k)
        for (Index d = 0; d < vb; ++d)
          for (Index c = 0; c < vb; ++c) s += tbb(c, d, i, k) * vbb(c, d, j, k);
      for (Index k = 0; k < oa; ++k)
        for (Index d = 0; d < vb; ++d)
          for (Index c = 0; c < va; ++c) m += tab(c, d, k, i) * vab(c, d, k, j);
      Qoob[at2(j, i, ob)] = 0.5 * s + m;
    }
  for (Index a = 0; a < va; ++a)
    for (Index e = 0; e < va; ++e) {
      double s = 0, m = 0;
      for (Index k = 0; k < oa; ++k)
        for (Index l = 0; l < oa; ++l)
          for (Index c = 0; c < va; ++c) s += taa(a, c, l, k) * vaa(e, c, l, k);
      for (Index k = 0; k < ob; ++k)
        for (Index l = 0; l < oa; ++l)
          for (Index c = 0; c < vb; ++c) m += tab(a, c, l, k) * vab(e, c, l, k);
      Qvva[at2(e, a, va)] = 0.5 * s + m;
    }
  for (Index a = 0; a < vb; ++a)
    for (Index e = 0; e < vb; ++e) {
      double s = 0, m = 0;
      for (Index k = 0; k < ob; ++k)
        for (Index l = 0; l < ob; ++l)
          for (Index c = 0; c < vb; ++c) s += tbb(a, c, l, k) * vbb(e, c, l, k);
      for (Index l = 0; l < ob; ++l)
        for (Index k = 0; k < oa; ++k)
          for (Index c = 0; c < va; ++c) m += tab(c, a, k, l) * vab(c, e, k, l);
      Qvvb[at2(e, a, vb)] = 0.5 * s + m;
    }
  for (Index k = 0; k < oa; ++k)
    for (Index c = 0; c < va; ++c) {
      double s = 0;
      for (Index l = 0; l < oa; ++l)
        for (Index d = 0; d < va; ++d) s += T1a[at2(d, l, va)] * vaa(c, d, k, l);
      for (Index l = 0; l < ob; ++l)
        for (Index d = 0; d < vb; ++d) s += T1b[at2(d, l, vb)] * vab(c, d, k, l);
      Qvoa[at2(c, k, va)] = s;
    }
  for (Index k = 0; k < ob; ++k)
    for (Index c = 0; c < vb; ++c) {
      double s = 0;
      for (Index l = 0; l < ob; ++l)
        for (Index d = 0; d < vb; ++d) s += T1b[at2(d, l, vb)] * vbb(c, d, k, l);
      for (Index l = 0; l < oa; ++l)
        for (Index d = 0; d < va; ++d) s += T1a[at2(d, l, va)] * vab(d, c, l, k);
      Qvob[at2(c, k, vb)] = s;
    }
  double e2 = 0;
  for (Index i = 0; i < oa; ++i) e2 += 0.5 * Qooa[at2(i, i, oa)];
  for (Index i = 0; i < ob; ++i) e2 += 0.5 * Qoob[at2(i, i, ob)];

  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      double s = T1a[at2(a, i, va)] * e2;
      for (Index k = 0; k < oa; ++k) s -= Qooa[at2(k, i, oa)] * T1a[at2(a, k, va)];
      for (Index e = 0; e < va; ++e) s -= Qvva[at2(e, a, va)] * T1a[at2(e, i, va)];
      for (Index k = 0; k < oa; ++k)
        for (Index c = 0; c < va; ++c) s += taa(a, c, i, k) * Qvoa[at2(c, k, va)];
      for (Index k = 0; k < ob; ++k)
        for (Index c = 0; c < vb; ++c) s += tab(a, c, i, k) * Qvob[at2(c, k, vb)];
      Y1a[at2(a, i, va)] += x * s;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index a = 0; a < vb; ++a) {
      double s = T1b[at2(a, i, vb)] * e2;
      for (Index k = 0; k < ob; ++k) s -= Qoob[at2(k, i, ob)] * T1b[at2(a, k, vb)];
      for (Index e = 0; e < vb; ++e) s -= Qvvb[at2(e, a, vb)] * T1b[at2(e, i, vb)];
      for (Index k = 0; k < ob; ++k)
        for (Index c = 0; c < vb; ++c) s += tbb(a, c, i, k) * Qvob[at2(c, k, vb)];
      for (Index k = 0; k < oa; ++k)
        for (Index c = 0; c < va; ++c) s += tab(c, a, k, i) * Qvoa[at2(c, k, va)];
      Y1b[at2(a, i, vb)] += x * s;
    }
  arena_free(block);
}

}  // namespace qv
