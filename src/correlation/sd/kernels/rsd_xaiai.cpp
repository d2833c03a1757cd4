// The exchange-type diagonal R_ai = X[a, a, i, i] of a vvoo record, written
// and printed by the master.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdio>

#include "numlib/numerics/matrix_print.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "correlation/sd/kernels/traces.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace sd {
// D[a, i] = X[a, a, i, i] summed onto the master (other processes: zero).
void vvoo_diagonal(const char* X, double* D, int No, int Nv) {
  const int64_t v = Nv, B = v * v, S = B * No;
  double* Xb = arena_alloc<double>(B + 1);
  clear(D, v * No, 0.0);
  for (int64_t i = 0; i < No; ++i) {
    if (!rsd_owns(i) || B == 0) continue;
    disk_read(X, 8 * (rsd_slice_slot(i) * S + B * i), Xb, 8 * B);
    for (int64_t a = 0; a < v; ++a) D[a + v * i] = Xb[a * (v + 1)];
  }
  arena_free(Xb);
  mpi_message(D, v * No, kMsgDouble, 0, '+');
}
}  // namespace sd

void rsd_Xaiai(const char* X, const char* R, int No, int Nv) {
  const int64_t n = int64_t{Nv} * No;
  double* D = arena_alloc<double>(n + 1);
  sd::vvoo_diagonal(X, D, No, Nv);
  if (master) {
    if (n > 0) disk_write(R, 0, D, 8 * n);
    std::printf("%s:\n", R);
    prmat(D, Nv, No, 0);
    std::fflush(stdout);
  }
  arena_free(D);
}

}  // namespace qv
