// Master only: R_ai = e R + c sum_j Y_aj X_ji (mode -1: X_ij).
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/singles_products.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "correlation/sd/kernels/two_index.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void rsd_XjiYaj(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e) {
  sd::master_product(R, Y, X, Nv, No, No, Nv, No, No, No, c, e, 1, mode == -1 ? -1 : 1);
}

}  // namespace qv
