// vvo intermediate from a vvvo X and the voo Y (gathered by reduction): mode 0
// R_abi = sum_cj X_cabj Y_cij, else sum_cj [X_acbj (2 Y_cji - Y_cij) - X_cabj Y_cji];
// R held whole, summed onto the master and broadcast, owners write.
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

void rsd_XcabjYcij(const char* X, const char* Y, const char* R, int No, int Nv, int mode) {
  const int64_t v = Nv, o = No, B = v * v, SR = B * o, SX = B * v, SY = v * o * o;
  double* Yf = arena_alloc<double>(SY + SR + SX + 4 * v * o + 1);
  double* F = Yf + SY;
  double* Xj = F + SR;
  double* P = Xj + SX;   // [c, i] = Y_cij
  double* Q = P + v * o;  // [c, i] = Y_cji
  double* M = Q + v * o;  // [c, i] = 2 Y_cji - Y_cij
  double* W = M + v * o;  // [a, i] products
  sd::gather_by_reduction(Y, v * o, No, Yf, 0, false);
  clear(F, SR, 0.0);
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, SX, Xj);
    copy(P, Yf + v * o * j, v * o);
    sd::get_block(Yf + v * j, Q, v, o, 1, v * o);
    if (mode == 0) {
      mulmm(Xj, P, F, static_cast<int>(B), Nv, No, 1.0, 1.0, -1, 1, 1);
      continue;
    }
    mulmm(Xj, Q, F, static_cast<int>(B), Nv, No, -1.0, 1.0, -1, 1, 1);
    for (int64_t x = 0; x < v * o; ++x) M[x] = 2.0 * Q[x] - P[x];
    for (int64_t b = 0; b < v; ++b) {
      mulmm(Xj + B * b, M, W, Nv, Nv, No, 1.0, 0.0, 1, 1, 1);
      for (int64_t i = 0; i < o; ++i) add(F + v * b + B * i, W + v * i, v, 1.0);
    }
  }
  mpi_message(F, SR, kMsgDouble, 0, '+');
  mpi_message(F, SR, kMsgDouble, 0, 'b');
  for (int64_t i = 0; i < o; ++i)
    if (rsd_owns(i)) sd::write_slice(R, i, B, F + B * i);
  arena_free(Yf);
}

}  // namespace qv
