// Two ring terms of the doubles equations in one pass over the X slices k:
// per owned k the k-th Y block Y, its transpose and 2Y - Y^T are formed once;
// mode 1 adds X_i Y and (X_i Y^T)^T, mode -1 X_i^T Y and (X_i^T Y^T)^T,
// mode 2 X_i (2Y - Y^T) - X_i^T Y.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "control/runtime/arena.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/particle_hole.hpp"
#include "correlation/sd/records/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

void rsd_XacikYcbkj_H22(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e) {
  sd::KernelTimers t(sd::kVvvooo, "XacikYcbkj");
  const int64_t B = int64_t{Nv} * Nv, S = B * No;
  const bool active = mode == 1 || mode == -1 || mode == 2;
  double* Rj = arena_alloc<double>(3 * S + 2 * B + 1);
  double* Yj = Rj + S;
  double* Xk = Yj + S;
  double* Y2 = Xk + S;  // 2Y - Y^T
  double* P = Y2 + B;
  sd::for_result_slices(R, S, No, e, Rj, [&](int64_t j) {
    if (!active) return;
    sd::broadcast_slice(Y, j, S, Yj);
    for (int64_t k = 0; k < No; ++k) {
      if (!rsd_owns(k)) continue;
      const double* y = Yj + B * k;
      copy(Y2, y, B);
      tposm(Y2, y, Nv, 2.0, -1.0);
      sd::read_slice(X, k, S, Xk);
      for (int64_t i = 0; i < No; ++i) {
        double* r = Rj + B * i;
        const double* x = Xk + B * i;
        if (mode == 2) {
          mulmm(x, Y2, r, Nv, Nv, Nv, c, 1.0, 1, 1, 1);
          mulmm(x, y, r, Nv, Nv, Nv, -c, 1.0, -1, 1, 1);
        } else {
          // The partner term sum_c X'_bc Y_ac is the transpose of X' Y^T.
          mulmm(x, y, r, Nv, Nv, Nv, c, 1.0, mode, 1, 1);
          mulmm(x, y, P, Nv, Nv, Nv, c, 0.0, mode, -1, 1);
          tposm(r, P, Nv, 1.0, 1.0);
        }
      }
    }
  });
  arena_free(Rj);
}

}  // namespace qv
