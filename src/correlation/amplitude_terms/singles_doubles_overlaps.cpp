// Overlap-type products of a singles-doubles vector with T1 T2, the vector
// acting as a de-excitation (the overlap matrices of the CIS+SD and CISDSD
// subspaces, the "S12T12=" check of the CCSD drivers):
//   Y1(a,i) += 1/4 T1(a,i) sXT2 - 1/2 sum_k T1(a,k) XT2oo(i,k)
//              - 1/2 sum_c T1(c,i) XT2vv(a,c) + sum_kc X2T1(c,k) T2(a,c,i,k)
//   Y2(a,b,i,j) += sXT1 T2(a,b,i,j) + P(ab)P(ij) X1T2(a,i) T1(b,j)
//              - X1T1oo and X1T1vv dressings of T2
// with XT2oo(i,k) = sum_cdm T2(c,d,i,m) X2(c,d,k,m), XT2vv(a,c) = sum_dmn
// T2(a,d,m,n) X2(c,d,m,n), X2T1(a,i) = sum_ck X2(a,c,i,k) T1(c,k), sXT2 = tr
// XT2vv; X1T2(a,i) = sum_ck X1(c,k) T2(a,c,i,k), X1T1oo(i,m) = sum_c T1(c,i)
// X1(c,m), X1T1vv(a,e) = sum_k T1(a,k) X1(e,k), sXT1 = tr X1T1oo. The two
// halves are the gradients of one scalar, the overlap of X1 X2 with T1 T2.
// Restricted: spin sums over a closed shell (2 X(a,b,i,j) - X(b,a,i,j) on
// same-spin loops); unrestricted: the spin blocks, mixed pairs weighted 2.
// Scratch: No^2 + No Nv + Nv^2 doubles (per spin).
//
// Tests: tests/correlation/amplitude_terms/singles_doubles_overlaps_test.cpp
// (the determinant overlaps; the spin blocks; the scalar identities).
#include "correlation/amplitude_terms/singles_doubles_overlaps.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

struct D4 {
  const double* p;
  Index n1, n2, n3;
  double operator()(Index a, Index b, Index i, Index j) const { return p[at4(a, b, i, j, n1, n2, n3)]; }
};
struct M2 {
  double* p;
  Index n1;
  double& operator()(Index a, Index i) const { return p[at2(a, i, n1)]; }
};
struct C2 {
  const double* p;
  Index n1;
  double operator()(Index a, Index i) const { return p[at2(a, i, n1)]; }
};

// The singles-only dressings of the doubles half: X1T1oo, X1T1vv, and the trace.
double singles_dressings(C2 t1, C2 x1, M2 oo, M2 vv, Index no, Index nv) {
  for (Index m = 0; m < no; ++m)
    for (Index i = 0; i < no; ++i) {
      double s = 0;
      for (Index c = 0; c < nv; ++c) s += t1(c, i) * x1(c, m);
      oo(i, m) = s;
    }
  for (Index e = 0; e < nv; ++e)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s += t1(a, k) * x1(e, k);
      vv(a, e) = s;
    }
  double t = 0;
  for (Index i = 0; i < no; ++i) t += oo(i, i);
  return t;
}

// Y1 += the singles formula with T1, the two-index intermediates and the
// closing ring sum ring(a,i).
template <class Ring>
void singles_update(double* Y1, C2 t1, M2 oo, M2 vv, double sxt2, Ring ring, Index no, Index nv) {
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0.25 * t1(a, i) * sxt2, u = 0;
      for (Index k = 0; k < no; ++k) u += t1(a, k) * oo(i, k);
      for (Index c = 0; c < nv; ++c) u += t1(c, i) * vv(a, c);
      Y1[at2(a, i, nv)] += s - 0.5 * u + ring(a, i);
    }
}

