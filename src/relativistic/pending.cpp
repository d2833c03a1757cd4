// Entry points of the relativistic area that are not built yet.
#include "control/runtime/process.hpp"
#include "relativistic/relativistic.hpp"

namespace qv {

void Energy_HF4RI(const char*, const char*, const char*, const char*, const char*, const char*, const char*,
                  const char* theory, int, int, int, int, int, int, const double*, const double*, double) {
  not_available("four-component theory %s with density fitting", theory);
}

}  // namespace qv
