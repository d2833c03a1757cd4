// R_abci = e R + c sum_j Y_aj X_bcij (mode -1: Y_bj X_acij), R sliced over
// i, X over j: for each result slice i every process reads only the blocks
// X_bc,i,j of its slices j and adds the outer products Y_.j X_.cij per c;
// the partial slices are summed onto the owner of i.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/singles_products.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void rsd_XbcijYaj(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e) {
  const int64_t v = Nv, B = v * v, SR = B * v, SX = B * No, ny = v * No;
  double* Ys = arena_alloc<double>(ny + SR + B + 1);
  double* Ri = Ys + ny;
  double* Xb = Ri + SR;
  sd::broadcast_two_index(Y, Ys, Nv, No, false);
  sd::for_result_slices(R, SR, No, e, Ri, [&](int64_t i) {
    for (int64_t j = 0; j < No; ++j) {
      if (!rsd_owns(j) || B == 0) continue;
      disk_read(X, 8 * (rsd_slice_slot(j) * SX + B * i), Xb, 8 * B);
      for (int64_t cc = 0; cc < v; ++cc)
        mulmm(Ys + v * j, Xb + v * cc, Ri + B * cc, Nv, 1, Nv, c, 1.0, 1, -1, mode == -1 ? -1 : 1);
    }
  });
  arena_free(Ys);
}

}  // namespace qv
