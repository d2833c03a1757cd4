// R_b = c sum_ajk (2 X_abjk - X_bajk) Y_ajk: Y gathered, each owned X slice k
// adapted block by block; R overwritten.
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

// Each process works through the X slices k it owns and accumulates its share of the v-long result
// in Rs, which the closing call brings together in the record R on the master.
void rsd_XabjkYajk(const char* Y, const char* X, const char* R, int No, int Nv, double c) {
  const int64_t v = Nv, o = No, B = v * v, S = B * o, SY = v * o * o;
  double* Yf = arena_alloc<double>(SY + v + S + 1);
  double* Rs = Yf + SY;
  double* Xk = Rs + v;
  sd::gather_voo(Y, No, Nv, Yf);
  // The products below add with factor 1.0, so Rs needs a zero start, also on processes owning no
  // slice.
  clear(Rs, v, 0.0);
  for (int64_t k = 0; k < o; ++k) {
    if (!rsd_owns(k)) continue;
    sd::read_slice(X, k, S, Xk);
    sd::two_minus_transpose(Xk, Nv, No);
    // The -1 turns the adapted block, so the sum runs over a and leaves b. With o = 3, j = 1, k =
    // 2 the Y column starts at 7v.
    for (int64_t j = 0; j < o; ++j) mulmm(Xk + B * j, Yf + v * (j + o * k), Rs, Nv, Nv, 1, c, 1.0, -1, 1, 1);
  }
  sd::finish_master_result(R, Rs, v, 0, false);
  arena_free(Yf);
}

}  // namespace qv
