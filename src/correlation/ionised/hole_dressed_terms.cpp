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
// blocks the mixed-spin integrals and vectors stand for. The 2h1p term from
// A2 and X1 (through Fvo, Rvooo, Rvvvo, order Nv^3 No^2) has its unrestricted
// form through the assembled spin-orbital arrays.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (CIS2(I) over the
// cation's determinants; each term as sci_HI1T3 of the 3h2p product; the
// unrestricted blocks as assembled spin orbitals).
#include "correlation/ionised/hole_dressed_terms.hpp"

#include <cstdint>

#include "control/runtime/arena.hpp"

namespace qv {

void sci_HI1T21(double* R1, const double* A2, const double* X1, const double* Rvvoo, int No, int Nv, double x) {
  const int64_t o = No, v = Nv, vv = v * v, n = vv * o * o;
  double* Rx = arena_alloc<double>(vv * o);
  double eT = 0.0;
  for (int64_t k = 0; k < n; ++k) eT += A2[k] * Rvvoo[k];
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
  double eT = 0.0;
  for (int64_t i = 0; i < o; ++i) eT += Goo[i + o * i];
  for (int64_t i = 0; i < o; ++i) {
    double s = 0.0;
    for (int64_t j = 0; j < o; ++j) s += Goo[i + o * j] * X1[j];
    R1[i] += x * (0.25 * X1[i] * eT - 0.5 * s);
  }
  arena_free(Goo);
}

void sci_HI1T12(double* R1, const double* T1, const double* X2, const double* Rvvoo, int No, int Nv, double x) {
  const int64_t o = No, v = Nv;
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
    for (int64_t j = 0; j < o; ++j)
      for (int64_t a = 0; a < v; ++a) s2 += Vt[a + v * j] * X(a, j, i);
    R1[i] += x * (0.5 * s1 + s2);
  }
  arena_free(Vx);
}

