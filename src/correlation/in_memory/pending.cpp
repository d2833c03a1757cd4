// Entry points of the in-memory methods that are not built yet.
#include "control/runtime/process.hpp"
#include "correlation/in_memory/in_memory.hpp"

namespace qv {

void RIOpt() { not_available("task RIOPT"); }

}  // namespace qv
