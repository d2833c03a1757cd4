// sci_H3T22 (fvo_vooo_vvvo_products.hpp) with its first doubles fixed for a
// run: the eight intermediates of X2 formed once, the triples from Y2 on
// them every call. The loops are the generated kernel's own, so the same
// bits as sci_H3T22 on the same arguments.
#include "correlation/amplitude_terms/ground_triples.hpp"

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/signed_scatter.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::at6;
using amplitude::Index;

namespace {

// The intermediates in the kernel's scratch order: WvoooP, WvoooH, WvoooF, WvvvoP, WvvvoH, IvoP, IvoH, IvoF.
void h3t22_blocks(double *scratch[8], double *F, Index no, Index nv) {
  // The order of these sizes must agree with the order in which sci_H3T22_fixed and sci_H3T22_on
  // unpack scratch: three blocks of nv no^3, two of nv^3 no and three of nv no. For no = 2 and nv
  // = 3 they are 24, 24, 24, 54, 54, 6, 6 and 6 elements.
  const Index scratch_size[8] = {nv * no * no * no, nv * no * no * no, nv * no * no * no, nv * nv * nv * no,
                                 nv * nv * nv * no, nv * no,           nv * no,           nv * no};
  // The blocks lie end to end without gaps, so a block starts at the sum of the sizes before it.
  // For no = 2 and nv = 3 the starts are 0, 24, 48, 72, 126, 180, 186 and 192, and the last block
  // ends at 198.
  Index at = 0;
  for (int k = 0; k < 8; ++k) {
    scratch[k] = F + at;
    at += scratch_size[k];
  }
}

}  // namespace

// The sum of the eight sizes in h3t22_blocks, written out: for No = 2 and Nv = 3 it is 72 + 108 +
// 18 = 198. A block added there must be added to this count too, or the last pointers reach past
// the end of the caller's F.
int64_t sci_H3T22_fixed_size(int No, int Nv) {
  const Index no = No, nv = Nv;
  return 3 * nv * no * no * no + 2 * nv * nv * nv * no + 3 * nv * no;
}

