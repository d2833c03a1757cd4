// Localisation of a set of modes in space: the centroid criterion applied to
// the position operator in the basis of the modes,
//   M_c(a, b) = sum_k L_a(k) L_b(k) R_c(atom of k),  c = x, y, z,
// then the modes rotated by the orthogonal U that maximises the squared
// centroids, with the eigenvalues carried along as lambda'_a = sum_b U_ab^2
// lambda_b and the new modes ordered by them.
// Tested by tests/geometry/drivers/vibrational_analysis_test.cpp.
#include <cstdint>
#include <cstdio>

#include "geometry/drivers/vibrational_analysis.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "scf/kernels/centroid_localisation.hpp"

namespace qv {

void locmode(double* modes, const double* xyz, double* eigenvalues, int N, int m) {
  if (m < 1) return;
  const int64_t n = 3 * static_cast<int64_t>(N);
  const int64_t mm = m;
  const int64_t np = packed_size(mm);
  double* M = arena_alloc<double>(3 * np + 2 * mm * mm + mm);
  double* U = M + 3 * np;
  double* L = U + mm * mm;
  double* lambda = L + mm * mm;
  for (int c = 0; c < 3; ++c) {
    for (int64_t a = 0; a < mm; ++a) {
      for (int64_t b = 0; b <= a; ++b) {
        double s = 0.0;
        for (int64_t k = 0; k < n; ++k) s += modes[n * a + k] * modes[n * b + k] * xyz[3 * (k / 3) + c];
        M[c * np + packed_size(a) + b] = s;
      }
    }
  }
  local3oo(M, U, nullptr, m, 1e-12);
  if (eigenvalues != nullptr) {
    for (int64_t a = 0; a < mm; ++a) {
      lambda[a] = 0.0;
      for (int64_t b = 0; b < mm; ++b) lambda[a] += U[mm * a + b] * U[mm * a + b] * eigenvalues[b];
    }
    ordev(U, lambda, m, m, 1);
    copy(eigenvalues, lambda, mm);
  }
  std::printf(" C:\n");
  prmat(U, m, -m, 0);
  // New modes L'_a = sum_b U_ab L_b, through a copy of the old ones.
  double* old = arena_alloc<double>(n * mm);
  copy(old, modes, n * mm);
  clear(modes, n * mm, 0.0);
  for (int64_t a = 0; a < mm; ++a)
    for (int64_t b = 0; b < mm; ++b) add(modes + n * a, old + n * b, n, U[mm * a + b]);
  arena_free(M);
}

}  // namespace qv
