// X = (X + X^T) / 2 of a master n x n record.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/traces.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void rsd_Xji(const char* X, int n) {
  if (!master || n <= 0) return;
  const int64_t k = n;
  double* A = arena_alloc<double>(k * k);
  disk_read(X, 0, A, 8 * k * k);
  tposm(A, A, n, 0.5, 0.5);
  disk_write(X, 0, A, 8 * k * k);
  arena_free(A);
}

}  // namespace qv
