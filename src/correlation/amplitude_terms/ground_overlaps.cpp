// sci_H12T12 (hamiltonian_overlaps.hpp) in the two calls per sigma vector
// of a run on fixed ground-state T1, T2: Y += <X| H (T1' T2') |0> with X =
// (T1, T2) and (T1', T2') = (T1, x2), then (x1, T2). The images of T1 and
// of T2 through H do not change, nor the intermediates of X with the
// singles side (T1 and its images: the first call's) or with the doubles
// side (the second call's); they are formed once and each call forms the
// image of its trial amplitudes and the intermediates of them alone. Every
// loop is the generated kernel's own, in its order, so each element gets
// the same bits.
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
  // HT1 = Fvv T1 - Foo T1 - Rvovo T1. A null Foo or Fvv counts as a zero matrix, tested inside the
  // product so that the loop keeps one form in both cases.
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s1 = 0;
      for (Index c = 0; c < nv; ++c) s1 += (Fvv ? Fvv[at2(a, c, nv)] : 0.0) * T1[at2(c, i, nv)];
      double s2 = 0;
      for (Index k = 0; k < no; ++k) s2 += (Foo ? Foo[at2(i, k, no)] : 0.0) * T1[at2(a, k, nv)];
      double s3 = 0;
      for (Index c = 0; c < nv; ++c)
        for (Index k = 0; k < no; ++k) s3 += Rvovo[at4(a, k, c, i, nv, no, nv)] * T1[at2(c, k, nv)];
      // The partial sums are kept apart and joined in this order on purpose: floating-point
      // addition is not associative, so one shared accumulator could change the last bits of the
      // element.
      double x = s1 - s2 - s3;
      HT1[at2(a, i, nv)] = x;
    }
  // HT1vvvo[a,b,c,i] has a, b and i as open indices, while c is the slot later summed with an
  // amplitude. The Rvovo part is written as a difference under exchange of a and b, which makes it
  // antisymmetric in that pair.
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
  // HT1vooo[a,k,i,j] has a, i and j open and k as the slot later summed with an amplitude. The
  // Rvovo part changes sign when i and j are exchanged. Roooo is read with the summed l first and
  // k second; swapping them would flip the sign for an antisymmetric Roooo.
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
          // The one-particle part acts on one index at a time: Fvv replaces a, then b, and Foo
          // replaces i, then j with the opposite sign. Null matrices count as zero, as in the
          // singles images.
          double s1 = 0;
          for (Index e = 0; e < nv; ++e)
            s1 += (Fvv ? Fvv[at2(a, e, nv)] : 0.0) * T2[at4(e, b, i, j, nv, nv, no)] +
                  (Fvv ? Fvv[at2(b, e, nv)] : 0.0) * T2[at4(a, e, i, j, nv, nv, no)];
          double s2 = 0;
          for (Index m = 0; m < no; ++m)
            s2 += (Foo ? Foo[at2(i, m, no)] : 0.0) * T2[at4(a, b, m, j, nv, nv, no)] +
                  (Foo ? Foo[at2(j, m, no)] : 0.0) * T2[at4(a, b, i, m, nv, nv, no)];
          double x = s1 - s2;
          // The sum over m and n is unrestricted, so for antisymmetric factors (m,n) = (0,1) and
          // (1,0) give the same product; the 0.5 below counts each pair once. The Rvvvv sum over c
          // and d has its 0.5 for the same reason.
          double s3 = 0;
          for (Index n = 0; n < no; ++n)
            for (Index m = 0; m < no; ++m) s3 += Roooo[at4(i, j, m, n, no, no, no)] * T2[at4(a, b, m, n, nv, nv, no)];
          x += 0.5 * s3;
          double s4 = 0;
          for (Index d = 0; d < nv; ++d)
            for (Index c = 0; c < nv; ++c) s4 += Rvvvv[at4(a, b, c, d, nv, nv, nv)] * T2[at4(c, d, i, j, nv, nv, no)];
          x += 0.5 * s4;
          // The four ring products are one term antisymmetrised in a,b and in i,j. Part of the
          // sign lies in the index order of T2, (m,j) against (i,m), so reordering those indices
          // means changing the written sign as well. No 0.5 is needed, because c and m are of
          // different kinds and no pair is counted twice.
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

