// The hole residual's term from a doubles-shaped array A2 (the MP1 or CCSD
// doubles, or Rvvoo itself with the doubles in its place) and the hole
// vector X1:
//   R1(i) += x (1/4 X1(i) eT + 1/2 sum_abj A2(a,b,i,j) Rx(a,b,j)),
//   eT = sum A2 . Rvvoo over all elements, Rx(a,b,j) = sum_l Rvvoo(a,b,j,l) X1(l):
// the hole block of H applied to the 3h2p configurations of X1 times A2,
// without forming them (order Nv^2 No^2 against Nv^2 No^3 for the 3h2p array).
// The singles term: R1(i) += x (1/2 sum_a T1(a,i) Vx(a) + sum_aj Vt(a,j)
// X2(a;j,i)), Vx(a) = sum Rvvoo(a,b,k,l) X2(b;k,l), Vt(a,i) = sum
// Rvvoo(a,b,i,k) T1(b,k). The unrestricted forms are these on the spin
// blocks the mixed-spin integrals and vectors stand for. The 2h1p terms from
// A2 and X1, from T1 and X2 (through Fvo, Rvooo, Rvvvo, order Nv^3 No^2) and
// from A2 and X2 (through Rvvoo) have their unrestricted forms through the
// assembled spin-orbital arrays.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (CIS2(I) over the
// cation's determinants; each term as sci_HI1T3 of the 3h2p product; the
// unrestricted blocks as assembled spin orbitals; the closed-shell terms as
// the spin-orbital terms of the alpha-hole component).
#include "correlation/ionised/hole_dressed_terms.hpp"

#include <cstdint>
#include <cstdio>

#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

// A2 and Rvvoo share one layout, a fastest, then b, i, j, and hold both orders of a pair, so eT
// counts a distinct double four times and takes 1/4. Example with two holes, two virtuals and one
// double t against its integral r: eT = 4tr, so for X1 = (1, 0) the first term of R1(0) is tr,
// while s = -2tr gives -tr. They cancel, since the hole vector has emptied an orbital the double
// needs.
void sci_HI1T21(double* R1, const double* A2, const double* X1, const double* Rvvoo, int No, int Nv, double x) {
  const int64_t o = No, v = Nv, vv = v * v, n = vv * o * o;
  double* Rx = arena_alloc<double>(vv * o);
  double eT = 0.0;
  for (int64_t k = 0; k < n; ++k) eT += A2[k] * Rvvoo[k];
  // X1 is contracted with the last hole index of Rvvoo. The index j that is left meets the second
  // hole of A2 below, and this pairing fixes the sign of s.
  for (int64_t j = 0; j < o; ++j)
    for (int64_t ab = 0; ab < vv; ++ab) {
      double s = 0.0;
      for (int64_t l = 0; l < o; ++l) s += Rvvoo[ab + vv * (j + o * l)] * X1[l];
      Rx[ab + vv * j] = s;
    }
  for (int64_t i = 0; i < o; ++i) {
    double s = 0.0;
    for (int64_t j = 0; j < o; ++j)
      for (int64_t ab = 0; ab < vv; ++ab) s += A2[ab + vv * (i + o * j)] * Rx[ab + vv * j];
    R1[i] += x * (0.25 * X1[i] * eT + 0.5 * s);
  }
  arena_free(Rx);
}

// Gives the result of sci_HI1T21 through a hole-hole matrix Goo that does not depend on X1, at
// order Nv^2 No^3. The two agree when Rvvoo changes sign on exchange of its holes: Goo pairs
// R(a,b,j,k) with X1(j) where the other form has R(a,b,k,j), hence the minus before 0.5 s.
void sci_HI1T21_n5(double* R1, const double* A2, const double* X1, const double* Rvvoo, int No, int Nv, double x) {
  const int64_t o = No, v = Nv, vv = v * v;
  double* Goo = arena_alloc<double>(o * o);
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i < o; ++i) {
      double s = 0.0;
      for (int64_t k = 0; k < o; ++k)
        for (int64_t ab = 0; ab < vv; ++ab) s += A2[ab + vv * (i + o * k)] * Rvvoo[ab + vv * (j + o * k)];
      Goo[i + o * j] = s;
    }
  // The trace of Goo is the full sum of A2 times Rvvoo, so no second pass over the doubles is
  // needed.
  double eT = 0.0;
  for (int64_t i = 0; i < o; ++i) eT += Goo[i + o * i];
  for (int64_t i = 0; i < o; ++i) {
    double s = 0.0;
    for (int64_t j = 0; j < o; ++j) s += Goo[i + o * j] * X1[j];
    R1[i] += x * (0.25 * X1[i] * eT - 0.5 * s);
  }
  arena_free(Goo);
}

// Vx sums over k and l in both orders, which counts a distinct hole pair twice, hence the 0.5 on
// s1. Vt sums over one particle and one hole with no such repeat, so s2 carries no factor.
void sci_HI1T12(double* R1, const double* T1, const double* X2, const double* Rvvoo, int No, int Nv, double x) {
  const int64_t o = No, v = Nv;
  // One block holds Vx (v values) and behind it Vt (v o values); freeing Vx at the end releases
  // both.
  double* Vx = arena_alloc<double>(v * (o + 1));
  double* Vt = Vx + v;
  auto R = [&](int64_t a, int64_t b, int64_t i, int64_t j) { return Rvvoo[a + v * (b + v * (i + o * j))]; };
  auto X = [&](int64_t a, int64_t i, int64_t j) { return X2[a + v * (i + o * j)]; };
  for (int64_t a = 0; a < v; ++a) {
    double s = 0.0;
    for (int64_t l = 0; l < o; ++l)
      for (int64_t k = 0; k < o; ++k)
        for (int64_t b = 0; b < v; ++b) s += R(a, b, k, l) * X(b, k, l);
    Vx[a] = s;
  }
  for (int64_t i = 0; i < o; ++i)
    for (int64_t a = 0; a < v; ++a) {
      double s = 0.0;
      for (int64_t k = 0; k < o; ++k)
        for (int64_t b = 0; b < v; ++b) s += R(a, b, i, k) * T1[b + v * k];
      Vt[a + v * i] = s;
    }
  for (int64_t i = 0; i < o; ++i) {
    double s1 = 0.0, s2 = 0.0;
    for (int64_t a = 0; a < v; ++a) s1 += T1[a + v * i] * Vx[a];
    // i sits in the second hole slot of X2. For an X2 antisymmetric in its holes, reading X(a, i,
    // j) here would flip the sign of s2.
    for (int64_t j = 0; j < o; ++j)
      for (int64_t a = 0; a < v; ++a) s2 += Vt[a + v * j] * X(a, j, i);
    R1[i] += x * (0.5 * s1 + s2);
  }
  arena_free(Vx);
}

