// The subspace eigenproblem of r_E_CCSDI and of the CCSDSD states' subspace
// step: all eigenvalues of the small projected matrix (general_eigenvalues),
// then each real root's right eigenvector by inverse iteration, and the one
// that overlaps most with the vector given. Master only; the callers
// broadcast. Tests: tests/correlation/sd/ccsdi_product_test.cpp (the root of
// a strongly mixed model) and the CCSDSD decks that take the subspace step.
#include "correlation/sd/methods/subspace_eigen.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numlib/numerics/general_eigen.hpp"

namespace qv {

namespace {

// Solves (A - sigma) z = b in place (m x m, column-major, partial pivoting);
// a vanishing pivot is replaced by a tiny one, as inverse iteration wants.
void shifted_solve(std::vector<double> A, double sigma, double* b, int m) {
  double scale = 0.0;
  for (int k = 0; k < m; ++k) A[k + m * k] -= sigma;
  for (const double v : A) scale = std::max(scale, std::abs(v));
  const double tiny = 1e-15 * std::max(scale, 1.0);
  for (int k = 0; k < m; ++k) {
    int p = k;
    for (int r = k + 1; r < m; ++r)
      if (std::abs(A[r + m * k]) > std::abs(A[p + m * k])) p = r;
    if (p != k) {
      for (int c = 0; c < m; ++c) std::swap(A[k + m * c], A[p + m * c]);
      std::swap(b[k], b[p]);
    }
    if (std::abs(A[k + m * k]) < tiny) A[k + m * k] = A[k + m * k] < 0.0 ? -tiny : tiny;
    for (int r = k + 1; r < m; ++r) {
      const double f = A[r + m * k] / A[k + m * k];
      if (f == 0.0) continue;
      for (int c = k + 1; c < m; ++c) A[r + m * c] -= f * A[k + m * c];
      b[r] -= f * b[k];
    }
  }
  for (int k = m - 1; k >= 0; --k) {
    double v = b[k];
    for (int c = k + 1; c < m; ++c) v -= A[k + m * c] * b[c];
    b[k] = v / A[k + m * k];
  }
}

// Inverse iteration: y (unit length, largest element positive) the right
// eigenvector of G at its eigenvalue lambda.
void eigenvector(const std::vector<double>& G, int m, double lambda, std::vector<double>& y) {
  y.assign(m, 1.0 / std::sqrt(static_cast<double>(m)));
  for (int it = 0; it < 3; ++it) {
    shifted_solve(G, lambda, y.data(), m);
    double s = 0.0;
    int big = 0;
    for (int k = 0; k < m; ++k) {
      s += y[k] * y[k];
      if (std::abs(y[k]) > std::abs(y[big])) big = k;
    }
    const double f = (y[big] < 0.0 ? -1.0 : 1.0) / std::sqrt(s);
    for (double& v : y) v *= f;
  }
}

}  // namespace

// The subspace grows until the root is real.
double target_eigenpair(const std::vector<double>& G, const std::vector<double>& h, int m, std::vector<double>& y) {
  std::vector<double> wr, wi, z;
  general_eigenvalues(G, m, wr, wi);
  double lambda = 0.0, best = -1.0;
  for (int k = 0; k < m; ++k) {
    if (wi[k] < 0.0) continue;  // one of each pair
    eigenvector(G, m, wr[k], z);
    double o = 0.0;
    for (int l = 0; l < m; ++l) o += z[l] * h[l];
    if (std::abs(o) > best) {
      best = std::abs(o);
      lambda = wr[k];
      y = z;
    }
  }
  return lambda;
}

}  // namespace qv
