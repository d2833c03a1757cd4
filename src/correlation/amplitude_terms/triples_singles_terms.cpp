// Singles-triples couplings through Rvvoo alone.
//   H3T1: G3(a,b,c,i,j,k) += sum over the cyclic rotations (x,y,z) of (a,b,c)
//         and (p,q,r) of (i,j,k) of T1(x,p) Rvvoo(y,z,q,r), the antisymmetrised
//         product for antisymmetric Rvvoo; spin-orbital on canonical elements
//         with 36 signed copies, the unrestricted and restricted forms on every
//         element of their blocks (aab: a, b, i, j of one spin, c, k of the other)
//   H1T3: G1(a,i) += 1/4 sum T3(a,b,c,i,j,k) Rvvoo(b,c,j,k) (same-spin parts),
//         the mixed parts without the 1/4
// The restricted forms are the aab and alpha blocks with the same-spin
// integrals Rvvoo(a,b,i,j) - Rvvoo(b,a,i,j) and amplitudes
// T3(a,b,c,..) - T3(c,b,a,..) - T3(a,c,b,..), T3abb(a,b,c,i,j,k) = T3(b,c,a,j,k,i).
//
// Tests: tests/correlation/amplitude_terms/triples_singles_terms_test.cpp
// (the two directions adjoint, the unrestricted blocks against the
// spin-orbital result, the restricted against the unrestricted on closed shells).
#include "correlation/amplitude_terms/triples_singles_terms.hpp"

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/signed_scatter.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::at6;
using amplitude::Index;

namespace {

// The nine-term antisymmetrised product of one same-spin triple.
double cyclic_h3t1(const double* T1, const double* R, Index a, Index b, Index c, Index i, Index j, Index k, Index No,
                   Index Nv) {
  const Index v[3] = {a, b, c}, o[3] = {i, j, k};
  double u = 0;
  for (int q = 0; q < 3; ++q)
    for (int p = 0; p < 3; ++p)
      u += T1[at2(v[p], o[q], Nv)] *
           R[at4(v[(p + 1) % 3], v[(p + 2) % 3], o[(q + 1) % 3], o[(q + 2) % 3], Nv, Nv, No)];
  return u;
}

void same_spin_block_h3t1(double* G3, const double* T1, const double* R, Index No, Index Nv) {
  for (Index k = 0; k < No; ++k)
    for (Index j = 0; j < No; ++j)
      for (Index i = 0; i < No; ++i)
        for (Index c = 0; c < Nv; ++c)
          for (Index b = 0; b < Nv; ++b)
            for (Index a = 0; a < Nv; ++a)
              G3[at6(a, b, c, i, j, k, Nv, Nv, Nv, No, No)] += cyclic_h3t1(T1, R, a, b, c, i, j, k, No, Nv);
}

}  // namespace

void sci_H3T1(double* G3, const double* T1, const double* Rvvoo, int No, int Nv) {
  const Index no = No, nv = Nv;
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j <= k; ++j)
      for (Index i = 0; i <= j; ++i)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b <= c; ++b)
            for (Index a = 0; a <= b; ++a) {
              double x = G3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] + cyclic_h3t1(T1, Rvvoo, a, b, c, i, j, k, no, nv);
              if (a == b || b == c || i == j || j == k) x = 0;
              amplitude::scatter_triples(G3, {a, b, c}, {i, j, k}, x, nv, no);
            }
}

void uci_H3T1(double* G3aaa, double* G3bbb, double* G3aab, double* G3abb, const double* T1a, const double* T1b,
              const double* Rvvooaa, const double* Rvvoobb, const double* Rvvooab, int Noa, int Nob, int Nva,
              int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  same_spin_block_h3t1(G3aaa, T1a, Rvvooaa, oa, va);
  same_spin_block_h3t1(G3bbb, T1b, Rvvoobb, ob, vb);
  auto t1a = [&](Index a, Index i) { return T1a[at2(a, i, va)]; };
  auto t1b = [&](Index a, Index i) { return T1b[at2(a, i, vb)]; };
  auto rab = [&](Index a, Index b, Index i, Index j) { return Rvvooab[at4(a, b, i, j, va, vb, oa)]; };
  for (Index k = 0; k < ob; ++k)
    for (Index j = 0; j < oa; ++j)
      for (Index i = 0; i < oa; ++i)
        for (Index c = 0; c < vb; ++c)
          for (Index b = 0; b < va; ++b)
            for (Index a = 0; a < va; ++a)
              G3aab[at6(a, b, c, i, j, k, va, va, vb, oa, oa)] +=
                  t1b(c, k) * Rvvooaa[at4(a, b, i, j, va, va, oa)] + t1a(a, i) * rab(b, c, j, k) -
                  t1a(b, i) * rab(a, c, j, k) - t1a(a, j) * rab(b, c, i, k) + t1a(b, j) * rab(a, c, i, k);
  for (Index k = 0; k < ob; ++k)
    for (Index j = 0; j < ob; ++j)
      for (Index i = 0; i < oa; ++i)
        for (Index c = 0; c < vb; ++c)
          for (Index b = 0; b < vb; ++b)
            for (Index a = 0; a < va; ++a)
              G3abb[at6(a, b, c, i, j, k, va, vb, vb, oa, ob)] +=
                  t1a(a, i) * Rvvoobb[at4(b, c, j, k, vb, vb, ob)] + t1b(c, k) * rab(a, b, i, j) -
                  t1b(b, k) * rab(a, c, i, j) - t1b(c, j) * rab(a, b, i, k) + t1b(b, j) * rab(a, c, i, k);
}

