// The comparison of the sorted diagonal prints: decreasing order, a value
// that is not a number before every number.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cmath>

#include "correlation/sd/kernels/traces.hpp"

namespace qv {

int acomp(const void* p, const void* q) {
  const double a = *static_cast<const double*>(p), b = *static_cast<const double*>(q);
  const bool na = std::isnan(a), nb = std::isnan(b);
  if (na || nb) return na && nb ? 0 : na ? -1 : 1;  // consistent, so qsort keeps NaN first
  return a > b ? -1 : a < b ? 1 : 0;
}

}  // namespace qv
