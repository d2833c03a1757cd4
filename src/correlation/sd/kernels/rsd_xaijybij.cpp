// R_ab = c sum_ij H_aij Y_bij, H gathered from X: R += c H_..j Y_j^T per owned
// slice j; R overwritten.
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

void rsd_XaijYbij(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  const int64_t v = Nv, o = No, B = v * o, S = B * o;
  double* H = arena_alloc<double>(S + v * v + B + 1);
  double* Rs = H + S;
  double* Yj = Rs + v * v;
  sd::gather_voo_h(X, No, Nv, H);
  clear(Rs, v * v, 0.0);
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(Y, j, B, Yj);
    mulmm(H + B * j, Yj, Rs, Nv, No, Nv, c, 1.0, 1, -1, 1);
  }
  sd::finish_master_result(R, Rs, v * v, 0, false);
  arena_free(H);
}

}  // namespace qv
