// Basis transformations of the AM model's reference arrays, with the
// back-propagation of weights through them. C(i, p) (first index fastest)
// maps untransformed function i to transformed function p:
//   P' = C^T P C,  (pq|rs)' = sum C(i,p) C(j,q) C(k,r) C(l,s) (ij|kl).
// Four-index passes transform the leading index of A (viewed n x n^3) and
// rotate it to the back: A'(j,k,l,p) = sum_i C(i,p) A(i,j,k,l); four passes
// restore the order. Weights are full-sum: E = sum over all elements of the
// weight times the transformed array. Tests: am_transforms_test.cpp
// (identities, composition, central differences).
#include "models/am/integrals/am_transforms.hpp"

#include <cstring>

#include "numlib/numerics/block_transfer.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

void unpack2(double* A, const double* P, int n) {
  for (int q = 0; q < n; ++q)
    for (int p = 0; p < n; ++p) A[p + int64_t{n} * q] = P[packed_index(p, q)];
}
void pack2(double* P, const double* A, int n) {
  for (int q = 0; q < n; ++q)
    for (int p = 0; p <= q; ++p) P[packed_index(q, p)] = A[p + int64_t{n} * q];
}
void unpack4(double* A, double* V, int n) { submat4(V, A, 0, 0, 0, 0, n, n, n, n, 1); }
void pack4(double* V, double* A, int n) { submat4(V, A, 0, 0, 0, 0, n, n, n, n, 0); }

// out(a, J) = sum_b K(b, a) A(b, J) over the leading index, J the n^3
// trailing ones: K = C (C^T applied, the integrals' side) or K = C^T (C
// applied, the weights' side).
// Four outputs a time share each load of A; every sum keeps its order over b.
void lead(double* __restrict out, const double* __restrict C, const double* __restrict A, int n, bool ct) {
  const int64_t n3 = int64_t{n} * n * n;
  // K(b, a) at K[b * sb + a * sa].
  const int64_t sb = ct ? 1 : n, sa = ct ? n : 1;
  for (int64_t J = 0; J < n3; ++J) {
    const double* x = A + n * J;
    double* y = out + n * J;
    int a = 0;
    for (; a + 4 <= n; a += 4) {
      const double* k = C + a * sa;
      double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
      for (int b = 0; b < n; ++b) {
        const double* kb = k + b * sb;
        const double xb = x[b];
        s0 += kb[0] * xb;
        s1 += kb[sa] * xb;
        s2 += kb[2 * sa] * xb;
        s3 += kb[3 * sa] * xb;
      }
      y[a] = s0;
      y[a + 1] = s1;
      y[a + 2] = s2;
      y[a + 3] = s3;
    }
    for (; a < n; ++a) {
      double s = 0.0;
      for (int b = 0; b < n; ++b) s += C[b * sb + a * sa] * x[b];
      y[a] = s;
    }
  }
}
// The leading index to the back, out(j, k, l, i) = A(i, j, k, l), and back.
void rotate(double* out, const double* A, int n) {
  const int64_t n3 = int64_t{n} * n * n;
  for (int64_t J = 0; J < n3; ++J)
    for (int i = 0; i < n; ++i) out[J + n3 * i] = A[i + n * J];
}
void rotate_back(double* out, const double* A, int n) {
  const int64_t n3 = int64_t{n} * n * n;
  for (int l = 0; l < n; ++l)
    for (int64_t J = 0; J < n3; ++J) out[l + n * J] = A[J + n3 * l];
}

}  // namespace

void am_Vcc(double* P, const double* C, int n) {
  const int64_t nn = int64_t{n} * n;
  double* A = arena_alloc<double>(2 * nn);
  double* T = A + nn;
  unpack2(A, P, n);
  for (int p = 0; p < n; ++p)
    for (int i = 0; i < n; ++i) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += A[i + n * k] * C[k + int64_t{n} * p];
      T[i + n * p] = s;
    }
  for (int q = 0; q < n; ++q)
    for (int p = 0; p < n; ++p) {
      double s = 0.0;
      for (int i = 0; i < n; ++i) s += C[i + int64_t{n} * p] * T[i + n * q];
      A[p + n * q] = s;
    }
  pack2(P, A, n);
  arena_free(A);
}

