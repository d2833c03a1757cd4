// Gauss-Legendre rules: integral over [-1, 1] of f ~ sum w_i (f(x_i) + f(-x_i)),
// exact up to degree 4n - 1. The table (gen/gauss_legendre.cpp) holds the
// roots of P_2n computed in 80-digit arithmetic by tools/gen/generate.py.
// Tests: tests/dft/grids/quadrature_test.cpp (moments, published nodes).
#include "dft/grids/gauss.hpp"

#include "dft/grids/gen/gauss_legendre.hpp"

namespace qv {

int gquad(double* x, double* w, int n) {
  if (n < 1 || n > gauss_gen::kMaxOrder) return 0;
  const double* t = gauss_gen::kNodesWeights + n * (n - 1);
  for (int i = 0; i < n; ++i) {
    x[i] = t[2 * i];
    w[i] = t[2 * i + 1];
  }
  return n;
}

}  // namespace qv
