// The trace of a master n x n record, given to every process.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/traces.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void rsd_Xii(const char* X, double* value, int n) {
  double s = 0.0;
  if (master && n > 0) {
    const int64_t k = n;
    double* A = arena_alloc<double>(k * k);
    disk_read(X, 0, A, 8 * k * k);
    for (int64_t i = 0; i < k; ++i) s += A[i * (k + 1)];
    arena_free(A);
  }
  mpi_message(&s, 1, kMsgDouble, 0, 'b');
  *value = s;
}

}  // namespace qv
