// Density contributions with T1 * T2 products. Every three-factor term goes
// through one stored intermediate (the multiplier contracted with T1 or T2
// first), so no step costs more than No^3 Nv^3; the intermediates lie in one
// arena block taken on entry and released before return, in the order
// named below. Restricted forms use Xt(a,b,i,j) = 2 X(a,b,i,j) - X(b,a,i,j).
//
// Tests: tests/correlation/amplitude_terms/density_products_test.cpp (plain
// loops of the formulas without intermediates, the restricted forms against
// the spin-orbital ones on closed-shell images, antisymmetry).
#include "correlation/amplitude_terms/density_products.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

// Views of the doubles-shaped arrays, and their spin-adapted combinations.
struct Doubles {
  // The view does not own the array, so a copy is only a pointer and two extents and can be passed
  // by value; the array must outlive it.
  const double* x;
  Index no, nv;
  double operator()(Index a, Index b, Index i, Index j) const { return x[at4(a, b, i, j, nv, nv, no)]; }
  // With a single occupied and a single virtual orbital both reads hit the same element, so a
  // stored 1 gives 2 - 1 = 1.
  double t(Index a, Index b, Index i, Index j) const { return 2.0 * (*this)(a, b, i, j) - (*this)(b, a, i, j); }
};

// Xvo(a,i) = sum_kc T(a,c,i,k) Z1(c,k) with T the array (tilde: its
// combination); Xvv(a,b) = sum_k Z1(a,k) T1(b,k); Xoo(i,j) = sum_c Z1(c,i) T1(c,j).
void singles_intermediates(const double* Z1, const double* T1, Doubles T2, bool tilde, double* Xoo, double* Xvo,
                           double* Xvv) {
  const Index no = T2.no, nv = T2.nv;
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      // The restricted caller passes tilde = true because the sum over the spin of (c,k) counts
      // the direct element twice and the exchange element once.
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) s += (tilde ? T2.t(a, c, i, k) : T2(a, c, i, k)) * Z1[at2(c, k, nv)];
      Xvo[at2(a, i, nv)] = s;
    }
  for (Index b = 0; b < nv; ++b)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      // The first index of Xvv belongs to Z1 and the second to T1. The matrix is not symmetric,
      // and both callers contract the first index with T2 and leave the second external.
      for (Index k = 0; k < no; ++k) s += Z1[at2(a, k, nv)] * T1[at2(b, k, nv)];
      Xvv[at2(a, b, nv)] = s;
    }
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      double s = 0;
      // Same order as Xvv: i comes from Z1 and j from T1, so Xoo(k,i) replaces index i of a T2
      // element by a summed k.
      for (Index c = 0; c < nv; ++c) s += Z1[at2(c, i, nv)] * T1[at2(c, j, nv)];
      Xoo[at2(i, j, no)] = s;
    }
}

}  // namespace

void sci_D1T12(const double* Z1, const double* T1, const double* T2, double* Pvvoo, double f, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Doubles t{T2, no, nv};
  // Xoo heads the block, so its pointer is the one given back to arena_free; Xvo and Xvv are
  // offsets into it. The extra element keeps the request positive when No and Nv are both zero.
  double* Xoo = arena_alloc<double>(no * no + nv * no + nv * nv + 1);
  double* Xvo = Xoo + no * no;
  double* Xvv = Xvo + nv * no;
  singles_intermediates(Z1, T1, t, false, Xoo, Xvo, Xvv);
  // The trace of Xoo is the full contraction sum_ci Z1(c,i) T1(c,i), which multiplies T2 as the
  // disconnected part below.
  double s = 0;
  for (Index i = 0; i < no; ++i) s += Xoo[at2(i, i, no)];
  auto t1 = [&](Index a, Index i) { return T1[at2(a, i, nv)]; };
  auto xvo = [&](Index a, Index i) { return Xvo[at2(a, i, nv)]; };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          // The four products change sign when a and b, or i and j, are exchanged. The T2 terms
          // that follow do so only if T2 itself is antisymmetric, as no antisymmetrizer is applied
          // to the result.
          double x = t1(a, i) * xvo(b, j) + xvo(a, i) * t1(b, j) - t1(a, j) * xvo(b, i) - xvo(a, j) * t1(b, i) +
                     s * t(a, b, i, j);
          for (Index k = 0; k < no; ++k) x -= Xoo[at2(k, i, no)] * t(a, b, k, j) + Xoo[at2(k, j, no)] * t(a, b, i, k);
          for (Index c = 0; c < nv; ++c) x -= Xvv[at2(c, a, nv)] * t(c, b, i, j) + Xvv[at2(c, b, nv)] * t(a, c, i, j);
          // The result is added to what Pvvoo already holds. Pvvoo must not overlap T2, because
          // later elements still read T2 after this write.
          Pvvoo[at4(a, b, i, j, nv, nv, no)] += 0.25 * f * x;
        }
  arena_free(Xoo);
}

