// Entry points of the model Hessian that are not built yet.
#include "control/runtime/process.hpp"
#include "geometry/model_hessian/model_hessian.hpp"

namespace qv {

void EnH0(const char*, const char*, const char*, const char*) { not_available("theory H0"); }

}  // namespace qv
