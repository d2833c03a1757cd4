// Master only: R_i += c sum_a X_ai Y_a.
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
// Expresses a matrix-vector contraction as a general master_product call with a result one column
// wide.
void master_product(const char* R, const char* X, const char* Y, int n, int k, int m, int rowsX, int colsX, int rowsY,
                    int colsY, double c, double beta, int codeX, int codeY);
}  // namespace sd

void rsd_XaiYa(const char* X, const char* Y, const char* R, int No, int Nv, double c) {
  // R comes last in this function but first in master_product; all three are const char*, so a
  // swap would still compile. X is stored Nv x No and code -1 transposes it; beta 1.0 adds to R.
  sd::master_product(R, X, Y, No, Nv, 1, Nv, No, Nv, 1, c, 1.0, -1, 1);
}

}  // namespace qv
