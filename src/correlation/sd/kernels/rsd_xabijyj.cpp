// R_abi = c sum_j X_abij Y_j (vvo): every process sums c Y_j X_j of its slices
// into a full array, summed onto the master and broadcast; owners write.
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

void rsd_XabijYj(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  const int64_t v = Nv, o = No, B = v * v, S = B * o;
  double* Ys = arena_alloc<double>(o + 2 * S + 1);
  double* F = Ys + o;
  double* Xj = F + S;
  sd::broadcast_two_index(Y, Ys, 1, No, false);
  clear(F, S, 0.0);
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, S, Xj);
    add(F, Xj, S, c * Ys[j]);
  }
  mpi_message(F, S, kMsgDouble, 0, '+');
  mpi_message(F, S, kMsgDouble, 0, 'b');
  for (int64_t i = 0; i < o; ++i)
    if (rsd_owns(i)) sd::write_slice(R, i, B, F + B * i);
  arena_free(Ys);
}

}  // namespace qv
