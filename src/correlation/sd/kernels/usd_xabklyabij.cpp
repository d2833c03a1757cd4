// Occupied four-index intermediate R_klij = e R_klij + c sum_ab X_abkl Y_abij
// by batches of result slices j, as many as fit: the batch's Y slices are
// broadcast from their owners (the restricted form replaces their pair
// blocks by 2P - P^T), each process forms X_l^T [Y_j ...] of its own X
// slices l (all of them in one product where they fit, else one by one) and
// places the (k, i) blocks into its copies, which are summed onto the owners.
// Every element is one product over ab whatever the batch: the same bits.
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
#include "runtime/message.hpp"

namespace qv {

namespace sd {

void pp_XabklYabij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb,
                   bool adapt) {
  KernelTimers t(kVvoooo, "XabklYabij");
  const int64_t ab = int64_t{Na} * Nb, S = ab * Ni, SR = int64_t{Ni} * Nj * Ni, ni = Ni;
  // The owned slices of X read once when they fit beside one result slice.
  const int64_t own = rsd_local_slices(Nj);
  const int64_t kept = batch_slices(S, SR + 2 * S + ni * ni * own + 1, own);
  const bool keep = own > 0 && kept >= own;
  const int64_t held = keep ? own : 1, rows = ni * held;
  const int64_t h = batch_slices(SR + S + rows * ni, held * S + 1, Nj);
  double* Xs = arena_alloc<double>(held * S + h * (SR + S + rows * ni) + 1);
  double* Rb = Xs + held * S;
  double* Yb = Rb + h * SR;
  double* G = Yb + h * S;  // [k (l), i (j)]
  if (keep)
    for (int64_t l = 0, q = 0; l < Nj; ++l)
      if (rsd_owns(l)) read_slice(X, l, S, Xs + S * q++);
  for (int64_t j0 = 0; j0 < Nj; j0 += h) {
    const int64_t n = std::min<int64_t>(h, Nj - j0), cols = ni * n;
    for (int64_t j = 0; j < n; ++j) {
      double* Rj = Rb + SR * j;
      double* Yj = Yb + S * j;
      if (rsd_owns(j0 + j)) {
        read_slice(Y, j0 + j, S, Yj);
        if (e == 0.0) {
          clear(Rj, SR, 0.0);
        } else {
          read_slice(R, j0 + j, SR, Rj);
          scale(Rj, SR, e);
        }
      } else {
        clear(Rj, SR, 0.0);
      }
      mpi_message(Yj, S, kMsgDouble, rsd_slice_owner(j0 + j), 'b');
      if (adapt) two_minus_transpose(Yj, Na, Ni);
    }
    // G holds the rows of the owned slices l (q-th at rows ni q) of one
    // product, or of the one just read.
    auto place = [&](int64_t l, int64_t q) {
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < ni; ++i)
          add(Rb + SR * j + ni * l + ni * Nj * i, G + ni * q + rows * (i + ni * j), ni, 1.0);
    };
    if (keep && own > 0)
      mulmm(Xs, Yb, G, static_cast<int>(rows), static_cast<int>(ab), static_cast<int>(cols), c, 0.0, -1, 1, 1);
    for (int64_t l = 0, q = 0; l < Nj; ++l) {
      if (!rsd_owns(l)) continue;
      if (!keep) {
        read_slice(X, l, S, Xs);
        mulmm(Xs, Yb, G, Ni, static_cast<int>(ab), static_cast<int>(cols), c, 0.0, -1, 1, 1);
      }
      place(l, keep ? q : 0);
      ++q;
    }
    for (int64_t j = 0; j < n; ++j) {
      reduce_to_owner(Rb + SR * j, SR, j0 + j);
      if (rsd_owns(j0 + j)) write_slice(R, j0 + j, SR, Rb + SR * j);
    }
  }
  arena_free(Xs);
}

}  // namespace sd

void usd_XabklYabij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb) {
  sd::pp_XabklYabij(R, X, Y, Ni, Nj, Na, c, e, Nb, false);
}

}  // namespace qv
