// Entry points of the two-electron integrals that are not built yet.
#include "control/runtime/process.hpp"
#include "integrals/two_electron/two_electron.hpp"

namespace qv {

double V4ffffI(const char*, const BasisBlock*, const int32_t*, int64_t*, int64_t*, double, double) {
  not_available("the scalar four-component four-index integrals (V4ffffI)");
}
double V4ffffI_L1(const char*, const BasisBlock*, const int32_t*, int64_t*, int64_t*, double, double) {
  not_available("the scalar four-component four-index integrals by shell groups (V4ffffI_L1)");
}
double VffffhI(const char*, const char*, const BasisBlock*, int64_t*, int64_t*, double) {
  not_available("the magnetic-field derivative four-index integrals (VffffhI)");
}

}  // namespace qv
