// Two-index local-frame blocks: shells on one axis and one-centre shells in
// an axial field.
//
// Two centres on the axis couple only components of equal m, and +m with +m
// as -m with -m: a diagonal with one value per m; the sign (-1)^(a+m) makes the
// values smooth through the exchange of the centres. One atom in a field
// symmetric about the axis: the block is a sum over coupled degrees L of the
// zonal parts C(a, b, L)[p, q, 0] (the component m = 0 of L). The u-forms
// return exactly the values of a block their v-form built; of any other block
// the values of its projection onto that shape (the zonal parts of different
// L are orthogonal).
// Tests: tests/models/am/local_frame/axial_blocks_test.cpp (round trips up to
// degree 3, the closed cases, invariance under turns about the axis).
#include "models/am/local_frame/axial_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "integrals/auxiliary/coupling.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

void clear(double* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = 0.0;
}

double parity(int n) { return (n & 1) ? -1.0 : 1.0; }

// Number of coupled degrees L = |a-b|, |a-b|+2, ... <= min(a+b, Lmax).
int coupled_count(int a, int b, int Lmax) {
  const int lo = std::abs(a - b), hi = std::min(a + b, Lmax);
  return hi < lo ? 0 : (hi - lo) / 2 + 1;
}

}  // namespace

int am_vlli(double* out, const double* values, int La, int Lb) {
  const int na = (La + 1) * (La + 1);
  if (La >= 0 && Lb >= 0) clear(out, na * (Lb + 1) * (Lb + 1));
  const int n = std::min(La, Lb);
  if (n < 0) return 0;
  for (int l = 0; l <= n; ++l)
    for (int P = l * l; P <= l * l + 2 * l; ++P) out[P + na * P] = values[l];
  return n + 1;
}

int am_ulli(double* values, const double* A, int La, int Lb) {
  const int n = std::min(La, Lb);
  if (n < 0) return 0;
  const int na = (La + 1) * (La + 1);
  for (int l = 0; l <= n; ++l) {
    double sum = 0.0;
    for (int P = l * l; P <= l * l + 2 * l; ++P) sum += A[P + na * P];
    values[l] = sum / (2 * l + 1);
  }
  return n + 1;
}

int am_vmmij(double* out, const double* values, int a, int b) {
  if (a < 0 || b < 0) return 0;
  const int na = 2 * a + 1;
  clear(out, na * (2 * b + 1));
  const int n = std::min(a, b);
  out[0] = parity(a) * values[0];
  for (int m = 1; m <= n; ++m) {
    const double v = parity(a + m) * values[m];
    out[(2 * m - 1) * (na + 1)] = v;
    out[2 * m * (na + 1)] = v;
  }
  return n + 1;
}

int am_ummij(double* values, const double* B, int a, int b) {
  if (a < 0 || b < 0) return 0;
  const int na = 2 * a + 1;
  const int n = std::min(a, b);
  values[0] = parity(a) * B[0];
  for (int m = 1; m <= n; ++m) values[m] = parity(a + m) * 0.5 * (B[(2 * m - 1) * (na + 1)] + B[2 * m * (na + 1)]);
  return n + 1;
}

int am_vmimj(double* out, const double* values, int a, int b) {
  if (a < 0 || b < 0) return 0;
  const int na = 2 * a + 1;
  clear(out, na * (2 * b + 1));
  const int n = std::min(a, b);
  double R[7];
  R0MLL(R, a, b);
  out[0] = R[0] * values[0];
  for (int m = 1; m <= n; ++m) {
    const double v = R[m] * values[m];
    out[(2 * m - 1) * (na + 1)] = v;
    out[2 * m * (na + 1)] = v;
  }
  return n + 1;
}

int am_umimj(double* values, const double* B, int a, int b) {
  if (a < 0 || b < 0) return 0;
  const int na = 2 * a + 1;
  const int n = std::min(a, b);
  double R[7];
  R0MLL(R, a, b);
  values[0] = B[0] / R[0];
  for (int m = 1; m <= n; ++m) values[m] = 0.5 * (B[(2 * m - 1) * (na + 1)] + B[2 * m * (na + 1)]) / R[m];
  return n + 1;
}

int am_vmmiij(double* out, const double* values, int a, int b, int Lmax) {
  if (a < 0 || b < 0) return 0;
  const int nab = (2 * a + 1) * (2 * b + 1);
  clear(out, nab);
  const int count = coupled_count(a, b, Lmax);
  for (int t = 0; t < count; ++t) {
    const int L = std::abs(a - b) + 2 * t;
    double* C = arena_alloc<double>(nab * (2 * L + 1));
    C0LLL(C, a, b, L);
    for (int i = 0; i < nab; ++i) out[i] += values[t] * C[i];
    arena_free(C);
  }
  return count;
}