// The sums of sci_HI1T12 with the spins written out, capital letters standing for beta. Both
// residuals draw on both Vta and Vtb, so these four intermediates must be complete before the last
// two loops start.
void uci_HI1T12(double* R1a, double* R1b, const double* T1a, const double* T1b, const double* X2aa,
                const double* X2bb, double x, const double* X2ab, const double* X2ba, const double* Rvvooaa,
                const double* Rvvoobb, const double* Rvvooab, int Noa, int Nob, int Nva, int Nvb) {
  const int64_t oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  // The block is cut in the order Vxa (va), Vxb (vb), Vta (va oa), Vtb (vb ob), so Vxa is the
  // address to free.
  double* Vxa = arena_alloc<double>(va * oa + vb * ob + va + vb);
  double *Vxb = Vxa + va, *Vta = Vxb + vb, *Vtb = Vta + va * oa;
  auto Raa = [&](int64_t a, int64_t b, int64_t i, int64_t j) { return Rvvooaa[a + va * (b + va * (i + oa * j))]; };
  auto Rbb = [&](int64_t a, int64_t b, int64_t i, int64_t j) { return Rvvoobb[a + vb * (b + vb * (i + ob * j))]; };
  auto Rab = [&](int64_t a, int64_t B, int64_t i, int64_t J) { return Rvvooab[a + va * (B + vb * (i + oa * J))]; };
  auto Xaa = [&](int64_t a, int64_t i, int64_t j) { return X2aa[a + va * (i + oa * j)]; };
  auto Xbb = [&](int64_t a, int64_t i, int64_t j) { return X2bb[a + vb * (i + ob * j)]; };
  auto Xab = [&](int64_t a, int64_t i, int64_t J) { return X2ab[a + va * (i + oa * J)]; };
  auto Xba = [&](int64_t A, int64_t I, int64_t j) { return X2ba[A + vb * (I + ob * j)]; };
  for (int64_t a = 0; a < va; ++a) {
    double s = 0.0, t = 0.0;
    for (int64_t l = 0; l < oa; ++l)
      for (int64_t k = 0; k < oa; ++k)
        for (int64_t b = 0; b < va; ++b) s += Raa(a, b, k, l) * Xaa(b, k, l);
    for (int64_t L = 0; L < ob; ++L)
      for (int64_t k = 0; k < oa; ++k)
        for (int64_t B = 0; B < vb; ++B) t += Rab(a, B, k, L) * Xba(B, L, k);
    // The full spin-orbital sum meets a mixed hole pair in both orders. For (k, L) the integral is
    // +Rab but the vector is -Xba(B,L,k); for (L, k) the integral is -Rab and the vector +Xba.
    // Both products are -Rab Xba, which gives -2 t.
    Vxa[a] = s - 2.0 * t;
  }
  for (int64_t A = 0; A < vb; ++A) {
    double s = 0.0, t = 0.0;
    for (int64_t L = 0; L < ob; ++L)
      for (int64_t K = 0; K < ob; ++K)
        for (int64_t B = 0; B < vb; ++B) s += Rbb(A, B, K, L) * Xbb(B, K, L);
    for (int64_t L = 0; L < ob; ++L)
      for (int64_t k = 0; k < oa; ++k)
        for (int64_t b = 0; b < va; ++b) t += Rab(b, A, k, L) * Xab(b, k, L);
    // The same two products arise for beta A. Here the integral with A first is minus the stored
    // Rab(b,A,k,L) for holes (k, L), and the vector is +Xab; in the other hole order both signs
    // turn, so the product stays negative.
    Vxb[A] = s - 2.0 * t;
  }
  for (int64_t i = 0; i < oa; ++i)
    for (int64_t a = 0; a < va; ++a) {
      double s = 0.0;
      for (int64_t k = 0; k < oa; ++k)
        for (int64_t b = 0; b < va; ++b) s += Raa(a, b, i, k) * T1a[b + va * k];
      // The beta pairs add with a plus, because a and i are alpha and Rab already stands in the
      // order (a, B, i, K) that the formula asks for.
      for (int64_t K = 0; K < ob; ++K)
        for (int64_t B = 0; B < vb; ++B) s += Rab(a, B, i, K) * T1b[B + vb * K];
      Vta[a + va * i] = s;
    }
  for (int64_t I = 0; I < ob; ++I)
    for (int64_t A = 0; A < vb; ++A) {
      double s = 0.0;
      for (int64_t K = 0; K < ob; ++K)
        for (int64_t B = 0; B < vb; ++B) s += Rbb(A, B, I, K) * T1b[B + vb * K];
      for (int64_t k = 0; k < oa; ++k)
        for (int64_t b = 0; b < va; ++b) s += Rab(b, A, k, I) * T1a[b + va * k];
      Vtb[A + vb * I] = s;
    }
  for (int64_t i = 0; i < oa; ++i) {
    double s1 = 0.0, s2 = 0.0;
    for (int64_t a = 0; a < va; ++a) s1 += Vxa[a] * T1a[a + va * i];
    for (int64_t j = 0; j < oa; ++j)
      for (int64_t a = 0; a < va; ++a) s2 += Vta[a + va * j] * Xaa(a, j, i);
    // X2ba keeps the beta hole first, which is the order X(A; J, i) of the formula, so no sign is
    // needed. The alpha holes in R1b below match X2ab(a; j, I) in the same way.
    for (int64_t J = 0; J < ob; ++J)
      for (int64_t A = 0; A < vb; ++A) s2 += Vtb[A + vb * J] * Xba(A, J, i);
    R1a[i] += x * (0.5 * s1 + s2);
  }
  for (int64_t I = 0; I < ob; ++I) {
    double s1 = 0.0, s2 = 0.0;
    for (int64_t A = 0; A < vb; ++A) s1 += Vxb[A] * T1b[A + vb * I];
    for (int64_t J = 0; J < ob; ++J)
      for (int64_t A = 0; A < vb; ++A) s2 += Vtb[A + vb * J] * Xbb(A, J, I);
    for (int64_t j = 0; j < oa; ++j)
      for (int64_t a = 0; a < va; ++a) s2 += Vta[a + va * j] * Xab(a, j, I);
    R1b[I] += x * (0.5 * s1 + s2);
  }
  arena_free(Vxa);
}

// Follows sci_HI1T21 on the three stored spin blocks. The mixed blocks of A2 and Rvvoo are kept
// once, alpha before beta, so the factors and signs of their other spin orders are put in by hand
// here.
void uci_HI1T21(double* R1a, double* R1b, const double* A2aa, const double* A2bb, const double* A2ab,
                const double* X1a, double x, const double* X1b, const double* Rvvooaa, const double* Rvvoobb,
                const double* Rvvooab, int Noa, int Nob, int Nva, int Nvb) {
  const int64_t oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  const int64_t naa = va * va * oa * oa, nbb = vb * vb * ob * ob, nab = va * vb * oa * ob;
  // Rxab(a,B,I) runs over beta holes with a fastest, while Rxba(B,a,i) runs over alpha holes with
  // B fastest. The two therefore differ in size and in index order, and the loops that read them
  // must keep to that.
  double* Rxa = arena_alloc<double>(va * va * oa + vb * vb * ob + va * vb * (ob + oa));
  double *Rxb = Rxa + va * va * oa, *Rxab = Rxb + vb * vb * ob, *Rxba = Rxab + va * vb * ob;
  double eT = 0.0, eab = 0.0;
  for (int64_t k = 0; k < naa; ++k) eT += A2aa[k] * Rvvooaa[k];
  for (int64_t k = 0; k < nbb; ++k) eT += A2bb[k] * Rvvoobb[k];
  for (int64_t k = 0; k < nab; ++k) eab += A2ab[k] * Rvvooab[k];
  // A mixed double appears four times in the spin-orbital sum, for two particle orders times two
  // hole orders, and the signs of A2 and Rvvoo cancel in each. Since the aa and bb sums already
  // run over both orders, the common 0.25 later fits the three blocks.
  eT += 4.0 * eab;
  auto Rab = [&](int64_t a, int64_t B, int64_t i, int64_t J) { return Rvvooab[a + va * (B + vb * (i + oa * J))]; };
  auto Aab = [&](int64_t a, int64_t B, int64_t i, int64_t J) { return A2ab[a + va * (B + vb * (i + oa * J))]; };
  for (int64_t i = 0; i < oa; ++i)
    for (int64_t ab = 0; ab < va * va; ++ab) {
      double s = 0.0;
      for (int64_t l = 0; l < oa; ++l) s += Rvvooaa[ab + va * va * (i + oa * l)] * X1a[l];
      Rxa[ab + va * va * i] = s;
    }
  for (int64_t I = 0; I < ob; ++I)
    for (int64_t AB = 0; AB < vb * vb; ++AB) {
      double s = 0.0;
      for (int64_t L = 0; L < ob; ++L) s += Rvvoobb[AB + vb * vb * (I + ob * L)] * X1b[L];
      Rxb[AB + vb * vb * I] = s;
    }
  // Rxab(a,B,I) = -sum_l Rab(a,B,l,I) X1a(l); Rxba(B,a,i) = -sum_L Rab(a,B,i,L) X1b(L).
  for (int64_t I = 0; I < ob; ++I)
    for (int64_t B = 0; B < vb; ++B)
      for (int64_t a = 0; a < va; ++a) {
        double s = 0.0;
        for (int64_t l = 0; l < oa; ++l) s += Rab(a, B, l, I) * X1a[l];
        Rxab[a + va * (B + vb * I)] = -s;
      }
  for (int64_t i = 0; i < oa; ++i)
    for (int64_t a = 0; a < va; ++a)
      for (int64_t B = 0; B < vb; ++B) {
        double s = 0.0;
        for (int64_t L = 0; L < ob; ++L) s += Rab(a, B, i, L) * X1b[L];
        // Here i and L already stand in stored order, so the minus does not come from the
        // integral. It belongs to A2: the R1b loop reads Aab(a,B,j,I) where the formula has the
        // holes as (I, j).
        Rxba[B + vb * (a + va * i)] = -s;
      }
  for (int64_t i = 0; i < oa; ++i) {
    double s1 = 0.0, s2 = 0.0;
    for (int64_t j = 0; j < oa; ++j)
      for (int64_t ab = 0; ab < va * va; ++ab) s1 += A2aa[ab + va * va * (i + oa * j)] * Rxa[ab + va * va * j];
    for (int64_t J = 0; J < ob; ++J)
      for (int64_t B = 0; B < vb; ++B)
        for (int64_t a = 0; a < va; ++a) s2 += Aab(a, B, i, J) * Rxab[a + va * (B + vb * J)];
    // s1 runs over both orders of a like-spin particle pair and takes 0.5. In s2 the orders (a,B)
    // and (B,a) would contribute alike, but one is summed, so the half and the two cancel.
    R1a[i] += x * (0.25 * X1a[i] * eT + 0.5 * s1 + s2);
  }
  for (int64_t I = 0; I < ob; ++I) {
    double s1 = 0.0, s2 = 0.0;
    for (int64_t J = 0; J < ob; ++J)
      for (int64_t AB = 0; AB < vb * vb; ++AB) s1 += A2bb[AB + vb * vb * (I + ob * J)] * Rxb[AB + vb * vb * J];
    for (int64_t j = 0; j < oa; ++j)
      for (int64_t B = 0; B < vb; ++B)
        for (int64_t a = 0; a < va; ++a) s2 += Aab(a, B, j, I) * Rxba[B + vb * (a + va * j)];
    R1b[I] += x * (0.25 * X1b[I] * eT + 0.5 * s1 + s2);
  }
  arena_free(Rxa);
}

