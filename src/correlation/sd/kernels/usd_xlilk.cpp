// R_ik = e R_ik + c sum_l X_lilk from the owned slices k.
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

// Every process traces only the X slices it owns, so its Ra lacks the columns k owned elsewhere
// until finish_master_result has run.
void usd_Xlilk(const char* X, const char* R, int Nl, int Ni, double c, double e) {
  const int64_t ni = Ni, nl = Nl, S = nl * ni * nl;
  double* Ra = arena_alloc<double>(ni * ni + S + 1);
  double* Xk = Ra + ni * ni;
  sd::start_master_result(R, Ra, ni * ni, e, 0, false);
  for (int64_t k = 0; k < ni; ++k) {
    if (!rsd_owns(k)) continue;
    sd::read_slice(X, k, S, Xk);
    // Both l indices move together, a stride of 1 + nl ni: with nl = 3 and ni = 2, l = 1 and i = 0
    // read element 7.
    for (int64_t l = 0; l < nl; ++l)
      for (int64_t i = 0; i < ni; ++i) Ra[i + ni * k] += c * Xk[l + nl * (i + ni * l)];
  }
  sd::finish_master_result(R, Ra, ni * ni, 0, false);
  arena_free(Ra);
}

}  // namespace qv
