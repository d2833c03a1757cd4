// The subspace solver of linear equations. The master streams the trial and
// product vectors from their records one at a time; only the rows of the
// vectors added since the last call are formed, the earlier rows stay in
// the subspace records.
// Tests: tests/correlation/kernels/linear_subspace_test.cpp.
#include "correlation/kernels/linear_subspace.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using Vec = std::vector<double>;

// Gram-Schmidt of p against the accepted vectors, in order; p is appended
// (normalised) when its norm is above the threshold.
void accept(Vec p, std::vector<Vec>& accepted, double threshold) {
  const int64_t n = static_cast<int64_t>(p.size());
  // Each overlap is taken with p as already reduced by the earlier vectors, which limits the
  // build-up of rounding errors. The accepted vectors must be normalised, as no division by their
  // norm occurs.
  for (const Vec& q : accepted) {
    const double s = dotseq(q.data(), p.data(), n);
    for (int64_t k = 0; k < n; ++k) p[k] -= s * q[k];
  }
  const double norm = std::sqrt(dotseq(p.data(), p.data(), n));
  // The test applies to what is left after projection, so a nearly dependent vector is dropped.
  // Written as a negation it also rejects a NaN norm.
  if (!(norm > threshold)) return;
  for (double& v : p) v /= norm;
  accepted.push_back(std::move(p));
}

void start_step(const char* rhs, const char* trial, const char* preconditioner, double threshold, int* nnew, int m,
                int64_t n) {
  Vec P(n), g(n);
  disk_read(preconditioner, 0, P.data(), 8 * n);
  // Fewer than m vectors may result: two equal right-hand sides yield one, because the second has
  // only rounding noise left. Signs do not matter, since the later subspace solution sets the
  // coefficients.
  std::vector<Vec> accepted;
  for (int i = 0; i < m; ++i) {
    disk_read(rhs, 8 * i * n, g.data(), 8 * n);
    Vec p(n);
    for (int64_t k = 0; k < n; ++k) p[k] = P[k] * g[k];
    accept(std::move(p), accepted, threshold);
  }
  for (size_t j = 0; j < accepted.size(); ++j) disk_write(trial, 8 * int64_t(j) * n, accepted[j].data(), 8 * n);
  *nnew = static_cast<int>(accepted.size());
}

