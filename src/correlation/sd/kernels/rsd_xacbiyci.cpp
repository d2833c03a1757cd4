// R_ab = sum_ci (2 X_acbi - X_cabi) Y_ci: per owned slice i the (a, c) blocks
// become 2P - P^T and each gives column b of R; R is overwritten.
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

void rsd_XacbiYci(const char* X, const char* Y, const char* R, int No, int Nv) {
  const int64_t v = Nv, B = v * v, S = B * v, ny = v * No;
  double* Ys = arena_alloc<double>(ny + B + S + 1);
  double* Rs = Ys + ny;
  double* Xi = Rs + B;
  sd::broadcast_two_index(Y, Ys, Nv, No, false);
  clear(Rs, B, 0.0);
  for (int64_t i = 0; i < No; ++i) {
    if (!rsd_owns(i)) continue;
    sd::read_slice(X, i, S, Xi);
    sd::two_minus_transpose(Xi, v, v);
    for (int64_t b = 0; b < v; ++b) mulmm(Xi + B * b, Ys + v * i, Rs + v * b, Nv, Nv, 1, 1.0, 1.0, 1, 1, 1);
  }
  sd::finish_master_result(R, Rs, B, 0, false);
  arena_free(Ys);
}

}  // namespace qv
