// Per-atom orthonormalising transformations.
//
// mbf_atco, per atom with a A and b B functions (S_AA, S_AB, S_BB its blocks):
//   X = S_AA^(-1/2),  U = -S_AA^(-1) S_AB,
//   M = (S_BB - S_BA S_AA^(-1) S_AB)^(-1/2),
//   T[A, A] = X,  T[A, B] = U M,  T[B, B] = M.
// mbf_atoo: X = U (X^T X)^(1/2) (polar decomposition), the block is U^T.
// A metric that is not positive definite (linearly dependent functions)
// stops: its inverse square root would put infinities into every later
// number. Tested in tests/molbf/atomic_orthonormal_test.cpp against dense
// references written out in the test.
#include "molbf/atomic_orthonormal.hpp"

#include <algorithm>
#include <cmath>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Eigenvalues below this fraction of the largest count as zero.
constexpr double kSingular = 1e-14;

// Full column-major inverse (power -1) or inverse square root (power -1/2)
// of a packed positive definite matrix, into F (n x n).
void spectral_full(double* F, const double* A, int n, double power, const char* who, int atom) {
  double* work = arena_alloc<double>(packed_size(n) + int64_t{n} * n + n + 1);
  double* V = work + packed_size(n);
  double* w = V + int64_t{n} * n;
  std::copy(A, A + packed_size(n), work);
  diagm(work, V, w, n);
  const double top = n > 0 ? std::max(std::fabs(w[0]), std::fabs(w[n - 1])) : 0.0;
  for (int k = 0; k < n; ++k)
    if (!(w[k] > kSingular * top))
      stopf("%s: singular metric of atom %d (eigenvalue %.3e of %d)", who, atom + 1, w[k], n);
  std::fill(F, F + int64_t{n} * n, 0.0);
  for (int k = 0; k < n; ++k) {
    const double s = std::pow(w[k], power);
    const double* v = V + int64_t{k} * n;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) F[i + int64_t{n} * j] += s * v[i] * v[j];
  }
  arena_free(work);
}

}  // namespace

void mbf_invsqrt(double* X, const double* A, int n, bool collective, const char* who) {
  double* work = arena_alloc<double>(packed_size(n) + int64_t{n} * n + n + 1);
  double* V = work + packed_size(n);
  double* w = V + int64_t{n} * n;
  if (master) std::copy(A, A + packed_size(n), work);
  if (collective)
    diagonalize(work, V, w, n);
  else
    diagm(work, V, w, n);
  if (master || !collective) {
    const double top = n > 0 ? std::max(std::fabs(w[0]), std::fabs(w[n - 1])) : 0.0;
    for (int k = 0; k < n; ++k)
      if (!(w[k] > kSingular * top)) stopf("%s: singular metric (eigenvalue %.3e of %d)", who, w[k], n);
    std::fill(X, X + packed_size(n), 0.0);
    for (int k = 0; k < n; ++k) {
      // Each vector scaled by eigenvalue^(-1/4): the outer product carries ^(-1/2).
      const double s = std::pow(w[k], -0.25);
      const double* v = V + int64_t{k} * n;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) X[packed_index(i, j)] += (s * v[i]) * (s * v[j]);
    }
  }
  arena_free(work);
}