// The intermediates of sci_H12T12 between the vector X1, X2 and its amplitudes and images.
struct Parts {
  // The pointers own nothing: they point into F or into an arena block, as singles_side_at and
  // doubles_side_at set them. X2T1 to X1HT1oooo form the singles side, XT2oo to X1T2vooo the
  // doubles side, and a call may take the two sides from different blocks.
  double *X2T1, *X2HT1, *X1T1oo, *X1HT1oo, *X1T1vv, *X1HT1vv, *X2HT1vooo, *X1HT1vovo, *X1HT1oooo, *XT2oo, *XHT2oo,
      *XT2vv, *XHT2vv, *X1T2, *X1HT2, *XT2ring, *XT2oooo, *X1T2vooo;
  // These are held by value, so laying out the arrays does not set them: they have to be computed
  // or copied from F before h12t12_terms reads them.
  double sXT1, sXHT1, sXT2, sXHT2;
};

// The intermediates of X1, X2 with T1 and its images, as sci_H12T12 forms them.
void h12t12_singles_side(const double* X1, const double* X2, const double* T1, const double* HT1, const double* HT1vooo,
                         const double* HT1vvvo, Parts& p, Index no, Index nv) {
  // The local names alias the arrays in p, which singles_side_at must have set beforehand; the two
  // references write straight into p. The doubles side of p is not touched.
  double* const X2T1 = p.X2T1;
  double* const X2HT1 = p.X2HT1;
  double* const X1T1oo = p.X1T1oo;
  double* const X1HT1oo = p.X1HT1oo;
  double* const X1T1vv = p.X1T1vv;
  double* const X1HT1vv = p.X1HT1vv;
  double* const X2HT1vooo = p.X2HT1vooo;
  double* const X1HT1vovo = p.X1HT1vovo;
  double* const X1HT1oooo = p.X1HT1oooo;
  double& sXT1 = p.sXT1;
  double& sXHT1 = p.sXHT1;
  {
    // sXT1 and sXHT1 are plain dot products over c and k. They weight the disconnected terms HT2
    // sXT1 and T2 sXHT1 in h12t12_doubles.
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
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double x = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) x += X2[at4(a, c, i, k, nv, nv, no)] * T1[at2(c, k, nv)];
      X2T1[at2(a, i, nv)] = x;
    }
  // X2HT1 gathers three images at once, so HT1, HT1vooo and HT1vvvo must all be filled before this
  // function runs. The halves undo the double counting of the pairs d,c in s2 and l,k in s3.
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
  // In X1T1oo[i,m] the first index comes from the amplitude and the second from the projecting
  // vector. The matrix is symmetric when both are the same array, as in sci_H12T12_fixed, but not
  // in general in sci_H12T12_X1T2, so an index mix-up would show only in the latter.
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
  // X1HT1oo keeps the order of X1T1oo, image index j first. Its second sum adds the part where X1
  // closes a pair d,k of HT1vooo and leaves m as the projecting index.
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
  // The pair sum is subtracted here but added in X1HT1oo above: X1 closes the second virtual d of
  // HT1vvvo[b,d,c,k], and the sign follows from that position.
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
  for (Index k = 0; k < no; ++k)
    for (Index l = 0; l < no; ++l)
      for (Index i = 0; i < no; ++i)
        for (Index d = 0; d < nv; ++d) {
          double s1 = 0;
          for (Index e = 0; e < nv; ++e)
            for (Index c = 0; c < nv; ++c) s1 += X2[at4(c, e, l, k, nv, nv, no)] * HT1vvvo[at4(c, e, d, i, nv, nv, nv)];
          // The factor 0.25 is two halves: one for the pair c,e summed here, one for the pair l,k
          // that h12t12_singles sums later with no factor of its own.
          double x = 0.25 * s1;
          X2HT1vooo[at4(d, i, l, k, nv, no, no)] = x;
        }
  // X1HT1vovo ties X1 to the second index of HT1vvvo alone and leaves a, c and i open, so
  // h12t12_doubles can contract c and k with T2 in four index orders.
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index k = 0; k < no; ++k)
        for (Index a = 0; a < nv; ++a) {
          double x = 0;
          for (Index d = 0; d < nv; ++d) x += X1[at2(d, k, nv)] * HT1vvvo[at4(a, d, c, i, nv, nv, nv)];
          X1HT1vovo[at4(a, k, c, i, nv, no, nv)] = x;
        }
  // X1HT1oooo[n,m,i,j] is not antisymmetric in n and m by construction. It meets T2[a,b,m,n] with
  // the two indices in the opposite order and with no factor 0.5; exchanging n and m would flip
  // the sign for antisymmetric T2.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index m = 0; m < no; ++m)
        for (Index n = 0; n < no; ++n) {
          double x = 0;
          for (Index d = 0; d < nv; ++d) x += X1[at2(d, n, nv)] * HT1vooo[at4(d, m, i, j, nv, no, no)];
          X1HT1oooo[at4(n, m, i, j, no, no, no)] = x;
        }
}