int am_ummiij(double* values, const double* B, int a, int b, int Lmax) {
  if (a < 0 || b < 0) return 0;
  const int nab = (2 * a + 1) * (2 * b + 1);
  const int count = coupled_count(a, b, Lmax);
  for (int t = 0; t < count; ++t) {
    const int L = std::abs(a - b) + 2 * t;
    const int nL = 2 * L + 1;
    double* X = arena_alloc<double>(nab * nL);
    C0LLL(X, L, a, b);
    double dot = 0.0, norm = 0.0;
    for (int i = 0; i < nab; ++i) dot += X[nL * i] * B[i];
    for (int i = 0; i < nab * nL; ++i) norm += X[i] * X[i];
    values[t] = nL * dot / norm;
    arena_free(X);
  }
  return count;
}

namespace {

// Values of the degree pair (la, lb) of a container, with its block.
int pair_values(double* values, const double* block, int la, int lb, int Lmax) {
  return Lmax < 0 ? am_ummij(values, block, la, lb) : am_ummiij(values, block, la, lb, Lmax);
}
int pair_block(double* block, const double* values, int la, int lb, int Lmax) {
  return Lmax < 0 ? am_vmmij(block, values, la, lb) : am_vmmiij(block, values, la, lb, Lmax);
}

}  // namespace

int am_vllij(double* A, const double* values, int La, int Lb, int Lmax, int all) {
  if (Lb < 0 || La < 0) return 0;
  const int na = (La + 1) * (La + 1);
  int total = 0;
  for (int lb = 0; lb <= Lb; ++lb) {
    const int top = all != 0 ? La : std::min(lb, La);
    for (int la = 0; la <= top; ++la) {
      const int ra = 2 * la + 1, rb = 2 * lb + 1;
      double* block = arena_alloc<double>(ra * rb);
      total += pair_block(block, values + total, la, lb, Lmax);
      for (int q = 0; q < rb; ++q)
        for (int p = 0; p < ra; ++p) {
          A[la * la + p + na * (lb * lb + q)] = block[p + ra * q];
          if (all == 0) A[lb * lb + q + na * (la * la + p)] = block[p + ra * q];
        }
      arena_free(block);
    }
  }
  return total;
}

int am_ullij(double* values, const double* A, int* idx, int La, int Lb, int Lmax, int all) {
  if (Lb < 0 || La < 0) return 0;
  const int na = (La + 1) * (La + 1);
  int total = 0, pair = 0;
  for (int lb = 0; lb <= Lb; ++lb) {
    const int top = all != 0 ? La : std::min(lb, La);
    for (int la = 0; la <= top; ++la, ++pair) {
      const int ra = 2 * la + 1, rb = 2 * lb + 1;
      double* block = arena_alloc<double>(ra * rb);
      for (int q = 0; q < rb; ++q)
        for (int p = 0; p < ra; ++p) block[p + ra * q] = A[la * la + p + na * (lb * lb + q)];
      const int n = pair_values(values + total, block, la, lb, Lmax);
      arena_free(block);
      if (idx != nullptr)
        for (int i = 0; i < n; ++i) idx[total + i] = pair;
      total += n;
    }
  }
  return total;
}

void am_ullij_test(const double* A, int La, int Lb, int Lmax, int all) {
  const int na = (La + 1) * (La + 1), nb = (Lb + 1) * (Lb + 1);
  const int size = na * nb;
  double* values = arena_alloc<double>(2 * size);
  double* rebuilt = values + size;
  const int nu = am_ullij(values, A, nullptr, La, Lb, Lmax, all);
  am_vllij(rebuilt, values, La, Lb, Lmax, all);
  double rmax = 0.0;
  for (int i = 0; i < size; ++i) {
    rebuilt[i] -= A[i];
    rmax = std::max(rmax, std::abs(rebuilt[i]));
  }
  std::printf("L=%d,%d nu=%d rmax=%17.15lf\n", La, Lb, nu, rmax);
  if (rmax > 1e-10) {
    std::printf("V:\n");
    prmat(A, na, nb, 0);
    std::printf("r:\n");
    prmat(rebuilt, na, nb, 0);
  }
  arena_free(values);
}

}  // namespace qv
