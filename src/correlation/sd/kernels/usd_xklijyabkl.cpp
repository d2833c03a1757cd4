// Hole-hole ladder with the occupied intermediate transposed,
// R_abij += c sum_kl X_klij Y_abkl: X slice j is broadcast from its owner,
// each process adds the products of its Y slices l, the partial slices are
// summed onto the owner of j.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/pair_pair.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"

namespace qv {

void usd_XklijYabkl(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb) {
  sd::KernelTimers t(sd::kVvoooo, "XklijYabkl");
  const int64_t ab = int64_t{Na} * Nb, S = ab * Ni, SX = int64_t{Ni} * Nj * Ni, ni = Ni;
  double* Rj = arena_alloc<double>(2 * S + SX + ni * ni + 1);
  double* Yl = Rj + S;
  double* Xj = Yl + S;
  double* block = Xj + SX;
  for (int64_t j = 0; j < Nj; ++j) {
    if (rsd_owns(j)) {
      sd::read_slice(R, j, S, Rj);
      sd::read_slice(X, j, SX, Xj);
    } else {
      clear(Rj, S, 0.0);
    }
    mpi_message(Xj, SX, kMsgDouble, rsd_slice_owner(j), 'b');
    for (int64_t l = 0; l < Nj; ++l) {
      if (!rsd_owns(l)) continue;
      sd::read_slice(Y, l, S, Yl);
      sd::get_block(Xj + ni * l, block, ni, ni, 1, ni * Nj);  // [k, i] = X_klij
      mulmm(Yl, block, Rj, static_cast<int>(ab), Ni, Ni, c, 1.0, 1, 1, 1);
    }
    sd::reduce_to_owner(Rj, S, j);
    if (rsd_owns(j)) sd::write_slice(R, j, S, Rj);
  }
  arena_free(Rj);
}

}  // namespace qv
