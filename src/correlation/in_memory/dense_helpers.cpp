// Dense helpers of the in-memory methods: packed symmetric products, traces
// and densities, the one-process check, and the reference's start root. Packed: (p, q), p >= q, at
// p(p+1)/2 + q; vector sets: vector k at V + k n.
#include "correlation/in_memory/dense_helpers.hpp"

#include <algorithm>
#include <cmath>

#include "runtime/process.hpp"

namespace qv {

void im_symv(double* y, const double* P, const double* x, int n) {
  for (int p = 0; p < n; ++p) y[p] = 0.0;
  for (int p = 0; p < n; ++p) {
    const double* row = P + static_cast<int64_t>(p) * (p + 1) / 2;
    double s = 0.0;
    for (int q = 0; q < p; ++q) {
      s += row[q] * x[q];
      y[q] += row[q] * x[p];
    }
    y[p] += s + row[p] * x[p];
  }
}

double im_trace(const double* A, const double* B, int n) {
  double off = 0.0, diag = 0.0;
  for (int p = 0; p < n; ++p) {
    const int64_t r = static_cast<int64_t>(p) * (p + 1) / 2;
    for (int q = 0; q < p; ++q) off += A[r + q] * B[r + q];
    diag += A[r + p] * B[r + p];
  }
  return 2.0 * off + diag;
}

void im_density(double* D, const double* C, int n, int m) {
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) {
      double s = 0.0;
      for (int k = 0; k < m; ++k) s += C[static_cast<int64_t>(k) * n + p] * C[static_cast<int64_t>(k) * n + q];
      D[packed_index(p, q)] = s;
    }
}

void im_congruence(double* G, const double* P, const double* U, double* scratch, int n, int m) {
  for (int q = 0; q < m; ++q) {
    const double* u = U + static_cast<int64_t>(q) * n;
    im_symv(scratch, P, u, n);
    for (int p = q; p < m; ++p) {
      const double* v = U + static_cast<int64_t>(p) * n;
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += v[k] * scratch[k];
      G[packed_index(p, q)] = s;
    }
  }
}

void im_one_process(const char* path) {
  if (Nproc > 1) stop_together(" %s runs on one process, not on %d\n", path, Nproc);
}

void im_add_reference_root(const double* V, int64_t n1, std::vector<int>& roots) {
  int64_t top = 0;
  for (int64_t r = 1; r < n1; ++r)
    if (std::fabs(V[r * n1]) > std::fabs(V[top * n1])) top = r;
  if (std::find(roots.begin(), roots.end(), static_cast<int>(top)) == roots.end()) {
    roots.push_back(static_cast<int>(top));
    std::sort(roots.begin(), roots.end());
  }
}

}  // namespace qv
