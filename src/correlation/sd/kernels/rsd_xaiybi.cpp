// Master only: R_ab = e R + c sum_i X_ai Y_bi.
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

// Maps a contraction over the second index of both factors onto one master_product call with an Nv
// x Nv result.
void rsd_XaiYbi(const char* R, const char* X, const char* Y, int No, int Nv, double c, double e) {
  // X Y^T: the shapes given are the stored ones, Nv x No for both, although Y enters transposed.
  sd::master_product(R, X, Y, Nv, No, Nv, Nv, No, Nv, No, c, e, 1, -1);
}

}  // namespace qv
