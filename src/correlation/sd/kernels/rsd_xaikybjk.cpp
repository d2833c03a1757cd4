// R_abij = c sum_k (2 X_aik - X_aki)(2 Y_bjk - Y_bkj), overwritten.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/ionised.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/singles_products.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace sd {
// Forwards one contraction to ionised_pair with its last argument fixed to true; the parameter
// types declared here have to stay exact, because C++ takes a changed list as a different
// overload.
void ionised_pair(const char* R, const char* X, const char* Y, int No, int Nv, double c, bool single);
}  // namespace sd

void rsd_XaikYbjk(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  // R, X, Y, the dimensions and c pass through unchanged, in the same order.
  sd::ionised_pair(R, X, Y, No, Nv, c, true);
}

}  // namespace qv
