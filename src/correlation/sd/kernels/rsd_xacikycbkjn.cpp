// The restricted particle-hole ring of rsd_XacikYcbkj as one product,
// R = e R + c sum_ck X'_acik Y'_cbkj: P_(ai),(bj) = X'_(ai),(ck) Y'_(ck),(bj)
// over the slices k this process owns, so that the inner dimension is
// Nv times those slices rather than Nv (the per-pair products of
// rsd_XacikYcbkj run at about half of mulmm's speed at Nv = 93). Each X
// slice is read once, each Y slice broadcast once; the column blocks j of
// P are summed onto the owners of j. Where the three (Nv No)^2 blocks do
// not fit on every process, rsd_XacikYcbkj itself.
//
// Tests: tests/correlation/sd/kernels_test.cpp (against rsd_XacikYcbkj on
// random slices, every mode).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/particle_hole.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

void rsd_XacikYcbkjN(const char* R, const char* X, const char* Y, int No, int Nv, int rmode, double c, double e,
                     int xmode, int ymode) {
  const int64_t v = Nv, B = v * v, S = B * No, m = v * No;
  std::vector<int64_t> own;
  for (int64_t k = 0; k < No; ++k)
    if (sd::owns_slice(k)) own.push_back(k);
  const int64_t K = v * static_cast<int64_t>(own.size());
  const int64_t need = 2 * m * K + m * m + 3 * S + 1;
  uint64_t free = 0;
  memm(&free, 0, 'm');
  int64_t room = static_cast<int64_t>(free / 8) >= need + S ? 1 : 0;
  mpi_message(&room, 1, kMsgInt64, 0, '<');
  mpi_message(&room, 1, kMsgInt64, 0, 'b');
  if (room == 0) {
    rsd_XacikYcbkj(R, X, Y, No, Nv, rmode, c, e, xmode, ymode);
    return;
  }
  sd::KernelTimers t(sd::kVvvooo, "XacikYcbkj");
  double* Xa = arena_alloc<double>(need);
  double* Ya = Xa + m * K;
  double* P = Ya + m * K;
  double* Rj = P + m * m;
  double* Yj = Rj + S;
  double* Xk = Yj + S;
  for (size_t q = 0; q < own.size(); ++q) {
    sd::read_slice(X, own[q], S, Xk);
    if (xmode == 2) sd::two_minus_transpose(Xk, Nv, No);
    if (xmode == -1)
      for (int64_t i = 0; i < No; ++i) tposm(Xk + B * i, Xk + B * i, Nv, 0.0, 1.0);
    sd::slice_to_aic(Xk, Xa + m * v * static_cast<int64_t>(q), Nv, No);
  }
  for (int64_t j = 0; j < No; ++j) {
    sd::broadcast_slice(Y, j, S, Yj);
    for (size_t q = 0; q < own.size(); ++q) {
      const double* y = Yj + B * own[q];
      double* Yb = Xk;
      switch (ymode) {
        case 2:
          copy(Yb, y, B), tposm(Yb, y, Nv, 2.0, -1.0);
          break;
        case -2:
          copy(Yb, y, B), tposm(Yb, y, Nv, -1.0, 2.0);
          break;
        case -1:
          tposm(Yb, y, Nv, 0.0, 1.0);
          break;
        default:
          copy(Yb, y, B);
          break;
      }
      // Column (b, j) of Y', rows (c, k): the block's column b.
      for (int64_t b = 0; b < v; ++b) copy(Ya + K * (b + v * j) + v * static_cast<int64_t>(q), Yb + v * b, v);
    }
  }
  if (K > 0) mulmm(Xa, Ya, P, static_cast<int>(m), static_cast<int>(K), static_cast<int>(m), c, 0.0, 1, 1, 1);
  for (int64_t j = 0; j < No; ++j) {
    sd::start_result_slice(R, j, S, e, Rj);
    if (K > 0) sd::add_from_aib(Rj, P + m * v * j, Nv, No, rmode == -1);
    sd::reduce_to_owner(Rj, S, j);
    if (sd::owns_slice(j)) sd::write_slice(R, j, S, Rj);
  }
  arena_free(Xa);
}

}  // namespace qv
