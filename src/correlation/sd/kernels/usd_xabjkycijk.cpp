// R_abci += c sum_jk X'_abjk Y_cijk: per result slice i each owned k adds
// c X'_k Y_k(c, i, .)^T (restricted: X' = 2X - X^T per pair block).
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/intermediates.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace sd {
void im_XabjkYcijk(const char* R, const char* X, const char* Y, int Nj, int Ni, int Nc, double c, int N4, bool adapt) {
  KernelTimers t(kVvvooo, "XabjkYcijk");
  const int64_t ab = int64_t{N4} * Nc, SR = ab * Nc, SX = ab * Nj, ci = int64_t{Nc} * Ni, SY = ci * Nj;
  double* Ri = arena_alloc<double>(SR + SX + SY + int64_t{Nc} * Nj + 1);
  double* Xk = Ri + SR;
  double* Yk = Xk + SX;
  double* B = Yk + SY;
  for_result_slices(R, SR, Ni, 1.0, Ri, [&](int64_t i) {
    for (int64_t k = 0; k < Ni; ++k) {
      if (!rsd_owns(k)) continue;
      read_slice(X, k, SX, Xk);
      if (adapt) two_minus_transpose(Xk, Nc, Nj);
      read_slice(Y, k, SY, Yk);
      get_block(Yk + int64_t{Nc} * i, B, Nc, Nj, 1, ci);  // [c, j] = Y_cijk
      mulmm(Xk, B, Ri, static_cast<int>(ab), Nj, Nc, c, 1.0, 1, -1, 1);
    }
  });
  arena_free(Ri);
}
}  // namespace sd

void usd_XabjkYcijk(const char* R, const char* X, const char* Y, int Nj, int Ni, int Nc, double c, int N4) {
  sd::im_XabjkYcijk(R, X, Y, Nj, Ni, Nc, c, N4, false);
}

}  // namespace qv
