// R_aij -= sum_bk X_abkj Y_bik: Y gathered with its occupied pair exchanged,
// one product per owned slice j of X and R.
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

void rsd_XabkjYbik(const char* R, const char* X, const char* Y, int No, int Nv) {
  const int64_t v = Nv, o = No, B = v * o, S = B * o, SX = v * v * o;
  double* Yf = arena_alloc<double>(2 * S + SX + B + 1);
  double* Yc = Yf + S;  // Yc[b, k, i] = Y_bik
  double* Xj = Yc + S;
  double* Rj = Xj + SX;
  sd::gather_voo(Y, No, Nv, Yf);
  for (int64_t k = 0; k < o; ++k)
    for (int64_t i = 0; i < o; ++i) copy(Yc + v * (k + o * i), Yf + v * (i + o * k), v);
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, SX, Xj);
    sd::read_slice(R, j, B, Rj);
    mulmm(Xj, Yc, Rj, Nv, static_cast<int>(B), No, -1.0, 1.0, 1, 1, 1);
    sd::write_slice(R, j, B, Rj);
  }
  arena_free(Yf);
}

}  // namespace qv
