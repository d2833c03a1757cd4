// R_ji = sum_ak (2 X_aikj - X_aijk) Y_ak without transposing the slices: per
// block B = X_..kj, S_.j += 2 B^T Y_.k and S_.k -= B^T Y_.j; R = S^T on the master.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/singles_products.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "correlation/sd/kernels/two_index.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void rsd_XaikjYak(const char* X, const char* Y, const char* R, int No, int Nv) {
  const int64_t v = Nv, o = No, B = v * o, S = B * o;
  double* Ys = arena_alloc<double>(B + o * o + S + 1);
  double* Ss = Ys + B;
  double* Xj = Ss + o * o;
  sd::broadcast_two_index(Y, Ys, Nv, No, false);
  clear(Ss, o * o, 0.0);
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, S, Xj);
    for (int64_t k = 0; k < o; ++k) {
      mulmm(Xj + B * k, Ys + v * k, Ss + o * j, No, Nv, 1, 2.0, 1.0, -1, 1, 1);
      mulmm(Xj + B * k, Ys + v * j, Ss + o * k, No, Nv, 1, -1.0, 1.0, -1, 1, 1);
    }
  }
  sd::finish_master_result(R, Ss, o * o, No, true);
  arena_free(Ys);
}

}  // namespace qv
