// One line for every iterative method at its limit, so that the SCF, the
// correlated iterations, their multipliers and responses, the CI and
// multiconfiguration solvers and the response subspaces end alike: a last
// iterate that missed its threshold is never passed on as a result.
#include "runtime/iteration_limit.hpp"

#include "runtime/process.hpp"

namespace qv {

void stop_at_limit(const char* what, int limit, const char* unit, const char* key, const char* group) {
  if (key == nullptr)
    stop_together(" %s not converged in %d %s: no energy is given as a result\n", what, limit, unit);
  stop_together(" %s not converged in %d %s: no energy is given as a result; raise \"%s\" in $%s\n", what, limit, unit,
                key, group);
}

}  // namespace qv
