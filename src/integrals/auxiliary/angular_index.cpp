// Order of the Cartesian components of a degree, their positions, and the
// transform matrix C_l between Cartesian monomials and real solid harmonics
// with its pseudo-inverse D_l = (C_l C_l^T)^-1 C_l.
//
// The order tables of degrees 0..22 are built at compile time from the
// pattern rule (angular_index.hpp). C_l is expanded from the closed form of
// S_lm in double precision; D_l solves (C_l C_l^T) D_l = C_l by Cholesky.
//
// Tests: tests/integrals/auxiliary/angular_index_test.cpp (the written-out orders of
// degrees 0-6, positions, the harmonics of degrees 1-4 term by term, sphere
// averages, D_l C_l^T = 1).
#include "integrals/auxiliary/angular_index.hpp"

#include <array>
#include <cassert>
#include <cmath>

namespace qv {

namespace {

constexpr int kTriples = cartoff(kCartMaxDegree + 1);  // 2300
constexpr int kSide = kCartSide;

struct CartTables {
  std::array<int8_t, 3 * kTriples> list{};             // (a, b, c) of stacked position i at 3i
  std::array<int32_t, kSide * kSide * kSide> stack{};  // t + 23u + 529v -> stacked position
};

constexpr CartTables build_cart_tables() {
  CartTables T;
  for (auto& s : T.stack) s = -1;
  int pos = 0;
  for (int l = 0; l <= kCartMaxDegree; ++l) {
    // Patterns p >= q >= r in decreasing lexicographic order.
    for (int p = l; 3 * p >= l; --p) {
      for (int q = l - p < p ? l - p : p; 2 * q >= l - p; --q) {
        const int r = l - p - q;
        // p to x, y, z; then q to the first and to the second remaining
        // coordinate; r to the one left over.
        for (int ip = 0; ip < 3; ++ip) {
          const int j1 = ip == 0 ? 1 : 0;
          const int j2 = ip == 2 ? 1 : 2;
          for (int swap = 0; swap < 2; ++swap) {
            int e[3] = {};
            e[ip] = p;
            e[swap ? j2 : j1] = q;
            e[swap ? j1 : j2] = r;
            int& slot = T.stack[e[0] + kSide * e[1] + kSide * kSide * e[2]];
            if (slot >= 0) continue;  // repeated exponents give a triple twice
            slot = pos;
            for (int d = 0; d < 3; ++d) T.list[3 * pos + d] = static_cast<int8_t>(e[d]);
            ++pos;
          }
        }
      }
    }
  }
  return T;
}

constexpr CartTables kCart = build_cart_tables();

static_assert(kCart.stack[1 + kSide + kSide * kSide] == cartoff(3) + 9, "xyz is the last of degree 3");
static_assert(kCart.stack[kSide * kSide * kCartMaxDegree] == cartoff(kCartMaxDegree) + 2, "z^l is third");

double factorial(int n) {
  double f = 1.0;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

double binom(int n, int k) {
  double b = 1.0;
  for (int i = 1; i <= k; ++i) b = b * (n - k + i) / i;
  return b;
}

}  // namespace

const int8_t* cartlist(int l) {
  assert(l >= 0 && l <= kCartMaxDegree);
  return kCart.list.data() + 3 * cartoff(l);
}

int cartpos(int a, int b, int c) {
  assert(a >= 0 && b >= 0 && c >= 0 && a + b + c <= kCartMaxDegree);
  return kCart.stack[a + kSide * b + kSide * kSide * c] - cartoff(a + b + c);
}

const int32_t* cartpos_table() { return kCart.stack.data(); }

void solid_cl(int l, double* C) {
  assert(l >= 0 && l <= kHarmMaxDegree);
  const int nh = nharm(l);
  const int nc = ncart(l);
  for (int i = 0; i < nh * nc; ++i) C[i] = 0.0;
  for (int row = 0; row < nh; ++row) {
    const int m = harmm(row);
    const int k = m < 0 ? -m : m;
    const double N = std::sqrt((2 * l + 1) * (m == 0 ? 1.0 : 2.0) * factorial(l - k) / factorial(l + k));
    // A_m = Re or Im of (x + iy)^k: terms binom(k, s) x^(k-s) (iy)^s with s
    // even (real part) or odd (imaginary part), sign (-1)^floor(s/2).
    for (int s = (m < 0 ? 1 : 0); s <= k; s += 2) {
      const double a = binom(k, s) * ((s / 2) % 2 ? -1.0 : 1.0);
      // P_lk: sum over j of coefficient r^2j z^(l-2j-k), r^2j expanded by
      // the multinomial theorem into x^2i y^2g z^2(j-i-g).
      for (int j = 0; 2 * j <= l - k; ++j) {
        const double pj = (j % 2 ? -1.0 : 1.0) * std::ldexp(1.0, -l) * binom(l, j) * binom(2 * l - 2 * j, l) *
                          factorial(l - 2 * j) / factorial(l - 2 * j - k);
        for (int i = 0; i <= j; ++i)
          for (int g = 0; g <= j - i; ++g) {
            const double multi = factorial(j) / (factorial(i) * factorial(g) * factorial(j - i - g));
            const int ex = k - s + 2 * i;
            const int ey = s + 2 * g;
            const int ez = l - 2 * j - k + 2 * (j - i - g);
            C[row + nh * cartpos(ex, ey, ez)] += N * pj * a * multi;
          }
      }
    }
  }
}

void solid_dl(int l, double* D) {
  assert(l >= 0 && l <= kHarmMaxDegree);
  constexpr int kNh = nharm(kHarmMaxDegree);
  const int nh = nharm(l);
  const int nc = ncart(l);
  solid_cl(l, D);
  // G = C C^T (symmetric positive definite), then its Cholesky factor G = U^T U.
  double G[kNh][kNh];
  for (int i = 0; i < nh; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0.0;
      for (int c = 0; c < nc; ++c) s += D[i + nh * c] * D[j + nh * c];
      G[i][j] = G[j][i] = s;
    }
  for (int i = 0; i < nh; ++i) {
    for (int j = 0; j < i; ++j) {
      double s = G[j][i];
      for (int k = 0; k < j; ++k) s -= G[k][i] * G[k][j];
      G[j][i] = s / G[j][j];
    }
    double d = G[i][i];
    for (int k = 0; k < i; ++k) d -= G[k][i] * G[k][i];
    G[i][i] = std::sqrt(d);
  }
  // Each column of C: forward with U^T, backward with U.
  for (int c = 0; c < nc; ++c) {
    double* x = D + nh * c;
    for (int i = 0; i < nh; ++i) {
      double s = x[i];
      for (int k = 0; k < i; ++k) s -= G[k][i] * x[k];
      x[i] = s / G[i][i];
    }
    for (int i = nh - 1; i >= 0; --i) {
      double s = x[i];
      for (int k = i + 1; k < nh; ++k) s -= G[i][k] * x[k];
      x[i] = s / G[i][i];
    }
  }
}

}  // namespace qv
