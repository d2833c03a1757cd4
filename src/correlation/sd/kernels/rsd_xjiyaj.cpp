// Master only: R_ai = e R + c sum_j Y_aj X_ji (mode -1: X_ij).
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/singles_products.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "correlation/sd/kernels/two_index.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

void rsd_XjiYaj(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e) {
  sd::master_product(R, Y, X, Nv, No, No, Nv, No, No, No, c, e, 1, mode == -1 ? -1 : 1);
}

}  // namespace qv
