// R_aij += sum_bk X_abik (2 Y_bkj - Y_bjk): Y gathered as H, R held whole,
// each owned X slice k adds X_(..i) H_(.k.) into the rows i of R.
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

namespace sd {
void start_whole_voo(const char* R, double* full, int No, int Nv);
void finish_whole_voo(const char* R, double* full, int No, int Nv);
}  // namespace sd

void rsd_XabikYbkj(const char* R, const char* X, const char* Y, int No, int Nv) {
  const int64_t v = Nv, o = No, B = v * o, S = B * o, SX = v * v * o;
  double* H = arena_alloc<double>(2 * S + SX + 2 * B + 1);
  double* Rf = H + S;
  double* Xk = Rf + S;
  double* Hk = Xk + SX;
  double* M = Hk + B;
  sd::gather_voo_h(Y, No, Nv, H);
  sd::start_whole_voo(R, Rf, No, Nv);
  for (int64_t k = 0; k < o; ++k) {
    if (!rsd_owns(k)) continue;
    sd::read_slice(X, k, SX, Xk);
    sd::get_block(H + v * k, Hk, v, o, 1, B);  // [b, j] = H_bkj
    for (int64_t i = 0; i < o; ++i) {
      mulmm(Xk + v * v * i, Hk, M, Nv, Nv, No, 1.0, 0.0, 1, 1, 1);  // [a, j]
      for (int64_t j = 0; j < o; ++j) add(Rf + v * (i + o * j), M + v * j, v, 1.0);
    }
  }
  sd::finish_whole_voo(R, Rf, No, Nv);
  arena_free(H);
}

}  // namespace qv
