// Entry points of the QM model that are not built yet.
#include "control/runtime/process.hpp"
#include "models/qm/qm.hpp"

namespace qv {

int inpqm(const char*, const char*, const char*, int) { not_available("the QM parameter input"); }
void QMEnergy(int, int variant, int) { not_available("theory QM (variant %d)", variant); }

}  // namespace qv