// The intermediates of X1, X2 with T2 and its image, as sci_H12T12 forms them.
void h12t12_doubles_side(const double* X1, const double* X2, const double* T2, const double* HT2, Parts& p, Index no,
                         Index nv) {
  // The same aliasing as on the singles side, for arrays that doubles_side_at has set. HT2 has to
  // be the image of the very T2 passed here, since the two are combined as a pair in the terms.
  double* const XT2oo = p.XT2oo;
  double* const XHT2oo = p.XHT2oo;
  double* const XT2vv = p.XT2vv;
  double* const XHT2vv = p.XHT2vv;
  double* const X1T2 = p.X1T2;
  double* const X1HT2 = p.X1HT2;
  double* const XT2ring = p.XT2ring;
  double* const XT2oooo = p.XT2oooo;
  double* const X1T2vooo = p.X1T2vooo;
  double& sXT2 = p.sXT2;
  double& sXHT2 = p.sXHT2;
  {
    // The sum is unrestricted, so for antisymmetric arrays each distinct element counts four
    // times. With no = nv = 2 and the one distinct element 0.5 in both arrays, sXT2 = 4 x 0.25 =
    // 1, and the 0.25 in h12t12_singles brings it back to 0.25.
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
  // XT2oo[i,k] has i from the amplitude and k from the projecting vector; XHT2oo, XT2vv and XHT2vv
  // follow the same order. One like pair is summed twice in each of them, hence the factors 0.5
  // where they are used.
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
  // X1T2 and X1HT2 close one pair c,k of the doubles with X1 and leave singles-shaped arrays,
  // which h12t12_doubles multiplies with HT1 and T1 to form the product terms.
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
  // XT2ring[a,b,i,j] has a,i from the amplitude and b,j from the projecting vector. Despite its
  // doubles shape it is in general not antisymmetric in a,b or in i,j, so its indices cannot be
  // reordered with a mere change of sign.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double x = 0;
          for (Index d = 0; d < nv; ++d)
            for (Index m = 0; m < no; ++m) x += T2[at4(a, d, i, m, nv, nv, no)] * X2[at4(b, d, j, m, nv, nv, no)];
          XT2ring[at4(a, b, i, j, nv, nv, no)] = x;
        }
  // The virtual pair c,d is summed in full and gives a factor of two, which is left in the array;
  // the 0.25 of the last term of h12t12_singles removes it together with the double counting of
  // m,l.
  for (Index l = 0; l < no; ++l)
    for (Index m = 0; m < no; ++m)
      for (Index i = 0; i < no; ++i)
        for (Index k = 0; k < no; ++k) {
          double x = 0;
          for (Index d = 0; d < nv; ++d)
            for (Index c = 0; c < nv; ++c) x += T2[at4(c, d, k, i, nv, nv, no)] * X2[at4(c, d, m, l, nv, nv, no)];
          XT2oooo[at4(k, i, m, l, no, no, no)] = x;
        }
  // X1T2vooo[e,m,i,j] has the index m of X1 in second place, the place of the summed k in HT1vooo,
  // and keeps the antisymmetry of T2 in i,j.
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
  // Both sides of Parts must be ready here: X2T1, X2HT1 and X2HT1vooo come from the singles side,
  // the remaining intermediates and both scalars from the doubles side.
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double x = 0.25 * HT1[at2(a, i, nv)] * sXT2 + 0.25 * T1[at2(a, i, nv)] * sXHT2;
      // These two sums carry the minus sign and the 0.5 of the exchange partners of the
      // disconnected product above: k or c ties the singles amplitude to the pair formed by the
      // doubles and X2.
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
      // T2 is summed over both orders of l,k without a factor because X2HT1vooo already contains
      // it. The XT2ring part has no like pair to correct for, since l belongs to the amplitude and
      // k to the projecting vector.
      double s4 = 0;
      for (Index d = 0; d < nv; ++d)
        for (Index l = 0; l < no; ++l)
          for (Index k = 0; k < no; ++k)
            s4 += T2[at4(a, d, l, k, nv, nv, no)] * X2HT1vooo[at4(d, i, l, k, nv, no, no)] +
                  XT2ring[at4(a, d, l, k, nv, nv, no)] * HT1vooo[at4(d, l, k, i, nv, no, no)];
      x += s4;
      // XT2oo[k,l] puts its amplitude index k on the contraction slot of HT1vooo and its
      // projecting index l on an open one. The next sum does the same with c and d in HT1vvvo;
      // transposing either matrix would give a different term.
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
      // The element is collected in x and added once, so the rounding of the sum does not depend
      // on what Y1 already holds until this last addition.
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
          // Each product of two singles-shaped arrays appears in four index orders, with a minus
          // sign where one pair is exchanged. At a = b or i = j the four cancel in pairs, so such
          // elements get nothing from these products, up to rounding.
          double x = T1[at2(a, i, nv)] * X1HT2[at2(b, j, nv)] + T1[at2(b, j, nv)] * X1HT2[at2(a, i, nv)] -
                     X1HT2[at2(a, j, nv)] * T1[at2(b, i, nv)] - X1HT2[at2(b, i, nv)] * T1[at2(a, j, nv)];
          x += X1T2[at2(a, i, nv)] * HT1[at2(b, j, nv)] + X1T2[at2(b, j, nv)] * HT1[at2(a, i, nv)] -
               HT1[at2(b, i, nv)] * X1T2[at2(a, j, nv)] - HT1[at2(a, j, nv)] * X1T2[at2(b, i, nv)];
          x += T2[at4(a, b, i, j, nv, nv, no)] * sXHT1 + HT2[at4(a, b, i, j, nv, nv, no)] * sXT1;
          // The four products are added although the result must be antisymmetric in i and j: the
          // sign sits in the order (m,i) against (j,m). Writing HT2[a,b,i,m] in the first product
          // would need a minus sign.
          double s1 = 0;
          for (Index m = 0; m < no; ++m)
            s1 += X1T1oo[at2(j, m, no)] * HT2[at4(a, b, m, i, nv, nv, no)] +
                  X1T1oo[at2(i, m, no)] * HT2[at4(a, b, j, m, nv, nv, no)] +
                  T2[at4(a, b, m, i, nv, nv, no)] * X1HT1oo[at2(j, m, no)] +
                  T2[at4(a, b, j, m, nv, nv, no)] * X1HT1oo[at2(i, m, no)];
          x += s1;
          // The same device for the virtual pair: (a,e,j,i) against (b,e,i,j) in HT2, and (e,a)
          // against (b,e) in T2, hold the signs that the plus signs hide.
          double s2 = 0;
          for (Index e = 0; e < nv; ++e)
            s2 += X1T1vv[at2(a, e, nv)] * HT2[at4(b, e, i, j, nv, nv, no)] +
                  X1T1vv[at2(b, e, nv)] * HT2[at4(a, e, j, i, nv, nv, no)] +
                  T2[at4(e, a, i, j, nv, nv, no)] * X1HT1vv[at2(b, e, nv)] +
                  T2[at4(b, e, i, j, nv, nv, no)] * X1HT1vv[at2(a, e, nv)];
          x += s2;
          // The four products run over the exchanges of a,b and of i,j, again with the signs in
          // the index order of T2. X1HT1vovo itself has no such symmetry to rely on.
          double s3 = 0;
          for (Index c = 0; c < nv; ++c)
            for (Index m = 0; m < no; ++m)
              s3 += T2[at4(a, c, m, i, nv, nv, no)] * X1HT1vovo[at4(b, m, c, j, nv, no, nv)] +
                    T2[at4(c, b, m, i, nv, nv, no)] * X1HT1vovo[at4(a, m, c, j, nv, no, nv)] +
                    T2[at4(a, c, j, m, nv, nv, no)] * X1HT1vovo[at4(b, m, c, i, nv, no, nv)] +
                    T2[at4(c, b, j, m, nv, nv, no)] * X1HT1vovo[at4(a, m, c, i, nv, no, nv)];
          x += s3;
          // X1T2 fills the contraction slot of HT1vvvo, and the exchange of i and j is written out
          // as a difference. The sum after it does the same with HT1vooo and the exchange of a and
          // b.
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
          // No factor 0.5 belongs here: e is virtual and m occupied, so no product is met twice.
          // The exchange symmetry comes from HT1vvvo in a,b and from X1T2vooo in i,j.
          double s6 = 0;
          for (Index e = 0; e < nv; ++e)
            for (Index m = 0; m < no; ++m)
              s6 += HT1vvvo[at4(a, b, e, m, nv, nv, nv)] * X1T2vooo[at4(e, m, i, j, nv, no, no)];
          x -= s6;
          // Five products share one accumulator, the last of them the X1HT1oooo term. Moving it
          // into a loop of its own would be equal in exact arithmetic but could change the bits.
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

// The terms of sci_H12T12 on its images and intermediates.
void h12t12_terms(double* Y1, double* Y2, const double* T1, const double* T2, const double* HT1, const double* HT1vooo,
                  const double* HT2, const double* HT1vvvo, const Parts& p, Index no, Index nv) {
  // T1, T2 and their images here are the amplitude pair of the current call, fixed or trial. The
  // scalars cross over: the singles take those of the doubles side, the doubles those of the
  // singles side.
  h12t12_singles(Y1, T1, T2, HT1, p.X2T1, p.X2HT1, p.XT2oo, p.XHT2oo, p.XT2vv, p.XHT2vv, HT1vooo, p.X2HT1vooo, HT2,
                 p.XT2ring, HT1vvvo, p.XT2oooo, p.sXT2, p.sXHT2, no, nv);
  h12t12_doubles(Y2, T1, T2, HT1, p.X1T2, p.X1HT2, p.X1T1oo, p.X1HT1oo, p.X1T1vv, p.X1HT1vv, HT1vooo, p.X1T2vooo, HT2,
                 p.X1HT1vovo, HT1vvvo, p.X1HT1oooo, p.sXT1, p.sXHT1, no, nv);
}

// The elements of each side (its arrays, then its two scalars) and its arrays laid at s or d.
Index singles_side_size(Index no, Index nv) {
  // With no = 2 and nv = 3 the arrays take 6+6+4+4+9+9+24+36+16 = 114 elements, and the two
  // scalars make 116. A new array needs an entry both here and in singles_side_at.
  return nv * no + nv * no + no * no + no * no + nv * nv + nv * nv + nv * no * no * no + nv * no * nv * no +
         no * no * no * no + 2;
}
// The total equals that of the singles side, 116 in the same example, but the order of the blocks
// differs, so the two layouts are not interchangeable.
Index doubles_side_size(Index no, Index nv) {
  return no * no + no * no + nv * nv + nv * nv + nv * no + nv * no + nv * nv * no * no + no * no * no * no +
         nv * no * no * no + 2;
}
// Sets pointers and writes no data. For no = 2, nv = 3 the offsets are 0, 6, 12, 16, 20, 29, 38,
// 62 and 98, with the end at 114, where the scalars are stored in F.
void singles_side_at(Parts& p, double* s, Index no, Index nv) {
  p.X2T1 = s;
  s += nv * no;
  p.X2HT1 = s;
  s += nv * no;
  p.X1T1oo = s;
  s += no * no;
  p.X1HT1oo = s;
  s += no * no;
  p.X1T1vv = s;
  s += nv * nv;
  p.X1HT1vv = s;
  s += nv * nv;
  p.X2HT1vooo = s;
  s += nv * no * no * no;
  p.X1HT1vovo = s;
  s += nv * no * nv * no;
  p.X1HT1oooo = s;
  s += no * no * no * no;
}
// The doubles counterpart: the same example gives offsets 0, 4, 8, 17, 26, 32, 38, 74 and 90,
// again ending at 114.
void doubles_side_at(Parts& p, double* d, Index no, Index nv) {
  p.XT2oo = d;
  d += no * no;
  p.XHT2oo = d;
  d += no * no;
  p.XT2vv = d;
  d += nv * nv;
  p.XHT2vv = d;
  d += nv * nv;
  p.X1T2 = d;
  d += nv * no;
  p.X1HT2 = d;
  d += nv * no;
  p.XT2ring = d;
  d += nv * nv * no * no;
  p.XT2oooo = d;
  d += no * no * no * no;
  p.X1T2vooo = d;
  d += nv * no * no * no;
}

// The blocks of F: the images HT1, HT1vooo, HT2, HT1vvvo of the ground state,
// then the singles side and the doubles side of X with them (their scalars last).
struct Fixed {
  // Views into the caller's F, which owns the storage. S and D start the two sides, whose inner
  // layout is left to singles_side_at and doubles_side_at.
  double *HT1, *HT1vooo, *HT2, *HT1vvvo, *S, *D;
};

// Pure pointer arithmetic, shared by the writer sci_H12T12_fixed and both readers so that they
// agree on the layout. For no = 2, nv = 3: HT1 at 0, HT1vooo at 6, HT2 at 30, HT1vvvo at 66, S at
// 120, D at 236, end at 352.
Fixed fixed_in(double* F, Index no, Index nv) {
  Fixed f;
  f.HT1 = F;
  f.HT1vooo = f.HT1 + nv * no;
  f.HT2 = f.HT1vooo + nv * no * no * no;
  f.HT1vvvo = f.HT2 + nv * nv * no * no;
  f.S = f.HT1vvvo + nv * nv * nv * no;
  f.D = f.S + singles_side_size(no, nv);
  return f;
}

// p's singles side (arrays and scalars) from F.
void fixed_singles_side(Parts& p, const Fixed& f, Index no, Index nv) {
  // The arrays are not copied: p points into F afterwards, so filling this side through p would
  // overwrite the fixed data. The two scalars are read from the last two elements of the side.
  singles_side_at(p, f.S, no, nv);
  const double* s = f.S + singles_side_size(no, nv) - 2;
  p.sXT1 = s[0];
  p.sXHT1 = s[1];
}
// The doubles counterpart, for sci_H12T12_X1T2; it leaves the singles side of p unset.
void fixed_doubles_side(Parts& p, const Fixed& f, Index no, Index nv) {
  doubles_side_at(p, f.D, no, nv);
  const double* d = f.D + doubles_side_size(no, nv) - 2;
  p.sXT2 = d[0];
  p.sXHT2 = d[1];
}

}  // namespace

