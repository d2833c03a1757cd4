// One-dimensional overlap, kinetic and moment tables of Cartesian Gaussians.
//
// Overlap: Obara-Saika recursion (Obara and Saika, J. Chem. Phys. 84 (1986)
// 3963, eq. A2 in one dimension), with h = 1/(2p), X_PA = P - A, X_PB = P - B:
//   S(i+1, j) = X_PA S(i, j) + h (i S(i-1, j) + j S(i, j-1)),
//   S(i, j+1) = X_PB S(i, j) + h (i S(i-1, j) + j S(i, j-1)).
// Centre derivative: d/dA of (x - A)^i exp(-a (x - A)^2) is
// 2a (x - A)^(i+1) exp(...) - i (x - A)^(i-1) exp(...), so on a table
//   D1(i, j) = 2a f(i+1, j) - i f(i-1, j),
//   D2(i, j) = 4a^2 f(i+2, j) - 2a (2i + 1) f(i, j) + i (i - 1) f(i-2, j).
// Kinetic: (d phi_i/dx) = i phi_(i-1) - 2a phi_(i+1) on each side, so
//   T(i, j) = 1/2 [i j s(i-1, j-1) - 2a j s(i+1, j-1) - 2b i s(i-1, j+1)
//                  + 4ab s(i+1, j+1)].
// Layout: element (i, j) at i + 23 j; column j is contiguous.
//
// Tests: tests/integrals/auxiliary/overlap_tables_test.cpp (closed forms for s and p
// functions, quadrature of the defining integrals, the Hermite expansion,
// finite differences in A).
#include "integrals/auxiliary/overlap_tables.hpp"

#include <cassert>

namespace qv {

namespace {

inline double& at(double* f, int i, int j) { return f[i + kPairSide * j]; }
inline double at(const double* f, int i, int j) { return f[i + kPairSide * j]; }

// Blocks 1 .. nd of a stack from its block 0, which holds i <= n, j <= lb.
void centre_derivatives(double* f, int n, int lb, int nd, double a) {
  if (nd >= 1) {
    double* d1 = f + kPairBlock;
    const double a2 = 2.0 * a;
    for (int j = 0; j <= lb; ++j) {
      at(d1, 0, j) = a2 * at(f, 1, j);
      for (int i = 1; i <= n - 1; ++i) at(d1, i, j) = a2 * at(f, i + 1, j) - i * at(f, i - 1, j);
    }
  }
  if (nd >= 2) {
    double* d2 = f + 2 * kPairBlock;
    const double a2 = 2.0 * a;
    const double a4 = 4.0 * a * a;
    for (int j = 0; j <= lb; ++j) {
      for (int i = 0; i <= n - 2; ++i) {
        double s = a4 * at(f, i + 2, j) - a2 * (2 * i + 1) * at(f, i, j);
        if (i >= 2) s += i * (i - 1) * at(f, i - 2, j);
        at(d2, i, j) = s;
      }
    }
  }
}

}  // namespace

void sxint(double* S, int la, int lb, int nd, double a, double b, double X) {
  assert(nd >= 0 && nd <= 2 && la >= 0 && lb >= 0);
  assert(la + nd <= kPairMaxPower && lb <= kPairMaxPower);
  assert(a > 0.0 && b > 0.0);
  const int n = la + nd;
  const double p = a + b;
  const double h = 0.5 / p;
  const double xpa = -b * X / p;
  const double xpb = a * X / p;

  if (n >= 1) at(S, 1, 0) = xpa * at(S, 0, 0);
  for (int i = 1; i <= n - 1; ++i) at(S, i + 1, 0) = i * h * at(S, i - 1, 0) + xpa * at(S, i, 0);

  if (lb >= 1) {
    at(S, 0, 1) = xpb * at(S, 0, 0);
    for (int i = 1; i <= n; ++i) at(S, i, 1) = i * h * at(S, i - 1, 0) + xpb * at(S, i, 0);
  }
  for (int j = 1; j + 1 <= lb; ++j) {
    at(S, 0, j + 1) = j * h * at(S, 0, j - 1) + xpb * at(S, 0, j);
    for (int i = 1; i <= n; ++i) at(S, i, j + 1) = h * (i * at(S, i - 1, j) + j * at(S, i, j - 1)) + xpb * at(S, i, j);
  }

  centre_derivatives(S, n, lb, nd, a);
}

void txint(double* T, const double* S, int o, int la, int lb, int nd, double a, double b) {
  assert(nd >= 0 && nd <= 2 && la >= 0 && lb >= 0 && (o == 0 || o == 1));
  assert(la + nd + 1 + o <= kPairMaxPower && lb + 1 <= kPairMaxPower);
  const int n = la + nd;
  const double* s = S + o;  // s(i, j) = S(i + o, j)
  const double a2 = 2.0 * a;
  const double b2 = 2.0 * b;
  const double ab4 = 4.0 * a * b;

  for (int j = 0; j <= lb; ++j) {
    for (int i = 0; i <= n; ++i) {
      double t = ab4 * at(s, i + 1, j + 1);
      if (i >= 1) t -= b2 * i * at(s, i - 1, j + 1);
      if (j >= 1) {
        t -= a2 * j * at(s, i + 1, j - 1);
        if (i >= 1) t += i * j * at(s, i - 1, j - 1);
      }
      at(T, i, j) = 0.5 * t;
    }
  }

  centre_derivatives(T, n, lb, nd, a);
}

void s0xint(double* m, int n, double a) {
  assert(a > 0.0);
  m[1] = 0.0;
  const double h = 0.5 / a;
  for (int k = 1; k <= n - 1; ++k) m[k + 1] = k * h * m[k - 1];
}

}  // namespace qv
