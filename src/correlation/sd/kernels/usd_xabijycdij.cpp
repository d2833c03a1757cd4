// Four-virtual intermediate R_abcd (=) c sum_ij Y_abij X_cdij, R sliced over
// d and kept by its owners: batches of j slices of X and Y are broadcast to
// all, each process updates only its own R slices, no reduction. The
// restricted form first replaces X's pair blocks by 2P - P^T.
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

void pp_XabijYcdij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nc, double c, double e, int Nd,
                   bool adapt) {
  KernelTimers t(kVvvvoo, "XabijYcdij");
  const int64_t cd = int64_t{Nc} * Nd, S = cd * Ni, SR = cd * Nc;
  const int64_t h = batch_slices(2 * S, SR + int64_t{Nc} * Nj, Nj);
  double* Rd = arena_alloc<double>(SR + 2 * h * S + int64_t{Nc} * std::max(Ni, 1) + 1);
  double* Xs = Rd + SR;
  double* Ys = Xs + h * S;
  double* block = Ys + h * S;
  if (e == 0.0) {
    clear(Rd, SR, 0.0);
    for (int64_t d = 0; d < Nd; ++d)
      if (rsd_owns(d)) write_slice(R, d, SR, Rd);
  }
  for (int64_t j0 = 0; j0 < Nj; j0 += h) {
    const int64_t hb = std::min<int64_t>(h, Nj - j0);
    for (int64_t b = 0; b < hb; ++b) {
      const int64_t j = j0 + b;
      if (rsd_owns(j)) {
        read_slice(X, j, S, Xs + b * S);
        read_slice(Y, j, S, Ys + b * S);
      }
      mpi_message(Xs + b * S, S, kMsgDouble, rsd_slice_owner(j), 'b');
      mpi_message(Ys + b * S, S, kMsgDouble, rsd_slice_owner(j), 'b');
      if (adapt) two_minus_transpose(Xs + b * S, Nc, Ni);
    }
    for (int64_t d = 0; d < Nd; ++d) {
      if (!rsd_owns(d)) continue;
      read_slice(R, d, SR, Rd);
      for (int64_t b = 0; b < hb; ++b) {
        get_block(Xs + b * S + Nc * d, block, Nc, Ni, 1, cd);
        mulmm(Ys + b * S, block, Rd, static_cast<int>(cd), Ni, Nc, c, 1.0, 1, -1, 1);
      }
      write_slice(R, d, SR, Rd);
    }
  }
  arena_free(Rd);
}

}  // namespace sd

void usd_XabijYcdij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nc, double c, double e, int Nd) {
  sd::pp_XabijYcdij(R, X, Y, Ni, Nj, Nc, c, e, Nd, false);
}

}  // namespace qv