void uci_HI1T12(double* R1a, double* R1b, const double* T1a, const double* T1b, const double* X2aa,
                const double* X2bb, double x, const double* X2ab, const double* X2ba, const double* Rvvooaa,
                const double* Rvvoobb, const double* Rvvooab, int Noa, int Nob, int Nva, int Nvb) {
  const int64_t oa = Noa, ob = Nob, va = Nva, vb = Nvb;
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
    Vxb[A] = s - 2.0 * t;
  }
  for (int64_t i = 0; i < oa; ++i)
    for (int64_t a = 0; a < va; ++a) {
      double s = 0.0;
      for (int64_t k = 0; k < oa; ++k)
        for (int64_t b = 0; b < va; ++b) s += Raa(a, b, i, k) * T1a[b + va * k];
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

void uci_HI1T21(double* R1a, double* R1b, const double* A2aa, const double* A2bb, const double* A2ab,
                const double* X1a, double x, const double* X1b, const double* Rvvooaa, const double* Rvvoobb,
                const double* Rvvooab, int Noa, int Nob, int Nva, int Nvb) {
  const int64_t oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  const int64_t naa = va * va * oa * oa, nbb = vb * vb * ob * ob, nab = va * vb * oa * ob;
  double* Rxa = arena_alloc<double>(va * va * oa + vb * vb * ob + va * vb * (ob + oa));
  double *Rxb = Rxa + va * va * oa, *Rxab = Rxb + vb * vb * ob, *Rxba = Rxab + va * vb * ob;
  double eT = 0.0, eab = 0.0;
  for (int64_t k = 0; k < naa; ++k) eT += A2aa[k] * Rvvooaa[k];
  for (int64_t k = 0; k < nbb; ++k) eT += A2bb[k] * Rvvoobb[k];
  for (int64_t k = 0; k < nab; ++k) eab += A2ab[k] * Rvvooab[k];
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
        Rxba[B + vb * (a + va * i)] = -s;
      }
  for (int64_t i = 0; i < oa; ++i) {
    double s1 = 0.0, s2 = 0.0;
    for (int64_t j = 0; j < oa; ++j)
      for (int64_t ab = 0; ab < va * va; ++ab) s1 += A2aa[ab + va * va * (i + oa * j)] * Rxa[ab + va * va * j];
    for (int64_t J = 0; J < ob; ++J)
      for (int64_t B = 0; B < vb; ++B)
        for (int64_t a = 0; a < va; ++a) s2 += Aab(a, B, i, J) * Rxab[a + va * (B + vb * J)];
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

void sci_HI2T21(double* R2, const double* A2, const double* X1, const double* Fvo, const double* Rvooo,
                const double* Rvvvo, double x, int No, int Nv) {
  const int64_t o = No, v = Nv;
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
  for (int64_t cba = 0; cba < v * v * v; ++cba) {
    double s = 0.0;
    for (int64_t l = 0; l < o; ++l) s += Rvvvo[cba + v * v * v * l] * X1[l];
    Xx[cba] = s;
  }
  for (int64_t l = 0; l < o; ++l)
    for (int64_t i = 0; i < o; ++i)
      for (int64_t b = 0; b < v; ++b) {
        double s = 0.0;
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
      Ha[a + v * i] = 2.0 * f + s - t;
    }
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i < o; ++i)
      for (int64_t a = 0; a < v; ++a) {
        double h = X1[j] * Ha[a + v * i] - X1[i] * Ha[a + v * j], w = 0.0;
        for (int64_t b = 0; b < v; ++b) {
          h -= Fx[b] * A(a, b, i, j);
          for (int64_t c = 0; c < v; ++c) h -= Xx[c + v * (b + v * a)] * A(c, b, i, j);
          for (int64_t l = 0; l < o; ++l) w += A(a, b, j, l) * Wx[b + v * (i + o * l)] - A(a, b, i, l) * Wx[b + v * (j + o * l)];
        }
        R2[a + v * (i + o * j)] += x * (0.5 * h + w);
      }
  arena_free(Xx);
}

void uci_HI2T21(double* R2aa, double* R2bb, double* R2ab, double* R2ba, const double* A2aa, const double* A2bb,
                double x, const double* A2ab, const double* X1a, const double* X1b, const double* Fvoa,
                const double* Fvob, const double* Rvoooaa, const double* Rvooobb, const double* Rvoooab,
                const double* Rvoooba, const double* Rvvvoaa, const double* Rvvvobb, const double* Rvvvoab,
                const double* Rvvvoba, int Noa, int Nob, int Nva, int Nvb) {
  // Spin orbitals: alpha first among the holes and among the particles.
  const int64_t oa = Noa, ob = Nob, va = Nva, vb = Nvb, o = oa + ob, v = va + vb;
  const int64_t nA = v * v * o * o, nX = o, nF = v * o, nO = v * o * o * o, nV = v * v * v * o, nR = v * o * o;
  double* A2 = arena_alloc<double>(nA + nX + nF + nO + nV + nR);
  double *X1 = A2 + nA, *Fvo = X1 + nX, *Rvooo = Fvo + nF, *Rvvvo = Rvooo + nO, *R2 = Rvvvo + nV;
  for (double* b = A2; b < R2 + nR; ++b) *b = 0.0;
  auto d4 = [&](int64_t a, int64_t b, int64_t i, int64_t j) { return a + v * (b + v * (i + o * j)); };
  auto o4 = [&](int64_t a, int64_t i, int64_t j, int64_t k) { return a + v * (i + o * (j + o * k)); };
  auto v4 = [&](int64_t a, int64_t b, int64_t c, int64_t i) { return a + v * (b + v * (c + v * i)); };
  for (int64_t j = 0; j < oa; ++j)
    for (int64_t i = 0; i < oa; ++i)
      for (int64_t b = 0; b < va; ++b)
        for (int64_t a = 0; a < va; ++a) A2[d4(a, b, i, j)] = A2aa[a + va * (b + va * (i + oa * j))];
  for (int64_t j = 0; j < ob; ++j)
    for (int64_t i = 0; i < ob; ++i)
      for (int64_t b = 0; b < vb; ++b)
        for (int64_t a = 0; a < vb; ++a) A2[d4(va + a, va + b, oa + i, oa + j)] = A2bb[a + vb * (b + vb * (i + ob * j))];
  for (int64_t J = 0; J < ob; ++J)
    for (int64_t i = 0; i < oa; ++i)
      for (int64_t B = 0; B < vb; ++B)
        for (int64_t a = 0; a < va; ++a) {
          const double t = A2ab[a + va * (B + vb * (i + oa * J))];
          A2[d4(a, va + B, i, oa + J)] = t;
          A2[d4(va + B, a, i, oa + J)] = -t;
          A2[d4(a, va + B, oa + J, i)] = -t;
          A2[d4(va + B, a, oa + J, i)] = t;
        }
  for (int64_t i = 0; i < oa; ++i) X1[i] = X1a[i];
  for (int64_t I = 0; I < ob; ++I) X1[oa + I] = X1b[I];
  for (int64_t i = 0; i < oa; ++i)
    for (int64_t a = 0; a < va; ++a) Fvo[a + v * i] = Fvoa[a + va * i];
  for (int64_t I = 0; I < ob; ++I)
    for (int64_t A = 0; A < vb; ++A) Fvo[va + A + v * (oa + I)] = Fvob[A + vb * I];
  for (int64_t k = 0; k < oa; ++k)
    for (int64_t j = 0; j < oa; ++j)
      for (int64_t i = 0; i < oa; ++i)
        for (int64_t a = 0; a < va; ++a) Rvooo[o4(a, i, j, k)] = Rvoooaa[a + va * (i + oa * (j + oa * k))];
  for (int64_t k = 0; k < ob; ++k)
    for (int64_t j = 0; j < ob; ++j)
      for (int64_t i = 0; i < ob; ++i)
        for (int64_t a = 0; a < vb; ++a)
          Rvooo[o4(va + a, oa + i, oa + j, oa + k)] = Rvooobb[a + vb * (i + ob * (j + ob * k))];
  for (int64_t K = 0; K < ob; ++K)
    for (int64_t j = 0; j < oa; ++j)
      for (int64_t I = 0; I < ob; ++I)
        for (int64_t a = 0; a < va; ++a) {
          const double r = Rvoooab[a + va * (I + ob * (j + oa * K))];
          Rvooo[o4(a, oa + I, j, oa + K)] = r;
          Rvooo[o4(a, oa + I, oa + K, j)] = -r;
        }
  for (int64_t k = 0; k < oa; ++k)
    for (int64_t J = 0; J < ob; ++J)
      for (int64_t i = 0; i < oa; ++i)
        for (int64_t A = 0; A < vb; ++A) {
          const double r = Rvoooba[A + vb * (i + oa * (J + ob * k))];
          Rvooo[o4(va + A, i, oa + J, k)] = r;
          Rvooo[o4(va + A, i, k, oa + J)] = -r;
        }
  for (int64_t i = 0; i < oa; ++i)
    for (int64_t c = 0; c < va; ++c)
      for (int64_t b = 0; b < va; ++b)
        for (int64_t a = 0; a < va; ++a) Rvvvo[v4(a, b, c, i)] = Rvvvoaa[a + va * (b + va * (c + va * i))];
  for (int64_t i = 0; i < ob; ++i)
    for (int64_t c = 0; c < vb; ++c)
      for (int64_t b = 0; b < vb; ++b)
        for (int64_t a = 0; a < vb; ++a)
          Rvvvo[v4(va + a, va + b, va + c, oa + i)] = Rvvvobb[a + vb * (b + vb * (c + vb * i))];
  for (int64_t I = 0; I < ob; ++I)
    for (int64_t c = 0; c < va; ++c)
      for (int64_t B = 0; B < vb; ++B)
        for (int64_t a = 0; a < va; ++a) {
          const double r = Rvvvoab[a + va * (B + vb * (c + va * I))];
          Rvvvo[v4(a, va + B, c, oa + I)] = r;
          Rvvvo[v4(va + B, a, c, oa + I)] = -r;
        }
  for (int64_t i = 0; i < oa; ++i)
    for (int64_t C = 0; C < vb; ++C)
      for (int64_t b = 0; b < va; ++b)
        for (int64_t A = 0; A < vb; ++A) {
          const double r = Rvvvoba[A + vb * (b + va * (C + vb * i))];
          Rvvvo[v4(va + A, b, va + C, i)] = r;
          Rvvvo[v4(b, va + A, va + C, i)] = -r;
        }
  sci_HI2T21(R2, A2, X1, Fvo, Rvooo, Rvvvo, x, static_cast<int>(o), static_cast<int>(v));
  auto r2 = [&](int64_t a, int64_t i, int64_t j) { return R2[a + v * (i + o * j)]; };
  for (int64_t j = 0; j < oa; ++j)
    for (int64_t i = 0; i < oa; ++i)
      for (int64_t a = 0; a < va; ++a) R2aa[a + va * (i + oa * j)] += r2(a, i, j);
  for (int64_t j = 0; j < ob; ++j)
    for (int64_t i = 0; i < ob; ++i)
      for (int64_t a = 0; a < vb; ++a) R2bb[a + vb * (i + ob * j)] += r2(va + a, oa + i, oa + j);
  for (int64_t J = 0; J < ob; ++J)
    for (int64_t i = 0; i < oa; ++i)
      for (int64_t a = 0; a < va; ++a) R2ab[a + va * (i + oa * J)] += r2(a, i, oa + J);
  for (int64_t j = 0; j < oa; ++j)
    for (int64_t I = 0; I < ob; ++I)
      for (int64_t A = 0; A < vb; ++A) R2ba[A + vb * (I + ob * j)] += r2(va + A, oa + I, j);
  arena_free(A2);
}

}  // namespace qv
