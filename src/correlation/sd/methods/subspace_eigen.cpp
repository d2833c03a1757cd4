// The subspace eigenproblem of r_E_CCSDI and of the CCSDSD states' subspace
// step: all eigenvalues of the small projected matrix (general_eigenvalues),
// then each real root's right eigenvector by inverse iteration, and the one
// that overlaps most with the vector given. Master only; the callers
// broadcast. Tests: tests/correlation/sd/ccsdi_product_test.cpp (the root of
// a strongly mixed model) and the CCSDSD decks that take the subspace step.
#include "correlation/sd/methods/subspace_eigen.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "numlib/numerics/general_eigen.hpp"

namespace qv {

namespace {

// The factors of A - sigma (m x m, column-major, partial pivoting): U in
// the upper triangle of a, the row swapped in at step k in p[k], the
// multiplier of row r at step k in f[r + m k]; a vanishing pivot is
// replaced by a tiny one, as inverse iteration wants. Made once per root
// and applied to each of its solves (at 128 vectors the factorisation
// repeated for each solve took most of a step's time).
struct ShiftedFactors {
  std::vector<double> a, f;
  std::vector<int> p;
  int m = 0;
};

void shifted_factor(const std::vector<double>& A, double sigma, int m, ShiftedFactors& F) {
  F.a = A;
  F.f.assign(A.size(), 0.0);
  F.p.assign(static_cast<std::size_t>(m), 0);
  F.m = m;
  std::vector<double>& a = F.a;
  double scale = 0.0;
  for (int k = 0; k < m; ++k) a[k + m * k] -= sigma;
  for (const double v : a) scale = std::max(scale, std::abs(v));
  const double tiny = 1e-15 * std::max(scale, 1.0);
  for (int k = 0; k < m; ++k) {
    int p = k;
    for (int r = k + 1; r < m; ++r)
      if (std::abs(a[r + m * k]) > std::abs(a[p + m * k])) p = r;
    F.p[static_cast<std::size_t>(k)] = p;
    if (p != k)
      for (int c = 0; c < m; ++c) std::swap(a[k + m * c], a[p + m * c]);
    if (std::abs(a[k + m * k]) < tiny) a[k + m * k] = a[k + m * k] < 0.0 ? -tiny : tiny;
    for (int r = k + 1; r < m; ++r) {
      const double f = a[r + m * k] / a[k + m * k];
      F.f[r + m * k] = f;
      if (f == 0.0) continue;
      for (int c = k + 1; c < m; ++c) a[r + m * c] -= f * a[k + m * c];
    }
  }
}

// Solves (A - sigma) z = b in place from its factors, the operations on b
// in the order of an elimination made beside it.
void shifted_solve(const ShiftedFactors& F, double* b) {
  const int m = F.m;
  for (int k = 0; k < m; ++k) {
    const int p = F.p[static_cast<std::size_t>(k)];
    if (p != k) std::swap(b[k], b[p]);
    for (int r = k + 1; r < m; ++r) {
      const double f = F.f[r + m * k];
      if (f == 0.0) continue;
      b[r] -= f * b[k];
    }
  }
  for (int k = m - 1; k >= 0; --k) {
    double v = b[k];
    for (int c = k + 1; c < m; ++c) v -= F.a[k + m * c] * b[c];
    b[k] = v / F.a[k + m * k];
  }
}

// Inverse iteration: y (unit length, largest element positive) the right
// eigenvector of G at its eigenvalue lambda.
void eigenvector(const std::vector<double>& G, int m, double lambda, std::vector<double>& y) {
  ShiftedFactors F;
  shifted_factor(G, lambda, m, F);
  y.assign(m, 1.0 / std::sqrt(static_cast<double>(m)));
  for (int it = 0; it < 3; ++it) {
    shifted_solve(F, y.data());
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

void ritz_pairs(const std::vector<double>& G, const std::vector<double>& h, int m, RitzPairs& r) {
  std::vector<double> wr, wi, z;
  general_eigenvalues(G, m, wr, wi);
  r = RitzPairs{};
  for (int k = 0; k < m; ++k) {
    if (wi[k] < 0.0) continue;  // one of each pair
    eigenvector(G, m, wr[k], z);
    double o = 0.0;
    for (int l = 0; l < m; ++l) o += z[l] * h[l];
    r.lambda.push_back(wr[k]);
    r.real.push_back(wi[k] == 0.0 ? 1 : 0);
    r.overlap.push_back(o);
    r.y.insert(r.y.end(), z.begin(), z.end());
  }
}

int target_pair(const RitzPairs& r) {
  int at = -1;
  double best = -1.0;
  for (std::size_t k = 0; k < r.lambda.size(); ++k)
    if (std::abs(r.overlap[k]) > best) {
      best = std::abs(r.overlap[k]);
      at = static_cast<int>(k);
    }
  return at;
}

// The subspace grows until the root is real.
double target_eigenpair(const std::vector<double>& G, const std::vector<double>& h, int m, std::vector<double>& y) {
  RitzPairs r;
  ritz_pairs(G, h, m, r);
  const int k = target_pair(r);
  if (k < 0) return 0.0;
  const std::size_t n = static_cast<std::size_t>(m), at = static_cast<std::size_t>(k);
  y.assign(r.y.begin() + static_cast<std::ptrdiff_t>(at * n), r.y.begin() + static_cast<std::ptrdiff_t>((at + 1) * n));
  return r.lambda[at];
}

}  // namespace qv
