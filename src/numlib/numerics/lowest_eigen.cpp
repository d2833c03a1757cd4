// Lowest eigenpairs by block Davidson (E. R. Davidson, J. Comput. Phys. 17,
// 87 (1975)), for the few roots of a matrix too large to reduce whole.
//
// The subspace X (orthonormal columns) and AX grow by one correction per
// unconverged root, t = r / (theta - d) with r = A u - theta u the residual
// of the Ritz pair (theta, u) and d the diagonal (a denominator below 1e-8
// leaves r undivided); t is orthogonalised against X twice and dropped when
// less than 1e-12 of it is new. The Ritz pairs come from X^T A X by Jacobi.
// When X would pass Lmax columns it collapses onto the current k Ritz
// vectors (and their products, which are exact combinations of AX).
//
// The start vectors are unit vectors at the k smallest diagonal elements
// plus a deterministic 1e-3 admixture of every component: a unit vector has
// the symmetry of its determinant or basis function, and the corrections
// keep the symmetries present, so without the admixture a root of a
// symmetry absent from the start would never be found. Given start vectors
// (the roots of a nearby matrix) take a 1e-6 admixture instead: enough to
// seed every symmetry, small beside what the matrix's change leaves to do.
//
// Tests: tests/numlib/numerics/lowest_eigen_test.cpp (against diagm on
// matrices with prescribed spectra, degenerate and near-degenerate roots,
// a block-diagonal matrix whose lowest root is in a block no start vector
// touches).
#include "numlib/numerics/lowest_eigen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "numlib/numerics/vector_lanes.hpp"

