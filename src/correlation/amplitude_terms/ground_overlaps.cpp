// sci_H12T12 (hamiltonian_overlaps.hpp) in the two calls per sigma vector
// of a run on fixed ground-state T1, T2: Y += <X| H (T1' T2') |0> with X =
// (T1, T2) and (T1', T2') = (T1, x2), then (x1, T2). The images of T1 and
// of T2 through H do not change; they are formed once and the first call
// forms only the image of x2, the second those of x1. Every loop is the
// generated kernel's own, in its order, so each element gets the same bits.
#include "correlation/amplitude_terms/ground_overlaps.hpp"

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "runtime/arena.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

// The images of the singles T1 (HT1, HT1vooo, HT1vvvo), as sci_H12T12 forms them.
void h12t12_singles_images(const double* T1, const double* Foo, const double* Fvv, const double* Roooo,
                           const double* Rvovo, const double* Rvvvv, double* HT1, double* HT1vooo, double* HT1vvvo,
                           Index no, Index nv) {
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s1 = 0;
      for (Index c = 0; c < nv; ++c) s1 += (Fvv ? Fvv[at2(a, c, nv)] : 0.0) * T1[at2(c, i, nv)];
      double s2 = 0;
      for (Index k = 0; k < no; ++k) s2 += (Foo ? Foo[at2(i, k, no)] : 0.0) * T1[at2(a, k, nv)];
      double s3 = 0;
      for (Index c = 0; c < nv; ++c)
        for (Index k = 0; k < no; ++k) s3 += Rvovo[at4(a, k, c, i, nv, no, nv)] * T1[at2(c, k, nv)];
      double x = s1 - s2 - s3;
      HT1[at2(a, i, nv)] = x;
    }
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s1 = 0;
          for (Index d = 0; d < nv; ++d) s1 += Rvvvv[at4(a, b, c, d, nv, nv, nv)] * T1[at2(d, i, nv)];
          double s2 = 0;
          for (Index m = 0; m < no; ++m)
            s2 += T1[at2(a, m, nv)] * Rvovo[at4(b, m, c, i, nv, no, nv)] -
                  T1[at2(b, m, nv)] * Rvovo[at4(a, m, c, i, nv, no, nv)];
          double x = s1 + s2;
          HT1vvvo[at4(a, b, c, i, nv, nv, nv)] = x;
        }
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index k = 0; k < no; ++k)
        for (Index a = 0; a < nv; ++a) {
          double s1 = 0;
          for (Index l = 0; l < no; ++l) s1 += T1[at2(a, l, nv)] * Roooo[at4(l, k, i, j, no, no, no)];
          double s2 = 0;
          for (Index d = 0; d < nv; ++d)
            s2 += T1[at2(d, j, nv)] * Rvovo[at4(a, k, d, i, nv, no, nv)] -
                  T1[at2(d, i, nv)] * Rvovo[at4(a, k, d, j, nv, no, nv)];
          double x = s1 + s2;
          HT1vooo[at4(a, k, i, j, nv, no, no)] = x;
        }
}

// The image HT2 of the doubles T2, as sci_H12T12 forms it.
void h12t12_doubles_image(const double* T2, const double* Foo, const double* Fvv, const double* Roooo,
                          const double* Rvovo, const double* Rvvvv, double* HT2, Index no, Index nv) {
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s1 = 0;
          for (Index e = 0; e < nv; ++e)
            s1 += (Fvv ? Fvv[at2(a, e, nv)] : 0.0) * T2[at4(e, b, i, j, nv, nv, no)] +
                  (Fvv ? Fvv[at2(b, e, nv)] : 0.0) * T2[at4(a, e, i, j, nv, nv, no)];
          double s2 = 0;
          for (Index m = 0; m < no; ++m)
            s2 += (Foo ? Foo[at2(i, m, no)] : 0.0) * T2[at4(a, b, m, j, nv, nv, no)] +
                  (Foo ? Foo[at2(j, m, no)] : 0.0) * T2[at4(a, b, i, m, nv, nv, no)];
          double x = s1 - s2;
          double s3 = 0;
          for (Index n = 0; n < no; ++n)
            for (Index m = 0; m < no; ++m) s3 += Roooo[at4(i, j, m, n, no, no, no)] * T2[at4(a, b, m, n, nv, nv, no)];
          x += 0.5 * s3;
          double s4 = 0;
          for (Index d = 0; d < nv; ++d)
            for (Index c = 0; c < nv; ++c) s4 += Rvvvv[at4(a, b, c, d, nv, nv, nv)] * T2[at4(c, d, i, j, nv, nv, no)];
          x += 0.5 * s4;
          double s5 = 0;
          for (Index c = 0; c < nv; ++c)
            for (Index m = 0; m < no; ++m)
              s5 += Rvovo[at4(c, j, b, m, nv, no, nv)] * T2[at4(c, a, i, m, nv, nv, no)] +
                    Rvovo[at4(c, i, b, m, nv, no, nv)] * T2[at4(c, a, m, j, nv, nv, no)] -
                    Rvovo[at4(c, i, a, m, nv, no, nv)] * T2[at4(c, b, m, j, nv, nv, no)] -
                    Rvovo[at4(c, j, a, m, nv, no, nv)] * T2[at4(c, b, i, m, nv, nv, no)];
          x += s5;
          HT2[at4(a, b, i, j, nv, nv, no)] = x;
        }
}