// Builds the 2h1p residual from four intermediates: Fx, Xx and Wx have X1 contracted into Fvo,
// Rvvvo and Rvooo, while Ha holds contractions of A2 with the integrals and is multiplied by X1 at
// the end. This way no array larger than v^3 or v o^2 is formed. R2 is added to.
void sci_HI2T21(double* R2, const double* A2, const double* X1, const double* Fvo, const double* Rvooo,
                const double* Rvvvo, double x, int No, int Nv) {
  const int64_t o = No, v = Nv;
  // The block is cut as Xx (v^3), Fx (v), Wx (v o^2), Ha (v o). With o = 2 and v = 3 that is 27 +
  // 3 + 12 + 6 = 48 values, with Fx at 27, Wx at 30 and Ha at 42.
  double* Xx = arena_alloc<double>(v * v * v + v + v * o * o + v * o);
  double *Fx = Xx + v * v * v, *Wx = Fx + v, *Ha = Wx + v * o * o;
  auto A = [&](int64_t a, int64_t b, int64_t i, int64_t j) { return A2[a + v * (b + v * (i + o * j))]; };
  auto Ro = [&](int64_t a, int64_t i, int64_t j, int64_t k) { return Rvooo[a + v * (i + o * (j + o * k))]; };
  auto Rv = [&](int64_t a, int64_t b, int64_t c, int64_t i) { return Rvvvo[a + v * (b + v * (c + v * i))]; };
  for (int64_t a = 0; a < v; ++a) {
    double s = 0.0;
    for (int64_t j = 0; j < o; ++j) s += Fvo[a + v * j] * X1[j];
    Fx[a] = s;
  }
  // The three particle indices run as one, c + v (b + v a), which is how the last loop reads Xx
  // back.
  for (int64_t cba = 0; cba < v * v * v; ++cba) {
    double s = 0.0;
    for (int64_t l = 0; l < o; ++l) s += Rvvvo[cba + v * v * v * l] * X1[l];
    Xx[cba] = s;
  }
  for (int64_t l = 0; l < o; ++l)
    for (int64_t i = 0; i < o; ++i)
      for (int64_t b = 0; b < v; ++b) {
        double s = 0.0;
        // X1 takes the last hole of Rvooo, so Wx keeps i, the hole stored next to the particle,
        // and l, which is summed against A2 later.
        for (int64_t m = 0; m < o; ++m) s += Ro(b, i, l, m) * X1[m];
        Wx[b + v * (i + o * l)] = s;
      }
  for (int64_t i = 0; i < o; ++i)
    for (int64_t a = 0; a < v; ++a) {
      double f = 0.0, s = 0.0, t = 0.0;
      for (int64_t k = 0; k < o; ++k)
        for (int64_t b = 0; b < v; ++b) {
          f += A(a, b, i, k) * Fvo[b + v * k];
          for (int64_t c = 0; c < v; ++c) s += A(c, b, i, k) * Rv(c, b, a, k);
          for (int64_t l = 0; l < o; ++l) t += Ro(b, i, l, k) * A(b, a, l, k);
        }
      // The final loop multiplies Ha by 0.5. The 2 restores the Fock part to weight one, while s
      // and t keep a half because they run over both orders of the pairs (c, b) and (l, k).
      Ha[a + v * i] = 2.0 * f + s - t;
    }
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i < o; ++i)
      for (int64_t a = 0; a < v; ++a) {
        // The X1 terms are the two assignments of holes i and j with opposite signs, so they
        // vanish for i = j and change sign when i and j trade places.
        double h = X1[j] * Ha[a + v * i] - X1[i] * Ha[a + v * j], w = 0.0;
        for (int64_t b = 0; b < v; ++b) {
          h -= Fx[b] * A(a, b, i, j);
          for (int64_t c = 0; c < v; ++c) h -= Xx[c + v * (b + v * a)] * A(c, b, i, j);
          // The second product is the first with i and j exchanged. It keeps the result
          // antisymmetric in the holes, and w stays outside the 0.5 since l and b here are not a
          // repeated pair.
          for (int64_t l = 0; l < o; ++l) w += A(a, b, j, l) * Wx[b + v * (i + o * l)] - A(a, b, i, l) * Wx[b + v * (j + o * l)];
        }
        R2[a + v * (i + o * j)] += x * (0.5 * h + w);
      }
  arena_free(Xx);
}

namespace {

// The spin-orbital arrays (alpha first among holes and particles) that
// unrestricted blocks stand for, in one arena block: the mixed-spin blocks
// with their images by antisymmetry, zero where spin forbids.
struct SpinOrbitals {
  int64_t oa, ob, va, vb, o, v;
  // The named arrays are views into block, which the object owns; they end with it.
  double *A2, *T1, *X1, *X2, *Fvo, *Rvooo, *Rvvvo, *R2, *Rvvoo, *block;
  SpinOrbitals(int Noa, int Nob, int Nva, int Nvb) : oa(Noa), ob(Nob), va(Nva), vb(Nvb), o(oa + ob), v(va + vb) {
    // These sizes must stand in the order of the pointers in dst below. With oa = 2, ob = 1, va =
    // 3, vb = 2, so o = 3 and v = 5, they are 225, 15, 3, 45, 15, 135, 375, 45 and 225, in total
    // 1083 doubles. The nine arrays are laid out whichever term is wanted.
    const int64_t n[9] = {v * v * o * o, v * o, o, v * o * o, v * o, v * o * o * o, v * v * v * o, v * o * o, v * v * o * o};
    int64_t total = 0;
    for (int64_t k : n) total += k;
    block = arena_alloc<double>(total);
    // The fill methods write just the elements that spin allows, so the rest must be zero
    // beforehand. R2 needs it as well, since the kernels add to it.
    for (int64_t k = 0; k < total; ++k) block[k] = 0.0;
    double* p = block;
    double** dst[9] = {&A2, &T1, &X1, &X2, &Fvo, &Rvooo, &Rvvvo, &R2, &Rvvoo};
    // Hands out consecutive stretches: p moves on by the size of the array just placed, so a pair
    // of mismatched entries in n and dst would make neighbours overlap.
    for (int k = 0; k < 9; ++k) {
      *dst[k] = p;
      p += n[k];
    }
  }
  // One free releases the nine arrays together.
  ~SpinOrbitals() { arena_free(block); }
  // A copy would share block and free it a second time, so copying is ruled out.
  SpinOrbitals(const SpinOrbitals&) = delete;
  SpinOrbitals& operator=(const SpinOrbitals&) = delete;

