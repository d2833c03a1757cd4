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
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

using ionised::each_canonical;
using ionised::each_distinct3;
using ionised::Level3;
using ionised::scatter3;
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

// Each term reads X3 at a cyclic order of its holes that makes the summed
// indices one contiguous run past the particle a (X3(a,e,i,j,l) =
// X3(a,e,l,i,j)), against the integrals laid out along that run:
//   Fvo:   sum_(e,l)   Fvo(e,l) X3(a,e,l,i,j)
//   Rvooo: sum_(e,m,l) X3(a,e,m,l,i) Rvooo(e,j,l,m) + X3(a,e,l,m,j) Rvooo(e,i,l,m)
//   Rvvvo: sum_(f,e,l) Rvvvo(f,e,a,l) X3(f,e,l,i,j)
// (element by element over the images' strides, 17 % of HCN's CISDT(I)).
void sci_HI2T3(double* R2, const double* X3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
               int Nv) {
  const int64_t o = No, v = Nv, vo = v * o, voo = vo * o, vvo = v * vo;
  // Q(c,i) = Rvooo(e,i,l,m) and P(c,j) = Rvooo(e,j,m,l), c = e + Nv (l + No m);
  // S(c,a) = Rvvvo(f,e,a,l), c = f + Nv (e + Nv l).
  double* w = arena_alloc<double>(2 * voo * o + vvo * v + 3 * v);
  double *Q = w, *P = w + voo * o, *S = w + 2 * voo * o, *t = S + vvo * v;
  for (int m = 0; m < No; ++m)
    for (int l = 0; l < No; ++l)
      for (int i = 0; i < No; ++i)
        for (int e = 0; e < Nv; ++e) {
          const double r = Rvooo[e + v * (i + o * (l + o * m))];
          Q[e + v * (l + o * m) + voo * i] = r;
          P[e + v * (m + o * l) + voo * i] = r;
        }
  for (int l = 0; l < No; ++l)
    for (int a = 0; a < Nv; ++a)
      for (int e = 0; e < Nv; ++e)
        for (int f = 0; f < Nv; ++f) S[f + v * (e + v * l) + vvo * a] = Rvvvo[f + v * (e + v * (a + v * l))];
  for (int j = 0; j < No; ++j) {
    for (int a = 0; a < Nv; ++a) R2[x2(a, j, j, No, Nv)] = 0.0;
    for (int i = 0; i < j; ++i) {
      const double* Xij = X3 + vvo * (i + o * j);
      double *f = t, *y1 = t + v, *y2 = t + 2 * v;
      clear(t, 3 * v, 0.0);
      // Nv is short (8 for HCN): loops in place rather than calls of add.
      for (int64_t c = 0; c < vo; ++c)
        for (int64_t a = 0; a < v; ++a) f[a] += Fvo[c] * Xij[a + v * c];
      const double *Xi = X3 + vvo * o * i, *Xj = X3 + vvo * o * j, *Pj = P + voo * j, *Qi = Q + voo * i;
      for (int64_t c = 0; c < voo; ++c)
        for (int64_t a = 0; a < v; ++a) {
          y1[a] += Pj[c] * Xi[a + v * c];
          y2[a] += Qi[c] * Xj[a + v * c];
        }
      for (int a = 0; a < Nv; ++a) {
        const double y3 = dot(S + vvo * a, Xij, vvo);
        const double x = R2[x2(a, i, j, No, Nv)] - f[a] + 0.5 * ((y1[a] + y2[a]) - y3);
        R2[x2(a, i, j, No, Nv)] = x;
        R2[x2(a, j, i, No, Nv)] = -x;
      }
    }
  }
  arena_free(w);
}