// h12t12_vector_traces: the vector traces of sci_H12T12
//   sXT1 = sum_kc X1[c,k] T1[c,k]
//   sXHT1 = sum_kc X1[c,k] HT1[c,k]
//   sXT2 = sum_lkdc X2[c,d,k,l] T2[c,d,k,l]
//   sXHT2 = sum_lkdc X2[c,d,k,l] HT2[c,d,k,l]
//   XT2oo[i,k] = sum_mdc T2[c,d,i,m] X2[c,d,k,m]
//   XHT2oo[i,k] = sum_mdc HT2[c,d,i,m] X2[c,d,k,m]
//   XT2vv[a,c] = sum_nmd T2[a,d,m,n] X2[c,d,m,n]
//   XHT2vv[a,c] = sum_nmd HT2[a,d,m,n] X2[c,d,m,n]
void h12t12_vector_traces(const double* X1, const double* X2, const double* T1, const double* T2, const double* HT1,
                          double* XT2oo, double* XHT2oo, double* XT2vv, double* XHT2vv, const double* HT2, double& sXT1,
                          double& sXHT1, double& sXT2, double& sXHT2, Index no, Index nv) {
  {
    double x = 0;
    for (Index k = 0; k < no; ++k)
      for (Index c = 0; c < nv; ++c) x += X1[at2(c, k, nv)] * T1[at2(c, k, nv)];
    sXT1 = x;
  }
  {
    double x = 0;
    for (Index k = 0; k < no; ++k)
      for (Index c = 0; c < nv; ++c) x += X1[at2(c, k, nv)] * HT1[at2(c, k, nv)];
    sXHT1 = x;
  }
  {
    double x = 0;
    for (Index l = 0; l < no; ++l)
      for (Index k = 0; k < no; ++k)
        for (Index d = 0; d < nv; ++d)
          for (Index c = 0; c < nv; ++c) x += X2[at4(c, d, k, l, nv, nv, no)] * T2[at4(c, d, k, l, nv, nv, no)];
    sXT2 = x;
  }
  {
    double x = 0;
    for (Index l = 0; l < no; ++l)
      for (Index k = 0; k < no; ++k)
        for (Index d = 0; d < nv; ++d)
          for (Index c = 0; c < nv; ++c) x += X2[at4(c, d, k, l, nv, nv, no)] * HT2[at4(c, d, k, l, nv, nv, no)];
    sXHT2 = x;
  }
  for (Index k = 0; k < no; ++k)
    for (Index i = 0; i < no; ++i) {
      double x = 0;
      for (Index m = 0; m < no; ++m)
        for (Index d = 0; d < nv; ++d)
          for (Index c = 0; c < nv; ++c) x += T2[at4(c, d, i, m, nv, nv, no)] * X2[at4(c, d, k, m, nv, nv, no)];
      XT2oo[at2(i, k, no)] = x;
    }
  for (Index k = 0; k < no; ++k)
    for (Index i = 0; i < no; ++i) {
      double x = 0;
      for (Index m = 0; m < no; ++m)
        for (Index d = 0; d < nv; ++d)
          for (Index c = 0; c < nv; ++c) x += HT2[at4(c, d, i, m, nv, nv, no)] * X2[at4(c, d, k, m, nv, nv, no)];
      XHT2oo[at2(i, k, no)] = x;
    }
  for (Index c = 0; c < nv; ++c)
    for (Index a = 0; a < nv; ++a) {
      double x = 0;
      for (Index n = 0; n < no; ++n)
        for (Index m = 0; m < no; ++m)
          for (Index d = 0; d < nv; ++d) x += T2[at4(a, d, m, n, nv, nv, no)] * X2[at4(c, d, m, n, nv, nv, no)];
      XT2vv[at2(a, c, nv)] = x;
    }
  for (Index c = 0; c < nv; ++c)
    for (Index a = 0; a < nv; ++a) {
      double x = 0;
      for (Index n = 0; n < no; ++n)
        for (Index m = 0; m < no; ++m)
          for (Index d = 0; d < nv; ++d) x += HT2[at4(a, d, m, n, nv, nv, no)] * X2[at4(c, d, m, n, nv, nv, no)];
      XHT2vv[at2(a, c, nv)] = x;
    }
}