  // The four index functions give the layout the kernels use, first index fastest, with total
  // sizes o and v. They must stay in step with the index lambdas of sci_HI2T21, sci_HI2T12 and
  // sci_HI2T22.
  int64_t d4(int64_t a, int64_t b, int64_t i, int64_t j) const { return a + v * (b + v * (i + o * j)); }
  int64_t o4(int64_t a, int64_t i, int64_t j, int64_t k) const { return a + v * (i + o * (j + o * k)); }
  int64_t v4(int64_t a, int64_t b, int64_t c, int64_t i) const { return a + v * (b + v * (c + v * i)); }
  int64_t x3(int64_t a, int64_t i, int64_t j) const { return a + v * (i + o * j); }

  // A doubles-shaped array (A2 or Rvvoo) from its aa, bb and ab blocks.
  void doubles(double* D, const double* aa, const double* bb, const double* ab) const {
    for (int64_t j = 0; j < oa; ++j)
      for (int64_t i = 0; i < oa; ++i)
        for (int64_t b = 0; b < va; ++b)
          for (int64_t a = 0; a < va; ++a) D[d4(a, b, i, j)] = aa[a + va * (b + va * (i + oa * j))];
    // The beta block keeps its inner order and is shifted by va in both particles and by oa in
    // both holes.
    for (int64_t j = 0; j < ob; ++j)
      for (int64_t i = 0; i < ob; ++i)
        for (int64_t b = 0; b < vb; ++b)
          for (int64_t a = 0; a < vb; ++a) D[d4(va + a, va + b, oa + i, oa + j)] = bb[a + vb * (b + vb * (i + ob * j))];
    for (int64_t J = 0; J < ob; ++J)
      for (int64_t i = 0; i < oa; ++i)
        for (int64_t B = 0; B < vb; ++B)
          for (int64_t a = 0; a < va; ++a) {
            // One stored value fills four places. With oa = 2 and va = 3 the element a = 0, B = 0,
            // i = 1, J = 0 goes to (0,3,1,2) and, with both pairs exchanged, to (3,0,2,1) as +t.
            // The single exchanges (3,0,1,2) and (0,3,2,1) get -t.
            const double t = ab[a + va * (B + vb * (i + oa * J))];
            D[d4(a, va + B, i, oa + J)] = t;
            D[d4(va + B, a, i, oa + J)] = -t;
            D[d4(a, va + B, oa + J, i)] = -t;
            D[d4(va + B, a, oa + J, i)] = t;
          }
  }
  // vo-shaped pairs (T1, Fvo) and hole vectors.
  void singles(double* S, const double* a, const double* b) const {
    // Just the alpha-alpha and beta-beta parts are written. Elements that join a particle of one
    // spin to a hole of the other keep the zero from the constructor.
    for (int64_t i = 0; i < oa; ++i)
      for (int64_t p = 0; p < va; ++p) S[p + v * i] = a[p + va * i];
    for (int64_t I = 0; I < ob; ++I)
      for (int64_t P = 0; P < vb; ++P) S[va + P + v * (oa + I)] = b[P + vb * I];
  }
  void holes(const double* a, const double* b) {
    // Alpha holes first, then beta from oa on, the same order as in the other arrays.
    for (int64_t i = 0; i < oa; ++i) X1[i] = a[i];
    for (int64_t I = 0; I < ob; ++I) X1[oa + I] = b[I];
  }
  // The 2h1p vector: X2ab(a;i,J) a, i alpha; X2ba(A;I,j) A, I beta.
  void hole_pairs(const double* aa, const double* bb, const double* ab, const double* ba) {
    // The like-spin blocks are copied whole, so they must already hold both hole orders with their
    // signs.
    for (int64_t j = 0; j < oa; ++j)
      for (int64_t i = 0; i < oa; ++i)
        for (int64_t a = 0; a < va; ++a) X2[x3(a, i, j)] = aa[a + va * (i + oa * j)];
    for (int64_t j = 0; j < ob; ++j)
      for (int64_t i = 0; i < ob; ++i)
        for (int64_t a = 0; a < vb; ++a) X2[x3(va + a, oa + i, oa + j)] = bb[a + vb * (i + ob * j)];
    for (int64_t J = 0; J < ob; ++J)
      for (int64_t i = 0; i < oa; ++i)
        for (int64_t a = 0; a < va; ++a) {
          // With a single particle there is just the hole pair to exchange, so a mixed element has
          // two images, not the four of a doubles array.
          X2[x3(a, i, oa + J)] = ab[a + va * (i + oa * J)];
          X2[x3(a, oa + J, i)] = -ab[a + va * (i + oa * J)];
        }
    for (int64_t j = 0; j < oa; ++j)
      for (int64_t I = 0; I < ob; ++I)
        for (int64_t A = 0; A < vb; ++A) {
          X2[x3(va + A, oa + I, j)] = ba[A + vb * (I + ob * j)];
          X2[x3(va + A, j, oa + I)] = -ba[A + vb * (I + ob * j)];
        }
  }
  void integrals(const double* Oaa, const double* Obb, const double* Oab, const double* Oba, const double* Vaa,
                 const double* Vbb, const double* Vab, const double* Vba) {
    // Rvooo(a,i,j,k) is filled from blocks named by the spins of a and i. The like-spin blocks are
    // copied with shifted indices and must be antisymmetric in j and k already.
    for (int64_t k = 0; k < oa; ++k)
      for (int64_t j = 0; j < oa; ++j)
        for (int64_t i = 0; i < oa; ++i)
          for (int64_t a = 0; a < va; ++a) Rvooo[o4(a, i, j, k)] = Oaa[a + va * (i + oa * (j + oa * k))];
    for (int64_t k = 0; k < ob; ++k)
      for (int64_t j = 0; j < ob; ++j)
        for (int64_t i = 0; i < ob; ++i)
          for (int64_t a = 0; a < vb; ++a)
            Rvooo[o4(va + a, oa + i, oa + j, oa + k)] = Obb[a + vb * (i + ob * (j + ob * k))];
    for (int64_t K = 0; K < ob; ++K)
      for (int64_t j = 0; j < oa; ++j)
        for (int64_t I = 0; I < ob; ++I)
          for (int64_t a = 0; a < va; ++a) {
            const double r = Oab[a + va * (I + ob * (j + oa * K))];
            Rvooo[o4(a, oa + I, j, oa + K)] = r;
            Rvooo[o4(a, oa + I, oa + K, j)] = -r;
          }
    for (int64_t k = 0; k < oa; ++k)
      for (int64_t J = 0; J < ob; ++J)
        for (int64_t i = 0; i < oa; ++i)
          for (int64_t A = 0; A < vb; ++A) {
            // The mirror case: A and J are beta, i and k alpha. The first hole i is alpha although
            // the particle is beta, so i keeps its index while J is shifted by oa.
            const double r = Oba[A + vb * (i + oa * (J + ob * k))];
            Rvooo[o4(va + A, i, oa + J, k)] = r;
            Rvooo[o4(va + A, i, k, oa + J)] = -r;
          }
    for (int64_t i = 0; i < oa; ++i)
      for (int64_t c = 0; c < va; ++c)
        for (int64_t b = 0; b < va; ++b)
          for (int64_t a = 0; a < va; ++a) Rvvvo[v4(a, b, c, i)] = Vaa[a + va * (b + va * (c + va * i))];
    for (int64_t i = 0; i < ob; ++i)
      for (int64_t c = 0; c < vb; ++c)
        for (int64_t b = 0; b < vb; ++b)
          for (int64_t a = 0; a < vb; ++a)
            Rvvvo[v4(va + a, va + b, va + c, oa + i)] = Vbb[a + vb * (b + vb * (c + vb * i))];
    for (int64_t I = 0; I < ob; ++I)
      for (int64_t c = 0; c < va; ++c)
        for (int64_t B = 0; B < vb; ++B)
          for (int64_t a = 0; a < va; ++a) {
            // In Rvvvo the antisymmetric pair is the first two particles, so the negative image
            // exchanges a and B and leaves c and the hole in place.
            const double r = Vab[a + va * (B + vb * (c + va * I))];
            Rvvvo[v4(a, va + B, c, oa + I)] = r;
            Rvvvo[v4(va + B, a, c, oa + I)] = -r;
          }
    for (int64_t i = 0; i < oa; ++i)
      for (int64_t C = 0; C < vb; ++C)
        for (int64_t b = 0; b < va; ++b)
          for (int64_t A = 0; A < vb; ++A) {
            // Vba is stored as (A, b, C, i) with A and C beta. The particle va + C stays third in
            // both images, and the minus falls on the one with the alpha particle first.
            const double r = Vba[A + vb * (b + va * (C + vb * i))];
            Rvvvo[v4(va + A, b, va + C, i)] = r;
            Rvvvo[v4(b, va + A, va + C, i)] = -r;
          }
  }
  // R2 added into the four unrestricted 2h1p blocks.
  void add_to(double* R2aa, double* R2bb, double* R2ab, double* R2ba) const {
    // Reads back the one hole order that the unrestricted blocks store. For a kernel result
    // antisymmetric in i and j, the images not read carry no further information.
    for (int64_t j = 0; j < oa; ++j)
      for (int64_t i = 0; i < oa; ++i)
        for (int64_t a = 0; a < va; ++a) R2aa[a + va * (i + oa * j)] += R2[x3(a, i, j)];
    for (int64_t j = 0; j < ob; ++j)
      for (int64_t i = 0; i < ob; ++i)
        for (int64_t a = 0; a < vb; ++a) R2bb[a + vb * (i + ob * j)] += R2[x3(va + a, oa + i, oa + j)];
    // R2ab takes the alpha hole first and R2ba below the beta hole first, the same orders in which
    // hole_pairs put the positive images, so no sign appears on the way out.
    for (int64_t J = 0; J < ob; ++J)
      for (int64_t i = 0; i < oa; ++i)
        for (int64_t a = 0; a < va; ++a) R2ab[a + va * (i + oa * J)] += R2[x3(a, i, oa + J)];
    for (int64_t j = 0; j < oa; ++j)
      for (int64_t I = 0; I < ob; ++I)
        for (int64_t A = 0; A < vb; ++A) R2ba[A + vb * (I + ob * j)] += R2[x3(va + A, oa + I, j)];
  }
};

}  // namespace