void rci_D1T12(const double* Z1, const double* T1, const double* T2, double* Pvvoo, double f, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Doubles t{T2, no, nv};
  double* Xoo = arena_alloc<double>(no * no + nv * no + nv * nv + 1);
  double* Xvo = Xoo + no * no;
  double* Xvv = Xvo + nv * no;
  singles_intermediates(Z1, T1, t, true, Xoo, Xvo, Xvv);
  double s = 0;
  for (Index i = 0; i < no; ++i) s += Xoo[at2(i, i, no)];
  // Xoo covers one spin, so the closed-shell trace counts it twice.
  s *= 2;
  auto t1 = [&](Index a, Index i) { return T1[at2(a, i, nv)]; };
  auto xvo = [&](Index a, Index i) { return Xvo[at2(a, i, nv)]; };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          // Direct products carry 2 and exchange products -1, so x is already in the 2 X(a,b,i,j)
          // - X(b,a,i,j) form that t.t gives the other terms. With one occupied and one virtual
          // orbital and all inputs 1, the products give 2 + 2 - 1 - 1 = 2, the trace term adds 2,
          // and the Xoo and Xvv sums take 2 each, leaving 0, as two electrons allow no triple
          // excitation.
          double x = 2 * t1(a, i) * xvo(b, j) + 2 * xvo(a, i) * t1(b, j) - t1(a, j) * xvo(b, i) -
                     xvo(a, j) * t1(b, i) + s * t.t(a, b, i, j);
          for (Index k = 0; k < no; ++k)
            x -= Xoo[at2(k, i, no)] * t.t(a, b, k, j) + Xoo[at2(k, j, no)] * t.t(a, b, i, k);
          for (Index c = 0; c < nv; ++c)
            x -= Xvv[at2(c, a, nv)] * t.t(c, b, i, j) + Xvv[at2(c, b, nv)] * t.t(a, c, i, j);
          Pvvoo[at4(a, b, i, j, nv, nv, no)] += f * x;
        }
  arena_free(Xoo);
}