void regular_step(const char* solutions, const char* rhs, const char* trial, const char* products,
                  const char* preconditioner, const char* subspace, const char* subspace_rhs, double* xnorm,
                  double* rnorm, double threshold, const double* steplimit, int* nsub, int* nnew, int m, int64_t n) {
  const int old = *nsub, K = *nsub + *nnew;
  const int64_t kk = packed_size(K);
  Vec S(kk, 0.0), G(int64_t{m} * K, 0.0), oldG(int64_t{m} * old);
  if (old > 0) {
    // Packed rows of the old vectors precede the new ones, so they can be read straight into the
    // front of S.
    disk_read(subspace, 0, S.data(), 8 * packed_size(old));
    disk_read(subspace_rhs, 0, oldG.data(), 8 * int64_t{m} * old);
    // The stride of G is the subspace size, so old entries must move when it grows. From old = 2
    // to K = 3, equation 1 with k = 0 goes from position 2 to 3.
    for (int i = 0; i < m; ++i)
      for (int k = 0; k < old; ++k) G[int64_t{i} * K + k] = oldG[int64_t{i} * old + k];
  }
  // The new rows: products of the new vectors against every trial vector,
  // and the new vectors against the right-hand sides.
  std::vector<Vec> Ab(K - old, Vec(n)), g(m, Vec(n));
  for (int j = old; j < K; ++j) disk_read(products, 8 * int64_t{j} * n, Ab[j - old].data(), 8 * n);
  for (int i = 0; i < m; ++i) disk_read(rhs, 8 * int64_t{i} * n, g[i].data(), 8 * n);
  Vec b(n);
  for (int i = 0; i < K; ++i) {
    disk_read(trial, 8 * int64_t{i} * n, b.data(), 8 * n);
    // One triangle is enough because A is symmetric. An old trial vector meets the new products
    // alone: with old = 2 and K = 3, each i fills just j = 2.
    for (int j = std::max(i, old); j < K; ++j) S[packed_size(j) + i] = dotseq(b.data(), Ab[j - old].data(), n);
    if (i >= old)
      for (int e = 0; e < m; ++e) G[int64_t{e} * K + i] = dotseq(b.data(), g[e].data(), n);
  }
  if (K > 0) {
    // Stored before S is handed to diagm, so the record does not depend on what happens to that
    // argument.
    disk_write(subspace, 0, S.data(), 8 * kk);
    disk_write(subspace_rhs, 0, G.data(), 8 * int64_t{m} * K);
  }

  // The subspace solution of every equation in the eigenbasis.
  Vec U(int64_t{K} * K), w(K), c(int64_t{m} * K, 0.0), lambda(m, 0.0), y(K), z(K);
  if (K > 0) diagm(S.data(), U.data(), w.data(), K);
  for (int e = 0; e < m; ++e) {
    // Projecting onto the eigenvectors, stored as consecutive runs of K, decouples the equations.
    for (int l = 0; l < K; ++l) y[l] = dotseq(U.data() + int64_t{l} * K, G.data() + int64_t{e} * K, K);
    if (steplimit != nullptr) {
      rstep(z.data(), y.data(), w.data(), &lambda[e], nullptr, K, *steplimit);
    } else {
      // Without a step limit lambda stays zero and each component is a single division, which
      // needs nonzero eigenvalues: y = 0.5 and w = 2 give z = -0.25.
      for (int l = 0; l < K; ++l) z[l] = -y[l] / w[l];
    }
    for (int l = 0; l < K; ++l)
      for (int k = 0; k < K; ++k) c[int64_t{e} * K + k] += U[int64_t{l} * K + k] * z[l];
  }

  // Solutions, then residuals r = lambda x + g + sum c A b.
  std::vector<Vec> x(m, Vec(n, 0.0)), r = g;
  for (int k = 0; k < K; ++k) {
    disk_read(trial, 8 * int64_t{k} * n, b.data(), 8 * n);
    for (int e = 0; e < m; ++e)
      for (int64_t t = 0; t < n; ++t) x[e][t] += c[int64_t{e} * K + k] * b[t];
  }
  for (int e = 0; e < m; ++e) {
    if (xnorm != nullptr) xnorm[e] = std::sqrt(dotseq(x[e].data(), x[e].data(), n));
    disk_write(solutions, 8 * int64_t{e} * n, x[e].data(), 8 * n);
    for (int64_t t = 0; t < n; ++t) r[e][t] += lambda[e] * x[e][t];
  }
  for (int k = 0; k < K; ++k) {
    // New products are still in memory; older ones are streamed again from their record.
    if (k >= old) {
      b = Ab[k - old];
    } else {
      disk_read(products, 8 * int64_t{k} * n, b.data(), 8 * n);
    }
    for (int e = 0; e < m; ++e)
      for (int64_t t = 0; t < n; ++t) r[e][t] += c[int64_t{e} * K + k] * b[t];
  }
  Vec P(n);
  disk_read(preconditioner, 0, P.data(), 8 * n);
  for (int e = 0; e < m; ++e) {
    // The norm is taken before preconditioning, so reported convergence refers to the equation's
    // own residual.
    rnorm[e] = std::sqrt(dotseq(r[e].data(), r[e].data(), n));
    for (int64_t t = 0; t < n; ++t) r[e][t] *= P[t];
  }
  // Removing the existing trial space here, one vector in memory at a time, leaves accept to
  // orthogonalise the new directions among themselves. The overlap can be subtracted directly
  // because the trial vectors are orthonormal.
  for (int k = 0; k < K; ++k) {
    disk_read(trial, 8 * int64_t{k} * n, b.data(), 8 * n);
    for (int e = 0; e < m; ++e) {
      const double s = dotseq(b.data(), r[e].data(), n);
      for (int64_t t = 0; t < n; ++t) r[e][t] -= s * b[t];
    }
  }
  std::vector<Vec> accepted;
  // A converged equation adds no vector. For the others accept applies the same threshold again to
  // the preconditioned, projected remainder, so nnew can be smaller than the number of unconverged
  // equations.
  for (int e = 0; e < m; ++e)
    if (rnorm[e] > threshold) accept(std::move(r[e]), accepted, threshold);
  // New vectors go behind the K existing slots, where the next call expects them together with
  // their products.
  for (size_t j = 0; j < accepted.size(); ++j)
    disk_write(trial, 8 * (K + int64_t(j)) * n, accepted[j].data(), 8 * n);
  *nsub = K;
  *nnew = static_cast<int>(accepted.size());
}

}  // namespace

void LinEq1(const char* solutions, const char* rhs, const char* trial, const char* products,
            const char* preconditioner, const char* subspace, const char* subspace_rhs, double* xnorm, double* rnorm,
            const double* threshold, const double* steplimit, int* nsub, int* nnew, int m, int n) {
  if (master) {
    // The sum of the counters selects the step, so the caller passes both back unchanged. The
    // start step writes no solutions or norms; those appear from the second call on.
    if (*nsub + *nnew == 0)
      start_step(rhs, trial, preconditioner, *threshold, nnew, m, n);
    else
      regular_step(solutions, rhs, trial, products, preconditioner, subspace, subspace_rhs, xnorm, rnorm, *threshold,
                   steplimit, nsub, nnew, m, n);
  }
  // The counters are broadcast so that all processes take the same decision about continuing;
  // xnorm and rnorm are set on the master alone.
  mpi_message(nsub, 1, kMsgInt32, 0, 'b');
  mpi_message(nnew, 1, kMsgInt32, 0, 'b');
}

}  // namespace qv