// Y2 += sXT1 T2 + the products with X1T2 and T1 (exchange ones when asked)
// - the oo and vv dressings of T2; (a,i) and (b,j) may belong to different spins.
template <class T2f, class Pa, class Pb>
void doubles_update(double* Y2, T2f t2, double sxt1, Pa pa, Pb pb, bool exchange, C2 t1a, C2 t1b, M2 ooa, M2 oob,
                    M2 vva, M2 vvb, Index oa, Index ob, Index va, Index vb) {
  for (Index j = 0; j < ob; ++j)
    for (Index i = 0; i < oa; ++i)
      for (Index b = 0; b < vb; ++b)
        for (Index a = 0; a < va; ++a) {
          double s = sxt1 * t2(a, b, i, j) + pa(a, i) * t1b(b, j) + pb(b, j) * t1a(a, i);
          if (exchange) s -= pa(a, j) * t1b(b, i) + pb(b, i) * t1a(a, j);
          for (Index m = 0; m < oa; ++m) s -= ooa(i, m) * t2(a, b, m, j);
          for (Index m = 0; m < ob; ++m) s -= oob(j, m) * t2(a, b, i, m);
          for (Index e = 0; e < va; ++e) s -= vva(a, e) * t2(e, b, i, j);
          for (Index e = 0; e < vb; ++e) s -= vvb(b, e) * t2(a, e, i, j);
          Y2[at4(a, b, i, j, va, vb, oa)] += s;
        }
}

// The spin-orbital and restricted kernels: x2c and t2c give the doubles in
// the combination their loops take, f the factor of the spin sums.
template <class X2c, class T2c>
void s12t12(double* Y1, double* Y2, const double* X1, const double* T1, const double* T2, X2c x2c, T2c t2c, double f,
            Index no, Index nv) {
  const Index sizes[3] = {no * no, nv * no, nv * nv};
  double* w[3];
  double* block = arena_carve(w, 3, [&](int k) { return sizes[k]; });
  const M2 oo{w[0], no}, vo{w[1], nv}, vv{w[2], nv};
  const C2 x1{X1, nv}, t1{T1, nv};
  const D4 t2{T2, nv, nv, no};
  if (Y1) {
    for (Index k = 0; k < no; ++k)
      for (Index i = 0; i < no; ++i) {
        double s = 0;
        for (Index m = 0; m < no; ++m)
          for (Index d = 0; d < nv; ++d)
            for (Index c = 0; c < nv; ++c) s += t2(c, d, i, m) * x2c(c, d, k, m);
        oo(i, k) = f * s;
      }
    for (Index c = 0; c < nv; ++c)
      for (Index a = 0; a < nv; ++a) {
        double s = 0;
        for (Index n = 0; n < no; ++n)
          for (Index m = 0; m < no; ++m)
            for (Index d = 0; d < nv; ++d) s += t2(a, d, m, n) * x2c(c, d, m, n);
        vv(a, c) = f * s;
      }
    for (Index i = 0; i < no; ++i)
      for (Index a = 0; a < nv; ++a) {
        double s = 0;
        for (Index k = 0; k < no; ++k)
          for (Index c = 0; c < nv; ++c) s += x2c(a, c, i, k) * t1(c, k);
        vo(a, i) = s;
      }
    double sxt2 = 0;
    for (Index c = 0; c < nv; ++c) sxt2 += vv(c, c);
    singles_update(Y1, t1, oo, vv, f * sxt2, [&](Index a, Index i) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) s += vo(c, k) * t2c(a, c, i, k);
      return s;
    }, no, nv);
  }
  if (Y2) {
    for (Index i = 0; i < no; ++i)
      for (Index a = 0; a < nv; ++a) {
        double s = 0;
        for (Index k = 0; k < no; ++k)
          for (Index c = 0; c < nv; ++c) s += x1(c, k) * t2c(a, c, i, k);
        vo(a, i) = s;
      }
    const double sxt1 = f * singles_dressings(t1, x1, oo, vv, no, nv);
    doubles_update(Y2, t2, sxt1, vo, vo, f == 1, t1, t1, oo, oo, vv, vv, no, no, nv, nv);
  }
  arena_free(block);
}

}  // namespace

void sci_S12T12(double* Y1, double* Y2, const double* X1, const double* X2, const double* T1, const double* T2,
                int No, int Nv) {
  const Index no = No, nv = Nv;
  const D4 x2{X2, nv, nv, no}, t2{T2, nv, nv, no};
  s12t12(Y1, Y2, X1, T1, T2, x2, t2, 1.0, no, nv);
}