// The Roooo and Rvovo terms go through two intermediates over the
// whole block, whose inner loops run over contiguous particle and hole
// indices (formed element by element, their sums were chains of dependent
// adds: 44 % of HCN's CISDT(I) with its check):
//   Yo(a,b,p,q,r) = sum_(n,m) Roooo(n,m,q,r) X(a,b,p,n,m)      q < r, each pair n < m once
//   Z(a,p,b,q,r)  = sum_(n,e) Rvovo(e,p,a,n) X(e,b,n,q,r)      q < r
// and each term of a canonical element is one of them at a permutation of
// its indices, signed by its parity.
void sci_HI3T3(double* R3, const double* X3, const double* Foo, const double* Fvv, const double* Roooo,
               const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  const Level3 L{No, Nv};
  const int64_t o = No, v = Nv, vv = v * v, vvo = vv * o, vo = v * o, N3 = vvo * o * o;
  auto X = [&](int a, int b, int i, int j, int k) { return X3[L.at(a, b, i, j, k)]; };
  double* w = arena_alloc<double>(2 * N3 + vo * vo);
  double *Yo = w, *Z = w + N3, *W = w + 2 * N3;
  clear(w, 2 * N3, 0.0);
  for (int r = 0; r < No; ++r)
    for (int q = 0; q < r; ++q)
      for (int m = 0; m < No; ++m)
        for (int n = 0; n < m; ++n) {
          // X(a,b,p,m,n) = -X(a,b,p,n,m): the pair once.
          const double f = Roooo[n + o * (m + o * (q + o * r))] - Roooo[m + o * (n + o * (q + o * r))];
          if (f != 0.0) add(Yo + vvo * (q + o * r), X3 + vvo * (n + o * m), vvo, f);
        }
  // W(a,p;e,n) = Rvovo(e,p,a,n), (a,p) fastest.
  for (int n = 0; n < No; ++n)
    for (int e = 0; e < Nv; ++e)
      for (int p = 0; p < No; ++p)
        for (int a = 0; a < Nv; ++a) W[a + v * p + vo * (e + v * n)] = Rvovo[e + v * (p + o * (a + v * n))];
  for (int r = 0; r < No; ++r)
    for (int q = 0; q < r; ++q)
      for (int b = 0; b < Nv; ++b)
        for (int n = 0; n < No; ++n)
          for (int e = 0; e < Nv; ++e) {
            const double x = X(e, b, n, q, r);
            if (x == 0.0) continue;
            double* z = Z + vo * (b + v * (q + o * r));
            const double* u = W + vo * (e + v * n);
            for (int64_t c = 0; c < vo; ++c) z[c] += x * u[c];
          }
  auto yo = [&](int a, int b, int p, int q, int r) { return Yo[L.at(a, b, p, q, r)]; };
  auto z = [&](int a, int b, int p, int q, int r) { return Z[a + v * p + vo * (b + v * (q + o * r))]; };
  each_canonical(R3, L, No, Nv, [&](double x, int a, int b, int i, int j, int k) {
    for (int e = 0; e < Nv; ++e) x += Fvv[e + v * b] * X(a, e, i, j, k) + Fvv[e + v * a] * X(e, b, i, j, k);
    for (int n = 0; n < No; ++n)
      x -= Foo[n + o * i] * X(a, b, n, j, k) + Foo[n + o * j] * X(a, b, i, n, k) + Foo[n + o * k] * X(a, b, i, j, n);
    x += 0.5 * dot(Rvvvv + vv * (a + v * b), X3 + L.at(0, 0, i, j, k), vv);
    x -= (z(a, b, i, j, k) - z(b, a, i, j, k)) - (z(a, b, j, i, k) - z(b, a, j, i, k)) +
         (z(a, b, k, i, j) - z(b, a, k, i, j));
    return x + 0.5 * (yo(a, b, i, j, k) + yo(a, b, k, i, j) - yo(a, b, j, i, k));
  });
  arena_free(w);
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

int64_t sci_sizeI2(int No, int Nv) { return int64_t{Nv} * No * (No - 1) / 2; }
int64_t sci_sizeI3(int No, int Nv) {
  const int64_t o = No, v = Nv;
  return v * (v - 1) / 2 * (o * (o - 1) * (o - 2) / 6);
}

void sci_packI2(double* P2, const double* X2, int No, int Nv) {
  int64_t at = 0;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < j; ++i)
      for (int a = 0; a < Nv; ++a) P2[at++] = X2[x2(a, i, j, No, Nv)];
}

void sci_unpackI2(double* X2, const double* P2, int No, int Nv) {
  int64_t at = 0;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < j; ++i)
      for (int a = 0; a < Nv; ++a, ++at) {
        X2[x2(a, i, j, No, Nv)] = P2[at];
        X2[x2(a, j, i, No, Nv)] = -P2[at];
      }
}

void sci_packI3(double* P3, const double* X3, int No, int Nv) {
  const Level3 L{No, Nv};
  int64_t at = 0;
  each_distinct3(No, Nv, [&](int a, int b, int i, int j, int k) { P3[at++] = X3[L.at(a, b, i, j, k)]; });
}

void sci_unpackI3(double* X3, const double* P3, int No, int Nv) {
  const Level3 L{No, Nv};
  int64_t at = 0;
  each_distinct3(No, Nv, [&](int a, int b, int i, int j, int k) { scatter3(X3, L, a, b, i, j, k, P3[at++]); });
}

}  // namespace qv
