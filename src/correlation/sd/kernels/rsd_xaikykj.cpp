// R_aij = e R + c sum_k X_aik Y_kj: for result slice j every owned X slice k
// is added whole with the factor c Y_kj.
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

void rsd_XaikYkj(const char* R, const char* X, const char* Y, int No, int Nv, double c, double e) {
  const int64_t v = Nv, o = No, B = v * o;
  double* Ys = arena_alloc<double>(o * o + 2 * B + 1);
  double* Rj = Ys + o * o;
  double* Xk = Rj + B;
  sd::broadcast_two_index(Y, Ys, No, No, false);
  sd::for_result_slices(R, B, No, e, Rj, [&](int64_t j) {
    for (int64_t k = 0; k < o; ++k) {
      if (!rsd_owns(k)) continue;
      sd::read_slice(X, k, B, Xk);
      add(Rj, Xk, B, c * Ys[k + o * j]);
    }
  });
  arena_free(Ys);
}

}  // namespace qv
