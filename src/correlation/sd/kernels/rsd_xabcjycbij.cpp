// R_ai += c sum_bcj X'_abcj Y_cbij per owned slice j: the (a, b) blocks of X
// become 2P - P^T (mode >= 0) or 2P^T - P, the (c, b) blocks of Y are turned.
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

void rsd_XabcjYcbij(const char* X, const char* Y, const char* R, int No, int Nv, int mode, double c) {
  sd::KernelTimers t(sd::kVvvoo, "XabcjYcbij");
  const int64_t v = Nv, B = v * v, nr = v * No, sx = B * v, sy = B * No;
  double* Rs = arena_alloc<double>(nr + sx + 2 * sy + 1);
  double* Xs = Rs + nr;
  double* Ys = Xs + sx;
  double* T = Ys + sy;
  sd::start_master_result(R, Rs, nr, 1.0, 0, false);
  for (int64_t j = 0; j < No; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, sx, Xs);
    sd::read_slice(Y, j, sy, Ys);
    for (int64_t cc = 0; cc < v; ++cc) {
      double* P = Xs + B * cc;
      if (mode >= 0)
        tposm(P, P, Nv, 2.0, -1.0);
      else
        tposm(P, P, Nv, -1.0, 2.0);
    }
    for (int64_t i = 0; i < No; ++i) sd::get_block(Ys + B * i, T + B * i, v, v, v, 1);  // [b, c]
    mulmm(Xs, T, Rs, Nv, static_cast<int>(B), No, c, 1.0, 1, 1, 1);
  }
  sd::finish_master_result(R, Rs, nr, 0, false);
  arena_free(Rs);
}

}  // namespace qv
