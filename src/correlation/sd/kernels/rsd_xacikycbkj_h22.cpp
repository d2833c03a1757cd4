// Two ring terms of the doubles equations. Each X slice k is read once and
// cut into mulmm's packed left blocks of the (Nv No x Nv) matrix X'_(ai),c
// (X' = X for modes 1 and 2, X^T for -1; mode 2 keeps both), so that the
// products per pair (j, k) span every i, packing only Y blocks. Modes 1 and
// -1: X' [Y, Y^T] gives X'_i Y and, read transposed, (X'_i Y^T)^T; mode 2:
// X (2Y - Y^T) - X^T Y. The products (order a, i, b) go into the pair blocks
// of R at the end of j.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/particle_hole.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

void rsd_XacikYcbkj_H22(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e) {
  sd::KernelTimers t(sd::kVvvooo, "XacikYcbkj");
  const int64_t B = int64_t{Nv} * Nv, S = B * No;
  const int m = Nv * No;
  const bool active = mode == 1 || mode == -1 || mode == 2;
  double* Rj = arena_alloc<double>(5 * S + 2 * B + 1);
  if (!active) {
    sd::for_result_slices(R, S, No, e, Rj, [](int64_t) {});
    arena_free(Rj);
    return;
  }
  double* Yj = Rj + S;
  double* P = Yj + S;  // the products, order a, i, b (2 S)
  double* Xk = P + 2 * S;
  double* Yk = Xk + S;  // 2 B
  const int64_t left = mulmm_left_doubles(m, Nv), slot = mode == 2 ? 2 * left : left;
  auto load = [&](int64_t k, double* panels) {
    sd::read_slice(X, k, S, Xk);
    if (mode != -1) {
      sd::slice_to_aic(Xk, P, Nv, No);
      mulmm_pack_left(P, m, Nv, 1, panels);
    }
    if (mode == 1) return;
    for (int64_t i = 0; i < No; ++i) tposm(Xk + B * i, Xk + B * i, Nv, 0.0, 1.0);
    sd::slice_to_aic(Xk, P, Nv, No);
    mulmm_pack_left(P, m, Nv, 1, panels + (slot - left));
  };
  sd::for_ring_batches(R, S, No, e, Rj, slot, load, [&](int64_t j, int64_t k0, int64_t k1, const double* slots) {
    sd::broadcast_slice(Y, j, S, Yj);
    int64_t n = 0;
    for (int64_t k = k0; k < k1; ++k) {
      if (!sd::owns_slice(k)) continue;
      const double* y = Yj + B * k;
      const double* x = slots + slot * n;
      const double beta = n == 0 ? 0.0 : 1.0;
      if (mode == 2) {
        copy(Yk, y, B);
        tposm(Yk, y, Nv, 2.0, -1.0);
        mulmm_packed_left(x, Yk, P, m, Nv, Nv, c, beta, 1, 1);
        mulmm_packed_left(x + left, y, P, m, Nv, Nv, -c, 1.0, 1, 1);
      } else {
        copy(Yk, y, B);
        tposm(Yk + B, y, Nv, 0.0, 1.0);
        mulmm_packed_left(x, Yk, P, m, Nv, 2 * Nv, c, beta, 1, 1);
      }
      ++n;
    }
    if (n == 0) return;
    sd::add_from_aib(Rj, P, Nv, No, false);
    if (mode != 2) sd::add_from_aib(Rj, P + S, Nv, No, true);
  });
  arena_free(Rj);
}

}  // namespace qv
