// R_ai += c sum_bcj X_abcj Y_cbij per owned slice j: the Y blocks (stored cb)
// and, for mode -1, the X blocks (stored ba) are turned to bc and ab first.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/doubles_doubles.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "correlation/sd/records/excited_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void usd_XabcjYcbij(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, int Nb, int Nc, int mode) {
  sd::KernelTimers t(sd::kVvvoo, "XabcjYcbij");
  const int64_t nr = int64_t{Na} * Ni, sx = int64_t{Na} * Nb * Nc, sy = int64_t{Nc} * Nb * Ni;
  double* Rs = arena_alloc<double>(nr + 2 * sx + 2 * sy + 1);
  double* Xs = Rs + nr;
  double* Ys = Xs + sx;
  double* T = Ys + sy;
  double* Xt = T + sy;
  sd::start_master_result(R, Rs, nr, 1.0, 0, false);
  for (int64_t s = 0; s < Nj; ++s) {
    if (!rsd_owns(s)) continue;
    sd::read_slice(X, s, sx, Xs);
    sd::read_slice(Y, s, sy, Ys);
    const int64_t bc = int64_t{Nb} * Nc, ab = int64_t{Na} * Nb;
    for (int64_t i = 0; i < Ni; ++i) sd::get_block(Ys + bc * i, T + bc * i, Nb, Nc, Nc, 1);  // [b, c]
    const double* x = Xs;
    if (mode == -1) {
      for (int64_t cc = 0; cc < Nc; ++cc) sd::get_block(Xs + ab * cc, Xt + ab * cc, Na, Nb, Nb, 1);
      x = Xt;
    }
    mulmm(x, T, Rs, Na, static_cast<int>(bc), Ni, c, 1.0, 1, 1, 1);
  }
  sd::finish_master_result(R, Rs, nr, 0, false);
  arena_free(Rs);
}

}  // namespace qv