void mbf_atco(double* T, const double* S, const int32_t* nA, const int32_t* nB, int natoms) {
  int64_t totalA = 0, totalB = 0;
  int amax = 0, bmax = 0;
  for (int at = 0; at < natoms; ++at) {
    const int a = nA != nullptr ? nA[at] : 0;
    totalA += a;
    totalB += nB[at];
    amax = std::max(amax, a);
    bmax = std::max<int>(bmax, nB[at]);
  }
  const int64_t e = totalA + totalB;
  std::fill(T, T + e * e, 0.0);
  const int64_t m = std::max(amax, bmax);
  double* work = arena_alloc<double>(packed_size(m) + 4 * m * m + 1);
  double* P = work;                      // packed block
  double* X = P + packed_size(m);        // a x a
  double* AiAB = X + m * m;              // S_AA^-1 S_AB, a x b
  double* M = AiAB + m * m;              // b x b
  double* Ai = M + m * m;                // S_AA^-1, a x a
  int64_t i0 = 0, j0 = totalA;
  for (int at = 0; at < natoms; ++at) {
    const int a = nA != nullptr ? nA[at] : 0;
    const int b = nB[at];
    auto s = [&](int64_t r, int64_t c) { return S[packed_index(r, c)]; };
    if (a > 0) {
      for (int r = 0; r < a; ++r)
        for (int c = 0; c <= r; ++c) P[packed_index(r, c)] = s(i0 + r, i0 + c);
      spectral_full(X, P, a, -0.5, "mbf_atco", at);
      spectral_full(Ai, P, a, -1.0, "mbf_atco", at);
      for (int r = 0; r < a; ++r)
        for (int c = 0; c < a; ++c) T[(i0 + r) + e * (i0 + c)] = X[r + int64_t{a} * c];
      for (int r = 0; r < a; ++r)
        for (int c = 0; c < b; ++c) {
          double sum = 0.0;
          for (int k = 0; k < a; ++k) sum += Ai[r + int64_t{a} * k] * s(i0 + k, j0 + c);
          AiAB[r + int64_t{a} * c] = sum;
        }
    }
    if (b > 0) {
      // Overlap of the B functions after their A components are projected out.
      for (int r = 0; r < b; ++r)
        for (int c = 0; c <= r; ++c) {
          double sum = s(j0 + r, j0 + c);
          for (int k = 0; k < a; ++k) sum -= s(j0 + r, i0 + k) * AiAB[k + int64_t{a} * c];
          P[packed_index(r, c)] = sum;
        }
      spectral_full(M, P, b, -0.5, "mbf_atco", at);
      for (int r = 0; r < b; ++r)
        for (int c = 0; c < b; ++c) T[(j0 + r) + e * (j0 + c)] = M[r + int64_t{b} * c];
      for (int r = 0; r < a; ++r)
        for (int c = 0; c < b; ++c) {
          double sum = 0.0;
          for (int k = 0; k < b; ++k) sum -= AiAB[r + int64_t{a} * k] * M[k + int64_t{b} * c];
          T[(i0 + r) + e * (j0 + c)] = sum;
        }
    }
    i0 += a;
    j0 += b;
  }
  arena_free(work);
}

void mbf_atoo(double* T, const double* C, const int32_t* n, int natoms) {
  int64_t e = 0;
  int m = 0;
  for (int at = 0; at < natoms; ++at) {
    e += n[at];
    m = std::max<int>(m, n[at]);
  }
  double* work = arena_alloc<double>(packed_size(m) + 2 * int64_t{m} * m + 1);
  double* G = work;                          // X^T X, packed
  double* Xa = G + packed_size(m);           // the diagonal block, copied out
  double* P = Xa + int64_t{m} * m;           // (X^T X)^(-1/2), full
  int64_t i0 = 0;
  for (int at = 0; at < natoms; ++at) {
    const int k = n[at];
    for (int c = 0; c < k; ++c)
      for (int r = 0; r < k; ++r) Xa[r + int64_t{k} * c] = C[(i0 + r) + e * (i0 + c)];
    for (int r = 0; r < k; ++r)
      for (int c = 0; c <= r; ++c) {
        double sum = 0.0;
        for (int q = 0; q < k; ++q) sum += Xa[q + int64_t{k} * r] * Xa[q + int64_t{k} * c];
        G[packed_index(r, c)] = sum;
      }
    spectral_full(P, G, k, -0.5, "mbf_atoo", at);
    for (int c = 0; c < e; ++c)
      for (int r = 0; r < k; ++r) T[(i0 + r) + e * c] = 0.0;
    for (int r = 0; r < k; ++r)
      for (int c = 0; c < k; ++c) {
        double sum = 0.0;
        for (int q = 0; q < k; ++q) sum += P[r + int64_t{k} * q] * Xa[c + int64_t{k} * q];
        T[(i0 + r) + e * (i0 + c)] = sum;
      }
    i0 += k;
  }
  arena_free(work);
}

}  // namespace qv
