// R_ij += c sum_ak [H_aki Y_akj + H_aik Y_ajk], H gathered from X: per owned
// Y slice j, column j gets H^T Y_j and the whole R (H_..j)^T Y_..j.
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

void rsd_XakiYakj(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  const int64_t v = Nv, o = No, B = v * o, S = B * o;
  double* H = arena_alloc<double>(S + o * o + B + 1);
  double* Rs = H + S;
  double* Yj = Rs + o * o;
  sd::gather_voo_h(X, No, Nv, H);
  sd::start_master_result(R, Rs, o * o, 1.0, 0, false);
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(Y, j, B, Yj);
    mulmm(H, Yj, Rs + o * j, No, static_cast<int>(B), 1, c, 1.0, -1, 1, 1);
    mulmm(H + B * j, Yj, Rs, No, Nv, No, c, 1.0, -1, 1, 1);
  }
  sd::finish_master_result(R, Rs, o * o, 0, false);
  arena_free(H);
}

}  // namespace qv
