// R_ai = e R_ai + c sum_j X_ajij from the owned slices j.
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

// Adds up the diagonal j = j' of X, where the second index equals the slice index. Each process
// works on its own slices between the start and finish calls, which all processes make.
void usd_Xajij(const char* X, const char* R, int Ni, int Nj, int Na, double c, double e) {
  const int64_t a = Na, S = a * Nj * Ni;
  double* Ra = arena_alloc<double>(a * Ni + S + 1);
  double* Xj = Ra + a * Ni;
  sd::start_master_result(R, Ra, a * Ni, e, 0, false);
  for (int64_t j = 0; j < Nj; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, S, Xj);
    // With Na = 4, Nj = 3, j = 2 and i = 1 the column starts at 4 * (2 + 3) = 20.
    for (int64_t i = 0; i < Ni; ++i) add(Ra + a * i, Xj + a * (j + Nj * i), a, c);
  }
  sd::finish_master_result(R, Ra, a * Ni, 0, false);
  arena_free(Ra);
}

}  // namespace qv
