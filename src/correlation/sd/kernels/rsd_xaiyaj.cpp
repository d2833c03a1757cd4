// Master only: R_ij = e R + c sum_a X_ai Y_aj.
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

// Maps a contraction over the first index of both factors onto one master_product call with a No x
// No result.
void rsd_XaiYaj(const char* R, const char* X, const char* Y, int No, int Nv, double c, double e) {
  // X^T Y: both are stored Nv x No and only X has code -1, so Nv is the inner dimension.
  sd::master_product(R, X, Y, No, Nv, No, Nv, No, Nv, No, c, e, -1, 1);
}

}  // namespace qv