// Spreads the blocks into spin orbitals, runs sci_HI2T21 and adds the result back into the blocks.
// The factor x is applied inside the kernel, so add_to must not scale again.
void uci_HI2T21(double* R2aa, double* R2bb, double* R2ab, double* R2ba, const double* A2aa, const double* A2bb,
                double x, const double* A2ab, const double* X1a, const double* X1b, const double* Fvoa,
                const double* Fvob, const double* Rvoooaa, const double* Rvooobb, const double* Rvoooab,
                const double* Rvoooba, const double* Rvvvoaa, const double* Rvvvobb, const double* Rvvvoab,
                const double* Rvvvoba, int Noa, int Nob, int Nva, int Nvb) {
  SpinOrbitals s(Noa, Nob, Nva, Nvb);
  s.doubles(s.A2, A2aa, A2bb, A2ab);
  s.holes(X1a, X1b);
  s.singles(s.Fvo, Fvoa, Fvob);
  s.integrals(Rvoooaa, Rvooobb, Rvoooab, Rvoooba, Rvvvoaa, Rvvvobb, Rvvvoab, Rvvvoba);
  // R2 is still zero here, so what the kernel leaves in it is this term alone. The arrays T1, X2
  // and Rvvoo stay zero and are not passed.
  sci_HI2T21(s.R2, s.A2, s.X1, s.Fvo, s.Rvooo, s.Rvvvo, x, static_cast<int>(s.o), static_cast<int>(s.v));
  s.add_to(R2aa, R2bb, R2ab, R2ba);
}

