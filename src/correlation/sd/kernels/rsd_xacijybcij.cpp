// R_ab = e R + c sum_cij X_acij (2 Y_bcij - Y_cbij): R += c X_j Y'_j^T over
// (c, i) per owned slice j.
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

// Contracts two sliced records to one Nv x Nv matrix: each process adds the products of the slices
// it owns to its own Rs, and finish_master_result joins these partial sums into R, so a process
// that owns no slice still has to reach it.
void rsd_XacijYbcij(const char* X, const char* Y, const char* R, int No, int Nv, double c, double e) {
  sd::KernelTimers t(sd::kVvvoo, "XacijYbcij");
  const int64_t nr = int64_t{Nv} * Nv, sx = int64_t{Nv} * Nv * No, sy = int64_t{Nv} * Nv * No;
  double* Rs = arena_alloc<double>(nr + sx + sy + 1);
  double* Xs = Rs + nr;
  double* Ys = Xs + sx;
  sd::start_master_result(R, Rs, nr, e, 0, false);
  for (int64_t s = 0; s < No; ++s) {
    if (!rsd_owns(s)) continue;
    sd::read_slice(X, s, sx, Xs);
    sd::read_slice(Y, s, sy, Ys);
    sd::two_minus_transpose(Ys, Nv, No);
    // Each slice is taken as an Nv x (Nv No) matrix with (c, i) as column index: for Nv = 10, No =
    // 3, 10 x 30 times 30 x 10. Beta 1.0 keeps the earlier slices.
    mulmm(Xs, Ys, Rs, Nv, Nv * No, Nv, c, 1.0, 1, -1, 1);
  }
  sd::finish_master_result(R, Rs, nr, 0, false);
  arena_free(Rs);
}

}  // namespace qv