void sci_D2T12(const double* Z2, const double* T1, const double* T2, double* Dvo, double* Pvooo, double* Pvvvo,
               double f, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Doubles z{Z2, no, nv}, t{T2, no, nv};
  const Index nW = nv * no * nv * no, nV = nv * no * no * no, n4 = no * no * no * no;
  // W is the head of the block and the pointer to release; the offsets below must add up to the
  // same sizes in the same order.
  double* W = arena_alloc<double>(nW + nV + n4 + nv * no + nv * nv + no * no + 1);
  double* V = W + nW;
  double* Yoooo = V + nV;
  double* Yvo = Yoooo + n4;
  double* Yvv = Yvo + nv * no;
  double* Yoo = Yvv + nv * nv;
  auto t1 = [&](Index a, Index i) { return T1[at2(a, i, nv)]; };
  auto w = [&](Index a, Index i, Index b, Index j) { return W[at4(a, i, b, j, nv, no, nv)]; };
  auto v = [&](Index a, Index i, Index j, Index k) { return V[at4(a, i, j, k, nv, no, no)]; };
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) s += z(a, c, i, k) * t1(c, k);
      Yvo[at2(a, i, nv)] = s;
    }
  // The first index of Yvv comes from Z2 and the second from T2. Yoo below follows the same order,
  // and the later contractions rely on it.
  for (Index b = 0; b < nv; ++b)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index l = 0; l < no; ++l)
        for (Index k = 0; k < no; ++k)
          for (Index c = 0; c < nv; ++c) s += z(a, c, k, l) * t(b, c, k, l);
      Yvv[at2(a, b, nv)] = s;
    }
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index d = 0; d < nv; ++d)
          for (Index c = 0; c < nv; ++c) s += z(c, d, i, k) * t(c, d, j, k);
      Yoo[at2(i, j, no)] = s;
    }
  // Summing the diagonal of Yoo gives the full contraction of Z2 with T2 over all c, d, i and k.
  // That unrestricted sum meets each distinct pair of virtuals and of occupieds four times, hence
  // the 0.25 on this term below.
  double s = 0;
  for (Index i = 0; i < no; ++i) s += Yoo[at2(i, i, no)];
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double x = 0.25 * f * s * t1(a, i);
      // The summed index is the Z2 side of Yoo and the external i its T2 side; the Yvv sum on the
      // next line works the same way for a.
      for (Index k = 0; k < no; ++k) x -= 0.5 * f * t1(a, k) * Yoo[at2(k, i, no)];
      for (Index c = 0; c < nv; ++c) x -= 0.5 * f * t1(c, i) * Yvv[at2(c, a, nv)];
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) x += f * t(a, c, i, k) * Yvo[at2(c, k, nv)];
      Dvo[at2(a, i, nv)] += x;
    }
  // First part of Pvooo, antisymmetric in j and k, with i carried by Z2 through Yoo. The rest is
  // added in the last loop once W, Yvo and Yoooo are ready.
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a)
          Pvooo[at4(a, i, j, k, nv, no, no)] -=
              0.25 * f * (t1(a, j) * Yoo[at2(i, k, no)] - t1(a, k) * Yoo[at2(i, j, no)]);
  // W(a,i,b,j) has its first pair from Z2 and its second from T2. The T2 element is read as
  // (c,b,k,j), which for an antisymmetric T2 equals (b,c,j,k), so the sign is positive. This is
  // one of the No^3 Nv^3 steps.
  for (Index j = 0; j < no; ++j)
    for (Index b = 0; b < nv; ++b)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) {
          double x = 0;
          for (Index k = 0; k < no; ++k)
            for (Index c = 0; c < nv; ++c) x += z(a, c, i, k) * t(c, b, k, j);
          W[at4(a, i, b, j, nv, no, nv)] = x;
        }
  // The storage of Yvv is filled again, now from the diagonal of W. As T2(c,b,k,i) = T2(b,c,i,k),
  // the contraction is the same one as before, with the Z2 index still first.
  double* Yvv2 = Yvv;
  for (Index b = 0; b < nv; ++b)
    for (Index a = 0; a < nv; ++a) {
      double x = 0;
      for (Index i = 0; i < no; ++i) x += w(a, i, b, i);
      Yvv2[at2(a, b, nv)] = x;
    }
  // In V(a,i,j,k) the index i is the external occupied index of T1, while a, j and k stay on Z2.
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) {
          double x = 0;
          for (Index c = 0; c < nv; ++c) x += z(a, c, j, k) * t1(c, i);
          V[at4(a, i, j, k, nv, no, no)] = x;
        }
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double x = 0;
      // Tracing the T1 index of V against the last Z2 index gives sum_kc Z2(a,c,i,k) T1(c,k), the
      // same quantity Yvo was first filled with.
      for (Index k = 0; k < no; ++k) x += v(a, k, i, k);
      Yvo[at2(a, i, nv)] = x;
    }
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          // Here c is the index left on Z2 while a, b and i sit on T1 or T2; every term added to x
          // is antisymmetric in a and b when T2 is.
          double x = 0.25 * f * (t1(b, i) * Yvv2[at2(c, a, nv)] - t1(a, i) * Yvv2[at2(c, b, nv)]);
          for (Index k = 0; k < no; ++k) {
            x -= 0.5 * f * t(a, b, i, k) * Yvo[at2(c, k, nv)];
            x += 0.5 * f * (t1(a, k) * w(c, k, b, i) - t1(b, k) * w(c, k, a, i));
          }
          // T2 is read with (l,k) and V with (k,l). The reversed order supplies a minus sign, so
          // the term equals -0.25 f sum_kl T2(a,b,k,l) V(c,i,k,l); aligning the indices would need
          // the sign changed as well.
          for (Index k = 0; k < no; ++k)
            for (Index l = 0; l < no; ++l) x += 0.25 * f * t(a, b, l, k) * v(c, i, k, l);
          Pvvvo[at4(a, b, c, i, nv, nv, nv)] += x;
        }
  // Only the T1(a,l) term of the next loop reads Yoooo, so it must be complete before that loop
  // starts. The first index pair comes from Z2 and the second from T2.
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index j = 0; j < no; ++j)
        for (Index i = 0; i < no; ++i) {
          double x = 0;
          for (Index d = 0; d < nv; ++d)
            for (Index c = 0; c < nv; ++c) x += z(c, d, i, j) * t(c, d, k, l);
          Yoooo[at4(i, j, k, l, no, no, no)] = x;
        }
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) {
          double x = 0;
          for (Index c = 0; c < nv; ++c) {
            // Exchanging j and k swaps the two products and flips the sign, which matches the part
            // of Pvooo added earlier.
            x += 0.5 * f * (t1(c, j) * w(c, i, a, k) - t1(c, k) * w(c, i, a, j));
            x -= 0.5 * f * t(a, c, j, k) * Yvo[at2(c, i, nv)];
          }
          for (Index l = 0; l < no; ++l) x -= 0.25 * f * t1(a, l) * Yoooo[at4(i, l, j, k, no, no, no)];
          Pvooo[at4(a, i, j, k, nv, no, no)] += x;
        }
  arena_free(W);
}

