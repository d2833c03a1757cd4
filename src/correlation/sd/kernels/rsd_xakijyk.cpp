// R_aij = e R + c sum_k X_akij Y_k on the owned slices j of X and R.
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

// Contracts each owned slice j of X with the broadcast vector Y into the same slice of R. The
// result slice is set up with its factor e before the products over i are added, and written back
// once all of them are done.
void rsd_XakijYk(const char* R, const char* X, const char* Y, int No, int Nv, double c, double e) {
  const int64_t v = Nv, o = No, B = v * o, S = B * o;
  double* Ys = arena_alloc<double>(o + B + S + 1);
  double* Rj = Ys + o;
  double* Xj = Rj + B;
  sd::broadcast_two_index(Y, Ys, 1, No, false);
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, S, Xj);
    sd::own_result_slice(R, j, B, true, e, Rj);
    // Beta 1.0 keeps what own_result_slice left in Rj. With Nv = 3, No = 2, i = 1, the 3 x 2 block
    // at Xj + 6 times Ys lands at Rj + 3.
    for (int64_t i = 0; i < o; ++i) mulmm(Xj + B * i, Ys, Rj + v * i, Nv, No, 1, c, 1.0, 1, 1, 1);
    sd::write_slice(R, j, B, Rj);
  }
  arena_free(Ys);
}

}  // namespace qv
