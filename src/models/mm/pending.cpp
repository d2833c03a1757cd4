// Entry points of the MM models that are not built yet.
#include "control/runtime/process.hpp"
#include "models/mm/mm.hpp"

namespace qv {

void MM0Energy(int, int variant) { not_available("theory %s", variant == 0 ? "MM0" : "MM0_N2"); }
void MMDimer() { not_available("task MM0DIMER"); }
void inpmm0(const char*, const char*, const char*, int) { not_available("the MM0 parameter input"); }

}  // namespace qv
