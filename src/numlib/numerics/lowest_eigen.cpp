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
// The lowest curvature (one eigenpair of an operator whose products are
// costly, each a response or a difference of gradients) runs the same
// Davidson or Krylov steps over vectors the caller keeps, so that the
// saddle checks of several solvers share one search: the projection
// (b_i . A b_j + b_j . A b_i) / 2 symmetrises products by differences, the
// lowest of its eigenpairs gives v and the residual t, which (divided by
// d - theta, at least 1e-2 away from zero, for Davidson's method) joins the
// space until |t| falls to the residual asked or the space is full.
// davidson_curvature is that search for flat vectors the caller need not
// keep (the orbital-rotation checks of the CASSCF and MCSCF drivers). At a
// point of exact symmetry the unit starts may all lie in one symmetry block
// (N2 CAS(2,2) at 2.0 A: the totally symmetric one), and the space never
// leaves the blocks of its starts; the spread start, a pseudo-random share
// of every live element, lets it find a symmetry-breaking lowest root. A
// search may begin at a given vector (a restart from its last Ritz vector,
// which keeps the estimate from rising) and gives the residual norm it ended
// at, so that a caller can go on until the estimate it prints is converged.
//
// Tests: tests/numlib/numerics/lowest_eigen_test.cpp (against diagm on
// matrices with prescribed spectra, degenerate and near-degenerate roots,
// a block-diagonal matrix whose lowest root is in a block no start vector
// touches; the lowest curvature against diagm, by Davidson and Krylov,
// by davidson_curvature with a space capped by the live elements, and
// restarted from its own vector down to diagm's lowest root).
#include "numlib/numerics/lowest_eigen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/eigen_solver.hpp"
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
constexpr double kNewNorm = 1e-8;           // a curvature vector with less left after orthogonalising is dropped
constexpr double kFloor = 1e-2;             // the smallest |d - theta| a curvature correction divides by
constexpr int64_t kSpreadSeed = 7;          // the spread start's values: mixed(element, kSpreadSeed)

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

double lowest_curvature(CurvatureSpace& s, const CurvatureSearch& p) {
  const int most = p.most;
  if (most < 1) return 0.0;
  std::vector<double> A(packed_size(most)), G(packed_size(most)), U(int64_t{most} * most), lam(most), row(2 * most),
      c(most);
  int nb = 0;
  for (int q = 0; q < std::min(p.first, most); ++q) {
    s.trial_start(q);
    if (s.append(nb)) ++nb;
  }
  if (nb == 0) return 0.0;
  double theta = 0.0;
  for (int rows = 0;;) {
    for (int j = rows; j < nb; ++j) {
      s.couplings(j, row.data());
      for (int i = 0; i <= j; ++i) A[packed_size(j) + i] = 0.5 * (row[2 * i] + row[2 * i + 1]);
    }
    rows = nb;
    std::copy(A.begin(), A.begin() + packed_size(nb), G.begin());
    if (p.solver == SubspaceSolver::kJacobi)
      jacdiag(G.data(), U.data(), lam.data(), nb, 0);
    else
      diagm(G.data(), U.data(), lam.data(), nb);
    const int low = static_cast<int>(std::min_element(lam.begin(), lam.begin() + nb) - lam.begin());
    theta = lam[low];
    const double* u = U.data() + int64_t{low} * nb;
    if (p.start_sign) {
      const double sign = u[0] < 0.0 ? -1.0 : 1.0;
      for (int j = 0; j < nb; ++j) c[j] = sign * u[j];
    } else {
      std::copy(u, u + nb, c.begin());
    }
    s.ritz(c.data(), nb, theta);
    if (nb == most || s.residual_norm() <= p.residual) {
      s.done();
      break;
    }
    s.correct(theta);
    if (!s.append(nb)) break;
    ++nb;
  }
  return theta;
}

FlatCurvatureSpace::FlatCurvatureSpace(int64_t n, int first, double* B, double* AB, double* t, double* v,
                                       const double* d, const char* live, Dot dot, Product product, bool spread)
    : n_(n),
      B_(B),
      AB_(AB),
      t_(t),
      v_(v),
      d_(d),
      live_(live),
      dot_(dot),
      product_(std::move(product)),
      spread_(spread) {
  if (d_ == nullptr) return;
  for (int64_t k = 0; k < n; ++k)
    if (live_ == nullptr || live_[k] != 0) order_.push_back(k);
  const int64_t m = std::min<int64_t>(std::max(first, 0), static_cast<int64_t>(order_.size()));
  std::partial_sort(order_.begin(), order_.begin() + m, order_.end(),
                    [&](int64_t a, int64_t b) { return d_[a] < d_[b] || (d_[a] == d_[b] && a < b); });
  units_ = m;
}