void am_Vcccc(double* V, const double* C, int n) {
  const int64_t n4 = int64_t{n} * n * n * n;
  double* A = arena_alloc<double>(2 * n4);
  double* T = A + n4;
  unpack4(A, V, n);
  for (int pass = 0; pass < 4; ++pass) {
    lead(T, C, A, n, true);
    rotate(A, T, n);
  }
  pack4(V, A, n);
  arena_free(A);
}

void am_Vccccx(double* V, double* W, const double* C, const double* Cd, int n) {
  const int64_t n4 = int64_t{n} * n * n * n;
  double* A = arena_alloc<double>(4 * n4);
  double* B = A + n4;
  double* T1 = B + n4;
  double* T2 = T1 + n4;
  unpack4(A, V, n);
  unpack4(B, W, n);
  for (int pass = 0; pass < 4; ++pass) {
    lead(T1, C, A, n, true);
    lead(T2, Cd, A, n, true);
    rotate(A, T1, n);
    lead(T1, C, B, n, true);
    for (int64_t i = 0; i < n4; ++i) T2[i] += T1[i];
    rotate(B, T2, n);
  }
  pack4(V, A, n);
  pack4(W, B, n);
  arena_free(A);
}

void am_Dcc(double* G, const double* P, const double* C, double* GC, int n) {
  const int64_t nn = int64_t{n} * n;
  double* Gf = arena_alloc<double>(3 * nn);
  double* Pf = Gf + nn;
  double* T = Pf + nn;
  unpack2(Gf, G, n);
  unpack2(Pf, P, n);
  // T = C G; GC += 2 P T; G = T C^T.
  for (int q = 0; q < n; ++q)
    for (int i = 0; i < n; ++i) {
      double s = 0.0;
      for (int p = 0; p < n; ++p) s += C[i + int64_t{n} * p] * Gf[p + n * q];
      T[i + n * q] = s;
    }
  for (int q = 0; q < n; ++q)
    for (int i = 0; i < n; ++i) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += Pf[i + n * k] * T[k + n * q];
      GC[i + n * q] += 2.0 * s;
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      double s = 0.0;
      for (int q = 0; q < n; ++q) s += T[i + n * q] * C[j + int64_t{n} * q];
      Gf[i + n * j] = s;
    }
  pack2(G, Gf, n);
  arena_free(Gf);
}

void am_Dcccc(double* G4, double* V, const double* C, double* GC, int n) {
  const int64_t n3 = int64_t{n} * n * n, n4 = n3 * n;
  double* stage = arena_alloc<double>(6 * n4);  // stages 0 .. 4, one scratch
  double* T = stage + 5 * n4;
  // Stage s + 1: C applied to the leading index of stage s, rotated back.
  unpack4(stage, G4, n);
  for (int s = 0; s < 4; ++s) {
    lead(T, C, stage + s * n4, n, false);
    rotate(stage + (s + 1) * n4, T, n);
  }
  pack4(G4, stage + 4 * n4, n);
  // X runs the integrals through C^T one position at a time, rotated the
  // other way so that its free index meets the free index of stage t.
  double* X = stage + 4 * n4;
  unpack4(T, V, n);
  rotate_back(X, T, n);
  for (int t = 3; t >= 0; --t) {
    const double* S = stage + t * n4;
    for (int b = 0; b < n; ++b)
      for (int a = 0; a < n; ++a) {
        double s = 0.0;
        for (int64_t J = 0; J < n3; ++J) s += X[a + n * J] * S[b + n * J];
        GC[a + int64_t{n} * b] += s;
      }
    if (t > 0) {
      lead(T, C, X, n, true);
      rotate_back(X, T, n);
    }
  }
  arena_free(stage);
}

}  // namespace qv
