// Entry points of the in-memory methods that are not built yet.
#include "control/runtime/process.hpp"
#include "correlation/in_memory/in_memory.hpp"

namespace qv {

void InCore() { not_available("the in-memory methods"); }
void RIOpt() { not_available("task RIOPT"); }
void RITest() { not_available("task RITEST"); }

}  // namespace qv