// The length F must have, in doubles and not in bytes. It has to match the end reached by
// fixed_in: 6+24+36+54 for the images and 116+116 for the sides give 352 at no = 2, nv = 3.
int64_t sci_H12T12_fixed_size(int No, int Nv) {
  const Index no = No, nv = Nv;
  return nv * no + nv * no * no * no + nv * nv * no * no + nv * nv * nv * no + singles_side_size(no, nv) +
         doubles_side_size(no, nv);
}

// Fills F, which both calls below read, so it has to run before them and again whenever T1, T2 or
// one of the integral arrays changes.
void sci_H12T12_fixed(double* F, const double* T1, const double* T2, const double* Foo, const double* Fvv,
                      const double* Roooo, const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Fixed f = fixed_in(F, no, nv);
  // The images come first because both sides contract them; the order of the two images, and of
  // the two sides, is free.
  h12t12_singles_images(T1, Foo, Fvv, Roooo, Rvovo, Rvvvv, f.HT1, f.HT1vooo, f.HT1vvvo, no, nv);
  h12t12_doubles_image(T2, Foo, Fvv, Roooo, Rvovo, Rvvvv, f.HT2, no, nv);
  Parts p;
  singles_side_at(p, f.S, no, nv);
  doubles_side_at(p, f.D, no, nv);
  // The ground state plays both roles here: T1, T2 are the projecting vector and T1 again is the
  // amplitude. The next call does the same with T2.
  h12t12_singles_side(T1, T2, T1, f.HT1, f.HT1vooo, f.HT1vvvo, p, no, nv);
  h12t12_doubles_side(T1, T2, T2, f.HT2, p, no, nv);
  // Parts is local, so its scalars would be lost on return; they are stored behind the arrays,
  // where the fixed_ helpers look for them.
  double* s = f.S + singles_side_size(no, nv) - 2;
  s[0] = p.sXT1;
  s[1] = p.sXHT1;
  double* d = f.D + doubles_side_size(no, nv) - 2;
  d[0] = p.sXT2;
  d[1] = p.sXHT2;
}