// h12t12_vector_singles: the vector singles of sci_H12T12
//   X2T1[a,i] = sum_kc X2[a,c,i,k] T1[c,k]
//   X2HT1[a,i] = sum_kc X2[a,c,i,k] HT1[c,k] + 1/2 sum_kcd X2[d,c,i,k] HT1vvvo[d,c,a,k]
//       + 1/2 sum_kld X2[d,a,l,k] HT1vooo[d,i,l,k]
//   X1T2[a,i] = sum_kc X1[c,k] T2[a,c,i,k]
//   X1HT2[a,i] = sum_kc X1[c,k] HT2[a,c,i,k]
//   X1T1oo[i,m] = sum_c T1[c,i] X1[c,m]
//   X1T1vv[a,e] = sum_k T1[a,k] X1[e,k]
//   X1HT1oo[j,m] = sum_c HT1[c,j] X1[c,m] + sum_dk X1[d,k] HT1vooo[d,m,j,k]
//   X1HT1vv[b,c] = sum_k HT1[b,k] X1[c,k] - sum_dk X1[d,k] HT1vvvo[b,d,c,k]
void h12t12_vector_singles(const double* X1, const double* X2, const double* T1, const double* T2, const double* HT1,
                           double* X2T1, double* X2HT1, double* X1T2, double* X1HT2, double* X1T1oo, double* X1HT1oo,
                           double* X1T1vv, double* X1HT1vv, const double* HT1vooo, const double* HT2,
                           const double* HT1vvvo, Index no, Index nv) {
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double x = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) x += X2[at4(a, c, i, k, nv, nv, no)] * T1[at2(c, k, nv)];
      X2T1[at2(a, i, nv)] = x;
    }
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s1 = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) s1 += X2[at4(a, c, i, k, nv, nv, no)] * HT1[at2(c, k, nv)];
      double s2 = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c)
          for (Index d = 0; d < nv; ++d) s2 += X2[at4(d, c, i, k, nv, nv, no)] * HT1vvvo[at4(d, c, a, k, nv, nv, nv)];
      double s3 = 0;
      for (Index k = 0; k < no; ++k)
        for (Index l = 0; l < no; ++l)
          for (Index d = 0; d < nv; ++d) s3 += X2[at4(d, a, l, k, nv, nv, no)] * HT1vooo[at4(d, i, l, k, nv, no, no)];
      double x = s1 + 0.5 * s2 + 0.5 * s3;
      X2HT1[at2(a, i, nv)] = x;
    }
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double x = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) x += X1[at2(c, k, nv)] * T2[at4(a, c, i, k, nv, nv, no)];
      X1T2[at2(a, i, nv)] = x;
    }
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double x = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) x += X1[at2(c, k, nv)] * HT2[at4(a, c, i, k, nv, nv, no)];
      X1HT2[at2(a, i, nv)] = x;
    }
  for (Index m = 0; m < no; ++m)
    for (Index i = 0; i < no; ++i) {
      double x = 0;
      for (Index c = 0; c < nv; ++c) x += T1[at2(c, i, nv)] * X1[at2(c, m, nv)];
      X1T1oo[at2(i, m, no)] = x;
    }
  for (Index e = 0; e < nv; ++e)
    for (Index a = 0; a < nv; ++a) {
      double x = 0;
      for (Index k = 0; k < no; ++k) x += T1[at2(a, k, nv)] * X1[at2(e, k, nv)];
      X1T1vv[at2(a, e, nv)] = x;
    }
  for (Index m = 0; m < no; ++m)
    for (Index j = 0; j < no; ++j) {
      double s1 = 0;
      for (Index c = 0; c < nv; ++c) s1 += HT1[at2(c, j, nv)] * X1[at2(c, m, nv)];
      double s2 = 0;
      for (Index d = 0; d < nv; ++d)
        for (Index k = 0; k < no; ++k) s2 += X1[at2(d, k, nv)] * HT1vooo[at4(d, m, j, k, nv, no, no)];
      double x = s1 + s2;
      X1HT1oo[at2(j, m, no)] = x;
    }
  for (Index c = 0; c < nv; ++c)
    for (Index b = 0; b < nv; ++b) {
      double s1 = 0;
      for (Index k = 0; k < no; ++k) s1 += HT1[at2(b, k, nv)] * X1[at2(c, k, nv)];
      double s2 = 0;
      for (Index d = 0; d < nv; ++d)
        for (Index k = 0; k < no; ++k) s2 += X1[at2(d, k, nv)] * HT1vvvo[at4(b, d, c, k, nv, nv, nv)];
      double x = s1 - s2;
      X1HT1vv[at2(b, c, nv)] = x;
    }
}

