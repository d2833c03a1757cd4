// R_ai = c sum_j (2 X_aij - X_aji) Y_j by vector updates from the owned
// slices j; R overwritten.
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

// Contracts a three-index record with a vector to an Nv x No matrix; slice j adds to column j and
// to every column i, so each process keeps a full Rs until the partial sums are joined.
void rsd_XaijYj(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  const int64_t v = Nv, o = No, B = v * o;
  double* Ys = arena_alloc<double>(o + 2 * B + 1);
  double* Rs = Ys + o;
  double* Xj = Rs + B;
  sd::broadcast_two_index(Y, Ys, 1, No, false);
  // Needed on every process, since the loop only adds and an owner of no slice still contributes
  // Rs.
  clear(Rs, B, 0.0);
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, B, Xj);
    for (int64_t i = 0; i < o; ++i) {
      add(Rs + v * i, Xj + v * i, v, 2.0 * c * Ys[j]);
      // The exchange term with i and j renamed, which avoids reading other slices; for i = j the
      // two updates leave c X_ajj Y_j.
      add(Rs + v * j, Xj + v * i, v, -c * Ys[i]);
    }
  }
  sd::finish_master_result(R, Rs, B, 0, false);
  arena_free(Ys);
}

}  // namespace qv