// Fills F by plain assignment, so the caller need not clear it, but it must hold
// sci_H3T22_fixed_size(No, Nv) elements. The traces IvoP and IvoH read WvvvoP and WvvvoH back from
// F, which fixes the order of those steps; the other blocks depend on the inputs alone. F is a
// snapshot: after a change to X2, Fvo, Rvooo or Rvvvo it has to be formed again before
// sci_H3T22_on.
void sci_H3T22_fixed(double *F, const double *X2, const double *Fvo, const double *Rvooo, const double *Rvvvo, int No,
                     int Nv) {
  const Index no = No, nv = Nv;
  double *scratch[8];
  h3t22_blocks(scratch, F, no, nv);
  double *const WvoooP = scratch[0], *const WvoooH = scratch[1], *const WvoooF = scratch[2], *const WvvvoP = scratch[3],
                *const WvvvoH = scratch[4], *const IvoP = scratch[5], *const IvoH = scratch[6],
                *const IvoF = scratch[7];
  // WvvvoP(d,b,c,i) = sum_le X2(c,e,i,l) Rvvvo(d,e,b,l). Its six nested loops make no^2 nv^4
  // products, which is the dearest block of the fill whenever nv exceeds no.
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index d = 0; d < nv; ++d) {
          double s = 0;
          for (Index l = 0; l < no; ++l)
            for (Index e = 0; e < nv; ++e) s += X2[at4(c, e, i, l, nv, nv, no)] * Rvvvo[at4(d, e, b, l, nv, nv, nv)];
          WvvvoP[at4(d, b, c, i, nv, nv, nv)] = s;
        }
  // IvoP is the trace of WvvvoP over its first and third indices, so it must come after it.
  // Written out it is sum_dle X2(d,e,i,l) Rvvvo(d,e,c,l), which meets a pair d, e in both orders.
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c) {
      double s = 0;
      for (Index d = 0; d < nv; ++d) s += WvvvoP[at4(d, c, d, i, nv, nv, nv)];
      IvoP[at2(c, i, nv)] = s;
    }
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index l = 0; l < no; ++l)
        for (Index c = 0; c < nv; ++c) {
          // Two blocks of one shape share the loops. p needs the pair d, e and q needs e alone, so
          // the q line stands outside the d loop; inside it, q would be counted nv times. They
          // stay apart in F because sci_H3T22_on weights them 1 and 2.
          double p = 0, q = 0;
          for (Index e = 0; e < nv; ++e) {
            for (Index d = 0; d < nv; ++d) p += X2[at4(d, e, j, k, nv, nv, no)] * Rvvvo[at4(d, e, c, l, nv, nv, nv)];
            q += X2[at4(c, e, j, k, nv, nv, no)] * Fvo[at2(e, l, nv)];
          }
          WvoooP[at4(c, l, j, k, nv, no, no)] = p;
          WvoooF[at4(c, l, j, k, nv, no, no)] = q;
        }
  // WvoooH(c,j,k,l) = sum_md X2(d,c,m,j) Rvooo(d,k,m,l). Here j comes from X2 while k comes from
  // Rvooo, so exchanging j and k gives a different element; that is why sci_H3T22_on reads both
  // orders with opposite signs.
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index j = 0; j < no; ++j)
        for (Index c = 0; c < nv; ++c) {
          double s = 0;
          for (Index m = 0; m < no; ++m)
            for (Index d = 0; d < nv; ++d) s += X2[at4(d, c, m, j, nv, nv, no)] * Rvooo[at4(d, k, m, l, nv, no, no)];
          WvoooH[at4(c, j, k, l, nv, no, no)] = s;
        }
  // WvvvoH(a,b,d,i) = sum_lm X2(a,b,l,m) Rvooo(d,i,l,m). The sum takes l, m and m, l alike, so for
  // factors antisymmetric in the pair it holds twice the sum over distinct pairs.
  for (Index i = 0; i < no; ++i)
    for (Index d = 0; d < nv; ++d)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double s = 0;
          for (Index m = 0; m < no; ++m)
            for (Index l = 0; l < no; ++l) s += X2[at4(a, b, l, m, nv, nv, no)] * Rvooo[at4(d, i, l, m, nv, no, no)];
          WvvvoH[at4(a, b, d, i, nv, nv, nv)] = s;
        }
  // IvoH is the trace of WvvvoH over its first and third indices and needs that block finished.
  // IvoF shares the loops for its shape only: it is X2 contracted with Fvo directly.
  for (Index i = 0; i < no; ++i)
    for (Index b = 0; b < nv; ++b) {
      double s = 0;
      for (Index d = 0; d < nv; ++d) s += WvvvoH[at4(d, b, d, i, nv, nv, nv)];
      double t = 0;
      for (Index l = 0; l < no; ++l)
        for (Index e = 0; e < nv; ++e) t += X2[at4(b, e, i, l, nv, nv, no)] * Fvo[at2(e, l, nv)];
      IvoH[at2(b, i, nv)] = s;
      IvoF[at2(b, i, nv)] = t;
    }
}