// h12t12_vector_rings: the vector rings of sci_H12T12
//   XT2ring[a,b,i,j] = sum_dm T2[a,d,i,m] X2[b,d,j,m]
//   XT2oooo[k,i,m,l] = sum_dc T2[c,d,k,i] X2[c,d,m,l]
//   X2HT1vooo[d,i,l,k] = 1/4 sum_ec X2[c,e,l,k] HT1vvvo[c,e,d,i]
//   X1HT1vovo[a,k,c,i] = sum_d X1[d,k] HT1vvvo[a,d,c,i]
//   X1HT1oooo[n,m,i,j] = sum_d X1[d,n] HT1vooo[d,m,i,j]
//   X1T2vooo[e,m,i,j] = sum_d X1[d,m] T2[e,d,i,j]
void h12t12_vector_rings(const double* X1, const double* X2, const double* T2, const double* HT1vooo, double* X2HT1vooo,
                         double* X1T2vooo, double* XT2ring, double* X1HT1vovo, const double* HT1vvvo, double* XT2oooo,
                         double* X1HT1oooo, Index no, Index nv) {
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double x = 0;
          for (Index d = 0; d < nv; ++d)
            for (Index m = 0; m < no; ++m) x += T2[at4(a, d, i, m, nv, nv, no)] * X2[at4(b, d, j, m, nv, nv, no)];
          XT2ring[at4(a, b, i, j, nv, nv, no)] = x;
        }
  for (Index l = 0; l < no; ++l)
    for (Index m = 0; m < no; ++m)
      for (Index i = 0; i < no; ++i)
        for (Index k = 0; k < no; ++k) {
          double x = 0;
          for (Index d = 0; d < nv; ++d)
            for (Index c = 0; c < nv; ++c) x += T2[at4(c, d, k, i, nv, nv, no)] * X2[at4(c, d, m, l, nv, nv, no)];
          XT2oooo[at4(k, i, m, l, no, no, no)] = x;
        }
  for (Index k = 0; k < no; ++k)
    for (Index l = 0; l < no; ++l)
      for (Index i = 0; i < no; ++i)
        for (Index d = 0; d < nv; ++d) {
          double s1 = 0;
          for (Index e = 0; e < nv; ++e)
            for (Index c = 0; c < nv; ++c) s1 += X2[at4(c, e, l, k, nv, nv, no)] * HT1vvvo[at4(c, e, d, i, nv, nv, nv)];
          double x = 0.25 * s1;
          X2HT1vooo[at4(d, i, l, k, nv, no, no)] = x;
        }
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index k = 0; k < no; ++k)
        for (Index a = 0; a < nv; ++a) {
          double x = 0;
          for (Index d = 0; d < nv; ++d) x += X1[at2(d, k, nv)] * HT1vvvo[at4(a, d, c, i, nv, nv, nv)];
          X1HT1vovo[at4(a, k, c, i, nv, no, nv)] = x;
        }
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index m = 0; m < no; ++m)
        for (Index n = 0; n < no; ++n) {
          double x = 0;
          for (Index d = 0; d < nv; ++d) x += X1[at2(d, n, nv)] * HT1vooo[at4(d, m, i, j, nv, no, no)];
          X1HT1oooo[at4(n, m, i, j, no, no, no)] = x;
        }
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index m = 0; m < no; ++m)
        for (Index e = 0; e < nv; ++e) {
          double x = 0;
          for (Index d = 0; d < nv; ++d) x += X1[at2(d, m, nv)] * T2[at4(e, d, i, j, nv, nv, no)];
          X1T2vooo[at4(e, m, i, j, nv, no, no)] = x;
        }
}

