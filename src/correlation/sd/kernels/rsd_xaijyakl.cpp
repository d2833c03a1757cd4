// Density block R_ijkl = c sum_a H_aij Y_akl (oooo over l): R_l = c H^T Y_l per
// owned Y slice l.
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

void rsd_XaijYakl(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  const int64_t v = Nv, o = No, B = v * o, S = B * o, SR = o * o * o;
  double* H = arena_alloc<double>(S + B + SR + 1);
  double* Yl = H + S;
  double* Rl = Yl + B;
  sd::gather_voo_h(X, No, Nv, H);
  for (int64_t l = 0; l < o; ++l) {
    if (!rsd_owns(l)) continue;
    sd::read_slice(Y, l, B, Yl);
    mulmm(H, Yl, Rl, static_cast<int>(o * o), Nv, No, c, 0.0, -1, 1, 1);
    sd::write_slice(R, l, SR, Rl);
  }
  arena_free(H);
}

}  // namespace qv
