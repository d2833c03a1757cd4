// Entry points of the MM models that are not built yet.
#include "control/runtime/process.hpp"
#include "models/mm/mm.hpp"

namespace qv {

void MM0Energy(int, int variant) { not_available("theory %s", variant == 0 ? "MM0" : "MM0_N2"); }
void MMDimer() { not_available("task MM0DIMER"); }
void inpmm0(const char*, const char*, const char*, int) { not_available("the MM0 parameter input"); }
void inpmma(const char*, const char*) { not_available("the MMA parameter input"); }
void mma_energy(const char*, const char*, const char*, int) { not_available("theory MMA"); }

}  // namespace qv