// Adds to R3 rather than setting it, so the caller clears it for a fresh result. F must come from
// sci_H3T22_fixed with the same No and Nv, since the block starts are worked out again from them.
// F is not written, so one F serves a series of Y2. With No or Nv below 3 there is no ordered
// triple and R3 is left as it was.
void sci_H3T22_on(double *R3, const double *F, const double *Y2, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  double *scratch[8];
  // h3t22_blocks also serves the filling routine and so takes a plain pointer. The cast is
  // confined to this call: the pointers are rebound as const double just below.
  h3t22_blocks(scratch, const_cast<double *>(F), no, nv);  // read only
  const double *const WvoooP = scratch[0], *const WvoooH = scratch[1], *const WvoooF = scratch[2],
                      *const WvvvoP = scratch[3], *const WvvvoH = scratch[4], *const IvoP = scratch[5],
                      *const IvoH = scratch[6], *const IvoF = scratch[7];
  // The loops visit the elements with i < j < k and a < b < c, leaving the other orders to
  // scatter_triples at the end. For no = 4 and nv = 5 that is 4 times 10 = 40 elements formed out
  // of 8000.
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < k; ++j)
      for (Index i = 0; i < j; ++i)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b < c; ++b)
            for (Index a = 0; a < b; ++a) {
              // t takes the terms built on sums over a full pair, r further down those built on
              // WvoooH and WvvvoP. The two are kept apart because r is doubled when they are
              // joined.
              double t = 0;
              t += (2.0 * IvoF[at2(a, i, nv)] + IvoP[at2(a, i, nv)] - IvoH[at2(a, i, nv)]) *
                   Y2[at4(b, c, j, k, nv, nv, no)];
              t -= (2.0 * IvoF[at2(b, i, nv)] + IvoP[at2(b, i, nv)] - IvoH[at2(b, i, nv)]) *
                   Y2[at4(a, c, j, k, nv, nv, no)];
              t += (2.0 * IvoF[at2(c, i, nv)] + IvoP[at2(c, i, nv)] - IvoH[at2(c, i, nv)]) *
                   Y2[at4(a, b, j, k, nv, nv, no)];
              // z1 joins the two products that leave c, j, k on one factor and a, b, i on the
              // other: a sum over the hole l and a sum over the virtual d. It is summed by itself
              // before it goes into t; adding its products to t one at a time would change the
              // rounding and so the bits.
              double z1 = 0;
              for (Index l = 0; l < no; ++l)
                z1 += Y2[at4(a, b, i, l, nv, nv, no)] *
                      (2.0 * WvoooF[at4(c, l, j, k, nv, no, no)] + WvoooP[at4(c, l, j, k, nv, no, no)]);
              for (Index d = 0; d < nv; ++d)
                z1 += WvvvoH[at4(a, b, d, i, nv, nv, nv)] * Y2[at4(c, d, j, k, nv, nv, no)];
              t += z1;
              // z2 and z3 are z1 with b, then a, standing alone in place of c, which gives the
              // signs - and +.
              double z2 = 0;
              for (Index l = 0; l < no; ++l)
                z2 += Y2[at4(a, c, i, l, nv, nv, no)] *
                      (2.0 * WvoooF[at4(b, l, j, k, nv, no, no)] + WvoooP[at4(b, l, j, k, nv, no, no)]);
              for (Index d = 0; d < nv; ++d)
                z2 += WvvvoH[at4(a, c, d, i, nv, nv, nv)] * Y2[at4(b, d, j, k, nv, nv, no)];
              t -= z2;
              double z3 = 0;
              for (Index l = 0; l < no; ++l)
                z3 += Y2[at4(b, c, i, l, nv, nv, no)] *
                      (2.0 * WvoooF[at4(a, l, j, k, nv, no, no)] + WvoooP[at4(a, l, j, k, nv, no, no)]);
              for (Index d = 0; d < nv; ++d)
                z3 += WvvvoH[at4(b, c, d, i, nv, nv, nv)] * Y2[at4(a, d, j, k, nv, nv, no)];
              t += z3;
              // From here to z6 the hole j takes the place of i. Exchanging two holes is an odd
              // permutation, so the pattern +, -, + of the first group becomes -, +, -.
              t -= (2.0 * IvoF[at2(a, j, nv)] + IvoP[at2(a, j, nv)] - IvoH[at2(a, j, nv)]) *
                   Y2[at4(b, c, i, k, nv, nv, no)];
              t += (2.0 * IvoF[at2(b, j, nv)] + IvoP[at2(b, j, nv)] - IvoH[at2(b, j, nv)]) *
                   Y2[at4(a, c, i, k, nv, nv, no)];
              t -= (2.0 * IvoF[at2(c, j, nv)] + IvoP[at2(c, j, nv)] - IvoH[at2(c, j, nv)]) *
                   Y2[at4(a, b, i, k, nv, nv, no)];
              double z4 = 0;
              for (Index l = 0; l < no; ++l)
                z4 += Y2[at4(a, b, j, l, nv, nv, no)] *
                      (2.0 * WvoooF[at4(c, l, i, k, nv, no, no)] + WvoooP[at4(c, l, i, k, nv, no, no)]);
              for (Index d = 0; d < nv; ++d)
                z4 += WvvvoH[at4(a, b, d, j, nv, nv, nv)] * Y2[at4(c, d, i, k, nv, nv, no)];
              t -= z4;
              double z5 = 0;
              for (Index l = 0; l < no; ++l)
                z5 += Y2[at4(a, c, j, l, nv, nv, no)] *
                      (2.0 * WvoooF[at4(b, l, i, k, nv, no, no)] + WvoooP[at4(b, l, i, k, nv, no, no)]);
              for (Index d = 0; d < nv; ++d)
                z5 += WvvvoH[at4(a, c, d, j, nv, nv, nv)] * Y2[at4(b, d, i, k, nv, nv, no)];
              t += z5;
              double z6 = 0;
              for (Index l = 0; l < no; ++l)
                z6 += Y2[at4(b, c, j, l, nv, nv, no)] *
                      (2.0 * WvoooF[at4(a, l, i, k, nv, no, no)] + WvoooP[at4(a, l, i, k, nv, no, no)]);
              for (Index d = 0; d < nv; ++d)
                z6 += WvvvoH[at4(b, c, d, j, nv, nv, nv)] * Y2[at4(a, d, i, k, nv, nv, no)];
              t -= z6;
              // Now k is the hole set apart, with i, j left in order. Going from i, j, k to k, i,
              // j takes two exchanges, an even permutation, so the signs are +, -, + again.
              t += (2.0 * IvoF[at2(a, k, nv)] + IvoP[at2(a, k, nv)] - IvoH[at2(a, k, nv)]) *
                   Y2[at4(b, c, i, j, nv, nv, no)];
              t -= (2.0 * IvoF[at2(b, k, nv)] + IvoP[at2(b, k, nv)] - IvoH[at2(b, k, nv)]) *
                   Y2[at4(a, c, i, j, nv, nv, no)];
              t += (2.0 * IvoF[at2(c, k, nv)] + IvoP[at2(c, k, nv)] - IvoH[at2(c, k, nv)]) *
                   Y2[at4(a, b, i, j, nv, nv, no)];
              double z7 = 0;
              for (Index l = 0; l < no; ++l)
                z7 += Y2[at4(a, b, k, l, nv, nv, no)] *
                      (2.0 * WvoooF[at4(c, l, i, j, nv, no, no)] + WvoooP[at4(c, l, i, j, nv, no, no)]);
              for (Index d = 0; d < nv; ++d)
                z7 += WvvvoH[at4(a, b, d, k, nv, nv, nv)] * Y2[at4(c, d, i, j, nv, nv, no)];
              t += z7;
              double z8 = 0;
              for (Index l = 0; l < no; ++l)
                z8 += Y2[at4(a, c, k, l, nv, nv, no)] *
                      (2.0 * WvoooF[at4(b, l, i, j, nv, no, no)] + WvoooP[at4(b, l, i, j, nv, no, no)]);
              for (Index d = 0; d < nv; ++d)
                z8 += WvvvoH[at4(a, c, d, k, nv, nv, nv)] * Y2[at4(b, d, i, j, nv, nv, no)];
              t -= z8;
              double z9 = 0;
              for (Index l = 0; l < no; ++l)
                z9 += Y2[at4(b, c, k, l, nv, nv, no)] *
                      (2.0 * WvoooF[at4(a, l, i, j, nv, no, no)] + WvoooP[at4(a, l, i, j, nv, no, no)]);
              for (Index d = 0; d < nv; ++d)
                z9 += WvvvoH[at4(b, c, d, k, nv, nv, nv)] * Y2[at4(a, d, i, j, nv, nv, no)];
              t += z9;
              double r = 0;
              // z10 to z27 are the WvoooH products: three choices of the virtual on WvoooH, three
              // of the hole on Y2 and two orders of the remaining holes, 18 in all.
              double z10 = 0;
              for (Index l = 0; l < no; ++l)
                z10 += Y2[at4(a, b, i, l, nv, nv, no)] * WvoooH[at4(c, j, k, l, nv, no, no)];
              r += z10;
              double z11 = 0;
              for (Index l = 0; l < no; ++l)
                z11 += Y2[at4(a, c, i, l, nv, nv, no)] * WvoooH[at4(b, j, k, l, nv, no, no)];
              r -= z11;
              double z12 = 0;
              for (Index l = 0; l < no; ++l)
                z12 += Y2[at4(b, c, i, l, nv, nv, no)] * WvoooH[at4(a, j, k, l, nv, no, no)];
              r += z12;
              // z13 to z15 repeat z10 to z12 with j and k exchanged in WvoooH, hence with the
              // opposite signs. They cannot be folded into the first three, since WvoooH treats
              // its first two holes differently.
              double z13 = 0;
              for (Index l = 0; l < no; ++l)
                z13 += Y2[at4(a, b, i, l, nv, nv, no)] * WvoooH[at4(c, k, j, l, nv, no, no)];
              r -= z13;
              double z14 = 0;
              for (Index l = 0; l < no; ++l)
                z14 += Y2[at4(a, c, i, l, nv, nv, no)] * WvoooH[at4(b, k, j, l, nv, no, no)];
              r += z14;
              double z15 = 0;
              for (Index l = 0; l < no; ++l)
                z15 += Y2[at4(b, c, i, l, nv, nv, no)] * WvoooH[at4(a, k, j, l, nv, no, no)];
              r -= z15;
              // The same six products with j on Y2 and the holes i, k on WvoooH. The overall sign
              // is reversed against z10 to z15.
              double z16 = 0;
              for (Index l = 0; l < no; ++l)
                z16 += Y2[at4(a, b, j, l, nv, nv, no)] * WvoooH[at4(c, i, k, l, nv, no, no)];
              r -= z16;
              double z17 = 0;
              for (Index l = 0; l < no; ++l)
                z17 += Y2[at4(a, c, j, l, nv, nv, no)] * WvoooH[at4(b, i, k, l, nv, no, no)];
              r += z17;
              double z18 = 0;
              for (Index l = 0; l < no; ++l)
                z18 += Y2[at4(b, c, j, l, nv, nv, no)] * WvoooH[at4(a, i, k, l, nv, no, no)];
              r -= z18;
              double z19 = 0;
              for (Index l = 0; l < no; ++l)
                z19 += Y2[at4(a, b, j, l, nv, nv, no)] * WvoooH[at4(c, k, i, l, nv, no, no)];
              r += z19;
              double z20 = 0;
              for (Index l = 0; l < no; ++l)
                z20 += Y2[at4(a, c, j, l, nv, nv, no)] * WvoooH[at4(b, k, i, l, nv, no, no)];
              r -= z20;
              double z21 = 0;
              for (Index l = 0; l < no; ++l)
                z21 += Y2[at4(b, c, j, l, nv, nv, no)] * WvoooH[at4(a, k, i, l, nv, no, no)];
              r += z21;
              // With k on Y2 and i, j on WvoooH the signs of z10 to z15 return.
              double z22 = 0;
              for (Index l = 0; l < no; ++l)
                z22 += Y2[at4(a, b, k, l, nv, nv, no)] * WvoooH[at4(c, i, j, l, nv, no, no)];
              r += z22;
              double z23 = 0;
              for (Index l = 0; l < no; ++l)
                z23 += Y2[at4(a, c, k, l, nv, nv, no)] * WvoooH[at4(b, i, j, l, nv, no, no)];
              r -= z23;
              double z24 = 0;
              for (Index l = 0; l < no; ++l)
                z24 += Y2[at4(b, c, k, l, nv, nv, no)] * WvoooH[at4(a, i, j, l, nv, no, no)];
              r += z24;
              double z25 = 0;
              for (Index l = 0; l < no; ++l)
                z25 += Y2[at4(a, b, k, l, nv, nv, no)] * WvoooH[at4(c, j, i, l, nv, no, no)];
              r -= z25;
              double z26 = 0;
              for (Index l = 0; l < no; ++l)
                z26 += Y2[at4(a, c, k, l, nv, nv, no)] * WvoooH[at4(b, j, i, l, nv, no, no)];
              r += z26;
              double z27 = 0;
              for (Index l = 0; l < no; ++l)
                z27 += Y2[at4(b, c, k, l, nv, nv, no)] * WvoooH[at4(a, j, i, l, nv, no, no)];
              r -= z27;
              // z28 to z45 are the WvvvoP products, arranged the same way with virtuals and holes
              // in exchanged roles: Y2 holds one virtual and two holes, and the other two virtuals
              // enter WvvvoP in both orders.
              double z28 = 0;
              for (Index d = 0; d < nv; ++d)
                z28 += Y2[at4(a, d, j, k, nv, nv, no)] * WvvvoP[at4(d, b, c, i, nv, nv, nv)];
              r += z28;
              double z29 = 0;
              for (Index d = 0; d < nv; ++d)
                z29 += Y2[at4(a, d, j, k, nv, nv, no)] * WvvvoP[at4(d, c, b, i, nv, nv, nv)];
              r -= z29;
              double z30 = 0;
              for (Index d = 0; d < nv; ++d)
                z30 += Y2[at4(b, d, j, k, nv, nv, no)] * WvvvoP[at4(d, a, c, i, nv, nv, nv)];
              r -= z30;
              double z31 = 0;
              for (Index d = 0; d < nv; ++d)
                z31 += Y2[at4(b, d, j, k, nv, nv, no)] * WvvvoP[at4(d, c, a, i, nv, nv, nv)];
              r += z31;
              double z32 = 0;
              for (Index d = 0; d < nv; ++d)
                z32 += Y2[at4(c, d, j, k, nv, nv, no)] * WvvvoP[at4(d, a, b, i, nv, nv, nv)];
              r += z32;
              double z33 = 0;
              for (Index d = 0; d < nv; ++d)
                z33 += Y2[at4(c, d, j, k, nv, nv, no)] * WvvvoP[at4(d, b, a, i, nv, nv, nv)];
              r -= z33;
              // Hole j on WvvvoP, with all six signs reversed against z28 to z33.
              double z34 = 0;
              for (Index d = 0; d < nv; ++d)
                z34 += Y2[at4(a, d, i, k, nv, nv, no)] * WvvvoP[at4(d, b, c, j, nv, nv, nv)];
              r -= z34;
              double z35 = 0;
              for (Index d = 0; d < nv; ++d)
                z35 += Y2[at4(a, d, i, k, nv, nv, no)] * WvvvoP[at4(d, c, b, j, nv, nv, nv)];
              r += z35;
              double z36 = 0;
              for (Index d = 0; d < nv; ++d)
                z36 += Y2[at4(b, d, i, k, nv, nv, no)] * WvvvoP[at4(d, a, c, j, nv, nv, nv)];
              r += z36;
              double z37 = 0;
              for (Index d = 0; d < nv; ++d)
                z37 += Y2[at4(b, d, i, k, nv, nv, no)] * WvvvoP[at4(d, c, a, j, nv, nv, nv)];
              r -= z37;
              double z38 = 0;
              for (Index d = 0; d < nv; ++d)
                z38 += Y2[at4(c, d, i, k, nv, nv, no)] * WvvvoP[at4(d, a, b, j, nv, nv, nv)];
              r -= z38;
              double z39 = 0;
              for (Index d = 0; d < nv; ++d)
                z39 += Y2[at4(c, d, i, k, nv, nv, no)] * WvvvoP[at4(d, b, a, j, nv, nv, nv)];
              r += z39;
              // Hole k on WvvvoP, with the signs of z28 to z33 once more.
              double z40 = 0;
              for (Index d = 0; d < nv; ++d)
                z40 += Y2[at4(a, d, i, j, nv, nv, no)] * WvvvoP[at4(d, b, c, k, nv, nv, nv)];
              r += z40;
              double z41 = 0;
              for (Index d = 0; d < nv; ++d)
                z41 += Y2[at4(a, d, i, j, nv, nv, no)] * WvvvoP[at4(d, c, b, k, nv, nv, nv)];
              r -= z41;
              double z42 = 0;
              for (Index d = 0; d < nv; ++d)
                z42 += Y2[at4(b, d, i, j, nv, nv, no)] * WvvvoP[at4(d, a, c, k, nv, nv, nv)];
              r -= z42;
              double z43 = 0;
              for (Index d = 0; d < nv; ++d)
                z43 += Y2[at4(b, d, i, j, nv, nv, no)] * WvvvoP[at4(d, c, a, k, nv, nv, nv)];
              r += z43;
              double z44 = 0;
              for (Index d = 0; d < nv; ++d)
                z44 += Y2[at4(c, d, i, j, nv, nv, no)] * WvvvoP[at4(d, a, b, k, nv, nv, nv)];
              r += z44;
              double z45 = 0;
              for (Index d = 0; d < nv; ++d)
                z45 += Y2[at4(c, d, i, j, nv, nv, no)] * WvvvoP[at4(d, b, a, k, nv, nv, nv)];
              r -= z45;
              // The doubling brings r to the scale of t, whose pair sums count a pair twice. If t
              // = 0.3 and r = 0.1, then f = 0.5, and x = 0.5 adds 0.25 to the element.
              const double f = t + 2 * r;
              R3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)] += x * f;
              // scatter_triples is given the accumulated element, read back after the addition,
              // and not the increment x * f. R3 must therefore hold earlier contributions in its
              // ordered elements on entry.
              double y = R3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)];
              amplitude::scatter_triples(R3, {a, b, c}, {i, j, k}, y, nv, no);
            }
}

}  // namespace qv