// h12t12_singles: the singles of sci_H12T12
//   Y1[a,i] += 1/4 HT1[a,i] sXT2 + 1/4 T1[a,i] sXHT2
//   Y1[a,i] -= 1/2 sum_k (HT1[a,k] XT2oo[i,k] + XHT2oo[i,k] T1[a,k])
//   Y1[a,i] -= 1/2 sum_c (HT1[c,i] XT2vv[a,c] + XHT2vv[a,c] T1[c,i])
//   Y1[a,i] += sum_ck (X2T1[c,k] HT2[a,c,i,k] + T2[a,c,i,k] X2HT1[c,k])
//   Y1[a,i] += sum_dlk (T2[a,d,l,k] X2HT1vooo[d,i,l,k] + XT2ring[a,d,l,k] HT1vooo[d,l,k,i])
//   Y1[a,i] += 1/2 sum_lk XT2oo[k,l] HT1vooo[a,k,i,l]
//   Y1[a,i] -= 1/2 sum_dc HT1vvvo[a,d,c,i] XT2vv[c,d]
//   Y1[a,i] += sum_dck XT2ring[c,d,i,k] HT1vvvo[a,d,c,k]
//   Y1[a,i] += 1/4 sum_mlk XT2oooo[k,i,m,l] HT1vooo[a,k,m,l]
void h12t12_singles(double* Y1, const double* T1, const double* T2, const double* HT1, const double* X2T1,
                    const double* X2HT1, const double* XT2oo, const double* XHT2oo, const double* XT2vv,
                    const double* XHT2vv, const double* HT1vooo, const double* X2HT1vooo, const double* HT2,
                    const double* XT2ring, const double* HT1vvvo, const double* XT2oooo, double sXT2, double sXHT2,
                    Index no, Index nv) {
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double x = 0.25 * HT1[at2(a, i, nv)] * sXT2 + 0.25 * T1[at2(a, i, nv)] * sXHT2;
      double s1 = 0;
      for (Index k = 0; k < no; ++k)
        s1 += HT1[at2(a, k, nv)] * XT2oo[at2(i, k, no)] + XHT2oo[at2(i, k, no)] * T1[at2(a, k, nv)];
      x -= 0.5 * s1;
      double s2 = 0;
      for (Index c = 0; c < nv; ++c)
        s2 += HT1[at2(c, i, nv)] * XT2vv[at2(a, c, nv)] + XHT2vv[at2(a, c, nv)] * T1[at2(c, i, nv)];
      x -= 0.5 * s2;
      double s3 = 0;
      for (Index c = 0; c < nv; ++c)
        for (Index k = 0; k < no; ++k)
          s3 += X2T1[at2(c, k, nv)] * HT2[at4(a, c, i, k, nv, nv, no)] +
                T2[at4(a, c, i, k, nv, nv, no)] * X2HT1[at2(c, k, nv)];
      x += s3;
      double s4 = 0;
      for (Index d = 0; d < nv; ++d)
        for (Index l = 0; l < no; ++l)
          for (Index k = 0; k < no; ++k)
            s4 += T2[at4(a, d, l, k, nv, nv, no)] * X2HT1vooo[at4(d, i, l, k, nv, no, no)] +
                  XT2ring[at4(a, d, l, k, nv, nv, no)] * HT1vooo[at4(d, l, k, i, nv, no, no)];
      x += s4;
      double s5 = 0;
      for (Index l = 0; l < no; ++l)
        for (Index k = 0; k < no; ++k) s5 += XT2oo[at2(k, l, no)] * HT1vooo[at4(a, k, i, l, nv, no, no)];
      x += 0.5 * s5;
      double s6 = 0;
      for (Index d = 0; d < nv; ++d)
        for (Index c = 0; c < nv; ++c) s6 += HT1vvvo[at4(a, d, c, i, nv, nv, nv)] * XT2vv[at2(c, d, nv)];
      x -= 0.5 * s6;
      double s7 = 0;
      for (Index d = 0; d < nv; ++d)
        for (Index c = 0; c < nv; ++c)
          for (Index k = 0; k < no; ++k)
            s7 += XT2ring[at4(c, d, i, k, nv, nv, no)] * HT1vvvo[at4(a, d, c, k, nv, nv, nv)];
      x += s7;
      double s8 = 0;
      for (Index m = 0; m < no; ++m)
        for (Index l = 0; l < no; ++l)
          for (Index k = 0; k < no; ++k)
            s8 += XT2oooo[at4(k, i, m, l, no, no, no)] * HT1vooo[at4(a, k, m, l, nv, no, no)];
      x += 0.25 * s8;
      Y1[at2(a, i, nv)] += x;
    }
}

