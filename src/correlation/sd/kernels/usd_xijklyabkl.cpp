// Hole-hole ladder R_abij += c sum_kl X_ijkl Y_abkl: for each result slice j
// every process adds the products of the X and Y slices l it owns, and the
// partial slices are summed onto the owner of j. The owned X and Y slices
// are read once where they fit (each was read once per j), the same products.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <algorithm>
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/pair_pair.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

void usd_XijklYabkl(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb) {
  sd::KernelTimers t(sd::kVvoooo, "XijklYabkl");
  const int64_t ab = int64_t{Na} * Nb, S = ab * Ni, SX = int64_t{Ni} * Nj * Ni, ni = Ni;
  // The owned slices of X and Y read once when they fit beside the rest.
  const int64_t own = rsd_local_slices(Nj), kept = sd::batch_slices(S + SX, 2 * S + SX + ni * ni + 1, own);
  const bool keep = own > 0 && kept >= own;
  const int64_t held = keep ? own : 1;
  double* Rj = arena_alloc<double>(S + held * (S + SX) + ni * ni + 1);
  double* Ys = Rj + S;
  double* Xs = Ys + held * S;
  double* block = Xs + held * SX;
  if (keep)
    for (int64_t l = 0, q = 0; l < Nj; ++l)
      if (rsd_owns(l)) {
        sd::read_slice(Y, l, S, Ys + q * S);
        sd::read_slice(X, l, SX, Xs + q * SX);
        ++q;
      }
  for (int64_t j = 0; j < Nj; ++j) {
    if (rsd_owns(j))
      sd::read_slice(R, j, S, Rj);
    else
      clear(Rj, S, 0.0);
    for (int64_t l = 0, q = 0; l < Nj; ++l) {
      if (!rsd_owns(l)) continue;
      const double* Yl = Ys + (keep ? q * S : 0);
      const double* Xl = Xs + (keep ? q * SX : 0);
      ++q;
      if (!keep) {
        sd::read_slice(Y, l, S, Ys);
        sd::read_slice(X, l, SX, Xs);
      }
      sd::get_block(Xl + ni * j, block, ni, ni, 1, ni * Nj);  // [i, k] = X_ijkl
      mulmm(Yl, block, Rj, static_cast<int>(ab), Ni, Ni, c, 1.0, 1, -1, 1);
    }
    sd::reduce_to_owner(Rj, S, j);
    if (rsd_owns(j)) sd::write_slice(R, j, S, Rj);
  }
  arena_free(Rj);
}

}  // namespace qv
