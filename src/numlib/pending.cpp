// Entry points of the numerical library that are not built yet.
#include "control/process.hpp"
#include "numlib/numlib.hpp"

namespace qv {

void test_multiply() { not_available("task MULTIPLY"); }

}  // namespace qv
