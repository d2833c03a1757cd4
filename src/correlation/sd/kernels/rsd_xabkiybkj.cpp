// R_aij -= sum_bk X_abki Y_bkj: Y gathered, R held whole, each owned X slice i
// gives -X_i Y (rows a, columns j) into the rows i of R.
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

void rsd_XabkiYbkj(const char* R, const char* X, const char* Y, int No, int Nv) {
  const int64_t v = Nv, o = No, B = v * o, S = B * o, SX = v * v * o;
  double* Yf = arena_alloc<double>(2 * S + SX + B + 1);
  double* Rf = Yf + S;
  double* Xi = Rf + S;
  double* M = Xi + SX;
  sd::gather_voo(Y, No, Nv, Yf);
  sd::start_whole_voo(R, Rf, No, Nv);
  for (int64_t i = 0; i < o; ++i) {
    if (!rsd_owns(i)) continue;
    sd::read_slice(X, i, SX, Xi);
    mulmm(Xi, Yf, M, Nv, static_cast<int>(B), No, -1.0, 0.0, 1, 1, 1);  // [a, j]
    for (int64_t j = 0; j < o; ++j) add(Rf + v * (i + o * j), M + v * j, v, 1.0);
  }
  sd::finish_whole_voo(R, Rf, No, Nv);
  arena_free(Yf);
}

}  // namespace qv