void FlatCurvatureSpace::trial_start(int q) {
  if (spread_ && q == units_) {
    // Dead elements are cleared by orthonormalise.
    for (int64_t k = 0; k < n_; ++k) t_[k] = mixed(k, kSpreadSeed);
    return;
  }
  std::fill(t_, t_ + n_, 0.0);
  t_[order_[q]] = 1.0;
}

bool FlatCurvatureSpace::orthonormalise(int nb) {
  if (live_ != nullptr)
    for (int64_t k = 0; k < n_; ++k)
      if (live_[k] == 0) t_[k] = 0.0;
  for (int twice = 0; twice < 2; ++twice)
    for (int j = 0; j < nb; ++j) {
      const double* b = B_ + j * n_;
      const double c = dot_(b, t_, n_);
      for (int64_t k = 0; k < n_; ++k) t_[k] -= c * b[k];
    }
  const double norm = std::sqrt(dot_(t_, t_, n_));
  if (!(norm > kNewNorm)) return false;
  double* b = B_ + nb * n_;
  for (int64_t k = 0; k < n_; ++k) b[k] = t_[k] / norm;
  return true;
}

bool FlatCurvatureSpace::append(int nb) {
  if (!orthonormalise(nb)) return false;
  product_(B_ + nb * n_, AB_ + nb * n_);
  return true;
}

void FlatCurvatureSpace::couplings(int j, double* row) {
  for (int i = 0; i <= j; ++i) {
    row[2 * i] = dot_(B_ + i * n_, AB_ + j * n_, n_);
    row[2 * i + 1] = dot_(B_ + j * n_, AB_ + i * n_, n_);
  }
}

void FlatCurvatureSpace::ritz(const double* c, int nb, double theta) {
  std::fill(v_, v_ + n_, 0.0);
  std::fill(t_, t_ + n_, 0.0);
  for (int j = 0; j < nb; ++j) {
    const double* b = B_ + j * n_;
    const double* ab = AB_ + j * n_;
    for (int64_t k = 0; k < n_; ++k) {
      v_[k] += c[j] * b[k];
      t_[k] += c[j] * ab[k];
    }
  }
  for (int64_t k = 0; k < n_; ++k) t_[k] -= theta * v_[k];
}

double FlatCurvatureSpace::residual_norm() { return std::sqrt(dot_(t_, t_, n_)); }

void FlatCurvatureSpace::correct(double theta) {
  for (int64_t k = 0; k < n_; ++k) {
    const double e = d_[k] - theta;
    t_[k] /= std::fabs(e) > kFloor ? e : std::copysign(kFloor, e);
  }
}

namespace {

// davidson_curvature's space: the flat one with a given vector before its
// start vectors, keeping the residual norm of each Ritz pair.
class KeptSpace : public FlatCurvatureSpace {
 public:
  KeptSpace(int64_t n, int first, double* B, double* AB, double* t, double* v, const double* d, const char* live,
            Product product, bool spread, const double* start)
      : FlatCurvatureSpace(n, first, B, AB, t, v, d, live, dotseq, std::move(product), spread), start_(start) {}
  void trial_start(int q) override {
    if (start_ == nullptr)
      FlatCurvatureSpace::trial_start(q);
    else if (q == 0)
      std::copy(start_, start_ + n_, t_);
    else
      FlatCurvatureSpace::trial_start(q - 1);
  }
  void ritz(const double* c, int nb, double theta) override {
    FlatCurvatureSpace::ritz(c, nb, theta);
    residual = std::sqrt(dotseq(t_, t_, n_));
  }
  double residual = 0.0;

 private:
  const double* start_;
};

}  // namespace

void largest_positive(double* v, int64_t n) {
  int64_t big = 0;
  for (int64_t k = 1; k < n; ++k)
    if (std::fabs(v[k]) > std::fabs(v[big])) big = k;
  if (n > 0 && v[big] < 0.0)
    for (int64_t k = 0; k < n; ++k) v[k] = -v[k];
}

double davidson_curvature(int64_t n, const double* d, const char* live, const FlatCurvatureSpace::Product& product,
                          const CurvatureSearch& p, double* v, double* residual) {
  int64_t nlive = n;
  if (live != nullptr) {
    nlive = 0;
    for (int64_t k = 0; k < n; ++k) nlive += live[k];
  }
  if (residual) *residual = 0.0;
  const int most = static_cast<int>(std::min<int64_t>(nlive, p.most));
  if (most < 1) return 0.0;
  const int given = p.start ? 1 : 0;
  const int first = std::min(most - given, p.first);
  const bool spread = p.spread_start && given + first < most;
  std::vector<double> B(most * n), AB(most * n), t(n);
  KeptSpace space(n, first, B.data(), AB.data(), t.data(), v, d, live, product, spread, p.start);
  CurvatureSearch q = p;
  q.most = most;
  q.first = given + (spread ? first + 1 : first);
  const double theta = lowest_curvature(space, q);
  largest_positive(v, n);
  if (residual) *residual = space.residual;
  return theta;
}

}  // namespace qv
