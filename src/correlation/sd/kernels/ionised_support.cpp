// Full copies of the ionised-state tensors on every process.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/ionised.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/singles_products.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace sd {

// Leaves a whole sliced tensor in memory on every process, either slice by slice through
// broadcasts from each owner or through a sum of partly filled buffers. Both routes are
// collective, and `full` must hold every slice.
void gather_voo(const char* X, int No, int Nv, double* full) {
  const int64_t S = int64_t{Nv} * No;
  for (int64_t k = 0; k < No; ++k) broadcast_slice(X, k, S, full + S * k);
}

void gather_voo_h(const char* X, int No, int Nv, double* full) {
  const int64_t v = Nv, o = No, S = v * o;
  double* slice = arena_alloc<double>(S + 1);
  clear(full, S * o, 0.0);
  for (int64_t k = 0; k < o; ++k) {
    broadcast_slice(X, k, S, slice);
    for (int64_t j = 0; j < o; ++j) {
      // Slice k feeds block k and also position k of each block j, so H is complete only after the
      // last slice. For j = k the two updates leave X_akk.
      add(full + v * (j + o * k), slice + v * j, v, 2.0);  // H_ajk += 2 X_ajk
      add(full + v * (k + o * j), slice + v * j, v, -1.0);  // H_akj -= X_ajk
    }
  }
  arena_free(slice);
}

void gather_by_reduction(const char* X, int64_t S, int Ns, double* full, int n, bool adapt) {
  // Slices not owned here must stay zero, since the sum merges the processes' buffers; it lands on
  // process 0, hence the broadcast.
  clear(full, S * Ns, 0.0);
  for (int64_t s = 0; s < Ns; ++s) {
    if (!rsd_owns(s)) continue;
    read_slice(X, s, S, full + S * s);
    if (adapt && n > 0) two_minus_transpose(full + S * s, n, S / (int64_t{n} * n));
  }
  mpi_message(full, S * Ns, kMsgDouble, 0, '+');
  mpi_message(full, S * Ns, kMsgDouble, 0, 'b');
}

}  // namespace sd

}  // namespace qv
