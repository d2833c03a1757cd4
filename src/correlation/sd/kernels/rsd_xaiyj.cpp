// R_aij = e R + c X_ai Y_j on the owned slices j.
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

// Updates R one owned slice at a time with an outer product. X and Y are broadcast whole first,
// outside the ownership test so that every process takes part, and the loop then adds X, scaled by
// c times Y_j, to slice j.
void rsd_XaiYj(const char* R, const char* X, const char* Y, int No, int Nv, double c, double e) {
  const int64_t v = Nv, o = No, B = v * o;
  // One allocation holds Xs, Ys and Rj, so freeing Xs releases all three.
  double* Xs = arena_alloc<double>(B + o + B + 1);
  double* Ys = Xs + B;
  double* Rj = Ys + o;
  sd::broadcast_two_index(X, Xs, Nv, No, false);
  sd::broadcast_two_index(Y, Ys, 1, No, false);
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j)) continue;
    sd::own_result_slice(R, j, B, true, e, Rj);
    add(Rj, Xs, B, c * Ys[j]);
    sd::write_slice(R, j, B, Rj);
  }
  arena_free(Xs);
}

}  // namespace qv
