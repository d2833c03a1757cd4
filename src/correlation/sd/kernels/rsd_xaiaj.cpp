// R_ij = e R_ij + c sum_a X[a, a, i, j] (mode -1: X[a, a, j, i]): the traces
// of the pair blocks of the owned slices j.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "correlation/sd/kernels/traces.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

void rsd_Xaiaj(const char* X, const char* R, int No, int Nv, int mode, double c, double e) {
  const int64_t o = No, v = Nv, B = v * v, S = B * o;
  const bool t = mode == -1;
  double* Ra = arena_alloc<double>(o * o + S + 1);
  double* Xj = Ra + o * o;
  sd::start_master_result(R, Ra, o * o, e, No, t);
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, S, Xj);
    for (int64_t i = 0; i < o; ++i) {
      double s = 0.0;
      for (int64_t a = 0; a < v; ++a) s += Xj[B * i + a * (v + 1)];
      Ra[i + o * j] += c * s;
    }
  }
  sd::finish_master_result(R, Ra, o * o, No, t);
  arena_free(Ra);
}

}  // namespace qv
