// Occupied four-index intermediate R_klij = e R_klij + c sum_ab X_abkl Y_abij:
// Y slice j is broadcast from its owner (the restricted form replaces its
// pair blocks by 2P - P^T), each process adds X_l^T Y_j of its own X slices
// l into the (k, i) block of its copy, the copies are summed onto the owner.
// The owned X slices are read once where they fit (each was read once per j),
// the same products.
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

namespace sd {

void pp_XabklYabij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb,
                   bool adapt) {
  KernelTimers t(kVvoooo, "XabklYabij");
  const int64_t ab = int64_t{Na} * Nb, S = ab * Ni, SR = int64_t{Ni} * Nj * Ni, ni = Ni;
  // The owned slices of X read once when they fit beside the rest.
  const int64_t own = rsd_local_slices(Nj), kept = batch_slices(S, SR + 2 * S + ni * ni + 1, own);
  const bool keep = own > 0 && kept >= own;
  const int64_t held = keep ? own : 1;
  double* Rj = arena_alloc<double>(SR + S + held * S + ni * ni + 1);
  double* Yj = Rj + SR;
  double* Xs = Yj + S;
  double* G = Xs + held * S;
  if (keep)
    for (int64_t l = 0, q = 0; l < Nj; ++l)
      if (rsd_owns(l)) read_slice(X, l, S, Xs + S * q++);
  for (int64_t j = 0; j < Nj; ++j) {
    if (rsd_owns(j)) {
      read_slice(Y, j, S, Yj);
      if (e == 0.0) {
        clear(Rj, SR, 0.0);
      } else {
        read_slice(R, j, SR, Rj);
        scale(Rj, SR, e);
      }
    } else {
      clear(Rj, SR, 0.0);
    }
    mpi_message(Yj, S, kMsgDouble, rsd_slice_owner(j), 'b');
    if (adapt) two_minus_transpose(Yj, Na, Ni);
    for (int64_t l = 0, q = 0; l < Nj; ++l) {
      if (!rsd_owns(l)) continue;
      const double* Xl = Xs + (keep ? S * q : 0);
      ++q;
      if (!keep) read_slice(X, l, S, Xs);
      mulmm(Xl, Yj, G, Ni, static_cast<int>(ab), Ni, c, 0.0, -1, 1, 1);  // [k, i]
      for (int64_t i = 0; i < ni; ++i) add(Rj + ni * l + ni * Nj * i, G + ni * i, ni, 1.0);
    }
    reduce_to_owner(Rj, SR, j);
    if (rsd_owns(j)) write_slice(R, j, SR, Rj);
  }
  arena_free(Rj);
}

}  // namespace sd

void usd_XabklYabij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb) {
  sd::pp_XabklYabij(R, X, Y, Ni, Nj, Na, c, e, Nb, false);
}

}  // namespace qv
