// R_j += c sum_abi X_abij (2 Y_abi - Y_bai): the vvo Y gathered by reduction
// with its blocks adapted, one dot product per owned X slice j.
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

void rsd_XabijYabi(const char* X, const char* Y, const char* R, int No, int Nv, double c) {
  const int64_t v = Nv, o = No, S = v * v * o;
  double* Yf = arena_alloc<double>(S + o + S + 1);
  double* Rs = Yf + S;
  double* Xj = Rs + o;
  sd::gather_by_reduction(Y, v * v, No, Yf, Nv, true);
  sd::start_master_result(R, Rs, o, 1.0, 0, false);
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, S, Xj);
    Rs[j] += c * dot(Xj, Yf, S);
  }
  sd::finish_master_result(R, Rs, o, 0, false);
  arena_free(Yf);
}

}  // namespace qv
