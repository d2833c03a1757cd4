// Particle-particle ladder R_abij += c sum_cd X_abcd Y_cdij (X sliced over
// d, Y and R over j). Batches of j are broadcast as large as the arena
// allows; each process applies its own X slices d to the whole batch and the
// partial results are summed onto the owners of j. With tri only the blocks
// i <= j are formed, i < j with twice the factor: a pair symmetrisation
// afterwards gives every block at half the work.
//
// Tests: tests/correlation/sd/kernels_test.cpp (dense reference, 1, 2, 3, 5
// processes, small arenas for many batches).
#include <algorithm>
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/pair_pair.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"

namespace qv {

void usd_XabcdYcdij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb, int tri) {
  sd::KernelTimers t(sd::kVvvvoo, "XabcdYcdij");
  const int64_t ab = int64_t{Na} * Nb, S = ab * Ni, SX = ab * Na;
  const int64_t h = sd::batch_slices(2 * S, SX + int64_t{Na} * Nj, Nj);
  double* Rs = arena_alloc<double>(2 * h * S + SX + int64_t{Na} * std::max(Ni, 1) + 1);
  double* Ys = Rs + h * S;
  double* Xd = Ys + h * S;
  double* block = Xd + SX;
  auto columns = [&](int64_t j) { return tri != 0 ? std::min<int64_t>(j + 1, Ni) : int64_t{Ni}; };
  for (int64_t j0 = 0; j0 < Nj; j0 += h) {
    const int64_t hb = std::min<int64_t>(h, Nj - j0);
    for (int64_t b = 0; b < hb; ++b) {
      const int64_t j = j0 + b, len = ab * columns(j);
      if (rsd_owns(j)) {
        sd::read_slice(Y, j, S, Ys + b * S, len);
        sd::read_slice(R, j, S, Rs + b * S, len);
      } else {
        clear(Rs + b * S, len, 0.0);
      }
      mpi_message(Ys + b * S, len, kMsgDouble, rsd_slice_owner(j), 'b');
    }
    for (int64_t d = 0; d < Nb; ++d) {
      if (!rsd_owns(d)) continue;
      sd::read_slice(X, d, SX, Xd);
      for (int64_t b = 0; b < hb; ++b) {
        const int64_t j = j0 + b, ncol = columns(j);
        sd::get_block(Ys + b * S + Na * d, block, Na, ncol, 1, ab);
        if (tri != 0)
          for (int64_t i = 0; i < ncol && i < j; ++i) scale(block + Na * i, Na, 2.0);
        mulmm(Xd, block, Rs + b * S, static_cast<int>(ab), Na, static_cast<int>(ncol), c, 1.0, 1, 1, 1);
      }
    }
    for (int64_t b = 0; b < hb; ++b) {
      const int64_t j = j0 + b, len = ab * columns(j);
      sd::reduce_to_owner(Rs + b * S, len, j);
      if (rsd_owns(j)) sd::write_slice(R, j, S, Rs + b * S, len);
    }
  }
  arena_free(Rs);
}

}  // namespace qv
