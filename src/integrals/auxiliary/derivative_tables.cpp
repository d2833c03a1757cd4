// Centre derivatives of one-dimensional Hermite coefficient tables.
//
// d/dA of (x - A)^i exp(-a (x - A)^2) = 2a (x - A)^(i+1) exp(...) -
// i (x - A)^(i-1) exp(...), and the pair expansion is linear in the product,
// so differentiating the product before expanding it acts on the table as
//   D_I f(i) = 2a f(i+1) - i f(i-1),
//   D_I^2 f(i) = 4a^2 f(i+2) - 2a (2i + 1) f(i) + i (i - 1) f(i-2),
//   D_I^3 f(i) = 8a^3 f(i+3) - 12a^2 (i + 1) f(i+1) + 6a i^2 f(i-1)
//                - i (i - 1)(i - 2) f(i-3),
// and D_J alike on j with b (Helgaker, Jorgensen and Olsen, Molecular
// Electronic-Structure Theory, sec. 9.5). The Hermite functions and the
// prefactor exp(-mu (A - B)^2) are held fixed. A member with orders (nI, nJ)
// sums the products of the terms of D_I^nI and D_J^nJ; a term whose factor
// vanishes is left out, so no negative power is referred to. Only the
// entries t <= i + j of an input row are read.
//
// Tests: tests/integrals/auxiliary/derivative_tables_test.cpp (finite differences of
// the expanded product in A and B, translational invariance, closed rows).
#include "integrals/auxiliary/derivative_tables.hpp"

#include <cassert>
#include <cstdint>

#include "integrals/auxiliary/hermite_coefficients.hpp"

namespace qv {

namespace {

// Terms c f(i + shift) of D^n f(i), exponent e; returns their number.
// Shifts are n, n - 2, ..., -n; zero factors are dropped.
template <int n>
int operator_terms(int i, double e, double* c, int* shift) {
  int m = 0;
  auto put = [&](double x, int s) {
    if (x != 0.0) {
      c[m] = x;
      shift[m] = s;
      ++m;
    }
  };
  if constexpr (n == 0) {
    put(1.0, 0);
  } else if constexpr (n == 1) {
    put(2.0 * e, 1);
    put(-i, -1);
  } else if constexpr (n == 2) {
    put(4.0 * e * e, 2);
    put(-2.0 * e * (2 * i + 1), 0);
    put(i * (i - 1), -2);
  } else {
    static_assert(n == 3);
    put(8.0 * e * e * e, 3);
    put(-12.0 * e * e * (i + 1), 1);
    put(6.0 * e * i * i, -1);
    put(-i * (i - 1) * (i - 2), -3);
  }
  return m;
}

template <int nI, int nJ>
void derivative_table(double* C, const double* E, int li, int lj, double a, double b) {
  static_assert(nI + nJ >= 1 && nI + nJ <= kHermZeros);
  assert(li >= 0 && lj >= 0 && li + nI <= kHermMaxPower && lj + nJ <= kHermMaxPower);
  assert(li + lj + kHermZeros < kHermRow);
  assert(reinterpret_cast<uintptr_t>(C + kHermTable) <= reinterpret_cast<uintptr_t>(E) ||
         reinterpret_cast<uintptr_t>(E + kHermTable) <= reinterpret_cast<uintptr_t>(C));
  double ci[4], cj[4];
  int si[4], sj[4];
  for (int j = 0; j <= lj; ++j) {
    const int mj = operator_terms<nJ>(j, b, cj, sj);
    for (int i = 0; i <= li; ++i) {
      const int mi = operator_terms<nI>(i, a, ci, si);
      double* out = C + i * kHermRow + j * kHermBlock;
      for (int t = 0; t <= i + j + kHermZeros; ++t) out[t] = 0.0;
      for (int q = 0; q < mj; ++q) {
        for (int r = 0; r < mi; ++r) {
          const int ii = i + si[r];
          const int jj = j + sj[q];
          assert(ii >= 0 && jj >= 0);
          const double c = ci[r] * cj[q];
          const double* in = E + ii * kHermRow + jj * kHermBlock;
          for (int t = 0; t <= ii + jj; ++t) out[t] += c * in[t];
        }
      }
    }
  }
}

}  // namespace

void CxxI(double* C, const double* E, int li, int lj, double a) { derivative_table<1, 0>(C, E, li, lj, a, 0.0); }
void CxxJ(double* C, const double* E, int li, int lj, double b) { derivative_table<0, 1>(C, E, li, lj, 0.0, b); }
void CxxII(double* C, const double* E, int li, int lj, double a) { derivative_table<2, 0>(C, E, li, lj, a, 0.0); }
void CxxIJ(double* C, const double* E, int li, int lj, double a, double b) {
  derivative_table<1, 1>(C, E, li, lj, a, b);
}
void CxxJJ(double* C, const double* E, int li, int lj, double b) { derivative_table<0, 2>(C, E, li, lj, 0.0, b); }
void CxxIIJ(double* C, const double* E, int li, int lj, double a, double b) {
  derivative_table<2, 1>(C, E, li, lj, a, b);
}
void CxxIJJ(double* C, const double* E, int li, int lj, double a, double b) {
  derivative_table<1, 2>(C, E, li, lj, a, b);
}
void CxxIIIJ(double* C, const double* E, int li, int lj, double a, double b) {
  derivative_table<3, 1>(C, E, li, lj, a, b);
}
void CxxIIJJ(double* C, const double* E, int li, int lj, double a, double b) {
  derivative_table<2, 2>(C, E, li, lj, a, b);
}
void CxxIJJJ(double* C, const double* E, int li, int lj, double a, double b) {
  derivative_table<1, 3>(C, E, li, lj, a, b);
}

}  // namespace qv
