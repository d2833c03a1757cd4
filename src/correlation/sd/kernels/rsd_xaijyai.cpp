// R_j = e R_j + c sum_ai (2 X_aij - X_aji) Y_ai from the owned slices j (dot
// products over a), summed onto the master.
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

void rsd_XaijYai(const char* X, const char* Y, const char* R, int No, int Nv, double c, double e) {
  const int64_t v = Nv, o = No, S = v * o;
  double* Ys = arena_alloc<double>(S + o + S + 1);
  double* Rs = Ys + S;
  double* Xj = Rs + o;
  sd::broadcast_two_index(Y, Ys, Nv, No, false);
  sd::start_master_result(R, Rs, o, e, 0, false);
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, S, Xj);
    for (int64_t i = 0; i < o; ++i) {
      Rs[j] += 2.0 * c * dot(Xj + v * i, Ys + v * i, v);
      Rs[i] -= c * dot(Xj + v * i, Ys + v * j, v);
    }
  }
  sd::finish_master_result(R, Rs, o, 0, false);
  arena_free(Ys);
}

}  // namespace qv