// h12t12_doubles: the doubles of sci_H12T12
//   Y2[a,b,i,j] += T1[a,i] X1HT2[b,j] + T1[b,j] X1HT2[a,i] - X1HT2[a,j] T1[b,i] - X1HT2[b,i] T1[a,j]
//   Y2[a,b,i,j] += X1T2[a,i] HT1[b,j] + X1T2[b,j] HT1[a,i] - HT1[b,i] X1T2[a,j] - HT1[a,j] X1T2[b,i]
//   Y2[a,b,i,j] += T2[a,b,i,j] sXHT1 + HT2[a,b,i,j] sXT1
//   Y2[a,b,i,j] += sum_m (X1T1oo[j,m] HT2[a,b,m,i] + X1T1oo[i,m] HT2[a,b,j,m] + T2[a,b,m,i] X1HT1oo[j,m]
//       + T2[a,b,j,m] X1HT1oo[i,m])
//   Y2[a,b,i,j] += sum_e (X1T1vv[a,e] HT2[b,e,i,j] + X1T1vv[b,e] HT2[a,e,j,i] + T2[e,a,i,j] X1HT1vv[b,e]
//       + T2[b,e,i,j] X1HT1vv[a,e])
//   Y2[a,b,i,j] += sum_cm (T2[a,c,m,i] X1HT1vovo[b,m,c,j] + T2[c,b,m,i] X1HT1vovo[a,m,c,j]
//       + T2[a,c,j,m] X1HT1vovo[b,m,c,i] + T2[c,b,j,m] X1HT1vovo[a,m,c,i])
//   Y2[a,b,i,j] += sum_e (X1T2[e,i] HT1vvvo[a,b,e,j] - X1T2[e,j] HT1vvvo[a,b,e,i])
//   Y2[a,b,i,j] += sum_m (X1T2[b,m] HT1vooo[a,m,i,j] - X1T2[a,m] HT1vooo[b,m,i,j])
//   Y2[a,b,i,j] -= sum_em HT1vvvo[a,b,e,m] X1T2vooo[e,m,i,j]
//   Y2[a,b,i,j] += sum_nm (X1T2vooo[b,n,m,i] HT1vooo[a,m,j,n] + X1T2vooo[b,n,j,m] HT1vooo[a,m,i,n]
//       - HT1vooo[b,m,i,n] X1T2vooo[a,n,j,m] - HT1vooo[b,m,j,n] X1T2vooo[a,n,m,i] + T2[a,b,m,n] X1HT1oooo[n,m,i,j])
void h12t12_doubles(double* Y2, const double* T1, const double* T2, const double* HT1, const double* X1T2,
                    const double* X1HT2, const double* X1T1oo, const double* X1HT1oo, const double* X1T1vv,
                    const double* X1HT1vv, const double* HT1vooo, const double* X1T2vooo, const double* HT2,
                    const double* X1HT1vovo, const double* HT1vvvo, const double* X1HT1oooo, double sXT1, double sXHT1,
                    Index no, Index nv) {
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double x = T1[at2(a, i, nv)] * X1HT2[at2(b, j, nv)] + T1[at2(b, j, nv)] * X1HT2[at2(a, i, nv)] -
                     X1HT2[at2(a, j, nv)] * T1[at2(b, i, nv)] - X1HT2[at2(b, i, nv)] * T1[at2(a, j, nv)];
          x += X1T2[at2(a, i, nv)] * HT1[at2(b, j, nv)] + X1T2[at2(b, j, nv)] * HT1[at2(a, i, nv)] -
               HT1[at2(b, i, nv)] * X1T2[at2(a, j, nv)] - HT1[at2(a, j, nv)] * X1T2[at2(b, i, nv)];
          x += T2[at4(a, b, i, j, nv, nv, no)] * sXHT1 + HT2[at4(a, b, i, j, nv, nv, no)] * sXT1;
          double s1 = 0;
          for (Index m = 0; m < no; ++m)
            s1 += X1T1oo[at2(j, m, no)] * HT2[at4(a, b, m, i, nv, nv, no)] +
                  X1T1oo[at2(i, m, no)] * HT2[at4(a, b, j, m, nv, nv, no)] +
                  T2[at4(a, b, m, i, nv, nv, no)] * X1HT1oo[at2(j, m, no)] +
                  T2[at4(a, b, j, m, nv, nv, no)] * X1HT1oo[at2(i, m, no)];
          x += s1;
          double s2 = 0;
          for (Index e = 0; e < nv; ++e)
            s2 += X1T1vv[at2(a, e, nv)] * HT2[at4(b, e, i, j, nv, nv, no)] +
                  X1T1vv[at2(b, e, nv)] * HT2[at4(a, e, j, i, nv, nv, no)] +
                  T2[at4(e, a, i, j, nv, nv, no)] * X1HT1vv[at2(b, e, nv)] +
                  T2[at4(b, e, i, j, nv, nv, no)] * X1HT1vv[at2(a, e, nv)];
          x += s2;
          double s3 = 0;
          for (Index c = 0; c < nv; ++c)
            for (Index m = 0; m < no; ++m)
              s3 += T2[at4(a, c, m, i, nv, nv, no)] * X1HT1vovo[at4(b, m, c, j, nv, no, nv)] +
                    T2[at4(c, b, m, i, nv, nv, no)] * X1HT1vovo[at4(a, m, c, j, nv, no, nv)] +
                    T2[at4(a, c, j, m, nv, nv, no)] * X1HT1vovo[at4(b, m, c, i, nv, no, nv)] +
                    T2[at4(c, b, j, m, nv, nv, no)] * X1HT1vovo[at4(a, m, c, i, nv, no, nv)];
          x += s3;
          double s4 = 0;
          for (Index e = 0; e < nv; ++e)
            s4 += X1T2[at2(e, i, nv)] * HT1vvvo[at4(a, b, e, j, nv, nv, nv)] -
                  X1T2[at2(e, j, nv)] * HT1vvvo[at4(a, b, e, i, nv, nv, nv)];
          x += s4;
          double s5 = 0;
          for (Index m = 0; m < no; ++m)
            s5 += X1T2[at2(b, m, nv)] * HT1vooo[at4(a, m, i, j, nv, no, no)] -
                  X1T2[at2(a, m, nv)] * HT1vooo[at4(b, m, i, j, nv, no, no)];
          x += s5;
          double s6 = 0;
          for (Index e = 0; e < nv; ++e)
            for (Index m = 0; m < no; ++m)
              s6 += HT1vvvo[at4(a, b, e, m, nv, nv, nv)] * X1T2vooo[at4(e, m, i, j, nv, no, no)];
          x -= s6;
          double s7 = 0;
          for (Index n = 0; n < no; ++n)
            for (Index m = 0; m < no; ++m)
              s7 += X1T2vooo[at4(b, n, m, i, nv, no, no)] * HT1vooo[at4(a, m, j, n, nv, no, no)] +
                    X1T2vooo[at4(b, n, j, m, nv, no, no)] * HT1vooo[at4(a, m, i, n, nv, no, no)] -
                    HT1vooo[at4(b, m, i, n, nv, no, no)] * X1T2vooo[at4(a, n, j, m, nv, no, no)] -
                    HT1vooo[at4(b, m, j, n, nv, no, no)] * X1T2vooo[at4(a, n, m, i, nv, no, no)] +
                    T2[at4(a, b, m, n, nv, nv, no)] * X1HT1oooo[at4(n, m, i, j, no, no, no)];
          x += s7;
          Y2[at4(a, b, i, j, nv, nv, no)] += x;
        }
}