// Three groups, for Fvo, Rvvvo and Rvooo, add to R2 one after the other. Later groups build their
// intermediates in the buffers of earlier ones, so a group must finish its last loop before the
// next begins, and the groups cannot be interleaved.
void sci_HI2T12(double* R2, const double* T1, const double* X2, const double* Fvo, const double* Rvooo,
                const double* Rvvvo, double x, int No, int Nv) {
  const int64_t o = No, v = Nv;
  // Xf (o), Ft (o^2), Fv (v^2), Xv (v^2 o) and Wv (o^3) lie in this order. Wv has a buffer to
  // itself; the other four serve two groups.
  double* Xf = arena_alloc<double>(o + o * o + v * v + v * v * o + o * o * o);
  double *Ft = Xf + o, *Fv = Ft + o * o, *Xv = Fv + v * v, *Wv = Xv + v * v * o;
  auto X = [&](int64_t a, int64_t i, int64_t j) { return X2[a + v * (i + o * j)]; };
  auto T = [&](int64_t a, int64_t i) { return T1[a + v * i]; };
  auto F = [&](int64_t a, int64_t i) { return Fvo[a + v * i]; };
  auto Ro = [&](int64_t a, int64_t i, int64_t j, int64_t k) { return Rvooo[a + v * (i + o * (j + o * k))]; };
  auto Rv = [&](int64_t a, int64_t b, int64_t c, int64_t i) { return Rvvvo[a + v * (b + v * (c + v * i))]; };
  auto add = [&](int64_t a, int64_t i, int64_t j, double y) { R2[a + v * (i + o * j)] += x * y; };
  // Group 1: Fvo.
  double eF = 0.0;
  for (int64_t i = 0; i < o; ++i) {
    double s = 0.0;
    for (int64_t k = 0; k < o; ++k)
      for (int64_t b = 0; b < v; ++b) s += X(b, i, k) * F(b, k);
    Xf[i] = s;
    for (int64_t l = 0; l < o; ++l) {
      double t = 0.0;
      for (int64_t b = 0; b < v; ++b) t += F(b, l) * T(b, i);
      Ft[l + o * i] = t;
    }
    // eF sums T1 times Fvo over the same pairs as the loops around it; below it multiplies X2
    // unchanged, as a plain number.
    for (int64_t a = 0; a < v; ++a) eF += T(a, i) * F(a, i);
  }
  for (int64_t a = 0; a < v; ++a)
    for (int64_t b = 0; b < v; ++b) {
      double s = 0.0;
      for (int64_t k = 0; k < o; ++k) s += F(b, k) * T(a, k);
      // b is the fastest index although a is the row of T1 that stays free, so the loop over b in
      // the residual runs through Fv contiguously.
      Fv[b + v * a] = s;
    }
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i < o; ++i)
      for (int64_t a = 0; a < v; ++a) {
        // The two Xf terms are the same product with the holes exchanged and opposite signs, which
        // makes them cancel at i = j.
        double y = eF * X(a, i, j) + Xf[i] * T(a, j) - Xf[j] * T(a, i);
        // l takes the place of i in the first product and of j in the second. For an antisymmetric
        // X2 the two together change sign when i and j trade places.
        for (int64_t l = 0; l < o; ++l) y -= Ft[l + o * i] * X(a, l, j) + Ft[l + o * j] * X(a, i, l);
        for (int64_t b = 0; b < v; ++b) y -= Fv[b + v * a] * X(b, i, j);
        add(a, i, j, y);
      }
  // Group 2: Rvvvo (Xt in Fv's place).
  double* Xt = Fv;
  for (int64_t j = 0; j < o; ++j)
    for (int64_t a = 0; a < v; ++a)
      for (int64_t b = 0; b < v; ++b) {
        double s = 0.0;
        for (int64_t l = 0; l < o; ++l)
          for (int64_t c = 0; c < v; ++c) s += Rv(b, c, a, l) * X(c, l, j);
        // Xv keeps the second hole j of X2 open; the first, l, is summed with the hole of Rvvvo.
        Xv[b + v * (a + v * j)] = s;
      }
  for (int64_t a = 0; a < v; ++a)
    for (int64_t b = 0; b < v; ++b) {
      double s = 0.0;
      for (int64_t k = 0; k < o; ++k)
        for (int64_t c = 0; c < v; ++c) s += Rv(b, c, a, k) * T(c, k);
      // This overwrites Fv. The Fock group above has read it for the last time by now.
      Xt[b + v * a] = s;
    }
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i < o; ++i)
      for (int64_t a = 0; a < v; ++a) {
        double y = 0.0;
        // Xt replaces the particle of X2. The two Xv products pair T1 with one hole and X2 with
        // the other, and their opposite signs keep the result antisymmetric.
        for (int64_t b = 0; b < v; ++b)
          y += Xt[b + v * a] * X(b, i, j) + Xv[b + v * (a + v * j)] * T(b, i) - Xv[b + v * (a + v * i)] * T(b, j);
        add(a, i, j, y);
      }
  // Group 3: Rvooo (Wd in Xf's, Ws in Xv's, Wt in Ft's place).
  double *Wd = Xf, *Ws = Xv, *Wt = Ft;
  for (int64_t i = 0; i < o; ++i)
    for (int64_t j = 0; j < o; ++j)
      for (int64_t k = 0; k < o; ++k) {
        double s = 0.0;
        for (int64_t l = 0; l < o; ++l)
          for (int64_t b = 0; b < v; ++b) s += X(b, l, k) * Ro(b, j, l, i);
        // Wv(k,j,i) keeps the second hole of X2 as k, the first hole of Rvooo as j and its last as
        // i. Both Wd and the last loop read it in this order.
        Wv[k + o * (j + o * i)] = s;
      }
  for (int64_t i = 0; i < o; ++i) {
    double s = 0.0;
    // Closing k with the last hole of Rvooo completes the contraction over b and both holes, so Wd
    // comes from Wv at order o^2. It therefore has to follow the Wv loop.
    for (int64_t j = 0; j < o; ++j) s += Wv[j + o * (i + o * j)];
    Wd[i] = s;
  }
  for (int64_t i = 0; i < o; ++i)
    for (int64_t b = 0; b < v; ++b)
      for (int64_t a = 0; a < v; ++a) {
        double s = 0.0;
        for (int64_t l = 0; l < o; ++l)
          for (int64_t m = 0; m < o; ++m) s += Ro(b, i, m, l) * X(a, m, l);
        // This reuses the space of Xv, which the Rvvvo group needs up to its last loop.
        Ws[a + v * (b + v * i)] = s;
      }
  for (int64_t i = 0; i < o; ++i)
    for (int64_t j = 0; j < o; ++j) {
      double s = 0.0;
      for (int64_t k = 0; k < o; ++k)
        for (int64_t b = 0; b < v; ++b) s += Ro(b, j, k, i) * T(b, k);
      Wt[j + o * i] = s;
    }
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i < o; ++i)
      for (int64_t a = 0; a < v; ++a) {
        // Wd and Ws sum over both orders of a hole pair, so h, which collects them, is halved. The
        // products with Wt and Wv in y have no such repeat and enter in full.
        double h = T(a, j) * Wd[i] - Wd[j] * T(a, i), y = 0.0;
        for (int64_t b = 0; b < v; ++b) h += T(b, i) * Ws[a + v * (b + v * j)] - Ws[a + v * (b + v * i)] * T(b, j);
        for (int64_t l = 0; l < o; ++l)
          y += X(a, j, l) * Wt[i + o * l] + T(a, l) * Wv[i + o * (j + o * l)] - Wv[j + o * (i + o * l)] * T(a, l) -
               Wt[j + o * l] * X(a, i, l);
        add(a, i, j, 0.5 * h + y);
      }
  arena_free(Xf);
}

// Works like uci_HI2T21, with T1 and X2 in place of A2 and X1. T1 and Fvo have the same
// particle-hole shape, so singles spreads both.
void uci_HI2T12(double* R2aa, double* R2bb, double* R2ab, double* R2ba, const double* T1a, const double* T1b,
                double x, const double* X2aa, const double* X2bb, const double* X2ab, const double* X2ba,
                const double* Fvoa, const double* Fvob, const double* Rvoooaa, const double* Rvooobb,
                const double* Rvoooab, const double* Rvoooba, const double* Rvvvoaa, const double* Rvvvobb,
                const double* Rvvvoab, const double* Rvvvoba, int Noa, int Nob, int Nva, int Nvb) {
  SpinOrbitals s(Noa, Nob, Nva, Nvb);
  s.singles(s.T1, T1a, T1b);
  s.hole_pairs(X2aa, X2bb, X2ab, X2ba);
  s.singles(s.Fvo, Fvoa, Fvob);
  s.integrals(Rvoooaa, Rvooobb, Rvoooab, Rvoooba, Rvvvoaa, Rvvvobb, Rvvvoab, Rvvvoba);
  // o and v are the spin-orbital totals, so the kernel's cost is set by oa + ob and va + vb, not
  // by the size of one spin block.
  sci_HI2T12(s.R2, s.T1, s.X2, s.Fvo, s.Rvooo, s.Rvvvo, x, static_cast<int>(s.o), static_cast<int>(s.v));
  s.add_to(R2aa, R2bb, R2ab, R2ba);
}

