// R_aij += sum_kl X_ijkl Y_akl: Y gathered, R held whole on every process
// (owners start from their slices), each owned X slice l adds Y_..l X_l^T;
// every R slice is summed onto its owner.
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

namespace sd {
// R whole on every process: the owners' slices read, the rest zero.
void start_whole_voo(const char* R, double* full, int No, int Nv) {
  const int64_t B = int64_t{Nv} * No;
  clear(full, B * No, 0.0);
  for (int64_t j = 0; j < No; ++j)
    if (rsd_owns(j)) read_slice(R, j, B, full + B * j);
}
// Every slice summed onto its owner, who writes it.
void finish_whole_voo(const char* R, double* full, int No, int Nv) {
  const int64_t B = int64_t{Nv} * No;
  for (int64_t j = 0; j < No; ++j) {
    reduce_to_owner(full + B * j, B, j);
    if (rsd_owns(j)) write_slice(R, j, B, full + B * j);
  }
}
}  // namespace sd

void rsd_XijklYakl(const char* R, const char* X, const char* Y, int No, int Nv) {
  const int64_t v = Nv, o = No, B = v * o, S = B * o, SX = o * o * o;
  double* Yf = arena_alloc<double>(2 * S + SX + 1);
  double* Rf = Yf + S;
  double* Xl = Rf + S;
  sd::gather_voo(Y, No, Nv, Yf);
  sd::start_whole_voo(R, Rf, No, Nv);
  for (int64_t l = 0; l < o; ++l) {
    if (!rsd_owns(l)) continue;
    sd::read_slice(X, l, SX, Xl);
    mulmm(Yf + B * l, Xl, Rf, Nv, No, static_cast<int>(o * o), 1.0, 1.0, 1, -1, 1);
  }
  sd::finish_whole_voo(R, Rf, No, Nv);
  arena_free(Yf);
}

}  // namespace qv