void rci_S12T12(double* Y1, double* Y2, const double* X1, const double* X2, const double* T1, const double* T2,
                int No, int Nv) {
  const Index no = No, nv = Nv;
  const D4 x2{X2, nv, nv, no}, t2{T2, nv, nv, no};
  auto x2c = [&](Index a, Index b, Index i, Index j) { return 2 * x2(a, b, i, j) - x2(b, a, i, j); };
  auto t2c = [&](Index a, Index b, Index i, Index j) { return 2 * t2(a, b, i, j) - t2(b, a, i, j); };
  s12t12(Y1, Y2, X1, T1, T2, x2c, t2c, 2.0, no, nv);
}

void uci_S12T12(double* Y1a, double* Y1b, double* Y2aa, double* Y2bb, double* Y2ab, const double* X1a,
                const double* X1b, const double* X2aa, const double* X2bb, const double* X2ab, const double* T1a,
                const double* T1b, const double* T2aa, const double* T2bb, const double* T2ab, int Noa, int Nob,
                int Nva, int Nvb) {
  const Index oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  const Index sizes[6] = {oa * oa, ob * ob, va * oa, vb * ob, va * va, vb * vb};
  double* w[6];
  double* block = arena_carve(w, 6, [&](int k) { return sizes[k]; });
  const M2 ooa{w[0], oa}, oob{w[1], ob}, voa{w[2], va}, vob{w[3], vb}, vva{w[4], va}, vvb{w[5], vb};
  const C2 x1a{X1a, va}, x1b{X1b, vb}, t1a{T1a, va}, t1b{T1b, vb};
  const D4 xaa{X2aa, va, va, oa}, xbb{X2bb, vb, vb, ob}, xab{X2ab, va, vb, oa};
  const D4 taa{T2aa, va, va, oa}, tbb{T2bb, vb, vb, ob}, tab{T2ab, va, vb, oa};
  if (Y1a) {
    for (Index k = 0; k < oa; ++k)
      for (Index i = 0; i < oa; ++i) {
        double s = 0, m2 = 0;
        for (Index m = 0; m < oa; ++m)
          for (Index d = 0; d < va; ++d)
            for (Index c = 0; c < va; ++c) s += taa(c, d, i, m) * xaa(c, d, k, m);
        for (Index m = 0; m < ob; ++m)
          for (Index d = 0; d < vb; ++d)
            for (Index c = 0; c < va; ++c) m2 += tab(c, d, i, m) * xab(c, d, k, m);
        ooa(i, k) = s + 2 * m2;
      }
    for (Index k = 0; k < ob; ++k)
      for (Index i = 0; i < ob; ++i) {
        double s = 0, m2 = 0;
        for (Index m = 0; m < ob; ++m)
          for (Index d = 0; d < vb; ++d)
            for (Index c = 0; c < vb; ++c) s += tbb(c, d, i, m) * xbb(c, d, k, m);
        for (Index m = 0; m < oa; ++m)
          for (Index d = 0; d < vb; ++d)
            for (Index c = 0; c < va; ++c) m2 += tab(c, d, m, i) * xab(c, d, m, k);
        oob(i, k) = s + 2 * m2;
      }
    for (Index c = 0; c < va; ++c)
      for (Index a = 0; a < va; ++a) {
        double s = 0, m2 = 0;
        for (Index n = 0; n < oa; ++n)
          for (Index m = 0; m < oa; ++m)
            for (Index d = 0; d < va; ++d) s += taa(a, d, m, n) * xaa(c, d, m, n);
        for (Index n = 0; n < ob; ++n)
          for (Index m = 0; m < oa; ++m)
            for (Index d = 0; d < vb; ++d) m2 += tab(a, d, m, n) * xab(c, d, m, n);
        vva(a, c) = s + 2 * m2;
      }
    for (Index c = 0; c < vb; ++c)
      for (Index a = 0; a < vb; ++a) {
        double s = 0, m2 = 0;
        for (Index n = 0; n < ob; ++n)
          for (Index m = 0; m < ob; ++m)
            for (Index d = 0; d < vb; ++d) s += tbb(d, a, m, n) * xbb(d, c, m, n);
        for (Index n = 0; n < ob; ++n)
          for (Index m = 0; m < oa; ++m)
            for (Index d = 0; d < va; ++d) m2 += tab(d, a, m, n) * xab(d, c, m, n);
        vvb(a, c) = s + 2 * m2;
      }
    for (Index i = 0; i < oa; ++i)
      for (Index a = 0; a < va; ++a) {
        double s = 0;
        for (Index k = 0; k < oa; ++k)
          for (Index c = 0; c < va; ++c) s += xaa(a, c, i, k) * t1a(c, k);
        for (Index k = 0; k < ob; ++k)
          for (Index c = 0; c < vb; ++c) s += xab(a, c, i, k) * t1b(c, k);
        voa(a, i) = s;
      }
    for (Index i = 0; i < ob; ++i)
      for (Index a = 0; a < vb; ++a) {
        double s = 0;
        for (Index k = 0; k < ob; ++k)
          for (Index c = 0; c < vb; ++c) s += xbb(a, c, i, k) * t1b(c, k);
        for (Index k = 0; k < oa; ++k)
          for (Index c = 0; c < va; ++c) s += xab(c, a, k, i) * t1a(c, k);
        vob(a, i) = s;
      }
    double sxt2 = 0;
    for (Index c = 0; c < va; ++c) sxt2 += vva(c, c);
    for (Index c = 0; c < vb; ++c) sxt2 += vvb(c, c);
    singles_update(Y1a, t1a, ooa, vva, sxt2, [&](Index a, Index i) {
      double s = 0;
      for (Index k = 0; k < oa; ++k)
        for (Index c = 0; c < va; ++c) s += voa(c, k) * taa(a, c, i, k);
      for (Index k = 0; k < ob; ++k)
        for (Index c = 0; c < vb; ++c) s += vob(c, k) * tab(a, c, i, k);
      return s;
    }, oa, va);
    singles_update(Y1b, t1b, oob, vvb, sxt2, [&](Index a, Index i) {
      double s = 0;
      for (Index k = 0; k < ob; ++k)
        for (Index c = 0; c < vb; ++c) s += vob(c, k) * tbb(a, c, i, k);
      for (Index k = 0; k < oa; ++k)
        for (Index c = 0; c < va; ++c) s += voa(c, k) * tab(c, a, k, i);
      return s;
    }, ob, vb);
  }
  if (Y2aa) {
    for (Index i = 0; i < oa; ++i)
      for (Index a = 0; a < va; ++a) {
        double s = 0;
        for (Index k = 0; k < oa; ++k)
          for (Index c = 0; c < va; ++c) s += x1a(c, k) * taa(a, c, i, k);
        for (Index k = 0; k < ob; ++k)
          for (Index c = 0; c < vb; ++c) s += x1b(c, k) * tab(a, c, i, k);
        voa(a, i) = s;
      }
    for (Index i = 0; i < ob; ++i)
      for (Index a = 0; a < vb; ++a) {
        double s = 0;
        for (Index k = 0; k < ob; ++k)
          for (Index c = 0; c < vb; ++c) s += x1b(c, k) * tbb(a, c, i, k);
        for (Index k = 0; k < oa; ++k)
          for (Index c = 0; c < va; ++c) s += x1a(c, k) * tab(c, a, k, i);
        vob(a, i) = s;
      }
    const double sxt1 = singles_dressings(t1a, x1a, ooa, vva, oa, va) + singles_dressings(t1b, x1b, oob, vvb, ob, vb);
    doubles_update(Y2aa, taa, sxt1, voa, voa, true, t1a, t1a, ooa, ooa, vva, vva, oa, oa, va, va);
    doubles_update(Y2bb, tbb, sxt1, vob, vob, true, t1b, t1b, oob, oob, vvb, vvb, ob, ob, vb, vb);
    doubles_update(Y2ab, tab, sxt1, voa, vob, false, t1a, t1b, ooa, oob, vva, vvb, oa, ob, va, vb);
  }
  arena_free(block);
}

}  // namespace qv