// The closed-shell form adds the Fock group and the Qvv term only; the
// other Rvvvo and the Rvooo building blocks are formed and printed, and
// enter no residual.
void rci_HI2T12(double* R2, const double* T1, const double* X2, const double* Fvo, const double* Rvooo,
                const double* Rvvvo, double x, int No, int Nv, bool print) {
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, vvo = vv * o;
  // Qo, Qoo and Qvv hold Fock intermediates first and are filled again later; Quuo and Qvvo are
  // filled in group 2 and again in group 3. The code between two fillings has to read or print the
  // first contents.
  double* Qo = arena_alloc<double>(o + oo + vv + 2 * vvo + 2 * oo * o);
  double *Qoo = Qo + o, *Qvv = Qoo + oo, *Quuo = Qvv + vv, *Qvvo = Quuo + vvo, *Qooo = Qvvo + vvo;
  auto X = [&](int64_t a, int64_t i, int64_t j) { return X2[a + v * (i + o * j)]; };
  auto T = [&](int64_t a, int64_t i) { return T1[a + v * i]; };
  auto F = [&](int64_t a, int64_t i) { return Fvo[a + v * i]; };
  auto Ro = [&](int64_t a, int64_t i, int64_t j, int64_t k) { return Rvooo[a + v * (i + o * (j + o * k))]; };
  auto Rv = [&](int64_t a, int64_t b, int64_t c, int64_t i) { return Rvvvo[a + v * (b + v * (c + v * i))]; };
  // Group 1: Fvo (pj in Qo's, Ft in Qoo's, Fv in Qvv's place).
  double *pj = Qo, *Ft = Qoo, *Fv = Qvv;
  double eF = 0.0;
  for (int64_t j = 0; j < o; ++j) {
    double s = 0.0;
    for (int64_t k = 0; k < o; ++k)
      for (int64_t b = 0; b < v; ++b) s += F(b, k) * (2.0 * X(b, k, j) - X(b, j, k));
    // pj carries a minus and is subtracted again in the residual, so its term enters with a plus.
    // In 2 X(b,k,j) - X(b,j,k) the spin sum is already done.
    pj[j] = -s;
    for (int64_t l = 0; l < o; ++l) {
      double t = 0.0;
      for (int64_t b = 0; b < v; ++b) t += F(b, l) * T(b, j);
      Ft[l + o * j] = t;
    }
    for (int64_t a = 0; a < v; ++a) eF += T(a, j) * F(a, j);
  }
  for (int64_t a = 0; a < v; ++a)
    for (int64_t b = 0; b < v; ++b) {
      double s = 0.0;
      for (int64_t k = 0; k < o; ++k) s += F(b, k) * T(a, k);
      Fv[b + v * a] = s;
    }
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i < o; ++i)
      for (int64_t a = 0; a < v; ++a) {
        // eF runs over the orbitals of one spin, and the 2 accounts for both. The sci form has no
        // such factor because its sum covers the two spins itself.
        double y = 2.0 * eF * X(a, i, j) - T(a, i) * pj[j];
        for (int64_t m = 0; m < o; ++m) y -= Ft[m + o * i] * X(a, m, j) + Ft[m + o * j] * X(a, i, m);
        for (int64_t b = 0; b < v; ++b) y -= Fv[b + v * a] * X(b, i, j);
        R2[a + v * (i + o * j)] += x * y;
      }
  // Group 2: Rvvvo.
  for (int64_t j = 0; j < o; ++j)
    for (int64_t c = 0; c < v; ++c)
      for (int64_t b = 0; b < v; ++b) {
        double s = 0.0, t = 0.0;
        for (int64_t m = 0; m < o; ++m)
          for (int64_t d = 0; d < v; ++d) {
            // Quuo contracts X2 with j as its first hole, while Qvvo below uses the combination 2
            // X(d,m,j) - X(d,j,m) and a second product with j as the last hole.
            s += X(d, j, m) * Rv(d, b, c, m);
            t += (2.0 * X(d, m, j) - X(d, j, m)) * Rv(b, d, c, m) - Rv(d, b, c, m) * X(d, m, j);
          }
        Quuo[b + v * c + vv * j] = s;
        Qvvo[b + v * c + vv * j] = t;
      }
  for (int64_t a = 0; a < v; ++a)
    for (int64_t b = 0; b < v; ++b) {
      double s = 0.0;
      // Qvv contracts T1 with 2 R(b,c,a,l) - R(c,b,a,l), direct minus exchange with the spin
      // summed. It replaces the Fock values held in this buffer, which the loop above has finished
      // with.
      for (int64_t l = 0; l < o; ++l)
        for (int64_t c = 0; c < v; ++c) s += T(c, l) * (2.0 * Rv(b, c, a, l) - Rv(c, b, a, l));
      Qvv[b + v * a] = s;
    }
  // Printed at this point because group 3 writes new values into Quuo and Qvvo. Moving the print
  // to the end would show those instead.
  if (print) {
    std::printf("Quuo:\n");
    prmat(Quuo, Nv, No * Nv, 0);
    std::printf("Qvvo:\n");
    prmat(Qvvo, Nv, No * Nv, 0);
    std::printf("Qvv:\n");
    prmat(Qvv, Nv, Nv, 0);
  }
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i < o; ++i)
      for (int64_t a = 0; a < v; ++a) {
        double y = 0.0;
        // Qvv(b,a) replaces the particle of X2 and leaves both holes alone, the counterpart of the
        // Xt product in sci_HI2T12.
        for (int64_t b = 0; b < v; ++b) y += X(b, i, j) * Qvv[b + v * a];
        R2[a + v * (i + o * j)] += x * y;
      }
  // Group 3: Rvooo, formed, then printed.
  for (int64_t j = 0; j < o; ++j)
    for (int64_t k = 0; k < o; ++k)
      for (int64_t l = 0; l < o; ++l) {
        double s = 0.0;
        for (int64_t m = 0; m < o; ++m)
          for (int64_t d = 0; d < v; ++d)
            s += (2.0 * X(d, m, l) - X(d, l, m)) * Ro(d, k, m, j) - Ro(d, k, j, m) * X(d, m, l) -
                 Ro(d, l, j, m) * X(d, k, m);
        Qooo[l + o * k + oo * j] = s;
      }
  for (int64_t j = 0; j < o; ++j) {
    double s = 0.0;
    for (int64_t k = 0; k < o; ++k)
      for (int64_t l = 0; l < o; ++l)
        for (int64_t m = 0; m < v; ++m) s += (2.0 * X(m, l, k) - X(m, k, l)) * Ro(m, j, l, k);
    Qo[j] = s;
  }
  for (int64_t j = 0; j < o; ++j)
    for (int64_t c = 0; c < v; ++c)
      for (int64_t b = 0; b < v; ++b) {
        double s = 0.0;
        // t is a hole index in these loops. The two sums differ in the hole order of X2, (m, t)
        // against (t, m), and the first is stored with a minus.
        for (int64_t m = 0; m < o; ++m)
          for (int64_t t = 0; t < o; ++t) s += Ro(c, j, t, m) * X(b, m, t);
        double u = 0.0;
        for (int64_t m = 0; m < o; ++m)
          for (int64_t t = 0; t < o; ++t) u += X(b, t, m) * Ro(c, j, t, m);
        Quuo[b + v * c + vv * j] = -s;
        Qvvo[b + v * c + vv * j] = u;
      }
  for (int64_t j = 0; j < o; ++j)
    for (int64_t k = 0; k < o; ++k) {
      double s = 0.0;
      for (int64_t l = 0; l < o; ++l)
        for (int64_t m = 0; m < v; ++m) s += T(m, l) * (2.0 * Ro(m, k, l, j) - Ro(m, k, j, l));
      Qoo[k + o * j] = s;
    }
  if (print) {
    std::printf("Qooo:\n");
    prmat(Qooo, No, No * No, 0);
    std::printf("Qo:\n");
    prmat(Qo, No, 1, 0);
    std::printf("Quuo:\n");
    prmat(Quuo, Nv, No * Nv, 0);
    std::printf("Qvvo:\n");
    prmat(Qvvo, Nv, No * Nv, 0);
    std::printf("Qoo:\n");
    prmat(Qoo, No, No, 0);
  }
  arena_free(Qo);
}

// The alpha-hole component for a closed shell. Rvvoo enters as 2 R(a,b,..) - R(b,a,..), the spin
// sum of direct and exchange parts, so it is used here as plain integrals that are not yet
// antisymmetrised.
void rci_HI1T12(double* R1, const double* T1, const double* X2, const double* Rvvoo, int No, int Nv, double x) {
  const int64_t o = No, v = Nv;
  double* Vx = arena_alloc<double>(v * (o + 1));
  double* Vt = Vx + v;
  auto R = [&](int64_t a, int64_t b, int64_t i, int64_t j) { return Rvvoo[a + v * (b + v * (i + o * j))]; };
  auto X = [&](int64_t a, int64_t i, int64_t j) { return X2[a + v * (i + o * j)]; };
  for (int64_t a = 0; a < v; ++a) {
    double s = 0.0;
    for (int64_t j = 0; j < o; ++j)
      for (int64_t k = 0; k < o; ++k)
        for (int64_t b = 0; b < v; ++b) s += (2.0 * R(a, b, k, j) - R(b, a, k, j)) * X(b, j, k);
    // The holes are (k, j) in the integral but (j, k) in X2, the reverse of the pairing in
    // sci_HI1T12, and the minus goes with that exchange.
    Vx[a] = -s;
  }
  for (int64_t i = 0; i < o; ++i)
    for (int64_t a = 0; a < v; ++a) {
      double s = 0.0;
      for (int64_t k = 0; k < o; ++k)
        for (int64_t b = 0; b < v; ++b) s += T1[b + v * k] * (2.0 * R(a, b, i, k) - R(b, a, i, k));
      Vt[a + v * i] = s;
    }
  for (int64_t i = 0; i < o; ++i) {
    double s1 = 0.0, s2 = 0.0;
    for (int64_t a = 0; a < v; ++a) s1 += Vx[a] * T1[a + v * i];
    for (int64_t j = 0; j < o; ++j)
      for (int64_t a = 0; a < v; ++a) s2 += Vt[a + v * j] * (2.0 * X(a, j, i) - X(a, i, j));
    // s1 takes no 0.5 as it does in the spin-orbital form. In s2 the spin sum sits in the vector,
    // 2 X(a,j,i) - X(a,i,j), beside the one already inside Vt.
    R1[i] += x * (s1 + s2);
  }
  arena_free(Vx);
}

