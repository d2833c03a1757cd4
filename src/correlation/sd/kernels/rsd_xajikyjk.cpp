// R_ai += c sum_jk (2 X_ajik - X_ajki) Y_jk: per owned slice k and block
// B = X_..ik, R_.i += 2c B Y_.k and R_.k -= c B Y_.i.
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

void rsd_XajikYjk(const char* X, const char* Y, const char* R, int No, int Nv, double c) {
  const int64_t v = Nv, o = No, B = v * o, S = B * o;
  double* Ys = arena_alloc<double>(o * o + B + S + 1);
  double* Rs = Ys + o * o;
  double* Xk = Rs + B;
  sd::broadcast_two_index(Y, Ys, No, No, false);
  sd::start_master_result(R, Rs, B, 1.0, 0, false);
  for (int64_t k = 0; k < o; ++k) {
    if (!rsd_owns(k)) continue;
    sd::read_slice(X, k, S, Xk);
    for (int64_t i = 0; i < o; ++i) {
      mulmm(Xk + B * i, Ys + o * k, Rs + v * i, Nv, No, 1, 2.0 * c, 1.0, 1, 1, 1);
      mulmm(Xk + B * i, Ys + o * i, Rs + v * k, Nv, No, 1, -c, 1.0, 1, 1, 1);
    }
  }
  sd::finish_master_result(R, Rs, B, 0, false);
  arena_free(Ys);
}

}  // namespace qv
