// R_ai += c sum_bjk X_bjik Y_abjk: one product per owned slice k.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/doubles_doubles.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/record_store.hpp"

namespace qv {

// Sums a contraction over k, each process handling the slices of X and Y that it owns. The partial
// sums build up in Rs, which is prepared before the loop and combined into R on the master after
// it.
void rsd_XbjikYabjk(const char* X, const char* Y, const char* R, int No, int Nv, double c) {
  sd::KernelTimers t(sd::kVvooo, "XbjikYabjk");
  const int64_t nr = int64_t{Nv} * No, sx = int64_t{Nv} * No * No, sy = int64_t{Nv} * Nv * No;
  double* Rs = arena_alloc<double>(nr + sx + sy + 1);
  double* Xs = Rs + nr;
  double* Ys = Xs + sx;
  sd::start_master_result(R, Rs, nr, 1.0, 0, false);
  for (int64_t s = 0; s < No; ++s) {
    if (!rsd_owns(s)) continue;
    sd::read_slice(X, s, sx, Xs);
    sd::read_slice(Y, s, sy, Ys);
    // The indices b and j are summed as one of length Nv * No: with Nv = 3, No = 2 this is (3 x
    // 6)(6 x 2).
    mulmm(Ys, Xs, Rs, Nv, Nv * No, No, c, 1.0, 1, 1, 1);
  }
  sd::finish_master_result(R, Rs, nr, 0, false);
  arena_free(Rs);
}

}  // namespace qv
