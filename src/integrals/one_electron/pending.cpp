// Entry points of the one-electron integrals that are not built yet.
#include "control/runtime/process.hpp"
#include "integrals/one_electron/one_electron.hpp"

namespace qv {

void test_V44bba() { not_available("task TEST_V44BBA"); }

}  // namespace qv