// The parts of sci_H12T12 after its images, on the images given.
void h12t12_on_images(double* Y1, double* Y2, const double* X1, const double* X2, const double* T1, const double* T2,
                      const double* HT1, const double* HT1vooo, const double* HT2, const double* HT1vvvo, Index no,
                      Index nv) {
  double sXT1, sXHT1, sXT2, sXHT2;
  double* scratch[18];
  const Index scratch_size[18] = {
      nv * no,           nv * no,           nv * no,           nv * no,           no * no,           no * no,
      no * no,           no * no,           nv * nv,           nv * nv,           nv * nv,           nv * nv,
      nv * no * no * no, nv * no * no * no, nv * nv * no * no, nv * no * nv * no, no * no * no * no, no * no * no * no};
  double* block = arena_carve(scratch, 18, [&](int k) { return scratch_size[k]; });
  double *const X2T1 = scratch[0], *const X2HT1 = scratch[1], *const X1T2 = scratch[2], *const X1HT2 = scratch[3],
                *const XT2oo = scratch[4], *const XHT2oo = scratch[5], *const X1T1oo = scratch[6],
                *const X1HT1oo = scratch[7], *const XT2vv = scratch[8], *const XHT2vv = scratch[9],
                *const X1T1vv = scratch[10], *const X1HT1vv = scratch[11], *const X2HT1vooo = scratch[12],
                *const X1T2vooo = scratch[13], *const XT2ring = scratch[14], *const X1HT1vovo = scratch[15],
                *const XT2oooo = scratch[16], *const X1HT1oooo = scratch[17];
  h12t12_vector_traces(X1, X2, T1, T2, HT1, XT2oo, XHT2oo, XT2vv, XHT2vv, HT2, sXT1, sXHT1, sXT2, sXHT2, no, nv);
  h12t12_vector_singles(X1, X2, T1, T2, HT1, X2T1, X2HT1, X1T2, X1HT2, X1T1oo, X1HT1oo, X1T1vv, X1HT1vv, HT1vooo, HT2,
                        HT1vvvo, no, nv);
  h12t12_vector_rings(X1, X2, T2, HT1vooo, X2HT1vooo, X1T2vooo, XT2ring, X1HT1vovo, HT1vvvo, XT2oooo, X1HT1oooo, no,
                      nv);
  h12t12_singles(Y1, T1, T2, HT1, X2T1, X2HT1, XT2oo, XHT2oo, XT2vv, XHT2vv, HT1vooo, X2HT1vooo, HT2, XT2ring, HT1vvvo,
                 XT2oooo, sXT2, sXHT2, no, nv);
  h12t12_doubles(Y2, T1, T2, HT1, X1T2, X1HT2, X1T1oo, X1HT1oo, X1T1vv, X1HT1vv, HT1vooo, X1T2vooo, HT2, X1HT1vovo,
                 HT1vvvo, X1HT1oooo, sXT1, sXHT1, no, nv);
  arena_free(block);
}

