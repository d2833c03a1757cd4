// Entry points of the two-electron integrals that are not built yet.
#include "control/runtime/process.hpp"
#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/two_electron.hpp"

namespace qv {

double V4bbaxNN(double*, const double*, const BasisBlock*, const BasisBlock*, int, int, double, int) {
  not_available("the nuclear derivatives of the four-component fitted Coulomb matrices (V4bbaxNN)");
}

}  // namespace qv
