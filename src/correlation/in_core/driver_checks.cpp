// The in-core drivers' two refusals after the work has begun.
#include "correlation/in_core/driver_checks.hpp"

#include <cmath>

#include "runtime/process.hpp"

namespace qv {

void ic_not_converged(const char* driver) { stop_together(" %s: not converged\n", driver); }

double ic_finite(const char* driver, double e) {
  if (!std::isfinite(e)) stop_together(" %s: the energy is not finite (a vanishing orbital-energy denominator)\n", driver);
  return e;
}

}  // namespace qv
