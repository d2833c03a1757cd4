// Entry points of the BM model that are not built yet.
#include "control/runtime/process.hpp"
#include "models/bm/bm.hpp"

namespace qv {

void bmEnergy(int, int) { not_available("theory BM_1"); }

}  // namespace qv
