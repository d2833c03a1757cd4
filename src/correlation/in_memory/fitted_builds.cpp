// Density-fitted builds of the in-memory path (Whitten, J. Chem. Phys. 58,
// 4496 (1973); Weigend and Haeser, Theor. Chem. Acc. 97, 331 (1997) for
// the MP2 energy): the three-index list, in the orthonormal fit basis of
// riSTVmem, transformed one orbital index at a time; every fitted integral
// is a plain product over the fit index.
// e_ij = sum_ab 4 (ai|bj) [(ai|bj) - (aj|bi)/2] / (e_i + e_j - e_a - e_b),
// halved for i = j; E2 = sum_{j <= i} e_ij over the orbitals past the
// frozen core.
// Test: tests/decks/correlation/in_memory_water_ri*.in (psi4 DF).
#include "correlation/in_memory/fitted_builds.hpp"

#include <cstdint>
#include <cstdio>

#include "correlation/in_memory/dense_helpers.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

// The exchange of the no orbitals of C into K and their fitted density
// coefficients added to d.
void exchange(double* K, double* d, const double* C, const double* T, int n, int no, int c) {
  for (int i = 0; i < no; ++i) {
    const double* Ti = T + static_cast<int64_t>(i) * n * c;
    for (int m = 0; m < n; ++m)
      for (int q = 0; q <= m; ++q) {
        const double* t = Ti + static_cast<int64_t>(m) * c;
        const double* w = Ti + static_cast<int64_t>(q) * c;
        double s = 0.0;
        for (int P = 0; P < c; ++P) s += t[P] * w[P];
        K[packed_index(m, q)] -= s;
      }
    const double* ci = C + static_cast<int64_t>(i) * n;
    for (int m = 0; m < n; ++m) {
      const double* w = Ti + static_cast<int64_t>(m) * c;
      for (int P = 0; P < c; ++P) d[P] += w[P] * ci[m];
    }
  }
}

void coulomb(double* J, const double* B, const double* d, int n, int c, double factor) {
  const int64_t a = static_cast<int64_t>(n) * (n + 1) / 2;
  for (int64_t ij = 0; ij < a; ++ij) {
    const double* b = B + ij * c;
    double s = 0.0;
    for (int P = 0; P < c; ++P) s += b[P] * d[P];
    J[ij] = factor * s;
  }
}

}  // namespace

void RmnoM(double* T, const double* B, const double* C, int n, int no, int c) {
  const int64_t a = static_cast<int64_t>(n) * (n + 1) / 2;
  double* block = arena_alloc<double>(a + n + n);
  double *M = block, *y = M + a;
  for (int P = 0; P < c; ++P) {
    for (int64_t ij = 0; ij < a; ++ij) M[ij] = B[ij * c + P];
    for (int i = 0; i < no; ++i) {
      im_symv(y, M, C + static_cast<int64_t>(i) * n, n);
      for (int m = 0; m < n; ++m) T[(static_cast<int64_t>(i) * n + m) * c + P] = y[m];
    }
  }
  arena_free(block);
}

void RmvoM(double* T, const double* B, const double* Co, const double* Cv, int n, int No, int Nv, int c) {
  double* half = arena_alloc<double>(static_cast<int64_t>(n) * No * c + 1);
  RmnoM(half, B, Co, n, No, c);
  for (int i = 0; i < No; ++i)
    for (int x = 0; x < Nv; ++x) {
      double* t = T + (static_cast<int64_t>(i) * Nv + x) * c;
      for (int P = 0; P < c; ++P) t[P] = 0.0;
      const double* cv = Cv + static_cast<int64_t>(x) * n;
      for (int m = 0; m < n; ++m) {
        const double* h = half + (static_cast<int64_t>(i) * n + m) * c;
        for (int P = 0; P < c; ++P) t[P] += cv[m] * h[P];
      }
    }
  arena_free(half);
}