void sci_H12T12_T1X2(double* Y1, double* Y2, const double* X2, const double* T1, const double* T2, const double* F,
                     const double* Foo, const double* Fvv, const double* Roooo, const double* Rvovo,
                     const double* Rvvvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  // The cast is needed because Fixed holds plain pointers. F stays unchanged as long as only the
  // doubles side, which lies in scratch, is written through p.
  const Fixed f = fixed_in(const_cast<double*>(F), no, nv);  // read only
  // One arena block holds the trial image followed by the doubles side, so a single arena_free
  // releases both.
  double* HT2 = arena_alloc<double>(nv * nv * no * no + doubles_side_size(no, nv));
  Parts p;
  fixed_singles_side(p, f, no, nv);
  doubles_side_at(p, HT2 + nv * nv * no * no, no, nv);
  h12t12_doubles_image(X2, Foo, Fvv, Roooo, Rvovo, Rvvvv, HT2, no, nv);
  // The names shift here: the trial X2 goes in as the amplitude, while the parameter called X2 in
  // h12t12_doubles_side is the projecting doubles and receives T2. The image on the line above
  // must be formed first.
  h12t12_doubles_side(T1, T2, X2, HT2, p, no, nv);
  // The amplitude pair is (T1, X2), so the singles images come from F and the doubles image from
  // scratch.
  h12t12_terms(Y1, Y2, T1, X2, f.HT1, f.HT1vooo, HT2, f.HT1vvvo, p, no, nv);
  arena_free(HT2);
}

