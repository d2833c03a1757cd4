// Hole-hole ladder R_abij += c sum_kl X_ijkl Y_abkl: for each result slice j
// every process adds the products of the X and Y slices l it owns, and the
// partial slices are summed onto the owner of j.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <algorithm>
#include <cstdint>

#include "control/runtime/arena.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/pair_pair.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

void usd_XijklYabkl(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb) {
  sd::KernelTimers t(sd::kVvoooo, "XijklYabkl");
  const int64_t ab = int64_t{Na} * Nb, S = ab * Ni, SX = int64_t{Ni} * Nj * Ni, ni = Ni;
  double* Rj = arena_alloc<double>(2 * S + SX + ni * ni + 1);
  double* Yl = Rj + S;
  double* Xl = Yl + S;
  double* block = Xl + SX;
  for (int64_t j = 0; j < Nj; ++j) {
    if (rsd_owns(j))
      sd::read_slice(R, j, S, Rj);
    else
      clear(Rj, S, 0.0);
    for (int64_t l = 0; l < Nj; ++l) {
      if (!rsd_owns(l)) continue;
      sd::read_slice(Y, l, S, Yl);
      sd::read_slice(X, l, SX, Xl);
      sd::get_block(Xl + ni * j, block, ni, ni, 1, ni * Nj);  // [i, k] = X_ijkl
      mulmm(Yl, block, Rj, static_cast<int>(ab), Ni, Ni, c, 1.0, 1, -1, 1);
    }
    sd::reduce_to_owner(Rj, S, j);
    if (rsd_owns(j)) sd::write_slice(R, j, S, Rj);
  }
  arena_free(Rj);
}

}  // namespace qv
