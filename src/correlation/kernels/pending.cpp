// Entry points of the correlation area that are not built yet.
#include "control/runtime/process.hpp"
#include "correlation/kernels/kernels.hpp"

namespace qv {

void InCore() { not_available("the in-memory methods"); }
void RIOpt() { not_available("task RIOPT"); }
void RITest() { not_available("task RITEST"); }

}  // namespace qv
