// Density block R_aijk = c H_ajk Y_i (vooo over k), H gathered from X; the
// owners overwrite their slices.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/ionised.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/singles_products.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

// Builds a four-index block from a gathered three-index H and a broadcast vector Y. Each process
// obtains both in full, then computes and writes the slices k it owns, without reading R.
void rsd_XajkYi(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  const int64_t v = Nv, o = No, B = v * o, S = B * o;
  double* H = arena_alloc<double>(S + o + S + 1);
  double* Ys = H + S;
  double* Rk = Ys + o;
  sd::gather_voo_h(X, No, Nv, H);
  sd::broadcast_two_index(Y, Ys, 1, No, false);
  for (int64_t k = 0; k < o; ++k) {
    if (!rsd_owns(k)) continue;
    // Elements are assigned, not added to, so Rk needs no clearing between slices. With Nv = 3, No
    // = 2, a = 1, i = 1, j = 0, k = 1, Rk[4] is set from H[7] and Ys[1].
    for (int64_t j = 0; j < o; ++j)
      for (int64_t i = 0; i < o; ++i)
        for (int64_t a = 0; a < v; ++a) Rk[a + v * (i + o * j)] = c * H[a + v * (j + o * k)] * Ys[i];
    sd::write_slice(R, k, S, Rk);
  }
  arena_free(H);
}

}  // namespace qv