// The blocks of F: the images HT1, HT1vooo, HT2, HT1vvvo of the ground state.
struct Images {
  double *HT1, *HT1vooo, *HT2, *HT1vvvo;
};

Images images_in(double* F, Index no, Index nv) {
  Images m;
  m.HT1 = F;
  m.HT1vooo = m.HT1 + nv * no;
  m.HT2 = m.HT1vooo + nv * no * no * no;
  m.HT1vvvo = m.HT2 + nv * nv * no * no;
  return m;
}

}  // namespace

int64_t sci_H12T12_fixed_size(int No, int Nv) {
  const Index no = No, nv = Nv;
  return nv * no + nv * no * no * no + nv * nv * no * no + nv * nv * nv * no;
}

void sci_H12T12_fixed(double* F, const double* T1, const double* T2, const double* Foo, const double* Fvv,
                      const double* Roooo, const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Images m = images_in(F, no, nv);
  h12t12_singles_images(T1, Foo, Fvv, Roooo, Rvovo, Rvvvv, m.HT1, m.HT1vooo, m.HT1vvvo, no, nv);
  h12t12_doubles_image(T2, Foo, Fvv, Roooo, Rvovo, Rvvvv, m.HT2, no, nv);
}

void sci_H12T12_T1X2(double* Y1, double* Y2, const double* X2, const double* T1, const double* T2, const double* F,
                     const double* Foo, const double* Fvv, const double* Roooo, const double* Rvovo,
                     const double* Rvvvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Images m = images_in(const_cast<double*>(F), no, nv);  // read only
  double* HT2 = arena_alloc<double>(nv * nv * no * no);
  h12t12_doubles_image(X2, Foo, Fvv, Roooo, Rvovo, Rvvvv, HT2, no, nv);
  h12t12_on_images(Y1, Y2, T1, T2, T1, X2, m.HT1, m.HT1vooo, HT2, m.HT1vvvo, no, nv);
  arena_free(HT2);
}

void sci_H12T12_X1T2(double* Y1, double* Y2, const double* X1, const double* T1, const double* T2, const double* F,
                     const double* Foo, const double* Fvv, const double* Roooo, const double* Rvovo,
                     const double* Rvvvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Images m = images_in(const_cast<double*>(F), no, nv);  // read only
  double* scratch[3];
  const Index scratch_size[3] = {nv * no, nv * no * no * no, nv * nv * nv * no};
  double* block = arena_carve(scratch, 3, [&](int k) { return scratch_size[k]; });
  double *const HT1 = scratch[0], *const HT1vooo = scratch[1], *const HT1vvvo = scratch[2];
  h12t12_singles_images(X1, Foo, Fvv, Roooo, Rvovo, Rvvvv, HT1, HT1vooo, HT1vvvo, no, nv);
  h12t12_on_images(Y1, Y2, T1, T2, X1, T2, HT1, HT1vooo, m.HT2, HT1vvvo, no, nv);
  arena_free(block);
}

}  // namespace qv
