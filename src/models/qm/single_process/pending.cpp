// Entry points of this folder that are not built yet.
#include "control/runtime/process.hpp"
#include "models/qm/single_process/single_process.hpp"

namespace qv {

void qm_test_E_1p(const int32_t*, const double*, double*, const char*, const char*, int, int, int, int, int) {
  not_available("the QM model's finite-difference check");
}

}  // namespace qv
