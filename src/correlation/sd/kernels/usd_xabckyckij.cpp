// Three-virtual by three-occupied product R_abij += c sum_ck X_abck Y_ckij:
// Y slice j broadcast from its owner; each owned X slice k (pairs ab x c)
// multiplies the (c, i) block of Y at this k into R slice j.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <algorithm>
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/particle_hole.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

void usd_XabckYckij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nc, double c, int N4) {
  sd::KernelTimers t(sd::kVvvooo, "XabckYckij");
  const int64_t ab = int64_t{N4} * Nc, SR = ab * Ni, SX = ab * Nc, SY = int64_t{Nc} * Nj * Ni;
  double* Rj = arena_alloc<double>(SR + SY + SX + int64_t{Nc} * std::max(Ni, 1) + 1);
  double* Yj = Rj + SR;
  double* Xk = Yj + SY;
  double* block = Xk + SX;
  sd::for_result_slices(R, SR, Nj, 1.0, Rj, [&](int64_t j) {
    sd::broadcast_slice(Y, j, SY, Yj);
    for (int64_t k = 0; k < Nj; ++k) {
      if (!rsd_owns(k)) continue;
      sd::read_slice(X, k, SX, Xk);
      sd::get_block(Yj + int64_t{Nc} * k, block, Nc, Ni, 1, int64_t{Nc} * Nj);
      mulmm(Xk, block, Rj, static_cast<int>(ab), Nc, Ni, c, 1.0, 1, 1, 1);
    }
  });
  arena_free(Rj);
}

}  // namespace qv