// A2 is summed as it stands while direct minus exchange is put into the integrals, so both eT and
// Rx stand for spin-summed contractions. Example with one hole and one virtual, A2 = t and Rvvoo =
// r: eT = t(2r - r) = tr and Rx = -r X1, so R1 gains x(X1 t r - t r X1) = 0. One electron is left,
// and no pair can be excited.
void rci_HI1T21(double* R1, const double* A2, const double* X1, const double* Rvvoo, int No, int Nv, double x) {
  const int64_t o = No, v = Nv, vv = v * v;
  double* Rx = arena_alloc<double>(vv * o);
  auto R = [&](int64_t a, int64_t b, int64_t i, int64_t j) { return Rvvoo[a + v * (b + v * (i + o * j))]; };
  double eT = 0.0;
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i < o; ++i)
      for (int64_t b = 0; b < v; ++b)
        for (int64_t a = 0; a < v; ++a)
          eT += A2[a + v * (b + v * (i + o * j))] * (2.0 * R(a, b, i, j) - R(b, a, i, j));
  for (int64_t j = 0; j < o; ++j)
    for (int64_t b = 0; b < v; ++b)
      for (int64_t a = 0; a < v; ++a) {
        double s = 0.0;
        // The particles are exchanged against the usual order: 2 goes with R(b,a,j,l). Since j and
        // l also stand in the order opposite to A2's holes, the stored value takes a minus.
        for (int64_t l = 0; l < o; ++l) s += (2.0 * R(b, a, j, l) - R(a, b, j, l)) * X1[l];
        Rx[a + v * (b + v * j)] = -s;
      }
  for (int64_t i = 0; i < o; ++i) {
    double s = 0.0;
    for (int64_t j = 0; j < o; ++j)
      for (int64_t ab = 0; ab < vv; ++ab) s += A2[ab + vv * (i + o * j)] * Rx[ab + vv * j];
    R1[i] += x * (X1[i] * eT + s);
  }
  arena_free(Rx);
}

// Five intermediates: Vc, Vh and Vd have X2 contracted into Rvvoo, Av and Ao have A2 contracted
// into it. The last loop joins the first three with A2 and the other two with X2, so the product
// of the three arrays is not formed element by element.
void sci_HI2T22(double* R2, const double* A2, const double* X2, const double* Rvvoo, int No, int Nv, double x) {
  const int64_t o = No, v = Nv;
  double* Vc = arena_alloc<double>(v * v * v + v + v * o * o + v * v + o * o);
  double *Vd = Vc + v * v * v, *Vh = Vd + v, *Av = Vh + v * o * o, *Ao = Av + v * v;
  auto R = [&](int64_t a, int64_t b, int64_t i, int64_t j) { return Rvvoo[a + v * (b + v * (i + o * j))]; };
  auto A = [&](int64_t a, int64_t b, int64_t i, int64_t j) { return A2[a + v * (b + v * (i + o * j))]; };
  auto X = [&](int64_t a, int64_t i, int64_t j) { return X2[a + v * (i + o * j)]; };
  for (int64_t b = 0; b < v; ++b)
    for (int64_t a = 0; a < v; ++a)
      for (int64_t c = 0; c < v; ++c) {
        double s = 0.0;
        for (int64_t n = 0; n < o; ++n)
          for (int64_t m = 0; m < o; ++m) s += R(a, b, m, n) * X(c, m, n);
        // c, the particle of X2, is the fastest index, with the two particles of the integral
        // behind it. The sum covers both orders of the holes m and n.
        Vc[c + v * (a + v * b)] = s;
      }
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i < o; ++i)
      for (int64_t a = 0; a < v; ++a) {
        double s = 0.0;
        for (int64_t l = 0; l < o; ++l)
          for (int64_t b = 0; b < v; ++b) s += R(a, b, i, l) * X(b, j, l);
        // j is the first hole of X2 and i the first of the integral, so Vh is not symmetric in the
        // two. The reader below has to keep l and j in these places.
        Vh[a + v * (i + o * j)] = s;
      }
  for (int64_t a = 0; a < v; ++a) {
    double s = 0.0;
    // Setting the two holes of Vh equal and summing gives the full contraction over b and both
    // holes, so Vd needs Vh complete but no further pass over Rvvoo.
    for (int64_t j = 0; j < o; ++j) s += Vh[a + v * (j + o * j)];
    Vd[a] = s;
  }
  for (int64_t b = 0; b < v; ++b)
    for (int64_t a = 0; a < v; ++a) {
      double s = 0.0;
      for (int64_t l = 0; l < o; ++l)
        for (int64_t k = 0; k < o; ++k)
          for (int64_t c = 0; c < v; ++c) s += A(a, c, k, l) * R(b, c, k, l);
      // a belongs to A2 and b to the integral. In the last loop b is summed with the particle of
      // X2.
      Av[a + v * b] = s;
    }
  double eT = 0.0;
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i < o; ++i) {
      double s = 0.0;
      for (int64_t k = 0; k < o; ++k)
        for (int64_t b = 0; b < v; ++b)
          for (int64_t a = 0; a < v; ++a) s += A(a, b, k, i) * R(a, b, k, j);
      Ao[i + o * j] = s;
      // The diagonal of Ao sums to the full product of A2 and Rvvoo, so eT is collected on the
      // way.
      if (i == j) eT += s;
    }
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i < o; ++i)
      for (int64_t a = 0; a < v; ++a) {
        double t1 = 0.0, t2 = 0.0, t3 = 0.0, t4 = 0.0, t5 = 0.0;
        for (int64_t c = 0; c < v; ++c)
          for (int64_t b = 0; b < v; ++b) t1 += Vc[a + v * (b + v * c)] * A(b, c, i, j);
        for (int64_t b = 0; b < v; ++b) {
          t2 += Vd[b] * A(a, b, i, j);
          // Both products hold one hole in A2 and the other in Vh. For antisymmetric A2,
          // exchanging i and j turns one into minus the other.
          for (int64_t l = 0; l < o; ++l) t3 += A(a, b, i, l) * Vh[b + v * (l + o * j)] + Vh[b + v * (l + o * i)] * A(a, b, l, j);
          t4 += Av[a + v * b] * X(b, i, j);
        }
        for (int64_t l = 0; l < o; ++l) t5 += X(a, i, l) * Ao[j + o * l] + Ao[i + o * l] * X(a, l, j);
        // The factors undo repeated counting. t1 runs over both orders of the particles b, c and,
        // within Vc, of the holes m, n, and eT likewise over two pairs, hence 0.25. t2, t4 and t5
        // repeat a single pair and take 0.5; t3 repeats none.
        R2[a + v * (i + o * j)] += x * (0.25 * t1 + 0.5 * t2 - t3 - 0.5 * t4 - 0.5 * t5 + 0.25 * eT * X(a, i, j));
      }
  arena_free(Vc);
}

// Rvvoo has the shape and the antisymmetry of the doubles, so doubles spreads both it and A2. The
// one-hole, Fvo, Rvooo and Rvvvo arrays stay zero and are not used by this term.
void uci_HI2T22(double* R2aa, double* R2bb, double* R2ab, double* R2ba, const double* A2aa, const double* A2bb,
                double x, const double* A2ab, const double* X2aa, const double* X2bb, const double* X2ab,
                const double* X2ba, const double* Rvvooaa, const double* Rvvoobb, const double* Rvvooab, int Noa,
                int Nob, int Nva, int Nvb) {
  SpinOrbitals s(Noa, Nob, Nva, Nvb);
  s.doubles(s.A2, A2aa, A2bb, A2ab);
  s.doubles(s.Rvvoo, Rvvooaa, Rvvoobb, Rvvooab);
  s.hole_pairs(X2aa, X2bb, X2ab, X2ba);
  // This kernel takes o and v before x, whereas sci_HI2T21 and sci_HI2T12 take x first; int and
  // double convert silently, so a wrong order would still compile.
  sci_HI2T22(s.R2, s.A2, s.X2, s.Rvvoo, static_cast<int>(s.o), static_cast<int>(s.v), x);
  s.add_to(R2aa, R2bb, R2ab, R2ba);
}

}  // namespace qv
