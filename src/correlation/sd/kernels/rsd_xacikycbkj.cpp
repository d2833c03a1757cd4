// Restricted particle-hole ring R = e R + c sum_ck X'_acik Y'_cbkj. Each X
// slice k is read once, turned into X' and cut into mulmm's packed left
// blocks of the (Nv No x Nv) matrix X'_(ai),c, so that one product per pair
// (j, k) spans every i, packing only the Y' block: P_(ai),b += X' Y', added
// into the pair blocks of R at the end of j. Y slice j is broadcast; each
// process sums over the slices k it owns; the partial slices are summed onto
// the owner of j.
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

void rsd_XacikYcbkj(const char* R, const char* X, const char* Y, int No, int Nv, int rmode, double c, double e,
                    int xmode, int ymode) {
  sd::KernelTimers t(sd::kVvvooo, "XacikYcbkj");
  const int64_t B = int64_t{Nv} * Nv, S = B * No;
  const int m = Nv * No;
  double* Rj = arena_alloc<double>(4 * S + B + 1);
  double* Yj = Rj + S;
  double* P = Yj + S;  // the products, order a, i, b
  double* Xk = P + S;
  double* Yk = Xk + S;
  auto load = [&](int64_t k, double* panels) {
    sd::read_slice(X, k, S, Xk);
    if (xmode == 2) sd::two_minus_transpose(Xk, Nv, No);
    if (xmode == -1)
      for (int64_t i = 0; i < No; ++i) tposm(Xk + B * i, Xk + B * i, Nv, 0.0, 1.0);
    sd::slice_to_aic(Xk, P, Nv, No);
    mulmm_pack_left(P, m, Nv, 1, panels);
  };
  const int64_t slot = mulmm_left_doubles(m, Nv);
  sd::for_ring_batches(R, S, No, e, Rj, slot, load, [&](int64_t j, int64_t k0, int64_t k1, const double* slots) {
    sd::broadcast_slice(Y, j, S, Yj);
    int64_t n = 0;
    for (int64_t k = k0; k < k1; ++k) {
      if (!sd::owns_slice(k)) continue;
      const double* y = Yj + B * k;
      int code = 1;
      switch (ymode) {
        case 2:
          copy(Yk, y, B), tposm(Yk, y, Nv, 2.0, -1.0), y = Yk;
          break;
        case -2:
          copy(Yk, y, B), tposm(Yk, y, Nv, -1.0, 2.0), y = Yk;
          break;
        case -1:
          code = -1;
          break;
        default:
          break;
      }
      mulmm_packed_left(slots + slot * n, y, P, m, Nv, Nv, c, n == 0 ? 0.0 : 1.0, code, 1);
      ++n;
    }
    if (n > 0) sd::add_from_aib(Rj, P, Nv, No, rmode == -1);
  });
  arena_free(Rj);
}

}  // namespace qv