void riFJKrM(double* J, double* K, const double* C, const double* B, int n, int no, int c) {
  const int64_t a = static_cast<int64_t>(n) * (n + 1) / 2;
  double* block = arena_alloc<double>(static_cast<int64_t>(c) * (static_cast<int64_t>(n) * no + 1));
  double* T = block;
  double* d = T + static_cast<int64_t>(c) * n * no;
  for (int P = 0; P < c; ++P) d[P] = 0.0;
  for (int64_t k = 0; k < a; ++k) K[k] = 0.0;
  RmnoM(T, B, C, n, no, c);
  exchange(K, d, C, T, n, no, c);
  coulomb(J, B, d, n, c, 2.0);
  arena_free(block);
  std::printf("FK:\n");
  prmat(K, n, 0, 8);
}

void riFJKuM(double* J, double* KA, double* KB, const double* CA, const double* CB, const double* B, int n, int NoA,
             int NoB, int c) {
  const int64_t a = static_cast<int64_t>(n) * (n + 1) / 2;
  double* block = arena_alloc<double>(static_cast<int64_t>(c) * (static_cast<int64_t>(n) * NoA + 1));
  double* T = block;
  double* d = T + static_cast<int64_t>(c) * n * NoA;
  for (int P = 0; P < c; ++P) d[P] = 0.0;
  for (int64_t k = 0; k < a; ++k) KA[k] = KB[k] = 0.0;
  RmnoM(T, B, CA, n, NoA, c);
  exchange(KA, d, CA, T, n, NoA, c);
  RmnoM(T, B, CB, n, NoB, c);
  exchange(KB, d, CB, T, n, NoB, c);
  coulomb(J, B, d, n, c, 1.0);
  arena_free(block);
}

void ErMP2Amem(const double* B, const double* C, const double* e, double* E, int n, int Nc, int No, int c) {
  const char* t = "RI-MP2 Energy";
  timer(t, '0');
  timer(t, '-');
  // Pairs of the correlated orbitals Nc .. No-1 alone; a pair index is the
  // orbital's own, the core counted.
  const int Na = No - Nc, Nv = n - No;
  const int64_t cv = static_cast<int64_t>(c) * Nv;
  double* block = arena_alloc<double>(cv * Na + static_cast<int64_t>(Nv) * Nv + 1);
  double* T = block;
  double* M = T + cv * Na;
  RmvoM(T, B, C + static_cast<int64_t>(Nc) * n, C + static_cast<int64_t>(No) * n, n, Na, Nv, c);
  *E = 0.0;
  for (int i = Nc; i < No; ++i) {
    const double* Z = T + static_cast<int64_t>(i - Nc) * cv;
    for (int j = Nc; j <= i; ++j) {
      // M(b, a) = (ai|bj)
      for (int x = 0; x < Nv; ++x)
        for (int b = 0; b < Nv; ++b) {
          const double* tb = T + (static_cast<int64_t>(j - Nc) * Nv + b) * c;
          const double* z = Z + static_cast<int64_t>(x) * c;
          double s = 0.0;
          for (int P = 0; P < c; ++P) s += tb[P] * z[P];
          M[static_cast<int64_t>(x) * Nv + b] = s;
        }
      double eij = 0.0;
      for (int x = 0; x < Nv; ++x)
        for (int b = 0; b < Nv; ++b) {
          const double den = e[i] + e[j] - e[No + x] - e[No + b];
          if (den == 0.0)
            stopf(" RI-MP2: the pair (%d,%d) to the virtuals (%d,%d) has the denominator %g (degenerate levels)\n",
                  i + 1, j + 1, No + x + 1, No + b + 1, den);
          const double aibj = M[static_cast<int64_t>(x) * Nv + b];
          const double ajbi = M[static_cast<int64_t>(b) * Nv + x];
          eij += 4.0 * aibj * (aibj - 0.5 * ajbi) / den;
        }
      if (j == i) eij *= 0.5;
      *E += eij;
      std::printf("E(%2d,%2d) = %10.7lf\n", j, i, eij);
    }
  }
  arena_free(block);
  std::printf("E2 = %10.7lf\n", *E);
  timer(t, '+');
  timer(t, 'r');
}

}  // namespace qv
