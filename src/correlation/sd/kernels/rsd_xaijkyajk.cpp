// R_i += c sum_ajk X_aijk (2 Y_ajk - Y_akj): Y gathered whole, each owned X
// slice k multiplied block by block.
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

// Contracts a four-index record with a three-index one to a vector of length No, added to R
// (factor 1.0 on the old values); each process sums over its own slices k before the partial
// vectors are joined.
void rsd_XaijkYajk(const char* Y, const char* X, const char* R, int No, int Nv, double c) {
  const int64_t v = Nv, o = No, B = v * o, S = B * o;
  double* Yf = arena_alloc<double>(S + o + S + 1);
  double* Rs = Yf + S;
  double* Xk = Rs + o;
  // The exchange term needs Y_akj for every j, which lies outside slice k of Y, so owned slices
  // alone would not do.
  sd::gather_voo(Y, No, Nv, Yf);
  sd::start_master_result(R, Rs, o, 1.0, 0, false);
  for (int64_t k = 0; k < o; ++k) {
    if (!rsd_owns(k)) continue;
    sd::read_slice(X, k, S, Xk);
    for (int64_t j = 0; j < o; ++j) {
      mulmm(Xk + B * j, Yf + v * (j + o * k), Rs, No, Nv, 1, 2.0 * c, 1.0, -1, 1, 1);
      // Same X block, with j and k swapped in Y: for Nv = 4, No = 3, j = 1, k = 2 the offsets are
      // 28 above and 20 here.
      mulmm(Xk + B * j, Yf + v * (k + o * j), Rs, No, Nv, 1, -c, 1.0, -1, 1, 1);
    }
  }
  sd::finish_master_result(R, Rs, o, 0, false);
  arena_free(Yf);
}

}  // namespace qv