void sci_H12T12_X1T2(double* Y1, double* Y2, const double* X1, const double* T1, const double* T2, const double* F,
                     const double* Foo, const double* Fvv, const double* Roooo, const double* Rvovo,
                     const double* Rvvvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Fixed f = fixed_in(const_cast<double*>(F), no, nv);  // read only
  double* scratch[4];
  // The order of the sizes fixes the meaning of the slots: three singles images, then the whole
  // singles side in slot 3.
  const Index scratch_size[4] = {nv * no, nv * no * no * no, nv * nv * nv * no, singles_side_size(no, nv)};
  double* block = arena_carve(scratch, 4, [&](int k) { return scratch_size[k]; });
  double *const HT1 = scratch[0], *const HT1vooo = scratch[1], *const HT1vvvo = scratch[2];
  Parts p;
  // The mirror of sci_H12T12_T1X2: the doubles side is taken from F and the singles side is laid
  // in scratch, so filling it leaves F alone.
  fixed_doubles_side(p, f, no, nv);
  singles_side_at(p, scratch[3], no, nv);
  h12t12_singles_images(X1, Foo, Fvv, Roooo, Rvovo, Rvvvv, HT1, HT1vooo, HT1vvvo, no, nv);
  // T1, T2 are the projecting vector and the trial X1 takes the amplitude's place, the reverse of
  // what the name X1 suggests inside h12t12_singles_side.
  h12t12_singles_side(T1, T2, X1, HT1, HT1vooo, HT1vvvo, p, no, nv);
  // The amplitude pair is (X1, T2): HT2 is the fixed image, the other three are those just formed.
  // Y1 and Y2 are added to, so this call and sci_H12T12_T1X2 can share one output pair.
  h12t12_terms(Y1, Y2, X1, T2, HT1, HT1vooo, f.HT2, HT1vvvo, p, no, nv);
  arena_free(block);
}

}  // namespace qv
