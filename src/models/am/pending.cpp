// Entry points of the AM model that are not built yet.
#include "control/runtime/process.hpp"
#include "models/am/am.hpp"

namespace qv {

void am_energy(int variant) { not_available("theory %s", variant == 0 ? "AM" : "AM_N1"); }

}  // namespace qv
