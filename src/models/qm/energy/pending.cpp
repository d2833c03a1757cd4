// Entry points of the QM model's energy that are not built yet.
#include "control/runtime/process.hpp"
#include "models/qm/energy/energy.hpp"

namespace qv {

void QMEnergy(int, int variant, int) { not_available("theory QM (variant %d)", variant); }

}  // namespace qv
