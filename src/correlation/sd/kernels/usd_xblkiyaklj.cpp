// R_abij += c sum_kl X_blki Y_aklj (l of extent Ni, k of Nj): Y slice j is
// broadcast and rearranged to rows a, columns (l, k) like the columns of
// the X slices i, so each owned X slice i gives one product into R block i.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/particle_hole.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

void usd_XblkiYaklj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb) {
  sd::KernelTimers t(sd::kVvoooo, "XalikYbkjl");
  const int64_t lk = int64_t{Ni} * Nj, BR = int64_t{Na} * Nb, SR = BR * Ni, SY = Na * lk, SX = Nb * lk;
  double* Rj = arena_alloc<double>(SR + 2 * SY + SX + 1);
  double* Yj = Rj + SR;
  double* Yr = Yj + SY;  // Yr[a + Na l + Na Ni k] = Y_aklj
  double* Xi = Yr + SY;
  sd::for_result_slices(R, SR, Nj, 1.0, Rj, [&](int64_t j) {
    sd::broadcast_slice(Y, j, SY, Yj);
    for (int64_t l = 0; l < Ni; ++l)
      sd::put_block(Yr + int64_t{Na} * l, Yj + int64_t{Na} * Nj * l, Na, Nj, 1, int64_t{Na} * Ni);
    for (int64_t i = 0; i < Ni; ++i) {
      if (!rsd_owns(i)) continue;
      sd::read_slice(X, i, SX, Xi);
      mulmm(Yr, Xi, Rj + BR * i, Na, static_cast<int>(lk), Nb, c, 1.0, 1, -1, 1);
    }
  });
  arena_free(Rj);
}

}  // namespace qv