void rci_D2T12(const double* Z2, const double* T1, const double* T2, double* Dvo, double* Pvooo, double* Pvvvo,
               double f, int No, int Nv) {
  const Index no = No, nv = Nv;
  const Doubles z{Z2, no, nv}, t{T2, no, nv};
  const Index nW = nv * no * nv * no, nV = nv * no * no * no, n4 = no * no * no * no;
  // Two W-shaped arrays are needed here because the spin cases of the single spin-orbital W
  // differ. W1 heads the block and is the pointer released at the end.
  double* W1 = arena_alloc<double>(2 * nW + nV + n4 + nv * nv + no * no + nv * no + 1);
  double* W2 = W1 + nW;
  double* V = W2 + nW;
  double* Yoooo = V + nV;
  double* Yvv = Yoooo + n4;
  double* Yoo = Yvv + nv * nv;
  double* Yvo = Yoo + no * no;
  auto t1 = [&](Index a, Index i) { return T1[at2(a, i, nv)]; };
  auto w1 = [&](Index a, Index i, Index b, Index j) { return W1[at4(a, i, b, j, nv, no, nv)]; };
  auto w2 = [&](Index a, Index i, Index b, Index j) { return W2[at4(a, i, b, j, nv, no, nv)]; };
  auto v = [&](Index a, Index i, Index j, Index k) { return V[at4(a, i, j, k, nv, no, no)]; };
  auto yoooo = [&](Index i, Index j, Index k, Index l) { return Yoooo[at4(i, j, k, l, no, no, no)]; };
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) s += z.t(a, c, i, k) * t1(c, k);
      Yvo[at2(a, i, nv)] = s;
    }
  for (Index b = 0; b < nv; ++b)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index l = 0; l < no; ++l)
        for (Index k = 0; k < no; ++k)
          for (Index c = 0; c < nv; ++c) s += z.t(a, c, k, l) * t(b, c, k, l);
      // The factor 2 is stored in Yvv, and likewise in Yoo and Yoooo below, so the later
      // prefactors must not include it again.
      Yvv[at2(a, b, nv)] = 2 * s;
    }
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      double s = 0;
      for (Index k = 0; k < no; ++k)
        for (Index d = 0; d < nv; ++d)
          for (Index c = 0; c < nv; ++c) s += z.t(c, d, i, k) * t(c, d, j, k);
      Yoo[at2(i, j, no)] = 2 * s;
    }
  double s = 0;
  for (Index i = 0; i < no; ++i) s += Yoo[at2(i, i, no)];
  // Yoo already holds one factor 2, so s is four times the plain sum of Z2 tilde with T2.
  s *= 2;
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      // With one occupied and one virtual orbital and f and all inputs 1, Yoo = Yvv = 2 and s = 4.
      // The first term is 0.5 * 4 = 2, y is 2 + 2 = 4, and the Yvo term adds 2, so Dvo receives 2
      // - 4 + 2 = 0.
      double x = 0.5 * f * s * t1(a, i), y = 0;
      for (Index k = 0; k < no; ++k) y += t1(a, k) * Yoo[at2(k, i, no)];
      for (Index c = 0; c < nv; ++c) y += t1(c, i) * Yvv[at2(c, a, nv)];
      x -= f * y;
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) x += 2 * f * t.t(a, c, i, k) * Yvo[at2(c, k, nv)];
      Dvo[at2(a, i, nv)] += x;
    }
  // The direct pairing (a with j, i with k) has weight 2 and the exchange pairing -1; the final
  // loop adds the remaining terms with the same pairing.
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a)
          Pvooo[at4(a, i, j, k, nv, no, no)] -=
              f * (2 * t1(a, j) * Yoo[at2(i, k, no)] - t1(a, k) * Yoo[at2(i, j, no)]);
  for (Index j = 0; j < no; ++j)
    for (Index b = 0; b < nv; ++b)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) {
          double x1 = 0, x2 = 0;
          for (Index k = 0; k < no; ++k)
            for (Index c = 0; c < nv; ++c) {
              // W1 is the spin-orbital W with (a,i) and (b,j) of opposite spin, and W1 + W2 the
              // one with equal spin. Expanded, W1 holds 2 Z T less the two mixed products with one
              // factor exchanged; W2 holds the product with both exchanged.
              x1 += z.t(a, c, i, k) * t(b, c, j, k) - z(a, c, i, k) * t(c, b, j, k);
              x2 += z(c, a, i, k) * t(c, b, j, k);
            }
          W1[at4(a, i, b, j, nv, no, nv)] = x1;
          W2[at4(a, i, b, j, nv, no, nv)] = x2;
        }
  double* Yvv2 = Yvv;
  for (Index b = 0; b < nv; ++b)
    for (Index a = 0; a < nv; ++a) {
      double x = 0;
      // For fixed spin of a and b, i of the same spin gives W1 + W2 and i of the other spin gives
      // W2, hence W1 + 2 W2. For pair-symmetric Z2 and T2 this equals the first Yvv: with one
      // orbital of each kind and inputs 1, W1 = 0 and W2 = 1, so the sum is 2 as before.
      for (Index i = 0; i < no; ++i) x += w1(a, i, b, i) + 2 * w2(a, i, b, i);
      Yvv2[at2(a, b, nv)] = x;
    }
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) {
          double x = 0;
          for (Index c = 0; c < nv; ++c) x += z(a, c, j, k) * t1(c, i);
          V[at4(a, i, j, k, nv, no, no)] = x;
        }
  double* Yvo2 = Yvo;
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double x = 0;
      // The exchange is taken on the occupied indices of V; for a pair-symmetric Z2 that is the
      // same as exchanging the virtuals, so Yvo2 repeats the tilde contraction stored in Yvo.
      for (Index k = 0; k < no; ++k) x += 2 * v(a, k, i, k) - v(a, k, k, i);
      Yvo2[at2(a, i, nv)] = x;
    }
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double x = f * (2 * t1(b, i) * Yvv2[at2(c, a, nv)] - t1(a, i) * Yvv2[at2(c, b, nv)]);
          for (Index k = 0; k < no; ++k) {
            // The virtuals are read as (b,a) so that b pairs with i and a with the summed k that
            // leads to c. This is the direct pairing of the whole block and explains the plus
            // sign.
            x += 2 * f * t.t(b, a, i, k) * Yvo2[at2(c, k, nv)];
            x += 2 * f *
                 (t1(a, k) * (2 * w1(c, k, b, i) + w2(c, k, b, i)) - t1(b, k) * (w1(c, k, a, i) + 2 * w2(c, k, a, i)));
          }
          for (Index l = 0; l < no; ++l)
            for (Index k = 0; k < no; ++k) x -= 2 * f * v(c, i, k, l) * t.t(a, b, k, l);
          Pvvvo[at4(a, b, c, i, nv, nv, nv)] += x;
        }
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index j = 0; j < no; ++j)
        for (Index i = 0; i < no; ++i) {
          double x = 0;
          for (Index d = 0; d < nv; ++d)
            for (Index c = 0; c < nv; ++c) x += z(c, d, i, j) * t(c, d, k, l);
          Yoooo[at4(i, j, k, l, no, no, no)] = 2 * x;
        }
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index a = 0; a < nv; ++a) {
          double x = 0;
          for (Index c = 0; c < nv; ++c) {
            // The T1(c,j) part combines W1 + 2 W2 and the T1(c,k) part 2 W1 + W2. The two
            // weightings are not interchangeable, since j pairs with a directly and k only by
            // exchange.
            x += 2 * f *
                 ((w1(c, i, a, k) + 2 * w2(c, i, a, k)) * t1(c, j) - (2 * w1(c, i, a, j) + w2(c, i, a, j)) * t1(c, k));
            x -= 2 * f * t.t(a, c, j, k) * Yvo2[at2(c, i, nv)];
          }
          // Yoooo(l,i,j,k) links a to j through l and is the direct pairing, so it enters with +2
          // after the outer minus; the order (i,l,j,k) is the exchange and enters with -1.
          for (Index l = 0; l < no; ++l) x -= f * t1(a, l) * (yoooo(i, l, j, k) - 2 * yoooo(l, i, j, k));
          Pvooo[at4(a, i, j, k, nv, no, no)] += x;
        }
  arena_free(W1);
}

}  // namespace qv
