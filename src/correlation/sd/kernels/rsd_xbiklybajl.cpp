// R_akij = sum_bl (X_bikl Y_bajl + X_bjkl Y_abil): per result slice j each
// process adds both groups of products of its slices l; summed onto the owner.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/intermediates.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void rsd_XbiklYbajl(const char* R, const char* X, const char* Y, int No, int Nv) {
  sd::KernelTimers t(sd::kVvoooo, "XbiklYbajl");
  const int64_t v = Nv, o = No, B = v * v, SR = v * o * o, SX = v * o * o, SY = B * o;
  double* Rj = arena_alloc<double>(SR + SX + SY + v * o + 1);
  double* Xl = Rj + SR;
  double* Yl = Xl + SX;
  double* G = Yl + SY;
  sd::for_result_slices(R, SR, No, 0.0, Rj, [&](int64_t j) {
    for (int64_t l = 0; l < o; ++l) {
      if (!rsd_owns(l)) continue;
      sd::read_slice(X, l, SX, Xl);
      sd::read_slice(Y, l, SY, Yl);
      for (int64_t i = 0; i < o; ++i) {  // X_bikl Y_bajl
        sd::get_block(Xl + v * i, G, v, o, 1, v * o);
        mulmm(Yl + B * j, G, Rj + v * o * i, Nv, Nv, No, 1.0, 1.0, -1, 1, 1);
      }
      sd::get_block(Xl + v * j, G, v, o, 1, v * o);  // X_bjkl
      for (int64_t i = 0; i < o; ++i) mulmm(Yl + B * i, G, Rj + v * o * i, Nv, Nv, No, 1.0, 1.0, 1, 1, 1);
    }
  });
  arena_free(Rj);
}

}  // namespace qv
