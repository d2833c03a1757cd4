// Entry points of the DM model that are not built yet.
#include "control/runtime/process.hpp"
#include "models/dm/dm.hpp"

namespace qv {

void dmEnergy(int, int) { not_available("theory DM_1"); }
void inpdm(const char*, const char*, int) { not_available("the DM parameter input"); }

}  // namespace qv
