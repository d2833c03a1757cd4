// exp(kappa) of an antisymmetric kappa in closed form: kappa^2 = V diag(l) V^T
// is symmetric and non-positive, and on each eigenvector exp(kappa) acts as
// c(l) + s(l) kappa with c = cos(sqrt(-l)), s = sin(sqrt(-l)) / sqrt(-l), so
// exp(kappa) = (kappa V diag(s) + V diag(c)) V^T. Near l = 0 the Taylor
// limits s = 1 + l/6, c = 1 + l/2 avoid 0/0; a positive l (rounding only)
// takes the hyperbolic forms. One diagonalisation and three products replace
// the series, which test_expT sums to 23rd order for comparison.
//
// Tests: tests/correlation/sd/cis_test.cpp (zero generator, one rotation by
// theta against cos/sin, random generator against test_expT, orthogonality).
#include "correlation/sd/kernels/orbital_rotation.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// kappa(row0 + r, col0 + c) = X_rc and kappa(col0 + c, row0 + r) = -X_rc for
// the rows x cols block X read from its record.
void place_block(std::vector<double>& kappa, const char* X, int64_t n, int64_t rows, int64_t cols, int64_t row0,
                 int64_t col0) {
  if (X == nullptr || rows * cols == 0) return;
  std::vector<double> x(rows * cols);
  disk_read(X, 0, x.data(), 8 * rows * cols);
  for (int64_t c = 0; c < cols; ++c)
    for (int64_t r = 0; r < rows; ++r) {
      kappa[(row0 + r) + n * (col0 + c)] = x[r + rows * c];
      kappa[(col0 + c) + n * (row0 + r)] = -x[r + rows * c];
    }
}

}  // namespace

void expTvo(const char* U, const char* U0, const char* Xoc, const char* Xvc, const char* Xvo, int n, int Nc, int No,
            int Nv) {
  const int64_t m = n, nn = m * m;
  std::vector<double> kappa(master ? nn : 1, 0.0), k2(master ? m * (m + 1) / 2 : 1), V(master ? nn : 1),
      lambda(master ? m : 1), W(master ? nn : 1), X(master ? nn : 1);
  if (master) {
    place_block(kappa, Xoc, m, No, Nc, Nc, 0);
    place_block(kappa, Xvc, m, Nv, Nc, Nc + No, 0);
    place_block(kappa, Xvo, m, Nv, No, Nc + No, Nc);
  }
  multiply(kappa.data(), kappa.data(), k2.data(), n, n, n, 1.0, 0.0, 1, 1, kStorePacked);
  diagonalize(k2.data(), V.data(), lambda.data(), n);
  multiply(kappa.data(), V.data(), W.data(), n, n, n, 1.0, 0.0, 1, 1, 1);
  if (master)
    for (int64_t i = 0; i < m; ++i) {
      const double l = lambda[i];
      double s = 1.0 + l / 6.0, c = 1.0 + l / 2.0;
      if (l > 1e-8) {
        const double r = std::sqrt(l);
        s = std::sinh(r) / r;
        c = std::cosh(r);
      } else if (l < -1e-8) {
        const double r = std::sqrt(-l);
        s = std::sin(r) / r;
        c = std::cos(r);
      }
      for (int64_t p = 0; p < m; ++p) W[p + m * i] = s * W[p + m * i] + c * V[p + m * i];
    }
  // exp(kappa) = W V^T, then U = U0 exp(kappa).
  multiply(W.data(), V.data(), X.data(), n, n, n, 1.0, 0.0, 1, -1, 1);
  if (master && nn > 0) disk_read(U0, 0, W.data(), 8 * nn);
  multiply(W.data(), X.data(), V.data(), n, n, n, 1.0, 0.0, 1, 1, 1);
  if (master && nn > 0) disk_write(U, 0, V.data(), 8 * nn);
}

void test_expT(double* E, const double* A, int n) {
  const int64_t m = n, nn = m * m;
  std::vector<double> P(A, A + nn), Q(nn);
  for (int64_t k = 0; k < nn; ++k) E[k] = A[k];
  for (int64_t i = 0; i < m; ++i) E[i * (m + 1)] += 1.0;
  for (int i = 2; i <= 23; ++i) {
    mulmm(P.data(), A, Q.data(), n, n, n, 1.0 / i, 0.0, 1, 1, 1);
    P.swap(Q);
    for (int64_t k = 0; k < nn; ++k) E[k] += P[k];
  }
}

}  // namespace qv
