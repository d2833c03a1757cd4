// The fit-metric triangle in either of its forms (metric_factor.hpp).
// Tests: tests/scf/ri/metric_factor_test.cpp.
#include "scf/ri/metric_factor.hpp"

#include <algorithm>

#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/accurate_product.hpp"

namespace qv::fit {

// A first element of 0 counts as the inverse; the triangle must hold at least one element.
bool holds_factor(const double* triangle) { return triangle[0] < 0.0; }

void flip_pivots(double* F, int64_t n) {
  // packed_size(i) + i is the diagonal element of row i: for i = 2 it is 3 + 2 = 5, the last
  // element of a triangle of order 3.
  for (int64_t i = 0; i < n; ++i) F[packed_size(i) + i] = -F[packed_size(i) + i];
}

MetricTriangle read_metric(const char* record, int64_t n, int slot, bool shared) {
  MetricTriangle V;
  V.n = n;
  const int64_t e = packed_size(n);
  if (n <= 0) return V;
  if (master || shared) V.t.resize(e);
  if (master) disk_read(record, 8 * slot * e, V.t.data(), 8 * e);
  if (shared) mpi_message(V.t.data(), e, kMsgDouble, 0, 'b');
  // The sign is the only mark of the form and the flip removes it, so V.factor carries the form
  // from here on. Without shared, t is empty off the master and factor stays false there.
  if (!V.t.empty() && holds_factor(V.t.data())) {
    V.factor = true;
    flip_pivots(V.t.data(), n);
  }
  return V;
}

void inverse_times(const MetricTriangle& V, const double* X, double* Y, int64_t cols) {
  const int64_t n = V.n;
  if (n <= 0 || cols <= 0) return;
  if (V.factor) {
    trislv_blocked(V.t.data(), Y, X, int(n), int(cols));
    return;
  }
  // The copy is what lets Y be X: the product would otherwise overwrite elements it still has to
  // read.
  std::vector<double> x(n);
  for (int64_t c = 0; c < cols; ++c) {
    std::copy_n(X + c * n, n, x.data());
    accurate_packed_times(V.t.data(), x.data(), Y + c * n, n);
  }
}

void inverse_product(const MetricTriangle& V, const double* X, double* Y, int64_t cols) {
  const int64_t n = V.n;
  if (n <= 0 || cols <= 0) return;
  if (V.factor)
    trislv_blocked(V.t.data(), Y, X, int(n), int(cols));
  else
    mulmm(V.t.data(), X, Y, int(n), int(n), int(cols), 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
}

void half_solve(const MetricTriangle& V, const double* X, double* Y, int64_t cols) {
  // The negated order selects the half solve. V.factor is not tested here, so the caller must know
  // the form. For order 1 with V = 4 and X = 6, Y is 3 and Y Y = 9 = 36 / 4.
  if (V.n > 0 && cols > 0) trislv(V.t.data(), Y, X, -int(V.n), int(cols));
}

std::vector<double> packed_inverse(const MetricTriangle& V, bool shared) {
  const int64_t n = V.n, e = packed_size(n);
  // Every process learns the form (the others may hold no triangle).
  int32_t factor = V.factor ? 1 : 0;
  mpi_message(&factor, 1, kMsgInt32, 0, 'b');
  std::vector<double> W;
  if (master || shared) W.resize(e);
  if (factor == 0) {
    if (master) std::copy_n(V.t.data(), e, W.data());
  } else {
    std::vector<double> X;
    if (master) {
      X.assign(n * n, 0.0);
      for (int64_t i = 0; i < n; ++i) X[i * n + i] = 1.0;
    }
    // X goes in as the unit matrix and comes back as the full inverse, of which the lower triangle
    // is packed below. Every process makes this call, with X empty off the master.
    triinv(V.t.data(), X.data(), int(n), int(n));
    if (master)
      for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j <= i; ++j) W[packed_size(i) + j] = X[j * n + i];
  }
  if (shared && e > 0) mpi_message(W.data(), e, kMsgDouble, 0, 'b');
  return W;
}

}  // namespace qv::fit
