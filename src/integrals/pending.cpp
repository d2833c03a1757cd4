// Entry points of the integrals area that are not built yet.
#include "control/process.hpp"
#include "integrals/integrals.hpp"

namespace qv {

void test_V44bba() { not_available("task TEST_V44BBA"); }

}  // namespace qv