namespace qv {

namespace {

constexpr double kSmallDenominator = 1e-8;  // |theta - d| below this: the residual undivided
constexpr double kNewPart = 1e-12;          // a correction with less of it new is dropped
constexpr double kAdmixture = 1e-3;         // every component's share in the start vectors
constexpr double kWarmAdmixture = 1e-9;     // the same beside given start vectors
constexpr int kMaxSteps = 1000;             // products per root before giving up

// A value in [-1, 1) fixed by (i, j): splitmix64 of the pair.
double mixed(int64_t i, int64_t j) {
  uint64_t z = static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(j) * 0xD1B54A32D192ED03ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
}

// t minus its part in the L columns of X, twice; returns |t| after / before.
double orthogonalise(double* t, const double* X, int64_t n, int L) {
  const double before = std::sqrt(dot(t, t, n));
  if (before == 0.0) return 0.0;
  for (int pass = 0; pass < 2; ++pass)
    for (int j = 0; j < L; ++j) {
      const double s = dot(X + j * n, t, n);
      for (int64_t i = 0; i < n; ++i) t[i] -= s * X[j * n + i];
    }
  return std::sqrt(dot(t, t, n)) / before;
}

// y[0 .. I-1] += xI row, returns row . x over the same range (lanes of four).
QV_LANE_CLONES double row_product(const double* row, const double* x, double* y, int64_t I, double xI) {
  const int64_t h = I - I % 4;
  v4 s{}, xi, r, xv, yv;
  splat(xi, xI);
  for (int64_t J = 0; J < h; J += 4) {
    load(r, row + J);
    load(xv, x + J);
    load(yv, y + J);
    s += r * xv;
    yv += r * xi;
    store(y + J, yv);
  }
  double t = lanes(s);
  for (int64_t J = h; J < I; ++J) {
    t += row[J] * x[J];
    y[J] += row[J] * xI;
  }
  return t;
}

}  // namespace

void packed_products(const double* A, const double* X, double* Y, int64_t n, int nv) {
  for (int64_t t = 0; t < n * nv; ++t) Y[t] = 0.0;
  for (int64_t I = 0; I < n; ++I) {
    const double* row = A + packed_size(I);
    for (int v = 0; v < nv; ++v) {
      const double* x = X + v * n;
      double* y = Y + v * n;
      y[I] += row_product(row, x, y, I, x[I]) + row[I] * x[I];
    }
  }
}

bool davidson_low(const BlockProduct& product, const double* d, double* V, double* w, int64_t n, int k, double tol,
                  const double* start) {
  if (k <= 0 || n <= 0) return true;
  const int Lmax = static_cast<int>(std::min<int64_t>(n, std::max(8 * k, k + 80)));
  std::vector<double> X(Lmax * n), AX(Lmax * n), G, U, theta(Lmax), r(n);
  // Start vectors: the given ones, or unit vectors at the smallest of d (also
  // when the given ones are not independent).
  for (int warm = start != nullptr ? 1 : 0; warm >= 0; --warm) {
    std::vector<double> best(k);
    std::vector<int32_t> at(k);
    if (!warm) nimin(d, best.data(), at.data(), static_cast<int>(n), k);
    int L = 0;
    for (int j = 0; j < k; ++j) {
      double* t = X.data() + L * n;
      if (warm) {
        for (int64_t i = 0; i < n; ++i) t[i] = start[int64_t{j} * n + i] + kWarmAdmixture * mixed(i, j);
      } else {
        for (int64_t i = 0; i < n; ++i) t[i] = kAdmixture * mixed(i, j);
        t[at[j]] += 1.0;
      }
      const double kept = orthogonalise(t, X.data(), n, L);
      if (kept < 1e-6) continue;
      scale(t, n, 1.0 / std::sqrt(dot(t, t, n)));
      ++L;
    }
    if (L == k) break;
    if (!warm) return false;
  }
  int L = k, added = k;
  bool converged = false;
  // X^T A X kept between steps: only the rows of the vectors added since
  // (all of them after a collapse) are formed again.
  std::vector<double> XAX;
  int kept_rows = 0;
  for (int step = 0; step < kMaxSteps; ++step) {
    product(X.data() + (L - added) * n, AX.data() + (L - added) * n, added);
    XAX.resize(packed_size(L));
    for (int i = kept_rows; i < L; ++i)
      for (int j = 0; j <= i; ++j) XAX[packed_size(i) + j] = dot(X.data() + i * n, AX.data() + j * n, n);
    kept_rows = L;
    G.assign(XAX.begin(), XAX.end());
    U.assign(int64_t{L} * L, 0.0);
    jacdiag(G.data(), U.data(), theta.data(), L, 0);
    ordev(U.data(), theta.data(), L, L, 1);
    // Ritz vectors and their products of the k lowest into V and r-scratch.
    std::vector<double> R(int64_t{k} * n, 0.0);
    for (int j = 0; j < k; ++j) {
      double* u = V + j * n;
      double* au = R.data() + j * n;
      for (int64_t i = 0; i < n; ++i) u[i] = 0.0;
      for (int l = 0; l < L; ++l) {
        const double c = U[int64_t{j} * L + l];
        for (int64_t i = 0; i < n; ++i) {
          u[i] += c * X[l * n + i];
          au[i] += c * AX[l * n + i];
        }
      }
      w[j] = theta[j];
    }
    std::vector<int> open;
    for (int j = 0; j < k; ++j) {
      const double* u = V + j * n;
      const double* au = R.data() + j * n;
      double s = 0.0;
      for (int64_t i = 0; i < n; ++i) {
        const double x = au[i] - theta[j] * u[i];
        s += x * x;
      }
      if (std::sqrt(s) >= tol) open.push_back(j);
    }
    if (open.empty()) {
      converged = true;
      break;
    }
    if (L + static_cast<int>(open.size()) > Lmax) {
      // Collapse onto the Ritz vectors; their products are R.
      std::copy(V, V + int64_t{k} * n, X.begin());
      std::copy(R.begin(), R.end(), AX.begin());
      L = k;
      kept_rows = 0;
    }
    added = 0;
    for (int j : open) {
      double* t = X.data() + int64_t{L} * n;
      const double* u = V + j * n;
      const double* au = R.data() + j * n;
      for (int64_t i = 0; i < n; ++i) {
        const double x = au[i] - theta[j] * u[i], den = theta[j] - d[i];
        t[i] = std::fabs(den) < kSmallDenominator ? x : x / den;
      }
      if (orthogonalise(t, X.data(), n, L) < kNewPart) continue;
      scale(t, n, 1.0 / std::sqrt(dot(t, t, n)));
      ++L;
      ++added;
    }
    if (added == 0) break;
  }
  ordev(V, w, static_cast<int>(n), k, 1);
  return converged;
}

bool diagm_low(const double* A, double* V, double* w, int64_t n, int k, double tol) {
  std::vector<double> d(n);
  for (int64_t I = 0; I < n; ++I) d[I] = A[packed_size(I) + I];
  const BlockProduct product = [&](const double* X, double* Y, int nv) { packed_products(A, X, Y, n, nv); };
  return davidson_low(product, d.data(), V, w, n, k, tol);
}

}  // namespace qv