void rci_H3T1(double* G3, const double* T1, const double* Rvvoo, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto t = [&](Index a, Index i) { return T1[at2(a, i, nv)]; };
  auto r = [&](Index a, Index b, Index i, Index j) { return Rvvoo[at4(a, b, i, j, nv, nv, no)]; };
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b < nv; ++b)
            for (Index a = 0; a < nv; ++a)
              G3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] +=
                  t(c, k) * (r(a, b, i, j) - r(b, a, i, j)) + t(a, i) * r(b, c, j, k) - t(b, i) * r(a, c, j, k) -
                  t(a, j) * r(b, c, i, k) + t(b, j) * r(a, c, i, k);
}

void sci_H1T3(double* G1, const double* T3, const double* Rvvoo, int No, int Nv) {
  const Index no = No, nv = Nv;
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index j = 0; j < no; ++j)
          for (Index c = 0; c < nv; ++c)
            for (Index b = 0; b < nv; ++b)
              s += T3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] * Rvvoo[at4(b, c, j, k, nv, nv, no)];
      G1[at2(a, i, nv)] += 0.25 * s;
    }
}

void uci_H1T3(double* G1a, double* G1b, const double* T3aaa, const double* T3bbb, const double* T3aab,
              const double* T3abb, const double* Rvvooaa, const double* Rvvoobb, const double* Rvvooab, int Noa,
              int Nob, int Nva, int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  for (Index i = 0; i < oa; ++i)
    for (Index a = 0; a < va; ++a) {
      double same = 0, mixed = 0;
      for (Index k = 0; k < oa; ++k)
        for (Index j = 0; j < oa; ++j)
          for (Index c = 0; c < va; ++c)
            for (Index b = 0; b < va; ++b)
              same += T3aaa[at6(a, b, c, i, j, k, va, va, va, oa, oa)] * Rvvooaa[at4(b, c, j, k, va, va, oa)];
      for (Index k = 0; k < ob; ++k)
        for (Index j = 0; j < ob; ++j)
          for (Index c = 0; c < vb; ++c)
            for (Index b = 0; b < vb; ++b)
              same += T3abb[at6(a, b, c, i, j, k, va, vb, vb, oa, ob)] * Rvvoobb[at4(b, c, j, k, vb, vb, ob)];
      for (Index k = 0; k < ob; ++k)
        for (Index j = 0; j < oa; ++j)
          for (Index c = 0; c < vb; ++c)
            for (Index b = 0; b < va; ++b)
              mixed += T3aab[at6(a, b, c, i, j, k, va, va, vb, oa, oa)] * Rvvooab[at4(b, c, j, k, va, vb, oa)];
      G1a[at2(a, i, va)] += 0.25 * same;
      G1a[at2(a, i, va)] += mixed;
    }
  for (Index i = 0; i < ob; ++i)
    for (Index a = 0; a < vb; ++a) {
      double same = 0, mixed = 0;
      for (Index k = 0; k < oa; ++k)
        for (Index j = 0; j < oa; ++j)
          for (Index c = 0; c < va; ++c)
            for (Index b = 0; b < va; ++b)
              same += T3aab[at6(b, c, a, j, k, i, va, va, vb, oa, oa)] * Rvvooaa[at4(b, c, j, k, va, va, oa)];
      for (Index k = 0; k < ob; ++k)
        for (Index j = 0; j < ob; ++j)
          for (Index c = 0; c < vb; ++c)
            for (Index b = 0; b < vb; ++b)
              same += T3bbb[at6(a, b, c, i, j, k, vb, vb, vb, ob, ob)] * Rvvoobb[at4(b, c, j, k, vb, vb, ob)];
      for (Index k = 0; k < ob; ++k)
        for (Index j = 0; j < oa; ++j)
          for (Index c = 0; c < vb; ++c)
            for (Index b = 0; b < va; ++b)
              mixed += T3abb[at6(b, a, c, j, i, k, va, vb, vb, oa, ob)] * Rvvooab[at4(b, c, j, k, va, vb, oa)];
      G1b[at2(a, i, vb)] += 0.25 * same;
      G1b[at2(a, i, vb)] += mixed;
    }
}

void rci_H1T3(double* G1, const double* T3, const double* Rvvoo, int No, int Nv) {
  const Index no = No, nv = Nv;
  auto t = [&](Index a, Index b, Index c, Index i, Index j, Index k) {
    return T3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)];
  };
  auto r = [&](Index a, Index b, Index i, Index j) { return Rvvoo[at4(a, b, i, j, nv, nv, no)]; };
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s1 = 0, s2 = 0, m = 0;
      for (Index k = 0; k < no; ++k)
        for (Index j = 0; j < no; ++j)
          for (Index c = 0; c < nv; ++c)
            for (Index b = 0; b < nv; ++b) {
              const double same = r(b, c, j, k) - r(c, b, j, k);
              s1 += (t(a, b, c, i, j, k) - t(c, b, a, i, j, k) - t(a, c, b, i, j, k)) * same;
              s2 += t(b, c, a, j, k, i) * same;
              m += t(a, b, c, i, j, k) * r(b, c, j, k);
            }
      G1[at2(a, i, nv)] += 0.25 * (s1 + s2);
      G1[at2(a, i, nv)] += m;
    }
}

}  // namespace qv
