// The ionised-state blocks that reach the 3h2p level, the Hamiltonian
// measured from the reference determinant, (p,q,r) the three cyclic orders
// of the holes (i,j,k):
//   <ab;ijk|H|l>    = sum_(pqr) Rvvoo(a,b,p,q) X1(r)              (HI3T1, HI1T3)
//   <ab;ijk|H|e;lm> : Fvo, Rvooo and Rvvvo                       (HI3T2, HI2T3)
//   <ab;ijk|H|ef;lmn>: Fvv, Foo, Rvvvv, Rvovo and Roooo          (HI3T3)
// and the 3h2p update by the hole-minus-particle diagonal (TI3).
// Each independent 3h2p element is formed once and scattered to its twelve
// signed images, so an accumulator is left exactly antisymmetric whatever its
// non-canonical elements held; products with X3 weigh each stored element
// 1/12 (a product over four images of a fixed first hole 1/4).
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (the hole, 2h1p
// and 3h2p blocks are the determinant Hamiltonian of the cation over the
// same configurations).
#include "correlation/ionised/ionised_triples.hpp"

#include <cstdint>

#include "correlation/ionised/level_storage.hpp"

namespace qv {

using ionised::each_canonical;
using ionised::Level3;
using ionised::x2;

void sci_HI3T1(double* R3, const double* X1, const double* Rvvoo, int No, int Nv) {
  const Level3 L{No, Nv};
  const int64_t o = No, v = Nv;
  auto R = [&](int a, int b, int p, int q) { return Rvvoo[a + v * (b + v * (p + o * q))]; };
  each_canonical(R3, L, No, Nv, [&](double x, int a, int b, int i, int j, int k) {
    x += R(a, b, i, j) * X1[k];
    x += R(a, b, j, k) * X1[i];
    return x + R(a, b, k, i) * X1[j];
  });
}

void sci_HI1T3(double* R1, const double* X3, const double* Rvvoo, int No, int Nv) {
  const Level3 L{No, Nv};
  const int64_t o = No, v = Nv;
  for (int i = 0; i < No; ++i) {
    double s = 0.0;
    for (int k = 0; k < No; ++k)
      for (int j = 0; j < No; ++j)
        for (int b = 0; b < Nv; ++b)
          for (int a = 0; a < Nv; ++a) s += X3[L.at(a, b, i, j, k)] * Rvvoo[a + v * (b + v * (j + o * k))];
    R1[i] += 0.25 * s;
  }
}

void sci_HI3T2(double* R3, const double* X2, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
               int Nv) {
  const Level3 L{No, Nv};
  const int64_t o = No, v = Nv;
  auto X = [&](int a, int i, int j) { return X2[x2(a, i, j, No, Nv)]; };
  auto term = [&](int a, int b, int p, int q, int r) {
    double x = X(b, p, q) * Fvo[a + v * r] - X(a, p, q) * Fvo[b + v * r];
    for (int f = 0; f < Nv; ++f) x += X(f, p, q) * Rvvvo[b + v * (a + v * (f + v * r))];
    for (int n = 0; n < No; ++n)
      x -= X(b, n, q) * Rvooo[a + v * (n + o * (r + o * p))] - X(a, n, q) * Rvooo[b + v * (n + o * (r + o * p))];
    return x;
  };
  each_canonical(R3, L, No, Nv, [&](double x, int a, int b, int i, int j, int k) {
    x += term(a, b, i, j, k);
    x += term(a, b, j, k, i);
    return x + term(a, b, k, i, j);
  });
}

void sci_HI2T3(double* R2, const double* X3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
               int Nv) {
  const Level3 L{No, Nv};
  const int64_t o = No, v = Nv;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i <= j; ++i)
      for (int a = 0; a < Nv; ++a) {
        double x = R2[x2(a, i, j, No, Nv)];
        for (int l = 0; l < No; ++l)
          for (int e = 0; e < Nv; ++e) x -= Fvo[e + v * l] * X3[L.at(a, e, i, j, l)];
        double y = 0.0;
        for (int l = 0; l < No; ++l)
          for (int m = 0; m < No; ++m)
            for (int e = 0; e < Nv; ++e)
              y += X3[L.at(a, e, i, m, l)] * Rvooo[e + v * (j + o * (l + o * m))] +
                   Rvooo[e + v * (i + o * (l + o * m))] * X3[L.at(a, e, m, j, l)];
        for (int l = 0; l < No; ++l)
          for (int e = 0; e < Nv; ++e)
            for (int f = 0; f < Nv; ++f) y -= Rvvvo[f + v * (e + v * (a + v * l))] * X3[L.at(f, e, i, j, l)];
        x += 0.5 * y;
        if (i == j) x = 0.0;
        R2[x2(a, i, j, No, Nv)] = x;
        R2[x2(a, j, i, No, Nv)] = -x;
      }
}

void sci_HI3T3(double* R3, const double* X3, const double* Foo, const double* Fvv, const double* Roooo,
               const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  const Level3 L{No, Nv};
  const int64_t o = No, v = Nv;
  auto X = [&](int a, int b, int i, int j, int k) { return X3[L.at(a, b, i, j, k)]; };
  auto Rovo = [&](int e, int h, int a, int n) { return Rvovo[e + v * (h + o * (a + v * n))]; };
  auto Ro = [&](int n, int m, int p, int q) { return Roooo[n + o * (m + o * (p + o * q))]; };
  each_canonical(R3, L, No, Nv, [&](double x, int a, int b, int i, int j, int k) {
    for (int e = 0; e < Nv; ++e) x += Fvv[e + v * b] * X(a, e, i, j, k) + Fvv[e + v * a] * X(e, b, i, j, k);
    for (int n = 0; n < No; ++n)
      x -= Foo[n + o * i] * X(a, b, n, j, k) + Foo[n + o * j] * X(a, b, i, n, k) + Foo[n + o * k] * X(a, b, i, j, n);
    double y = 0.0;
    for (int f = 0; f < Nv; ++f)
      for (int e = 0; e < Nv; ++e) y += Rvvvv[e + v * (f + v * (a + v * b))] * X(e, f, i, j, k);
    x += 0.5 * y;
    for (int n = 0; n < No; ++n)
      for (int e = 0; e < Nv; ++e)
        x -= Rovo(e, i, a, n) * X(e, b, n, j, k) + Rovo(e, i, b, n) * X(a, e, n, j, k) +
             Rovo(e, j, a, n) * X(e, b, i, n, k) + Rovo(e, j, b, n) * X(a, e, i, n, k) +
             Rovo(e, k, a, n) * X(e, b, i, j, n) + Rovo(e, k, b, n) * X(a, e, i, j, n);
    y = 0.0;
    for (int m = 0; m < No; ++m)
      for (int n = 0; n < No; ++n)
        y += Ro(n, m, j, k) * X(a, b, i, n, m) + Ro(n, m, i, j) * X(a, b, n, m, k) + Ro(n, m, i, k) * X(a, b, n, j, m);
    return x + 0.5 * y;
  });
}

void sci_TI3(double* X3, const double* R3, const double* Foo, const double* Fvv, int No, int Nv, double shift) {
  const Level3 L{No, Nv};
  const int64_t o = No, v = Nv;
  each_canonical(X3, L, No, Nv, [&](double x, int a, int b, int i, int j, int k) {
    double D = (Foo[i + o * i] + Foo[j + o * j]) + Foo[k + o * k];
    D -= Fvv[a + v * a];
    D -= Fvv[b + v * b];
    D += shift;
    return x + R3[L.at(a, b, i, j, k)] / D;
  });
}

}  // namespace qv
