// Entry points of the one-electron integrals that are not built yet.
#include "control/runtime/process.hpp"
#include "integrals/one_electron/one_electron.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"

namespace qv {

void test_V44bba() { not_available("task TEST_V44BBA"); }

double TubbxNN(double*, const BasisBlock*, const EcpEntry*, int, int, double) {
  not_available("the derivative matrices of the kinetic-correction operator (TubbxNN)");
}
double TubbxyDNN(double*, const double*, const BasisBlock*, const EcpEntry*, double) {
  not_available("the second derivatives of the kinetic-correction operator (TubbxyDNN)");
}

}  // namespace qv
