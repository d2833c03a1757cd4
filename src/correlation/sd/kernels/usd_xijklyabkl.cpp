// Hole-hole ladder R_abij += c sum_kl X_ijkl Y_abkl by batches of result
// slices j, as many as fit: every process adds Y_(ab),(kl) X_(kl),(ij) over
// the slices l it owns, all of them in one product (inner extent Ni times
// the owned slices) where they fit, else one by one, and the partial slices
// are summed onto the owners of j.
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
  // The owned slices of X and Y read once when they fit beside one result slice.
  const int64_t own = rsd_local_slices(Nj);
  const int64_t kept = sd::batch_slices(S + SX + ni * ni, 2 * S + SX + ni * ni + 1, own);
  const bool keep = own > 0 && kept >= own;
  const int64_t held = keep ? own : 1, rows = ni * held;
  const int64_t h = sd::batch_slices(S + rows * ni, held * (S + SX) + 1, Nj);
  double* Ys = arena_alloc<double>(held * (S + SX) + h * (S + rows * ni) + 1);
  double* Xs = Ys + held * S;
  double* Rb = Xs + held * SX;
  double* Bk = Rb + h * S;  // [k (l), i (j)] = X_ijkl
  if (keep)
    for (int64_t l = 0, q = 0; l < Nj; ++l)
      if (rsd_owns(l)) {
        sd::read_slice(Y, l, S, Ys + q * S);
        sd::read_slice(X, l, SX, Xs + q * SX);
        ++q;
      }
  for (int64_t j0 = 0; j0 < Nj; j0 += h) {
    const int64_t n = std::min<int64_t>(h, Nj - j0);
    for (int64_t j = 0; j < n; ++j) {
      if (rsd_owns(j0 + j))
        sd::read_slice(R, j0 + j, S, Rb + S * j);
      else
        clear(Rb + S * j, S, 0.0);
    }
    // The X blocks of held slices q (rows ni q) for every column (i, j).
    auto gather = [&](int64_t q, int64_t r) {
      const double* x = Xs + q * SX;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < ni; ++i)
          for (int64_t k = 0; k < ni; ++k) Bk[ni * r + k + rows * (i + ni * j)] = x[i + ni * (j0 + j) + ni * Nj * k];
    };
    if (keep) {
      for (int64_t q = 0; q < own; ++q) gather(q, q);
      if (own > 0)
        mulmm(Ys, Bk, Rb, static_cast<int>(ab), static_cast<int>(rows), static_cast<int>(ni * n), c, 1.0, 1, 1, 1);
    } else {
      for (int64_t l = 0; l < Nj; ++l) {
        if (!rsd_owns(l)) continue;
        sd::read_slice(Y, l, S, Ys);
        sd::read_slice(X, l, SX, Xs);
        gather(0, 0);
        mulmm(Ys, Bk, Rb, static_cast<int>(ab), Ni, static_cast<int>(ni * n), c, 1.0, 1, 1, 1);
      }
    }
    for (int64_t j = 0; j < n; ++j) {
      sd::reduce_to_owner(Rb + S * j, S, j0 + j);
      if (rsd_owns(j0 + j)) sd::write_slice(R, j0 + j, S, Rb + S * j);
    }
  }
  arena_free(Ys);
}

}  // namespace qv
