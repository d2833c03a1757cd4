// Entry points of the CASSCF folder that are not built yet.
#include "control/runtime/process.hpp"
#include "correlation/casscf/casscf.hpp"

namespace qv {

void ECASSCF(const char*, const char*, const char*, const char*, const char*, const char*, double, double, const char*,
             double*, const double*, int, int, int, int, int, int, int, int, int, int, int, int, int) {
  not_available("the active-space SCF (ECASSCF)");
}

}  // namespace qv
