// Entry points of the two-electron integrals that are not built yet.
#include "control/runtime/process.hpp"
#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/two_electron.hpp"

namespace qv {

double V4ffffI(const char*, const BasisBlock*, const int32_t*, int64_t*, int64_t*, double, double) {
  not_available("the scalar four-component four-index integrals (V4ffffI)");
}
double V4ffffI_L1(const char*, const BasisBlock*, const int32_t*, int64_t*, int64_t*, double, double) {
  not_available("the scalar four-component four-index integrals by shell groups (V4ffffI_L1)");
}
double V4bbaxNN(double*, const double*, const BasisBlock*, const BasisBlock*, int, int, double, int) {
  not_available("the nuclear derivatives of the four-component fitted Coulomb matrices (V4bbaxNN)");
}

}  // namespace qv
