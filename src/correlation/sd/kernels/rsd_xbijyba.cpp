// R_aij = e R + c sum_b Y_ba X_bij: one product per owned slice j.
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

// Transforms the first index of each owned slice of X with the matrix Y and adds the outcome to
// the matching slice of R. Y is broadcast before the ownership test, so every process takes part
// in that step.
void rsd_XbijYba(const char* R, const char* X, const char* Y, int No, int Nv, double c, double e) {
  const int64_t v = Nv, o = No, B = v * o;
  double* Ys = arena_alloc<double>(v * v + 2 * B + 1);
  double* Rj = Ys + v * v;
  double* Xj = Rj + B;
  sd::broadcast_two_index(Y, Ys, Nv, Nv, false);
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, B, Xj);
    sd::own_result_slice(R, j, B, true, e, Rj);
    // Code -1 transposes Y, so the sum runs over its first index; beta 1.0 keeps the e R in Rj.
    // With Nv = 3, No = 2 this is (3 x 3)(3 x 2).
    mulmm(Ys, Xj, Rj, Nv, Nv, No, c, 1.0, -1, 1, 1);
    sd::write_slice(R, j, B, Rj);
  }
  arena_free(Ys);
}

}  // namespace qv
