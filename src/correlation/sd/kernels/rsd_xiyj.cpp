// Master only: R_ij = (c/2) (X_i Y_j + Y_i X_j), overwritten.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/ionised.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/singles_products.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void rsd_XiYj(const char* R, const char* X, const char* Y, int n, double c) {
  if (!master || n <= 0) return;
  const int64_t k = n;
  double* Xs = arena_alloc<double>(2 * k + k * k);
  double* Ys = Xs + k;
  double* Rs = Ys + k;
  disk_read(X, 0, Xs, 8 * k);
  disk_read(Y, 0, Ys, 8 * k);
  for (int64_t j = 0; j < k; ++j)
    for (int64_t i = 0; i < k; ++i) Rs[i + k * j] = 0.5 * c * (Xs[i] * Ys[j] + Ys[i] * Xs[j]);
  disk_write(R, 0, Rs, 8 * k * k);
  arena_free(Xs);
}

}  // namespace qv
